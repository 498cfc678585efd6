// The cockpit clip hooks and their install and remove.
#include "gfx/clip_hooks.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"

namespace {

// After a single install the textured-span hook walks the current mask
// only: the list entries hold whatever an earlier list install left.
bool single_mask;

uint16_t jump_slot(int n) { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n); }

struct hooked_slot {
  int slot;
  uint16_t saved;
  uint32_t hook;
};
constexpr hooked_slot HOOKED[4] = {
    {37, KV_CLIP_SAVED_37, KV_CLIP_HOOK_COLS},
    {36, KV_CLIP_SAVED_36, KV_CLIP_HOOK_TEX},
    {38, KV_CLIP_SAVED_38, KV_CLIP_HOOK_ROW},
    {10, KV_CLIP_SAVED_10, KV_CLIP_HOOK_HSPAN},
};

void hook_slots(far_ptr mask) {
  ds_wr32(KV_CLIP_MASK, mask);
  for (const hooked_slot& h : HOOKED) {
    const far_ptr hook = codeptr_far(h.hook);
    const far_ptr now = ds_rd32(jump_slot(h.slot));
    // A slot that holds its hook already keeps the routine saved before:
    // saving the hook would make it call itself.
    if (now != hook) ds_wr32(h.saved, now);
    ds_wr32(jump_slot(h.slot), hook);
  }
}

// The mask row of `row`: its {left, right} and 4 x (row - first row); false
// for no mask or a row outside its rows.
struct mask_row {
  int32_t left = 0, right = 0;
  uint16_t ofs = 0;
};
bool row_of(far_ptr mask, int32_t row, mask_row& out) {
  if (!mask) return false;
  const uint16_t seg = far_seg(mask), off = far_off(mask);
  const auto first = static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(off + MASK_FIRST)));
  const auto rows = static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(off + MASK_ROWS)));
  const int32_t k = row - first;
  if (k < 0 || k >= rows) return false;
  const auto at = static_cast<uint16_t>(off + MASK_ROW0 + 4 * k);
  out.left = static_cast<int16_t>(fp_rd16(seg, at));
  out.right = static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(at + 2)));
  out.ofs = static_cast<uint16_t>(4 * k);
  return true;
}

// The cut of a request (x, n) going right from x: `skip` pixels dropped on
// the left; false when nothing is left.
bool cut_right_going(const mask_row& m, int32_t& x, int32_t& n, int32_t& skip) {
  skip = 0;
  if (x < m.left) {
    skip = m.left - x;
    n -= skip;
    x = m.left;
  }
  n = std::min(n, m.right - x + 1);
  return n > 0;
}

uint32_t call_saved(uint16_t saved, uint16_t* b, unsigned n) {
  const codeptr_fn fn = codeptr_lookup(ds_rd32(saved));
  return fn ? fn(b, n) : 0;
}

int16_t i16(uint16_t v) { return static_cast<int16_t>(v); }
uint16_t ch_u16(int32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

void clip_hooks_install(far_ptr mask) {
  hook_slots(mask);
  single_mask = true;
}

void clip_hooks_install_multi(far_ptr list) {
  const uint16_t seg = far_seg(list), off = far_off(list);
  hook_slots(fp_rd32(seg, off));
  // The whole list, its null end included; a list without an end within
  // the pointers' room is ended at the last of them.
  for (int i = 0; i < KV_CLIP_POINTERS; ++i) {
    const far_ptr p = i + 1 < KV_CLIP_POINTERS ? fp_rd32(seg, static_cast<uint16_t>(off + 4 * i)) : 0;
    ds_wr32(static_cast<uint16_t>(KV_CLIP_MASK + 4 * i), p);
    if (!p) break;
  }
  single_mask = false;
}

void clip_hooks_remove() {
  for (const hooked_slot& h : HOOKED)
    if (ds_rd32(jump_slot(h.slot)) == codeptr_far(h.hook)) ds_wr32(jump_slot(h.slot), ds_rd32(h.saved));
}

uint32_t clip_hook_hspan(const uint16_t* a, unsigned n) {
  if (n < 6) return 0;
  mask_row m;
  if (!row_of(ds_rd32(KV_CLIP_MASK), n >= 7 ? i16(a[6]) : 0, m)) return 0;
  int32_t x = i16(a[2]), cnt = i16(a[3]), skip = 0;
  if (!cut_right_going(m, x, cnt, skip)) return 0;
  uint16_t b[7] = {a[0], a[1], ch_u16(x), ch_u16(cnt), a[4], a[5], m.ofs};
  return call_saved(KV_CLIP_SAVED_10, b, 7);
}

uint32_t clip_hook_cols(const uint16_t* a, unsigned n) {
  if (n < 8) return 0;
  mask_row m;
  if (!row_of(ds_rd32(KV_CLIP_MASK), i16(a[7]), m)) return 0;
  int32_t x = i16(a[2]), cnt = i16(a[3]), skip = 0;
  if (!cut_right_going(m, x, cnt, skip)) return 0;
  uint16_t b[8] = {a[0], a[1], ch_u16(x), ch_u16(cnt), a[4], a[5], ch_u16(a[6] + 2 * skip), m.ofs};
  return call_saved(KV_CLIP_SAVED_37, b, 8);
}

uint32_t clip_hook_row(const uint16_t* a, unsigned n) {
  if (n < 8) return 0;
  mask_row m;
  if (!row_of(ds_rd32(KV_CLIP_MASK), i16(a[7]), m)) return 0;
  int32_t x = i16(a[2]), cnt = i16(a[3]), skip = 0;
  if (a[6] == 0) {
    if (!cut_right_going(m, x, cnt, skip)) return 0;
  } else {
    // Mirrored: x is the rightmost pixel and the source runs leftwards.
    if (x > m.right) {
      skip = x - m.right;
      cnt -= skip;
      x = m.right;
    }
    if (x < m.left) return 0;
    cnt = std::min(cnt, x - m.left + 1);
    if (cnt <= 0) return 0;
  }
  uint16_t b[8] = {a[0], a[1], ch_u16(x), ch_u16(cnt), ch_u16(a[4] + skip), a[5], a[6], m.ofs};
  return call_saved(KV_CLIP_SAVED_38, b, 8);
}

uint32_t clip_hook_tex(const uint16_t* a, unsigned n) {
  if (n < 8 || i16(a[4]) <= 0) return 0;
  const int32_t row = i16(a[7]) >> 1;
  auto one = [&](far_ptr mask) {
    mask_row m;
    if (!row_of(mask, row, m)) return;
    int32_t x = i16(a[3]), cnt = i16(a[4]), skip = 0;
    if (!cut_right_going(m, x, cnt, skip)) return;
    uint16_t b[8] = {a[0], a[1], ch_u16(a[2] + 2 * skip), ch_u16(x), ch_u16(cnt), a[5], a[6], m.ofs};
    call_saved(KV_CLIP_SAVED_36, b, 8);
  };
  one(ds_rd32(KV_CLIP_MASK));
  if (single_mask) return 0;
  for (uint16_t at = KV_CLIP_LIST; at < KV_CLIP_CURSOR; at = static_cast<uint16_t>(at + 4)) {
    ds_wr16(KV_CLIP_CURSOR, at);
    const far_ptr mask = ds_rd32(at);
    if (!mask) break;
    one(mask);
  }
  return 0;
}

namespace {

// The flight program's cockpit mask puts these in the driver's slots.
[[maybe_unused]] const bool clip_hooks_codeptrs = [] {
  codeptr_register(PROG_KV, KV_CLIP_HOOK_HSPAN, clip_hook_hspan);
  codeptr_register(PROG_KV, KV_CLIP_HOOK_COLS, clip_hook_cols);
  codeptr_register(PROG_KV, KV_CLIP_HOOK_TEX, clip_hook_tex);
  codeptr_register(PROG_KV, KV_CLIP_HOOK_ROW, clip_hook_row);
  return true;
}();

}  // namespace
