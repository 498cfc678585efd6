// The list box's kit of kit_listbox.h.
#include "kit/kit_listbox.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/layout.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_stdlib.h"
#include "shell/alert.h"
#include "shell/listbox.h"
#include "shell/menu.h"

namespace kit {

namespace {

// The row routines' run-time far pointers: kit values no program data names.
constexpr far_ptr LBK_ROW_TEXT = make_far(0x7E00, 0x0000);
constexpr far_ptr LBK_ROW_DRAW = make_far(0x7E00, 0x0004);
// The character class of a digit.
constexpr uint8_t LBK_CTYPE_DIGIT = 0x02;

// The row routines are registered as plain functions and carry no object, so they reach the
// current kit and its texts through these two pointers.
ListBoxKit* g_lbk = nullptr;
std::vector<uint16_t>* g_lbk_texts = nullptr;

// Answers with the data-segment offset of the item's text. The argument word is read as signed, so
// 0xFFFF is logged as item -1. The call is logged before the range check, so a test also sees
// requests outside the list; those get the last element, the empty string that items() appends.
uint32_t lbk_row_text(const uint16_t* a, unsigned n) {
  if (g_lbk == nullptr || n < 1) return 0;
  const auto item = static_cast<int16_t>(a[0]);
  g_lbk->text_calls.push_back(item);
  if (item < 0 || static_cast<size_t>(item) >= g_lbk_texts->size()) return g_lbk_texts->back();
  return (*g_lbk_texts)[static_cast<size_t>(item)];
}

// Needs two argument words, the item and its y; with fewer nothing is logged.
uint32_t lbk_row_draw(const uint16_t* a, unsigned n) {
  if (g_lbk == nullptr || n < 2) return 0;
  g_lbk->draw_calls.emplace_back(static_cast<int16_t>(a[0]), static_cast<int16_t>(a[1]));
  return 0;
}

// A routine address of 0 stays 0 in the entry instead of going through codeptr_far.
HotspotSpec lbk_entry(ShellRect r, uint32_t fn, uint8_t mask, uint8_t flags = 0) {
  return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                 static_cast<int16_t>(r.h), fn != 0 ? codeptr_far(fn) : 0, mask, flags);
}

}  // namespace

// The rig is kept by reference and must outlive the kit. The throw comes before the globals are
// set, so a refused second kit leaves the first one's pointers untouched.
ListBoxKit::ListBoxKit(ShellRig& rig) : rig_(rig) {
  if (g_lbk != nullptr) throw std::logic_error("list box kit: one at a time");
  g_lbk = this;
  g_lbk_texts = &texts_;
  put_far_str(LM_LB_MODULE, lm_module_text(far_seg(LM_LB_MODULE)));
  std::vector<HotspotSpec> e(ENTRIES);
  e[LB_E_FRAME] = lbk_entry(FRAME, FA_LB_DRAW_WINDOW, EV_REDRAW);
  e[LB_E_TITLE] = lbk_entry(TITLE, FA_LB_DRAW_TITLE, EV_REDRAW);
  e[LB_E_LIST] = lbk_entry(LIST, FA_LB_DRAW, LB_LIST_MASK);
  e[3] = lbk_entry(DOWN, FA_LB_ARROW_CB, 0x7F);
  e[LB_E_UP] = lbk_entry(UP, FA_LB_ARROW_CB, 0x7F);
  e[5] = lbk_entry(STAND, FA_LB_STUB, EV_REDRAW);
  e[LB_E_EDIT] = lbk_entry(EDIT, FA_LB_EDIT_DRAW, EV_REDRAW);
  e[LB_E_CANCEL] = lbk_entry(CANCEL, FA_LB_BTN_CB, 0x7F, HSF_FOCUS);
  e[LB_E_ACCEPT] = lbk_entry(ACCEPT, FA_LB_BTN_CB, 0x7F, HSF_FOCUS);
  // The rig plants where it likes; the table's place is the shell's.
  const far_ptr planted = rig.hotspot_table(e);
  // Copied bytewise over the full table, ENTRIES records of HS_ENTRY_BYTES, so a new entry needs
  // ENTRIES raised as well.
  for (uint32_t i = 0; i < HS_ENTRY_BYTES * ENTRIES; ++i)
    far_wr8(far_add(LM_LB_TABLE, i), far_rd8(far_add(planted, i)));
  for (int i = 0; i < 7; ++i) ds_wr8(static_cast<uint16_t>(LM_ED_EDIT_KEYS + i), EDIT_KEYS[i]);
  for (int i = 0; i < 10; ++i) ds_wr8(static_cast<uint16_t>(LM_ED_DROP_KEYS + i), DROP_KEYS[i]);
  for (char c = '0'; c <= '9'; ++c) set_ctype(rig.prog(), static_cast<uint8_t>(c), LBK_CTYPE_DIGIT);
  codeptr_register_abs(LBK_ROW_TEXT, lbk_row_text);
  codeptr_register_abs(LBK_ROW_DRAW, lbk_row_draw);
  // Puts the closing empty string in place before lbox_init runs; without it lbk_row_text would
  // call back() on an empty vector.
  items({});
  lbox_init();
}

// The registrations are not undone here; a row routine called afterwards finds a null kit and
// returns 0.
ListBoxKit::~ListBoxKit() {
  g_lbk = nullptr;
  g_lbk_texts = nullptr;
}

// Replaces the offsets but leaves text_calls and draw_calls as they are, so a test that changes
// the list midway clears the logs itself. The trailing empty string makes texts_ one longer than
// the list: three items give four offsets.
void ListBoxKit::items(const std::vector<std::string>& texts) {
  texts_.clear();
  for (const std::string& t : texts) texts_.push_back(rig_.str(t));
  texts_.push_back(rig_.str(""));
}

void ListBoxKit::numbered_items(int n) {
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) t.push_back("ITEM" + std::to_string(i));
  items(t);
}

far_ptr ListBoxKit::row_text() const { return LBK_ROW_TEXT; }
far_ptr ListBoxKit::row_draw() const { return LBK_ROW_DRAW; }

// The entry is loaded first and the event word and pointer are written after it, so the caller's
// values are the ones that stand.
void ListBoxKit::load(int16_t entry, uint16_t event, int16_t pointer_y) {
  hs_load(LM_LB_TABLE, entry);
  ds_wr16(LM_HS_EVENT, event);
  ds_wr16(LM_PTR_Y, static_cast<uint16_t>(pointer_y));
}

void ListBoxKit::key(uint8_t scan, uint8_t ch) {
  ds_wr8(LM_KEY_SCAN, scan);
  ds_wr8(LM_KEY_CHAR, ch);
}

// Reads no further than the editor's buffer; if no NUL turns up there, the marker at the end makes
// a comparison fail visibly.
std::string ListBoxKit::text() {
  std::string s;
  for (uint16_t i = 0; i < ED_TEXT_BYTES; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(LM_ED_TEXT + i));
    if (c == 0) return s;
    s.push_back(static_cast<char>(c));
  }
  return s + "<no NUL>";
}
// Cursor and length are read as signed bytes, so a stored 0xFF comes back as -1.
int ListBoxKit::cursor() { return static_cast<int8_t>(ds_rd8(LM_ED_CURSOR)); }
int ListBoxKit::length() { return static_cast<int8_t>(ds_rd8(LM_ED_LENGTH)); }

ListBoxKit::ListState ListBoxKit::list_state() {
  auto s16 = [](uint16_t off) { return static_cast<int>(static_cast<int16_t>(ds_rd16(off))); };
  return {s16(LM_LB_TOP), s16(LM_LB_CURSOR), s16(LM_LB_SELECTED), s16(LM_LB_ROWS), s16(LM_LB_TOP_MAX)};
}

std::string to_string(const ListBoxKit::ListState& s) {
  return "top " + std::to_string(s.top) + " cursor " + std::to_string(s.cursor) + " selected " +
         std::to_string(s.selected) + " rows " + std::to_string(s.rows) + " top_max " + std::to_string(s.top_max);
}

}  // namespace kit
