// One checksum over a fixed random sweep of every maths, matrix and
// orientation routine: the same in Debug, Release and sanitizer builds (no
// result may depend on undefined behaviour or the optimiser).
#include <gtest/gtest.h>

#include <random>

#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_maths.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace test_world_maths_checksum {

namespace {

// Runs the maths, matrix, vector and orientation routines over a fixed random sweep and folds
// their return values and output bytes into one 64-bit hash, compared with a known value for each
// of two programs. The inputs come from a generator with a constant seed, so the order of draws,
// the record sizes and the order of hashing are all part of the expected values. Records in the
// data segment are rewritten in place, and some carry over from one round to the next.
struct Hash {
  uint64_t h = 1469598103934665603ull;
  // Takes the low byte first by shifting, so the host's byte order has no effect on the hash.
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void bytes(uint16_t off, uint16_t n) {
    // Each data byte goes through add as a 64-bit value, so it is followed by seven zero bytes;
    // packing the bytes instead would change both expected values.
    for (uint16_t i = 0; i < n; ++i) add(ds_rd8(static_cast<uint16_t>(off + i)));
  }
};

uint64_t sweep(int prog) {
  kit::MathsProgram p(prog);
  std::mt19937 rng(1234);
  auto r16 = [&] { return static_cast<uint16_t>(rng()); };
  auto s16r = [&] { return static_cast<int16_t>(rng()); };
  // Each draw its own statement: the order of draws is fixed in every build.
  auto r32 = [&] {
    // The second draw shifts by 0 to 31 with the sign kept, so the sweep meets small magnitudes as
    // well as full 32-bit ones; at 31 only 0 or -1 is left.
    const auto v = static_cast<int32_t>(rng());
    const auto n = static_cast<uint32_t>(rng() % 32);
    return v >> n;
  };
  const uint16_t A = p.alloc(64), B = p.alloc(64), C = p.alloc(64), M = p.alloc(19), M2 = p.alloc(19), ANG = p.alloc(6),
                 BLK = p.alloc(42), W = p.alloc(2);
  auto fill = [&](uint16_t off, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(off + i), static_cast<uint8_t>(rng()));
  };
  Hash h;
  for (int n = 0; n < 3000; ++n) {
    fill(A, 64);
    fill(B, 64);
    fill(ANG, 6);
    ds_wr16(0x711E, r16());
    const uint16_t a = r16();
    const int16_t x = s16r(), y = s16r();
    const int32_t l1 = r32(), l2 = r32();
    h.add(static_cast<uint64_t>(cos16(a)) ^ static_cast<uint64_t>(sin16(a)) << 16 ^ static_cast<uint64_t>(mul_cos(x, a)) << 32);
    // The remainder keeps the argument within -4000h to 4000h, the range of a sine with 4000h as
    // 1: -32768 becomes -16383.
    h.add(static_cast<uint64_t>(mul_sin(x, a)) ^ static_cast<uint64_t>(asin16(static_cast<int16_t>(x % 0x4001))) << 16 ^
          static_cast<uint64_t>(acos16(static_cast<int16_t>(y % 0x4001))) << 32);
    h.add(static_cast<uint64_t>(atan2_16(x, y)) ^ static_cast<uint64_t>(r3d_atan2_32(l1, l2)) << 32);
    h.add(isqrt32(static_cast<uint32_t>(l1)) ^ static_cast<uint64_t>(ldist3(A, B)) << 16);
    h.add(ldist2(A, B) ^ static_cast<uint64_t>(dist2_16(x, y)) << 32 ^ static_cast<uint64_t>(log_key(static_cast<uint32_t>(l2))) << 48);
    h.add(static_cast<uint64_t>(lmul(l1, y)) ^ static_cast<uint64_t>(lsar(l1, a)) << 32);
    h.add(static_cast<uint64_t>(mul_shr8(x, y)) ^ static_cast<uint64_t>(mul_shr10(x, y)) << 16 ^
          static_cast<uint64_t>(ldiv_sat_rem(l1, y, W)) << 32 ^ static_cast<uint64_t>(lnorm(l2, W)) << 48);
    h.add(static_cast<uint64_t>(lbitlen(static_cast<uint32_t>(l1))) ^ static_cast<uint64_t>(sum_i8(A, 7)) << 16 ^
          static_cast<uint64_t>(sum_i16(B, 9)) << 32);
    const int16_t x1 = s16r(), y0 = s16r(), y1 = s16r();
    h.add(static_cast<uint64_t>(lerp_map(x, y, x1, y0, y1)) ^ static_cast<uint64_t>(kv_clamp_sym_277a(x, y)) << 16);
    // C is not refilled at the start of a round, so this works on what the round before left
    // there, and a difference in one round spreads into later ones.
    normalize_to_sum(C, 5, y);
    // Matrices and rotations.
    mat_from_angles(ANG, M);
    // The first six bytes of C become the angles of M2; the product at +20 ends before the angles
    // read back at +40.
    fill(C, 6);
    mat_from_angles(C, M2);
    mat_mul(M, M2, C + 20);
    mat_to_angles(C + 20, C + 40);
    h.bytes(C, 64);
    vec_rotate(A, M, C);
    lvec_rotate(B, M2, C + 8);
    h.add(vtx_rotate_shift(near_lin(A), near_lin(M), near_lin(C + 24), static_cast<uint16_t>(rng() % 8)));
    h.add(static_cast<uint64_t>(vdot(A, B)) ^ static_cast<uint64_t>(vlen(A)) << 32);
    h.bytes(C, 40);
    // Vectors.
    ladd3(A, B, C);
    lsub3(A, B, C + 12);
    ladd3_v(A, B + 20, C + 24);
    h.add(lmid(A, B));
    h.add(static_cast<uint64_t>(lbox(A, B, static_cast<uint32_t>(l1))) ^ static_cast<uint64_t>(lnear(A, B, static_cast<uint32_t>(l2))) << 8);
    dir_from_angles(C + 36, ANG);
    lmove(C + 42, x, a);
    lvsar(B, a);
    lvshl(B + 12, a);
    vsar(B + 24, a);
    vshl(B + 30, a);
    ds_wr32(C + 54, static_cast<uint32_t>(l1));
    ds_wr32(C + 58, static_cast<uint32_t>(l2));
    const int32_t pa = r32(), pb = r32();
    proj32(C + 54, C + 58, pa, pb);
    h.bytes(B, 64);
    h.bytes(C, 64);
    // Orientation.
    obj_set_angles(BLK, ANG);
    obj_matrix_t(BLK);
    obj_to_world(C, A, B, BLK);
    h.add(angles_to(C + 12, A, B) ^ static_cast<uint64_t>(bearing_between(A, B)) << 32);
    lmove_dir(C + 18, ANG, r32());
    dir_scaled(C + 30, ANG, y);
    lrotate(A + 12, M, C + 42);
    vrot_z(B, a);
    lrot_z2(B + 6, a);
    vscale(B + 18, x);
    vec_dt(B + 24);
    vec_map_timebase(B + 30, B + 36);
    vratio10(B + 42, y, B + 48);
    h.add(vdist(A, B) ^ static_cast<uint64_t>(lbits(l1)) << 32 ^ static_cast<uint64_t>(vec_outside_mask(A, B, C)) << 40 ^
          static_cast<uint64_t>(per4000(l2)) << 48);
    // Bytes 40 and 41 of the block hold the offset of ANG, so the order and sizes of the
    // allocations above also enter the hash.
    h.bytes(BLK, 42);
    h.bytes(B, 64);
    h.bytes(C, 64);
  }
  return h.h;
}

TEST(MathsChecksum, FixedSweepIsTheSameInEveryBuild) {
  EXPECT_EQ(sweep(PROG_KV), 0xc84fe0c437c56dd3ull);
  EXPECT_EQ(sweep(PROG_LM), 0xd0a83602de039bb9ull);
}

}  // namespace

}  // namespace test_world_maths_checksum
