// The viewer's chooser: a small panel that asks whether to view aircraft
// or ships before the service or nation is chosen; -1 when cancelled.
#include "shell/view.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace {

constexpr uint8_t VWHICH_LABEL_C1 = 193, VWHICH_LABEL_C2 = 177, VWHICH_LABEL_C3 = 192;

// The initialiser registers the addresses at program start, ahead of the codeptr_far lookup in
// vwhich_run.
[[maybe_unused]] const int vwhich_codeptrs_registered = vwhich_codeptrs();

}  // namespace

// Shows the panel and gives menu_run vwhich_frame as its frame routine. vwhich_btn_cb sets the
// menu result; MENU_RESULT_ESC becomes -1, otherwise the low byte of LM_HS_CHOICE is returned,
// sign-extended.
int16_t vwhich_run() {
  screen_show(VWHICH_SCREEN, VWHICH_SCREEN_STRINGS, 1);
  hs_set_table(LM_VWHICH_HS, VWHICH_ENTRIES);
  hs_draw_all();
  const uint16_t r = menu_run(codeptr_far(FA_VWHICH_FRAME));
  ui_busy();
  if (r == MENU_RESULT_ESC) return -1;
  return static_cast<int8_t>(ds_rd8(LM_HS_CHOICE));
}

void vwhich_draw_window() {
  draw_side_riveted_panel();
  lm_font(LM_FONT_BUTTON);
  text_engrave_center(lm_loaded_label(), VWHICH_LABEL_C1, VWHICH_LABEL_C2, VWHICH_LABEL_C3);
}

// When btn_cb gives 0, neither the choice nor the menu result is touched and the menu keeps
// running.
int16_t vwhich_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  const auto index = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  if (index == VWHICH_E_CANCEL) {
    menu_set_result(MENU_RESULT_ESC);
  } else {
    // Entry numbers run one above the choices, so entry 1 stores 0 and entry 2 stores 1;
    // vwhich_run reads this word back.
    ds_wr16(LM_HS_CHOICE, static_cast<uint16_t>(index - 1));
    menu_set_result(1);
  }
  return clicked;
}

void vwhich_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int vwhich_codeptrs() {
  codeptr_register(PROG_LM, FA_VWHICH_DRAW_WINDOW, codeptr_thunk<vwhich_draw_window>);
  codeptr_register(PROG_LM, FA_VWHICH_BTN_CB, codeptr_thunk<vwhich_btn_cb>);
  codeptr_register(PROG_LM, FA_VWHICH_FRAME, codeptr_thunk<vwhich_frame>);
  return 3;
}
