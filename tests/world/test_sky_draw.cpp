// The celestial drawing: the window set-up, the sun's disc, the moon drawn
// flat or rotated with the eye's roll, the stars only while dark, and the
// sun's glare from the drawn picture.
#include <gtest/gtest.h>

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "world/sky_clock.h"
#include "world/sky_draw.h"
#include "kit/kit_gfx.h"
#include "kit/kit_sky.h"

namespace test_world_sky_draw {

namespace {

uint16_t rd(uint16_t off) { return ds_rd16(off); }
void wr(uint16_t off, uint16_t v) { ds_wr16(off, v); }

struct SkyDraw : ::testing::Test {
  kit::SkyGame g;
  void SetUp() override {
    // A latitude of -90 degrees turns the sky's z axis into the eye's
    // forward axis: noon at declination 0 lies straight ahead.
    wr(KV_SKY_LAT, 0xC000);
    place(KV_SKY_SUN, 0x8000);
    place(KV_SKY_MOON, 0x0000);  // behind
    ds_wr8(KV_SKY_DARK, 0);
    ds_wr8(KV_SKY_STARS_ON, 0);
    wr(KV_SKY_MOON_SET, 0);
    wr(KV_SKY_LIGHT_LIMIT, 17000);
    wr(KV_SKY_DARK_LIMIT, 15400);
    clear_page();
  }
  static void place(uint16_t body, uint16_t hour, uint16_t decl = 0, uint16_t flags = 0) {
    wr(static_cast<uint16_t>(body + BODY_FLAGS), flags);
    wr(static_cast<uint16_t>(body + BODY_HOUR), hour);
    wr(static_cast<uint16_t>(body + BODY_DECL), decl);
  }
  static void clear_page() {
    kit::clip_off();
    kit::set_blk16(DRV_PAGE_WRITE, kit::blk16(DRV_PAGE_BACK));
    kit::set_blk8(DRV_FILL_ON, 1);
    kit::set_blk8(DRV_FILL_COL, 0);
    kit::set_blk8(DRV_DRAW_COL, 0);
    gfx_rect(0, 0, 320, 200);
  }
  static uint16_t pixel(int16_t x, int16_t y) {
    kit::clip_off();
    kit::set_blk16(DRV_PAGE_READ, kit::blk16(DRV_PAGE_BACK));
    return gfx_get_pixel(x, y);
  }
  static bool on_screen(uint16_t body) { return (rd(static_cast<uint16_t>(body + BODY_FLAGS)) & BODY_ON_SCREEN) != 0; }
};

TEST_F(SkyDraw, SunAheadIsADiscAtTheWindowCentre) {
  kit::SkyGame::set_window(10, 20, 300, 160, 95);
  draw_celestial();
  EXPECT_EQ(rd(KV_SKY_CENTRE_Y), 95);
  EXPECT_EQ(rd(KV_SKY_HALF_W), 150);
  EXPECT_EQ(kit::SkyGame::clip_to_view_calls(), 1);
  EXPECT_EQ(kit::blk8(DRV_CLIP_ON), 1);
  EXPECT_EQ(kit::blk16(DRV_CLIP_X1), 10);
  EXPECT_EQ(kit::blk16(DRV_CLIP_Y1), 20);
  EXPECT_EQ(kit::blk16(DRV_CLIP_X2), 309);
  EXPECT_EQ(kit::blk16(DRV_CLIP_Y2), 179);
  EXPECT_EQ(kit::blk16(DRV_PAGE_WRITE), kit::blk16(DRV_PAGE_BACK));
  ASSERT_TRUE(on_screen(KV_SKY_SUN));
  // The projection's centre is 51B4h, 51B2h: (150, 95).
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_X), 150);
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_Y), 95);
  EXPECT_FALSE(on_screen(KV_SKY_MOON));
  EXPECT_EQ(pixel(150, 95), SKY_SUN_COLOUR);
  EXPECT_EQ(pixel(150, 95 + 7), SKY_SUN_COLOUR);
  EXPECT_EQ(pixel(150, 95 + 9), 0);
  EXPECT_EQ(pixel(150 + 12, 95), 0);
}

TEST_F(SkyDraw, ReachedThroughItsFarPointer) {
  // The sky fill calls it through the flight program's code pointer.
  codeptr_call(codeptr_far(KV_DRAW_CELESTIAL));
  EXPECT_TRUE(on_screen(KV_SKY_SUN));
  EXPECT_EQ(pixel(160, 100), SKY_SUN_COLOUR);
}

TEST_F(SkyDraw, SunBehindOrBeyondTheWindowIsNotDrawn) {
  place(KV_SKY_SUN, 0x0000, 0, BODY_ON_SCREEN);
  draw_celestial();
  EXPECT_FALSE(on_screen(KV_SKY_SUN));
  EXPECT_EQ(pixel(160, 100), 0);
  // Ahead, but the window ends left of the centre line's column.
  kit::SkyGame::set_window(0, 0, 150, 200, 100);
  place(KV_SKY_SUN, 0x8000);
  draw_celestial();  // half width 75: X = 75, inside
  EXPECT_TRUE(on_screen(KV_SKY_SUN));
  EXPECT_EQ(rd(KV_SKY_SUN + BODY_X), 75);
  // 45 degrees to the side (hour A000h) at zoom 7: X = 75 + 128, past the
  // window's right edge.
  place(KV_SKY_SUN, 0xA000);
  draw_celestial();
  EXPECT_FALSE(on_screen(KV_SKY_SUN));
}

TEST_F(SkyDraw, MoonFlatAtRollZeroRotatedOtherwise) {
  const uint16_t frame = g.f().plant(std::vector<uint8_t>(10, 0));
  const uint16_t set = g.f().plant({static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8), 0, 0});
  wr(KV_SKY_MOON_SET, set);
  wr(KV_SKY_MOON_W, 14);
  wr(KV_SKY_MOON_H, 12);
  place(KV_SKY_SUN, 0x0000);
  place(KV_SKY_MOON, 0x8000);
  ds_wr8(KV_SKY_DARK, 1);
  ds_wr8(KV_SKY_STARS_ON, 1);
  struct Case {
    uint16_t roll;
    uint8_t dark, stars_on;
    uint16_t moon_flags;
    bool drawn, rotated;
  } cases[] = {
      {0, 1, 1, 0, true, false},
      {0x1000, 1, 1, 0, true, true},
      {0xF000, 1, 1, 0, true, true},
      {0, 0, 1, 0, false, false},                // daylight
      {0, 1, 0, 0, false, false},                // stars and moon off
      {0, 1, 1, BODY_NO_BITMAP, false, false},   // suppressed
  };
  for (const Case& c : cases) {
    kit::SpriteCalls rec;
    kit::SkyGame::set_eye_roll(c.roll);
    ds_wr8(KV_SKY_DARK, c.dark);
    ds_wr8(KV_SKY_STARS_ON, c.stars_on);
    wr(KV_SKY_MOON + BODY_FLAGS, c.moon_flags);
    draw_celestial();
    ASSERT_EQ(rec.calls().size(), c.drawn ? 1u : 0u) << c.roll;
    if (!c.drawn) continue;
    const auto& call = rec.calls()[0];
    EXPECT_EQ(call.rotated, c.rotated);
    const std::vector<int16_t> want =
        c.rotated ? std::vector<int16_t>{static_cast<int16_t>(frame), 160, 100, static_cast<int16_t>(0 - c.roll), 14, 12, 0, 0}
                  : std::vector<int16_t>{static_cast<int16_t>(frame), 160, 100, 0};
    EXPECT_EQ(call.args, want);
  }
  wr(KV_SKY_MOON_SET, 0);
}

TEST_F(SkyDraw, StarsOnlyWhileDark) {
  // Ahead (colour 141), a little to the right (142), hidden, and behind.
  g.put_file("STARS.STR", kit::star_file({{0, 0, 0}, {1, 0x0420, 0}, {0x80, 0x0200, 0}, {0, 0x7000, 0}}));
  ASSERT_FALSE(g.run(stars_load).exit_code.has_value());
  wr(KV_SKY_STAR_ANGLE, 0x8000);
  place(KV_SKY_SUN, 0x0000);
  ds_wr8(KV_SKY_STARS_ON, 1);
  ds_wr8(KV_SKY_DARK, 0);
  draw_celestial();
  for (int16_t x = 150; x < 190; ++x) ASSERT_EQ(pixel(x, 100), 0) << x;
  ds_wr8(KV_SKY_DARK, 1);
  draw_celestial();
  EXPECT_EQ(pixel(160, 100), SKY_STAR_COLOUR);
  // 420h of the turn to the right: atan2 near 420h, / 64 = 16.
  EXPECT_EQ(pixel(176, 100), SKY_STAR_COLOUR + 1);
  int lit = 0;
  for (int16_t y = 0; y < 200; ++y)
    for (int16_t x = 0; x < 320; ++x) lit += pixel(x, y) != 0;
  EXPECT_EQ(lit, 2);
  // Dark, but the stars switched off.
  clear_page();
  ds_wr8(KV_SKY_STARS_ON, 0);
  draw_celestial();
  EXPECT_EQ(pixel(160, 100), 0);
}

TEST_F(SkyDraw, GlareOfTheDrawnDisc) {
  wr(KV_SKY_SUN + BODY_HOUR, 0x8000);  // noon: past the light limit
  draw_celestial();
  ASSERT_TRUE(on_screen(KV_SKY_SUN));
  // At the window's centre, every sample point on the disc: G = 3000h.
  EXPECT_EQ(kv_sun_glare_6964(), 0x3000);
  EXPECT_EQ(kit::blk16(DRV_PAGE_READ), kit::blk16(DRV_PAGE_BACK));
}

TEST_F(SkyDraw, GlareFromPlantedDiscPixels) {
  // The sun at (170, 104) of the 320 x 200 window (centre 160, 100):
  // p = 10, q = 4, e = 10 + 0 + 1 = 11, G = 3000h - 11 x 3000h / 80 = 10599.
  // Pixels of colour 140 at the sun's point and four sample points: four
  // of the nine hidden, 4 x 4096 / 9 = 1820 off.
  const std::pair<int, int> points[9] = {{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-3, -3}, {3, 3}, {-3, 3}, {3, -3}};
  kit::set_blk16(DRV_PAGE_WRITE, kit::blk16(DRV_PAGE_BACK));
  for (int i = 0; i < 9; ++i)
    gfx_put_pixel(static_cast<int16_t>(170 + points[i].first), static_cast<int16_t>(104 + points[i].second),
                  i < 5 ? SKY_SUN_COLOUR : 139);
  wr(KV_SKY_WINDOW, 0);
  wr(KV_SKY_WINDOW + 2, 0);
  wr(KV_SKY_WINDOW + 4, 320);
  wr(KV_SKY_WINDOW + 6, 200);
  struct Case {
    uint16_t sun_angle;
    uint16_t flags;
    int16_t x, y;
    int16_t glare;
  } cases[] = {
      {0x8000, BODY_ON_SCREEN, 170, 104, 10599 - 1820},
      {17001, BODY_ON_SCREEN, 170, 104, 10599 - 1820},
      // 400 below the light limit: m = 4000h - 400 x 6000h / 1600 = 10240,
      // G = 10599 x 10240 >> 14 = 6624.
      {16600, BODY_ON_SCREEN, 170, 104, 6624 - 1820},
      {static_cast<uint16_t>(-16600), BODY_ON_SCREEN, 170, 104, 6624 - 1820},
      // Two thirds of the way down m reaches 0.
      {static_cast<uint16_t>(17000 - 1067), BODY_ON_SCREEN, 170, 104, 0},
      {15399, BODY_ON_SCREEN, 170, 104, 0},
      {0x8000, 0, 170, 104, 0},  // off screen
  };
  for (const Case& c : cases) {
    wr(KV_SKY_SUN + BODY_HOUR, c.sun_angle);
    wr(KV_SKY_SUN + BODY_FLAGS, c.flags);
    wr(KV_SKY_SUN + BODY_X, static_cast<uint16_t>(c.x));
    wr(KV_SKY_SUN + BODY_Y, static_cast<uint16_t>(c.y));
    EXPECT_EQ(kv_sun_glare_6964(), c.glare) << c.sun_angle;
  }
  // Far from the centre G turns negative: clamped to 0. Every point lit
  // and the sun in the centre: 3000h unreduced.
  wr(KV_SKY_SUN + BODY_HOUR, 0x8000);
  wr(KV_SKY_SUN + BODY_FLAGS, BODY_ON_SCREEN);
  wr(KV_SKY_SUN + BODY_X, 310);
  EXPECT_EQ(kv_sun_glare_6964(), 0);
}

}  // namespace

}  // namespace test_world_sky_draw
