// The flight map: the projection (toward zero, 32-bit products), the
// symbol list's order and kinds by the player's side, the waypoints (one
// less for a squadron duel, ready-made texts between the first two '|'),
// the release, the popup's four heights and bottom clamp, and the skip
// keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "core/mem.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_flight_plans.h"
#include "shell/fltmap.h"
#include "shell/menu.h"

namespace test_shell_fltmap {

namespace {

TEST(FlightMapProjection, TruncatesTowardZeroAndWrapsTheProduct) {
  const struct {
    int32_t x, y;
    fm_point want;
  } cases[] = {
      {0, 0, {99, 89}},
      {172409, 172409, {100, 88}},     // 147 x 172,409 just passes 25,344,000
      {172408, -172408, {99, 89}},     // just short of it: 0 either way
      {-172409, -172409, {98, 90}},    // toward zero, not down
      {30000000, 0, {103, 89}},        // 4,410,000,000 wraps to 115,032,704
      {-1000000, 2000000, {94, 78}},
  };
  for (const auto& c : cases) EXPECT_EQ(fm_project(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(FlightMapPopup, FourHeightsAndTheBottomClamp) {
  EXPECT_EQ(fm_popup_height(20, 0, 0), 30);  // text only
  EXPECT_EQ(fm_popup_height(20, 0, 5), 29);  // height, no distance
  EXPECT_EQ(fm_popup_height(20, 7, 0), 43);  // distance
  EXPECT_EQ(fm_popup_height(20, 7, 5), 52);  // both
  EXPECT_EQ(fm_popup_top(30), 98);
  EXPECT_EQ(fm_popup_top(99), 98);   // ends at 197
  EXPECT_EQ(fm_popup_top(100), 97);  // moved up
  EXPECT_EQ(fm_popup_top(150), 47);
}

TEST(FlightMapSkip, EnterSpaceEscAndNothingElse) {
  kit::LmGame g;
  ds_wr8(LM_JOY_ON, 0);
  ds_wr8(LM_MOUSE_ON, 0);
  const struct {
    uint8_t scan;
    bool skip, esc;
  } cases[] = {{0, false, false}, {SCAN_ENTER, true, false}, {SCAN_SPACE, true, false}, {SCAN_ESC, true, true},
               {SCAN_TAB, false, false}};
  for (const auto& c : cases) {
    ds_wr8(LM_FM_ESC, 0);
    ds_wr8(LM_KEY_SCAN, c.scan);
    EXPECT_EQ(fm_poll_skip(), c.skip) << int{c.scan};
    EXPECT_EQ(ds_rd8(LM_FM_ESC), c.esc ? 1 : 0) << int{c.scan};
  }
}

// A mission: the player's flight (service p, heading 40h, type 11) with
// its route, a wingman flight of side 0 (type 12), one flight of side 1
// (never shown), one of side 2 (service 5), one ship group of the player's
// service, a shown place of service q and a hidden one.
struct FmapMission {
  kit::LmGame g;
  void build(uint8_t p, uint8_t q, uint8_t type, const std::vector<kit::LmFpWaypoint>& route) {
    ds_wr8(mm_header(MH_TYPE), type);
    ds_wr16(LM_FLIGHT_COUNTS, 2);
    ds_wr16(LM_FLIGHT_COUNTS + 2, 1);
    ds_wr16(LM_FLIGHT_COUNTS + 4, 1);
    kit::plant_lmfp_flight(g, 0, 0, 11, route);
    ds_wr8(mm_flight(0, 0) + FS_SERVICE, p);
    ds_wr8(mm_flight(0, 0) + FS_HEADING, 0x40);
    kit::plant_lmfp_flight(g, 0, 1, 12, {{-5, -6, -7}});
    ds_wr8(mm_flight(0, 1) + FS_SERVICE, p);
    ds_wr8(mm_flight(0, 1) + FS_HEADING, 0x80);
    kit::plant_lmfp_flight(g, 1, 0, 13, {{9, 9, 9}});
    kit::plant_lmfp_flight(g, 2, 0, 14, {{8, 8, 8}});
    ds_wr8(mm_flight(2, 0) + FS_SERVICE, 5);
    ds_wr16(LM_SHIP_GROUP_COUNT, 1);
    const int32_t sg_wp[3] = {100, 200, 0};
    ds_wr8(mm_ship_group(0) + SG_SERVICE, p);
    ds_wr8(mm_ship_group(0) + SG_CLASSES, 33);
    ds_wr16(mm_ship_group(0) + SG_WP_PTR, g.prog().plant(sg_wp, sizeof sg_wp));
    ds_wr16(LM_PLACE_COUNT, 2);
    ds_wr8(mm_place(0) + PL_FLAG, 1);
    ds_wr8(mm_place(0) + PL_SERVICE, q);
    ds_wr8(mm_place(0) + PL_KIND, 6);
    ds_wr32(mm_place(0) + PL_POS + MWP_X, 300);
    ds_wr32(mm_place(0) + PL_POS + MWP_Y, 400);
    ds_wr32(mm_place(0) + PL_POS + MWP_ALT, 50);
    ds_wr8(mm_place(1) + PL_FLAG, 0);
  }
};

TEST(FlightMapPrepare, SymbolsInOrderWithKindsByThePlayersSide) {
  // A player of side 0 sees friendly symbols with the even codes, others
  // with the odd ones; a player of side 1 the reverse.
  const struct {
    uint8_t player, other;
    std::vector<uint8_t> kinds;  // player, ships, place, wingmen, side 2
  } cases[] = {{3, 0, {0, 4, 5, 2, 1}}, {0, 3, {0, 3, 6, 1, 2}}};
  for (const auto& c : cases) {
    FmapMission m;
    m.build(c.player, c.other, MT_PATROL, {{1, 2, 3}, {4, 5, 6}});
    kit::plant_ready_messages({}, {});
    const uint16_t block = fmap_prepare(1);
    EXPECT_EQ(block, LM_FM_BLOCK);
    const std::vector<kit::FmapSymbol> want = {{c.kinds[0], 0x40, 1, 2, 3, 11},    {c.kinds[1], 0, 100, 200, 0, 33},
                                               {c.kinds[2], 0, 300, 400, 50, 6},  {c.kinds[3], 0x80, -5, -6, -7, 12},
                                               {c.kinds[4], 0, 8, 8, 8, 14}};
    const std::vector<kit::FmapSymbol> got = kit::fmap_symbols(block);
    ASSERT_EQ(got.size(), want.size()) << int{c.player};
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << int{c.player} << " symbol " << i << ": " << kit::to_string(got[i]);
    fmap_release(1);
    for (uint16_t w = 0; w < 4; ++w) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_FM_BLOCK + 2 * w)), 0) << w;
  }
}

TEST(FlightMapPrepare, ReadyMadeTextsBetweenTheFirstTwoBarsAndTheDuelDropsOne) {
  const std::vector<kit::LmFpWaypoint> route = {{1, 1, 4}, {2, 2, 8}, {3, 3, 12}, {4, 4, 16}, {5, 5, 20}};
  const std::vector<std::string> lines = {"head|Take off|tail", "no bars at all", "x|to the end", "||", "a|b|c|d"};
  for (uint8_t type : {MT_PATROL, MT_DUEL_SQUADRON}) {
    FmapMission m;
    m.build(3, 0, type, route);
    kit::plant_ready_messages(lines, {0, 1, -1, 2, 4});
    const uint16_t block = fmap_prepare(1);
    std::vector<std::string> want = {"Take off", "<null>", "<null>", "to the end", "b"};
    if (type == MT_DUEL_SQUADRON) want.pop_back();
    EXPECT_EQ(kit::fmap_texts(block), want) << int{type};
    const uint16_t list = ds_rd16(LM_FM_BLOCK + FMB_WAYPOINTS);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(list + 16 + FMW_HEIGHT))), 8);
    fmap_release(1);
  }
  // A message "||" has an empty text between its bars.
  FmapMission m;
  m.build(3, 0, MT_PATROL, {{0, 0, 0}});
  kit::plant_ready_messages({"||"}, {0});
  EXPECT_EQ(kit::fmap_texts(fmap_prepare(1)), std::vector<std::string>{""});
  fmap_release(1);
}

TEST(FlightMapPrepare, NoMessageTableGivesNoTexts) {
  FmapMission m;
  m.build(3, 0, MT_PATROL, {{1, 1, 1}, {2, 2, 2}});
  kit::plant_ready_messages({"a|b|"}, {0, 0});
  ds_wr32(0x5272, 0);
  EXPECT_EQ(kit::fmap_texts(fmap_prepare(1)), (std::vector<std::string>{"<null>", "<null>"}));
  fmap_release(1);
}

}  // namespace

}  // namespace test_shell_fltmap
