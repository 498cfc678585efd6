// Vector arithmetic, directions and the projection's scaling: the rows'
// edge cases and a sweep of the scaling against x b / a.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

namespace test_world_vec_math {

namespace {

using kit::V3;

TEST(VecMath, ConversionsAndShifts) {
  kit::MathsProgram p;
  const uint16_t s = p.alloc(6), l = p.alloc(12);
  // Each long is cut to its low word, with no clamping: -12345h is FFFEDCBBh, so DCBBh remains,
  // and 7FFF8000h becomes -8000h.
  kit::put_lvec(l, {0x12345, -0x12345, 0x7FFF8000});
  EXPECT_EQ(l2v(s, l), s);
  EXPECT_EQ(kit::get_svec(s), (V3{0x2345, static_cast<int16_t>(0xDCBB), static_cast<int16_t>(0x8000)}));
  kit::put_svec(s, {-1, 0x7FFF, -0x8000});
  EXPECT_EQ(v2l(l, s), l);
  EXPECT_EQ(kit::get_lvec(l), (V3{-1, 0x7FFF, -0x8000}));
  EXPECT_EQ(static_cast<uint32_t>(kit::get_lvec(l)[0]), 0xFFFFFFFFu);
  struct Shift {
    uint16_t n;
    bool left;
    V3 in, out;
  };
  // INT32_MIN in the first row tells a clamped count from a masked one: 40 taken modulo 32 would
  // shift by 8 and leave -800000h, not -1. Right shifts floor, so -17 by 3 gives -3.
  const Shift lshifts[] = {
      {40, false, {-5, 5, INT32_MIN}, {-1, 0, -1}},   // 32 or more acts as 31
      {32, true, {-5, 5, 1}, {0, 0, 0}},              // 32 or more clears
      {0x101, true, {-5, 5, 0x40000000}, {-10, 10, INT32_MIN}},  // the low byte of n
      {0x120, true, {-5, 5, 1}, {0, 0, 0}},
      {3, false, {-17, 17, 0}, {-3, 2, 0}},
  };
  for (const Shift& c : lshifts) {
    // The shifts work in place, so the input is stored again for each row.
    kit::put_lvec(l, c.in);
    EXPECT_EQ(c.left ? lvshl(l, c.n) : lvsar(l, c.n), l);
    EXPECT_EQ(kit::get_lvec(l), c.out) << c.n;
  }
  kit::put_svec(s, {-3, 0x4001, 1});
  // 33 acts as 1; 4001h then becomes 8002h, which reads back as -7FFEh.
  EXPECT_EQ(vshl(s, 33), s);  // modulo 32
  EXPECT_EQ(kit::get_svec(s), (V3{-6, -0x7FFE, 2}));
  kit::put_svec(s, {-8, 8, -0x8000});
  EXPECT_EQ(vsar(s, 20), s);  // past 15 a 16-bit value keeps its sign
  EXPECT_EQ(kit::get_svec(s), (V3{-1, 0, -1}));
  kit::put_svec(s, {-8, 8, -0x8000});
  // 34 acts as 2. Together with the count of 20 above, which is not reduced to 4 (-8000h would
  // then give -800h), this fixes the modulus at 32, not 16.
  vsar(s, 34);
  EXPECT_EQ(kit::get_svec(s), (V3{-2, 2, -0x2000}));
}

TEST(VecMath, ComponentArithmeticWraps) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12), c = p.alloc(12), v = p.alloc(6), w = p.alloc(6);
  const V3 la = {INT32_MAX, -5, INT32_MIN}, lb = {1, 10, -1};
  kit::put_lvec(a, la);
  kit::put_lvec(b, lb);
  EXPECT_EQ(ladd3(a, b, c), c);
  EXPECT_EQ(kit::get_lvec(c), (V3{INT32_MIN, 5, INT32_MAX}));
  EXPECT_EQ(lsub3(a, b, c), c);
  EXPECT_EQ(kit::get_lvec(c), (V3{INT32_MAX - 1, -15, INT32_MIN + 1}));
  EXPECT_EQ(ladd(a, b), a);
  EXPECT_EQ(kit::get_lvec(a), (V3{INT32_MIN, 5, INT32_MAX}));
  // Subtracting b undoes the wrapped addition exactly, so a holds la again; the steps below rely
  // on that.
  EXPECT_EQ(lsub(a, b), a);
  EXPECT_EQ(kit::get_lvec(a), la);
  kit::put_svec(v, {-1, 2, -0x8000});
  // The 16-bit components are sign-extended before the addition: INT32_MIN + (-8000h) wraps to
  // INT32_MAX - 7FFFh.
  EXPECT_EQ(ladd_v(a, v), a);
  EXPECT_EQ(kit::get_lvec(a), (V3{INT32_MAX - 1, -3, INT32_MAX - 0x7FFF}));
  lsub_v(a, v);
  EXPECT_EQ(kit::get_lvec(a), la);
  EXPECT_EQ(ladd3_v(b, v, c), c);
  EXPECT_EQ(kit::get_lvec(c), (V3{0, 12, -0x8001}));
  ladd_scalar16(a, -7, c);
  EXPECT_EQ(kit::get_lvec(c), (V3{INT32_MAX - 7, -12, INT32_MAX - 6}));
  kit::put_lvec(c, {0x12345, 0, -0x10000});
  ldiff16(c, b, v);  // low 16 bits of c - b
  EXPECT_EQ(kit::get_svec(v), (V3{0x2344, -10, 1}));
  kit::put_lvec(c, {0, 0, 0});
  // lmin and lmax write into their first argument, so c carries over: the zeros are first lowered
  // to a's negative components, then raised to b.
  lmin(c, a);
  EXPECT_EQ(kit::get_lvec(c), (V3{0, -5, INT32_MIN}));
  lmax(c, b);
  EXPECT_EQ(kit::get_lvec(c), (V3{1, 10, -1}));
  // 16-bit.
  kit::put_svec(v, {-0x8000, 5, 0x7FFF});
  kit::put_svec(w, {-1, -6, 1});
  // -8000h has no positive 16-bit counterpart, so negation leaves it as it is.
  EXPECT_EQ(vneg(v), v);
  EXPECT_EQ(kit::get_svec(v), (V3{-0x8000, -5, -0x7FFF}));
  EXPECT_EQ(vadd(v, w), v);
  EXPECT_EQ(kit::get_svec(v), (V3{0x7FFF, -11, -0x7FFE}));
  EXPECT_EQ(vsub(v, w), v);
  EXPECT_EQ(kit::get_svec(v), (V3{-0x8000, -5, -0x7FFF}));
  EXPECT_EQ(vdot(v, w), 0x8000 + 30 - 0x7FFF);
  // vdot_n takes linear addresses, hence near_lin, where vdot takes near offsets.
  EXPECT_EQ(vdot_n(near_lin(w), near_lin(w)), 1 + 36 + 1);
  kit::put_svec(w, {3, -4, 12});
  EXPECT_EQ(vlen(w), 13);
}

TEST(VecMath, FarForms) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), v = p.alloc(6);
  const far_ptr far = make_far(0x5800, 0x0010);
  for (uint32_t i = 0; i < 12; ++i) far_wr8(far + i, static_cast<uint8_t>(i == 0 ? 1 : 0));  // lvec (1, 0, 0)
  kit::put_lvec(a, {10, 20, 30});
  // Here the far vector is the destination: it becomes (11, 20, 30) and a stays (10, 20, 30),
  // which the subtraction below depends on.
  ladd_far(far, a);
  EXPECT_EQ(far_rd32(far), 11u);
  EXPECT_EQ(far_rd32(far + 8), 30u);
  EXPECT_EQ(lsub_far(a, far), a);
  EXPECT_EQ(kit::get_lvec(a), (V3{-1, 0, 0}));
  kit::put_svec(v, {1, 2, 3});
  // Read as words, the far lvec (11, 20, 30) starts with the low and high halves of 11 and then
  // the low half of 20, which is where (11, 0, 20) comes from.
  EXPECT_EQ(vadd_far(v, far), v);  // the far svec is (11, 0, 20)
  EXPECT_EQ(kit::get_svec(v), (V3{12, 2, 23}));
}

TEST(VecMath, MidpointBoxesAndNearness) {
  for (int prog : {PROG_KV, PROG_LM}) {
    kit::MathsProgram p(prog);
    const uint16_t a = p.alloc(12), b = p.alloc(12);
    kit::put_lvec(a, {INT32_MAX, -3, 10});
    kit::put_lvec(b, {INT32_MAX, 0, -20});
    const uint16_t scratch = prog == PROG_LM ? 0x3889 : 0x25F5;
    // lmid takes no destination: the result lands at an address that depends on the running
    // program, and that address is returned.
    EXPECT_EQ(lmid(a, b), scratch);
    EXPECT_EQ(kit::get_lvec(scratch), (V3{-1, -2, -5}));  // the 32-bit sum wraps; shifts floor
  }
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12);
  kit::put_lvec(a, {100, -100, 50});
  kit::put_lvec(b, {0, 0, 0});
  // The limit is inclusive: the largest component difference is 100, so 100 passes and 99 fails.
  EXPECT_EQ(lbox(a, b, 100), 1);
  EXPECT_EQ(lbox(a, b, 99), 0);
  EXPECT_EQ(linbox(a, 100), 1);
  EXPECT_EQ(linbox(a, 99), 0);
  // ldist3 = 100 + 34 + 12 = 146 (M = 100: 25 + 6 + 3; S = 50: 12).
  EXPECT_EQ(lnear(a, b, 146), 1);
  EXPECT_EQ(lnear(a, b, 145), 0);
  // z is seen only through the approximation: a z difference of FFFFFFFFh
  // wraps the sum, which passes once dx and dy are within r.
  kit::put_lvec(a, {0, 0, INT32_MAX});
  kit::put_lvec(b, {400, 0, INT32_MIN});
  EXPECT_EQ(lnear(a, b, 400), 1);
  EXPECT_EQ(lnear(a, b, 399), 0);
  // dx = 400 and dy = 0 fit the box, so z alone rejects the pair. The real z difference counts
  // here; wrapped to 32 bits it would be only 1 or -1 and pass.
  EXPECT_EQ(lbox(a, b, 400), 0);
}

TEST(VecMath, DirectionsAndMoves) {
  kit::MathsProgram p;
  const uint16_t d = p.alloc(6), ang = p.alloc(6), l = p.alloc(12);
  // A table step is 16 angle units (1550h / 10h = 341) and a quarter turn is 1024 steps, so the
  // sine is read as the cosine at 1024 - 341 = 683.
  const int16_t c30 = kit::cos_table_entry(341), s30 = kit::cos_table_entry(683);  // 1550h: 341 steps
  kit::put_angles(ang, 0, 0x1234, 0x1550);
  EXPECT_EQ(dir_from_angles(d, ang), d);
  // Heading 0 points along +y and a growing heading turns towards -x. The middle angle, 1234h, has
  // no effect.
  EXPECT_EQ(kit::get_svec(d), (V3{-s30, c30, 0}));
  EXPECT_EQ(dir_from_heading(d, 0x1550), d);
  EXPECT_EQ(kit::get_svec(d), (V3{-s30, c30, 0}));
  kit::put_angles(ang, 0x1550, 0x1234, 0x4000);  // pitch 1550h, heading 90 degrees: sin h = 4000h, cos h = 0
  dir_from_angles(d, ang);
  EXPECT_EQ(kit::get_svec(d), (V3{(0x4000 * -c30) >> 14, 0, s30}));
  // lmove cuts each offset to 16 bits: +8000h is applied as -8000h.
  kit::put_lvec(l, {0, 0, 7});
  // Uncut, x would end at -8000h; subtracting the cut offset -8000h gives +8000h instead.
  EXPECT_EQ(lmove(l, -0x8000, 0xC000), l);  // sin C000h = -4000h: x -= +8000h
  EXPECT_EQ(kit::get_lvec(l), (V3{0x8000, 0, 7}));
  kit::put_lvec(l, {0, 0, 7});
  lmove(l, 100, 0);
  EXPECT_EQ(kit::get_lvec(l), (V3{0, 100, 7}));
}

TEST(VecMath, Proj32Edges) {
  kit::MathsProgram p;
  const uint16_t x = p.alloc(4), y = p.alloc(4);
  auto run = [&](int32_t xv, int32_t yv, int32_t a, int32_t b) {
    ds_wr32(x, static_cast<uint32_t>(xv));
    ds_wr32(y, static_cast<uint32_t>(yv));
    proj32(x, y, a, b);
    return std::pair{static_cast<int32_t>(ds_rd32(x)), static_cast<int32_t>(ds_rd32(y))};
  };
  EXPECT_EQ(run(1000, -7, 50, -50), (std::pair{-1000, 7}));
  EXPECT_EQ(run(1000, -7, -50, -50), (std::pair{1000, -7}));
  // When |b| exceeds |a| both values stay as they are, and the next case shows that opposite signs
  // do not negate them either.
  EXPECT_EQ(run(1000, -7, 50, 51), (std::pair{1000, -7}));
  EXPECT_EQ(run(1000, -7, 50, -51), (std::pair{1000, -7}));
  EXPECT_EQ(run(1000, 0, 100, 50), (std::pair{500, 0}));
  EXPECT_EQ(run(1000, 0, 100, 0), (std::pair{0, 0}));
  EXPECT_EQ(run(-1000, 4000, -0x100000, 0x80000), (std::pair{500, -2000}));
}

// Opposite signs give the negated result, except where the normalised top
// words of |a| and |b| tie: then nothing changes, sign included (kept: the
// DOS routine's test on the top words comes before the sign is applied).
TEST(VecMath, Proj32Within2PlusAPartIn16384OfTheRatio) {
  kit::MathsProgram p;
  const uint32_t x = near_lin(p.alloc(4)), y = near_lin(p.alloc(4));
  auto run = [&](int32_t xv, int32_t yv, int32_t a, int32_t b) {
    lin_wr32(x, static_cast<uint32_t>(xv));
    lin_wr32(y, static_cast<uint32_t>(yv));
    r3d_proj32(x, y, a, b);
    return std::pair{static_cast<int32_t>(lin_rd32(x)), static_cast<int32_t>(lin_rd32(y))};
  };
  // Shifted up to 32 bits, |a| and |b| are 9D8AEC00h and 9D8A1C00h: both top words are 9D8Ah, so
  // 56 comes back as 56 although the exact quotient is close to -56.
  EXPECT_EQ(run(56, -3, -2581179, 2581127), (std::pair{56, -3}));  // top words tie
  std::mt19937 rng(21);
  for (int n = 0; n < 200000; ++n) {
    // The random shift spreads the magnitudes from full 32-bit values down to a few bits; the
    // fixed seed repeats the same sequence on each run.
    const int32_t a = static_cast<int32_t>(rng()) >> (rng() % 31);
    if (a == 0 || a == INT32_MIN) continue;
    const double frac = static_cast<double>(rng() % 100000) / 100000.0;
    // frac is below 1 and the cast truncates towards zero, so |b| never exceeds |a| and b is zero
    // or has a's sign. That keeps the sweep off the unchanged results for larger |b|.
    const auto b = static_cast<int32_t>(a * frac);
    const int32_t xv = static_cast<int32_t>(rng()) >> (rng() % 31), yv = static_cast<int32_t>(rng()) >> (rng() % 31);
    const auto [gx, gy] = run(xv, yv, a, b);
    for (auto [got, v] : {std::pair{gx, xv}, std::pair{gy, yv}}) {
      const double want = static_cast<double>(v) * b / a;
      // The allowance grows with the value: for v = 163840 it is 2 + 10 = 12.
      ASSERT_LE(std::abs(got - want), 2.0 + std::abs(static_cast<double>(v)) / 16384.0) << v << " * " << b << " / " << a;
    }
    const auto [ox, oy] = run(xv, yv, a, -b);
    // A tie is recognised by its effect, both values unchanged, and such a sample skips the sign
    // check.
    const bool tie = ox == xv && oy == yv;
    if (!tie) {
      // Apart from ties the negation must be exact, not merely within the tolerance. It is done
      // unsigned because negating INT32_MIN as a signed value would overflow.
      ASSERT_EQ(ox, static_cast<int32_t>(0u - static_cast<uint32_t>(gx))) << xv << " * " << -b << " / " << a;
      ASSERT_EQ(oy, static_cast<int32_t>(0u - static_cast<uint32_t>(gy)));
    }
  }
}

}  // namespace

}  // namespace test_world_vec_math
