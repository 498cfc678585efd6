// The window mask's masked state and its six masked drawing routines, and
// the copy of the overlay polygons over the finished scene. While the mask
// is on, the driver's vectors point at the routines here; each passes on to
// the routine it replaced only what lies in an open band or a window
// polygon, so the held-back pixels keep the cockpit picture and its tag.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "flight/window_mask.h"
#include "gfx/clip_hooks.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"

namespace {

int16_t md_depth() { return static_cast<int16_t>(ds_rd16(KV_MASK_DEPTH)); }
uint16_t md_slot(int n) { return static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n); }

int16_t md_count(uint16_t var) { return static_cast<int16_t>(ds_rd16(var)); }
// Entry i of a far array of 4-byte records.
far_ptr md_entry(uint16_t array_var, int16_t i) {
  return far_add(ds_rd32(array_var), 4u * static_cast<uint16_t>(i));
}
int16_t md_i16(far_ptr p, uint32_t at) { return static_cast<int16_t>(far_rd16(far_add(p, at))); }

struct md_band {
  int16_t first, last;
};
md_band md_band_at(int16_t i) {
  const far_ptr b = md_entry(KV_MASK_BANDS, i);
  return {md_i16(b, 0), md_i16(b, 2)};
}
far_ptr md_window(int16_t i) { return far_rd32(md_entry(KV_MASK_WINDOWS, i)); }

// Calls the routine a saved vector names; nothing when none was saved.
template <class... A>
void md_call_saved(uint16_t var, A... args) {
  const far_ptr p = ds_rd32(var);
  if (p != 0) codeptr_call(p, args...);
}

// The clip-on flag and clip rows, kept while the bands narrow them.
struct md_clip_keep {
  uint8_t on = drv_rd8(DRV_CLIP_ON);
  int16_t y1 = drv_rdi16(DRV_CLIP_Y1), y2 = drv_rdi16(DRV_CLIP_Y2);
  void restore() const {
    drv_wr8(DRV_CLIP_ON, on);
    drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
    drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
  }
};

// Steps 1-3 of the sprites: draws through `draw` once per open band that
// shares rows with y1..y2, clipped to the band's rows.
template <class F>
void md_bands(int32_t y1, int32_t y2, F draw) {
  const md_clip_keep keep;
  drv_wr8(DRV_CLIP_ON, 1);
  const int16_t n = md_count(KV_MASK_BAND_N);
  for (int16_t i = 0; i < n; ++i) {
    const md_band b = md_band_at(i);
    if (std::max<int32_t>(y1, b.first) > std::min<int32_t>(y2, b.last)) continue;
    drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(b.first));
    drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(b.last));
    draw();
  }
  keep.restore();
}

// The flipped and SCN sprites share their steps; `scn` picks the routine
// for the windows.
void md_sprite(uint16_t saved_var, bool scn, uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
  const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  const int32_t x2 = int32_t{x} + w - 1, y2 = int32_t{y} + h - 1;
  md_bands(y, y2, [&] { md_call_saved(saved_var, frame, x, y, flags); });
  const int16_t n = md_count(KV_MASK_WINDOW_N);
  for (int16_t i = 0; i < n; ++i) {
    if (!poly_hits(i, x, y, static_cast<int16_t>(x2), static_cast<int16_t>(y2))) continue;
    clip_hooks_install(md_window(i));
    if (scn)
      md_call_saved(saved_var, frame, x, y, flags);
    else
      gfx_sprite_scaled(frame, x, y, flags, w, h);
    clip_hooks_remove();
  }
}

// The private span buffer's row capacity.
constexpr int32_t MD_LINE_ROWS = (MASK_SPAN_BUF_BYTES - SPAN_LIST_ROWS) / 4;

// Builds a line's span list of `rows` rows from `top` down in the private
// buffer. Only rows 0-199 are stored (no others can be seen), so that a long
// line never runs past the buffer; rows no run reaches stay empty.
struct md_line_list {
  far_ptr buf;
  int32_t first = 0, count = 0;
  md_line_list(far_ptr b, int32_t top, int32_t rows) : buf(b) {
    first = std::max<int32_t>(top, 0);
    const int32_t last = std::min<int32_t>({top + rows - 1, MASK_ROW_LAST, first + MD_LINE_ROWS - 1});
    top_ = top;
    count = std::max<int32_t>(last - first + 1, 0);
    for (int32_t k = 0; k < count; ++k) put(k, 1, 0);
  }
  void row(int32_t k, int32_t x1, int32_t x2) {
    const int32_t at = top_ + k - first;
    if (at >= 0 && at < count) put(at, x1, x2);
  }

 private:
  int32_t top_ = 0;
  void put(int32_t at, int32_t x1, int32_t x2) {
    const auto o = static_cast<uint32_t>(SPAN_LIST_ROWS + 4 * at);
    far_wr16(far_add(buf, o), static_cast<uint16_t>(x1));
    far_wr16(far_add(buf, o + 2), static_cast<uint16_t>(x2));
  }
};

void md_pixel(int16_t x, int16_t y, uint8_t colour) {
  const int16_t bands = md_count(KV_MASK_BAND_N);
  for (int16_t i = 0; i < bands; ++i) {
    const md_band b = md_band_at(i);
    if (y >= b.first && y <= b.last) {
      md_call_saved(KV_MASK_SAVED_22, x, y, uint16_t{colour});
      return;
    }
  }
  const int16_t n = md_count(KV_MASK_WINDOW_N);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr list = md_window(i);
    const int32_t first = md_i16(list, SPAN_LIST_FIRST), rows = md_i16(list, SPAN_LIST_COUNT);
    if (y < first || y > first + rows - 1) continue;
    const auto at = static_cast<uint32_t>(SPAN_LIST_ROWS + 4 * (y - first));
    if (x >= md_i16(list, at) && x <= md_i16(list, at + 2)) {
      md_call_saved(KV_MASK_SAVED_22, x, y, uint16_t{colour});
      return;
    }
  }
}

}  // namespace

void mask_on() {
  const int16_t was = md_depth();
  ds_wr16(KV_MASK_DEPTH, static_cast<uint16_t>(was + 1));
  if (was != 0) return;
  ds_wr32(KV_MASK_SAVED_SCN, ds_rd32(layout_var(G_scn_draw_fn)));
  ds_wr32(KV_MASK_SAVED_ROT, ds_rd32(layout_var(G_rot_fn)));
  ds_wr32(KV_MASK_SAVED_29, ds_rd32(md_slot(29)));
  ds_wr32(KV_MASK_SAVED_2, ds_rd32(md_slot(2)));
  ds_wr32(KV_MASK_SAVED_22, ds_rd32(md_slot(22)));
  ds_wr32(KV_MASK_SAVED_27, ds_rd32(md_slot(27)));
  ds_wr32(md_slot(27), codeptr_far(MASK_FN_SPANS));
  ds_wr32(md_slot(22), codeptr_far(MASK_FN_PIXEL));
  ds_wr32(md_slot(2), codeptr_far(MASK_FN_LINE));
  ds_wr32(md_slot(29), codeptr_far(MASK_FN_SPRITE));
  ds_wr32(layout_var(G_rot_fn), codeptr_far(MASK_FN_ROT));
  ds_wr32(layout_var(G_scn_draw_fn), codeptr_far(MASK_FN_SCN));
  drv_wr16(DRV_SPAN_SEG, far_seg(ds_rd32(KV_MASK_PRIVATE)));
}

void mask_off() {
  const auto now = static_cast<int16_t>(md_depth() - 1);
  ds_wr16(KV_MASK_DEPTH, static_cast<uint16_t>(now));
  if (now != 0) return;
  ds_wr32(layout_var(G_scn_draw_fn), ds_rd32(KV_MASK_SAVED_SCN));
  ds_wr32(layout_var(G_rot_fn), ds_rd32(KV_MASK_SAVED_ROT));
  ds_wr32(md_slot(29), ds_rd32(KV_MASK_SAVED_29));
  ds_wr32(md_slot(2), ds_rd32(KV_MASK_SAVED_2));
  ds_wr32(md_slot(22), ds_rd32(KV_MASK_SAVED_22));
  ds_wr32(md_slot(27), ds_rd32(KV_MASK_SAVED_27));
  drv_wr16(DRV_SPAN_SEG, far_seg(ds_rd32(KV_MASK_OUT)));
}

void span_through_windows(far_ptr list) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_27, list);
    return;
  }
  if (span_in_rows(list)) return;
  const far_ptr out = ds_rd32(KV_MASK_OUT);
  const int16_t n = md_count(KV_MASK_WINDOW_N);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr r = span_intersect(md_window(i), list, out);
    if (r != 0) md_call_saved(KV_MASK_SAVED_27, r);
  }
}

void pixel_rows(int16_t x, int16_t y, uint8_t colour) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_22, x, y, uint16_t{colour});
    return;
  }
  md_pixel(x, y, colour);
}

void masked_span_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_2, x1, y1, x2, y2);
    return;
  }
  const int32_t dx = std::abs(int32_t{x1} - x2), dy = std::abs(int32_t{y1} - y2);
  const bool first_up = y1 <= y2;
  const int32_t ux = first_up ? x1 : x2, uy = first_up ? y1 : y2;
  const int32_t ox = first_up ? x2 : x1;
  const int32_t step = ox > ux ? 1 : -1;
  const uint8_t keep = drv_rd8(DRV_FILL_COL);
  const uint8_t colour = drv_rd8(DRV_DRAW_COL);
  drv_wr8(DRV_FILL_COL, colour);
  md_line_list l(ds_rd32(KV_MASK_PRIVATE), uy, dy == 0 ? 1 : dy);
  if (dx == 0 && dy == 0) {
    md_pixel(x1, y1, colour);
  } else {
    if (dy == 0) {
      const int32_t lo = std::min<int32_t>(x1, x2);
      l.row(0, lo, lo + dx);
    } else if (dx <= dy) {
      // Steep lines and diagonals: one pixel per row.
      int32_t x = ux, err = 2 * dx - dy;
      for (int32_t k = 0; k < dy; ++k) {
        l.row(k, x, x);
        if (dx == dy) {
          x += step;
        } else if (err < 0) {
          err += 2 * dx;
        } else {
          x += step;
          err += 2 * (dx - dy);
        }
      }
    } else {
      // Shallow lines: runs of columns found from the line's left end, one
      // per row, each starting at the column where the previous one ended.
      // An upper end on the left lays them out from it rightwards; an upper
      // end on the right takes their mirror image from it leftwards, so
      // that both follow the line from the upper row down.
      const bool left_up = ux <= ox;
      int32_t err = 2 * dy - dx, start = 0, k = 0;
      for (int32_t c = 0; c < dx && k < dy; ++c) {
        if (err >= 0) {
          if (left_up)
            l.row(k, ux + start, ux + c);
          else
            l.row(k, ux - c, ux - start);
          start = c;
          ++k;
          err += 2 * (dy - dx);
        } else {
          err += 2 * dy;
        }
      }
    }
    if (l.count > 0) {
      far_wr16(far_add(l.buf, SPAN_LIST_FIRST), static_cast<uint16_t>(l.first));
      far_wr16(far_add(l.buf, SPAN_LIST_COUNT), static_cast<uint16_t>(l.count));
      span_through_windows(l.buf);
    }
  }
  drv_wr8(DRV_FILL_COL, keep);
}

void masked_vec2(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_29, frame, x, y, flags);
    return;
  }
  md_sprite(KV_MASK_SAVED_29, false, frame, x, y, flags);
}

void masked_vec4(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_SCN, frame, x, y, flags);
    return;
  }
  md_sprite(KV_MASK_SAVED_SCN, true, frame, x, y, flags);
}

void masked_vec3(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px, int16_t py) {
  if (md_depth() <= 0) {
    md_call_saved(KV_MASK_SAVED_ROT, frame, x, y, angle, w, h, px, py);
    return;
  }
  // A sprite of no width or height has no rectangle, and draws nothing.
  if (w == 0 || h == 0) return;
  const StackMark mark;
  rot_rect_setup(frame, x, y, angle, w, h, px, py, stk_alloc(8));
  int32_t bx1 = INT32_MAX, by1 = INT32_MAX, bx2 = INT32_MIN, by2 = INT32_MIN;
  for (uint16_t i = 0; i < 4; ++i) {
    const auto cx = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_ROT_RECT_X + 2 * i)));
    const auto cy = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_ROT_RECT_Y + 2 * i)));
    bx1 = std::min<int32_t>(bx1, cx);
    bx2 = std::max<int32_t>(bx2, cx);
    by1 = std::min<int32_t>(by1, cy);
    by2 = std::max<int32_t>(by2, cy);
  }
  md_bands(by1, by2, [&] { md_call_saved(KV_MASK_SAVED_ROT, frame, x, y, angle, w, h, px, py); });
  // The hooks take at most MASK_ROT_PASS windows at a time (a null-ended
  // list); further windows are drawn in further passes.
  const uint16_t list = stk_alloc(4 * (MASK_ROT_PASS + 1));
  const int16_t n = md_count(KV_MASK_WINDOW_N);
  int16_t i = 0;
  while (i < n) {
    int k = 0;
    for (; i < n && k < MASK_ROT_PASS; ++i)
      if (poly_hits(i, static_cast<int16_t>(bx1), static_cast<int16_t>(by1), static_cast<int16_t>(bx2),
                    static_cast<int16_t>(by2)))
        ds_wr32(static_cast<uint16_t>(list + 4 * k++), md_window(i));
    if (k == 0) break;
    ds_wr32(static_cast<uint16_t>(list + 4 * k), 0);
    clip_hooks_install_multi(make_far(cur_dgroup, list));
    md_call_saved(KV_MASK_SAVED_ROT, frame, x, y, angle, w, h, px, py);
    clip_hooks_remove();
  }
}

void glass_overlay() {
  const int16_t n = md_count(KV_MASK_OVERLAY_N);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr list = far_rd32(md_entry(KV_MASK_OVERLAYS, i));
    if (!drv_rd8(DRV_CLIP_ON)) {
      gfx_span_copy(list);
      continue;
    }
    const int32_t first = md_i16(list, SPAN_LIST_FIRST);
    const int32_t last = first + md_i16(list, SPAN_LIST_COUNT) - 1;
    const int32_t cy1 = drv_rdi16(DRV_CLIP_Y1), cy2 = drv_rdi16(DRV_CLIP_Y2);
    if (last < cy1 || first > cy2) continue;
    const int32_t lo = std::max(first, cy1), hi = std::min(last, cy2);
    const far_ptr head = far_add(list, static_cast<uint32_t>(4 * (lo - first)));
    const uint32_t keep = far_rd32(head);
    far_wr16(head, static_cast<uint16_t>(lo));
    far_wr16(far_add(head, 2), static_cast<uint16_t>(hi - lo + 1));
    gfx_span_copy(head);
    far_wr32(head, keep);
  }
}

namespace {

[[maybe_unused]] const bool masked_draw_codeptrs = [] {
  codeptr_register(PROG_KV, MASK_FN_SPANS, codeptr_thunk<span_through_windows>);
  codeptr_register(PROG_KV, MASK_FN_PIXEL, codeptr_thunk<pixel_rows>);
  codeptr_register(PROG_KV, MASK_FN_LINE, codeptr_thunk<masked_span_fill>);
  codeptr_register(PROG_KV, MASK_FN_SPRITE, codeptr_thunk<masked_vec2>);
  codeptr_register(PROG_KV, MASK_FN_ROT, codeptr_thunk<masked_vec3>);
  codeptr_register(PROG_KV, MASK_FN_SCN, codeptr_thunk<masked_vec4>);
  return true;
}();

}  // namespace
