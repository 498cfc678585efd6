// What the list-box and line-editor fuzz targets supply in place of the
// shell's toolkit, the graphics and the code-pointer registry: drawing is
// checked, not done (every text drawn or measured is NUL-terminated inside
// its block: the editor's 21 bytes or an item text), the row routines answer
// only for items of the list, the blink timer runs on a counter the target
// moves, and the module's assertions throw their line. Included by one
// source file of a target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/shell_timer.h"
#include "program.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "sound/snd_control.h"

namespace lbstub {

struct Assert {
  uint16_t line;
};

inline constexpr far_ptr ROW_TEXT = make_far(0x0777, 0x0010);
inline constexpr far_ptr ROW_DRAW = make_far(0x0777, 0x0020);
// The list's hotspot table (9 entries) and the item texts' block.
inline constexpr uint16_t TEXTS_AT = 0x9000, TEXT_STRIDE = 32;
inline constexpr uint16_t DRV_AT = 0x7000;
inline constexpr uint16_t CTYPE_AT = 0x8001;  // the table with its EOF entry before it

inline uint32_t ticks = 0;
inline int row_calls = 0;

// The character classes: digits 2, upper case 4, lower case 8, white space 1.
inline void plant_ctype() {
  for (int c = 0; c < 256; ++c) {
    uint8_t v = 0;
    if (c >= '0' && c <= '9') v = 0x02;
    if (c >= 'A' && c <= 'Z') v = 0x04;
    if (c >= 'a' && c <= 'z') v = 0x08;
    if (c == ' ') v = 0x01;
    ds_wr8(static_cast<uint16_t>(CTYPE_AT + c), v);
  }
}

// Item i's text: its own length (0-24), so that some are longer than the
// editor's maximum.
inline uint16_t item_text(int16_t item) { return static_cast<uint16_t>(TEXTS_AT + (item % 64) * TEXT_STRIDE); }
inline void plant_item_texts() {
  for (int i = 0; i < 64; ++i) {
    const int n = (i * 7) % 25;
    for (int k = 0; k < n; ++k) ds_wr8(static_cast<uint16_t>(item_text(static_cast<int16_t>(i)) + k), static_cast<uint8_t>('A' + (i + k) % 26));
    ds_wr8(static_cast<uint16_t>(item_text(static_cast<int16_t>(i)) + n), 0);
  }
}

inline void check_item(int16_t item) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_LB_COUNT));
  fuzz_check(item >= 0 && item < count, "a row routine is asked only for an item of the list");
  ++row_calls;
}

// A text drawn or measured ends inside its block.
inline void check_text(uint16_t s) {
  uint16_t limit = 0;
  if (s >= LM_ED_TEXT && s < LM_ED_TEXT + ED_TEXT_BYTES) {
    limit = static_cast<uint16_t>(LM_ED_TEXT + ED_TEXT_BYTES - s);
  } else {
    fuzz_check(s >= TEXTS_AT && s < TEXTS_AT + 64 * TEXT_STRIDE && (s - TEXTS_AT) % TEXT_STRIDE == 0,
               "a drawn text is the editor's or an item's");
    limit = TEXT_STRIDE;
  }
  for (uint16_t i = 0; i < limit; ++i)
    if (ds_rd8(static_cast<uint16_t>(s + i)) == 0) return;
  fuzz_check(false, "a drawn text ends inside its block");
}

inline uint32_t row_text_fn(const uint16_t* a, unsigned) {
  check_item(static_cast<int16_t>(a[0]));
  return item_text(static_cast<int16_t>(a[0]));
}
inline uint32_t row_draw_fn(const uint16_t* a, unsigned) {
  check_item(static_cast<int16_t>(a[0]));
  return 0;
}

}  // namespace lbstub

// ---- What the module calls outside it ----------------------------------------------
codeptr_fn codeptr_lookup(far_ptr p) {
  if (p == 0) return nullptr;
  if (p == lbstub::ROW_TEXT) return lbstub::row_text_fn;
  fuzz_check(p == lbstub::ROW_DRAW, "a call through the list's own routines");
  return lbstub::row_draw_fn;
}
void codeptr_register(int, uint32_t, codeptr_fn) {}
far_ptr codeptr_far(uint32_t file_addr) { return file_addr; }
void assert_fail0(far_ptr module, uint16_t line) {
  fuzz_check(module == LM_LB_MODULE, "the module's own assertion");
  throw lbstub::Assert{line};
}
uint16_t drv_rec() { return lbstub::DRV_AT; }
int16_t gfx_text_width(uint16_t s) {
  lbstub::check_text(s);
  int16_t n = 0;
  while (ds_rd8(static_cast<uint16_t>(s + n)) != 0) ++n;
  return static_cast<int16_t>(n * 6);
}
void gfx_text(uint16_t s, int16_t, int16_t) { lbstub::check_text(s); }
int16_t gfx_char_metrics(uint8_t, uint16_t wout, uint16_t) {
  if (wout) ds_wr16(wout, 6);
  return 1;
}
void gfx_rect(int16_t, int16_t, int16_t, int16_t) {}
void gfx_line(int16_t, int16_t, int16_t, int16_t) {}
void tmr_set(uint16_t timer, uint16_t n) {
  ds_wr32(static_cast<uint16_t>(timer + TMR_START), lbstub::ticks);
  ds_wr16(static_cast<uint16_t>(timer + TMR_LENGTH), n);
}
int16_t tmr_expired(uint16_t timer) {
  return lbstub::ticks - ds_rd32(static_cast<uint16_t>(timer + TMR_START)) >
                 ds_rd16(static_cast<uint16_t>(timer + TMR_LENGTH))
             ? 1
             : 0;
}
void hs_default_links(far_ptr, int16_t) {}
void hs_draw_all() {}
uint8_t dlg_run(far_ptr, int16_t, far_ptr) { return 2; }
void dlg_frame_step() {}
void draw_inset_box2() {}
void draw_list_button_up() {}
void draw_list_button_down() {}
int16_t btn_cb() { return 0; }
void menu_set_result(uint16_t) {}
int16_t snd_play(int16_t id) {
  fuzz_check(id == LB_SND_PRESS || id == LB_SND_MOVE, "the list's two sounds only");
  return 1;
}
void tile_fill_rect() {}
void lm_draw_frame() {}
uint16_t lm_loaded_label() { return 0; }
void text_engrave(uint16_t, uint8_t, uint8_t, uint8_t, int16_t, int16_t) {}
void lm_font(uint16_t) {}
lm_rect lm_cur_rect() {
  return {static_cast<int16_t>(ds_rd16(LM_HS_RECT_X)), static_cast<int16_t>(ds_rd16(LM_HS_RECT_Y)),
          static_cast<int16_t>(ds_rd16(LM_HS_RECT_W)), static_cast<int16_t>(ds_rd16(LM_HS_RECT_H))};
}
shell_once_inits shell_once_inits_set(const shell_once_inits& t) { return t; }

// Enters the fuzz program with the character class table placed.
inline void lbstub_enter() {
  fuzz_enter_program([](layout_table& t) { layout_set_var(t, G_Uctype_1, lbstub::CTYPE_AT); });
  lbstub::ticks = 0;
  lbstub::row_calls = 0;
  lbstub::plant_ctype();
  lbstub::plant_item_texts();
}
