// Filled and outlined circles, and the last rotated frame's bounding box.
#include "gfx/gfx_circle.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "gfx/gfx_driver.h"

namespace {

// Draws a circle from an integer walk over one octant, mirrored into the others by a plot routine
// that the plot word in circle_state selects. gfx_circle sets that word before each circle_walk;
// the walk stores the list header and the state that both plot routines read, so they depend on
// it. The span plot turns points into {left, right} entries for slot 27, the outline plot sends
// single pixels to slot 22. The bounding box routine at the end stands apart from all this.
int16_t w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

uint16_t state() { return layout_var(G_circle_state); }
uint16_t st_rd(uint16_t f) { return ds_rd16(static_cast<uint16_t>(state() + f)); }
int16_t st_rdi(uint16_t f) { return static_cast<int16_t>(st_rd(f)); }
void st_wr(uint16_t f, int32_t v) { ds_wr16(static_cast<uint16_t>(state() + f), static_cast<uint16_t>(v)); }

// The x of the span's ends: dx stretched by dx / 8 (arithmetic shift).
int16_t stretch(int16_t cx, int16_t dx, int side) {
  // With cx 160 and dx 20 the stretch is 20 + 2 = 22, so the ends are 138 and 182.
  const int32_t s = int32_t{dx} + (dx >> 3);
  return w16(side < 0 ? cx - s : cx + s);
}

}  // namespace

uint16_t circle_plot_word(bool span) {
  switch (prog_current_id()) {
    case PROG_INTRO: return span ? INTRO_CIRCLE_SPAN_PLOT : INTRO_CIRCLE_OUTLINE_PLOT;
    case PROG_LM: return span ? LM_CIRCLE_SPAN_PLOT : LM_CIRCLE_OUTLINE_PLOT;
    default: return span ? KV_CIRCLE_SPAN_PLOT : KV_CIRCLE_OUTLINE_PLOT;
  }
}

void gfx_circle(int16_t r, int16_t cx, int16_t cy) {
  const bool fill = drv_rd8(DRV_FILL_ON) != 0;
  if (fill) {
    st_wr(CS_PLOT, circle_plot_word(true));
    const far_ptr list = circle_walk(r, cx, cy);
    if (list) drv_call(27, list);
    if (drv_rd8(DRV_FILL_COL) == drv_rd8(DRV_DRAW_COL)) return;
  }
  st_wr(CS_PLOT, circle_plot_word(false));
  circle_walk(r, cx, cy);
}

far_ptr circle_walk(int16_t r, int16_t cx, int16_t cy) {
  const uint16_t seg = drv_rd16(DRV_SPAN_SEG);
  st_wr(CS_SEG, seg);
  st_wr(CS_LIST, 0);
  const int16_t y1 = drv_rdi16(DRV_CLIP_Y1), y2 = drv_rdi16(DRV_CLIP_Y2);
  // The clip rows bound the list whether clipping is on or not; the list
  // also stays inside the span buffer.
  const int16_t f = std::max(w16(cy - r), y1);
  // For cy 100, r 50 and clip rows 0 to 199, f is 50 and rows is min(101, 150) = 101.
  int32_t rows = std::min<int32_t>(w16(cy + r - f + 1), w16(y2 - f + 1));
  rows = std::min<int32_t>(rows, CIRCLE_LIST_ROWS);
  if (seg != 0) {
    fp_wr16(seg, 0, static_cast<uint16_t>(f));
    fp_wr16(seg, 2, static_cast<uint16_t>(rows));
  }
  // The entries follow the 4-byte header; circle_span_plot reads the row count back from two bytes
  // in front of this offset.
  st_wr(CS_LIST, 4);
  st_wr(CS_FIRST, f);
  // A list of no rows is a miss too: the fill would take one stale row.
  if (y2 < f || int32_t{f} + rows < y1 || rows <= 0) return 0;
  st_wr(CS_CLIP_TOP, int32_t{y1} - f);
  st_wr(CS_CLIP_BOT, int32_t{y2} - f);
  st_wr(CS_CX, cx);
  st_wr(CS_CROW, int32_t{cy} - f);

  const bool span = st_rd(CS_PLOT) == circle_plot_word(true);
  auto plot = [span](int32_t dx, int32_t dy) {
    if (span)
      circle_span_plot(w16(dx), w16(dy));
    else
      circle_outline_plot(w16(dx), w16(dy));
  };
  // Radius 3 starts with d = -3 and visits (0, 3), (1, 3) and (2, 2), then stops because x would
  // pass y.
  int32_t x = 0, y = r, d = 3 - 2 * int32_t{r};
  for (;;) {
    plot(x, -y);
    plot(x, y);
    plot(y, -x);
    plot(y, x);
    if (d < 0) {
      if (x + 1 > y) break;
      d += 4 * x + 6;
    } else {
      if (x + 1 > y - 1) break;
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  // Without a span buffer an outline walk has still drawn its pixels; the 0 only keeps gfx_circle
  // from calling the fill.
  return seg != 0 ? make_far(seg, 0) : 0;
}

void circle_span_plot(int16_t dx, int16_t dy) {
  const uint16_t seg = st_rd(CS_SEG);
  if (seg == 0) return;
  const int32_t c = int32_t{dy} + st_rdi(CS_CROW);
  const auto rows = static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(st_rd(CS_LIST) - 2)));
  // Rows above the clip top come out negative here, as the list starts at the later of cy - r and
  // the clip top.
  if (c < 0 || c >= rows || c >= CIRCLE_LIST_ROWS) return;
  const int16_t cx = st_rdi(CS_CX);
  int16_t left = stretch(cx, dx, -1), right = stretch(cx, dx, 1);
  if (drv_rd8(DRV_CLIP_ON)) {
    left = std::max(left, drv_rdi16(DRV_CLIP_X1));
    right = std::min(right, drv_rdi16(DRV_CLIP_X2));
  }
  const auto at = static_cast<uint16_t>(st_rd(CS_LIST) + 4 * c);
  // While y stays the same a row is written again for each x; x only grows, so the last and widest
  // span remains.
  fp_wr16(seg, at, static_cast<uint16_t>(left));
  fp_wr16(seg, static_cast<uint16_t>(at + 2), static_cast<uint16_t>(right));
}

void circle_outline_plot(int16_t dx, int16_t dy) {
  const int32_t c = int32_t{dy} + st_rdi(CS_CROW);
  const bool clip = drv_rd8(DRV_CLIP_ON) != 0;
  if (clip && (c < st_rdi(CS_CLIP_TOP) || c > st_rdi(CS_CLIP_BOT))) return;
  const int16_t row = w16(st_rdi(CS_FIRST) + c);
  const int16_t cx = st_rdi(CS_CX);
  const int16_t x1 = drv_rdi16(DRV_CLIP_X1), x2 = drv_rdi16(DRV_CLIP_X2);
  const uint16_t colour = drv_rd8(DRV_DRAW_COL);
  for (int side : {-1, 1}) {
    // A dx of 0 gives the centre column on both sides, so that pixel is drawn twice.
    const int16_t x = stretch(cx, dx, side);
    if (clip && (x < x1 || x > x2)) continue;
    drv_call(22, x, row, colour);
  }
}

// The stored index is added to the array base unscaled: an index of 4 picks the third 16-bit
// coordinate.
void gfx_last_bbox(uint16_t right, uint16_t top, uint16_t left, uint16_t bottom) {
  const uint16_t xs = layout_var(G_rot_cx), ys = layout_var(G_rot_cy);
  auto corner = [](uint16_t arr, int index_var) {
    return ds_rd16(static_cast<uint16_t>(arr + ds_rd16(layout_var(index_var))));
  };
  ds_wr16(right, corner(xs, G_rot_iR));
  ds_wr16(top, corner(ys, G_rot_iT));
  ds_wr16(left, corner(xs, G_rot_iL));
  ds_wr16(bottom, corner(ys, G_rot_iB));
}

namespace {

[[maybe_unused]] const bool gfx_circle_codeptrs = [] {
  codeptr_register_shared(F_gfx_circle, codeptr_thunk<gfx_circle>);
  codeptr_register_shared(F_circle_walk, codeptr_thunk<circle_walk>);
  codeptr_register_shared(F_circle_span_plot, codeptr_thunk<circle_span_plot>);
  codeptr_register_shared(F_circle_outline_plot, codeptr_thunk<circle_outline_plot>);
  codeptr_register_shared(F_gfx_last_bbox, codeptr_thunk<gfx_last_bbox>);
  return true;
}();

}  // namespace
