// The sky fill by rows and by columns, with its colour bands.
#include "world/sky_fill.h"

#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "world/fixed_math.h"
#include "world/horizon.h"
#include "world/span_fill.h"

namespace {

// The span list of the column fill fills the whole buffer.
constexpr int32_t LIST_ROWS = (SKY_SPAN_BUF_BYTES - SPAN_PAIRS) / SPAN_PAIR_BYTES;

// All four edges are inclusive, so a full row is x2 - x1 + 1 pixels wide.
struct window {
  int32_t x1, x2, y1, y2;
};
window clip_window() {
  return {drv_rdi16(DRV_CLIP_X1), drv_rdi16(DRV_CLIP_X2), drv_rdi16(DRV_CLIP_Y1), drv_rdi16(DRV_CLIP_Y2)};
}
int16_t var_i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
uint16_t buf_seg() { return far_seg(ds_rd32(SKY_SPAN_BUF)); }
int16_t clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The colour from the middle of band i's range, with band 0 next to the horizon. A base colour of
// 100 and a step of 4 give 102 for band 0 and 106 for band 1; the sum is cut to 8 bits.
uint8_t band_colour(int32_t i) {
  const int32_t step = var_i16(SKY_BAND_STEP);
  return static_cast<uint8_t>(var_i16(SKY_COLOUR) + i * step + step / 2);
}

// ---- Row fill geometry --------------------------------------------------------
// The line covers rows ymin .. ymin + n - 1; in row k of them it ends at
// the DDA's value k + 1 (stepping from the window edge of the top row to
// the other edge). The sky's part of a row is anchored at one window edge
// throughout: `edge` is its inner end.
struct row_geom {
  window w;
  int32_t ymin, n;
  bool down_right;  // the line's rows grow to the right
  bool sky_above;
  // Where the line falls to the right and the sky is above it, the pixels to the right of the line
  // in a row are sky. Flipping one of the two flags moves the sky to the other side, flipping both
  // leaves it there.
  bool anchor_right;
  uint32_t acc, step;
};

// Extends the line to both window edges and sets up a DDA in x over the rows between the two
// crossings. With window columns 0..319 and a line from (0,100) to (319,60), yl is 100, yr is 60,
// ymin is 60 and n is 41, and the DDA runs from 319 to 0.
row_geom row_geometry() {
  row_geom g{};
  g.w = clip_window();
  const int32_t x1 = var_i16(HZ_X1), y1 = var_i16(HZ_Y1), x2 = var_i16(HZ_X2), y2 = var_i16(HZ_Y2);
  // A vertical line has no slope to divide by; both crossings then take y2 and the extent is one
  // row.
  int32_t yl = y2, yr = y2;
  if (x1 != x2) {
    yl = y1 + (g.w.x1 - x1) * (y2 - y1) / (x2 - x1);
    yr = y1 + (g.w.x2 - x1) * (y2 - y1) / (x2 - x1);
  }
  g.down_right = yl <= yr;
  g.ymin = g.down_right ? yl : yr;
  g.n = (g.down_right ? yr - yl : yl - yr) + 1;
  g.sky_above = var_i16(HZ_DIR_X) < 0;
  g.anchor_right = g.down_right == g.sky_above;
  const uint16_t saved = dg_sp;
  const uint16_t rec = stk_alloc(DDA_BYTES);
  // Rows are counted downward, so the DDA starts at the window edge where the line is highest on
  // the screen.
  const int16_t from = clamp16(g.down_right ? g.w.x1 : g.w.x2), to = clamp16(g.down_right ? g.w.x2 : g.w.x1);
  dda_setup(rec, from, to, clamp16(g.n));
  g.acc = ds_rd32(static_cast<uint16_t>(rec + DDA_ACC));
  g.step = ds_rd32(static_cast<uint16_t>(rec + DDA_STEP));
  dg_sp = saved;
  return g;
}

// Jumps straight to row k without stepping through the rows before it. In the example at
// row_geometry, row 60 (k = 0) ends at x = 312. The unsigned product wraps, which makes negative
// steps come out right.
int32_t row_end(const row_geom& g, int32_t k) {
  return static_cast<int16_t>((g.acc + g.step * static_cast<uint32_t>(k + 1)) >> 16);
}

// The sky's inner edge in row y for the line shifted by s rows, and whether
// the row lies beyond the line's extent.
int32_t sky_edge(const row_geom& g, int32_t y, int32_t s, bool* whole = nullptr) {
  const int32_t k = y - s - g.ymin;
  const int32_t full = g.anchor_right ? g.w.x1 : g.w.x2;
  // One pixel past the window, so that sky_part gives an empty span (l > r) and ground_part the
  // full row.
  const int32_t empty = g.anchor_right ? g.w.x2 + 1 : g.w.x1 - 1;
  if (whole) *whole = k < 0 || k >= g.n;
  if (k < 0) return g.sky_above ? full : empty;
  if (k >= g.n) return g.sky_above ? empty : full;
  // Pixel b goes to whatever lies below the line: a sky above stops one pixel short of it, a sky
  // below includes it.
  const int32_t b = row_end(g, k);
  if (g.down_right) return g.sky_above ? b + 1 : b;
  return g.sky_above ? b - 1 : b;
}

struct span {
  int32_t l, r;
};
span sky_part(const row_geom& g, int32_t e) { return g.anchor_right ? span{e, g.w.x2} : span{g.w.x1, e}; }
span ground_part(const row_geom& g, int32_t e) {
  return g.anchor_right ? span{g.w.x1, e - 1} : span{e + 1, g.w.x2};
}
// The strip includes prev but not cur, which is the first pixel of the next strip, so successive
// bands meet without a gap or an overlap. Equal edges give an empty span.
span strip_part(const row_geom& g, int32_t prev, int32_t cur) {
  return g.anchor_right ? span{prev, cur - 1} : span{cur + 1, prev};
}

// Hands rows from..to (inclusive, inside the window) of the spans that
// part(y) gives to span_fill, in pieces that fit the buffer's columns.
template <class F>
void fill_rows(int32_t from, int32_t to, uint8_t colour, F part) {
  const uint16_t seg = buf_seg();
  const far_ptr out = make_far(drv_rd16(DRV_SPAN_SEG), 0);
  span_colour(colour);
  // Each piece starts again at word 0 of both columns; y0 tells span_fill which row that word
  // stands for.
  for (int32_t y0 = from; y0 <= to; y0 += SKY_COLUMN_ROWS) {
    const int32_t rows = to - y0 + 1 < SKY_COLUMN_ROWS ? to - y0 + 1 : SKY_COLUMN_ROWS;
    for (int32_t i = 0; i < rows; ++i) {
      const span p = part(y0 + i);
      fp_wr16(seg, static_cast<uint16_t>(SKY_COL_LEFT + 2 * i), static_cast<uint16_t>(clamp16(p.l)));
      fp_wr16(seg, static_cast<uint16_t>(SKY_COL_RIGHT + 2 * i), static_cast<uint16_t>(clamp16(p.r)));
    }
    span_fill(static_cast<int16_t>(y0), seg, SKY_COL_LEFT, SKY_COL_RIGHT, static_cast<int16_t>(rows), out);
  }
}

// The band between the line shifted by prev and by cur rows.
void fill_band_rows(const row_geom& g, int32_t prev, int32_t cur, uint8_t colour) {
  int32_t first = -1, last = -2;
  // The scan trims the empty rows at both ends; a band outside the window leaves first negative
  // and draws nothing.
  for (int32_t y = g.w.y1; y <= g.w.y2; ++y) {
    const span p = strip_part(g, sky_edge(g, y, prev), sky_edge(g, y, cur));
    if (p.l > p.r) continue;
    if (first < 0) first = y;
    last = y;
  }
  if (first < 0) return;
  fill_rows(first, last, colour, [&](int32_t y) { return strip_part(g, sky_edge(g, y, prev), sky_edge(g, y, cur)); });
}

// ---- Column fill ----------------------------------------------------------------

struct col_geom {
  window w;
  bool sky_left;
  int16_t xtop, xbot;
};

far_ptr list_ptr() { return ds_rd32(SKY_SPAN_BUF); }

// Builds the list for rows y0 .. y0 + rows - 1 with both x the line's
// boundary, the DDA advanced to row y0.
void boundary_list(const col_geom& g, int32_t y0, int32_t rows) {
  const far_ptr list = list_ptr();
  far_wr16(list + SPAN_FIRST, static_cast<uint16_t>(y0));
  // The count has to be in the list before the edge routines below run, because they take their
  // loop length from it.
  far_wr16(list + SPAN_COUNT, static_cast<uint16_t>(rows));
  const uint16_t saved = dg_sp;
  const uint16_t rec = stk_alloc(DDA_BYTES);
  // One step fewer than there are rows, so the top row gets xtop and the bottom row is the one
  // that reaches xbot.
  dda_setup(rec, g.xtop, g.xbot, clamp16(g.w.y2 - g.w.y1));
  const uint32_t acc = ds_rd32(static_cast<uint16_t>(rec + DDA_ACC));
  const uint32_t step = ds_rd32(static_cast<uint16_t>(rec + DDA_STEP));
  // Skips the rows of the earlier pieces, so that a later piece continues the same line.
  ds_wr32(static_cast<uint16_t>(rec + DDA_ACC), acc + step * static_cast<uint32_t>(y0 - g.w.y1));
  span_left_dda(list, rec);
  span_right_edge(list);
  dg_sp = saved;
}

enum class col_part { band, rest, ground };

// Paints one part over all window rows, with prev and cur as column offsets from the boundary. For
// a boundary at x = 100 and the sky on the left, a band from 0 to -10 covers 90..99 and the next
// one, to -20, covers 80..89.
void flush_cols(const col_geom& g, col_part part, int32_t prev, int32_t cur, uint8_t colour) {
  const far_ptr list = list_ptr();
  for (int32_t y0 = g.w.y1; y0 <= g.w.y2; y0 += LIST_ROWS) {
    const int32_t rows = g.w.y2 - y0 + 1 < LIST_ROWS ? g.w.y2 - y0 + 1 : LIST_ROWS;
    // Built anew for each piece and each part, since span_flush clips and compacts the list in
    // place.
    boundary_list(g, y0, rows);
    switch (part) {
      case col_part::band:
        if (g.sky_left) {
          span_left_step(list, clamp16(cur));
          span_right_step(list, clamp16(prev - 1));
        } else {
          span_left_step(list, clamp16(prev + 1));
          span_right_step(list, clamp16(cur));
        }
        break;
      // From the outer edge of the last band to the window edge; cur is not used here.
      case col_part::rest:
        if (g.sky_left) {
          span_left_const(list, clamp16(g.w.x1));
          span_right_step(list, clamp16(prev - 1));
        } else {
          span_left_step(list, clamp16(prev + 1));
          span_right_const(list, clamp16(g.w.x2));
        }
        break;
      // One x is left at the boundary, so the boundary column itself is ground; the sky parts
      // start one pixel beside it.
      case col_part::ground:
        if (g.sky_left)
          span_right_const(list, clamp16(g.w.x2));
        else
          span_left_const(list, clamp16(g.w.x1));
        break;
    }
    span_flush(list, colour);
  }
}

bool bands_drawn() { return ds_rd16(SKY_BANDS_ON) != 0 && var_i16(SKY_BAND_COUNT) >= 1; }

}  // namespace

void horizon_fill_rest(int16_t shift, uint8_t colour, int16_t ground) {
  const row_geom g = row_geometry();
  int32_t rect_from = -1, rect_to = -2, part_from = -1, part_to = -2;
  for (int32_t y = g.w.y1; y <= g.w.y2; ++y) {
    bool whole = false;
    const int32_t e = sky_edge(g, y, ground ? 0 : shift, &whole);
    const span p = ground ? ground_part(g, e) : sky_part(g, e);
    if (p.l > p.r) continue;
    // Rows beyond the line's extent are full on one side of it and empty on the other. The empty
    // ones were skipped above, so the whole rows form one run that a single rectangle covers.
    int32_t& from = whole ? rect_from : part_from;
    int32_t& to = whole ? rect_to : part_to;
    if (from < 0) from = y;
    to = y;
  }
  if (part_from >= 0)
    fill_rows(part_from, part_to, colour, [&](int32_t y) {
      const int32_t e = sky_edge(g, y, ground ? 0 : shift);
      return ground ? ground_part(g, e) : sky_part(g, e);
    });
  if (rect_from >= 0) {
    // Set here too, because fill_rows does not run when no row is partly covered.
    span_colour(colour);
    gfx_rect(clamp16(g.w.x1), clamp16(rect_from), clamp16(g.w.x2 - g.w.x1 + 1), clamp16(rect_to - rect_from + 1));
  }
}

void horizon_fill_rows() {
  const row_geom g = row_geometry();
  // The offset up to which the sky is painted. It stays 0 without bands, and the rest fill then
  // covers the whole sky side.
  int32_t last = 0;
  if (bands_drawn()) {
    const uint16_t saved = dg_sp;
    const uint16_t rec = stk_alloc(DDA_BYTES);
    band_dda(rec, var_i16(HZ_DIR_X));
    const int16_t n = var_i16(SKY_BAND_COUNT);
    for (int16_t i = 0; i < n; ++i) {
      const int32_t cur = dda_step(rec);
      fill_band_rows(g, last, cur, band_colour(i));
      last = cur;
    }
    dg_sp = saved;
  }
  horizon_fill_rest(clamp16(last), static_cast<uint8_t>(var_i16(SKY_COLOUR) + SKY_REST), 0);
  sky_call_celestial();
  // The ground comes last so that it covers any part of the sun or moon that reaches below the
  // line.
  horizon_fill_rest(0, ds_rd8(SKY_GROUND_COLOUR), 1);
}

void horizon_fill_cols() {
  col_geom g{};
  g.w = clip_window();
  g.sky_left = var_i16(HZ_DIR_Y) < 0;
  const int16_t x1 = var_i16(HZ_X1), y1 = var_i16(HZ_Y1), x2 = var_i16(HZ_X2), y2 = var_i16(HZ_Y2);
  g.xtop = lerp_map(clamp16(g.w.y1), y1, y2, x1, x2);
  g.xbot = lerp_map(clamp16(g.w.y2), y1, y2, x1, x2);
  int32_t last = 0;
  if (bands_drawn()) {
    const uint16_t saved = dg_sp;
    // Held until the loop ends: boundary_list allocates its own record on the same emulated stack
    // while this one is still being stepped.
    const uint16_t rec = stk_alloc(DDA_BYTES);
    band_dda(rec, var_i16(HZ_DIR_Y));
    const int16_t n = var_i16(SKY_BAND_COUNT);
    for (int16_t i = 0; i < n; ++i) {
      const int32_t cur = dda_step(rec);
      flush_cols(g, col_part::band, last, cur, band_colour(i));
      last = cur;
    }
    dg_sp = saved;
  }
  flush_cols(g, col_part::rest, last, 0, static_cast<uint8_t>(var_i16(SKY_COLOUR) + SKY_REST));
  sky_call_celestial();
  flush_cols(g, col_part::ground, 0, 0, ds_rd8(SKY_GROUND_COLOUR));
}
