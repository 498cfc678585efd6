// Flight types on the kit's mini campaign: the flight file read through
// its callbacks, plane counts and formations in force, the distinct
// formations of a class, and the stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/flight_types.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"

namespace test_campaign_flight_types {

namespace {

// Runs the flight type list through its open, lookup and close cycle against files planted for a
// mini campaign. flight_open reads the active module's flight file and end day into fixed data
// segment globals, the lookups then search that list by service, class and day, and flight_close
// empties it. Since a loaded list is not read again, a test that rewrites the file has to close
// before it opens to see the new bytes.
class LmFlightTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_aircraft(mc);
    mc.install(g);
    module_set_active(0);
  }
  // Replaces the module's loose flight file on disk only; a list already in memory keeps its old
  // contents.
  void write_flights(int module, const std::string& bytes) const {
    g.dir().write(kit::lmc_loose_path(kit::lmc_file_name(kit::LMA_FLIGHT, module)), bytes);
  }
  static std::vector<int> bytes(uint16_t at, int16_t n) {
    std::vector<int> v;
    for (int16_t i = 0; i < n; ++i) v.push_back(ds_rd8(static_cast<uint16_t>(at + i)));
    return v;
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// Months count from 0, so these are 1 January and 1 July 1942.
constexpr kit::LmcDate D_EARLY{0, 1, 42}, D_LATER{6, 1, 42};

TEST_F(LmFlightTypes, CallbacksAreRegistered) {
  EXPECT_NE(codeptr_lookup(codeptr_far(FA_FLIGHT_READ_CB)), nullptr);
  EXPECT_NE(codeptr_lookup(codeptr_far(FA_FLIGHT_FREE_CB)), nullptr);
}

TEST_F(LmFlightTypes, OpenReadsTheActiveModuleAndLooksUpWhatIsInForce) {
  flight_open();
  EXPECT_EQ(ds_rd8(LM_FLIGHT_LOADED), 1);
  EXPECT_EQ(ds_rd16(LM_FLIGHT_END_DAY), kit::lmc_day(mc.end_dates[0]));
  const far_ptr list = make_far(cur_dgroup, LM_FLIGHT_LIST);
  EXPECT_EQ(far_rd16(list + 2), 4u);  // services 0-3
  // The list header holds its element count at +2 and the far pointer to its elements at +6;
  // records have a fixed size and are indexed by service.
  const far_ptr a = far_rd32(list + 6) + FTYPE_REC_BYTES * kit::LMC_SERVICE_A;
  EXPECT_EQ(far_rd8(a + FTYPE_B0), 6);

  const int8_t sa = kit::LMC_SERVICE_A, sb = kit::LMC_SERVICE_B;
  const uint16_t early = kit::lmc_day(D_EARLY), later = static_cast<uint16_t>(kit::lmc_day(D_LATER) + 1);
  EXPECT_EQ(flight_planes(sa, 0, early), 4);
  // later is the day after D_LATER, so later - 2 is the day before it: the old count of 4 still
  // holds there, and 2 is in force by later.
  EXPECT_EQ(flight_planes(sa, 0, static_cast<uint16_t>(later - 2)), 4);
  EXPECT_EQ(flight_planes(sa, 0, later), 2);
  EXPECT_EQ(flight_planes(sa, 1, later), 3);
  EXPECT_EQ(flight_planes(sb, 1, early), 6);
  EXPECT_EQ(flight_formation(sa, 0, early), 3);
  EXPECT_EQ(flight_formation(sa, 0, later), 13);
  EXPECT_EQ(flight_formation(sb, 1, later), 1);

  // The end day is taken again on every call; the list only once.
  write_flights(0, kit::flight_file({}));
  // The day is a little-endian word: bytes 34 12 read back as 0x1234.
  g.dir().write(kit::lm_enddate_file(0), std::string("\x34\x12"));
  flight_open();
  EXPECT_EQ(ds_rd16(LM_FLIGHT_END_DAY), 0x1234);
  EXPECT_EQ(far_rd16(list + 2), 4u);
  // One close undoes both opens: opens are not counted.
  flight_close();
  EXPECT_EQ(ds_rd8(LM_FLIGHT_LOADED), 0);
  EXPECT_EQ(far_rd32(list + 6), 0u);
  flight_open();  // the new file: an empty list
  EXPECT_EQ(far_rd16(list + 2), 0u);
  flight_close();
}

// Only the first place goes by recency. Formations 1, 2, 3, 2 give 2, 1, 3: the latest leads, but
// 3 does not precede 1 although it came later. The walk ends at the first element past the day, so
// elements must be in date order: in the case with days 1, 5, 2 the last is never reached.
TEST_F(LmFlightTypes, DistinctFormationsLatestFirst) {
  const auto day = [](uint8_t month0) { return kit::LmcDate{month0, 1, 42}; };
  const struct {
    const char* what;
    std::vector<kit::FormationElem> elems;
    uint8_t up_to_month;
    std::vector<int> out;
  } cases[] = {
      {"3, 5, 3", {{day(1), 3, 0}, {day(2), 5, 0}, {day(3), 3, 0}}, 4, {3, 5}},
      {"11 maps to 3", {{day(1), 3, 0}, {day(2), 11, 0}}, 4, {3}},
      {"14 and 15 map to 0, 16 to 8", {{day(1), 14, 0}, {day(2), 16, 0}, {day(3), 15, 0}}, 4, {0, 8}},
      {"later days stop the walk", {{day(1), 2, 0}, {day(5), 4, 0}, {day(2), 6, 0}}, 4, {2}},
      {"other classes are passed over", {{day(1), 2, 1}, {day(2), 6, 0}, {day(3), 7, 1}}, 4, {6}},
      {"one day twice: both kept", {{day(1), 2, 0}, {day(1), 2, 0}, {day(2), 4, 0}}, 4, {4, 2, 2}},
      {"three changes", {{day(1), 1, 0}, {day(2), 2, 0}, {day(3), 3, 0}, {day(4), 2, 0}}, 5, {2, 1, 3}},
      {"nothing by the day", {{day(5), 1, 0}}, 4, {}},
  };
  // Room for 8 formations, one byte each; the longest answer here has 3.
  const uint16_t out = g.str(std::string(8, 'x'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Service 0 stays empty and the cases fill service 1. The last number of each element is its
    // class, and class 0 is asked for.
    std::vector<kit::FlightTypeEntry> fs(2);
    fs[1].formations = c.elems;
    write_flights(0, kit::flight_file(fs));
    flight_open();
    const int16_t n = flight_formations(1, 0, kit::lmc_day(day(c.up_to_month)), out);
    EXPECT_EQ(bytes(out, n), c.out);
    flight_close();
  }
}

TEST_F(LmFlightTypes, LookupsOutsideTheListStop) {
  flight_open();
  // Service 2 has no elements: the shell stops rather than read through a
  // null element.
  EXPECT_EQ(kit::lm_stop_text([] { flight_planes(2, 0, 100); }),
            "flight_planes: the flight file gives service 2 no elements to look up");
  EXPECT_EQ(kit::lm_stop_text([] { flight_formation(2, 0, 100); }),
            "flight_formation: the flight file gives service 2 no elements to look up");
  // Finding nothing is a valid answer here, a count of 0, where the two single lookups stop.
  EXPECT_EQ(flight_formations(0, 0, 100, g.str("xxxx")), 0);
  // A service past the list is the list's own report.
  EXPECT_EQ(kit::lm_stop(([] { flight_planes(4, 0, 100); })).module, kit::lm_module_text(0x4E9E));
  flight_close();

  // The list was closed first, or flight_open would keep it and never miss the file. The failed
  // open leaves the loaded flag at 0.
  std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lmc_file_name(kit::LMA_FLIGHT, 0)));
  EXPECT_TRUE(kit::lm_stop([] { flight_open(); }).asserted);
  EXPECT_EQ(ds_rd8(LM_FLIGHT_LOADED), 0);
}

TEST_F(LmFlightTypes, TrailingBytesAreReadAndGivenBack) {
  std::string f = kit::flight_file(kit::lma_flight_types());
  write_flights(2, f + std::string(40, '\x5A'));
  // The module must be chosen before the open, which takes both the flight file and the end day
  // from it.
  module_set_active(2);
  flight_open();
  EXPECT_EQ(flight_planes(kit::LMC_SERVICE_B, 1, kit::lmc_day(D_LATER)), 6);
  EXPECT_EQ(ds_rd16(LM_FLIGHT_END_DAY), kit::lmc_day(mc.end_dates[2]));
  flight_close();
}

}  // namespace

}  // namespace test_campaign_flight_types
