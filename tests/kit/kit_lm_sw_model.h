// Kit: a generated mission planted by hand into the shell's mission model
// (header, flights of each side, ship groups, places, their waypoint
// arrays), for the script writer's and the hand-off record's tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_strings.h"

namespace kit {

struct SwPoint {
  int32_t x = 0, y = 0, alt = 0;
};
struct SwFlight {
  int side = 0;
  uint8_t service = 0, formation = 0, cls = 0, loadout = 1, orders = 1, heading = 0, base_ship = 0, alt_level = 3,
          target_kind = 0, gen_byte = 0;
  std::array<uint8_t, 4> skills{};
  std::array<int16_t, 4> aces{-1, -1, -1, -1};
  int16_t squadron = -1, type = 0, planes = 1, base = 0, target = 0;
  std::vector<SwPoint> waypoints;
};
struct SwShipGroup {
  uint8_t service = 0, formation = 0, convoy_b1 = 0, heading = 0;
  std::vector<uint8_t> classes;
  int16_t object = 0;
  std::vector<SwPoint> waypoints{{}};
};
struct SwPlace {
  uint8_t cls = 0, kind = 13, service = 0, flag = 0;
  int16_t object = 0;
  SwPoint pos;
};
struct SwModel {
  uint8_t mode = 0, type = 2, area = 5, weather = 1, variant = 0, modules = 0;
  uint16_t word8 = 50, seed = 77, day = 100;
  int8_t time = 2;
  std::vector<SwFlight> flights;  // in slot order per side
  std::vector<SwShipGroup> ship_groups;
  std::vector<SwPlace> places;
};

// An escort (type 6, quick): the player's flight of four (aircraft 0,
// skills 1, 2, 3, 4) on the carrier of ship group 1 aimed at ship group 1,
// three waypoints; a second flight of side 0 (aircraft 1, two planes,
// skills 0, 3) from place 2 aimed at place 0, two waypoints; an enemy
// flight (service 1, aircraft 2) whose plane 0 is ace 12, one waypoint; a
// third-side flight of one (aircraft 0), two waypoints; ship group 0
// (service 1, a carrier group of classes 4, 5) and ship group 1 (service 3,
// class 7); three places.
SwModel sw_escort();

// Clears the 700 bytes of the model and plants m, its waypoint arrays in
// the planting area.
void plant_sw_model(LmGame& g, const SwModel& m);

// ---- The writer's game -------------------------------------------------------------
// The mini campaign with the station kit (its ordnance replaced by
// sw_ordnance's), the rank file SW_RANKS, the flight-plan templates
// sw_templates, SCRIPT.DAT's name and mode, the module bits at 2257h (module
// k: 40h + k for modules 0-7), module 2 active and the ordnance table open.
inline constexpr uint16_t SW_SCRIPT_NAME_AT = 0x22C0, SW_SCRIPT_MODE_AT = 0x22CB, SW_MODULE_BITS_AT = 0x2257;
inline constexpr uint16_t SW_PLAN_BASE_AT = 0x0B5F, SW_PLAN_EXT_AT = 0x0B67;
inline constexpr const char* SW_SCRIPT_FILE = "SCRIPT.DAT";
// Ranks: service 3 has ranks 0-2, service 1 ranks 3-4.
const std::vector<LmRankRow>& sw_ranks();
inline constexpr uint8_t SW_LAST_RANK_3 = 2, SW_LAST_RANK_1 = 4;
// Loadout 1 of aircraft 0-2 ({quantity, kind}): 0: drop tank, 8 rockets
// (17), 2 of kind 18, 3 of kind 10, 4 of kind 12; 1: 2 of kind 5, 1 of
// kind 19, 6 of 11, 1 of 13, 2 of 16; 2: one each of 10, 11, 12, 9 of 14,
// 3 of 25.
// Mission-script templates without placeholders: group 11 + 6 {"Take off",
// "Climb", "Meet the bombers", "Home"}, group 11 + 2 {"Up", "Patrol",
// "Land"}, every other group {"shell", "shell", "shell"} (first, middle, last).
std::vector<std::vector<std::string>> sw_templates();

class SwWriterGame {
 public:
  SwWriterGame();
  ~SwWriterGame();
  LmGame& g() { return g_; }
  // script_write(flag) through the DOS layer's table; the file's bytes
  // (empty when none).
  Bytes write(uint16_t flag = 0);
  SwWriterGame(const SwWriterGame&) = delete;
  SwWriterGame& operator=(const SwWriterGame&) = delete;

 private:
  LmGame g_;
  MiniCampaign mc_;
};

}  // namespace kit
