// Aircraft types and pick lists on the kit's mini campaign: the accessors
// and their stops, the refusal of a table larger than the pick lists can
// count, and the pick lists' filters (mask 0, service, side, class, drop
// tanks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "campaign/value_io.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_stations.h"

namespace test_campaign_aircraft {

namespace {

std::string at_line(int line) { return kit::lm_module_text(0x4E9F) + ":" + std::to_string(line); }

class LmAircraft : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_aircraft(mc);
    mc.install(g);
  }
  // The ids of a slot as stored.
  static std::vector<int16_t> slot_ids(int slot) {
    const auto at = static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES * slot);
    std::vector<int16_t> v;
    const uint16_t n = ds_rd16(static_cast<uint16_t>(at + ACL_COUNT));
    for (uint16_t i = 0; i < n && i < ACL_MAX_IDS; ++i)
      v.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + ACL_IDS + 2 * i))));
    return v;
  }
  // Replaces the mini campaign's aircraft types by one module-0 file.
  void only_module0(const std::vector<kit::AircraftEntry>& as) const {
    kit::remove_lm_module(g.dir(), kit::LMA_AIR, kit::LMC_EXT, 2);
    kit::write_lm_module(g.dir(), kit::LMA_AIR, kit::LMC_EXT, 0, kit::aircraft_module_file(as));
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::array<std::vector<kit::AircraftEntry>, 9> ac = kit::lma_aircraft();
};

constexpr int16_t OSPREY = kit::LMA_MODULE2_FIRST_ID;  // module 2's one type
constexpr int16_t GAP = 2;                             // module 1 is not installed

TEST_F(LmAircraft, AccessorsReadTheRecords) {
  air_open();
  EXPECT_EQ(ds_rd8(LM_AIR_LOADED), 1);
  EXPECT_EQ(ac_count(), 2 + 15 + 15);  // module 0's two ids, then blocks of 15 for modules 1 and 2
  EXPECT_EQ(ac_exists(0), 1);
  EXPECT_EQ(ac_exists(GAP), 0);
  EXPECT_EQ(ac_exists(OSPREY), 1);
  EXPECT_EQ(ac_exists(OSPREY + 1), 0);

  const struct {
    int16_t id;
    const kit::AircraftEntry& a;
  } cases[] = {{0, ac[0][0]}, {1, ac[0][1]}, {OSPREY, ac[2][0]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.name);
    EXPECT_EQ(kit::far_cstr(ac_name(c.id)), c.a.name);
    EXPECT_EQ(kit::far_cstr(ac_plural(c.id)), c.a.plural);
    EXPECT_EQ(ac_class(c.id), c.a.cls);
    EXPECT_EQ(ac_selfid(c.id), c.a.selfid);
    EXPECT_EQ(ac_alt_band(c.id), c.a.alt_band);
    EXPECT_EQ(ac_multiseat(c.id), c.a.multiseat);
    EXPECT_EQ(ac_b0b(c.id), c.a.b0b);
    EXPECT_EQ(ac_date(c.id), kit::lmc_day(c.a.date));
    EXPECT_EQ(ac_range(c.id), c.a.range);
    EXPECT_EQ(ac_range_ext(c.id), c.a.range_ext);
  }
  EXPECT_EQ(ac_cruise_alt(0), 10000);
  EXPECT_EQ(ac_cruise_alt(1), -12);
  EXPECT_EQ(ac_cruise_alt(OSPREY), 4);  // 40000001h x 4 keeps the low 32 bits

  EXPECT_EQ(ac_has_service(0, kit::LMC_SERVICE_A), 1);
  EXPECT_EQ(ac_has_service(0, kit::LMC_SERVICE_B), 0);
  EXPECT_EQ(ac_has_service(OSPREY, kit::LMC_SERVICE_B), 1);
  // Service 1 fights on side 1, service 3 on side 0; both services: the
  // first one (1) counts.
  EXPECT_EQ(ac_side(0), 1);
  EXPECT_EQ(ac_side(1), 0);
  EXPECT_EQ(ac_side(OSPREY), 1);

  air_open();  // once loaded, nothing is read again
  air_close();
  EXPECT_EQ(ds_rd8(LM_AIR_LOADED), 0);
}

TEST_F(LmAircraft, MissingRecordsStopWithTheirLines) {
  air_open();
  const struct {
    const char* routine;
    std::function<void()> call;
    int line;
  } cases[] = {
      {"ac_name", [] { ac_name(GAP); }, 124},
      {"ac_plural", [] { ac_plural(GAP); }, 124},
      {"ac_has_service", [] { ac_has_service(GAP, 1); }, 152},
      {"ac_side", [] { ac_side(GAP); }, 173},
      {"ac_class", [] { ac_class(GAP); }, 196},
      {"ac_selfid", [] { ac_selfid(GAP); }, 212},
      {"ac_date", [] { ac_date(GAP); }, 228},
      {"ac_alt_band", [] { ac_alt_band(GAP); }, 244},
      {"ac_multiseat", [] { ac_multiseat(GAP); }, 260},
      {"ac_b0b", [] { ac_b0b(GAP); }, 276},
      {"ac_range", [] { ac_range(GAP); }, 292},
      {"ac_range_ext", [] { ac_range_ext(GAP); }, 308},
      {"ac_cruise_alt", [] { ac_cruise_alt(-1); }, 324},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::lm_stop_text(c.call), at_line(c.line)) << c.routine;
}

TEST_F(LmAircraft, OpenStopsWithoutATableAndRefusesMoreIdsThanTheListsCount) {
  kit::remove_lm_module(g.dir(), kit::LMA_AIR, kit::LMC_EXT, 0);
  kit::remove_lm_module(g.dir(), kit::LMA_AIR, kit::LMC_EXT, 2);
  EXPECT_EQ(kit::lm_stop_text([] { air_open(); }), at_line(77));

  only_module0(kit::lma_plain_aircraft(129));
  const std::string stop = kit::lm_stop_text([] { air_open(); });
  EXPECT_NE(stop.find("KAC0.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("129 ids (at most 128)"), std::string::npos) << stop;
  EXPECT_EQ(ds_rd8(LM_AIR_LOADED), 0);
  for (int16_t h = 1; h <= RT_HANDLES; ++h) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rt_desc(static_cast<uint16_t>(h)) + RT_DATA)), 0u) << h;

  only_module0(kit::lma_plain_aircraft(128));
  air_open();
  EXPECT_EQ(ac_count(), 128);
  acl_build(kit::LMC_SERVICE_A, 0xFE, 0, 0);  // every type: any service, every class bit
  EXPECT_EQ(acl_count(), 128);
  EXPECT_EQ(acl_id(127), 127);
}

TEST_F(LmAircraft, PickListFilters) {
  air_open();
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  const uint8_t all_classes = kit::LMA_ALL_CLASSES, class1 = kit::lma_class_bit(1);
  std::vector<int16_t> every;
  for (int16_t i = 0; i < ac_count(); ++i) every.push_back(i);
  const struct {
    int8_t service;
    uint8_t mask;
    std::vector<int16_t> ids;
  } cases[] = {
      {a, 0, every},  // every id, records or not
      {a, ACL_OWN_SERVICE | all_classes, {0, OSPREY}},
      {b, ACL_OWN_SERVICE | all_classes, {1, OSPREY}},
      {a, all_classes, {0, OSPREY}},  // side 1: the Osprey's first service is A's
      {b, all_classes, {1}},
      {b, ACL_ANY_SERVICE | all_classes, {0, 1, OSPREY}},
      {a, static_cast<uint8_t>(ACL_ANY_SERVICE | ACL_OWN_SERVICE | class1), {1}},  // any service wins over own
      {a, ACL_ANY_SERVICE, {}},                              // no class bit in the mask
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "service " << int{c.service} << " mask " << int{c.mask});
    acl_build(c.service, c.mask, 1, 0);
    EXPECT_EQ(slot_ids(1), c.ids);
    EXPECT_EQ(ds_rd16(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE), static_cast<uint16_t>(c.service));
    EXPECT_EQ(ds_rd8(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_MASK), c.mask);
  }
  EXPECT_EQ(ds_rd8(LM_ACL_CURRENT), 1);
}

TEST_F(LmAircraft, ATypeWithoutAServiceBitIsOnSideZero) {
  std::vector<kit::AircraftEntry> as = kit::lma_plain_aircraft(3);
  as[1].services = 0x1000;  // a bit of no service 0-10
  as[2].services = kit::lma_service_bit(kit::LMC_SERVICE_A);
  only_module0(as);
  air_open();
  EXPECT_EQ(ac_side(0), 0);
  EXPECT_EQ(ac_side(1), 0);
  EXPECT_EQ(ac_side(2), 1);
  acl_build(kit::LMC_SERVICE_B, kit::LMA_ALL_CLASSES, 0, 0);  // service B fights on side 0
  EXPECT_EQ(slot_ids(0), (std::vector<int16_t>{0, 1}));
  acl_build(-1, kit::LMA_ALL_CLASSES, 0, 0);  // a negative service: side 1, stored sign-extended
  EXPECT_EQ(slot_ids(0), (std::vector<int16_t>{2}));
  EXPECT_EQ(ds_rd16(LM_ACL_SLOTS + ACL_SERVICE), 0xFFFF);
}

TEST_F(LmAircraft, DropTankFilterKeepsTypesWithADropTankLoadout) {
  kit::add_stations(mc);
  mc.install(g);
  only_module0(kit::lma_plain_aircraft(3, 0, kit::lma_service_bit(kit::LMC_SERVICE_A)));
  std::vector<kit::OrdEntry> ord(3);
  ord[0].loadouts[2] = {{1, ORD_CODE_DROPTANK}};
  ord[1].loadouts[0] = {{2, 5}};
  ord[2].loadouts[9] = {{2, 5}, {1, ORD_CODE_DROPTANK}};
  kit::write_lm_module(g.dir(), kit::LMS_ORD, kit::LMC_EXT, 0, kit::ord_module_file(ord));
  ord_open();
  air_open();
  acl_build(kit::LMC_SERVICE_A, ACL_OWN_SERVICE | kit::LMA_ALL_CLASSES, 2, 1);
  EXPECT_EQ(slot_ids(2), (std::vector<int16_t>{0, 2}));
  EXPECT_EQ(ds_rd8(LM_ACL_DROPTANK), 1);
  acl_build(kit::LMC_SERVICE_A, ACL_OWN_SERVICE | kit::LMA_ALL_CLASSES, 2, 0);
  EXPECT_EQ(slot_ids(2), (std::vector<int16_t>{0, 1, 2}));
  acl_build(kit::LMC_SERVICE_A, 0, 2, 1);  // mask 0 reads no record, so no filter
  EXPECT_EQ(slot_ids(2), (std::vector<int16_t>{0, 1, 2}));
}

TEST_F(LmAircraft, SelectedListGivesCountIdsAndNamesInTheRing) {
  air_open();
  acl_build(kit::LMC_SERVICE_A, ACL_OWN_SERVICE | kit::LMA_ALL_CLASSES, 1, 0);  // {0, Osprey}
  acl_build(kit::LMC_SERVICE_A, 0, 0, 0);                       // every id; slot 0 current
  EXPECT_EQ(acl_count(), ac_count());
  acl_select(1, 0);
  EXPECT_EQ(acl_count(), 2);
  EXPECT_EQ(acl_id(1), OSPREY);
  const far_ptr one = acl_name(1);
  EXPECT_EQ(far_seg(one), cur_dgroup);
  EXPECT_GE(far_off(one), LM_STR_RING);
  EXPECT_LT(far_off(one), LM_STR_RING_END);
  EXPECT_EQ(kit::far_cstr(one), "Osprey");
  acl_select(1, 1);
  EXPECT_EQ(kit::far_cstr(acl_name(0)), "Hawks");
  EXPECT_EQ(kit::far_cstr(one), "Osprey");  // the ring keeps the earlier copy
  acl_select(0, 0);
  EXPECT_EQ(kit::lm_stop_text([] { acl_name(GAP); }), at_line(124));
}

}  // namespace

}  // namespace test_campaign_aircraft
