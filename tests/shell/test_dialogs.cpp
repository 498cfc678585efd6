// The dialog frame and the requesters over the main menu on the shell rig:
// each requester's geometry around its message (a message of height 0
// included), its picture against the model, the answers of its buttons and
// of Esc, the labels (default, string 0), what each form puts back in the
// table afterwards, the requester string block pushed and popped, the
// %-code routine; the frame's open, close, modal runs and accept routines;
// and the golden picture of a yes/no requester.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/dialogs.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace test_shell_dialogs {

namespace {

using Form = kit::RequesterKit::Form;

// Reads a field of the requester table.
int16_t rq_field(int i, uint16_t field) {
  return static_cast<int16_t>(far_rd16(far_add(hs_entry(LM_REQ_TABLE, static_cast<int16_t>(i)), field)));
}
void rq_set(int i, uint16_t field, int16_t v) {
  far_wr16(far_add(hs_entry(LM_REQ_TABLE, static_cast<int16_t>(i)), field), static_cast<uint16_t>(v));
}
uint8_t rq_flags(int i) { return far_rd8(far_add(hs_entry(LM_REQ_TABLE, static_cast<int16_t>(i)), HS_FLAGS)); }

// The %-code routine of the tests: 'N' gives a planted text, the letters
// asked are kept.
far_ptr g_rq_name = 0;
std::vector<int> g_rq_letters;
far_ptr rq_subst(uint16_t letter) {
  g_rq_letters.push_back(letter);
  return letter == 'N' ? g_rq_name : 0;
}

// The accept routine of the modal runs counts its calls.
int g_rq_accepted = 0;
void rq_accept() { ++g_rq_accepted; }

// The main menu is the showing screen with button 4 focused; the requester
// opens over it.
struct Requester : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::RequesterKit req{rig, menu.look};

  Requester() {
    rig.script({});
    screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);
    hs_set_table(LM_MM_TABLE, MM_ENTRIES);
    hs_focus(MM_OTHER);
    hs_draw_all();
    g_rq_accepted = 0;
    g_rq_letters.clear();
  }
  std::vector<uint8_t> front() const { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }
  // The script: a pause, then the given samples.
  void script(std::vector<kit::ShellSample> s) {
    s.insert(s.begin(), kit::idle());
    rig.script(s);
  }
  // What the requester showed at the first sample.
  std::vector<uint8_t> shown;
  void keep_shown() {
    rig.before_sample = [this](size_t i) {
      if (i == 0) shown = front();
    };
  }
  // The front page against the main menu as it was: the window's title
  // plate is left out, since drawing it again over itself takes its
  // texture from what it finds there.
  std::string menu_again(const std::vector<uint8_t>& under) const {
    kit::ShellModel m(under);
    const kit::ShellRect w = kit::MainMenuKit::WINDOW;
    m.fill(kit::DONT_CARE, w.x, w.y, w.w, MENU_PLATE_H);
    return m.diff(front());
  }
  static constexpr int MENU_PLATE_H = 16;
  // The label strings as the kit wrote them.
  std::string label(int id) const { return req.strings[static_cast<size_t>(id)]; }
  std::vector<std::string> lines_of(int16_t msg) const {
    if (msg == kit::RequesterKit::MSG_EMPTY) return {};
    if (msg == kit::RequesterKit::MSG_TWO_LINES) {
      const std::string& s = label(msg);
      const size_t d = s.find('$');
      return {s.substr(0, d), s.substr(d + 1)};
    }
    return {label(msg)};
  }
};

// Every form with messages of 0, 1 and 2 lines: the picture at opening
// against the model (which places everything from the rules) and the
// answer of the clicked button.
TEST_F(Requester, EachFormIsLaidOutAroundItsMessageAndAnswersItsButtons) {
  struct Case {
    Form form;
    int16_t msg;
    int button;  // clicked: 0 first, 1 second
    uint8_t answer;
  };
  const Case cases[] = {
      {Form::Ok, kit::RequesterKit::MSG_EMPTY, 0, 0},      {Form::Ok, kit::RequesterKit::MSG_ONE_LINE, 0, 0},
      {Form::YesNo, kit::RequesterKit::MSG_EMPTY, 1, 1},   {Form::YesNo, kit::RequesterKit::MSG_ONE_LINE, 0, 0},
      {Form::YesNo, kit::RequesterKit::MSG_TWO_LINES, 1, 1}, {Form::Wide, kit::RequesterKit::MSG_ONE_LINE, 1, 1},
      {Form::Wide, kit::RequesterKit::MSG_TWO_LINES, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.form) << " msg " << c.msg);
    const std::vector<uint8_t> under = front();
    const std::vector<std::string> lines = lines_of(c.msg);
    const kit::RequesterKit::Layout l = kit::RequesterKit::layout(c.form, 8 * static_cast<int>(lines.size()));
    script(kit::RequesterKit::click(l.btn[static_cast<size_t>(c.button)]));
    keep_shown();
    uint8_t answer = 0xEE;
    switch (c.form) {
      case Form::Ok:
        req_ok(0, c.msg, -1);
        answer = 0;
        break;
      case Form::YesNo:
        answer = req_yes_no(0, c.msg, -1, -1);
        break;
      case Form::Wide:
        answer = req_yes_no_wide(0, c.msg, -1, -1);
        break;
    }
    EXPECT_EQ(answer, c.answer);
    const std::string first = label(c.form == Form::Ok ? 2 : 3);
    EXPECT_EQ(req.model(under, c.form, lines, first, label(5)).diff(shown), "");
    // The frame and the message area keep their heights; the main menu is
    // back on the front page.
    EXPECT_EQ(rq_field(0, HS_H), 8 * static_cast<int>(lines.size()) + 40 + (c.form == Form::Wide ? 15 : 0));
    EXPECT_EQ(rq_field(1, HS_H), 8 * static_cast<int>(lines.size()) + 15 + (c.form == Form::Wide ? 15 : 0));
    rig.pump();
  }
}

TEST_F(Requester, EscAnswersLikeTheFirstButtonAndTheCallersStateComesBack) {
  for (const bool wide : {false, true}) {
    const std::vector<uint8_t> under = front();
    script({kit::key_tap(kit::SC_ESC)});
    const uint8_t answer = wide ? req_yes_no_wide(0, kit::RequesterKit::MSG_ONE_LINE, -1, -1)
                                : req_yes_no(0, kit::RequesterKit::MSG_ONE_LINE, -1, -1);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ds_rd32(LM_HS_TABLE), LM_MM_TABLE);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_COUNT)), MM_ENTRIES);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), MM_OTHER);
    EXPECT_EQ(menu_get_result(), 0);
    // The screen under the requester is drawn again.
    rig.pump();
    EXPECT_EQ(menu_again(under), "");
  }
}

// A label of -1 keeps the default string, any other id is stored whole
// (0 is string 0 of the requester block, not "none").
TEST_F(Requester, LabelsDefaultOnMinusOneAndTakeAnyOtherIdWhole) {
  struct Case {
    Form form;
    int16_t l1, l2;
    uint16_t want1, want2;
  };
  const Case cases[] = {
      {Form::Ok, -1, -1, 2, 5},     {Form::Ok, 0, -1, 0, 5},      {Form::YesNo, -1, -1, 3, 5},
      {Form::YesNo, 0, 4, 0, 4},    {Form::Wide, -1, 0, 3, 0},    {Form::Wide, 6, -1, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.form) << " " << c.l1 << " " << c.l2);
    rq_set(3, HS_LABEL, 5);
    const std::vector<uint8_t> under = front();
    script({kit::key_tap(kit::SC_ESC)});
    keep_shown();
    switch (c.form) {
      case Form::Ok:
        req_ok(0, kit::RequesterKit::MSG_ONE_LINE, c.l1);
        break;
      case Form::YesNo:
        req_yes_no(0, kit::RequesterKit::MSG_ONE_LINE, c.l1, c.l2);
        break;
      case Form::Wide:
        req_yes_no_wide(0, kit::RequesterKit::MSG_ONE_LINE, c.l1, c.l2);
        break;
    }
    EXPECT_EQ(req.model(under, c.form, lines_of(kit::RequesterKit::MSG_ONE_LINE), label(c.want1), label(c.want2))
                  .diff(shown),
              "");
    rig.pump();
  }
}

// What each form leaves in the table: the one-button x at 15 whatever it
// was, the yes/no widths as they were, the wide form's saved x and the
// second button's width on both, flags 82h after two-button runs.
TEST_F(Requester, EachFormPutsBackWhatTheNextCallReliesOn) {
  rq_set(2, HS_X, 33);
  script({kit::key_tap(kit::SC_ESC)});
  req_ok(0, kit::RequesterKit::MSG_ONE_LINE, -1);
  EXPECT_EQ(rq_field(2, HS_X), 15);

  rq_set(0, HS_W, 170);
  rq_set(1, HS_W, 150);
  far_wr8(far_add(hs_entry(LM_REQ_TABLE, 2), HS_FLAGS), 0x80);
  far_wr8(far_add(hs_entry(LM_REQ_TABLE, 3), HS_FLAGS), 0x80);
  std::vector<int16_t> run_widths;
  rig.before_sample = [&run_widths](size_t i) {
    if (i == 0) run_widths = {rq_field(0, HS_W), rq_field(1, HS_W)};
  };
  script({kit::key_tap(kit::SC_ESC)});
  req_yes_no(0, kit::RequesterKit::MSG_ONE_LINE, -1, -1);
  EXPECT_EQ(run_widths, (std::vector<int16_t>{135, 115}));
  EXPECT_EQ(rq_field(0, HS_W), 170);
  EXPECT_EQ(rq_field(1, HS_W), 150);
  EXPECT_EQ(rq_flags(2), 0x82);
  EXPECT_EQ(rq_flags(3), 0x82);

  // Wide: both buttons at x 25, width 130 for the run; afterwards each x
  // as saved and both widths the second button's saved width.
  rq_set(2, HS_X, 12);
  rq_set(3, HS_X, 77);
  rq_set(2, HS_W, 30);
  rq_set(3, HS_W, 41);
  far_wr8(far_add(hs_entry(LM_REQ_TABLE, 2), HS_FLAGS), 0x80);
  std::vector<int16_t> run_buttons;
  rig.before_sample = [&run_buttons](size_t i) {
    if (i == 0)
      run_buttons = {rq_field(2, HS_X), rq_field(2, HS_W), rq_field(3, HS_X), rq_field(3, HS_W),
                     static_cast<int16_t>(rq_field(2, HS_Y) - rq_field(3, HS_Y))};
  };
  script({kit::key_tap(kit::SC_ESC)});
  req_yes_no_wide(0, kit::RequesterKit::MSG_ONE_LINE, -1, -1);
  EXPECT_EQ(run_buttons, (std::vector<int16_t>{25, 130, 25, 130, 15}));
  EXPECT_EQ(rq_field(2, HS_X), 12);
  EXPECT_EQ(rq_field(3, HS_X), 77);
  EXPECT_EQ(rq_field(2, HS_W), 41);
  EXPECT_EQ(rq_field(3, HS_W), 41);
  EXPECT_EQ(rq_flags(2), 0x82);
  EXPECT_EQ(rq_flags(3), 0x82);
}

// The requester's own string block is loaded over the screen's for the
// call and popped at its end; the %-code routine expands the message.
TEST_F(Requester, TheStringBlockIsPushedAndPoppedAndTheCodesExpand) {
  const far_ptr screens_block = ds_rd32(LM_SCD_CURRENT);
  ASSERT_NE(screens_block, 0u);
  g_rq_name = make_far(cur_dgroup, rig.str(req.strings[4]));
  const far_ptr subst = make_far(0x7E50, 0x0000);
  codeptr_register_abs(subst, codeptr_thunk<rq_subst>);
  const std::vector<uint8_t> under = front();
  keep_shown();
  const auto old_hook = rig.before_sample;
  far_ptr during = 0, saved = 0;
  uint8_t own = 0;
  rig.before_sample = [&](size_t i) {
    old_hook(i);
    if (i == 0) {
      during = ds_rd32(LM_SCD_CURRENT);
      saved = ds_rd32(LM_SCD_SAVED);
      own = ds_rd8(LM_DLG_OWN_SCD);
    }
  };
  script({kit::key_tap(kit::SC_ESC)});
  req_ok(subst, kit::RequesterKit::MSG_CODED, -1);
  // "%N" became the routine's text, measured and drawn.
  const std::string coded = label(kit::RequesterKit::MSG_CODED);
  const std::string expanded = coded.substr(0, coded.find('%')) + label(4);
  EXPECT_EQ(req.model(under, Form::Ok, {expanded}, label(2), "").diff(shown), "");
  ASSERT_FALSE(g_rq_letters.empty());
  EXPECT_EQ(g_rq_letters.front(), 'N');
  EXPECT_NE(during, screens_block);
  EXPECT_EQ(saved, screens_block);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(ds_rd32(LM_SCD_CURRENT), screens_block);
  EXPECT_EQ(ds_rd8(LM_DLG_OWN_SCD), 0);
  EXPECT_EQ(ds_rd32(LM_REQ_SUBST), subst);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_REQ_MSG)), kit::RequesterKit::MSG_CODED);
  EXPECT_EQ(ds_rd8(LM_REQ_PARAS), 1);
}

// dlg_run's result byte, the screen and hotspot state back; dlg_open and
// dlg_close around a caller's own loop; the accept routines of the modal
// runs only on result 1 and only when registered.
TEST_F(Requester, TheFrameRunsOpensClosesAndAcceptsOnlyOnOne) {
  const far_ptr accept = make_far(0x7E50, 0x0010);
  codeptr_register_abs(accept, codeptr_thunk<rq_accept>);
  const far_ptr unknown = make_far(0x7E50, 0x0020);
  // A dialog of the requester's table laid out for one line.
  script({kit::key_tap(kit::SC_ESC)});
  req_ok(0, kit::RequesterKit::MSG_ONE_LINE, -1);
  const std::vector<uint8_t> under = front();
  const kit::RequesterKit::Layout l = kit::RequesterKit::layout(Form::YesNo, 8);
  rq_set(2, HS_X, kit::RequesterKit::BTN1_X);

  struct Case {
    bool modal2;
    far_ptr accept;
    bool click;  // else Esc
    int accepted;
  };
  const Case cases[] = {
      {false, accept, true, 1}, {false, accept, false, 0}, {false, unknown, true, 0}, {false, 0, true, 0},
      {true, accept, true, 1},  {true, accept, false, 0},  {true, unknown, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modal2 << " " << c.click << " " << c.accept);
    g_rq_accepted = 0;
    if (c.click)
      script(kit::RequesterKit::click(l.btn[0]));
    else
      script({kit::key_tap(kit::SC_ESC)});
    ds_wr16(LM_HS_INDEX, MM_OTHER);  // run from button 4's callback
    const uint8_t r = c.modal2 ? dlg_modal2(LM_REQ_TABLE, REQ_ENTRIES, codeptr_far(FA_REQ_FRAME), c.accept)
                               : dlg_modal(LM_REQ_TABLE, REQ_ENTRIES, REQ_BTN2, codeptr_far(FA_REQ_FRAME), c.accept);
    EXPECT_EQ(r, c.click ? 1 : 2);
    EXPECT_EQ(g_rq_accepted, c.accepted);
    EXPECT_EQ(ds_rd32(LM_HS_TABLE), LM_MM_TABLE);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), MM_OTHER);
    rig.pump();
    EXPECT_EQ(menu_again(under), "");
  }
  // Neither modal run pops a string block a dialog pushed; req_close does.
  req_open(kit::RequesterKit::SCREEN, kit::RequesterKit::BLOCK_BYTES);
  for (const bool modal2 : {false, true}) {
    script({kit::key_tap(kit::SC_ESC)});
    if (modal2)
      dlg_modal2(LM_REQ_TABLE, REQ_ENTRIES, codeptr_far(FA_REQ_FRAME), 0);
    else
      dlg_modal(LM_REQ_TABLE, REQ_ENTRIES, REQ_BTN2, codeptr_far(FA_REQ_FRAME), 0);
    EXPECT_EQ(ds_rd8(LM_DLG_OWN_SCD), 1) << modal2;
  }
  req_close();
  EXPECT_EQ(ds_rd8(LM_DLG_OWN_SCD), 0);

  // dlg_run pops a block a dialog pushed and gives the loop's result.
  req_open(kit::RequesterKit::SCREEN, kit::RequesterKit::BLOCK_BYTES);
  script(kit::RequesterKit::click(l.btn[1]));
  EXPECT_EQ(dlg_run(LM_REQ_TABLE, REQ_ENTRIES, codeptr_far(FA_REQ_FRAME)), 1);
  EXPECT_EQ(ds_rd8(LM_DLG_OWN_SCD), 0);
  EXPECT_EQ(ds_rd8(LM_REQ_ANSWER), 1);

  // dlg_open shows the dialog with the given focus; after the caller's
  // pop, dlg_close brings the screen back and focuses the hotspot that
  // opened the dialog.
  ds_wr16(LM_HS_INDEX, MM_CARRIER);
  dlg_open(LM_REQ_TABLE, REQ_ENTRIES, REQ_BTN2, 1);
  EXPECT_EQ(ds_rd32(LM_HS_TABLE), LM_REQ_TABLE);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), REQ_BTN2);
  EXPECT_FALSE(front() == under);
  hs_pop();
  dlg_close();
  EXPECT_EQ(ds_rd32(LM_HS_TABLE), LM_MM_TABLE);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), MM_CARRIER);
  rig.pump();
  EXPECT_EQ(menu_again(under), "");
}

TEST_F(Requester, TheGoldenYesNoRequesterOverTheMainMenu) {
  const std::vector<uint8_t> under = front();
  script({kit::key_tap(kit::SC_ESC)});
  keep_shown();
  req_yes_no(0, kit::RequesterKit::MSG_TWO_LINES, -1, -1);
  const std::string off_model =
      req.model(under, Form::YesNo, lines_of(kit::RequesterKit::MSG_TWO_LINES), label(3), label(5)).diff(shown);
  EXPECT_EQ(off_model, "");
  // Written again only from a page that agrees with the model
  // (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/requester.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(shown);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "requester"), "");
}

TEST_F(Requester, TheRequesterCallbacksAreRegistered) {
  for (const uint32_t fa : {FA_REQ_DRAW_TEXT, FA_REQ_BTN_CB, FA_REQ_FRAME})
    EXPECT_NE(codeptr_lookup_near(static_cast<uint16_t>(fa >> 16), static_cast<uint16_t>(fa)), nullptr) << fa;
}

}  // namespace

}  // namespace test_shell_dialogs
