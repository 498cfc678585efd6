// A pilot's schedule with the kit's mini-campaign squadrons: the next
// mission day, the start inside a period (6 missions from day 100 to day
// 160 started on day 130), stepping through the periods, and the end of
// the schedule at a status change or at the end of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squads.h"

namespace test_campaign_squad_schedule {

namespace {

// The schedule record's five fields.
struct Sched {
  uint16_t current = 0;
  int16_t key = 0;
  uint16_t next = 0, interval = 0;
  int8_t left = 0;
  bool operator==(const Sched&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sched& s) {
  return os << "{current " << s.current << ", key " << s.key << ", next " << s.next << ", interval " << s.interval
            << ", left " << int{s.left} << "}";
}

class LmSquadSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_squadrons(mc);
    mc.install(g);
    squad_open();
    s = g.str(std::string(SCHEDULE_REC_BYTES, 'x'));
  }
  void put(const Sched& v) const {
    ds_wr16(static_cast<uint16_t>(s + SCH_CURRENT), v.current);
    ds_wr16(static_cast<uint16_t>(s + SCH_KEY), static_cast<uint16_t>(v.key));
    ds_wr16(static_cast<uint16_t>(s + SCH_NEXT), v.next);
    ds_wr16(static_cast<uint16_t>(s + SCH_INTERVAL), v.interval);
    ds_wr8(static_cast<uint16_t>(s + SCH_LEFT), static_cast<uint8_t>(v.left));
  }
  Sched get() const {
    return {ds_rd16(static_cast<uint16_t>(s + SCH_CURRENT)), static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(s + SCH_KEY))),
            ds_rd16(static_cast<uint16_t>(s + SCH_NEXT)), ds_rd16(static_cast<uint16_t>(s + SCH_INTERVAL)),
            static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(s + SCH_LEFT)))};
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t s = 0;
  static constexpr int16_t ID_M2 = 2 + 20;
};

// Squadron 0: status active from 100, grounded 180-249, active from 250;
// schedule 6 missions from 100, 4 from 160, 1 from 200. Squadron 1: two
// elements on day 120 (2 missions, then 1 keyed 5), grounded from 150.
TEST_F(LmSquadSchedule, NextMissionDateIsTheDayInAnActivePeriodElseTheNextElement) {
  const struct {
    int16_t squadron;
    uint16_t day, last, want;
  } cases[] = {
      {0, 130, 300, 130},  // active, 6 missions in force
      {0, 100, 100, 100},
      {0, 50, 99, 0},      // before everything, nothing up to 99
      {0, 50, 100, 100},   // the first element's day, the range inclusive
      {0, 185, 199, 0},    // grounded, no element in the range
      {0, 185, 200, 200},  // grounded: the next element's day
      {0, 205, 300, 0},    // grounded, no element after
      {0, 260, 400, 0},    // active, but 1 mission in force: no later element
      {1, 121, 140, 0},    // the keyed element (1 mission) is in force
      {1, 100, 130, 120},
      {ID_M2, 300, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.squadron << " day " << c.day << " to " << c.last);
    EXPECT_EQ(squad_next_mission_date(c.squadron, c.day, c.last), c.want);
  }
}

// Started on day 130 of the period of 6 missions from 100 to 160 (the next
// element's day, before the status change at 180): 6 x 30 / 60 = 3 left,
// every 30 / 3 = 10 days, one taken now. Then mission by mission.
TEST_F(LmSquadSchedule, InitInsideAPeriodThenStepToTheStatusChange) {
  put({0, -1, 0, 0, 0});
  squad_sched_init(0, s, 130);
  EXPECT_EQ(get(), (Sched{130, -1, 130, 10, 2}));
  const struct {
    uint8_t result;
    Sched after;
  } steps[] = {
      {1, {130, -1, 140, 10, 1}},
      {1, {130, -1, 150, 10, 0}},
      // Used up: on to the 4 missions from 160; the next status change
      // (180) comes before the next element (200): every (180 - 160) / 4.
      {1, {160, -1, 160, 5, 3}},
      {1, {160, -1, 165, 5, 2}},
      {1, {160, -1, 170, 5, 1}},
      {1, {160, -1, 175, 5, 0}},
      // The element of day 200 falls in the grounding: the schedule ends
      // and the next day is the status change back to active (250).
      {0, {200, -1, 250, 5, 0}},
      // Grounded on the current day: nothing changes.
      {0, {200, -1, 250, 5, 0}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(squad_sched_next(0, s), steps[i].result);
    EXPECT_EQ(get(), steps[i].after);
  }
}

TEST_F(LmSquadSchedule, InitCases) {
  const Sched stale{1, -1, 2, 77, 9};
  const struct {
    const char* what;
    int16_t squadron;
    uint16_t day;
    Sched want;
  } cases[] = {
      {"grounded: only the two days", 0, 190, {190, -1, 190, 77, 9}},
      {"before the status list", 0, 50, {50, -1, 50, 77, 9}},
      {"on the period's first day: no proportion", 0, 100, {100, -1, 100, 10, 5}},
      // No element follows the last one: the period ends at the last status
      // element (250), before the day: 1 x (250 - 260) / (250 - 200) = 0.
      {"after the last status element", 0, 260, {260, -1, 260, 0, 0}},
      // The period's end is its own day: count and interval as they were.
      {"one-element schedule", ID_M2, 300, {300, -1, 300, 77, 2}},
      // The keyed element follows on the same day: the period ends on its
      // own day, the interval as it was.
      {"same-day successor", 1, 120, {120, -1, 120, 77, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(stale);
    squad_sched_init(c.squadron, s, c.day);
    EXPECT_EQ(get(), c.want);
  }
  // With key 5 on day 120 the keyed element (1 mission) is the period; none
  // follows it, so it ends at the last status element (150).
  put({0, 5, 0, 0, 0});
  squad_sched_init(1, s, 120);
  EXPECT_EQ(get(), (Sched{120, 5, 120, 30, 0}));
}

// Running out of schedule elements ends the schedule at the last status
// element when no status change follows.
TEST_F(LmSquadSchedule, RunningOutOfElementsEnds) {
  put({260, -1, 260, 0, 0});
  EXPECT_EQ(squad_sched_next(0, s), 0);
  EXPECT_EQ(get(), (Sched{260, -1, 250, 0, 0}));
  EXPECT_EQ(kit::lm_stop_text([&] { squad_sched_next(2, s); }), "squad_sched_next: squadron 2 has no record");
  EXPECT_EQ(kit::lm_stop_text([&] { squad_sched_init(-1, s, 0); }), "squad_sched_init: squadron -1 has no record");
}

}  // namespace

}  // namespace test_campaign_squad_schedule
