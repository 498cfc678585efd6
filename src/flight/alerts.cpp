// The alert: its layout into the fixed item array, its two item callbacks
// (the text box and the buttons), the text lists it is built from, and
// the modal run. The item array and the text state live in the flight
// program's data, so the program's own callers of these routines see them
// as the program would.
#include "flight/alerts.h"

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/kv_seam.h"
#include "flight/str_pool.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"

namespace {

inline uint16_t alert_at(uint16_t base, int i, int size) { return static_cast<uint16_t>(base + i * size); }
inline int16_t alert_i16(int v) { return static_cast<int16_t>(v); }

// Entries of a near list of far pointers before its closing 0, at most max.
int16_t alert_count(uint16_t list, int16_t max) {
  int16_t n = 0;
  while (n < max && ds_rd32(alert_at(list, n, 4)) != 0) ++n;
  return n;
}

// The widest of the first n far texts of a list, in the current font.
int16_t alert_widest(uint16_t list, int16_t n) {
  int16_t w = 0;
  for (int16_t i = 0; i < n; ++i) {
    const int16_t t = gfx_text_width_far(ds_rd32(alert_at(list, i, 4)));
    if (t > w) w = t;
  }
  return w;
}

// The heights of the layout: the text box of g lines in a font fh high,
// and the buttons' part below it (nb buttons). The frame is the two.
int16_t alert_text_h(int16_t fh, int16_t g) { return alert_i16(fh * g + 16); }
int16_t alert_buttons_h(int16_t nb) { return alert_i16(ALERT_BUTTON_STEP * nb + 9); }

// The box width of texts l pixels wide: at least min_chars characters.
int16_t alert_box_width(int16_t l, int16_t fw, int16_t min_chars) {
  return l + 11 < fw * min_chars ? alert_i16(fw * min_chars) : alert_i16(l + 12);
}

void alert_item(far_ptr item, int16_t x, int16_t y, int16_t w, int16_t h, far_ptr callback, uint8_t mask,
                uint8_t flags, uint16_t param) {
  far_wr16(far_add(item, ITEM_X), static_cast<uint16_t>(x));
  far_wr16(far_add(item, ITEM_Y), static_cast<uint16_t>(y));
  far_wr16(far_add(item, ITEM_W), static_cast<uint16_t>(w));
  far_wr16(far_add(item, ITEM_H), static_cast<uint16_t>(h));
  far_wr32(far_add(item, ITEM_CALLBACK), callback);
  far_wr8(far_add(item, ITEM_MASK), mask);
  far_wr8(far_add(item, ITEM_FLAGS), flags);
  far_wr16(far_add(item, ITEM_PARAM), param);
}

far_ptr alert_item_at(int i) { return far_add(ALERT_ITEMS, static_cast<uint32_t>(i * ITEM_SIZE)); }

// Polls the current dialog until one of its answers: 1-5 as they are, Esc
// as 0.
int16_t alert_run() {
  for (;;) {
    const int16_t r = dlg_poll();
    if (r >= 1 && r <= 5) return r;
    if (r == DLG_ESC) return ALERT_ESC;
  }
}

const bool alert_registered = [] {
  codeptr_register(PROG_KV, QUIT_BOX_DRAW_ADDR, codeptr_thunk<quit_box_draw>);
  codeptr_register(PROG_KV, ALERT_BTN_PRESS_ADDR, codeptr_thunk<alert_btn_press>);
  return true;
}();

}  // namespace

void id_list(uint16_t out, far_ptr ids, int16_t room) {
  int16_t n = 0;
  for (; n < room; ++n) {
    const uint16_t id = far_rd16(far_add(ids, static_cast<uint32_t>(2 * n)));
    if (id == 0) break;
    const far_ptr text = id >= 1 && id <= LINE_TABLE_ENTRIES ? ds_rd32(alert_at(KV_LINE_TABLE, id - 1, 4))
                                                             : str(STR_GROUP_ALERT, static_cast<int16_t>(id));
    ds_wr32(alert_at(out, n, 4), text);
  }
  ds_wr32(alert_at(out, n, 4), 0);
}

int16_t str_list_count(uint16_t ids, int16_t room) {
  int16_t n = 0;
  while (n < room && static_cast<int16_t>(ds_rd16(alert_at(ids, n, 2))) != -1) ++n;
  return n;
}

void str_list(uint16_t out, uint16_t ids, int16_t room) {
  const int16_t n = str_list_count(ids, room);
  for (int16_t k = 0; k < n; ++k)
    ds_wr32(alert_at(out, k, 4), str(STR_GROUP_END, static_cast<int16_t>(ds_rd16(alert_at(ids, k, 2)))));
  ds_wr32(alert_at(out, n, 4), 0);
}

int16_t alert_build(uint16_t texts, uint16_t buttons, uint16_t codes) {
  const auto font = static_cast<int16_t>(ds_rd16(KV_ALERT_FONT));
  gfx_font_select(font);
  const int16_t fw = gfx_font_width(font), fh = gfx_font_height(font);
  // Buttons: at most six; the frame's height counts them.
  const int16_t nb = alert_count(buttons, ALERT_MAX_BUTTONS);
  const int16_t bw = alert_box_width(alert_widest(buttons, nb), fw, 5);
  const int16_t e = alert_buttons_h(nb);
  // Texts.
  const int16_t g = alert_count(texts, ALERT_MAX_LINES);
  const int16_t tw = alert_box_width(alert_widest(texts, g), fw, 7);
  // The text box (relative to the frame), then the frame (absolute).
  const int16_t th = alert_text_h(fh, g);
  alert_item(alert_item_at(1), ALERT_TEXT_X, ALERT_TEXT_Y, tw, th, ALERT_TEXT_STUB, ALERT_MASK_DRAW, 0, 0);
  const int16_t w = alert_i16(tw + 19), h = alert_i16(th + e);
  alert_item(alert_item_at(0), alert_i16((ALERT_SCREEN_W - w) >> 1), alert_i16((ALERT_SCREEN_H - h) >> 1), w, h,
             ALERT_FRAME_CALLBACK, ALERT_MASK_DRAW, 0, ALERT_FRAME_PARAM);
  ds_wr16(KV_ALERT_TEXTS, texts);
  ds_wr16(KV_ALERT_LINES, static_cast<uint16_t>(g));
  for (int16_t k = 0; k < nb; ++k) {
    const far_ptr item = alert_item_at(k + 2);
    alert_item(item, alert_i16((w - bw) / 2), alert_i16(ALERT_TEXT_Y + th + 5 + ALERT_BUTTON_STEP * k), bw,
               ALERT_BUTTON_H, ALERT_BUTTON_STUB, ALERT_MASK_BUTTON, ITEM_F_FOCUS, alert_at(buttons, k, 4));
    far_wr16(far_add(item, ITEM_EXTRA), ds_rd16(alert_at(codes, k, 2)));
  }
  return alert_i16(nb + 2);
}

int16_t alert_fit_lines(int16_t buttons) {
  const int16_t fh = gfx_font_height(static_cast<int16_t>(ds_rd16(KV_ALERT_FONT)));
  const int16_t nb = buttons < 0 ? 0 : buttons > ALERT_MAX_BUTTONS ? ALERT_MAX_BUTTONS : buttons;
  int16_t g = ALERT_MAX_LINES;
  while (g > 1 && alert_text_h(fh, g) + alert_buttons_h(nb) > ALERT_SCREEN_H) --g;
  return g;
}

std::vector<std::string> alert_wrap(const std::string& text, int16_t width, int16_t max_lines) {
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_ALERT_FONT)));
  const auto measure = [](const std::string& line) {
    StackMark mark;
    return gfx_text_width(lit(line.c_str()));
  };
  std::vector<std::string> lines;
  std::string line;
  bool started = false;
  size_t from = 0;
  for (;;) {
    const size_t space = text.find(' ', from);
    const std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
    if (!started) {
      line = word;
      started = true;
    } else if (measure(line + ' ' + word) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
    if (space == std::string::npos) break;
    from = space + 1;
  }
  lines.push_back(line);
  const auto room = static_cast<size_t>(max_lines < 1 ? 1 : max_lines);
  if (lines.size() > room) lines.resize(room);
  return lines;
}

void quit_box_draw() {
  framed_panel();
  const auto font = static_cast<int16_t>(ds_rd16(KV_ALERT_FONT));
  const int16_t fh = gfx_font_height(font);
  const uint16_t texts = ds_rd16(KV_ALERT_TEXTS);
  const auto n = static_cast<int16_t>(ds_rd16(KV_ALERT_LINES));
  const auto x = static_cast<int16_t>(ds_rd16(KV_CUR_RECT_X));
  const auto y = static_cast<int16_t>(ds_rd16(KV_CUR_RECT_Y));
  const auto w = static_cast<int16_t>(ds_rd16(KV_CUR_RECT_W));
  for (int16_t i = 0; i < n && i < ALERT_MAX_LINES; ++i) {
    const uint16_t line = far_to_near_str(ds_rd32(alert_at(texts, i, 4)));
    text_engrave(line, ALERT_TEXT_C1, ALERT_TEXT_C2, ALERT_TEXT_C3, kv_text_center_x(line, x, w),
                 alert_i16(y + 8 + i * fh));
  }
}

void alert_btn_cb() {
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  const uint16_t label = far_rd16(far_add(item, ITEM_PARAM));
  ds_wr16(KV_ALERT_LABEL_SAVE, label);
  far_wr16(far_add(item, ITEM_PARAM), far_to_near_str(ds_rd32(label)));
}

void alert_text_cb() {
  far_wr16(far_add(ds_rd32(KV_CUR_ITEM), ITEM_PARAM), ds_rd16(KV_ALERT_LABEL_SAVE));
}

void alert_btn_press() {
  alert_btn_cb();
  if (button_press(0) == 1) ds_wr16(KV_DLG_RESULT, far_rd16(far_add(ds_rd32(KV_CUR_ITEM), ITEM_EXTRA)));
  alert_text_cb();
}

int16_t alert_ids(far_ptr text_ids, far_ptr button_ids) {
  StackMark mark;
  const uint16_t texts = stk_alloc(ALERT_TEXT_LIST_BYTES);
  const uint16_t buttons = stk_alloc(ALERT_BUTTON_LIST_BYTES);
  id_list(texts, text_ids, list_room(ALERT_TEXT_LIST_BYTES));
  id_list(buttons, button_ids, list_room(ALERT_BUTTON_LIST_BYTES));
  dlg_activate(ALERT_ITEMS, alert_build(texts, buttons, KV_ALERT_CODES));
  kv_seam().dlg_force_redraw();
  return alert_run();
}

int16_t alert_modal(far_ptr text_ids, far_ptr button_ids) {
  modal_enter();
  ds_wr8(KV_DLG_WIPE, 1);
  const int16_t r = alert_ids(text_ids, button_ids);
  kv_seam().vcr_refresh_screen(1);
  kv_seam().wipe_in(2);
  modal_leave();
  kv_seam().dlg_force_redraw();
  return r;
}
