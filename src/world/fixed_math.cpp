// Fixed-point scalar maths: trigonometry from the running program's tables,
// the integer square root, distance approximations, saturating division and
// the small utilities of the maths module.
#include "world/fixed_math.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"

#include <type_traits>
#include <utility>

namespace {

// Entry i of the running program's cosine table; the offset is formed in
// 16 bits and wraps within the module's segment.
int16_t cos_entry(uint32_t i) {
  uint32_t base = KV_MATHS_BASE;
  uint16_t table = KV_COS_TABLE;
  switch (prog_current_id()) {
    case PROG_LM:
      base = LM_MATHS_BASE;
      table = LM_COS_TABLE;
      break;
    case PROG_INTRO:
      base = INTRO_MATHS_BASE;
      table = INTRO_COS_TABLE;
      break;
    default:
      break;
  }
  return static_cast<int16_t>(lin_rd16(base + u16(table + 2 * i)));
}

// Arctangent correction m (0..512: entry 512 is the byte after the table).
int32_t atan_entry(uint32_t m) {
  if (prog_current_id() == PROG_LM) return s8(lin_rd8(LM_MATHS_BASE + u16(LM_ATAN_TABLE + m)));
  return s8(lin_rd8(KV_MATHS_BASE + u16(KV_ATAN_TABLE + m)));
}

// The negation is done unsigned because -8000h has no positive int16_t counterpart: it becomes 0 -
// FFFF8000h = 8000h. The result is therefore 0..8000h and has to stay in an unsigned type.
uint32_t mag16(int16_t v) { return v < 0 ? u16(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v); }
// As in the 16-bit form, the most negative value maps to 80000000h without signed overflow.
uint32_t mag32(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// Angle within the octant and quadrant: steps 4 and 5 of the arctangent,
// from the ratio index of the smaller magnitude over the larger.
int32_t atan_finish(uint32_t m, bool y_below_x, bool x_neg, bool y_neg) {
  // Up to the last step, angles count 4096 to the turn, so 1024 is a quarter and 2048 a half.
  const int32_t t = atan_entry(m);
  // The table covers only the first octant. When y is the larger component the ratio is inverted,
  // and the angle is measured back from the quarter turn: (1, 2) gives m = 256 and l = 768 - t.
  int32_t l = y_below_x ? static_cast<int32_t>(m) + t : 1024 - static_cast<int32_t>(m) - t;
  // The mirror in the y axis must come before the sign of y is applied, since it works on the
  // angle of (|x|, |y|).
  if (x_neg) l = 2048 - l;
  const int32_t a = s16(static_cast<uint32_t>(l) * 16);
  return y_neg ? neg16(a) : a;
}

// The exact cases shared by both widths; true when one applied.
template <class T>
bool atan_exact(T x, T y, int32_t* out) {
  // This test comes first, so the zero vector gives angle 0. The later tests rely on y being
  // non-zero.
  if (y == 0) {
    *out = x < 0 ? 0x8000 : 0;
    return true;
  }
  if (x == 0) {
    *out = y > 0 ? 0x4000 : 0xC000;
    return true;
  }
  if (x == y) {
    *out = x > 0 ? 0x2000 : 0xA000;
    return true;
  }
  // Negating in the unsigned type keeps the most negative x defined. That x negates to itself, and
  // the equal case above has already taken a y that would match it.
  if (static_cast<T>(0u - static_cast<std::make_unsigned_t<T>>(x)) == y) {
    *out = x < 0 ? 0x6000 : 0xE000;
    return true;
  }
  return false;
}

int32_t atan16(int16_t x, int16_t y) {
  int32_t exact = 0;
  // Once the exact cases are gone, both magnitudes are non-zero and different, so the division
  // below has a non-zero divisor. Exact results come as unsigned angles such as C000h, while the
  // table path returns signed ones.
  if (atan_exact<int16_t>(x, y, &exact)) return exact;
  const uint32_t X = mag16(x), Y = mag16(y);
  const bool y_below_x = Y < X;
  const uint32_t S = y_below_x ? Y : X, L = y_below_x ? X : Y;
  // With S < L the index stays within 0..511. For x = 100, y = 50 it is 25600 / 100 = 256.
  return atan_finish((S << 9) / L, y_below_x, x < 0, y < 0);
}

uint32_t ldist3_rule(uint32_t a, uint32_t b, uint32_t c) {
  // Sort into L >= M >= S.
  if (a < b) std::swap(a, b);
  // This swap moves the smallest value into c, and the next one orders the remaining two: 3, 5, 9
  // becomes 5, 3, 9, then 5, 9, 3, then 9, 5, 3.
  if (b < c) std::swap(b, c);
  if (a < b) std::swap(a, b);
  // The three quotients of b make up 11/32. Each is floored on its own, so merging them into one
  // multiplication would change low bits. For 100, 64, 32 the sum is 100 + 16 + 4 + 2 + 8 = 130.
  return a + b / 4 + b / 16 + b / 32 + c / 4;
}

uint32_t ldist2_rule(uint32_t a, uint32_t b) {
  if (a < b) std::swap(a, b);
  // For 400 and 300 this gives 400 + 75 + 37 = 512, where the true length is 500.
  return a + b / 4 + b / 8;
}

}  // namespace

// ---- Trigonometry ------------------------------------------------------------

int16_t cos16(uint16_t angle) {
  // The signed shift rounds down, so angle FFFFh becomes step -1 while 0001h becomes step 0.
  const int32_t shifted = static_cast<int16_t>(angle) >> 4;
  const auto i = static_cast<uint32_t>(shifted < 0 ? -shifted : shifted);
  if (i < 1024) return cos_entry(i);
  // The second quarter mirrors the first with its sign reversed. Angle 6000h gives i = 1536 and so
  // minus entry 512. An i of exactly 1024 reads the table's last entry here.
  return neg16(cos_entry(2048 - i));
}

int16_t r3d_cos(uint16_t angle) { return cos16(angle); }

// The subtraction wraps at a full turn, so angle 0 becomes C000h, which cos16 reads as minus a
// quarter turn.
int16_t sin16(uint16_t angle) { return cos16(u16(angle - 0x4000u)); }

// Shifting by 14 removes the scale of the 2.14 fraction. The shift rounds down, so -1 times one
// half gives -1 and not 0.
int16_t mul_cos(int16_t v, uint16_t angle) { return s16(static_cast<uint32_t>(imul16x16(v, cos16(angle)) >> 14)); }

int16_t mul_sin(int16_t v, uint16_t angle) { return s16(static_cast<uint32_t>(imul16x16(v, sin16(angle)) >> 14)); }

uint16_t asin_magnitude(int16_t v) {
  const uint32_t u = mag16(v);
  if (prog_current_id() == PROG_LM) return lin_rd16(LM_MATHS_BASE + u16(LM_ASIN_TABLE + 2 * (u >> 5)));
  // Two resolutions: one entry per 32 below 3800h, one per 4 above.
  const uint32_t i = (u >> 2) <= 0x0DFF ? u >> 5 : (u >> 2) - 0x0C40;
  // The two index formulas meet without a gap: at 3800h the fine one gives 0E00h - 0C40h = 448,
  // the same as 3800h / 32. At 4000h it gives 960, the last entry.
  return lin_rd16(KV_MATHS_BASE + u16(KV_ASIN_TABLE + 2 * i));
}

uint16_t asin16(int16_t v) {
  const uint16_t t = asin_magnitude(v);
  // A negative angle is returned as its 16-bit wrap, so minus a quarter turn reads as C000h.
  return v < 0 ? u16(0u - t) : t;
}

uint16_t r3d_asin16(int16_t v) { return asin16(v); }

uint16_t acos16(int16_t v) {
  const uint16_t t = asin_magnitude(v);
  // Since the arcsine of a negative v is -t, subtracting it from the quarter turn adds t.
  return v < 0 ? u16(0x4000u + t) : u16(0x4000u - t);
}

uint16_t r3d_acos16(int16_t v) { return acos16(v); }

uint16_t asin_lookup(int16_t v, uint16_t sign_off) {
  ds_wr16(sign_off, v < 0 ? 0xFFFF : 1);
  return asin_magnitude(v);
}

int32_t atan2_16(int16_t x, int16_t y) {
  // The DOS form gives the half turn as -8000h.
  if (y == 0 && x < 0) return -0x8000;
  return atan16(x, y);
}

int32_t r3d_atan2_16(int16_t x, int16_t y) { return atan16(x, y); }

uint16_t atan2_32(uint16_t x_lo, uint16_t x_hi, uint16_t y_lo, uint16_t y_hi) {
  return r3d_atan2_32(s32(x_lo | uint32_t{x_hi} << 16), s32(y_lo | uint32_t{y_hi} << 16));
}

uint16_t r3d_atan2_32(int32_t x, int32_t y) {
  int32_t exact = 0;
  if (atan_exact<int32_t>(x, y, &exact)) return u16(static_cast<uint32_t>(exact));
  const uint32_t X = mag32(x), Y = mag32(y);
  const bool y_below_x = Y < X;
  const uint32_t S = y_below_x ? Y : X, L = y_below_x ? X : Y;
  // The 9-bit shift is split so that it stays within 32 bits: k of it
  // comes off the larger magnitude.
  int32_t k = lbitlen(L) + 1 - 16;
  // k is the number of bits L has beyond 16. Below that width nothing needs to come off, and no
  // more than the whole 9-bit shift can be moved.
  if (k < 0) k = 0;
  if (k > 9) k = 9;
  // Dropping low bits of L can raise the quotient to 512: S = 10000h and L = 10001h give k = 1 and
  // 1000000h / 8000h = 512. With S = 50000 and L = 100000 the result is 12800000 / 50000 = 256.
  const uint32_t m = (S << (9 - k)) / (L >> k);
  return u16(static_cast<uint32_t>(atan_finish(m, y_below_x, x < 0, y < 0)));
}

// ---- Arithmetic ----------------------------------------------------------------

uint16_t r3d_isqrt32(uint32_t v) {
  if (v <= 200) {
    // Subtracting the odd numbers counts the root.
    uint32_t n = 0, odd = 1;
    // For v = 10 the subtractions of 1, 3 and 5 leave 1, which is below 7, so the root is 3. Zero
    // never enters the loop.
    while (v >= odd) {
      v -= odd;
      odd += 2;
      ++n;
    }
    return u16(n);
  }
  // Digit by digit on pairs of bits, from the highest non-zero pair.
  uint32_t bit = 1u << 30;
  while (bit > v) bit >>= 2;
  uint32_t root = 0;
  // v holds what is left of the radicand, and root the digits found so far, scaled to the current
  // bit. For 225 the root goes 64, 48, 28, 15 as bit goes 64, 16, 4, 1.
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return u16(root);
}

uint16_t isqrt32(uint32_t v) { return r3d_isqrt32(v); }

uint32_t lmag_diff(int32_t a, int32_t b) {
  // The smaller value is subtracted from the larger in unsigned arithmetic, so even the extremes
  // 7FFFFFFFh and 80000000h give the true difference FFFFFFFFh.
  return a < b ? static_cast<uint32_t>(b) - static_cast<uint32_t>(a) : static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
}

uint32_t ldist3(uint16_t a, uint16_t b) {
  // The axes lie 4 bytes apart, and each offset wraps within the data segment.
  return ldist3_rule(lmag_diff(s32(ds_rd32(a)), s32(ds_rd32(b))), lmag_diff(s32(ds_rd32(u16(a + 4u))), s32(ds_rd32(u16(b + 4u)))),
                     lmag_diff(s32(ds_rd32(u16(a + 8u))), s32(ds_rd32(u16(b + 8u)))));
}

uint32_t ldist2(uint16_t a, uint16_t b) {
  return ldist2_rule(lmag_diff(s32(ds_rd32(a)), s32(ds_rd32(b))), lmag_diff(s32(ds_rd32(u16(a + 4u))), s32(ds_rd32(u16(b + 4u)))));
}

uint32_t ldist3v(uint32_t a, uint32_t b, uint32_t c) { return ldist3_rule(a, b, c); }
uint32_t r3d_ldist3v(uint32_t a, uint32_t b, uint32_t c) { return ldist3_rule(a, b, c); }
uint32_t ldist2v(uint32_t a, uint32_t b) { return ldist2_rule(a, b); }
uint32_t r3d_ldist2v(uint32_t a, uint32_t b) { return ldist2_rule(a, b); }

uint16_t dist2_16(int16_t a, int16_t b) {
  uint32_t l = mag16(a), s = mag16(b);
  if (l < s) std::swap(l, s);
  // Two magnitudes of 8000h give 32768 + 8192 + 4096 = 45056, which needs the unsigned return
  // type.
  return u16(l + s / 4 + s / 8);
}

uint16_t log_key(uint32_t v) {
  // Zero has no highest bit and must not reach the shifts below, where lbitlen would supply -1.
  if (v < 2) return 0;
  const auto e = static_cast<uint32_t>(lbitlen(v));
  // The eight bits after the highest set one, zeros below bit 0.
  const uint32_t low = e >= 8 ? (v >> (e - 8)) & 0xFF : (v << (8 - e)) & 0xFF;
  // For v = 1000, e is 9 and the low byte F4h, giving 09F4h; v = 3 gives 0180h. Keys never fall as
  // v rises, but 1000 and 1001 share one.
  return u16(e << 8 | low);
}

int32_t mul32(int16_t a, int16_t b) { return imul16x16(a, b); }

// Multiplying unsigned makes the wrap to the low 32 bits defined for negative operands as well.
int32_t lmul(int32_t a, int16_t b) { return s32(static_cast<uint32_t>(a) * static_cast<uint32_t>(int32_t{b})); }

int32_t lsar(int32_t a, uint16_t n) { return a >> (n & 31); }

int16_t mul_shr8(int16_t a, int16_t b) { return s16(static_cast<uint32_t>(imul16x16(a, b) >> 8)); }

int16_t mul_shr10(int16_t a, int16_t b) { return s16(static_cast<uint32_t>(imul16x16(a, b) >> 10)); }

namespace {

// ldiv_sat's three outcomes; *rem_set tells whether a remainder is stored.
int16_t ldiv_sat_core(int32_t a, int16_t b, int16_t* rem, bool* rem_set) {
  const uint32_t A = mag32(a), B = mag16(b);
  // The test compares against the exact product, so a fraction above 32767 already saturates:
  // 65535 / 2 gives 32767 with remainder 0, not 1. It also catches each non-zero a over b = 0.
  if (A > 32767u * B) {
    *rem = 0;
    *rem_set = true;
    const bool same = (a < 0) == (b < 0);
    return same ? int16_t{32767} : int16_t{-32768};
  }
  if (b == 0) {
    // Only a = 0 comes here.
    *rem_set = false;
    return static_cast<int16_t>(div_unreachable("ldiv_sat 0/0"));
  }
  *rem = s16(static_cast<uint32_t>(a % b));
  *rem_set = true;
  // The saturation test has bounded the quotient to -32767..32767, which also rules out the
  // overflow of the most negative a divided by -1.
  return s16(static_cast<uint32_t>(a / b));
}

}  // namespace

int16_t ldiv_sat(int32_t a, int16_t b) {
  int16_t rem = 0;
  bool rem_set = false;
  return ldiv_sat_core(a, b, &rem, &rem_set);
}

int16_t ldiv_sat_rem(int32_t a, int16_t b, uint16_t rem_off) {
  int16_t rem = 0;
  bool rem_set = false;
  const int16_t q = ldiv_sat_core(a, b, &rem, &rem_set);
  if (rem_off != 0 && rem_set) ds_wr16(rem_off, static_cast<uint16_t>(rem));
  return q;
}

int16_t lnorm(int32_t v, uint16_t count_off) {
  uint32_t m = mag32(v);
  uint16_t shifts = 0;
  if (m >= 0x10000) {
    while (m >= 0x10000) {
      m >>= 1;
      ++shifts;
    }
    // The loop leaves m in 8000h..FFFFh, so one more shift is needed to free the sign bit. For
    // 100000 it stops at 50000, and this step gives 25000 with a count of 2.
    m >>= 1;
    ++shifts;
  } else if (m & 0x8000) {
    m >>= 1;
    ++shifts;
  }
  if (count_off != 0) ds_wr16(count_off, shifts);
  // The shifts worked on the magnitude, so negative values lose their low bits toward zero.
  return v < 0 ? neg16(static_cast<int32_t>(m)) : static_cast<int16_t>(m);
}

int16_t lbitlen(uint32_t v) {
  if (v == 0) return -1;
  int16_t n = 0;
  while (v >>= 1) ++n;
  return n;
}

int16_t bitlen16(uint16_t v) { return lbitlen(v); }

int16_t sum_i8(uint16_t off, int16_t n) {
  uint32_t s = 0;
  // Each byte is sign-extended and added modulo 2^32; only the low 16 bits of the total are
  // returned.
  for (int32_t i = 0; i < n; ++i) s += static_cast<uint32_t>(s8(ds_rd8(u16(off + static_cast<uint32_t>(i)))));
  return s16(s);
}

int32_t sum_i16(uint16_t off, int16_t n) {
  uint32_t s = 0;
  for (int32_t i = 0; i < n; ++i) s += static_cast<uint32_t>(int32_t{s16(ds_rd16(u16(off + 2u * static_cast<uint32_t>(i))))});
  return s32(s);
}

uint16_t normalize_to_sum(uint16_t off, int16_t n, int16_t target) {
  if (n < 1) return off;
  auto at = [off](int32_t i) { return u16(off + 2u * static_cast<uint32_t>(i)); };
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += ds_rd16(at(i));
  // The divisor is the low 16 bits of the sum read as signed, so a total that is a multiple of
  // 65536 also takes the zero branch.
  const int16_t s = s16(sum);
  uint32_t new_sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    int16_t v = 0;
    if (s != 0)
      v = s16(static_cast<uint32_t>(static_cast<uint64_t>(int64_t{imul16x16(s16(ds_rd16(at(i))), target)} / s)));
    else
      v = static_cast<int16_t>(div_unreachable("normalize_to_sum /0"));
    ds_wr16(at(i), static_cast<uint16_t>(v));
    new_sum += static_cast<uint16_t>(v);
  }
  // Truncated quotients can fall short of the target: 1, 1, 1 rescaled to 10 become 3, 3, 3 with r
  // = 1, and the loop below turns them into 4, 3, 3.
  int16_t r = sub16(target, s16(new_sum));
  // Spend the remainder one by one on the non-zero values; a remainder
  // below 0 is not walked (the DOS loop would count it down through the
  // whole 16-bit range).
  while (r > 0) {
    bool any = false;
    for (int32_t i = 0; i < n && r > 0; ++i) {
      const uint16_t v = ds_rd16(at(i));
      if (v == 0) continue;
      any = true;
      ds_wr16(at(i), u16(v + 1u));
      --r;
    }
    // If every word is zero, a pass spends nothing and r would never fall, so the loop ends here.
    if (!any) break;
  }
  return off;
}

int16_t lerp_map(int16_t x, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
  const int16_t d = sub16(x1, x0);
  if (d == 0) return add16(y0, div_unreachable("IDIV by zero"));
  int64_t p = imul16x16(sub16(x, x0), sub16(y1, y0));
  int64_t q = p / d;
  // An oversized quotient is scaled down by halving, not limited to the range edge. A product of
  // 1000000 over d = 10 gives 100000, then 50000, then 25000, which is accepted.
  while (q < -32768 || q > 32767) {
    p >>= 1;
    q = p / d;
  }
  return add16(y0, static_cast<int32_t>(q));
}

// With n zero or negative, no value lies inside the range.
int16_t in_open_range(int16_t v, int16_t n) { return neg16(n) < v && v < n ? 1 : 0; }

int16_t kv_clamp_sym_277a(int16_t v, int16_t n) {
  if (v > n) return n;
  const int16_t low = neg16(n);
  return v > low ? v : low;
}

int16_t imin(int16_t a, int16_t b) { return a < b ? a : b; }
int16_t imax(int16_t a, int16_t b) { return a > b ? a : b; }

namespace {

// The flag exists only for its initialiser, which enters the functions in the code-pointer
// registry during static initialisation. Only forms under the DOS names are registered, none of
// the r3d_ ones.
[[maybe_unused]] const bool fixed_math_codeptrs = [] {
  codeptr_register_shared(F_cos16, codeptr_thunk<cos16>);
  codeptr_register_shared(F_sin16, codeptr_thunk<sin16>);
  codeptr_register_shared(F_mul_cos, codeptr_thunk<mul_cos>);
  codeptr_register_shared(F_mul_sin, codeptr_thunk<mul_sin>);
  codeptr_register_shared(F_asin16, codeptr_thunk<asin16>);
  codeptr_register_shared(F_acos16, codeptr_thunk<acos16>);
  codeptr_register_shared(F_atan2_16, codeptr_thunk<atan2_16>);
  codeptr_register_shared(F_atan2_32, codeptr_thunk<atan2_32>);
  codeptr_register_shared(F_isqrt32, codeptr_thunk<isqrt32>);
  codeptr_register_shared(F_ldist2, codeptr_thunk<ldist2>);
  codeptr_register_shared(F_dist2_16, codeptr_thunk<dist2_16>);
  // The cast selects the function by its signature, so the template argument stays unambiguous if
  // the name is overloaded.
  codeptr_register_shared(F_mul32, codeptr_thunk<static_cast<int32_t (*)(int16_t, int16_t)>(mul32)>);
  codeptr_register_shared(F_lmul, codeptr_thunk<lmul>);
  codeptr_register_shared(F_lsar, codeptr_thunk<lsar>);
  codeptr_register_shared(F_mul_shr8, codeptr_thunk<mul_shr8>);
  codeptr_register_shared(F_mul_shr10, codeptr_thunk<mul_shr10>);
  return true;
}();

}  // namespace
