// The VGA driver's bitmap-frame blitter, rectangle copies and saves, the
// 4-bit pixel routines of the bitmap and screen loaders, the 8-pixel glyph
// of the text fast path and the off-screen cache.
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"

namespace {

// Linear addresses of DOS memory outside mem or in the VGA window are
// neither read (0) nor written.
bool lin_ok(uint32_t a) { return a < MEM_SIZE && (a < VGA_WINDOW_LO || a > VGA_WINDOW_HI); }
// Works on 32-bit linear addresses, so a block longer than 64 KiB is walked straight through;
// src_rd8 instead wraps its offset at 16 bits.
uint8_t lin_get(uint32_t a) { return lin_ok(a) ? mem[a] : 0; }
void lin_put(uint32_t a, uint8_t v) {
  if (lin_ok(a)) mem[a] = v;
}

// px may be negative: the shift rounds down and px & 3 stays in 0..3, so px = -1 is plane 3 of the
// byte before the row, the last pixel of the row above. Nothing here clips to the row.
void put(uint16_t seg, int32_t rowofs, int32_t px, uint8_t c) {
  vid_wr(vid_addr(seg, rowofs + (px >> 2)), static_cast<int>(px & 3), c);
}
uint8_t get(uint16_t seg, int32_t rowofs, int32_t px) {
  return vid_rd(vid_addr(seg, rowofs + (px >> 2)), static_cast<int>(px & 3));
}

// A snapshot of the record in the data segment. drv_cache_upload relies on that: it rewrites the
// record and goes on reading pixels through the old seg and off held here.
struct frame_hdr {
  uint16_t seg, off;
  int16_t type, w, h;
};
frame_hdr frame_at(uint16_t f) {
  auto w = [f](uint16_t o) { return ds_rd16(static_cast<uint16_t>(f + o)); };
  return {w(BMF_SEG), w(BMF_OFF), static_cast<int16_t>(w(BMF_TYPE)), static_cast<int16_t>(w(BMF_W)),
          static_cast<int16_t>(w(BMF_H))};
}

// The blitter: frames as whole 4-pixel columns, clipped right, bottom, top,
// left, drawn plane by plane.
void blit(uint16_t frame, int32_t x, int32_t y, uint16_t flags, bool opaque) {
  const frame_hdr f = frame_at(frame);
  const int32_t w = f.w, h = f.h;
  // W is both the number of columns drawn and the source stride: w = 18 gives wq = 4 and W = 16.
  const int32_t wq = w / 4;
  const int32_t W = wq * 4;
  if (W <= 0 || h <= 0) return;
  const bool hf = !opaque && (flags & SPRITE_HFLIP);
  const bool vf = !opaque && (flags & SPRITE_VFLIP);
  // s is the source index of the pixel that lands top left. For a 16 x 10 frame it is 0 plain, 15
  // mirrored, 144 upside down and 159 with both flips.
  int32_t s = 0;
  if (hf) s = w - 1;
  if (vf) s += h * W - w;
  int32_t cols = W, rows = h;
  if (drv_rd8(DRV_CLIP_ON)) {
    const int32_t x1 = drv_rdi16(DRV_CLIP_X1), x2 = drv_rdi16(DRV_CLIP_X2);
    const int32_t y1 = drv_rdi16(DRV_CLIP_Y1), y2 = drv_rdi16(DRV_CLIP_Y2);
    if (x + W - 1 > x2) {
      // e columns hang over the right edge: x = 310, W = 16 and x2 = 319 give e = 6 and leave 10
      // columns. s stays, since the left column is unchanged.
      const int32_t e = x + W - 1 - x2;
      if (e / 4 >= wq) return;
      cols -= e;
    }
    if (y + h - 1 > y2) {
      rows = y2 - y + 1;
      if (rows <= 0) return;
    }
    if (y < y1) {
      // Skipping k rows at the top moves the source start too, backwards when the frame is drawn
      // upside down: k = 3 with W = 16 moves s by 48 or -48. rows already has the bottom cut taken
      // off.
      const int32_t k = y1 - y;
      if (k >= rows) return;
      rows -= k;
      s += vf ? -k * W : k * W;
      y = y1;
    }
    if (x < x1) {
      const int32_t d = x1 - x;
      if (d / 4 >= wq) return;
      cols -= d;
      s += hf ? -d : d;
      x = x1;
    }
    // Each side was tested against the full width alone. With an empty window (x1 > x2) the two
    // cuts add up to W or more, and this test catches it.
    if (cols <= 0) return;
  }
  const int32_t dc = hf ? -1 : 1;
  const int32_t dr = vf ? -W : W;
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  for (int p = 0; p < 4; ++p) {
    // Solves (x + j) & 3 == p for the smallest j: x = 5 and p = 0 give 3, and pixel 8 is indeed in
    // plane 0.
    const int32_t j0 = (p - (x & 3)) & 3;  // first column of plane p
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t rowofs = drv_row(y + r);
      for (int32_t j = j0; j < cols; j += 4) {
        const int32_t idx = s + r * dr + j * dc;
        const uint8_t v = src_rd8(f.seg, static_cast<uint16_t>(f.off + idx));
        // Source value 0 is transparent unless the frame is drawn opaque.
        if (v || opaque) put(page, rowofs, x + j, v);
      }
    }
  }
}

// The frames of a set: its zero-terminated array of near pointers.
template <class F>
void each_frame(uint16_t set, F&& fn) {
  for (uint16_t i = 0;; ++i) {
    const uint16_t f = ds_rd16(static_cast<uint16_t>(set + 2 * i));
    // The index limit ends an array without a terminator before 2 * i wraps round the 64 KiB
    // segment.
    if (f == 0 || i == 0x7FFF) return;
    fn(f);
  }
}

// Unpacks two pixels per source byte, high nibble first, so two bytes fill one address across the
// four planes. column counts addresses of 4 pixels, while width is in pixels: 320 means 80
// addresses and 160 source bytes a row.
void nibbles(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows, bool or_hi) {
  if (rows <= 0) return;
  const far_ptr s = huge_norm(src);
  const int32_t cols = width / 4;
  const int32_t row_bytes = width / 2;
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t rowofs = drv_row(y + r);
    for (int32_t i = 0; i < cols; ++i) {
      const auto at = static_cast<uint16_t>(far_off(s) + r * row_bytes + 2 * i);
      const uint8_t b0 = src_rd8(far_seg(s), at);
      const uint8_t b1 = src_rd8(far_seg(s), static_cast<uint16_t>(at + 1));
      const int32_t a = vid_addr(page, rowofs + column + i);
      const uint8_t v[4] = {static_cast<uint8_t>(b0 >> 4), static_cast<uint8_t>(b0 & 0x0F),
                            static_cast<uint8_t>(b1 >> 4), static_cast<uint8_t>(b1 & 0x0F)};
      // Bytes 12h 34h give planes 0 to 3 the values 1, 2, 3, 4. With or_hi they become 10h, 20h,
      // 30h, 40h and are merged into what is there, so the low nibbles have to be put first; the
      // plain put replaces the whole byte.
      for (int p = 0; p < 4; ++p)
        vid_wr(a, p, or_hi ? static_cast<uint8_t>(vid_rd(a, p) | v[p] << 4) : v[p]);
    }
  }
}

}  // namespace

// These three obey the clip window when DRV_CLIP_ON is set; the rectangle, nibble, glyph and cache
// routines below do not look at it.
void drv_sprite(uint16_t frame, int16_t x, int16_t y) { blit(frame, x, y, 0, false); }
void drv_sprite_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags) { blit(frame, x, y, flags, false); }
void drv_sprite_opaque(uint16_t frame, int16_t x, int16_t y) { blit(frame, x, y, 0, true); }

void drv_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Counts the 4-pixel columns the rectangle touches, and they are copied whole: x = 6, w = 4
  // gives 2, so pixels 4 to 11 are copied, not just 6 to 9.
  const int32_t c = ((x & 3) + int32_t{w} + 3) / 4;
  if (c <= 0 || h <= 0) return;
  const uint16_t rd = drv_rd16(DRV_PAGE_READ), wr = drv_rd16(DRV_PAGE_WRITE);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t at = drv_row(y + r) + (x >> 2);
    for (int32_t k = 0; k < c; ++k) vid_latch(vid_addr(wr, at + k), vid_addr(rd, at + k));
  }
}

// Saves one byte per pixel, row after row with no header, so drv_put_rect needs the same w and h
// to restore the picture.
void drv_get_rect(far_ptr dst, int16_t x, int16_t y, int16_t w, int16_t h) {
  if (w <= 0 || h <= 0) return;
  const uint16_t rd = drv_rd16(DRV_PAGE_READ);
  const uint32_t base = far_lin(dst);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t rowofs = drv_row(y + r);
    for (int32_t i = 0; i < w; ++i)
      lin_put(base + static_cast<uint32_t>(r * w + i), get(rd, rowofs, x + i));
  }
}

// The 16-bit product.
uint16_t drv_rect_size(int16_t w, int16_t h) {
  // Wraps at 65536: 320 x 200 gives 64000, but 320 x 205 gives 64. Negative sizes count as large
  // unsigned ones.
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(w)) * static_cast<uint16_t>(h));
}

// Value 0 is written like any other colour; there is no transparency here.
void drv_put_rect(far_ptr src, int16_t x, int16_t y, int16_t w, int16_t h) {
  if (w <= 0 || h <= 0) return;
  const uint16_t wr = drv_rd16(DRV_PAGE_WRITE);
  const uint32_t base = far_lin(src);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t rowofs = drv_row(y + r);
    for (int32_t i = 0; i < w; ++i) put(wr, rowofs, x + i, lin_get(base + static_cast<uint32_t>(r * w + i)));
  }
}

uint32_t drv_bm_size(uint16_t set, uint16_t word) {
  uint32_t sum = 0;
  each_frame(set, [&](uint16_t f) {
    const frame_hdr h = frame_at(f);
    sum += uint32_t{static_cast<uint16_t>(h.w)} * static_cast<uint16_t>(h.h);
  });
  ds_wr16(word, 0);
  return sum;
}

// On entry the block starts with count packed bytes of two pixels each; on return it holds 2 *
// count bytes, one per pixel, and each frame record points at its share. The block must have room
// for the doubled size.
void drv_bm_layout(uint16_t set, far_ptr block, uint16_t count) {
  const uint32_t base = far_lin(block);
  uint32_t sum = 0;
  each_frame(set, [&](uint16_t f) {
    const uint32_t lin = base + sum;
    // Frames lie back to back, so each gets a segment for its own start: linear 2345Ah becomes
    // 2345h:000Ah.
    ds_wr16(static_cast<uint16_t>(f + BMF_SEG), static_cast<uint16_t>(lin >> 4));
    ds_wr16(static_cast<uint16_t>(f + BMF_OFF), static_cast<uint16_t>(lin & 15));
    const frame_hdr h = frame_at(f);
    sum += uint32_t{static_cast<uint16_t>(h.w)} * static_cast<uint16_t>(h.h);
  });
  // Runs from the end because the unpacking is in place. Byte k goes to 2k and 2k + 1, so going
  // down leaves the packed bytes below k intact; going up, byte 0 would overwrite byte 1 before it
  // was read.
  for (uint32_t k = count; k-- > 0;) {
    const uint8_t b = lin_get(base + k);
    lin_put(base + 2 * k, static_cast<uint8_t>(b >> 4));
    lin_put(base + 2 * k + 1, static_cast<uint8_t>(b & 0x0F));
  }
}

// Adds the upper four bits to pixels that drv_bm_layout has left with only the lower four. Source
// byte A7h turns the pair 03h, 05h into A3h, 75h.
void drv_bm_merge_hi(far_ptr src, far_ptr pixels, uint16_t count) {
  const uint32_t s = far_lin(src), p = far_lin(pixels);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t b = lin_get(s + k);
    lin_put(p + 2 * k, static_cast<uint8_t>(lin_get(p + 2 * k) | (b & 0xF0)));
    lin_put(p + 2 * k + 1, static_cast<uint8_t>(lin_get(p + 2 * k + 1) | static_cast<uint8_t>(b << 4)));
  }
}

void drv_nib_put(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows) {
  nibbles(src, column, y, width, rows, false);
}
void drv_nib_or_hi(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows) {
  nibbles(src, column, y, width, rows, true);
}

void drv_glyph1(int16_t y, int16_t x, int16_t rows, far_ptr glyph) {
  if (rows <= 0) return;
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  const uint8_t fg = drv_rd8(DRV_TEXT_FG), bg = drv_rd8(DRV_TEXT_BG);
  // With flags of 0 the clear bits are painted in the background colour; otherwise they leave the
  // page as it is.
  const bool box = drv_rd8(DRV_TEXT_FLAGS) == 0;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t rowofs = drv_row(y + r);
    const uint8_t g = src_rd8(far_seg(glyph), static_cast<uint16_t>(far_off(glyph) + r));
    for (int i = 0; i < 8; ++i) {
      if (g & (0x80 >> i))
        put(page, rowofs, x + i, fg);
      else if (box)
        put(page, rowofs, x + i, bg);
    }
  }
}

// Only the allocation mark goes back. Frames uploaded earlier keep their cache addresses, and the
// next upload writes over their pixels.
void drv_cache_reset(uint16_t) { fp_wr16(drv_image_seg(), IMG_CACHE_TOP, 0); }

uint16_t drv_cache_upload(uint16_t set) {
  const uint16_t img = drv_image_seg();
  const uint16_t first = ds_rd16(set);
  // Taken before the loop, which replaces the segment in the frame records. It is later freed as
  // one block, so the set's pixels must start at the head of a DOS allocation.
  const uint16_t block = first ? ds_rd16(static_cast<uint16_t>(first + BMF_SEG)) : 0;
  each_frame(set, [&](uint16_t f) {
    const frame_hdr h = frame_at(f);
    const auto area = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(h.w)) * static_cast<uint16_t>(h.h));
    // One address holds four pixels, so a 32 x 16 frame takes 128 addresses.
    const auto v = static_cast<uint16_t>(area / 4);
    const uint16_t a = fp_rd16(img, IMG_CACHE_TOP);
    ds_wr16(static_cast<uint16_t>(f + BMF_OFF), a);
    ds_wr16(static_cast<uint16_t>(f + BMF_SEG), VID_CACHE_SEG);
    fp_wr16(img, IMG_CACHE_TOP, static_cast<uint16_t>(a + v));
    for (int p = 0; p < 4; ++p)
      for (uint32_t j = 0; j < v; ++j) {
        // Past this the 64 KiB window ends: pixels beyond it are not stored, though the mark has
        // already moved on.
        if (a + j > VID_CACHE_LAST) break;
        const uint8_t b = src_rd8(h.seg, static_cast<uint16_t>(h.off + p + 4 * j));
        vid_wr(vid_addr(VID_CACHE_SEG, static_cast<int32_t>(a + j)), p, b);
      }
  });
  // From here the frame records point into video memory, where src_rd8 gives 0, so the set has to
  // be drawn with drv_cache_blit and not with the sprite routines.
  if (first) dos_free(make_far(block, 0));
  return 1;
}

// Copies four pixels at a time with the latches, so x is rounded down to a multiple of 4 (7
// becomes 4), colour 0 is copied too and nothing is clipped.
void drv_cache_blit(uint16_t frame, int16_t x, int16_t y) {
  const frame_hdr f = frame_at(frame);
  if (f.w < 4 || f.h <= 0) return;
  const int32_t q = f.w / 4;
  const uint16_t wr = drv_rd16(DRV_PAGE_WRITE);
  const int32_t dst0 = drv_row(y) + (x >> 2);
  for (int32_t r = 0; r < f.h; ++r)
    for (int32_t k = 0; k < q; ++k)
      vid_latch(vid_addr(wr, dst0 + VID_ROW_BYTES * r + k), vid_addr(f.seg, f.off + q * r + k));
}
