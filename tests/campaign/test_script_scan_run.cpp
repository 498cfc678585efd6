// Writer to mission scan, end to end: SCRIPT.DAT written by the shell from
// a hand-built mission is accepted by the flight program's check with the
// counts the mission implies, and runs through the flight program's
// start-up set-up and whole mission scan on the kit's area and type data.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_sw_model.h"
#include "sim/script_check.h"

namespace test_campaign_script_scan_run {

namespace {

using kit::Bytes;

// The flight program's record sizes; section 9 counts bytes.
constexpr std::array<uint16_t, 10> SSR_SIZES = {90, 22, 16, 6, 10, 58, 4, 0, 2, 1};

Bytes written(kit::SwModel m) {
  kit::SwWriterGame w;
  kit::plant_sw_model(w.g(), m);
  return w.write();
}

kit::SwModel no_ships() {
  kit::SwModel m;
  m.type = 2;
  m.flights = {{.side = 0, .service = 3, .skills = {1, 4}, .type = 1, .planes = 2, .waypoints = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
               {.side = 1, .service = 1, .skills = {2}, .type = 2, .planes = 1, .waypoints = {{0, 0, 0}}}};
  m.places = {{.kind = 2, .service = 3, .pos = {5, 6, 0}}};  // the player's base
  return m;
}

TEST(ScriptScanRun, TheFlightProgramsCheckAcceptsWithTheModelsCounts) {
  struct Case {
    const char* what;
    kit::SwModel model;
    uint16_t planes, ships, places, groups, waypoints, flights, ship_groups;
  } cases[] = {
      {"escort", kit::sw_escort(), 9, 3, 3, 6, 10, 4, 2},
      {"no ships, one place", no_ships(), 3, 0, 1, 2, 4, 2, 0},
  };
  for (const Case& c : cases) {
    const Bytes b = written(c.model);
    script_counts n;
    EXPECT_EQ(script_fault(b, SSR_SIZES, &n), "") << c.what;
    EXPECT_EQ(n.planes, c.planes) << c.what;
    EXPECT_EQ(n.ships, c.ships) << c.what;
    EXPECT_EQ(n.real_ships, c.ships) << c.what;
    EXPECT_EQ(n.places, c.places) << c.what;
    EXPECT_EQ(n.groups, c.groups) << c.what;
    EXPECT_EQ(n.group_kinds[0], c.flights) << c.what;
    EXPECT_EQ(n.group_kinds[1], c.ship_groups) << c.what;
    EXPECT_EQ(n.waypoints, c.waypoints) << c.what;
    EXPECT_EQ(n.waypoint_bytes, 14 * c.waypoints) << c.what;
  }
}

// The escort in area 4 scanned whole: every file of the area, of aircraft
// types 0-2 and ship classes 0 (the groups' lead ships), 4, 5 and 7, and
// the pilots of every pilot code the writer gives.
TEST(ScriptScanRun, EscortScansWhole) {
  kit::SwModel m = kit::sw_escort();
  m.area = 4;
  const Bytes b = written(m);
  ASSERT_FALSE(b.empty());
  const kit::ScanRun r = kit::scan_run(b);
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.planes, 9);
  EXPECT_EQ(r.groups, 6);  // every group, flights and ship groups
  EXPECT_EQ(r.ship_groups, 2);
  EXPECT_EQ(r.places, 3);
  EXPECT_EQ(r.waypoints, 10);
  // Aircraft 0-2 and ship classes 4, 5, 7 in the type slots after 2 (the
  // groups' lead ships of class 0 are marked, not counted).
  EXPECT_EQ(r.type_slots, 2 + 3 + 3);
  // The player's record is the one with pilot code 44: its rank is the
  // last rank of service 3 in a quick mission.
  EXPECT_EQ(r.player_rank, kit::SW_LAST_RANK_3);
  EXPECT_EQ(r.pilot_codes, (std::vector<int>{4, 5, 12, 13, 14, 15, 44, 57}));
}

}  // namespace

}  // namespace test_campaign_script_scan_run
