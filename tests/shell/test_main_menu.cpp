// The main menu on the shell rig with the kit's menu screen: the loop's
// branches to the career menu and the fly menu, Esc
// ignored, the choice kept and focused again, the sub-menu of button 4 in
// the choice dialog (cancelled, preferences, training flight, credits),
// the viewer's cancelled choosers, the hand-overs to the flight program
// with their mission kinds, and the front page on opening against the
// model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_chooser.h"
#include "kit/kit_choose.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mains.h"
#include "kit/kit_pages.h"
#include "kit/kit_prog.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_prefs.h"
#include "kit/kit_vga.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/careermenu.h"
#include "shell/choose.h"
#include "shell/flymiss.h"
#include "shell/mainmenu.h"
#include "shell/once.h"
#include "shell/preflight.h"
#include "shell/screen.h"
#include "shell/view.h"

namespace test_shell_main_menu {

namespace {

using Calls = std::vector<std::string>;

struct MainMenu : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::PrefsKit prefs{rig};
  kit::ChooseKit choose{rig, menu.look};

  // The menu's screen is opened first (opening it the first time pumps the
  // host on its own); then the samples followed by a click on button 6 are
  // scripted and the menu runs.
  MainMenu() {
    rig.script({});
    screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);
  }
  void run(std::vector<kit::ShellSample> samples) {
    samples.insert(samples.begin(), kit::idle());
    for (const kit::ShellSample& s : kit::MainMenuKit::click(MM_LEAVE)) samples.push_back(s);
    rig.script(samples);
    main_menu();
  }
  static std::vector<kit::ShellSample> clicks(const std::vector<int>& buttons) {
    std::vector<kit::ShellSample> out;
    for (int b : buttons)
      for (const kit::ShellSample& s : kit::MainMenuKit::click(b)) out.push_back(s);
    return out;
  }
  // Button 4, then row k of its choice dialog (3 options: 3 is cancel).
  std::vector<kit::ShellSample> other(int k) const {
    std::vector<kit::ShellSample> out = clicks({MM_OTHER});
    const int m = choose.choice_width({"O97", "O98", "O99"});
    for (const kit::ShellSample& s : kit::ChooseKit::click(kit::ChooseKit::choice_row(3, m, k))) out.push_back(s);
    return out;
  }
};

TEST(MainMenuModule, TheShellReachesTheMenuAndDialogsInitSetsUpItsLinks) {
  EXPECT_EQ(shell_once_inits_get().mm_init, &mm_init);
  const shell_services services = shell_services_set({});
  shell_services_set(services);
  EXPECT_EQ(services.main_menu, &main_menu);
}

TEST_F(MainMenu, EscIsIgnoredTheChoicePersistsAndIsFocusedAgain) {
  // Esc, then buttons 2 and 1; the focus at the first sample of each
  // opening of the menu.
  // The career menu is left with Esc.
  const kit::CareerMenuKit career{rig};
  std::vector<kit::ShellSample> s = {kit::key_tap(kit::SC_ESC), kit::idle()};
  const size_t first_click = s.size() + 1;
  for (const kit::ShellSample& c : clicks({MM_CAREER})) s.push_back(c);
  s.push_back(kit::idle());
  const size_t in_career = s.size() + 1;
  s.push_back(kit::key_tap(kit::SC_ESC));
  s.push_back(kit::idle());
  for (const kit::ShellSample& c : clicks({MM_FLY})) s.push_back(c);
  // The fly menu, left with Esc once it is up.
  const kit::FlyMenuKit fly{rig};
  const size_t in_fly = s.size() + 1 + 8;
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));
  s.push_back(kit::idle());
  std::vector<int16_t> focus_at;
  const size_t n = kit::MainMenuKit::click(1).size();
  far_ptr career_table = 0, fly_table = 0;
  rig.before_sample = [&focus_at, &career_table, &fly_table, first_click, in_career, in_fly, n](size_t i) {
    if (i == in_career) career_table = ds_rd32(LM_HS_TABLE);
    if (i == in_fly) fly_table = ds_rd32(LM_HS_TABLE);
    if (i == 0 || i == first_click + n + 3 || i == first_click + 2 * n + 3 + 10)
      focus_at.push_back(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)));
  };
  run(s);
  EXPECT_EQ(career_table, LM_CM_TABLE);
  EXPECT_EQ(fly_table, LM_FLY_TABLE);
  EXPECT_TRUE(rig.stand_ins.empty());
  EXPECT_EQ(focus_at, (std::vector<int16_t>{1, MM_CAREER, MM_FLY}));
  EXPECT_EQ(ds_rd8(LM_MM_CHOICE), MM_LEAVE);
}

TEST_F(MainMenu, TheViewersChooserLeadsToTheServiceOrNationChooser) {
  // The real viewer chooser, then the real service and nation chooser,
  // left with Esc: which tables ran is read at every pump.
  const kit::VwhichKit vwhich{rig};
  kit::ChooserKit chooser{rig};
  chooser.write_names({"SA", "SB", "SC", "SD"}, {"NA", "NB"});
  kit::ChooserKit::service_list({3, 1});
  struct Case {
    int entry;  // the viewer chooser's entry
    bool chooser;
  };
  const Case cases[] = {{kit::VwhichKit::E_AIRCRAFT, true}, {kit::VwhichKit::E_SHIPS, true},
                        {kit::VwhichKit::E_CANCEL, false}};
  for (const Case& c : cases) {
    bool saw_vwhich = false, saw_chooser = false;
    rig.before_sample = [&](size_t) {
      const far_ptr t = ds_rd32(LM_HS_TABLE);
      saw_vwhich = saw_vwhich || t == LM_VWHICH_HS;
      saw_chooser = saw_chooser || t == LM_FF_TABLE;
    };
    rig.stand_ins.clear();
    std::vector<kit::ShellSample> s = clicks({MM_VIEWER});
    for (const kit::ShellSample& k : kit::VwhichKit::after_opening(kit::VwhichKit::click(c.entry))) s.push_back(k);
    if (c.chooser)
      for (const kit::ShellSample& k : kit::ChooserKit::after_opening({kit::key_tap(kit::SC_ESC)})) s.push_back(k);
    run(s);
    rig.before_sample = nullptr;
    EXPECT_TRUE(saw_vwhich) << c.entry;
    EXPECT_EQ(saw_chooser, c.chooser) << c.entry;
    EXPECT_EQ(rig.stand_ins, Calls{}) << c.entry;
  }
}

TEST_F(MainMenu, TheSubMenuOfButton4CancelledOrPreferences) {
  // Cancelled: nothing but the dialog; its entry offers three options, the
  // sub-choice is none and the option strings are freed again.
  run(other(3));
  EXPECT_EQ(rig.stand_ins, Calls{});
  EXPECT_EQ(far_rd16(far_add(LM_MM_TABLE, HS_BYTES * MM_OTHER + HS_WORD)), MM_OTHER_OPTIONS);
  EXPECT_EQ(ds_rd8(LM_MM_SUB), MM_SUB_NONE);
  EXPECT_EQ(ds_rd16(LM_STRINGS_INDEX), 0);
  // Option 0: the preferences screen (accepted at once), and the menu
  // again on button 4.
  rig.stand_ins.clear();
  std::vector<kit::ShellSample> s = other(MM_SUB_PREFS);
  const size_t accept_at = s.size() + 1;  // after run's leading idle
  for (const kit::ShellSample& k : kit::PrefsKit::click(kit::PrefsKit::ACCEPT)) s.push_back(k);
  std::vector<int16_t> screen_at_accept, choice_at_accept;
  rig.before_sample = [accept_at, &screen_at_accept, &choice_at_accept](size_t i) {
    if (i != accept_at) return;
    screen_at_accept.push_back(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)));
    choice_at_accept.push_back(ds_rd8(LM_MM_CHOICE));
  };
  run(s);
  rig.before_sample = nullptr;
  EXPECT_EQ(rig.stand_ins, Calls{});
  EXPECT_EQ(screen_at_accept, std::vector<int16_t>{46});
  EXPECT_EQ(choice_at_accept, std::vector<int16_t>{MM_OTHER});
  // Any other option (the dialog's choice byte set to 7 before the click):
  // nothing.
  rig.stand_ins.clear();
  const std::vector<kit::ShellSample> seven = other(0);
  const size_t release = seven.size();  // after run's leading idle: the dialog click's release
  rig.before_sample = [release](size_t i) {
    if (i == release) ds_wr8(LM_CH_BYTE, 7);
  };
  run(seven);
  EXPECT_EQ(rig.stand_ins, Calls{});
  EXPECT_EQ(ds_rd8(LM_MM_SUB), 7);
}

TEST_F(MainMenu, SubMenuOption2PlaysTheCreditsThenTheShellMusic) {
  // No credits file: nothing is played; the menu's palette is made pending
  // again and the shell's music restarts.
  run(other(MM_SUB_CREDITS));
  EXPECT_EQ(rig.stand_ins, Calls{});
  const std::vector<std::string> music = {"play 1002"};
  std::vector<std::string> plays;
  for (const std::string& c : rig.sounds)
    if (c == "play 1002") plays.push_back(c);
  EXPECT_EQ(plays, music);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), MM_SCREEN);
}

// A hand-over ends the shell (its devices shut down): one flight a rig.
struct MainMenuFlight : MainMenu, ::testing::WithParamInterface<int> {};

TEST_P(MainMenuFlight, TrainingAndCarrierFlightsHandTheirKindToTheFlightProgram) {
  const bool training = GetParam() == MM_OTHER;
  kit::ShellFakes fakes;
  ds_wr8(LM_MISSION_HEADER, 0);
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const kit::ShellSample& k : training ? other(MM_SUB_TRAINING) : clicks({GetParam()})) s.push_back(k);
  rig.script(s);
  EXPECT_EQ(kit::exit_code_of([] { main_menu(); }), 3);
  EXPECT_EQ(ds_rd8(LM_MISSION_HEADER), training ? MM_KIND_TRAINING : MM_KIND_CARRIER);
  ASSERT_FALSE(fakes.calls.empty());
  EXPECT_EQ(fakes.calls.front(), "screen_show 37 0 0");
  EXPECT_EQ(rig.stand_ins, Calls{});
}
INSTANTIATE_TEST_SUITE_P(Buttons, MainMenuFlight, ::testing::Values(int{MM_OTHER}, int{MM_CARRIER}));

TEST_F(MainMenu, TheFrontPageOnOpeningIsTheModelsMenu) {
  std::vector<uint8_t> front;
  rig.before_sample = [&front](size_t i) {
    if (i == 0) front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  };
  run({});
  ASSERT_FALSE(front.empty());
  const std::string off_model = menu.model().diff(front);
  EXPECT_EQ(off_model, "");
  // The golden picture is written again only from a page that agrees with
  // the model (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/main_menu.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(front);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "main_menu"), "");
}

}  // namespace

}  // namespace test_shell_main_menu
