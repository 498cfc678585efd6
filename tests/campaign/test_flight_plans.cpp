// Flight plans built on a model planted through the mission model's
// offsets and the kit's template file: which template each line takes per
// mission type and set, every placeholder on the mini campaign's tables,
// the cut at 499 characters, and freeing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/flight_plans.h"
#include "campaign/mission_model.h"
#include "campaign/shell_far_heap.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/far_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_flight_plans.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_maths.h"

namespace test_campaign_flight_plans {

namespace {

std::vector<kit::LmFpWaypoint> fp_route(int n) {
  std::vector<kit::LmFpWaypoint> wps;
  for (int i = 0; i < n; ++i) wps.push_back({1000 * i, -500 * i, 3000});
  return wps;
}

// "G<group>T<template>#<line>" for each (template, line).
std::vector<std::string> fp_expect(int group, const std::vector<std::array<int, 2>>& uses) {
  std::vector<std::string> v;
  for (const auto& [t, line] : uses)
    v.push_back("G" + std::to_string(group) + "T" + std::to_string(t) + "#" + std::to_string(line));
  return v;
}

class FlightPlans : public ::testing::Test {
 protected:
  void SetUp() override { kit::plant_lm_flight_plans(g); }

  // The player's flight of n waypoints in a mission of the type; builds
  // with the set and returns the lines.
  std::vector<std::string> build(uint8_t type, int n, bool script) {
    ds_wr8(mm_header(MH_TYPE), type);
    kit::plant_lmfp_flight(g, 0, 0, 0, fp_route(n));
    if (script)
      fltplan_sim_on();
    else
      fltplan_sim_off();
    fltplan_build();
    EXPECT_EQ(ds_rd8(LM_FP_BUILT), 1);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_FP_LINES)), n);
    EXPECT_EQ(ds_rd8(LM_FP_GROUP), type + (script ? 11 : 0));
    return kit::lmfp_lines(n);
  }

  kit::LmGame g;
};

TEST_F(FlightPlans, PatrolAndSweepUseTheFirstMiddleAndLastTemplates) {
  // Seven waypoints: template 0, five times 1, then 2; %d counts the lines.
  EXPECT_EQ(build(MT_PATROL, 7, false), fp_expect(2, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}}));
  fltplan_free();
  EXPECT_EQ(build(MT_SWEEP, 7, true), fp_expect(14, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}}));
  fltplan_free();
  // Two waypoints: the first and the last template.
  EXPECT_EQ(build(MT_PATROL, 2, false), fp_expect(2, {{0, 0}, {2, 1}}));
  fltplan_free();
  // One waypoint: the first line only; no second line is made that the
  // free would leave behind.
  ds_wr32(static_cast<uint16_t>(LM_FP_TEXTS + 4), 0);
  EXPECT_EQ(build(MT_SWEEP, 1, false), fp_expect(3, {{0, 0}}));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(LM_FP_TEXTS + 4)), 0u);
  fltplan_free();
}

TEST_F(FlightPlans, OtherTypesTakeTemplateIForLineI) {
  EXPECT_EQ(build(MT_ESCORT, 4, false), fp_expect(6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  fltplan_free();
  EXPECT_EQ(build(MT_GROUND, 4, true), fp_expect(20, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  fltplan_free();
  EXPECT_EQ(build(MT_SCRAMBLE, 3, true), fp_expect(15, {{0, 0}, {1, 1}, {2, 2}}));
  fltplan_free();
}

TEST_F(FlightPlans, ScriptAndShellSetsGiveDifferentTexts) {
  const std::vector<std::string> shell = build(MT_INTERCEPT, 5, false);
  fltplan_free();
  const std::vector<std::string> script = build(MT_INTERCEPT, 5, true);
  fltplan_free();
  EXPECT_EQ(shell, fp_expect(7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  EXPECT_EQ(script, fp_expect(18, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  for (size_t i = 0; i < shell.size(); ++i) EXPECT_NE(shell[i], script[i]) << i;
}

// Far heap use: the pools' blocks and the largest free piece of the arena.
std::vector<uint32_t> fp_heap_state() {
  std::vector<uint32_t> s;
  for (int k = 0; k < LM_POOL_COUNT; ++k) s.push_back(ds_rd32(static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k)));
  s.push_back(dos_mem_largest());
  return s;
}

TEST_F(FlightPlans, FreeGivesEveryLineBackOnce) {
  build(MT_PATROL, 9, false);
  fltplan_free();
  const std::vector<uint32_t> before = fp_heap_state();
  for (int round = 0; round < 40; ++round) {
    build(MT_PATROL, 9, round % 2 == 0);
    fltplan_free();
  }
  EXPECT_EQ(ds_rd8(LM_FP_BUILT), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(LM_FP_TEXTS + 4 * i)), 0u) << i;
  // A second free (the flight map frees after the writer did) does nothing.
  fltplan_free();
  EXPECT_EQ(fp_heap_state(), before);
  // The template table was freed after each build: another can load.
  EXPECT_EQ(kit::lm_stop_text([] { fltplan_build(); }), "(no stop)");
  fltplan_free();
}

TEST_F(FlightPlans, AtMostTenLinesFitTheirArray) {
  EXPECT_EQ(build(MT_ESCORT, 10, false).back(), "G6T9#9");
  fltplan_free();
  ds_wr8(mm_header(MH_TYPE), MT_ESCORT);
  kit::plant_lmfp_flight(g, 0, 0, 0, fp_route(11));
  const kit::LmStop stop = kit::lm_stop([] { fltplan_build(); });
  EXPECT_EQ(stop.fatal,
            "fltplan_build: the player's flight has 11 waypoints; a flight plan holds at most 10 lines");
  EXPECT_EQ(ds_rd8(LM_FP_BUILT), 0) << "nothing was built";
}

TEST_F(FlightPlans, ExpandedLinesAreCutAt499Characters) {
  kit::LmFpGroups groups = kit::lmfp_templates();
  groups[0][0] = std::string(600, 'x');                           // a plain text too long
  groups[0][1] = std::string(495, 'y') + "%d%d%d%d%d%d";           // numbers past the end
  groups[0][2] = std::string(497, 'z') + "%f";                    // a format past the end
  groups[0][3] = std::string(499, 'w');                           // exactly full
  kit::plant_lm_flight_plans(g, groups);
  // %f names side 1's aircraft type: an aircraft table is needed.
  kit::MiniCampaign mc;
  kit::add_aircraft(mc);
  mc.install(g);
  air_open();
  kit::plant_lmfp_flight(g, 1, 0, 0, fp_route(1));
  const std::vector<std::string> lines = build(MT_DUEL_ACE, 4, false);
  EXPECT_EQ(lines[0], std::string(499, 'x'));
  EXPECT_EQ(lines[1], std::string(495, 'y') + "1111");
  EXPECT_EQ(lines[2], std::string(497, 'z') + "*" + kit::lma_aircraft()[0][0].name.substr(0, 1));
  EXPECT_EQ(lines[3], std::string(499, 'w'));
  fltplan_free();
  air_close();
}

// Every placeholder on the mini campaign's stations, aircraft and aces.
TEST_F(FlightPlans, PlaceholdersNameTargetBaseTypesAceAndBearing) {
  kit::plant_maths_tables(PROG_LM);
  kit::MiniCampaign mc;
  kit::add_stations(mc);
  kit::add_aircraft(mc);
  kit::add_aces(mc);
  mc.install(g);
  station_open();
  stattxt_open();
  air_open();
  ace_open();

  kit::LmFpGroups groups = kit::lmfp_templates();
  groups[0] = {"a=%a b=%b c=%c d=%d e=%e f=%f g=%g z=%z%%q end%", "a=%a b=%b g=%g", "a=%a"};
  kit::plant_lm_flight_plans(g, groups);
  ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
  // Places and ship groups the player's flight refers to.
  ds_wr8(static_cast<uint16_t>(mm_place(2) + PL_KIND), 5);
  ds_wr16(static_cast<uint16_t>(mm_place(4) + PL_OBJECT), static_cast<uint16_t>(kit::LMS_PLACE));
  ds_wr8(static_cast<uint16_t>(mm_ship_group(1) + SG_CONVOY_B1), 3);
  ds_wr16(static_cast<uint16_t>(mm_ship_group(2) + SG_OBJECT), static_cast<uint16_t>(kit::LMS_PLACE));
  const std::vector<kit::LmFpWaypoint> player = {{0, 0, 100}, {5000, 0, 100}, {5000, 5000, 100}};
  kit::plant_lmfp_flight(g, 1, 0, 1, {{-300, -300, 0}});  // south-west of the player
  kit::plant_lmfp_flight(g, 2, 0, 0, {{0, 0, 0}});
  ds_wr16(static_cast<uint16_t>(mm_flight(1, 0) + FS_ACES), 2);
  // Line 0: a place target 2 and the land base at place 4.
  ds_wr8(mm_header(MH_TYPE), MT_DUEL_ACE);
  kit::plant_lmfp_flight(g, 0, 0, 0, player);
  const uint16_t f = mm_flight(0, 0);
  ds_wr8(static_cast<uint16_t>(f + FS_TARGET_KIND), TK_PLACE);
  ds_wr16(static_cast<uint16_t>(f + FS_TARGET), 2);
  ds_wr8(static_cast<uint16_t>(f + FS_BASE_SHIP), 0);
  ds_wr16(static_cast<uint16_t>(f + FS_BASE), 4);
  fltplan_sim_off();
  fltplan_build();
  const std::vector<std::string> land = kit::lmfp_lines(3);
  fltplan_free();
  // The same with a ship-group target 1 and the carrier of ship group 2.
  ds_wr8(static_cast<uint16_t>(f + FS_TARGET_KIND), TK_SHIP_GROUP);
  ds_wr16(static_cast<uint16_t>(f + FS_TARGET), 1);
  ds_wr8(static_cast<uint16_t>(f + FS_BASE_SHIP), 1);
  ds_wr16(static_cast<uint16_t>(f + FS_BASE), 2);
  fltplan_build();
  const std::vector<std::string> ship = kit::lmfp_lines(3);
  fltplan_free();

  const auto stations = kit::lms_stations()[0];
  const std::string land_name = stations[0].name, carrier_name = stations[1].name;
  const kit::AircraftEntry t0 = kit::lma_aircraft()[0][0], t1 = kit::lma_aircraft()[0][1];
  const std::string ace = kit::lma_aces()[0][2].name;
  // The enemy's first waypoint lies at bearing 225 from the player's.
  EXPECT_EQ(land[0], "a=place5 b=" + land_name + " c=" + t0.plural + " d=0 e=" + ace + " f=*" + t1.name +
                         " g=225 z=q end");
  EXPECT_EQ(land[1], "a=place5 b=" + land_name + " g=225");
  EXPECT_EQ(ship[1], "a=convoy3 b=" + std::string(kit::LMFP_CARRIER) + carrier_name + " g=225");
  EXPECT_EQ(ship[2], "a=convoy3");
  ace_close();
  air_close();
  stattxt_close();
  station_close();
}

}  // namespace

}  // namespace test_campaign_flight_plans
