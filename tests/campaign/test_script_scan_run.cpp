// Writer to mission scan, end to end: SCRIPT.DAT written by the shell from
// a hand-built mission is accepted by the flight program's check with the
// counts the mission implies, runs through the flight program's start-up
// set-up and whole mission scan on the kit's area and type data, and on a
// tape passes the recorder's check; a ready-made mission copied by the
// shell scans with the counts the shell's loader gave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/ready_missions.h"
#include "flight/tape_files.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_script.h"
#include "kit/kit_tape.h"
#include "sim/script_check.h"

namespace test_campaign_script_scan_run {

namespace {

using kit::Bytes;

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
    EXPECT_EQ(script_fault(b, kit::SCRIPT_SIZES, &n), "") << c.what;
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

// The recorder checks the script a tape carries with the flight program's
// record sizes; section 9 of the written script counts its bytes.
TEST(ScriptScanRun, TapeOfAWrittenScriptPassesTheTapeCheck) {
  const Bytes b = written(kit::sw_escort());
  ASSERT_FALSE(b.empty());
  kit::Tape t;
  t.header.flags = 1;  // finished
  t.script.assign(b.begin(), b.end());
  t.records = {kit::rec_end()};
  kit::TapeGame g;
  g.write("T1.TAP", kit::tape_file(t));
  EXPECT_EQ(tape_check(g.name("T1.TAP")), TAPE_OK);
}

// The sample ready-made mission with one section-3 record (and its second
// ship of a class the kit's scan data names), loaded by the shell and
// copied unchanged as SCRIPT.DAT, then scanned whole. Type slots: 2 +
// aircraft types 10, 11, 12, 20 + ship classes 5, 7 = 8, in the shell's
// count and the scan's alike (the ship group's lead of class 0 is marked,
// not counted); the scan steps over the section-3 record's 6 bytes and
// reads every section after it.
TEST(ScriptScanRun, ReadyMadeMissionScansAsTheShellLoadedIt) {
  kit::ReadyMission m = kit::ready_sample();
  m.obj3_wps = {0};
  m.ships[1].cls = 7;
  Bytes script;
  uint16_t shell_slots = 0;
  {
    kit::LmGame g;
    kit::plant_lm_ready();
    kit::put_file(g.dir(), "RM.DAT", kit::ready_bytes(m));
    ASSERT_EQ(kit::lm_stop_text([&] {
                lm_mission_load(g.str("RM.DAT"), 1);
                mission_write_script();
              }),
              "(no stop)");
    shell_slots = ds_rd16(LM_RM_DISTINCT);
    EXPECT_EQ(ds_rd16(LM_RM_N_OBJ3), 1);
    script = kit::file_bytes(g.dir(), kit::LMR_SCRIPT);
  }
  EXPECT_EQ(script, kit::ready_bytes(m));
  EXPECT_EQ(shell_slots, 2 + 4 + 2);
  const kit::ScanRun r = kit::scan_run(script);
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.type_slots, shell_slots);
  EXPECT_EQ(r.type3, 1);
  EXPECT_EQ(r.planes, 7);
  EXPECT_EQ(r.groups, 5);
  EXPECT_EQ(r.ship_groups, 1);
  EXPECT_EQ(r.places, 2);
  EXPECT_EQ(r.waypoints, 9);
}

}  // namespace

}  // namespace test_campaign_script_scan_run
