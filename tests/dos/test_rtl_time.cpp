// Date, time, time zone and time() of the run-time library, on an injected
// local time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/layout.h"
#include "core/prog.h"
#include "dos/rtl_time.h"
#include "kit/kit.h"
#include "kit/kit_dos.h"
#include "kit/kit_stdlib.h"

namespace test_dos_rtl_time {

namespace {

// Checks how the run-time library turns an injected local clock and the TZ variable into zone
// settings, date and time records and UTC seconds. TimeProgram plants the character, calendar and
// zone tables and the environment in emulated memory, so it must exist before a library call reads
// them. A FakeLocalTime then supplies the clock, and results are read from return values, records
// or the zone variables. The zone tests run under two program layouts, while the last test shows a
// layout without the zone variables stopping.
struct TimeProgram {
  explicit TimeProgram(int id = PROG_INTRO, const std::vector<std::string>& env = {}) : p(kit::stdlib_spec(id)) {
    kit::catch_fatal_and_exit();
    kit::plant_ctype_std(p);
    kit::plant_calendar(p);
    kit::plant_tz(p);
    kit::plant_environ(p, env);
  }
  kit::SynthProgram p;
};

// Seconds since 1970 UTC of a calendar moment read as UTC.
int64_t utc(int y, int mo, int d, int h, int mi = 0, int s = 0) { return kit::utc_of_local({y, mo, d, h, mi, s}, 0); }

class RtlTzset : public testing::TestWithParam<int> {};

TEST_P(RtlTzset, AcceptsTheLibrarysFormsAndFallsBackToItsDefaults) {
  struct Case {
    const char* tz;  // null: no TZ at all
    int32_t zone;
    int16_t daylight;
    const char *name0, *name1;
  };
  // Zones are seconds west of UTC: CET-1CES gives -1 x 3600 = -3600. A second name needs three
  // letters, so PST8PD keeps its zone but has no daylight time. A missing number, as in PST+ or
  // PSTX8, discards the whole string for the defaults, while the blank in JST-9 JDT is accepted.
  const Case cases[] = {
      {nullptr, 18000, 1, "EST", "EDT"},  {"PST8PDT", 28800, 1, "PST", "PDT"}, {"pst8pdt", 28800, 1, "pst", "pdt"},
      {"CET-1CES", -3600, 1, "CET", "CES"}, {"GMT+0", 0, 0, "GMT", ""},           {"EST5", 18000, 0, "EST", ""},
      {"PST8PD", 28800, 0, "PST", ""},     {"AB12", 18000, 1, "EST", "EDT"},      {"PST", 18000, 1, "EST", "EDT"},
      {"PST+", 18000, 1, "EST", "EDT"},    {"PSTX8", 18000, 1, "EST", "EDT"},     {"", 18000, 1, "EST", "EDT"},
      {"JST-9 JDT", -32400, 1, "JST", "JDT"},
  };
  for (const Case& c : cases) {
    // A null tz plants no variable at all, which differs from the empty TZ= case. A new program
    // per case keeps one result from leaking into the next.
    TimeProgram t(GetParam(), c.tz ? std::vector<std::string>{std::string("TZ=") + c.tz} : std::vector<std::string>{});
    rtl_tzset();
    const kit::TzState s = kit::tz_state(t.p);
    SCOPED_TRACE(c.tz ? c.tz : "(no TZ)");
    EXPECT_EQ(s.timezone, c.zone);
    EXPECT_EQ(s.daylight, c.daylight);
    EXPECT_EQ(s.name0, c.name0);
    EXPECT_EQ(s.name1, c.name1);
  }
}

// time() on the defaults (five hours west, daylight time by the library's
// US rules): 15 July at 12:00 local is 16:00 UTC; the rule's edges.
TEST_P(RtlTzset, TimeConvertsLocalTimeAsTheLibraryDid) {
  struct Case {
    int y, mo, d, h, mi;
    bool dst;
  };
  // Changes fall at 2:00 on a Sunday. In 1986 daylight time begins on the last Sunday of April,
  // the 27th; in 1994 and 1996 on the first, the 3rd and the 7th. It ends on the last Sunday of
  // October.
  const Case cases[] = {
      {1994, 7, 15, 12, 0, true},   {1994, 1, 10, 8, 30, false},  {1994, 4, 2, 23, 0, false},
      {1994, 4, 3, 1, 59, false},   {1994, 4, 3, 2, 0, true},     {1994, 10, 29, 23, 0, true},
      {1994, 10, 30, 1, 59, true},  {1994, 10, 30, 2, 0, false},  {1994, 11, 1, 0, 0, false},
      {1986, 4, 6, 12, 0, false},   {1986, 4, 27, 1, 0, false},   {1986, 4, 27, 2, 0, true},
      {1996, 2, 29, 12, 0, false},  {1996, 3, 31, 12, 0, false},  {1996, 4, 7, 1, 0, false},
      {1996, 4, 7, 2, 0, true},     {1996, 10, 27, 1, 0, true},   {1996, 10, 27, 3, 0, false},
      {1996, 12, 31, 23, 59, false}, {2024, 6, 1, 0, 0, true},    {1980, 1, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    TimeProgram t(GetParam());
    // With offset 0 the local fields equal the ones given. The 17 seconds must come through the
    // conversion unchanged.
    kit::FakeLocalTime clock(utc(c.y, c.mo, c.d, c.h, c.mi, 17), 0);
    const uint16_t out = t.p.plant_words({0, 0});
    // The hour may pass 23 and has to carry: 31 December 1996 at 23:59 asks for hour 28, which is
    // 4:59 on 1 January 1997.
    const int64_t want = utc(c.y, c.mo, c.d, c.h + 5 - (c.dst ? 1 : 0), c.mi, 17);
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi);
    EXPECT_EQ(rtl_time(out), static_cast<int32_t>(want));
    EXPECT_EQ(ds_rd32(out), static_cast<uint32_t>(want));
  }
}

TEST_P(RtlTzset, TimeUsesTheZoneOfTzWithoutDaylightTime) {
  TimeProgram t(GetParam(), {"TZ=CET-1"});
  kit::FakeLocalTime clock(utc(1994, 7, 15, 12), 0);
  // July stays without daylight time because TZ has no second name: 12:00 less one hour is 11:00.
  // rtl_tzset is not called here, so rtl_time must read TZ itself, and offset 0 means the result
  // is only returned.
  EXPECT_EQ(rtl_time(0), static_cast<int32_t>(utc(1994, 7, 15, 11)));
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, RtlTzset, testing::Values(PROG_INTRO, PROG_LM));

TEST(RtlTime, DateAndTimeRecordsFromLocalTime) {
  TimeProgram t;
  kit::FakeLocalTime clock(utc(1995, 3, 9, 7, 41, 52), 3600);  // local is an hour ahead
  // Filled with ones so that a byte left unwritten cannot pass, above all the hundredths, which
  // are expected to be 0.
  const uint16_t d = t.p.plant_words({0xFFFF, 0xFFFF}), tm = t.p.plant_words({0xFFFF, 0xFFFF});
  rtl_getdate(d);
  rtl_gettime(tm);
  EXPECT_EQ(ds_rd16(d + DATE_OFF_YEAR), 1995);
  EXPECT_EQ(ds_rd8(d + DATE_OFF_DAY), 9);
  EXPECT_EQ(ds_rd8(d + DATE_OFF_MON), 3);
  EXPECT_EQ(ds_rd8(tm + TIME_OFF_MIN), 41);
  EXPECT_EQ(ds_rd8(tm + TIME_OFF_HOUR), 8);
  EXPECT_EQ(ds_rd8(tm + TIME_OFF_HUND), 0);
  EXPECT_EQ(ds_rd8(tm + TIME_OFF_SEC), 52);
  // A host that cannot convert its time gives the start of the DOS epoch.
  kit::FakeLocalTime::fail(true);
  // The record still holds the 1995 date, so 1 January 1980 proves that the failing path writes it
  // too.
  rtl_getdate(d);
  EXPECT_EQ(ds_rd16(d + DATE_OFF_YEAR), 1980);
  EXPECT_EQ(ds_rd8(d + DATE_OFF_DAY), 1);
  EXPECT_EQ(ds_rd8(d + DATE_OFF_MON), 1);
}

TEST(RtlTime, TheFlightProgramHasNoTimeZone) {
  kit::catch_fatal_and_exit();
  prog_test_set_current(PROG_KV);
  EXPECT_EQ(kit::fatal_message([] { rtl_tzset(); }), "shared global _tz_TZ is not part of kv (symbols_layout)");
  // The same variable is named as for rtl_tzset, so rtl_time stops in its zone setup before giving
  // a result.
  EXPECT_EQ(kit::fatal_message([] { rtl_time(0); }), "shared global _tz_TZ is not part of kv (symbols_layout)");
  prog_test_set_current(0);
}

}  // namespace

}  // namespace test_dos_rtl_time
