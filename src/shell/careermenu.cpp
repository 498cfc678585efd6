// The career menu: the loop over its four buttons, entering a new or a
// continued career, and its window, button and frame callbacks.
#include "shell/careermenu.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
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
#include "shell/bigmap.h"
#include "shell/buttons.h"
#include "shell/campsel.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/fltdeck.h"
#include "shell/menu.h"
#include "shell/newpilot.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "sound/snd_control.h"

namespace {

// The seed of the career's missions: the generator's draw count after a
// fresh time seed, so that the flight deck offers the same mission until
// one is flown.
void cm_draw_seed() {
  rng_seed_time();
  ds_wr16(LM_CM_SEED, rng_count());
}

void cm_career_music() {
  snd_stop(CM_MUSIC_MENU);
  snd_play(CM_MUSIC_CAREER);
}

void cm_menu_music() {
  snd_stop(CM_MUSIC_CAREER);
  snd_play(CM_MUSIC_MENU);
}

bool cm_flying() { return ds_rd8(LM_CM_FLY_FLAG) != 0; }

// fly_mission closes the tables still open; only the squadron table is the
// menu's to close first.
[[noreturn]] void cm_fly() {
  squad_close();
  fly_mission(CM_FLY_CAREER);
}

// Choice 1; true when the menu is to be shown again.
bool cm_new_career() {
  if (pilot_new() == 0) return true;
  station_open();
  bigmap_show();
  ord_open();
  ace_open();
  air_open();
  squad_open();
  cm_draw_seed();
  cm_career_music();
  flight_deck();
  if (cm_flying()) cm_fly();
  cm_menu_music();
  squad_close();
  air_close();
  ace_close();
  ord_close();
  station_close();
  return false;
}

// Choice 2; true when the menu is to be shown again.
bool cm_continue_career() {
  const bool picked = roster_pick() != 0 &&
                      (static_cast<int16_t>(ds_rd16(LM_CM_CAMPAIGN)) >= 0 || campsel_run(0) != 0);
  if (!picked) {
    // A fly flag left standing flies the mission all the same.
    if (cm_flying()) fly_mission(CM_FLY_CAREER);
    return true;
  }
  cm_draw_seed();
  cm_career_music();
  station_open();
  ord_open();
  squad_open();
  ace_open();
  air_open();
  flight_deck();
  if (cm_flying()) cm_fly();
  cm_menu_music();
  air_close();
  ace_close();
  squad_close();
  ord_close();
  station_close();
  return false;
}

// Choice 2 needs a pilot who can go on: an active one, or any roster pilot
// when a data module is installed.
bool cm_can_continue() {
  const int16_t n = static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT));
  for (int16_t i = 0; i < n; ++i)
    if (far_rd8(far_add(ro_slot(i), PR_STATUS)) == 0) return true;
  return module_latest() != 0 && n != 0;
}

void cm_refuse(int16_t msg) {
  req_ok(0, msg, CM_MSG_LABEL);
  menu_set_result(0);
  ds_wr16(LM_CM_CHOICE, CM_BACK);
}

}  // namespace

void career_menu_run() {
  for (;;) {
    screen_show(CM_SCREEN, CM_STRINGS_BYTES, 1);
    hs_set_table(LM_CM_TABLE, CM_ENTRIES);
    ds_wr16(LM_CM_CHOICE, CM_BACK);
    hs_draw_all();
    menu_run(codeptr_far(FA_CM_FRAME));
    ui_busy();
    switch (ds_rd16(LM_CM_CHOICE)) {
      case CM_NEW:
        if (!cm_new_career()) return;
        break;
      case CM_CONTINUE:
        if (!cm_continue_career()) return;
        break;
      case CM_BEST:
        best_careers();
        break;
      case CM_BACK:
        return;
      default:
        break;
    }
  }
}

void career_init() { hs_default_links(LM_CM_TABLE, CM_ENTRIES); }

void career_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == 0) return;
  const uint16_t choice = ds_rd16(LM_CM_CHOICE);
  if (choice == CM_CONTINUE && !cm_can_continue())
    cm_refuse(CM_MSG_NO_PILOT);
  else if (choice == CM_BEST && ds_rd16(LM_BEST_CAREERS_COUNT) == 0)
    cm_refuse(CM_MSG_NO_BEST);
}

int16_t career_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    ds_wr16(LM_CM_CHOICE, ds_rd16(LM_HS_INDEX));
    menu_set_result(1);
  }
  return clicked;
}

void career_draw_window() {
  draw_titled_panel();
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + CM_RIVET_LEFT_DX), static_cast<int16_t>(r.y + CM_RIVET_DY), CM_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - CM_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + CM_RIVET_DY),
              CM_RIVETS);
}

int careermenu_codeptrs() {
  codeptr_register(PROG_LM, FA_CM_DRAW_WINDOW, codeptr_thunk<career_draw_window>);
  codeptr_register(PROG_LM, FA_CM_BTN_CB, codeptr_thunk<career_btn_cb>);
  codeptr_register(PROG_LM, FA_CM_FRAME, codeptr_thunk<career_frame>);
  return 3;
}

namespace {

[[maybe_unused]] const int careermenu_codeptrs_registered = careermenu_codeptrs();

// dialogs_init sets up the menu's links once.
[[maybe_unused]] const bool careermenu_once = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.career_init = career_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
