// The fly menu on the shell rig: the custom button's layout and link sets
// by the custom missions' presence, Esc, the refusal of an empty best list
// that keeps the menu, the historical button through the historical screen
// and on to a flight, a cancelled service chooser that returns without a
// mission (the generated waypoints freed), a cancelled ace chooser, an
// accepted custom mission that is not flown, one random draw per frame, and
// the page on opening against the model of the drawing rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_campsel.h"
#include "kit/kit_chooser.h"
#include "kit/kit_custmiss.h"
#include "kit/kit_dogace.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flyhist.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_prog.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/custmiss.h"
#include "shell/dialogs.h"
#include "shell/dogace.h"
#include "shell/draw.h"
#include "shell/flyhist.h"
#include "shell/flymiss.h"
#include "shell/menu.h"
#include "shell/preflight.h"
#include "shell/screen.h"

namespace test_shell_flymenu {

namespace {

using Samples = std::vector<kit::ShellSample>;
using F = kit::FlyMenuKit;
using K = kit::FlyHistKit;

Samples fmt_cat(std::initializer_list<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Samples fmt_opening() { return Samples(8, kit::idle()); }

struct FlyMenu : ::testing::Test {
  kit::ShellRig rig;
  kit::CampSelKit cs{rig, 62};
  // The ace screen's kit plants its table past the rig's planting and
  // clears the room before it: it comes before the kits whose tables lie
  // there (historical missions, fly menu).
  kit::DogAceKit dk{rig};
  kit::ChooserKit chooser{rig};
  kit::RequesterKit req{rig, cs.look, 24};
  kit::BriefScreenKit brief{rig};
  kit::FlyHistKit fh{rig, cs};
  kit::FlyMenuKit fly{rig};
  // After the fly menu's kit: its search pattern is the one planted.
  kit::CustMissKit cm{rig};
  std::vector<far_ptr> tables;

  FlyMenu() {
    fh.install();
    rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
    kit::ChooserKit::service_list({0, 1, 3});
    chooser.write_names({"ZERO", "ONE", "TWO", "THREE"}, {"N0"});
    rig.before_sample = [this](size_t) { tables.push_back(ds_rd32(LM_HS_TABLE)); };
  }
  // One custom mission in the folder (the kit has no way to take it out
  // again).
  void add_custom() const { cm.add("ONE", kit::custom_mission_file(0, "A TITLE", "A TEXT")); }
  int shown(far_ptr table) const {
    int n = 0;
    for (size_t i = 0; i < tables.size(); ++i)
      if (tables[i] == table && (i == 0 || tables[i - 1] != table)) ++n;
    return n;
  }
  static far_ptr entry(int i) { return hs_entry(LM_FLY_TABLE, static_cast<int16_t>(i)); }
  static int16_t field(int i, uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(entry(i), f))); }
};

// Without custom missions the custom button is hidden and the best and
// back buttons take its place; with them it shows with the button
// callback. The five linked entries take the matching link set. Esc
// returns to the caller with the choice at 14.
TEST_F(FlyMenu, TheCustomButtonsLayoutAndEsc) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "custom missions" : "none");
    if (on) add_custom();
    rig.script(fmt_cat({fmt_opening(), {kit::key_tap(kit::SC_ESC), kit::idle()}}));
    flymenu_run();
    EXPECT_EQ(ds_rd8(LM_FLY_CUSTOM), on ? 1 : 0);
    EXPECT_EQ(ds_rd8(LM_FLY_CHOICE), FLY_BACK);
    EXPECT_EQ(ds_rd8(LM_PF_FRESH), 1);
    EXPECT_EQ(field(F::E_BEST, HS_Y), on ? 148 : 122);
    EXPECT_EQ(field(F::E_BACK, HS_X), on ? 10 : 84);
    if (on) {
      EXPECT_EQ(field(F::E_CUSTOM, HS_Y), 122);
      EXPECT_EQ(far_rd32(far_add(entry(F::E_CUSTOM), HS_CALLBACK)), codeptr_far(FA_FLY_BTN_CB));
    } else {
      EXPECT_EQ(far_rd8(far_add(entry(F::E_CUSTOM), HS_MASK)), 0);
      EXPECT_EQ(far_rd8(far_add(entry(F::E_CUSTOM), HS_FLAGS)), 0);
    }
    for (size_t k = 0; k < F::LINKED.size(); ++k) {
      std::array<uint8_t, 4> got{};
      for (size_t b = 0; b < 4; ++b) got[b] = far_rd8(far_add(entry(F::LINKED[k]), static_cast<uint32_t>(HS_LINKS + b)));
      EXPECT_EQ(got, F::links(on, static_cast<int>(k))) << "entry " << int{F::LINKED[k]};
    }
  }
}

// The best-missions button with an empty list shows requester 9 and the
// menu stays; the back button then returns.
TEST_F(FlyMenu, AnEmptyBestListShowsRequester9AndTheMenuStays) {
  ds_wr16(LM_BEST_MISSIONS_COUNT, 0);
  ds_wr16(LM_REQ_MSG, 0xFFFF);
  const auto req_close = kit::RequesterKit::click(kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, 8).btn[0]);
  rig.script(fmt_cat({fmt_opening(), F::click(F::E_BEST, false), req_close, Samples(3, kit::idle()),
                      F::click(F::E_BACK, false)}));
  flymenu_run();
  EXPECT_EQ(ds_rd16(LM_REQ_MSG), static_cast<uint16_t>(FLY_MSG_NO_BEST));
  EXPECT_EQ(ds_rd8(LM_FLY_CHOICE), FLY_BACK);
  EXPECT_EQ(shown(LM_FLY_TABLE), 2);  // before and after the requester
}

// Button 1 (kind FFh) runs the historical screen; leaving it returns
// from the menu at once.
TEST_F(FlyMenu, TheHistoricalButtonRunsTheHistoricalScreen) {
  rig.script(fmt_cat({fmt_opening(), F::click(F::BUTTON_HISTORICAL, false), fmt_opening(),
                      {kit::key_tap(kit::SC_ESC), kit::idle()}}));
  rig.set_overrun(2);
  flymenu_run();
  EXPECT_EQ(shown(LM_FH_TABLE), 1);
  EXPECT_EQ(shown(LM_FLY_TABLE), 1);
  EXPECT_EQ(ds_rd8(LM_FLY_CHOICE), F::BUTTON_HISTORICAL);
}

// Through the historical screen to the flight: the listed mission's file
// is the script, flown as a ready-made mission; the shell ends with code 3.
TEST_F(FlyMenu, AHistoricalMissionFliesThroughItsBriefing) {
  rig.script(fmt_cat({fmt_opening(), F::click(F::BUTTON_HISTORICAL, false), fmt_opening(), K::click(K::E_FLY),
                      Samples(10, kit::idle()), kit::BriefScreenKit::click(BR_FLY), Samples(20, kit::idle())}));
  EXPECT_EQ(kit::exit_code_of([] { flymenu_run(); }), 3);
  EXPECT_EQ(kit::file_bytes(rig.dir(), kit::LMR_SCRIPT), K::mission_file(10));
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_READY);
}

// A quick-mission kind whose service chooser is cancelled returns to the
// caller without a mission: the generated mission's waypoints are freed.
TEST_F(FlyMenu, ACancelledServiceChooserReturnsWithTheWaypointsFreed) {
  ds_wr16(LM_FLIGHT_COUNTS, 1);
  const uint16_t wp = xmalloc(12);
  ds_wr16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR), wp);
  ds_wr16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WAYPOINTS), 1);
  rig.script(fmt_cat({fmt_opening(), F::click(F::button_of_kind(3), false),
                      kit::ChooserKit::after_opening(kit::ChooserKit::click(kit::ChooserKit::E_CANCEL))}));
  rig.set_overrun(2);
  flymenu_run();
  EXPECT_EQ(shown(LM_FF_TABLE), 1);
  EXPECT_EQ(shown(LM_FLY_TABLE), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR)), 0);
}

// The ace duel's chooser cancelled (the ace screen answers FFh) returns to
// the caller without a mission: nothing is freed, no ace is handed over.
TEST_F(FlyMenu, ACancelledAceChooserReturnsWithoutAMission) {
  ds_wr16(LM_FLIGHT_COUNTS, 1);
  const uint16_t wp = xmalloc(12);
  ds_wr16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR), wp);
  ds_wr8(LM_FLY_HANDOFF_ACE, 0x5A);
  rig.script(fmt_cat({fmt_opening(), F::click(F::BUTTON_ACE_DUEL, false),
                      kit::ChooserKit::after_opening(kit::ChooserKit::click(kit::ChooserKit::E_CANCEL))}));
  rig.set_overrun(2);
  flymenu_run();
  EXPECT_EQ(shown(LM_FF_TABLE), 1);
  EXPECT_EQ(shown(LM_DG_SCREEN_TABLE), 0);
  EXPECT_EQ(shown(LM_FLY_TABLE), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR)), wp);
  EXPECT_EQ(ds_rd8(LM_FLY_HANDOFF_ACE), 0x5A);
}

// A custom mission accepted on its screen is not flown: the menu returns
// to the caller.
TEST_F(FlyMenu, AnAcceptedCustomMissionReturnsWithoutFlying) {
  add_custom();
  rig.script(fmt_cat({fmt_opening(), F::click(F::E_CUSTOM, true), fmt_opening(),
                      kit::CustMissKit::click(kit::CustMissKit::ACCEPT)}));
  rig.set_overrun(2);
  const std::optional<int> code = kit::exit_code_of([] { flymenu_run(); });
  EXPECT_FALSE(code.has_value());
  EXPECT_EQ(shown(LM_CU_TABLE), 1);
  EXPECT_EQ(shown(LM_FLY_TABLE), 1);
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, LM_CU_RESULT)), "ONE");
}

// Every pass of the frame draws one number: how long the menu is shown
// moves the generator's draw count.
TEST_F(FlyMenu, EachFrameDrawsOneRandomNumber) {
  screen_show(FLY_SCREEN, FLY_STRINGS_BYTES, 1);
  hs_set_table(LM_FLY_TABLE, FLY_ENTRIES);
  rig.script({});
  menu_set_result(0);
  const uint16_t before = rng_count();
  for (int i = 0; i < 7; ++i) lm_fm_frame_0b16();
  EXPECT_EQ(rng_count(), static_cast<uint16_t>((before + 7) % 1024));
}

// The menu as opened, with and without custom missions, against the model
// drawn from the drawing rules (the window's two columns of 21 rivets, the
// buttons where the layout puts them); the golden picture is written again
// only from a page that agrees with the model (VRNH_WRITE_GOLDEN=1).
// (Each on a shell of its own: a menu once shown without custom missions
// keeps its custom button hidden, as the DOS program's table does.)
TEST(FlyMenuScreen, TheFrontPageOnOpeningIsTheModelsMenu) {
  for (const bool custom : {false, true}) {
    SCOPED_TRACE(custom ? "custom missions" : "none");
    kit::ShellRig rig;
    kit::MainMenuKit menu{rig};
    kit::FlyMenuKit fly{rig, menu.look};
    if (custom) rig.dir().write(F::CUSTOM_FILE, "X");
    std::vector<uint8_t> front;
    int in_menu = 0;
    rig.before_sample = [&](size_t) {
      if (ds_rd32(LM_HS_TABLE) == LM_FLY_TABLE && ++in_menu == 2) front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    rig.script(fmt_cat({fmt_opening(), {kit::key_tap(kit::SC_ESC), kit::idle()}}));
    flymenu_run();
    ASSERT_FALSE(front.empty());
    const std::string off_model = fly.model(custom).diff(front);
    EXPECT_EQ(off_model, "");
    const std::string golden =
        std::string(VRNH_TESTS_DIR) + (custom ? "/shell/golden/fly_menu_custom.png" : "/shell/golden/fly_menu.png");
    const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(front);
    if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
      ASSERT_TRUE(kit::golden_write(golden, frame));
    }
    EXPECT_EQ(kit::golden_diff(golden, frame, custom ? "fly_menu_custom" : "fly_menu"), "");
  }
}

}  // namespace

}  // namespace test_shell_flymenu
