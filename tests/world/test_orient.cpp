// Orientation blocks, headings, moves and the small utilities of the flight
// program's layer over the matrices.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace test_world_orient {

namespace {

using kit::Mat;
using kit::V3;

// Exercises the layer above the matrices: blocks that build a matrix and its transpose on demand,
// offsets carried into world coordinates, bearings and pitch between points, moves along a
// direction, and small scaling helpers. The tests place records in the data segment, pass their
// offsets to a routine and compare the outcome with fixed numbers or with lower routines such as
// vec_rotate. A block needs obj_set_angles first; its flags then decide what obj_matrix and
// obj_matrix_t still have to build. Routines that borrow data-segment stack space must leave dg_sp
// as they found it.
TEST(Orient, BlockCachesTheMatrixAndItsTranspose) {
  static_assert(ORIENT_SIZE == 42 && ORIENT_MAT_T == 19 && ORIENT_FLAGS == 38 && ORIENT_ANGLES == 40);
  kit::MathsProgram p;
  const uint16_t blk = p.alloc(ORIENT_SIZE), ang = p.alloc(6), ref = p.alloc(19);
  // The CCh pattern shows which bytes the calls write; byte 39 must still hold it at the end.
  for (uint16_t i = 0; i < ORIENT_SIZE; ++i) ds_wr8(blk + i, 0xCC);
  kit::put_angles(ang, 0x0800, 0x1000, 0x3000);
  EXPECT_EQ(obj_set_angles(blk, ang), blk);
  // The block keeps the offset of the angles, not a copy, so the angle record must stay in place
  // as long as the block is used.
  EXPECT_EQ(ds_rd8(blk + 40) | ds_rd8(blk + 41) << 8, ang);
  EXPECT_EQ(ds_rd8(blk + 38), 0);
  mat_from_angles(ang, ref);
  Mat want_t = kit::get_mat(ref);
  // A transpose swaps the entries across the diagonal, 1 with 3, 2 with 6 and 5 with 7; the kind
  // stays as it was.
  for (auto [i, j] : {std::pair{1, 3}, std::pair{2, 6}, std::pair{5, 7}}) std::swap(want_t.m[i], want_t.m[j]);

  EXPECT_EQ(obj_matrix_t(blk), blk + 19);
  // Bit 0 marks the matrix valid and bit 1 the transpose. Asking for the transpose alone sets
  // both, since the matrix is built on the way.
  EXPECT_EQ(ds_rd8(blk + 38), 3);
  EXPECT_EQ(kit::get_mat(blk), kit::get_mat(ref));
  EXPECT_EQ(kit::get_mat(blk + 19), want_t);
  // Valid matrices are not rebuilt: a change of the angles shows only once
  // the flags are cleared.
  kit::put_angles(ang, 0, 0, 0);
  EXPECT_EQ(obj_matrix_t(blk), blk + 19);
  EXPECT_EQ(obj_matrix(blk), blk);
  EXPECT_EQ(kit::get_mat(blk), kit::get_mat(ref));
  // Despite its name this call clears the flags, which is what makes the next obj_matrix read the
  // angles again.
  nop_3662(blk);
  EXPECT_EQ(ds_rd8(blk + 38), 0);
  EXPECT_EQ(obj_matrix(blk), blk);
  EXPECT_EQ(ds_rd8(blk + 38), 1);
  EXPECT_EQ(kit::get_mat(blk).kind, 0);
  EXPECT_EQ(kit::get_mat(blk + 19), want_t);  // the stale transpose stays until asked for
  EXPECT_EQ(ds_rd8(blk + 39), 0xCC);          // the unused byte is never written
}

TEST(Orient, ObjToWorldAddsTheRotatedOffset) {
  kit::MathsProgram p;
  const uint16_t blk = p.alloc(ORIENT_SIZE), ang = p.alloc(6), out = p.alloc(12), base = p.alloc(12), off = p.alloc(6),
                 rot = p.alloc(6), m = p.alloc(19);
  kit::put_angles(ang, 0x0400, 0xF000, 0x9000);
  obj_set_angles(blk, ang);
  kit::put_lvec(base, {1000000, -5, 70000});
  kit::put_svec(off, {300, -200, 100});
  const uint16_t sp = dg_sp;
  EXPECT_EQ(obj_to_world(out, base, off, blk), out);
  EXPECT_EQ(dg_sp, sp);
  // The matrix is built on demand inside obj_to_world, so setting the angles is the only
  // preparation the block needs.
  EXPECT_EQ(ds_rd8(blk + 38) & 1, 1);
  // The reference path rotates the offset with a separately built matrix, relying on
  // mat_from_angles returning the offset of its output.
  vec_rotate(off, mat_from_angles(ang, m), rot);
  const V3 r = kit::get_svec(rot);
  EXPECT_EQ(kit::get_lvec(out), (V3{1000000 + r[0], -5 + r[1], 70000 + r[2]}));
}

TEST(Orient, HeadingsAndAnglesBetweenPoints) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12), out = p.alloc(6);
  struct Case {
    V3 a;
    uint16_t heading;
  };
  // Heading 0 points along +y and grows towards -x, so (-500, 0) is 4000h and (500, 0) is C000h.
  // The 9 in z has no effect.
  const Case cases[] = {{{0, 500, 0}, 0}, {{-500, 0, 0}, 0x4000}, {{500, 0, 9}, 0xC000}, {{0, -500, 0}, 0x8000},
                        {{-500, 500, 0}, 0x2000}};
  kit::put_lvec(b, {0, 0, 0});
  for (const Case& c : cases) {
    kit::put_lvec(a, c.a);
    EXPECT_EQ(bearing_between(a, b), c.heading) << c.a[0] << "," << c.a[1];
    EXPECT_EQ(bearing32(c.a[0], c.a[1]), c.heading);
  }
  // Straight above c: pitch 4000h, distance 0.
  kit::put_lvec(a, {7, 7, 5000});
  kit::put_lvec(b, {7, 7, 0});
  EXPECT_EQ(angles_to(out, a, b), 0u);
  // The arctangent of (0, 0) counts as 0 here, and taking off the quarter turn between +x and +y
  // leaves C000h.
  EXPECT_EQ(kit::get_svec(out), (V3{0x4000, 0, -0x4000 /* heading C000h */}));
  // Coinciding points: heading and pitch C000h.
  EXPECT_EQ(angles_to(out, b, b), 0u);
  EXPECT_EQ(kit::get_svec(out), (V3{-0x4000, 0, -0x4000}));
  // Level and due +y: pitch 0, heading 0, the ldist2 distance.
  kit::put_lvec(a, {-40, 100, 0});
  kit::put_lvec(b, {0, 0, 0});
  // A roll other than 0 is put there first, so the check for 0 below proves that angles_to writes
  // it.
  ds_wr16(out + 2, 0x1234);
  // The distance is an estimate: 100 plus a quarter and an eighth of 40 is 115, where the true
  // length is about 107.7.
  EXPECT_EQ(angles_to(out, a, b), 100u + 10 + 5);
  const V3 got = kit::get_svec(out);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(static_cast<uint16_t>(got[0]), 0);
  // The arctangent is measured from +x and the heading from +y, hence the 4000h taken off.
  EXPECT_EQ(static_cast<uint16_t>(got[2]), static_cast<uint16_t>(r3d_atan2_32(-40, 100) - 0x4000));
  // Below: a negative pitch.
  kit::put_lvec(a, {0, 1000, -1000});
  angles_to(out, a, b);
  // 1000 down over 1000 level is an eighth of a turn below the horizon: -2000h, stored as E000h.
  EXPECT_EQ(static_cast<uint16_t>(kit::get_svec(out)[0]), 0xE000);
}

TEST(Orient, MovesAlongDirections) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), ang = p.alloc(6), d = p.alloc(6);
  kit::put_angles(ang, 0x0C00, 0x1111, 0x5000);
  const V3 u = kit::get_svec(dir_from_angles(d, ang));
  struct Case {
    int32_t n;
    int32_t whole;
    int16_t rest;
  };
  // A distance is split as whole x 4000h + rest: 40000 is 2 x 16384 + 7232. An exact multiple
  // keeps a full rest of 4000h, so 10000h is 3 and 4000h, not 4 and 0; a negative distance is all
  // rest.
  const Case cases[] = {{40000, 2, 7232}, {16384, 0, 16384}, {16385, 1, 1}, {0, 0, 0}, {-100, 0, -100}, {0x10000, 3, 0x4000}};
  for (const Case& c : cases) {
    kit::put_lvec(a, {99, 99, 99});  // overwritten
    const uint16_t sp = dg_sp;
    EXPECT_EQ(lmove_dir(a, ang, c.n), a);
    EXPECT_EQ(dg_sp, sp);
    V3 want{};
    // The product with the rest is rounded down on its own for each component, so the split shows
    // in the low bits.
    for (int i = 0; i < 3; ++i) want[i] = c.whole * u[i] + ((u[i] * c.rest) >> 14);
    EXPECT_EQ(kit::get_lvec(a), want) << c.n;
  }
  kit::put_lvec(a, {1, 2, 3});
  // Unlike lmove_dir, which overwrites its target, dir_scaled adds to it: 2000h is half a unit,
  // added to (1, 2, 3).
  EXPECT_EQ(dir_scaled(a, ang, 0x2000), a);
  EXPECT_EQ(kit::get_lvec(a), (V3{1 + ((u[0] * 0x2000) >> 14), 2 + ((u[1] * 0x2000) >> 14), 3 + ((u[2] * 0x2000) >> 14)}));
  // lmove_heading keeps the offsets in 32 bits (lmove cuts them).
  kit::put_lvec(a, {0, 0, 0});
  EXPECT_EQ(lmove_heading(a, 0xC000, -0x8000), a);
  // Heading C000h points along +x, so a distance of -8000h ends at x = -8000h.
  EXPECT_EQ(kit::get_lvec(a), (V3{-0x8000, 0, 0}));
  // The far form goes through the data-segment stack and gives it back.
  const far_ptr fa = make_far(0x5800, 0x0100), fo = make_far(0x5800, 0x0200);
  for (uint16_t i = 0; i < 6; ++i) far_wr8(fa + i, ds_rd8(ang + i));
  const uint16_t sp = dg_sp;
  dir_from_angles_far(fo, fa);
  EXPECT_EQ(dg_sp, sp);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int16_t>(far_rd16(fo + 2 * i)), u[i]);
}

TEST(Orient, RotationsAboutZ) {
  kit::MathsProgram p;
  const uint16_t v = p.alloc(12), s = p.alloc(6);
  // 200000 x 4000h exceeds 2^31: the 32-bit product wraps.
  kit::put_lvec(v, {200000, 0, 5});
  EXPECT_EQ(lrot_z2(v, 0), v);
  // 200000 x 16384 is 3276800000; less 2^32 and shifted down by 14 it is -62144. Components from
  // -131072 to 131071 do not wrap at angle 0.
  const V3 want = {static_cast<int32_t>(200000u * 0x4000u) >> 14, 0, 5};
  EXPECT_EQ(kit::get_lvec(v), want);
  EXPECT_NE(want[0], 200000);
  kit::put_lvec(v, {200000, 0, 5});
  lrot_z(make_far(cur_dgroup, v), 0);
  EXPECT_EQ(kit::get_lvec(v), want);
  // A quarter turn: (x, y) to (-y, x) with the table's cosine of 0 (entry 0).
  kit::put_lvec(v, {1000, 30, 5});
  lrot_z2(v, 0x4000);
  EXPECT_EQ(kit::get_lvec(v), (V3{-30, 1000, 5}));
  kit::put_svec(s, {1000, 30, 5});
  EXPECT_EQ(vrot_z(s, 0x4000), s);
  EXPECT_EQ(kit::get_svec(s), (V3{-30, 1000, 5}));
}

TEST(Orient, LrotateKeepsFifteenBits) {
  kit::MathsProgram p;
  const uint16_t ang = p.alloc(6), m = p.alloc(19), src = p.alloc(12), dst = p.alloc(12), sv = p.alloc(6), rot = p.alloc(6);
  kit::put_angles(ang, 0x1000, 0x2000, 0x3000);
  mat_from_angles(ang, m);
  struct Case {
    V3 v;
    int k;  // from ldist3: s = m + m/2, k = floor(log2 s) - 14 when 15 or more
  };
  // (100000, -50000, 3000): m = 100000 + 12500 + 3125 + 1562 + 750 = 117937,
  // s = 176905 (17 bits) so k = 3. (1000, 2000, -3000): s below 2^15.
  const Case cases[] = {{{100000, -50000, 3000}, 3}, {{1000, 2000, -3000}, 0}, {{0, 0, 0}, 0}, {{-0x40000000, 5, 5}, 17}};
  for (const Case& c : cases) {
    kit::put_lvec(src, c.v);
    const uint16_t sp = dg_sp;
    EXPECT_EQ(lrotate(src, m, dst), dst);
    EXPECT_EQ(dg_sp, sp);
    // The shift makes the components fit 16 bits before the turn and drops their low k bits: with
    // k = 3, (100000, -50000, 3000) becomes (12500, -6250, 375).
    kit::put_svec(sv, {c.v[0] >> c.k, c.v[1] >> c.k, c.v[2] >> c.k});
    vec_rotate(sv, m, rot);
    const V3 r = kit::get_svec(rot);
    // The result is a multiple of 2^k; shifting it as unsigned drops high bits without signed
    // overflow.
    EXPECT_EQ(kit::get_lvec(dst), (V3{static_cast<int32_t>(static_cast<uint32_t>(r[0]) << c.k),
                                      static_cast<int32_t>(static_cast<uint32_t>(r[1]) << c.k),
                                      static_cast<int32_t>(static_cast<uint32_t>(r[2]) << c.k)}))
        << c.v[0];
  }
}

TEST(Orient, VectorUtilities) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12), s = p.alloc(6), t = p.alloc(6), u = p.alloc(6);
  kit::put_lvec(b, {0x12345678, -3, 0x10000});
  EXPECT_EQ(lscale(b, -2), b);
  EXPECT_EQ(kit::get_lvec(b), (V3{static_cast<int32_t>(0x12345678u * 0xFFFFFFFEu), 6, -0x20000}));
  kit::put_lvec(b, {INT32_MIN, -3, 0});
  EXPECT_EQ(lneg(a, b), a);
  // INT32_MIN has no positive counterpart in 32 bits, so its negation wraps back to itself.
  EXPECT_EQ(kit::get_lvec(a), (V3{INT32_MIN, 3, 0}));
  kit::put_lvec(b, {-0x123456, 0x7FFFFFFF, 8});
  EXPECT_EQ(l2v_sar(s, b, 36), s);  // 36 modulo 32
  // The shift rounds down and then only the low 16 bits are kept: 7FFFFFFFh >> 4 is 7FFFFFFh,
  // stored as -1.
  EXPECT_EQ(kit::get_svec(s), (V3{static_cast<int16_t>(-0x123456 >> 4), static_cast<int16_t>(0x7FFFFFF), 0}));
  kit::put_svec(s, {-1, 0x4000, 3});
  EXPECT_EQ(v2l_shl(a, s, 33), a);
  // The count 33 acts as 1. Components are widened before the shift, so 4000h becomes 8000h and
  // not a negative number.
  EXPECT_EQ(kit::get_lvec(a), (V3{-2, 0x8000, 6}));
  const far_ptr fa = make_far(0x5800, 0x0300);
  v2l_c(fa, s);
  EXPECT_EQ(far_rd32(fa), 0xFFFFFFFFu);
  ladd_v_c(fa, s);
  EXPECT_EQ(far_rd32(fa), 0xFFFFFFFEu);
  EXPECT_EQ(far_rd32(fa + 4), 0x8000u);
  kit::put_svec(s, {-32768, 0, 0});
  kit::put_svec(t, {32767, 40, 10});
  // The x difference is 65535, more than 16 bits hold with a sign. To it come 40/4, 40/16, 40/32
  // and 10/4, each rounded down.
  EXPECT_EQ(vdist(s, t), 65535u + 10 + 2 + 1 + 2);
  // Inside bits: x within, y below, z at the top.
  kit::put_svec(s, {5, -11, 20});
  kit::put_svec(t, {0, -10, 0});
  kit::put_svec(u, {5, 10, 20});
  // A set bit means the component is within its limits, both ends included: bit 0 is x, bit 1 is
  // y, bit 2 is z. Only y, -11 against a lower limit of -10, is clear.
  EXPECT_EQ(vec_outside_mask(s, t, u), 0b101);
  kit::put_svec(s, {0x4000, -0x8000, 100});
  EXPECT_EQ(vscale(s, 0x2000), s);
  EXPECT_EQ(kit::get_svec(s), (V3{0x2000, -0x4000, 50}));
  struct Bits {
    int32_t v;
    int16_t n;
  };
  // The value is counted as an unsigned pattern, so -1 needs all 32 bits.
  for (const Bits& c : {Bits{0, 0}, Bits{1, 1}, Bits{-1, 32}, Bits{0x40000000, 31}, Bits{255, 8}}) EXPECT_EQ(lbits(c.v), c.n) << c.v;
  EXPECT_EQ(clamp(5, -3, 4), 4);
  EXPECT_EQ(clamp(-5, -3, 4), -3);
  EXPECT_EQ(clamp(2, -3, 4), 2);
  EXPECT_EQ(in_range(4, -3, 4), 1);
  EXPECT_EQ(in_range(-4, -3, 4), 0);
  EXPECT_EQ(per4000(8001), 2);
  // 200000000 / 4000 is 50000, which is held at the 16-bit limit.
  EXPECT_EQ(per4000(200000000), 32767);
  EXPECT_EQ(ratio10(3, 4), 768);
  // The ratio is scaled by 1024, so 3 / 4 is 768; -100 x 1024 falls below the 16-bit range and
  // stops at -32768.
  EXPECT_EQ(ratio10(-100, 1), -32768);
  kit::put_svec(s, {3, -3, 100});
  EXPECT_EQ(vratio10(s, 4, t), t);
  EXPECT_EQ(kit::get_svec(t), (V3{768, -768, 25600}));
  nop_4edb();
  nop_5b91();
}

TEST(Orient, FrameStepScaling) {
  kit::MathsProgram p;
  const uint16_t v = p.alloc(6), w = p.alloc(6);
  struct Case {
    int16_t step;
    V3 in, scaled, mapped;
  };
  // With 100h as 1, scaled is in x step / 256 rounded down and mapped is in x 256 / step rounded
  // towards zero: at 450, -3 gives -6 and -1.
  const Case cases[] = {
      {0x100, {-32768, 32767, -1}, {-32767, 32767, -1}, {-32768, 32767, -1}},  // unchanged but the floor of -32767
      {0x200, {100, 0x4000, -0x4000}, {200, 0x7FFF, -0x7FFF}, {50, 0x2000, -0x2000}},  // beyond 7FFFFFh: 32767
      {450, {32767, -3, 256}, {32767, -6, 450}, {18640, -1, 145}},
      {0, {5, -5, 0}, {0, 0, 0}, {0, 0, 0}},  // a step of 0 divides to 0
  };
  for (const Case& c : cases) {
    ds_wr16(0x711E, static_cast<uint16_t>(c.step));
    kit::put_svec(v, c.in);
    // vec_map_timebase has to run first, because vec_dt replaces v in place.
    EXPECT_EQ(vec_map_timebase(v, w), w);
    EXPECT_EQ(kit::get_svec(w), c.mapped) << c.step;
    EXPECT_EQ(vec_dt(v), v);
    EXPECT_EQ(kit::get_svec(v), c.scaled) << c.step;
  }
}

// Every routine that takes data-segment stack space gives it back.
TEST(Orient, StackSpaceIsGivenBack) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(12), b = p.alloc(12), ang = p.alloc(6), m = p.alloc(19), blk = p.alloc(42), s = p.alloc(6);
  kit::put_angles(ang, 0x1000, 0x2000, 0x3000);
  mat_from_angles(ang, m);
  obj_set_angles(blk, ang);
  kit::put_lvec(a, {123456, -654321, 99999});
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"obj_to_world", [&] { obj_to_world(b, a, s, blk); }},
      {"dir_scaled", [&] { dir_scaled(b, ang, 100); }},
      {"lmove_dir", [&] { lmove_dir(b, ang, 123456); }},
      {"dir_from_angles_far", [&] { dir_from_angles_far(make_far(0x5800, 0), make_far(cur_dgroup, ang)); }},
      {"lrotate", [&] { lrotate(a, m, b); }},
  };
  for (const auto& [name, call] : calls) {
    // Read afresh before each call, so a leak is reported against the routine that caused it and
    // not those after it.
    const uint16_t sp = dg_sp;
    call();
    EXPECT_EQ(dg_sp, sp) << name;
  }
}

}  // namespace

}  // namespace test_world_orient
