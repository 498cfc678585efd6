// The radio menu's box: its lines (a title, up to seven items labelled for
// F1-F7 and a last line for F8) and their layout, drawing it with the
// selection highlighted, and the function keys that select and close it.
// The lines and the box live in the data segment, so the box can be drawn
// again from them on either page.
#include "flight/radio_menu.h"

#include <algorithm>

#include "core/wrap.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/kv_seam.h"
#include "flight/radio.h"
#include "flight/time_base.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "sim/fields.h"

using namespace fields;

namespace {

// The menu's function keys.
constexpr int16_t RMENU_CMD_F1 = 24;
constexpr int16_t RMENU_CMD_F7 = 30;
constexpr int16_t RMENU_CMD_F8 = 31;
// The box's inner layout: the title band, the inset box below it, the
// lines' left margin.
constexpr int16_t RMENU_TITLE_DY = 4;
constexpr int16_t RMENU_INSET = 4;
constexpr int16_t RMENU_TEXT_DX = 6;

struct rmenu_box {
  int16_t x, y, w, h;
};
rmenu_box rmenu_box_read() {
  return {rd(KV_RADIO_MENU_BOX, 6), rd(KV_RADIO_MENU_BOX, 4), rd(KV_RADIO_MENU_BOX, 2), rd(KV_RADIO_MENU_BOX, 0)};
}
void rmenu_cur_rect(const rmenu_box& b) {
  wr(KV_CUR_RECT_X, b.x);
  wr(KV_CUR_RECT_Y, b.y);
  wr(KV_CUR_RECT_W, b.w);
  wr(KV_CUR_RECT_H, b.h);
}

uint16_t rmenu_line(int16_t i) { return at(KV_RADIO_MENU_ITEMS, RADIO_LINE_BYTES * static_cast<uint16_t>(i)); }
int16_t rmenu_items() {
  const int16_t n = sub16(rd(KV_RADIO_MENU_LINES), 2);
  return std::clamp<int16_t>(n, 0, RADIO_MENU_ITEMS_MAX);
}

// Copies the near text after the first n bytes of a line, keeping the
// line's room.
void rmenu_put(uint16_t line, uint16_t n, uint16_t text) {
  for (uint16_t i = 0; n + 1u < RADIO_LINE_BYTES; ++i, ++n) {
    const uint8_t c = ds_rd8(at(text, i));
    if (c == 0) break;
    ds_wr8(at(line, n), c);
  }
  ds_wr8(at(line, n), 0);
}

int16_t rmenu_font_height(uint16_t slot_word) {
  gfx_font_select(rd(slot_word));
  return gfx_font_height(0);
}

}  // namespace

void radio_menu_build(int16_t count, uint16_t list) {
  const StackMark mark;
  count = std::clamp<int16_t>(count, 0, RADIO_MENU_ITEMS_MAX);
  const uint16_t text = stk_alloc(RADIO_TEXT_BYTES);
  order_text(orders_title(), -1, text);
  rmenu_put(KV_RADIO_MENU_TITLE, 0, text);
  for (int16_t i = 0; i <= count; ++i) {
    const uint16_t line = rmenu_line(i);
    if (i == count) {
      order_text(RCODE_LAST_LINE, -1, text);
      rmenu_put(line, 0, text);
      break;
    }
    order_text(rd(list, 2u * static_cast<uint16_t>(i)), i, text);
    // The label, its key number in its second character.
    uint16_t n = 0;
    for (; n < RADIO_LABEL_BYTES; ++n) ds_wr8(at(line, n), ds_rd8(at(KV_RADIO_LABEL, n)));
    ds_wr8(at(line, 1), u8('1' + static_cast<uint16_t>(i)));
    n = 0;
    while (n < RADIO_LABEL_BYTES && ds_rd8(at(line, n)) != 0) ++n;
    rmenu_put(line, n, text);
  }
  wr(KV_RADIO_MENU_LINES, count + 2);

  const int16_t title_h = rmenu_font_height(KV_RADIO_TITLE_FONT);
  const int16_t wide = add16(gfx_text_width(KV_RADIO_WIDTH_TEXT), RADIO_TITLE_PAD);
  const int16_t line_h = rmenu_font_height(KV_RADIO_MSG_FONT);
  int16_t l = wide;
  for (int16_t i = 0; i <= count; ++i) l = std::max(l, add16(gfx_text_width(rmenu_line(i)), RADIO_ITEM_PAD));
  const rmenu_box b{static_cast<int16_t>((RADIO_BOX_SPAN - l) / 2), RADIO_BOX_Y, add16(l, RADIO_BOX_MARGIN),
                    add16(title_h + (count + 2) * line_h, RADIO_BOX_PAD_H)};
  rmenu_cur_rect(b);
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(at(KV_RADIO_MENU_BOX, i), ds_rd8(at(KV_CUR_RECT_H, i)));
  if (ds_rd8(KV_RADIO_MENU_SHOWN) == 0) {
    ds_wr8(KV_RADIO_MENU_SHOWN, 1);
    wr(KV_RADIO_MENU_SEL, RADIO_SEL_NONE);
  }
  ds_wr8(KV_RADIO_MENU_DRAWN, 0);
}

void radio_menu_draw(int16_t mode) {
  const StackMark mark;
  const rmenu_box b = rmenu_box_read();
  const int16_t count = rmenu_items();
  const int16_t title_h = rmenu_font_height(KV_RADIO_TITLE_FONT);
  const int16_t line_h = rmenu_font_height(KV_RADIO_MSG_FONT);
  const auto text_y = static_cast<int16_t>(b.y + title_h + 2 * RMENU_TITLE_DY + RMENU_INSET / 2);
  if (ds_rd8(KV_RADIO_MENU_DRAWN) != 0 && mode != 2) {
    // The bevelled frame covers its rectangle's right column and bottom row too.
    pages_front_to_back();
    gfx_copy_rect(b.x, b.y, add16(b.w, 1), add16(b.h, 1));
  } else {
    write_back();
    // The frame draws the current item's label as its title: an empty item.
    const uint32_t item_was = ds_rd32(KV_CUR_ITEM);
    const uint16_t item = stk_alloc(ITEM_SIZE);
    for (uint16_t i = 0; i < ITEM_SIZE; ++i) ds_wr8(at(item, i), 0);
    ds_wr32(KV_CUR_ITEM, make_far(cur_dgroup, item));
    rmenu_cur_rect(b);
    window_frame_title();
    ds_wr32(KV_CUR_ITEM, item_was);
    gfx_font_select(rd(KV_RADIO_TITLE_FONT));
    text_engrave(KV_RADIO_MENU_TITLE, RADIO_TITLE_C1, RADIO_TITLE_C2, RADIO_TITLE_C3,
                 kv_text_center_x(KV_RADIO_MENU_TITLE, b.x, b.w), static_cast<int16_t>(b.y + RMENU_TITLE_DY));
    rmenu_cur_rect({static_cast<int16_t>(b.x + RMENU_INSET), static_cast<int16_t>(text_y - RMENU_INSET / 2),
                    static_cast<int16_t>(b.w - 2 * RMENU_INSET),
                    static_cast<int16_t>(b.h - (text_y - RMENU_INSET / 2 - b.y) - RMENU_INSET)});
    inset_box_item();
    gfx_font_select(rd(KV_RADIO_MSG_FONT));
    drv_wr8(DRV_TEXT_FG, RADIO_TEXT_COLOUR);
    for (int16_t i = 0; i <= count; ++i)
      gfx_text(rmenu_line(i), static_cast<int16_t>(b.x + RMENU_TEXT_DX), static_cast<int16_t>(text_y + i * line_h));
    rmenu_cur_rect(b);
    ds_wr8(KV_RADIO_MENU_DRAWN, 1);
  }
  const int16_t sel = rd(KV_RADIO_MENU_SEL);
  if (sel < RADIO_SEL_LAST) return;
  const int16_t k = sel == RADIO_SEL_LAST ? count : std::min(sel, count);
  const auto y = static_cast<int16_t>(text_y + k * line_h);
  write_back();
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, RADIO_BAR_FILL);
  drv_wr8(DRV_DRAW_COL, RADIO_BAR_EDGE);
  gfx_rect(static_cast<int16_t>(b.x + RMENU_INSET), static_cast<int16_t>(y - 1), static_cast<int16_t>(b.w - RADIO_BAR_NARROWER),
           static_cast<int16_t>(line_h + 1));
  gfx_font_select(rd(KV_RADIO_MSG_FONT));
  drv_wr8(DRV_TEXT_FG, RADIO_TEXT_COLOUR);
  gfx_text(rmenu_line(k), static_cast<int16_t>(b.x + RMENU_TEXT_DX), y);
  ds_wr8(KV_RADIO_MENU_DRAWN, 0);
}

int16_t radio_menu_key(int16_t command) {
  if (rd(KV_RADIO_MENU_REBUILD) != 0) {
    wr(KV_RADIO_MENU_REBUILD, 0);
    wr(KV_RADIO_MENU_SEL, RADIO_SEL_NONE);
  } else if (rd(KV_RADIO_MENU_SEL) >= RADIO_SEL_LAST) {
    ds_wr8(KV_RADIO_MENU_SHOWN, 0);
    wr(KV_REDRAW_PAGES, 2);
    kv_seam().vcr_redraw_all();
    kv_seam().redraw_all();
    wr(KV_RADIO_MENU_SEL, RADIO_SEL_NONE);
  } else if (command == RMENU_CMD_F8) {
    wr(KV_RADIO_MENU_SEL, RADIO_SEL_LAST);
  } else if (command >= RMENU_CMD_F1 && command <= RMENU_CMD_F7 && command - RMENU_CMD_F1 < rmenu_items()) {
    wr(KV_RADIO_MENU_SEL, command - RMENU_CMD_F1);
  }
  return rd(KV_RADIO_MENU_SEL);
}

void radio_menu_reset() { wr(KV_RADIO_MENU_REBUILD, 0); }

void radio_menu_rebuild() { wr(KV_RADIO_MENU_REBUILD, 1); }
