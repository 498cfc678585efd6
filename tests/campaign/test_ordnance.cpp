// The ordnance table on the kit's mini campaign: the elements as the read
// callback builds them, the accessors and their stops, lists too long for
// the callers' buffers, the ordnance names, and the loadout choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/stations.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_stations.h"

namespace test_campaign_ordnance {

namespace {

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

class LmOrdnance : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_stations(mc);
    mc.install(g);
  }
  std::vector<int16_t> words(uint16_t at, int n) const {
    std::vector<int16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + 2 * i))));
    return v;
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::vector<kit::OrdEntry> ord = kit::lms_ordnance();
};

TEST_F(LmOrdnance, CallbacksAreRegistered) {
  EXPECT_NE(codeptr_lookup(codeptr_far(FA_ORD_READ_CB)), nullptr);
  EXPECT_NE(codeptr_lookup(codeptr_far(FA_ORD_FREE_CB)), nullptr);
}

TEST_F(LmOrdnance, ElementsHoldGunsAndLoadoutsAsStored) {
  ord_open();
  EXPECT_EQ(ord_count_ids(), 2);
  const far_ptr e = table_rec(ds_rd16(LM_ORD_HANDLE), 0);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(far_rd16(e), ord[0].first);
  for (int16_t k = 1; k <= 10; ++k) EXPECT_EQ(ord_n(0, k), static_cast<int16_t>(ord[0].loadouts[static_cast<size_t>(k - 1)].size())) << k;
  EXPECT_EQ(ord_n(0, 0), 2);

  const uint16_t q = g.str(std::string(10, 'q')), c = g.str(std::string(10, 'c')), r = g.str(std::string(10, 'r'));
  ord_items(0, 8, q, c);
  EXPECT_EQ(words(q, 2), (std::vector<int16_t>{2, 1}));
  EXPECT_EQ(words(c, 2), (std::vector<int16_t>{5, 0}));
  ord_items(0, 0, q, c);  // the guns: quantity and code, not the rounds
  EXPECT_EQ(words(q, 2), (std::vector<int16_t>{4, 2}));
  EXPECT_EQ(words(c, 2), (std::vector<int16_t>{30, 31}));
  ord_items(0, 3, q, c);  // an empty loadout copies nothing
  EXPECT_EQ(words(q, 1), (std::vector<int16_t>{4}));
  EXPECT_EQ(ord_gun_rounds(0, r), 2);
  EXPECT_EQ(words(r, 2), (std::vector<int16_t>{300, 150}));

  EXPECT_EQ(ord_has_droptank(0, 8), 1);
  EXPECT_EQ(ord_has_droptank(0, 1), 0);
  EXPECT_EQ(ord_has_droptank(0, 3), 0);
  EXPECT_EQ(ord_any_droptank(0), 1);
  EXPECT_EQ(ord_any_droptank(1), 0);
  ord_close();
  EXPECT_EQ(ds_rd8(LM_ORD_OPEN), 0);
}

TEST_F(LmOrdnance, MissingRecordsAndNoFileStopWithTheirLines) {
  ord_open();
  const struct {
    void (*f)();
    std::string want;
  } cases[] = {
      {[] { ord_n(5, 0); }, not_ported("ord_n", 148)},
      {[] { ord_items(5, 1, 0x100, 0x10A); }, not_ported("ord_items", 168)},
      {[] { ord_gun_rounds(-1, 0x100); }, not_ported("ord_gun_rounds", 192)},
      {[] { ord_has_droptank(5, 1); }, not_ported("ord_has_droptank", 148)},
      {[] { ord_any_droptank(5); }, not_ported("ord_any_droptank", 148)},
      {[] { ord_pick(0, 5, 0, 0); }, not_ported("ord_pick", 148)},
  };
  for (const auto& k : cases) EXPECT_EQ(kit::lm_stop_text(k.f), k.want);
  ord_close();
  kit::remove_lm_module(g.dir(), kit::LMS_ORD, kit::LMC_EXT, 0);
  EXPECT_EQ(kit::lm_stop_text([] { ord_open(); }), not_ported("ord_open", 106));
}

// The callers copy a list into five-entry buffers: six is refused with the
// file's name; five loads.
TEST_F(LmOrdnance, ListsOverFiveEntriesAreRefusedNamingTheFile) {
  const auto write = [&](const std::string& second) {
    kit::LmModuleFile f;
    f.count = 2;
    f.records = kit::ord_element_bytes(ord[0]) + second;
    kit::write_lm_module(g.dir(), kit::LMS_ORD, kit::LMC_EXT, 0, f.bytes());
  };
  kit::OrdEntry five, six_items, six_guns;
  five.loadouts[2] = std::vector<kit::OrdItem>(5, {1, 9});
  six_items.loadouts[2] = std::vector<kit::OrdItem>(6, {1, 9});
  six_guns.guns = std::vector<kit::OrdGun>(6, {1, 30, 100});
  write(kit::ord_element_bytes(five));
  ord_open();
  EXPECT_EQ(ord_n(1, 3), 5);
  ord_close();

  write(kit::ord_element_bytes(six_items));
  std::string stop = kit::lm_stop_text([] { ord_open(); });
  EXPECT_NE(stop.find("KORD0.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("aircraft type 1 lists 6 items in loadout 3 (at most 5)"), std::string::npos) << stop;
  write(kit::ord_element_bytes(six_guns));
  stop = kit::lm_stop_text([] { ord_open(); });
  EXPECT_NE(stop.find("aircraft type 1 lists 6 guns (at most 5)"), std::string::npos) << stop;
  EXPECT_EQ(ds_rd8(LM_ORD_OPEN), 0);
  // A negative count, its entries beyond the file: the counted stream's report.
  write(kit::ord_element_bytes(five, 5, 0xFFFF));
  const kit::LmStop s = kit::lm_stop([] { ord_open(); });
  EXPECT_TRUE(s.asserted) << s.fatal;
  EXPECT_EQ(s.module, kit::lm_module_text(0x4E9C));
  EXPECT_EQ(s.line, 32);
}

TEST_F(LmOrdnance, NamesGiveSingularAndPlural) {
  EXPECT_EQ(kit::lm_stop_text([] { ordtxt_name(0); }), not_ported("ordtxt_name", 435));
  EXPECT_EQ(kit::lm_stop_text([] { ordtxt_plural(0); }), not_ported("ordtxt_plural", 447));
  ordtxt_open();
  EXPECT_EQ(kit::lm_stop_text([] { ordtxt_open(); }), not_ported("ordtxt_open", 414));
  const auto names = kit::lms_ordnance_names();
  for (int16_t i = 0; i < static_cast<int16_t>(names.size()); ++i) {
    EXPECT_EQ(kit::far_cstr(ordtxt_name(i)), names[static_cast<size_t>(i)].first);
    EXPECT_EQ(kit::far_cstr(ordtxt_plural(i)), names[static_cast<size_t>(i)].second);
  }
  EXPECT_EQ(ordtxt_name(-1), 0u);
  ordtxt_close();
  EXPECT_EQ(ds_rd16(LM_ORDTXT_HANDLE), 0);
}

// ---- The loadout choice ---------------------------------------------------------
// Aircraft 0 (class 0): loadout 1 bombs, 2 available without items, 8 bombs
// and a drop tank. Aircraft 1 (class 1): loadouts 1 and 8 without a tank.
class LmOrdPick : public LmOrdnance {
 protected:
  void SetUp() override {
    LmOrdnance::SetUp();
    ord_open();
    kit::load_lm_aircraft_classes(g, {0, 1});
    kit::plant_lm_flight_target_kinds(0, 0);
    lm_rng_seed(1);
  }
  // Loadout numbers of class c, variant v, choices 0-2 (word = number - 1).
  static void loadouts(int c, int v, int l0, int l1, int l2) {
    kit::plant_lm_ord_loadout(c, v, 0, static_cast<uint16_t>(l0 - 1));
    kit::plant_lm_ord_loadout(c, v, 1, static_cast<uint16_t>(l1 - 1));
    kit::plant_lm_ord_loadout(c, v, 2, static_cast<uint16_t>(l2 - 1));
  }
};

TEST_F(LmOrdPick, VariantByteAndTargetKindsChooseTheRow) {
  kit::plant_lm_ord_weights(100, 0, 0);  // choice 0
  loadouts(0, 0, 1, 3, 3);
  loadouts(0, 1, 2, 3, 3);
  loadouts(0, 2, 8, 3, 3);
  const struct {
    uint8_t byte;
    int8_t kind1, kind2;
    int16_t want;
  } cases[] = {
      {0, 0, 0, 1}, {3, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 8},
      {4, 0, 1, 8}, {4, 1, 0, 2},  // side 2's first flight
      {5, 1, 0, 8}, {5, 0, 1, 2},  // side 1's first flight
  };
  for (const auto& k : cases) {
    kit::plant_lm_ord_variant(6, 1, k.byte);
    kit::plant_lm_flight_target_kinds(k.kind1, k.kind2);
    EXPECT_EQ(ord_pick(6, 0, 0, 1), k.want) << int{k.byte} << " " << int{k.kind1} << int{k.kind2};
  }
}

TEST_F(LmOrdPick, LongRangeTakesTheDropTankLoadout) {
  kit::plant_lm_ord_weights(100, 0, 0);
  loadouts(0, 0, 1, 3, 3);
  const uint16_t before = rng_count();
  EXPECT_EQ(ord_pick(0, 0, 0, 0), 1);
  EXPECT_EQ(ord_pick(0, 0, 1, 0), 8);
  EXPECT_EQ(rng_count(), before + 2);  // one draw per choice
  loadouts(0, 0, 2, 3, 3);             // usable by its code -2 alone
  EXPECT_EQ(ord_pick(0, 0, 0, 0), 2);
}

// Aircraft 1 has no drop tank: every choice is tried (from choice 1: 1, 2,
// then 0) and the last number computed is the answer, the long-range one
// of choice 0.
TEST_F(LmOrdPick, LongRangeWithoutDropTankTriesAllThreeAndReturnsTheLast) {
  kit::plant_lm_ord_weights(0, 100, 0);
  loadouts(1, 0, 1, 5, 6);
  EXPECT_EQ(ord_pick(0, 1, 1, 0), 8);
  // Without long range: loadouts 5 and 6 are empty and the buffers still
  // clear, so 1 (choice 0, tried last) is the first usable one.
  EXPECT_EQ(ord_pick(0, 1, 0, 0), 1);
}

// From choice 0 the order is 0, 2, 1. Loadout 6 is empty: the buffers keep
// choice 0's bombs, so it counts as usable and its long-range number 10 is
// computed; then 5 likewise gives 9, the answer. Buffers cleared before
// each attempt would make 5 unusable and the answer 5.
TEST_F(LmOrdPick, AnEmptyLoadoutKeepsThePreviousAttemptsBuffers) {
  kit::plant_lm_ord_weights(100, 0, 0);
  loadouts(1, 0, 1, 5, 6);
  EXPECT_EQ(ord_pick(0, 1, 1, 0), 9);
}

}  // namespace

}  // namespace test_campaign_ordnance
