// The choice, pick and text-entry dialogs on the shell rig with the kit's
// tables: the choice dialog's layout around its texts, its answers
// (option, cancel, Esc, the choice byte), its limits and its option copies
// freed; the pick dialog's selection row, arrows and answers, the
// empty-list guard of its OK, the resize pair and the ace and aircraft
// variants over the mini campaign; the text entry's layout, typed and
// cancelled answers, blanks and the default text; the kit's opener screen
// end to end; the pictures of the three dialogs against the model and
// their goldens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_choose.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/listbox.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/screen.h"

namespace test_shell_choose {

namespace {

using Samples = std::vector<kit::ShellSample>;

Samples operator+(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int16_t s16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int16_t entry_field(far_ptr table, int i, uint16_t field) {
  return static_cast<int16_t>(far_rd16(far_add(hs_entry(table, static_cast<int16_t>(i)), field)));
}

std::vector<uint8_t> back_page() { return kit::page_pixels(drv_rd16(DRV_PAGE_BACK)); }
std::vector<uint8_t> front_page() { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }

// The model's picture and the golden file agree with the page; the golden
// is written again only from a page that agrees with the model
// (VRNH_WRITE_GOLDEN=1).
void expect_picture(const kit::ShellModel& model, const std::vector<uint8_t>& page, const std::string& name) {
  const std::string off_model = model.diff(page);
  EXPECT_EQ(off_model, "") << name;
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/" + name + ".png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(page);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, name), "");
}

struct Choose : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit ck{rig, menu.look};

  // The menu's screen with the opener drawn over it (its palette set).
  Choose() {
    rig.script({});
    screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);
    ck.show_opener();
    menu_nav_on();
  }
  // The option texts of ids first.. of the kit's string table.
  static std::vector<std::string> options(int first, int n) {
    std::vector<std::string> o;
    for (int i = 0; i < n; ++i) o.push_back("O" + std::to_string(first + i));
    return o;
  }
  // A choice dialog of n options from id first, opened from the opener's
  // first button, with the samples scripted.
  void choose(int16_t n, int16_t initial, int16_t first, const Samples& s) {
    ck.load_opener(1, n);
    rig.script(Samples{kit::idle()} + s);
    lm_strings_load_24e3(make_name(LM_MM_OTHER_BASE, 0, LM_MM_OTHER_EXT));
    const size_t used = used_blocks();
    choose_run(ck.pick_routine(), initial, first);
    heap_kept = used_blocks() == used && kit::heap_check().empty();
    strings_free();
  }
  // The near heap's blocks in use (the option copies are freed again).
  static size_t used_blocks() {
    size_t n = 0;
    for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
    return n;
  }
  bool heap_kept = false;
  Samples click_option(int n, int i) {
    return kit::ChooseKit::click(kit::ChooseKit::choice_row(n, ck.choice_width(options(90, n)), i));
  }
};

// ---- Choice dialog -----------------------------------------------------------------------

TEST(ChooseModule, TheDialogsJoinTheOnceOnlySetUp) {
  const shell_once_inits o = shell_once_inits_get();
  EXPECT_EQ(o.choose_init, &choose_init);
  EXPECT_EQ(o.entry_init, &entry_init);
  EXPECT_EQ(o.pick_init, &pick_init);
}

TEST_F(Choose, StartUpMeasuresTheRowAndTheFrameWithoutOptions) {
  EXPECT_EQ(s16(LM_CH_ROW_H), kit::ChooseKit::CH_ROW_STEP);
  EXPECT_EQ(s16(LM_CH_BASE_H), kit::ChooseKit::CH_BASE_H);
}

TEST_F(Choose, TheFrameIsSizedToTheWidestTextAndTheRowsCentred) {
  // 0 options: the title and the cancel row only, the frame DS:602Ah high;
  // 10 fit. The layout is read while the dialog runs.
  for (int16_t n : {int16_t{0}, int16_t{3}, int16_t{10}}) {
    const int m = ck.choice_width(options(90, n));
    int16_t count = -1;
    std::vector<kit::ShellRect> rects;
    rig.before_sample = [&](size_t i) {
      if (i != 1) return;
      count = s16(LM_HS_COUNT);
      for (int e = 0; e < CH_ENTRIES; ++e) {
        const int x0 = entry_field(LM_CH_TABLE, 0, HS_X), y0 = entry_field(LM_CH_TABLE, 0, HS_Y);
        const int dx = e == 0 ? 0 : x0, dy = e == 0 ? 0 : y0;
        rects.push_back({dx + entry_field(LM_CH_TABLE, e, HS_X), dy + entry_field(LM_CH_TABLE, e, HS_Y),
                         entry_field(LM_CH_TABLE, e, HS_W), entry_field(LM_CH_TABLE, e, HS_H)});
      }
    };
    choose(n, 0, 90, {kit::key_tap(kit::SC_ESC)});
    EXPECT_EQ(count, n + 3) << n;
    ASSERT_EQ(rects.size(), size_t{CH_ENTRIES});
    const kit::ShellRect f = kit::ChooseKit::choice_frame(n, m);
    EXPECT_EQ(rects[0].x, f.x) << n;
    EXPECT_EQ(rects[0].w, m + 60) << n;
    EXPECT_EQ(rects[0].h, s16(LM_CH_BASE_H) + n * s16(LM_CH_ROW_H)) << n;
    for (int i = 0; i <= n; ++i) {
      const kit::ShellRect r = kit::ChooseKit::choice_row(n, m, i);
      EXPECT_EQ(rects[static_cast<size_t>(2 + i)].x, r.x) << n << " row " << i;
      EXPECT_EQ(rects[static_cast<size_t>(2 + i)].w, m + 30) << n << " row " << i;
    }
    EXPECT_EQ(far_rd16(far_add(hs_entry(LM_CH_TABLE, static_cast<int16_t>(n + 2)), HS_LABEL)), LM_CH_CANCEL_TEXT);
    EXPECT_EQ(far_rd16(far_add(hs_entry(LM_CH_TABLE, 0), HS_LABEL)), LM_CH_FRAME_TEXT);
    EXPECT_TRUE(ck.picked.empty());
    EXPECT_TRUE(heap_kept) << n;
  }
}

TEST_F(Choose, ANegativeOptionCountShowsTheCancelRowOnly) {
  // The word +16 of a screen's button is its data: a negative count writes
  // nothing before the table (the module's text lies there).
  const std::string module = kit::lm_module_text(0x4EB0);
  int16_t count = -1, height = -1;
  rig.before_sample = [&](size_t i) {
    if (i != 1) return;
    count = s16(LM_HS_COUNT);
    height = entry_field(LM_CH_TABLE, 0, HS_H);
  };
  choose(-3, 0, 90, {kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(count, 3);
  EXPECT_EQ(height, s16(LM_CH_BASE_H));
  EXPECT_EQ(kit::far_cstr(LM_MOD_CHOOSE), module);
  EXPECT_EQ(far_rd16(far_add(hs_entry(LM_CH_TABLE, CH_TITLE), HS_LABEL)), 0);
  EXPECT_TRUE(ck.picked.empty());
  EXPECT_TRUE(heap_kept);
}

TEST_F(Choose, ElevenOptionsStopTheShell) {
  ck.load_opener(1, 11);
  const kit::LmStop s = kit::lm_stop([] { choose_run(0, 0, 0); });
  EXPECT_TRUE(s.asserted);
  EXPECT_EQ(s.module, kit::lm_module_text(0x4EB0));
  EXPECT_EQ(s.line, 290);
}

TEST_F(Choose, AnOptionCallsThePickRoutineCancelAndEscDoNot) {
  struct Case {
    const char* name;
    Samples input;
    std::vector<int16_t> want;
  };
  const std::vector<Case> cases = {
      {"option 0", click_option(4, 0), {0}},
      {"option 3", click_option(4, 3), {3}},
      {"cancel", click_option(4, 4), {}},
      {"Esc", {kit::key_tap(kit::SC_ESC)}, {}},
      // Down from the initial option 1 and Enter: option 2.
      {"keys", {kit::key_tap(kit::SC_DOWN), kit::key_down(kit::SC_ENTER), kit::key_up(kit::SC_ENTER)}, {2}},
  };
  for (const Case& c : cases) {
    ck.picked.clear();
    choose(4, 1, 90, c.input);
    EXPECT_EQ(ck.picked, c.want) << c.name;
    // Closed: the opener's table is back with the focus on its button.
    EXPECT_EQ(ds_rd32(LM_HS_TABLE), ck.opener_table()) << c.name;
    EXPECT_EQ(s16(LM_HS_FOCUS), 1) << c.name;
  }
}

TEST_F(Choose, ASetChoiceByteIsPassedInsteadOfTheOption) {
  // A callback that sets the byte (as the flight roster's special choice
  // does) before the click: the routine gets it as a signed byte.
  const Samples click = click_option(2, 1);
  rig.before_sample = [&](size_t i) {
    if (i == click.size()) ds_wr8(LM_CH_BYTE, 0xFE);
  };
  choose(2, 0, 90, click);
  EXPECT_EQ(ck.picked, std::vector<int16_t>{-2});

  // choose_on_ok alone: the byte FFh means the option; no routine, no call.
  struct Case {
    far_ptr pick;
    uint8_t byte;
    int16_t option;
    std::vector<int16_t> want;
  };
  const Case cases[] = {{ck.pick_routine(), 0xFF, 7, {7}},
                        {ck.pick_routine(), 0x05, 7, {5}},
                        {ck.pick_routine(), 0x80, 7, {-128}},
                        {0, 0xFF, 7, {}}};
  for (const Case& c : cases) {
    ck.picked.clear();
    ds_wr32(LM_CH_PICK, c.pick);
    ds_wr8(LM_CH_BYTE, c.byte);
    ds_wr16(LM_CH_OPTION, static_cast<uint16_t>(c.option));
    choose_on_ok();
    EXPECT_EQ(ck.picked, c.want) << int{c.byte};
  }
}

TEST_F(Choose, TheChoiceDialogIsTheModelsPicture) {
  const std::vector<uint8_t> under = back_page();
  std::vector<uint8_t> shown;
  rig.before_sample = [&shown](size_t i) {
    if (i == 1) shown = front_page();
  };
  // The pointer rests off the dialog.
  choose(3, 0, 90, {kit::mouse_at(2, 2), kit::key_tap(kit::SC_ESC)});
  ASSERT_FALSE(shown.empty());
  expect_picture(ck.choice_model(under, options(90, 3)), shown, "choose_dialog");
}

// ---- Pick dialog ------------------------------------------------------------------------------

struct Pick : Choose {
  // A pick dialog over the kit's rows with the samples scripted.
  void pick(int16_t count, int16_t selected, const Samples& s) {
    rig.script(Samples{kit::idle()} + s);
    pick_run(0, count, selected, ck.row_routine(), ck.accept_routine());
  }
  static Samples click(kit::ShellRect rel) { return kit::ChooseKit::click(kit::ChooseKit::pick_rect(rel)); }
  // A click on visible row k of the list.
  static Samples click_row(int k) {
    const kit::ShellRect l = kit::ChooseKit::pick_rect(kit::ChooseKit::PK_LIST);
    return kit::ChooseKit::click({l.x, l.y + 1 + 6 * k, l.w, 6});
  }
  static Samples enter() { return {kit::key_down(kit::SC_ENTER), kit::key_up(kit::SC_ENTER)}; }
};

TEST_F(Pick, TheSelectionStandsOnTheThirdRowWhereTheListAllowsAndOkAcceptsIt) {
  struct Case {
    int16_t count, selected, top, cursor;
  };
  const Case cases[] = {{20, 10, 8, 2}, {20, 1, 0, 1}, {20, 0, 0, 0}, {20, 19, 15, 4}, {3, 2, 0, 2}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    ck.accepted.clear();
    int16_t top = -1, cursor = -1, rows = -1;
    rig.before_sample = [&](size_t i) {
      if (i != 1) return;
      top = s16(LM_LB_TOP);
      cursor = s16(LM_LB_CURSOR);
      rows = s16(LM_LB_ROWS);
    };
    pick(c.count, c.selected, enter());
    EXPECT_EQ(top, c.top) << c.count << " " << c.selected;
    EXPECT_EQ(cursor, c.cursor) << c.count << " " << c.selected;
    EXPECT_EQ(rows, std::min<int16_t>(c.count, PK_ROWS));
    EXPECT_EQ(ck.accepted, std::vector<int16_t>{c.selected}) << c.count << " " << c.selected;
    EXPECT_EQ(ds_rd32(LM_HS_TABLE), ck.opener_table());
  }
}

TEST_F(Pick, ArrowsAndRowsMoveTheSelectionCancelAndEscAcceptNothing) {
  using K = kit::ChooseKit;
  struct Case {
    const char* name;
    Samples input;
    std::vector<int16_t> want;
  };
  const std::vector<Case> cases = {
      {"down twice", click(K::PK_DOWN) + click(K::PK_DOWN) + click(K::PK_OK), {12}},
      {"up three times", click(K::PK_UP) + click(K::PK_UP) + click(K::PK_UP) + click(K::PK_OK), {7}},
      {"row 4", click_row(4) + click(K::PK_OK), {12}},
      {"row 0 then down past the window", click_row(0) + click(K::PK_DOWN) + click(K::PK_OK), {9}},
      {"cancel", click(K::PK_DOWN) + click(K::PK_CANCEL), {}},
      {"Esc", {kit::key_tap(kit::SC_ESC)}, {}},
  };
  for (const Case& c : cases) {
    ck.accepted.clear();
    pick(20, 10, c.input);
    EXPECT_EQ(ck.accepted, c.want) << c.name;
  }
}

TEST_F(Pick, OkHandsOnOnlyAnItemOfTheList) {
  // With no items (or a selection outside the list) the accept routine is
  // not called: later screens would use -1 as an index.
  struct Case {
    int16_t count, selected;
    bool routine;
    std::vector<int16_t> want;
  };
  const Case cases[] = {{0, -1, true, {}}, {0, 0, true, {}},   {3, -1, true, {}},
                        {3, 3, true, {}},  {3, 2, true, {2}},  {3, 0, false, {}}};
  for (const Case& c : cases) {
    ck.accepted.clear();
    ds_wr16(LM_LB_COUNT, static_cast<uint16_t>(c.count));
    ds_wr16(LM_LB_SELECTED, static_cast<uint16_t>(c.selected));
    ds_wr32(LM_PK_ACCEPT, c.routine ? ck.accept_routine() : 0);
    pick_on_ok();
    EXPECT_EQ(ck.accepted, c.want) << c.count << " " << c.selected;
  }
  // A list emptied under the dialog (a press on a list without rows): OK
  // still calls nothing.
  const Samples ok = click(kit::ChooseKit::PK_OK);
  rig.before_sample = [](size_t i) {
    if (i != 1) return;
    ds_wr16(LM_LB_COUNT, 0);
    ds_wr16(LM_LB_SELECTED, 0xFFFF);
  };
  ck.accepted.clear();
  pick(5, 0, ok);
  EXPECT_TRUE(ck.accepted.empty());
}

TEST_F(Pick, PickListStopsWithoutItems) {
  rig.script({kit::idle(), kit::key_down(kit::SC_ENTER), kit::key_up(kit::SC_ENTER)});
  pick_list(0, 2, 1, ck.row_routine(), ck.accept_routine());
  EXPECT_EQ(ck.accepted, std::vector<int16_t>{1});
  for (int8_t count : {int8_t{0}, int8_t{-1}, int8_t{-128}}) {
    const kit::LmStop s =
        kit::lm_stop([&] { pick_list(0, count, 0, ck.row_routine(), ck.accept_routine()); });
    EXPECT_TRUE(s.asserted) << int{count};
    EXPECT_EQ(s.module, kit::lm_module_text(0x4EC3)) << int{count};
    EXPECT_EQ(s.line, 137) << int{count};
  }
}

TEST_F(Pick, ResizeWidensAroundTheCentreAndUnresizeUndoesIt) {
  const auto table_bytes = [] {
    std::vector<uint8_t> b;
    for (uint32_t k = 0; k < PK_ENTRIES * HS_BYTES; ++k) b.push_back(far_rd8(far_add(LM_PK_TABLE, k)));
    return b;
  };
  const std::vector<uint8_t> before = table_bytes();
  const kit::ShellRect f = kit::ChooseKit::PK_FRAME;
  for (int16_t w : {int16_t{150}, int16_t{100}}) {
    const int d = w - kit::ChooseKit::PK_LIST.w;
    pick_resize(w);
    EXPECT_EQ(s16(LM_PK_RESIZE), d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, 0, HS_W), f.w + d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, 0, HS_X), 160 - ((f.w + d) >> 1));
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_LIST, HS_W), w);
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_UP_ARROW, HS_X), kit::ChooseKit::PK_UP.x + d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_CONTROLS_FIRST, HS_X), kit::ChooseKit::PK_DOWN.x + d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_CONTROLS_LAST, HS_X), kit::ChooseKit::PK_BAR.x + d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_OK, HS_X), kit::ChooseKit::PK_OK.x + d);
    EXPECT_EQ(entry_field(LM_PK_TABLE, PK_CANCEL, HS_X), kit::ChooseKit::PK_CANCEL.x);
    pick_unresize();
    EXPECT_EQ(table_bytes(), before) << w;
  }
}

TEST_F(Pick, TheVariantsListAcesAndAircraftThroughTheirRegisteredRowRoutines) {
  // The kit's mini campaign: its aces and aircraft types.
  kit::MiniCampaign mc;
  kit::add_aces(mc);
  kit::add_aircraft(mc);
  mc.install(rig.lm());
  ace_open();
  air_open();
  const Samples down_ok = click(kit::ChooseKit::PK_DOWN) + click(kit::ChooseKit::PK_OK);

  // The aces of a side (no fixed rows), item 0 selected: down and OK give
  // item 1; the selected row's text (the ace list's) went into the editor
  // on the way.
  acelist_build(1, 0, 0, 0);
  std::string seen;
  rig.before_sample = [&seen](size_t i) {
    if (i == 1) seen = kit::ListBoxKit::text();
  };
  rig.script(Samples{kit::idle()} + down_ok);
  pick_list2(0, ck.accept_routine(), acelist_enabled_count());
  EXPECT_EQ(ck.accepted, std::vector<int16_t>{1});
  EXPECT_EQ(seen, kit::far_cstr(acelist_row_name(0)));
  EXPECT_EQ(kit::ListBoxKit::text(), kit::far_cstr(acelist_row_name(1)));
  EXPECT_NE(seen, kit::ListBoxKit::text());

  // Aircraft list 2 (every type) in the plural, from item 1: item 2.
  acl_build(kit::LMC_SERVICE_A, 0xFE, 2, 0);
  ASSERT_GE(acl_count(), 3);
  ck.accepted.clear();
  rig.script(Samples{kit::idle()} + down_ok);
  pick_aircraft(0, ck.accept_routine(), acl_count(), 2, 1, 1);
  EXPECT_EQ(ck.accepted, std::vector<int16_t>{2});
  EXPECT_EQ(ds_rd8(LM_ACL_CURRENT), 2);
  EXPECT_EQ(ds_rd8(LM_ACL_PLURAL), 1);
  EXPECT_EQ(kit::ListBoxKit::text(), kit::far_cstr(acl_name(2)));
  EXPECT_FALSE(kit::ListBoxKit::text().empty());
}

TEST_F(Pick, ThePickDialogIsTheModelsPicture) {
  const std::vector<uint8_t> under = back_page();
  std::vector<uint8_t> shown;
  rig.before_sample = [&shown](size_t i) {
    if (i == 1) shown = front_page();
  };
  ck.args.pick_title = "PICK ONE";
  const uint16_t title = ck.str_for_title();
  rig.script({kit::idle(), kit::mouse_at(2, 2), kit::key_tap(kit::SC_ESC)});
  pick_run(title, 20, 10, ck.row_routine(), ck.accept_routine());
  ASSERT_FALSE(shown.empty());
  expect_picture(ck.pick_model(under, "PICK ONE"), shown, "pick_dialog");
}

// ---- Text entry -----------------------------------------------------------------------------

struct Entry : Choose {
  int16_t entry(const std::string& start, int16_t max, uint8_t default_if_empty, const Samples& s,
                int16_t prompt = 0) {
    ck.set_buffer(start);
    rig.script(Samples{kit::idle()} + s);
    return text_entry(prompt, ck.args.buffer, max, default_if_empty);
  }
  static Samples enter() { return {kit::key_down(kit::SC_ENTER), kit::key_up(kit::SC_ENTER)}; }
};

TEST_F(Entry, ATypedNameIsAcceptedWithSpaceTypingABlank) {
  uint8_t space_off = 0;
  rig.before_sample = [&space_off](size_t i) {
    if (i == 1) space_off = ds_rd8(LM_SPACE_OFF);
  };
  const far_ptr screen_strings = ds_rd32(LM_SCD_CURRENT);
  EXPECT_EQ(entry("", 15, 0, kit::ChooseKit::type("ACE 7") + kit::ChooseKit::click(ck.entry_ok(ck.prompts[0]))),
            1);
  EXPECT_EQ(ck.buffer_text(), "ACE 7");
  EXPECT_EQ(space_off, 1);
  EXPECT_EQ(ds_rd8(LM_SPACE_OFF), 0);
  // The screen's strings are back, the dialog's flag cleared; the opener's
  // hotspots are back.
  EXPECT_EQ(ds_rd32(LM_SCD_CURRENT), screen_strings);
  EXPECT_EQ(ds_rd8(LM_DLG_OWN_SCD), 0);
}

TEST_F(Entry, AnswersLoseTrailingBlanksAndAnEmptyOneTakesTheDefault) {
  const std::string def = ck.default_text;
  struct Case {
    const char* name;
    std::string start;
    int16_t max;
    uint8_t def;
    Samples input;
    std::string want;
    int16_t result;
  };
  const Samples esc = {kit::key_tap(kit::SC_ESC)};
  const std::vector<Case> cases = {
      {"cancel strips", "AB  ", 15, 0, esc, "AB", 0},
      {"cancel, blanks, default", "   ", 15, 1, esc, def, 0},
      {"cancel, blanks, no default", "   ", 15, 0, esc, "", 0},
      {"cancel keeps the start", "XY", 15, 1, kit::ChooseKit::type("Q") + esc, "XY", 0},
      {"blanks accepted, default", "", 15, 1, kit::ChooseKit::type("  ") + enter(), def, 1},
      {"blanks accepted, no default", "", 15, 0, kit::ChooseKit::type("  ") + enter(), "", 1},
      {"typed after the start", "AB", 15, 0, kit::ChooseKit::type(" C ") + enter(), "AB C", 1},
      {"letters, digits and '_'", "", 15, 0, kit::ChooseKit::type("A_1") + enter(), "A_1", 1},
      {"a full line ignores typing", "", 3, 0, kit::ChooseKit::type("ABCDE") + enter(), "ABC", 1},
      {"the default cut to the maximum", "", 2, 1, enter(), def.substr(0, 2), 1},
      {"the longest line", "", 20, 0, kit::ChooseKit::type("ABCDEFGHIJKLMNOPQRSTUV") + enter(),
       "ABCDEFGHIJKLMNOPQRST", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry(c.start, c.max, c.def, c.input), c.result) << c.name;
    EXPECT_EQ(ck.buffer_text(), c.want) << c.name;
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ck.args.buffer + 20)), 0) << c.name;
  }
}

TEST_F(Entry, TheFrameFitsThePromptWithTheFieldCentredAndOkAtTheRight) {
  for (int16_t p : {int16_t{0}, int16_t{1}}) {
    const std::string& prompt = ck.prompts[static_cast<size_t>(p)];
    kit::ShellRect frame{}, field{}, ok{};
    std::string label;
    rig.before_sample = [&](size_t i) {
      if (i != 1) return;
      const int x0 = entry_field(LM_TE_TABLE, 0, HS_X), y0 = entry_field(LM_TE_TABLE, 0, HS_Y);
      frame = {x0, y0, entry_field(LM_TE_TABLE, 0, HS_W), entry_field(LM_TE_TABLE, 0, HS_H)};
      field = {x0 + entry_field(LM_TE_TABLE, TE_FIELD, HS_X), y0 + entry_field(LM_TE_TABLE, TE_FIELD, HS_Y),
               entry_field(LM_TE_TABLE, TE_FIELD, HS_W), entry_field(LM_TE_TABLE, TE_FIELD, HS_H)};
      ok = {x0 + entry_field(LM_TE_TABLE, TE_OK, HS_X), y0 + entry_field(LM_TE_TABLE, TE_OK, HS_Y),
            entry_field(LM_TE_TABLE, TE_OK, HS_W), entry_field(LM_TE_TABLE, TE_OK, HS_H)};
      EXPECT_EQ(s16(LM_HS_FOCUS), TE_OK);
      label.clear();
      for (uint16_t a = far_rd16(far_add(LM_TE_TABLE, HS_LABEL)); ds_rd8(a) != 0 && label.size() < 80; ++a)
        label += static_cast<char>(ds_rd8(a));
    };
    entry("", 15, 0, {kit::key_tap(kit::SC_ESC)}, p);
    const kit::ShellRect want_frame = ck.entry_frame(prompt), want_field = ck.entry_field(prompt),
                         want_ok = ck.entry_ok(prompt);
    EXPECT_EQ(frame.w, want_frame.w) << p;
    EXPECT_EQ(field.x, want_field.x) << p;
    EXPECT_EQ(ok.x, want_ok.x) << p;
    EXPECT_EQ(label, prompt) << p;
  }
}

TEST_F(Entry, AMaximumAboveTwentyStopsTheShellInTheEditor) {
  for (int16_t max : {int16_t{21}, int16_t{300}}) {
    const kit::LmStop s = kit::lm_stop([&] { entry("", max, 0, {}); });
    EXPECT_TRUE(s.asserted) << max;
    EXPECT_EQ(s.line, 573) << max;
  }
}

TEST_F(Entry, TheTextEntryIsTheModelsPicture) {
  const std::vector<uint8_t> under = back_page();
  std::vector<uint8_t> shown;
  rig.before_sample = [&shown](size_t i) {
    if (i == 1) shown = front_page();
  };
  entry("", 15, 0, {kit::mouse_at(2, 2), kit::key_tap(kit::SC_ESC)}, 1);
  ASSERT_FALSE(shown.empty());
  expect_picture(ck.entry_model(under, ck.prompts[1]), shown, "text_entry");
}

// ---- The kit's opener screen, end to end -------------------------------------------------------

TEST_F(Choose, AScreenOpensATextEntryAndAPickDialog) {
  // Button 2: a name typed and accepted with OK.
  ck.args.prompt = 0;
  ck.args.max = 15;
  ck.set_buffer("");
  // (The first sample of a dialog's loop only settles the keys.)
  rig.script(Samples{kit::idle()} + kit::ChooseKit::click(kit::ChooseKit::opener_button(2)) + Samples{kit::idle()} +
             kit::ChooseKit::type("MAVERICK") + kit::ChooseKit::click(ck.entry_ok(ck.prompts[0])));
  EXPECT_EQ(ck.run_opener(), 2);
  EXPECT_EQ(ck.entry_result, std::optional<int16_t>{1});
  EXPECT_EQ(ck.buffer_text(), "MAVERICK");

  // Button 3: the list of 12 rows from row 4, down twice, OK.
  ck.args.count = 12;
  ck.args.selected = 4;
  const Samples down = kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_DOWN));
  rig.script(Samples{kit::idle()} + kit::ChooseKit::click(kit::ChooseKit::opener_button(3)) + down + down +
             kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_OK)));
  EXPECT_EQ(ck.run_opener(), 3);
  EXPECT_EQ(ck.accepted, std::vector<int16_t>{6});

  // Button 1: the choice dialog's second option.
  ck.args.options = 4;
  ck.args.first_id = 90;
  rig.script(Samples{kit::idle()} + kit::ChooseKit::click(kit::ChooseKit::opener_button(1)) +
             kit::ChooseKit::click(kit::ChooseKit::choice_row(4, ck.choice_width(options(90, 4)), 1)));
  EXPECT_EQ(ck.run_opener(), 1);
  EXPECT_EQ(ck.picked, std::vector<int16_t>{1});
}

}  // namespace

}  // namespace test_shell_choose
