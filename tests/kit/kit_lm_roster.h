// Kit for the mission shell's lasting files: pilot records built field by
// field from their table, rosters with their pilot-event block, both best
// lists, the hand-off and result records, in their file forms (damaged ones
// too, by editing the bytes), read back from files and from the shell's
// memory; and the names of those files planted where the shell's data has
// them. The kit's own offsets are used throughout, never the system's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

class TempDir;

// Every field of the 122-byte pilot record (here and in the best-mission
// entry a text as long as its field fills it without a NUL).
struct LmPilot {
  std::string name = "PILOT";
  std::string label = "";
  int8_t slot = 0;
  uint8_t side = 0, service = 3, rank = 1, status = 0, cset = 0, unused38 = 0;
  uint16_t next_day = 0, sched_state = 0, cur_day = 0;
  std::array<uint8_t, 3> unused45 = {};
  int16_t missions = 0, successes = 0, campaigns = 0, aircraft = 0, station = 0, squadron = -1, campaign = -1;
  int16_t destroyed = 0;
  uint8_t inquiries = 0;
  std::array<uint8_t, 20> medals = {};
  std::array<uint8_t, 16> realism = {};
  int32_t score = 0;
  int16_t promotion = 0, own_planes = 0, own_ships = 0, own_targets = 0;
  int16_t side_planes = 0, side_ships = 0, side_targets = 0;
  uint16_t event_off = 0;
  uint8_t event_count = 0;
  bool operator==(const LmPilot&) const = default;
};
inline constexpr size_t LMK_PILOT_BYTES = 122;
Bytes pilot_bytes(const LmPilot& p);
LmPilot pilot_from(const Bytes& b, size_t at = 0);
// A pilot whose every field differs from the others' and from pilot k's
// (k = 0, 1, ...).
LmPilot sample_pilot(int k);

// A roster: the pilots and the event block as the file holds them.
struct LmRoster {
  std::vector<LmPilot> pilots;
  Bytes events;
};
// Pilots 0..n-1 (sample pilots in their slots) with these seen-event lists
// laid back to back.
LmRoster sample_roster(const std::vector<Bytes>& lists);
// u16 n; n pilots; u16 length of the block; the block. n = 0 gives the
// count word alone.
Bytes roster_file(const LmRoster& r);
// The file's pieces given as they are (for damaged forms).
Bytes roster_file_raw(uint16_t count, const std::vector<LmPilot>& pilots, uint16_t length, const Bytes& block);

// Every field of the 55-byte best-mission entry.
struct LmBestMission {
  std::string name = "ACE";
  int16_t aircraft = 0;
  int32_t key = 0;
  int16_t kill_points = 0, score = 0, lost = 0;
  std::array<int16_t, 4> own = {}, flight = {};
  int16_t outcome = 0;
  uint8_t side = 0, service = 0, rank = 0, enemy = 0, kind = 0, type = 0, handoff3 = 0;
  uint16_t day = 0;
  bool operator==(const LmBestMission&) const = default;
};
inline constexpr size_t LMK_BEST_MISSION_BYTES = 55;
Bytes best_mission_bytes(const LmBestMission& m);
LmBestMission best_mission_from(const Bytes& b, size_t at = 0);
LmBestMission sample_best_mission(int k);
// u16 count, then the records' bytes.
Bytes best_list_file(uint16_t count, const std::vector<Bytes>& records);

// The 13-byte hand-off record.
struct LmSimIn {
  uint8_t career_slot = 255, launch = 0, type = 0, byte3 = 0;
  uint16_t header8 = 0;
  uint8_t area = 0, flags = 0, service = 0, enemy = 0;
  uint16_t aircraft = 0;
  uint8_t byte12 = 0;
  bool operator==(const LmSimIn&) const = default;
};
Bytes sim_in_bytes(const LmSimIn& s);
LmSimIn sim_in_from(const Bytes& b);

// The shell's files as the kit names them (paths in the game folder, the
// extension's folder first as make_name forms them without volumes).
inline constexpr const char* LMK_ROSTER_FILE = "DAT/ROSTER.DAT";
inline constexpr const char* LMK_CAREERS_FILE = "DAT/BESTC.DAT";
inline constexpr const char* LMK_MISSIONS_FILE = "DAT/BESTM.DAT";
inline constexpr const char* LMK_HANDOFF_FILE = "HO.DAT";
inline constexpr const char* LMK_RESULT_FILE = "RS.DAT";
// Plants the read and write names of the roster and the best lists, the
// hand-off and result names and file_read_n's mode, at the shell's
// offsets of them (the name strings lie 7 bytes apart), and makes the
// extension's folder.
void plant_lm_data_file_names(const TempDir& dir);

// Files of a game folder as bytes (a missing file: has_file false, file
// empty).
void put_file(const TempDir& dir, const std::string& rel, const Bytes& bytes);
bool has_file(const TempDir& dir, const std::string& rel);
Bytes file_bytes(const TempDir& dir, const std::string& rel);

// The shell's memory, read at the kit's own addresses.
std::vector<LmPilot> roster_in_mem();
Bytes event_block_in_mem(uint16_t length);
std::vector<LmPilot> best_careers_in_mem();
std::vector<LmBestMission> best_missions_in_mem();
// Plants a roster (count, pilots, event block) and the best lists.
void put_roster_in_mem(const LmRoster& r);
void put_best_careers_in_mem(const std::vector<LmPilot>& list);
void put_best_missions_in_mem(const std::vector<LmBestMission>& list);

}  // namespace kit
