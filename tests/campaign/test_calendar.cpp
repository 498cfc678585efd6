// Game days: the count of a day_split and its inverse checked over the whole
// 16-bit range against the kit's own count from std::chrono civil dates,
// the stops on impossible dates, weekdays and the date texts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "campaign/calendar.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"

namespace test_campaign_calendar {

namespace {

struct Calendar : ::testing::Test {
  kit::LmGame g;
  uint16_t split = g.str("xxx");
  uint16_t text = g.str(std::string(40, 'x'));
  Calendar() { kit::plant_lm_calendar(g); }
  far_ptr at() const { return make_far(cur_dgroup, split); }
  uint16_t make(uint8_t month0, uint8_t day, int8_t year_byte) const {
    g.put(split, kit::lm_day_split(month0, day, year_byte));
    return date_make(at());
  }
  std::string split_of(uint16_t day) const {
    EXPECT_EQ(lm_date_split(day, at()), at());
    return std::string{static_cast<char>(ds_rd8(split)), static_cast<char>(ds_rd8(static_cast<uint16_t>(split + 1))),
                       static_cast<char>(ds_rd8(static_cast<uint16_t>(split + 2)))};
  }
};

// The epoch at 1 January 1848 puts the whole 16-bit range of days within
// the years the signed year byte holds (to 2027): every day splits into a
// date that counts back to it, and from 1 March 1900 on (where the count's
// every-fourth-year rule meets the civil calendar) the date is the civil
// date that many days on.
TEST_F(Calendar, EveryDayOfTheRangeSplitsAndCountsBackAsTheCivilCalendarHasIt) {
  using namespace std::chrono;
  kit::plant_lm_epoch_at(1848, 1, 1);
  const uint16_t civil_from = kit::lm_cal_day(2, 1, 0);  // 1 March 1900
  const sys_days civil_base{year{1900} / March / 1};
  int civil_checked = 0;
  for (uint32_t d = 0; d <= 0xFFFF; ++d) {
    const auto day = static_cast<uint16_t>(d);
    const std::string x = split_of(day);
    ASSERT_EQ(date_make(at()), day) << d;
    if (day < civil_from) continue;
    const year_month_day ymd{civil_base + days{day - civil_from}};
    const std::string want = kit::lm_day_split(static_cast<uint8_t>(unsigned{ymd.month()} - 1),
                                               static_cast<uint8_t>(unsigned{ymd.day()}),
                                               static_cast<int8_t>(int{ymd.year()} - 1900));
    ASSERT_EQ(x, want) << d;
    ASSERT_EQ(kit::lm_cal_day(static_cast<uint8_t>(x[0]), static_cast<uint8_t>(x[1]), static_cast<int8_t>(x[2])), day);
    ++civil_checked;
  }
  EXPECT_GT(civil_checked, 45000);
}

TEST_F(Calendar, DateMakeStopsOnDatesOutsideTheirMonth) {
  const struct {
    uint8_t month0, day;
    int8_t year;
    bool stops;
  } cases[] = {
      {1, 29, 44, false}, {1, 29, 43, true}, {1, 28, 43, false}, {3, 31, 44, true}, {3, 30, 44, false},
      {11, 31, 44, false}, {12, 1, 44, true}, {0, 0, 44, true},  {0, 32, 44, true}, {1, 29, 0, false},
  };
  for (const auto& c : cases) {
    const std::string stop = kit::lm_stop_text([&] { make(c.month0, c.day, c.year); });
    EXPECT_EQ(stop, c.stops ? "M4EA2.C:62" : "(no stop)") << int{c.month0} << "/" << int{c.day} << "/" << int{c.year};
  }
  EXPECT_EQ(make(1, 29, 44), kit::lm_cal_day(1, 29, 44));
  // The count has 29 February in year byte 0 (1900), the day before 1 March.
  EXPECT_EQ(make(1, 29, 0), static_cast<uint16_t>(kit::lm_cal_day(2, 1, 0) - 1));
  // February's byte follows the last conversion.
  make(1, 29, 44);
  EXPECT_EQ(ds_rd8(LM_MONTH_DAYS + 1), 29);
  make(0, 1, 45);
  EXPECT_EQ(ds_rd8(LM_MONTH_DAYS + 1), 28);
}

// Near an epoch below zero: a day before count 0 stops; count 0 is the
// first of January of year byte 44, and that year number 0 has 366 days.
TEST_F(Calendar, SplitStopsBeforeCountZeroAndCountsItsFirstYear) {
  kit::plant_lm_epoch(-10);
  EXPECT_EQ(kit::lm_stop_text([&] { split_of(9); }), "M4EA2.C:95");
  EXPECT_EQ(split_of(10), kit::lm_day_split(0, 1, 44));
  EXPECT_EQ(split_of(10 + 365), kit::lm_day_split(11, 31, 44));
  EXPECT_EQ(split_of(10 + 366), kit::lm_day_split(0, 1, 45));
}

// Day 0 of the count's weekdays is Monday.
TEST_F(Calendar, WeekdaysFollowTheCivilCalendar) {
  using namespace std::chrono;
  const sys_days base{year{1901} / January / 1};
  for (uint16_t day = 0; day < 3000; ++day) {
    const unsigned monday_first = (weekday{base + days{day}}.c_encoding() + 6) % 7;
    ASSERT_EQ(date_weekday(day), monday_first) << day;
  }
}

TEST_F(Calendar, DateTextsAreUpperCasedAndTheEndOfWarDateCounts) {
  const uint16_t day = kit::lm_cal_day(8, 2, 45);
  EXPECT_EQ(date_vj_day(), day);
  EXPECT_EQ(date_text(day, text), make_far(cur_dgroup, text));
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, text)), "SEPTEMBER 2, 1945");
  EXPECT_EQ(date_text_short(kit::lm_cal_day(11, 31, 27), text), make_far(cur_dgroup, text));
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, text)), "DEC 31/27");
}

}  // namespace

}  // namespace test_campaign_calendar
