// The VQT drawing decoder.
#include "gfx/vqt.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/res_screen.h"
#include "dos/vqt_unpack.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/vga_drv.h"

namespace {

// Gives the near address of a data-segment variable from its index, so the decoder's state lives
// in the running program's data segment and not in C++ variables.
uint16_t vqt_var(int index) { return layout_var(index); }
int16_t vqt_vi16(int index) { return static_cast<int16_t>(ds_rd16(vqt_var(index))); }

// Calls the routine a far code pointer variable names (nothing for null).
template <class... A>
uint32_t via(int index, A... args) {
  // The arguments are pushed into a as 16-bit words, and k, the number pushed, goes along with the
  // call. The array has two words for each argument plus one, so it has a valid size even with no
  // arguments.
  const codeptr_fn fn = vid_lookup(ds_rd32(vqt_var(index)));
  if (!fn) return 0;
  uint16_t a[sizeof...(A) * 2 + 1] = {};
  unsigned k = 0;
  (codeptr_detail::push(a, k, args), ...);
  return fn(a, k);
}

uint16_t bits(int16_t n) { return static_cast<uint16_t>(via(G_vqt_bits_fn, n)); }

// The pixel step of the flipped-leaf walkers.
void fill_px(int16_t x, int16_t y) {
  // The colour is read before the transparency test: a skipped pixel still uses up its bits, and
  // without that every later read would be out of step. vqt_leaf chooses the source routine and
  // sets the width in vqt_nbits before a walker runs.
  const auto colour = static_cast<uint8_t>(via(G_vqt_src_fn, vqt_vi16(G_vqt_nbits)));
  if (colour == 0 && ds_rd8(vqt_var(G_vqt_draw_zero)) == 0) return;
  via(G_vqt_putpix, x, y, uint16_t{colour});
}

}  // namespace

void vqt_draw(uint16_t frame, int16_t x, int16_t y, uint16_t flags) {
  // Saved up front because the walk can change all three: solid leaves write both colours, and a
  // frame not wholly inside the clip rectangle turns clipping on. The early return below comes
  // before any of them is touched.
  const uint8_t clip_on = drv_rd8(DRV_CLIP_ON), draw = drv_rd8(DRV_DRAW_COL), fill = drv_rd8(DRV_FILL_COL);
  const far_ptr data = huge_norm(make_far(ds_rd16(static_cast<uint16_t>(frame + BMF_SEG)),
                                          ds_rd16(static_cast<uint16_t>(frame + BMF_OFF))));
  const uint16_t rec = vqt_begin(data);
  if (rec == 0) return;
  ds_wr16(vqt_var(G_vqt_ctx), rec);
  const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
  const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  // The sums are made in 32 bits so that a large one can't wrap and pass as inside: x = 32760 with
  // w = 20 gives 32780, not -32756.
  const bool inside = x >= drv_rdi16(DRV_CLIP_X1) && y >= drv_rdi16(DRV_CLIP_Y1) &&
                      int32_t{x} + w <= drv_rdi16(DRV_CLIP_X2) && int32_t{y} + h <= drv_rdi16(DRV_CLIP_Y2);
  // A frame wholly inside takes entry 22 of the driver's jump table (4 bytes an entry); any other
  // goes through gfx_put_pixel with clipping on. This pointer serves single-pixel leaves and the
  // flipped walkers; the unflipped loops of vqt_leaf call gfx_put_pixel directly.
  if (inside) {
    ds_wr32(vqt_var(G_vqt_putpix), ds_rd32(static_cast<uint16_t>(vqt_var(G_drv_jump_table) + 4 * 22)));
  } else {
    ds_wr32(vqt_var(G_vqt_putpix), codeptr_far_shared(F_gfx_put_pixel));
    drv_wr8(DRV_CLIP_ON, 1);
  }
  ds_wr8(vqt_var(G_vqt_draw_zero), 0);
  ds_wr16(vqt_var(G_vqt_flip), flags);
  vqt_root(x, y, w, h);
  vqt_end();
  drv_wr8(DRV_CLIP_ON, clip_on);
  drv_wr8(DRV_DRAW_COL, draw);
  drv_wr8(DRV_FILL_COL, fill);
}

void vqt_root(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Example: flags = 2 gives hf = 1 and vf = 0, so the walker is vqt_fill_h. With flags = 0 the
  // walker stays null, which vqt_leaf takes to mean that the frame isn't flipped.
  const uint16_t flags = ds_rd16(vqt_var(G_vqt_flip));
  const uint16_t hf = (flags >> 1) & 1, vf = flags & 1;
  ds_wr16(vqt_var(G_vqt_hflip), hf);
  ds_wr16(vqt_var(G_vqt_vflip), vf);
  far_ptr walker = 0;
  if (hf && vf)
    walker = codeptr_far_shared(F_vqt_fill_hv);
  else if (hf)
    walker = codeptr_far_shared(F_vqt_fill_h);
  else if (vf)
    walker = codeptr_far_shared(F_vqt_fill_v);
  ds_wr32(vqt_var(G_vqt_fill_fn), walker);
  const uint8_t fill_on = drv_rd8(DRV_FILL_ON);
  // Solid leaves are drawn as rectangles, so fill mode is on for the whole walk and then put back
  // as it was.
  drv_wr8(DRV_FILL_ON, 1);
  if (w != 0 && h != 0) vqt_node(x, y, w, h);
  drv_wr8(DRV_FILL_ON, fill_on);
}

// Splits the rectangle into quarters and reads one 4-bit mask for them: a set bit splits that
// quarter again, a clear bit makes it a leaf. The whole mask comes before the data of the first
// quarter, so the reads must stay in this order.
void vqt_node(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Halving alone doesn't end the recursion: the bottom right quarter of a 1 x 1 node is 1 x 1
  // again. So the nest is asked at every level.
  const vqt_nest nest;
  // A node of a zero width or height reads nothing here; the unpacking
  // decoder reads its 4 bits unless both are 0.
  if (nest.stop() || w == 0 || h == 0) return;
  const uint16_t b = bits(4);
  const bool hf = ds_rd16(vqt_var(G_vqt_hflip)) != 0, vf = ds_rd16(vqt_var(G_vqt_vflip)) != 0;
  const auto uw = static_cast<uint16_t>(w), uh = static_cast<uint16_t>(h);
  // The odd column goes to the right half and the odd row to the bottom: w = 5 gives wl = 2 and wr
  // = 3. Flipped at x = 10, the coded left half covers columns 13 to 14 and the right half 10 to
  // 12, so they meet without a gap.
  const auto wl = static_cast<int16_t>(uw >> 1), wr = static_cast<int16_t>((uw + 1u) >> 1);
  const auto ht = static_cast<int16_t>(uh >> 1), hb = static_cast<int16_t>((uh + 1u) >> 1);
  // Coded left (top) halves go right (down) under a flip, by the width
  // (height) of the other half.
  const auto xl = static_cast<int16_t>(hf ? x + wr : x), xr = static_cast<int16_t>(hf ? x : x + wl);
  const auto yt = static_cast<int16_t>(vf ? y + hb : y), yb = static_cast<int16_t>(vf ? y : y + ht);
  const int16_t qx[4] = {xl, xr, xl, xr}, qy[4] = {yt, yt, yb, yb};
  const int16_t qw[4] = {wl, wr, wl, wr}, qh[4] = {ht, ht, hb, hb};
  for (int q = 0; q < 4; ++q) {
    // The highest bit belongs to the first quarter: binary 1010 splits top left and bottom left
    // and makes leaves of the other two.
    if (b & (8 >> q))
      vqt_node(qx[q], qy[q], qw[q], qh[q]);
    else
      vqt_leaf(qx[q], qy[q], qw[q], qh[q]);
  }
}

void vqt_leaf(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (vqt_stopped() || w == 0 || h == 0) return;
  const uint32_t n = uint32_t{static_cast<uint16_t>(w)} * static_cast<uint16_t>(h);
  // A single pixel has no colour count in the stream, just its 8-bit colour.
  if (n == 1) {
    const auto colour = static_cast<uint8_t>(bits(8));
    if (colour != 0 || ds_rd8(vqt_var(G_vqt_draw_zero)) != 0) via(G_vqt_putpix, x, y, uint16_t{colour});
    return;
  }
  // t is one less than the number of colours: 0 means a solid leaf, and t + 1 table entries follow
  // for a palette leaf. The width of this field depends on the pixel count n.
  const uint16_t t = bits(static_cast<int16_t>(vqt_count_bits(n)));
  const auto g = static_cast<int16_t>(vqt_bitlen(t));
  ds_wr16(vqt_var(G_vqt_nbits), static_cast<uint16_t>(g));
  const bool flipped = ds_rd32(vqt_var(G_vqt_fill_fn)) != 0;
  const auto x1 = static_cast<int16_t>(x + w), y1 = static_cast<int16_t>(y + h);
  if (t == 0) {
    const auto colour = static_cast<uint8_t>(bits(8));
    drv_wr8(DRV_FILL_COL, colour);
    drv_wr8(DRV_DRAW_COL, colour);
    // A solid leaf of colour 0 has used up its bits but draws nothing.
    if (colour != 0) via(G_vqt_rect_fn, x, y, w, h);
    return;
  }
  const int32_t cols = static_cast<uint16_t>(w), rows = static_cast<uint16_t>(h);
  if (vqt_is_palette(n, t)) {
    const uint16_t saved = dg_sp;
    // The table sits on the data-segment stack because vqt_tab_read finds it by the near address
    // in vqt_tab. The stack pointer may go back only after the last pixel is read.
    const uint16_t tab = stk_alloc(VQT_TAB_BYTES);
    ds_wr16(vqt_var(G_vqt_tab), tab);
    // An index past the t + 1 colours reads colour 0 (transparent), as in
    // the unpacking decoder, rather than what the stack held before.
    for (uint16_t i = 0; i < VQT_TAB_BYTES; ++i) ds_wr8(static_cast<uint16_t>(tab + i), 0);
    for (uint16_t i = 0; i <= t; ++i) ds_wr8(static_cast<uint16_t>(tab + i), static_cast<uint8_t>(bits(8)));
    if (flipped) {
      ds_wr32(vqt_var(G_vqt_src_fn), codeptr_far_shared(F_vqt_tab_read));
      via(G_vqt_fill_fn, x, y, x1, y1);
    } else {
      // Pixels are coded column by column, so the column must be the outer loop. The flipped
      // walkers keep this nesting and only reverse directions.
      for (int32_t c = 0; c < cols; ++c)
        for (int32_t r = 0; r < rows; ++r) {
          const uint8_t colour = ds_rd8(static_cast<uint16_t>(tab + (bits(g) & 0xFF)));
          if (colour != 0) gfx_put_pixel(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r), colour);
        }
    }
    dg_sp = saved;
    return;
  }
  if (flipped) {
    // Raw pixels use the bit reader itself as the source, so the index width stored above has to
    // be replaced by 8.
    ds_wr16(vqt_var(G_vqt_nbits), 8);
    ds_wr32(vqt_var(G_vqt_src_fn), ds_rd32(vqt_var(G_vqt_bits_fn)));
    via(G_vqt_fill_fn, x, y, x1, y1);
    return;
  }
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      const auto colour = static_cast<uint8_t>(bits(8));
      if (colour != 0) gfx_put_pixel(static_cast<int16_t>(x + c), static_cast<int16_t>(y + r), colour);
    }
}

uint16_t vqt_tab_read(int16_t n) {
  const uint16_t i = bits(n);
  return ds_rd8(static_cast<uint16_t>(ds_rd16(vqt_var(G_vqt_tab)) + i));
}

void vqt_fill_h(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // The 32-bit counter can step to x0 - 1 and end the loop even when x0 is -32768. With x0 = 10
  // and x1 = 13 the columns are 12, 11, 10.
  for (int32_t x = int32_t{x1} - 1; x >= x0; --x)
    for (int32_t y = y0; y < y1; ++y) fill_px(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void vqt_fill_v(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  for (int32_t x = x0; x < x1; ++x)
    for (int32_t y = int32_t{y1} - 1; y >= y0; --y) fill_px(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void vqt_fill_hv(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  for (int32_t x = int32_t{x1} - 1; x >= x0; --x)
    for (int32_t y = int32_t{y1} - 1; y >= y0; --y) fill_px(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

namespace {

// The routines the decoder's far code pointers name. gfx_sprite_scn (224)
// and gfx_sprite_rotated (220) register with the sprite routines.
[[maybe_unused]] const bool vqt_codeptrs = [] {
  // Runs during static initialisation; the bool exists only to give the lambda something to
  // initialise. Routines stored as far pointers in the data segment are found again by via through
  // this registration.
  codeptr_register_shared(F_vqt_bits, codeptr_thunk<vqt_bits>);
  codeptr_register_shared(F_vqt_tab_read, codeptr_thunk<vqt_tab_read>);
  codeptr_register_shared(F_vqt_fill_h, codeptr_thunk<vqt_fill_h>);
  codeptr_register_shared(F_vqt_fill_hv, codeptr_thunk<vqt_fill_hv>);
  codeptr_register_shared(F_vqt_fill_v, codeptr_thunk<vqt_fill_v>);
  codeptr_register_shared(F_gfx_put_pixel, codeptr_thunk<gfx_put_pixel>);
  codeptr_register_shared(F_gfx_rect, codeptr_thunk<gfx_rect>);
  return true;
}();

// The screen loader resets the EGA registers through this (the loaders sit
// beneath the graphics library).
[[maybe_unused]] const bool vqt_devices = [] {
  scr_ega_restore = gfx_ega_restore;
  return true;
}();

}  // namespace
