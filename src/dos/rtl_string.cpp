// String and memory functions of the DOS programs' C library, on near
// offsets in the running program's data segment with 16-bit wrap.
#include "dos/rtl_string.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/layout.h"
#include "core/mem.h"

namespace {

constexpr uint32_t RTS_SEG_BYTES = 0x10000;

uint16_t rts_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }
uint8_t lo8(int16_t c) { return static_cast<uint8_t>(c); }

// Bytes that lie contiguously in `mem` from seg:off, at most n: up to the
// segment's end (where the offset wraps) and to the next 64 KiB linear
// boundary, so that a run never starts below the VGA window and ends in it.
uint32_t run_len(uint16_t seg, uint16_t off, uint32_t n) {
  const uint32_t lin = seg_lin(seg, off);
  return std::min({n, RTS_SEG_BYTES - off, RTS_SEG_BYTES - (lin & 0xFFFF)});
}

uint8_t* ds_run(uint16_t off, uint32_t k) { return mem_range(seg_lin(cur_dgroup, off), k); }

// Index of the first byte equal to c among the n bytes from s, else n.
uint32_t find_byte(uint16_t s, uint8_t c, uint32_t n) {
  for (uint32_t i = 0; i < n;) {
    const uint16_t off = rts_at(s, i);
    const uint32_t k = run_len(cur_dgroup, off, n - i);
    const uint8_t* p = ds_run(off, k);
    if (const void* hit = std::memchr(p, c, k)) return i + static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - p);
    i += k;
  }
  return n;
}

// Length of the string at s. A segment with no NUL at all counts as FFFFh
// bytes (the longest length a 16-bit count can give).
uint16_t str_len(uint16_t s) { return static_cast<uint16_t>(std::min<uint32_t>(find_byte(s, 0, RTS_SEG_BYTES), 0xFFFF)); }

// Whether [a, a + n) and [b, b + n) share no offset of the segment.
bool disjoint(uint16_t a, uint16_t b, uint32_t n) {
  const uint32_t d = static_cast<uint16_t>(b - a);
  return n <= d && d <= RTS_SEG_BYTES - n;
}

// Copies n bytes between ranges that share no byte.
void copy_disjoint(uint16_t dst, uint16_t src, uint32_t n) {
  for (uint32_t i = 0; i < n;) {
    const uint16_t d = rts_at(dst, i), s = rts_at(src, i);
    const uint32_t k = std::min(run_len(cur_dgroup, d, n - i), run_len(cur_dgroup, s, n - i));
    std::memcpy(ds_run(d, k), ds_run(s, k), k);
    i += k;
  }
}

// Copies n bytes one at a time, forward (what an overlapping string copy
// does).
void copy_bytes_forward(uint16_t dst, uint16_t src, uint32_t n) {
  if (disjoint(dst, src, n)) return copy_disjoint(dst, src, n);
  for (uint32_t i = 0; i < n; ++i) ds_wr8(rts_at(dst, i), ds_rd8(rts_at(src, i)));
}

void rts_fill(uint16_t dst, uint8_t v, uint32_t n) {
  for (uint32_t i = 0; i < n;) {
    const uint16_t d = rts_at(dst, i);
    const uint32_t k = run_len(cur_dgroup, d, n - i);
    std::memset(ds_run(d, k), v, k);
    i += k;
  }
}

uint8_t rts_fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

// The case-folding comparison of at most n bytes.
int16_t cmp_folded(uint16_t a, uint16_t b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t ca = ds_rd8(rts_at(a, i)), cb = ds_rd8(rts_at(b, i));
    if (ca == 0) return static_cast<int16_t>(-cb);
    const uint8_t fa = rts_fold(ca), fb = rts_fold(cb);
    if (fa != fb) return static_cast<int16_t>(fa - fb);
  }
  return 0;
}

uint8_t ctype_of(uint8_t c) { return ds_rd8(static_cast<uint16_t>(layout_var(G_Uctype_1) + c)); }

}  // namespace

uint16_t rtl_memcpy(uint16_t dst, uint16_t src, uint16_t n) {
  if (disjoint(dst, src, n)) {
    copy_disjoint(dst, src, n);
    return dst;
  }
  // Overlapping: the word-by-word forward copy, word for word.
  const uint32_t words = n / 2u;
  for (uint32_t i = 0; i < words; ++i) ds_wr16(rts_at(dst, 2 * i), ds_rd16(rts_at(src, 2 * i)));
  if (n & 1) ds_wr8(rts_at(dst, n - 1u), ds_rd8(rts_at(src, n - 1u)));
  return dst;
}

uint16_t rtl_memmove(uint16_t dst, uint16_t src, uint16_t n) {
  if (n == 0) return dst;
  static std::array<uint8_t, RTS_SEG_BYTES> tmp;
  for (uint32_t i = 0; i < n;) {
    const uint16_t s = rts_at(src, i);
    const uint32_t k = run_len(cur_dgroup, s, n - i);
    std::memcpy(tmp.data() + i, ds_run(s, k), k);
    i += k;
  }
  for (uint32_t i = 0; i < n;) {
    const uint16_t d = rts_at(dst, i);
    const uint32_t k = run_len(cur_dgroup, d, n - i);
    std::memcpy(ds_run(d, k), tmp.data() + i, k);
    i += k;
  }
  return dst;
}

uint16_t rtl_memset(uint16_t dst, int16_t value, uint16_t n) {
  rts_fill(dst, lo8(value), n);
  return dst;
}

uint16_t rtl_setmem_ds(uint16_t dst, uint16_t n, int16_t value) { return rtl_memset(dst, value, n); }

void rtl_movedata(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n) {
  const uint32_t words = n / 2u;
  for (uint32_t i = 0; i < words; ++i) fp_wr16(dst_seg, rts_at(dst_off, 2 * i), fp_rd16(src_seg, rts_at(src_off, 2 * i)));
  if (n & 1) fp_wr8(dst_seg, rts_at(dst_off, n - 1u), fp_rd8(src_seg, rts_at(src_off, n - 1u)));
}

uint16_t rtl_memchr(uint16_t s, int16_t c, uint16_t n) {
  const uint32_t i = find_byte(s, lo8(c), n);
  return i < n ? rts_at(s, i) : 0;
}

uint16_t rtl_strlen(uint16_t s) { return str_len(s); }

uint16_t rtl_strcpy(uint16_t dst, uint16_t src) {
  copy_bytes_forward(dst, src, uint32_t{str_len(src)} + 1);
  return dst;
}

uint16_t rtl_stpcpy(uint16_t dst, uint16_t src) {
  const uint16_t len = str_len(src);
  copy_bytes_forward(dst, src, uint32_t{len} + 1);
  return rts_at(dst, len);
}

uint16_t rtl_strcat(uint16_t dst, uint16_t src) {
  rtl_strcpy(rts_at(dst, str_len(dst)), src);
  return dst;
}

uint16_t rtl_strchr(uint16_t s, int16_t c) {
  const uint32_t n = uint32_t{str_len(s)} + 1;
  const uint32_t i = find_byte(s, lo8(c), n);
  return i < n ? rts_at(s, i) : 0;
}

uint16_t rtl_strrchr(uint16_t s, int16_t c) {
  const uint8_t want = lo8(c);
  for (uint32_t i = uint32_t{str_len(s)} + 1; i-- > 0;)
    if (ds_rd8(rts_at(s, i)) == want) return rts_at(s, i);
  return 0;
}

int16_t rtl_strcmp(uint16_t a, uint16_t b) {
  for (uint32_t i = 0; i < RTS_SEG_BYTES; ++i) {
    const uint8_t ca = ds_rd8(rts_at(a, i)), cb = ds_rd8(rts_at(b, i));
    if (ca != cb) return static_cast<int16_t>(ca - cb);
    if (cb == 0) break;
  }
  return 0;
}

int16_t rtl_stricmp(uint16_t a, uint16_t b) { return cmp_folded(a, b, RTS_SEG_BYTES); }

int16_t rtl_strnicmp(uint16_t a, uint16_t b, uint16_t n) { return cmp_folded(a, b, n); }

uint16_t rtl_strncpy(uint16_t dst, uint16_t src, uint16_t n) {
  const uint32_t k = std::min<uint32_t>(str_len(src), n);
  copy_bytes_forward(dst, src, k);
  rts_fill(rts_at(dst, k), 0, n - k);
  return dst;
}

uint16_t rtl_strrev(uint16_t s) {
  const uint16_t len = str_len(s);
  for (uint32_t i = 0, j = len; i + 1 < j; ++i, --j) {
    const uint8_t x = ds_rd8(rts_at(s, i));
    ds_wr8(rts_at(s, i), ds_rd8(rts_at(s, j - 1)));
    ds_wr8(rts_at(s, j - 1), x);
  }
  return s;
}

uint16_t rtl_strstr(uint16_t hay, uint16_t needle) {
  const uint32_t hl = str_len(hay), nl = str_len(needle);
  if (nl == 0) return hay;
  if (hl < nl) return 0;
  const uint8_t first = ds_rd8(needle);
  for (uint32_t i = 0; i + nl <= hl; ++i) {
    if (ds_rd8(rts_at(hay, i)) != first) continue;
    uint32_t j = 1;
    while (j < nl && ds_rd8(rts_at(hay, i + j)) == ds_rd8(rts_at(needle, j))) ++j;
    if (j == nl) return rts_at(hay, i);
  }
  return 0;
}

uint16_t rtl_strupr(uint16_t s) {
  const uint16_t len = str_len(s);
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t c = ds_rd8(rts_at(s, i));
    if (c >= 'a' && c <= 'z') ds_wr8(rts_at(s, i), static_cast<uint8_t>(c - 0x20));
  }
  return s;
}

int16_t rtl_tolower(int16_t c) {
  if (c == -1) return -1;
  const uint8_t b = lo8(c);
  return static_cast<int16_t>(ctype_of(b) & CTYPE_UPPER ? b + 0x20 : b);
}

int16_t rtl_toupper(int16_t c) {
  if (c == -1) return -1;
  const uint8_t b = lo8(c);
  return static_cast<int16_t>(ctype_of(b) & CTYPE_LOWER ? b - 0x20 : b);
}
