// The mission shell's briefing (module brief): the loop with its
// round trips to the realism screen, the flight map and the preflight
// screen, the choice of text variant and enemy side, the text
// substitution and the screen's callbacks.
#include "shell/brief.h"

#include "campaign/calendar.h"
#include "campaign/historic.h"
#include "campaign/mission_model.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_stdio.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/fltmap.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/realism.h"
#include "shell/screen.h"
#include "shell/preflight.h"

namespace {

uint16_t br_u16(uint32_t v) { return static_cast<uint16_t>(v); }
int16_t br_i16(int32_t v) { return static_cast<int16_t>(v); }
uint8_t br_mode() { return ds_rd8(mm_header(MH_MODE)); }
uint8_t br_type() { return ds_rd8(mm_header(MH_TYPE)); }
bool br_ready() { return br_mode() == MODE_READY; }
// The cell is read as signed because a negative value carries meaning: br_map passes flag 1 only
// when the selector is zero or above.
int16_t br_selector() { return static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR)); }

// The ship group or place that the player's flight's target index names
// (the place by its low byte). A ready-made file's index is taken as it
// stands: the offset wraps inside the data segment, as the DOS program's
// did.
uint16_t br_target_index() { return ds_rd16(br_u16(mm_flight(0, 0) + FS_TARGET)); }
uint16_t br_target_ship_group() { return br_u16(LM_SHIP_GROUPS + uint32_t{SHIP_GROUP_BYTES} * br_target_index()); }
// With an index of 0x0102, low_byte true picks place 2 and false picks place 258.
// brief_pick_variant asks for the first form, brief_pick_enemy for the second.
uint16_t br_target_place(bool low_byte) {
  const uint16_t i = low_byte ? uint16_t{static_cast<uint8_t>(br_target_index())} : br_target_index();
  return br_u16(LM_PLACES + uint32_t{PLACE_BYTES} * i);
}

// A mask stays in the far table until it is written again, so briefing sets all three switched
// entries in both of its branches.
void br_set_mask(uint8_t entry, uint8_t mask) { far_wr8(far_add(hs_entry(LM_BR_TABLE, entry), HS_MASK), mask); }

// The names are copied into far blocks of their own because the string table they come from is
// released at the end, and briefing may then load its own texts.
void br_weather_load() {
  lm_strings_load_24e3(make_name(LM_BR_WEATHER_BASE, 0, LM_BR_WEATHER_EXT));
  for (int i = 0; i < BR_WEATHERS; ++i) {
    const far_ptr name = xfarmalloc(BR_WEATHER_BYTES);
    // At most 14 characters, so that every name keeps its end inside its
    // 15 bytes.
    rtl__fstrncpy(name, strings_get(0, br_i16(BR_WEATHER_FIRST + i)), BR_WEATHER_BYTES - 1);
    // A strncpy that fills its count writes no terminator, so the last byte is set by hand.
    far_wr8(far_add(name, BR_WEATHER_BYTES - 1), 0);
    ds_wr32(br_u16(LM_BR_WEATHER + 4u * static_cast<uint32_t>(i)), name);
  }
  strings_free();
}

// Each cell is cleared after its block is freed, so a second call finds zeros and frees nothing.
void br_weather_free() {
  for (int i = 0; i < BR_WEATHERS; ++i) {
    const uint16_t cell = br_u16(LM_BR_WEATHER + 4u * static_cast<uint32_t>(i));
    if (ds_rd32(cell) != 0) xfarfree(ds_rd32(cell));
    ds_wr32(cell, 0);
  }
}

// A far text copied into a near stack buffer of BR_LINE_BYTES.
uint16_t br_near(far_ptr text) {
  // The buffer is not released here. brief_draw_title and brief_draw_weather hold a StackMark
  // across its use, and a new caller needs one too.
  const uint16_t buf = stk_alloc(BR_LINE_BYTES);
  ds_wr8(buf, 0);
  if (text != 0) {
    uint16_t i = 0;
    // The bound leaves one byte for the terminator, so a longer text is cut to BR_LINE_BYTES - 1
    // characters. A null text gives an empty string.
    for (; i + 1 < BR_LINE_BYTES; ++i) {
      const uint8_t c = far_rd8(far_add(text, i));
      if (c == 0) break;
      ds_wr8(br_u16(buf + i), c);
    }
    ds_wr8(br_u16(buf + i), 0);
  }
  return buf;
}

// The near text a followed by the far text b, in a stack buffer.
uint16_t br_join(far_ptr a, far_ptr b) {
  // Both arguments are far pointers. The first is copied by br_near and the second is appended in
  // the same buffer, so the two together share BR_LINE_BYTES.
  const uint16_t buf = br_near(a);
  uint16_t n = 0;
  while (ds_rd8(br_u16(buf + n)) != 0) ++n;
  // Here i walks the second text and n the buffer. After a first text of 6 characters, n starts at
  // 6 and the first copied character replaces the old terminator. A null second text leaves the
  // first as it is.
  for (uint16_t i = 0; b != 0 && n + 1 < BR_LINE_BYTES; ++i, ++n) {
    const uint8_t c = far_rd8(far_add(b, i));
    if (c == 0) break;
    ds_wr8(br_u16(buf + n), c);
  }
  ds_wr8(br_u16(buf + n), 0);
  return buf;
}

void br_map() {
  int16_t flag = 1;
  if (!br_ready()) {
    // A mission that is not ready-made keeps its briefing text in the string table, which is given
    // up for the map and loaded again below. Ready-made ones read theirs through histbf_text and
    // skip both steps.
    strings_free();
    flag = br_selector() >= 0 ? 1 : 0;
  }
  const uint16_t block = fmap_prepare(flag);
  ds_wr16(LM_BR_MAP_BLOCK, block);
  fltmap_show(ds_rd16(br_u16(block + FMB_SYMBOLS)), static_cast<int16_t>(ds_rd16(br_u16(block + FMB_SYMBOL_N))),
              ds_rd16(br_u16(block + FMB_WAYPOINTS)), static_cast<int16_t>(ds_rd16(br_u16(block + FMB_WAYPOINT_N))),
              ds_rd8(mm_header(MH_AREA)));
  // The release comes after fltmap_show, which works from pointers read out of the block, and
  // takes the same flag as fmap_prepare.
  fmap_release(flag);
  // Without this reload brief_draw_text would have no text on the next pass of briefing's loop,
  // and the closing strings_free there would have no load to match.
  if (!br_ready()) lm_strings_load_24e3(make_name(LM_BR_TEXTS2_BASE, -1, LM_BR_TEXTS2_EXT));
}

}  // namespace

// Anti-ship and ground missions take the selector from the mission data each time. Other types
// draw from rng_below(3) only while the cell holds BR_NO_SELECTOR, so a value already chosen is
// kept.
void brief_pick_variant() {
  const uint8_t type = br_type();
  if (type == MT_ANTI_SHIP) {
    ds_wr16(LM_BR_SELECTOR, ds_rd8(br_u16(mm_ship_group(0) + SG_CONVOY_B1)));
  } else if (type == MT_GROUND) {
    ds_wr16(LM_BR_SELECTOR, ds_rd8(br_u16(br_target_place(true) + PL_KIND)));
  } else if (br_selector() == BR_NO_SELECTOR) {
    ds_wr16(LM_BR_SELECTOR, static_cast<uint16_t>(rng_below(3)));
  }
}

// The service code comes from the target for anti-ship and ground missions. Otherwise it comes
// from the first flight of group 1 if that group's signed count is positive, else from the first
// flight of group 2. service_side then turns it into the side that brief_subst reads.
void brief_pick_enemy() {
  const uint8_t type = br_type();
  uint8_t code = 0;
  if (type == MT_ANTI_SHIP)
    code = ds_rd8(br_u16(br_target_ship_group() + SG_SERVICE));
  else if (type == MT_GROUND)
    code = ds_rd8(br_u16(br_target_place(false) + PL_SERVICE));
  else if (static_cast<int16_t>(ds_rd16(br_u16(LM_FLIGHT_COUNTS + 2))) > 0)
    code = ds_rd8(br_u16(mm_flight(1, 0) + FS_SERVICE));
  else
    code = ds_rd8(br_u16(mm_flight(2, 0) + FS_SERVICE));
  ds_wr8(LM_BR_ENEMY_SIDE, service_side(static_cast<int8_t>(code)));
}

void briefing(int16_t selector) {
  // This has to come before the briefing texts are loaded, because it ends by freeing the string
  // table.
  br_weather_load();
  // The mode is sampled once, since the header byte changes around realism_run and the closing
  // calls must match what was opened here.
  const bool ready = br_ready();
  if (ready) {
    histbf_open();
    histov_open();
    histnm_open();
    // A negative argument means the selector is looked up from the pilot's squadron, next day and
    // schedule key.
    ds_wr16(LM_BR_SELECTOR, static_cast<uint16_t>(
                                selector >= 0 ? selector
                                              : squad_mission_param(static_cast<int16_t>(ds_rd16(LM_PILOT_SQUADRON)),
                                                                    ds_rd16(LM_PILOT_NEXT_DAY),
                                                                    static_cast<int16_t>(ds_rd16(LM_PILOT_SCHED_KEY)))));
    br_set_mask(BR_E_OFFICER, BR_MASK_HIDDEN);
    br_set_mask(BR_E_OVERVIEW_A, BR_MASK_SHOWN);
    br_set_mask(BR_E_OVERVIEW_B, BR_MASK_SHOWN);
  } else {
    lm_strings_load_24e3(make_name(LM_BR_TEXTS_BASE, -1, LM_BR_TEXTS_EXT));
    brief_pick_variant();
    br_set_mask(BR_E_OFFICER, BR_MASK_SHOWN);
    br_set_mask(BR_E_OVERVIEW_A, BR_MASK_HIDDEN);
    br_set_mask(BR_E_OVERVIEW_B, BR_MASK_HIDDEN);
  }
  // The default choice also decides the first focus, as hs_focus below takes the same number.
  ds_wr8(LM_BR_CHOICE, BR_FLY);
  brief_pick_enemy();
  // Realism and the map come back here, and the screen is opened and drawn anew. Any other choice
  // leaves the loop.
  for (;;) {
    screen_open(BR_SCREEN, codeptr_far(FA_BR_DRAW_BG), BR_STRINGS_BYTES, 1);
    hs_set_table(LM_BR_TABLE, BR_ENTRIES);
    hs_focus(ds_rd8(LM_BR_CHOICE));
    hs_draw_all();
    menu_run(codeptr_far(FA_BR_FRAME));
    ui_busy();
    const uint8_t choice = ds_rd8(LM_BR_CHOICE);
    if (choice == BR_REALISM) {
      // The header reads MODE_QUICK only while the realism screen runs. It must be restored before
      // the next pass, because the drawing callbacks ask br_ready which text source to use.
      if (ready) ds_wr8(mm_header(MH_MODE), MODE_QUICK);
      realism_run();
      if (ready) ds_wr8(mm_header(MH_MODE), MODE_READY);
    } else if (choice == BR_MAP) {
      br_map();
    } else {
      break;
    }
  }
  if (ready) {
    histbf_close();
    histov_close();
    histnm_close();
  } else {
    strings_free();
  }
  br_weather_free();
  const uint8_t choice = ds_rd8(LM_BR_CHOICE);
  if (choice == BR_PREFLIGHT) {
    // preflight gets the caller's argument, not the resolved cell, so a negative value is passed
    // on as negative.
    preflight(selector);
  } else if (choice == BR_FLY) {
    ds_wr8(LM_FLY_FLAG, 1);
  } else if (choice == BR_BACK) {
    // Clearing the selector lets the next brief_pick_variant draw a new text variant.
    ds_wr16(LM_BR_SELECTOR, static_cast<uint16_t>(BR_NO_SELECTOR));
    ds_wr8(LM_FLY_FLAG, 0);
  }
}

void brief_init() { hs_default_links(LM_BR_TABLE, BR_ENTRIES); }

// The texts for 'a' lie two entries after those for 'e': with side 1, 'e' gives entry 1 and 'a'
// entry 3. Other codes return null.
far_ptr brief_subst(int16_t code) {
  const auto side = static_cast<int8_t>(ds_rd8(LM_BR_ENEMY_SIDE));
  if (code == 'e') return strings_get(BR_SIDE_GROUP, side);
  if (code == 'a') return strings_get(BR_SIDE_GROUP, br_i16(side + 2));
  return 0;
}

void brief_draw_text() {
  draw_side_riveted_panel();
  lm_font(LM_FONT_SMALL);
  // Ready-made missions index their text by selector alone. Others use the mission type as the
  // string group and the selector as the entry.
  const far_ptr text = br_ready() ? histbf_text(br_selector()) : strings_get(br_type(), br_selector());
  // The text flows inside the current rectangle, so the entry's own is put back afterwards.
  const lm_rect saved = lm_cur_rect();
  lm_set_cur_rect({BR_TEXT_X, BR_TEXT_Y, BR_TEXT_W, BR_TEXT_H});
  flow_setup(BR_FLOW_ENGRAVE, BR_FLOW_LINE_H, 1);
  if (text != 0) flow_text(text, 1, codeptr_far(FA_BR_SUBST));
  lm_set_cur_rect(saved);
}

void brief_draw_overview() {
  lm_font(LM_FONT_SMALL);
  flow_setup(BR_FLOW_ENGRAVE, BR_FLOW_LINE_H, 1);
  const far_ptr text = histov_text(br_selector());
  // The zero in place of a callback means that overview texts get no substitution, unlike those in
  // brief_draw_text.
  if (text != 0) flow_text(text, 1, 0);
}

void brief_draw_officer() {
  draw_inset_box();
  const lm_rect r = lm_cur_rect();
  // The set is loaded and freed on every draw, so nothing is kept between redraws. The frame
  // points into it, so the free comes last.
  const uint16_t set = bmp_load(make_name(LM_BR_OFFICER_BASE, -1, LM_BR_OFFICER_EXT));
  const uint16_t frame = lm_set_frame(set, ds_rd8(LM_FLIGHTS + FS_SERVICE));
  if (frame != 0) gfx_sprite_flip(frame, br_i16(r.x + BR_OFFICER_D), br_i16(r.y + BR_OFFICER_D), 0);
  if (set != 0) bmp_free(set);
}

void brief_draw_title() {
  draw_popup_box();
  const lm_rect r = lm_cur_rect();
  // The mark covers the title, day and joined date buffers, all taken from the stack in this
  // function.
  StackMark mark;
  lm_font(LM_FONT_BUTTON);
  const uint16_t title =
      br_near(br_ready() ? histnm_text(br_selector()) : scd_string(br_i16(BR_STR_TYPE0 + br_type())));
  lm_text_emboss(title, lm_text_center_x(title, r.x, r.w), br_i16(r.y + BR_TITLE_DY), BR_C1, BR_C3, BR_C2);
  lm_font(LM_FONT_SMALL);
  const uint16_t day = stk_alloc(BR_LINE_BYTES);
  const uint16_t date = br_join(scd_string(BR_STR_DATE), date_text(ds_rd16(mm_header(MH_DAY)), day));
  text_engrave(date, BR_C1, BR_C2, BR_C3, lm_text_center_x(date, r.x, r.w), br_i16(r.y + BR_DATE_DY));
}

void brief_draw_weather() {
  draw_popup_box();
  const lm_rect r = lm_cur_rect();
  StackMark mark;
  lm_font(LM_FONT_SMALL);
  const uint8_t weather = ds_rd8(mm_header(MH_WEATHER));
  // A weather number outside the table gives a null name, and br_join then leaves just the
  // caption. Number 2 reads the pointer 8 bytes into the table.
  const far_ptr name = weather < BR_WEATHERS ? ds_rd32(br_u16(LM_BR_WEATHER + 4u * weather)) : 0;
  const uint16_t line = br_join(scd_string(BR_STR_WEATHER), name);
  text_engrave(line, BR_C1, BR_C2, BR_C3, br_i16(r.x + BR_WEATHER_DX), br_i16(r.y + BR_WEATHER_DY));
}

void brief_draw_label() {
  draw_popup_box();
  lm_font(LM_FONT_SMALL);
  text_engrave_center(lm_loaded_label(), BR_C1, BR_C2, BR_C3);
}

int16_t brief_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    // The choice is the number of the clicked table entry, so the BR_* choices must agree with the
    // table's order.
    ds_wr8(LM_BR_CHOICE, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

void brief_draw_bg() {
  screen_clear_panel();
  draw_title_bar_for(static_cast<int8_t>(ds_rd8(LM_FLIGHTS + FS_SERVICE)), ds_rd16(mm_header(MH_DAY)),
                     far_off(scd_string(BR_STR_BAR)));
}

void brief_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  // This runs after hs_dispatch so that Esc overrides a choice stored by a button in the same
  // frame.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_BR_CHOICE, BR_BACK);
}

int brief_codeptrs() {
  codeptr_register(PROG_LM, FA_BR_SUBST, codeptr_thunk<brief_subst>);
  codeptr_register(PROG_LM, FA_BR_DRAW_TEXT, codeptr_thunk<brief_draw_text>);
  codeptr_register(PROG_LM, FA_BR_DRAW_OVERVIEW, codeptr_thunk<brief_draw_overview>);
  codeptr_register(PROG_LM, FA_BR_DRAW_OFFICER, codeptr_thunk<brief_draw_officer>);
  codeptr_register(PROG_LM, FA_BR_DRAW_TITLE, codeptr_thunk<brief_draw_title>);
  codeptr_register(PROG_LM, FA_BR_DRAW_WEATHER, codeptr_thunk<brief_draw_weather>);
  codeptr_register(PROG_LM, FA_BR_DRAW_LABEL, codeptr_thunk<brief_draw_label>);
  codeptr_register(PROG_LM, FA_BR_BTN_CB, codeptr_thunk<brief_btn_cb>);
  codeptr_register(PROG_LM, FA_BR_DRAW_BG, codeptr_thunk<brief_draw_bg>);
  codeptr_register(PROG_LM, FA_BR_FRAME, codeptr_thunk<brief_frame>);
  // The count is written by hand and must follow the registrations above.
  return 10;
}

namespace {

[[maybe_unused]] const int brief_codeptrs_registered = brief_codeptrs();

// dialogs_init sets up the screen's links once.
[[maybe_unused]] const bool brief_once = [] {
  // The hooks are shared with other modules: the current set is taken out, one field is filled in,
  // and the whole set is put back so the other entries survive.
  shell_once_inits o = shell_once_inits_set({});
  o.brief_init = brief_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
