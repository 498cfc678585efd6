// The single-mission set-up: fm2_apply on planted missions (the duels'
// start geometry by start position, with and without the chosen altitude;
// the module flags over the boundary ids, types and ship classes), and the
// whole screen on the shell rig over the quick-mission generator world
// (the initial slots taken from the generated mission; Esc and a choice
// before cancel still applied; an altitude above the aircraft's band
// reverting; the roster dialog's count line and an ace made a wingman,
// which disables that ace; kind 5's ready-made file, mode and type, and
// its stop past six variants; an ace duel flown from the set-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/calendar.h"
#include "campaign/flight_types.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/ready_missions.h"
#include "campaign/service_side.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/world_positions.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_choose.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flymiss2.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/choose.h"
#include "shell/listbox.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/flymiss2.h"
#include "shell/once.h"

namespace test_shell_flymiss2 {

namespace {

using Samples = std::vector<kit::ShellSample>;

Samples step_click_slot_now(int slot) { return kit::step_click_slot(slot)(); }

uint16_t fm2t_at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }
int16_t fm2t_slot(int s) { return static_cast<int16_t>(ds_rd16(fm2t_at(LM_FM2_SLOTS, 2 * s))); }
void fm2t_set_slot(int s, int v) { ds_wr16(fm2t_at(LM_FM2_SLOTS, 2 * s), static_cast<uint16_t>(v)); }
int16_t fm2t_i16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
int16_t fm2t_planes(int side) { return fm2t_i16(fm2t_at(mm_flight(side, 0), FS_PLANES)); }
int16_t fm2t_type(int side) { return fm2t_i16(fm2t_at(mm_flight(side, 0), FS_TYPE)); }
uint8_t fm2t_skill(int side, int p) { return ds_rd8(fm2t_at(mm_flight(side, 0), FS_SKILLS + p)); }
int16_t fm2t_ace(int side, int p) { return fm2t_i16(fm2t_at(mm_flight(side, 0), FS_ACES + 2 * p)); }
// The pilot of plane p as a code: the skill, or 4 + the ace.
int fm2t_code(int side, int p) {
  return fm2t_skill(side, p) == SKILL_ACE ? FM2_CODE_ACE + fm2t_ace(side, p) : fm2t_skill(side, p);
}
uint16_t fm2t_wp(int side, int i) { return fm2t_at(ds_rd16(fm2t_at(mm_flight(side, 0), FS_WP_PTR)), MWP_BYTES * i); }
int32_t fm2t_wp_field(int side, int i, uint16_t f) { return static_cast<int32_t>(ds_rd32(fm2t_at(fm2t_wp(side, i), f))); }
uint8_t fm2t_heading(int side) { return ds_rd8(fm2t_at(mm_flight(side, 0), FS_HEADING)); }
uint16_t fm2t_handoff(uint16_t f) { return fm2t_at(layout_var(G_sim_in), f); }

// ---- fm2_apply on planted missions -------------------------------------------------------

// The squadron dogfight's world (the flight table fm2_apply opens, the
// maths tables of the projection) with a squadron duel planted by hand: one flight a side, two waypoints each.
struct Fm2Apply : ::testing::Test {
  kit::LmGame g;
  kit::MiniCampaign mc;
  void SetUp() override {
    kit::lmdf_squadron_world(g, mc);
    kit::FlyMiss2Kit::module_flags({0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
    mission_reset();
    ds_wr8(mm_header(MH_TYPE), MT_DUEL_SQUADRON);
    ds_wr16(LM_FLIGHT_COUNTS, 1);
    ds_wr16(fm2t_at(LM_FLIGHT_COUNTS, 2), 1);
    for (int side = 0; side < 2; ++side) {
      const uint16_t f = mm_flight(side, 0);
      ds_wr16(fm2t_at(f, FS_PLANES), 1);
      ds_wr16(fm2t_at(f, FS_WAYPOINTS), 2);
      ds_wr16(fm2t_at(f, FS_WP_PTR), xmalloc(2 * MWP_BYTES));
      ds_wr16(fm2t_at(f, FS_TYPE), 0);
    }
    ds_wr8(LM_FM2_KIND, MT_DUEL_SQUADRON);
    ds_wr8(LM_FM2_SERVICE, static_cast<uint8_t>(kit::LMC_SERVICE_A));
    for (int s = 1; s <= FM2_SLOTS; ++s) fm2t_set_slot(s, -1);
    fm2t_set_slot(FM2_SLOT_PLANES, 0);
    fm2t_set_slot(FM2_SLOT_ENEMIES, 0);
    fm2t_set_slot(FM2_SLOT_WEATHER, 1);
    for (int j = 0; j < 4; ++j) ds_wr8(fm2t_at(LM_FM2_ENEMY_CODES, j), 2);
    for (int j = 0; j < 3; ++j) ds_wr8(fm2t_at(LM_FM2_WING_CODES, j), 1);
    ds_wr8(LM_FM2_SKILL_SHOWN, 0);
    ds_wr8(LM_FM2_ALT_SHOWN, 0);
  }
  void TearDown() override {
    lm_mission_free_3164();
    wd_close();
  }
  // fm2_apply lets go of the set-up's string table: one is loaded first.
  void apply() {
    g.dir().write("STR/FM2T.STR", kit::lm_string_table({{"A", "B"}}));
    lm_strings_load_24e3(g.str("STR\\FM2T.STR"));
    fm2_apply();
  }
  static void put_wp(int side, int i, int32_t x, int32_t y, int32_t alt) {
    ds_wr32(fm2t_at(fm2t_wp(side, i), MWP_X), static_cast<uint32_t>(x));
    ds_wr32(fm2t_at(fm2t_wp(side, i), MWP_Y), static_cast<uint32_t>(y));
    ds_wr32(fm2t_at(fm2t_wp(side, i), MWP_ALT), static_cast<uint32_t>(alt));
  }
};

// Player at (0, 1000, 500), enemy at (20000, 3000, 1500): the midpoint is
// (10000, 2000, 1000). Position 1 puts the player 5,000 east and 3,000
// higher, 2 the enemy higher; both fly from the higher side towards the
// other (east to west: 4000h, west to east: C000h) and aim 4,000,000
// along it. Position 0 puts them 19,000 either side, each aiming at the
// other's start. The chosen altitude (band 1: index 2) sets every height.
TEST_F(Fm2Apply, TheDuelsStartGeometryByStartPosition) {
  ds_wr32(fm2t_at(LM_FM2_BAND_ALTITUDES, 8 * 2), 7777);
  struct Wp {
    int32_t x, y, alt;
  };
  struct Case {
    int16_t start;
    bool altitude;
    Wp p0, p1, e0, e1;
    uint8_t hp, he;
  };
  constexpr int32_t far_ = 4000000;
  const Case cases[] = {
      {1, false, {15000, 2000, 4000}, {15000 - far_, 2000, 99}, {5000, 2000, 1000}, {5000 - far_, 2000, 98}, 0x40, 0x40},
      {2, false, {15000, 2000, 1000}, {15000 + far_, 2000, 99}, {5000, 2000, 4000}, {5000 + far_, 2000, 98}, 0xC0, 0xC0},
      {1, true, {15000, 2000, 10777}, {15000 - far_, 2000, 7777}, {5000, 2000, 7777}, {5000 - far_, 2000, 7777}, 0x40, 0x40},
      {0, false, {29000, 2000, 1000}, {-9000, 2000, 1000}, {-9000, 2000, 1000}, {29000, 2000, 1000}, 0x40, 0xC0},
      {0, true, {29000, 2000, 7777}, {-9000, 2000, 7777}, {-9000, 2000, 7777}, {29000, 2000, 7777}, 0x40, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + (c.altitude ? " with the altitude" : ""));
    put_wp(0, 0, 0, 1000, 500);
    put_wp(0, 1, 7, 7, 99);
    put_wp(1, 0, 20000, 3000, 1500);
    put_wp(1, 1, 8, 8, 98);
    fm2t_set_slot(FM2_SLOT_START, c.start);
    fm2t_set_slot(FM2_SLOT_ALTITUDE, 1);
    ds_wr8(LM_FM2_ALT_SHOWN, c.altitude ? 1 : 0);
    for (int side = 0; side < 2; ++side) ds_wr8(fm2t_at(mm_flight(side, 0), FS_ALT_LEVEL), 0);
    ds_wr8(LM_FM2_CHOSEN, 1);
    apply();
    const auto expect_wp = [](int side, int i, const Wp& w) {
      EXPECT_EQ(fm2t_wp_field(side, i, MWP_X), w.x) << side << "/" << i;
      EXPECT_EQ(fm2t_wp_field(side, i, MWP_Y), w.y) << side << "/" << i;
      EXPECT_EQ(fm2t_wp_field(side, i, MWP_ALT), w.alt) << side << "/" << i;
    };
    expect_wp(0, 0, c.p0);
    expect_wp(0, 1, c.p1);
    expect_wp(1, 0, c.e0);
    expect_wp(1, 1, c.e1);
    EXPECT_EQ(fm2t_heading(0), c.hp);
    EXPECT_EQ(fm2t_heading(1), c.he);
    EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(0, 0), FS_ALT_LEVEL)), c.altitude ? 2 : 0);
    EXPECT_EQ(ds_rd8(mm_header(MH_VARIANT)), c.start);
    EXPECT_EQ(ds_rd8(mm_header(MH_WEATHER)), 1);
  }
}

// Without a choice nothing of the geometry or the header moves; the
// player still takes plane 0 and the pilot codes their planes (an ace
// code becomes skill FFh with the ace's id).
TEST_F(Fm2Apply, WithoutAChoiceOnlyThePilotsAreSeated) {
  put_wp(0, 0, 0, 1000, 500);
  put_wp(1, 0, 20000, 3000, 1500);
  fm2t_set_slot(FM2_SLOT_START, 0);
  fm2t_set_slot(FM2_SLOT_WEATHER, 3);
  ds_wr8(mm_header(MH_WEATHER), 2);
  ds_wr8(fm2t_at(LM_FM2_WING_CODES, 1), FM2_CODE_ACE + 9);
  ds_wr8(LM_FM2_CHOSEN, 0);
  apply();
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_X), 0);
  EXPECT_EQ(fm2t_wp_field(1, 0, MWP_X), 20000);
  EXPECT_EQ(ds_rd8(mm_header(MH_WEATHER)), 2);
  EXPECT_EQ(fm2t_skill(0, 0), SKILL_PLAYER);
  EXPECT_EQ(fm2t_ace(0, 0), -1);
  EXPECT_EQ(fm2t_skill(0, 1), 1);
  EXPECT_EQ(fm2t_skill(0, 2), SKILL_ACE);
  EXPECT_EQ(fm2t_ace(0, 2), 9);
  EXPECT_EQ(fm2t_skill(1, 0), 2);
}

// A duel whose enemy flight has no waypoint block is left where it is:
// nothing is written through the missing block.
TEST_F(Fm2Apply, ADuelWithoutTheEnemysWaypointsKeepsItsGeometry) {
  put_wp(0, 0, 0, 1000, 500);
  const uint16_t block = ds_rd16(fm2t_at(mm_flight(1, 0), FS_WP_PTR));
  ds_wr16(fm2t_at(mm_flight(1, 0), FS_WP_PTR), 0);
  const std::array<uint8_t, 4> guard = {ds_rd8(0), ds_rd8(4), ds_rd8(8), ds_rd8(12)};
  fm2t_set_slot(FM2_SLOT_START, 1);
  ds_wr8(LM_FM2_CHOSEN, 1);
  apply();
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_X), 0);
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_ALT), 500);
  EXPECT_EQ((std::array<uint8_t, 4>{ds_rd8(0), ds_rd8(4), ds_rd8(8), ds_rd8(12)}), guard);
  ds_wr16(fm2t_at(mm_flight(1, 0), FS_WP_PTR), block);
}

// Module k is needed for a player's or enemy's type + 1 in (15k + 24,
// 15k + 38], an ace id of either first flight or side 2's in (15k + 13,
// 15k + 28], side 2's type the same way, a ship class + 1 in (10k + 25,
// 10k + 34], and always for the active module; modules 0-7 OR their flag
// byte (1 << k here) into header +6 and hand-off byte 7, module 8 nothing.
TEST_F(Fm2Apply, ModuleFlagsOverTheBoundaryIdsTypesAndShipClasses) {
  struct Case {
    const char* what;
    int player_type = 0, enemy_type = 0, third_type = -1;  // -1: side 2 has no flight
    int wing_ace = -1, enemy_ace = -1;
    int ship_class = -1;
    uint8_t want;  // besides the active module's (8: none)
  };
  const Case cases[] = {
      {"types 0: nothing", 0, 0, -1, -1, -1, -1, 0},
      {"player type 23 (24): below module 0", 23, 0, -1, -1, -1, -1, 0},
      {"player type 24 (25): module 0", 24, 0, -1, -1, -1, -1, 0x01},
      {"enemy type 37 (38): module 0", 0, 37, -1, -1, -1, -1, 0x01},
      {"enemy type 38 (39): between modules", 0, 38, -1, -1, -1, -1, 0},
      {"player type 39 (40): module 1", 39, 0, -1, -1, -1, -1, 0x02},
      {"player type 144 (145): module 8 has no flag", 144, 0, -1, -1, -1, -1, 0},
      {"side 2's type 54 (55): module 2", 0, 0, 54, -1, -1, -1, 0x04},
      {"wingman ace 13: none", 0, 0, -1, 13, -1, -1, 0},
      {"wingman ace 14: module 0", 0, 0, -1, 14, -1, -1, 0x01},
      {"enemy ace 28: module 0", 0, 0, -1, -1, 28, -1, 0x01},
      {"enemy ace 29: module 1", 0, 0, -1, -1, 29, -1, 0x02},
      {"enemy ace 127: module 7", 0, 0, -1, -1, 127, -1, 0x80},
      {"ship class 24 (25): none", 0, 0, -1, -1, -1, 24, 0},
      {"ship class 25 (26): module 0", 0, 0, -1, -1, -1, 25, 0x01},
      {"ship class 43 (44): module 1", 0, 0, -1, -1, -1, 43, 0x02},
  };
  constexpr int active = 8;  // the active module sets nothing itself here
  module_set_active(active);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(fm2t_at(mm_flight(0, 0), FS_TYPE), static_cast<uint16_t>(c.player_type));
    ds_wr16(fm2t_at(mm_flight(1, 0), FS_TYPE), static_cast<uint16_t>(c.enemy_type));
    ds_wr16(fm2t_at(LM_FLIGHT_COUNTS, 4), c.third_type >= 0 ? 1 : 0);
    ds_wr16(fm2t_at(mm_flight(2, 0), FS_TYPE), static_cast<uint16_t>(std::max(c.third_type, 0)));
    ds_wr16(fm2t_at(mm_flight(0, 0), FS_PLANES), 2);
    ds_wr8(fm2t_at(LM_FM2_WING_CODES, 0), static_cast<uint8_t>(c.wing_ace >= 0 ? FM2_CODE_ACE + c.wing_ace : 1));
    ds_wr8(fm2t_at(LM_FM2_ENEMY_CODES, 0), static_cast<uint8_t>(c.enemy_ace >= 0 ? FM2_CODE_ACE + c.enemy_ace : 2));
    ds_wr16(fm2t_at(mm_ship_group(1), SG_SHIPS), c.ship_class >= 0 ? 2 : 0);
    ds_wr8(fm2t_at(mm_ship_group(1), SG_CLASSES + 1), static_cast<uint8_t>(std::max(c.ship_class, 0)));
    ds_wr8(mm_header(MH_MODULES), 0);
    ds_wr8(fm2t_handoff(SIN_FLAGS), 0);
    ds_wr8(LM_FM2_CHOSEN, 0);
    apply();
    EXPECT_EQ(ds_rd8(mm_header(MH_MODULES)), c.want);
    EXPECT_EQ(ds_rd8(fm2t_handoff(SIN_FLAGS)), c.want);
  }
  // The active module's flag always.
  ds_wr16(fm2t_at(mm_ship_group(1), SG_SHIPS), 0);
  module_set_active(3);
  ds_wr8(mm_header(MH_MODULES), 0x40);
  ds_wr8(fm2t_handoff(SIN_FLAGS), 0);
  apply();
  EXPECT_EQ(ds_rd8(mm_header(MH_MODULES)), 0x48);
  EXPECT_EQ(ds_rd8(fm2t_handoff(SIN_FLAGS)), 0x08);
}

// The aircraft slots: the flight takes the list's type, its class, the
// formation in force for service, class and day (10 + class for service
// A, 20 + class for B in the kit's world) and a loadout. After a duel, a
// player's waypoint above 10,000 takes the class altitude (and, for types
// 8 and 9, side 2's same waypoint); a scramble's enemy flies at the class
// altitude, at 20,000 for class 3; side 2 changes only in types 6 and 7.
TEST_F(Fm2Apply, TheChosenAircraftBringTheirClassFormationLoadoutAndAltitudes) {
  acl_build(kit::LMC_SERVICE_A, 0xFE, 0, 0);
  acl_build(kit::LMC_SERVICE_B, 0xFE, 1, 0);
  acl_build(kit::LMC_SERVICE_A, 0xFE, 2, 0);
  const auto index_of = [](int16_t list, int16_t type) {
    acl_select(list, 0);
    for (int16_t i = 0; i < acl_count(); ++i)
      if (acl_id(i) == type) return static_cast<int>(i);
    return -1;
  };
  for (int16_t list = 0; list < 3; ++list) {
    acl_select(list, 0);
    ds_wr16(list == 0 ? LM_FM2_LEN_LIST0 : list == 1 ? LM_FM2_LEN_LIST1 : LM_FM2_LEN_LIST2, static_cast<uint16_t>(acl_count()));
  }
  for (int c = 0; c < 4; ++c) ds_wr32(fm2t_at(LM_FM2_CLASS_ALTITUDES, 4 * c), static_cast<uint32_t>(6000 + 100 * c));
  ds_wr16(mm_header(MH_DAY), kit::lmqm_day());
  ds_wr16(fm2t_at(LM_FLIGHT_COUNTS, 4), 1);
  const uint16_t third = mm_flight(2, 0);
  ds_wr16(fm2t_at(third, FS_WAYPOINTS), 2);
  ds_wr16(fm2t_at(third, FS_WP_PTR), xmalloc(2 * MWP_BYTES));
  ds_wr8(fm2t_at(mm_flight(1, 0), FS_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  // Aircraft 2 is made class 3 for the scramble's case.
  const far_ptr heavy = table_rec(ds_rd16(LM_AIR_HANDLE), kit::LMQM_FIGHTER2);
  ASSERT_NE(heavy, 0u);

  struct Case {
    const char* what;
    uint8_t type;
    int player = -1, enemy = -1, other = -1;  // aircraft types chosen, -1 none
    uint8_t heavy_class = 0;
    std::array<int32_t, 2> player_alts, enemy_alts, third_alts;
    int16_t third_type;
  };
  const Case cases[] = {
      {"patrol, the bomber", MT_PATROL, kit::LMQM_BOMBER, -1, -1, 0, {5000, 6100}, {5000, 15000}, {5000, 15000}, 7},
      {"squadron duel: no class altitude", MT_DUEL_SQUADRON, kit::LMQM_BOMBER, -1, -1, 0, {5000, 15000}, {5000, 15000}, {5000, 15000}, 7},
      {"anti-ship: side 2's waypoint too", MT_ANTI_SHIP, kit::LMQM_FIGHTER, -1, -1, 0, {5000, 6000}, {5000, 15000}, {5000, 6000}, 7},
      {"scramble, a fighter", MT_SCRAMBLE, -1, kit::LMQM_FIGHTER, -1, 0, {5000, 15000}, {6000, 6000}, {5000, 15000}, 7},
      {"scramble, class 3", MT_SCRAMBLE, -1, kit::LMQM_FIGHTER2, -1, 3, {5000, 15000}, {20000, 20000}, {5000, 15000}, 7},
      {"escort: side 2's aircraft", MT_ESCORT, -1, -1, kit::LMQM_BOMBER, 0, {5000, 15000}, {5000, 15000}, {5000, 15000}, kit::LMQM_BOMBER},
      {"patrol: side 2 is left", MT_PATROL, -1, -1, kit::LMQM_BOMBER, 0, {5000, 15000}, {5000, 15000}, {5000, 15000}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    far_wr8(far_add(heavy, ACT_CLASS), c.heavy_class);
    for (int side = 0; side < 3; ++side) {
      put_wp(side, 0, 0, 0, 5000);
      put_wp(side, 1, 0, 0, 15000);
      const uint16_t f = mm_flight(side, 0);
      ds_wr16(fm2t_at(f, FS_TYPE), 7);
      for (const uint16_t b : {FS_CLASS, FS_FORMATION, FS_LOADOUT}) ds_wr8(fm2t_at(f, b), 0x77);
    }
    ds_wr8(fm2t_at(third, FS_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_A));
    ds_wr8(LM_FM2_KIND, c.type);
    fm2t_set_slot(FM2_SLOT_AIRCRAFT, c.player >= 0 ? index_of(0, static_cast<int16_t>(c.player)) : -1);
    fm2t_set_slot(FM2_SLOT_ENEMY_AC, c.enemy >= 0 ? index_of(1, static_cast<int16_t>(c.enemy)) : -1);
    fm2t_set_slot(FM2_SLOT_THIRD, c.other >= 0 ? index_of(2, static_cast<int16_t>(c.other)) : -1);
    fm2t_set_slot(FM2_SLOT_START, 0);
    ds_wr8(LM_FM2_CHOSEN, 1);
    apply();
    const auto expect_flight = [](int side, int type, uint8_t formation_base, uint8_t cls) {
      const uint16_t f = mm_flight(side, 0);
      if (type < 0) {
        EXPECT_EQ(fm2t_type(side), 7) << side;
        EXPECT_EQ(ds_rd8(fm2t_at(f, FS_FORMATION)), 0x77) << side;
        return;
      }
      EXPECT_EQ(fm2t_type(side), type) << side;
      EXPECT_EQ(ds_rd8(fm2t_at(f, FS_CLASS)), cls) << side;
      EXPECT_EQ(ds_rd8(fm2t_at(f, FS_FORMATION)), formation_base + cls) << side;
      EXPECT_EQ(ds_rd8(fm2t_at(f, FS_LOADOUT)), 1) << side;
    };
    const auto cls_of = [&c](int type) { return type == kit::LMQM_BOMBER ? uint8_t{1} : type == kit::LMQM_FIGHTER2 ? c.heavy_class : uint8_t{0}; };
    if (c.type != MT_DUEL_SQUADRON) {
      expect_flight(0, c.player, kit::LMQM_FORMATION_A, cls_of(c.player));
      expect_flight(1, c.enemy, kit::LMQM_FORMATION_B, cls_of(c.enemy));
      expect_flight(2, c.third_type == 7 ? -1 : c.third_type, kit::LMQM_FORMATION_A, cls_of(c.other));
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fm2t_wp_field(0, i, MWP_ALT), c.player_alts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(fm2t_wp_field(1, i, MWP_ALT), c.enemy_alts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(fm2t_wp_field(2, i, MWP_ALT), c.third_alts[static_cast<size_t>(i)]) << i;
      }
    } else {
      // The duel's geometry (head on) gives both waypoints the starts'
      // midpoint height; no class altitude came in.
      EXPECT_EQ(fm2t_type(0), c.player);
      EXPECT_EQ(fm2t_wp_field(0, 0, MWP_ALT), 5000);
      EXPECT_EQ(fm2t_wp_field(0, 1, MWP_ALT), 5000);
    }
  }
  far_wr8(far_add(heavy, ACT_CLASS), 0);
}

// 's' and 'r' name strings 16 and 13 after the target's byte, 't' the
// string the side's word names; 'a' to 'j' label slot 1 to 10's word and
// list it in text order (no text returned); any other letter is laid as an
// empty text, never as a button.
TEST_F(Fm2Apply, SubstitutionsNameTheTargetTheSideAndMakeSlotWords) {
  std::vector<std::string> group;
  for (int i = 0; i < 180; ++i) group.push_back("G" + std::to_string(i));
  g.dir().write("STR/FM2S.STR", kit::lm_string_table({group}));
  lm_strings_load_24e3(g.str("STR\\FM2S.STR"));
  ds_wr8(LM_FM2_TARGET_BYTE, 2);
  ds_wr16(LM_FM2_T_SIDE0, 30);
  ds_wr16(LM_FM2_T_SIDE1, 31);
  ds_wr8(LM_FM2_WORDS, 0);
  const far_ptr entry = hs_entry(LM_FM2_TABLE, 5);
  const auto text = [entry](int16_t code) {
    const uint16_t t = fm2_subst(code, entry);
    return t == 0 ? std::string("(button)") : kit::far_cstr(make_far(cur_dgroup, t));
  };
  EXPECT_EQ(text('s'), "G18");
  EXPECT_EQ(text('r'), "G15");
  for (const int8_t service : {kit::LMC_SERVICE_A, kit::LMC_SERVICE_B}) {
    ds_wr8(LM_FM2_SERVICE, static_cast<uint8_t>(service));
    EXPECT_EQ(text('t'), service_side(service) == 0 ? "G30" : "G31") << int{service};
  }
  EXPECT_EQ(text('z'), "");
  EXPECT_EQ(text('k'), "");
  fm2t_set_slot(FM2_SLOT_WEATHER, 2);
  fm2t_set_slot(FM2_SLOT_SKILL, 1);
  EXPECT_EQ(text('e'), "(button)");
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, far_rd16(far_add(entry, HS_LABEL)))), "G11");
  EXPECT_EQ(text('c'), "(button)");
  EXPECT_EQ(ds_rd8(LM_FM2_SKILL_SHOWN), 1);
  EXPECT_EQ(ds_rd8(LM_FM2_WORDS), 2);
  EXPECT_EQ(ds_rd8(fm2t_at(LM_FM2_ORDER, 1)), FM2_SLOT_WEATHER);
  EXPECT_EQ(ds_rd8(fm2t_at(LM_FM2_ORDER, 2)), FM2_SLOT_SKILL);
  strings_free();
}

// ---- The screen ---------------------------------------------------------------------------

TEST(FlyMiss2Once, DialogsInitSetsTheTablesLinks) {
  EXPECT_EQ(shell_once_inits_get().fm2_links_init, &fm2_links_init);
}

// The set-up screen over the squadron dogfight's world: service A's
// squadron dogfight.
struct SetUpScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::FlyMiss2Kit fm{rig};
  kit::FltRosterKit roster{rig, menu.look};
  kit::MiniCampaign mc;
  // The generated mission as the screen first shows it.
  struct Seen {
    std::array<int, 4> crew{}, enemies{};
    int16_t planes = 0, enemy_planes = 0;
  } seen;

  SetUpScreen() {
    kit::lmdf_squadron_world(rig.lm(), mc);
    ds_wr8(LM_TODAY + DS_DAY, 1);  // the title bar compares today's date
    rig.set_overrun(400);
    lm_rng_seed(3);
  }
  ~SetUpScreen() override {
    lm_mission_free_3164();
    wd_close();
  }
  // The steps after the screen's first frames: the model taken as shown.
  bool run(int16_t kind, int16_t service, std::vector<kit::ShellStep> steps) {
    std::vector<kit::ShellStep> all = {[this] {
                                         for (int p = 0; p < 4; ++p) {
                                           seen.crew[static_cast<size_t>(p)] = fm2t_code(0, p);
                                           seen.enemies[static_cast<size_t>(p)] = fm2t_code(1, p);
                                         }
                                         seen.planes = fm2t_planes(0);
                                         seen.enemy_planes = fm2t_planes(1);
                                         return Samples(6, kit::idle());
                                       }};
    all.insert(all.end(), steps.begin(), steps.end());
    kit::run_steps(rig, all);
    return flymiss2_setup(kind, service);
  }
  static kit::ShellStep esc() { return kit::step_samples({kit::key_tap(kit::SC_ESC), kit::idle()}); }
  // Option k of the choice dialog that stands open.
  static kit::ShellStep option(int k) { return kit::step_click_entry(LM_CH_TABLE, CH_FIRST_ROW + k); }
  static kit::ShellStep ok() { return kit::step_click_entry(LM_FM2_TABLE, FM2_E_OK); }
};

// The slots as the generated mission has them; Esc at once: nothing is
// chosen, so the generated mission keeps its own values; the player takes
// plane 0 and the lead the player's seat; the enemy's skill word was shown,
// so every enemy plane gets the mean of their skills.
TEST_F(SetUpScreen, EscAtOnceKeepsTheGeneratedMissionAndSeatsThePlayerFirst) {
  EXPECT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A, {esc()}));
  EXPECT_EQ(ds_rd8(LM_FM2_CHOICE), FM2_CANCEL);
  EXPECT_EQ(ds_rd8(LM_FM2_KIND), MT_DUEL_SQUADRON);
  EXPECT_EQ(ds_rd8(LM_FM2_SERVICE), kit::LMC_SERVICE_A);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_PLANES), seen.planes - 1);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ENEMIES), seen.enemy_planes - 1);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_WEATHER), ds_rd8(mm_header(MH_WEATHER)));
  EXPECT_EQ(fm2t_slot(FM2_SLOT_START), ds_rd8(mm_header(MH_VARIANT)));
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ALTITUDE), ds_rd8(fm2t_at(mm_flight(0, 0), FS_ALT_LEVEL)));
  EXPECT_EQ(fm2t_slot(FM2_SLOT_VARIANT), 0);
  // The aircraft slots index the sides' lists; a dogfight has no third party.
  acl_select(0, 0);
  ASSERT_GE(fm2t_slot(FM2_SLOT_AIRCRAFT), 0);
  EXPECT_EQ(acl_id(fm2t_slot(FM2_SLOT_AIRCRAFT)), fm2t_type(0));
  // The world's enemy list (fighters of the enemy's side only) is empty:
  // the enemy's aircraft is absent and its slot stays unset.
  acl_select(1, 0);
  ASSERT_EQ(acl_count(), 0);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ENEMY_AC), -1);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_THIRD), -1);
  EXPECT_EQ(fm2t_planes(0), seen.planes);

  // The player was seated last; the lead moves into that seat.
  ASSERT_EQ(seen.planes, 4);
  ASSERT_EQ(seen.crew[3], SKILL_PLAYER);
  EXPECT_EQ(fm2t_skill(0, 0), SKILL_PLAYER);
  EXPECT_EQ(fm2t_ace(0, 0), -1);
  EXPECT_EQ((std::array<int, 3>{fm2t_code(0, 1), fm2t_code(0, 2), fm2t_code(0, 3)}),
            (std::array<int, 3>{seen.crew[1], seen.crew[2], seen.crew[0]}));
  int sum = 0;
  for (int p = 0; p < seen.enemy_planes; ++p)
    if (seen.enemies[static_cast<size_t>(p)] < FM2_CODE_ACE) sum += seen.enemies[static_cast<size_t>(p)];
  EXPECT_EQ(fm2t_slot(FM2_SLOT_SKILL), sum / seen.enemy_planes);
  for (int p = 0; p < seen.enemy_planes; ++p) EXPECT_EQ(fm2t_skill(1, p), fm2t_slot(FM2_SLOT_SKILL)) << p;
  // The active module's flag; the texts and tables are let go.
  EXPECT_EQ(ds_rd8(mm_header(MH_MODULES)) & 0x01, 0x01);
  EXPECT_EQ(ds_rd32(LM_FM2_TEXTS), 0u);
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
}

// A choice (the weather) before cancel is still written into the mission;
// the enemy's aircraft, absent from its list, is not.
TEST_F(SetUpScreen, ACancelledSetUpStillAppliesTheChoices) {
  ds_wr8(LM_FM2_CHOSEN, 0);
  struct {
    int16_t type = -2;
    uint8_t cls = 0, formation = 0, loadout = 0;
  } enemy;
  const kit::ShellStep note_enemy = [&enemy] {
    const uint16_t f = mm_flight(1, 0);
    enemy = {fm2t_type(1), ds_rd8(fm2t_at(f, FS_CLASS)), ds_rd8(fm2t_at(f, FS_FORMATION)), ds_rd8(fm2t_at(f, FS_LOADOUT))};
    return Samples{};
  };
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {note_enemy, kit::step_click_slot(FM2_SLOT_WEATHER), option(2), kit::step_idle(6),
                    kit::step_click_entry(LM_FM2_TABLE, FM2_E_CANCEL)}));
  EXPECT_EQ(ds_rd8(LM_FM2_CHOICE), FM2_CANCEL);
  EXPECT_EQ(ds_rd8(LM_FM2_CHOSEN), 1);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_WEATHER), 2);
  EXPECT_EQ(ds_rd8(mm_header(MH_WEATHER)), 2);
  // The enemy's aircraft, absent from its list, is left as generated.
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ENEMY_AC), -1);
  EXPECT_EQ(fm2t_type(1), enemy.type);
  EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(1, 0), FS_CLASS)), enemy.cls);
  EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(1, 0), FS_FORMATION)), enemy.formation);
  EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(1, 0), FS_LOADOUT)), enemy.loadout);
}

// An altitude above the player's aircraft's band goes back to the one
// before; one within it stays.
TEST_F(SetUpScreen, AnAltitudeAboveTheAircraftsBandReverts) {
  int band = -1, before = -1, after_high = -1;
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {[&] {
                      acl_select(0, 0);
                      band = ac_alt_band(acl_id(fm2t_slot(FM2_SLOT_AIRCRAFT)));
                      before = fm2t_slot(FM2_SLOT_ALTITUDE);
                      return step_click_slot_now(FM2_SLOT_ALTITUDE);
                    },
                    [&] { return option(std::min(band + 1, 4))(); }, kit::step_idle(6),
                    [&] {
                      after_high = fm2t_slot(FM2_SLOT_ALTITUDE);
                      return step_click_slot_now(FM2_SLOT_ALTITUDE);
                    },
                    option(0), kit::step_idle(6), esc()}));
  ASSERT_LT(band, 4);
  EXPECT_EQ(after_high, before);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ALTITUDE), 0);
  EXPECT_EQ(ds_rd8(LM_FM2_ALT_SHOWN), 1);
}

// The roster dialog of the player's flight (four planes: three wingmen
// listed): wingman 0 made the first ace offered, then the count line sets
// two planes, then the dialog is closed. The ace is disabled in the
// player's ace list, and, once applied, flies as plane 1.
TEST_F(SetUpScreen, AWingmanMadeAnAceTakesThatAceOffTheList) {
  int16_t offered = -1;
  const kit::ShellRect list = kit::ChooseKit::pick_rect(kit::ChooseKit::PK_LIST);
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {kit::step_click_slot(FM2_SLOT_PLANES), kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW),
                    [&] {
                      // The pick dialog over the enabled rows: the four fixed
                      // rows, then the aces; row 4 is the first ace.
                      EXPECT_GE(acelist_enabled_count(), 5);
                      offered = acelist_code(4);
                      Samples s = kit::ChooseKit::click({list.x, list.y + 1 + 6 * 4, list.w, 6});
                      for (const auto& k : kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_OK))) s.push_back(k);
                      return s;
                    },
                    kit::step_idle(4), kit::step_click_entry(LM_FLT_TABLE, FLT_SPECIAL), option(1), kit::step_idle(4),
                    // Two planes: one member row, the closing entry after it.
                    kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW + 1), kit::step_idle(4), esc()}));
  ASSERT_GE(offered, FM2_CODE_ACE);
  EXPECT_EQ(ds_rd8(LM_FM2_WING_CODES), offered);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_PLANES), 1);
  EXPECT_EQ(ds_rd8(LM_FM2_ROSTER_AGAIN), 0);
  // Disabled in the player's list (slot 0), rebuilt after the last round.
  bool found = false;
  for (int r = ACELIST_FIXED_ROWS; r < fm2t_i16(LM_ACELIST_COUNTS); ++r)
    if (fm2t_i16(fm2t_at(LM_ACELIST_VALUES, 2 * r)) == offered - FM2_CODE_ACE) {
      found = true;
      EXPECT_EQ(ds_rd16(fm2t_at(LM_ACELIST_ENABLED, 2 * r)), 0) << r;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(fm2t_planes(0), 2);
  EXPECT_EQ(fm2t_skill(0, 1), SKILL_ACE);
  EXPECT_EQ(fm2t_ace(0, 1), offered - FM2_CODE_ACE);
}

// Kind 5 flies the ready-made file 5 x variant + service unchanged as the
// script, as mission type 5 in mode 0, the player's flight of the
// player's service; the variant is the (choice + 1)-th the service has in
// the ready-made table and goes to hand-off byte 3 (variant 5 as 4).
TEST_F(SetUpScreen, KindFiveFliesTheReadyMadeFileOfTheVariantAndService) {
  struct Case {
    int8_t service;
    int option;  // -1: none chosen
    int variant;
    uint8_t handoff;
  };
  const Case cases[] = {{0, -1, 0, 0}, {0, 1, 2, 2}, {0, 2, 3, 3}, {3, 0, 1, 1}, {3, 1, 5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.service) + "/" + std::to_string(c.option));
    const kit::Bytes file = fm.write_ready(c.variant, c.service);
    std::vector<kit::ShellStep> steps;
    if (c.option >= 0) {
      steps.push_back(kit::step_click_slot(FM2_SLOT_VARIANT));
      steps.push_back(option(c.option));
      steps.push_back(kit::step_idle(6));
    }
    steps.push_back(ok());
    ds_wr8(fm2t_handoff(SIN_BYTE_3), 0xEE);
    EXPECT_TRUE(run(MT_NONE, c.service, steps));
    EXPECT_EQ(ds_rd8(LM_FM2_VARIANT), c.variant);
    EXPECT_EQ(ds_rd8(fm2t_handoff(SIN_BYTE_3)), c.handoff);
    EXPECT_EQ(kit::file_bytes(rig.dir(), "SCRIPT.DAT"), file);
    EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_QUICK);
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_NONE);
    EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(0, 0), FS_SERVICE)), static_cast<uint8_t>(c.service));
    EXPECT_EQ(ds_rd32(LM_RM_TEXTS), 0u);
  }
}

// A choice past the service's variants finds no row among the six: the
// module's assertion at line 200.
TEST_F(SetUpScreen, KindFivePastTheSixVariantsStops) {
  const kit::LmStop s = kit::lm_stop([&] {
    run(MT_NONE, 0, {kit::step_click_slot(FM2_SLOT_VARIANT), option(3), kit::step_idle(6), ok()});
  });
  EXPECT_EQ(s.fatal, "fm2_draw_text: assertion at line 200 (the module name is not ported)");
}

// An ace duel on the duel's world: the start position chosen (1: the
// player 5,000 east and 3,000 higher, both heading from the player to the
// enemy), then OK flies without the briefing; the player's service is 1
// and the ace text table is closed again.
struct DuelScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::FlyMiss2Kit fm{rig};
  kit::MiniCampaign mc;
  DuelScreen() {
    kit::lmdf_duel_world(rig.lm(), mc);
    ds_wr8(LM_TODAY + DS_DAY, 1);
    rig.set_overrun(400);
  }
  ~DuelScreen() override {
    lm_mission_free_3164();
    kit::lmdf_duel_close();
  }
};

TEST_F(DuelScreen, AnAceDuelTakesTheStartPositionAndFliesFromTheSetUp) {
  kit::run_steps(rig, {kit::step_idle(6), kit::step_click_slot(FM2_SLOT_START),
                       kit::step_click_entry(LM_CH_TABLE, CH_FIRST_ROW + 1), kit::step_idle(6),
                       kit::step_click_entry(LM_FM2_TABLE, FM2_E_OK)});
  EXPECT_TRUE(flymiss2_setup(MT_DUEL_ACE, kit::LMDF_ACE_POSTED));
  EXPECT_EQ(ds_rd8(LM_FM2_SERVICE), 1);
  EXPECT_EQ(ds_rd8(mm_header(MH_VARIANT)), 1);
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_X) - fm2t_wp_field(1, 0, MWP_X), 10000);
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_Y), fm2t_wp_field(1, 0, MWP_Y));
  EXPECT_EQ(fm2t_wp_field(0, 0, MWP_ALT) - fm2t_wp_field(1, 0, MWP_ALT), 3000);
  EXPECT_EQ(fm2t_heading(0), 0x40);
  EXPECT_EQ(fm2t_heading(1), 0x40);
  EXPECT_EQ(fm2t_skill(0, 0), SKILL_PLAYER);
  // The duel's text shows no skill word: the ace stays an ace.
  EXPECT_EQ(ds_rd8(LM_FM2_SKILL_SHOWN), 0);
  EXPECT_EQ(fm2t_skill(1, 0), SKILL_ACE);
  EXPECT_EQ(fm2t_ace(1, 0), kit::LMDF_ACE_POSTED);
  EXPECT_EQ(ds_rd16(LM_ACETXT_HANDLE), 0);
}

// The player's aircraft word opens the picker on list 0 in the plural,
// on the current aircraft; the next one taken is flown, with its class.
TEST_F(SetUpScreen, TheAircraftPickerOffersListZeroFromTheCurrentAircraft) {
  int16_t before = -1, count = -1;
  int list = -1, plural = -1, selected = -1;
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {[&] {
                      before = fm2t_slot(FM2_SLOT_AIRCRAFT);
                      return step_click_slot_now(FM2_SLOT_AIRCRAFT);
                    },
                    [&] {
                      list = static_cast<int8_t>(ds_rd8(LM_ACL_CURRENT));
                      plural = ds_rd8(LM_ACL_PLURAL);
                      selected = lbox_selected();
                      count = fm2t_i16(LM_LB_COUNT);
                      Samples s = kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_DOWN));
                      for (const auto& k : kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_OK))) s.push_back(k);
                      return s;
                    },
                    kit::step_idle(6), esc()}));
  EXPECT_EQ(list, 0);
  EXPECT_EQ(plural, 1);
  EXPECT_EQ(selected, before);
  EXPECT_EQ(count, fm2t_i16(LM_FM2_LEN_LIST0));
  ASSERT_GT(count, before + 1);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_AIRCRAFT), before + 1);
  acl_select(0, 0);
  const int16_t chosen = acl_id(static_cast<int16_t>(before + 1));
  EXPECT_EQ(fm2t_type(0), chosen);
  EXPECT_EQ(ds_rd8(fm2t_at(mm_flight(0, 0), FS_CLASS)), ac_class(chosen));
}

// Once drawn, the slot words stand in entries 1..n in the order of the
// text (kind 1: a b i j c d e g), each laid after the one before, and are
// chained for the keyboard between OK (before the first) and cancel
// (after the last).
TEST_F(SetUpScreen, TheSlotWordsAreRelinkedInTextOrder) {
  std::vector<int> order;
  std::vector<std::array<int16_t, 2>> at;
  std::vector<std::array<uint8_t, 4>> links;
  std::array<uint8_t, 4> cancel_links{};
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {[&] {
                      const int n = static_cast<int8_t>(ds_rd8(LM_FM2_WORDS));
                      for (int i = 1; i <= n; ++i) {
                        order.push_back(ds_rd8(fm2t_at(LM_FM2_ORDER, i)));
                        const far_ptr e = hs_entry(LM_FM2_TABLE, static_cast<int16_t>(i));
                        at.push_back({static_cast<int16_t>(far_rd16(far_add(e, HS_X))), static_cast<int16_t>(far_rd16(far_add(e, HS_Y)))});
                        std::array<uint8_t, 4> l{};
                        for (int d = 0; d < 4; ++d) l[static_cast<size_t>(d)] = far_rd8(far_add(e, HS_LINKS + d));
                        links.push_back(l);
                      }
                      for (int d = 0; d < 4; ++d)
                        cancel_links[static_cast<size_t>(d)] = far_rd8(far_add(hs_entry(LM_FM2_TABLE, FM2_E_CANCEL), HS_LINKS + d));
                      return Samples{};
                    },
                    esc()}));
  ASSERT_EQ(order, (std::vector<int>{1, 2, 9, 10, 3, 4, 5, 7}));
  const int n = static_cast<int>(order.size());
  for (int i = 1; i < n; ++i) {
    const auto& a = at[static_cast<size_t>(i - 1)];
    const auto& b = at[static_cast<size_t>(i)];
    EXPECT_TRUE(b[1] > a[1] || (b[1] == a[1] && b[0] > a[0])) << "word " << i + 1 << " is laid after word " << i;
  }
  for (int i = 1; i <= n; ++i) {
    const auto& l = links[static_cast<size_t>(i - 1)];
    const uint8_t prev = i == 1 ? FM2_E_OK : static_cast<uint8_t>(i - 1);
    const uint8_t next = i == n ? FM2_E_CANCEL : static_cast<uint8_t>(i + 1);
    EXPECT_EQ(l, (std::array<uint8_t, 4>{prev, next, prev, next})) << i;
  }
  EXPECT_EQ(cancel_links[0], n);
  EXPECT_EQ(cancel_links[2], n);
}

// The enemy's roster dialog lists every enemy plane. Raised from one plane
// to three, the third is made an ace: the ace is taken off the enemy's
// list although the generated flight had one plane only (the count chosen
// decides which pilots are checked).
TEST_F(SetUpScreen, AnAceSetOnARaisedEnemyFlightIsTakenOffItsList) {
  int16_t offered = -1;
  const kit::ShellRect list = kit::ChooseKit::pick_rect(kit::ChooseKit::PK_LIST);
  ASSERT_FALSE(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                   {kit::step_click_slot(FM2_SLOT_ENEMIES), kit::step_click_entry(LM_FLT_TABLE, FLT_SPECIAL), option(2),
                    kit::step_idle(4), kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW + 2),
                    [&] {
                      EXPECT_GE(acelist_enabled_count(), 5);
                      offered = acelist_code(4);
                      Samples s = kit::ChooseKit::click({list.x, list.y + 1 + 6 * 4, list.w, 6});
                      for (const auto& k : kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_OK))) s.push_back(k);
                      return s;
                    },
                    kit::step_idle(4), kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW + 3), kit::step_idle(4), esc()}));
  ASSERT_EQ(seen.enemy_planes, 1);
  ASSERT_GE(offered, FM2_CODE_ACE);
  EXPECT_EQ(fm2t_slot(FM2_SLOT_ENEMIES), 2);
  EXPECT_EQ(ds_rd8(fm2t_at(LM_FM2_ENEMY_CODES, 2)), offered);
  const uint16_t values = fm2t_at(LM_ACELIST_VALUES, ACELIST_SLOT_BYTES), enabled = fm2t_at(LM_ACELIST_ENABLED, ACELIST_SLOT_BYTES);
  bool found = false;
  for (int r = ACELIST_FIXED_ROWS; r < fm2t_i16(fm2t_at(LM_ACELIST_COUNTS, 2)); ++r)
    if (fm2t_i16(fm2t_at(values, 2 * r)) == offered - FM2_CODE_ACE) {
      found = true;
      EXPECT_EQ(ds_rd16(fm2t_at(enabled, 2 * r)), 0) << r;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(fm2t_planes(1), 3);
}

// Any other kind goes on to the briefing; its answer is the set-up's.
TEST_F(SetUpScreen, OtherKindsGoOnToTheBriefing) {
  kit::BriefScreenKit brief{rig};
  for (const bool fly : {true, false}) {
    SCOPED_TRACE(fly ? "fly" : "back");
    EXPECT_EQ(run(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A,
                  {ok(), kit::step_idle(8), kit::step_samples(kit::BriefScreenKit::click(fly ? BR_FLY : BR_BACK))}),
              fly);
    EXPECT_EQ(ds_rd8(LM_FM2_CHOICE), FM2_OK);
    lm_mission_free_3164();
  }
}

}  // namespace

}  // namespace test_shell_flymiss2
