// Kit for the shell's squadrons: the tables' synthetic file names, an
// independent writer of the squadron module file and of the mission-weight
// file (from their stored layouts alone), the mission-type table as a
// planted fact, game days turned into the files' dates under the mini
// campaign's calendar, and the mini campaign's squadrons with schedules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names of the squadron table and of the mission-weight file
// (extension LMC_EXT; the weight file is one file, no module number).
inline constexpr char LMQ_SQUAD[] = "KSQD";
inline constexpr char LMQ_WEIGHTS[] = "KSQW";
// The weight file's 8.3 name ("KSQW.KDT").
std::string lmq_weights_file_name();

// The date of a game day under the mini campaign's calendar (game day 0 is
// 1 January 1901, kit_lm_calendar's plant_lm_calendar), from std::chrono.
LmcDate lmq_date(uint16_t day);

struct SquadStatus {
  uint16_t day = 0;
  uint8_t status = 0;
};
struct SquadValue {
  uint16_t day = 0;
  uint16_t value = 0;  // aircraft type or station
};
struct SquadMission {
  uint16_t day = 0;
  int8_t count = 0;
  int16_t param = 0;
  int16_t key = -1;
};
struct SquadEntry {
  std::string name, name2;
  uint8_t service = 0, role = 0, quality = 0;
  std::vector<SquadStatus> status;
  std::vector<SquadValue> aircraft, station;
  std::vector<SquadMission> schedule;
};

// One element as the read callback takes it from the stream: the text
// offset, the three bytes, the four dated lists (dates from lmq_date).
// schedule_count, when not negative, is written as the schedule's count
// in place of its length (the elements written are the entry's).
std::string squad_element_bytes(const SquadEntry& s, uint16_t text_off, int32_t schedule_count = -1);
// s32 text size, u16 count, the elements, the texts (each squadron's two
// names, each with its NUL).
std::string squad_module_file(const std::vector<SquadEntry>& ss);

using SquadWeightRow = std::array<int8_t, 7>;
// The 4-byte list (raw), the weight rows (raw), then `rest` bytes.
std::string squad_weights_file(const std::vector<std::array<uint8_t, 4>>& first, const std::vector<SquadWeightRow>& rows,
                               const std::string& rest = "");

// Image facts: the four file-name strings, and the seven mission types.
void plant_lm_squad_file_names();
void plant_lm_mission_types(const std::array<uint8_t, 7>& types);

// ---- The mini campaign ----------------------------------------------------------
// Mission types of weight indices 0-6.
inline constexpr std::array<uint8_t, 7> LMQ_MISSION_TYPES = {30, 31, 32, 33, 34, 35, 36};
// Weight rows: row i wants only index i + 1 (rows 0-5), row 6 only index 0.
std::vector<SquadWeightRow> lmq_weight_rows();
// Module 0: squadron 0 of service LMC_SERVICE_A flying from day 100 with
// a schedule of two elements on day 100 (the second keyed 5) and a period
// to day 160; squadron 1 of service LMC_SERVICE_B, grounded from day 150.
// Module 2: a squadron of service LMC_SERVICE_A, then the carrier squadron
// of the module-2 campaign (below).
std::array<std::vector<SquadEntry>, 9> lmq_squadrons();
// The carrier squadron: service LMC_SERVICE_B, flying aircraft 1 from
// station 1 (the aircraft and station kits' carrier types) from day
// lmq_carrier_day0(), ten days before the module-2 campaign starts on
// 1 February 1944 (lmq_date's count: no planted calendar needed); a
// period of 4 missions to day0 + 30, then 2 missions to day0 + 50, when
// its status turns 1. Its id: module 0's two, module 1's block of 20, then
// the second of module 2.
inline constexpr int16_t LMQ_CARRIER_SQUAD = 2 + 20 + 1;
uint16_t lmq_carrier_day0();
// Adds the squadron files, the weight file, the names and the mission
// types to the mini campaign.
void add_squadrons(MiniCampaign& mc);

}  // namespace kit
