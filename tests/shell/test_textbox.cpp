// The text boxes: the fitting as a table of synthetic bodies (a fitting
// body, growth, the clamps, a body of 128 pixels or more, heights that do
// not shrink with the width or alternate, templates without a text area);
// the box shown by tbox_message on the shell rig against the model and the
// golden picture, with and without title or body; the wait; the career
// forms' titles and fonts on screen 56, the end of a campaign's date and
// the tables open around the box; the box over a showing screen,
// whose picture and hotspot state come back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/lm_start.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace test_shell_textbox {

namespace {

// ---- The fitting ----------------------------------------------------------------------------

struct TbMeasure {
  std::function<int8_t(int16_t)> height;
  std::vector<int16_t> widths;  // every width measured, in order
};
int8_t tb_measure(int16_t w, void* ctx) {
  auto* m = static_cast<TbMeasure*>(ctx);
  m->widths.push_back(w);
  return m->height(w);
}

// Lines of 7 pixels for a body of `length` pixels laid at width w.
std::function<int8_t(int16_t)> tb_lines(int length) {
  return [length](int16_t w) { return static_cast<int8_t>(7 * ((length + w - 1) / w)); };
}
std::function<int8_t(int16_t)> tb_const(int t) {
  return [t](int16_t) { return static_cast<int8_t>(t); };
}

TEST(TextBoxFit, CasesFromTheRules) {
  struct Case {
    const char* what;
    tbox_box templ;
    int16_t th;
    std::function<int8_t(int16_t)> height;
    tbox_box want;
    std::vector<int16_t> widths;
  };
  // Worked by hand: text area w = W0 - 22, h = H0 - th - 8, ratio =
  // (w << 16) / h; a step h' = isqrt(t * h), w' = (h' * ratio) >> 16, then
  // +5 and +8; the box W = w + 22, H = h + th + 8 moved left by
  // (W + 22 - W0) / 2 and up by (H + th + 8 - H0) / 2, then clamped.
  const std::vector<Case> cases = {
      {"a fitting body keeps the size, 11 left and (th + 8) / 2 up", {58, 41, 200, 100}, 14, tb_const(30),
       {47, 30, 200, 100}, {178}},
      // w 98, h 42, ratio 152917; 7 lines (49) at 98: h isqrt(2058) = 45,
      // w 6881265 >> 16 = 104; 50 x 112 holds 6 lines (42).
      {"a long body grows by at least 5 and 8 in proportion", {58, 41, 120, 60}, 10, tb_lines(600),
       {40, 28, 134, 68}, {98, 112}},
      {"the right and bottom edges stop at 318 and 198", {290, 180, 100, 40}, 10, tb_const(0), {218, 158, 100, 40},
       {78}},
      {"a negative x or y becomes 0", {5, 2, 100, 40}, 10, tb_const(0), {0, 0, 100, 40}, {78}},
      {"a box wider than the screen is raised to 0 first, then pushed left", {58, 41, 400, 100}, 10, tb_const(0),
       {-82, 32, 400, 100}, {378}},
      {"a body of 128 pixels or more (a negative byte) keeps the first size", {58, 41, 200, 100}, 14,
       tb_const(-56), {47, 30, 200, 100}, {178}},
      // 14 lines of 7 in a 60-pixel area: h isqrt(5880) = 76, ratio
      // 109226, w 126; 81 x 134 again and again: fitting ends there.
      {"a height that does not shrink with the width ends at the repeated size", {58, 41, 122, 78}, 10,
       tb_const(98), {30, 22, 156, 99}, {100, 134}},
      // 90 at 98 -> 66 x 150; 100 at 150 -> 69 x 157; 90 at 157 again.
      {"heights that alternate end at the size where they repeat", {58, 41, 120, 60}, 10,
       [](int16_t w) { return static_cast<int8_t>(w < 150 || w >= 157 ? 90 : 100); }, {18, 19, 179, 87},
       {98, 150, 157}},
      {"a template without a text area is not fitted", {58, 41, 120, 18}, 10, tb_const(100), {47, 32, 120, 18},
       {}},
      {"nor one whose area is negative", {58, 41, 120, 10}, 10, tb_const(100), {47, 32, 120, 10}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TbMeasure m{c.height, {}};
    const tbox_box got = tbox_fit(c.templ, c.th, tb_measure, &m);
    EXPECT_EQ(got, c.want) << got.x << " " << got.y << " " << got.w << " " << got.h;
    EXPECT_EQ(m.widths, c.widths);
  }
}

// ---- The box on the rig -------------------------------------------------------------------------

struct TextBox : ::testing::Test {
  kit::ShellRig rig;
  kit::TextBoxKit tb{rig, {10, 12, 200, 100}, kit::TextBoxKit::TITLE_H};

  int16_t font(uint16_t word) { return static_cast<int16_t>(ds_rd16(word)); }
  // Shows the box with a wait of a few ticks; the front page as the wait
  // first pumps.
  std::vector<uint8_t> show(far_ptr title, far_ptr body) {
    ds_wr16(LM_TB_WAIT, 3);
    std::vector<uint8_t> front;
    rig.before_sample = [&front](size_t i) {
      if (i == 0) front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    rig.script({kit::idle(), kit::idle(), kit::idle()});
    tbox_message(title, body, font(LM_FONT_BUTTON), font(LM_FONT_SMALL));
    rig.before_sample = nullptr;
    return front;
  }
  static tbox_box box_cells() {
    return {static_cast<int16_t>(ds_rd16(LM_TB_BOX_X)), static_cast<int16_t>(ds_rd16(LM_TB_BOX_Y)),
            static_cast<int16_t>(ds_rd16(LM_TB_BOX_W)), static_cast<int16_t>(ds_rd16(LM_TB_BOX_H))};
  }
};

// A fitting body: the template's size at (58, 41) moved 11 left and
// (14 + 8) / 2 up, whatever the template's own place.
constexpr kit::ShellRect TB_FIT_BOX{47, 30, 200, 100};

TEST_F(TextBox, AFittingBoxAgainstTheModelAndTheGoldenPicture) {
  const std::vector<uint8_t> before = kit::dialog_back_page();
  const std::vector<uint8_t> front = show(tb.text("TITLE"), tb.text("ONE TWO$THREE FOUR  FIVE"));
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(box_cells(), (tbox_box{47, 30, 200, 100}));
  const kit::ShellModel m = tb.model(before, TB_FIT_BOX, kit::TextBoxKit::TITLE_H, "TITLE", LM_FONT_BUTTON,
                                     {"ONE TWO", "THREE FOUR FIVE"}, LM_FONT_SMALL);
  const std::string off_model = m.diff(front);
  EXPECT_EQ(off_model, "");
  // The template's entry is back at (58, 41); the copies are freed.
  EXPECT_EQ(far_rd16(far_add(LM_TB_TABLE, HS_X)), 58);
  EXPECT_EQ(far_rd16(far_add(LM_TB_TABLE, HS_Y)), 41);
  EXPECT_EQ(ds_rd16(LM_TB_TITLE), 0);
  EXPECT_EQ(ds_rd16(LM_TB_BODY), 0);
  // The golden picture is written again only from a page that agrees with
  // the model (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/text_box.png";
  const std::vector<uint32_t> frame = kit::TextBoxKit::as_frame(front);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "text_box"), "");
}

TEST_F(TextBox, ANullTitleDrawsTheBarWithoutTextAndANullBodyNothingInside) {
  struct Case {
    const char* what;
    const char* title;
    const char* body;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no title", nullptr, "ONE TWO", {"ONE TWO"}},
      {"no body", "TITLE", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::dialog_page_reset();
    const std::vector<uint8_t> before = kit::dialog_back_page();
    const std::vector<uint8_t> front =
        show(c.title ? tb.text(c.title) : 0, c.body ? tb.text(c.body) : 0);
    const kit::ShellModel m = tb.model(before, TB_FIT_BOX, kit::TextBoxKit::TITLE_H, c.title ? c.title : "",
                                       LM_FONT_BUTTON, c.lines, LM_FONT_SMALL);
    EXPECT_EQ(m.diff(front), "");
  }
}

TEST_F(TextBox, ABodyWhoseHeightNeverShrinksIsDrawnAtTheRepeatedSize) {
  // 14 forced lines of 7 pixels in a 60-pixel text area (template
  // 122 x 82, title 14): 81 x 134 repeats; the box is 156 x 103 at
  // (58 - 28, 41 - 21).
  kit::TextBoxKit small{rig, {58, 41, 122, 82}, kit::TextBoxKit::TITLE_H};
  std::string body;
  for (int i = 0; i < 14; ++i) body += "A$";
  show(tb.text("T"), tb.text(body));
  EXPECT_EQ(box_cells(), (tbox_box{30, 20, 156, 103}));
}

TEST_F(TextBox, TheBoxWaitsItsTicksOrAKey) {
  struct Case {
    const char* what;
    uint16_t ticks;
    std::vector<kit::ShellSample> script;
    size_t min_pumps, max_pumps;
  };
  const std::vector<Case> cases = {
      {"no wait", 0, {}, 0, 0},
      {"20 ticks", 20, {}, 17, 21},
      {"Esc ends it", 200, {kit::idle(), kit::key_tap(kit::SC_ESC)}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(LM_TB_WAIT, c.ticks);
    size_t pumps = 0;
    rig.before_sample = [&pumps](size_t) { ++pumps; };
    rig.script(c.script);
    tbox_message(0, tb.text("X"), font(LM_FONT_BUTTON), font(LM_FONT_SMALL));
    EXPECT_GE(pumps, c.min_pumps);
    EXPECT_LE(pumps, c.max_pumps);
  }
}

// ---- The forms --------------------------------------------------------------------------------

TEST_F(TextBox, CareerFormsTakeTheirTitlesFromTheScreensStringsAndTheShellsFonts) {
  std::vector<std::string> strings;
  for (int i = 0; i < 13; ++i) strings.push_back("S" + std::to_string(i));
  tb.screen56(strings);
  struct Case {
    const char* what;
    void (*form)(far_ptr);
    std::string title;
  };
  const Case cases[] = {
      {"killed in action", tbox_kia, "S1"},
      {"board of inquiry", tbox_inquiry, "S2"},
      {"the showing screen's string 3", tbox_titled3, "S3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(LM_TB_WAIT, 2);
    std::string title;
    int16_t title_font = -1, body_font = -1;
    rig.before_sample = [&](size_t i) {
      if (i != 0) return;
      title = rig.prog().str_at(ds_rd16(LM_TB_TITLE));
      title_font = static_cast<int16_t>(ds_rd16(LM_TB_TITLE_FONT));
      body_font = static_cast<int16_t>(ds_rd16(LM_TB_BODY_FONT));
    };
    rig.script({kit::idle(), kit::idle()});
    c.form(tb.text("BODY"));
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(title_font, font(LM_FONT_BUTTON));
    EXPECT_EQ(body_font, font(LM_FONT_SMALL));
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), TB_SCREEN);
  }
}

TEST_F(TextBox, EndOfCampaignAndSquadronMoveOpenTheirTablesAroundTheBox) {
  kit::MiniCampaign mc;
  kit::add_squadrons(mc);
  kit::add_stations(mc);
  std::vector<std::string> strings;
  for (int i = 0; i < 13; ++i) strings.push_back("S" + std::to_string(i));
  tb.screen56(strings);
  mc.install(rig.lm());
  campaign_load(0);
  ds_wr16(LM_SUBST_CAMPAIGN, 1);
  std::string end_date;
  {
    StackMark mark;
    end_date = kit::far_cstr(date_text(kit::lmc_day(mc.campaigns[0][1].end), stk_alloc(TB_DATE_BYTES)));
  }
  ASSERT_FALSE(end_date.empty());
  struct Case {
    const char* what;
    void (*form)(far_ptr);
    uint16_t open_cell;
    std::string title;
  };
  const Case cases[] = {
      {"the end of the campaign, squadrons open", tbox_end_of_campaign, LM_SQ_OPEN, end_date},
      {"a squadron move, stations open", tbox_squadron_move, LM_STATION_OPEN, "S3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(LM_TB_WAIT, 2);
    std::string title;
    int open = -1;
    rig.before_sample = [&](size_t i) {
      if (i != 0) return;
      title = rig.prog().str_at(ds_rd16(LM_TB_TITLE));
      open = ds_rd8(c.open_cell);
    };
    rig.script({kit::idle(), kit::idle()});
    const uint16_t sp = dg_sp;
    c.form(tb.text("BODY"));
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(ds_rd8(c.open_cell), 0);
    EXPECT_EQ(dg_sp, sp);
  }
}

TEST_F(TextBox, OverAShowingScreenThePictureAndTheHotspotStateComeBack) {
  std::vector<std::string> strings;
  for (int i = 0; i < 13; ++i) strings.push_back("S" + std::to_string(i));
  tb.screen56(strings);
  screen_show(TB_SCREEN, TB_SCREEN_STRINGS_BYTES, 1);
  // The showing screen: a table of three entries, the second focused.
  const far_ptr table = rig.hotspot_table({kit::hs_spec(0, 0, 320, 200), kit::hs_spec(20, 20, 40, 12, 0, 0, HSF_FOCUS),
                                           kit::hs_spec(20, 40, 40, 12, 0, 0, HSF_FOCUS)});
  hs_set_table(table, 3);
  hs_focus(1);
  const std::vector<uint8_t> back = kit::page_pixels(drv_rd16(DRV_PAGE_BACK));
  ds_wr16(LM_TB_WAIT, 2);
  std::string title;
  rig.before_sample = [this, &title](size_t i) {
    if (i == 0) title = rig.prog().str_at(ds_rd16(LM_TB_TITLE));
  };
  rig.script({kit::idle(), kit::idle()});
  tbox_over_screen(tb.text("BODY"));
  EXPECT_EQ(title, "S12");
  EXPECT_EQ(ds_rd32(LM_HS_TABLE), table);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_COUNT)), 3);
  // The focus goes to the entry loaded when the state was kept: the last
  // one the final redraw pass dispatched.
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), 2);
  EXPECT_TRUE(kit::page_pixels(drv_rd16(DRV_PAGE_BACK)) == back) << "the box stays on the back page";
}

TEST_F(TextBox, TheTemplatesCallbacksAreRegistered) {
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_TB_DRAW)), &codeptr_thunk<tbox_draw>);
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_TB_DRAW_TITLE)), &codeptr_thunk<tbox_draw_title>);
}

}  // namespace

}  // namespace test_shell_textbox
