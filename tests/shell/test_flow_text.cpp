// The shell's flowed text on the shell's look: a table of flow_text cases
// on the fixed-width font (collapsed white space, over-wide words, glued
// commas, "$" breaks, literal "%", joined strings, substitutions, the
// height modulo 256), each drawn against the model and measured without a
// pixel changed; words longer than the word buffer; flow_text_buttons'
// inline buttons, their wrap and line count, entries outside a table, the
// bounded stack copy and the "%" at a text's end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/drawtext.h"

namespace test_shell_flow_text {

namespace {

constexpr uint8_t INK = 0xC5;
constexpr int CHAR_W = 6;  // the fixed-width font at 421Ah
constexpr int RX = 10, RY = 20;

// The substitution routine: 'N' a name, 'L' a text of 200 characters with
// no separator, 'S' a text of three words, anything else none.
far_ptr ft_sub_name = 0, ft_sub_long = 0, ft_sub_words = 0, ft_sub_dollar = 0;
std::vector<int> ft_sub_seen;
uint32_t ft_subst(uint16_t c) {
  ft_sub_seen.push_back(c);
  if (c == 'N') return ft_sub_name;
  if (c == 'L') return ft_sub_long;
  if (c == 'S') return ft_sub_words;
  if (c == 'D') return ft_sub_dollar;
  return 0;
}

// The callback of flow_text_buttons: 'b' gives a text, the others make
// buttons; each call's letter and entry offset is kept.
uint16_t ft_btn_text = 0;
std::vector<std::pair<int, uint16_t>> ft_btn_seen;
uint16_t ft_btn_cb(uint16_t c, far_ptr entry) {
  ft_btn_seen.emplace_back(c, far_off(entry));
  return c == 'b' ? ft_btn_text : uint16_t{0};
}

class FlowText : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::dialog_page_reset();
    ft_sub_seen.clear();
    ft_btn_seen.clear();
    ft_sub_name = make_far(cur_dgroup, rig_.str("NAME"));
    ft_sub_long = make_far(cur_dgroup, rig_.str(std::string(200, 'L')));
    ft_sub_words = make_far(cur_dgroup, rig_.str("ONE TWO THREE"));
    ft_sub_dollar = make_far(cur_dgroup, rig_.str("A$B C"));
    subst_ = make_far(0x7E40, 0x0000);
    codeptr_register_abs(subst_, codeptr_thunk<ft_subst>);
    btn_cb_ = make_far(0x7E40, 0x0010);
    codeptr_register_abs(btn_cb_, codeptr_thunk<ft_btn_cb>);
  }
  void text_font() {
    lm_font(LM_FONT_TEXT);
    drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
    drv_wr8(DRV_TEXT_FG, INK);
  }
  // Strings joined by NULs (the '\1's of s).
  far_ptr plant(std::string s) {
    for (char& ch : s)
      if (ch == '\1') ch = '\0';
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return make_far(cur_dgroup, rig_.prog().plant(b.data(), b.size()));
  }
  const kit::FontSpec& small() const { return look_.font(LM_FONT_SMALL); }

  kit::ShellRig rig_;
  kit::ShellLook look_{rig_.lm()};
  far_ptr subst_ = 0, btn_cb_ = 0;
};

TEST_F(FlowText, CasesOnAFixedWidthFont) {
  struct Case {
    const char* what;
    std::string text;  // strings separated by '\1'
    int count;
    int chars;                       // the box's width in characters
    bool subst;
    std::vector<std::string> lines;  // as drawn from the left margin
    int height;
  };
  const std::vector<Case> cases = {
      {"two spaces lay one", "AB  CD", 1, 20, false, {"AB CD"}, 7},
      {"leading white space is skipped", " \t\r AB", 1, 20, false, {"AB"}, 7},
      {"a word wider than the box leaves an empty line", "ABCDEFGH CD", 1, 5, false, {"", "ABCDEFGH", "CD"}, 21},
      {"an over-wide word after a word", "AB ABCDEFGH CD", 1, 5, false, {"AB", "ABCDEFGH", "CD"}, 21},
      {"a comma stays on its line", "AB ,CD", 1, 4, false, {"AB ,", "CD"}, 14},
      {"a word that fits only without its space wraps", "AB ABC DE", 1, 7, false, {"AB", "ABC DE"}, 14},
      {"a word of the box's width leaves an empty line", "ABC", 1, 3, false, {"", "ABC"}, 14},
      {"$ at the end adds no line", "AB$", 1, 20, false, {"AB"}, 7},
      {"$ breaks, twice an empty line", "AB$CD$$EF", 1, 20, false, {"AB", "CD", "", "EF"}, 28},
      {"a newline does not break", "AB\nCD", 1, 20, false, {"ABCD"}, 7},
      {"% without subst is literal", "5%  OK", 1, 20, false, {"5% OK"}, 7},
      {"strings join with one space", "AB\1CD\1EF", 2, 20, false, {"AB CD"}, 7},
      {"count 0 lays nothing", "AB", 0, 20, false, {}, 0},
      {"subst texts and none", "%N IS %X.", 1, 20, true, {"NAME IS ."}, 7},
      {"a subst text is cut at its spaces", "%S", 1, 9, true, {"ONE TWO", "THREE"}, 14},
      {"a word is cut at a space before a $, which is laid as a glyph", "%D", 1, 20, true, {"A$B C"}, 7},
      {"a lone $ after a word breaks", "%D$", 1, 20, true, {"A$B C"}, 7},
      {"% at a string's end ends it", "AB%\1CD", 2, 20, true, {"AB CD"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const far_ptr text = plant(c.text);
    lm_set_cur_rect({RX, RY, static_cast<int16_t>(c.chars * CHAR_W), 100});
    text_font();
    flow_setup(0, 7, 0);
    const std::vector<uint8_t> before = kit::dialog_back_page();
    EXPECT_EQ(flow_text(text, static_cast<int16_t>(c.count), c.subst ? subst_ : 0), c.height);
    EXPECT_TRUE(kit::dialog_back_page() == before) << "measuring drew";
    flow_setup(0, 7, 1);
    EXPECT_EQ(flow_text(text, static_cast<int16_t>(c.count), c.subst ? subst_ : 0), c.height);
    kit::ShellModel m(before);
    for (size_t i = 0; i < c.lines.size(); ++i)
      m.text(look_.font(LM_FONT_TEXT), c.lines[i], RX, RY + 7 * static_cast<int>(i), INK);
    EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
    kit::dialog_page_reset();
  }
}

TEST_F(FlowText, EngravedWordsAndTheHeightModulo256) {
  const far_ptr text = plant("AB CD");
  lm_set_cur_rect({RX, RY, 100, 20});
  text_font();
  flow_setup(3, 8, 1);
  const std::vector<uint8_t> before = kit::dialog_back_page();
  EXPECT_EQ(flow_text(text, 1, 0), 8);
  kit::ShellModel m(before);
  m.engrave(look_.font(LM_FONT_TEXT), "AB ", 0xC7, 0xB3, 0xC0, RX, RY);
  m.engrave(look_.font(LM_FONT_TEXT), "CD", 0xC7, 0xB3, 0xC0, RX + 3 * CHAR_W, RY);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
  // 40 lines of 7 pixels: 280, taken modulo 256.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "A$";
  flow_setup(0, 7, 0);
  EXPECT_EQ(flow_text(plant(forty), 1, 0), 24);
  EXPECT_EQ(flow_line_h(), 7);
}

TEST_F(FlowText, WordsLongerThanTheBufferAreLaidAndCollectingGoesOn) {
  // The font slot words follow the buffer and keep their values.
  uint16_t slots[5];
  for (int i = 0; i < 5; ++i) slots[i] = ds_rd16(kit::ShellLook::FONT_WORDS[i]);
  text_font();
  lm_set_cur_rect({RX, RY, 10 * CHAR_W, 100});
  flow_setup(0, 7, 0);
  // A 200-character word: 127 laid, then the 73 left, each on its own line.
  EXPECT_EQ(flow_text(plant("AB " + std::string(200, 'W') + " CD"), 1, 0), 4 * 7);
  // The same through a substituted text.
  EXPECT_EQ(flow_text(plant("AB %L CD"), 1, subst_), 4 * 7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ds_rd16(kit::ShellLook::FONT_WORDS[i]), slots[i]);
  // A word of 126 characters is laid whole, as before.
  EXPECT_EQ(flow_text(plant("AB " + std::string(126, 'W') + " CD"), 1, 0), 3 * 7);
}

TEST_F(FlowText, ButtonsInlineWithTheirGeometryAndLineCount) {
  const int x0 = 30, y0 = 40;
  auto labelled = [](const char* label) {
    kit::HotspotSpec e;
    e.label_text = label;
    return e;
  };
  const far_ptr table =
      rig_.hotspot_table({kit::hs_spec(20, 30, 200, 100), labelled("OK"), kit::HotspotSpec{}, labelled("CANCEL")});
  ft_btn_text = rig_.str("OR ");
  const int tw_ok = kit::model_text_width(small(), "OK"), tw_cancel = kit::model_text_width(small(), "CANCEL");
  const int w_press = kit::model_text_width(small(), "PRESS ");
  // "PRESS %a %b%c", first 1: a -> entry 1 a button, b -> a text, c ->
  // entry 3 a button that no longer fits and wraps.
  const int after_a = x0 + w_press + tw_ok + 5;
  const int after_or = after_a + kit::model_text_width(small(), " ") + kit::model_text_width(small(), "OR ");
  const int right = after_or + tw_cancel + 3;
  const uint16_t list = rig_.prog().plant(std::vector<uint8_t>{0, 0, 0, 0}.data(), 4);
  ds_wr16(list, rig_.str("PRESS %a %b%c"));
  kit::dialog_page_reset();
  const std::vector<uint8_t> before = kit::dialog_back_page();
  EXPECT_EQ(flow_text_buttons(table, 1, btn_cb_, list, x0, y0, static_cast<int16_t>(right)), 2);
  ASSERT_EQ(ft_btn_seen.size(), 3u);
  EXPECT_EQ(ft_btn_seen[1].first, 'b');
  EXPECT_EQ(ft_btn_seen[0].second, far_off(kit::ShellRig::entry_at(table, 1)));
  EXPECT_EQ(ft_btn_seen[2].second, far_off(kit::ShellRig::entry_at(table, 3)));
  auto field = [&](int i, uint16_t off) {
    return static_cast<int16_t>(far_rd16(far_add(kit::ShellRig::entry_at(table, i), off)));
  };
  // Entries relative to entry 0 at (20, 30).
  EXPECT_EQ(field(1, HS_X), x0 + w_press - 20 - 1);
  EXPECT_EQ(field(1, HS_Y), y0 - 30 - 3);
  EXPECT_EQ(field(1, HS_W), tw_ok + 4);
  EXPECT_EQ(field(2, HS_W), 0) << "entry 2 gave a text";
  EXPECT_EQ(field(3, HS_W), tw_cancel + 4);
  EXPECT_EQ(field(3, HS_H), 9);
  EXPECT_EQ(field(3, HS_WORD), 1);
  EXPECT_EQ(far_rd8(far_add(kit::ShellRig::entry_at(table, 3), HS_MASK)), 3);
  // 'c' wrapped: the next line at the left margin.
  EXPECT_EQ(field(3, HS_X), x0 - 20 - 1);
  EXPECT_EQ(field(3, HS_Y), y0 + 11 - 30 - 3);
  // The words are engraved in the small font where the pen laid them.
  kit::ShellModel m(before);
  m.engrave(small(), "PRESS ", 0xC7, 0xB3, 0xC0, x0, y0);
  m.engrave(small(), " ", 0xC7, 0xB3, 0xC0, after_a, y0);
  m.engrave(small(), "OR ", 0xC7, 0xB3, 0xC0, after_a + kit::model_text_width(small(), " "), y0);
  EXPECT_EQ(m.diff(kit::dialog_back_page()), "");
}

TEST_F(FlowText, ButtonsLetterOutsideTheTableIsText) {
  const far_ptr table = rig_.hotspot_table({kit::hs_spec(0, 0, 200, 100)}, 40);
  const far_ptr past = kit::ShellRig::entry_at(table, 40);
  const uint32_t past_bytes = far_rd32(past);
  const uint16_t list = rig_.prog().plant(std::vector<uint8_t>{0, 0, 0, 0}.data(), 4);
  // 'c' after first 38 is entry 40; 'A' after first 0 is entry -32.
  for (const auto& [text, first] : {std::pair{"GO %c", 38}, std::pair{"GO %A", 0}}) {
    SCOPED_TRACE(text);
    ds_wr16(list, rig_.str(text));
    EXPECT_EQ(flow_text_buttons(table, static_cast<int16_t>(first), btn_cb_, list, 10, 10, 300), 1);
    EXPECT_TRUE(ft_btn_seen.empty());
    EXPECT_EQ(far_rd32(past), past_bytes);
  }
}

TEST_F(FlowText, ButtonsCopyAtMost299CharactersAndStopOnATrailingPercent) {
  const far_ptr table = rig_.hotspot_table({kit::hs_spec(0, 0, 200, 100)}, 40);
  const uint16_t list = rig_.prog().plant(std::vector<uint8_t>{0, 0, 0, 0}.data(), 4);
  // 299 characters are copied: the "%a" after them is never seen, and the
  // stack above the copy (the pen) is intact, so the count is right.
  std::string long_text;
  while (long_text.size() < 299) long_text += "AB ";
  long_text.resize(299);
  ds_wr16(list, rig_.str(long_text + "%a"));
  const int16_t lines = flow_text_buttons(table, 0, btn_cb_, list, 0, 0, 319);
  EXPECT_TRUE(ft_btn_seen.empty());
  ds_wr16(list, rig_.str(long_text));
  EXPECT_EQ(flow_text_buttons(table, 0, btn_cb_, list, 0, 0, 319), lines);
  EXPECT_GT(lines, 1);
  ds_wr16(list, rig_.str("GO %"));
  const kit::LmStop s = kit::lm_stop([&] { flow_text_buttons(table, 0, btn_cb_, list, 0, 0, 319); });
  EXPECT_TRUE(s.asserted);
  EXPECT_EQ(s.module, kit::lm_module_text(0x4EAC));
  EXPECT_EQ(s.line, 291);
}

}  // namespace

}  // namespace test_shell_flow_text
