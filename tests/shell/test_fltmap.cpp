// The flight map: the projection (toward zero, 32-bit products), the
// symbol list's order and kinds by the player's side, the waypoints (one
// less for a squadron duel, ready-made texts between the first two '|'),
// the release, the popup's four heights and bottom clamp, and the skip
// keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "campaign/flight_plans.h"
#include "campaign/mission_model.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "kit/kit_bytes.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_flight_plans.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_vga.h"
#include "shell/draw.h"
#include "shell/fltmap.h"
#include "shell/menu.h"

namespace test_shell_fltmap {

namespace {

TEST(FltMapProjection, TruncatesTowardZeroAndWrapsTheProduct) {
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

TEST(FltMapPopupSize, FourHeightsAndTheBottomClamp) {
  EXPECT_EQ(fm_popup_height(20, 0, 0), 30);  // text only
  EXPECT_EQ(fm_popup_height(20, 0, 5), 29);  // height, no distance
  EXPECT_EQ(fm_popup_height(20, 7, 0), 43);  // distance
  EXPECT_EQ(fm_popup_height(20, 7, 5), 52);  // both
  EXPECT_EQ(fm_popup_top(30), 98);
  EXPECT_EQ(fm_popup_top(99), 98);   // ends at 197
  EXPECT_EQ(fm_popup_top(100), 97);  // moved up
  EXPECT_EQ(fm_popup_top(150), 47);
}

TEST(FltMapSkip, EnterSpaceEscAndNothingElse) {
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

TEST(FltMapPrepare, SymbolsInOrderWithKindsByThePlayersSide) {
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

TEST(FltMapPrepare, ReadyMadeTextsBetweenTheFirstTwoBarsAndTheDuelDropsOne) {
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

TEST(FltMapPrepare, NoMessageTableGivesNoTexts) {
  FmapMission m;
  m.build(3, 0, MT_PATROL, {{1, 1, 1}, {2, 2, 2}});
  kit::plant_ready_messages({"a|b|"}, {0, 0});
  ds_wr32(0x5272, 0);
  EXPECT_EQ(kit::fmap_texts(fmap_prepare(1)), (std::vector<std::string>{"<null>", "<null>"}));
  fmap_release(1);
}

}  // namespace

}  // namespace test_shell_fltmap

namespace test_shell_fltmap {

namespace {

// One popup on the shell rig over pages filled with colour 11h: the rows
// of column 240 it covers while shown, and both pages afterwards.
struct FltMapPopup : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  static constexpr uint8_t PAPER = 0x11;

  FltMapPopup() {
    rig.lm().put(LM_FM_FMT_THOUSANDS, std::string("%d,\0", 4));
    rig.lm().put(LM_FM_FMT_HEIGHT, std::string("%s %s%d\0", 8));
    rig.lm().put(LM_FM_FMT_BEARING, std::string("%s %d\0", 6));
    rig.lm().put(LM_FM_FMT_DIST, std::string("%s %d%s\0", 8));
    rig.lm().put(LM_FM_ONE, std::string("\0s\0", 3));
    ds_wr16(LM_FM_CAP_HEIGHT, rig.str("ALT"));
    ds_wr16(LM_FM_CAP_BEARING, rig.str("HDG"));
    ds_wr16(LM_FM_CAP_DIST, rig.str("DIST"));
    write_front();
    lm_fill(PAPER, 0, 0, 320, 200);
    write_back();
    lm_fill(PAPER, 0, 0, 320, 200);
  }

  // The covered rows [first, last] of column 240 while the popup is up.
  std::pair<int, int> show(const std::string& text, uint32_t distance, int32_t height) {
    std::pair<int, int> rows{-1, -1};
    rig.before_sample = [&](size_t index) {
      if (index != 1) return;
      const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
      for (int y = 0; y < 200; ++y)
        if (front[static_cast<size_t>(y * 320 + 240)] != PAPER) {
          if (rows.first < 0) rows.first = y;
          rows.second = y;
        }
    };
    rig.script({kit::idle(), kit::idle(), kit::idle(), kit::key_tap(kit::SC_ENTER), kit::idle(), kit::idle()});
    lm_font(LM_FONT_SMALL);
    fm_popup(make_far(cur_dgroup, rig.str(text)), 90, distance, height);
    rig.before_sample = nullptr;
    return rows;
  }
  static bool paper(uint16_t page) {
    const std::vector<uint8_t> p = kit::page_pixels(page);
    return std::all_of(p.begin(), p.end(), [](uint8_t c) { return c == PAPER; });
  }
};

TEST_F(FltMapPopup, HeightsByWhatItShowsAndTheBottomClamp) {
  const auto plain = show("TAKE OFF", 0, 0);
  EXPECT_EQ(plain.first, FM_POP_Y);
  EXPECT_TRUE(paper(drv_rd16(DRV_PAGE_FRONT))) << "the popup's background restored on the front page";
  EXPECT_TRUE(paper(drv_rd16(DRV_PAGE_BACK))) << "and on the back page";
  const auto both = show("TAKE OFF", 12, 1500);
  const auto dist = show("TAKE OFF", 12, 0);
  const auto high = show("TAKE OFF", 0, 1500);
  EXPECT_EQ(both.first, FM_POP_Y);
  // Against the text alone: +22 with both lines, +13 with a distance, -1
  // with a height only.
  EXPECT_EQ(both.second - plain.second, FM_POP_BOTH - FM_POP_PLAIN);
  EXPECT_EQ(dist.second - plain.second, FM_POP_DIST - FM_POP_PLAIN);
  EXPECT_EQ(high.second - plain.second, FM_POP_HEIGHT_ONLY - FM_POP_PLAIN);
  // A long text moves the box up so that it ends at row 196 (bottom 197).
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "WAYPOINT ";
  const auto up = show(tall, 12, 1500);
  EXPECT_LT(up.first, FM_POP_Y);
  EXPECT_EQ(up.second, FM_POP_BOTTOM - 1);
  EXPECT_TRUE(paper(drv_rd16(DRV_PAGE_FRONT)));
}

}  // namespace

}  // namespace test_shell_fltmap

namespace test_shell_fltmap {

namespace {

// The map of area 5 with the player's symbol at the centre and a route of
// four waypoints: north 10 pixels, east 10 pixels, and the last twice.
struct FltMapScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  static constexpr int32_t PX = 172409;  // one screen pixel and a little
  std::vector<std::vector<uint8_t>> fronts, backs;
  std::vector<size_t> capture_at;
  uint16_t symbols = 0, waypoints = 0;
  int16_t waypoint_count = 0;

  void route(const std::vector<std::array<int32_t, 3>>& wps) {
    std::string s;
    for (const auto& w : wps) {
      for (int32_t v : w) kit::push32(s, static_cast<uint32_t>(v));
      kit::push32(s, 0);
    }
    waypoints = rig.lm().prog().plant(s.data(), s.size());
    waypoint_count = static_cast<int16_t>(wps.size());
    std::string sym(16, '\0');
    symbols = rig.lm().prog().plant(sym.data(), sym.size());
  }
  void run(int areas, const std::vector<kit::ShellSample>& samples) {
    kit::FltMapScreenKit map(rig, areas);
    std::vector<kit::ShellSample> s(8, kit::idle());
    s.insert(s.end(), samples.begin(), samples.end());
    rig.before_sample = [this](size_t i) {
      if (std::find(capture_at.begin(), capture_at.end(), i) == capture_at.end()) return;
      fronts.push_back(kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)));
      backs.push_back(kit::page_pixels(drv_rd16(DRV_PAGE_BACK)));
    };
    rig.script(s);
    fltmap_show(symbols, 1, waypoints, waypoint_count, kit::FltMapScreenKit::AREA);
  }
  static std::vector<kit::ShellSample> steps(int n) {
    std::vector<kit::ShellSample> s;
    for (int i = 0; i < n; ++i) {
      s.push_back(kit::idle());
      s.push_back(kit::key_tap(kit::SC_ENTER));
    }
    return s;
  }
  static size_t count(const std::vector<uint8_t>& page, uint8_t c) {
    return static_cast<size_t>(std::count(page.begin(), page.end(), c));
  }
  static uint8_t at(const std::vector<uint8_t>& page, int x, int y) { return page[static_cast<size_t>(y * 320 + x)]; }
};

TEST_F(FltMapScreen, RouteDrawnOnBothPagesThenTakenAway) {
  route({{0, 0, 0}, {0, 10 * PX, 4000}, {10 * PX, 10 * PX, 4000}, {10 * PX, 10 * PX, 4000}});
  std::vector<kit::ShellSample> s = kit::FltMapScreenKit::click(FM_E_ROUTE);
  // Popup 0, line 1, popup 1, line 2, popup 2, popup 3 (no line: the same
  // place).
  for (const kit::ShellSample& k : steps(6)) s.push_back(k);
  for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  capture_at.push_back(8 + s.size());
  for (const kit::ShellSample& k : kit::FltMapScreenKit::click(FM_E_ROUTE)) s.push_back(k);
  for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  capture_at.push_back(8 + s.size());
  for (const kit::ShellSample& k : kit::FltMapScreenKit::click(4)) s.push_back(k);
  run(6, s);
  ASSERT_EQ(fronts.size(), 2u);
  for (const auto* pages : {&fronts, &backs}) {
    const std::vector<uint8_t>& on = (*pages)[0];
    for (int y = 79; y <= 89; ++y) EXPECT_EQ(at(on, 99, y), FM_ROUTE_COL) << "north leg, row " << y;
    for (int x = 99; x <= 109; ++x) EXPECT_EQ(at(on, x, 79), FM_ROUTE_COL) << "east leg, column " << x;
    EXPECT_EQ(count(on, FM_ROUTE_COL), 21u);
    EXPECT_EQ(count((*pages)[1], FM_ROUTE_COL), 0u) << "the saved picture is back";
    EXPECT_EQ(at((*pages)[1], 99, 80), kit::FltMapScreenKit::PIC_COL);
  }
  // The player's symbol: heading 0, frame 0, at (95, 85).
  EXPECT_EQ(at(fronts[0], 95, 85), 0x40);
  EXPECT_EQ(ds_rd8(LM_FM_ROUTE_ON), 0);
  EXPECT_EQ(ds_rd16(LM_FM_SYMBOL_SET), 0);
  EXPECT_EQ(rig.script_left(), 0u);
  // The map with its route as a golden picture, written again only from a
  // page that passed the checks above (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/flight_map_route.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(fronts[0]);
  if (std::getenv("VRNH_WRITE_GOLDEN") && !HasFailure()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "flight_map_route"), "");
}

TEST_F(FltMapScreen, EscInTheRouteSkipsTheRestAndCloses) {
  route({{0, 0, 0}, {0, 10 * PX, 4000}, {10 * PX, 10 * PX, 4000}});
  std::vector<kit::ShellSample> s = kit::FltMapScreenKit::click(FM_E_ROUTE);
  // Popup 0 skipped with Enter, Esc during line 1: its rest is drawn, no
  // popup follows and the map closes without the close button.
  s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ENTER));
  s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));
  s.push_back(kit::idle());
  run(6, s);
  EXPECT_EQ(ds_rd8(LM_FM_ESC), 1);
  EXPECT_EQ(ds_rd8(LM_FM_ROUTE_ON), 0);
  const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  EXPECT_EQ(count(front, FM_ROUTE_COL), 11u) << "line 1 whole, line 2 never started";
}

TEST_F(FltMapScreen, AMissingAreaTableOrRecordStops) {
  route({{0, 0, 0}});
  EXPECT_EQ(kit::lm_stop_text([&] { run(-1, {}); }), "fltmap_show: assertion at line 878 (the module name is not ported)");
}

TEST_F(FltMapScreen, AMissingAreaRecordStops) {
  route({{0, 0, 0}});
  EXPECT_EQ(kit::lm_stop_text([&] { run(3, {}); }), "fltmap_show: assertion at line 881 (the module name is not ported)");
}

}  // namespace

}  // namespace test_shell_fltmap

namespace test_shell_fltmap {

namespace {

// A generated mission takes its texts from the flight plan built for the
// map (station names open only meanwhile) and frees the plan with the
// lists.
TEST(FltMapPrepare, GeneratedTextsFromTheFlightPlan) {
  for (uint8_t type : {MT_PATROL, MT_DUEL_SQUADRON}) {
    FmapMission m;
    kit::MiniCampaign mc;
    kit::add_stations(mc);
    mc.install(m.g);
    kit::plant_lm_flight_plans(m.g);
    m.build(3, 0, type, {{0, 0, 100}, {5000, 0, 100}, {5000, 5000, 100}});
    const uint16_t block = fmap_prepare(0);
    std::vector<std::string> want = kit::lmfp_lines(3);
    if (type == MT_DUEL_SQUADRON) want.pop_back();
    EXPECT_EQ(kit::fmap_texts(block), want) << int{type};
    EXPECT_EQ(ds_rd32(LM_STATION_NAMES), 0u);
    EXPECT_EQ(ds_rd8(LM_FP_BUILT), 1);
    fmap_release(0);
    EXPECT_EQ(ds_rd8(LM_FP_BUILT), 0);
  }
}

}  // namespace

}  // namespace test_shell_fltmap
