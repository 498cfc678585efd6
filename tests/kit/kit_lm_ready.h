// Kit for the shell's ready-made missions: the image facts the loader reads
// (record-size table, open modes, the script's name, the ready-made files'
// base and extension), a describer of a ready-made file turned into bytes by
// the kit's SCRIPT.DAT builder, one sample mission whose model the tests
// derive by hand, and the mini campaign's valid and damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_script.h"

namespace kit {

struct MiniCampaign;  // kit_lm_campaign.h

// Record sizes by section type 0-9 (type 6 never read, type 7 by kind).
// The script's format gives both programs the same table.
inline constexpr std::array<uint16_t, 10> LMR_SIZES = SCRIPT_SIZES;
inline constexpr char LMR_SCRIPT[] = "SCRIPT.DAT";
inline constexpr char LMR_SCRIPT_TEMP[] = "SCRIPT.DA$";  // the temporary both its writers write through
inline constexpr char LMR_BASE[] = "KRM";  // ready-made files KRM<n>.KDT
inline constexpr char LMR_EXT[] = "KDT";   // the mini campaign's extension (kit_lm_campaign's LMC_EXT)
// Plants the size table at 1024h, the read mode, the script's name, its
// write mode and its report text (1038h-1049h), and the ready-made base and
// extension (226Ah, 226Fh).
void plant_lm_ready(const std::array<uint16_t, 10>& sizes = LMR_SIZES);
// "KDT/KRM<n>.KDT": where ready-made file n lies in the game folder.
std::string lmr_loose_path(int n);

struct ReadyPlane {
  uint8_t type = 0, service = 0, pilot = 0;
  int16_t own_wp = -1;
};
struct ReadyShip {
  uint8_t cls = 0, service = 0;
  int16_t own_wp = -1;
};
struct ReadyGroup {
  uint8_t kind = 0, formation = 0, heading = 0, base_ship = 0, loadout = 0;
  int16_t base = -1, members = 1, first = 0, home_wp = 0, route = 0, route_first = 0;
};
struct ReadyMission {
  uint16_t version = 4;
  Bytes header = Bytes(90, 0);
  std::vector<ReadyPlane> planes;
  std::vector<ReadyShip> ships;
  std::vector<int16_t> obj3_wps;  // section-3 objects by their own waypoint word
  std::vector<PlaceRec> places;
  std::vector<ReadyGroup> groups;
  std::vector<WaypointRec> waypoints;
  std::vector<std::string> texts;  // flight-plan lines (sections 8 and 9)
  // Section types in file order; a section without records is left out.
  std::vector<uint16_t> order = {0, 7, 1, 2, 3, 4, 5, 8, 9};
};
Script ready_script(const ReadyMission& m);
Bytes ready_bytes(const ReadyMission& m);

// The sample: player's service 3, enemy service 1; two places; groups in
// file order: flight A (side 0, plane 0), the enemy flight (planes 1-2, an
// ace), a ship group of two ships, flight B (side 0, plane 3, based on a
// ship), the player's flight (planes 4-6, the player second) listed third of
// side 0; nine waypoints of every reference kind; header area 5, type 6. The tests spell out what
// each field holds.
ReadyMission ready_sample();

// The mini campaign gains (kit_lm_ready_campaign.cpp, apart so that the
// fuzz target links the plain builders alone) the sample as KRM1.KDT and, as KRM2.KDT, the
// sample cut inside its group section.
void add_ready_missions(MiniCampaign& c);

}  // namespace kit
