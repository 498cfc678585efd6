// The debriefing on the shell rig with the kit's debriefing screen: the
// value table (every index, negative words), the outcome text by mission
// type (type 5 both ways, the extra strings kept loaded for the screen),
// the type check, and the offer to the best missions only after a flight.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_debrief.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_stdlib.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/draw.h"
#include "gfx/gfx_driver.h"
#include "shell/draw.h"
#include "shell/missdebr.h"
#include "shell/screen.h"

namespace test_shell_missdebr {

namespace {

uint16_t hand(uint16_t at) { return static_cast<uint16_t>(layout_var(G_sim_in) + at); }
uint16_t res(uint16_t at) { return static_cast<uint16_t>(layout_var(G_sim_out) + at); }

// Distinct result words, negative ones among them.
void plant_result() {
  for (uint16_t k = 0; k < RES_REC_BYTES; k += 2) ds_wr16(res(k), static_cast<uint16_t>((k / 2) % 2 != 0 ? -300 - k : 7 * k));
}
int32_t word(uint16_t at) { return static_cast<int16_t>(ds_rd16(res(at))); }

struct Debriefing : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::RequesterKit req{rig, menu.look};
  kit::DebriefKit kit_screen{rig};

  Debriefing() {
    kit::plant_lm_calendar(rig.lm());
    rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
    req.strings.resize(11, "Q");
    rig.dir().write("SCD/S52.SCD", kit::lm_scd_file(req.strings));
    rig.script({});
    screen_show(11, 135, 1);
    plant_result();
  }
  // Runs the debriefing to its continue button; what the first sample
  // sees of the text, the value table and the strings.
  struct Seen {
    std::string text;
    std::vector<int32_t> values;
    bool strings_loaded = false;
  };
  Seen run(uint8_t after_flight, const std::vector<kit::ShellSample>& before = {}) {
    std::vector<kit::ShellSample> s = {kit::idle()};
    for (const kit::ShellSample& k : before) s.push_back(k);
    for (const kit::ShellSample& k : kit::DebriefKit::click_continue()) s.push_back(k);
    rig.script(s);
    Seen seen;
    rig.before_sample = [&seen](size_t i) {
      if (i != 0) return;
      seen.text = kit::far_cstr(make_far(cur_dgroup, ds_rd16(LM_DEBRIEF_TEXT)));
      for (uint16_t k = 0; k < 12; ++k)
        seen.values.push_back(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(ds_rd16(LM_DEBRIEF_VALUES) + 4 * k))));
      seen.strings_loaded = ds_rd8(LM_STRINGS_LOADED) != 0;
    };
    const uint16_t sp = dg_sp;
    debrief_run(after_flight);
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
    return seen;
  }
};

TEST_F(Debriefing, EveryValueOfTheTableFromSignExtendedWords) {
  ds_wr8(hand(SIN_TYPE), 0);
  ds_wr16(res(0), 1);
  const std::vector<int32_t> want = {
      word(34),           word(4),  word(22), word(18), word(20), word(16), word(16) + word(18),
      word(30),           word(26), word(28), word(24), word(24) + word(26)};
  for (int16_t i = 0; i < 12; ++i) EXPECT_EQ(debrief_value(i), want[static_cast<size_t>(i)]) << i;
  EXPECT_LT(debrief_value(0), 0);
  const Seen seen = run(0);
  EXPECT_EQ(seen.values, want);
}

TEST_F(Debriefing, EveryValueBoxShowsItsValueRightAlignedInColourCC) {
  ds_wr8(hand(SIN_TYPE), 0);
  ds_wr8(hand(SIN_SERVICE), 3);
  ds_wr16(res(0), 1);
  std::vector<uint8_t> page;
  rig.script({kit::idle(), kit::idle(), kit::idle()});
  rig.before_sample = [&page](size_t i) {
    if (i == 2) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  };
  // The sample is taken while the screen shows; Esc leaves it.
  rig.script_add(kit::key_tap(kit::SC_ESC));
  rig.script_add(kit::idle());
  debrief_run(0);
  ASSERT_FALSE(page.empty());
  const kit::FontSpec& f = menu.look.font(LM_FONT_SMALL);
  // Entries 6 and 7 show values 0 and 1, entries 13 to 22 values 2 to 11.
  for (int entry : {6, 7, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
    const int index = entry <= 7 ? entry - 6 : entry - 11;
    const std::string text = std::to_string(debrief_value(static_cast<int16_t>(index)));
    const kit::ShellRect r = kit::DebriefKit::rect(entry);
    kit::ShellModel m(page);
    m.text(f, text, r.x + r.w - 3 - kit::model_text_width(f, text), r.y + 3, 0xCC);
    EXPECT_EQ(m.diff(page), "") << "entry " << entry << " value " << text;
  }
}

TEST_F(Debriefing, TheOutcomeTextByMissionType) {
  // Group of each mission type; type 5 reads group 10 only with byte +3 at 4.
  constexpr std::array<int, 11> groups = {0, 1, 2, 3, 4, 10, 5, 6, 8, 9, 7};
  for (uint8_t type = 0; type <= 10; ++type) {
    ds_wr8(hand(SIN_TYPE), type);
    ds_wr8(hand(SIN_BYTE_3), 4);
    ds_wr16(res(0), static_cast<uint16_t>(1 + type % 5));
    const Seen seen = run(0);
    EXPECT_EQ(seen.text, kit::DebriefKit::outcome(groups[type], type % 5)) << int{type};
    EXPECT_FALSE(seen.strings_loaded) << int{type};
  }
  // Type 5 otherwise: text 0 of group 11 whatever the outcome, and the
  // extra strings loaded while the screen shows.
  ds_wr8(hand(SIN_TYPE), 5);
  ds_wr8(hand(SIN_BYTE_3), 3);
  ds_wr16(res(0), 4);
  const Seen seen = run(0);
  EXPECT_EQ(seen.text, kit::DebriefKit::outcome(11, 0));
  EXPECT_TRUE(seen.strings_loaded);
}

TEST_F(Debriefing, AMissionTypeAbove10Stops) {
  ds_wr8(hand(SIN_TYPE), 11);
  ds_wr16(res(0), 1);
  EXPECT_EQ(kit::lm_stop_text([] { debrief_run(0); }), kit::lm_module_text(0x4BB8) + ":552");
}

TEST_F(Debriefing, OnlyAfterAFlightIsTheMissionOfferedToTheBestMissions) {
  ds_wr8(hand(SIN_TYPE), 1);
  ds_wr8(hand(SIN_LAUNCH), 1);
  ds_wr16(res(0), 1);
  ds_wr16(res(RES_SCORE), 50);
  kit::put_best_missions_in_mem({});
  run(0);
  EXPECT_TRUE(kit::best_missions_in_mem().empty());
  // After a flight: the place message (Esc), then the screen.
  run(1, {kit::key_tap(kit::SC_ESC), kit::idle()});
  const std::vector<kit::LmBestMission> after = kit::best_missions_in_mem();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].key, 50);
}

}  // namespace

}  // namespace test_shell_missdebr
