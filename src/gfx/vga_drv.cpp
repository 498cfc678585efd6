// The VGA driver's set-up, page flip, single pixels, line and palette
// routines, and the tagged latch copy that all its copies share.
#include "gfx/vga_drv.h"

#include <cstdlib>
#include <cstring>

#include "gfx/gfx_driver.h"

// Sets up the unchained 256-colour VGA mode and then flips pages, plots pixels, draws lines and
// loads or fades the palette. A pixel lies at its row offset plus x / 4 in plane x mod 4, and
// video memory is held as four plane bytes per address. `drv_init` has to run first, because
// plotting and flipping use the page segments and the row table it stores in the driver record.
// `drv_set_palette` fills the palette shadow from which `drv_fade_step` computes its colours.
void vid_latch(int32_t dst, int32_t src, int first, int last) {
  if (dst < 0) return;
  uint8_t* vram = vga_vram();
  const uint32_t d = static_cast<uint32_t>(dst) * 4;
  for (int p = first; p <= last; ++p) {
    const uint32_t di = d + static_cast<uint32_t>(p);
    // A negative source stands for no source: the pixels become 0 and take the current tag class.
    // Otherwise the tag travels with the pixel it describes.
    if (src < 0) {
      vram[di] = 0;
      if (enh_vtag) enh_vtag[di] = enh_vclass;
      continue;
    }
    const uint32_t si = static_cast<uint32_t>(src) * 4 + static_cast<uint32_t>(p);
    vram[di] = vram[si];
    if (enh_vtag) enh_vtag[di] = enh_vtag[si];
  }
}

// y must lie within the rows that `drv_init` fills in, as it is not tested here.
uint16_t drv_row(int32_t y) {
  return ds_rd16(static_cast<uint16_t>(drv_rec() + DRV_ROW_OFS + static_cast<uint32_t>(y) * 2));
}

namespace {

constexpr uint16_t VD_PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t VD_PORT_DAC_DATA = 0x3C9;
constexpr uint8_t VD_CRTC_START_HI = 0x0C;
constexpr uint8_t VD_CRTC_START_LO = 0x0D;
constexpr uint16_t VD_PAL_BYTES = 768;
// The shadow segment holds two palettes of 768 bytes: at 0 the colours as last faded, at 300h the
// colours as set. Fades read the second and write the first, so repeated steps do not add up
// rounding errors.
constexpr uint16_t PAL_AS_SET = 0x300;

// The palette shadow's segment (pal_slot entry 0); 0 when there is none.
uint16_t shadow_seg() { return drv_rd16(DRV_PAL_SLOT + 2); }

void plot(uint16_t page, int32_t x, int32_t y, uint8_t c) {
  vid_wr(vid_addr(page, drv_row(y) + (x >> 2)), static_cast<int>(x & 3), c);
}

}  // namespace

uint32_t drv_init(uint16_t rec_off, far_ptr callbacks) {
  const uint16_t img = drv_image_seg();
  for (uint16_t i = 0; i < IMG_CALLBACK_BYTES; ++i)
    fp_wr8(img, static_cast<uint16_t>(IMG_CALLBACKS + i),
           fp_rd8(far_seg(callbacks), static_cast<uint16_t>(far_off(callbacks) + i)));
  fp_wr16(img, IMG_REC_OFF, rec_off);
  // Turns the record's offset into paragraphs, so that the segment itself points at the record
  // when the offset is a multiple of 16.
  fp_wr16(img, IMG_DGROUP, static_cast<uint16_t>(cur_dgroup + rec_off / 16));
  drv_wr8(DRV_EGA_MODE, 255);
  drv_wr8(DRV_DAC_FLAG, static_cast<uint8_t>(drv_rd8(DRV_DAC_FLAG) + 1));
  if (drv_rd8(DRV_HW_PRESENT) != 0) {
    vga_set_mode(0x13);
    // Must follow the mode set, which programs the chained layout again.
    vga_set_unchained();
  }
  drv_wr16(DRV_PAGE_FRONT, VID_PAGE_FRONT);
  drv_wr16(DRV_PAGE_BACK, VID_PAGE_BACK);
  drv_wr16(DRV_PAGE_BG, VID_PAGE_BG);
  for (int y = 0; y < VID_ROWS; ++y)
    drv_wr16(static_cast<uint16_t>(DRV_ROW_OFS + 2 * y), static_cast<uint16_t>(VID_ROW_BYTES * y));
  drv_wr8(DRV_ADAPTER, ADAPTER_VGA);
  return make_far(img, IMG_ENTRIES);
}

void drv_flip(uint16_t wait) {
  const uint16_t back = drv_rd16(DRV_PAGE_BACK);
  drv_wr16(DRV_PAGE_BACK, drv_rd16(DRV_PAGE_FRONT));
  drv_wr16(DRV_PAGE_FRONT, back);
  // Only the offset within the video segment is kept: a page at segment A400h gives 4000h, sent as
  // the words 400Ch and 000Dh, register index in the low byte and value in the high one.
  const auto a = static_cast<uint16_t>(uint32_t{back} * 16);
  const uint16_t port = lin_rd16(MM_CRTC_BASE);
  vga_outw(port, static_cast<uint16_t>((a & 0xFF00) | VD_CRTC_START_HI));
  vga_outw(port, static_cast<uint16_t>((a & 0x00FF) << 8 | VD_CRTC_START_LO));
  // The VGA takes up a new start address at the vertical retrace, so after this wait the new back
  // page is no longer on screen.
  if (wait) vga_wait_vretrace_start();
}

uint16_t drv_get_pixel(int16_t x, int16_t y) {
  return vid_rd(vid_addr(drv_rd16(DRV_PAGE_READ), drv_row(y) + (x >> 2)), x & 3);
}

void drv_put_pixel(int16_t x, int16_t y, uint8_t colour) { plot(drv_rd16(DRV_PAGE_WRITE), x, y, colour); }

void drv_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const uint8_t c = drv_rd8(DRV_DRAW_COL);
  const uint16_t page = drv_rd16(DRV_PAGE_WRITE);
  if (x1 == x2) {
    const int32_t lo = y1 < y2 ? y1 : y2, hi = y1 < y2 ? y2 : y1;
    for (int32_t y = lo; y <= hi; ++y) plot(page, x1, y, c);
    return;
  }
  if (y1 == y2) {
    drv_span_write(page, drv_row(y1), x1, static_cast<int16_t>(x2 - x1 + 1), c, c);
    return;
  }
  const int32_t dx = int32_t{x2} - x1;
  const int32_t dy = std::abs(int32_t{y2} - y1);
  const int32_t ystep = y2 > y1 ? 1 : -1;
  if (dx == dy) {
    for (int32_t i = 0; i <= dx; ++i) plot(page, x1 + i, y1 + i * ystep, c);
    return;
  }
  if (dy < dx) {
    int32_t y = y1;
    plot(page, x1, y, c);
    // Error term of the x-major line; y moves when it is not negative. With dx = 4 and dy = 2 it
    // runs 0, -4, 0, -4, so y advances at the first and third steps, giving 0, 1, 1, 2, 2.
    int32_t e = 2 * dy - dx;
    for (int32_t x = x1 + 1; x <= x2; ++x) {
      const bool step = e >= 0;
      if (step) y += ystep;
      plot(page, x, y, c);
      e += step ? 2 * dy - 2 * dx : 2 * dy;
    }
    return;
  }
  // y-major: from the end with the smaller y.
  int32_t x = y1 < y2 ? x1 : x2;
  int32_t y = y1 < y2 ? y1 : y2;
  // Starting from the second point reverses the x direction, so the line then runs back towards
  // x1.
  const int32_t xstep = y1 < y2 ? 1 : -1;
  const int32_t adx = std::abs(dx);
  plot(page, x, y, c);
  int32_t e = 2 * adx - dy;
  for (int32_t i = 0; i < dy; ++i) {
    ++y;
    const bool step = e >= 0;
    if (step) x += xstep;
    plot(page, x, y, c);
    e += step ? 2 * adx - 2 * dy : 2 * adx;
  }
}

void drv_set_palette(far_ptr pal) {
  if (far_seg(pal) == 0) return;
  // The DAC is loaded during retrace because writes while the picture is drawn can show as specks.
  vga_wait_vretrace_active();
  vga_out(VD_PORT_DAC_WRITE_INDEX, 0);
  for (uint16_t i = 0; i < VD_PAL_BYTES; ++i)
    vga_out(VD_PORT_DAC_DATA, fp_rd8(far_seg(pal), static_cast<uint16_t>(far_off(pal) + i)));
  // The shadows live at the segment of pal_slot entry 0; with none there
  // (segment 0 holds the vectors and the BIOS area) only the DAC is set.
  const uint16_t s = shadow_seg();
  if (s == 0) return;
  for (uint16_t i = 0; i < VD_PAL_BYTES; ++i) {
    const uint8_t v = fp_rd8(far_seg(pal), static_cast<uint16_t>(far_off(pal) + i));
    fp_wr8(s, i, v);
    // Both copies are set, so the next fade starts from these colours at full level.
    fp_wr8(s, static_cast<uint16_t>(PAL_AS_SET + i), v);
  }
}

void drv_dac_upload(uint16_t buf, uint16_t first, uint16_t count) {
  vga_wait_vretrace_active();
  // The index is set once; the DAC moves on by itself after every three bytes, so first = 16 and
  // count = 2 send six bytes, for colours 16 and 17.
  vga_out(VD_PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(first));
  const uint32_t base = seg_lin(cur_dgroup, buf);
  for (uint32_t i = 0; i < 3u * count; ++i) vga_out(VD_PORT_DAC_DATA, lin_rd8(base + i));
}

void drv_fade_step(uint16_t first, uint16_t count, uint16_t fade, uint16_t level) {
  const uint16_t s = shadow_seg();
  if (count != 0 && s != 0) {
    for (uint32_t i = first; i < uint32_t{first} + count; ++i)
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t a = fp_rd8(s, static_cast<uint16_t>(PAL_AS_SET + 3 * i + k));
        const uint32_t t = fp_rd8(s, static_cast<uint16_t>(PAL_AS_SET + 3 * uint32_t{fade} + k));
        const uint32_t e = level & 0xFF;
        // Each quotient truncated on its own; the sum kept to 8 bits. A
        // level above 63 counts as its low byte (the DOS products are 8-bit
        // by 8-bit); the (63 - e) factor then wraps as a byte.
        const uint32_t v = (a * e) / 63 + (t * ((63 - e) & 0xFF)) / 63;
        fp_wr8(s, static_cast<uint16_t>(3 * i + k), static_cast<uint8_t>(v));
      }
  }
  // The colours are computed before the wait, so that the retrace time is left for the upload.
  vga_wait_vretrace_active();
  vga_out(VD_PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(first));
  // Without a shadow (segment 0) only the DAC index is set.
  if (count == 0 || s == 0) return;
  for (uint32_t i = 0; i < 3u * count; ++i)
    vga_out(VD_PORT_DAC_DATA, fp_rd8(s, static_cast<uint16_t>(3 * uint32_t{first} + i)));
}

void drv_nop() {}
