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
#include "gfx/gfx_sprite.h"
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

// Frame n of the kit set (a near bitmap_frame header), its width and
// height; 0 (and sizes 0) when the set is not loaded or its list ends
// before frame n.
inline uint16_t kit_frame(int16_t n) {
  const uint16_t set = ds_rd16(KV_KIT_SET);
  if (set == 0 || n < 0) return 0;
  for (int16_t k = 0;; ++k) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * static_cast<uint16_t>(k)));
    if (frame == 0 || k == n) return frame;
  }
}
inline int16_t kit_frame_w(int16_t n) {
  const uint16_t f = kit_frame(n);
  return f ? static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + BMF_W))) : int16_t{0};
}
inline int16_t kit_frame_h(int16_t n) {
  const uint16_t f = kit_frame(n);
  return f ? static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + BMF_H))) : int16_t{0};
}
// Frame n of the kit set drawn with colour 0 transparent and the flip
// flags; nothing for a frame the set lacks.
inline void kit_sprite(int16_t n, int x, int y, uint16_t flip = 0) {
  const uint16_t f = kit_frame(n);
  if (f == 0) return;
  if (flip != 0)
    gfx_sprite_flip(f, kit_at(x), kit_at(y), flip);
  else
    gfx_sprite(f, kit_at(x), kit_at(y));
}
