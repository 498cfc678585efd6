// The ship-area table on the kit's mini campaign: elements as the read
// callback builds them, the category draw, the convoy choice with its
// fallback through the categories, the keyed lookups' end day, and the
// stops.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "campaign/ship_areas.h"
#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ships.h"

namespace test_campaign_ship_areas {

namespace {

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

constexpr uint8_t UNTOUCHED = 0xEE;

class LmShipAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_ships(mc);
    mc.install(g);
    ship_open();
    lm_rng_seed(1);
    dest = g.str(std::string(3, static_cast<char>(UNTOUCHED)));
  }
  void TearDown() override { ship_close(); }
  static uint16_t day(uint8_t month0, uint8_t d, uint8_t year) { return kit::lmc_day({month0, d, year}); }
  std::array<uint8_t, 3> ids() const {
    return {ds_rd8(dest), ds_rd8(static_cast<uint16_t>(dest + 1)), ds_rd8(static_cast<uint16_t>(dest + 2))};
  }
  void clear_dest() const {
    for (uint16_t i = 0; i < 3; ++i) ds_wr8(static_cast<uint16_t>(dest + i), UNTOUCHED);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t dest = 0;
};

TEST_F(LmShipAreas, ElementsHoldAreaServiceAndSixDatedLists) {
  for (uint32_t fa : {FA_SHIP_READ_CB, FA_SHIP_FREE_CB}) EXPECT_NE(codeptr_lookup(codeptr_far(fa)), nullptr);
  EXPECT_EQ(ds_rd8(LM_SHIP_OPEN), 1);
  EXPECT_EQ(ship_count(), 2);
  EXPECT_EQ(ship_area(0), kit::LMC_AREA);
  EXPECT_EQ(ship_kind(0), kit::LMC_SERVICE_A);
  EXPECT_EQ(ship_area(1), kit::LMC_AREA + 1);
  EXPECT_EQ(ship_kind(1), kit::LMC_SERVICE_B);
  const far_ptr r = table_rec(ds_rd16(LM_SHIP_HANDLE), 0);
  ASSERT_NE(r, 0u);
  const int counts[6] = {2, 1, 1, 5, 2, 2};
  for (uint16_t k = 0; k < 6; ++k) EXPECT_EQ(list_count(far_add(r, SA_CLASS_WEIGHTS + 10u * k)), counts[k]) << k;
  // Class 0's second weights element: day, then 0, 0, 100.
  const far_ptr w = list_at(far_add(r, SA_CLASS_WEIGHTS), 1);
  EXPECT_EQ(far_rd16(w), day(0, 1, 43));
  EXPECT_EQ(far_rd8(far_add(w, 4)), 100);
  // Category 2's second convoy choice: day, ids 2, 2, 2, key 1.
  const far_ptr c = list_at(far_add(r, SA_CONVOYS + 20), 1);
  EXPECT_EQ(far_rd16(c), day(4, 15, 42));
  EXPECT_EQ(far_rd8(far_add(c, SAC_IDS)), 2);
  EXPECT_EQ(far_rd8(far_add(c, SAC_KEY)), 1);
  EXPECT_EQ(ds_rd16(LM_SHIP_END_DAY), kit::lmc_day(mc.end_dates[0]));
}

TEST_F(LmShipAreas, PickClassDrawsOnceOverTheWeightsInForce) {
  const struct {
    int8_t cls;
    uint16_t on;
    int16_t want;
  } cases[] = {
      {0, day(4, 10, 42), 0}, {0, day(0, 5, 43), 2}, {1, day(4, 10, 42), 1}, {2, day(11, 1, 42), 2},
  };
  for (const auto& k : cases) {
    const uint16_t before = rng_count();
    EXPECT_EQ(ship_pick_class(0, k.cls, k.on), k.want) << int{k.cls} << " " << k.on;
    EXPECT_EQ(rng_count(), before + 1);
  }
  const uint16_t before = rng_count();
  EXPECT_EQ(ship_pick_class(0, -1, day(4, 10, 42)), -1);
  EXPECT_EQ(ship_pick_class(0, -128, day(4, 10, 42)), -1);
  EXPECT_EQ(rng_count(), before);  // no draw for a negative class
}

// Side keys (mini campaign): 1 has category 0 from 1 June, 1 from 1 May, 2
// from 15 May; 3 has 0 only; 4 has 0 and 2; 5 has 0 and 1.
TEST_F(LmShipAreas, ConvoysFallBackThroughTheOtherCategoriesInOrder) {
  const uint16_t may10 = day(4, 10, 42), may20 = day(4, 20, 42), jun10 = day(5, 10, 42);
  const struct {
    int8_t category;
    uint8_t key;
    uint16_t on;
    int16_t want;
    std::array<uint8_t, 3> ids;
  } cases[] = {
      {0, 0, may10, 0, {0, 1, 2}},
      {0, 1, jun10, 0, {1, 1, 1}},
      {1, 1, may10, 1, {0, 0, 1}},
      {0, 1, may20, 2, {2, 2, 2}},  // after 0: 2 before 1
      {0, 1, may10, 1, {0, 0, 1}},  // 0 and 2 not yet in force
      {1, 4, may10, 2, {4, 4, 4}},  // after 1: 2 before 0
      {1, 3, may10, 0, {2, 1, 0}},  // after 1: 2, then 0
      {2, 5, may10, 1, {6, 6, 6}},  // after 2: 1 before 0
      {2, 1, may10, 1, {0, 0, 1}},
  };
  for (const auto& k : cases) {
    clear_dest();
    EXPECT_EQ(ship_convoys(0, k.category, k.key, k.on, dest), k.want)
        << int{k.category} << " key " << int{k.key} << " day " << k.on;
    EXPECT_EQ(ids(), k.ids) << int{k.category} << " key " << int{k.key};
  }
}

TEST_F(LmShipAreas, NoConvoyForTheSideTriesAllThreeAndLeavesTheDestination) {
  const std::array<uint8_t, 3> untouched = {UNTOUCHED, UNTOUCHED, UNTOUCHED};
  for (int8_t t = 0; t < 3; ++t) {
    EXPECT_EQ(ship_convoys(0, t, 2, day(5, 10, 42), dest), -1) << int{t};
    EXPECT_EQ(ids(), untouched);
  }
  // The tried marks are the routine's own copy.
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_SHIP_TRIED + i)), 0);
  // Categories outside 0-2 give -1 at once; an area with empty lists
  // has nothing for any side.
  EXPECT_EQ(ship_convoys(0, 3, 0, day(5, 10, 42), dest), -1);
  EXPECT_EQ(ship_convoys(0, -1, 0, day(5, 10, 42), dest), -1);
  EXPECT_EQ(ship_convoys(1, 0, 0, day(5, 10, 42), dest), -1);
  EXPECT_EQ(ids(), untouched);
  // The per-category lookups do not fall back.
  const far_ptr r = table_rec(ds_rd16(LM_SHIP_HANDLE), 0);
  EXPECT_EQ(ship_convoys_s1(r, 3, day(4, 10, 42), dest), 0);
  EXPECT_EQ(ids(), untouched);
  EXPECT_EQ(ship_convoys_s0(r, 3, day(4, 10, 42), dest), 1);
  EXPECT_EQ(ids(), (std::array<uint8_t, 3>{2, 1, 0}));
}

// The last element of a side is in force up to the active module's end
// day, which every ship_open reads again.
TEST_F(LmShipAreas, KeyedLookupsEndAtTheEndDayThatEveryOpenRefreshes) {
  const uint16_t end = kit::lmc_day(mc.end_dates[0]);
  EXPECT_EQ(ship_convoys(0, 0, 0, end, dest), 0);
  clear_dest();
  EXPECT_EQ(ship_convoys(0, 0, 0, static_cast<uint16_t>(end + 1), dest), -1);
  EXPECT_EQ(ids(), (std::array<uint8_t, 3>{UNTOUCHED, UNTOUCHED, UNTOUCHED}));

  const uint16_t h = ds_rd16(LM_SHIP_HANDLE);
  const uint16_t earlier = day(5, 1, 42);
  kit::write_lm_enddate_file(g, 0, earlier);
  ship_open();
  EXPECT_EQ(ds_rd16(LM_SHIP_HANDLE), h);  // loaded once
  EXPECT_EQ(ds_rd16(LM_SHIP_END_DAY), earlier);
  EXPECT_EQ(ship_convoys(0, 0, 0, earlier, dest), 0);
  EXPECT_EQ(ship_convoys(0, 0, 0, static_cast<uint16_t>(earlier + 1), dest), -1);
}

TEST_F(LmShipAreas, StopsWithTheirLines) {
  const struct {
    void (*f)();
    std::string want;
  } cases[] = {
      {[] { ship_area(5); }, not_ported("ship_area", 437)},
      {[] { ship_kind(-1); }, not_ported("ship_kind", 453)},
      {[] { ship_pick_class(7, 0, 0); }, not_ported("ship_pick_class", 470)},
      {[] { ship_pick_class(0, 3, 0); }, not_ported("ship_pick_class", 487)},
      {[] { ship_convoys(2, 0, 0, 0, 0x100); }, not_ported("ship_convoys", 509)},
  };
  for (const auto& k : cases) EXPECT_EQ(kit::lm_stop_text(k.f), k.want);
  // A day before a class's first weights: nothing to draw from.
  const std::string stop = kit::lm_stop_text([] { ship_pick_class(0, 1, day(3, 1, 42)); });
  EXPECT_NE(stop.find("no category weights of area 5, service " + std::to_string(kit::LMC_SERVICE_A) + " are in force on day"),
            std::string::npos)
      << stop;
  ship_close();
  EXPECT_EQ(ds_rd8(LM_SHIP_OPEN), 0);
  // A file that ends inside a list: the counted stream's report.
  const std::string whole = kit::ship_area_module_file(kit::lmsh_ship_areas());
  kit::write_lm_module(g.dir(), kit::LMSH_SHIP, kit::LMC_EXT, 0, whole.substr(0, whole.size() - 40));
  const kit::LmStop cut = kit::lm_stop([] { ship_open(); });
  EXPECT_TRUE(cut.asserted) << cut.fatal;
  EXPECT_EQ(cut.module, kit::lm_module_text(0x4E9C));
  EXPECT_EQ(cut.line, 32);
  ship_close();
  kit::remove_lm_module(g.dir(), kit::LMSH_SHIP, kit::LMC_EXT, 0);
  EXPECT_EQ(kit::lm_stop_text([] { ship_open(); }), not_ported("ship_open", 400));
}

}  // namespace

}  // namespace test_campaign_ship_areas
