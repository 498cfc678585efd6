// The cockpit window mask: loading into the arena, the span arithmetic, the
// masked state and every masked drawing routine against the kit's window
// model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "enhanced/enhanced.h"
#include "flight/frame_draw.h"
#include "flight/sim_step.h"
#include "flight/window_mask.h"
#include "gfx/clip_hooks.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_seam.h"
#include "kit/kit_window_mask.h"

namespace test_flight_window_mask {

using kit::MaskPoly;
using kit::MaskSpec;

constexpr uint16_t BACK = VID_PAGE_BACK;
constexpr uint8_t BG = 3, BG_TAG = 1, DRAW_TAG = 5;

uint16_t jump_slot(int n) { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n); }

// Two bands, two windows (one with an empty row) and an overlay.
MaskSpec cockpit_mask() {
  MaskSpec m;
  m.bands = {{0, 9}, {60, 69}};
  MaskPoly w1{20, {}};
  for (int k = 0; k < 30; ++k) w1.rows.emplace_back(40 + k % 5, 120 - k);
  w1.rows[12] = {1, 0};
  MaskPoly w2{40, {}};
  for (int k = 0; k < 15; ++k) w2.rows.emplace_back(200, 260 + k);
  m.windows = {w1, w2};
  m.overlays = {MaskPoly{150, std::vector<std::pair<int, int>>(10, {100, 140})}};
  return m;
}

namespace {

struct WindowMask : ::testing::Test {
  kit::MaskGame g;
  WindowMask() { kit::probes_reset(); }
  ~WindowMask() override { kit::probes_reset(); }

  // Runs draw unmasked and masked on the same background; "" when the
  // masked picture is the unmasked one where the model lets it through and
  // the background elsewhere, tags included.
  template <class F>
  std::string compare(const MaskSpec& m, F draw) {
    kit::MaskGame::fill(BACK, BG, BG_TAG);
    const kit::PageShot before = kit::MaskGame::shot(BACK);
    enh_vclass = DRAW_TAG;
    draw();
    const kit::PageShot drawn = kit::MaskGame::shot(BACK);
    kit::MaskGame::put_shot(BACK, before);
    mask_on();
    draw();
    mask_off();
    enh_vclass = 0;
    return kit::mask_diff(m, before, drawn, kit::MaskGame::shot(BACK));
  }
  // A frame of w x h with no transparent pixel.
  uint16_t frame(int w, int h) {
    kit::FrameSpec f{w, h, {}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.pixels.push_back(static_cast<uint8_t>(1 + (7 * x + 3 * y) % 200));
    return kit::frame_of(kit::make_set({f}), 0);
  }
};

// ---- Loading -------------------------------------------------------------------

TEST_F(WindowMask, LoadsBandsWindowsBoundsAndOverlaysIntoTheArena) {
  const MaskSpec m = cockpit_mask();
  g.put_file("V0.MSK", kit::mask_file(m));
  EXPECT_EQ(file_size(g.str("V0")), kit::mask_need(m));
  EXPECT_EQ(file_size(g.str("NONE")), 0u);
  EXPECT_EQ(ds_rd16(KV_MASK_USED), MASK_SPAN_BUF_BYTES);
  const far_ptr start = ds_rd32(KV_MASK_CURSOR);
  edge_load(g.str("V0"));
  EXPECT_EQ(ds_rd16(KV_MASK_USED), MASK_SPAN_BUF_BYTES + kit::mask_need(m));
  EXPECT_EQ(ds_rd32(KV_MASK_MARK), start);
  EXPECT_EQ(ds_rd16(KV_MASK_BAND_N), 2);
  EXPECT_EQ(far_rd16(far_add(ds_rd32(KV_MASK_BANDS), 4)), 60);
  EXPECT_EQ(far_rd16(far_add(ds_rd32(KV_MASK_BANDS), 6)), 69);
  ASSERT_EQ(ds_rd16(KV_MASK_WINDOW_N), 2);
  // Bounds: the smallest x1 (the empty row's 1 included) and largest x2.
  const far_ptr bounds = ds_rd32(KV_MASK_BOUNDS);
  EXPECT_EQ(far_rd16(bounds), 1);
  EXPECT_EQ(far_rd16(far_add(bounds, 2)), 120);
  EXPECT_EQ(far_rd16(far_add(bounds, 4)), 200);
  EXPECT_EQ(far_rd16(far_add(bounds, 6)), 274);
  const far_ptr w2 = far_rd32(far_add(ds_rd32(KV_MASK_WINDOWS), 4));
  EXPECT_EQ(kit::ChunkGame::far_bytes(w2, 4 + 60), kit::span_list_bytes(m.windows[1]));
  ASSERT_EQ(ds_rd16(KV_MASK_OVERLAY_N), 1);
  const far_ptr o = far_rd32(ds_rd32(KV_MASK_OVERLAYS));
  EXPECT_EQ(kit::ChunkGame::far_bytes(o, 44), kit::span_list_bytes(m.overlays[0]));
  edge_unload();
  EXPECT_EQ(ds_rd32(KV_MASK_CURSOR), start);
  EXPECT_EQ(ds_rd16(KV_MASK_USED), MASK_SPAN_BUF_BYTES);
}

TEST_F(WindowMask, ArenaAllocationsStopAtItsSize) {
  edge_arena_free();
  EXPECT_EQ(ds_rd32(KV_MASK_ARENA), 0u);
  edge_arena_init(900);
  EXPECT_EQ(ds_rd32(KV_MASK_PRIVATE), ds_rd32(KV_MASK_ARENA));
  EXPECT_EQ(far_seg(ds_rd32(KV_MASK_OUT)), kit::blk16(DRV_SPAN_SEG));
  const far_ptr a = edge_alloc(60);
  EXPECT_EQ(a, far_add(ds_rd32(KV_MASK_ARENA), MASK_SPAN_BUF_BYTES));
  EXPECT_EQ(edge_alloc(9), 0u);
  EXPECT_EQ(edge_alloc(8), far_add(a, 60));
  EXPECT_EQ(ds_rd16(KV_MASK_USED), 900);
  EXPECT_EQ(kit::fatal_message([] { edge_arena_init(0x8000); }),
            "edge_arena_init: a cockpit mask arena of 32768 bytes is outside 832-32767");
}

// Bad mask files stop with a report naming the file; nothing is allocated.
TEST_F(WindowMask, BadMaskFilesAreRefusedNamingTheFile) {
  MaskSpec off_screen;
  off_screen.windows = {MaskPoly{190, std::vector<std::pair<int, int>>(11, {0, 5})}};
  MaskSpec low_band;
  low_band.bands = {{-1, 20}};
  MaskSpec big;
  big.windows = {MaskPoly{0, std::vector<std::pair<int, int>>(200, {0, 5})}};
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  big.windows.push_back(big.windows[0]);
  kit::Bytes cut = kit::mask_file(cockpit_mask());
  cut.resize(cut.size() - 3);
  const struct {
    kit::Bytes file;
    const char* fault;
  } cases[] = {
      {{}, "short: no band count"},
      {{0x03, 0x00, 0, 0, 5, 0}, "short: fewer bands than its count"},
      {{0xFF, 0xFF}, "negative band count"},
      {kit::mask_file(low_band), "a band's rows lie outside rows 0-199"},
      {{0, 0}, "short: no polygon count"},
      {{0, 0, 1, 0, 5, 0}, "short: a polygon header is missing"},
      {{0, 0, 1, 0, 5, 0, 0xFE, 0xFF}, "negative polygon row count"},
      {kit::mask_file(off_screen), "a polygon's rows lie outside rows 0-199"},
      {cut, "short: a polygon has fewer spans than its row count"},
      {kit::mask_file({{}, {}, {MaskPoly{5, {{0, 10}, {30, -2}}}}}), "a polygon's span has a negative x"},
      {{0, 0, 0, 0}, "short: no polygon count"},
  };
  for (const auto& c : cases) {
    g.put_file("BAD.MSK", c.file);
    const far_ptr cursor = ds_rd32(KV_MASK_CURSOR);
    EXPECT_EQ(kit::fatal_message([&] { edge_load(g.str("BAD")); }), std::string("edge_load: BAD.MSK: ") + c.fault);
    EXPECT_EQ(ds_rd32(KV_MASK_CURSOR), cursor) << c.fault;
    EXPECT_EQ(ds_rd16(KV_MASK_USED), MASK_SPAN_BUF_BYTES) << c.fault;
  }
  g.put_file("BIG.MSK", kit::mask_file(big));
  EXPECT_EQ(kit::fatal_message([&] { edge_load(g.str("BIG")); }),
            "edge_load: BIG.MSK: the mask needs 8120 bytes, the cockpit mask arena has 7360");
  EXPECT_EQ(kit::fatal_message([&] { edge_load(g.str("NONE")); }),
            "edge_load: NONE.MSK: the cockpit mask does not open");
  EXPECT_EQ(ds_rd16(KV_MASK_USED), MASK_SPAN_BUF_BYTES);
}

// ---- Span arithmetic ---------------------------------------------------------------

TEST_F(WindowMask, IntersectionKeepsInnerEmptyRowsAndDropsOuterOnes) {
  const struct {
    MaskPoly a, b;
    MaskPoly want;  // first -1: nothing
  } cases[] = {
      // Empty on the first common row and in the middle.
      {{10, {{0, 50}, {0, 50}, {0, 50}, {0, 50}, {0, 50}}},
       {11, {{60, 70}, {20, 30}, {60, 70}, {25, 55}, {51, 52}, {0, 9}}},
       {12, {{20, 30}, {1, 0}, {25, 50}}}},
      // Empty on the last two common rows: the count ends at the last
      // non-empty row.
      {{10, {{0, 50}, {0, 50}, {0, 50}, {0, 50}}}, {10, {{5, 9}, {20, 30}, {60, 70}, {51, 60}}}, {10, {{5, 9}, {20, 30}}}},
      // No common rows, and common rows all empty.
      {{10, {{0, 50}}}, {11, {{0, 50}}}, {-1, {}}},
      {{10, {{0, 50}, {0, 50}}}, {10, {{51, 60}, {60, 61}}}, {-1, {}}},
      // Rows as bytes: row 266 is row 10.
      {{266, {{0, 50}}}, {10, {{5, 80}}}, {10, {{5, 50}}}},
      // Compared as unsigned: a negative x1 is a large one.
      {{10, {{-5, 50}}}, {10, {{0, 60}}}, {-1, {}}},
  };
  const far_ptr out = ds_rd32(KV_MASK_OUT);
  for (const auto& c : cases) {
    const far_ptr r = span_intersect(g.plant_list(c.a), g.plant_list(c.b), out);
    if (c.want.first < 0) {
      EXPECT_EQ(r, 0u);
      continue;
    }
    ASSERT_EQ(r, out);
    EXPECT_EQ(kit::ChunkGame::far_bytes(out, static_cast<uint32_t>(4 + 4 * c.want.rows.size())),
              kit::span_list_bytes(c.want));
  }
}

TEST_F(WindowMask, BandsDrawTheListsRowsInOneCallEachAndCanEndThePass) {
  g.load("V", cockpit_mask());
  ds_wr32(jump_slot(27), kit::probe_far(0));
  std::vector<std::pair<int, int>> heads;
  kit::probe_action(0, [&] {
    const std::vector<uint16_t>& a = kit::probe_calls().back().args;
    const far_ptr p = make_far(a[1], a[0]);
    heads.emplace_back(far_rd16(p), far_rd16(far_add(p, 2)));
  });
  mask_on();
  // Inside band 60-69, and overlapping window 1's rows: one call.
  const far_ptr inside = g.plant_list({61, std::vector<std::pair<int, int>>(5, {0, 300})});
  const kit::Bytes kept = kit::ChunkGame::far_bytes(inside, 24);
  gfx_poly_spans(inside);
  EXPECT_EQ(heads, (std::vector<std::pair<int, int>>{{61, 5}}));
  EXPECT_EQ(kit::ChunkGame::far_bytes(inside, 24), kept);
  // Rows 5-64 cross both bands and window 1 (rows 20-49): bands first, each
  // with its own rows, then the window's intersection.
  heads.clear();
  const far_ptr across = g.plant_list({5, std::vector<std::pair<int, int>>(60, {0, 300})});
  const kit::Bytes kept2 = kit::ChunkGame::far_bytes(across, 244);
  gfx_poly_spans(across);
  EXPECT_EQ(heads, (std::vector<std::pair<int, int>>{{5, 5}, {60, 5}, {20, 30}, {40, 15}}));
  EXPECT_EQ(kit::ChunkGame::far_bytes(across, 244), kept2);
  mask_off();
}

// ---- Masked state ---------------------------------------------------------------------

TEST_F(WindowMask, OnlyTheOutermostPairSwapsTheVectors) {
  const uint32_t slot27 = ds_rd32(jump_slot(27)), rot = ds_rd32(layout_var(G_rot_fn));
  const uint16_t span_seg = kit::blk16(DRV_SPAN_SEG);
  mask_on();
  EXPECT_EQ(ds_rd32(jump_slot(27)), codeptr_far(MASK_FN_SPANS));
  EXPECT_EQ(ds_rd32(jump_slot(22)), codeptr_far(MASK_FN_PIXEL));
  EXPECT_EQ(ds_rd32(jump_slot(2)), codeptr_far(MASK_FN_LINE));
  EXPECT_EQ(ds_rd32(jump_slot(29)), codeptr_far(MASK_FN_SPRITE));
  EXPECT_EQ(ds_rd32(layout_var(G_rot_fn)), codeptr_far(MASK_FN_ROT));
  EXPECT_EQ(ds_rd32(layout_var(G_scn_draw_fn)), codeptr_far(MASK_FN_SCN));
  EXPECT_EQ(kit::blk16(DRV_SPAN_SEG), far_seg(ds_rd32(KV_MASK_PRIVATE)));
  EXPECT_EQ(ds_rd32(KV_MASK_SAVED_27), slot27);
  mask_on();
  mask_off();
  EXPECT_EQ(ds_rd32(jump_slot(27)), codeptr_far(MASK_FN_SPANS));
  mask_off();
  EXPECT_EQ(ds_rd32(jump_slot(27)), slot27);
  EXPECT_EQ(ds_rd32(layout_var(G_rot_fn)), rot);
  EXPECT_EQ(kit::blk16(DRV_SPAN_SEG), span_seg);
  // An unmatched mask_off: the next mask_on only brings the depth back.
  mask_off();
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_MASK_DEPTH)), -1);
  mask_on();
  EXPECT_EQ(ds_rd16(KV_MASK_DEPTH), 0);
  EXPECT_EQ(ds_rd32(jump_slot(27)), slot27);
  // Unmasked, a masked routine is the routine it stands in for.
  ds_wr32(KV_MASK_SAVED_27, kit::probe_far(2));
  ds_wr32(KV_MASK_SAVED_22, kit::probe_far(3));
  span_through_windows(make_far(0x1234, 0x10));
  pixel_rows(5, 250, 7);
  EXPECT_EQ(kit::probe_take(), (std::vector<kit::ProbeCall>{{2, {0x10, 0x1234}}, {3, {5, 250, 7}}}));
}

// ---- Drawing through the mask ----------------------------------------------------------

TEST_F(WindowMask, SpansAndPixelsPassOnlyWhereTheModelLetsThem) {
  const MaskSpec m = cockpit_mask();
  g.load("V", m);
  kit::set_blk8(DRV_FILL_COL, 9);
  MaskPoly tri{0, {}};
  for (int y = 0; y < 120; ++y) tri.rows.emplace_back(10 + y, 300 - y);
  const far_ptr list = g.plant_list(tri);
  EXPECT_EQ(compare(m, [&] { gfx_poly_spans(list); }), "");
  EXPECT_EQ(compare(m,
                    [] {
                      for (int16_t y = 0; y < 200; y = static_cast<int16_t>(y + 3))
                        for (int16_t x = 0; x < 320; x = static_cast<int16_t>(x + 2))
                          drv_call(22, x, y, uint16_t{11});
                    }),
            "");
}

TEST_F(WindowMask, SpritesPassThroughBandsAndWindows) {
  const MaskSpec m = cockpit_mask();
  g.load("V", m);
  const uint16_t f = frame(90, 70);
  // Flipped sprites: the driver's routine in the bands, the library's
  // scaled draw at the frame's size in the windows.
  for (const auto& [x, y, flags] : {std::tuple{30, 5, 0}, std::tuple{180, 30, int{SPRITE_HFLIP}}}) {
    const auto sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
    const auto fl = static_cast<uint16_t>(flags);
    kit::MaskGame::fill(BACK, BG, BG_TAG);
    const kit::PageShot before = kit::MaskGame::shot(BACK);
    enh_vclass = DRAW_TAG;
    gfx_sprite_flip(f, sx, sy, fl);
    const kit::PageShot in_bands = kit::MaskGame::shot(BACK);
    kit::MaskGame::put_shot(BACK, before);
    gfx_sprite_scaled(f, sx, sy, fl, 90, 70);
    const kit::PageShot in_windows = kit::MaskGame::shot(BACK);
    kit::MaskGame::put_shot(BACK, before);
    mask_on();
    gfx_sprite_flip(f, sx, sy, fl);
    mask_off();
    enh_vclass = 0;
    EXPECT_EQ(kit::mask_diff(m, before, in_bands, in_windows, kit::MaskGame::shot(BACK)), "") << x << "," << y;
  }
  EXPECT_EQ(compare(m, [&] { gfx_sprite_rotated_ind(f, 100, 40, 0x1800, 90, 70, 45, 35); }), "");
  // Wholly outside bands and windows: nothing drawn.
  kit::MaskGame::fill(BACK, BG, BG_TAG);
  const kit::PageShot before = kit::MaskGame::shot(BACK);
  mask_on();
  gfx_sprite_rotated_ind(f, 160, 150, 0x1000, 20, 20, 10, 10);
  gfx_sprite_flip(f, 250, 120, 0);
  mask_off();
  EXPECT_EQ(kit::mask_diff(m, before, before, kit::MaskGame::shot(BACK)), "");
}

// SCN sprites: the saved routine once per band with the band's clip rows,
// then once per window the box meets with the clip hooks on its span list.
TEST_F(WindowMask, ScnSpritesCallTheSavedRoutinePerBandAndWindow) {
  g.load("V", cockpit_mask());
  const uint16_t f = frame(90, 40);
  ds_wr32(layout_var(G_scn_draw_fn), kit::probe_far(1));
  struct seen {
    int y1, y2;
    far_ptr mask;
    bool operator==(const seen&) const = default;
  };
  std::vector<seen> calls;
  kit::probe_action(1, [&] {
    const bool hooked = ds_rd32(jump_slot(10)) == codeptr_far(KV_CLIP_HOOK_HSPAN);
    calls.push_back({kit::blk16(DRV_CLIP_Y1), kit::blk16(DRV_CLIP_Y2), hooked ? ds_rd32(KV_CLIP_MASK) : 0});
  });
  kit::set_clip(0, 3, 319, 190);
  mask_on();
  gfx_sprite_scn_ind(f, 30, 5, 2);
  mask_off();
  const far_ptr w1 = far_rd32(ds_rd32(KV_MASK_WINDOWS));
  EXPECT_EQ(calls, (std::vector<seen>{{0, 9, 0}, {3, 190, w1}}));
  EXPECT_EQ(kit::probe_calls().back().args, (std::vector<uint16_t>{f, 30, 5, 2}));
  EXPECT_EQ(ds_rd32(jump_slot(10)), ds_rd32(KV_CLIP_SAVED_10));
}

// The clip hooks take 9 windows at a time: a rotated sprite over 14 windows
// is drawn in two passes.
TEST_F(WindowMask, RotatedSpritesReachEveryWindowBeyondNine) {
  MaskSpec m;
  for (int i = 0; i < 14; ++i) m.windows.push_back(MaskPoly{20 + 6 * i, std::vector<std::pair<int, int>>(4, {100, 220})});
  g.load("W", m);
  const uint16_t f = frame(100, 100);
  EXPECT_EQ(compare(m, [&] { gfx_sprite_rotated_ind(f, 160, 70, 0x0800, 120, 110, 50, 50); }), "");
}

// Lines: a non-horizontal line covers the rows from its upper end to the row
// above its lower end, one contiguous run per row that follows the line.
TEST_F(WindowMask, LinesBecomeRowsOfRuns) {
  MaskSpec all;
  all.bands = {{0, 199}};
  g.load("A", all);
  kit::set_blk8(DRV_DRAW_COL, 14);
  kit::set_blk8(DRV_FILL_COL, 6);
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {{10, 10, 10, 10},  {10, 10, 20, 10},  {10, 10, 10, 20},  {10, 10, 20, 20},  {10, 20, 20, 10},
               {10, 10, 13, 30},  {40, 10, 33, 50},  {10, 10, 50, 14},  {10, 14, 50, 10},  {300, 5, 20, 9},
               {5, 100, 250, 101}};
  for (const auto& l : lines) {
    kit::MaskGame::fill(BACK, 0, 0);
    mask_on();
    drv_call(2, int16_t(l.x1), int16_t(l.y1), int16_t(l.x2), int16_t(l.y2));
    mask_off();
    EXPECT_EQ(kit::blk8(DRV_FILL_COL), 6);
    const kit::PageShot s = kit::MaskGame::shot(BACK);
    std::map<int, std::pair<int, int>> runs;  // row -> first, last x
    int pixels = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        if (s.pixels[static_cast<size_t>(320 * y + x)] == 0) continue;
        ASSERT_EQ(s.pixels[static_cast<size_t>(320 * y + x)], 14);
        ++pixels;
        auto [it, fresh] = runs.try_emplace(y, x, x);
        if (!fresh) it->second.second = x;
      }
    const int dy = std::abs(l.y1 - l.y2);
    const int top = std::min(l.y1, l.y2), rows = std::max(dy, 1);
    const std::string at = std::to_string(l.x1) + "," + std::to_string(l.y1) + "-" + std::to_string(l.x2) + "," +
                           std::to_string(l.y2);
    ASSERT_EQ(static_cast<int>(runs.size()), rows) << at;
    EXPECT_EQ(runs.begin()->first, top) << at;
    int width = 0;
    for (const auto& [y, r] : runs) {
      width += r.second - r.first + 1;
      // The line's x half a row above and below row y (its whole length for
      // a horizontal line).
      const double ux = l.y1 <= l.y2 ? l.x1 : l.x2, lx = l.y1 <= l.y2 ? l.x2 : l.x1;
      const double xa = dy == 0 ? std::min(l.x1, l.x2) : ux + (lx - ux) * (y - 0.5 - top) / dy;
      const double xb = dy == 0 ? std::max(l.x1, l.x2) : ux + (lx - ux) * (y + 0.5 - top) / dy;
      EXPECT_GE(r.first, std::min(xa, xb) - 1) << at << " row " << y;
      EXPECT_LE(r.second, std::max(xa, xb) + 1) << at << " row " << y;
    }
    EXPECT_EQ(width, pixels) << at << ": one contiguous run per row";
  }
}

// A line far longer than the span buffer: only screen rows are built.
TEST_F(WindowMask, LongLinesStayInsideTheSpanBuffer) {
  MaskSpec all;
  all.bands = {{0, 199}};
  g.load("A", all);
  const kit::Bytes arena = kit::ChunkGame::far_bytes(far_add(ds_rd32(KV_MASK_ARENA), MASK_SPAN_BUF_BYTES), 4);
  kit::set_blk8(DRV_DRAW_COL, 14);
  kit::MaskGame::fill(BACK, 0, 0);
  mask_on();
  drv_call(2, int16_t{3}, int16_t{-3000}, int16_t{8}, int16_t{30000});
  mask_off();
  EXPECT_EQ(kit::ChunkGame::far_bytes(far_add(ds_rd32(KV_MASK_ARENA), MASK_SPAN_BUF_BYTES), 4), arena);
  const kit::PageShot s = kit::MaskGame::shot(BACK);
  for (int y = 0; y < 200; ++y) {
    int n = 0;
    for (int x = 0; x < 320; ++x) n += s.pixels[static_cast<size_t>(320 * y + x)] != 0;
    EXPECT_EQ(n, 1) << "row " << y;
  }
}

// Held-back pixels keep the cockpit picture and its tag; the overlays are
// copied from the read page, cut to the clip rows while clipping is on.
TEST_F(WindowMask, OverlaysCopyTheCockpitPictureBack) {
  MaskSpec m = cockpit_mask();
  g.load("V", m);
  kit::MaskGame::fill(VID_PAGE_BG, 77, 2);
  kit::MaskGame::fill(BACK, BG, BG_TAG);
  kit::set_clip(0, 152, 319, 155);
  glass_overlay();
  const kit::PageShot s = kit::MaskGame::shot(BACK);
  for (int y = 145; y < 165; ++y)
    for (int x = 95; x < 145; ++x) {
      const bool in = y >= 152 && y <= 155 && x >= 100 && x <= 140;
      EXPECT_EQ(s.pixels[static_cast<size_t>(320 * y + x)], in ? 77 : BG) << x << "," << y;
      EXPECT_EQ(s.tags[static_cast<size_t>(320 * y + x)], in ? 2 : BG_TAG) << x << "," << y;
    }
  const far_ptr o = far_rd32(ds_rd32(KV_MASK_OVERLAYS));
  EXPECT_EQ(kit::ChunkGame::far_bytes(o, 44), kit::span_list_bytes(m.overlays[0]));
  kit::clip_off();
  glass_overlay();
  const kit::PageShot all = kit::MaskGame::shot(BACK);
  EXPECT_EQ(all.pixels[320 * 150 + 100], 77);
  EXPECT_EQ(all.pixels[320 * 159 + 140], 77);
  EXPECT_EQ(all.pixels[320 * 160 + 140], BG);
}

// One drawn frame end to end: in a cockpit view the frame drawing turns
// the mask on around the scene, so the scene (a full-screen polygon and a
// rotated sprite) shows only through bands and windows and the
// cockpit picture keeps its pixels and tags elsewhere; in an outside view
// the whole scene is drawn.
TEST_F(WindowMask, FrameDrawingMasksTheSceneInCockpitViews) {
  const MaskSpec m = cockpit_mask();
  g.load("V0", m);
  const uint16_t f = frame(60, 40);
  MaskPoly screen{0, std::vector<std::pair<int, int>>(200, {0, 319})};
  const far_ptr all = g.plant_list(screen);
  auto scene = [&] {
    kit::set_blk8(DRV_FILL_COL, 9);
    gfx_poly_spans(all);
    gfx_sprite_rotated_ind(f, 150, 60, 0x2000, 60, 40, 30, 20);
  };
  ds_wr32(KV_STEP_COUNT, 1);
  for (const int16_t view : {int16_t{0}, int16_t{3}, int16_t{5}}) {
    SCOPED_TRACE(testing::Message() << "view " << view);
    kit::MaskGame::fill(BACK, BG, BG_TAG);
    const kit::PageShot cockpit = kit::MaskGame::shot(BACK);
    enh_vclass = DRAW_TAG;
    scene();
    const kit::PageShot whole = kit::MaskGame::shot(BACK);
    kit::MaskGame::put_shot(BACK, cockpit);
    kit::SeamRecorder rec;
    rec.pass("mask_on");
    rec.pass("mask_off");
    rec.result("view_get", view);
    rec.on("render_scene", scene);
    EXPECT_EQ(kv_draw_frame(2, 0), 1);
    enh_vclass = 0;
    const kit::PageShot got = kit::MaskGame::shot(BACK);
    if (view <= 3) {
      EXPECT_EQ(kit::mask_diff(m, cockpit, whole, got), "");
    } else {
      EXPECT_TRUE(got.pixels == whole.pixels && got.tags == whole.tags);
    }
    EXPECT_EQ(ds_rd16(KV_MASK_DEPTH), 0);
  }
}

}  // namespace

}  // namespace test_flight_window_mask
