// The flight deck: the table's reading, the hub's loop over its seven
// buttons, and its window, button and frame callbacks.
#include "shell/fltdeck.h"

#include "campaign/lm_stop.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/brief.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "shell/view.h"
#include "sound/snd_control.h"

namespace {

// The service's row: the button group's place and its background.
uint16_t fd_row() {
  return static_cast<uint16_t>(LM_FD_ROWS + FD_ROW_BYTES * ds_rd8(LM_FD_SERVICE));
}

// Fly the next mission: the schedule's pick with the career seed (so the
// same mission until one is flown), generated or copied, then the briefing.
// True when the briefing or the preflight screen chose to fly.
bool fd_next_mission() {
  lm_rng_seed(ds_rd16(LM_FD_SEED));
  const int16_t t = career_pick_mission();
  int16_t selector = -1;
  if (ds_rd8(static_cast<uint16_t>(LM_MISSION_HEADER + MH_MODE)) != MODE_READY)
    mission_build(t, static_cast<int8_t>(ds_rd8(LM_FD_SERVICE)), 1);
  else
    selector = static_cast<int8_t>(t & 0xFF);
  briefing(selector);
  if (ds_rd8(LM_FD_FLY_FLAG) != 0) return true;
  lm_mission_free_3164();
  return false;
}

// Back up the pilot under a label typed by the player.
bool fd_backup() {
  const StackMark mark;
  const uint16_t label = stk_alloc(FD_LABEL_BYTES);
  for (uint16_t i = 0; i < FD_LABEL_BYTES; ++i) ds_wr8(static_cast<uint16_t>(label + i), 0);
  cursor_flush(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)));
  if (text_entry(FD_LABEL_PROMPT, label, FD_LABEL_MAX, 0) == 0) return false;
  return fd_backup_store(label);
}

}  // namespace

bool fd_backup_store(uint16_t label) {
  if (static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)) <= FD_ROSTER_ROOM) {
    pilot_backup(label);
    return true;
  }
  if (roster_manage(1) != 0) pilot_backup(label);
  return false;
}

void fd_read_table() {
  const uint16_t h = my_fopen(make_name(LM_FD_TABLE_BASE, static_cast<int16_t>(module_active()), LM_FD_TABLE_EXT),
                              LM_FD_TABLE_MODE);
  if (h == 0) lm_stop_unported("flight_deck", FD_LINE_NO_TABLE);
  const StackMark mark;
  const uint16_t count_at = stk_alloc(2);
  ds_wr16(count_at, 0);
  my_fread(count_at, 2, 1, h);
  // Only 11 rows fit before the choice and the seed: a longer table is read
  // up to there, and a short file gives the rows it holds.
  uint16_t n = ds_rd16(count_at);
  if (n > FD_MAX_ROWS) n = FD_MAX_ROWS;
  const uint16_t got = n == 0 ? 0 : my_fread(LM_FD_ROWS, FD_ROW_BYTES, n, h);
  my_fclose(h);
  if (ds_rd8(LM_FD_SERVICE) >= got) lm_stop_unported("flight_deck", FD_LINE_BAD_SERVICE);
}

void flight_deck() {
  ds_wr8(LM_FD_PF_FRESH, 1);
  ds_wr8(LM_FD_IN_CAREER, 1);
  if (ds_rd8(LM_FD_KEEP_ROWS) == 0) fd_read_table();
  const uint16_t row = fd_row();
  const far_ptr window = LM_FD_TABLE;
  far_wr16(far_add(window, HS_X), ds_rd16(static_cast<uint16_t>(row + FDR_X)));
  far_wr16(far_add(window, HS_Y), ds_rd16(static_cast<uint16_t>(row + FDR_Y)));
  ds_wr8(LM_FD_CHOICE, FD_NEXT);
  for (;;) {
    screen_show(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(row + FDR_SCREEN))), FD_STRINGS_BYTES, 1);
    for (bool same_background = true; same_background;) {
      same_background = false;
      hs_set_table(LM_FD_TABLE, FD_ENTRIES);
      hs_focus(ds_rd8(LM_FD_CHOICE));
      hs_draw_all();
      menu_run(codeptr_far(FA_FD_FRAME));
      ui_busy();
      switch (ds_rd8(LM_FD_CHOICE)) {
        case FD_NEXT:
          if (fd_next_mission()) return;
          break;
        case FD_SQUADRON:
          squadinf(1);
          break;
        case FD_MAP:
          bigmap_show();
          break;
        case FD_RECORD:
          pilot_record();
          break;
        case FD_VIEWER:
          view_vehicle(static_cast<int16_t>(ds_rd16(LM_FD_AIRCRAFT)), ds_rd8(LM_FD_SERVICE), 0);
          break;
        case FD_BACKUP:
          same_background = fd_backup();
          break;
        case FD_LEAVE:
          snd_play(FD_MUSIC_MENU);
          ds_wr8(LM_FD_IN_CAREER, 0);
          return;
        default:
          break;
      }
    }
  }
}

void fd_init() { hs_default_links(LM_FD_TABLE, FD_ENTRIES); }

void fd_draw_window() {
  draw_titled_panel();
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + FD_RIVET_DX), static_cast<int16_t>(r.y + FD_RIVET_DY), FD_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - FD_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + FD_RIVET_DY), FD_RIVETS);
}

int16_t fd_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    snd_play(FD_SND_CLICK);
    ds_wr8(LM_FD_CHOICE, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

void fd_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_FD_CHOICE, FD_LEAVE);
}

int fltdeck_codeptrs() {
  codeptr_register(PROG_LM, FA_FD_DRAW_WINDOW, codeptr_thunk<fd_draw_window>);
  codeptr_register(PROG_LM, FA_FD_BTN_CB, codeptr_thunk<fd_btn_cb>);
  codeptr_register(PROG_LM, FA_FD_FRAME, codeptr_thunk<fd_frame>);
  return 3;
}

namespace {

[[maybe_unused]] const int fltdeck_codeptrs_registered = fltdeck_codeptrs();

// dialogs_init sets up the hub's links once.
[[maybe_unused]] const bool fltdeck_once = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.fd_init = fd_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
