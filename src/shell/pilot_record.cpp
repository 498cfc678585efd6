// The pilot-record screen: the loading of its bitmaps, ribbon placements
// and service names, the loop, and what each entry of its table draws.
#include "shell/pilot_record.h"

#include <string>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "gfx/vga_drv.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

// Shows the current pilot's career, read straight from the LM_PILOT cells. pilot_record loads the
// bitmaps, ribbon placements and service names into data-segment cells, opens the screen, draws
// the hotspot table and runs the menu loop with pr_frame. The drawing routines take no arguments:
// they work from the current entry's rectangle, index and label. The name plate and the value
// entries share the one text buffer LM_PR_TEXT, so each draws its text before the next one fills
// it. Code pointers and the start-up hook are registered during static initialisation.
constexpr uint16_t PR_RESULT_DONE = 1;
constexpr size_t PR_NAME_MAX = 15;
// Field text: colour and offset; name plate sprites; the insignia's shift
// right of centre; the medal box's engraved lines and ribbons.
constexpr uint8_t PR_FIELD_COL = 0xCC;
constexpr int16_t PR_FIELD_DX = 5, PR_FIELD_DY = 3, PR_LABEL_DY = 1;
constexpr uint8_t PR_ENGRAVE_C1 = 0xC7, PR_ENGRAVE_C2 = 0xB1, PR_ENGRAVE_C3 = 0xC0;
constexpr int PR_PLATE_INSIGNIA = 8, PR_PLATE_DX = 9, PR_PLATE_RIGHT_DX = 22, PR_PLATE_DY = 1;
constexpr int PR_INSIGNIA_SHIFT = 3;
constexpr int PR_RIBBON_DX = 8, PR_RIBBON_GAP = 2;
// A horizontal line; both ends share y.
struct pr_line {
  uint8_t colour;
  int y, x1, x2;
};
// Two-tone pairs to the left and right, with x 118 to 195 left free between them. The lower pair
// is 17 shorter on its outer side: 52 instead of 35, 264 instead of 281.
constexpr pr_line PR_MEDAL_LINES[] = {
    {0xC7, 123, 35, 117}, {0xB1, 124, 35, 117}, {0xC7, 125, 52, 117}, {0xB1, 126, 52, 117},
    {0xC7, 123, 196, 281}, {0xB1, 124, 196, 281}, {0xC7, 125, 196, 264}, {0xB1, 126, 196, 264},
};

uint16_t pr_u16(uint16_t field) { return ds_rd16(static_cast<uint16_t>(LM_PILOT + field)); }
int16_t pr_i16(uint16_t field) { return static_cast<int16_t>(pr_u16(field)); }
uint8_t pr_u8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + field)); }

// Only the upper end is limited: 1200 gives 999, while a negative figure passes unchanged.
int16_t pr_capped(int v) { return static_cast<int16_t>(v > PR_CAP ? PR_CAP : v); }

// The text into DS:419Ah, cut to its 128 bytes.
void pr_put_text(const std::string& t) {
  // At most 127 characters are kept, because the loop also writes the terminator at index n.
  const size_t n = t.size() < PR_TEXT_BYTES - 1 ? t.size() : PR_TEXT_BYTES - 1;
  for (size_t i = 0; i <= n; ++i)
    ds_wr8(static_cast<uint16_t>(LM_PR_TEXT + i), i < n ? static_cast<uint8_t>(t[i]) : 0);
}

// Copies up to n characters, not counting a terminator, and stops early at a zero byte. A null
// pointer gives an empty string.
std::string pr_far_text(far_ptr s, size_t n) {
  std::string t;
  if (s == 0) return t;
  for (uint16_t i = 0; t.size() < n; ++i) {
    const uint8_t c = far_rd8(far_add(s, i));
    if (c == 0) break;
    t += static_cast<char>(c);
  }
  return t;
}

// Frame 0 means no sprite, so callers can pass the result of lm_set_frame directly.
void pr_sprite(uint16_t frame, int x, int y) {
  if (frame != 0) gfx_sprite_flip(frame, static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

// The service names: strings 133-143 of group 0 of module 0's strings,
// each cut to its 30-byte slot.
void pr_load_service_names() {
  // The names are copied out of the string tables because strings_free below releases them, while
  // pr_draw_value needs the names as long as the screen is up.
  lm_strings_load_24e3(make_name(LM_PR_STRINGS_BASE, 0, LM_PR_STRINGS_EXT));
  for (int16_t k = 0; k < PR_SERVICE_COUNT; ++k) {
    const std::string t = pr_far_text(strings_get(0, static_cast<int16_t>(PR_SERVICE_FIRST_STRING + k)),
                                       PR_SERVICE_NAME_BYTES - 1);
    // For k = 2, string 135 goes to LM_PR_SERVICES + 60. The 29-character limit leaves room for
    // the terminator in the 30-byte slot.
    const auto at = static_cast<uint16_t>(LM_PR_SERVICES + PR_SERVICE_NAME_BYTES * k);
    for (size_t i = 0; i <= t.size(); ++i)
      ds_wr8(static_cast<uint16_t>(at + i), i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
  }
  strings_free();
}

}  // namespace

// Everything the entries draw from must be loaded before hs_draw_all, and the bitmaps may be freed
// only after menu_run has returned, since the loop can still draw.
void pilot_record() {
  ds_wr16(LM_PR_MEDALS, bmp_load_planes(make_name(LM_PR_MEDALS_BASE, -1, LM_PR_MEDALS_EXT)));
  ds_wr16(LM_PR_INSIGNIA, bmp_load_planes(make_name(LM_PR_INSIGNIA_BASE, -1, LM_PR_INSIGNIA_EXT)));
  file_read_n(LM_PR_RIBBONS, RIB_BYTES, PR_RIBBONS, make_name(LM_PR_RIBBONS_BASE, -1, LM_PR_RIBBONS_EXT));
  pr_load_service_names();
  screen_open(PR_SCREEN, codeptr_far(FA_PR_DRAW_BG), PR_STRINGS_BYTES, 1);
  hs_set_table(LM_PR_TABLE, PR_ENTRIES);
  hs_draw_all();
  menu_run(codeptr_far(FA_PR_FRAME));
  ui_busy();
  bmp_free(ds_rd16(LM_PR_MEDALS));
  bmp_free(ds_rd16(LM_PR_INSIGNIA));
  // Cleared so that the cells don't keep pointing at freed bitmap sets.
  ds_wr16(LM_PR_MEDALS, 0);
  ds_wr16(LM_PR_INSIGNIA, 0);
}

void pr_init() { hs_default_links(LM_PR_TABLE, PR_ENTRIES); }

// Passes on btn_cb's answer; a click also sets the menu's result.
int16_t pr_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) menu_set_result(PR_RESULT_DONE);
  return clicked;
}

void pr_draw_insignia() {
  tile_fill_rect();
  draw_header_panel();
  const uint16_t frame = lm_set_frame(ds_rd16(LM_PR_INSIGNIA), pr_u8(PR_SERVICE));
  // Without a frame for this service the panel stays empty.
  if (frame == 0) return;
  const lm_rect r = lm_cur_rect();
  const int w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
  const int h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  // In a rectangle 60 wide, a sprite 40 wide starts at r.x + 10 + 3.
  pr_sprite(frame, r.x + (r.w - w) / 2 + PR_INSIGNIA_SHIFT, r.y + (r.h - h) / 2);
}

void pr_draw_nameplate() {
  {
    // The stack buffers last only for this block; pr_put_text has copied the finished text out
    // before it ends.
    StackMark mark;
    // The rank's two text words (a far pointer); a rank past the table
    // shows no rank text.
    const uint8_t rank = pr_u8(PR_RANK);
    // A one-byte empty string, so the format has a valid rank text even when the table lookup is
    // skipped.
    far_ptr rank_text = make_far(cur_dgroup, stk_alloc(1));
    ds_wr8(far_off(rank_text), 0);
    if (rank < RANK_NAME_COUNT) rank_text = ds_rd32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * rank));
    const std::string name = pr_far_text(make_far(cur_dgroup, static_cast<uint16_t>(LM_PILOT + PR_NAME)), PR_NAME_MAX);
    const uint16_t name_at = stk_alloc(static_cast<uint32_t>(name.size() + 1));
    for (size_t i = 0; i <= name.size(); ++i)
      ds_wr8(static_cast<uint16_t>(name_at + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    // The formatted text can exceed the 128 bytes of LM_PR_TEXT, so it is built here and cut when
    // copied.
    const uint16_t buf = stk_alloc(1024);
    rtl_sprintf(buf, LM_PR_PLATE_FORMAT, {dos_far(rank_text), name_at});
    pr_put_text(pr_far_text(make_far(cur_dgroup, buf), PR_TEXT_BYTES - 1));
  }
  str_upper(LM_PR_TEXT);
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL), LM_PR_TEXT);
  draw_header_panel();
  const lm_rect r = lm_cur_rect();
  // The badge frame follows the pilot's side: side 1 takes frame 9. The same badge is drawn near
  // both ends of the plate.
  const uint16_t badge = lm_set_frame(ds_rd16(LM_INSIGNIA_SET), PR_PLATE_INSIGNIA + pr_u8(PR_SIDE));
  pr_sprite(badge, r.x + PR_PLATE_DX, r.y + PR_PLATE_DY);
  pr_sprite(badge, r.x + r.w - PR_PLATE_RIGHT_DX, r.y + PR_PLATE_DY);
}

void pr_draw_label() {
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  const lm_rect r = lm_cur_rect();
  text_engrave(label, PR_ENGRAVE_C1, PR_ENGRAVE_C2, PR_ENGRAVE_C3, r.x, static_cast<int16_t>(r.y + PR_LABEL_DY));
}

void pr_draw_field() {
  const uint16_t label = lm_loaded_label();
  // Returning here leaves out the inset box as well as the text.
  if (label == 0) return;
  draw_inset_box();
  lm_font(LM_FONT_SMALL);
  // gfx_text takes no colour argument, so the driver's foreground cell is set first.
  drv_wr8(DRV_TEXT_FG, PR_FIELD_COL);
  const lm_rect r = lm_cur_rect();
  gfx_text(label, static_cast<int16_t>(r.x + PR_FIELD_DX), static_cast<int16_t>(r.y + PR_FIELD_DY));
}

// The current hotspot index picks the figure. Its text is put in LM_PR_TEXT, made upper case and
// set as the entry's label, then pr_draw_field draws it.
void pr_draw_value() {
  switch (static_cast<int16_t>(ds_rd16(LM_HS_INDEX))) {
    case PRV_SCORE:
      pr_put_text(std::to_string(static_cast<int32_t>(ds_rd32(LM_PILOT + PR_SCORE))));
      break;
    case PRV_MISSIONS:
      pr_put_text(std::to_string(pr_capped(pr_i16(PR_MISSIONS))));
      break;
    case PRV_DAY: {
      StackMark mark;
      const uint16_t buf = stk_alloc(64);
      pr_put_text(pr_far_text(date_text_short(pr_u16(PR_CUR_DAY), buf), PR_TEXT_BYTES - 1));
      break;
    }
    case PRV_SERVICE: {
      const uint8_t s = pr_u8(PR_SERVICE);
      // Service numbers from 11 up have no slot and show an empty text.
      pr_put_text(s < PR_SERVICE_COUNT
                      ? pr_far_text(make_far(cur_dgroup, static_cast<uint16_t>(LM_PR_SERVICES + PR_SERVICE_NAME_BYTES * s)),
                                    PR_SERVICE_NAME_BYTES - 1)
                      : std::string());
      break;
    }
    case PRV_SQUADRON: {
      // A pilot without a squadron (-1) has no name to show.
      const int16_t sq = pr_i16(PR_SQUADRON);
      pr_put_text(sq < 0 ? std::string() : pr_far_text(squad_name(sq), PR_TEXT_BYTES - 1));
      break;
    }
    case PRV_CAMPAIGNS:
      pr_put_text(std::to_string(pr_capped(pr_i16(PR_CAMPAIGNS))));
      break;
    case PRV_SUCCESSES:
      pr_put_text(std::to_string(pr_capped(pr_i16(PR_SUCCESSES))));
      break;
    case PRV_AIRCRAFT:
      pr_put_text(std::to_string(pr_capped(pr_i16(PR_OWN_PLANES))));
      break;
    case PRV_SHIPS_TARGETS:
      // The cap applies to the sum, not to each part: 600 ships and 500 targets show 999.
      pr_put_text(std::to_string(pr_capped(static_cast<int16_t>(pr_u16(PR_OWN_SHIPS) + pr_u16(PR_OWN_TARGETS)))));
      break;
    case PRV_SHIPS:
      pr_put_text(std::to_string(pr_i16(PR_OWN_SHIPS)));
      break;
    default:
      break;
  }
  str_upper(LM_PR_TEXT);
  // Must come before pr_draw_field, which takes its text from the label.
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL), LM_PR_TEXT);
  pr_draw_field();
}

// Ribbons are packed from the left in medal order. With the rectangle at x 20 and only medals 0
// and 2 held, a first ribbon 30 wide goes at 28 and the next at 60.
void pr_draw_medals() {
  draw_popup_box();
  for (const pr_line& l : PR_MEDAL_LINES) lm_line(l.colour, l.x1, l.y, l.x2, l.y);
  draw_corner_rivets();
  const uint16_t set = ds_rd16(LM_PR_MEDALS);
  int x = lm_cur_rect().x + PR_RIBBON_DX;
  for (int i = 0; i < PR_RIBBONS; ++i) {
    // Skipped before x advances, so a medal not held leaves no gap.
    if (pr_u8(static_cast<uint16_t>(PR_MEDALS + i)) == 0) continue;
    const auto place = static_cast<uint16_t>(LM_PR_RIBBONS + RIB_BYTES * i);
    // The medal number selects both the frame and the placement record. The record's y is used as
    // it is, without adding the rectangle's.
    pr_sprite(lm_set_frame(set, i), x, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(place + RIB_Y))));
    x += static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(place + RIB_W))) + PR_RIBBON_GAP;
  }
}

void pr_draw_bg() {
  screen_clear_panel();
  // The title bar shows the mission's service and day, not those of the pilot on display.
  draw_title_bar_for(static_cast<int8_t>(ds_rd8(LM_PR_MISSION_SERVICE)), ds_rd16(LM_PR_MISSION_DAY),
                     far_off(scd_string(PR_TITLE_STRING)));
}

// Input is dispatched before presenting, so what a press changes is shown in the same pass.
void pr_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int pilot_record_codeptrs() {
  codeptr_register(PROG_LM, FA_PR_BTN_CB, codeptr_thunk<pr_btn_cb>);
  codeptr_register(PROG_LM, FA_PR_DRAW_INSIGNIA, codeptr_thunk<pr_draw_insignia>);
  codeptr_register(PROG_LM, FA_PR_DRAW_NAMEPLATE, codeptr_thunk<pr_draw_nameplate>);
  codeptr_register(PROG_LM, FA_PR_DRAW_LABEL, codeptr_thunk<pr_draw_label>);
  codeptr_register(PROG_LM, FA_PR_DRAW_FIELD, codeptr_thunk<pr_draw_field>);
  codeptr_register(PROG_LM, FA_PR_DRAW_VALUE, codeptr_thunk<pr_draw_value>);
  codeptr_register(PROG_LM, FA_PR_DRAW_MEDALS, codeptr_thunk<pr_draw_medals>);
  codeptr_register(PROG_LM, FA_PR_DRAW_BG, codeptr_thunk<pr_draw_bg>);
  codeptr_register(PROG_LM, FA_PR_FRAME, codeptr_thunk<pr_frame>);
  // Must match the number of registrations above.
  return 9;
}

namespace {

// The variable exists only so that its initialiser registers the pointers before main runs.
[[maybe_unused]] const int pilot_record_codeptrs_registered = pilot_record_codeptrs();

// dialogs_init sets up the screen's links once.
[[maybe_unused]] const bool pilot_record_once = [] {
  // Setting an empty table returns the installed one. It goes back with pr_init added, which keeps
  // the entries other modules have already installed.
  shell_once_inits o = shell_once_inits_set({});
  o.pr_init = pr_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
