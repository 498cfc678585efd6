// Arithmetic on the frame step: scaling with its limits, the fraction of
// dt_scale_frac, the countdowns, approach_dt and the orbit distance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/mem.h"
#include "flight/frame_time.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_synth.h"

namespace test_flight_frame_time {

namespace {

// set_dt writes the first word; dt_scale_real follows the second, a separate step.
// ScalingByTheStep sets them to 256 and 128 to tell the two apart.
constexpr uint16_t DT_AT = 0x711E;
constexpr uint16_t DT_REAL_AT = 0x711A;

void set_dt(int16_t v) { ds_wr16(DT_AT, static_cast<uint16_t>(v)); }

TEST(FrameTime, ScalingByTheStep) {
  kit::SynthFlight f;
  struct Case {
    int16_t dt, x, scaled;
  };
  // A step of 256 leaves a value whole, so each result is x * dt / 256 rounded down: 300 x 1000 =
  // 300000, and >> 8 gives 1171. The lower limit is -32767, so -32768 does not come back unchanged
  // even at step 256.
  const Case cases[] = {
      {256, -1, -1},        {450, 32767, 32767},  // (32767 x 450) >> 8 passes the limit
      {256, -32768, -32767}, {64, -3, -1},         // arithmetic shift: -192 >> 8 = -1
      {64, 3, 0},            {300, 1000, 1171},
  };
  for (const Case& c : cases) {
    set_dt(c.dt);
    EXPECT_EQ(dt_scale(c.x), c.scaled) << c.dt << " " << c.x;
    // dt_mul keeps the low 16 bits of the product with neither shift nor limit: 300 x 1000 =
    // 300000 wraps to -27680.
    EXPECT_EQ(dt_mul(c.x), static_cast<int16_t>(static_cast<uint16_t>(c.x * c.dt))) << c.dt << " " << c.x;
  }
  set_dt(256);
  ds_wr16(DT_REAL_AT, 128);
  EXPECT_EQ(dt_scale_real(1000), 500);
  EXPECT_EQ(dt_scale(1000), 1000);
}

TEST(FrameTime, StepsToFrames) {
  kit::SynthFlight f;
  set_dt(450);
  EXPECT_EQ(steps_to_frames(1000), 568);  // 256000 / 450 = 568.9
  // The quotient is cut toward zero, so -568.9 becomes -568; rounding down would give -569.
  EXPECT_EQ(steps_to_frames(-1000), -568);
  set_dt(0);
  EXPECT_EQ(steps_to_frames(1000), 0);  // the divide guard
}

TEST(FrameTime, ScaleWithFraction) {
  kit::SynthFlight f;
  const uint16_t var = f.plant({0, 0}), frac = f.plant({0, 0});
  // Derived from the rule: p = dt x v; out = p >> 8 (arithmetic); frac =
  // (|p| mod 256) x 4, negated when out is negative.
  for (const int dt_i : {64, 256, 300, 450}) {
    const auto dt = static_cast<int16_t>(dt_i);
    for (const int v_i : {0, 1, -1, 100, -100, 1234, -1234, 32767, -32767, -32768}) {
      const auto v = static_cast<int16_t>(v_i);
      set_dt(dt);
      // dt_scale_frac replaces the value in place, so the input must be planted again for each
      // pair.
      ds_wr16(var, static_cast<uint16_t>(v));
      dt_scale_frac(var, frac);
      const int32_t p = int32_t{dt} * v;
      int32_t out, fr;
      // 0x7FFFFF is 32767 x 256 + 255, the largest product that still shifts to 32767. At 256 x
      // 32767 the ordinary branch applies with fraction 0; at 300 x 32767 both words go to their
      // limits.
      if (p > 0x7FFFFF) {
        out = 32767;
        fr = 1023;
      } else if ((p >> 8) < -32767) {
        out = -32767;
        fr = -1023;
      } else {
        out = p >> 8;
        // With dt 300 and v -1, p is -300: out is -2, the remainder of 300 is 44, and the fraction
        // is -176. A negative p shifts to -1 or less, so testing out is enough to find the sign.
        fr = (std::abs(p) % 256) * 4;
        if (out < 0) fr = -fr;
      }
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(var)), out) << dt << " " << v;
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(frac)), fr) << dt << " " << v;
    }
  }
}

TEST(FrameTime, Countdowns) {
  kit::SynthFlight f;
  set_dt(256);
  const uint16_t t32 = f.plant({0, 0, 0, 0}), t16 = f.plant({0, 0});
  // The far pointer names the same word as t16, so the near and far routines can be checked
  // against one variable.
  const far_ptr far16 = make_far(cur_dgroup, t16);
  ds_wr32(t32, 256);
  EXPECT_EQ(timer32_expired(t32), 1);
  EXPECT_EQ(ds_rd32(t32), 0u);
  ds_wr32(t32, 257);
  EXPECT_EQ(timer32_expired(t32), 0);
  EXPECT_EQ(ds_rd32(t32), 1u);
  ds_wr32(t32, static_cast<uint32_t>(-5));  // negative: at most dt
  EXPECT_EQ(timer32_expired(t32), 1);
  EXPECT_EQ(ds_rd32(t32), 0u);

  struct Case {
    int32_t v, dec;
  };
  // With dt 256 the countdown stops at 0 instead of going below it: 1000 leaves 744, while 256,
  // 255 and -10 all leave 0.
  for (const Case& c : {Case{1000, 744}, Case{256, 0}, Case{255, 0}, Case{-10, 0}, Case{70000, 69744}}) {
    ds_wr32(t32, static_cast<uint32_t>(c.v));
    EXPECT_EQ(timer32_dec(t32), c.dec) << c.v;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(t32)), c.dec);
    // 70000 does not fit a 16-bit countdown, so it is tried on the 32-bit one alone.
    if (c.v > 32767) continue;
    ds_wr16(t16, static_cast<uint16_t>(c.v));
    EXPECT_EQ(timer16_dec(t16), c.dec) << c.v;
    // Each routine stores the reduced count, so the start value goes back before the next call.
    ds_wr16(t16, static_cast<uint16_t>(c.v));
    EXPECT_EQ(timer16_dec_far(far16), c.dec) << c.v;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(t16)), c.dec);
    ds_wr16(t16, static_cast<uint16_t>(c.v));
    EXPECT_EQ(timer16_expired_far(far16), c.v > 256 ? 0 : 1) << c.v;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(t16)), c.dec);
  }
  ds_wr16(t16, 32700);
  EXPECT_EQ(timer16_inc(t16), static_cast<int16_t>(32700 + 256 - 65536));  // wraps
  EXPECT_EQ(timer16_inc_far(far16), static_cast<int16_t>(32700 + 512 - 65536));
  // The increments have no upper limit: 7FFFFF00h + 256 passes into the negative range, and
  // timer32_inc2 adds another 256 to that result.
  ds_wr32(t32, 0x7FFFFF00);
  EXPECT_EQ(timer32_inc(t32), static_cast<int32_t>(0x80000000));
  EXPECT_EQ(timer32_inc2(t32), static_cast<int32_t>(0x80000100));
}

TEST(FrameTime, ApproachWithoutWrap) {
  kit::SynthFlight f;
  set_dt(512);  // a step of twice the rate
  const uint16_t v = f.plant({0, 0});
  struct Case {
    int16_t from, target, rate, to, left;
  };
  // The step is rate x dt >> 8, here 200 for a rate of 100. From 900 it would pass 1000, so the
  // value stops on the target. The last column is the signed distance still to go, which
  // approach_dt returns.
  const Case cases[] = {
      {0, 1000, 100, 200, 800},        {900, 1000, 100, 1000, 0},     {1000, 0, 100, 800, -800},
      {100, 0, 100, 0, 0},             {500, 500, 100, 500, 0},
      // The step is limited to 32767 and the value moves the long way (no angle wrap).
      {-32000, 32000, 20000, 767, 31233},
      {32000, -32000, 30000, -767, -31233},
  };
  for (const Case& c : cases) {
    ds_wr16(v, static_cast<uint16_t>(c.from));
    EXPECT_EQ(approach_dt(v, c.target, c.rate), c.left) << c.from << " " << c.target;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(v)), c.to) << c.from << " " << c.target;
  }
}

TEST(FrameTime, OrbitDistanceFromTheShapeRadius) {
  kit::SynthFlight f;
  // World radii 0, 260 << 0 and 150 << 1: 1.5 x the radius, at least 400.
  kit::install_tables({kit::shape_table({kit::simple_shape(0), kit::simple_shape(260), kit::simple_shape(150, 1)})});
  const uint16_t obj = f.plant(std::vector<uint8_t>(98, 0));
  // 1.5 x 0 = 0 and 1.5 x 260 = 390 both rise to 400; the shifted radius 150 << 1 = 300 gives 450.
  const int32_t want[] = {400, 400, 450};
  for (int16_t id = 0; id < 3; ++id) {
    // The word at offset 2 of the object picks the shape in the table; the rest of the record
    // stays zero.
    ds_wr16(static_cast<uint16_t>(obj + 2), static_cast<uint16_t>(id));
    EXPECT_EQ(orbit_min_dist(obj), want[id]) << id;
  }
}

}  // namespace

}  // namespace test_flight_frame_time
