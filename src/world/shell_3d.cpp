// The mission shell's flat bitmap items, shadow colour, bitmap words and
// curve drawers.
#include "world/shell_3d.h"

#include "core/wrap.h"
#include "dos/error_exits.h"
#include "enhanced/enh_viewer.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/vga_drv.h"
#include "world/bm_shape.h"
#include "world/fixed_math.h"
#include "world/r3d_capture.h"
#include "world/r3d_state.h"
#include "world/shell_3d_test.h"
#include "world/sprite_draw.h"

// Draws the mission shell's rotated, scaled bitmap items and its curves. A bitmap item goes from
// its record and the renderer's centre to the graphics table, its size and hotspot adjusted by the
// divisor word that bm_stub sets to 1. curve4_draw cuts a closed curve into four arcs for
// bezier2_draw, which steps along each and sends its lines through shell_3d_seam.
shell_3d_seams shell_3d_real_seams() { return {gfx_line}; }
shell_3d_seams shell_3d_seam = shell_3d_real_seams();

void bm_draw_item_flat(uint32_t item) {
  auto field = [&](uint16_t k) { return make_far(far_seg(item), static_cast<uint16_t>(far_off(item) + k)); };
  const int8_t number = s8(far_rd8(field(BMI_FRAME)));
  // The number is signed and can count back from the base: base 100 and number -2 give bitmap 98.
  const uint16_t frame = bitmap_global(add16(static_cast<int16_t>(ds_rd16(LM_SPRITE_BASE)), number));
  if (frame == 0) assert_fail(make_far(cur_dgroup, LM_BM_ASSERT_NAME), LM_BM_ASSERT_LINE, 0);
  auto scale = [&](uint16_t k) {
    const auto v = static_cast<int16_t>(far_rd16(field(k)));
    return v == 0 ? BM_SCALE_ONE : v;
  };
  // Factors are in 1/1024: a width of 40 with factor 512 gives 20, and with factor 0 stays 40.
  const int16_t w = mul_shr10(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W))), scale(BMI_WFACTOR));
  const int16_t h = mul_shr10(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H))), scale(BMI_HFACTOR));
  if (w == 0 || h == 0) return;
  drv_wr8(DRV_CLIP_ON, 1);
  const uint32_t st = r3d_state();
  const int16_t x = add16(s8(far_rd8(field(BMI_DX))), static_cast<int16_t>(lin_rd16(st + R3D_CENTRE_X)));
  const int16_t y = add16(s8(far_rd8(field(BMI_DY))), static_cast<int16_t>(lin_rd16(st + R3D_CENTRE_Y)));
  // The hotspot pair of the item's own bitmap number, divided by the scale
  // divisor (a divisor of 0 gives 0 through the division guard).
  const int16_t c = static_cast<int16_t>(ds_rd16(LM_BM_SCALE_DIV));
  const far_ptr pair = ds_rd32(LM_HOTSPOTS);
  // Indexed without the sprite base: number 5 reads bytes 10 and 11.
  const auto at = static_cast<uint16_t>(far_off(pair) + 2 * number);
  const int16_t hx = idiv16(s8(fp_rd8(far_seg(pair), at)), c);
  const int16_t hy = idiv16(s8(fp_rd8(far_seg(pair), static_cast<uint16_t>(at + 1))), c);
  // With c = 2, a width of 20 and a hotspot of 8 go out as 40 and 4.
  r3d_gfx.sprite_rotated_ind(frame, x, y, static_cast<int16_t>(far_rd16(field(BMI_ANGLE))), mul16(w, c), mul16(h, c),
                             hx, hy);
}

void shadow_set_colour(uint8_t colour) { ds_wr8(LM_SHADOW_COLOUR, colour); }
void bm_set_cap(int16_t cap) { ds_wr16(LM_BM_CAP, static_cast<uint16_t>(cap)); }
void bm_reset_cap() { ds_wr16(LM_BM_CAP, static_cast<uint16_t>(LM_BM_CAP_DEFAULT)); }
void bm_stub() { ds_wr16(LM_BM_SCALE_DIV, 1); }

void bezier2_draw(int16_t n, int16_t x0, int16_t x1, int16_t x2, int16_t y0, int16_t y1, int16_t y2) {
  // Only the low four bits of n count, so 16 acts as 0. Up to n = 8, x0 N^2 fits 32 bits for any
  // x0.
  const unsigned shift = static_cast<unsigned>(n) & 15;
  const int32_t big_n = int32_t{1} << shift;
  const unsigned out_shift = 2 * shift;
  // Scaled coordinates X(i) = x0 (N - i)^2 + 2 x1 i (N - i) + x2 i^2 with
  // their first and second differences, all in 32 bits.
  int32_t sx = mul32(int32_t{x0}, big_n * big_n), sy = mul32(int32_t{y0}, big_n * big_n);
  // ax is half the second difference. With n = 1 and x = 0, 8, 0, ax is -16 and dx starts at 16;
  // sx runs 16, 0, which shifted by 2 gives the points 4 and 0.
  const int32_t ax = add32(sub32(x0, 2 * int32_t{x1}), x2), ay = add32(sub32(y0, 2 * int32_t{y1}), y2);
  int32_t dx = add32(mul32(2 * big_n, sub32(x1, x0)), ax), dy = add32(mul32(2 * big_n, sub32(y1, y0)), ay);
  int16_t px = x0, py = y0;
  for (int32_t i = 0; i < big_n; ++i) {
    sx = add32(sx, dx);
    sy = add32(sy, dy);
    dx = add32(dx, 2 * ax);
    dy = add32(dy, 2 * ay);
    const auto qx = static_cast<int16_t>(sar32(sx, out_shift)), qy = static_cast<int16_t>(sar32(sy, out_shift));
    if (qx != px || qy != py) shell_3d_seam.line(px, py, qx, qy);
    px = qx;
    py = qy;
  }
}

void curve4_draw(uint16_t xs, uint16_t ys) {
  auto at = [](uint16_t base, int i) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(base + 2 * i))); };
  auto mid = [](int16_t a, int16_t b) { return add16(a, sar16(sub16(b, a), 1)); };
  int16_t mx[4], my[4];  // the midpoint of edge (i - 1, i)
  for (int i = 0; i < 4; ++i) {
    // (i + 3) % 4 is the point before i, so edge 0 joins points 3 and 0. Two arcs share each
    // midpoint, so their ends meet.
    mx[i] = mid(at(xs, (i + 3) % 4), at(xs, i));
    my[i] = mid(at(ys, (i + 3) % 4), at(ys, i));
  }
  // Arc i runs from the midpoint before control point i to the one after.
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    bezier2_draw(3, mx[i], at(xs, i), mx[j], my[i], at(ys, i), my[j]);
  }
}

void shell_viewer_begin() { enh_viewer_begin(); }
void shell_viewer_end() { enh_viewer_end(); }
