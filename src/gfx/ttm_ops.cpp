// The TTM drawing instructions (pixels, lines, rectangles, text, circles,
// sprites, saved regions, tile maps, flood fill, polygons) and the wipes
// that copy the back page onto the shown page step by step.
#include <algorithm>

#include "core/host/host.h"
#include "core/layout.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_flood.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx/gfx_text.h"
#include "gfx/mtx.h"
#include "gfx/pages.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_fx.h"
#include "gfx/ttm_run.h"
#include "gfx/vga_drv.h"

namespace {

// Carries out the TTM drawing instructions. ttm_draw_op takes the opcode from the data segment and
// its operands as arguments, sorts out wipes, sprites and text by bit pattern, then matches the
// remaining opcodes exactly and answers -1 for one it doesn't know. ttm_wipe points the driver at
// the back page for reading and the front page for writing, then copies strips with a short wait
// after each step. Sprite instructions share `ttm_flip`: some set it, and later scaled or
// recoloured drawing reads it. Helpers that change the fill switch leave it on.
uint16_t to_var(int index) { return layout_var(index); }
uint16_t vrd(int index) { return ds_rd16(to_var(index)); }

far_ptr to_far_at(far_ptr p, uint32_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }


// The wait after one wipe step, so a wipe lasts longer the more steps it has: a sideways wipe 320
// pixels wide makes 315 steps, at least 315 ms.
constexpr uint64_t WIPE_STEP_NS = 1'000'000;

// Frame i of the bitmap set in record slot s: its header's near address, 0
// when the slot, the set or the frame is missing.
uint16_t sprite_frame(int16_t i, int16_t s) {
  if (s < 0 || s >= TTM_BMP_SLOTS || ttm_rec_ptr() == 0) return 0;
  const uint16_t set = RW(static_cast<uint16_t>(TTM_REC_BMP + 2 * s));
  if (set == 0 || i < 0 || i >= bmp_count(set)) return 0;
  return ds_rd16(static_cast<uint16_t>(set + 2 * i));
}

void fill_on(uint8_t on) { drv_wr8(DRV_FILL_ON, on); }

void text_slot(int n, int16_t x, int16_t y) {
  if (n >= TTM_TEXT_SLOTS) return;  // slot 9 lies outside the table
  const uint16_t text = ds_rd16(static_cast<uint16_t>(to_var(G_ttm_str_slot) + 2 * n));
  if (text == 0) return;
  const uint8_t flags = drv_rd8(DRV_TEXT_FLAGS);
  drv_wr8(DRV_TEXT_FLAGS, 1);
  gfx_text(text, x, y);
  drv_wr8(DRV_TEXT_FLAGS, flags);
}

void circle(int16_t x, int16_t y, int16_t h, uint8_t fill) {
  // The operands give the corner of the enclosing box, while gfx_circle wants a centre. The radius
  // is half of h, rounded down: h = 21 gives 10 and a centre at x + 10, y + 10.
  const auto r = static_cast<int16_t>(h >> 1);
  fill_on(fill);
  gfx_circle(r, static_cast<int16_t>(x + r), static_cast<int16_t>(y + r));
  fill_on(1);
}

void sprite(uint16_t op, int16_t x, int16_t y, int16_t i, int16_t s, int16_t a5, int16_t a6, int16_t a7) {
  const uint16_t frame = sprite_frame(i, s);
  const auto f = static_cast<uint16_t>((op >> 4) & 0x0F);
  // The flip value is stored before the missing-frame test, so an instruction without a frame
  // still changes it for a following scaled sprite. Opcode A524h stores 2.
  if ((op & 0x0F) == 4 || (op & 0x0F) == 5) ds_wr16(to_var(G_ttm_flip), f);
  if (op == 0xA5A7) ds_wr16(to_var(G_ttm_flip), 0x0A);
  if (frame == 0) return;
  switch (op & 0x0F) {
    case 4: bmp_draw(frame, x, y, f); return;
    case 5: ttm_sprite_col(frame, x, y, static_cast<uint8_t>(a5)); return;
    case 6: gfx_sprite_scaled(frame, x, y, vrd(G_ttm_flip), a5, a6); return;
    default: {
      const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
      const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
      // Half the frame's width and height go along as the last two arguments; the angle-like order
      // a7, a5, a6 differs from the operand order.
      gfx_sprite_rotated_ind(frame, x, y, a7, a5, a6, static_cast<int16_t>(w / 2), static_cast<int16_t>(h / 2));
      return;
    }
  }
}

bool sprite_op(uint16_t op) {
  const uint16_t f = (op >> 4) & 0x0F, n = op & 0x0F;
  if ((op & 0xFF00) != 0xA500) return false;
  // A504h to A534h and A505h to A535h pass, as do A5x6h with any x and A5A7h. Others, such as
  // A544h, end up as unknown in ttm_draw_op.
  return ((n == 4 || n == 5) && f <= 3) || n == 6 || op == 0xA5A7;
}

void put_region(int16_t n) {
  if (ttm_rec_ptr() == 0 || n < 0 || n >= TTM_REGION_SLOTS) return;
  const far_ptr rec = ttm_rec_ptr();
  // Block pointers are 4 bytes apart, but the position and size arrays hold words, hence the
  // different steps for the same n.
  const far_ptr block = far_rd32(to_far_at(rec, TTM_REC_REGION + 4u * n));
  if (block == 0) return;
  auto field = [&](uint16_t base) { return static_cast<int16_t>(far_rd16(to_far_at(rec, base + 2u * n))); };
  gfx_put_rect(block, field(TTM_REC_REGION_X), field(TTM_REC_REGION_Y), field(TTM_REC_REGION_W),
               field(TTM_REC_REGION_H));
}

bool wipe_op(uint16_t op) {
  // The middle digit must be 1 to 9, which gives A014h to A094h. A0A4h fits the same mask but is
  // the line instruction.
  return op == 0xA0B5 || ((op & 0xFF0F) == 0xA004 && ((op >> 4) & 0x0F) >= 1 && ((op >> 4) & 0x0F) <= 9);
}

// A copy that a wipe makes only when both sides exceed 2.
void band(int32_t x, int32_t y, int32_t w, int32_t h) {
  ttm_wipe_copy(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h));
}

}  // namespace

int16_t ttm_draw_op(int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6, int16_t a7,
                    uint16_t text) {
  const uint16_t op = vrd(G_ttm_op);
  const bool skip = vrd(G_ttm_skip) != 0;
  const bool flight = ttm_in_flight();
  (void)text;
  if (wipe_op(op)) {
    // A wipe that is not run still answers 0, so it counts as handled.
    if (flight || skip) return 0;
    const int16_t sw = drv_rdi16(DRV_SCR_W), sh = drv_rdi16(DRV_SCR_H);
    // The sums are made in 32 bits, so a large position plus size can't wrap to a small value and
    // pass the screen test.
    if (a3 >= 1 && a4 >= 1 && int32_t{a1} + a3 <= sw && int32_t{a2} + a4 <= sh) ttm_wipe(a1, a2, a3, a4, a5, op);
    return 0;
  }
  if (sprite_op(op)) {
    sprite(op, a1, a2, a3, a4, a5, a6, a7);
    return 0;
  }
  if ((op & 0xFF0F) == 0xA204) {
    text_slot((op >> 4) & 0x0F, a1, a2);
    return 0;
  }
  switch (op) {
    case 0xA002: gfx_put_pixel(a1, a2, drv_rd8(DRV_DRAW_COL)); return 0;
    case 0xA0A4: gfx_line(a1, a2, a3, a4); return 0;
    case 0xA104:
      fill_on(1);
      gfx_rect(a1, a2, a3, a4);
      return 0;
    case 0xA114:
      // Fill is off for the outline only; it goes back on because later drawing expects it so.
      fill_on(0);
      gfx_rect(a1, a2, a3, a4);
      fill_on(1);
      return 0;
    case 0xA304:
      if (!flight) ttm_textbox(a1, a2, a3, a4);
      return 0;
    // Only a4 sets the circle's size; a3 is not used.
    case 0xA404: circle(a1, a2, a4, 1); return 0;
    case 0xA424: circle(a1, a2, a4, 0); return 0;
    case 0xA601:
      if (!skip) put_region(a1);
      return 0;
    case 0xA704:
      if (flight) return -1;
      if (vrd(G_ttm_mtx_open) != 0) mtx_draw(a1, a2, a3, a4);
      return 0;
    case 0xAF02: gfx_flood(a1, a2, drv_rd8(DRV_FILL_COL)); return 0;
    case TTM_OP_POLY_A:
    case TTM_OP_POLY_B: {
      const uint16_t buf = to_var(G_ttm_argbuf);
      fill_on(op == TTM_OP_POLY_B ? 1 : 0);
      // The argument buffer holds two arrays of a1 words, one after the other: with 3 points the
      // second starts 6 bytes in.
      gfx_polygon(a1, buf, static_cast<uint16_t>(buf + 2 * a1));
      fill_on(1);
      return 0;
    }
    default: return -1;
  }
}

void ttm_wipe(int16_t x, int16_t y, int16_t w, int16_t h, int16_t a5, uint16_t opcode) {
  // Only the write page is remembered and put back at the end; the read page stays on the back
  // page.
  const uint16_t write = drv_rd16(DRV_PAGE_WRITE);
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_FRONT));
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK));
  const int32_t hw = w >> 1, hh = h >> 1, cx = x + hw;
  switch (opcode) {
    case 0xA014: ttm_dissolve(x, y, w, h); break;
    case 0xA0B5: ttm_dissolve_timed(x, y, w, h, a5); break;
    case 0xA024:
      ttm_wipe_copy(x, y, w, h);
      ttm_wipe_delay();
      break;
    case 0xA034: {
      const int32_t n = std::max(hw, hh);
      for (int32_t k = n; k >= 1; --k) {
        // Thousandths keep the two sides in proportion without fractions. For 320 x 200, n is 160,
        // and k = 158 gives t = 157 and v = 98. With n = 0 the loop doesn't run, so nothing is
        // divided by zero.
        const int32_t t = (hw * 1000 / n) * (k - 1) / 1000, v = (hh * 1000 / n) * (k - 1) / 1000;
        // Four bands surround an untouched middle that shrinks to nothing at k = 1. Bands under 3
        // pixels are left out, so in the example the side bands start at k = 158.
        band(x, y, cx - t - x, h);
        band(cx + t, y, w - t - hw, h);
        band(cx - t, y, 2 * t, hh - v);
        band(cx - t, y + hh + v, 2 * t, h - v - hh);
        ttm_wipe_delay();
      }
      break;
    }
    case 0xA044:
      for (int32_t i = y + 1; i <= y + 10; ++i) {
        for (int32_t row = i; row <= y + h; row += 10) {
          // Lines are copied directly, because ttm_wipe_copy refuses a height of 1. Each of the
          // ten passes takes every tenth line.
          if (w != 0) gfx_copy_rect(x, static_cast<int16_t>(row), w, 1);
          ttm_wipe_delay();
        }
      }
      break;
    case 0xA054:
      for (int32_t i = 3; i <= w - 3; ++i) {
        // The strip is 3 wide, the least that ttm_wipe_copy accepts, and advances by 1, so
        // successive strips overlap by 2.
        band(i - 3, y, 3, h);  // counted from the screen's left edge
        ttm_wipe_delay();
      }
      break;
    case 0xA064:
      for (int32_t i = 3; i <= w - 3; ++i) {
        // The first strip covers the last three columns, and the following ones move left.
        band(x + w - i, y, 3, h);
        ttm_wipe_delay();
      }
      break;
    case 0xA074:
      for (int32_t i = 3; i <= h - 3; ++i) {
        band(x, i - 3, w, 3);  // counted from the screen's top
        ttm_wipe_delay();
      }
      break;
    case 0xA084:
      for (int32_t i = 3; i <= h - 3; ++i) {
        // The first strip covers the bottom three rows, and the following ones move up.
        band(x, y + h - i, w, 3);
        ttm_wipe_delay();
      }
      break;
    case 0xA094: {
      const int32_t n = std::max(hw, hh);
      for (int32_t k = 1; k <= n; ++k) {
        // The copied rectangle grows from the centre. For 320 x 200, k = 2 gives r = 3 and m = 1,
        // too low to be copied; k = 3 gives 4 and 2, an 8 x 4 copy.
        const int32_t m = (hh * 1000 / n) * (k + 1) / 1000, r = (hw * 1000 / n) * (k + 1) / 1000;
        band(cx - r, y + hh - m, 2 * r, 2 * m);
        ttm_wipe_delay();
      }
      break;
    }
    default:
      for (int32_t i = 3; i <= h - 3; ++i) {
        band(x, y, w, 3);
        ttm_wipe_delay();
      }
      break;
  }
  drv_wr16(DRV_PAGE_WRITE, write);
  host_pump();
}

void ttm_wipe_copy(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (w > 2 && h > 2) gfx_copy_rect(x, y, w, h);
}

void ttm_wipe_delay() {
  host_pump();
  host_wait_until_ns(host_ns() + WIPE_STEP_NS);
}

void ttm_sprite_col(uint16_t frame, int16_t x, int16_t y, uint8_t colour) {
  if (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_TYPE))) != BMP_TYPE_SCN) return;
  // The pixel pointer is normalised so that its first byte, the colour
  // offset, is addressed with an offset below 16.
  const uint16_t seg = ds_rd16(static_cast<uint16_t>(frame + BMF_SEG));
  const uint16_t off = ds_rd16(static_cast<uint16_t>(frame + BMF_OFF));
  // The address stays the same in its other form: 2000h:0123h becomes 2012h:0003h. The result is
  // also written back into the frame's header.
  const far_ptr data = make_far(static_cast<uint16_t>(seg + (off >> 4)), static_cast<uint16_t>(off & 0x0F));
  ds_wr16(static_cast<uint16_t>(frame + BMF_SEG), far_seg(data));
  ds_wr16(static_cast<uint16_t>(frame + BMF_OFF), far_off(data));
  const uint8_t saved = far_rd8(data);
  // The colour offset is changed in the shared pixel data itself, so the saved byte must go back
  // after the draw or later draws of this frame would keep the new colour.
  far_wr8(data, colour);
  bmp_draw(frame, x, y, vrd(G_ttm_flip));
  far_wr8(data, saved);
}
