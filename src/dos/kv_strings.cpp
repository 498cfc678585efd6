// The flight program's string helpers.
#include "dos/kv_strings.h"

#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/res_name.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_string.h"

// Edits short texts, memory areas and pointer lists in place, by near offset for all but the far
// swap. The fixed buffers behind make_filename_dev and itoa_static are shared between calls, so a
// result has to be used or copied before the next call overwrites it.
uint16_t str_subst(uint16_t s, uint8_t c, uint8_t r) {
  for (uint16_t p = s;; ++p) {
    const uint8_t ch = ds_rd8(p);
    if (ch == c) {
      ds_wr8(p, r);
      break;
    }
    if (ch == 0) break;
  }
  return s;
}

uint16_t make_filename_dev(uint16_t name, uint16_t ext) {
  if (ds_rd8(layout_var(G_drv_dac_flag)) == 0) {
    uint16_t i = 0;
    for (; i < DEV_NAME_CHARS; ++i) {
      const uint8_t ch = ds_rd8(static_cast<uint16_t>(name + i));
      if (ch == 0) break;
      ds_wr8(static_cast<uint16_t>(KV_DEV_NAME_BUF + i), ch);
    }
    // Closes a short name: three characters put the zero at 371Ch. At the full seven, i is 7 and
    // this is KV_DEV_NAME_END itself.
    ds_wr8(static_cast<uint16_t>(KV_DEV_NAME_BUF + i), 0);
    ds_wr8(KV_DEV_NAME_END, 0);
    // The lead character lies one byte before the buffer, so both read as one string from here.
    name = KV_DEV_NAME_LEAD;
  }
  return make_filename(name, ext);
}

uint16_t itoa_static(int16_t n) { return rtl_itoa(n, KV_ITOA_BUF, 10); }

void memswap(uint16_t a, uint16_t b, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) {
    const auto pa = static_cast<uint16_t>(a + i), pb = static_cast<uint16_t>(b + i);
    const uint8_t t = ds_rd8(pa);
    ds_wr8(pa, ds_rd8(pb));
    ds_wr8(pb, t);
  }
}

void memswap_huge(far_ptr a, far_ptr b, uint32_t n) {
  if (n == 0) return;
  const uint32_t la = far_lin(huge_norm(a));
  const uint32_t lb = far_lin(huge_norm(b));
  // Both ranges are checked before the first byte is exchanged.
  huge_check_range(la, n);
  huge_check_range(lb, n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t t = lin_rd8(la + i);
    lin_wr8(la + i, lin_rd8(lb + i));
    lin_wr8(lb + i, t);
  }
}

void strip_ext_all(uint16_t list, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t s = ds_rd16(static_cast<uint16_t>(list + 2 * i));
    const uint16_t dot = rtl_strchr(s, '.');
    if (dot != 0) ds_wr8(dot, 0);
  }
}

uint16_t strlist_remove(uint16_t list, uint16_t s, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (rtl_strcmp(ds_rd16(static_cast<uint16_t>(list + 2 * i)), s) != 0) continue;
    // The last slot keeps its old pointer, so callers must go by the returned count.
    for (uint16_t k = i; k + 1u < count; ++k)
      ds_wr16(static_cast<uint16_t>(list + 2 * k), ds_rd16(static_cast<uint16_t>(list + 2 * (k + 1))));
    return static_cast<uint16_t>(count - 1);
  }
  return count;
}
