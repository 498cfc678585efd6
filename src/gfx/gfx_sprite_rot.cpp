// The bitmap library's rotated sprites (gfx_sprite_rotated, rot_rect_setup,
// rot_edge_dda) and quadrilaterals (gfx_bitmap_quad): both map the frame's
// texels onto screen rows with the library's DDA and draw every row with
// the textured span of driver slot 36, which skips colour 0.
#include <algorithm>
#include <array>

#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/vga_drv.h"

namespace {

constexpr int SLOT_TEX_SPAN = 36;

uint16_t gsr_hdr(uint16_t frame, uint16_t field) { return ds_rd16(static_cast<uint16_t>(frame + field)); }

struct quad_pts {
  std::array<int16_t, 4> x, y;
};

// The texel coordinates of the four corners, for a frame of w x h.
struct texel {
  int32_t u, v;
};
std::array<texel, 4> corner_texels(int16_t w, int16_t h) {
  const int32_t u1 = int32_t{w} - 1, v1 = int32_t{h} - 1;
  return {texel{0, 0}, texel{u1, 0}, texel{u1, v1}, texel{0, v1}};
}

// A 2.14 product shifted back (arithmetic shift of the 32-bit product).
int16_t mul14(int32_t a, int16_t f) { return s16(static_cast<uint32_t>((a * f) >> 14)); }

// Steps 1-3 of the rotated sprite; false when w or h is 0. The set-up
// routine's corner 3 is corner 0 plus the corner-1-to-2 offset, the
// drawing routine's corner 2 minus the corner-0-to-1 offset (the same
// point).
bool rot_corners(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px, int16_t py,
                 bool setup_form, quad_pts& c) {
  if (w == 0 || h == 0) return false;
  const int32_t W = w < 0 ? -int32_t{w} : w;
  const int32_t H = h < 0 ? -int32_t{h} : h;
  const auto ang = static_cast<uint16_t>(angle);
  const int16_t cs = vid_cos(ang), sn = vid_sin(ang);
  const auto width = static_cast<int16_t>(gsr_hdr(frame, BMF_W));
  const auto height = static_cast<int16_t>(gsr_hdr(frame, BMF_H));
  const int16_t pxs = px != 0 ? scaled_size(px, s16(static_cast<uint32_t>(W)), width) : 0;
  const int16_t pys = py != 0 ? scaled_size(py, s16(static_cast<uint32_t>(H)), height) : 0;
  c.x[0] = add16(sub16(x, mul14(pxs, cs)), mul14(pys, sn));
  c.y[0] = sub16(sub16(y, mul14(pxs, sn)), mul14(pys, cs));
  const int16_t dx1 = mul14(W, cs), dy1 = mul14(W, sn);
  const int16_t dx2 = s16(static_cast<uint32_t>((-(H * sn)) >> 14)), dy2 = mul14(H, cs);
  c.x[1] = add16(c.x[0], dx1);
  c.y[1] = add16(c.y[0], dy1);
  c.x[2] = add16(c.x[1], dx2);
  c.y[2] = add16(c.y[1], dy2);
  if (setup_form) {
    c.x[3] = add16(c.x[0], dx2);
    c.y[3] = add16(c.y[0], dy2);
  } else {
    c.x[3] = sub16(c.x[2], dx1);
    c.y[3] = sub16(c.y[2], dy1);
  }
  return true;
}

// Step 4: the top corner.
int top_corner(const quad_pts& c, int16_t angle) {
  const int16_t y0 = std::min<int16_t>(c.y[0], 32000);
  int t;
  if (c.y[3] < std::min({y0, c.y[1], c.y[2]}))
    t = 3;
  else if (c.y[2] < std::min(y0, c.y[1]))
    t = 2;
  else if (c.y[1] < y0)
    t = 1;
  else
    t = static_cast<uint16_t>(angle) > 0x3FFF ? 3 : 0;
  if (angle >= 0 && c.y[3] == c.y[2]) t = (t + 1) & 3;
  return t;
}

// p + (q - p) x num / den in 16.16, den 0 giving p (the division guard).
int32_t lerp16(int32_t p, int32_t q, int32_t num, int32_t den) {
  const int64_t d = int64_t{q - p} * 65536 * num;
  const int64_t f = den == 0 ? div_unreachable("IDIV by zero") : d / den;
  return s32(static_cast<uint64_t>(int64_t{p} * 65536 + f));
}

// The 16.16 step of a template or span from a to b over n points.
int32_t step_over(int32_t from16, int32_t to16, int32_t n) {
  if (n <= 1) return 0;
  return s32(static_cast<uint64_t>((int64_t{to16} - from16) / (n - 1)));
}

}  // namespace

void rot_edge_dda(int16_t xa, int16_t ya, int16_t xb, int16_t yb, int16_t top) {
  const int32_t n = int32_t{yb} - ya;
  if (n <= 0) return;
  const uint16_t rows = layout_var(G_scale_rows);
  const int32_t scr_h = drv_rdi16(DRV_SCR_H);
  const int16_t x2 = drv_rdi16(DRV_CLIP_X2);
  gfx_dda d = dda_from_to(xa, xb, n);
  for (int32_t r = ya; r < yb; ++r) {
    const int32_t at = 1 + r - top;
    if (r >= 0 && r < scr_h && r >= top && at < SCALE_ROWS)
      ds_wr16(static_cast<uint16_t>(rows + 2 * at), static_cast<uint16_t>(std::min(d.value, x2)));
    dda_step(d);
  }
}

void rot_rect_setup(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px, int16_t py,
                    uint16_t out) {
  quad_pts c{};
  if (!rot_corners(frame, x, y, angle, w, h, px, py, true, c)) return;
  for (uint16_t i = 0; i < 4; ++i) {
    ds_wr16(static_cast<uint16_t>(KV_ROT_RECT_X + 2 * i), static_cast<uint16_t>(c.x[i]));
    ds_wr16(static_cast<uint16_t>(KV_ROT_RECT_Y + 2 * i), static_cast<uint16_t>(c.y[i]));
  }
  const int t = top_corner(c, angle);
  ds_wr16(out, static_cast<uint16_t>(c.x[(t + 3) & 3]));
  ds_wr16(static_cast<uint16_t>(out + 2), static_cast<uint16_t>(c.y[t]));
  ds_wr16(static_cast<uint16_t>(out + 4), static_cast<uint16_t>(c.x[(t + 1) & 3]));
  ds_wr16(static_cast<uint16_t>(out + 6), static_cast<uint16_t>(c.y[(t + 2) & 3]));
}

void gfx_sprite_rotated(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                        int16_t py) {
  quad_pts c{};
  if (!rot_corners(frame, x, y, angle, w, h, px, py, false, c)) return;
  for (uint16_t i = 0; i < 4; ++i) {
    ds_wr16(static_cast<uint16_t>(layout_var(G_rot_cx) + 2 * i), static_cast<uint16_t>(c.x[i]));
    ds_wr16(static_cast<uint16_t>(layout_var(G_rot_cy) + 2 * i), static_cast<uint16_t>(c.y[i]));
  }
  const int t = top_corner(c, angle);
  const int l = (t + 3) & 3, r = (t + 1) & 3, b = (t + 2) & 3;
  ds_wr16(layout_var(G_rot_iT), static_cast<uint16_t>(2 * t));
  ds_wr16(layout_var(G_rot_iL), static_cast<uint16_t>(2 * r));
  ds_wr16(layout_var(G_rot_iB), static_cast<uint16_t>(2 * b));
  ds_wr16(layout_var(G_rot_iR), static_cast<uint16_t>(2 * l));

  // Step 5: the left boundary (top corner, corner T + 3, corner T + 2).
  const uint16_t rows = layout_var(G_scale_rows);
  const int16_t top = std::max<int16_t>(c.y[t], 0);
  ds_wr16(rows, static_cast<uint16_t>(top));
  rot_edge_dda(c.x[t], c.y[t], c.x[l], c.y[l], top);
  rot_edge_dda(c.x[l], c.y[l], c.x[b], c.y[b], top);

  // Step 6: the template along the reference row, the row of the higher
  // side corner, from the left boundary to the right one.
  const auto width = static_cast<int16_t>(gsr_hdr(frame, BMF_W));
  const auto height = static_cast<int16_t>(gsr_hdr(frame, BMF_H));
  const std::array<texel, 4> tc = corner_texels(width, height);
  int32_t o = 0;
  texel from{}, to{};  // 16.16 texel coordinates at the reference row's ends
  if (c.y[l] <= c.y[r]) {
    const int32_t num = int32_t{c.y[l]} - c.y[t], den = int32_t{c.y[r]} - c.y[t];
    const int32_t px_end = lerp16(c.x[t], c.x[r], num, den) >> 16;
    o = px_end - c.x[l];
    from = {tc[l].u * 65536, tc[l].v * 65536};
    to = {lerp16(tc[t].u, tc[r].u, num, den), lerp16(tc[t].v, tc[r].v, num, den)};
  } else {
    const int32_t num = int32_t{c.y[r]} - c.y[t], den = int32_t{c.y[l]} - c.y[t];
    const int32_t px_start = lerp16(c.x[t], c.x[l], num, den) >> 16;
    o = c.x[r] - px_start;
    from = {lerp16(tc[t].u, tc[l].u, num, den), lerp16(tc[t].v, tc[l].v, num, den)};
    to = {tc[r].u * 65536, tc[r].v * 65536};
  }
  if (o <= 0) return;
  const int32_t du = step_over(from.u, to.u, o), dv = step_over(from.v, to.v, o);
  const int32_t entries = std::min<int32_t>(o, SCALE_COLS);

  const uint16_t saved_sp = dg_sp;
  const uint16_t len_u = stk_alloc(2 * ROT_LEN_ENTRIES);
  const uint16_t len_v = stk_alloc(2 * ROT_LEN_ENTRIES);
  const uint16_t row_tab = stk_alloc(2 * ROW_TAB_ROWS);
  for (int32_t k = 0; k < ROW_TAB_ROWS; ++k)
    ds_wr16(static_cast<uint16_t>(row_tab + 2 * k), static_cast<uint16_t>(k * width));
  for (int32_t k = 0; k < ROT_LEN_ENTRIES; ++k) {
    ds_wr16(static_cast<uint16_t>(len_u + 2 * k), static_cast<uint16_t>(entries));
    ds_wr16(static_cast<uint16_t>(len_v + 2 * k), static_cast<uint16_t>(entries));
  }
  // Entry l of scale_cols: the texel offset of pixel l from the row's first
  // texel; the length tables: for each distance k along either coordinate,
  // the first pixel that lies k texels on.
  const uint16_t cols = layout_var(G_scale_cols);
  gfx_dda su = dda_make(0, du), sv = dda_make(0, dv);
  int32_t reach_u = 0, reach_v = 0;
  auto reach = [](uint16_t tab, int32_t& reached, int32_t now, int32_t pixel) {
    const int32_t mag = std::min<int32_t>(now < 0 ? -now : now, ROT_LEN_ENTRIES - 1);
    for (; reached < mag; ++reached) ds_wr16(static_cast<uint16_t>(tab + 2 * (reached + 1)), static_cast<uint16_t>(pixel));
  };
  for (int32_t p = 0; p < entries; ++p) {
    reach(len_u, reach_u, su.value, p);
    reach(len_v, reach_v, sv.value, p);
    ds_wr16(static_cast<uint16_t>(cols + 2 * p), static_cast<uint16_t>(su.value + sv.value * width));
    dda_step(su);
    dda_step(sv);
  }
  ds_wr16(len_u, 0);
  ds_wr16(len_v, 0);

  // Step 7: the rows, top down, the start texel stepped along the edge of
  // the left boundary that the row starts on (T to T + 3, then T + 3 to
  // T + 2).
  const int32_t cy1 = std::max<int32_t>(drv_rdi16(DRV_CLIP_Y1), 0);
  const int32_t cy2 = std::min<int32_t>(drv_rdi16(DRV_CLIP_Y2), int32_t{drv_rdi16(DRV_SCR_H)} - 1);
  const int32_t cx1 = drv_rdi16(DRV_CLIP_X1), cx2 = drv_rdi16(DRV_CLIP_X2);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  auto length = [&](uint16_t tab, int32_t step, int32_t at, int32_t extent) -> int32_t {
    if (step == 0) return entries;
    const int32_t room = step > 0 ? extent - at : at + 1;
    if (room < 0 || room >= ROT_LEN_ENTRIES) return 0;
    return ds_rd16(static_cast<uint16_t>(tab + 2 * room));
  };
  const int edge_from[2] = {t, l}, edge_to[2] = {l, b};
  for (int e = 0; e < 2; ++e) {
    const int a = edge_from[e], z = edge_to[e];
    const int32_t n = int32_t{c.y[z]} - c.y[a];
    if (n <= 0) continue;
    gfx_dda eu = dda_from_to(static_cast<int16_t>(tc[a].u), static_cast<int16_t>(tc[z].u), n - 1);
    gfx_dda ev = dda_from_to(static_cast<int16_t>(tc[a].v), static_cast<int16_t>(tc[z].v), n - 1);
    for (int32_t row = c.y[a]; row < c.y[z]; ++row, dda_step(eu), dda_step(ev)) {
      const int32_t at = 1 + row - top;
      if (row < cy1 || row > cy2 || row < top || at >= SCALE_ROWS) continue;
      int32_t xl = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rows + 2 * at)));
      const int32_t u0 = std::clamp<int32_t>(eu.value, 0, std::max(width - 1, 0));
      const int32_t v0 = std::clamp<int32_t>(ev.value, 0, std::max(height - 1, 0));
      int32_t len = std::min(length(len_u, du, u0, width), length(len_v, dv, v0, height));
      len = std::min(len, cx2 - xl + 1);
      int32_t skip = 0;
      if (xl < cx1) {
        skip = cx1 - xl;
        xl = cx1;
        len -= skip;
      }
      if (len <= 0) continue;
      const uint16_t first = static_cast<uint16_t>(u0 + ds_rd16(static_cast<uint16_t>(row_tab + 2 * (v0 % ROW_TAB_ROWS))));
      drv_call(SLOT_TEX_SPAN, frame, first, static_cast<uint16_t>(cols + 2 * skip), static_cast<int16_t>(xl),
               static_cast<int16_t>(len), page, drv_row(row));
    }
  }
  dg_sp = saved_sp;
  gfx_ega_restore();
}

// ---- Quadrilaterals -----------------------------------------------------------------

namespace {

int16_t cap_y(int16_t y) { return std::clamp(y, QUAD_Y_MIN, QUAD_Y_MAX); }

// dx / dy in 16 bits: a quotient that does not fit is halved until it does
// (0 for a negative dividend); a zero divisor goes through the guard.
int16_t quad_slope(int32_t dx, int32_t dy) {
  if (dy == 0) return static_cast<int16_t>(div_unreachable("DIV overflow with bit 31 set"));
  for (;;) {
    const int32_t q = dx / dy;
    if (q >= INT16_MIN && q <= INT16_MAX) return static_cast<int16_t>(q);
    if (dx < 0) return 0;
    dx /= 2;
  }
}

// One boundary chain of the quadrilateral: the edge from corner `from` to
// `to`, with x, u and v stepped per row.
struct quad_chain {
  int dir = 1;
  int from = 0, to = 0;
  gfx_dda x{}, u{}, v{};
};

void chain_edge(quad_chain& ch, const quad_pts& q, const std::array<texel, 4>& tc, int32_t row) {
  const int a = ch.from, z = ch.to;
  const int32_t n = int32_t{q.y[z]} - q.y[a] + 1;
  ch.x = dda_from_to(q.x[a], q.x[z], n - 1);
  ch.u = dda_from_to(static_cast<int16_t>(tc[a].u), static_cast<int16_t>(tc[z].u), n - 1);
  ch.v = dda_from_to(static_cast<int16_t>(tc[a].v), static_cast<int16_t>(tc[z].v), n - 1);
  for (int32_t k = q.y[a]; k < row; ++k) {
    dda_step(ch.x);
    dda_step(ch.u);
    dda_step(ch.v);
  }
}

// Moves the chain to the edge that row lies on (the bottom corner's edge
// last).
void chain_at(quad_chain& ch, const quad_pts& q, const std::array<texel, 4>& tc, int bottom, int32_t row) {
  bool moved = false;
  while (ch.to != bottom && q.y[ch.to] <= row) {
    ch.from = ch.to;
    ch.to = (ch.to + ch.dir) & 3;
    moved = true;
  }
  if (moved) chain_edge(ch, q, tc, row);
}

}  // namespace

void gfx_bitmap_quad(uint16_t frame, uint16_t xs, uint16_t ys) {
  quad_pts q{};
  for (uint16_t i = 0; i < 4; ++i) {
    q.x[i] = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(xs + 2 * i)));
    q.y[i] = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ys + 2 * i)));
  }
  int top = 0, bottom = 0;
  for (int i = 0; i < 4; ++i) {
    if (cap_y(q.y[i]) <= cap_y(q.y[top])) top = i;
    if (cap_y(q.y[i]) > cap_y(q.y[bottom])) bottom = i;
  }
  const auto width = static_cast<int16_t>(gsr_hdr(frame, BMF_W));
  const auto height = static_cast<int16_t>(gsr_hdr(frame, BMF_H));
  const std::array<texel, 4> tc = corner_texels(width, height);

  // The chain through corner top + 1 is the left one when its first edge
  // leans further left (equal slopes: when its far end lies further left).
  const int na = (top + 1) & 3, nb = (top + 3) & 3;
  const int16_t sa = quad_slope(int32_t{q.x[na]} - q.x[top], int32_t{q.y[na]} - q.y[top]);
  const int16_t sb = quad_slope(int32_t{q.x[nb]} - q.x[top], int32_t{q.y[nb]} - q.y[top]);
  const bool plus_left = sa != sb ? sa < sb : q.x[na] < q.x[nb];
  quad_chain left, right;
  left.dir = plus_left ? 1 : -1;
  right.dir = -left.dir;
  const int32_t y_top = q.y[top], y_bottom = q.y[bottom];
  for (quad_chain* ch : {&left, &right}) {
    ch->from = top;
    ch->to = (top + ch->dir) & 3;
    chain_edge(*ch, q, tc, y_top);
    chain_at(*ch, q, tc, bottom, y_top);
  }

  const uint16_t saved_sp = dg_sp;
  const uint16_t block = stk_alloc(2 * SCALE_COLS);
  const uint16_t row_tab = stk_alloc(2 * ROW_TAB_ROWS);
  for (int32_t k = 0; k < ROW_TAB_ROWS; ++k)
    ds_wr16(static_cast<uint16_t>(row_tab + 2 * k), static_cast<uint16_t>(k * width));
  const int32_t cy1 = drv_rdi16(DRV_CLIP_Y1), cy2 = drv_rdi16(DRV_CLIP_Y2);
  const int32_t cx1 = drv_rdi16(DRV_CLIP_X1), cx2 = drv_rdi16(DRV_CLIP_X2);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);

  for (int32_t row = y_top; row <= y_bottom; ++row) {
    chain_at(left, q, tc, bottom, row);
    chain_at(right, q, tc, bottom, row);
    if (row >= cy1 && row <= cy2) {
      const int32_t xl = left.x.value, xr = right.x.value;
      const int32_t count = xr - xl + 1;
      const int32_t skip = std::max<int32_t>(0, cx1 - xl);
      const int32_t end = std::min({count, cx2 - xl + 1, int32_t{SCALE_COLS}});
      if (count > 0 && end > skip) {
        gfx_dda su = dda_from_to(left.u.value, right.u.value, count - 1);
        gfx_dda sv = dda_from_to(left.v.value, right.v.value, count - 1);
        for (int32_t i = 0; i < end; ++i, dda_step(su), dda_step(sv)) {
          if (i < skip) continue;
          const int32_t v = ((sv.value % ROW_TAB_ROWS) + ROW_TAB_ROWS) % ROW_TAB_ROWS;
          const auto off = static_cast<uint16_t>(su.value + ds_rd16(static_cast<uint16_t>(row_tab + 2 * v)));
          ds_wr16(static_cast<uint16_t>(block + 2 * i), off);
        }
        drv_call(SLOT_TEX_SPAN, frame, uint16_t{0}, static_cast<uint16_t>(block + 2 * skip),
                 static_cast<int16_t>(xl + skip), static_cast<int16_t>(end - skip), page, drv_row(row));
      }
    }
    for (quad_chain* ch : {&left, &right}) {
      dda_step(ch->x);
      dda_step(ch->u);
      dda_step(ch->v);
    }
  }
  dg_sp = saved_sp;
  gfx_ega_restore();
}
