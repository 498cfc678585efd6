// The VGA driver's spans: the span writer, plain and checkered spans, span
// lists filled or copied between pages, and the textured spans.
#include <algorithm>

#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

namespace {

void vds_put(uint16_t seg, uint16_t rowofs, int32_t px, uint8_t c) {
  vid_wr(vid_addr(seg, int32_t{rowofs} + (px >> 2)), static_cast<int>(px & 3), c);
}

// Planes 0 and 2 take colour a (even x), planes 1 and 3 colour b.
void column(int32_t addr, int from, int to, uint8_t a, uint8_t b) {
  for (int p = from; p <= to; ++p) vid_wr(addr, p, (p & 1) ? b : a);
}

// The lists start with the first row and the row count; pair i follows as x1 at byte 4 + 4i and
// x2, inclusive, at 6 + 4i.
uint16_t list_word(far_ptr list, uint32_t at) {
  return fp_rd16(far_seg(list), static_cast<uint16_t>(far_off(list) + at));
}

}  // namespace

// A count of 0 or less draws nothing (the DOS string writes would run a
// wrapped count through the whole segment).
void drv_span_write(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t a, uint8_t b) {
  if (n <= 0) return;
  // The span is cut into a first column, whole columns and a tail. x = 5, n = 10 writes planes 1
  // to 3 of address 1, all of address 2 and planes 0 to 2 of address 3.
  const int32_t base = int32_t{rowofs} + (x >> 2);
  const int x0 = x & 3;
  const int32_t last = int32_t{x} + n - 1;
  // Both ends share one address, so a single partial column does it; the general path would fill
  // up to plane 3.
  if ((last >> 2) == (x >> 2)) {
    column(vid_addr(seg, base), x0, static_cast<int>(last & 3), a, b);
    return;
  }
  column(vid_addr(seg, base), x0, 3, a, b);
  // The first column counts as full in the division and is taken off again: x0 = 1, n = 10 gives
  // 11 / 4 - 1 = 1.
  const int32_t whole = (x0 + n) / 4 - 1;
  // Only columns inside the window are visited; the others would be dropped.
  if (seg >= VID_SEG_LO && seg <= VID_SEG_HI) {
    const int32_t page = (int32_t{seg} - VID_SEG_LO) * 16 + base;
    // page can be negative for a span starting left of the window; the limits keep page + i within
    // 0 to FFFFh.
    const int32_t from = std::max<int32_t>(1, -page), to = std::min<int32_t>(whole, 0xFFFF - page);
    for (int32_t i = from; i <= to; ++i) column(page + i, 0, 3, a, b);
  }
  const int tail = static_cast<int>((int32_t{x} + n) & 3);
  // A tail of 0 means the span ended on a column boundary and the whole columns have covered it.
  if (tail) column(vid_addr(seg, base + whole + 1), 0, tail - 1, a, b);
}

void drv_hspan(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t colour, uint8_t colour2, uint16_t row) {
  if (n <= 0) return;
  // A second colour of 0 means a plain span here. drv_hspan_dither has no such test and checkers
  // with colour 0.
  if (colour2 == 0) return drv_span_write(seg, rowofs, x, n, colour, colour);
  drv_hspan_dither(seg, rowofs, x, n, colour, colour2, row);
}

void drv_hspan_dither(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t colour, uint8_t colour2,
                      uint16_t row) {
  // Swapping the colours on alternate rows turns the column stripes into a checkerboard: x = 0
  // gets colour2 on row 0 and colour on row 1.
  if (row & 1)
    drv_span_write(seg, rowofs, x, n, colour, colour2);
  else
    drv_span_write(seg, rowofs, x, n, colour2, colour);
}

namespace {

uint32_t hspan_entry(const uint16_t* a, unsigned n, bool dither) {
  // Fewer than six words would leave arguments unset, so nothing is drawn. The words for x and the
  // count are turned back into signed values below: FFFFh is x = -1.
  if (n < 6) return 0;
  const uint16_t row = n >= 7 ? a[6] : 0;
  const auto x = static_cast<int16_t>(a[2]);
  const auto cnt = static_cast<int16_t>(a[3]);
  const auto c = static_cast<uint8_t>(a[4]);
  const auto c2 = static_cast<uint8_t>(a[5]);
  if (dither)
    drv_hspan_dither(a[0], a[1], x, cnt, c, c2, row);
  else
    drv_hspan(a[0], a[1], x, cnt, c, c2, row);
  return 0;
}

}  // namespace

uint32_t drv_hspan_entry(const uint16_t* a, unsigned n) { return hspan_entry(a, n, false); }
uint32_t drv_hspan_dither_entry(const uint16_t* a, unsigned n) { return hspan_entry(a, n, true); }

void drv_poly_spans(far_ptr list) {
  const auto first = static_cast<int16_t>(list_word(list, 0));
  auto count = static_cast<int16_t>(list_word(list, 2));
  const uint8_t fill = drv_rd8(DRV_FILL_COL);
  const uint8_t fill2 = drv_rd8(DRV_FILL_COL2);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  // The checker hangs on the first pair's x1, not on the screen. If the first row is even its
  // leftmost pixel gets fill: row 10 and x1 = 5 give phase 1, which puts fill on odd x.
  int phase = (first + static_cast<int16_t>(list_word(list, 4))) & 1;
  uint32_t i = 0;
  // The count is tested after the body, so a count of 0 or less still handles the first pair.
  do {
    const auto x1 = static_cast<int16_t>(list_word(list, 4 + 4 * i));
    const auto x2 = static_cast<int16_t>(list_word(list, 6 + 4 * i));
    // x2 below x1 marks an empty row; the row and the phase still advance, which keeps the pattern
    // in step.
    if (x2 >= x1) {
      const uint16_t rowofs = drv_row(int32_t{first} + static_cast<int32_t>(i));
      const auto n = static_cast<int16_t>(x2 - x1 + 1);
      if (fill2 == 0)
        drv_span_write(page, rowofs, x1, n, fill, fill);
      else if (phase == 0)
        drv_span_write(page, rowofs, x1, n, fill, fill2);
      else
        drv_span_write(page, rowofs, x1, n, fill2, fill);
    }
    phase ^= 1;
    ++i;
    --count;
  } while (count > 0);
}

void drv_span_copy(far_ptr list) {
  const auto first = static_cast<int16_t>(list_word(list, 0));
  const uint16_t count = list_word(list, 2);
  const uint16_t rd = drv_rd16(DRV_PAGE_READ);
  const uint16_t wr = drv_rd16(DRV_PAGE_WRITE);
  // The displacement left by drv_span_copy_ofs, read back as signed. It is added to the source
  // address alone and stays in force until it is set again.
  const auto d = static_cast<int16_t>(fp_rd16(drv_image_seg(), IMG_SPAN_DISP));
  const int32_t row0 = drv_row(first);
  // Unlike the fill above, a count of 0 copies nothing.
  for (uint32_t i = 0; i < count; ++i) {
    const auto x1 = static_cast<int16_t>(list_word(list, 4 + 4 * i));
    const auto x2 = static_cast<int16_t>(list_word(list, 6 + 4 * i));
    const int32_t row = row0 + VID_ROW_BYTES * static_cast<int32_t>(i);
    const int32_t c1 = x1 >> 2, c2 = x2 >> 2;
    auto copy = [&](int32_t c, int from, int to) {
      vid_latch(vid_addr(wr, row + c), vid_addr(rd, row + c + d), from, to);
    };
    if (c1 == c2) {
      copy(c1, x1 & 3, x2 & 3);
    } else if (x2 > x1) {
      // Partial columns at both ends, whole ones between: x1 = 6, x2 = 13 copies planes 2 and 3 of
      // column 1, all of column 2, and planes 0 and 1 of column 3.
      copy(c1, x1 & 3, 3);
      for (int32_t c = c1 + 1; c < c2; ++c) copy(c, 0, 3);
      copy(c2, 0, x2 & 3);
    }
  }
}

void drv_span_copy_ofs(int16_t x, int16_t y) {
  // Counted in addresses, so x is rounded down to a multiple of 4: x = -8, y = 2 gives -2 + 160 =
  // 158.
  fp_wr16(drv_image_seg(), IMG_SPAN_DISP, static_cast<uint16_t>((x >> 2) + VID_ROW_BYTES * y));
}

void drv_span_tex(uint16_t frame, uint16_t b, uint16_t offsets, int16_t x, int16_t n, uint16_t seg, uint16_t rowofs) {
  int32_t cnt = n, px = x, skip = 0;
  // Cuts off what lies left of the screen and skips as many offsets: x = -3, n = 10 draws 7 pixels
  // from x = 0, starting with offset entry 3. The right edge is up to the caller.
  if (px < 0) {
    cnt += px;
    if (cnt <= 0) return;
    skip = -px;
    px = 0;
  }
  if (cnt <= 0) return;
  const uint16_t pseg = ds_rd16(static_cast<uint16_t>(frame + BMF_SEG));
  const uint16_t poff = ds_rd16(static_cast<uint16_t>(frame + BMF_OFF));
  for (int32_t i = 0; i < cnt; ++i) {
    const uint16_t o = ds_rd16(static_cast<uint16_t>(offsets + 2 * (i + skip)));
    // Each column has its own offset word, added to the row base b and the start of the frame's
    // pixels, with the sum wrapping at 16 bits.
    const uint8_t v = src_rd8(pseg, static_cast<uint16_t>(b + poff + o));
    if (v) vds_put(seg, rowofs, px + i, v);
  }
}

namespace {

// Like drv_span_tex but without the cut at the left edge. The translation table is read from the
// texture's own segment, so both must lie in it.
void span_cols(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr tex, uint16_t offsets, bool xlat) {
  const uint16_t ts = far_seg(tex);
  const uint16_t map = drv_rd16(DRV_XLAT_TAB);
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t o = ds_rd16(static_cast<uint16_t>(offsets + 2 * i));
    const uint8_t v = src_rd8(ts, static_cast<uint16_t>(far_off(tex) + o));
    // Transparency is decided before the translation: a texel of 0 is skipped, while one that
    // translates to 0 is drawn as 0.
    if (v) vds_put(seg, rowofs, x + i, xlat ? src_rd8(ts, static_cast<uint16_t>(map + v)) : v);
  }
}

}  // namespace

void drv_span_cols(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr tex, uint16_t offsets) {
  span_cols(seg, rowofs, x, n, tex, offsets, false);
}

void drv_cols_xlat(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr tex, uint16_t offsets) {
  span_cols(seg, rowofs, x, n, tex, offsets, true);
}

// Copies every pixel, 0 included. With mirror set, x is the right end and the source runs
// leftwards: x = 10, n = 3 fills 10, 9, 8.
void drv_row_copy(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr src, uint16_t mirror) {
  // Plane by plane: every pixel of one plane, then the next.
  for (int p = 0; p < 4; ++p)
    for (int32_t j = 0; j < n; ++j) {
      const int32_t px = mirror ? int32_t{x} - j : int32_t{x} + j;
      if ((px & 3) != p) continue;
      vds_put(seg, rowofs, px, src_rd8(far_seg(src), static_cast<uint16_t>(far_off(src) + j)));
    }
}
