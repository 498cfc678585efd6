// The mission shell's fly menu (module flymiss): the menu's loop, the road
// of a generated single mission through the chooser and the set-up to the
// flight program, and the menu's window, button and frame callbacks.
#include "shell/flymiss.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/mission_build.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_rng.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/lm_main.h"
#include "dos/shell_services.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/buttons.h"
#include "shell/custmiss.h"
#include "shell/dialogs.h"
#include "shell/dogace.h"
#include "shell/draw.h"
#include "shell/flyhist.h"
#include "shell/flymiss2.h"
#include "shell/menu.h"
#include "shell/preflight.h"
#include "shell/screen.h"

namespace {

far_ptr fmn_entry(int16_t i) { return hs_entry(LM_FLY_TABLE, i); }
void fmn_set16(int16_t i, uint16_t field, int16_t v) {
  far_wr16(far_add(fmn_entry(i), field), static_cast<uint16_t>(v));
}
uint8_t fmn_choice() { return ds_rd8(LM_FLY_CHOICE); }

// Entries 12-14 and the five linked entries as the custom missions'
// presence wants them.
void fmn_layout(bool custom) {
  if (custom) {
    fmn_set16(FLY_CUSTOM, HS_Y, FLY_CUSTOM_Y);
    far_wr32(far_add(fmn_entry(FLY_CUSTOM), HS_CALLBACK), codeptr_far(FA_FLY_BTN_CB));
    fmn_set16(FLY_BEST, HS_Y, FLY_BEST_Y_CUSTOM);
    fmn_set16(FLY_BACK, HS_X, FLY_BACK_X_CUSTOM);
  } else {
    far_wr8(far_add(fmn_entry(FLY_CUSTOM), HS_MASK), 0);
    far_wr8(far_add(fmn_entry(FLY_CUSTOM), HS_FLAGS), 0);
    fmn_set16(FLY_BEST, HS_Y, FLY_BEST_Y_PLAIN);
    fmn_set16(FLY_BACK, HS_X, FLY_BACK_X_PLAIN);
  }
  const uint16_t links = custom ? LM_FLY_LINKS_CUSTOM : LM_FLY_LINKS_PLAIN;
  for (int k = 0; k < FLY_LINKED; ++k) {
    const auto e = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(LM_FLY_LINKED + k)));
    for (int b = 0; b < FLY_LINK_BYTES; ++b)
      far_wr8(far_add(fmn_entry(e), static_cast<uint32_t>(HS_LINKS + b)),
              ds_rd8(static_cast<uint16_t>(links + FLY_LINK_BYTES * k + b)));
  }
}

// fly_mission closes the tables still open; only the squadron table is the
// menu's to close first.
[[noreturn]] void fmn_fly() {
  squad_close();
  fly_mission(FLY_FLY_SINGLE);
}

// A generated mission of kind k: the chooser, the set-up and, when the
// player flies, the flight program. The tables the set-up reads are open
// around it; an abandoned set-up frees the generated waypoints.
void fmn_generated(uint8_t kind) {
  ord_open();
  station_open();
  ace_open();
  squad_open();
  air_open();
  if (kind != FLY_KIND_ACE_DUEL) {
    const uint8_t service = fly_for_choose(0);
    if (service != FLY_NONE && flymiss2_setup(kind, service)) fmn_fly();
    lm_mission_free_3164();
  } else {
    const uint8_t ace = dogace_choose();
    if (ace != FLY_NONE) {
      if (flymiss2_setup(FLY_KIND_ACE_DUEL, ace)) {
        squad_close();
        ds_wr8(LM_FLY_HANDOFF_ACE, ace);
        fly_mission(FLY_FLY_SINGLE);
      }
      lm_mission_free_3164();
    }
  }
  air_close();
  squad_close();
  ace_close();
  station_close();
  ord_close();
}

}  // namespace

void flymenu_run() {
  ds_wr8(LM_PF_FRESH, 1);
  ds_wr8(LM_FLY_CUSTOM, custmiss_exist() != 0 ? 1 : 0);
  fmn_layout(ds_rd8(LM_FLY_CUSTOM) != 0);
  ds_wr8(LM_FLY_CHOICE, FLY_FIRST);
  for (;;) {
    screen_show(FLY_SCREEN, FLY_STRINGS_BYTES, 1);
    hs_set_table(LM_FLY_TABLE, FLY_ENTRIES);
    hs_focus(fmn_choice());
    hs_draw_all();
    menu_run(codeptr_far(FA_FLY_FRAME));
    ui_busy();
    const uint8_t choice = fmn_choice();
    if (choice == FLY_BEST) {
      best_missions();
      continue;
    }
    if (choice == FLY_CUSTOM) {
      // A custom mission accepted there is not flown from here: the menu
      // goes back to the main menu.
      custom_missions();
      return;
    }
    if (choice < FLY_FIRST || choice > FLY_LAST_MISSION) return;
    const uint8_t kind = ds_rd8(static_cast<uint16_t>(LM_FLY_KINDS + choice - FLY_FIRST));
    if (kind == FLY_KIND_HISTORICAL)
      flyhist_run();
    else
      fmn_generated(kind);
    return;
  }
}

void fm_draw_window() {
  draw_titled_panel();
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + FLY_RIVET_LEFT_DX), static_cast<int16_t>(r.y + FLY_RIVET_DY), FLY_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - FLY_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + FLY_RIVET_DY),
              FLY_RIVETS);
}

int16_t lm_fm_btn_cb_0b16() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    ds_wr8(LM_FLY_CHOICE, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

void lm_fm_frame_0b16() {
  // One draw per pass: how long the menu is shown moves the generator's
  // draw count, which seeds the quick missions.
  lm_rng_next();
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  const uint16_t result = menu_get_result();
  if (result == 0) return;
  if (result == MENU_RESULT_ESC) {
    ds_wr8(LM_FLY_CHOICE, FLY_BACK);
  } else if (fmn_choice() == FLY_BEST && ds_rd16(LM_BEST_MISSIONS_COUNT) == 0) {
    req_ok(0, FLY_MSG_NO_BEST, FLY_MSG_LABEL);
    menu_set_result(0);
  }
}

int flymiss_codeptrs() {
  codeptr_register(PROG_LM, FA_FLY_DRAW_WINDOW, codeptr_thunk<fm_draw_window>);
  codeptr_register(PROG_LM, FA_FLY_BTN_CB, codeptr_thunk<lm_fm_btn_cb_0b16>);
  codeptr_register(PROG_LM, FA_FLY_FRAME, codeptr_thunk<lm_fm_frame_0b16>);
  return 3;
}

namespace {

[[maybe_unused]] const int flymiss_codeptrs_registered = flymiss_codeptrs();

}  // namespace
