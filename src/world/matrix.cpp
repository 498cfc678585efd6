// Rotation matrices: building, reading back, products and rotations of
// 16- and 32-bit vectors.
#include "world/matrix.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

namespace {

// Keeps 3 x 3 matrices of 2.14 fractions in the program's memory and turns vectors with them. The
// linear-address routines copy the nine entries and the kind byte into an M9, use the kind to skip
// terms known to be zero or one, and write results back by linear address. The near forms convert
// their offsets with near_lin and return the destination offset. Sums of products go through
// unsigned arithmetic and wrap at 32 bits, except in lvec_rotate_n, which sums in 64. The
// initializer at the end registers the entry points for calls by code pointer.
uint32_t ux(int32_t v) { return static_cast<uint32_t>(v); }

// The kind must agree with the entries: products and rotations trust it and do not look at the
// terms it rules out.
struct M9 {
  int16_t m[9];
  uint8_t kind;
};

M9 mat_read(uint32_t lin) {
  M9 r{};
  for (uint32_t i = 0; i < 9; ++i) r.m[i] = s16(lin_rd16(lin + MAT3_M + 2 * i));
  r.kind = lin_rd8(lin + MAT3_KIND);
  return r;
}

void mat_write(uint32_t lin, const M9& r) {
  for (uint32_t i = 0; i < 9; ++i) lin_wr16(lin + MAT3_M + 2 * i, static_cast<uint16_t>(r.m[i]));
  lin_wr8(lin + MAT3_KIND, r.kind);
}

// (sum of products) >> 14 in 32 bits, wrapping.
int16_t dot2(int16_t a0, int16_t b0, int16_t a1, int16_t b1) {
  // The products are added before the shift, so their low 14 bits can still carry into the result.
  // One times one is 4000h x 4000h = 10000000h, and >> 14 gives 4000h again. The signed shift
  // rounds negative sums down.
  return s16(ux(s32(ux(imul16x16(a0, b0)) + ux(imul16x16(a1, b1))) >> 14));
}
int16_t dot3(int16_t a0, int16_t b0, int16_t a1, int16_t b1, int16_t a2, int16_t b2) {
  return s16(ux(s32(ux(imul16x16(a0, b0)) + ux(imul16x16(a1, b1)) + ux(imul16x16(a2, b2))) >> 14));
}
// (a x b) >> 14 of a value and a fraction.
int16_t frac_mul(int16_t a, int16_t b) { return s16(ux(imul16x16(a, b) >> 14)); }

// Halved table cosine and sine (each table value shifted before it is
// added).
int16_t hc(uint32_t a) { return static_cast<int16_t>(cos16(u16(a)) >> 1); }
// Two full values of 4000h add up to 8000h, too large for int16_t; two halves of 2000h give 4000h.
// The u16 lets callers pass sums and differences of angles that ran past a full turn or below
// zero.
int16_t hs(uint32_t a) { return static_cast<int16_t>(sin16(u16(a)) >> 1); }

void check_apart([[maybe_unused]] const char* name, [[maybe_unused]] uint32_t src, [[maybe_unused]] uint32_t src_size,
                 [[maybe_unused]] uint32_t dst, [[maybe_unused]] uint32_t dst_size) {
#ifndef NDEBUG
  // Half-open ranges: records that merely touch pass. With 6-byte vectors, source 100 and
  // destination 106 are apart, while 100 and 104 stop the program.
  if (src < dst + dst_size && dst < src + src_size) host_fatal("%s: the destination overlaps the source", name);
#endif
}

// C++ leaves a shift by the full width or more undefined, and vtx_rotate_shift takes n as any
// 16-bit count, so such shifts give 0 here.
uint64_t shl64(uint64_t v, uint32_t n) { return n >= 64 ? 0 : v << n; }
uint32_t shl32u(uint32_t v, uint32_t n) { return n >= 32 ? 0 : v << n; }

}  // namespace

// ---- Matrices --------------------------------------------------------------------

void r3d_mat_from_angles(uint32_t angles, uint32_t mat) {
  const uint32_t p = lin_rd16(angles + ANG_PITCH);
  const uint32_t r = lin_rd16(angles + ANG_ROLL);
  const uint32_t h = lin_rd16(angles + ANG_HEADING);
  M9 o{};
  // Short forms need angles of exactly zero. M9 o{} has cleared m2, m5, m6 and m7, which the
  // identity and heading kinds promise to be zero.
  if (p == 0 && r == 0) {
    if (h == 0) {
      o.m[0] = o.m[4] = o.m[8] = 0x4000;
      o.kind = MAT_IDENTITY;
    } else {
      const int16_t c = cos16(u16(h)), s = sin16(u16(h));
      o.m[0] = o.m[4] = c;
      o.m[1] = s;
      o.m[3] = neg16(s);
      o.m[8] = 0x4000;
      o.kind = MAT_HEADING;
    }
    mat_write(mat, o);
    return;
  }
  o.kind = p != 0 ? MAT_GENERAL : MAT_ROLL;
  const int16_t sp = sin16(u16(p));
  o.m[5] = sp;
  // Product-to-sum rule: cos p cos h = (cos(p - h) + cos(p + h)) / 2. The next lines build cos p
  // cos r, -cos p sin r and -cos p sin h the same way, so these entries need no multiplication.
  o.m[4] = add16(hc(p - h), hc(p + h));
  o.m[8] = add16(hc(p - r), hc(p + r));
  o.m[2] = neg16(add16(hs(p + r), hs(r - p)));
  o.m[3] = neg16(add16(hs(p + h), hs(h - p)));
  // A is cos r cos h, B is sin r sin h, C is cos r sin h and D is sin r cos h. The four entries
  // below combine them with the sine of the pitch, the only real multiplications here.
  const int16_t A = add16(hc(r + h), hc(r - h));
  const int16_t B = sub16(hc(r - h), hc(r + h));
  const int16_t C = add16(hs(h - r), hs(r + h));
  const int16_t D = sub16(hs(r + h), hs(h - r));
  o.m[0] = sub16(A, frac_mul(sp, B));
  o.m[7] = sub16(B, frac_mul(sp, A));
  o.m[1] = add16(C, frac_mul(sp, D));
  o.m[6] = add16(D, frac_mul(sp, C));
  mat_write(mat, o);
}

uint16_t mat_from_angles(uint16_t angles, uint16_t mat) {
  r3d_mat_from_angles(near_lin(angles), near_lin(mat));
  return mat;
}

void r3d_mat_to_angles(uint32_t mat, uint32_t angles) {
  const M9 a = mat_read(mat);
  const uint16_t t = asin_magnitude(a.m[5]);
  // asin_magnitude gives the size alone, so the sign of m5 is put back here: a size of 1000h with
  // a negative m5 becomes F000h.
  const uint16_t pitch = a.m[5] < 0 ? u16(0u - t) : t;
  uint16_t roll = 0, heading = 0;
  // With the cosine of the pitch at zero, m2, m3, m4 and m8 vanish and only m0 and m1 still hold
  // an angle. It is heading plus roll when pointing up and heading minus roll when pointing down;
  // roll is reported as 0.
  if (t == 0x4000) {
    // Straight up or down: the roll folds into the heading.
    heading = u16(ux(r3d_atan2_16(a.m[0], a.m[1])));
  } else {
    // m8 and -m2 are cos r and sin r, both times cos p. The common factor cancels in the
    // arctangent; m4 and -m3 give the heading likewise.
    roll = u16(ux(r3d_atan2_16(a.m[8], neg16(a.m[2]))));
    heading = u16(ux(r3d_atan2_16(a.m[4], neg16(a.m[3]))));
  }
  lin_wr16(angles + ANG_PITCH, pitch);
  lin_wr16(angles + ANG_ROLL, roll);
  lin_wr16(angles + ANG_HEADING, heading);
}

uint16_t mat_to_angles(uint16_t mat, uint16_t angles) {
  r3d_mat_to_angles(near_lin(mat), near_lin(angles));
  return angles;
}

void r3d_mat_mul(uint32_t pa, uint32_t pb, uint32_t pc) {
  const M9 a = mat_read(pa), b = mat_read(pb);
  // An identity factor returns the other matrix bit for bit with its kind, which avoids the
  // rounding of a full product.
  if (a.kind == MAT_IDENTITY) return mat_write(pc, b);
  if (b.kind == MAT_IDENTITY) return mat_write(pc, a);
  M9 c{};
  const int16_t* x = a.m;
  const int16_t* y = b.m;
  // A heading matrix has zeros at m2, m5, m6 and m7 and one at m8, so the third term of each sum
  // drops out or the entry is a plain copy.
  if (a.kind == MAT_HEADING || b.kind == MAT_HEADING) {
    // The 2 x 2 blocks: two terms each.
    c.m[0] = dot2(x[0], y[0], x[1], y[3]);
    c.m[1] = dot2(x[0], y[1], x[1], y[4]);
    c.m[3] = dot2(x[3], y[0], x[4], y[3]);
    c.m[4] = dot2(x[3], y[1], x[4], y[4]);
    if (a.kind == MAT_HEADING && b.kind == MAT_HEADING) {
      // Two turns about z make another turn about z, so the heading kind and its shortcuts
      // survive. The zero entries come from M9 c{}.
      c.m[8] = 0x4000;
      c.kind = MAT_HEADING;
    } else if (a.kind == MAT_HEADING) {
      // Row 2 is b's; m2 and m5 two-term.
      c.m[2] = dot2(x[0], y[2], x[1], y[5]);
      c.m[5] = dot2(x[3], y[2], x[4], y[5]);
      c.m[6] = y[6];
      c.m[7] = y[7];
      c.m[8] = y[8];
      c.kind = MAT_GENERAL;
    } else {
      // Column 2 is a's; m6 and m7 two-term.
      c.m[2] = x[2];
      c.m[5] = x[5];
      c.m[8] = x[8];
      c.m[6] = dot2(x[6], y[0], x[7], y[3]);
      c.m[7] = dot2(x[6], y[1], x[7], y[4]);
      c.kind = MAT_GENERAL;
    }
    return mat_write(pc, c);
  }
  // Row i of a times column j of b: entry 5 (i = 1, j = 2) is x3 y2 + x4 y5 + x5 y8.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      c.m[3 * i + j] = dot3(x[3 * i], y[j], x[3 * i + 1], y[3 + j], x[3 * i + 2], y[6 + j]);
  c.kind = MAT_GENERAL;
  mat_write(pc, c);
}

uint16_t mat_mul(uint16_t a, uint16_t b, uint16_t c) {
  r3d_mat_mul(near_lin(a), near_lin(b), near_lin(c));
  return c;
}

void r3d_mat_transpose(uint32_t mat) {
  // The diagonal stays put and three pairs trade places. For a rotation this is also the inverse.
  // The kind remains true, as a transposed heading matrix has the same zero entries.
  static constexpr uint32_t pairs[3][2] = {{1, 3}, {2, 6}, {5, 7}};
  for (const auto& p : pairs) {
    const uint16_t u = lin_rd16(mat + 2 * p[0]);
    lin_wr16(mat + 2 * p[0], lin_rd16(mat + 2 * p[1]));
    lin_wr16(mat + 2 * p[1], u);
  }
}

uint16_t mat_transpose(uint16_t mat) {
  r3d_mat_transpose(near_lin(mat));
  return mat;
}

// ---- Rotations ----------------------------------------------------------------------

void vec_rotate_n(uint32_t src, uint32_t mat, uint32_t dst) {
  check_apart("vec_rotate", src, SVEC_SIZE, dst, SVEC_SIZE);
  const M9 m = mat_read(mat);
  // Reads memory afresh on every call, not a saved copy, which is why the destination must not
  // overlap the source.
  auto s = [src](uint32_t c) { return s16(lin_rd16(src + 2 * c)); };
  if (m.kind == MAT_IDENTITY) {
    for (uint32_t c = 0; c < 3; ++c) lin_wr16(dst + 2 * c, static_cast<uint16_t>(s(c)));
    return;
  }
  // Each component is written before the source is read for the next.
  if (m.kind == MAT_HEADING) {
    lin_wr16(dst, static_cast<uint16_t>(dot2(s(0), m.m[0], s(1), m.m[3])));
    lin_wr16(dst + 2, static_cast<uint16_t>(dot2(s(0), m.m[1], s(1), m.m[4])));
    lin_wr16(dst + 4, static_cast<uint16_t>(s(2)));
    return;
  }
  // Component c uses column c of the matrix. The result keeps 16 bits, so a long vector can wrap:
  // (7000h, 7000h, 0) turned 45 degrees has a component near 40500, which reads back as negative.
  for (uint32_t c = 0; c < 3; ++c)
    lin_wr16(dst + 2 * c, static_cast<uint16_t>(dot3(s(0), m.m[c], s(1), m.m[3 + c], s(2), m.m[6 + c])));
}

uint16_t vec_rotate(uint16_t src, uint16_t mat, uint16_t dst) {
  vec_rotate_n(near_lin(src), near_lin(mat), near_lin(dst));
  return dst;
}

void lvec_rotate_n(uint32_t src, uint32_t mat, uint32_t dst) {
  check_apart("lvec_rotate", src, LVEC_SIZE, dst, LVEC_SIZE);
  const M9 m = mat_read(mat);
  // Widened to 64 bits before multiplying. A 32-bit by 16-bit product is at most 2^46 in size, so
  // three of them cannot overflow the sum; only the store in put cuts to 32 bits.
  auto s = [src](uint32_t c) { return int64_t{s32(lin_rd32(src + 4 * c))}; };
  auto put = [dst](uint32_t c, int64_t sum) {
    lin_wr32(dst + 4 * c, static_cast<uint32_t>(static_cast<uint64_t>(sum >> 14)));
  };
  if (m.kind == MAT_IDENTITY) {
    for (uint32_t c = 0; c < 3; ++c) lin_wr32(dst + 4 * c, static_cast<uint32_t>(s(c)));
    return;
  }
  if (m.kind == MAT_HEADING) {
    put(0, s(0) * m.m[0] + s(1) * m.m[3]);
    put(1, s(0) * m.m[1] + s(1) * m.m[4]);
    lin_wr32(dst + 8, static_cast<uint32_t>(s(2)));
    return;
  }
  for (uint32_t c = 0; c < 3; ++c) put(c, s(0) * m.m[c] + s(1) * m.m[3 + c] + s(2) * m.m[6 + c]);
}

uint16_t lvec_rotate(uint16_t src, uint16_t mat, uint16_t dst) {
  lvec_rotate_n(near_lin(src), near_lin(mat), near_lin(dst));
  return dst;
}

// Each component overwrites the carry, so the caller normally gets that of z, the last one
// handled.
uint16_t vtx_rotate_shift(uint32_t v, uint32_t mat, uint32_t out, uint16_t n) {
  const M9 m = mat_read(mat);
  const int16_t x = s16(lin_rd16(v)), y = s16(lin_rd16(v + 2)), z = s16(lin_rd16(v + 4));
  uint16_t carry = 0;
  // A copied component: sign-extended and shifted left by n, one step at a
  // time; the carry is bit 31 before the last step.
  auto copy = [&](uint32_t c, int16_t val) {
    const auto w = static_cast<uint32_t>(int32_t{val});
    lin_wr32(out + 4 * c, shl32u(w, n));
    // With n = 0 there is no last step and the carry keeps its earlier value: 0 for an identity
    // matrix, the y component's for a heading matrix.
    if (n > 0) carry = static_cast<uint16_t>(shl32u(w, n - 1u) >> 31);
  };
  // A rotated component: the 32-bit sum, sign-extended and shifted left by
  // n + 2; bits 16..47 are the output, bit 47 before the last step the
  // carry.
  auto rotated = [&](uint32_t c, int32_t sum) {
    const auto w = static_cast<uint64_t>(int64_t{sum});
    // Left by n + 2 and right by 16 equals times 2^n / 2^14. For x = 100, an entry of 4000h and n
    // = 3, the sum 1638400 becomes 52428800 and then 800, which is 100 x 8.
    lin_wr32(out + 4 * c, static_cast<uint32_t>(shl64(w, n + 2u) >> 16));
    carry = static_cast<uint16_t>((shl64(w, n + 1u) >> 47) & 1);
  };
  auto sum3 = [&](uint32_t c) {
    return s32(ux(imul16x16(x, m.m[c])) + ux(imul16x16(y, m.m[3 + c])) + ux(imul16x16(z, m.m[6 + c])));
  };
  if (m.kind == MAT_IDENTITY) {
    copy(0, x);
    copy(1, y);
    copy(2, z);
  } else if (m.kind == MAT_HEADING) {
    rotated(0, s32(ux(imul16x16(x, m.m[0])) + ux(imul16x16(y, m.m[3]))));
    rotated(1, s32(ux(imul16x16(x, m.m[1])) + ux(imul16x16(y, m.m[4]))));
    copy(2, z);
  } else {
    for (uint32_t c = 0; c < 3; ++c) rotated(c, sum3(c));
  }
  return carry;
}

namespace {

// The renderer's direct forms take far pointers in the DOS programs.
void vec_rotate_n_far(far_ptr s, far_ptr m, far_ptr d) { vec_rotate_n(far_lin(s), far_lin(m), far_lin(d)); }
void lvec_rotate_n_far(far_ptr s, far_ptr m, far_ptr d) { lvec_rotate_n(far_lin(s), far_lin(m), far_lin(d)); }
uint16_t vtx_rotate_shift_far(far_ptr v, far_ptr m, far_ptr o, uint16_t n) {
  return vtx_rotate_shift(far_lin(v), far_lin(m), far_lin(o), n);
}

// Runs during static initialization for its side effect; the bool exists just to carry the lambda.
// The direct forms are registered through the _far wrappers, which turn far pointers into linear
// addresses.
[[maybe_unused]] const bool matrix_codeptrs = [] {
  codeptr_register_shared(F_mat_from_angles, codeptr_thunk<mat_from_angles>);
  codeptr_register_shared(F_mat_to_angles, codeptr_thunk<mat_to_angles>);
  codeptr_register_shared(F_mat_mul, codeptr_thunk<mat_mul>);
  codeptr_register_shared(F_mat_transpose, codeptr_thunk<mat_transpose>);
  codeptr_register_shared(F_vec_rotate, codeptr_thunk<vec_rotate>);
  codeptr_register_shared(F_vec_rotate_n, codeptr_thunk<vec_rotate_n_far>);
  codeptr_register_shared(F_lvec_rotate, codeptr_thunk<lvec_rotate>);
  codeptr_register_shared(F_lvec_rotate_n, codeptr_thunk<lvec_rotate_n_far>);
  codeptr_register_shared(F_vtx_rotate_shift, codeptr_thunk<vtx_rotate_shift_far>);
  return true;
}();

}  // namespace
