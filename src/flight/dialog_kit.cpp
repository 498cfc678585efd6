// The kit's direct routines: text centring, embossed and engraved text,
// far texts, solid fills, the tiled background, rivets, the current
// rectangle's shrink and restore, and the patch buffer.
#include "flight/dialog_kit.h"

#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/kv_memory.h"
#include "flight/dialog_kit_draw.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx/gfx_text.h"
#include "gfx/pal_fx.h"
#include "gfx/ui_toolkit.h"

namespace {

// Supplies the text, fill and tile primitives that the kit's larger drawings are built from.
// Coordinates come from the arguments or from cur_rect, while colour, clipping, page and text
// style go through driver fields that mostly stay as set, so a later call inherits them. The patch
// buffer and the saved rectangle live in data-segment cells, and savebuf_alloc must run before the
// buffer can be used.
constexpr int16_t DK_SCREEN_W = 320;
constexpr int16_t DK_SCREEN_H = 200;
constexpr uint8_t DK_FILL_C1 = 193;
constexpr uint8_t DK_SCREEN_GREY = 184;
constexpr int16_t DK_EMBOSS_DY = 5;     // kv_text_emboss's default row below cur_rect's top
constexpr int16_t DK_TITLE_DY = 4;      // text_title's row
constexpr int16_t DK_TILE_OVERLAP = 2;  // tiles overlap by 2 pixels
constexpr int16_t DK_TILE_ROW_DX = 4;   // each row starts 4 pixels further right
constexpr int16_t DK_TILE_ROW_DY = 3;   // and 3 lower
constexpr int16_t DK_RIVET_STEP = 7;

// Counts bytes up to the terminator, stopping at 65535 so that a segment without a zero byte
// cannot loop forever.
uint16_t dk_len(uint16_t text) {
  uint16_t n = 0;
  while (n != 0xFFFF && ds_rd8(static_cast<uint16_t>(text + n)) != 0) ++n;
  return n;
}

void dk_screen_fill(uint8_t colour) {
  drv_wr8(DRV_CLIP_ON, 0);
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
  kit_fill(colour, 0, 0, DK_SCREEN_W, DK_SCREEN_H);
}

// The initialiser runs at program start for its side effect, giving pal_fx_svc its item_center
// routine; the bool itself is never needed.
[[maybe_unused]] const bool dialog_kit_services = [] {
  pal_fx_svc.item_center = item_center;
  return true;
}();

}  // namespace

int16_t kv_text_center_x(uint16_t text, int16_t x, int16_t w) {
  int32_t d = int32_t{w} - gfx_text_width(text);
  // Bold adds one pixel per character, as text_shadow's advance does. With x = 10, w = 100 and a
  // width of 40, the result is 41; five bold characters reduce d to 55 and give 38.
  if (drv_rd8(DRV_TEXT_FLAGS) & TEXT_BOLD) d -= dk_len(text);
  if (d <= 0) return x;
  return static_cast<int16_t>(x + d / 2 + 1);
}

void kv_text_emboss(uint16_t text, int16_t x, int16_t y, uint8_t a, uint8_t b, uint8_t c) {
  if (text == 0) return;
  const kit_rect r = kit_cur_rect();
  drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(drv_rd8(DRV_TEXT_FLAGS) | TEXT_NO_BG));
  // Since -1 means a default position, a real coordinate of -1 cannot be requested.
  if (x == -1) x = kv_text_center_x(text, r.x, r.w);
  if (y == -1) y = kit_at(r.y, DK_EMBOSS_DY);
  drv_wr8(DRV_TEXT_FG, a);
  gfx_text(text, x, y);
  drv_wr8(DRV_TEXT_FG, c);
  gfx_text(text, x, kit_at(y, 2));
  // The middle row goes last so that b covers the overlap of the other two: for y = 20 the rows
  // are drawn in the order 20, 22, 21.
  drv_wr8(DRV_TEXT_FG, b);
  gfx_text(text, x, kit_at(y, 1));
}

void text_title(uint16_t text, uint8_t a, uint8_t b, uint8_t c) {
  if (text == 0) return;
  const kit_rect r = kit_cur_rect();
  text_engrave(text, a, b, c, kv_text_center_x(text, r.x, r.w), kit_at(r.y, DK_TITLE_DY));
}

void text_shadow(uint16_t text, int16_t x, int16_t y) {
  if (text == 0) return;
  const int extra = (drv_rd8(DRV_TEXT_FLAGS) & TEXT_BOLD) ? 1 : 0;
  for (uint16_t i = 0;; ++i) {
    const uint8_t ch = ds_rd8(static_cast<uint16_t>(text + i));
    // The second test ends the loop before the 16-bit index can wrap to 0 on a text without a
    // terminator.
    if (ch == 0 || i == 0xFFFF) break;
    x = kit_at(x, text_edge_pass(ch, x, y) + extra);
  }
}

int16_t text_edge_pass(uint8_t ch, int16_t x, int16_t y) { return glyph_edge(ch, x, y); }

void far_text_draw(far_ptr text, int16_t x, int16_t y) {
  if (text == 0) return;
  // gfx_text takes a near offset, so the far text has to be converted first.
  gfx_text(far_to_near_str(text), x, y);
}

int16_t far_text_width(far_ptr text) { return text == 0 ? int16_t{0} : gfx_text_width(far_to_near_str(text)); }

void item_center(uint16_t colour) {
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, static_cast<uint8_t>(colour));
  drv_wr8(DRV_DRAW_COL, static_cast<uint8_t>(colour));
}

// Uses whatever fill state and colour the driver holds, so set them first, for instance with
// item_center.
void fill_c1_item(int16_t x, int16_t y, int16_t w, int16_t h) { gfx_rect(x, y, w, h); }

void vline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { gfx_line(x1, y1, x2, y2); }

void fill_c1() {
  const kit_rect r = kit_cur_rect();
  item_center(DK_FILL_C1);
  gfx_rect(r.x, r.y, r.w, r.h);
}

void fill_rect() { dk_screen_fill(0); }

void fill_rect2() { dk_screen_fill(DK_SCREEN_GREY); }

// Each row starts 4 pixels further right and 3 lower than the last, giving a slanted pattern. The
// clip edges are inclusive, hence the - 1, and clipping is off afterwards even if it was on
// before.
void kv_tile_fill(int16_t x, int16_t y, int16_t w, int16_t h) {
  const int16_t x1 = x, x2 = kit_at(x, w - 1), y1 = y, y2 = kit_at(y, h - 1);
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(x1));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
  if (h >= 1 && kit_frame(KIT_TILE) != 0) {
    const int step = kit_frame_w(KIT_TILE) - DK_TILE_OVERLAP;
    int start = x;
    for (int ty = y1; ty <= y2; ty += DK_TILE_ROW_DY) {
      // Steps back one tile so that the row begins left of the rectangle and leaves no gap. For a
      // tile 18 wide, step is 16: with x = 0 the rows start at -16, -12, -8 and -4, then 0 becomes
      // -16 again.
      if (start >= x1) start -= step;
      // A tile narrower than its overlap would never advance: one tile.
      for (int tx = start; tx <= x2; tx += step) {
        kit_sprite(KIT_TILE, tx, ty);
        if (step <= 0) break;
      }
      start += DK_TILE_ROW_DX;
    }
  }
  drv_wr8(DRV_CLIP_ON, 0);
}

void item_frame_bitmap(int16_t x, int16_t y, int16_t n) {
  for (int k = 0; k < n; ++k) kit_sprite(KIT_RIVET, x, y + DK_RIVET_STEP * k);
}

// The toolkit's shared shrink on the flight program's cells.
void kv_rect_shrink(int16_t n) { lm_rect_shrink(n); }

// There is a single save slot, so a rectangle must have been saved first and a second save
// replaces it. Restoring does not clear the slot.
void kv_rect_restore() {
  kit_set_cur_rect({static_cast<int16_t>(ds_rd16(KV_SAVED_RECT_X)), static_cast<int16_t>(ds_rd16(KV_SAVED_RECT_Y)),
                    static_cast<int16_t>(ds_rd16(KV_SAVED_RECT_W)), static_cast<int16_t>(ds_rd16(KV_SAVED_RECT_H))});
}

// Overwrites the stored pointer, so free an earlier buffer before allocating again.
void savebuf_alloc() { ds_wr32(KV_PATCH_BUF, mem_far_new(gfx_rect_size(PATCH_SIDE, PATCH_SIDE), 0)); }

void savebuf_free() {
  mem_far_delete(ds_rd32(KV_PATCH_BUF));
  // The zero tells the patch routines that there is no buffer, and they then skip their copies.
  ds_wr32(KV_PATCH_BUF, 0);
}
