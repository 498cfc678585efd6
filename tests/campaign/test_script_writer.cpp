// The mission script writer: a hand-built mission written as SCRIPT.DAT and
// read back by the kit's own reader (section order, counts, every record's
// fields and cross-indices, the flight plan), the modes that write nothing,
// a career mission's header bits and ranks, the reports, and the
// write-failure mend (the previous script kept whole, a clear stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "campaign/script_writer.h"
#include "campaign/stations.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "dos/file_replace.h"
#include "dos/shell_services.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_sim_runtime.h"

namespace test_campaign_script_writer {

namespace {

using kit::Bytes;

constexpr uint16_t HEADER_AT = 0x626B, PILOT_RANK_AT = 0x4777;
constexpr const char* SCRIPT_FILE = kit::SW_SCRIPT_FILE;
constexpr const char* SCRIPT_TEMP = kit::LMR_SCRIPT_TEMP;  // the temporary it is written through
constexpr uint8_t LAST_RANK_3 = kit::SW_LAST_RANK_3, LAST_RANK_1 = kit::SW_LAST_RANK_1;

struct ScriptWriter : ::testing::Test {
  kit::SwWriterGame w;
  kit::LmGame& g = w.g();

  Bytes write(uint16_t flag = 0) { return w.write(flag); }
  kit::ScriptRead read(const Bytes& b) {
    std::string why;
    const auto r = kit::read_script(b, &why);
    EXPECT_TRUE(r.has_value()) << why;
    return r.value_or(kit::ScriptRead{});
  }
};

kit::SwModel escort() { return kit::sw_escort(); }

// The previous mission's script, and what a stop must leave of it: the
// file byte for byte, no temporary beside it.
const Bytes OLD_SCRIPT = {'O', 'L', 'D'};
void expect_old_script_kept(const kit::LmGame& g, const std::string& what) {
  EXPECT_EQ(kit::file_bytes(g.dir(), SCRIPT_FILE), OLD_SCRIPT) << what;
  EXPECT_FALSE(kit::has_file(g.dir(), SCRIPT_TEMP)) << what;
}

TEST_F(ScriptWriter, EscortMissionSectionsRecordsAndCrossIndices) {
  kit::plant_sw_model(g, escort());
  const Bytes file = write();
  const kit::ScriptRead r = read(file);
  EXPECT_EQ(r.version, 4);
  EXPECT_EQ(r.order, (std::vector<uint16_t>{0, 7, 1, 2, 4, 5, 8, 9}));
  EXPECT_EQ(r.counts[0], 1);
  EXPECT_EQ(r.counts[1], 3 + 2 + 1 + 2 + 2);  // flights' waypoints, one per ship group
  EXPECT_EQ(r.counts[2], 4 + 2 + 2 + 1);
  EXPECT_EQ(r.counts[3], 3);
  EXPECT_EQ(r.counts[4], 3);
  EXPECT_EQ(r.counts[5], 6);
  EXPECT_EQ(r.counts[6], 3);
  // The header as it stands in the model.
  Bytes header(90);
  for (uint16_t i = 0; i < 90; ++i) header[i] = ds_rd8(static_cast<uint16_t>(HEADER_AT + i));
  EXPECT_EQ(r.header, header);
  EXPECT_EQ(r.header[1], 6);

  // Waypoints: the player's numbered 0-2, the rest 255; ship groups last.
  ASSERT_EQ(r.waypoints.size(), 10u);
  for (size_t i = 0; i < r.waypoints.size(); ++i) {
    EXPECT_EQ(r.waypoints[i].kind, 0) << i;
    EXPECT_EQ(r.waypoints[i].message, i < 3 ? i : 255) << i;
  }
  EXPECT_EQ(r.waypoints[1].pos, (std::array<int32_t, 3>{-40, 50, 60}));
  EXPECT_EQ(r.waypoints[5].pos, (std::array<int32_t, 3>{-7, -8, -9}));
  EXPECT_EQ(r.waypoints[8].pos, (std::array<int32_t, 3>{500, 600, 0}));
  EXPECT_EQ(r.waypoints[9].pos, (std::array<int32_t, 3>{-500, 0, 0}));

  // Aircraft: pilot codes service x 4 + skill, 44 the player, 45 + ace.
  ASSERT_EQ(r.aircraft.size(), 9u);
  std::vector<int> codes;
  for (const auto& a : r.aircraft) codes.push_back(a.pilot);
  EXPECT_EQ(codes, (std::vector<int>{13, 14, 15, 44, 12, 15, 45 + 12, 5, 4}));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 44), 1);
  const kit::SrAircraft& p = r.aircraft[3];
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.service, 3);
  EXPECT_EQ(p.droptank, 1);
  EXPECT_EQ(p.fuel, 128);
  EXPECT_EQ(p.damage, 0);
  EXPECT_EQ(p.byte6, 128);
  EXPECT_EQ(p.rank, LAST_RANK_3);  // a quick mission: the service's last rank
  EXPECT_EQ(p.angle_a, 0);
  EXPECT_EQ(p.orient, -1);
  EXPECT_EQ(p.rocket_kind, 0);
  EXPECT_EQ(p.rockets, 8);
  EXPECT_EQ(p.store_kind, 1);
  EXPECT_EQ(p.store_count, 2);
  EXPECT_EQ(p.stores, (std::array<uint8_t, 6>{0, 3, 2, 4, 255, 255}));
  const kit::SrAircraft& b = r.aircraft[4];  // aircraft 1
  EXPECT_EQ(b.droptank, 0);
  EXPECT_EQ(b.rocket_kind, 255);
  EXPECT_EQ(b.rockets, 255);
  EXPECT_EQ(b.store_kind, 0);
  EXPECT_EQ(b.store_count, 1);
  EXPECT_EQ(b.stores, (std::array<uint8_t, 6>{1, 6, 3, 1, 6, 2}));
  const kit::SrAircraft& c = r.aircraft[6];  // aircraft 2, the enemy's ace
  EXPECT_EQ(c.service, 1);
  EXPECT_EQ(c.rank, LAST_RANK_1);
  EXPECT_EQ(c.store_kind, 255);
  EXPECT_EQ(c.stores, (std::array<uint8_t, 6>{0, 1, 1, 1, 2, 1}));

  // Ships, group by group.
  ASSERT_EQ(r.ships.size(), 3u);
  EXPECT_EQ(r.ships[0].cls, 4);
  EXPECT_EQ(r.ships[1].cls, 5);
  EXPECT_EQ(r.ships[2].cls, 7);
  EXPECT_EQ(r.ships[2].service, 3);
  EXPECT_EQ(r.ships[0].word4, -1);
  EXPECT_EQ(r.ships[0].damage, 0);
  // Places.
  ASSERT_EQ(r.places.size(), 3u);
  EXPECT_EQ(r.places[1].kind, 13);
  EXPECT_EQ(r.places[1].service, 1);
  EXPECT_EQ(r.places[1].x, -70000);
  EXPECT_EQ(r.places[1].y, 80000);

  // Groups: four flights, then the two ship groups.
  ASSERT_EQ(r.groups.size(), 6u);
  const kit::SrGroup& f0 = r.groups[0];
  EXPECT_EQ(f0.b(0), 0);
  EXPECT_EQ(f0.b(1), 7);
  EXPECT_EQ(f0.b(2), 0);
  EXPECT_EQ(f0.b(3), 3);
  EXPECT_EQ(f0.b(4), 0x40);
  EXPECT_EQ(f0.b(5), 1);
  EXPECT_EQ(f0.b(6), 0);      // aimed at a ship group: kind 0 ...
  EXPECT_EQ(f0.w(20), 4 + 1);  // ... and the ship group's group index
  EXPECT_EQ(f0.b(7), 255);
  EXPECT_EQ(f0.w(8), 2);  // the carrier of ship group 1: its first ship
  EXPECT_EQ(f0.w(10), 4);
  EXPECT_EQ(f0.w(12), 0);
  EXPECT_EQ(f0.w(14), 0);
  EXPECT_EQ(f0.w(16), -1);
  EXPECT_EQ(f0.w(18), 1);
  EXPECT_EQ(f0.w(22), 0);
  EXPECT_EQ(f0.w(26), 2);
  EXPECT_EQ(f0.w(28), 1);
  EXPECT_EQ(f0.b(30), 2);
  EXPECT_EQ(f0.b(32), 3);
  EXPECT_EQ(f0.l(36), 50000);
  EXPECT_EQ(f0.w(46), -1);
  EXPECT_EQ(f0.raw[48], 255);
  EXPECT_EQ(f0.raw[49], 0);
  EXPECT_EQ(f0.raw[56], 255);
  const kit::SrGroup& f1 = r.groups[1];
  EXPECT_EQ(f1.b(6), 1);
  EXPECT_EQ(f1.w(8), 2);  // place 2
  EXPECT_EQ(f1.w(12), 4);
  EXPECT_EQ(f1.w(14), 3);
  EXPECT_EQ(f1.w(26), 1);
  EXPECT_EQ(f1.w(28), 4);
  EXPECT_EQ(r.groups[2].w(12), 6);
  EXPECT_EQ(r.groups[2].w(14), 5);
  EXPECT_EQ(r.groups[3].w(14), 6);
  for (int k = 0; k < 2; ++k) {
    const kit::SrGroup& s = r.groups[4 + static_cast<size_t>(k)];
    EXPECT_EQ(s.b(0), 1) << k;
    EXPECT_EQ(s.b(6), 255) << k;
    EXPECT_EQ(s.b(7), 255) << k;
    EXPECT_EQ(s.w(8), 0) << k;
    EXPECT_EQ(s.w(14), 8 + k) << k;  // the group's one waypoint
    EXPECT_EQ(s.w(26), 0) << k;
    EXPECT_EQ(s.w(28), 8 + k + 1) << k;
    EXPECT_EQ(s.b(30), 1) << k;
    EXPECT_EQ(s.b(32), 0) << k;
    EXPECT_EQ(s.l(36), 0) << k;
  }
  EXPECT_EQ(r.groups[4].b(1), 24);
  EXPECT_EQ(r.groups[4].b(4), 0x80);
  EXPECT_EQ(r.groups[4].w(10), 2);
  EXPECT_EQ(r.groups[4].w(12), 0);
  EXPECT_EQ(r.groups[5].w(10), 1);
  EXPECT_EQ(r.groups[5].w(12), 2);

  // The flight plan: one line per player's waypoint from group 11 + 6.
  EXPECT_EQ(r.offsets, (std::vector<uint16_t>{0, 9, 15}));
  EXPECT_EQ(r.line(0), "Take off");
  EXPECT_EQ(r.line(1), "Climb");
  EXPECT_EQ(r.line(2), "Meet the bombers");
  EXPECT_EQ(r.texts.size(), 9u + 6u + 17u);
  EXPECT_EQ(file.size(), 2u + 4 + 90 + 4 + 10 * 14 + 4 + 9 * 22 + 4 + 3 * 16 + 4 + 3 * 10 + 4 + 6 * 58 + 4 + 3 * 2 + 4 + 32);
}

TEST_F(ScriptWriter, SameMissionTwiceIsByteIdentical) {
  kit::plant_sw_model(g, escort());
  const Bytes first = write();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(write(), first);
}

// No ship groups and no places: sections 2 and 4 are left out; a carrier
// base in ship group 0 would be ship 0.
TEST_F(ScriptWriter, NoShipsNoPlacesNoSectionsTwoAndFour) {
  kit::SwModel m;
  m.type = 2;
  m.flights = {{.side = 0, .service = 3, .base_ship = 1, .skills = {4}, .type = 1, .planes = 1, .base = 0,
                .waypoints = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}}},
               {.side = 1, .service = 1, .skills = {2}, .type = 2, .planes = 1, .waypoints = {{0, 0, 0}}}};
  kit::plant_sw_model(g, m);
  const kit::ScriptRead r = read(write());
  EXPECT_EQ(r.order, (std::vector<uint16_t>{0, 7, 1, 5, 8, 9}));
  EXPECT_EQ(r.groups[0].w(8), 0);
  // A patrol of four waypoints: templates 0, 1, 1, 2.
  EXPECT_EQ(r.line(0), "Up");
  EXPECT_EQ(r.line(1), "Patrol");
  EXPECT_EQ(r.line(2), "Patrol");
  EXPECT_EQ(r.line(3), "Land");
}

// A flight left without an aircraft type keeps -1 (byte 255) and carries
// no stores.
TEST_F(ScriptWriter, AircraftTypeMinusOneTravelsWithoutStores) {
  kit::SwModel m = escort();
  m.flights[2].type = -1;
  kit::plant_sw_model(g, m);
  const kit::ScriptRead r = read(write());
  ASSERT_EQ(r.aircraft.size(), 9u);
  for (size_t i : {size_t{6}, size_t{7}}) {
    EXPECT_EQ(r.aircraft[i].type, 255) << i;
    EXPECT_EQ(r.aircraft[i].droptank, 0) << i;
    EXPECT_EQ(r.aircraft[i].rockets, 255) << i;
    EXPECT_EQ(r.aircraft[i].store_kind, 255) << i;
    EXPECT_EQ(r.aircraft[i].stores, (std::array<uint8_t, 6>{255, 255, 255, 255, 255, 255})) << i;
  }
}

// Career: header byte 6 gains the active module's byte of the table at
// 2257h (written and kept in the model); every plane gets the pilot's rank.
TEST_F(ScriptWriter, CareerMissionModuleBitsAndThePilotsRank) {
  kit::SwModel m = escort();
  m.mode = 1;
  m.modules = 0x05;
  kit::plant_sw_model(g, m);
  ds_wr8(PILOT_RANK_AT, 9);
  const kit::ScriptRead r = read(write());
  EXPECT_EQ(r.header[6], 0x05 | 0x42);
  EXPECT_EQ(ds_rd8(HEADER_AT + 6), 0x05 | 0x42);
  for (const auto& a : r.aircraft) EXPECT_EQ(a.rank, 9);
}

TEST_F(ScriptWriter, ModesThatWriteNothing) {
  struct Case {
    uint8_t mode, type;
    uint16_t flag;
    uint8_t mode_after;
  } cases[] = {
      {2, 6, 0, 2},  // a ready-made file is already written
      {2, 6, 1, 1},  // ... and marked a career mission by the flag
      {3, 6, 1, 3}, {4, 6, 0, 4}, {0, 5, 0, 0}, {1, 5, 1, 1},
  };
  for (const Case& c : cases) {
    kit::SwModel m = escort();
    m.mode = c.mode;
    m.type = c.type;
    kit::plant_sw_model(g, m);
    script_write(c.flag);
    EXPECT_FALSE(kit::has_file(g.dir(), SCRIPT_FILE)) << int(c.mode) << " " << int(c.type);
    EXPECT_EQ(ds_rd8(HEADER_AT), c.mode_after) << int(c.mode) << " " << int(c.type);
  }
}

TEST_F(ScriptWriter, ReportsOfTheScriptModule) {
  // The player's flight without waypoints.
  kit::SwModel m = escort();
  m.flights[0].waypoints.clear();
  m.flights[0].planes = 1;
  kit::plant_sw_model(g, m);
  EXPECT_EQ(kit::lm_stop_text([] { script_write(0); }),
            "script_write: assertion at line 2174 (the module name is not ported)");
  // The file cannot be made: the temporary's name is a folder.
  std::filesystem::create_directory(g.dir().path() / SCRIPT_TEMP);
  kit::plant_sw_model(g, escort());
  EXPECT_EQ(kit::lm_stop_text([] { script_write(0); }),
            "script_write: assertion at line 1732 (the module name is not ported)");
}

// A disk that fills while the script is written (inside the records, and
// at the last bytes), fails its flush or refuses the rename into place: the
// shell stops saying so and the previous script is kept; the next write
// that goes whole replaces it.
TEST_F(ScriptWriter, WriteFailureKeepsThePreviousScript) {
  kit::plant_sw_model(g, escort());
  const Bytes whole = write();
  struct Case {
    kit::DiskFault fault;
    const char* cause;
  } cases[] = {
      {kit::DiskFault::full_after(0), "a write failed"},
      {kit::DiskFault::full_after(100), "a write failed"},
      // The last bytes wait in the stream's buffer until the close.
      {kit::DiskFault::full_after(static_cast<int64_t>(whole.size()) - 1), "the close failed"},
      {kit::DiskFault::flush_failing(), "the flush to the disk failed"},
      {kit::DiskFault::rename_refused(), "the rename failed"},
  };
  for (const Case& c : cases) {
    const std::string what = c.fault.what();
    kit::put_file(g.dir(), SCRIPT_FILE, OLD_SCRIPT);
    kit::plant_sw_model(g, escort());
    std::string text;
    {
      kit::DiskFaultOn on(c.fault);
      text = kit::lm_stop_text([] { script_write(0); });
    }
    EXPECT_EQ(text, std::string("script_write: SCRIPT.DAT could not be saved (") + c.cause + "); the old file is kept")
        << what;
    expect_old_script_kept(g, what);
  }
  kit::plant_sw_model(g, escort());
  EXPECT_EQ(write(), whole);
  EXPECT_FALSE(kit::has_file(g.dir(), SCRIPT_TEMP));
}

// The piecewise safe write under the writer: a piece that did not go whole
// is never committed, even when the disk takes the later pieces and the
// close goes well (the file would lack the lost piece's bytes).
TEST_F(ScriptWriter, APieceThatFailedIsNeverCommitted) {
  kit::put_file(g.dir(), SCRIPT_FILE, OLD_SCRIPT);
  const uint16_t big = g.str(std::string(4000, 'x'));
  const uint16_t tail = g.str("tail");
  file_replace_out out;
  ASSERT_TRUE(file_replace_open(LM_SCRIPT_NAME, LM_SCRIPT_MODE, &out));
  {
    kit::FailWritesAfter full(0);
    EXPECT_FALSE(file_replace_put(&out, big, 4000));
  }
  EXPECT_TRUE(file_replace_put(&out, tail, 4));
  const char* what = "";
  EXPECT_EQ(file_replace_commit(&out, &what), file_replace_result::failed);
  EXPECT_STREQ(what, "a write failed");
  expect_old_script_kept(g, "a failed piece");
}

// A commit or a piece with no temporary open (never opened, or the write
// already committed) fails and touches no file: not the file, nor a
// temporary of that name another write left.
TEST_F(ScriptWriter, NothingOpenIsNeverCommitted) {
  kit::put_file(g.dir(), SCRIPT_FILE, OLD_SCRIPT);
  const Bytes stray = {'T', 'M', 'P'};
  kit::put_file(g.dir(), SCRIPT_TEMP, stray);
  const uint16_t data = g.str("data");
  const char* what = "";
  file_replace_out never;
  EXPECT_FALSE(file_replace_put(&never, data, 4));
  EXPECT_EQ(file_replace_commit(&never, &what), file_replace_result::failed);
  EXPECT_STREQ(what, "no temporary was open");
  EXPECT_EQ(kit::file_bytes(g.dir(), SCRIPT_FILE), OLD_SCRIPT);
  EXPECT_EQ(kit::file_bytes(g.dir(), SCRIPT_TEMP), stray);

  std::filesystem::remove(g.dir().path() / SCRIPT_TEMP);
  file_replace_out out;
  ASSERT_TRUE(file_replace_open(LM_SCRIPT_NAME, LM_SCRIPT_MODE, &out));
  ASSERT_TRUE(file_replace_put(&out, data, 4));
  ASSERT_EQ(file_replace_commit(&out, &what), file_replace_result::done);
  kit::put_file(g.dir(), SCRIPT_TEMP, stray);
  what = "";
  EXPECT_FALSE(file_replace_put(&out, data, 4));
  EXPECT_EQ(file_replace_commit(&out, &what), file_replace_result::failed);
  EXPECT_STREQ(what, "no temporary was open");
  EXPECT_EQ(kit::file_bytes(g.dir(), SCRIPT_FILE), (Bytes{'d', 'a', 't', 'a'}));
  EXPECT_EQ(kit::file_bytes(g.dir(), SCRIPT_TEMP), stray);
}

// No stop of the writer leaves a cut SCRIPT.DAT or takes the previous
// mission's script: a check made before the file is opened, and every stop
// after the opening. (A flight-plan line longer than the copy buffer
// cannot be built: lines are cut at 499 characters.)
TEST_F(ScriptWriter, AStopLeavesNoCutScript) {
  struct Case {
    const char* what;
    void (*edit)(kit::SwModel&);
    std::string stop;
  };
  const std::string no_records = kit::lm_module_text(0x4E8B) + ":206";
  const Case cases[] = {
      {"no waypoints at all (section 7)",
       [](kit::SwModel& m) {
         for (kit::SwFlight& f : m.flights) f.waypoints.clear();
         m.ship_groups.clear();
       },
       no_records},
      {"no planes (section 1)",
       [](kit::SwModel& m) {
         for (kit::SwFlight& f : m.flights) f.planes = 0;
       },
       no_records},
      {"the player's flight without waypoints",
       [](kit::SwModel& m) {
         m.flights[0].waypoints.clear();
         m.flights[0].planes = 1;
       },
       "script_write: assertion at line 2174 (the module name is not ported)"},
      {"a ship group of two waypoints", [](kit::SwModel& m) { m.ship_groups[1].waypoints.push_back({1, 2, 3}); },
       "script_write: ship group 1 has 2 waypoints; the script holds exactly one per ship group"},
  };
  for (const Case& c : cases) {
    kit::put_file(g.dir(), SCRIPT_FILE, OLD_SCRIPT);
    kit::SwModel m = escort();
    c.edit(m);
    kit::plant_sw_model(g, m);
    EXPECT_EQ(kit::lm_stop_text([] { script_write(0); }), c.stop) << c.what;
    expect_old_script_kept(g, c.what);
  }
}

// In the game a stop ends the process and unwinds nothing: the temporary
// goes and the previous script stays all the same, whether the writer
// stops itself or a routine it calls stops (an aircraft type the ordnance
// table lacks).
TEST_F(ScriptWriter, AStopThatEndsTheProcessLeavesNoCutScript) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child's file removal is seen here
  struct Case {
    const char* name;
    std::function<void(kit::SwModel&)> spoil;
    const char* stop;
  };
  const Case cases[] = {
      {"the player's flight without waypoints",
       [](kit::SwModel& m) {
         m.flights[0].waypoints.clear();
         m.flights[0].planes = 1;
       },
       "fatal: script_write: assertion at line 2174"},
      {"an aircraft type without ordnance", [](kit::SwModel& m) { m.flights[1].type = 99; }, "fatal: ord_n: assertion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::put_file(g.dir(), SCRIPT_FILE, OLD_SCRIPT);
    kit::SwModel m = escort();
    c.spoil(m);
    kit::plant_sw_model(g, m);
    EXPECT_EXIT(
        {
          host_test_set_fatal_sink(nullptr);
          script_write(0);
        },
        ::testing::ExitedWithCode(3), c.stop);
    expect_old_script_kept(g, c.name);
  }
}

// Writer to ready-made loader: the escort written by the shell and loaded
// back with parsing rebuilds each flight's service, type, planes, skills,
// aces and waypoints, the ship groups and the places. The loader's own
// rules show: the third side's flight joins side 1 (its service is not the
// player's), headings gain a quarter turn, the loadout comes from group
// byte 7 (255, so 0), places lie on the ground.
TEST_F(ScriptWriter, ReadyMadeLoaderRebuildsTheWrittenMission) {
  const kit::SwModel m = escort();
  kit::plant_sw_model(g, m);
  ASSERT_FALSE(write().empty());
  kit::plant_lm_ready();
  const uint16_t name = g.str(SCRIPT_FILE);
  ASSERT_EQ(kit::lm_stop_text([name] { lm_mission_load(name, 1); }), "(no stop)");

  // Side 0 keeps its two flights (the player's first); sides 1 and 2 of
  // the model both load as side 1.
  const std::vector<std::pair<int, int>> slot_of = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(ds_rd16(LM_FLIGHT_COUNTS), 2);
  EXPECT_EQ(ds_rd16(LM_FLIGHT_COUNTS + 2), 2);
  EXPECT_EQ(ds_rd16(LM_FLIGHT_COUNTS + 4), 0);
  for (size_t i = 0; i < m.flights.size(); ++i) {
    const kit::SwFlight& f = m.flights[i];
    const uint16_t s = mm_flight(slot_of[i].first, slot_of[i].second);
    SCOPED_TRACE("flight " + std::to_string(i));
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + FS_SERVICE)), f.service);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(s + FS_TYPE))), f.type);
    ASSERT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(s + FS_PLANES))), f.planes);
    for (int p = 0; p < f.planes; ++p) {
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + FS_SKILLS + p)), f.skills[static_cast<size_t>(p)]) << p;
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(s + FS_ACES + 2 * p))), f.aces[static_cast<size_t>(p)]) << p;
    }
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + FS_FORMATION)), f.formation);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + FS_HEADING)), static_cast<uint8_t>(f.heading + 0x40));
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + FS_LOADOUT)), 0);
    ASSERT_EQ(ds_rd16(static_cast<uint16_t>(s + FS_WAYPOINTS)), f.waypoints.size());
    const uint16_t wp = ds_rd16(static_cast<uint16_t>(s + FS_WP_PTR));
    for (size_t k = 0; k < f.waypoints.size(); ++k) {
      const auto at = static_cast<uint16_t>(wp + MWP_BYTES * k);
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(at + MWP_X))), f.waypoints[k].x) << k;
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(at + MWP_Y))), f.waypoints[k].y) << k;
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(at + MWP_ALT))), f.waypoints[k].alt) << k;
    }
  }
  ASSERT_EQ(ds_rd16(LM_SHIP_GROUP_COUNT), m.ship_groups.size());
  for (size_t i = 0; i < m.ship_groups.size(); ++i) {
    const kit::SwShipGroup& sg = m.ship_groups[i];
    const uint16_t at = mm_ship_group(static_cast<int>(i));
    SCOPED_TRACE("ship group " + std::to_string(i));
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + SG_SERVICE)), sg.service);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + SG_HEADING)), static_cast<uint8_t>(sg.heading + 0x40));
    ASSERT_EQ(ds_rd16(static_cast<uint16_t>(at + SG_SHIPS)), sg.classes.size());
    for (size_t k = 0; k < sg.classes.size(); ++k)
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + SG_CLASSES + k)), sg.classes[k]) << k;
  }
  ASSERT_EQ(ds_rd16(LM_PLACE_COUNT), m.places.size());
  for (size_t i = 0; i < m.places.size(); ++i) {
    const uint16_t at = mm_place(static_cast<int>(i));
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + PL_KIND)), m.places[i].kind) << i;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(at + PL_POS + MWP_X))), m.places[i].pos.x) << i;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(at + PL_POS + MWP_ALT))), 0) << i;
  }
  lm_mission_free_3164();
  load_free();
  lm_mission_free_1f06();
}

}  // namespace

}  // namespace test_campaign_script_writer
