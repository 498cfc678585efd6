// Fixed-point scalar maths. Sine and cosine first on a synthetic ramp (every
// entry told apart), then the whole module on the tables the kit plants by
// their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"
#include "world/fixed_math.h"

namespace test_world_fixed_math {

namespace {

// Entry i of a synthetic table: distinct, so a read of the wrong entry or
// the wrong table shows.
int16_t entry(int program, uint32_t i) { return static_cast<int16_t>(0x4000 - static_cast<int32_t>(i) * 16 + program); }

// Writes 1025 words, entries 0 to 1024 inclusive, because an angle magnitude of exactly 1024 reads
// the last one. The table offset wraps at 16 bits before the base is added.
void plant(int program, uint32_t base, uint16_t table) {
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(base + static_cast<uint16_t>(table + 2 * i), static_cast<uint16_t>(entry(program, i)));
}

struct Program {
  int id;
  uint32_t base;
  uint16_t table;
};

TEST(FixedMath, CosineAndSineReadTheRunningProgramsTable) {
  const Program programs[] = {{PROG_INTRO, INTRO_MATHS_BASE, INTRO_COS_TABLE},
                              {PROG_LM, LM_MATHS_BASE, LM_COS_TABLE},
                              {PROG_KV, KV_MATHS_BASE, KV_COS_TABLE}};
  // All three tables are in place before the first read, so a lookup through another program's
  // base finds a valid entry whose value is off by the difference of the ids.
  for (const Program& p : programs) plant(p.id, p.base, p.table);
  struct Case {
    uint16_t angle;
    // The extra 1 lets entry 0 be negated too: minus entry 0 is stored as -1, and -(-1) - 1 gives
    // index 0 again, where a plain -0 would read as plus entry 0.
    int32_t want_entry;  // negative: minus entry -want_entry - 1
  };
  const Case cases[] = {
      {0x0000, 0},     {0x3FF0, 1023},
      {0x4000, -1024 - 1},  // magnitude 1024: minus entry 1024
      {0x4010, -1023 - 1},  // 1025: minus entry 1023
      {0x8000, -0 - 1},     // magnitude 2048: minus entry 0
      {0xFFFF, 1},          // -1 >> 4 = -1: entry 1, not entry 0
      {0xC000, -1024 - 1},  // -4000h: magnitude 1024
  };
  for (const Program& p : programs) {
    prog_test_set_current(p.id);
    for (const Case& c : cases) {
      const int16_t want = c.want_entry >= 0 ? entry(p.id, static_cast<uint32_t>(c.want_entry))
                                             : static_cast<int16_t>(-entry(p.id, static_cast<uint32_t>(-c.want_entry - 1)));
      EXPECT_EQ(cos16(c.angle), want) << "program " << p.id << " angle " << c.angle;
    }
    // Sine is the cosine a quarter turn earlier, so sin16(0) has to land on the negative angle
    // C000h.
    EXPECT_EQ(sin16(0x4000), cos16(0));
    EXPECT_EQ(sin16(0x0000), cos16(0xC000));
  }
  // No program running: the flight program's table.
  prog_test_set_current(0);
  EXPECT_EQ(cos16(0), entry(PROG_KV, 0));
}

// With a true cosine table the functions give the cosine and sine.
TEST(FixedMath, TrueTableGivesCosineAndSine) {
  // Entry i is the cosine of i steps of 16 angle units, with 4000h as 1.0. The 1025 entries cover
  // a quarter turn, and the rest follows by symmetry.
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(KV_MATHS_BASE + static_cast<uint16_t>(KV_COS_TABLE + 2 * i),
             static_cast<uint16_t>(static_cast<int16_t>(16384.0 * std::cos(i * std::numbers::pi / 2048.0))));
  prog_test_set_current(PROG_KV);
  for (uint32_t a = 0; a < 0x10000; a += 0x0400) {
    const double turn = a / 65536.0 * 2 * std::numbers::pi;
    // Neighbouring entries differ by at most about 25 (16384 x 2 pi x 16 / 65536), so a tolerance
    // of 30 allows little more than one entry of error.
    EXPECT_NEAR(cos16(static_cast<uint16_t>(a)), 16384.0 * std::cos(turn), 30.0) << a;
    EXPECT_NEAR(sin16(static_cast<uint16_t>(a)), 16384.0 * std::sin(turn), 30.0) << a;
  }
  // The current program outlives the test, so it is set back to none for whatever runs next.
  prog_test_set_current(0);
}

}  // namespace

// ---- The whole maths module on tables planted by their definitions ---------------

namespace {

// Angle difference a - b as a signed 16-bit count.
int32_t angle_diff(double a, double b) {
  // fmod keeps the sign of a - b and leaves less than a full turn, so one correction either way is
  // enough: 65530 against 4 gives 65526, then -10.
  double d = std::fmod(a - b, 65536.0);
  if (d > 32768) d -= 65536;
  if (d < -32768) d += 65536;
  return static_cast<int32_t>(std::lround(d));
}
// Takes x before y, like the functions under test, and scales half a turn to 32768. The result may
// be negative; angle_diff absorbs that.
double true_angle(double x, double y) { return std::atan2(y, x) * 32768.0 / std::numbers::pi; }

TEST(FixedMath, CosineSweepReadsThePlantedEntryInEveryProgram) {
  for (int prog : {PROG_INTRO, PROG_LM, PROG_KV}) {
    kit::MathsProgram p(prog, false);
    // A table distinct per program: a read of another program's shows.
    auto entry = [prog](uint32_t i) { return static_cast<int16_t>(kit::cos_table_entry(i) - prog); };
    kit::plant_cos_table(prog, entry);
    for (uint32_t a = 0; a < 0x10000; ++a) {
      // The shift comes before the absolute value and rounds downwards, so angles 1 to 15 use
      // index 0 while FFF1h to FFFFh use index 1. Taking the absolute value first would expect the
      // wrong entry for negative angles.
      const int32_t i = std::abs(static_cast<int16_t>(a) >> 4);
      // From index 1024 on the table is read backwards and negated: index 1025 gives minus entry
      // 1023, and 2048 gives minus entry 0.
      const int16_t want = i < 1024 ? entry(static_cast<uint32_t>(i)) : static_cast<int16_t>(-entry(static_cast<uint32_t>(2048 - i)));
      ASSERT_EQ(cos16(static_cast<uint16_t>(a)), want) << prog << " " << a;
      ASSERT_EQ(r3d_cos(static_cast<uint16_t>(a)), want);
    }
  }
}

TEST(FixedMath, TrigonometryEdges) {
  kit::MathsProgram p;
  EXPECT_EQ(cos16(0), 0x4000);
  EXPECT_EQ(cos16(0x4000), 0);
  EXPECT_EQ(cos16(0x8000), -0x4000);
  EXPECT_EQ(sin16(0x4000), 0x4000);
  EXPECT_EQ(mul_cos(1000, 0x8000), -1000);
  EXPECT_EQ(mul_sin(-1000, 0x4000), -1000);
  // Angle 2000h shifted right by 4 is index 512. The product with a cosine scaled by 4000h is
  // brought back by a shift of 14.
  EXPECT_EQ(mul_cos(3, 0x2000), (3 * kit::cos_table_entry(512)) >> 14);
  EXPECT_EQ(mul_sin(-3, 0x2000), (-3 * kit::cos_table_entry(512)) >> 14);  // floors toward minus infinity
  struct Case {
    int16_t x, y;
    uint16_t want;
  };
  const Case exact[] = {{1000, 1000, 0x2000}, {-5, 0, 0x8000},  {0, 0, 0},          {0, -7, 0xC000}, {7, 0, 0},
                        {0, 7, 0x4000},       {-5, 5, 0x6000},  {-5, -5, 0xA000},  {5, -5, 0xE000},
                        {-32768, -32768, 0xA000}};
  for (const Case& c : exact) {
    // The casts reduce both 16-bit forms to the same bit pattern, which hides their different
    // signs at the half turn. The 32-bit form is compared without a cast.
    EXPECT_EQ(static_cast<uint16_t>(atan2_16(c.x, c.y)), c.want) << c.x << "," << c.y;
    EXPECT_EQ(static_cast<uint16_t>(r3d_atan2_16(c.x, c.y)), c.want);
    EXPECT_EQ(r3d_atan2_32(c.x, c.y), c.want);
  }
  // As 32-bit values the half turn differs between the two 16-bit forms.
  EXPECT_EQ(atan2_16(-5, 0), -0x8000);
  EXPECT_EQ(r3d_atan2_16(-5, 0), 0x8000);
}

TEST(FixedMath, ArctangentsFollowTheAngleWithin32) {
  kit::MathsProgram p;
  // The odd strides vary the ratio of x to y from step to step. Neither divides 32768, so no
  // sample lies on an axis; the exact cases above cover those.
  for (int x = -32768; x < 32768; x += 509)
    for (int y = -32768; y < 32768; y += 487) {
      const double want = true_angle(x, y);
      ASSERT_LE(std::abs(angle_diff(static_cast<uint16_t>(atan2_16(static_cast<int16_t>(x), static_cast<int16_t>(y))), want)), 32)
          << x << "," << y;
    }
  std::mt19937 rng(17);
  for (int n = 0; n < 100000; ++n) {
    // The random arithmetic shift of 0 to 30 spreads the values over all magnitudes; unshifted
    // 32-bit numbers would almost all be large. The fixed seed makes a failure repeatable.
    const int32_t x = static_cast<int32_t>(rng()) >> (rng() % 31), y = static_cast<int32_t>(rng()) >> (rng() % 31);
    const uint16_t got = r3d_atan2_32(x, y);
    ASSERT_LE(std::abs(angle_diff(got, true_angle(x, y))), 32) << x << "," << y;
    // This form takes each coordinate as two words, low word first, and must agree exactly with
    // the 32-bit form, not just within the tolerance.
    ASSERT_EQ(atan2_32(static_cast<uint16_t>(x), static_cast<uint16_t>(static_cast<uint32_t>(x) >> 16), static_cast<uint16_t>(y),
                       static_cast<uint16_t>(static_cast<uint32_t>(y) >> 16)),
              got);
  }
}

// x = 10001h, y = 10000h: the split shift gives the ratio index 512, and the
// byte after the table is read as its entry: (512 + byte) x 16.
TEST(FixedMath, Atan32ReadsTheByteAfterTheTable) {
  for (int prog : {PROG_KV, PROG_LM}) {
    kit::MathsProgram p(prog);
    for (uint8_t after : {uint8_t{0x11}, uint8_t{0xF0}}) {
      kit::plant_atan_table(prog, kit::atan_table_entry, after);
      // The byte counts as signed: 11h gives (512 + 17) x 16 = 2110h, and F0h, being -16, gives
      // 1F00h. A negative x mirrors the angle about the half turn's index 2048.
      EXPECT_EQ(r3d_atan2_32(0x10001, 0x10000), static_cast<uint16_t>((512 + static_cast<int8_t>(after)) * 16)) << prog;
      EXPECT_EQ(r3d_atan2_32(-0x10001, 0x10000), static_cast<uint16_t>((2048 - 512 - static_cast<int8_t>(after)) * 16));
    }
  }
}

// Entry i samples a fraction: the angle of |v| is the entry whose fraction is
// the largest at or below |v|.
TEST(FixedMath, ArcsineReadsTheSampleAtOrBelowInBothResolutions) {
  for (int prog : {PROG_KV, PROG_LM}) {
    kit::MathsProgram p(prog);
    const kit::MathsPlaces places = kit::maths_places(prog);
    uint32_t i = 0;
    // u only rises, so i only moves forward and the whole sweep passes through the table once. The
    // bound keeps i on the last entry when no larger fraction follows.
    for (uint32_t u = 0; u <= 0x4000; ++u) {
      while (i + 1 < places.asin_entries && kit::asin_table_fraction(prog, i + 1) <= u) ++i;
      const uint16_t t = kit::asin_table_entry(prog, i);
      const auto v = static_cast<int16_t>(u);
      ASSERT_EQ(asin16(v), t) << prog << " " << u;
      // A negative argument gives the negated arcsine modulo 65536, and the arccosine moves from
      // 4000h - t to 4000h + t.
      ASSERT_EQ(r3d_asin16(static_cast<int16_t>(-v)), static_cast<uint16_t>(-t));
      ASSERT_EQ(acos16(v), static_cast<uint16_t>(0x4000 - t));
      ASSERT_EQ(r3d_acos16(static_cast<int16_t>(-v)), static_cast<uint16_t>(0x4000 + t));
    }
    const uint16_t sign = p.alloc(2);
    // The lookup returns the angle of the magnitude and stores the sign separately as 1 or -1;
    // zero counts as positive.
    EXPECT_EQ(asin_lookup(-0x2000, sign), asin16(0x2000));
    EXPECT_EQ(ds_rd16(sign), 0xFFFF);
    EXPECT_EQ(asin_lookup(0, sign), 0);
    EXPECT_EQ(ds_rd16(sign), 1);
  }
  // Beyond 4000h the flight program reads on past its table.
  kit::MathsProgram p(PROG_KV);
  lin_wr16(0x297A0 + 0x63A6 + 2 * 961, 0x5A5A);
  EXPECT_EQ(asin16(0x4004), 0x5A5A);
}

TEST(FixedMath, SquareRootIsExact) {
  struct Case {
    uint32_t v;
    uint16_t want;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {200, 14}, {201, 14}, {224, 14}, {225, 15}, {0xFFFF0000, 0xFFFF}, {0xFFFFFFFF, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(isqrt32(c.v), c.want) << c.v;
  auto exact = [](uint32_t v) {
    // The check needs 64 bits: for a root of FFFFh, (r + 1) squared is 2^32, which would wrap to 0
    // in 32 bits and fail a correct result.
    const uint64_t r = r3d_isqrt32(v);
    return r * r <= v && (r + 1) * (r + 1) > v;
  };
  for (uint32_t v = 0; v < 70000; ++v) ASSERT_TRUE(exact(v)) << v;
  // The rounded-down root changes exactly between k x k - 1 and k x k, so both sides of the step
  // are tested.
  for (uint64_t k = 2; k < 65536; k += 3) {
    ASSERT_TRUE(exact(static_cast<uint32_t>(k * k - 1))) << k;
    ASSERT_TRUE(exact(static_cast<uint32_t>(k * k))) << k;
  }
  std::mt19937 rng(5);
  for (int n = 0; n < 200000; ++n) ASSERT_TRUE(exact(static_cast<uint32_t>(rng())));
}

TEST(FixedMath, DistanceApproximations) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12);
  kit::put_lvec(a, {0, 0, 0});
  kit::put_lvec(b, {100, 40, 10});
  // With the differences sorted as large, middle and small, the sum is large + middle/4 +
  // middle/16 + middle/32 + small/4, each term truncated. The true distance is about 108.
  EXPECT_EQ(ldist3(a, b), 115u);  // 100 + 10 + 2 + 1 + 2
  // The two-axis form ignores the third coordinate and uses large + middle/4 + middle/8.
  EXPECT_EQ(ldist2(a, b), 115u);  // 100 + 10 + 5
  // The axes in any order and any sign give the same.
  kit::put_lvec(a, {-10, 200, -100});
  kit::put_lvec(b, {30, 100, -110});
  EXPECT_EQ(ldist3(a, b), 100u + 40 / 4 + 40 / 16 + 40 / 32 + 10 / 4);
  EXPECT_EQ(ldist2(b, a), 100u + 40 / 4 + 40 / 8);
  EXPECT_EQ(ldist3v(10, 100, 40), 115u);
  EXPECT_EQ(r3d_ldist3v(40, 10, 100), 115u);
  EXPECT_EQ(ldist2v(40, 100), 115u);
  EXPECT_EQ(r3d_ldist2v(100, 40), 115u);
  // Magnitudes beyond 31 bits are unsigned; the sum wraps.
  kit::put_lvec(a, {INT32_MIN, 0, 0});
  kit::put_lvec(b, {INT32_MAX, 0, 0});
  EXPECT_EQ(ldist3(a, b), 0xFFFFFFFFu);
  // The middle value 32 adds 8 + 2 + 1 = 11, so the 32-bit sum wraps round to 10.
  EXPECT_EQ(ldist3v(0xFFFFFFFF, 32, 0), 0xFFFFFFFFu + 11);
  EXPECT_EQ(dist2_16(100, -40), 115);
  EXPECT_EQ(dist2_16(-32768, 0), 0x8000);
  EXPECT_EQ(dist2_16(-32768, -32768), static_cast<uint16_t>(0x8000 + 0x2000 + 0x1000));
}

TEST(FixedMath, LogKeyBitLengthsAndNormalising) {
  struct Case {
    uint32_t v;
    uint16_t key;
  };
  // The high byte is the position of the top set bit, the low byte the eight bits below it. For
  // 1000 the top bit is 9 and the rest, 488 of 512, scales to F4h. Both 0 and 1 give key 0.
  const Case keys[] = {{0, 0}, {1, 0}, {2, 0x0100}, {3, 0x0180}, {1000, 0x09F4}, {0x1FF, 0x08FF}, {0xFFFFFFFF, 0x1FFF}};
  for (const Case& c : keys) EXPECT_EQ(log_key(c.v), c.key) << c.v;
  EXPECT_EQ(bitlen16(0), -1);
  EXPECT_EQ(bitlen16(0x8000), 15);
  EXPECT_EQ(lbitlen(0), -1);
  EXPECT_EQ(lbitlen(1), 0);
  EXPECT_EQ(lbitlen(0x80000000), 31);
  kit::MathsProgram p;
  const uint16_t count = p.alloc(2);
  struct Norm {
    int32_t v;
    int16_t want;
    uint16_t shifts;
  };
  // The value is shifted right until its magnitude fits 15 bits. The shift works on the magnitude:
  // -12345h gives -48D1h, where an arithmetic shift would round down to -48D2h.
  const Norm norms[] = {{0x12345, 0x48D1, 2}, {-0x12345, -0x48D1, 2}, {0x8000, 0x4000, 1}, {0x7FFF, 0x7FFF, 0},
                        {INT32_MIN, 0x4000, 17}, {0, 0, 0}};
  for (const Norm& n : norms) {
    // The filler proves that a count of 0 is really written when no shift is needed.
    ds_wr16(count, 0xAAAA);
    // The table lists INT32_MIN with its magnitude 4000h, so the expected sign is put back here.
    EXPECT_EQ(lnorm(n.v, count), n.v == INT32_MIN ? -0x4000 : n.want) << n.v;
    EXPECT_EQ(ds_rd16(count), n.shifts) << n.v;
  }
  EXPECT_EQ(lnorm(0x12345, 0), 0x48D1);  // no count stored
}

TEST(FixedMath, SaturatingDivision) {
  struct Case {
    int32_t a;
    int16_t b, want;
  };
  // Quotients truncate towards zero and saturate by sign. Division by zero goes to the limit on
  // the dividend's side, except 0/0, which is 0. On the negative side -65534/2 gives -32767, while
  // -65535/2 already gives -32768.
  const Case cases[] = {{70000, 2, 32767},       {-70000, 2, -32768},     {5, 0, 32767},  {-5, 0, -32768},
                        {0, 0, 0},               {-65534, 2, -32767},     {-65535, 2, -32768},
                        {100, -3, -33},          {-100, -3, 33},          {65534, 2, 32767},
                        {65535, 2, 32767},       {-70000, -2, 32767},     {INT32_MIN, -32768, 32767},
                        {32767, -32768, 0},      {7, -32768, 0}};
  for (const Case& c : cases) EXPECT_EQ(ldiv_sat(c.a, c.b), c.want) << c.a << "/" << c.b;
  kit::MathsProgram p;
  const uint16_t rem = p.alloc(2);
  // The remainder takes the dividend's sign: -7 = 2 x -3 - 1. A saturated quotient stores
  // remainder 0.
  EXPECT_EQ(ldiv_sat_rem(-7, 2, rem), -3);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(rem)), -1);
  EXPECT_EQ(ldiv_sat_rem(70000, 2, rem), 32767);
  EXPECT_EQ(ds_rd16(rem), 0);
  ds_wr16(rem, 0x1234);
  EXPECT_EQ(ldiv_sat_rem(0, 0, rem), 0);
  EXPECT_EQ(ds_rd16(rem), 0x1234);  // 0/0 leaves it
  EXPECT_EQ(ldiv_sat_rem(9, 4, 0), 2);
}

TEST(FixedMath, SmallArithmetic) {
  EXPECT_EQ(mul32(-32768, -32768), 0x40000000);
  EXPECT_EQ(lmul(0x40000000, 4), 0);
  EXPECT_EQ(lmul(-3, -7), 21);
  EXPECT_EQ(lsar(-256, 36), -16);  // 36 modulo 32
  EXPECT_EQ(lsar(0x40000000, 32), 0x40000000);
  // 90000 / 256 is 351.56, rounded down; the next line shows that -1 / 256 also rounds down, to -1
  // and not 0.
  EXPECT_EQ(mul_shr8(300, 300), 351);
  EXPECT_EQ(mul_shr8(-1, 1), -1);
  // The shifted product, 1048512, does not fit 16 bits, and the low word that is kept reads as
  // -64.
  EXPECT_EQ(mul_shr10(32767, 32767), static_cast<int16_t>((32767 * 32767) >> 10));
  struct Lerp {
    int16_t x, x0, x1, y0, y1, want;
  };
  // Values outside x0 to x1 are extrapolated, not clamped, and equal ends return y0. The row with
  // 30000 expects 27465, which is the product 900000000 shifted right by 15.
  const Lerp lerps[] = {{5, 0, 10, 0, 100, 50},  {15, 0, 10, 0, 100, 150}, {7, 3, 3, 42, 99, 42},
                        {30000, 0, 1, 0, 30000, 27465}, {-5, 0, 10, 100, 0, 150}, {4, 10, 0, 0, 100, 60}};
  for (const Lerp& l : lerps) EXPECT_EQ(lerp_map(l.x, l.x0, l.x1, l.y0, l.y1), l.want) << l.x;
  struct Range {
    int16_t v, n, open, sym;
  };
  // The open range excludes both ends, so 5 and -5 fail for n = 5, while the clamp keeps them
  // unchanged.
  const Range ranges[] = {{4, 5, 1, 4}, {5, 5, 0, 5}, {-5, 5, 0, -5}, {-4, 5, 1, -4}, {10, 5, 0, 5}, {-10, 5, 0, -5}};
  for (const Range& r : ranges) {
    EXPECT_EQ(in_open_range(r.v, r.n), r.open) << r.v;
    EXPECT_EQ(kv_clamp_sym_277a(r.v, r.n), r.sym) << r.v;
  }
  EXPECT_EQ(imin(-3, 2), -3);
  EXPECT_EQ(imax(-3, 2), 2);
}

TEST(FixedMath, SumsAndRescaling) {
  kit::MathsProgram p;
  const uint16_t bytes = p.alloc(4);
  ds_wr8(bytes, 0xFF);
  ds_wr8(bytes + 1, 0x02);
  ds_wr8(bytes + 2, 0x80);
  EXPECT_EQ(sum_i8(bytes, 3), -127);
  // Eight bytes hold four words, so a row in the table below may have at most four values.
  const uint16_t w = p.alloc(8);
  ds_wr16(w, 0x7FFF);
  ds_wr16(w + 2, 0x7FFF);
  EXPECT_EQ(sum_i16(w, 2), 65534);
  // A count below 1 sums nothing and rescales nothing.
  EXPECT_EQ(sum_i8(bytes, 0), 0);
  EXPECT_EQ(sum_i16(w, -1), 0);
  EXPECT_EQ(normalize_to_sum(w, 0, 10), w);
  EXPECT_EQ(ds_rd16(w), 0x7FFF);

  struct Case {
    std::vector<int16_t> in;
    int16_t target;
    std::vector<int16_t> out;
  };
  // Each value becomes value x target / sum, truncated, and a positive remainder is handed out one
  // at a time from the front. For {1, 1, 1} and 10 each gets 3, and the 1 left over makes the
  // first 4.
  const Case cases[] = {
      {{1, 1, 1}, 10, {4, 3, 3}},
      {{0, 2, 2}, 5, {0, 3, 2}},      // zero values are skipped by the walk
      {{1, -1}, 5, {0, 0}},           // sum 0: all 0, remainder unspent
      {{3, 3}, -5, {-2, -2}},         // remainder -1: the walk ends (mended)
      {{5, 0, 0}, 3, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<int16_t>(c.in.size());
    for (int16_t i = 0; i < n; ++i) ds_wr16(static_cast<uint16_t>(w + 2 * i), static_cast<uint16_t>(c.in[i]));
    EXPECT_EQ(normalize_to_sum(w, n, c.target), w);
    for (int16_t i = 0; i < n; ++i) EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(w + 2 * i))), c.out[i]) << i;
  }
}

}  // namespace

}  // namespace test_world_fixed_math
