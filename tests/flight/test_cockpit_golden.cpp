// Whole cockpit frames of the synthetic cockpit: the background rebuild
// and window copy, a full-screen fill as the 3D scene drawn through the
// view's window mask, the glass overlay, the moving parts and a gauge's
// needle. The back
// page must equal the picture built here from the panel script's
// rectangles, the kit's window model and the overlay spans alone; a
// mismatch saves both pictures as PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/rtl_stdlib.h"
#include "flight/cockpit.h"
#include "flight/gauges.h"
#include "flight/window_mask.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_cockpit.h"
#include "kit/kit_ems.h"
#include "kit/kit_gauges.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_sliders.h"
#include "kit/kit_window_mask.h"

namespace test_flight_cockpit_golden {

namespace {

using namespace kit;

constexpr uint16_t BACK = 0xA400, BG = 0xA800, SPARE = 0xAC00;
constexpr uint8_t UNTOUCHED = 251, SCENE_FILL = 9, NEEDLE = 250;
// The airspeed gauge of view 0's panel: its needle from (X + DX, Y) of
// length SCALE, at 1800 pointing right along the gap between scene rows.
constexpr int16_t NEEDLE_X = 130, NEEDLE_DX = 2, NEEDLE_Y = 21, NEEDLE_LEN = 12;
constexpr int16_t NEEDLE_SPEED = 1800;

// The masks of views 0, 2 and 3: two bands (the scene rows of the moving
// parts lie in the second), a window of changing width and two overlays.
MaskSpec golden_mask(int view) {
  MaskSpec m;
  m.bands = {{0, 21}, {66, 129}};
  MaskPoly w{140 + view, {}};
  for (int k = 0; k < 40; ++k) w.rows.emplace_back(40 + view * 3 + k % 7, 100 + k);
  m.windows = {w};
  // Overlays over the scene: one in the window, one in the second band.
  m.overlays = {MaskPoly{150, std::vector<std::pair<int, int>>(8, {60 + view, 90})},
                MaskPoly{100, std::vector<std::pair<int, int>>(6, {200 + view, 260})}};
  return m;
}

// The script's rectangle of each scene filled with its number (only where
// the mask lets it through, when one is given).
void golden_rects(std::vector<uint8_t>& px, const std::vector<int>& scenes, int bottom,
                  const MaskSpec* through = nullptr) {
  for (int n : scenes) {
    const CockpitGame::Rect r = CockpitGame::scene_rect(n);
    for (int y = r.y; y < r.y + r.h && y <= bottom; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (through == nullptr || mask_visible(*through, x, y))
          px[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(n);
  }
}

bool golden_in_overlay(const MaskSpec& m, int x, int y) {
  for (const MaskPoly& p : m.overlays) {
    const int k = y - p.first;
    if (k >= 0 && k < static_cast<int>(p.rows.size()) && x >= p.rows[static_cast<size_t>(k)].first &&
        x <= p.rows[static_cast<size_t>(k)].second)
      return true;
  }
  return false;
}

struct Case {
  int16_t view;
  std::vector<int> background;  // scenes on the view's background picture
  std::vector<int> masked;      // moving parts drawn through the mask after the 3D scene
  std::vector<int> glass;       // scenes drawn over the glass overlay
};

struct CockpitGolden : ::testing::TestWithParam<bool> {
  CockpitGame g;
  CockpitGolden() {
    g.put_cockpit("HELLCAT");
    for (int v : {0, 2, 3}) {
      const Bytes b = mask_file(golden_mask(v));
      g.put_file("HELLCAT" + std::to_string(v) + ".MSK", std::string(b.begin(), b.end()));
    }
    // One airspeed gauge: its face (the face set's frame 0) goes on view
    // 0's panel; the needle draws no sprite, so its frame number is unused.
    GaugeLayout layout;
    layout.tile_row = 250;
    layout.gauges = {{.id = 1, .face = "FACE", .frame = 9, .x = NEEDLE_X, .y = NEEDLE_Y, .dx = NEEDLE_DX, .dy = 0,
                      .scale = NEEDLE_LEN}};
    const Bytes lay = gauge_layout_file(layout);
    g.put_file("HELLCAT.GAU", std::string(lay.begin(), lay.end()));
    const Bytes face = slider_set_file(1, 4, 4);
    g.put_file("FACE.GAU", std::string(face.begin(), face.end()));
    for (uint16_t seg : {BACK, BG, SPARE}) paint_page(g.model, seg, [](int, int) { return uint8_t{0}; });
    drv_wr16(DRV_PAGE_WRITE, BACK);
    const Stop stop = g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); });
    EXPECT_EQ(stop.fatal, "");
    ds_wr16(KV_CP_BUILT_VIEW, 0xFFFF);  // as the flight's start leaves it: no view built
    ds_wr16(static_cast<uint16_t>(KV_GAUGE_LIVE + GV_SPEED), static_cast<uint16_t>(NEEDLE_SPEED));
  }
  ~CockpitGolden() override { g.run([] { cockpit_unload(); }); }

  // One frame in the order the frame drawing runs it; the scene fills the
  // renderer's window, cut at the view bottom line.
  std::vector<uint8_t> frame(int16_t view, int bottom) {
    const std::vector<std::pair<int, int>> rows(static_cast<size_t>(bottom + 1), {0, 319});
    const Bytes list = span_list_bytes(MaskPoly{0, rows});
    const far_ptr screen = make_far(cur_dgroup, g.f().plant(list));
    g.set_view(view);
    paint_page(g.model, BACK, [](int, int) { return UNTOUCHED; });
    const Stop stop = g.run([&] {
      cockpit_frame_bg(2);
      mask_on();
      set_blk8(DRV_FILL_COL, SCENE_FILL);
      gfx_poly_spans(screen);
      mask_off();
      cockpit_frame_fg(0);
    });
    EXPECT_EQ(stop.fatal, "");
    return page_pixels(BACK);
  }

  static std::vector<uint8_t> expected(const Case& c, int bottom) {
    const MaskSpec m = golden_mask(c.view);
    std::vector<uint8_t> bg(64000, 0);
    golden_rects(bg, c.background, 199);
    if (c.view == 0)  // the gauge's face: the face set's frame 0 (4 x 4 of colour 1) on the panel
      for (int y = NEEDLE_Y; y < NEEDLE_Y + 4; ++y)
        for (int x = NEEDLE_X; x < NEEDLE_X + 4; ++x) bg[static_cast<size_t>(y * 320 + x)] = 1;
    std::vector<uint8_t> px(64000, UNTOUCHED);
    for (int y = 0; y <= bottom; ++y)
      for (int x = 0; x < 320; ++x) {
        const size_t i = static_cast<size_t>(y * 320 + x);
        px[i] = mask_visible(m, x, y) ? SCENE_FILL : bg[i];
      }
    golden_rects(px, c.masked, bottom, &m);
    for (int y = 0; y <= bottom; ++y)
      for (int x = 0; x < 320; ++x)
        if (golden_in_overlay(m, x, y)) px[static_cast<size_t>(y * 320 + x)] = bg[static_cast<size_t>(y * 320 + x)];
    golden_rects(px, c.glass, bottom);
    if (c.view == 0) {
      // The first draw on a page erases the record's rectangle as the
      // layout left it, (0, 0)-(0, 0) and a pixel around it: the 2 x 2
      // corner, widened to whole 4-pixel columns, comes from the panel.
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px[static_cast<size_t>(y * 320 + x)] = bg[static_cast<size_t>(y * 320 + x)];
      for (int x = NEEDLE_X + NEEDLE_DX; x <= NEEDLE_X + NEEDLE_DX + NEEDLE_LEN; ++x)
        px[static_cast<size_t>(NEEDLE_Y * 320 + x)] = NEEDLE;
    }
    return px;
  }
};

TEST_P(CockpitGolden, TheBackPageIsTheModelsPicture) {
  const bool panel = GetParam();
  set_panel_top(panel ? 120 : 199);
  const int bottom = panel ? 120 : 199;
  // View 0: the panel picture (scene 4 on the spare page) and scene 5; the
  // side views' pictures come from the view cache, built one after the
  // other on the same page (10, then 45, then 33), with their own scene.
  // Each view is left (its mask unloaded) when the next one is built.
  const Case cases[] = {
      {0, {4, 5}, {}, {6}}, {2, {10, 45, 46}, {49, 51, 47}, {}}, {3, {10, 45, 33, 34}, {37, 39, 35}, {}}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> got = frame(c.view, bottom), want = expected(c, bottom);
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && diff++ == 0) first = i;
    if (diff == 0) continue;
    const char* env = std::getenv("VRNH_DUMP_PNG");
    const std::string dir = env != nullptr && *env != 0 ? env : ::testing::TempDir();
    const std::string stem = "cockpit_v" + std::to_string(c.view) + (panel ? "_panel" : "_full");
    ADD_FAILURE() << "view " << c.view << ": " << diff << " pixels differ, first at (" << first % 320 << ", "
                  << first / 320 << "): " << int{got[first]} << " for " << int{want[first]} << "; pictures "
                  << save_page_png(dir, stem + "_got", got) << " and " << save_page_png(dir, stem + "_want", want);
  }
}

INSTANTIATE_TEST_SUITE_P(PlayerPanel, CockpitGolden, ::testing::Bool());

// The scenes the panel script runs, from the kit's scene log: loading,
// rebuilding, the moving parts and leaving in each cockpit view, the
// extra variant of view 1 and its store-drop marker, the damage overlays.
struct CockpitScenes : ::testing::Test {
  CockpitGame g;
  CockpitScenes() {
    g.put_cockpit("HELLCAT");
    const Bytes open = mask_file(MaskSpec{{{0, 199}}, {}, {}});
    // View 1's extra variant and its store-drop picture have masks too.
    for (const char* tag : {"X", "D"})
      g.put_file(std::string("HELLCAT") + tag + ".MSK", std::string(open.begin(), open.end()));
    set_panel_top(199);
    g.log_scenes(true);
  }
  ~CockpitScenes() override {
    g.log_scenes(false);
    g.run([] { cockpit_unload(); });
  }
  std::vector<int> load() {
    EXPECT_EQ(g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); }).fatal, "");
    return g.take_scenes();
  }
  std::vector<int> run(const std::function<void()>& fn) {
    EXPECT_EQ(g.run(fn).fatal, "");
    return g.take_scenes();
  }
};

TEST_F(CockpitScenes, LoadBuildsThePanelAndTheCacheOnce) {
  EXPECT_EQ(load(), (std::vector<int>{1, 4, 10, 45, 33}));
  EXPECT_EQ(ds_rd8(KV_CP_EXTRA_VARIANT), 1);  // HELLCATX.MSK is there
  EXPECT_EQ(run([] { cockpit_unload(); }), std::vector<int>{84});
  EXPECT_EQ(load(), (std::vector<int>{1, 4}));  // the cache is whole: not rebuilt
}

// With EMS above the cache level the pictures of views 1-3 go to EMS at
// every load and the cache file is neither written nor read.
TEST_F(CockpitScenes, WithEmsTheViewsStayOutOfTheCacheFile) {
  ems_install();
  ds_wr8(KV_EMS_LEVEL, EMS_LEVEL_VIEW_CACHE + 1);
  EXPECT_EQ(load(), (std::vector<int>{1, 4, 10, 45, 33}));
  EXPECT_EQ(ds_rd8(KV_CP_EMS_CACHED), 1);
  EXPECT_FALSE(g.has_file("VIEWS.DAT"));
  g.set_view(2);
  ds_wr16(KV_CP_BUILT_VIEW, 0xFFFF);
  EXPECT_EQ(run([] { cockpit_frame_bg(2); }), std::vector<int>{46});
  const std::vector<uint8_t> bg = page_pixels(BG);
  for (int n : {10, 45, 46, 33}) {
    const CockpitGame::Rect r = CockpitGame::scene_rect(n);
    EXPECT_EQ(bg[static_cast<size_t>((r.y + 1) * 320 + r.x + 1)], n == 33 ? 0 : n) << n;
  }
  EXPECT_EQ(run([] { cockpit_unload(); }), std::vector<int>{84});
  EXPECT_EQ(load(), (std::vector<int>{1, 4, 10, 45, 33}));
  EXPECT_FALSE(g.has_file("VIEWS.DAT"));
}

TEST_F(CockpitScenes, RebuildMovingPartsAndLeaveInEachView) {
  g.put_file("HELLCATX.MSK", "");  // no extra variant here
  load();
  ASSERT_EQ(ds_rd8(KV_CP_EXTRA_VARIANT), 0);
  struct Row {
    int16_t view;
    std::vector<int> build, moving, leave;
  };
  const Row rows[] = {{0, {5}, {6}, {7}},
                      {1, {11}, {14, 17, 12}, {21}},
                      {2, {46}, {49, 51, 47}, {54}},
                      {3, {34}, {37, 39, 35}, {42}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.view);
    g.set_view(r.view);
    ds_wr16(KV_CP_BUILT_VIEW, 0xFFFF);
    EXPECT_EQ(run([] { cockpit_frame_bg(2); }), r.build);
    EXPECT_EQ(run([] { cockpit_frame_bg(2); }), std::vector<int>{});  // built: the copy only
    EXPECT_EQ(run([] { cockpit_frame_fg(0); }), r.moving);
    EXPECT_EQ(run([] { cockpit_leave(); }), r.leave);
  }
  // A view change leaves the built view before building the new one.
  g.set_view(2);
  EXPECT_EQ(run([] { cockpit_frame_bg(2); }), (std::vector<int>{42, 46}));
}

TEST_F(CockpitScenes, ViewOnesExtraVariantAndItsStoreDropMarker) {
  load();
  ASSERT_EQ(ds_rd8(KV_CP_EXTRA_VARIANT), 1);
  g.set_view(1);
  ds_wr16(KV_CP_BUILT_VIEW, 0xFFFF);
  cockpit_force_rebuild();  // a forced rebuild keeps the palette
  EXPECT_EQ(run([] { cockpit_frame_bg(2); }), (std::vector<int>{19, 11}));
  // Dropping a store changes the marker: the view is left and rebuilt
  // with the dropped picture.
  ds_wr16(KV_CP_STORE_DROP, 1);
  std::vector<int> all;
  for (int i = 0; i < 3; ++i)
    for (int s : run([] { cockpit_frame_bg(0); })) all.push_back(s);
  EXPECT_EQ(all, (std::vector<int>{21, 20, 11}));
  EXPECT_EQ(run([] { cockpit_leave(); }), std::vector<int>{21});
}

TEST_F(CockpitScenes, DamageOverlaysComeOnePerFrame) {
  load();
  g.set_view(0);
  ds_wr16(KV_CP_BUILT_VIEW, 0xFFFF);
  run([] { cockpit_frame_bg(2); });
  ds_wr8(KV_CP_COCKPIT_DAMAGE, 1);
  for (int frame = 0; frame < 9; ++frame) {
    std::vector<int> want = {6};
    for (int k = 0; k < std::min(frame, 7); ++k) want.push_back(77 + k);
    EXPECT_EQ(run([] { cockpit_frame_fg(0); }), want) << frame;
  }
}

// The exhaust puffs where they are drawn, state 3 (phase 0 once, phase 2
// forever) with the generator seeded: the frame list of each phase and
// frame places one puff, drawn once in views 2 and 3 (mirrored at the
// right edge in view 3) and twice in view 0 (7 rows lower, and mirrored).
TEST(CockpitPuffs, DrawnWhereTheFrameListsSayInEachView) {
  CockpitGame g;
  constexpr int W = 8, H = 4;
  FrameSpec f{W, H, {}};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.pixels.push_back(static_cast<uint8_t>(100 + x));
  const uint16_t frame = frame_of(make_set({f}), 0);
  const uint16_t source = g.f().plant(std::vector<uint8_t>(130, 0));
  ds_wr16(static_cast<uint16_t>(source + EXHAUST_FRAME_PTR), frame);
  ds_wr16(KV_EXHAUST_SOURCE, source);
  const int lengths[4] = {2, 1, 3, 1};
  const auto at = [](int phase, int k) { return std::pair{10 + 60 * phase, 20 + 25 * k}; };
  for (uint16_t table : {KV_EXHAUST_VIEW0, KV_EXHAUST_SIDE})
    for (int e = 0; e < 4; ++e) {
      const uint16_t rec_at = g.f().plant(std::vector<uint8_t>(static_cast<size_t>(6 * lengths[e]), 0));
      const uint16_t list_at = g.f().plant(std::vector<uint8_t>(static_cast<size_t>(4 * lengths[e]), 0));
      for (int k = 0; k < lengths[e]; ++k) {
        const auto [x, y] = at(e, k);
        const auto r = static_cast<uint16_t>(rec_at + 6 * k);
        ds_wr16(r, static_cast<uint16_t>(x));
        ds_wr16(static_cast<uint16_t>(r + 2), static_cast<uint16_t>(y));
        const auto l = static_cast<uint16_t>(list_at + 4 * k);
        ds_wr16(l, 1);
        ds_wr16(static_cast<uint16_t>(l + 2), r);
      }
      ds_wr16(static_cast<uint16_t>(table + 4 * e), static_cast<uint16_t>(lengths[e]));
      ds_wr16(static_cast<uint16_t>(table + 4 * e + 2), list_at);
    }
  drv_wr16(DRV_PAGE_WRITE, BACK);
  drv_wr8(DRV_CLIP_ON, 0);
  // The (phase, frame) drawn at each step of state 3.
  const std::vector<std::pair<int, int>> steps = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 0}};
  for (const int16_t view : {int16_t{0}, int16_t{2}, int16_t{3}}) {
    SCOPED_TRACE(view);
    rtl_srand(77);
    ds_wr16(KV_CP_BUILT_VIEW, static_cast<uint16_t>(view));
    ds_wr16(KV_CP_EXHAUST_STATE, 3);
    ds_wr8(KV_CP_EXHAUST_RESTART, 1);
    ds_wr16(KV_CP_PHASE, 0);
    ds_wr16(KV_CP_FRAME, 0);
    for (const auto& [phase, k] : steps) {
      paint_page(g.model, BACK, [](int, int) { return uint8_t{0}; });
      ASSERT_EQ(g.run([] { engine_puffs(); }).fatal, "");
      std::vector<uint8_t> want(64000, 0);
      const auto put = [&](int x0, int y0, bool flip) {
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            want[static_cast<size_t>((y0 + y) * 320 + x0 + x)] = static_cast<uint8_t>(100 + (flip ? W - 1 - x : x));
      };
      const auto [x, y] = at(phase, k);
      if (view == 0) put(x, y + 7, false), put(319 - W - x, y + 7, true);
      if (view == 2) put(x, y, false);
      if (view == 3) put(319 - x - W, y, true);
      EXPECT_TRUE(page_pixels(BACK) == want) << "phase " << phase << " frame " << k;
    }
  }
}

}  // namespace

}  // namespace test_flight_cockpit_golden
