// Rosters for the shell's pilot screens, on the record kit of
// kit_lm_roster.h: a roster built from a short description (each pilot's
// name, seen events and a few fields; slots and back-to-back lists
// filled in), the current pilot planted and read at the kit's own
// address, and an independent reader of the roster and best-list files
// with the roster's invariant, for checking what the shell wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm_roster.h"

namespace kit {

// One pilot of a described roster. The other fields are sample_pilot(k)'s
// for the pilot's position k (status 0 unless given).
struct RosterPilot {
  std::string name;
  Bytes events;  // the seen-event list
  uint8_t status = 0;
  std::string label = "";
};
// Pilots in slots 0..n-1 with their lists laid back to back.
LmRoster roster_of(const std::vector<RosterPilot>& pilots);
// The same roster planted in memory and written as the kit's roster file
// of the game folder.
void put_roster(const TempDir& dir, const LmRoster& r);

// The roster module's assertion text at 4D4C:0000 (lm_module_text's form).
void plant_roster_module_text();

// The current pilot (DS:4754h as the kit knows it).
void put_current_pilot(const LmPilot& p);
LmPilot current_pilot();
// The roster in memory with the block of its lists' summed length.
LmRoster roster_now();

// The roster file read apart from the shell's reader: u16 count (0-13),
// the pilots, u16 block length, the block, nothing after it. Empty when
// the file is not of that form (the reason in *fault).
std::optional<LmRoster> read_roster_file(const Bytes& file, std::string* fault = nullptr);
// "" when slot i holds +32 = i, the lists lie back to back from 0 and the
// block is their summed length, at most 512 bytes; else what breaks.
std::string roster_fault(const LmRoster& r);
// Each pilot's seen-event list: the bytes of the block at its +119, as
// many as its +121 says (cut at the block's end).
std::vector<Bytes> event_lists(const LmRoster& r);
// A best list's file: u16 count (0-10) and exactly that many records.
std::optional<std::vector<LmPilot>> read_best_careers_file(const Bytes& file);
std::optional<std::vector<LmBestMission>> read_best_missions_file(const Bytes& file);

}  // namespace kit
