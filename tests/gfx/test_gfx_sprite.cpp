// Bitmap drawing: scaled, SCN, rotated and quadrilateral frames against
// pictures computed from the drawing rules; the DDA and the scaled-size
// rule; sine and cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "dos/scn_encode.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_dev.h"
#include "kit/kit_scn.h"
#include "world/fixed_math.h"

namespace test_gfx_gfx_sprite {

namespace {

using namespace kit;
using Bytes = std::vector<uint8_t>;

// Page segment the tests draw to. (A400h - A000h) * 16 = 4000h, so pixel (x, y) lies at 4000h + 80
// * y + x / 4 in plane x % 4.
constexpr uint16_t BACK = 0xA400;

// A frame whose every pixel tells its place: nonzero, row and column mixed.
Picture tell_tale(int w, int h) {
  // The result runs from 1 to 250 and is never 0, so no pixel counts as transparent and a 0 in
  // video memory means that nothing was drawn there. Larger pictures repeat colours.
  return picture(w, h, [](int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 31) % 250); });
}

TEST(GfxDda, RecordAndScaledSizeFollowTheRules) {
  GfxGame g;
  struct Case {
    int16_t start, end, n;
    uint16_t acc, value, lo, hi;
    int16_t ret;
  } cases[] = {
      {0, 10, 4, 0x8000, 0, 0x8000, 2, 1},       // step 28000h: the low word of 28000h
      {10, 0, 3, 0x5555, 10, 0xAAAB, 0xFFFC, 1}, // step -35555h (truncated)
      {0, 1, 4, 0x8000, 0, 0x4000, 0, 1},        // step 4000h: below 8000h
      {3, 9, 0, 0, 3, 0, 0, 0},                  // n <= 0: cleared, value kept
  };
  for (const Case& c : cases) {
    // The record is four words. On entry words 1 and 3 hold start and end; 1111h and 2222h are
    // junk that the call must overwrite even when n is 0. Afterwards the words are accumulator,
    // value, and the step's low and high halves.
    const uint16_t rec = g.prog().plant_words({0x1111, static_cast<uint16_t>(c.start), 0x2222,
                                               static_cast<uint16_t>(c.end)});
    EXPECT_EQ(gfx_dda_init(rec, c.n), c.ret);
    // In the second case the step -35555h splits into FFFCh:AAABh, but the accumulator starts at
    // 5555h, the low word of the step's size without its sign.
    EXPECT_EQ(ds_rd16(rec), c.acc) << c.start << ">" << c.end;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 2)), c.value);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 4)), c.lo);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 6)), c.hi);
  }
  // Stepping: point k is a + floor((f + k s) / 65536).
  for (const auto& [a, b, n] : {std::tuple{0, 9, 7}, {9, 0, 7}, {5, 5, 3}, {-4, 300, 17}, {300, -4, 40}}) {
    // n points are joined by n - 1 steps: 7 points from 0 to 9 take 6 steps of 1.5.
    gfx_dda d = dda_from_to(static_cast<int16_t>(a), static_cast<int16_t>(b), n - 1);
    for (int k = 0; k < n; ++k, dda_step(d)) ASSERT_EQ(d.value, dda_point(a, b, n, k)) << a << ">" << b << " " << k;
  }
  EXPECT_EQ(scaled_size(30, 40, 8), 150);
  // Fourteen halvings would leave 54931, still too big for a signed word; the fifteenth gives
  // 27465.
  EXPECT_EQ(scaled_size(30000, 30000, 1), 27465);  // 900000000 halved 15 times
  EXPECT_EQ(scaled_size(5, 7, 0), 0);              // the division guard
}

// Base of the drawing tests. Each one draws through the driver, paints the same picture into
// model() by the rules, and lets vram_diff compare the two, so anything painted outside the
// expected picture fails as well.
struct Sprite : ::testing::Test {
  BitmapGame g;
  void SetUp() override {
    set_blk16(DRV_PAGE_WRITE, BACK);
    clip_off();
  }
  VgaModel& model() { return g.gfx.model; }
  // Video memory and the model back to all 0.
  void clear() {
    // Four planes of 64K bytes, stored with the four plane bytes of one address side by side.
    // Memory and model must be reset together, or pixels left from the last case would show up as
    // differences.
    std::fill(vga_vram(), vga_vram() + 4 * 0x10000, uint8_t{0});
    model().planes.assign(model().planes.size(), 0);
  }
};

TEST_F(Sprite, ScaledMatchesTheDdaPictureWithMirrorsAndClip) {
  const Picture src = tell_tale(7, 5);
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  struct Case {
    int x, y, w, h;
    uint16_t flags;
    bool clip;
  } cases[] = {
      {10, 10, 7, 5, 0, false},  {10, 10, 19, 13, 0, false}, {30, 5, -12, 9, 0, false}, {30, 5, 12, -9, 0, false},
      {30, 5, 12, 9, 3, false},  {-5, -3, 40, 30, 0, true},  {100, 50, 3, 2, 2, true},  {150, 60, 1, 4, 0, false},
  };
  for (const Case& c : cases) {
    clear();
    set_blk16(DRV_PAGE_WRITE, BACK);
    Clip clip;
    if (c.clip) {
      set_clip(0, 0, 50, 40);
      clip = {0, 0, 50, 40};
    } else {
      clip_off();
    }
    gfx_sprite_scaled(f, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.flags, static_cast<int16_t>(c.w),
                      static_cast<int16_t>(c.h));
    // Flag 2 or a negative width mirrors left to right; flag 1 or a negative height mirrors top to
    // bottom. No case uses both means on the same axis, so a plain OR describes them all.
    const bool hf = c.w < 0 || (c.flags & 2), vf = c.h < 0 || (c.flags & 1);
    const int w = std::abs(c.w), h = std::abs(c.h);
    // A sprite one column wide draws nothing, so for the 1 x 4 case the model stays empty and the
    // diff proves that no pixel was written.
    if (w >= 2) expect_sprite(model(), BACK, scaled_picture(src, w, h, hf, vf), c.x, c.y, clip);
    EXPECT_EQ(vram_diff(model()), "") << c.x << "," << c.y << " " << c.w << "x" << c.h << " flags " << c.flags;
  }
}

TEST_F(Sprite, ScaledCutsColumnsRowsAndOneColumnDrawsNothing) {
  const uint16_t f = frame_of(plant_raw_set({tell_tale(4, 4)}), 0);
  probes_reset();
  // A probe in jump table slot 37 (4 bytes per far pointer) records the calls instead of drawing.
  // The slot is called once per row, so the call count gives the rows and args[3] the columns.
  ds_wr32(static_cast<uint16_t>(g.gfx.var(G_drv_jump_table) + 4 * 37), probe_far(1));
  // Clipping is off here, so the cut from 700 x 450 to 640 columns and 400 rows does not come from
  // the clip rectangle.
  gfx_sprite_scaled(f, 0, 0, 0, 700, 450);
  ASSERT_EQ(probe_calls().size(), 400u);
  EXPECT_EQ(probe_calls()[0].args[3], 640) << "columns";
  probes_reset();
  set_clip(0, 0, 319, 199);
  gfx_sprite_scaled(f, 319, 0, 0, 8, 8);  // one column left
  // Columns -7 to 0 leave only column 0 visible, so the one-column rule applies at the left edge
  // too.
  gfx_sprite_scaled(f, -7, 0, 0, 8, 8);
  EXPECT_TRUE(probe_calls().empty());
  // Columns 318 and 319 remain. Two are enough, and the 8 rows give 8 calls.
  gfx_sprite_scaled(f, 318, 0, 0, 8, 8);
  EXPECT_EQ(probe_calls().size(), 8u);
  probes_reset();
}

TEST_F(Sprite, CenteredIsScaledAboutThePoint) {
  const Picture src = tell_tale(6, 4);
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  // The scale is in 1/1024: 2560 / 1024 = 2.5, so 6 x 4 becomes 15 x 10. The top left corner is
  // the point minus half the size, rounded down: 7 and 5.
  gfx_sprite_scaled_centered(f, 50, 40, 0, 2048 + 512);  // 15 x 10
  expect_sprite(model(), BACK, scaled_picture(src, 15, 10, false, false), 50 - 7, 40 - 5);
  EXPECT_EQ(vram_diff(model()), "");
}

// ---- SCN ----------------------------------------------------------------------

struct ScnDraw : Sprite {
  void draw(const Bytes& scn, int w, int h, int x, int y, uint16_t flags) {
    gfx_sprite_scn(frame_of(plant_scn_frame(scn, w, h), 0), static_cast<int16_t>(x), static_cast<int16_t>(y), flags);
  }
};

TEST_F(ScnDraw, CodesPaintTheirPictureInEveryOrientation) {
  // Offset 10h. Row 0: skip 1, literal 1 2 3 (odd), run of 2 x 5; row 1
  // back 6 (column 0): literal 7 8; row 2: a 0 byte after the row code is
  // another row code; row 3: skip 5, a run of 1.
  const Bytes scn = {0x10, 0x41, 0xC3, 0x12, 0x30, 0x82, 0x05, 0x06, 0xC2, 0x78, 0x02, 0x00, 0x45, 0x81, 0x0F, 0x40};
  // Each colour is the offset 10h plus a 4-bit value, so literal 1 becomes 11h. Row 0 ends at
  // column 6, and row code 06h steps back 6 to column 0 of row 1. Code 40h ends the frame.
  const Picture want{6, 4, {0, 0x11, 0x12, 0x13, 0x15, 0x15,  //
                            0x17, 0x18, 0, 0, 0, 0,           //
                            0, 0, 0, 0, 0, 0,                 //
                            0, 0, 0, 0, 0, 0x1F}};
  const ScnPicture kit_view = scn_decode(scn, 6, 4);
  // The hand-made picture is checked against the kit's decoder first, so a failure here points at
  // the test data and not at the drawing.
  ASSERT_EQ(kit_view.pixels, want.px);
  for (uint16_t flags = 0; flags < 4; ++flags) {
    clear();
    draw(scn, 6, 4, 40, 20, flags);
    expect_sprite(model(), BACK, want, 40, 20, {}, flags & 2, flags & 1);
    EXPECT_EQ(vram_diff(model()), "") << "flags " << flags;
  }
}

TEST_F(ScnDraw, HighPartsAndClipping) {
  // 100 wide: column 90 on row 0, then back 87 = 23 + 64 x 1 to column 3.
  const Bytes scn = {0x00, 0x7F, 0x5B, 0x81, 0x09, 0x00 | 23, 0x01, 0x83, 0x04, 0x40};
  Picture want = picture(100, 2, [](int, int) { return 0; });
  // The skips add up: 63 + 27 = 90. The run of one pixel leaves the position at 91, and 91 - 87 =
  // 4, so the run of three on row 1 covers columns 4 to 6.
  want.px[90] = 9;
  for (int x = 4; x < 7; ++x) want.px[100 + x] = 4;
  ASSERT_EQ(scn_decode(scn, 100, 2).pixels, want.px);
  // Row 0 paints nothing, yet its codes still have to move the position, because the start of row
  // 1 is counted back from where row 0 ended.
  set_clip(5, 1, 95, 10);  // row 0 outside, row 1 cut to columns 5 and 6
  draw(scn, 100, 2, 0, 0, 0);
  expect_sprite(model(), BACK, want, 0, 0, {5, 1, 95, 10});
  EXPECT_EQ(vram_diff(model()), "");
}

TEST_F(ScnDraw, AFrameWithoutAnEndCodeStops) {
  // At 73728 bytes the stream is longer than 64K and holds no 40h. The test passes only if the
  // call returns by itself and has painted nothing.
  Bytes scn(0x12000, 0x41);  // skips only
  scn[0] = 0;
  draw(scn, 8, 8, 0, 0, 0);
  EXPECT_EQ(vram_diff(model()), "");
}

// Encoded by bmp_to_scn, drawn by gfx_sprite_scn: the original pixels.
TEST_F(ScnDraw, EncodedSetsDrawTheirFrames) {
  ds_wr16(layout_var(G_scn_run_min), 3);
  set_blk8(DRV_DAC_FLAG, 1);
  // The fixed seed gives the same frames on every run. About a third of the pixels are 0; the
  // others span the 16 colours 40 to 55, which fit one offset plus a 4-bit value.
  std::mt19937 rng(3);
  std::vector<Picture> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back(picture(20 + i * 13, 9, [&](int, int) { return rng() % 3 ? static_cast<uint8_t>(40 + rng() % 16) : 0; }));
  const uint16_t set = plant_raw_set(frames);
  // The set is converted in place: the same handle now yields SCN frames. The model is painted
  // from the untouched copies in frames.
  bmp_to_scn(set, 16);
  for (int i = 0; i < 3; ++i) {
    gfx_sprite_scn(frame_of(set, i), static_cast<int16_t>(10 + 80 * i), 30, static_cast<uint16_t>(i));
    expect_sprite(model(), BACK, frames[i], 10 + 80 * i, 30, {}, i & 2, i & 1);
  }
  EXPECT_EQ(vram_diff(model()), "");
}

// ---- Quadrilaterals and rotated sprites -------------------------------------------

void plant_cos_table(uint32_t base, uint16_t table) {
  // A quarter turn in 1024 steps, both ends included, with 16384 standing for 1.0: entry 0 is
  // 16384, entry 512 is 11585 and entry 1024 is 0.
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(base + static_cast<uint16_t>(table + 2 * i),
             static_cast<uint16_t>(static_cast<int16_t>(std::lround(16384.0 * std::cos(i * std::numbers::pi / 2048.0)))));
}

TEST_F(Sprite, QuadAtNaturalSizeIsThePlainFrame) {
  const Picture src = picture(9, 6, [](int x, int y) { return (x + y) % 4 ? static_cast<uint8_t>(1 + x + 9 * y) : 0; });
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  set_clip(0, 0, 319, 199);
  // Quad corners are inclusive: x 20 to 28 is 9 columns and y 10 to 15 is 6 rows, exactly the
  // frame's size.
  const uint16_t xs = g.gfx.prog().plant_words({20, 28, 28, 20});
  const uint16_t ys = g.gfx.prog().plant_words({10, 10, 15, 15});
  gfx_bitmap_quad(f, xs, ys);
  expect_sprite(model(), BACK, src, 20, 10);
  // Mirrored by its corners, and clipped.
  const uint16_t mx = g.gfx.prog().plant_words({108, 100, 100, 108});
  const uint16_t my = g.gfx.prog().plant_words({10, 10, 15, 15});
  set_clip(102, 0, 319, 13);
  gfx_bitmap_quad(f, mx, my);
  expect_sprite(model(), BACK, src, 100, 10, {102, 0, 319, 13}, true);
  EXPECT_EQ(vram_diff(model()), "");
}

TEST_F(Sprite, QuadRowsRepeatModulo200) {
  const Picture src = picture(2, 203, [](int, int y) { return static_cast<uint8_t>(1 + y % 250); });
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  // Source row r on screen row r - 3: the last three screen rows show rows
  // 200-202, which read rows 0-2.
  set_clip(0, 0, 319, 199);
  // FFFDh is -3, so rows -3 to 199 match the 203 source rows one to one. Screen row 197 would show
  // source row 200 but reads row 0, so colour 1 is expected and not 201.
  gfx_bitmap_quad(f, g.gfx.prog().plant_words({0, 1, 1, 0}), g.gfx.prog().plant_words({0xFFFD, 0xFFFD, 199, 199}));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 2; ++x) model_put(model(), BACK, x, y, static_cast<uint8_t>(1 + (y + 3) % 200), 0);
  EXPECT_EQ(vram_diff(model()), "");
}

struct Rotated : Sprite {
  void SetUp() override {
    // The base must run first: it turns clipping off, which would undo the rectangle set below.
    Sprite::SetUp();
    plant_cos_table(KV_MATHS_BASE, KV_COS_TABLE);
    set_clip(0, 0, 319, 199);
  }
  std::vector<int16_t> corners(int var) {
    std::vector<int16_t> out;
    for (uint16_t i = 0; i < 4; ++i)
      out.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(layout_var(var) + 2 * i))));
    return out;
  }
};

TEST_F(Rotated, AngleZeroAtNaturalSizeIsThePlainFrameAtItsPivot) {
  const Picture src = picture(12, 7, [](int x, int y) { return (x * y) % 5 ? static_cast<uint8_t>(1 + x + 12 * y) : 0; });
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  // The pivot (3, 2) lands on (50, 40), which puts the top left corner at (47, 38).
  gfx_sprite_rotated(f, 50, 40, 0, 12, 7, 3, 2);
  expect_sprite(model(), BACK, src, 47, 38);
  EXPECT_EQ(vram_diff(model()), "");
  // Unlike the quad's corners, these lie one past the last pixel: 47 + 12 = 59, while the last
  // column drawn is 58.
  EXPECT_EQ(corners(G_rot_cx), (std::vector<int16_t>{47, 59, 59, 47}));
  EXPECT_EQ(corners(G_rot_cy), (std::vector<int16_t>{38, 38, 45, 45}));
  // Corners 2 and 3 share a y: the scan starts at corner 1.
  EXPECT_EQ(ds_rd16(layout_var(G_rot_iT)), 2);
  // The indices are byte offsets into the corner arrays, twice the corner number: 4 is corner 2, 6
  // is corner 3 and 0 is corner 0.
  EXPECT_EQ(ds_rd16(layout_var(G_rot_iL)), 4);
  EXPECT_EQ(ds_rd16(layout_var(G_rot_iB)), 6);
  EXPECT_EQ(ds_rd16(layout_var(G_rot_iR)), 0);
}

TEST_F(Rotated, QuarterTurnsFillTheTurnedRectangle) {
  // One colour throughout, so only the area filled is tested. With angle 4000h the width of 10
  // runs downwards and the height of 6 to the left: columns 94 to 99, rows 50 to 59.
  const Picture src = picture(10, 6, [](int, int) { return 5; });
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  struct Case {
    uint16_t angle;
    int16_t x0, y0;          // corner 0
    int left, top, w, h;     // the rectangle filled
  } cases[] = {
      {0x4000, 100, 50, 94, 50, 6, 10},   // corner 1 below corner 0, corner 3 left of it
      {0x8000, 100, 50, 90, 44, 10, 6},
      {0xC000, 100, 50, 100, 40, 6, 10},
  };
  for (const Case& c : cases) {
    clear();
    gfx_sprite_rotated(f, c.x0, c.y0, static_cast<int16_t>(c.angle), 10, 6, 0, 0);
    for (int y = c.top; y < c.top + c.h; ++y)
      for (int x = c.left; x < c.left + c.w; ++x) model_put(model(), BACK, x, y, 5, 0);
    EXPECT_EQ(vram_diff(model()), "") << "angle " << c.angle;
  }
}

TEST_F(Rotated, AnyAngleStaysInsideTheFrameAndTheClip) {
  // Every texel is told apart, so a pixel from outside the frame would show
  // a colour the frame does not have.
  const Picture src = tell_tale(17, 11);
  const uint16_t f = frame_of(plant_raw_set({src}), 0);
  std::vector<bool> in_frame(256);
  for (uint8_t v : src.px) in_frame[v] = true;
  set_clip(60, 30, 200, 150);
  // A 32-bit counter is needed: a 16-bit one would wrap and never reach the limit. The step gives
  // 24 angles, most of them off the quarter turns.
  for (uint32_t a = 0; a < 0x10000; a += 0x0B00) {
    clear();
    gfx_sprite_rotated(f, 120, 80, static_cast<int16_t>(a), 40, 25, 8, 5);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t addr = static_cast<uint32_t>((BACK - 0xA000) * 16 + 80 * y + x / 4);
        const uint8_t got = vga_vram()[addr * 4 + static_cast<uint32_t>(x % 4)];
        if (got == 0) continue;
        ++drawn;
        ASSERT_TRUE(in_frame[got]) << "angle " << a << " at " << x << "," << y;
        ASSERT_TRUE(x >= 60 && x <= 200 && y >= 30 && y <= 150) << "angle " << a;
      }
    // The sprite's diagonal is about 47 pixels, so no angle reaches the clip edges and the full
    // 1000 pixels are expected. Edge rounding may change that by up to 125.
    EXPECT_NEAR(drawn, 40 * 25, 40 * 25 / 8) << "angle " << a;
  }
}

TEST_F(Rotated, RectSetupWritesTheFlightProgramsCornersAndBounds) {
  const uint16_t f = frame_of(plant_raw_set({tell_tale(8, 4)}), 0);
  const uint16_t out = g.gfx.prog().plant_words({0, 0, 0, 0});
  rot_rect_setup(f, 100, 60, 0x4000, 8, 4, 0, 0, out);
  // Corner 0 stays at (100, 60). At a quarter turn the width of 8 leads down to (100, 68), and the
  // height of 4 then leads left to (96, 68) and (96, 60).
  for (uint16_t i = 0; i < 4; ++i) {
    const int16_t want_x[4] = {100, 100, 96, 96}, want_y[4] = {60, 68, 68, 60};
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_ROT_RECT_X + 2 * i))), want_x[i]);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_ROT_RECT_Y + 2 * i))), want_y[i]);
  }
  // Top corner 3: x of corner 2, y of corner 3, x of corner 0, y of corner 1.
  EXPECT_EQ(ds_rd16(out), 96);
  // The four words at out are therefore left, top, right and bottom: 96, 60, 100, 68.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 2)), 60);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 4)), 100);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 6)), 68);
}

TEST_F(Rotated, ZeroSizesAndZeroWidthFramesDrawNothing) {
  const uint16_t f = frame_of(plant_raw_set({tell_tale(8, 4)}), 0);
  gfx_sprite_rotated(f, 100, 60, 0x1000, 0, 4, 0, 0);
  gfx_sprite_rotated(f, 100, 60, 0x1000, 8, 0, 0, 0);
  const uint16_t empty = frame_of(plant_raw_set({Picture{0, 4, {}}}), 0);
  gfx_sprite_rotated(empty, 100, 60, 0x1000, 8, 4, 3, 0);  // pivot over width 0: the guard gives 0
  EXPECT_EQ(vram_diff(model()), "");
}

// The intro's table is filled with a falling line instead of a cosine, so each result shows which
// entry was read. The index is the angle shifted right by 4: 0FF0h gives entry 255.
TEST(VidTrig, TheIntroReadsItsOwnTableTheOthersTheMathsLibrary) {
  GfxSpec setup;
  setup.id = PROG_INTRO;
  setup.init = false;
  GfxGame g(setup);
  for (uint16_t i = 0; i <= 1024; ++i)
    fp_wr16(INTRO_COS_SEG, static_cast<uint16_t>(INTRO_COS_OFF + 2 * i), static_cast<uint16_t>(0x4000 - 3 * i));
  EXPECT_EQ(vid_cos(0x0000), 0x4000);
  EXPECT_EQ(vid_cos(0x0FF0), 0x4000 - 3 * 255);
  EXPECT_EQ(vid_cos(0x7FF0), -(0x4000 - 3 * 1));  // index 2047: minus entry 1
  EXPECT_EQ(vid_cos(0xFFF0), 0x4000 - 3);         // -10h >> 4 = -1: entry 1
  // The sine is the cosine a quarter turn away, so 4000h reads entry 0.
  EXPECT_EQ(vid_sin(0x4000), 0x4000);
  // With another program current, the same calls must use the maths library's table and agree with
  // cos16 and sin16.
  prog_test_set_current(PROG_KV);
  plant_cos_table(KV_MATHS_BASE, KV_COS_TABLE);
  EXPECT_EQ(vid_cos(0x2000), cos16(0x2000));
  EXPECT_EQ(vid_sin(0x2000), sin16(0x2000));
  // Put back while g, which was set up as the intro, is still alive.
  prog_test_set_current(PROG_INTRO);
}

}  // namespace

}  // namespace test_gfx_gfx_sprite
