// The sky clock: the date split against a civil calendar and over every
// day number, the moon's phase digit and bitmap, the day window and
// limits of mission start, the angle steps of the clock and of a time
// skip, the darkness factor, the light choice and the star file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/error_exits.h"
#include "world/sky_clock.h"
#include "world/flight_services.h"
#include "kit/kit_maths.h"
#include "kit/kit_sky.h"
#include "kit/kit_synth.h"

namespace test_world_sky_clock {

namespace {

using kit::CivilDate;

uint16_t rd(uint16_t off) { return ds_rd16(off); }
void wr(uint16_t off, uint16_t v) { ds_wr16(off, v); }

CivilDate split(uint16_t day, uint16_t out) {
  kv_date_split(day, out);
  return {ds_rd8(out), ds_rd8(static_cast<uint16_t>(out + 1)), ds_rd8(static_cast<uint16_t>(out + 2))};
}

struct SkyClock : ::testing::Test {
  kit::SynthFlight f;
  uint16_t out = 0;
  void SetUp() override {
    kit::plant_sky_image();
    out = f.plant(std::vector<uint8_t>(4, 0xEE));
  }
};

TEST_F(SkyClock, DateSplitAgreesWithTheCivilCalendar) {
  // Eight years from 1 January 1944 day by day (two leap years), and from
  // an epoch in 1990 to the end of 2099, where the calendars part.
  for (uint16_t d = 0; d < 8 * 366; ++d) ASSERT_EQ(split(d, out), kit::civil_date(d)) << d;
  const int32_t epoch = 16802;  // 1 January 1990
  ASSERT_EQ(kit::civil_date(epoch), (CivilDate{0, 1, 90}));
  ds_wr32(KV_SKY_EPOCH, static_cast<uint32_t>(epoch));
  const int32_t last = 56978 - epoch;  // 31 December 2099
  ASSERT_EQ(kit::civil_date(epoch + last), (CivilDate{11, 31, 199}));
  for (int32_t d = 0; d <= last; ++d) {
    const CivilDate got = split(static_cast<uint16_t>(d), out);
    ASSERT_EQ(got, kit::civil_date(epoch + d)) << d;
    // February of the date's year as the walk left it.
    ASSERT_EQ(ds_rd8(KV_SKY_MONTHS + 1), (got.year_byte % 4 == 0) ? 29 : 28) << d;
  }
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + 3)), 0xEE);
}

TEST_F(SkyClock, DateSplitStaysInItsMonthsForEveryDayNumber) {
  // Epochs that put day numbers before the calendar's start, past 2^31 / 4
  // (the year's product wraps) and month tables with zero lengths.
  struct Case {
    int32_t epoch;
    bool zero_months;
  } cases[] = {{0, false}, {-40000, false}, {0x7FFF0000, false}, {-0x7FFF0000, false}, {1000, true}};
  for (const Case& c : cases) {
    ds_wr32(KV_SKY_EPOCH, static_cast<uint32_t>(c.epoch));
    if (c.zero_months)
      for (uint16_t m = 0; m < 12; m += 2) ds_wr8(static_cast<uint16_t>(KV_SKY_MONTHS + m), 0);
    for (uint32_t d = 0; d <= 0xFFFF; ++d) {
      kv_date_split(static_cast<uint16_t>(d), out);
      ASSERT_LT(ds_rd8(out), 12) << c.epoch << " " << d;
      ASSERT_EQ(ds_rd8(static_cast<uint16_t>(out + 3)), 0xEE);
    }
  }
  // A day number before the epoch: the walk ends in January with day 0 or
  // below (stored as a byte).
  ds_wr32(KV_SKY_EPOCH, static_cast<uint32_t>(-10));
  for (uint8_t m = 0; m < 12; ++m) ds_wr8(static_cast<uint16_t>(KV_SKY_MONTHS + m), 30);
  EXPECT_EQ(split(5, out), (CivilDate{0, 252, 44}));  // f = -5: day of year -4
  EXPECT_EQ(split(10, out), (CivilDate{0, 1, 44}));   // f = 0
}

TEST_F(SkyClock, DateSplitEndsAShortYearInDecember) {
  // Months of 20 days (February set to 29 by the split) hold 249 of the
  // year's 366: the walk stops at the twelfth month with the day counted on.
  for (uint8_t m = 0; m < 12; ++m) ds_wr8(static_cast<uint16_t>(KV_SKY_MONTHS + m), 20);
  EXPECT_EQ(split(0, out), (CivilDate{0, 1, 44}));
  EXPECT_EQ(split(299, out), (CivilDate{11, 300 - (20 + 29 + 9 * 20), 44}));
}

TEST(MoonPhaseDigit, NoneWithin6552OfTheSun) {
  const std::pair<int16_t, int16_t> cases[] = {
      {0, 0},     {5460, 0},   {5461, 0},  {6552, 0}, {6553, 1},   {13105, 1}, {13106, 2},  {32767, 5},
      {-6552, 0}, {-6553, 9},  {-13105, 9}, {-13106, 8}, {-32768, 5}, {-5461, 0},
  };
  for (const auto& [k, digit] : cases) EXPECT_EQ(moon_phase_digit(k), digit) << k;
}

// The moon's steps (of 2367) for a civil date by the phase rule.
int32_t phase_steps(const CivilDate& d) {
  const int32_t y = d.year_byte;
  const int32_t f = d.day + kit::days_before_month(d.month0) + ((d.month0 > 1 && y % 4 == 0) ? 1 : 0);
  const int64_t big = f + (y + 4712) * 365 + ((y + 4711) >> 2) - 2415033;
  const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(big * 16384));
  return (shifted % 453836) >> 14;
}

// The first day number (epoch 0) whose moon lies the given steps from the sun.
uint16_t day_with_steps(int32_t steps) {
  for (uint16_t d = 0; d < 3000; ++d)
    if (phase_steps(kit::civil_date(d)) == steps) return d;
  throw std::logic_error("no such day");
}

TEST(SkyInit, MoonBitmapOfThePhaseDigit) {
  kit::SkyGame g;
  g.put_moon_set();
  struct Case {
    int32_t steps;
    int digit;  // 0: no bitmap
  } cases[] = {
      {3, 1},   // 7101 ahead
      {2, 0},   // 4734
      {24, 9},  // 56808: 8728 behind
      {25, 0},  // 6361 behind
      {0, 0},
      {8, 2},   // 18936
  };
  for (const Case& c : cases) {
    const uint16_t day = day_with_steps(c.steps);
    wr(KV_SKY_MOON_SET, 0);
    ds_wr32(KV_SKY_ACC, 1000000);  // no angle step in the update that ends sky_init
    const kit::Stop s = g.run([&] { sky_init(day, 1, 0x1000, 7); });
    ASSERT_EQ(s.fatal, "");
    ASSERT_FALSE(s.exit_code.has_value()) << s.console;
    const auto moon = static_cast<uint16_t>(0x6000 + c.steps * 2367);
    EXPECT_EQ(rd(KV_SKY_MOON + BODY_HOUR), moon) << c.steps;
    EXPECT_EQ(rd(KV_SKY_INIT_MOON), moon);
    if (c.digit == 0) {
      EXPECT_EQ(rd(KV_SKY_MOON_SET), 0) << c.steps;
      continue;
    }
    ASSERT_NE(rd(KV_SKY_MOON_SET), 0) << c.steps;
    EXPECT_EQ(ds_rd8(KV_SKY_MOON_NAME + 4), '0' + c.digit);
    EXPECT_EQ(rd(KV_SKY_MOON_W), kit::moon_frame_size(c.digit).first);
    EXPECT_EQ(rd(KV_SKY_MOON_H), kit::moon_frame_size(c.digit).second);
    sky_free();
    EXPECT_EQ(rd(KV_SKY_MOON_SET), 0);
  }
}

TEST(SkyInit, MissingMoonBitmapEndsWithLine251) {
  kit::SkyGame g;
  g.put_moon_set();
  g.f().dir().write("MOON1.MBM", "");  // not a bitmap
  const kit::Stop s = g.run([&] { sky_init(day_with_steps(3), 0, 0, 0); });
  ASSERT_TRUE(s.exit_code.has_value());
  EXPECT_NE(s.console.find(":251 MOON1"), std::string::npos) << s.console;
  EXPECT_TRUE(error_exit_taken());
}

TEST(SkyInit, DayWindowLimitsAndCopies) {
  kit::SkyGame g;
  g.put_moon_set();
  // 21 September: 243 days before the month + 21 = 264, the equinox, E = 0
  // (day number 264 in the leap year 1944).
  ASSERT_EQ(kit::civil_date(264), (CivilDate{8, 21, 44}));
  ds_wr32(KV_SKY_ACC, 100000);
  sky_init(264, 2, 0x2000, 0xBEEF);
  sky_free();
  EXPECT_EQ(rd(KV_SKY_DAYS), 0);
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_DECL), 0);
  EXPECT_EQ(rd(KV_SKY_SUNRISE), 0xC200);
  EXPECT_EQ(rd(KV_SKY_MORNING), static_cast<uint16_t>(-0x21C8));
  EXPECT_EQ(rd(KV_SKY_SUNSET), 0x3F00);
  EXPECT_EQ(rd(KV_SKY_LIGHT_LIMIT), 0x4190);
  EXPECT_EQ(rd(KV_SKY_DARK_LIMIT), 0x3B50);
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_HOUR), 0xA000 - 0);  // table entry 2, no step yet
  EXPECT_EQ(rd(KV_SKY_INIT_SUN), 0xA000);
  EXPECT_EQ(rd(KV_SKY_LAT), 0x2000);
  EXPECT_EQ(rd(KV_SKY_VALUE), 0xBEEF);
  EXPECT_EQ(ds_rd8(KV_SKY_DARK), 0);  // the clock's own test: |A000h| = 6000h is past 4190h
  EXPECT_EQ(rd(KV_SKY_STAR_ANGLE), 0xA000);
  // In summer the limits move together: sunrise + sunset = 100h, the
  // darkness limits 1600 apart, H the same in each.
  sky_init(150, 0, 0x2000, 0);
  sky_free();
  const uint16_t h = static_cast<uint16_t>(rd(KV_SKY_SUNSET) - 0x3F00);
  EXPECT_NE(h, 0);
  EXPECT_EQ(static_cast<uint16_t>(rd(KV_SKY_SUNRISE) + rd(KV_SKY_SUNSET)), 0x100);
  EXPECT_EQ(rd(KV_SKY_LIGHT_LIMIT), static_cast<uint16_t>(h + 0x4190));
  EXPECT_EQ(rd(KV_SKY_DARK_LIMIT), static_cast<uint16_t>(h + 0x3B50));
  EXPECT_EQ(rd(KV_SKY_MORNING), static_cast<uint16_t>(-0x21C8 - h));
  EXPECT_EQ(rd(KV_SKY_INIT_DECL), rd(KV_SKY_SUN + BODY_DECL));
  EXPECT_EQ(rd(KV_SKY_INIT_MOON_DECL), rd(KV_SKY_SUN + BODY_DECL));
  // A midnight start: dark by the clock's own test.
  sky_init(150, 3, 0, 0);
  sky_free();
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_HOUR), 0x0000);
  EXPECT_EQ(ds_rd8(KV_SKY_DARK), 1);
}

TEST_F(SkyClock, OneAngleStepPer6400Units) {
  wr(KV_SKY_SUN + BODY_HOUR, 0x8000);
  wr(KV_SKY_MOON + BODY_HOUR, 0x1000);
  wr(KV_SKY_STAR_ANGLE, 0x0002);
  ds_wr32(KV_SKY_ACC, 6400);
  wr(KV_DT, 256);
  for (int i = 0; i < 24; ++i) sky_update();
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_HOUR), 0x8000);
  EXPECT_EQ(ds_rd32(KV_SKY_ACC), 256u);
  sky_update();  // 6400 / 256 = 25 steps
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_HOUR), 0x7FFC);
  EXPECT_EQ(rd(KV_SKY_MOON + BODY_HOUR), 0x0FFC);
  EXPECT_EQ(rd(KV_SKY_STAR_ANGLE), 0xFFFE);
  EXPECT_EQ(ds_rd32(KV_SKY_ACC), 6400u);
}

TEST_F(SkyClock, TimeSkipLosesTheRemainder) {
  struct Case {
    int32_t acc;
    int16_t n;
    uint16_t step;
    int32_t acc_after;
  } cases[] = {
      {1000, 3, 0, 1000 - 768},      // below the accumulator: only subtracted
      {1000, 4, 4, 6400},            // 1024 - 1000 = 24: one step, 24 lost
      {232, 30, 8, 6400},            // 7680 - 232 = 7448: 4 x 1 + 4, 1048 lost
      {6400, 25, 4, 6400},           // exactly the accumulator: 0 whole steps + 1
      {100, 32767, static_cast<uint16_t>(4 * 1310 + 4), 6400},
  };
  for (const Case& c : cases) {
    wr(KV_SKY_SUN + BODY_HOUR, 0);
    wr(KV_SKY_MOON + BODY_HOUR, 0x100);
    wr(KV_SKY_STAR_ANGLE, 0x200);
    ds_wr32(KV_SKY_ACC, static_cast<uint32_t>(c.acc));
    sky_advance(c.n);
    EXPECT_EQ(rd(KV_SKY_SUN + BODY_HOUR), static_cast<uint16_t>(0 - c.step)) << c.n;
    EXPECT_EQ(rd(KV_SKY_MOON + BODY_HOUR), static_cast<uint16_t>(0x100 - c.step));
    EXPECT_EQ(rd(KV_SKY_STAR_ANGLE), static_cast<uint16_t>(0x200 - c.step));
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(KV_SKY_ACC)), c.acc_after);
  }
}

TEST_F(SkyClock, DarknessLerpBetweenTheLimits) {
  wr(KV_SKY_LIGHT_LIMIT, 17000);
  wr(KV_SKY_DARK_LIMIT, 17000 - 1600);
  struct Case {
    uint16_t sun;
    int16_t expect;
  } cases[] = {
      {17000, 100},                         // at 51D3h: a
      {static_cast<uint16_t>(-17000), 100}, // the magnitude
      {17001, 100},
      {0x8000, 100},                        // noon
      {15400, 8900},                        // at 51D1h: b
      {15399, 8900},
      {0, 8900},                            // midnight
      {16200, 100 + 4400},                  // half way
      {16600, 100 + 8800 / 4},              // a quarter of the way down
  };
  for (const Case& c : cases) {
    wr(KV_SKY_SUN + BODY_HOUR, c.sun);
    EXPECT_EQ(darkness_lerp(100, 8900), c.expect) << c.sun;
  }
}

TEST_F(SkyClock, LightFromSunMoonOrDefault) {
  wr(KV_SKY_SUNRISE, 0xC200);
  wr(KV_SKY_SUNSET, 0x3F00);
  wr(KV_SKY_SUN + BODY_DECL, 0x0300);
  wr(KV_SKY_MOON + BODY_DECL, 0x0500);
  struct Case {
    uint16_t sun, moon;
    int source;  // 0 sun, 1 moon, 2 default
  } cases[] = {
      {0x8000, 0x0000, 0},
      {0xD200, 0x0000, 0},  // sunrise + 4096 itself: still the sun
      {0xD201, 0x8000, 1},  // past it: the moon, up
      {0x2F00, 0x4001, 1},  // sunset - 4096: the night side
      {0x2F01, 0x4001, 0},
      {0x1000, 0x4000, 2},  // moon angle - 16385 = FFFFh: not below 7FFFh
      {0x1000, 0xC000, 2},  // 7FFFh
      {0x1000, 0xBFFF, 1},
  };
  for (const Case& c : cases) {
    wr(KV_SKY_SUN + BODY_HOUR, c.sun);
    wr(KV_SKY_MOON + BODY_HOUR, c.moon);
    ds_wr32(KV_SKY_ACC, 100000);
    sky_update();
    const uint16_t sun_light[3] = {static_cast<uint16_t>(0xC000 - c.sun), 0, static_cast<uint16_t>(0x0300 - 0x4000)};
    const uint16_t moon_light[3] = {static_cast<uint16_t>(0xC000 - c.moon), 0, static_cast<uint16_t>(0x0500 - 0x4000)};
    const uint16_t dflt[3] = {0x1111, 0x2222, 0x3333};
    const uint16_t* want = c.source == 0 ? sun_light : c.source == 1 ? moon_light : dflt;
    for (uint16_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rd(static_cast<uint16_t>(KV_SKY_LIGHT + 2 * i)), want[i]) << std::hex << c.sun << " " << c.moon << " " << i;
      EXPECT_EQ(rd(static_cast<uint16_t>(KV_SKY_SUN_LIGHT + 2 * i)), sun_light[i]);
      EXPECT_EQ(rd(static_cast<uint16_t>(KV_SKY_MOON_LIGHT + 2 * i)), moon_light[i]);
    }
  }
}

TEST_F(SkyClock, SunQueriesFollowTheDayWindow) {
  wr(KV_SKY_SUNRISE, 0xC200);
  wr(KV_SKY_SUNSET, 0x3F00);
  struct Case {
    uint16_t sun;
    bool up;
    bool in_window_100;
  } cases[] = {
      {0x8000, true, true},  {0xCA00, true, false}, {0xCA01, false, false}, {0x3700, false, false},
      {0x3701, true, false}, {0x3E00, true, false}, {0x3E01, true, true},   {0xC300, true, true},
      {0xC301, true, false},
  };
  for (const Case& c : cases) {
    wr(KV_SKY_SUN + BODY_HOUR, c.sun);
    EXPECT_EQ(sun_angle(), c.sun);
    EXPECT_EQ(sun_vector_if_up(), c.up ? KV_SKY_SUN_DIR : 0) << std::hex << c.sun;
    EXPECT_EQ(sun_angles_if_up(), c.up ? KV_SKY_SUN_LIGHT : 0) << std::hex << c.sun;
    EXPECT_EQ(sun_in_window(0x100), c.in_window_100 ? 1 : 0) << std::hex << c.sun;
  }
  EXPECT_EQ(sun_in_cloud(84512), 0);
}

TEST_F(SkyClock, SunDirectionTurnsWithTheLatitude) {
  // Noon, declination 0: straight up the z axis of the sky (z = -cos 8000h).
  wr(KV_SKY_SUN + BODY_HOUR, 0x8000);
  wr(KV_SKY_SUN + BODY_DECL, 0);
  wr(KV_SKY_LAT, 0);
  ds_wr32(KV_SKY_ACC, 100000);
  sky_update();
  EXPECT_EQ(kit::get_svec(KV_SKY_SUN_DIR), (kit::V3{0, 0, 0x4000}));
  // A quarter turn of latitude: z becomes y.
  wr(KV_SKY_LAT, 0xC000);
  sky_update();
  EXPECT_EQ(kit::get_svec(KV_SKY_SUN_DIR), (kit::V3{0, 0x4000, 0}));
  // Sunrise side (hour 4000h): x = -sin = -1.
  wr(KV_SKY_SUN + BODY_HOUR, 0x4000);
  wr(KV_SKY_LAT, 0);
  sky_update();
  EXPECT_EQ(kit::get_svec(KV_SKY_SUN_DIR), (kit::V3{-0x4000, 0, 0}));
}

TEST(StarsLoad, WholeRecordsOnlyAndTheMissingFileStops) {
  kit::SkyGame g;
  const std::vector<kit::StarRec> stars = {{0x80, 100, -200}, {1, -300, 400}, {0, 0x7FFF, -0x8000}};
  g.put_file("STARS.STR", kit::star_file(stars, 5));
  const kit::Stop s = g.run(stars_load);
  ASSERT_EQ(s.fatal, "");
  ASSERT_FALSE(s.exit_code.has_value()) << s.console;
  ASSERT_EQ(rd(KV_SKY_STAR_COUNT), 3);
  const far_ptr p = ds_rd32(KV_SKY_STARS);
  ASSERT_NE(p, 0u);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lin_rd16(far_lin(p) + 6u * i), stars[i].flags);
    EXPECT_EQ(static_cast<int16_t>(lin_rd16(far_lin(p) + 6u * i + 2)), stars[i].offset);
    EXPECT_EQ(static_cast<int16_t>(lin_rd16(far_lin(p) + 6u * i + 4)), stars[i].decl);
  }
  // The star field's angle from the sun and the day; every star shown.
  wr(KV_SKY_DAYS, 2);
  stars_reset(0x1000);
  EXPECT_EQ(rd(KV_SKY_STAR_ANGLE0), 0x1000 + 2 * 179);
  EXPECT_EQ(rd(KV_SKY_STAR_ANGLE), 0x1000 + 2 * 179);
  EXPECT_EQ(lin_rd16(far_lin(p)), 0);

  kit::SkyGame g2;
  const kit::Stop missing = g2.run(stars_load);
  ASSERT_TRUE(missing.exit_code.has_value());
  EXPECT_NE(missing.console.find(":73 STARS.STR"), std::string::npos) << missing.console;
}

}  // namespace

}  // namespace test_world_sky_clock
