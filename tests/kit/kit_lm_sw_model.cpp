/*
 * Writes a mission described in plain structs into the shell's mission model in the data segment,
 * and sets up a game in which the script writer can run on it. A test builds a SwWriterGame,
 * plants a SwModel such as sw_escort into its game, and calls write for the script's bytes. The
 * model's records hold numbers and 16-bit offsets; the waypoint arrays they point to are planted
 * apart through the game. The constructor leaves the ordnance table open and the destructor closes
 * it.
 */
#include "kit/kit_lm_sw_model.h"

#include <string>

#include "campaign/mission_model.h"
#include "campaign/ranks.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_stations.h"

namespace kit {

namespace {

// Field offsets are summed in 32 bits and cut back to the 16 bits of a data-segment offset.
uint16_t sw_at(uint16_t base, uint32_t i) { return static_cast<uint16_t>(base + i); }

// Returns the offset of the planted array, or 0 with nothing planted when there are no points. A
// point is 12 bytes, x, y and altitude, low byte first; shifting the unsigned value gives
// negatives their two's complement bytes, so -40 becomes D8 FF FF FF.
uint16_t sw_points(LmGame& g, const std::vector<SwPoint>& ps) {
  if (ps.empty()) return 0;
  std::string b;
  auto put32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * k)));
  };
  for (const SwPoint& p : ps) put32(p.x), put32(p.y), put32(p.alt);
  return g.str(b);
}

// Index 0 is loadout 1, which is also SwFlight's default, so a flight that names no loadout uses
// these lists. They differ for each aircraft, which shows when the wrong type's list is read.
std::vector<OrdEntry> sw_ordnance() {
  OrdEntry a, b, c;
  a.guns = b.guns = c.guns = {{2, 30, 200}};
  a.loadouts[0] = {{1, 0}, {8, 17}, {2, 18}, {3, 10}, {4, 12}};
  b.loadouts[0] = {{2, 5}, {1, 19}, {6, 11}, {1, 13}, {2, 16}};
  c.loadouts[0] = {{1, 10}, {1, 11}, {1, 12}, {9, 14}, {3, 25}};
  return {a, b, c};
}

}  // namespace

// The row order is the rank number: "Cdr" is 2 and "Maj" is 4, the values of SW_LAST_RANK_3 and
// SW_LAST_RANK_1. Moving or adding rows means changing those constants too.
const std::vector<LmRankRow>& sw_ranks() {
  static const std::vector<LmRankRow> ranks = {
      {"Ens", 3, 0, 0}, {"Lt", 3, 10, 1}, {"Cdr", 3, 50, 3}, {"Sgt", 1, 0, 0}, {"Maj", 1, 9, 2}};
  return ranks;
}

std::vector<std::vector<std::string>> sw_templates() {
  // The two special groups are 17 and 13, matching mission type 6 of sw_escort and type 2,
  // SwModel's default. Their line counts differ, four against three, so a test also sees how
  // middle lines are handled.
  std::vector<std::vector<std::string>> groups(25, std::vector<std::string>{"shell", "shell", "shell"});
  groups[11 + 6] = {"Take off", "Climb", "Meet the bombers", "Home"};
  groups[11 + 2] = {"Up", "Patrol", "Land"};
  return groups;
}

SwWriterGame::SwWriterGame() {
  add_stations(mc_);
  // add_stations has to come first, as it supplies the ordnance file replaced here, and the swap
  // must precede both the install and ord_open for the table to hold sw_ordnance's loadouts.
  for (auto& [name, bytes] : mc_.more_files)
    if (name == lmc_file_name(LMS_ORD, 0)) bytes = ord_module_file(sw_ordnance());
  mc_.install(g_);
  plant_script_writer(g_);
  lm_plant_data_file(g_, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT", lm_rank_file(sw_ranks()));
  module_set_active(2);
  ord_open();
}

// The body runs before the members are destroyed, so the table is closed while the game still
// exists.
SwWriterGame::~SwWriterGame() { ord_close(); }

Bytes SwWriterGame::write(uint16_t flag) { return run_script_writer(g_, flag); }

// An escort: the player's flight of four on a carrier of ship group 1,
// aimed at ship group 1; a second flight of side 0 from place 2; an enemy
// flight with an ace; a third-side flight; two ship groups, three places.
SwModel sw_escort() {
  SwModel m;
  m.mode = 0;
  m.type = 6;
  // What base and target index depends on the fields beside them. With base_ship 1, base 1 is ship
  // group 1; with base_ship 0 in the next flight, base 2 is place 2. Likewise target_kind 2 aims
  // at a ship group and target_kind 1 at a place. Fields left out keep SwFlight's defaults, such
  // as alt_level 3 and no aces.
  m.flights = {
      {.side = 0, .service = 3, .formation = 7, .orders = 3, .heading = 0x40, .base_ship = 1, .alt_level = 0,
       .target_kind = 2, .gen_byte = 2, .skills = {1, 2, 3, 4}, .type = 0, .planes = 4, .base = 1, .target = 1,
       .waypoints = {{10, 20, 30}, {-40, 50, 60}, {70, 80, 90}}},
      {.side = 0, .service = 3, .target_kind = 1, .skills = {0, 3}, .type = 1, .planes = 2, .base = 2,
       .waypoints = {{1, 1, 1}, {2, 2, 2}}},
      {.side = 1, .service = 1, .target_kind = 0, .skills = {255, 1}, .aces = {12, -1, -1, -1}, .type = 2, .planes = 2,
       .waypoints = {{-7, -8, -9}}},
      {.side = 2, .service = 1, .skills = {0}, .type = 0, .planes = 1, .waypoints = {{3, 3, 3}, {4, 4, 4}}},
  };
  m.ship_groups = {{.service = 1, .formation = 24, .heading = 0x80, .classes = {4, 5}, .waypoints = {{500, 600, 0}}},
                   {.service = 3, .formation = 9, .heading = 0x11, .classes = {7}, .waypoints = {{-500, 0, 0}}}};
  m.places = {{.kind = 2, .service = 3, .pos = {100, -200, 0}},
              {.kind = 13, .service = 1, .pos = {-70000, 80000, 5}},
              {.kind = 4, .service = 3, .pos = {1, 2, 3}}};
  return m;
}

void plant_sw_model(LmGame& g, const SwModel& m) {
  // The code below writes only the slots and class bytes that m uses. Without this clearing, a
  // group of one class planted over a group of two would keep the old second class.
  for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(sw_at(LM_GEN_STATE, i), 0);
  const uint16_t h = LM_MISSION_HEADER;
  ds_wr8(sw_at(h, MH_MODE), m.mode);
  ds_wr8(sw_at(h, MH_TYPE), m.type);
  ds_wr8(sw_at(h, MH_AREA), m.area);
  ds_wr8(sw_at(h, MH_WEATHER), m.weather);
  ds_wr8(sw_at(h, MH_VARIANT), m.variant);
  ds_wr8(sw_at(h, MH_MODULES), m.modules);
  ds_wr16(sw_at(h, MH_WORD_8), m.word8);
  ds_wr16(sw_at(h, MH_SEED), m.seed);
  ds_wr16(sw_at(h, MH_DAY), m.day);
  ds_wr8(sw_at(h, MH_TIME), static_cast<uint8_t>(m.time));
  std::array<int, MM_SIDES> count{};
  for (const SwFlight& f : m.flights) {
    // Each side numbers its own slots in list order: sw_escort's sides 0, 0, 1, 2 take slots 0 and
    // 1 of side 0 and slot 0 of the others. The side must be below MM_SIDES, as it indexes count
    // directly.
    const uint16_t s = mm_flight(f.side, count[static_cast<size_t>(f.side)]++);
    ds_wr8(sw_at(s, FS_SERVICE), f.service);
    ds_wr8(sw_at(s, FS_FORMATION), f.formation);
    ds_wr8(sw_at(s, FS_CLASS), f.cls);
    ds_wr8(sw_at(s, FS_LOADOUT), f.loadout);
    ds_wr8(sw_at(s, FS_ORDERS), f.orders);
    ds_wr8(sw_at(s, FS_HEADING), f.heading);
    ds_wr8(sw_at(s, FS_BASE_SHIP), f.base_ship);
    ds_wr8(sw_at(s, FS_ALT_LEVEL), f.alt_level);
    ds_wr8(sw_at(s, FS_TARGET_KIND), f.target_kind);
    ds_wr8(sw_at(s, FS_GEN_BYTE), f.gen_byte);
    for (uint32_t p = 0; p < 4; ++p) {
      ds_wr8(sw_at(s, FS_SKILLS + p), f.skills[p]);
      ds_wr16(sw_at(s, FS_ACES + 2 * p), static_cast<uint16_t>(f.aces[p]));
    }
    ds_wr16(sw_at(s, FS_SQUADRON), static_cast<uint16_t>(f.squadron));
    ds_wr16(sw_at(s, FS_TYPE), static_cast<uint16_t>(f.type));
    ds_wr16(sw_at(s, FS_PLANES), static_cast<uint16_t>(f.planes));
    ds_wr16(sw_at(s, FS_WAYPOINTS), static_cast<uint16_t>(f.waypoints.size()));
    ds_wr16(sw_at(s, FS_BASE), static_cast<uint16_t>(f.base));
    ds_wr16(sw_at(s, FS_TARGET), static_cast<uint16_t>(f.target));
    ds_wr16(sw_at(s, FS_WP_PTR), sw_points(g, f.waypoints));
  }
  // Every side's count is written, 0 included, once all flights have been placed; sw_escort gives
  // 2, 1 and 1 for sides 0 to 2.
  for (int s = 0; s < MM_SIDES; ++s)
    ds_wr16(sw_at(LM_FLIGHT_COUNTS, 2u * static_cast<uint32_t>(s)), static_cast<uint16_t>(count[static_cast<size_t>(s)]));
  for (size_t i = 0; i < m.ship_groups.size(); ++i) {
    const SwShipGroup& sg = m.ship_groups[i];
    const uint16_t r = mm_ship_group(static_cast<int>(i));
    ds_wr8(sw_at(r, SG_SERVICE), sg.service);
    ds_wr8(sw_at(r, SG_FORMATION), sg.formation);
    ds_wr8(sw_at(r, SG_CONVOY_B1), sg.convoy_b1);
    ds_wr8(sw_at(r, SG_HEADING), sg.heading);
    for (size_t k = 0; k < sg.classes.size(); ++k) ds_wr8(sw_at(r, SG_CLASSES + static_cast<uint32_t>(k)), sg.classes[k]);
    ds_wr16(sw_at(r, SG_OBJECT), static_cast<uint16_t>(sg.object));
    // The ship count is simply the number of classes, one ship for each class byte.
    ds_wr16(sw_at(r, SG_SHIPS), static_cast<uint16_t>(sg.classes.size()));
    ds_wr16(sw_at(r, SG_WAYPOINTS), static_cast<uint16_t>(sg.waypoints.size()));
    ds_wr16(sw_at(r, SG_WP_PTR), sw_points(g, sg.waypoints));
  }
  ds_wr16(LM_SHIP_GROUP_COUNT, static_cast<uint16_t>(m.ship_groups.size()));
  for (size_t i = 0; i < m.places.size(); ++i) {
    const SwPlace& p = m.places[i];
    const uint16_t r = mm_place(static_cast<int>(i));
    ds_wr8(sw_at(r, PL_CLASS), p.cls);
    ds_wr8(sw_at(r, PL_KIND), p.kind);
    ds_wr8(sw_at(r, PL_SERVICE), p.service);
    ds_wr8(sw_at(r, PL_FLAG), p.flag);
    ds_wr16(sw_at(r, PL_OBJECT), static_cast<uint16_t>(p.object));
    // A place holds its position in the record itself, not behind a pointer as waypoints are.
    // Negative values keep their bits: -70000 is stored as FFFEEE90h.
    ds_wr32(sw_at(r, PL_POS + MWP_X), static_cast<uint32_t>(p.pos.x));
    ds_wr32(sw_at(r, PL_POS + MWP_Y), static_cast<uint32_t>(p.pos.y));
    ds_wr32(sw_at(r, PL_POS + MWP_ALT), static_cast<uint32_t>(p.pos.alt));
  }
  ds_wr16(LM_PLACE_COUNT, static_cast<uint16_t>(m.places.size()));
}

}  // namespace kit
