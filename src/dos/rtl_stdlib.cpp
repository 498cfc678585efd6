// Standard library functions of the DOS programs' C library.
#include "dos/rtl_stdlib.h"

#include "core/codeptr.h"
#include "core/layout.h"

namespace {

constexpr uint32_t RAND_MUL = 22695477;
constexpr uint16_t RAND_MASK = 0x7FFF;
// Most pointers an environment array can hold in a 64 KiB segment.
constexpr uint32_t ENV_MAX_ENTRIES = 0x8000;

uint16_t qs_width() { return ds_rd16(layout_var(G_Uqs_width)); }

// The comparison, resolved again for every call as the DOS code called
// through the variable.
int16_t qs_cmp(uint16_t a, uint16_t b) {
  const uint16_t args[2] = {a, b};
  const codeptr_fn fn = codeptr_lookup(ds_rd32(layout_var(G_Uqs_cmp)));
  return fn ? static_cast<int16_t>(fn(args, 2)) : 0;
}

uint16_t add(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a + b); }
uint16_t sub(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a - b); }

}  // namespace

void rtl_qsort(uint16_t base, uint16_t count, uint16_t width, far_ptr cmp) {
  if (width == 0) return;
  ds_wr16(layout_var(G_Uqs_width), width);
  ds_wr32(layout_var(G_Uqs_cmp), cmp);
  qs_help(count, base);
}

void qs_swap(uint16_t a, uint16_t b) {
  uint16_t n = qs_width();
  if (n & 1) {
    const uint8_t t = ds_rd8(a);
    ds_wr8(a++, ds_rd8(b));
    ds_wr8(b++, t);
  }
  for (n >>= 1; n > 0; --n, a = add(a, 2), b = add(b, 2)) {
    const uint16_t t = ds_rd16(a);
    ds_wr16(a, ds_rd16(b));
    ds_wr16(b, t);
  }
}

// Median-of-three quicksort that gathers the elements equal to the pivot
// at the front while partitioning and moves them to the middle afterwards;
// the smaller side is sorted by recursion, the larger one by the loop.
// Pointer arithmetic and the counts are 16-bit as in the DOS routine.
void qs_help(uint16_t n, uint16_t base) {
  const uint16_t w = qs_width();
  for (;;) {
    if (n == 2 && qs_cmp(base, add(base, w)) > 0) qs_swap(base, add(base, w));
    if (n < 3) return;

    const uint16_t hi = add(base, uint32_t{static_cast<uint16_t>(n - 1)} * w);
    const uint16_t mid = add(base, uint32_t{static_cast<uint16_t>(n >> 1)} * w);
    if (qs_cmp(mid, hi) > 0) qs_swap(mid, hi);
    if (qs_cmp(mid, base) > 0)
      qs_swap(mid, base);
    else if (qs_cmp(base, hi) > 0)
      qs_swap(base, hi);
    if (n == 3) {
      qs_swap(base, mid);
      return;
    }

    uint16_t left = add(base, w), pivot_end = left, right = hi;
    bool partitioning = true;
    while (partitioning) {
      int16_t r;
      while ((r = qs_cmp(left, base)) <= 0) {
        if (r == 0) {
          qs_swap(left, pivot_end);
          pivot_end = add(pivot_end, w);
        }
        if (left < right) {
          left = add(left, w);
        } else {
          partitioning = false;
          break;
        }
      }
      if (!partitioning) break;
      while (left < right) {
        r = qs_cmp(base, right);
        if (r < 0) {
          right = sub(right, w);
          continue;
        }
        qs_swap(left, right);
        if (r != 0) {
          left = add(left, w);
          right = sub(right, w);
        }
        break;
      }
      partitioning = left < right;
    }

    if (qs_cmp(left, base) <= 0) left = add(left, w);
    for (uint16_t lo = base, up = sub(left, w); lo < pivot_end && up >= pivot_end; lo = add(lo, w), up = sub(up, w))
      qs_swap(lo, up);

    const auto lower = static_cast<uint16_t>(sub(left, pivot_end) / w);
    const auto upper = static_cast<uint16_t>(sub(add(base, uint32_t{n} * w), left) / w);
    if (upper < lower) {
      qs_help(upper, left);
      n = lower;
    } else {
      qs_help(lower, base);
      n = upper;
      base = left;
    }
  }
}

void rtl_srand(uint16_t seed) { ds_wr32(layout_var(G_Urand_seed), seed); }

uint16_t rtl_rand() {
  const uint16_t at = layout_var(G_Urand_seed);
  const uint32_t seed = ds_rd32(at) * RAND_MUL + 1;
  ds_wr32(at, seed);
  return static_cast<uint16_t>((seed >> 16) & RAND_MASK);
}

uint32_t rtl__lrotl(uint32_t value, uint16_t count) {
  const unsigned c = count & 31u;
  return c == 0 ? value : (value << c) | (value >> (32 - c));
}

int32_t rtl_labs(int32_t value) {
  return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

uint16_t rtl_getenv(uint16_t name) {
  const uint16_t vec = ds_rd16(layout_var(G_environ));
  if (name == 0 || ds_rd8(name) == 0) return 0;
  if (vec == 0) return 0;  // no environment set up (yet)
  for (uint32_t i = 0; i < ENV_MAX_ENTRIES; ++i) {
    const uint16_t s = ds_rd16(add(vec, 2 * i));
    if (s == 0) break;
    uint16_t k = 0;
    while (k < 0xFFFF && ds_rd8(add(name, k)) != 0 && ds_rd8(add(name, k)) == ds_rd8(add(s, k))) ++k;
    if (ds_rd8(add(name, k)) == 0 && ds_rd8(add(s, k)) == '=') return add(s, k + 1u);
  }
  return 0;
}
