// The list box and the line editor on the shell rig with the kit's list-box
// table: setup and selection geometry, the pointer and the arrows moving
// the cursor and scrolling, the list and the edit field against the model,
// the editor's keys in insert and overwrite mode, the blink, the module's
// assertions, the two mended faults (a press on an empty list, a previous
// text longer than a new maximum) and the list-box dialog run by scripted
// input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/shell_timer.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_listbox.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/once.h"

namespace test_shell_listbox {

namespace {

using kit::ListBoxKit;
using kit::ShellModel;
using kit::ShellRect;
using State = ListBoxKit::ListState;

struct ListBox : ::testing::Test {
  kit::ShellRig rig;
  ListBoxKit lb{rig};

  // A list of n numbered items in `rows` rows with the kit's row text.
  void list(int n, int rows) {
    lb.numbered_items(n);
    lbox_setup(0, 0, static_cast<int16_t>(n), static_cast<int16_t>(rows), lb.row_text(), 0);
  }
  // A press (or hold) on the list with the pointer d pixels below its top
  // edge plus 1.
  static void press_list(int d, uint16_t event = EV_OVER | EV_PRESS) {
    ListBoxKit::load(LB_E_LIST, event, static_cast<int16_t>(ListBoxKit::abs(ListBoxKit::LIST).y + 1 + d));
    lbox_draw();
  }
  static void arrow(int16_t entry, uint16_t event = EV_OVER | EV_PRESS) {
    ListBoxKit::load(entry, event);
    lbox_arrow_cb();
  }
  static uint8_t mask_of(int16_t entry) { return far_rd8(far_add(hs_entry(LM_LB_TABLE, entry), HS_MASK)); }
  static std::string mod() { return kit::lm_module_text(far_seg(LM_LB_MODULE)); }
};

std::string str(const State& s) { return kit::to_string(s); }

TEST(ListBoxModule, DialogsInitSetsUpTheListBoxTable) {
  EXPECT_EQ(shell_once_inits_get().lbox_init, &lbox_init);
}

TEST_F(ListBox, SetupBindsTheTableAndFillsTheEditorFromItemZero) {
  lb.numbered_items(3);
  lbox_setup(0x1234, 0x0567, 3, 5, lb.row_text(), 0);
  EXPECT_EQ(far_rd16(far_add(hs_entry(LM_LB_TABLE, LB_E_ACCEPT), HS_LABEL)), 0x1234);
  EXPECT_EQ(far_rd16(far_add(hs_entry(LM_LB_TABLE, LB_E_TITLE), HS_LABEL)), 0x0567);
  EXPECT_EQ(ds_rd32(LM_LB_HS), hs_entry(LM_LB_TABLE, LB_E_LIST));
  EXPECT_EQ(ds_rd8(LM_LB_UP_ENTRY), LB_E_UP);
  EXPECT_EQ(ds_rd32(LM_ED_HS), hs_entry(LM_LB_TABLE, LB_E_EDIT));
  EXPECT_EQ(ds_rd8(LM_ED_MAX), 15);
  EXPECT_EQ(ds_rd8(LM_ED_BLANKS), 0);
  // 3 items in 5 rows: 3 rows, nothing to scroll.
  EXPECT_EQ(str(ListBoxKit::list_state()), str({0, 0, 0, 3, 0}));
  EXPECT_EQ(ListBoxKit::text(), "ITEM0");
  EXPECT_EQ(ListBoxKit::cursor(), 5);
  // The down arrow stops on the third row.
  for (int i = 0; i < 4; ++i) arrow(3);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({0, 2, 2, 3, 0}));
  EXPECT_EQ(ListBoxKit::text(), "ITEM2");
  EXPECT_EQ(lb.text_calls, (std::vector<int16_t>{0, 1, 2}));
}

TEST_F(ListBox, SelectShowsTheItemOnTheRowWhereTheListAllows) {
  struct Case {
    int count, rows, item, row;
    State want;  // top, cursor, selected, rows, largest top
  };
  const Case cases[] = {
      {20, 5, 19, 2, {15, 4, 19, 5, 15}},  // the last item: on the last row
      {20, 5, 10, 2, {8, 2, 10, 5, 15}},   // mid list: on the asked row
      {20, 5, 1, 2, {0, 1, 1, 5, 15}},     // above the asked row: top 0
      {20, 5, 12, 9, {8, 4, 12, 5, 15}},   // a row past the window: the last row
      {20, 5, 0, 0, {0, 0, 0, 5, 15}},
      {3, 5, 2, 2, {0, 2, 2, 3, 0}},
      {1, 12, 0, 4, {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    list(c.count, c.rows);
    lbox_select(static_cast<int16_t>(c.item), static_cast<int16_t>(c.row));
    EXPECT_EQ(str(ListBoxKit::list_state()), str(c.want)) << c.count << " " << c.rows << " " << c.item << " " << c.row;
    EXPECT_EQ(lbox_selected(), c.item);
  }
}

TEST_F(ListBox, SelectStopsOnAnItemOutsideTheListOrANegativeRow) {
  list(4, 5);
  EXPECT_EQ(kit::lm_stop_text([] { lbox_select(-1, 0); }), mod() + ":595");
  EXPECT_EQ(kit::lm_stop_text([] { lbox_select(4, 0); }), mod() + ":595");
  EXPECT_EQ(kit::lm_stop_text([] { lbox_select(3, -1); }), mod() + ":596");
  EXPECT_EQ(kit::lm_stop_text([] { lbox_select(3, 0); }), "(no stop)");
}

TEST_F(ListBox, APressPicksTheRowUnderThePointer) {
  struct Case {
    int d;
    int row;
  };
  // Rows are 6 pixels from the list's top edge plus 1; above it row 0,
  // below the last row the last row.
  const Case cases[] = {{6, 1}, {5, 0}, {0, 0}, {-5, 0}, {-6, 0}, {-40, 0}, {13, 2}, {29, 4}, {90, 4}};
  for (const Case& c : cases) {
    list(20, 5);
    lbox_select(10, 2);  // top 8
    rig.sounds.clear();
    press_list(c.d);
    EXPECT_EQ(ListBoxKit::list_state().cursor, c.row) << c.d;
    EXPECT_EQ(ListBoxKit::list_state().selected, 8 + c.row) << c.d;
    EXPECT_EQ(rig.sounds, (std::vector<std::string>{"play 24"})) << c.d;
  }
  // The editor follows the selection; the list's mask is set for press,
  // hold, click and redraw.
  EXPECT_EQ(ListBoxKit::text(), "ITEM12");
  EXPECT_EQ(mask_of(LB_E_LIST), LB_LIST_MASK);
}

TEST_F(ListBox, HoldingSoundsOnlyWhenTheRowChanges) {
  list(10, 5);
  press_list(6);
  rig.sounds.clear();
  press_list(8, EV_OVER | EV_HELD);  // still row 1
  EXPECT_TRUE(rig.sounds.empty());
  press_list(14, EV_OVER | EV_HELD);
  EXPECT_EQ(rig.sounds, (std::vector<std::string>{"play 25"}));
  EXPECT_EQ(ListBoxKit::list_state().cursor, 2);
  // Neither press nor hold (a redraw): nothing moves.
  press_list(26, EV_OVER | EV_REDRAW);
  EXPECT_EQ(ListBoxKit::list_state().cursor, 2);
}

TEST_F(ListBox, ArrowsMoveTheCursorThenScroll) {
  list(8, 3);
  for (int i = 0; i < 4; ++i) arrow(3);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({2, 2, 4, 3, 5}));
  EXPECT_EQ(ListBoxKit::text(), "ITEM4");
  EXPECT_EQ(mask_of(LB_E_LIST), LB_ARM_MASK);  // drawn on the next dispatch
  // Down to the end: it stops at the last item.
  for (int i = 0; i < 6; ++i) arrow(3);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({5, 2, 7, 3, 5}));
  for (int i = 0; i < 3; ++i) arrow(LB_E_UP);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({4, 0, 4, 3, 5}));
  // Held (not newly pressed) and released arrows move nothing.
  arrow(LB_E_UP, EV_OVER | EV_HELD);
  arrow(LB_E_UP, EV_OVER);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({4, 0, 4, 3, 5}));
  for (int i = 0; i < 9; ++i) arrow(LB_E_UP);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({0, 0, 0, 3, 5}));
}

// Mended: a press on a list without items made the cursor row and the
// selection -1.
TEST_F(ListBox, APressOnAnEmptyListMovesNothingAndSelectsNoItem) {
  list(0, 5);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({0, 0, 0, 0, 0}));
  EXPECT_EQ(lbox_selected(), -1);
  press_list(6);
  press_list(-20);
  arrow(3);
  arrow(LB_E_UP);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({0, 0, 0, 0, 0}));
  EXPECT_EQ(lbox_selected(), -1);
  EXPECT_TRUE(lb.text_calls.empty());
  EXPECT_EQ(ListBoxKit::text(), "");
}

TEST_F(ListBox, TheListDrawsItsRowsWithTheCursorBar) {
  kit::ShellLook look{rig.lm()};
  kit::dialog_page_reset();
  lb.items({"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"});
  lbox_setup(0, 0, 6, 4, lb.row_text(), 0);
  lbox_select(3, 1);  // top 2, cursor row 1
  ShellModel m(kit::dialog_back_page());
  ListBoxKit::load(LB_E_LIST, EV_OVER | EV_REDRAW);
  lbox_draw();
  const ShellRect r = ListBoxKit::abs(ListBoxKit::LIST);
  m.inset_box(r);
  const kit::FontSpec& f = look.font(0x421E);
  const char* shown[] = {"CHARLIE", "DELTA", "ECHO", "FOXTROT"};
  for (int i = 0; i < 4; ++i) {
    const int y = r.y + 4 + 6 * i;
    if (i == 1) {
      m.fill(190, r.x + 2, y - 1, r.w - 3, 7);
      m.outline(185, r.x + 2, y - 1, r.w - 3, 7);
    }
    m.text(f, shown[i], r.x + 5, y, i == 1 ? 205 : 204);
  }
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  // With a row-draw routine that routine draws each row instead.
  lbox_setup(0, 0, 6, 4, lb.row_text(), lb.row_draw());
  lbox_select(3, 1);
  lb.text_calls.clear();
  ListBoxKit::load(LB_E_LIST, EV_OVER | EV_REDRAW);
  lbox_draw();
  EXPECT_EQ(lb.draw_calls, (std::vector<std::pair<int16_t, int16_t>>{
                               {2, r.y + 4}, {3, r.y + 10}, {4, r.y + 16}, {5, r.y + 22}}));
  EXPECT_TRUE(lb.text_calls.empty());
}

TEST_F(ListBox, TheTitleIsTheEntrysLabelEngraved) {
  kit::ShellLook look{rig.lm()};
  const ShellRect r = ListBoxKit::abs(ListBoxKit::TITLE);
  const uint16_t label = rig.str("PICK ONE");
  lbox_setup(0, static_cast<int16_t>(label), 0, 5, 0, 0);
  kit::dialog_page_reset();
  ShellModel m(kit::dialog_back_page());
  ListBoxKit::load(LB_E_TITLE, EV_OUT | EV_REDRAW);
  lbox_draw_title();
  m.engrave(look.font(0x421E), "PICK ONE", 199, 177, 192, r.x, r.y, true);  // text flags 3: bold
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  // Label 0: nothing drawn.
  lbox_setup(0, 0, 0, 5, 0, 0);
  kit::dialog_page_reset();
  const ShellModel untouched(kit::dialog_back_page());
  ListBoxKit::load(LB_E_TITLE, EV_OUT | EV_REDRAW);
  lbox_draw_title();
  EXPECT_EQ(untouched.diff(kit::dialog_back_page()), "");
}

// ---- The line editor ---------------------------------------------------------------

struct Editor : ListBox {
  // The editor on `text` with the maximum, blanks flag, mode and cursor;
  // the field drawn (refresh off, mask 40h) so that a change shows.
  void start(const std::string& text, int max, bool blanks, bool insert, int cursor) {
    edit_setup(rig.str(text), static_cast<int8_t>(max), blanks ? 1 : 0);
    ds_wr8(LM_ED_INSERT, insert ? 1 : 0);
    ds_wr8(LM_ED_CURSOR, static_cast<uint8_t>(cursor));
    settle();
  }
  static void settle() {
    ds_wr8(LM_ED_REFRESH, 0);
    far_wr8(far_add(hs_entry(LM_LB_TABLE, LB_E_EDIT), HS_MASK), ED_REDRAW_MASK);
  }
  static bool redrawn() {
    const bool refresh = ds_rd8(LM_ED_REFRESH) != 0;
    const uint8_t mask = far_rd8(far_add(hs_entry(LM_LB_TABLE, LB_E_EDIT), HS_MASK));
    EXPECT_EQ(mask, refresh ? LB_ARM_MASK : ED_REDRAW_MASK);
    return refresh;
  }
  static void poll_key(uint8_t scan, uint8_t ch) {
    ListBoxKit::key(scan, ch);
    edit_poll();
  }
};

TEST_F(Editor, Keys) {
  struct Case {
    const char* name;
    const char* text;
    int max;
    bool blanks, insert;
    int cursor;
    uint8_t scan, ch;
    const char* want;
    int want_cursor;
    bool redraw;
  };
  const Case cases[] = {
      {"insert in the middle", "ABC", 10, false, true, 1, 0x2D, 'X', "AXBC", 2, true},
      {"insert at the end", "ABC", 10, false, true, 3, 0x2D, 'X', "ABCX", 4, true},
      {"insert into a full line", "ABCDE", 5, false, true, 2, 0x2D, 'X', "ABCDE", 2, false},
      {"overwrite in the middle", "ABC", 10, false, false, 1, 0x2D, 'X', "AXC", 2, true},
      {"overwrite at the end", "ABC", 10, false, false, 3, 0x2D, 'X', "ABCX", 4, true},
      {"overwrite in a full line", "ABCDE", 5, false, false, 3, 0x2D, 'X', "ABCXE", 4, true},
      {"overwrite at the maximum", "ABCDE", 5, false, false, 5, 0x2D, 'X', "ABCDE", 5, false},
      {"maximum 0", "", 0, false, true, 0, 0x2D, 'X', "", 0, false},
      {"backspace", "ABC", 10, false, true, 2, 14, 8, "AC", 1, true},
      {"backspace at 0", "ABC", 10, false, true, 0, 14, 8, "ABC", 0, false},
      {"delete", "ABC", 10, false, true, 1, 83, 0, "AC", 1, true},
      {"delete at the end", "ABC", 10, false, true, 3, 83, 0, "ABC", 3, false},
      {"home", "ABC", 10, false, true, 2, 71, 0, "ABC", 0, true},
      {"home at 0", "ABC", 10, false, true, 0, 71, 0, "ABC", 0, false},
      {"end", "ABC", 10, false, true, 1, 79, 0, "ABC", 3, true},
      {"left", "ABC", 10, false, true, 2, 75, 0, "ABC", 1, true},
      {"left at 0", "ABC", 10, false, true, 0, 75, 0, "ABC", 0, false},
      {"right", "ABC", 10, false, true, 1, 77, 0, "ABC", 2, true},
      {"right at the end", "ABC", 10, false, true, 3, 77, 0, "ABC", 3, false},
      {"insert key", "ABC", 10, false, true, 1, 82, 0, "ABC", 1, false},
      {"digit", "AB", 10, false, true, 2, 0x08, '7', "AB7", 3, true},
      {"lower case", "AB", 10, false, true, 2, 0x1E, 'a', "ABa", 3, true},
      {"underscore", "AB", 10, false, true, 2, 0x0C, '_', "AB_", 3, true},
      {"blank refused", "AB", 10, false, true, 2, 0x39, ' ', "AB", 2, false},
      {"blank allowed", "AB", 10, true, true, 1, 0x39, ' ', "A B", 2, true},
      {"punctuation", "AB", 10, true, true, 2, 0x0C, '-', "AB", 2, false},
      {"high character", "AB", 10, true, true, 2, 0x1E, 0xE9, "AB", 2, false},
      {"dropped key's character", "AB", 10, true, true, 2, 0x3B, 'q', "AB", 2, false},
      {"no key", "AB", 10, true, true, 2, 0, 0, "AB", 2, false},
  };
  for (const Case& c : cases) {
    start(c.text, c.max, c.blanks, c.insert, c.cursor);
    poll_key(c.scan, c.ch);
    EXPECT_EQ(ListBoxKit::text(), c.want) << c.name;
    EXPECT_EQ(ListBoxKit::length(), static_cast<int>(std::string(c.want).size())) << c.name;
    EXPECT_EQ(ListBoxKit::cursor(), c.want_cursor) << c.name;
    EXPECT_EQ(redrawn(), c.redraw) << c.name;
  }
  // A dropped key's character is cleared for the rest of the frame.
  start("AB", 10, true, true, 2);
  poll_key(0x3B, 'q');
  EXPECT_EQ(ds_rd8(LM_KEY_CHAR), 0);
}

TEST_F(Editor, InsertModePersistsAcrossSetups) {
  start("AB", 10, false, true, 2);
  poll_key(ED_KEY_INSERT, 0);
  EXPECT_EQ(ds_rd8(LM_ED_INSERT), 0);
  edit_setup(rig.str("CD"), 10, 0);
  list(3, 5);
  EXPECT_EQ(ds_rd8(LM_ED_INSERT), 0);
  ds_wr8(LM_ED_CURSOR, 0);
  poll_key(0x2D, 'X');
  EXPECT_EQ(ListBoxKit::text(), "XTEM0");
}

TEST_F(Editor, SetTakesOnlyATextThatFits) {
  edit_setup(rig.str("ABCDE"), 5, 0);
  EXPECT_EQ(ListBoxKit::text(), "ABCDE");
  EXPECT_EQ(ListBoxKit::cursor(), 5);
  settle();
  edit_set(rig.str("ABCDEF"));
  EXPECT_EQ(ListBoxKit::text(), "ABCDE");
  EXPECT_FALSE(redrawn());
  edit_set(rig.str("XY"));
  EXPECT_EQ(ListBoxKit::text(), "XY");
  EXPECT_EQ(ListBoxKit::cursor(), 2);
  EXPECT_TRUE(redrawn());
  EXPECT_EQ(edit_text(), LM_ED_TEXT);
  // A full line of 20 and the limit's assertion.
  edit_setup(rig.str("ABCDEFGHIJKLMNOPQRST"), 20, 0);
  EXPECT_EQ(ListBoxKit::text(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(kit::lm_stop_text([] { edit_setup(0, 21, 0); }), mod() + ":573");
}

// Mended: a setup kept a previous text longer than its new maximum, and
// the next poll stopped on line 310.
TEST_F(Editor, ASetupEmptiesAPreviousTextLongerThanTheNewMaximum) {
  const std::vector<std::string> long_items = {"ABCDEFGHIJKLMNOPQ"};
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* want;
  };
  const uint16_t fits = rig.str("ABC"), too_long = rig.str("ABCDEFGHIJKL");
  const Case cases[] = {
      {"no text", [] { edit_setup(0, 10, 0); }, ""},
      {"a refused text", [too_long] { edit_setup(too_long, 10, 0); }, ""},
      {"a text that fits", [fits] { edit_setup(fits, 10, 0); }, "ABC"},
      {"a list whose row text is too long",
       [this, long_items] {
         lb.items(long_items);
         lbox_setup(0, 0, 1, 5, lb.row_text(), 0);
       },
       ""},
      {"a list without a row text", [] { lbox_setup(0, 0, 4, 5, 0, 0); }, ""},
  };
  for (const Case& c : cases) {
    edit_setup(rig.str("ABCDEFGHIJKLMNOPQRS"), 20, 0);
    c.setup();
    EXPECT_EQ(ListBoxKit::text(), c.want) << c.name;
    EXPECT_EQ(kit::lm_stop_text([] { poll_key(0x2D, 'X'); }), "(no stop)") << c.name;
    EXPECT_EQ(ListBoxKit::text(), std::string(c.want) + "X") << c.name;
  }
  // A shorter previous text stays.
  edit_setup(rig.str("ABCD"), 20, 0);
  edit_setup(0, 10, 0);
  EXPECT_EQ(ListBoxKit::text(), "ABCD");
}

TEST_F(Editor, PollStopsOnBrokenCells) {
  struct Case {
    int cursor, length, max;
    uint16_t line;
  };
  const Case cases[] = {{4, 3, 10, LB_LINE_CURSOR}, {3, 12, 10, LB_LINE_LENGTH}, {3, 3, 21, LB_LINE_MAX}};
  for (const Case& c : cases) {
    edit_setup(0, 10, 0);
    ds_wr8(LM_ED_CURSOR, static_cast<uint8_t>(c.cursor));
    ds_wr8(LM_ED_LENGTH, static_cast<uint8_t>(c.length));
    ds_wr8(LM_ED_MAX, static_cast<uint8_t>(c.max));
    EXPECT_EQ(kit::lm_stop_text([] { edit_poll(); }), mod() + ":" + std::to_string(c.line));
  }
}

TEST_F(Editor, TheCursorBlinksEvery59Ticks) {
  const uint16_t ticks = 0x1CC8;  // the shell's tick counter
  ds_wr32(ticks, 1000);
  start("AB", 10, false, true, 2);
  const uint8_t phase = ds_rd8(LM_ED_BLINK);
  struct Step {
    uint32_t at;
    bool toggled;
  };
  const Step steps[] = {{1059, false}, {1060, true}, {1119, false}, {1120, true}, {1500, true}, {1501, false}};
  uint8_t want = phase;
  for (const Step& s : steps) {
    ds_wr32(ticks, s.at);
    settle();
    poll_key(0, 0);
    if (s.toggled) want = want != 0 ? 0 : 1;
    EXPECT_EQ(ds_rd8(LM_ED_BLINK), want) << s.at;
    EXPECT_EQ(redrawn(), s.toggled) << s.at;
  }
}

TEST_F(Editor, TheFieldShowsTheTextAndTheUnderlineUnderTheCursor) {
  kit::ShellLook look{rig.lm()};
  const kit::FontSpec& f = look.font(0x421E);
  const ShellRect r = ListBoxKit::abs(ListBoxKit::EDIT);
  const std::string text = "QUEBEC";
  auto width = [&f](const std::string& s) { return kit::model_text_width(f, s); };
  struct Case {
    int cursor;
    bool blink;
  };
  for (const Case c : {Case{2, true}, Case{0, false}, Case{6, true}}) {
    kit::dialog_page_reset();
    start(text, 10, false, true, c.cursor);
    ds_wr8(LM_ED_BLINK, c.blink ? 1 : 0);
    ds_wr8(LM_ED_REFRESH, 1);
    ShellModel m(kit::dialog_back_page());
    ListBoxKit::load(LB_E_EDIT, EV_OVER);
    lbox_edit_draw();
    m.inset_box(r);
    m.text(f, text, r.x + 5, r.y + 3, 204);
    const int cx = r.x + width(text.substr(0, static_cast<size_t>(c.cursor))) + 5;
    const std::string under = c.cursor < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(c.cursor), 1) : " ";
    m.line(c.blink ? 204 : 0, cx, r.y + 8, cx + width(under) - 1, r.y + 8);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "") << c.cursor;
    // Drawn again in full on the next frame: refresh stays set, the field
    // waits for a redraw or for edit_poll to arm it.
    EXPECT_EQ(ds_rd8(LM_ED_REFRESH), 1);
    EXPECT_EQ(far_rd8(far_add(hs_entry(LM_LB_TABLE, LB_E_EDIT), HS_MASK)), ED_REDRAW_MASK);
  }
  // Without refresh and redraw only the underline is drawn.
  kit::dialog_page_reset();
  start(text, 10, false, true, 1);
  ds_wr8(LM_ED_BLINK, 1);
  ShellModel m(kit::dialog_back_page());
  ListBoxKit::load(LB_E_EDIT, EV_OVER);
  lbox_edit_draw();
  const int cx = r.x + width("Q") + 5;
  m.line(204, cx, r.y + 8, cx + width("U") - 1, r.y + 8);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

// ---- The list-box dialog ---------------------------------------------------------------

struct ListBoxDialog : ListBox {
  kit::ShellLook look{rig.lm()};
  static kit::ShellSample at(ShellRect r, int buttons = 0) {
    const ShellRect a = ListBoxKit::abs(r);
    return kit::mouse_at(a.x + a.w / 2, a.y + a.h / 2, buttons);
  }
  static std::vector<kit::ShellSample> click(ShellRect r) { return {at(r), at(r, 1), at(r, 1), at(r)}; }
};

TEST_F(ListBoxDialog, ArrowsTypingAndAcceptThroughTheScreenLoop) {
  list(8, 3);
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (int i = 0; i < 4; ++i)
    for (const kit::ShellSample& c : click(ListBoxKit::DOWN)) s.push_back(c);
  s.push_back(kit::key_tap(uint16_t{0x0E}));  // backspace
  s.push_back(kit::key_tap(uint16_t{0x2D}));  // x
  s.push_back(kit::idle());
  for (const kit::ShellSample& c : click(ListBoxKit::ACCEPT)) s.push_back(c);
  rig.script(s);
  EXPECT_EQ(lbox_run(), 1);
  EXPECT_EQ(lbox_selected(), 4);
  EXPECT_EQ(str(ListBoxKit::list_state()), str({2, 2, 4, 3, 5}));
  EXPECT_EQ(ListBoxKit::text(), "ITEMx");
}

TEST_F(ListBoxDialog, CancelAndEscEndTheRunWithResult2) {
  list(8, 3);
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const kit::ShellSample& c : click(ListBoxKit::CANCEL)) s.push_back(c);
  rig.script(s);
  EXPECT_EQ(lbox_run(), 2);
  rig.script({kit::idle(), kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(lbox_run(), 2);
  EXPECT_EQ(lbox_selected(), 0);
}

}  // namespace

}  // namespace test_shell_listbox
