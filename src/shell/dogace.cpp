// The ace-pilot screen: the service chooser, the list of the service's
// aces, the portraits of the face table (loaded per service, freed when
// the service changes and when the screen ends), the biography, and the
// data module the chosen ace belongs to.
#include "shell/dogace.h"

#include <algorithm>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/preflight.h"
#include "shell/screen.h"

namespace {

// The service names: string 133 + service of group 0 of the loaded
// strings, copied to the label buffer.
constexpr int16_t DG_STR_SERVICES = 133;
constexpr uint16_t LM_DG_LABEL_BUF = 0x411A;
// The list rows' sprite: part 16 + the ace's side; the row's columns.
constexpr int DG_PART_SIDE = 16;
constexpr int16_t DG_ROW_SIDE_DX = 5, DG_ROW_NAME_DX = 15, DG_ROW_KILLS_DX = 15;
constexpr uint16_t DG_KILLS_BYTES = 8;
// Portrait and biography: the portrait's place in its inset box, the
// biography's box around the entry and its flow settings.
constexpr int16_t DG_FACE_DX = 2, DG_FACE_DY = 2;
// The biography's pop-up box is 4 pixels larger than its entry: 2 on every
// side, as the historical synopsis's box.
constexpr int16_t DG_BIO_GROW = 2;
constexpr auto DG_BIO_ENGRAVE = static_cast<uint16_t>(-3);
constexpr uint16_t DG_BIO_LINE_H = 8;
// The scroll decoration.
constexpr uint8_t DG_SCROLL_COL = 0xC0;
constexpr int16_t DG_SCROLL_DX = 4, DG_SCROLL_DY = 25, DG_SCROLL_W = 18, DG_SCROLL_H = 15;
// Screen strings: the title, the prompt.
constexpr int16_t DG_STR_TITLE = 0, DG_STR_PROMPT = 3;
// Masks: the service button; drawn again only on redraw; portrait and
// biography drawn again with the list.
constexpr uint8_t DG_MASK_SERVICE = 0x74, DG_MASK_REDRAW_ONLY = 0x40, DG_MASK_AGAIN = 3;
constexpr uint16_t DG_LETTER_SERVICE = 'a';
constexpr uint16_t DG_RESULT_ESC = 2;

uint8_t dg_service() { return ds_rd8(LM_DG_SERVICE); }
int16_t dg_records() { return static_cast<int16_t>(ds_rd16(LM_DG_RECORDS)); }
uint16_t dg_face_cell(int16_t i) { return static_cast<uint16_t>(ds_rd16(LM_DG_FACES) + 2 * i); }
far_ptr dg_entry(int16_t i) { return hs_entry(LM_DG_SCREEN_TABLE, i); }

dg_face_rec dg_face(far_ptr rec) {
  const auto rd = [rec](uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(rec, f))); };
  return {rd(DGF_SERVICE), rd(DGF_BITMAP), rd(DGF_FIRST), rd(DGF_LAST)};
}

// The service's name in the label buffer.
uint16_t dg_service_name() {
  rtl_strcpy(LM_DG_LABEL_BUF,
             far_off(strpool_copy(strings_get(0, static_cast<int16_t>(DG_STR_SERVICES + dg_service())))));
  return LM_DG_LABEL_BUF;
}

// The selected row's ace, or FFh when the list selects none.
uint8_t dg_selected_ace() {
  const int16_t row = lbox_selected();
  if (row < 0 || row >= static_cast<int16_t>(ds_rd16(LM_DG_COUNT))) return DG_NONE;
  return static_cast<uint8_t>(acelist_id(row));
}

// The face table, every loaded portrait and the handle array freed.
void dg_free_faces() {
  if (ds_rd8(LM_DG_LOADED) == 0) return;
  table_free(ds_rd16(LM_DG_TABLE));
  for (int16_t i = 0; i < dg_records(); ++i) {
    const uint16_t set = ds_rd16(dg_face_cell(i));
    if (set != 0) bmp_free(set);
  }
  xfree(ds_rd16(LM_DG_FACES));
  ds_wr8(LM_DG_LOADED, 0);
}

}  // namespace

int dg_ace_module(int ace) {
  constexpr int first = 14, per_module = 15, last = 127, last_module = 7;
  if (ace < first || ace > last) return -1;
  return std::min((ace - first) / per_module, last_module);
}

uint8_t dogace_choose() {
  acetxt_open();
  lm_strings_load_24e3(make_name(LM_DG_STRINGS_BASE, 0, LM_DG_STRINGS_EXT));
  ds_wr8(LM_DG_ACE, DG_NONE);
  const uint8_t service = fly_for_choose(DG_CHOOSER_MODE);
  if (service != DG_CHOOSER_CANCEL) {
    ds_wr8(LM_DG_SERVICE, service);
    ds_wr8(LM_DG_ACTION, DG_ACT_ACCEPT);
    dg_load_faces();
    for (;;) {
      acelist_build(dg_service(), 0, 0, 1);
      acelist_select(0);
      const int16_t count = acelist_enabled_count();
      ds_wr16(LM_DG_COUNT, static_cast<uint16_t>(count));
      lbox_setup(0, 0, count, DG_ROWS, 0, codeptr_far(FA_DG_DRAW_ROW));
      lbox_bind(LM_DG_SCREEN_TABLE, DG_E_LIST, static_cast<uint8_t>(DG_E_UP));
      screen_open(DG_SCREEN, codeptr_far(FA_DG_DRAW_BG), DG_STRINGS_BYTES, 1);
      hs_set_table(LM_DG_SCREEN_TABLE, DG_ENTRIES);
      hs_focus(ds_rd8(LM_DG_ACTION));
      hs_draw_all();
      menu_run(codeptr_far(FA_DG_FRAME));
      ui_busy();
      const uint8_t action = ds_rd8(LM_DG_ACTION);
      if (action == DG_ACT_LEAVE) {
        ds_wr8(LM_DG_ACE, DG_NONE);
        break;
      }
      if (action == DG_ACT_ACCEPT) {
        // The answer is the selected row's ace; a list without aces
        // answers none rather than an id from before the list.
        ds_wr8(LM_DG_ACE, dg_selected_ace());
        const int module = dg_ace_module(ds_rd8(LM_DG_ACE));
        if (module >= 0) module_set_active(static_cast<uint8_t>(module));
        break;
      }
    }
  }
  dg_free_faces();
  strings_free();
  acetxt_close();
  return ds_rd8(LM_DG_ACE);
}

void dg_load_faces() {
  if (ds_rd8(LM_DG_LOADED) == 0) {
    const uint16_t h = table_load(LM_DG_FACE_NAME1, LM_DG_FACE_NAME2, DGF_BYTES, 0, TL_NEAR | TL_ALL, TC_RAW, 0, 0, 0);
    if (h == 0) assert_fail0(LM_DG_MODULE, DG_LINE_NO_TABLE);
    ds_wr16(LM_DG_TABLE, h);
    const int16_t n = std::max<int16_t>(table_count(h), 0);
    ds_wr16(LM_DG_RECORDS, static_cast<uint16_t>(n));
    // At least one word, so that an empty table is no request of 0 bytes.
    const auto bytes = static_cast<uint16_t>(2 * std::max<int16_t>(n, 1));
    const uint16_t faces = xmalloc(bytes);
    rtl_memset(faces, 0, bytes);
    ds_wr16(LM_DG_FACES, faces);
    ds_wr8(LM_DG_LOADED, 1);
  }
  const uint16_t h = ds_rd16(LM_DG_TABLE);
  for (int16_t i = 0; i < dg_records(); ++i) {
    const uint16_t cell = dg_face_cell(i);
    const far_ptr rec = table_rec(h, i);
    const uint16_t held = ds_rd16(cell);
    if (rec == 0) {
      ds_wr16(cell, 0);
      continue;
    }
    const dg_face_rec f = dg_face(rec);
    if (f.service == dg_service()) {
      // A set still loaded from the same service is kept, not loaded twice.
      if (held != 0) continue;
      const uint16_t name = make_name(LM_DG_PORTRAIT_BASE, f.bitmap, LM_DG_PORTRAIT_EXT);
      const uint16_t set = bmp_load_planes(name);
      if (set == 0) assert_fail(LM_DG_MODULE, DG_LINE_NO_PORTRAIT, name);
      ds_wr16(cell, set);
    } else {
      if (held != 0) bmp_free(held);
      ds_wr16(cell, 0);
    }
  }
}

// ---- Callbacks ----------------------------------------------------------------------

uint16_t dg_subst(int16_t code, far_ptr entry) {
  if (code == DG_LETTER_SERVICE) far_wr16(far_add(entry, HS_LABEL), dg_service_name());
  return 0;
}

int16_t dg_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    ds_wr8(LM_DG_ACTION, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

int16_t dg_service_cb() {
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  if (far_rd16(far_add(entry, HS_WORD)) == DG_LETTER_SERVICE) far_wr16(far_add(entry, HS_LABEL), dg_service_name());
  far_wr8(far_add(entry, HS_MASK), DG_MASK_SERVICE);
  const int16_t clicked = choose_entry_cb();
  if (clicked != 0) ds_wr8(LM_DG_NEW_SERVICE, 1);
  return clicked;
}

void dg_draw_scroll() {
  draw_bevel_box();
  const lm_rect r = lm_cur_rect();
  lm_fill(DG_SCROLL_COL, r.x + DG_SCROLL_DX, r.y + DG_SCROLL_DY, DG_SCROLL_W, DG_SCROLL_H);
}

void dg_draw_prompt() {
  const StackMark mark;
  const uint16_t list = stk_alloc(4);
  ds_wr16(list, far_off(scd_string(DG_STR_PROMPT)));
  ds_wr16(static_cast<uint16_t>(list + 2), 0);
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  flow_text_buttons(LM_DG_SCREEN_TABLE, DG_E_SERVICE, codeptr_far(FA_DG_SUBST), list, r.x, r.y,
                    static_cast<int16_t>(r.x + r.w));
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), DG_MASK_REDRAW_ONLY);
}

void dg_draw_face() {
  const uint8_t ace = dg_selected_ace();
  ds_wr8(LM_DG_ACE, ace);
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), DG_MASK_REDRAW_ONLY);
  // No ace in the list: no portrait.
  if (ace == DG_NONE) return;
  const uint16_t h = ds_rd16(LM_DG_TABLE);
  int16_t found = -1;
  dg_face_rec f{};
  for (int16_t i = 0; i < dg_records() && found < 0; ++i) {
    const far_ptr rec = table_rec(h, i);
    if (rec == 0) continue;
    f = dg_face(rec);
    if (ace >= f.first && ace <= f.last) found = i;
  }
  if (found < 0) assert_fail0(LM_DG_MODULE, DG_LINE_NO_FACE);
  draw_inset_box();
  const uint16_t set = ds_rd16(dg_face_cell(found));
  if (set == 0) assert_fail0(LM_DG_MODULE, DG_LINE_FACE_NOT_LOADED);
  // A frame beyond the set's frames draws nothing.
  const uint16_t frame = lm_set_frame(set, ace - f.first);
  const lm_rect r = lm_cur_rect();
  if (frame != 0) gfx_sprite_flip(frame, static_cast<int16_t>(r.x + DG_FACE_DX), static_cast<int16_t>(r.y + DG_FACE_DY), 0);
}

void dg_draw_bio() {
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), DG_MASK_REDRAW_ONLY);
  rect_grow(DG_BIO_GROW);
  draw_popup_box();
  lm_rect_shrink(DG_BIO_GROW);
  const uint8_t ace = ds_rd8(LM_DG_ACE);
  if (ace == DG_NONE) return;
  lm_font(LM_FONT_SMALL);
  flow_setup(DG_BIO_ENGRAVE, DG_BIO_LINE_H, 1);
  flow_text(acetxt_bio(ace), 1, 0);
}

void dg_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= static_cast<int16_t>(ds_rd16(LM_DG_COUNT))) return;
  const StackMark mark;
  const int16_t ace = acelist_id(row);
  const lm_rect r = lm_cur_rect();
  const uint16_t side = lm_part(DG_PART_SIDE + service_side(static_cast<int8_t>(ace_service(ace))));
  if (side != 0) gfx_sprite_flip(side, static_cast<int16_t>(r.x + DG_ROW_SIDE_DX), y, 0);
  gfx_text(far_off(strpool_copy(ace_name(ace))), static_cast<int16_t>(r.x + DG_ROW_NAME_DX), y);
  const uint16_t kills = stk_alloc(DG_KILLS_BYTES);
  rtl_itoa(static_cast<int16_t>(ace_kills(ace)), kills, 10);
  gfx_text(kills, static_cast<int16_t>(r.x + r.w - DG_ROW_KILLS_DX), y);
  for (const int16_t e : {DG_E_FACE, DG_E_BIO}) far_wr8(far_add(dg_entry(e), HS_MASK), DG_MASK_AGAIN);
}

void dg_draw_bg() {
  screen_clear_panel();
  draw_title_bar_for(static_cast<int8_t>(dg_service()), 0, far_off(scd_string(DG_STR_TITLE)));
}

void dg_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (ds_rd8(LM_DG_NEW_SERVICE) != 0) {
    // The chooser's own loop leaves its result behind, which ends this
    // screen's loop: the list is built again for the service.
    const uint8_t service = fly_for_choose(DG_CHOOSER_MODE);
    if (service != DG_CHOOSER_CANCEL) ds_wr8(LM_DG_SERVICE, service);
    dg_load_faces();
    ds_wr8(LM_DG_ACTION, DG_ACT_REBUILT);
    ds_wr8(LM_DG_NEW_SERVICE, 0);
  } else if (menu_get_result() == DG_RESULT_ESC) {
    ds_wr8(LM_DG_ACTION, DG_ACT_LEAVE);
  }
}

int dogace_codeptrs() {
  codeptr_register(PROG_LM, FA_DG_SUBST, codeptr_thunk<dg_subst>);
  codeptr_register(PROG_LM, FA_DG_BTN_CB, codeptr_thunk<dg_btn_cb>);
  codeptr_register(PROG_LM, FA_DG_SERVICE_CB, codeptr_thunk<dg_service_cb>);
  codeptr_register(PROG_LM, FA_DG_DRAW_SCROLL, codeptr_thunk<dg_draw_scroll>);
  codeptr_register(PROG_LM, FA_DG_DRAW_PROMPT, codeptr_thunk<dg_draw_prompt>);
  codeptr_register(PROG_LM, FA_DG_DRAW_FACE, codeptr_thunk<dg_draw_face>);
  codeptr_register(PROG_LM, FA_DG_DRAW_BIO, codeptr_thunk<dg_draw_bio>);
  codeptr_register(PROG_LM, FA_DG_DRAW_ROW, codeptr_thunk<dg_draw_row>);
  codeptr_register(PROG_LM, FA_DG_DRAW_BG, codeptr_thunk<dg_draw_bg>);
  codeptr_register(PROG_LM, FA_DG_FRAME, codeptr_thunk<dg_frame>);
  return 10;
}

namespace {

[[maybe_unused]] const int dogace_codeptrs_registered = dogace_codeptrs();

}  // namespace
