// pick_base on the mini campaign's bases: a station's airfield shared by
// two flights, a station's carrier with its escorts (and the escort file's
// refusals), the area search with its any-values and its draw, the carrier
// search, and the search around a reference flight's base with its radii.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_mz.h"

namespace test_campaign_pick_base {

namespace {

using namespace kit::lmp;

constexpr uint16_t DAY = 150;  // after every dated entry of the kit's files
constexpr int16_t FIELD = 0, FLATTOP = 1;  // module 0's land station and carrier
constexpr int16_t HAWK = 0, KESTREL = 1;   // aircraft 0 and 1 of module 0
const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;  // sides 1 and 0

class PickBase : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_stations(mc);
    kit::add_aircraft(mc);
    kit::add_bases(mc);
    mc.install(g);
    station_open();
    air_open();
    ord_open();
    for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(at(LM_GEN_STATE, i), 0);
    ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
    ds_wr16(mm_header(MH_DAY), DAY);
    out = g.str(std::string(12, 'o'));
    set_pos(out, {111, 222, 333});
    lm_rng_seed(1);
    draws.clear();
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    wd_close();
    ord_close();
    air_close();
    station_close();
  }
  // Appends a flight of the service to the side; returns its slot.
  uint16_t flight(int side, int8_t service, int16_t type = HAWK) {
    const uint16_t count_at = static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side);
    const int16_t slot = i16(count_at);
    ds_wr16(count_at, static_cast<uint16_t>(slot + 1));
    const uint16_t f = mm_flight(side, slot);
    ds_wr8(at(f, FS_SERVICE), static_cast<uint8_t>(service));
    ds_wr16(at(f, FS_SQUADRON), 0xFFFF);
    ds_wr16(at(f, FS_TYPE), static_cast<uint16_t>(type));
    ds_wr8(at(f, FS_LOADOUT), 0x77);
    return f;
  }
  // Side 0's flight 0 based at a place at p, the centre of searches
  // made with reference side 0.
  void reference(const P3& p, int16_t type) {
    const uint16_t f = flight(0, B, type);
    set_pos(at(mm_place(0), PL_POS), p);
    ds_wr16(LM_PLACE_COUNT, 1);
    ds_wr16(at(f, FS_BASE), 0);
  }
  void write_search_land(const std::vector<kit::WpObject>& objects) {
    kit::WpFile f;
    f.objects = objects;
    kit::write_lm_file(g, kit::lmw_file_name(kit::LMB_SEARCH_LAND, kit::LMC_AREA), kit::worldpos_file(f));
  }
  void write_escorts(const kit::Bytes& b) { kit::write_lm_file(g, kit::lmb_escort_name(), b); }
  std::vector<int> classes(int g_) const {
    std::vector<int> v;
    const uint16_t sg = mm_ship_group(g_);
    for (int k = 0; k < i16(at(sg, SG_SHIPS)); ++k) v.push_back(ds_rd8(at(sg, static_cast<uint16_t>(SG_CLASSES + k))));
    return v;
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t out = 0;
};

// The station's airfield (kit_lm_worldpos' object 40 of side 1) becomes
// a place; a second flight at the same airfield shares it, and a place
// that stood there as a target becomes a base (byte 0 = 0).
TEST_F(PickBase, TwoFlightsAtOneAirfieldShareOnePlace) {
  const kit::WpPoint field = kit::lmw_land().objects[0].positions[0].points[0];
  const P3 at_field = {field.x, field.y, field.alt};
  const uint16_t f0 = flight(1, A);
  EXPECT_EQ(pick_base(1, FIELD, -1, out), out);
  EXPECT_EQ(pos(out), at_field);
  EXPECT_EQ(ds_rd8(at(f0, FS_BASE_SHIP)), 0);
  ASSERT_EQ(i16(LM_PLACE_COUNT), 1);
  const uint16_t pl = mm_place(0);
  EXPECT_EQ(ds_rd8(at(pl, PL_CLASS)), 0);
  EXPECT_EQ(ds_rd8(at(pl, PL_KIND)), 1);
  EXPECT_EQ(ds_rd8(at(pl, PL_SERVICE)), static_cast<uint8_t>(A));
  EXPECT_EQ(ds_rd8(at(pl, PL_FLAG)), 0);  // not the player's flight
  EXPECT_EQ(i16(at(pl, PL_OBJECT)), kit::LMS_PLACE);
  EXPECT_EQ(pos(at(pl, PL_POS)), at_field);
  EXPECT_EQ(i16(at(f0, FS_BASE)), 0);

  ds_wr8(at(pl, PL_CLASS), 2);
  const uint16_t f1 = flight(1, A);
  pick_base(1, FIELD, -1, out);
  EXPECT_EQ(i16(LM_PLACE_COUNT), 1);
  EXPECT_EQ(i16(at(f1, FS_BASE)), 0);
  EXPECT_EQ(ds_rd8(at(pl, PL_CLASS)), 0);
  EXPECT_TRUE(draws.empty());
}

// A station whose object is on the other side leaves out as it was, and
// that position is recorded.
TEST_F(PickBase, AStationOfTheOtherSideLeavesOutAsItWas) {
  flight(0, B);
  pick_base(0, FIELD, -1, out);
  EXPECT_EQ(pos(out), (P3{111, 222, 333}));
  EXPECT_EQ(pos(at(mm_place(0), PL_POS)), (P3{111, 222, 333}));
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_FLAG)), 1);  // the player's flight
}

// The player's carrier: a ship group of four with the escort file's
// classes of side 0, -1 standing for the carrier's kind, and one
// waypoint where the carrier is on the day.
TEST_F(PickBase, ThePlayersCarrierGetsTheEscortsOfItsSide) {
  const uint16_t f = flight(0, B);
  pick_base(0, FLATTOP, -1, out);
  const kit::WpPoint last = kit::lmw_carriers().objects[0].positions.back().points[0];
  const P3 carrier = {last.x, last.y, last.alt};
  EXPECT_EQ(pos(out), carrier);
  EXPECT_EQ(ds_rd8(at(f, FS_BASE_SHIP)), 1);
  EXPECT_EQ(i16(at(f, FS_BASE)), 0);
  ASSERT_EQ(i16(LM_SHIP_GROUP_COUNT), 1);
  EXPECT_EQ(i16(LM_PLACE_COUNT), 0);
  const uint16_t sg = mm_ship_group(0);
  EXPECT_EQ(ds_rd8(at(sg, SG_SERVICE)), static_cast<uint8_t>(B));
  EXPECT_EQ(ds_rd8(at(sg, SG_FORMATION)), 24);
  EXPECT_EQ(ds_rd8(at(sg, SG_CONVOY_B1)), 0);
  EXPECT_EQ(classes(0), (std::vector<int>{5, 3, 6, 3}));  // the carrier is kind 3
  ASSERT_EQ(i16(at(sg, SG_WAYPOINTS)), 1);
  EXPECT_EQ(pos(ds_rd16(at(sg, SG_WP_PTR))), carrier);
}

// The escort file: no record for the side gives the carrier's kind for
// all four (a mend: the four were undefined); more than six records, a
// short file and a missing one stop.
TEST_F(PickBase, EscortFileWithoutTheSideOrDamagedOrMissing) {
  write_escorts(kit::escort_file({{1, {7, 7, 7, 7}}}));
  flight(0, B);
  pick_base(0, FLATTOP, -1, out);
  EXPECT_EQ(classes(0), (std::vector<int>{3, 3, 3, 3}));

  const std::string name = std::string(kit::LMC_EXT) + "\\" + kit::lmb_escort_name();
  const std::vector<kit::EscortRec> seven(7, kit::EscortRec{0, {1, 2, 3, 4}});
  const std::vector<std::pair<kit::Bytes, std::string>> cases = {
      {kit::escort_file(seven), "pick_base: the escort file " + name + " holds 7 records (at most 6)"},
      {kit::escort_file({{0, {1, 2, 3, 4}}}, 2), "pick_base: the escort file " + name + " ends inside its record 1 of 2"},
      {kit::Bytes{1}, "pick_base: the escort file " + name + " ends before its record count"},
  };
  for (const auto& [bytes, message] : cases) {
    write_escorts(bytes);
    ds_wr16(LM_SHIP_GROUP_COUNT, 0);
    EXPECT_EQ(kit::lm_stop_text([&] { pick_base(0, FLATTOP, -1, out); }), message);
  }
  std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lmb_escort_name()));
  EXPECT_EQ(kit::lm_stop_text([&] { pick_base(0, FLATTOP, -1, out); }),
            "pick_base: assertion at line 1555 (the module name is not ported)");
}

// Without squadron or station the area's land file is searched: the
// side's airfields of kind 0 or 1, kind 99 counting as 0 and side 99
// matching; one of them drawn.
TEST_F(PickBase, AreaSearchCountsKindAndSide99AndDrawsAmongTheCandidates) {
  sd_rng_trace = record_draw;
  const uint16_t f = flight(0, B);
  pick_base(0, -1, -1, out);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].first, 2);  // objects 60 and 61; 62 is of kind 4, 63 of the other service
  const bool any = draws[0].second == 1;
  EXPECT_EQ(i16(at(mm_place(0), PL_OBJECT)), any ? kit::LMB_ANY : kit::LMB_OWN);
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_KIND)), any ? 0 : 1);
  EXPECT_EQ(pos(out), (any ? P3{kit::LMB_ANY_X, 0, 0} : P3{0, 0, 100}));
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_FLAG)), 1);
  EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), 0x77);  // no reference: no new loadout
}

// No airfield for the service: the first carrier of the service whose
// side matches; an enemy carrier is one ship of its kind with the object id.
TEST_F(PickBase, NoAirfieldTakesTheCarrier) {
  write_search_land({kit::lmb_object(90, 0, 0, 1, 0, B)});
  sd_rng_trace = record_draw;
  const uint16_t f = flight(1, A);
  pick_base(1, -1, -1, out);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(pos(out), (P3{9000000, 0, 0}));
  EXPECT_EQ(ds_rd8(at(f, FS_BASE_SHIP)), 1);
  ASSERT_EQ(i16(LM_SHIP_GROUP_COUNT), 1);
  EXPECT_EQ(classes(0), std::vector<int>{kit::LMB_CARRIER_KIND});
  EXPECT_EQ(i16(at(mm_ship_group(0), SG_OBJECT)), kit::LMB_ENEMY_CARRIER);

  // Nothing at all for the service and no reference: the database stops
  // on the missing object.
  kit::WpFile none;
  kit::write_lm_file(g, kit::lmw_file_name(kit::LMB_SEARCH_CARRIER, kit::LMC_AREA), kit::worldpos_file(none));
  flight(1, A);
  EXPECT_EQ(kit::lm_stop_text([&] { pick_base(1, -1, -1, out); }),
            "wd_position: assertion at line 604 (the module name is not ported)");
}

// Around a reference flight's base: positions closer than the larger
// radius count; one candidate is taken without a draw; nothing found
// leaves x = -1 and records nothing.
TEST_F(PickBase, ReferenceSearchWithinTheRadii) {
  // Hawk: range 300, extension 450: radii 2,535,360 and 6,338,400.
  reference({0, 0, 0}, HAWK);
  sd_rng_trace = record_draw;
  const uint16_t f = flight(1, A);
  pick_base(1, -1, 0, out);
  EXPECT_TRUE(draws.empty());  // object 61 alone; 63 lies 7,000,000 away
  EXPECT_EQ(pos(out), (P3{kit::LMB_ANY_X, 0, 0}));
  EXPECT_EQ(i16(at(f, FS_BASE)), 1);
  EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), 0x77);  // within the plain radius

  // Kestrel: range 200 and a negative extension: the plain radius
  // 1,690,240 is the larger; nothing lies within it.
  ds_wr16(at(mm_flight(0, 0), FS_TYPE), KESTREL);
  ds_wr16(LM_FLIGHT_COUNTS + 2, 0);
  flight(1, A);
  set_pos(out, {5, 6, 7});
  pick_base(1, -1, 0, out);
  EXPECT_EQ(pos(out), (P3{-1, 6, 7}));
  EXPECT_EQ(i16(LM_PLACE_COUNT), 2);
  EXPECT_EQ(i16(LM_SHIP_GROUP_COUNT), 0);
}

// A base beyond the plain radius (but within the extended one) gets the
// loadout choice's long-range loadout.
TEST_F(PickBase, BeyondThePlainRadiusANewLoadout) {
  write_search_land({kit::lmb_object(91, 4000000, 0, 0, 1, A)});
  ds_wr8(mm_header(MH_TYPE), 1);
  reference({0, 0, 0}, HAWK);
  const uint16_t f = flight(1, A);
  lm_rng_seed(7);
  const int16_t expected = ord_pick(1, HAWK, 1, 1);
  lm_rng_seed(7);
  pick_base(1, -1, 0, out);
  EXPECT_EQ(pos(out), (P3{4000000, 0, 0}));
  EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), static_cast<uint8_t>(expected));
}

TEST_F(PickBase, StopsWhileTheWorldFilesExtensionIsUnknown) {
  pb_world_ext = 0;
  flight(1, A);
  EXPECT_EQ(kit::lm_stop_text([&] { pick_base(1, FIELD, -1, out); }),
            "pick_base: the extension of the world-position files is not ported");
  kit::plant_lm_base_file_names();
}

}  // namespace

}  // namespace test_campaign_pick_base
