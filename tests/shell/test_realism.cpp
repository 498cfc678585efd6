// The realism screen: the percentage (a table of blocks, weights and
// mission kinds, the 16-bit product and a zero weight sum among them), the
// presets with mission kind 0, and the screen on the shell rig: option
// buttons and check boxes, the graded options' steps and labels (and a
// damaged file's grades outside 0-2), option 6 in kind 0, presets, restore, Esc, and where the block comes from and goes
// to inside and outside a career.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/mem.h"
#include "campaign/pilot_rec.h"
#include "dos/lm_main.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_realism_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/realism.h"
#include "shell/roster.h"

namespace test_shell_realism {

namespace {

using kit::RealBlock;
using K = kit::RealismScreenKit;

void put_weights(const std::vector<int8_t>& w) {
  for (size_t i = 0; i < w.size(); ++i) ds_wr8(static_cast<uint16_t>(LM_REAL_WEIGHTS + i), static_cast<uint8_t>(w[i]));
}

RealBlock all_on() {
  RealBlock b;
  b.fill(1);
  b[REAL_GRADED_A] = 2;
  b[REAL_GRADED_B] = 2;
  return b;
}

TEST(RealismPercent, FollowsTheWeightsTheGradesAndTheKind) {
  kit::LmGame g;
  const std::vector<int8_t> w5(16, 5);
  RealBlock seven_off = all_on();
  seven_off[REAL_OPTION_FLOOR] = 0;
  RealBlock six_off = all_on();
  six_off[REAL_KIND0_OFF] = 0;
  RealBlock graded_one{};
  graded_one[REAL_OPTION_FLOOR] = 1;
  graded_one[REAL_GRADED_A] = 1;
  const struct Case {
    const char* what;
    std::vector<int8_t> weights;
    RealBlock block;
    uint8_t kind;
    int16_t want;
  } cases[] = {
      {"all on", w5, all_on(), 1, 100},
      {"nothing on", w5, RealBlock{}, 1, 0},
      // Option 7 off: 20 x share, so at most 20.
      {"all but option 7", w5, seven_off, 1, 18},  // 20 x 75 / 80
      // Kind 0 counts option 6 on even though it is off.
      {"option 6 off, kind 1", w5, six_off, 1, 95},
      {"option 6 off, kind 0", w5, six_off, 0, 100},
      // Graded 1 of weight 5 gives 2 (rounded toward zero): 20 + 80 x 7 / 80.
      {"option 7 and grade 1", w5, graded_one, 1, 27},
      // Weights of 127: 80 x 2032 does not fit 16 bits; the DOS product
      // wraps to 31488, and 31488 / 2032 gives 15.
      {"16-bit product", std::vector<int8_t>(16, 127), all_on(), 1, 35},
      // Weights summing to 0 would have divided by zero: the share is 0.
      {"zero sum, option 7 on", {5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, all_on(), 1, 20},
      {"zero sum, option 7 off", {5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, seven_off, 1, 0},
  };
  const uint16_t block = 0x0900;
  for (const Case& c : cases) {
    put_weights(c.weights);
    K::put_block(block, c.block);
    EXPECT_EQ(real_percent(block, c.kind), c.want) << c.what;
  }
}

TEST(RealismPreset, FillsTheBlockAndClearsOption6InKind0) {
  kit::LmGame g;
  RealBlock row1;
  for (int i = 0; i < 16; ++i) row1[static_cast<size_t>(i)] = static_cast<int8_t>(i + 1);
  K::put_block(static_cast<uint16_t>(LM_REAL_PRESETS + 16), row1);
  const uint16_t block = 0x0900;
  for (uint8_t kind : {uint8_t{0}, uint8_t{2}}) {
    ds_wr8(LM_MISSION_HEADER, kind);
    K::put_block(block, RealBlock{});
    // Through the platform's seam, as the realism loader reaches it.
    shell_real_apply_preset(block, 1);
    RealBlock want = row1;
    if (kind == 0) want[REAL_KIND0_OFF] = 0;
    EXPECT_EQ(K::block_at(block), want) << int{kind};
  }
}

// The screen on the rig: weights of 5 (so every option is 1/16 of the
// percentage), presets 0-3 (0 all off, 1 all on, 2 and 3 patterns).

struct RealismScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::RealismScreenKit real{rig, std::vector<int8_t>(16, 5), presets()};

  static std::vector<RealBlock> presets() {
    RealBlock p2{}, p3{};
    for (int i = 0; i < 16; i += 2) p2[static_cast<size_t>(i)] = 1;
    for (int i = 1; i < 16; i += 2) p3[static_cast<size_t>(i)] = 1;
    return {RealBlock{}, all_on(), p2, p3};
  }
  RealismScreen() {
    ds_wr8(LM_MISSION_HEADER, 1);
    ds_wr8(LM_REAL_IN_CAREER, 0);
  }

  // The clicks, then accept.
  void run(const std::vector<int>& clicks, bool accept = true) {
    // Opening the screen takes a few pumps before the loop reads input.
    std::vector<kit::ShellSample> s(8, kit::idle());
    for (int e : clicks)
      for (const kit::ShellSample& k : K::click(e)) s.push_back(k);
    if (accept)
      for (const kit::ShellSample& k : K::click(K::E_ACCEPT)) s.push_back(k);
    else
      s.push_back(kit::key_tap(kit::SC_ESC));
    rig.script(s);
    realism_run();
  }
  static uint16_t check(int option_button) {
    return far_rd16(far_add(hs_entry(LM_REAL_TABLE, static_cast<int16_t>(option_button + REAL_CHECK_STEP)), HS_WORD));
  }
  std::string label(int entry) {
    return rig.prog().str_at(far_rd16(far_add(hs_entry(LM_REAL_TABLE, static_cast<int16_t>(entry)), HS_LABEL)));
  }
  bool exists(const char* f) const { return std::filesystem::exists(rig.dir().path() / f); }
  RealBlock file(const char* f) const {
    EXPECT_TRUE(exists(f)) << f;
    const std::string s = rig.dir().read(f);
    RealBlock b{};
    for (size_t i = 0; i < 16 && i < s.size(); ++i) b[i] = static_cast<int8_t>(s[i]);
    return b;
  }
};

TEST_F(RealismScreen, OutsideACareerTheFileIsReadTheClicksEditAndTheSaveFileIsWritten) {
  // No file to read: preset 0 (all off) through the realism loader.
  run({K::E_OPTION0 + 0, K::E_OPTION0 + 3, K::E_OPTION0 + 3, K::E_OPTION0 + 7});
  RealBlock want{};
  want[0] = 1;
  want[7] = 1;
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), want);
  EXPECT_EQ(check(K::E_OPTION0 + 0), 1);
  EXPECT_EQ(check(K::E_OPTION0 + 3), 0);
  EXPECT_EQ(check(K::E_OPTION0 + 7), 1);
  // The percentage as last drawn: 20 + 80 x 10 / 80.
  EXPECT_EQ(rig.prog().str_at(LM_REAL_PERCENT_TEXT), "30");
  EXPECT_EQ(file(K::SAVE_FILE), want);
  EXPECT_FALSE(exists(K::CAREER_FILE));
  // Next time the load file's block is the one shown.
  RealBlock loaded{};
  loaded[2] = 1;
  rig.dir().write(K::LOAD_FILE, std::string(16, '\0').replace(2, 1, 1, '\1'));
  run({});
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), loaded);
  EXPECT_EQ(check(K::E_OPTION0 + 2), 1);
}

TEST_F(RealismScreen, ThePercentageIsDrawnInItsBoxAtTheFixedPlace) {
  RealBlock b{};
  b[REAL_OPTION_FLOOR] = 1;
  b[3] = 1;
  rig.dir().write(K::LOAD_FILE, std::string(b.begin(), b.end()));
  run({});
  const std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  // The entry: a popup box, the head (string 18) engraved and centred 3
  // below its top; the value (20 + 80 x 10 / 80 = 30) in an inset box at
  // (222, 154, 22, 10), centred, 3 below the box's top, in colour 204.
  const kit::ShellRect e = K::rect(K::E_PERCENT);
  const kit::FontSpec& f = menu.look.font(0x421E);
  const std::string& head = real.strings[REAL_STR_PERCENT];
  kit::ShellModel m(page);
  m.popup_box(e);
  m.engrave(f, head, 193, 177, 192, kit::ShellModel::center_x(f, head, e.x, e.w), e.y + 3);
  const kit::ShellRect v{REAL_PERCENT_X, REAL_PERCENT_Y, REAL_PERCENT_W, REAL_PERCENT_H};
  m.inset_box(v);
  m.text(f, "30", kit::ShellModel::center_x(f, "30", v.x, v.w), v.y + 3, 204);
  EXPECT_EQ(m.diff(page), "");
}

TEST_F(RealismScreen, GradedOptionsStep0To2AndBackWithTheirLabels) {
  const int a = K::E_OPTION0 + 10, b = K::E_OPTION0 + 11;
  const struct {
    int clicks;
    int8_t want;
  } steps[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  for (const auto& s : steps) {
    rig.dir().write(K::LOAD_FILE, std::string(16, '\0'));
    std::vector<int> clicks(static_cast<size_t>(s.clicks), a);
    clicks.insert(clicks.end(), static_cast<size_t>(s.clicks), b);
    run(clicks);
    EXPECT_EQ(K::block_at(LM_REAL_BLOCK)[REAL_GRADED_A], s.want) << s.clicks;
    EXPECT_EQ(K::block_at(LM_REAL_BLOCK)[REAL_GRADED_B], s.want) << s.clicks;
    EXPECT_EQ(label(K::E_GRADED_A), real.strings[static_cast<size_t>(REAL_STR_GRADED_A + s.want)]);
    EXPECT_EQ(label(K::E_GRADED_B), real.strings[static_cast<size_t>(REAL_STR_GRADED_B + s.want)]);
  }
}

// A damaged file's grades outside 0-2 (3, and -1) count as grade 0, as
// the preferences show a value past their options: grade 0's labels, no
// share in the percentage (20 + 80 x 5 / 80 with option 7 on), and a click
// steps on to grade 1.
TEST_F(RealismScreen, GradesOutside0To2CountAsGrade0) {
  const int a = K::E_OPTION0 + 10, b = K::E_OPTION0 + 11;
  for (const int clicks : {0, 1}) {
    SCOPED_TRACE(clicks);
    RealBlock damaged{};
    damaged[REAL_OPTION_FLOOR] = 1;
    damaged[REAL_GRADED_A] = 3;
    damaged[REAL_GRADED_B] = -1;
    rig.dir().write(K::LOAD_FILE, std::string(damaged.begin(), damaged.end()));
    std::vector<int> steps(static_cast<size_t>(clicks), a);
    steps.insert(steps.end(), static_cast<size_t>(clicks), b);
    run(steps);
    EXPECT_EQ(label(K::E_GRADED_A), real.strings[static_cast<size_t>(REAL_STR_GRADED_A + clicks)]);
    EXPECT_EQ(label(K::E_GRADED_B), real.strings[static_cast<size_t>(REAL_STR_GRADED_B + clicks)]);
    if (clicks == 0) {
      EXPECT_EQ(rig.prog().str_at(LM_REAL_PERCENT_TEXT), "25");
      EXPECT_EQ(K::block_at(LM_REAL_BLOCK), damaged) << "the bytes stay until stepped";
    } else {
      EXPECT_EQ(K::block_at(LM_REAL_BLOCK)[REAL_GRADED_A], 1);
      EXPECT_EQ(K::block_at(LM_REAL_BLOCK)[REAL_GRADED_B], 1);
    }
  }
}

TEST_F(RealismScreen, InKind0Option6StaysOffAndAPresetClearsIt) {
  ds_wr8(LM_MISSION_HEADER, 0);
  const int six = K::E_OPTION0 + 6;
  run({six});
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK)[REAL_KIND0_OFF], 0);
  EXPECT_EQ(check(six), 0);
  // Preset 1 (all on) in kind 0: everything but option 6, which the
  // percentage counts on: 100.
  run({K::E_PRESET0 + 1});
  RealBlock want = all_on();
  want[REAL_KIND0_OFF] = 0;
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), want);
  EXPECT_EQ(check(six), 0);
  EXPECT_EQ(check(K::E_OPTION0 + 5), 1);
  EXPECT_EQ(rig.prog().str_at(LM_REAL_PERCENT_TEXT), "100");
}

TEST_F(RealismScreen, RestoreBringsBackTheOpeningBlockAndEscKeepsEdits) {
  RealBlock opened{};
  opened[4] = 1;
  opened[REAL_GRADED_B] = 2;
  rig.dir().write(K::LOAD_FILE, std::string(opened.begin(), opened.end()));
  run({K::E_PRESET0 + 2, K::E_OPTION0 + 4, K::E_RESTORE});
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), opened);
  EXPECT_EQ(check(K::E_OPTION0 + 4), 1);
  EXPECT_EQ(check(K::E_OPTION0 + 2), 0);
  EXPECT_EQ(label(K::E_GRADED_B), real.strings[static_cast<size_t>(REAL_STR_GRADED_B + 2)]);
  // Esc leaves too: the screen has no cancel, the edit is kept and saved.
  run({K::E_OPTION0 + 1}, false);
  opened[1] = 1;
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), opened);
  EXPECT_EQ(file(K::SAVE_FILE), opened);
}

TEST_F(RealismScreen, InACareerTheBlockIsThePilotsAndGoesToTheRecordAndTheCareerFile) {
  ds_wr8(LM_REAL_IN_CAREER, 1);
  ds_wr8(LM_PILOT + PR_SLOT, 2);
  RealBlock pilot{};
  pilot[9] = 1;
  K::put_block(LM_REAL_PILOT, pilot);
  rig.dir().write(K::LOAD_FILE, std::string(16, '\1'));  // not read in a career
  run({K::E_OPTION0 + 0});
  pilot[0] = 1;
  EXPECT_EQ(K::block_at(LM_REAL_BLOCK), pilot);
  EXPECT_EQ(K::block_at(LM_REAL_PILOT), pilot);
  // Stored into the pilot's roster slot.
  RealBlock slot{};
  for (uint16_t i = 0; i < 16; ++i) slot[i] = static_cast<int8_t>(far_rd8(far_add(ro_slot(2), PR_REALISM + i)));
  EXPECT_EQ(slot, pilot);
  EXPECT_EQ(file(K::CAREER_FILE), pilot);
  EXPECT_FALSE(exists(K::SAVE_FILE));
}

}  // namespace

}  // namespace test_shell_realism
