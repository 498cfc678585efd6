// The career decision on the shell rig: per case the buttons shown (place,
// mask, flags, labels), the text lines (one screen string, or the set's
// 80-byte text between two, a fourth in case 3), each shown button's
// answer; Esc, which does not leave it; and the stop when the set's text
// file is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/pilot_rec.h"
#include "core/mem.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/decision.h"
#include "shell/roster.h"

namespace test_shell_decision {

namespace {

struct Decision : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::DecisionKit dec{rig};
  static constexpr uint8_t MODULE = 3;
  // 90 letters: only the first 80 are the set's text.
  std::string set_file = std::string(40, 'A') + std::string(40, 'B') + std::string(10, 'Z');

  Decision() {
    ds_wr8(LM_PILOT + PR_CSET, MODULE);
    rig.dir().write(kit::DecisionKit::set_text_path(MODULE), set_file);
  }
  static std::string far_text(far_ptr p) {
    std::string s;
    for (char ch; (ch = static_cast<char>(far_rd8(p))) != 0; p = far_add(p, 1)) s += ch;
    return s;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int k = 0; k < DEC_LINES; ++k) {
      const far_ptr p = ds_rd32(static_cast<uint16_t>(LM_DEC_LINES + 4 * k));
      if (p == 0) break;
      out.push_back(far_text(p));
    }
    return out;
  }
};

TEST_F(Decision, EachCaseShowsItsButtonsAndLinesAndEachButtonAnswers) {
  const std::string s_first = dec.strings[kit::DecisionKit::STR_FIRST];
  const std::string s_third = dec.strings[kit::DecisionKit::STR_THIRD];
  const std::string s_last = dec.strings[kit::DecisionKit::STR_LAST];
  const std::string text80 = set_file.substr(0, 80);
  const std::vector<std::string> want_lines[4] = {
      {s_last}, {s_last}, {s_first, text80, s_third}, {s_first, text80, s_third, s_last}};
  for (int c = 0; c < 4; ++c) {
    const kit::DecisionCase& d = kit::DecisionKit::cases()[static_cast<size_t>(c)];
    for (int entry = DEC_ENTRY_ANOTHER; entry <= DEC_ENTRY_END; ++entry) {
      if (d.y[static_cast<size_t>(entry - 2)] == 0) continue;
      SCOPED_TRACE("case " + std::to_string(c) + ", entry " + std::to_string(entry));
      std::vector<kit::ShellSample> s = {kit::idle(), kit::idle()};
      for (const kit::ShellSample& k : kit::DecisionKit::click(c, entry)) s.push_back(k);
      s.push_back(kit::idle());
      rig.script(s);
      ds_wr16(LM_DEC_CHOICE, 0xAAAA);
      const uint8_t got = career_decision(static_cast<uint8_t>(c >> 1), static_cast<uint8_t>(c & 1));
      const uint8_t want = entry == DEC_ENTRY_END ? 0 : entry == DEC_ENTRY_SET ? 1 : d.result2;
      EXPECT_EQ(got, want);
      EXPECT_EQ(ds_rd8(LM_DEC_CASE), c);
      EXPECT_EQ(far_rd16(far_add(LM_DEC_TABLE, HS_H)), d.height);
      for (int i = 2; i <= 4; ++i) {
        const far_ptr e = hs_entry(LM_DEC_TABLE, static_cast<int16_t>(i));
        const int8_t y = d.y[static_cast<size_t>(i - 2)];
        EXPECT_EQ(static_cast<int16_t>(far_rd16(far_add(e, HS_Y))), y) << i;
        EXPECT_EQ(far_rd8(far_add(e, HS_MASK)), y != 0 ? 0x74 : 0) << i;
        EXPECT_EQ(far_rd8(far_add(e, HS_FLAGS)), y != 0 ? 0x82 : 0) << i;
        if (y != 0 && i < 4) {
          EXPECT_EQ(far_rd16(far_add(e, HS_LABEL)), i == 2 ? d.label2 : d.label3) << i;
        }
      }
      EXPECT_EQ(lines(), want_lines[c]);
    }
  }
}

// A short set text is taken as far as the file goes.
TEST_F(Decision, AShortSetTextEndsWhereTheFileEnds) {
  rig.dir().write(kit::DecisionKit::set_text_path(MODULE), "SHORT");
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const kit::ShellSample& k : kit::DecisionKit::click(3, DEC_ENTRY_END)) s.push_back(k);
  rig.script(s);
  EXPECT_EQ(career_decision(1, 1), 0);
  ASSERT_EQ(lines().size(), 4u);
  EXPECT_EQ(lines()[1], "SHORT");
}

// Esc does not leave the decision: the screen stays until a button
// answers, whatever choice word an earlier screen left (3, "end the
// career" to the campaign's end, on the real path).
TEST_F(Decision, EscDoesNotLeaveTheScreen) {
  std::vector<kit::ShellSample> s = {kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle(), kit::key_tap(kit::SC_ESC),
                                     kit::idle()};
  for (const kit::ShellSample& k : kit::DecisionKit::click(1, DEC_ENTRY_SET)) s.push_back(k);
  s.push_back(kit::idle());
  rig.script(s);
  ds_wr16(LM_DEC_CHOICE, 3);
  EXPECT_EQ(career_decision(0, 1), 1);
}

TEST_F(Decision, AMissingSetTextStopsAtLine244) {
  std::filesystem::remove(rig.dir().path() / kit::DecisionKit::set_text_path(MODULE));
  rig.script({kit::idle()});
  const std::string stop = kit::lm_stop_text([] { career_decision(1, 0); });
  EXPECT_NE(stop.find("244"), std::string::npos) << stop;
}

}  // namespace

}  // namespace test_shell_decision
