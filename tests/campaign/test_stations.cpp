// The station table on the kit's mini campaign (module 0 and module 2,
// with module 1's id block a gap between them): carrier against land in
// station_find, the accessors and their stops, and the station names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/stations.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_stations.h"

namespace test_campaign_stations {

namespace {

class LmStations : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_stations(mc);
    mc.install(g);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::array<std::vector<kit::StationEntry>, 9> st = kit::lms_stations();
  // Module 2's first id: module 0's three stations, then module 1's block of 100.
  static constexpr int16_t ID_M2 = 3 + 100;
};

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

TEST_F(LmStations, FindTellsCarrierFromLandWhicheverComesFirst) {
  station_open();
  EXPECT_EQ(lm_station_count(), ID_M2 + 100);
  const uint8_t a = kit::LMC_AREA;
  EXPECT_EQ(station_find(kit::LMS_PLACE, a, 0), 0);
  EXPECT_EQ(station_find(kit::LMS_PLACE, a, 1), 1);
  EXPECT_EQ(station_find(kit::LMS_PLACE, a + 1, 0), -1);  // same place, other area
  EXPECT_EQ(station_find(42, a + 1, 0), ID_M2);           // past module 1's gap
  EXPECT_EQ(station_find(42, a + 1, 1), -1);
  station_close();

  // The carrier first: wanting land still skips it.
  kit::write_lm_module(g.dir(), kit::LMS_STATION, kit::LMC_EXT, 0,
                       kit::station_module_file({{a, 7, 1, ""}, {a, 7, 0, ""}}));
  kit::remove_lm_module(g.dir(), kit::LMS_STATION, kit::LMC_EXT, 2);
  station_open();
  EXPECT_EQ(lm_station_count(), 2);
  EXPECT_EQ(station_find(7, a, 0), 1);
  EXPECT_EQ(station_find(7, a, 1), 0);
  EXPECT_EQ(station_count_area(a), 2);
  EXPECT_EQ(station_count_area(a + 1), 0);
}

TEST_F(LmStations, AccessorsReadTheRecordAndStopOnAMissingOne) {
  station_open();
  station_open();  // once only: the same handle
  const uint16_t h = ds_rd16(LM_STATION_HANDLE);
  station_open();
  EXPECT_EQ(ds_rd16(LM_STATION_HANDLE), h);
  const struct {
    int16_t id;
    const kit::StationEntry& s;
  } cases[] = {{0, st[0][0]}, {1, st[0][1]}, {2, st[0][2]}, {ID_M2, st[2][0]}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const uint16_t id_out = g.str("xx"), area_out = g.str("yy");
    EXPECT_EQ(station_get(k.id, id_out, area_out), k.s.place);
    EXPECT_EQ(ds_rd16(id_out), k.s.place);
    EXPECT_EQ(ds_rd16(area_out), k.s.area);
    EXPECT_EQ(station_area(k.id), k.s.area);
    EXPECT_EQ(station_in_area(k.id, static_cast<uint8_t>(k.s.area)), 1);
    EXPECT_EQ(station_in_area(k.id, static_cast<uint8_t>(k.s.area + 1)), 0);
    EXPECT_EQ(station_is_carrier(k.id), k.s.carrier);
  }
  // A gap in the id space has no record: a clear stop, no read through null.
  EXPECT_EQ(kit::lm_stop_text([] { station_area(50); }), "station_area: station 50 has no record");
  EXPECT_EQ(kit::lm_stop_text([] { station_is_carrier(-1); }), "station_is_carrier: station -1 has no record");
  EXPECT_EQ(kit::lm_stop_text([] { station_in_area(50, 5); }), "station_in_area: station 50 has no record");
  EXPECT_EQ(kit::lm_stop_text([] { station_get(50, 0x100, 0x102); }), "station_get: station 50 has no record");
  EXPECT_EQ(kit::lm_stop_text([] { station_count_area(5); }), not_ported("station_count_area", 104));
  station_close();
  EXPECT_EQ(ds_rd8(LM_STATION_OPEN), 0);
}

TEST_F(LmStations, NoStationFileStops) {
  for (int k : {0, 2}) kit::remove_lm_module(g.dir(), kit::LMS_STATION, kit::LMC_EXT, k);
  EXPECT_EQ(kit::lm_stop_text([] { station_open(); }), not_ported("station_open", 62));
}

TEST_F(LmStations, NamesFollowTheIdsOfTheTable) {
  EXPECT_EQ(kit::lm_stop_text([] { station_name(0); }), not_ported("station_name", 273));
  stattxt_open();
  EXPECT_EQ(kit::lm_stop_text([] { stattxt_open(); }), not_ported("stattxt_open", 260));
  EXPECT_EQ(kit::far_cstr(station_name(0)), st[0][0].name);
  EXPECT_EQ(kit::far_cstr(station_name(2)), st[0][2].name);
  EXPECT_EQ(kit::far_cstr(station_name(ID_M2)), st[2][0].name);
  stattxt_close();
  EXPECT_EQ(ds_rd32(LM_STATION_NAMES), 0u);
  stattxt_open();  // opens again after the close
  EXPECT_EQ(kit::far_cstr(station_name(1)), st[0][1].name);
}

}  // namespace

}  // namespace test_campaign_stations
