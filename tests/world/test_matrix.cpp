// Rotation matrices: built from angles against the float rows, read back,
// multiplied with every kind shortcut against the full product, and applied
// to 16- and 32-bit vectors; expectations are formed here from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_maths.h"
#include "world/matrix.h"
#include "world/vec_math.h"

namespace test_world_matrix {

namespace {

using kit::Mat;
using kit::V3;

// The full product (sum of three products in 32 bits) >> 14.
Mat full_product(const Mat& a, const Mat& b) {
  Mat c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Unsigned, because three products of up to 2^30 can pass 2^31 and a signed sum would then
      // be undefined; here it wraps.
      uint32_t s = 0;
      for (int k = 0; k < 3; ++k) s += static_cast<uint32_t>(a.m[3 * i + k] * b.m[3 * k + j]);
      // Entries count 4000h as 1, so a product carries 28 fraction bits and the shift returns it
      // to 14: 4000h x 4000h >> 14 is 4000h. Negative sums round down.
      c.m[3 * i + j] = static_cast<int16_t>(static_cast<int32_t>(s) >> 14);
    }
  // The kind is still 0 here; a caller that compares whole records has to set it.
  return c;
}

// Built in two records above the test's own (the kit keeps its free area
// below E000h).
Mat from_angles(kit::MathsProgram&, uint16_t pitch, uint16_t roll, uint16_t heading) {
  // The angles take E000h to E005h and the 19-byte matrix E010h to E022h. Each call overwrites
  // both, so the matrix is returned as a copy.
  const uint16_t ang = 0xE000, m = 0xE010;
  kit::put_angles(ang, pitch, roll, heading);
  EXPECT_EQ(mat_from_angles(ang, m), m);
  return kit::get_mat(m);
}

// A full turn is 10000h, so 8000h is pi and 4000h a quarter turn.
double rad(uint16_t a) { return a * std::numbers::pi / 32768.0; }

// The tests below write sizes and offsets such as 19, 12 and c + 18 as plain numbers; a changed
// layout stops the build here.
TEST(Matrix, RecordLayout) {
  static_assert(MAT3_SIZE == 19 && MAT3_KIND == 18);
  static_assert(SVEC_SIZE == 6 && LVEC_SIZE == 12 && ANGLES3_SIZE == 6);
  static_assert(ANG_PITCH == 0 && ANG_ROLL == 2 && ANG_HEADING == 4 && LVEC_Z == 8 && SVEC_Z == 4);
}

// The kind names the simplest form that fits: 0 for no turn, 1 for heading alone, 2 once roll is
// present without pitch, 3 for a pitch other than 0, whatever the other angles are.
TEST(Matrix, MatFromAnglesKinds) {
  kit::MathsProgram p;
  EXPECT_EQ(from_angles(p, 0, 0, 0), (Mat{{0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}, 0}));
  EXPECT_EQ(from_angles(p, 0, 0, 0x4000), (Mat{{0, 0x4000, 0, -0x4000, 0, 0, 0, 0, 0x4000}, 1}));
  // One table entry covers 16 angle units, so 1000h is entry 256; the sine is read as the cosine
  // of 4000h - 1000h, entry 768.
  const int16_t c = kit::cos_table_entry(256), s = kit::cos_table_entry(768);  // 1000h: entries 256 and 1024 - 256
  EXPECT_EQ(from_angles(p, 0, 0, 0x1000), (Mat{{c, s, 0, static_cast<int16_t>(-s), c, 0, 0, 0, 0x4000}, 1}));
  EXPECT_EQ(from_angles(p, 0, 0x1000, 0).kind, 2);
  EXPECT_EQ(from_angles(p, 0x1000, 0, 0).kind, 3);
  EXPECT_EQ(from_angles(p, 0xF000, 0x1000, 0x2000).kind, 3);
}

// Rows: right = (cr ch - sp sr sh, cr sh + sp sr ch, -sr cp), forward =
// (-sh cp, ch cp, sp), up = (sr ch + sp cr sh, sr sh - sp cr ch, cp cr).
TEST(Matrix, MatFromAnglesWithin5OfTheFloatRows) {
  kit::MathsProgram p;
  std::mt19937 rng(3);
  for (int n = 0; n < 20000; ++n) {
    // The mask leaves multiples of 16, the spacing of the cosine table, so the angles fall on its
    // entries.
    const auto pitch = static_cast<uint16_t>(rng() & 0xFFF0), roll = static_cast<uint16_t>(rng() & 0xFFF0),
               heading = static_cast<uint16_t>(rng() & 0xFFF0);
    const double sp = std::sin(rad(pitch)), cp = std::cos(rad(pitch)), sr = std::sin(rad(roll)), cr = std::cos(rad(roll)),
                 sh = std::sin(rad(heading)), ch = std::cos(rad(heading));
    const double want[9] = {cr * ch - sp * sr * sh, cr * sh + sp * sr * ch, -sr * cp, -sh * cp, ch * cp, sp,
                            sr * ch + sp * cr * sh, sr * sh - sp * cr * ch, cp * cr};
    const Mat m = from_angles(p, pitch, roll, heading);
    // The limit is 5 units of 1/16384, about 0.0003, for each of the nine entries.
    for (int i = 0; i < 9; ++i) ASSERT_LE(std::abs(m.m[i] - 16384.0 * want[i]), 5.0) << pitch << " " << roll << " " << heading << " m" << i;
  }
}

TEST(Matrix, MatToAnglesRecoversTheAngles) {
  kit::MathsProgram p;
  const uint16_t m = p.alloc(19), out = p.alloc(6);
  auto back = [&](uint16_t pitch, uint16_t roll, uint16_t heading) {
    kit::put_mat(m, from_angles(p, pitch, roll, heading));
    EXPECT_EQ(mat_to_angles(m, out), out);
    return kit::get_svec(out);
  };
  auto near = [](int32_t got, uint16_t want, int32_t tol) {
    // Cutting the difference to 16 signed bits measures it the short way round the turn: FFF0h
    // against 0010h is -32, not 65504.
    const auto d = static_cast<int16_t>(static_cast<uint16_t>(got) - want);
    return std::abs(d) <= tol;
  };
  std::mt19937 rng(11);
  for (int n = 0; n < 5000; ++n) {
    // Pitch stays within -3000h to 3000h. Near 4000h its cosine goes to 0, and roll and heading
    // can no longer be told apart.
    const auto pitch = static_cast<uint16_t>(static_cast<int16_t>(rng() % 0x6001) - 0x3000);
    const auto roll = static_cast<uint16_t>(rng()), heading = static_cast<uint16_t>(rng());
    const V3 a = back(pitch, roll, heading);
    ASSERT_TRUE(near(a[0], pitch, 96)) << pitch << " got " << a[0];
    ASSERT_TRUE(near(a[1], roll, 96)) << roll << " got " << a[1];
    ASSERT_TRUE(near(a[2], heading, 96)) << heading << " got " << a[2];
  }
  // Straight up: roll 0, the heading the sum of roll and heading.
  const V3 up = back(0x4000, 0x1000, 0x2000);
  EXPECT_EQ(static_cast<uint16_t>(up[0]), 0x4000);
  EXPECT_EQ(up[1], 0);
  EXPECT_TRUE(near(up[2], 0x3000, 48)) << up[2];
}

TEST(Matrix, MatMulShortcutsEqualTheFullProduct) {
  kit::MathsProgram p;
  const uint16_t a = p.alloc(19), b = p.alloc(19), c = p.alloc(19);
  std::mt19937 rng(7);
  auto random_of_kind = [&](int kind) {
    // Setting bit 0 keeps an angle from being 0, which would give a matrix of a lower kind than
    // the one asked for.
    const auto r = [&] { return static_cast<uint16_t>(rng() | 1); };
    switch (kind) {
      case 0:
        return from_angles(p, 0, 0, 0);
      case 1:
        return from_angles(p, 0, 0, r());
      case 2:
        return from_angles(p, 0, r(), r());
      default:
        return from_angles(p, r(), r(), r());
    }
  };
  for (int n = 0; n < 200; ++n)
    for (int ka = 0; ka < 4; ++ka)
      for (int kb = 0; kb < 4; ++kb) {
        const Mat ma = random_of_kind(ka), mb = random_of_kind(kb);
        ASSERT_EQ(ma.kind, ka);
        kit::put_mat(a, ma);
        kit::put_mat(b, mb);
        // A value that is no kind, so the comparison below fails if mat_mul leaves the kind byte
        // unwritten.
        ds_wr8(c + 18, 0xEE);
        EXPECT_EQ(mat_mul(a, b, c), c);
        // Equality is exact, not within a tolerance: the terms a shortcut may skip are products
        // with 0, and a product with 4000h shifted down by 14 gives the other factor back.
        Mat want = full_product(ma, mb);
        // An identity passes on the other factor's kind and two pure headings stay a heading.
        // Every other pair is marked 3, the general form, even 1 x 2.
        want.kind = ka == 0 ? mb.kind : kb == 0 ? ma.kind : ka == 1 && kb == 1 ? 1 : 3;
        ASSERT_EQ(kit::get_mat(c), want) << ka << " x " << kb;
      }
}

TEST(Matrix, TransposeSwapsAndKeepsTheKind) {
  kit::MathsProgram p;
  const uint16_t m = p.alloc(19);
  // Nine different entries show each swap across the diagonal, which no symmetric matrix would;
  // the record is changed in place.
  kit::put_mat(m, Mat{{1, 2, 3, 4, 5, 6, 7, 8, 9}, 2});
  EXPECT_EQ(mat_transpose(m), m);
  EXPECT_EQ(kit::get_mat(m), (Mat{{1, 4, 7, 2, 5, 8, 3, 6, 9}, 2}));
}

// v M as row vector with 32-bit (svec) or 64-bit (lvec) sums, >> 14.
V3 rotate_full(const V3& v, const Mat& m, bool wide) {
  V3 out{};
  for (int c = 0; c < 3; ++c) {
    int64_t s = 0;
    for (int k = 0; k < 3; ++k) s += int64_t{v[k]} * m.m[3 * k + c];
    // The 16-bit form can wrap although the vector is only turned: (32767, 32767, 0) turned by
    // 2000h has a y of about 46340, stored as about -19196. The 32-bit form sums in 64 bits, since
    // one product alone can reach 2^45.
    out[c] = wide ? static_cast<int32_t>(s >> 14) : static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(s)) >> 14);
  }
  return out;
}

TEST(Matrix, RotationsByKindEqualTheFullProduct) {
  kit::MathsProgram p;
  const uint16_t ang = p.alloc(6), m = p.alloc(19), src = p.alloc(12), dst = p.alloc(12);
  std::mt19937 rng(9);
  for (int n = 0; n < 4000; ++n) {
    const int kind = n % 4;
    // Kind 1 draws a heading, kind 2 adds a roll and kind 3 a pitch; the drawn angles are odd and
    // so never 0, which keeps the matrix at the kind intended.
    kit::put_angles(ang, kind == 3 ? static_cast<uint16_t>(rng() | 1) : 0, kind >= 2 ? static_cast<uint16_t>(rng() | 1) : 0,
                    kind >= 1 ? static_cast<uint16_t>(rng() | 1) : 0);
    mat_from_angles(ang, m);
    const Mat mm = kit::get_mat(m);
    const V3 sv = {static_cast<int16_t>(rng()), static_cast<int16_t>(rng()), static_cast<int16_t>(rng())};
    kit::put_svec(src, sv);
    EXPECT_EQ(vec_rotate(src, m, dst), dst);
    ASSERT_EQ(kit::get_svec(dst), rotate_full(sv, mm, false)) << kind;
    // The _n forms take linear addresses of the same records and must give the same result as the
    // forms taking offsets.
    vec_rotate_n(near_lin(src), near_lin(m), near_lin(dst));
    ASSERT_EQ(kit::get_svec(dst), rotate_full(sv, mm, false)) << kind;
    const V3 lv = {static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), static_cast<int32_t>(rng())};
    kit::put_lvec(src, lv);
    EXPECT_EQ(lvec_rotate(src, m, dst), dst);
    ASSERT_EQ(kit::get_lvec(dst), rotate_full(lv, mm, true)) << kind;
    lvec_rotate_n(near_lin(src), near_lin(m), near_lin(dst));
    ASSERT_EQ(kit::get_lvec(dst), rotate_full(lv, mm, true)) << kind;
  }
  // Kind 1 leaves z, kind 0 copies.
  kit::put_angles(ang, 0, 0, 0x1234);
  mat_from_angles(ang, m);
  kit::put_svec(src, {100, 200, -300});
  vec_rotate(src, m, dst);
  EXPECT_EQ(kit::get_svec(dst)[2], -300);
  kit::put_angles(ang, 0, 0, 0);
  mat_from_angles(ang, m);
  vec_rotate(src, m, dst);
  EXPECT_EQ(kit::get_svec(dst), (V3{100, 200, -300}));
}

// out = floor((v M) x 2^n / 2^14) from the 32-bit column sums; the carry is
// bit 47 of the sum shifted left by n + 1 (a rotated column) or bit 31 of
// the component shifted left by n - 1 (a copied one).
TEST(Matrix, VtxRotateShiftScalesAndCarries) {
  kit::MathsProgram p;
  const uint16_t ang = p.alloc(6), m = p.alloc(19), v = p.alloc(6), out = p.alloc(12);
  std::mt19937 rng(13);
  for (int n = 0; n < 3000; ++n) {
    const int kind = n % 4;
    const auto shift = static_cast<uint16_t>(rng() % 12);
    kit::put_angles(ang, kind == 3 ? static_cast<uint16_t>(rng() | 1) : 0, kind >= 2 ? static_cast<uint16_t>(rng() | 1) : 0,
                    kind >= 1 ? static_cast<uint16_t>(rng() | 1) : 0);
    mat_from_angles(ang, m);
    const Mat mm = kit::get_mat(m);
    const V3 sv = {static_cast<int16_t>(rng()), static_cast<int16_t>(rng()), static_cast<int16_t>(rng())};
    kit::put_svec(v, sv);
    const uint16_t carry = vtx_rotate_shift(near_lin(v), near_lin(m), near_lin(out), shift);
    V3 want{};
    // Each column overwrites the carry, so the last one to set it decides. For kind 1 with a shift
    // of 0 the copied z sets nothing and the carry of the y column stands.
    uint16_t want_carry = 0;
    for (int c = 0; c < 3; ++c) {
      const bool copied = kind == 0 || (kind == 1 && c == 2);
      if (copied) {
        want[c] = static_cast<int32_t>(static_cast<uint32_t>(sv[c]) << shift);
        // At a shift of 0 there is no last bit shifted out, and a count of -1 would be undefined.
        if (shift > 0) want_carry = static_cast<uint16_t>((static_cast<uint32_t>(sv[c]) << (shift - 1)) >> 31);
      } else {
        uint32_t s = 0;
        for (int k = 0; k < 3; ++k) s += static_cast<uint32_t>(sv[k] * mm.m[3 * k + c]);
        // The sum wraps in 32 bits first and is then widened with its sign, so the scaling below
        // cannot overflow.
        const int64_t sum = static_cast<int32_t>(s);
        // Scaling comes before the shift down to keep fraction bits: a sum of 2000h with n = 1
        // gives 1, while shifting first would give 0.
        want[c] = static_cast<int32_t>(static_cast<uint32_t>((sum * (int64_t{1} << shift)) >> 14));
        // With shifts of 0 to 11 this reads bit 46 down to 35, all above the 32-bit sum, so it is
        // the sign of the sum.
        want_carry = static_cast<uint16_t>((sum >> (46 - shift)) & 1);
      }
    }
    ASSERT_EQ(kit::get_lvec(out), want) << kind << " n=" << shift;
    ASSERT_EQ(carry, want_carry) << kind << " n=" << shift;
  }
  kit::put_angles(ang, 0, 0, 0);
  mat_from_angles(ang, m);
  kit::put_svec(v, {-1, -1, -1});
  EXPECT_EQ(vtx_rotate_shift(near_lin(v), near_lin(m), near_lin(out), 0), 0);  // no step ran
  EXPECT_EQ(vtx_rotate_shift(near_lin(v), near_lin(m), near_lin(out), 1), 1);
}

#ifndef NDEBUG
// Source and destination have to be separate records; the check is tested only where NDEBUG is not
// defined. The heading of 1000h makes this a real turn and not a plain copy.
TEST(Matrix, DebugBuildsStopARotationOntoItsSource) {
  kit::catch_fatal_and_exit();
  kit::MathsProgram p;
  const uint16_t ang = p.alloc(6), m = p.alloc(19), v = p.alloc(12);
  kit::put_angles(ang, 0, 0, 0x1000);
  mat_from_angles(ang, m);
  EXPECT_NE(kit::fatal_message([&] { vec_rotate(v, m, v); }), "(no fatal)");
  EXPECT_NE(kit::fatal_message([&] { lvec_rotate(v, m, v); }), "(no fatal)");
}
#endif

}  // namespace

}  // namespace test_world_matrix
