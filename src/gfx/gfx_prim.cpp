// Clipped pixels, lines, rectangles and polygons.
#include "gfx/gfx_prim.h"

#include <algorithm>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"

namespace {

// Draws clipped pixels, lines, rectangles and polygons by reducing them to driver slots: 21 and 22
// for a pixel, 2 for a line, 27 for a list of row spans. The clip rectangle, colours and vertex
// arrays live in the driver block, so a change there takes effect at the next call. A polygon is
// copied into the block, clipped through a second pair of arrays, split at its top and bottom
// vertices into two chains and written as one span per row into the buffer at DRV_SPAN_SEG.
// Outlines go through gfx_line, which clips each line by itself.
struct clip_rect {
  bool on;
  int16_t x1, x2, y1, y2;
};
clip_rect clip() {
  return {drv_rd8(DRV_CLIP_ON) != 0, drv_rdi16(DRV_CLIP_X1), drv_rdi16(DRV_CLIP_X2), drv_rdi16(DRV_CLIP_Y1),
          drv_rdi16(DRV_CLIP_Y2)};
}
// The clip edges are inclusive: a point on x2 or y2 is still inside.
bool outside(const clip_rect& c, int16_t x, int16_t y) { return x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2; }

// Keeps the low 16 bits as a signed word, so 40000 becomes -25536.
int16_t gp_w16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

uint16_t scratch() { return layout_var(G_poly_scratch); }
void ps_wr16(uint16_t f, uint16_t v) { ds_wr16(static_cast<uint16_t>(scratch() + f), v); }
uint16_t ps_rd16(uint16_t f) { return ds_rd16(static_cast<uint16_t>(scratch() + f)); }
void ps_wr8(uint16_t f, uint8_t v) { ds_wr8(static_cast<uint16_t>(scratch() + f), v); }

uint16_t arr(uint16_t field) { return static_cast<uint16_t>(drv_rec() + field); }
// Element i of a word array at data-segment offset a; there is no bounds check, so callers keep i
// within the array's entries.
int16_t at(uint16_t a, int i) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(a + 2 * i))); }
void put_at(uint16_t a, int i, int16_t v) { ds_wr16(static_cast<uint16_t>(a + 2 * i), static_cast<uint16_t>(v)); }

}  // namespace

// Moves the coordinate c from its outside end to where the line crosses edge e, by c_out + (c_in -
// c_out) * (e - d_out) / (d_in - d_out), truncated toward zero. With c from 0 to 10, d from 0 to
// 20 and e = 5 it gives 50 / 20 = 2.
int16_t clip_isect(int16_t c_out, int16_t c_in, int16_t e, int16_t d_out, int16_t d_in) {
  const int16_t div = gp_w16(int32_t{d_in} - d_out);
  // Both ends at the same distance give no crossing to compute, and the division would fail.
  if (div == 0) return c_out;
  int32_t num = int32_t{gp_w16(int32_t{c_in} - c_out)} * gp_w16(int32_t{e} - d_out);
  int32_t q = num / div;
  // Wrapped 16-bit differences can give a quotient too large for a word; the numerator is halved
  // until it fits.
  while (q > INT16_MAX || q < INT16_MIN) {
    num >>= 1;
    q = num / div;
  }
  return gp_w16(c_out + q);
}

// Outside an active clip rectangle the result is FFFFh without a slot call; a caller that keeps
// only the low byte sees FFh.
uint16_t gfx_get_pixel(int16_t x, int16_t y) {
  const clip_rect c = clip();
  if (c.on && outside(c, x, y)) return 0xFFFF;
  return static_cast<uint16_t>(drv_call(21, x, y));
}

void gfx_put_pixel(int16_t x, int16_t y, uint8_t colour) {
  const clip_rect c = clip();
  if (c.on && outside(c, x, y)) return;
  drv_call(22, x, y, uint16_t{colour});
}

// Each of the four edge steps first drops a line with both ends beyond the edge, so at most one
// end is left to move. Later steps work on the ends already moved.
void gfx_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const clip_rect c = clip();
  if (c.on) {
    // Top, then left: signed.
    if (y1 < c.y1 && y2 < c.y1) return;
    if (y1 < c.y1) {
      x1 = clip_isect(x1, x2, c.y1, y1, y2);
      y1 = c.y1;
    } else if (y2 < c.y1) {
      x2 = clip_isect(x2, x1, c.y1, y2, y1);
      y2 = c.y1;
    }
    if (x1 < c.x1 && x2 < c.x1) return;
    if (x1 < c.x1) {
      y1 = clip_isect(y1, y2, c.x1, x1, x2);
      x1 = c.x1;
    } else if (x2 < c.x1) {
      y2 = clip_isect(y2, y1, c.x1, x2, x1);
      x2 = c.x1;
    }
    // Bottom, then right: unsigned from here on.
    auto gt = [](int16_t a, int16_t b) { return static_cast<uint16_t>(a) > static_cast<uint16_t>(b); };
    // Compared unsigned, a negative coordinate counts as larger than any non-negative edge and so
    // as beyond it.
    if (gt(y1, c.y2) && gt(y2, c.y2)) return;
    if (gt(y1, c.y2)) {
      x1 = clip_isect(x1, x2, c.y2, y1, y2);
      y1 = c.y2;
    } else if (gt(y2, c.y2)) {
      x2 = clip_isect(x2, x1, c.y2, y2, y1);
      y2 = c.y2;
    }
    if (gt(x1, c.x2) && gt(x2, c.x2)) return;
    if (gt(x1, c.x2)) {
      y1 = clip_isect(y1, y2, c.x2, x1, x2);
      x1 = c.x2;
    } else if (gt(x2, c.x2)) {
      y2 = clip_isect(y2, y1, c.x2, x2, x1);
      x2 = c.x2;
    }
  }
  // Slot 2 gets the end with the smaller unsigned x first.
  if (static_cast<uint16_t>(x2) < static_cast<uint16_t>(x1))
    drv_call(2, x2, y2, x1, y1);
  else
    drv_call(2, x1, y1, x2, y2);
}

void gfx_rect(int16_t x, int16_t y, int16_t w, int16_t h) {
  // The last column and row, inclusive and wrapped to 16 bits; the outline uses these unclipped
  // corners.
  const int16_t x2 = gp_w16(x + w - 1), y2 = gp_w16(y + h - 1);
  const uint8_t fill = drv_rd8(DRV_FILL_COL), draw = drv_rd8(DRV_DRAW_COL);
  if (drv_rd8(DRV_FILL_ON)) {
    int32_t fx = x, fy = y, fw = w, fh = h;
    const clip_rect c = clip();
    if (c.on) {
      // Cutting the left or top shortens the size before the right and bottom are tested. With x =
      // -5, w = 20 and clip columns 0 to 9, the width becomes 15 and then 10.
      if (fx < c.x1) {
        fw -= c.x1 - fx;
        fx = c.x1;
      }
      if (fy < c.y1) {
        fh -= c.y1 - fy;
        fy = c.y1;
      }
      if (fx + fw - 1 > c.x2) fw = c.x2 - fx + 1;
      if (fy + fh - 1 > c.y2) fh = c.y2 - fy + 1;
    }
    const uint16_t seg = drv_rd16(DRV_SPAN_SEG);
    if (fw > 0 && fh > 0 && seg != 0) {
      // The list goes in pieces that fit the buffer (a tall rectangle would
      // run past it); the checker phase carries over, since each piece
      // starts from its own first row.
      // The list starts 16 bytes into the block: 203 rows after its header.
      const int32_t cap = ((int32_t{SPAN_BUF_BYTES} << drv_rd8(DRV_YSHIFT)) - 16 - 4) / 4;
      // With drv_yshift 0 a piece holds 203 rows, so 480 rows go out as 203, 203 and 74.
      for (int32_t done = 0; done < fh; done += cap) {
        const int32_t rows = std::min(cap, fh - done);
        // A span list is the first row, the row count, then the inclusive left and right column of
        // each row.
        fp_wr16(seg, 0, static_cast<uint16_t>(fy + done));
        fp_wr16(seg, 2, static_cast<uint16_t>(rows));
        for (int32_t r = 0; r < rows; ++r) {
          fp_wr16(seg, static_cast<uint16_t>(4 + 4 * r), static_cast<uint16_t>(fx));
          fp_wr16(seg, static_cast<uint16_t>(6 + 4 * r), static_cast<uint16_t>(fx + fw - 1));
        }
        drv_call(27, make_far(seg, 0));
      }
    }
    // The fill already covers the border in the same colour.
    if (fill == draw) return;
  }
  gfx_line(x2, y, x2, y2);
  gfx_line(x, y2, x2, y2);
  gfx_line(x, y, x, y2);
  gfx_line(x, y, x2, y);
}

namespace {

// One Sutherland-Hodgman pass against the two edges lo/hi of one axis
// (0: x, intersections give y; 1: y). The output count, or -1 when it
// would exceed the 20 entries of the arrays.
int clip_pass(uint16_t sx, uint16_t sy, int n, uint16_t dx, uint16_t dy, int axis, int16_t lo, int16_t hi) {
  // The two accessors swap the roles of x and y, so one body serves both axes.
  auto d = [&](int i) { return axis == 0 ? at(sx, i) : at(sy, i); };  // across the edge
  auto a = [&](int i) { return axis == 0 ? at(sy, i) : at(sx, i); };  // along it
  auto cls = [&](int i) { return d(i) < lo ? -1 : d(i) > hi ? 1 : 0; };
  int m = 0;
  bool over = false;
  auto emit = [&](int16_t across, int16_t along) {
    // Points past the 20th are dropped, but the pass goes on and reports the overflow at the end.
    if (m >= POLY_MAX) {
      over = true;
      return;
    }
    put_at(axis == 0 ? dx : dy, m, across);
    put_at(axis == 0 ? dy : dx, m, along);
    ++m;
  };
  // The outside end o moves onto the edge of side s; i is the inside end.
  auto cut = [&](int o, int i, int s) {
    const int16_t e = s < 0 ? lo : hi;
    emit(e, clip_isect(a(o), a(i), e, d(o), d(i)));
  };
  // Starting with the last vertex as predecessor includes the closing edge.
  int prev = n - 1;
  for (int i = 0; i < n; ++i) {
    const int ci = cls(i), cp = cls(prev);
    if (ci == 0) {
      if (cp != 0) cut(prev, i, cp);
      emit(d(i), a(i));
    } else if (cp == 0) {
      cut(i, prev, ci);
    } else if (cp != ci) {
      // Both ends are outside on opposite sides, so the edge crosses the whole strip and leaves
      // two points. From (-10, 0) to (30, 40) with columns 0 to 19 these are (0, 10) and (19, 29).
      cut(prev, i, cp);
      cut(i, prev, ci);
    }
    prev = i;
  }
  return over ? -1 : m;
}

// Clips poly_x/poly_y in place; false when a stage would exceed 20 entries
// (poly_n is then 0).
bool poly_clip() {
  const auto n = static_cast<int16_t>(drv_rd16(DRV_POLY_N));
  if (n < 2) return true;
  // The clip-on flag is not consulted here; gfx_polygon tests it before calling.
  const clip_rect c = clip();
  // The x pass writes to the second pair of arrays and the y pass back to the first. Source and
  // target must differ, because a pass can emit more points than it has read.
  const uint16_t px = arr(DRV_POLY_X), py = arr(DRV_POLY_Y), qx = arr(DRV_POLY_X2), qy = arr(DRV_POLY_Y2);
  const int m = clip_pass(px, py, std::min<int>(n, POLY_MAX), qx, qy, 0, c.x1, c.x2);
  if (m < 0) {
    drv_wr16(DRV_POLY_N, 0);
    return false;
  }
  drv_wr16(DRV_POLY_N, static_cast<uint16_t>(m));
  if (m <= 1) {
    // The y pass is skipped, so the remaining point has to be copied back here.
    for (int i = 0; i < m; ++i) {
      put_at(px, i, at(qx, i));
      put_at(py, i, at(qy, i));
    }
    return true;
  }
  const int k = clip_pass(qx, qy, m, px, py, 1, c.y1, c.y2);
  drv_wr16(DRV_POLY_N, static_cast<uint16_t>(k < 0 ? 0 : k));
  return k >= 0;
}

// Lines with the y coordinates halved under drv_yshift, the clip rows
// halved around them.
template <class F>
void yshifted(F&& draw) {
  // Any non-zero shift halves once. The flag passed to draw tells it to halve its own y values to
  // match the clip rows.
  if (drv_rd8(DRV_YSHIFT) == 0) return draw(false);
  const uint16_t y1 = drv_rd16(DRV_CLIP_Y1), y2 = drv_rd16(DRV_CLIP_Y2);
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1 >> 1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2 >> 1));
  draw(true);
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(drv_rd16(DRV_CLIP_Y1) << 1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(drv_rd16(DRV_CLIP_Y2) << 1));
}

void half_line(int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  yshifted([&](bool half) {
    gfx_line(xa, half ? static_cast<int16_t>(ya >> 1) : ya, xb, half ? static_cast<int16_t>(yb >> 1) : yb);
  });
}

// The rows of the span buffer: x1 at 4 y, x2 at 4 y + 2.
void span_set(uint16_t seg, int32_t y, bool right, int32_t x) {
  // No range check: y has to be a row of the buffer, which gfx_polygon ensures before it traces
  // edges.
  fp_wr16(seg, static_cast<uint16_t>(4 * y + (right ? 2 : 0)), static_cast<uint16_t>(x));
}

// Records one x per row of an edge, for the left or right side of the spans. Where the edge covers
// several pixels of a row, the outermost one counts, so the fill includes the border.
void edge(uint16_t seg, bool right, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  const int32_t dx = std::abs(xa - xb), dy = std::abs(ya - yb);
  if (dx == 0) {
    for (int32_t y = std::min(ya, yb); y <= std::max(ya, yb); ++y) span_set(seg, y, right, xa);
    return;
  }
  if (dy == 0) {
    span_set(seg, ya, right, right ? std::max(xa, xb) : std::min(xa, xb));
    return;
  }
  if (dx == dy) {
    // Starting from the upper end whichever way the edge was passed gives the same pixels in both
    // directions.
    const bool a_up = ya < yb;
    int32_t x = a_up ? xa : xb, y = a_up ? ya : yb;
    const int32_t sx = (a_up ? xb : xa) > x ? 1 : -1;
    for (int32_t i = 0; i <= dy; ++i) span_set(seg, y + i, right, x + i * sx);
    return;
  }
  if (dx < dy) {
    const bool a_left = xa < xb;
    int32_t x = a_left ? xa : xb, y = a_left ? ya : yb;
    const int32_t sy = (a_left ? yb : ya) > y ? 1 : -1;
    // Steep edge: one pixel per row, with e deciding when x steps. From (0, 0) to (2, 4) the rows
    // get x = 0, 1, 1, 2, 2.
    int32_t e = 2 * dx - dy;
    for (int32_t i = 0; i <= dy; ++i) {
      span_set(seg, y, right, x);
      if (e >= 0) {
        ++x;
        e += 2 * dx - 2 * dy;
      } else {
        e += 2 * dx;
      }
      y += sy;
    }
    return;
  }
  // Shallow: from the outer end, the outermost pixel of each row's run.
  const bool a_outer = right ? xa > xb : xa < xb;
  int32_t x = a_outer ? xa : xb, y = a_outer ? ya : yb;
  const int32_t sx = right ? -1 : 1;
  const int32_t sy = (a_outer ? yb : ya) > y ? 1 : -1;
  span_set(seg, y, right, x);
  // Each turn takes one step inward, then more while e is negative, to reach the first pixel of
  // the next row's run. A left edge from (0, 0) to (6, 2) records x = 0, 2, 5.
  int32_t e = 2 * dy - dx;
  for (int32_t r = 1; r <= dy; ++r) {
    if (r > 1) e += 2 * dy - 2 * dx;
    x += sx;
    while (e < 0) {
      x += sx;
      e += 2 * dy;
    }
    y += sy;
    span_set(seg, y, right, x);
  }
}

struct vtx {
  int16_t x, y;
};

}  // namespace

// The result is dropped; a caller sees an overflow only as poly_n = 0.
void gfx_poly_clip() { poly_clip(); }

// Reads n + 1 entries: entry n must repeat vertex 0 to close the outline. The clip rows are halved
// once around the whole loop, not per line.
void poly_outline_lines(uint16_t xs, uint16_t ys, int16_t n) {
  yshifted([&](bool half) {
    for (int i = 0; i < n; ++i) {
      auto ys_at = [&](int k) { return half ? static_cast<int16_t>(at(ys, k) >> 1) : at(ys, k); };
      gfx_line(at(xs, i + 1), ys_at(i + 1), at(xs, i), ys_at(i));
    }
  });
}

void poly_outline_line(uint16_t xs, uint16_t ys) { half_line(at(xs, 1), at(ys, 1), at(xs, 0), at(ys, 0)); }

// Takes data-segment offsets of the x and y arrays. Returns the span buffer's segment when a fill
// was drawn, and 0 otherwise, also when only lines were drawn.
uint16_t gfx_polygon(int16_t n, uint16_t xs, uint16_t ys) {
  ps_wr16(PS_RESULT, 0);
  ps_wr8(PS_SECOND, 0);
  // More vertices than the 20-entry arrays hold draw nothing.
  if (n < 0 || n > POLY_MAX) return 0;
  drv_wr16(DRV_POLY_N, static_cast<uint16_t>(n));
  if (n == 0) return 0;
  const uint16_t px = arr(DRV_POLY_X), py = arr(DRV_POLY_Y);
  for (int i = 0; i < n; ++i) {
    put_at(px, i, at(xs, i));
    put_at(py, i, at(ys, i));
  }
  if (n == 2) {
    poly_outline_line(px, py);
    return 0;
  }
  if (n == 1) return 0;
  const uint8_t fill = drv_rd8(DRV_FILL_COL), draw = drv_rd8(DRV_DRAW_COL);
  // The closing repeat of vertex 0 needs a 21st entry: nothing is drawn.
  if (!drv_rd8(DRV_FILL_ON)) {
    if (n == POLY_MAX) return 0;
    put_at(px, n, at(px, 0));
    put_at(py, n, at(py, 0));
    poly_outline_lines(px, py, n);
    return 0;
  }
  // Clipping overwrites poly_x and poly_y, so the outline needs its own copy. Drawn from the
  // unclipped vertices, it does not run along the clip edges where the fill was cut.
  const uint16_t ox = arr(DRV_POLY_OX), oy = arr(DRV_POLY_OY);
  if (fill != draw) {
    if (n == POLY_MAX) return 0;
    for (int i = 0; i < n; ++i) {
      put_at(ox, i, at(px, i));
      put_at(oy, i, at(py, i));
    }
    put_at(ox, n, at(px, 0));
    put_at(oy, n, at(py, 0));
    ps_wr16(PS_OUTLINE_N, static_cast<uint16_t>(n));
  }
  if (drv_rd8(DRV_CLIP_ON) && !poly_clip()) return 0;
  // Read again, since clipping may have changed the count.
  int pn = static_cast<int16_t>(drv_rd16(DRV_POLY_N));
  if (pn == 2) {
    poly_outline_line(px, py);
    return 0;
  }
  if (pn < 2) return 0;

  // Step 4: duplicates removed, walking from the last vertex to the first.
  const uint16_t kx = arr(DRV_POLY_X2), ky = arr(DRV_POLY_Y2);
  // Starting from vertex 0 also removes a closing repeat: A, B, C, A becomes C, B, A. The kept
  // vertices are in reverse order.
  vtx last{at(px, 0), at(py, 0)};
  int m = 0;
  for (int i = pn - 1; i >= 0; --i) {
    const vtx v{at(px, i), at(py, i)};
    if (v.x == last.x && v.y == last.y) continue;
    put_at(kx, m, v.x);
    put_at(ky, m, v.y);
    ++m;
    last = v;
  }
  ps_wr16(PS_LAST_X, static_cast<uint16_t>(last.x));
  ps_wr16(PS_LAST_Y, static_cast<uint16_t>(last.y));
  if (m < 2) return 0;
  auto V = [&](int k) { return vtx{at(kx, k), at(ky, k)}; };
  int top = 0, bot = 0;
  for (int k = 1; k < m; ++k) {
    const vtx v = V(k), t = V(top), b = V(bot);
    // Ties matter on flat edges: the top is the rightmost vertex of the highest row and the bottom
    // the leftmost of the lowest, so each chain starts at its own side.
    if (v.y < t.y || (v.y == t.y && v.x > t.x)) top = k;
    if (v.y > b.y || (v.y == b.y && v.x <= b.x)) bot = k;
  }
  if (V(top).y == V(bot).y || m == 2) {
    half_line(V(bot).x, V(bot).y, V(top).x, V(top).y);
    return 0;
  }
  drv_wr16(DRV_POLY_N, static_cast<uint16_t>(m));
  const uint16_t seg = drv_rd16(DRV_SPAN_SEG);
  // Rows outside the buffer (0-203), or no buffer at all: nothing is filled.
  if (seg == 0 || V(top).y < 0 || V(bot).y >= SPAN_ROWS) return 0;

  // Turns the vertex order round and moves both indices, so top and bot still name the same
  // vertices.
  auto reverse = [&] {
    for (int i = 0, j = m - 1; i < j; ++i, --j) {
      const vtx a = V(i), b = V(j);
      put_at(kx, i, b.x);
      put_at(ky, i, b.y);
      put_at(kx, j, a.x);
      put_at(ky, j, a.y);
    }
    top = m - 1 - top;
    bot = m - 1 - bot;
  };
  // Step 6: orientation at the top vertex by the slopes of its two edges,
  // as 16.16 values (quotient, then the fraction of the remainder).
  auto slope = [&](int from, int to) -> int64_t {
    const int32_t dx = V(to).x - V(from).x, dy = V(to).y - V(from).y;
    // A level edge has no slope per row; the largest whole value with the sign of dx stands for
    // it.
    if (dy == 0) return (dx < 0 ? -int64_t{0x7FFF} : int64_t{0x7FFF}) * 65536;
    // The remainder has the sign of dx, so its fraction is applied in the same direction: dx = -3,
    // dy = 2 gives -1 and -0.5, that is -98304.
    const int32_t q = dx / dy, r = dx % dy;
    const int64_t frac = static_cast<int64_t>(std::abs(r)) * 65536 / dy;
    return int64_t{q} * 65536 + (r < 0 ? -frac : frac);
  };
  const int64_t ss = slope(top, (top + 1) % m), sp = slope(top, (top + m - 1) % m);
  bool second = false;
  // The chain forward from the top must be the right one, so the successor needs the larger slope.
  if (ss < sp) reverse();
  // Equal slopes do not tell which side is right, so the polygon is drawn in both vertex orders.
  if (ss == sp) {
    second = true;
    ps_wr8(PS_SECOND, 1);
    ps_wr16(PS_LIST_BYTES, static_cast<uint16_t>(2 * m));
  }
  ps_wr8(PS_ROW_STEP, 2);

  for (;;) {
    ps_wr16(PS_TOP, static_cast<uint16_t>(2 * top));
    ps_wr16(PS_BOTTOM, static_cast<uint16_t>(2 * bot));
    const int16_t ty = V(top).y, by = V(bot).y;
    // Step 7: the right chain from the top forward to the first vertex not
    // above the bottom, the left chain from the bottom to the first vertex
    // not below the top.
    int rn = 1, ln = 1;
    // The counts include the starting vertex, so a chain has one edge fewer. In a rectangle each
    // chain is a single vertical edge, and the level top and bottom belong to neither.
    for (int k = top; V(k).y < by && rn <= m; k = (k + 1) % m) ++rn;
    for (int k = bot; V(k).y > ty && ln <= m; k = (k + 1) % m) ++ln;
    ps_wr16(PS_RIGHT_N, static_cast<uint16_t>(rn));
    ps_wr16(PS_LEFT_N, static_cast<uint16_t>(ln));
    // Step 8: right ends, then left ends.
    auto chain = [&](int start, int count, bool right) {
      ps_wr16(PS_SIDE, right ? 2 : 0);
      // Neighbouring edges share a vertex row, where the later edge's x replaces the earlier one.
      for (int e = 0; e < count - 1; ++e) {
        const int a = (start + e) % m, b = (start + e + 1) % m;
        ps_wr16(PS_EDGES_LEFT, static_cast<uint16_t>(count - 1 - e));
        ps_wr16(PS_EDGE, static_cast<uint16_t>(2 * a));
        edge(seg, right, V(a).x, V(a).y, V(b).x, V(b).y);
      }
    };
    chain(top, rn, true);
    chain(bot, ln, false);
    // Step 9: the header in front of the top row, then the fill.
    const auto hseg = static_cast<uint16_t>(seg - 1);
    const auto hoff = static_cast<uint16_t>(4 * ty + 12);
    fp_wr16(hseg, hoff, static_cast<uint16_t>(ty));
    fp_wr16(hseg, static_cast<uint16_t>(hoff + 2), static_cast<uint16_t>(by - ty + 1));
    ps_wr16(PS_RESULT, seg);
    drv_call(27, make_far(hseg, hoff));
    // Step 10: the outline of the unclipped polygon.
    if (fill != draw) poly_outline_lines(ox, oy, static_cast<int16_t>(ps_rd16(PS_OUTLINE_N)));
    if (!second) break;
    second = false;
    ps_wr8(PS_SECOND, 0);
    // The second round uses the opposite order, which exchanges the right and left chains.
    reverse();
  }
  return ps_rd16(PS_RESULT);
}

namespace {

// The initialiser runs for its registrations; the bool only gives it a place in static
// initialisation.
[[maybe_unused]] const bool gfx_prim_codeptrs = [] {
  codeptr_register_shared(F_gfx_get_pixel, codeptr_thunk<gfx_get_pixel>);
  codeptr_register_shared(F_gfx_put_pixel, codeptr_thunk<gfx_put_pixel>);
  codeptr_register_shared(F_gfx_line, codeptr_thunk<gfx_line>);
  codeptr_register_shared(F_gfx_rect, codeptr_thunk<gfx_rect>);
  codeptr_register_shared(F_gfx_poly_clip, codeptr_thunk<gfx_poly_clip>);
  codeptr_register_shared(F_gfx_polygon, codeptr_thunk<gfx_polygon>);
  codeptr_register_shared(F_poly_outline_lines, codeptr_thunk<poly_outline_lines>);
  return true;
}();

}  // namespace
