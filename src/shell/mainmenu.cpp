// The mission shell's main menu (module mainmenu): the loop over the six
// buttons, its frame callback, the window and the button callbacks, the
// sub-menu of button 4 (preferences, training flight, credits) and the
// credits animation.
#include "shell/mainmenu.h"

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/lm_main.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/careermenu.h"
#include "shell/choose.h"
#include "shell/draw.h"
#include "shell/flymiss.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/preflight.h"
#include "shell/prefs.h"
#include "shell/screen.h"
#include "shell/simshell.h"
#include "shell/stand_ins.h"
#include "shell/view.h"
#include "sound/snd_control.h"

namespace {

// LM_MM_CHOICE holds the last button clicked. main_menu reads it twice per pass, once to set the
// focus and once to choose the branch.
uint8_t mm_choice() { return ds_rd8(LM_MM_CHOICE); }

// The menu result that ends menu_run after a click.
constexpr uint16_t MM_RESULT_CHOSEN = 1;

// Button 3: the viewer, for aircraft of a service or ships of a nation.
void mm_viewer() {
  // An answer that is neither aircraft nor ships opens nothing, and a chooser result of 0xFF skips
  // the view. Either way control goes back to main_menu, which shows the menu again.
  const int16_t answer = vwhich_run();
  if (answer == MM_VIEW_AIRCRAFT) {
    const uint8_t service = fly_for_choose(MM_CHOOSE_SERVICE);
    if (service != 0xFF) view_vehicle(-1, service, 0);
  } else if (answer == MM_VIEW_SHIPS) {
    const uint8_t nation = fly_for_choose(MM_CHOOSE_NATION);
    if (nation != 0xFF) view_ship(nation);
  }
}

// The kind must be in the mission header before fly_mission takes over. Because this function does
// not return, the cases that call it have no break and cannot run into the next one.
[[noreturn]] void mm_fly(uint8_t kind) {
  ds_wr8(LM_MISSION_HEADER, kind);
  fly_mission(0);
}

// Button 4's sub-choice.
void mm_other() {
  // LM_MM_SUB still holds MM_SUB_NONE (0xFF) when no option was picked. That value lands in
  // default, so the main menu simply reopens.
  switch (ds_rd8(LM_MM_SUB)) {
    case MM_SUB_PREFS:
      prefs_screen();
      break;
    case MM_SUB_TRAINING:
      mm_fly(MM_KIND_TRAINING);
    case MM_SUB_CREDITS:
      mm_credits();
      snd_play(MM_SHELL_MUSIC);
      break;
    default:
      break;
  }
}

void mm_clicked(uint8_t choice) {
  // The choice goes into its cell and the non-zero result ends menu_run's loop, after which
  // main_menu reads the choice back.
  ds_wr8(LM_MM_CHOICE, choice);
  menu_set_result(MM_RESULT_CHOSEN);
}

}  // namespace

void main_menu() {
  // Set once, before the loop, so the first pass focuses button 1. Later passes focus the button
  // last used: after the viewer (3), hs_focus gets 3.
  ds_wr8(LM_MM_CHOICE, MM_FLY);
  for (;;) {
    // Each pass builds the screen, table and focus again, since the branch just run may have
    // replaced them all.
    screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);
    hs_set_table(LM_MM_TABLE, MM_ENTRIES);
    hs_focus(mm_choice());
    hs_draw_all();
    menu_run(codeptr_far(FA_MM_FRAME));
    ui_busy();
    cursor_show();
    switch (mm_choice()) {
      case MM_FLY:
        flymenu_run();
        break;
      case MM_CAREER:
        career_menu_run();
        break;
      case MM_VIEWER:
        mm_viewer();
        break;
      case MM_OTHER:
        mm_other();
        break;
      case MM_CARRIER:
        mm_fly(MM_KIND_CARRIER);
      case MM_LEAVE:
        return;
      default:
        break;
    }
  }
}

void mm_init() { hs_default_links(LM_MM_TABLE, MM_ENTRIES); }

// menu_run stores the Esc result before it calls this callback and tests it afterwards, so setting
// it back to 0 here keeps the loop going.
void mm_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  // Esc does not leave the main menu.
  if (menu_get_result() == MENU_RESULT_ESC) menu_set_result(0);
}

void mm_draw_window() {
  draw_titled_panel();
  // The rectangle is read after the panel is drawn, and both rivet columns are placed from it.
  // With x = 10 and w = 100 they start at x 13 and x 104.
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + MM_RIVET_LEFT_DX), static_cast<int16_t>(r.y + MM_RIVET_DY), MM_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - MM_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + MM_RIVET_DY),
              MM_RIVETS);
}

int16_t mm_btn_cb() {
  const int16_t clicked = btn_cb();
  // The hotspot index serves directly as the choice, because entry 0 is the window and the buttons
  // follow it. Entry 2, for instance, gives MM_CAREER. Reordering the table would change what the
  // buttons do.
  if (clicked != 0) mm_clicked(static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
  return clicked;
}

int16_t mm_btn7_cb() {
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  // The label is written into the hotspot entry on each call, before btn_cb runs, so the button
  // has its text by then.
  far_wr16(far_add(entry, HS_LABEL), far_off(scd_string(MM_BTN7_STRING)));
  const int16_t clicked = btn_cb();
  // This button reports the fixed choice MM_CARRIER instead of its table index.
  if (clicked != 0) mm_clicked(MM_CARRIER);
  return clicked;
}

int16_t mm_other_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  // The sub-menu's strings are loaded only for the time of the chooser and freed before the
  // return.
  lm_strings_load_24e3(make_name(LM_MM_OTHER_BASE, 0, LM_MM_OTHER_EXT));
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD), MM_OTHER_OPTIONS);
  // Cleared before the chooser runs, so that leaving it without a pick cannot repeat the previous
  // sub-choice.
  ds_wr8(LM_MM_SUB, MM_SUB_NONE);
  choose_run(codeptr_far(FA_MM_OTHER_PICK), 0, MM_OTHER_FIRST_ID);
  cursor_show();
  hs_restart();
  mm_clicked(MM_OTHER);
  strings_free();
  return clicked;
}

void mm_other_pick(int16_t i) {
  // The option index is stored as it comes: 0 preferences, 1 training, 2 credits. The order of the
  // options must therefore match the MM_SUB values.
  ds_wr8(LM_MM_SUB, static_cast<uint8_t>(i));
  cursor_hide();
}

void mm_credits() {
  ttm_play_file(make_name(LM_MM_CREDITS_BASE, -1, LM_MM_CREDITS_EXT), -1, 0, 0, MM_CREDITS_FINAL_FRAME,
                codeptr_far(LM_TTM_SKIP_CHECK_FN));
  // Opens the menu's screen again after the animation.
  screen_open(MM_SCREEN, 0, 0, 1);
}

int mainmenu_codeptrs() {
  codeptr_register(PROG_LM, FA_MM_CREDITS, codeptr_thunk<mm_credits>);
  codeptr_register(PROG_LM, FA_MM_BTN_CB, codeptr_thunk<mm_btn_cb>);
  codeptr_register(PROG_LM, FA_MM_OTHER_PICK, codeptr_thunk<mm_other_pick>);
  codeptr_register(PROG_LM, FA_MM_OTHER_CB, codeptr_thunk<mm_other_cb>);
  codeptr_register(PROG_LM, FA_MM_BTN7_CB, codeptr_thunk<mm_btn7_cb>);
  codeptr_register(PROG_LM, FA_MM_DRAW_WINDOW, codeptr_thunk<mm_draw_window>);
  codeptr_register(PROG_LM, FA_MM_FRAME, codeptr_thunk<mm_frame>);
  return 7;
}

namespace {

[[maybe_unused]] const int mainmenu_codeptrs_registered = mainmenu_codeptrs();

// The shell's main routine reaches the menu through the services table.
[[maybe_unused]] const bool mainmenu_services = [] {
  // Setting an empty table hands back the one in place. Only main_menu is changed before it is put
  // back, so the entries of other modules survive.
  shell_services t = shell_services_set({});
  t.main_menu = main_menu;
  shell_services_set(t);
  // dialogs_init sets up the menu's links once.
  shell_once_inits o = shell_once_inits_set({});
  o.mm_init = mm_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
