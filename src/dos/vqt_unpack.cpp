// The VQT bit reader, the decoder's claim and the unpacking decoder.
#include "dos/vqt_unpack.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"

namespace {

int g_depth = 0;
bool g_stop = false;

uint16_t ctx() { return ds_rd16(layout_var(G_vqt_ctx)); }

// A byte of the coded data; the video window is no memory here, so data
// that runs into it reads as 0.
uint8_t data_rd8(uint16_t seg, uint16_t off) {
  const uint32_t lin = seg_lin(seg, off);
  if (lin >= VGA_WINDOW_LO && lin <= VGA_WINDOW_HI) return 0;
  return lin_rd8(lin);
}

// A far code pointer of the driver's jump table, looked up once for each
// value it takes.
struct slot_fn {
  far_ptr p = 0;
  int prog = -1;
  uint32_t gen = 0;
  codeptr_fn fn = nullptr;
};
codeptr_fn jump_fn(slot_fn& memo, int n) {
  const far_ptr p = ds_rd32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n));
  const int prog = prog_current_id();
  if (memo.fn == nullptr || memo.p != p || memo.prog != prog || memo.gen != codeptr_abs_generation()) {
    memo.fn = codeptr_lookup(p);
    memo.p = p;
    memo.prog = prog;
    memo.gen = codeptr_abs_generation();
  }
  if (!memo.fn) host_fatal("graphics driver slot %d is empty", n);
  return memo.fn;
}

slot_fn g_slot22, g_slot10;

void put22(int32_t x, int32_t y, uint8_t c) {
  const uint16_t a[3] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), c};
  jump_fn(g_slot22, 22)(a, 3);
}

// The leaf's header: the colour count minus one (t) for a leaf of more
// than one pixel.
uint16_t leaf_count(uint32_t n) { return vqt_bits(static_cast<int16_t>(vqt_count_bits(n))); }

// Reads the pixels of a palette or raw leaf column by column and hands
// each to put (column, row, colour).
template <class Put>
void leaf_pixels(int32_t w, int32_t h, uint16_t t, Put put) {
  const auto n = static_cast<uint32_t>(w * h);
  if (vqt_is_palette(n, t)) {
    uint8_t tab[256] = {};
    for (uint32_t i = 0; i <= t; ++i) tab[i] = static_cast<uint8_t>(vqt_bits(8));
    const auto g = static_cast<int16_t>(vqt_bitlen(t));
    for (int32_t c = 0; c < w; ++c)
      for (int32_t r = 0; r < h; ++r) put(c, r, tab[vqt_bits(g) & 0xFF]);
  } else {
    for (int32_t c = 0; c < w; ++c)
      for (int32_t r = 0; r < h; ++r) put(c, r, static_cast<uint8_t>(vqt_bits(8)));
  }
}

// The quadrants of a node in stream order: top-left, top-right,
// bottom-left, bottom-right. The unpacking decoder reads a node's 4 bits
// whenever its width or its height is nonzero (the drawing decoder reads
// nothing for a node of a zero width or height): the quadrants of such a
// node are zero-sized too and draw nothing, but the bits they read are
// the stream's. A chain of such nodes is ended by the depth bound.
template <class Node, class Leaf>
void node_quadrants(int16_t x, int16_t y, int16_t w, int16_t h, Node node, Leaf leaf) {
  const vqt_nest nest;
  if (nest.stop() || (w == 0 && h == 0)) return;
  const uint16_t bits = vqt_bits(4);
  const auto uw = static_cast<uint16_t>(w), uh = static_cast<uint16_t>(h);
  const auto wl = static_cast<int16_t>(uw >> 1), wr = static_cast<int16_t>((uw + 1u) >> 1);
  const auto ht = static_cast<int16_t>(uh >> 1), hb = static_cast<int16_t>((uh + 1u) >> 1);
  const auto xr = static_cast<int16_t>(x + wl), yb = static_cast<int16_t>(y + ht);
  const int16_t qx[4] = {x, xr, x, xr}, qy[4] = {y, y, yb, yb};
  const int16_t qw[4] = {wl, wr, wl, wr}, qh[4] = {ht, ht, hb, hb};
  for (int q = 0; q < 4; ++q) {
    if (bits & (8 >> q))
      node(qx[q], qy[q], qw[q], qh[q]);
    else
      leaf(qx[q], qy[q], qw[q], qh[q]);
  }
}

}  // namespace

vqt_nest::vqt_nest() {
  if (g_depth++ == 0) g_stop = false;
  if (g_depth > VQT_MAX_DEPTH) g_stop = true;
}
vqt_nest::~vqt_nest() { --g_depth; }
bool vqt_nest::stop() const { return g_stop; }
bool vqt_stopped() { return g_stop; }

uint16_t vqt_begin(far_ptr data) {
  const uint16_t busy = layout_var(G_vqt_busy);
  if (ds_rd16(busy) != 0) return 0;
  ds_wr16(busy, 1);
  const uint16_t rec = layout_var(G_vqt_ctx0);
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), 0);
  ds_wr32(static_cast<uint16_t>(rec + VQT_DATA), data);
  return rec;
}

void vqt_end() { ds_wr16(layout_var(G_vqt_busy), 0); }

uint16_t vqt_bits(int16_t n) {
  const uint16_t rec = ctx();
  const auto pos = ds_rd32(static_cast<uint16_t>(rec + VQT_BITPOS));
  ds_wr32(static_cast<uint16_t>(rec + VQT_BITPOS), pos + static_cast<uint32_t>(n));
  if (n < 1 || n > 8) return 0;
  const far_ptr data = ds_rd32(static_cast<uint16_t>(rec + VQT_DATA));
  const auto off = static_cast<uint16_t>(far_off(data) + (pos >> 3));
  const uint16_t word =
      static_cast<uint16_t>(data_rd8(far_seg(data), off) | data_rd8(far_seg(data), static_cast<uint16_t>(off + 1)) << 8);
  return static_cast<uint16_t>((word >> (pos & 7)) & ((1u << n) - 1));
}

void vqt_mem_node(int16_t x, int16_t y, int16_t w, int16_t h) { node_quadrants(x, y, w, h, vqt_mem_node, vqt_mem_leaf); }

void vqt_mem_leaf(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (g_stop || w == 0 || h == 0) return;
  const uint16_t rec = ctx();
  const uint16_t seg = ds_rd16(static_cast<uint16_t>(rec + VQT_DST_SEG));
  const uint16_t off = ds_rd16(static_cast<uint16_t>(rec + VQT_DST_OFF));
  auto put = [&](int32_t c, int32_t r, uint8_t colour) {
    const uint16_t row = ds_rd16(static_cast<uint16_t>(rec + VQT_ROW_OFS + 2 * (y + r)));
    fp_wr8(seg, static_cast<uint16_t>(off + x + c + row), colour);
  };
  const uint32_t n = static_cast<uint32_t>(static_cast<uint16_t>(w)) * static_cast<uint16_t>(h);
  if (n == 1) return put(0, 0, static_cast<uint8_t>(vqt_bits(8)));
  const uint16_t t = leaf_count(n);
  if (t == 0) {
    const auto colour = static_cast<uint8_t>(vqt_bits(8));
    for (int32_t r = 0; r < static_cast<uint16_t>(h); ++r)
      for (int32_t c = 0; c < static_cast<uint16_t>(w); ++c) put(c, r, colour);
    return;
  }
  leaf_pixels(static_cast<uint16_t>(w), static_cast<uint16_t>(h), t, put);
}

void vqt_scr_node(int16_t x, int16_t y, int16_t w, int16_t h) { node_quadrants(x, y, w, h, vqt_scr_node, vqt_scr_leaf); }

void vqt_scr_leaf(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (g_stop || w == 0 || h == 0) return;
  auto put = [&](int32_t c, int32_t r, uint8_t colour) { put22(x + c, y + r, colour); };
  const uint32_t n = static_cast<uint32_t>(static_cast<uint16_t>(w)) * static_cast<uint16_t>(h);
  if (n == 1) return put(0, 0, static_cast<uint8_t>(vqt_bits(8)));
  const uint16_t t = leaf_count(n);
  if (t == 0) {
    const auto colour = static_cast<uint8_t>(vqt_bits(8));
    const uint16_t page = ds_rd16(layout_var(G_drv_page_write));
    auto rowofs = ds_rd16(static_cast<uint16_t>(layout_var(G_drv_row_ofs) + 2 * y));
    const codeptr_fn span = jump_fn(g_slot10, 10);
    for (int32_t r = 0; r < static_cast<uint16_t>(h); ++r) {
      // The sixth word 0: one colour, no dither.
      const uint16_t a[6] = {page, rowofs, static_cast<uint16_t>(x), static_cast<uint16_t>(w), colour, 0};
      span(a, 6);
      rowofs = static_cast<uint16_t>(rowofs + 80);
    }
    return;
  }
  leaf_pixels(static_cast<uint16_t>(w), static_cast<uint16_t>(h), t, put);
}

bool vqt_mem_frame(uint16_t rec, far_ptr pixels, uint16_t w, uint16_t h) {
  const uint32_t size = uint32_t{w} * h;
  if (h > VQT_MEM_ROWS || far_off(pixels) + size > 0x10000) return false;
  ds_wr16(static_cast<uint16_t>(rec + VQT_DST_OFF), far_off(pixels));
  ds_wr16(static_cast<uint16_t>(rec + VQT_DST_SEG), far_seg(pixels));
  for (uint16_t q = 1; q <= 3; ++q) {
    const far_ptr at = make_far(far_seg(pixels), static_cast<uint16_t>(far_off(pixels) + q * (size / 4)));
    ds_wr16(static_cast<uint16_t>(rec + VQT_QUARTERS + 4 * (q - 1)), far_off(at));
    ds_wr16(static_cast<uint16_t>(rec + VQT_QUARTERS + 4 * (q - 1) + 2), far_seg(at));
  }
  for (uint16_t r = 0; r < h; ++r) ds_wr16(static_cast<uint16_t>(rec + VQT_ROW_OFS + 2 * r), static_cast<uint16_t>(r * w));
  ds_wr16(layout_var(G_vqt_ctx), rec);
  vqt_mem_node(0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h));
  return true;
}

void far_copy(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i)
    fp_wr8(far_seg(dst), static_cast<uint16_t>(far_off(dst) + i),
           fp_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + i)));
}
