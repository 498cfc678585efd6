// The drawing steps the kit's files share: cur_rect as a value, lines and
// filled rectangles in a named colour, the current item's fields, font
// selection by a font word and frames of the kit set.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/vga_drv.h"

struct kit_rect {
  int16_t x, y, w, h;
};

inline kit_rect kit_cur_rect() {
  return {static_cast<int16_t>(ds_rd16(KV_CUR_RECT_X)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_Y)),
          static_cast<int16_t>(ds_rd16(KV_CUR_RECT_W)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_H))};
}
inline void kit_set_cur_rect(const kit_rect& r) {
  ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(r.x));
  ds_wr16(KV_CUR_RECT_Y, static_cast<uint16_t>(r.y));
  ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(r.w));
  ds_wr16(KV_CUR_RECT_H, static_cast<uint16_t>(r.h));
}

// 16-bit coordinate sums.
inline int16_t kit_at(int a, int b = 0) { return static_cast<int16_t>(a + b); }

// A line in the colour (it becomes the draw colour).
inline void kit_line(uint8_t colour, int x1, int y1, int x2, int y2) {
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_line(kit_at(x1), kit_at(y1), kit_at(x2), kit_at(y2));
}
// A filled rectangle in the colour; fill is off afterwards.
inline void kit_fill(uint8_t colour, int x, int y, int w, int h) {
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, colour);
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_rect(kit_at(x), kit_at(y), kit_at(w), kit_at(h));
  drv_wr8(DRV_FILL_ON, 0);
}
// An outline in the colour (fill off).
inline void kit_outline(uint8_t colour, int x, int y, int w, int h) {
  drv_wr8(DRV_FILL_ON, 0);
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_rect(kit_at(x), kit_at(y), kit_at(w), kit_at(h));
}

// The current item's fields and the state of the running callback.
inline far_ptr kit_item() { return ds_rd32(KV_CUR_ITEM); }
inline uint16_t kit_item_word(uint16_t field) { return far_rd16(far_add(kit_item(), field)); }
inline uint16_t kit_state() { return ds_rd16(KV_CUR_STATE); }
inline uint16_t kit_label() { return kit_item_word(ITEM_PARAM); }
inline bool kit_disabled() { return (kit_item_word(ITEM_EXTRA) & ITEM_DISABLED) != 0; }
inline bool kit_pressed() { return (kit_state() & (ITEM_S_PRESSED | ITEM_S_HELD)) != 0; }

// The font whose slot number the word holds becomes the current font.
inline void kit_font(uint16_t word) { gfx_font_select(static_cast<int16_t>(ds_rd16(word))); }

// Frame n of the kit set (a near bitmap_frame header), its width and height.
inline uint16_t kit_frame(int16_t n) {
  return ds_rd16(static_cast<uint16_t>(ds_rd16(KV_KIT_SET) + 2 * static_cast<uint16_t>(n)));
}
inline int16_t kit_frame_w(int16_t n) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(kit_frame(n) + BMF_W))); }
inline int16_t kit_frame_h(int16_t n) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(kit_frame(n) + BMF_H))); }
