// Vector arithmetic on svec and lvec records, forward directions, moves
// along a heading and the projection's scaling step.
#include "world/vec_math.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "world/fixed_math.h"

namespace {

// Component c of a record at a near offset (offsets wrap at 16 bits).
int16_t vm_sget(uint16_t v, uint32_t c) { return s16(ds_rd16(u16(v + 2 * c))); }
// Keeps the low 16 bits of x, so 70000 is stored as 4464. ldiff16 and l2v rely on this cut.
void vm_sset(uint16_t v, uint32_t c, int32_t x) { ds_wr16(u16(v + 2 * c), u16(static_cast<uint32_t>(x))); }
int32_t vm_lget(uint16_t v, uint32_t c) { return s32(ds_rd32(u16(v + 4 * c))); }
void vm_lset(uint16_t v, uint32_t c, int32_t x) { ds_wr32(u16(v + 4 * c), static_cast<uint32_t>(x)); }

uint32_t vm_ux(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

// ---- 16-bit vectors ------------------------------------------------------------

uint16_t vneg(uint16_t v) {
  for (uint32_t c = 0; c < 3; ++c) vm_sset(v, c, neg16(vm_sget(v, c)));
  return v;
}

// Works in place and returns a. Each component is read before it is written, so a and b may be the
// same record.
uint16_t vadd(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_sset(a, c, add16(vm_sget(a, c), vm_sget(b, c)));
  return a;
}

uint16_t vsub(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_sset(a, c, sub16(vm_sget(a, c), vm_sget(b, c)));
  return a;
}

uint16_t vadd_far(uint16_t a, far_ptr b) {
  // The offset wraps within b's segment; it does not carry into the next one.
  for (uint32_t c = 0; c < 3; ++c) vm_sset(a, c, add16(vm_sget(a, c), s16(fp_rd16(far_seg(b), u16(far_off(b) + 2 * c)))));
  return a;
}

uint16_t vshl(uint16_t v, uint16_t n) {
  // Only five bits of the count are used: 33 shifts by 1. The 32-bit lvshl and lvsar keep eight
  // bits, so there 33 is passed on as 33.
  for (uint32_t c = 0; c < 3; ++c) vm_sset(v, c, shl16(vm_sget(v, c), n & 31u));
  return v;
}

uint16_t vsar(uint16_t v, uint16_t n) {
  for (uint32_t c = 0; c < 3; ++c) vm_sset(v, c, sar16(vm_sget(v, c), n & 31u));
  return v;
}

int32_t vdot(uint16_t a, uint16_t b) { return vdot_n(near_lin(a), near_lin(b)); }

// Takes linear addresses, unlike vdot with its near offsets. The sum is unsigned so that it wraps
// instead of overflowing: three products of -32768 by itself make 3 * 2^30, which comes back
// negative.
int32_t vdot_n(uint32_t a, uint32_t b) {
  uint32_t s = 0;
  for (uint32_t c = 0; c < 3; ++c)
    s += vm_ux(imul16x16(s16(lin_rd16(a + 2 * c)), s16(lin_rd16(b + 2 * c))));
  return s32(s);
}

// The sum of squares is at most 3 * 2^30 and fits unsigned 32 bits, so unlike the dot product it
// cannot wrap, and the root fits the 16-bit result. (3, 4, 0) gives 5.
uint16_t vlen(uint16_t v) {
  uint32_t s = 0;
  for (uint32_t c = 0; c < 3; ++c) s += vm_ux(imul16x16(vm_sget(v, c), vm_sget(v, c)));
  return isqrt32(s);
}

// ---- 32-bit vectors ----------------------------------------------------------------

uint16_t ladd(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, add32(vm_lget(a, c), vm_lget(b, c)));
  return a;
}

uint16_t lsub(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, sub32(vm_lget(a, c), vm_lget(b, c)));
  return a;
}

void ladd_far(far_ptr a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) {
    // Here the far record is the one changed; its offset wraps within the segment for each
    // component.
    const uint16_t off = u16(far_off(a) + 4 * c);
    fp_wr32(far_seg(a), off, fp_rd32(far_seg(a), off) + vm_ux(vm_lget(b, c)));
  }
}

uint16_t lsub_far(uint16_t a, far_ptr b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, sub32(vm_lget(a, c), s32(fp_rd32(far_seg(b), u16(far_off(b) + 4 * c)))));
  return a;
}

// The output c may be a or b itself, since each component is finished before the next is read. A
// partly overlapping record would be damaged.
uint16_t ladd3(uint16_t a, uint16_t b, uint16_t c) {
  for (uint32_t i = 0; i < 3; ++i) vm_lset(c, i, add32(vm_lget(a, i), vm_lget(b, i)));
  return c;
}

uint16_t lsub3(uint16_t a, uint16_t b, uint16_t c) {
  for (uint32_t i = 0; i < 3; ++i) vm_lset(c, i, sub32(vm_lget(a, i), vm_lget(b, i)));
  return c;
}

// b holds 16-bit components that are sign-extended, so its stride is 2 bytes against 4 in a. The
// two records must not overlap.
uint16_t ladd_v(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, add32(vm_lget(a, c), vm_sget(b, c)));
  return a;
}

void lsub_v(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, sub32(vm_lget(a, c), vm_sget(b, c)));
}

uint16_t ladd3_v(uint16_t a, uint16_t b, uint16_t c) {
  for (uint32_t i = 0; i < 3; ++i) vm_lset(c, i, add32(vm_lget(a, i), vm_sget(b, i)));
  return c;
}

void ladd_scalar16(uint16_t a, int16_t s, uint16_t c) {
  for (uint32_t i = 0; i < 3; ++i) vm_lset(c, i, add32(vm_lget(a, i), s));
}

// Right only while each difference fits 16 bits: components 40000 apart come out as -25536.
void ldiff16(uint16_t a, uint16_t b, uint16_t c) {
  for (uint32_t i = 0; i < 3; ++i) vm_sset(c, i, sub32(vm_lget(a, i), vm_lget(b, i)));
}

// Works per component, so the result may mix both records: (1, 9, 5) and (4, 2, 5) leave (1, 2, 5)
// in a.
void lmin(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c)
    if (vm_lget(b, c) < vm_lget(a, c)) vm_lset(a, c, vm_lget(b, c));
}

void lmax(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c)
    if (vm_lget(b, c) > vm_lget(a, c)) vm_lset(a, c, vm_lget(b, c));
}

uint16_t lvshl(uint16_t v, uint16_t n) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(v, c, shl32(vm_lget(v, c), n & 0xFFu));
  return v;
}

uint16_t lvsar(uint16_t v, uint16_t n) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(v, c, sar32(vm_lget(v, c), n & 0xFFu));
  return v;
}

// Narrowing in place works, because each write ends at or before the component still to be read.
uint16_t l2v(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_sset(a, c, vm_lget(b, c));
  return a;
}

// The records must not overlap: writing component 0 as four bytes would destroy the 16-bit
// component 1 of b.
uint16_t v2l(uint16_t a, uint16_t b) {
  for (uint32_t c = 0; c < 3; ++c) vm_lset(a, c, vm_sget(b, c));
  return a;
}

uint16_t lmid(uint16_t a, uint16_t b) {
  // The result lies in one fixed scratch record per program, so the next call overwrites it; copy
  // it if it has to last.
  const uint16_t out = prog_current_id() == PROG_LM ? LM_LMID_SCRATCH : KV_LMID_SCRATCH;
  // The shift rounds down, so -3 and 0 give -2. The sum is formed in 32 bits, so both inputs
  // together have to stay within that range.
  for (uint32_t c = 0; c < 3; ++c) vm_lset(out, c, add32(vm_lget(a, c), vm_lget(b, c)) >> 1);
  return out;
}

// The limit is inclusive and holds per axis: with r = 10 a difference of 10 passes and 11 fails,
// whatever the other axes do.
int16_t lbox(uint16_t a, uint16_t b, uint32_t r) {
  for (uint32_t c = 0; c < 3; ++c)
    if (lmag_diff(vm_lget(a, c), vm_lget(b, c)) > r) return 0;
  return 1;
}

int16_t linbox(uint16_t a, uint32_t r) {
  for (uint32_t c = 0; c < 3; ++c)
    if (lmag_diff(vm_lget(a, c), 0) > r) return 0;
  return 1;
}

int16_t lnear(uint16_t a, uint16_t b, uint32_t r) {
  // x and y are rejected one at a time before the approximation is formed.
  if (lmag_diff(vm_lget(a, 0), vm_lget(b, 0)) > r) return 0;
  if (lmag_diff(vm_lget(a, 1), vm_lget(b, 1)) > r) return 0;
  // z has no early test of its own and counts only through the approximate distance.
  return ldist3(a, b) <= r ? 1 : 0;
}

// ---- Directions ------------------------------------------------------------------

uint16_t dir_from_angles(uint16_t dst, uint16_t angles) {
  const uint16_t p = ds_rd16(u16(angles + ANG_PITCH));
  const uint16_t h = ds_rd16(u16(angles + ANG_HEADING));
  // With no pitch the heading alone gives the direction, without the two products and their
  // rounding.
  if (p == 0) return dir_from_heading(dst, h);
  const int16_t cp = cos16(p);
  // Sines and cosines have 14 fraction bits, 16384 standing for one, so each product is shifted
  // back by 14. A pitch cosine of 8192 halves the horizontal part: 8192 * 16384 >> 14 = 8192.
  vm_sset(dst, 0, imul16x16(sin16(h), neg16(cp)) >> 14);
  vm_sset(dst, 1, imul16x16(cp, cos16(h)) >> 14);
  vm_sset(dst, 2, sin16(p));
  return dst;
}

// Heading 0 points along +y, and x takes the negated sine, so a growing heading first turns
// towards -x. lmove uses the same signs.
uint16_t dir_from_heading(uint16_t dst, uint16_t heading) {
  vm_sset(dst, 0, neg16(sin16(heading)));
  vm_sset(dst, 1, cos16(heading));
  vm_sset(dst, 2, 0);
  return dst;
}

uint16_t lmove(uint16_t a, int16_t d, uint16_t heading) {
  // Each offset is cut to 16 bits before it is applied.
  vm_lset(a, 0, sub32(vm_lget(a, 0), s16(vm_ux(imul16x16(d, sin16(heading)) >> 14))));
  vm_lset(a, 1, add32(vm_lget(a, 1), s16(vm_ux(imul16x16(d, cos16(heading)) >> 14))));
  return a;
}

// ---- Projection scaling ------------------------------------------------------------

namespace {

uint32_t vm_mag32(int32_t v) { return v < 0 ? 0u - vm_ux(v) : vm_ux(v); }

// The new magnitude of X scaled by the ratio q1/65536 + q2/2^32; the
// product of the low words Xl q2 is dropped.
uint32_t proj_scale(uint32_t X, uint32_t q1, uint32_t q2) {
  const uint32_t xh = X >> 16, xl = X & 0xFFFF;
  // Each shortcut leaves out a product that would be zero. With q1 = 16384, a quarter, X = 0x20000
  // has high word 2 and gives 2 * 16384 = 32768.
  if (q1 == 0) return (xh * q2) >> 16;
  if (xh == 0) return (xl * q1) >> 16;
  const uint32_t p1 = xl * q1, p2 = xh * q2;
  // The two low halves can add up to one more unit in the upper half; without this the result
  // could be one too small.
  const uint32_t carry = ((p1 & 0xFFFF) + (p2 & 0xFFFF)) >> 16;
  return xh * q1 + (p1 >> 16) + (p2 >> 16) + carry;
}

}  // namespace

// Multiplies the values at linear addresses x and y by b / a, working on magnitudes and putting
// the sign back at the end. Only ratios up to one in magnitude are applied.
void r3d_proj32(uint32_t x, uint32_t y, int32_t a, int32_t b) {
  const uint32_t A = vm_mag32(a), B = vm_mag32(b);
  const bool flip = (a < 0) != (b < 0);
  // A ratio of exactly one would need q1 = 65536, beyond its 16 bits, so it is reduced to a sign
  // change. Both being 0 also ends here, with x and y unchanged.
  if (A == B) {
    if (flip) {
      lin_wr32(x, 0u - lin_rd32(x));
      lin_wr32(y, 0u - lin_rd32(y));
    }
    return;
  }
  // x and y stay as they are when the ratio exceeds one. This also leaves A nonzero, without which
  // the normalising loop below would never end.
  if (B > A) return;
  // Normalise both so that the top word of A has its high bit set.
  uint32_t at = A, an = 0, bt = B, bn = 0;
  if (A >= 0x10000) {
    at = A >> 16;
    an = A & 0xFFFF;
    bt = B >> 16;
    bn = B & 0xFFFF;
    if (at < 0x100) {
      // A whole byte at once: the vacated low byte of each next word keeps
      // the value's own low byte.
      at = (at << 8 | an >> 8) & 0xFFFF;
      bt = (bt << 8 | bn >> 8) & 0xFFFF;
      an = ((an << 8) | (an & 0xFF)) & 0xFFFF;
      bn = ((bn << 8) | (bn & 0xFF)) & 0xFFFF;
    }
  }
  // Both numbers shift by the same count, so their ratio holds. A = 4 and B = 1 end with top words
  // 0x8000 and 0x2000.
  while (!(at & 0x8000)) {
    at = (at << 1 | an >> 15) & 0xFFFF;
    an = (an << 1) & 0xFFFF;
    bt = (bt << 1 | bn >> 15) & 0xFFFF;
    bn = (bn << 1) & 0xFFFF;
  }
  // Equal top words would push q1 past 16 bits; the ratio is then close to one, and x and y are
  // left unchanged.
  if (bt >= at) return;
  const uint32_t num = bt << 16 | bn;
  // Divides by the top word of A alone, leaving an out. q1 holds the first 16 fraction bits and q2
  // the next 16: 0x20000000 / 0x8000 gives q1 = 0x4000, a quarter, and q2 = 0.
  const uint32_t q1 = num / at;
  const uint32_t q2 = ((num % at) << 16) / at;
  for (const uint32_t lin : {x, y}) {
    const auto v = s32(lin_rd32(lin));
    if (v == 0) continue;
    const uint32_t m = proj_scale(vm_mag32(v), q1, q2);
    // For a = 4 and b = 1, -800 becomes -200; with b = -1 the flip makes it 200.
    const bool neg = (v < 0) != flip;
    lin_wr32(lin, neg ? 0u - m : m);
  }
}

void proj32(uint16_t x, uint16_t y, int32_t a, int32_t b) { r3d_proj32(near_lin(x), near_lin(y), a, b); }

namespace {

// The renderer's direct forms take far pointers in the DOS programs.
int32_t vdot_n_far(far_ptr a, far_ptr b) { return vdot_n(far_lin(a), far_lin(b)); }

// Runs during static initialisation, so the functions are registered without an explicit call; the
// returned value only gives the constant something to hold. vdot_n goes in through its far-pointer
// form, because the native one expects linear addresses.
[[maybe_unused]] const bool vec_math_codeptrs = [] {
  codeptr_register_shared(F_vneg, codeptr_thunk<vneg>);
  codeptr_register_shared(F_vsar, codeptr_thunk<vsar>);
  codeptr_register_shared(F_vadd_far, codeptr_thunk<vadd_far>);
  codeptr_register_shared(F_vdot, codeptr_thunk<vdot>);
  codeptr_register_shared(F_vdot_n, codeptr_thunk<vdot_n_far>);
  codeptr_register_shared(F_lmid, codeptr_thunk<lmid>);
  codeptr_register_shared(F_lbox, codeptr_thunk<lbox>);
  codeptr_register_shared(F_proj32, codeptr_thunk<proj32>);
  return true;
}();

}  // namespace
