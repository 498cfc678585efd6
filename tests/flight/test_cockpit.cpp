// The cockpit's screen geometry (panel top, clip to the view, window
// limits, each view's 3D window), the landing signal officer's box leaving
// both pages, the exhaust animation's phases and a missing panel script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/rtl_stdlib.h"
#include "flight/cockpit.h"
#include "flight/gauges.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_cockpit.h"
#include "kit/kit_pages.h"

namespace test_flight_cockpit {

namespace {

using namespace kit;

constexpr uint16_t BACK = 0xA400, BG = 0xA800;

struct Cockpit : ::testing::Test {
  CockpitGame g;
  void clip(uint8_t on, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    drv_wr8(DRV_CLIP_ON, on);
    drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(x1));
    drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
    drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
    drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
  }
  std::vector<int16_t> clip_now() {
    return {drv_rd8(DRV_CLIP_ON), drv_rdi16(DRV_CLIP_X1), drv_rdi16(DRV_CLIP_Y1), drv_rdi16(DRV_CLIP_X2),
            drv_rdi16(DRV_CLIP_Y2)};
  }
  int16_t rdi(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
};

TEST_F(Cockpit, PanelTopAndClipToTheView) {
  // With the player panel shown, every drawing stops at row 120.
  EXPECT_EQ(set_panel_top(120), 199);
  EXPECT_EQ(fullscreen_view(), 0);
  EXPECT_EQ(rdi(KV_VIEW_BOTTOM), 120);
  clip(0, 50, 60, 70, 80);
  EXPECT_EQ(clip_to_view(), 120);
  EXPECT_EQ(clip_now(), (std::vector<int16_t>{1, 0, 0, 319, 120}));
  clip(1, 10, 20, 100, 150);
  EXPECT_EQ(clip_to_view(), 120);
  EXPECT_EQ(clip_now(), (std::vector<int16_t>{1, 10, 20, 100, 120}));
  // Panel hidden: the clip rectangle is left alone.
  EXPECT_EQ(set_panel_top(199), 199);
  EXPECT_EQ(fullscreen_view(), 1);
  clip(0, 5, 6, 7, 8);
  EXPECT_EQ(clip_to_view(), 8);
  EXPECT_EQ(clip_now(), (std::vector<int16_t>{0, 5, 6, 7, 8}));
}

TEST_F(Cockpit, LimitWindowCutsAtTheBottomLine) {
  set_panel_top(120);
  struct Case {
    int16_t top, height, want;
  };
  const Case cases[] = {{0, 200, 121}, {0, 121, 121}, {0, 100, 100}, {100, 50, 21}, {120, 5, 1}};
  const uint16_t win = g.f().plant(std::vector<uint8_t>(20, 0));
  for (const Case& c : cases) {
    ds_wr16(static_cast<uint16_t>(win + 12), static_cast<uint16_t>(c.top));
    ds_wr16(static_cast<uint16_t>(win + 16), static_cast<uint16_t>(c.height));
    limit_window(win);
    EXPECT_EQ(rdi(static_cast<uint16_t>(win + 16)), c.want) << c.top << " + " << c.height;
  }
}

TEST_F(Cockpit, ViewWindowFromTheAircraftRecord) {
  const CockpitSpec cockpit;
  const uint16_t rect = g.f().plant(std::vector<uint8_t>(8, 0xEE));
  for (int16_t v : std::vector<int16_t>{0, 1, 2, 3, 4, 9, -1}) {
    g.set_view(v);
    const int16_t centre = cockpit_view_window(rect);
    const bool inside = v >= 0 && v <= 3;
    EXPECT_EQ(centre, inside ? cockpit.centre[v] : 100) << v;
    EXPECT_EQ(rdi(rect), 0);
    EXPECT_EQ(rdi(static_cast<uint16_t>(rect + 2)), 0);
    EXPECT_EQ(rdi(static_cast<uint16_t>(rect + 4)), 320);
    EXPECT_EQ(rdi(static_cast<uint16_t>(rect + 6)), inside ? cockpit.window_h[v] : 200) << v;
  }
}

TEST_F(Cockpit, TheSignalBoxLeavesBothPagesWithinTwoFrames) {
  lso_reset();
  EXPECT_EQ(rdi(static_cast<uint16_t>(KV_LSO_STATE + LSO_SIGNAL)), -1);
  paint_page(g.model, BG, [](int x, int y) { return static_cast<uint8_t>(x + y); });
  paint_page(g.model, BACK, [](int, int) { return uint8_t{9}; });
  ds_wr16(static_cast<uint16_t>(KV_LSO_STATE + LSO_SIGNAL), 3);
  lso_draw();
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_LSO_STATE + LSO_PAGES)), 2);
  lso_erase();  // the signal is still on: nothing
  EXPECT_EQ(page_pixels(BACK)[static_cast<size_t>(20 * 320 + 240)], 9);
  ds_wr16(static_cast<uint16_t>(KV_LSO_STATE + LSO_SIGNAL), 0xFFFF);
  for (int frame = 0; frame < 3; ++frame) {
    paint_page(g.model, BACK, [](int, int) { return uint8_t{9}; });
    lso_erase();
    const std::vector<uint8_t> back = page_pixels(BACK);
    const bool erased = frame < 2;
    for (auto [x, y] : {std::pair{230, 10}, {309, 71}, {270, 40}})
      EXPECT_EQ(back[static_cast<size_t>(y * 320 + x)], erased ? static_cast<uint8_t>(x + y) : 9) << frame;
    EXPECT_EQ(back[static_cast<size_t>(9 * 320 + 230)], 9);   // above the box
    EXPECT_EQ(back[static_cast<size_t>(72 * 320 + 230)], 9);  // below it
    EXPECT_EQ(back[static_cast<size_t>(10 * 320 + 226)], 9);  // left of it (the copy goes by 4-pixel columns)
  }
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_LSO_STATE + LSO_PAGES)), 0);
  // In cockpit views other than 0 the box is not shown.
  ds_wr16(static_cast<uint16_t>(KV_LSO_STATE + LSO_SIGNAL), 2);
  ds_wr8(KV_COCKPIT_VIEW_FLAG, 1);
  g.set_view(2);
  lso_draw();
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_LSO_STATE + LSO_PAGES)), 0);
}

// Exhaust tables of four entries whose frame lists hold no records: the
// phase and frame number show how the animation moves on.
struct Exhaust : Cockpit {
  Exhaust() {
    const int16_t lengths[4] = {2, 1, 3, 1};
    for (uint16_t t : {KV_EXHAUST_VIEW0, KV_EXHAUST_SIDE})
      for (uint16_t e = 0; e < 4; ++e) {
        const uint16_t list = g.f().plant(std::vector<uint8_t>(4 * 4, 0));
        ds_wr16(static_cast<uint16_t>(t + 4 * e), static_cast<uint16_t>(lengths[e]));
        ds_wr16(static_cast<uint16_t>(t + 4 * e + 2), list);
      }
    ds_wr16(KV_CP_BUILT_VIEW, 2);
    ds_wr8(KV_CP_EXHAUST_RESTART, 1);
  }
  std::pair<int16_t, int16_t> step() {
    engine_puffs();
    return {rdi(KV_CP_PHASE), rdi(KV_CP_FRAME)};
  }
};

TEST_F(Exhaust, StateThreeSkipsPhaseZeroAndRepeatsPhaseTwoForever) {
  rtl_srand(1234);
  ds_wr16(KV_CP_EXHAUST_STATE, 3);
  const std::vector<std::pair<int16_t, int16_t>> want = {{0, 1}, {0, 2}, {1, 1}, {2, 1}, {2, 2}, {2, 3},
                                                         {2, 1}, {2, 2}, {2, 3}, {2, 1}};
  std::vector<std::pair<int16_t, int16_t>> got;
  for (size_t i = 0; i < want.size(); ++i) got.push_back(step());
  EXPECT_EQ(got, want);
  EXPECT_EQ(rdi(KV_CP_PHASE0_REPEATS), 0);
  EXPECT_EQ(rdi(KV_CP_PHASE2_REPEATS), -1);
}

TEST_F(Exhaust, StateZeroRepeatsPhaseZeroAndNoPuffsWhereBarred) {
  ds_wr16(KV_CP_EXHAUST_STATE, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(step().first, 0);
  EXPECT_EQ(rdi(KV_CP_PHASE0_REPEATS), -1);
  // Views 2-3 with flag bit 1, and any view of a cockpit named like the
  // first name: nothing moves.
  const int16_t frame = rdi(KV_CP_FRAME);
  ds_wr8(static_cast<uint16_t>(g.aircraft + AC_EXHAUST), 2);
  step();
  ds_wr8(static_cast<uint16_t>(g.aircraft + AC_EXHAUST), 0);
  ds_wr8(KV_CP_NAME_FLAGS, 1);
  step();
  EXPECT_EQ(rdi(KV_CP_FRAME), frame);
}

TEST_F(Cockpit, AMissingPanelScriptStopsNamingTheCockpitAndLine) {
  g.f().prog().put_str(KV_PANEL_KIND, "TTM");
  const far_ptr name = make_far(cur_dgroup, g.str("CORSAIRX"));
  EXPECT_EQ(fatal_message([&] { cockpit_load(name); }),
            "cockpit: assertion at line 168, CORSAIRX (the module name is not ported)");
  EXPECT_EQ(g.f().prog().str_at(KV_CP_NAME), "CORSAIRX");
  // A longer name is cut within its field, before cockpit_state.
  ds_wr16(KV_CP_BUILT_VIEW, 0x1234);
  const far_ptr long_name = make_far(cur_dgroup, g.str("AVERYLONGCOCKPIT"));
  fatal_message([&] { cockpit_load(long_name); });
  EXPECT_EQ(g.f().prog().str_at(KV_CP_NAME), "AVERYLONG");
  EXPECT_EQ(ds_rd16(KV_CP_BUILT_VIEW), 0x1234);
}

TEST_F(Cockpit, DamageOverlayStepsUpToSevenAndFreezesTheGauges) {
  // Outside the cockpit views nothing is drawn, but the step counts on.
  g.set_view(5);
  ds_wr16(KV_CP_BUILT_VIEW, 5);
  ds_wr8(KV_CP_COCKPIT_DAMAGE, 1);
  std::vector<int16_t> steps;
  for (int i = 0; i < 9; ++i) {
    cockpit_frame_fg(0);
    steps.push_back(rdi(KV_CP_OVERLAY_STEP));
  }
  EXPECT_EQ(steps, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 7, 7}));
  EXPECT_EQ(ds_rd8(KV_GAUGE_FROZEN), 1);
}

TEST_F(Cockpit, RebuildCountdownOutsideTheCockpit) {
  // The forced rebuild takes the view on the frame after it is asked for,
  // then the countdown runs out and the forced flag goes.
  g.set_view(6);
  ds_wr16(KV_CP_BUILT_VIEW, -1);
  cockpit_force_rebuild();
  cockpit_frame_bg(0);
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 6);
  EXPECT_EQ(rdi(KV_CP_REBUILD_COUNT), 1);
  cockpit_frame_bg(0);
  EXPECT_EQ(rdi(KV_CP_REBUILD_COUNT), 0);
  EXPECT_EQ(ds_rd8(KV_CP_FORCED_REBUILD), 1);
  cockpit_frame_bg(0);
  EXPECT_EQ(ds_rd8(KV_CP_FORCED_REBUILD), 0);
  // Mode 2 checks the view every frame.
  g.set_view(7);
  cockpit_frame_bg(2);
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 7);
  g.set_view(8);
  cockpit_frame_bg(0);
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 7);
}

// A synthetic cockpit loaded whole: the panel picture of view 0 on the
// spare page (scene 4), views 1-3 in the cache file (scenes 10, 45, 33),
// and a second load that does not rewrite the cache.
TEST_F(Cockpit, LoadsASyntheticCockpitAndKeepsItsViewCache) {
  g.put_cockpit("HELLCAT");
  const Stop stop = g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); });
  ASSERT_EQ(stop.fatal, "");
  const std::vector<uint8_t> spare = page_pixels(0xAC00);
  const auto at = [](const std::vector<uint8_t>& px, CockpitGame::Rect r) {
    return px[static_cast<size_t>((r.y + 1) * 320 + r.x + 1)];
  };
  EXPECT_EQ(at(spare, CockpitGame::scene_rect(4)), 4);
  EXPECT_EQ(at(spare, CockpitGame::scene_rect(1)), 0);  // scene 1 runs before the spare page is chosen
  const std::string cache = g.file("VIEWS.DAT");
  ASSERT_EQ(cache.size(), 192008u);
  const std::vector<uint8_t> view1(cache.begin() + 8, cache.begin() + 8 + 64000);
  EXPECT_EQ(at(view1, CockpitGame::scene_rect(10)), 10);
  const std::vector<uint8_t> view3(cache.begin() + 128008, cache.end());
  EXPECT_EQ(at(view3, CockpitGame::scene_rect(33)), 33);
  g.run([] { cockpit_unload(); });
  // The second load reads the cache and leaves it as it is.
  std::string marked = cache;
  marked[100] = 'M';
  g.put_file("VIEWS.DAT", marked);
  const Stop again = g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); });
  ASSERT_EQ(again.fatal, "");
  EXPECT_EQ(g.file("VIEWS.DAT"), marked);
  g.run([] { cockpit_unload(); });
}

// The frames of a loaded synthetic cockpit, read from the pages: each
// scene leaves its own rectangle.
struct CockpitFrames : Cockpit {
  CockpitFrames() {
    g.put_cockpit("HELLCAT");
    const Stop stop = g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); });
    EXPECT_EQ(stop.fatal, "");
    ds_wr16(KV_CP_BUILT_VIEW, -1);
    set_panel_top(199);
  }
  ~CockpitFrames() override { g.run([] { cockpit_unload(); }); }
  static bool has(const std::vector<uint8_t>& px, int scene) {
    const CockpitGame::Rect r = CockpitGame::scene_rect(scene);
    return px[static_cast<size_t>((r.y + 1) * 320 + r.x + 1)] == scene;
  }
};

TEST_F(CockpitFrames, ViewZeroRebuildsThenCopiesAndDrawsItsScenes) {
  g.set_view(0);
  paint_page(g.model, BACK, [](int, int) { return uint8_t{0}; });
  const Stop stop = g.run([] { cockpit_frame_bg(2); });
  ASSERT_EQ(stop.fatal, "");
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 0);
  const std::vector<uint8_t> bg = page_pixels(BG);
  EXPECT_TRUE(has(bg, 4));  // the panel picture from the spare page
  EXPECT_TRUE(has(bg, 5));
  EXPECT_EQ(page_pixels(BACK), bg);  // the window copy: the whole screen, no player panel
  ds_wr16(KV_CP_SMOKE, 2);
  g.run([] { cockpit_frame_fg(0); });
  const std::vector<uint8_t> back = page_pixels(BACK);
  for (int scene : {6, 24, 25}) EXPECT_TRUE(has(back, scene)) << scene;
  for (int scene : {26, 7, 86}) EXPECT_FALSE(has(back, scene)) << scene;
}

TEST_F(CockpitFrames, APlayerPanelStopsTheCockpitAtRow120) {
  g.set_view(0);
  set_panel_top(120);
  paint_page(g.model, BACK, [](int, int) { return uint8_t{250}; });
  ASSERT_EQ(g.run([] { cockpit_frame_bg(2); }).fatal, "");
  const std::vector<uint8_t> back = page_pixels(BACK), bg = page_pixels(BG);
  for (int y : {0, 60, 120}) EXPECT_EQ(back[static_cast<size_t>(y * 320 + 5)], bg[static_cast<size_t>(y * 320 + 5)]);
  for (int y : {121, 150, 199}) EXPECT_EQ(back[static_cast<size_t>(y * 320 + 5)], 250) << y;
}

TEST_F(CockpitFrames, ViewTwoComesFromTheCacheWithItsScene) {
  g.set_view(2);
  g.run([] { cockpit_frame_bg(2); });
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 2);
  const std::vector<uint8_t> bg = page_pixels(BG);
  EXPECT_TRUE(has(bg, 45));  // the cached picture of view 2
  EXPECT_TRUE(has(bg, 46));
  ds_wr8(KV_CP_ENGINE_DAMAGE, 1);
  ds_wr16(KV_CP_SMOKE, 1);
  g.run([] { cockpit_frame_fg(0); });
  const std::vector<uint8_t> back = page_pixels(BACK);
  for (int scene : {66, 60, 49, 51, 47}) EXPECT_TRUE(has(back, scene)) << scene;
  // On to view 3: its cached picture and its scene.
  g.set_view(3);
  ASSERT_EQ(g.run([] { cockpit_frame_bg(2); }).fatal, "");
  EXPECT_EQ(rdi(KV_CP_BUILT_VIEW), 3);
  EXPECT_TRUE(has(page_pixels(BG), 34));
}

// The view cache file without EMS (the panel script draws nothing here:
// the pictures are what the background page holds).
struct ViewCache : Cockpit {
  ViewCache() {
    g.f().prog().put_str(KV_CP_NAME, "HELLCAT");
    g.f().prog().put_str(KV_VIEW_CACHE_NAME, "VIEWS.DAT");
    g.f().prog().put_str(KV_VIEW_CACHE_READ, "rb");
    g.f().prog().put_str(KV_VIEW_CACHE_READ2, "rb");
    g.f().prog().put_str(KV_VIEW_CACHE_WRITE, "wb");
    paint_page(g.model, BG, [](int x, int y) { return static_cast<uint8_t>(x * 5 + y); });
  }
};

TEST_F(ViewCache, WrittenWholeThenUsedAsItIs) {
  EXPECT_FALSE(view_cache_valid());
  view_cache_write();
  std::string file = g.file("VIEWS.DAT");
  ASSERT_EQ(file.size(), 192008u);
  EXPECT_EQ(file.substr(0, 8), std::string("HELLCAT\0", 8));
  const std::vector<uint8_t> bg = page_pixels(BG);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(file.substr(8 + 64000 * static_cast<size_t>(k), 64000), std::string(bg.begin(), bg.end())) << k;
  EXPECT_FALSE(g.has_file("VIEWS.$$$"));
  EXPECT_TRUE(view_cache_valid());
  // Case does not matter; another cockpit or a cut file is rebuilt.
  g.f().prog().put_str(KV_CP_NAME, "hellcat");
  EXPECT_TRUE(view_cache_valid());
  g.f().prog().put_str(KV_CP_NAME, "WILDCAT");
  EXPECT_FALSE(view_cache_valid());
  g.f().prog().put_str(KV_CP_NAME, "HELLCAT");
  g.put_file("VIEWS.DAT", file.substr(0, 8 + 64000));
  EXPECT_FALSE(view_cache_valid());
  // View 2 comes back from the file onto the write page.
  file.replace(8 + 64000, 64000, std::string(64000, '\x33'));
  g.put_file("VIEWS.DAT", file);
  drv_wr16(DRV_PAGE_WRITE, BACK);
  cockpit_view_background(2);
  EXPECT_EQ(page_pixels(BACK), std::vector<uint8_t>(64000, 0x33));
}

}  // namespace

}  // namespace test_flight_cockpit
