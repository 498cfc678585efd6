// The squadron table on the kit's mini campaign (module 0 and module 2,
// module 1's id block a gap between them): the accessors by day and their
// stops, the schedule lookup's same-day rule, the mission-type draw, and
// the refusals at load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_squads.h"

namespace test_campaign_squadrons {

namespace {

class LmSquads : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_squadrons(mc);
    mc.install(g);
  }
  void write_module0(const std::vector<kit::SquadEntry>& ss) {
    kit::write_lm_module(g.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 0, kit::squad_module_file(ss));
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::array<std::vector<kit::SquadEntry>, 9> sq = kit::lmq_squadrons();
  // Module 2's first id: module 0's two squadrons, then module 1's block of 20.
  static constexpr int16_t ID_M2 = 2 + 20;
};

far_ptr schedule_of(int16_t squadron) { return far_add(table_rec(ds_rd16(LM_SQ_HANDLE), squadron), SQ_SCHEDULE); }

TEST_F(LmSquads, OpenLoadsWeightsAndTableOnceAndAccessorsReadTheRecords) {
  squad_open();
  const uint16_t h = ds_rd16(LM_SQ_HANDLE);
  squad_open();
  EXPECT_EQ(ds_rd16(LM_SQ_HANDLE), h);
  EXPECT_EQ(squad_count(), ID_M2 + 20);
  // The weight file's two raw lists.
  const far_ptr first = make_far(cur_dgroup, LM_SQW_FIRST), rows = make_far(cur_dgroup, LM_SQW_ROWS);
  EXPECT_EQ(ds_rd16(LM_SQW_FIRST + DL_SIZE), 4u);
  ASSERT_EQ(list_count(first), 1);
  EXPECT_EQ(far_rd32(list_first(first)), 0x04030201u);
  ASSERT_EQ(list_count(rows), 7);
  EXPECT_EQ(far_rd8(far_add(list_at(rows, 6), 0)), 100);
  EXPECT_EQ(far_rd8(far_add(list_at(rows, 2), 3)), 100);

  const struct {
    int16_t id;
    const kit::SquadEntry& s;
  } cases[] = {{0, sq[0][0]}, {1, sq[0][1]}, {ID_M2, sq[2][0]}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(squad_valid(k.id), 1);
    EXPECT_EQ(kit::far_cstr(squad_name(k.id)), k.s.name);
    EXPECT_EQ(kit::far_cstr(squad_name2(k.id)), k.s.name2);
    EXPECT_EQ(squad_service(k.id), k.s.service);
    EXPECT_EQ(squad_role(k.id), k.s.role);
    EXPECT_EQ(squad_quality(k.id), k.s.quality);
    // Each list on its first day and the day before it.
    const uint16_t d0 = k.s.status.front().day;
    EXPECT_EQ(squad_status(k.id, static_cast<uint16_t>(d0 - 1)), -1);
    EXPECT_EQ(squad_status(k.id, d0), 0);
    EXPECT_EQ(squad_aircraft(k.id, d0), k.s.aircraft.front().value);
    EXPECT_EQ(squad_station(k.id, d0), k.s.station.front().value);
  }
  EXPECT_EQ(squad_valid(2), 0);  // module 1's gap
  EXPECT_EQ(squad_valid(-1), 0);
  // Days inside and at the ends of the elements' spans.
  const struct {
    uint16_t day;
    int16_t status;
    uint16_t aircraft, station;
  } days[] = {{100, 0, 7, 0}, {169, 0, 7, 0}, {170, 0, 8, 0}, {179, 0, 8, 0},
              {180, 2, 8, 0}, {200, 2, 8, 1}, {250, 0, 8, 1}, {9999, 0, 8, 1}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.day);
    EXPECT_EQ(squad_status(0, d.day), d.status);
    EXPECT_EQ(squad_aircraft(0, d.day), d.aircraft);
    EXPECT_EQ(squad_station(0, d.day), d.station);
  }
  squad_close();
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
  EXPECT_EQ(ds_rd32(LM_SQW_ROWS + DL_ELEMS), 0u);
  EXPECT_EQ(ds_rd32(LM_SQW_FIRST + DL_ELEMS), 0u);
  squad_open();  // opens again after the close
  EXPECT_EQ(squad_aircraft(ID_M2, 300), 11u);
}

// Where the DOS routines would read through a null element or record, a
// report naming the routine, the squadron and the day.
TEST_F(LmSquads, AccessorsStopOnADayBeforeTheirListOrAMissingRecord) {
  squad_open();
  const struct {
    std::function<void()> f;
    std::string text;
  } cases[] = {
      {[] { squad_aircraft(0, 99); }, "squad_aircraft: squadron 0 has no aircraft in force on day 99"},
      {[] { squad_station(1, 119); }, "squad_station: squadron 1 has no station in force on day 119"},
      {[] { squad_mission_param(0, 99, -1); }, "squad_mission_param: squadron 0 has no schedule element in force on day 99"},
      {[] { squad_pick_mission_type(1, 0, -1); },
       "squad_pick_mission_type: squadron 1 has no schedule element in force on day 0"},
      {[] { squad_service(2); }, "squad_service: squadron 2 has no record"},
      {[] { squad_name(-1); }, "squad_name: squadron -1 has no record"},
      {[] { squad_status(500, 100); }, "squad_status: squadron 500 has no record"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::lm_stop_text(c.f), c.text);
}

// Two elements on day 120, the second keyed 5: key -1 and key 3 find the
// first, key 7 the second; the cursor is left on the result.
TEST_F(LmSquads, FindMissionTiesOnTheDayGoByTheKey) {
  squad_open();
  const far_ptr list = schedule_of(1);
  const struct {
    uint16_t day;
    int16_t key;
    int index;  // -1: none
  } cases[] = {{120, -1, 0}, {120, 7, 1}, {120, 3, 0}, {120, 5, 1},
               // Past their day the tie rule no longer applies: the last one.
               {121, -1, 1},
               {119, -1, -1}, {0, 7, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << " key " << c.key);
    const far_ptr e = squad_find_mission(list, c.day, c.key);
    if (c.index < 0) {
      EXPECT_EQ(e, 0u);
      continue;
    }
    EXPECT_EQ(e, far_add(far_rd32(far_add(list, DL_ELEMS)), static_cast<uint32_t>(SQM_BYTES * c.index)));
    EXPECT_EQ(far_rd16(far_add(list, DL_CURSOR)), c.index);
    EXPECT_EQ(squad_mission_param(1, c.day, c.key), sq[0][1].schedule[static_cast<size_t>(c.index)].param);
  }
  // An empty schedule finds nothing.
  kit::SquadEntry idle = sq[0][0];
  idle.schedule.clear();
  squad_close();
  write_module0({idle});
  squad_open();
  EXPECT_EQ(squad_find_mission(schedule_of(0), 150, -1), 0u);
}

// The element's weight row picks an index, the table gives its type; a
// keyed element is no draw.
TEST_F(LmSquads, PickMissionTypeDrawsFromTheRowOfTheElement) {
  squad_open();
  lm_rng_seed(7);
  // Row 1 wants index 2 only; row 0 index 1; the keyed element: -1.
  EXPECT_EQ(squad_pick_mission_type(0, 130, -1), kit::LMQ_MISSION_TYPES[2]);
  EXPECT_EQ(squad_pick_mission_type(1, 120, -1), kit::LMQ_MISSION_TYPES[1]);
  EXPECT_EQ(squad_pick_mission_type(1, 120, 7), -1);
  // Row 3 wants index 4, row 4 index 5 (the last-but-one of the draw).
  EXPECT_EQ(squad_pick_mission_type(0, 200, -1), kit::LMQ_MISSION_TYPES[4]);
  EXPECT_EQ(squad_pick_mission_type(ID_M2, 300, -1), kit::LMQ_MISSION_TYPES[5]);
  // Signed weights: a row of -1s but for index 6 still ends at index 6.
  squad_close();
  kit::SquadEntry s = sq[0][0];
  s.schedule = {{100, 1, 0, -1}};
  write_module0({s});
  kit::SquadWeightRow row;
  row.fill(-1);
  row[6] = 0;
  g.dir().write(kit::lmc_loose_path(kit::lmq_weights_file_name()), kit::squad_weights_file({}, {row}));
  squad_open();
  EXPECT_EQ(squad_pick_mission_type(0, 100, -1), kit::LMQ_MISSION_TYPES[6]);
  // A parameter that names no row: the list's own report.
  squad_close();
  s.schedule = {{100, 1, 1, -1}};
  write_module0({s});
  squad_open();
  const kit::LmStop stop = kit::lm_stop([] { squad_pick_mission_type(0, 100, -1); });
  EXPECT_TRUE(stop.asserted);
  EXPECT_EQ(stop.line, 70);
}

TEST_F(LmSquads, MissingFilesStop) {
  std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lmq_weights_file_name()));
  const kit::LmStop s = kit::lm_stop([] { squad_open(); });
  EXPECT_TRUE(s.asserted);
  EXPECT_EQ(s.line, 24);
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);

  g.dir().write(kit::lmc_loose_path(kit::lmq_weights_file_name()), kit::squad_weights_file({}, {}));
  for (int k : {0, 2}) kit::remove_lm_module(g.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, k);
  EXPECT_EQ(kit::lm_stop_text([] { squad_open(); }),
            "squad_open: assertion at line 524 (the module name is not ported)");
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
}

// The schedule lookup counts in a signed byte: 128 elements are refused
// with the file's name, 127 load.
TEST_F(LmSquads, SchedulesOver127ElementsAreRefusedNamingTheFile) {
  kit::SquadEntry s = sq[0][0];
  s.schedule.clear();
  for (uint16_t i = 0; i < 127; ++i) s.schedule.push_back({static_cast<uint16_t>(100 + i), 1, 0, -1});
  write_module0({sq[0][1], s});
  squad_open();
  EXPECT_EQ(list_count(schedule_of(1)), 127);
  EXPECT_EQ(squad_mission_param(1, 400, -1), 0);
  squad_close();

  s.schedule.push_back({400, 1, 0, -1});
  write_module0({sq[0][1], s});
  const std::string stop = kit::lm_stop_text([] { squad_open(); });
  EXPECT_NE(stop.find("KSQD0.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("squadron 1 has a schedule of 128 elements (at most 127)"), std::string::npos) << stop;
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
  // The weight lists went with the refusal: a good file opens again.
  write_module0({sq[0][1]});
  squad_open();
  EXPECT_EQ(list_count(make_far(cur_dgroup, LM_SQW_ROWS)), 7);
}

// The game-day dates of the kit's files under the planted calendar.
TEST_F(LmSquads, KitDatesAreTheGameDays) {
  for (int d : {0, 59, 60, 100, 365, 1200, 15000}) EXPECT_EQ(kit::lmc_day(kit::lmq_date(static_cast<uint16_t>(d))), d) << d;
}

}  // namespace

}  // namespace test_campaign_squadrons
