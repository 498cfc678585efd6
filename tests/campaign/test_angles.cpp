// The mission shell's angle and distance routines on the maths tables the
// kit plants by their definitions: bearings against the true arctangent,
// projection along a bearing back onto the target, the floored 64-bit
// products, and the degree conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "campaign/angles.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"

namespace test_campaign_angles {

namespace {

// A position {x, y, altitude} in the maths program's free area.
far_ptr ang_pos(kit::MathsProgram& p, int32_t x, int32_t y, int32_t alt = 0) {
  const uint16_t off = p.alloc(12);
  kit::put_lvec(off, {x, y, alt});
  return make_far(cur_dgroup, off);
}

// The true bearing from (0, 0) to (x, y) as a binary angle: 0 along +y,
// 4000h along -x.
double ang_true_bearing(double x, double y) {
  double b = std::atan2(-x, y) * 32768.0 / std::numbers::pi;
  if (b < 0) b += 65536.0;
  return b;
}

int32_t ang_diff(double a, double b) {
  double d = std::fmod(a - b, 65536.0);
  if (d > 32768) d -= 65536;
  if (d < -32768) d += 65536;
  return static_cast<int32_t>(std::lround(d));
}

TEST(Angles, BearingsAlongTheAxes) {
  kit::MathsProgram p(PROG_LM);
  const far_ptr o = ang_pos(p, 1000, -2000, 500);
  struct Case {
    int32_t dx, dy;
    uint16_t bearing;
    int16_t degrees;
  };
  const Case cases[] = {{0, 50, 0x0000, 0}, {-50, 0, 0x4000, 90}, {0, -50, 0x8000, 180}, {70000, 0, 0xC000, 270}};
  for (const Case& c : cases) {
    const far_ptr b = ang_pos(p, 1000 + c.dx, -2000 + c.dy, 500);
    EXPECT_EQ(heading(o, b), c.bearing) << c.dx << "," << c.dy;
    EXPECT_EQ(heading_deg(o, b), c.degrees) << c.dx << "," << c.dy;
  }
  // The generated flights keep the high byte: C0h for one flying along +x.
  EXPECT_EQ(heading(o, ang_pos(p, 5000, -2000)) >> 8, 0xC0);

  // Elevation: level 0, straight up 4000h, straight down C000h.
  EXPECT_EQ(pitch(o, ang_pos(p, 9000, -2000, 500)), 0);
  EXPECT_EQ(pitch(o, ang_pos(p, 1000, -2000, 900)), 0x4000);
  EXPECT_EQ(pitch(o, ang_pos(p, 1000, -2000, 100)), 0xC000);
}

TEST(Angles, HeadingIsWithinOneTableStepOfTheTrueBearing) {
  kit::MathsProgram p(PROG_LM);
  const far_ptr a = ang_pos(p, -123456, 654321);
  const uint16_t b_off = p.alloc(12);
  const far_ptr b = make_far(cur_dgroup, b_off);
  // One step of the arctangent is 1/4096 turn: 16 binary units.
  for (int k = 0; k < 720; ++k) {
    const double t = k * std::numbers::pi / 360.0;
    for (double r : {37.0, 5000.0, 3.0e6}) {
      const int32_t dx = static_cast<int32_t>(std::lround(r * std::cos(t)));
      const int32_t dy = static_cast<int32_t>(std::lround(r * std::sin(t)));
      kit::put_lvec(b_off, {-123456 + dx, 654321 + dy, 0});
      ASSERT_LE(std::abs(ang_diff(heading(a, b), ang_true_bearing(dx, dy))), 16) << k << " " << r;
    }
  }
}

TEST(Angles, ProjectAlongTheHeadingLandsNearTheTarget) {
  kit::MathsProgram p(PROG_LM);
  const far_ptr a = ang_pos(p, 250000, -400000, 1234);
  const uint16_t dest = p.alloc(12);
  for (int k = 0; k < 36; ++k) {
    const double t = k * std::numbers::pi / 18.0 + 0.1;
    for (double r : {2000.0, 800000.0}) {
      const int32_t bx = 250000 + static_cast<int32_t>(r * std::cos(t));
      const int32_t by = -400000 + static_cast<int32_t>(r * std::sin(t));
      const far_ptr b = ang_pos(p, bx, by, 0);
      kit::put_lvec(dest, {0, 0, 77});
      project(a, heading(a, b), static_cast<int32_t>(dist(a, b)), dest);
      const kit::V3 got = kit::get_lvec(dest);
      // The plane distance is an approximation (within 7 %), the bearing
      // one table step.
      EXPECT_LE(std::hypot(got[0] - bx, got[1] - by), 0.07 * r + 2) << k << " " << r;
      EXPECT_EQ(got[2], 77) << "the altitude is not written";
    }
  }
}

TEST(Angles, ProjectFloorsTheProductAndKeepsItIn64Bits) {
  kit::MathsProgram p(PROG_LM);
  // Cosine entry 1023 (the angle 3FF0h) made 1, so that a distance of -1
  // gives the product -1 along y.
  kit::plant_cos_table(PROG_LM, [](uint32_t i) { return i == 1023 ? int16_t{1} : kit::cos_table_entry(i); });
  const far_ptr a = ang_pos(p, 10, 20);
  const uint16_t dest = p.alloc(12);
  project(a, 0x3FF0, -1, dest);
  EXPECT_EQ(kit::get_lvec(dest)[1], 19) << "floor(-1 / 16384) is -1";
  // x: -1 x -sin = +16383, floored to 0.
  EXPECT_EQ(kit::get_lvec(dest)[0], 10);
  project(a, 0x3FF0, 1, dest);
  EXPECT_EQ(kit::get_lvec(dest)[1], 20) << "floor(1 / 16384) is 0";

  // 2,000,000,000 x 16384 needs 64 bits; the sum wraps at 32.
  const far_ptr w = ang_pos(p, -2000000000, 5);
  project(w, 0x4000, 2000000000, dest);
  EXPECT_EQ(kit::get_lvec(dest)[0], static_cast<int32_t>(static_cast<uint32_t>(-2000000000) - 2000000000u));
  EXPECT_EQ(kit::get_lvec(dest)[1], 5);

  EXPECT_EQ(fixmul14(0x40000000, 0x4000), 0x40000000);
  EXPECT_EQ(fixmul14(-1, 1), -1);
  EXPECT_EQ(fixmul14(1, 1), 0);
  EXPECT_EQ(fixmul14(-3 * 16384, 0x4000), -3 * 16384);
}

TEST(Angles, Rotate2TurnsTheVectorInPlace) {
  kit::MathsProgram p(PROG_LM);
  const uint16_t v = p.alloc(4);
  struct Case {
    int16_t x, y;
    uint16_t angle;
    int16_t want_x, want_y;
  };
  const Case cases[] = {
      {1000, 0, 0x4000, 0, 1000},     // a quarter turn takes +x to +y
      {100, 50, 0x8000, -100, -50},   // half a turn
      {100, 50, 0x0000, 100, 50},     // none
      {-7, 0, 0xC000, 0, 7},          // three quarters: -x to +y
  };
  for (const Case& c : cases) {
    ds_wr16(v, static_cast<uint16_t>(c.x));
    ds_wr16(static_cast<uint16_t>(v + 2), static_cast<uint16_t>(c.y));
    EXPECT_EQ(rotate2(v, c.angle), v);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(v)), c.want_x) << c.x << "," << c.y << " by " << c.angle;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(v + 2))), c.want_y) << c.x << "," << c.y << " by " << c.angle;
  }
}

TEST(Angles, DegreeConversions) {
  struct Norm {
    int16_t in, out;
  };
  for (const Norm& c : {Norm{-1, 359}, Norm{720, 0}, Norm{359, 359}, Norm{360, 0}, Norm{-360, 0}, Norm{-32768, 352},
                        Norm{32767, 7}})
    EXPECT_EQ(deg_norm(c.in), c.out) << c.in;
  struct ToAng {
    int16_t deg;
    uint16_t ang;
  };
  // trunc(degrees x 16384 / 90): 1 degree is 182.04, -1 degree -182.
  for (const ToAng& c : {ToAng{90, 0x4000}, ToAng{-90, 0xC000}, ToAng{1, 182}, ToAng{-1, 0xFF4A}, ToAng{360, 0},
                         ToAng{270, 0xC000}})
    EXPECT_EQ(deg_to_ang(c.deg), c.ang) << c.deg;
  struct ToDeg {
    uint16_t ang;
    int16_t deg;
  };
  for (const ToDeg& c : {ToDeg{0x4000, 90}, ToDeg{0xC000, 270}, ToDeg{0xFFFF, 359}, ToDeg{181, 0}, ToDeg{183, 1}})
    EXPECT_EQ(ang_to_deg(c.ang), c.deg) << c.ang;
}

TEST(Angles, FmBearingInCompassDegrees) {
  kit::MathsProgram p(PROG_LM);
  const uint16_t a = p.alloc(8), b = p.alloc(8);
  struct Case {
    int32_t ax, ay, bx, by;
    uint16_t deg;
  };
  const Case cases[] = {
      {0, 0, 0, 100, 0},       {0, 0, 100, 0, 90},          {0, 0, 0, -100, 180},
      {0, 0, -100, 0, 270},    {0, 0, 100, 100, 45},        {0, 0, -100, -100, 225},
      {-2000000000, 0, 2000000000, 0, 270},  // the difference wraps to -x
  };
  for (const Case& c : cases) {
    ds_wr32(a, static_cast<uint32_t>(c.ax));
    ds_wr32(static_cast<uint16_t>(a + 4), static_cast<uint32_t>(c.ay));
    ds_wr32(b, static_cast<uint32_t>(c.bx));
    ds_wr32(static_cast<uint16_t>(b + 4), static_cast<uint32_t>(c.by));
    EXPECT_EQ(fm_bearing(a, b), c.deg) << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
  }
  // Over a sweep, within a degree of the true compass bearing.
  for (int k = 0; k < 360; k += 7) {
    const double t = (90 - k) * std::numbers::pi / 180.0 + 0.3 * std::numbers::pi / 180.0;
    ds_wr32(a, 0);
    ds_wr32(static_cast<uint16_t>(a + 4), 0);
    ds_wr32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(1e6 * std::cos(t)))));
    ds_wr32(static_cast<uint16_t>(b + 4), static_cast<uint32_t>(static_cast<int32_t>(std::lround(1e6 * std::sin(t)))));
    const int got = fm_bearing(a, b);
    EXPECT_TRUE(got == k || got == (k + 359) % 360 || got == (k + 1) % 360) << k << " got " << got;
  }
}

}  // namespace

}  // namespace test_campaign_angles
