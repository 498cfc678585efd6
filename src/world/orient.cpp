// Orientation blocks, headings and moves of the flight program's objects.
#include "world/orient.h"

#include "core/wrap.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/vec_math.h"

namespace {

// Caches object orientations and does vector arithmetic on records in the data segment. An orient
// block points at its angles; obj_matrix and obj_matrix_t build the matrix and its transpose on
// demand and mark them in the flags byte, so whoever changes the angles must clear those flags.
// The other functions measure headings, move points and rotate or scale vectors through small
// component helpers whose offsets wrap at 16 bits. Scratch vectors come from stk_alloc under a
// StackMark. Most functions return the near offset of their result so that calls can be nested.
uint32_t orie_ux(int32_t v) { return static_cast<uint32_t>(v); }
int16_t sget(uint16_t v, uint32_t c) { return s16(ds_rd16(u16(v + 2 * c))); }
// Keeps the low 16 bits and does not saturate: 12345h is stored as 2345h.
void sset(uint16_t v, uint32_t c, int32_t x) { ds_wr16(u16(v + 2 * c), u16(orie_ux(x))); }
int32_t lget(uint16_t v, uint32_t c) { return s32(ds_rd32(u16(v + 4 * c))); }
void lset(uint16_t v, uint32_t c, int32_t x) { ds_wr32(u16(v + 4 * c), orie_ux(x)); }

}  // namespace

// ---- Orientation blocks ------------------------------------------------------------

uint16_t obj_set_angles(uint16_t block, uint16_t angles) {
  // The block holds the address of the angles, not a copy, so the angles3 must stay in place as
  // long as the block is used.
  ds_wr16(u16(block + ORIENT_ANGLES), angles);
  ds_wr8(u16(block + ORIENT_FLAGS), 0);
  return block;
}

// Needed after the angles are changed in place, because obj_matrix tests the flag and never
// compares the angles.
void nop_3662(uint16_t block) { ds_wr8(u16(block + ORIENT_FLAGS), 0); }

uint16_t obj_matrix(uint16_t block) {
  const uint8_t flags = ds_rd8(u16(block + ORIENT_FLAGS));
  if (!(flags & ORIENT_MAT_VALID)) {
    mat_from_angles(ds_rd16(u16(block + ORIENT_ANGLES)), u16(block + ORIENT_MAT));
    ds_wr8(u16(block + ORIENT_FLAGS), u8(flags | ORIENT_MAT_VALID));
  }
  // ORIENT_MAT is 0, so the block's offset is also that of its matrix; obj_to_world passes it
  // straight to vec_rotate.
  return block;
}

uint16_t obj_matrix_t(uint16_t block) {
  const uint16_t t = u16(block + ORIENT_MAT_T);
  if (ds_rd8(u16(block + ORIENT_FLAGS)) & ORIENT_MAT_T_VALID) return t;
  // Brings the source matrix up to date before it is copied.
  obj_matrix(block);
  // All 19 bytes go over, so the transpose receives the kind byte too; mat_transpose does not
  // touch it.
  for (uint32_t i = 0; i < MAT3_SIZE; ++i) ds_wr8(u16(t + i), ds_rd8(u16(block + ORIENT_MAT + i)));
  mat_transpose(t);
  // The flags are read again because obj_matrix may just have set ORIENT_MAT_VALID, which must be
  // kept.
  ds_wr8(u16(block + ORIENT_FLAGS), u8(ds_rd8(u16(block + ORIENT_FLAGS)) | ORIENT_MAT_T_VALID));
  return t;
}

uint16_t obj_to_world(uint16_t out, uint16_t base, uint16_t offset, uint16_t block) {
  StackMark mark;
  const uint16_t tmp = stk_alloc(SVEC_SIZE);
  // The rotation needs a destination apart from the offset vector, hence the temporary. The offset
  // stays 16-bit; the 32-bit base is added afterwards.
  vec_rotate(offset, obj_matrix(block), tmp);
  return ladd3_v(base, tmp, out);
}

// ---- Headings and angles between points ------------------------------------------------

uint16_t bearing32(int32_t dx, int32_t dy) { return u16(r3d_atan2_32(dx, dy) - 0x4000u); }

uint16_t bearing_between(uint16_t a, uint16_t b) {
  return bearing32(sub32(lget(a, 0), lget(b, 0)), sub32(lget(a, 1), lget(b, 1)));
}

uint32_t angles_to(uint16_t out, uint16_t b, uint16_t c) {
  const int32_t dx = sub32(lget(b, 0), lget(c, 0));
  const int32_t dy = sub32(lget(b, 1), lget(c, 1));
  ds_wr16(u16(out + ANG_HEADING), bearing32(dx, dy));
  const uint32_t m = r3d_ldist2v(lmag_diff(dx, 0), lmag_diff(dy, 0));
  // The height difference goes in as x and the horizontal distance as y. At equal height the
  // arctangent is 4000h and the pitch 0; with b above c by exactly m it is 6000h, giving 2000h, 45
  // degrees up.
  ds_wr16(u16(out + ANG_PITCH), u16(r3d_atan2_32(sub32(lget(c, 2), lget(b, 2)), s32(m)) - 0x4000u));
  ds_wr16(u16(out + ANG_ROLL), 0);
  return m;
}

// ---- Moves and directions ------------------------------------------------------------------

uint16_t lmove_heading(uint16_t a, uint16_t heading, int16_t d) {
  // At heading 4000h the sine is 4000h, so d = 100 takes 100 from x and leaves y alone.
  lset(a, 0, sub32(lget(a, 0), imul16x16(d, sin16(heading)) >> 14));
  lset(a, 1, add32(lget(a, 1), imul16x16(d, cos16(heading)) >> 14));
  return a;
}

uint16_t dir_scaled(uint16_t a, uint16_t angles, int16_t s) {
  StackMark mark;
  const uint16_t d = dir_from_angles(stk_alloc(SVEC_SIZE), angles);
  // The cut to 16 bits comes before the 32-bit addition: s = -8000h times a component of -4000h
  // gives 8000h, which is added as -8000h.
  for (uint32_t c = 0; c < 3; ++c) lset(a, c, add32(lget(a, c), s16(orie_ux(imul16x16(s, sget(d, c)) >> 14))));
  return a;
}

uint16_t lmove_dir(uint16_t a, uint16_t angles, int32_t n) {
  StackMark mark;
  const uint16_t d = dir_from_angles(stk_alloc(SVEC_SIZE), angles);
  for (uint32_t c = 0; c < 3; ++c) lset(a, c, 0);
  // One whole unit direction per 16384 world units.
  while (n > 0x4000) {
    n -= 0x4000;
    ladd_v(a, d);
  }
  // What is left (1..4000h), or n itself read as its low 16 bits.
  const int16_t r = s16(orie_ux(n));
  for (uint32_t c = 0; c < 3; ++c) lset(a, c, add32(lget(a, c), imul16x16(sget(d, c), r) >> 14));
  return a;
}

void dir_from_angles_far(far_ptr out, far_ptr angles) {
  StackMark mark;
  const uint16_t ang = stk_alloc(ANGLES3_SIZE);
  const uint16_t dir = stk_alloc(SVEC_SIZE);
  // dir_from_angles works on near offsets, so the angles are brought in and the result taken out
  // byte by byte. The output is written after all input was read.
  for (uint32_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(u16(ang + i), fp_rd8(far_seg(angles), u16(far_off(angles) + i)));
  dir_from_angles(dir, ang);
  for (uint32_t i = 0; i < SVEC_SIZE; ++i) fp_wr8(far_seg(out), u16(far_off(out) + i), ds_rd8(u16(dir + i)));
}

uint16_t vrot_z(uint16_t v, uint16_t angle) {
  const int16_t c = cos16(angle), s = sin16(angle);
  // Both old values are fetched first, since the second result still needs the x that the first
  // store replaces. At angle 4000h, (100, 0) becomes (0, 100).
  const int16_t x = sget(v, 0), y = sget(v, 1);
  sset(v, 0, s32(orie_ux(imul16x16(c, x)) - orie_ux(imul16x16(s, y))) >> 14);
  sset(v, 1, s32(orie_ux(imul16x16(s, x)) + orie_ux(imul16x16(c, y))) >> 14);
  return v;
}

namespace {

// x and y of an lvec turned about z, each product cut to 32 bits.
void lrot_z_lin(uint32_t v, uint16_t angle) {
  const auto c = static_cast<uint32_t>(int32_t{cos16(angle)});
  const auto s = static_cast<uint32_t>(int32_t{sin16(angle)});
  const uint32_t x = lin_rd32(v), y = lin_rd32(v + 4);
  // The subtraction and products wrap at 32 bits before the shift. At angle 0, x = 20000h times
  // 4000h is 80000000h, which reads as negative and gives -20000h.
  lin_wr32(v, orie_ux(s32(c * x - s * y) >> 14));
  lin_wr32(v + 4, orie_ux(s32(s * x + c * y) >> 14));
}

}  // namespace

void lrot_z(far_ptr v, uint16_t angle) {
  // Both components read and written through the far pointer's segment.
  const uint16_t seg = far_seg(v), off = far_off(v);
  const auto c = static_cast<uint32_t>(int32_t{cos16(angle)});
  const auto s = static_cast<uint32_t>(int32_t{sin16(angle)});
  // The second offset wraps inside the segment. Both components are read before either is stored.
  const uint32_t x = fp_rd32(seg, off), y = fp_rd32(seg, u16(off + 4u));
  fp_wr32(seg, off, orie_ux(s32(c * x - s * y) >> 14));
  fp_wr32(seg, u16(off + 4u), orie_ux(s32(s * x + c * y) >> 14));
}

uint16_t lrot_z2(uint16_t v, uint16_t angle) {
  lrot_z_lin(near_lin(v), angle);
  return v;
}

uint16_t lrotate(uint16_t src, uint16_t mat, uint16_t dst) {
  StackMark mark;
  const uint32_t m = r3d_ldist3v(lmag_diff(lget(src, 0), 0), lmag_diff(lget(src, 1), 0), lmag_diff(lget(src, 2), 0));
  // Half as much again as the distance estimate, so the shift chosen from it leaves headroom in 16
  // bits.
  const uint32_t s = m + (m >> 1);
  const uint16_t in = stk_alloc(SVEC_SIZE);
  const uint16_t rot = stk_alloc(SVEC_SIZE);
  const int16_t bits = lbitlen(s);
  if (s != 0 && bits >= 15) {
    // Keep about 15 significant bits of the largest component.
    const auto k = static_cast<uint32_t>(bits - 14);
    for (uint32_t c = 0; c < 3; ++c) sset(in, c, lget(src, c) >> k);
    vec_rotate(in, mat, rot);
    for (uint32_t c = 0; c < 3; ++c) lset(dst, c, shl32(sget(rot, c), k));
  } else {
    l2v(in, src);
    vec_rotate(in, mat, rot);
    v2l(dst, rot);
  }
  return dst;
}

// ---- Vector utilities -------------------------------------------------------------------------

uint16_t lscale(uint16_t v, int16_t s) {
  for (uint32_t c = 0; c < 3; ++c) lset(v, c, mul32(lget(v, c), int32_t{s}));
  return v;
}

uint16_t lneg(uint16_t a, uint16_t b) {
  // Unsigned negation is defined for every value; 80000000h maps to itself.
  for (uint32_t c = 0; c < 3; ++c) lset(a, c, s32(0u - orie_ux(lget(b, c))));
  return a;
}

uint16_t l2v_sar(uint16_t a, uint16_t b, uint16_t n) {
  // The mask keeps the shift count in the range C++ defines: n = 33 shifts by 1.
  for (uint32_t c = 0; c < 3; ++c) sset(a, c, lget(b, c) >> (n & 31u));
  return a;
}

uint16_t v2l_shl(uint16_t a, uint16_t b, uint16_t n) {
  for (uint32_t c = 0; c < 3; ++c) lset(a, c, shl32(sget(b, c), n & 31u));
  return a;
}

void v2l_c(far_ptr a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) fp_wr32(far_seg(a), u16(far_off(a) + 4 * c), orie_ux(sget(b, c)));
}

void ladd_v_c(far_ptr a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) {
    const uint16_t off = u16(far_off(a) + 4 * c);
    fp_wr32(far_seg(a), off, fp_rd32(far_seg(a), off) + orie_ux(sget(b, c)));
  }
}

uint32_t vdist(uint16_t a, uint16_t b) {
  return r3d_ldist3v(lmag_diff(sget(a, 0), sget(b, 0)), lmag_diff(sget(a, 1), sget(b, 1)), lmag_diff(sget(a, 2), sget(b, 2)));
}

uint16_t vec_outside_mask(uint16_t a, uint16_t lo, uint16_t hi) {
  uint16_t mask = 0;
  for (uint32_t c = 0; c < 3; ++c)
    if (sget(lo, c) <= sget(a, c) && sget(a, c) <= sget(hi, c)) mask = u16(mask | 1u << c);
  return mask;
}

uint16_t vscale(uint16_t v, int16_t s) {
  // s = 4000h leaves a component as it is and 2000h halves it, rounding down: 3 gives 1 and -3
  // gives -2.
  for (uint32_t c = 0; c < 3; ++c) sset(v, c, imul16x16(s, sget(v, c)) >> 14);
  return v;
}

// Zero has no top bit and is answered apart. 1 gives 1 and 255 gives 8.
int16_t lbits(int32_t v) { return v == 0 ? int16_t{0} : static_cast<int16_t>(lbitlen(orie_ux(v)) + 1); }

// The low bound is tested first, so with lo above hi a value under lo still returns lo.
int16_t clamp(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int16_t in_range(int16_t v, int16_t lo, int16_t hi) { return lo <= v && v <= hi ? 1 : 0; }

int16_t per4000(int32_t v) { return ldiv_sat(v, 4000); }

// A fraction with 10 bits after the point: 1 over 2 gives 512. The product is formed in 32 bits,
// as it passes the int16_t range from a = 32 on.
int16_t ratio10(int16_t a, int16_t n) { return ldiv_sat(int32_t{a} * 1024, n); }

uint16_t vratio10(uint16_t src, int16_t n, uint16_t dst) {
  for (uint32_t c = 0; c < 3; ++c) sset(dst, c, ratio10(sget(src, c), n));
  return dst;
}

uint16_t vec_dt(uint16_t v) {
  for (uint32_t c = 0; c < 3; ++c) sset(v, c, dt_scale(sget(v, c)));
  return v;
}

uint16_t vec_map_timebase(uint16_t src, uint16_t dst) {
  for (uint32_t c = 0; c < 3; ++c) sset(dst, c, steps_to_frames(sget(src, c)));
  return dst;
}

void nop_4edb() {}
void nop_5b91() {}
