// The horizon and sky fill: the window painted at the renderer self-test's
// attitudes, the sky's limits, the celestial routine's place between sky
// and ground, the sides when upside down, the bands by detail, the choice
// between row and column fill, and the DDA stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_horizon.h"
#include "world/fixed_math.h"
#include "world/horizon.h"
#include "world/span_fill.h"

namespace test_world_horizon {

namespace {

using kit::HorizonGame;

constexpr int W = 320, H = 200;
constexpr uint8_t SKY = 0x70, GROUND = 0x80, REST = 0x7F;

int16_t deg(double d) { return static_cast<int16_t>(std::lround(65536.0 * d / 360.0)); }

struct Horizon : ::testing::Test {
  HorizonGame g;
  void SetUp() override {
    sky_set_detail(255);
    ds_wr16(SKY_BANDS_ON, 1);
    sky_invalidate();
  }
  std::vector<uint8_t> draw(int16_t pitch, int16_t roll, far_ptr celestial = 0) {
    draw_sky(SKY, GROUND, pitch, roll, celestial);
    return g.page();
  }
};

struct Attitude {
  double pitch, roll;
};
constexpr Attitude SELF_TEST[] = {{0, 0}, {-10, 20}, {15, -35}, {5, 70}, {-20, 120}, {70, 0}, {-70, 0}};

TEST_F(Horizon, SelfTestAttitudesFillTheWindowAndNothingElse) {
  struct Win {
    int x1, y1, x2, y2;
  };
  for (const Win w : {Win{0, 0, W - 1, H - 1}, Win{40, 30, 279, 169}}) {
    g.window(w.x1, w.y1, w.x2, w.y2);
    for (const Attitude a : SELF_TEST) {
      g.clear_page(5);
      const std::vector<uint8_t> p = draw(deg(a.pitch), deg(a.roll));
      int sky = 0, ground = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const uint8_t c = p[static_cast<size_t>(y * W + x)];
          const bool inside = x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2;
          if (!inside) {
            ASSERT_EQ(c, 5) << x << "," << y << " pitch " << a.pitch << " roll " << a.roll;
            continue;
          }
          ASSERT_TRUE(c >= SKY && c <= GROUND) << x << "," << y << " pitch " << a.pitch << " roll " << a.roll;
          (c == GROUND ? ground : sky) += 1;
        }
      if (a.pitch == 70) {
        EXPECT_EQ(ground, 0);  // looking up: all sky
      }
      if (a.pitch == -70) {
        EXPECT_EQ(sky, 0);  // looking down: all ground
      }
      if (a.pitch == 0) {
        EXPECT_GT(sky, 0);
        EXPECT_GT(ground, 0);
      }
    }
  }
  // Level: the top row is the sky beyond the bands, the bottom row ground,
  // and the band nearest the horizon is the sky colour itself.
  g.window(0, 0, W - 1, H - 1);
  const std::vector<uint8_t> level = draw(0, 0);
  EXPECT_EQ(level[0], REST);
  EXPECT_EQ(level[static_cast<size_t>((H - 1) * W)], GROUND);
  EXPECT_EQ(level[static_cast<size_t>(99 * W + 160)], SKY);
}

// The sine table has no angle of sine exactly 14999: going from 0 toward
// a quarter turn either way, the last angle whose sine lies within the
// limit (the next one lies beyond it).
int16_t last_angle_within(int sign) {
  int32_t last = 0;
  for (int32_t a = 0; a <= 0x4000; ++a) {
    const int16_t sn = sin16(static_cast<uint16_t>(sign * a));
    if (sn > HZ_SIN_LIMIT || sn < -HZ_SIN_LIMIT) break;
    last = a;
  }
  return static_cast<int16_t>(sign * last);
}

TEST_F(Horizon, TheSineLimitStillDrawsALine) {
  g.view(0, 160, 100);  // a small zoom keeps the line inside the window
  for (const int sign : {1, -1}) {
    // The angle is -pitch: a positive sine looks down, a negative one up.
    const int16_t a = last_angle_within(sign);
    const auto beyond = static_cast<int16_t>(a + sign);
    ASSERT_GT(std::abs(sin16(static_cast<uint16_t>(beyond))), HZ_SIN_LIMIT);
    const std::vector<uint8_t> p = draw(static_cast<int16_t>(-a), 0);
    const std::set<uint8_t> colours(p.begin(), p.end());
    EXPECT_TRUE(colours.count(GROUND) == 1 && colours.size() > 1) << sign;
    const std::vector<uint8_t> q = draw(static_cast<int16_t>(-beyond), 0);
    EXPECT_EQ(std::set<uint8_t>(q.begin(), q.end()), (std::set<uint8_t>{sign > 0 ? GROUND : REST})) << sign;
  }
}

TEST_F(Horizon, CelestialRunsBeforeTheGroundAndOnceMoreWhenAllGround) {
  const far_ptr cel = g.celestial();
  g.clear_page(0);
  draw(0, 0, cel);
  ASSERT_EQ(g.celestial_calls, 1);
  EXPECT_EQ(g.watched_at_call[0], 0);  // the ground not painted yet
  const std::vector<uint8_t> before = g.page();
  const auto ground_before = static_cast<int>(std::count(before.begin(), before.end(), GROUND));
  draw(deg(-70), 0, cel);
  ASSERT_EQ(g.celestial_calls, 2);
  EXPECT_EQ(g.watched_at_call[1], ground_before);  // still the last frame's page
  EXPECT_EQ(ds_rd16(SKY_SHOWN), 0);
  draw(deg(-70), 0, cel);
  EXPECT_EQ(g.celestial_calls, 2);
  draw(deg(70), 0, cel);  // all sky: the routine runs after the fill
  ASSERT_EQ(g.celestial_calls, 3);
  EXPECT_EQ(g.watched_at_call[2], 0);
}

TEST_F(Horizon, UpsideDownFlipsTheSides) {
  g.view(0, 160, 100);
  struct Case {
    int16_t pitch, roll;
    bool sky_on_top;
  };
  const Case cases[] = {
      {deg(-45), 0, true}, {deg(-135), 0, false}, {0, deg(180), false}, {deg(-135), deg(180), true}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> p = draw(c.pitch, c.roll);
    const uint8_t top = p[160], bottom = p[static_cast<size_t>((H - 1) * W + 160)];
    EXPECT_EQ(top != GROUND, c.sky_on_top) << c.pitch << " " << c.roll;
    EXPECT_EQ(bottom != GROUND, !c.sky_on_top) << c.pitch << " " << c.roll;
  }
}

TEST_F(Horizon, BandsByDetailAndSwitch) {
  struct Case {
    int16_t detail;
    uint16_t on;
    std::set<uint8_t> sky_colours;
  };
  std::set<uint8_t> fine, coarse;
  for (int i = 0; i < 15; ++i) fine.insert(static_cast<uint8_t>(SKY + i));
  for (int i = 0; i < 7; ++i) coarse.insert(static_cast<uint8_t>(SKY + 2 * i + 1));
  fine.insert(REST);
  coarse.insert(REST);
  const Case cases[] = {{255, 1, fine}, {169, 1, coarse}, {84, 1, {REST}}, {255, 0, {REST}}};
  for (const Case& c : cases) {
    sky_set_detail(255);
    sky_set_detail(c.detail);
    ds_wr16(SKY_BANDS_ON, c.on);
    const std::vector<uint8_t> p = draw(0, deg(10));
    std::set<uint8_t> got(p.begin(), p.end());
    got.erase(GROUND);
    EXPECT_EQ(got, c.sky_colours) << c.detail << " " << c.on;
  }
}

TEST_F(Horizon, SetDetailThresholds) {
  struct Case {
    int16_t detail, rows, count, step;
  };
  const Case cases[] = {{255, 2, 15, 1}, {170, 2, 15, 1}, {169, 4, 7, 2}, {85, 4, 7, 2}};
  for (const Case& c : cases) {
    sky_set_detail(c.detail);
    EXPECT_EQ(ds_rd16(SKY_BAND_ROWS), c.rows);
    EXPECT_EQ(ds_rd16(SKY_BAND_COUNT), c.count);
    EXPECT_EQ(ds_rd16(SKY_BAND_STEP), c.step);
  }
  sky_set_detail(84);  // no bands; the other words stay
  EXPECT_EQ(ds_rd16(SKY_BAND_COUNT), 0);
  EXPECT_EQ(ds_rd16(SKY_BAND_ROWS), 4);
}

// The row fill hands its spans through the driver's span buffer; the
// column fill flushes them from the sky's own buffer.
TEST_F(Horizon, ExactlyFortyFiveDegreesTakesTheColumnFill) {
  ASSERT_EQ(std::abs(sin16(0x2000)), std::abs(cos16(0x2000)));
  const uint16_t seg = kit::blk16(DRV_SPAN_SEG);
  for (const auto& [roll, by_columns] : {std::pair{deg(45), true}, {deg(-45), true}, {deg(44), false}}) {
    fp_wr32(seg, 0, 0xA5A5A5A5);
    draw(deg(3), roll);
    EXPECT_EQ(fp_rd32(seg, 0) == 0xA5A5A5A5, by_columns) << roll;
  }
}

TEST(HorizonDda, StepsByTheRule) {
  kit::SynthFlight f;
  const uint16_t rec = f.plant(std::vector<uint8_t>(DDA_BYTES, 0xEE));
  struct Case {
    int16_t a, b, n;
    std::vector<int16_t> values;
  };
  // step = (b - a) 65536 / n; the fraction word starts at 8000h below a
  // step of 8000h, else at the step's low word.
  const Case cases[] = {
      {0, 10, 4, {0, 3, 5, 8}},      // step 28000h, fraction 8000h
      {0, -10, 4, {0, -2, -5, -7}},  // step -28000h, fraction 8000h
      {0, 1, 4, {0, 0, 1, 1}},       // step 4000h, fraction 8000h
      {7, 12, 5, {7, 8, 9, 10}},     // step 10000h, fraction 0
      {3, 9, 0, {3, 3, 3}},          // n = 0: no step
  };
  for (const Case& c : cases) {
    dda_setup(rec, c.a, c.b, c.n);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(dda_step(rec), c.values[i]) << c.a << ">" << c.b << " #" << i;
  }
  ds_wr16(SKY_BAND_ROWS, 2);
  ds_wr16(SKY_BAND_COUNT, 3);
  band_dda(rec, -16384);  // T = -2
  EXPECT_EQ((std::vector<int16_t>{dda_step(rec), dda_step(rec), dda_step(rec)}), (std::vector<int16_t>{-2, -4, -6}));
  band_dda(rec, 0);
  EXPECT_EQ(dda_step(rec), 0);
  EXPECT_EQ(dda_step(rec), 0);
}

}  // namespace

}  // namespace test_world_horizon
