// Kit: a generated mission carried end to end. On the shell's side, the
// files and names the script writer needs, planted into an installed mini
// campaign, and the writer run; on the flight program's side, a mission
// script run through the start-up set-up and the whole mission scan on
// synthetic area and type data made to fit what the script names (its
// area, aircraft types, ship classes and pilot codes, read with the kit's
// own SCRIPT.DAT reader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_model_counts.h"

namespace kit {

// After install: SCRIPT.DAT's name and mode, the flight-plan templates of
// sw_templates and the module bits of kit_lm_sw_model.h, the string
// tables' modes. The rank file and the ordnance table are the caller's.
void plant_script_writer(LmGame& g);
// script_write(flag) through the DOS layer's table; SCRIPT.DAT's bytes
// (empty when none was written).
Bytes run_script_writer(const LmGame& g, uint16_t flag = 0);

// What the flight program's scan made of a script: its stop (empty when
// none), the counts it left (groups: flights and ship groups; type3: the
// section-3 records), the type slots in use, the rank byte of the player's
// aircraft record (-1 when there is none) and the pilot codes whose pilot
// it loaded.
struct ScanRun {
  std::string fatal;
  uint16_t planes = 0, groups = 0, ship_groups = 0, places = 0, waypoints = 0, type_slots = 0, type3 = 0;
  int player_rank = -1;
  std::vector<int> pilot_codes;
  // The counts a generated model is compared with.
  ModelCounts counts() const { return {planes, groups, ship_groups, places, waypoints}; }
};
// Writes into g's game folder (and plants) the synthetic area and type
// data fitted to what the script names, and sets the scan's table pool;
// false (why says so) when the kit's reader refuses the script.
class MissionGame;
bool scan_world_write(MissionGame& g, const Bytes& script, std::string* why);
// Runs the script through the flight program's checks and scenario scan
// in a game of its own; call it when no shell game is alive.
ScanRun scan_run(const Bytes& script);

}  // namespace kit
