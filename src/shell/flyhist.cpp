// The mission shell's historical missions (module flyhist): the screen's
// loop over its actions (campaign, service, leave, realism, fly), the hand
// over of a chosen mission to the briefing and the flight program, and the
// screen's callbacks. A row of the list is the n-th mission of the shown
// campaign whose service is the chosen one; every per-row lookup goes
// through that mission.
#include "shell/flyhist.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/campaigns.h"
#include "campaign/historic.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/lm_main.h"
#include "dos/res_bitmap.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "gfx/vga_drv.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/buttons.h"
#include "shell/campset.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/preflight.h"
#include "shell/realism.h"
#include "shell/screen.h"

namespace {

int8_t fh_campaign() { return static_cast<int8_t>(ds_rd8(LM_FH_CAMPAIGN)); }
uint8_t fh_service() { return ds_rd8(LM_FH_SERVICE); }
bool fh_has_campaign() { return fh_campaign() >= 0; }

void fh_set_mask(far_ptr entry, uint8_t mask) { far_wr8(far_add(entry, HS_MASK), mask); }

// The first historical campaign with a mission of the service, or -1.
int8_t fh_first_campaign(uint8_t service) {
  const int16_t n = hist_count();
  for (int16_t i = 0; i < n; ++i)
    if (hist_has_side(i, service) != 0) return static_cast<int8_t>(i);
  return FH_NO_CAMPAIGN;
}

// The mission (index in its campaign) that row r stands for.
int16_t fh_mission(int16_t row) { return hist_nth_side(fh_campaign(), fh_service(), row); }

// The selected row's mission; -1 when the list has no selected row (no
// campaign, or none of its missions is of the service).
int16_t fh_selected_mission() {
  if (!fh_has_campaign()) return -1;
  const int16_t row = lbox_selected();
  if (row < 0 || row >= hist_count_side(fh_campaign(), fh_service())) return -1;
  return fh_mission(row);
}

uint16_t fh_bitmap_or_stop(uint16_t base, uint16_t ext) {
  const uint16_t set = bmp_load(make_name(base, -1, ext));
  if (set == 0) assert_fail0(LM_FH_MODULE, FH_LINE_RUN);
  return set;
}

// A far text into a near buffer of n bytes, cut to fit with its end kept.
void fh_copy(uint16_t dst, far_ptr src, uint16_t n) {
  uint16_t i = 0;
  for (; src != 0 && i + 1 < n; ++i) {
    const uint8_t c = far_rd8(far_add(src, i));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(dst + i), c);
  }
  ds_wr8(static_cast<uint16_t>(dst + i), 0);
}

// The services' names (strings 133-143 of group 0) in 30-byte slots of the
// stack block; each name is cut to its slot.
void fh_names_load(uint16_t slots) {
  lm_strings_load_24e3(LM_FH_NAMES_FILE);
  for (int16_t s = 0; s < FH_SERVICES; ++s) {
    const auto slot = static_cast<uint16_t>(slots + FH_NAME_BYTES * static_cast<uint16_t>(s));
    fh_copy(slot, strings_get(0, static_cast<int16_t>(FH_NAME_FIRST + s)), FH_NAME_BYTES);
    ds_wr16(static_cast<uint16_t>(LM_FH_NAMES + 2 * s), slot);
  }
  strings_free();
}

void fh_tables_close() {
  hist_close();
  histnm_close();
  histsn_close();
  campaign_close();
}

void fh_bitmaps_free() {
  bmp_free(ds_rd16(LM_FH_INSIGNIA));
  bmp_free(ds_rd16(LM_FH_PICTURE));
}

void fh_free_far(uint16_t cell) {
  if (ds_rd32(cell) != 0) xfarfree(ds_rd32(cell));
  ds_wr32(cell, 0);
}

// Action 6: a new service. Its first campaign with a mission of it becomes
// the campaign; without one the message is due and the previous service
// and campaign stay. A service that has one clears a message still due.
void fh_choose_service() {
  const uint8_t s = fly_for_choose(0);
  if (s == 0xFF) {
    ds_wr8(LM_FH_NONE_DUE, 0);
    return;
  }
  const int8_t c = fh_first_campaign(s);
  if (c < 0) {
    ds_wr8(LM_FH_NONE_DUE, 1);
    return;
  }
  ds_wr8(LM_FH_NONE_DUE, 0);
  ds_wr8(LM_FH_SERVICE, s);
  ds_wr8(LM_FH_CAMPAIGN, static_cast<uint8_t>(c));
}

// Action 16 with a campaign: the selected mission becomes the mission
// script and is briefed; a fly request hands it to the flight program.
// False, with nothing done, when no row is selected; otherwise returns
// when the player comes back from the briefing.
bool fh_fly() {
  const int16_t m = fh_selected_mission();
  if (m < 0) return false;
  const uint16_t file = hist_e2(fh_campaign(), m);
  lm_mission_load(make_name(LM_FH_MISSION_BASE, static_cast<int16_t>(file), LM_FH_MISSION_EXT), 1);
  mission_write_script();
  lm_mission_free_1f06();
  ds_wr8(mm_header(MH_MODE), MODE_READY);
  ds_wr8(LM_FLIGHTS + FS_SERVICE, fh_service());
  module_set_active(file > FH_LAST_BASE_FILE ? 1 : 0);
  fh_tables_close();
  fh_bitmaps_free();
  squad_open();
  ace_open();
  ord_open();
  air_open();
  briefing(static_cast<int16_t>(file));
  squad_close();
  ace_close();
  ord_close();
  air_close();
  if (ds_rd8(LM_FLY_FLAG) != 0) fly_mission(0);
  fh_free_far(LM_RM_TEXT_OFFSETS);
  fh_free_far(LM_RM_TEXTS);
  load_free();
  // The loaded mission's flights and ship groups hold waypoint blocks of
  // their own; left as they were, every briefing left without flying would
  // keep five or so blocks of the near heap until it runs out.
  lm_mission_free_3164();
  return true;
}

}  // namespace

void flyhist_run() {
  StackMark mark;
  const uint16_t slots = stk_alloc(FH_STACK_BYTES);
  ds_wr16(LM_FH_INSIGNIA, fh_bitmap_or_stop(LM_FH_INSIGNIA_BASE, LM_FH_INSIGNIA_EXT));
  ds_wr16(LM_FH_PICTURE, fh_bitmap_or_stop(LM_FH_PICTURE_BASE, LM_FH_PICTURE_EXT));
  fh_names_load(slots);
  campaign_load(-1);
  hist_open();
  histnm_open();
  histsn_open();
  ds_wr8(LM_FH_SERVICE, 0);
  ds_wr8(LM_FH_ACTION, FH_FLY);
  ds_wr8(LM_FH_CAMPAIGN, static_cast<uint8_t>(fh_first_campaign(0)));
  for (;;) {
    const int16_t n = fh_has_campaign() ? hist_count_side(fh_campaign(), fh_service()) : int16_t{0};
    screen_open(FH_SCREEN, codeptr_far(FA_FH_DRAW_BG), FH_STRINGS_BYTES, 1);
    lbox_setup(0, 0, n, FH_ROWS, 0, codeptr_far(FA_FH_DRAW_ROW));
    lbox_bind(LM_FH_TABLE, FH_E_LIST, FH_E_UP);
    hs_set_table(LM_FH_TABLE, FH_ENTRIES);
    hs_focus(ds_rd8(LM_FH_ACTION));
    hs_draw_all();
    menu_run(codeptr_far(FA_FH_FRAME));
    ui_busy();
    const uint8_t action = ds_rd8(LM_FH_ACTION);
    if (action < FH_CAMPAIGN_BTN || action > FH_FLY) assert_fail0(LM_FH_MODULE, FH_LINE_RUN);
    switch (action) {
      case FH_CAMPAIGN_BTN: {
        const auto c = static_cast<int8_t>(camp_choose(fh_service()));
        if (c >= 0) ds_wr8(LM_FH_CAMPAIGN, static_cast<uint8_t>(c));
        break;
      }
      case FH_SERVICE_BTN:
        fh_choose_service();
        break;
      case FH_LEAVE:
        fh_tables_close();
        fh_bitmaps_free();
        return;
      case FH_REALISM:
        ds_wr8(mm_header(MH_MODE), MODE_QUICK);
        ds_wr8(LM_FLIGHTS + FS_SERVICE, fh_service());
        realism_run();
        break;
      case FH_FLY:
        if (fh_has_campaign() && fh_fly()) return;
        break;
      default:
        break;
    }
  }
}

// ---- Callbacks --------------------------------------------------------------------------

int16_t flyhist_btn_cb() {
  const far_ptr e = ds_rd32(LM_HS_ENTRY);
  if (far_rd16(far_add(e, HS_WORD)) == FH_WORD_CAMPAIGN) {
    uint16_t label = LM_FH_NO_CAMPAIGN;
    if (fh_has_campaign()) {
      fh_copy(LM_FH_LABEL_BUF, campaign_name(static_cast<int16_t>(hist_key(fh_campaign()))), FH_LABEL_BYTES);
      label = LM_FH_LABEL_BUF;
    }
    far_wr16(far_add(e, HS_LABEL), label);
  }
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    ds_wr8(LM_FH_ACTION, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

int16_t flyhist_service_btn_cb() {
  const uint8_t s = fh_service();
  const uint16_t name = s < FH_SERVICES ? ds_rd16(static_cast<uint16_t>(LM_FH_NAMES + 2 * s)) : uint16_t{0};
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL), name);
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    ds_wr8(LM_FH_ACTION, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

void flyhist_draw_scroll_frame() { draw_bevel_box(); }

void flyhist_draw_label() {
  const lm_rect r = lm_cur_rect();
  text_engrave(lm_loaded_label(), FH_C1, FH_C2, FH_C3, r.x, r.y);
}

void flyhist_draw_insignia() {
  tile_fill_rect();
  draw_header_panel();
  const uint16_t frame = lm_set_frame(ds_rd16(LM_FH_INSIGNIA), fh_service());
  if (frame == 0) return;
  const lm_rect r = lm_cur_rect();
  const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)) - FH_INSIGNIA_NARROWER);
  const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  gfx_sprite_flip(frame, static_cast<int16_t>(r.x + (r.w - w) / 2), static_cast<int16_t>(r.y + (r.h - h) / 2), 0);
}

void flyhist_draw_picture() {
  draw_inset_box();
  const int16_t m = fh_selected_mission();
  if (m >= 0) {
    // A picture number beyond the set's frames draws nothing.
    const uint16_t frame = lm_set_frame(ds_rd16(LM_FH_PICTURE), hist_e4(fh_campaign(), m));
    const lm_rect r = lm_cur_rect();
    if (frame != 0)
      gfx_sprite_flip(frame, static_cast<int16_t>(r.x + FH_PICTURE_D), static_cast<int16_t>(r.y + FH_PICTURE_D), 0);
  }
  fh_set_mask(ds_rd32(LM_HS_ENTRY), FH_MASK_REDRAW);
}

void flyhist_draw_synopsis() {
  rect_save();
  rect_grow(FH_SYNOPSIS_GROW);
  draw_popup_box();
  lm_rect_restore();
  const int16_t m = fh_selected_mission();
  if (m >= 0) {
    lm_font(LM_FONT_SMALL);
    flow_setup(FH_FLOW_ENGRAVE, FH_FLOW_LINE_H, 1);
    const far_ptr text = histsn_text(static_cast<int16_t>(hist_e0(fh_campaign(), m)));
    if (text != 0) flow_text(text, 1, 0);
  }
  fh_set_mask(ds_rd32(LM_HS_ENTRY), FH_MASK_REDRAW);
}

void flyhist_draw_row(int16_t row, int16_t y) {
  if (!fh_has_campaign() || row < 0 || row >= hist_count_side(fh_campaign(), fh_service())) return;
  const auto name = static_cast<int16_t>(hist_e0(fh_campaign(), fh_mission(row)));
  if (name < 0) assert_fail0(LM_FH_MODULE, FH_LINE_NAME);
  const far_ptr text = histnm_text(name);
  if (text != 0) {
    StackMark mark;
    const uint16_t near_text = stk_alloc(FH_LABEL_BYTES);
    fh_copy(near_text, text, FH_LABEL_BYTES);
    gfx_text(near_text, static_cast<int16_t>(lm_cur_rect().x + FH_ROW_DX), y);
  }
  // The picture and the synopsis follow the list.
  fh_set_mask(hs_entry(LM_FH_TABLE, FH_E_PICTURE), FH_MASK_AGAIN);
  fh_set_mask(hs_entry(LM_FH_TABLE, FH_E_SYNOPSIS), FH_MASK_AGAIN);
}

void flyhist_draw_bg() {
  screen_clear_panel();
  draw_title_bar(FH_TITLE_SIDE, far_off(scd_string(FH_STR_TITLE)));
}

void flyhist_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  edit_poll();
  if (ds_rd8(LM_FH_NONE_DUE) != 0) {
    // The screen is drawn once before the message comes up over it.
    if (ds_rd8(LM_FH_NONE_WAIT) == 0) {
      ds_wr8(LM_FH_NONE_WAIT, 1);
      return;
    }
    req_ok(0, FH_MSG_NO_CAMPAIGN, FH_MSG_LABEL);
    ds_wr8(LM_FH_ACTION, FH_SERVICE_BTN);
    menu_set_result(1);
    ds_wr8(LM_FH_NONE_WAIT, 0);
    return;
  }
  ds_wr8(LM_FH_NONE_WAIT, 0);
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_FH_ACTION, FH_LEAVE);
}

int flyhist_codeptrs() {
  codeptr_register(PROG_LM, FA_FH_BTN_CB, codeptr_thunk<flyhist_btn_cb>);
  codeptr_register(PROG_LM, FA_FH_SERVICE_BTN_CB, codeptr_thunk<flyhist_service_btn_cb>);
  codeptr_register(PROG_LM, FA_FH_DRAW_SCROLL_FRAME, codeptr_thunk<flyhist_draw_scroll_frame>);
  codeptr_register(PROG_LM, FA_FH_DRAW_LABEL, codeptr_thunk<flyhist_draw_label>);
  codeptr_register(PROG_LM, FA_FH_DRAW_INSIGNIA, codeptr_thunk<flyhist_draw_insignia>);
  codeptr_register(PROG_LM, FA_FH_DRAW_PICTURE, codeptr_thunk<flyhist_draw_picture>);
  codeptr_register(PROG_LM, FA_FH_DRAW_SYNOPSIS, codeptr_thunk<flyhist_draw_synopsis>);
  codeptr_register(PROG_LM, FA_FH_DRAW_ROW, codeptr_thunk<flyhist_draw_row>);
  codeptr_register(PROG_LM, FA_FH_DRAW_BG, codeptr_thunk<flyhist_draw_bg>);
  codeptr_register(PROG_LM, FA_FH_FRAME, codeptr_thunk<flyhist_frame>);
  return 10;
}

namespace {

[[maybe_unused]] const int flyhist_codeptrs_registered = flyhist_codeptrs();

}  // namespace
