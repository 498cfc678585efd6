// The mission shell's custom missions (module custmiss): the search for
// mission files, the screen with its title and description windows, the
// windows' loaders, the screen's callbacks and the module's static
// initialiser.
//
// The files come from the player, so every read is bounded by its window
// slot: a slot is cleared before it is read into, a file too short to hold
// a header word or naming no aircraft type is listed like one that does
// not open (its base name, the screen's "not readable" text), and a row
// whose title lies outside the loaded window has the window reloaded
// before its header word is read.
#include "shell/custmiss.h"

#include <algorithm>

#include "campaign/aircraft.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_stdlib.h"
#include "dos/rtl_string.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/realism.h"
#include "shell/screen.h"

namespace {

// Characters of an aircraft name shown beside a title.
constexpr uint16_t CUX_AC_NAME_CHARS = 40;

uint16_t cux_at(uint16_t base, uint32_t k) { return static_cast<uint16_t>(base + k); }
int16_t cux_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
void cux_wr(uint16_t cell, int16_t v) { ds_wr16(cell, static_cast<uint16_t>(v)); }

int16_t cux_count() { return cux_rd(LM_CU_COUNT); }
// The base name of mission i in sorted order.
uint16_t cux_name(int16_t i) { return ds_rd16(cux_at(ds_rd16(LM_CU_SORTED), 2u * static_cast<uint16_t>(i))); }

[[noreturn]] void cux_assert(uint16_t line) { assert_fail0(LM_CU_MODULE, line); }

// A block of the near heap whose size is counted in 32 bits: a size past
// 16 bits is refused as xmalloc refuses one the heap cannot give.
uint16_t cux_alloc(uint32_t n) {
  if (n > 0xFFFF) assert_fail0(LM_MOD_XMEM, LINE_XMALLOC_REFUSED);
  return xmalloc(static_cast<uint16_t>(n));
}

// At most max characters of a near text, NUL-terminated, on the
// data-segment stack (the caller holds a StackMark).
uint16_t cux_copy(uint16_t src, uint16_t max) {
  const uint16_t dst = stk_alloc(uint32_t{max} + 1);
  uint16_t n = 0;
  for (; n < max && ds_rd8(cux_at(src, n)) != 0; ++n) ds_wr8(cux_at(dst, n), ds_rd8(cux_at(src, n)));
  ds_wr8(cux_at(dst, n), 0);
  return dst;
}

uint16_t cux_copy_far(far_ptr src, uint16_t max) {
  const uint16_t dst = stk_alloc(uint32_t{max} + 1);
  uint16_t n = 0;
  for (; n < max && far_rd8(far_add(src, n)) != 0; ++n) ds_wr8(cux_at(dst, n), far_rd8(far_add(src, n)));
  ds_wr8(cux_at(dst, n), 0);
  return dst;
}

// Reads at most n bytes of mission i into buf, cleared first: the file
// name is the template's prefix, the base name and the extension, tried
// in the folder prefix first, then alone. The bytes read, or -1 when
// neither opens.
int32_t cux_read(uint16_t tpl, int16_t i, uint16_t buf, uint16_t n) {
  StackMark mark;
  rtl_memset(buf, 0, n);
  const uint16_t folder = layout_var(G_data_prefix);
  const uint16_t ext = ds_rd16(LM_CU_EXT);
  const uint32_t name_len = uint32_t{CU_TPL_PREFIX} + CU_NAME_BYTES + rtl_strlen(ext);
  const uint16_t path = stk_alloc(rtl_strlen(folder) + name_len + 1);
  rtl_strcpy(path, folder);
  const uint16_t name = cux_at(path, rtl_strlen(path));
  uint16_t k = 0;
  for (; k < CU_TPL_PREFIX && ds_rd8(cux_at(tpl, k)) != 0; ++k) ds_wr8(cux_at(name, k), ds_rd8(cux_at(tpl, k)));
  ds_wr8(cux_at(name, k), 0);
  rtl_strcat(name, cux_copy(cux_name(i), CU_NAME_BYTES - 1));
  rtl_strcat(name, ext);
  int16_t h = rtl_open(path, RTL_O_RDONLY | RTL_O_BINARY, 0);
  if (h < 0) h = rtl_open(name, RTL_O_RDONLY | RTL_O_BINARY, 0);
  if (h < 0) return -1;
  const uint16_t got = rtl_read(static_cast<uint16_t>(h), buf, n);
  rtl_close(static_cast<uint16_t>(h));
  return got == 0xFFFF ? 0 : std::min<uint16_t>(got, n);
}

bool cux_in_title_window(int16_t row) {
  const int16_t first = cux_rd(LM_CU_TITLE_FIRST);
  return row >= first && row < first + CU_TITLE_WINDOW;
}

bool cux_in_desc_window(int16_t row) {
  const int16_t first = cux_rd(LM_CU_DESC_FIRST);
  return row >= first && row < first + CU_DESC_WINDOW;
}

// The title window moved to the row's block of 16 and loaded.
void cux_title_window_for(int16_t row) {
  if (cux_in_title_window(row)) return;
  cux_wr(LM_CU_TITLE_FIRST, static_cast<int16_t>(row / CU_TITLE_WINDOW * CU_TITLE_WINDOW));
  cm_load_headers();
}

int16_t cux_header(int16_t row) {
  const auto k = static_cast<uint16_t>(row - cux_rd(LM_CU_TITLE_FIRST));
  return cux_rd(cux_at(ds_rd16(LM_CU_HEADERS), 2u * k));
}

uint16_t cux_title(int16_t row) {
  const auto k = static_cast<uint16_t>(row - cux_rd(LM_CU_TITLE_FIRST));
  return cux_at(ds_rd16(LM_CU_TITLES), uint32_t{CU_TITLE_BYTES} * k);
}

// Counts the files the pattern finds.
uint32_t cux_count_files(uint16_t find) {
  uint32_t n = 0;
  if (rtl_findfirst(ds_rd16(LM_CU_PATTERN), find, 0) != 0) return 0;
  do ++n;
  while (rtl_findnext(find) == 0);
  return n;
}

// The names found by a second search, at most max, each up to its dot
// (8 characters and NUL); how many were copied.
int16_t cux_copy_names(uint16_t find, uint16_t names, int16_t max) {
  int16_t n = 0;
  if (max <= 0 || rtl_findfirst(ds_rd16(LM_CU_PATTERN), find, 0) != 0) return 0;
  do {
    const uint16_t slot = cux_at(names, uint32_t{CU_NAME_BYTES} * static_cast<uint16_t>(n));
    const uint16_t found = cux_at(find, CU_FIND_NAME);
    uint16_t k = 0;
    for (; k + 1 < CU_NAME_BYTES && k < CU_FIND_NAME_CHARS; ++k) {
      const uint8_t c = ds_rd8(cux_at(found, k));
      if (c == 0 || c == '.') break;
      ds_wr8(cux_at(slot, k), c);
    }
    ds_wr8(cux_at(slot, k), 0);
    ++n;
  } while (n < max && rtl_findnext(find) == 0);
  return n;
}

}  // namespace

uint8_t custmiss_exist() {
  StackMark mark;
  const uint16_t find = stk_alloc(CU_FIND_BYTES);
  return rtl_findfirst(ds_rd16(LM_CU_PATTERN), find, 0) == 0 ? 1 : 0;
}

uint16_t custom_missions() {
  StackMark mark;
  ds_wr16(LM_CU_HEADERS, stk_alloc(2u * CU_TITLE_WINDOW));
  ds_wr16(LM_CU_TITLES, stk_alloc(uint32_t{CU_TITLE_BYTES} * CU_TITLE_WINDOW));
  ds_wr16(LM_CU_DESCS, stk_alloc(uint32_t{CU_DESC_BYTES} * CU_DESC_WINDOW));
  const uint16_t find = stk_alloc(CU_FIND_BYTES);
  air_open();
  cux_wr(LM_CU_ACTION, CU_ACT_ACCEPT);

  // The names: counted, then copied by a second search that stops at the
  // counted number (the folder may change between the two).
  const uint32_t counted = cux_count_files(find);
  if (counted == 0) cux_assert(CU_LINE_NONE);
  const uint16_t sorted = cux_alloc(2 * counted);
  const uint16_t names = cux_alloc(CU_NAME_BYTES * counted);
  ds_wr16(LM_CU_SORTED, sorted);
  ds_wr16(LM_CU_NAMES, names);
  for (uint32_t i = 0; i < counted; ++i) ds_wr16(cux_at(sorted, 2 * i), cux_at(names, CU_NAME_BYTES * i));
  const int16_t count = cux_copy_names(find, names, static_cast<int16_t>(counted));
  if (count == 0) cux_assert(CU_LINE_NONE);
  cux_wr(LM_CU_COUNT, count);
  rtl_qsort(sorted, static_cast<uint16_t>(count), 2, codeptr_far(FA_CU_NAME_CMP));

  cux_wr(LM_CU_DESC_FIRST, 0);
  cux_wr(LM_CU_TITLE_FIRST, 0);
  cm_load_headers();
  cm_load_descs();

  for (;;) {
    lbox_setup(0, 0, count, CU_ROWS, 0, codeptr_far(FA_CU_DRAW_ROW));
    lbox_bind(LM_CU_TABLE, CU_E_LIST, CU_UP_ENTRY);
    screen_open(CU_SCREEN, codeptr_far(FA_CU_DRAW_BG), CU_STRINGS_BYTES, 1);
    ds_wr16(LM_CU_UNREADABLE, far_off(scd_string(CU_STR_UNREADABLE)));
    hs_set_table(LM_CU_TABLE, CU_ENTRIES);
    hs_focus(cux_rd(LM_CU_ACTION));
    hs_draw_all();
    const uint16_t r = menu_run(codeptr_far(FA_CU_FRAME));
    const int16_t action = cux_rd(LM_CU_ACTION);
    if (action == CU_ACT_REALISM) {
      realism_run();
      continue;
    }
    if (action == CU_ACT_ACCEPT) {
      const int16_t sel = lbox_selected();
      if (sel >= 0 && sel < count) rtl_strcpy(LM_CU_RESULT, cux_copy(cux_name(sel), CU_NAME_BYTES - 1));
    }
    if (r != 0) break;
  }

  xfree(names);
  xfree(sorted);
  air_close();
  return cux_rd(LM_CU_ACTION) == CU_ACT_ACCEPT ? LM_CU_RESULT : 0;
}

void cm_load_headers() {
  StackMark mark;
  const uint16_t buf = stk_alloc(CU_TITLE_READ);
  const int16_t first = cux_rd(LM_CU_TITLE_FIRST), count = cux_count();
  for (int16_t k = 0; k < CU_TITLE_WINDOW && first + k < count; ++k) {
    const uint16_t header = cux_at(ds_rd16(LM_CU_HEADERS), 2u * static_cast<uint16_t>(k));
    const uint16_t title = cux_at(ds_rd16(LM_CU_TITLES), uint32_t{CU_TITLE_BYTES} * static_cast<uint16_t>(k));
    const int32_t got = cux_read(LM_CU_TITLE_TPL, static_cast<int16_t>(first + k), buf, CU_TITLE_READ);
    // A file without a whole header word, or one naming no aircraft type
    // (whose name the row would ask for), is listed as not readable.
    auto word = static_cast<int16_t>(ds_rd16(buf));
    if (got < 2 || (word >= 0 && ac_exists(word) == 0)) word = CU_NO_FILE;
    ds_wr16(header, static_cast<uint16_t>(word));
    for (uint16_t b = 0; b < CU_TITLE_BYTES; ++b) ds_wr8(cux_at(title, b), ds_rd8(cux_at(buf, CU_FILE_TITLE + b)));
    ds_wr8(cux_at(title, CU_TITLE_CHARS), 0);
  }
}

void cm_load_descs() {
  StackMark mark;
  const uint16_t buf = stk_alloc(CU_DESC_READ);
  const int16_t first = cux_rd(LM_CU_DESC_FIRST), count = cux_count();
  for (int16_t k = 0; k < CU_DESC_WINDOW && first + k < count; ++k) {
    const uint16_t desc = cux_at(ds_rd16(LM_CU_DESCS), uint32_t{CU_DESC_BYTES} * static_cast<uint16_t>(k));
    // Cleared first: a short file or one that does not open leaves no
    // text of the file read before.
    rtl_memset(desc, 0, CU_DESC_BYTES);
    if (cux_read(LM_CU_DESC_TPL, static_cast<int16_t>(first + k), buf, CU_DESC_READ) < 0) continue;
    // The text after the title's terminating zero, searched from byte 2
    // inside the bytes read; none: no description.
    uint16_t z = CU_FILE_TITLE;
    while (z < CU_DESC_READ && ds_rd8(cux_at(buf, z)) != 0) ++z;
    if (z >= CU_DESC_READ) continue;
    const uint16_t n = std::min<uint16_t>(CU_DESC_BYTES, static_cast<uint16_t>(CU_DESC_READ - (z + 1)));
    for (uint16_t b = 0; b < n; ++b) ds_wr8(cux_at(desc, b), ds_rd8(cux_at(buf, uint32_t{z} + 1 + b)));
    ds_wr8(cux_at(desc, CU_DESC_CHARS), 0);
  }
}

// ---- Callbacks --------------------------------------------------------------------

void cm_draw_window() {
  draw_side_riveted_panel();
  draw_title_bar_for(CU_TITLE_SERVICE, CU_TITLE_DAY, lm_loaded_label());
}

void cm_draw_label() {
  const lm_rect r = lm_cur_rect();
  text_engrave(lm_loaded_label(), CU_ENGRAVE_C1, CU_ENGRAVE_C2, CU_ENGRAVE_C3, r.x, r.y);
}

void cm_draw_scroll() {
  draw_bevel_box();
  const lm_rect r = lm_cur_rect();
  lm_fill(CU_SCROLL_COL, r.x + CU_SCROLL_DX, r.y + CU_SCROLL_DY, CU_SCROLL_W, CU_SCROLL_H);
}

void cm_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= cux_count()) cux_assert(CU_LINE_ROW);
  cux_title_window_for(row);
  if (!cux_in_title_window(row)) cux_assert(CU_LINE_TITLE_WINDOW);
  StackMark mark;
  const int16_t x = lm_cur_rect().x;
  const int16_t header = cux_header(row);
  if (header < 0) {
    gfx_text(cux_name(row), static_cast<int16_t>(x + CU_ROW_NAME_DX), y);
  } else {
    gfx_text(rtl_strupr(cux_copy(cux_title(row), CU_TITLE_CHARS)), static_cast<int16_t>(x + CU_ROW_NAME_DX), y);
    gfx_text(rtl_strupr(cux_copy_far(ac_name(header), CUX_AC_NAME_CHARS)), static_cast<int16_t>(x + CU_ROW_AC_DX),
             y);
  }
  far_wr8(far_add(hs_entry(LM_CU_TABLE, CU_E_DESC), HS_MASK), CU_MASK_ROW_DRAWN);
}

void cm_draw_desc() {
  const int16_t row = lbox_selected();
  if (row < 0 || row >= cux_count()) cux_assert(CU_LINE_DESC_ROW);
  if (!cux_in_desc_window(row)) {
    cux_wr(LM_CU_DESC_FIRST, static_cast<int16_t>(row / CU_DESC_WINDOW * CU_DESC_WINDOW));
    cm_load_descs();
  }
  // The row's header word decides the text: its title window is loaded
  // when the list last drew a row of another block.
  cux_title_window_for(row);
  // Screen string 6 is fetched again: the copy the cell got when the
  // screen opened lies in the string pool, which the labels of later
  // dispatches overwrite.
  uint16_t text = far_off(scd_string(CU_STR_UNREADABLE));
  ds_wr16(LM_CU_UNREADABLE, text);
  if (cux_header(row) >= 0) {
    if (!cux_in_desc_window(row)) cux_assert(CU_LINE_DESC_WINDOW);
    const auto slot = static_cast<uint16_t>(row - cux_rd(LM_CU_DESC_FIRST));
    text = cux_at(ds_rd16(LM_CU_DESCS), uint32_t{CU_DESC_BYTES} * slot);
  }
  const lm_rect r = lm_cur_rect();
  lm_fill(CU_DESC_FILL, r.x, r.y, r.w, r.h);
  lm_font(LM_FONT_SMALL);
  flow_setup(CU_DESC_FLOW_FONT, CU_DESC_FLOW_LINE_H, 1);
  flow_text(make_far(cur_dgroup, text), 1, 0);
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), CU_MASK_DESC);
}

int16_t cm_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    const auto index = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
    cux_wr(LM_CU_ACTION, index);
    menu_set_result(index == CU_ACT_CANCEL ? MENU_RESULT_ESC : 1);
  }
  return clicked;
}

int16_t name_cmp(uint16_t a, uint16_t b) { return rtl_strcmp(ds_rd16(a), ds_rd16(b)); }

void cm_draw_bg() { screen_clear_panel(); }

void cm_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  // Esc leaves as the cancel button does: the action would otherwise still
  // be the focus the screen opened with (accept, or realism after that
  // screen, which would open it again).
  if (menu_get_result() == MENU_RESULT_ESC) cux_wr(LM_CU_ACTION, CU_ACT_CANCEL);
}

int custmiss_codeptrs() {
  codeptr_register(PROG_LM, FA_CU_DRAW_WINDOW, codeptr_thunk<cm_draw_window>);
  codeptr_register(PROG_LM, FA_CU_DRAW_LABEL, codeptr_thunk<cm_draw_label>);
  codeptr_register(PROG_LM, FA_CU_DRAW_SCROLL, codeptr_thunk<cm_draw_scroll>);
  codeptr_register(PROG_LM, FA_CU_DRAW_ROW, codeptr_thunk<cm_draw_row>);
  codeptr_register(PROG_LM, FA_CU_DRAW_DESC, codeptr_thunk<cm_draw_desc>);
  codeptr_register(PROG_LM, FA_CU_BTN_CB, codeptr_thunk<cm_btn_cb>);
  codeptr_register(PROG_LM, FA_CU_NAME_CMP, codeptr_thunk<name_cmp>);
  codeptr_register(PROG_LM, FA_CU_DRAW_BG, codeptr_thunk<cm_draw_bg>);
  codeptr_register(PROG_LM, FA_CU_FRAME, codeptr_thunk<cm_frame>);
  return 9;
}

namespace {

[[maybe_unused]] const int custmiss_codeptrs_registered = custmiss_codeptrs();

}  // namespace
