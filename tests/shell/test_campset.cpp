// The campaign sets and the campaign picker on the shell rig with the
// mini campaign (modules 0 and 2): the scan's list and its "another set"
// answer, the set picker's pick, cancel and empty list (the active module
// is left alone unless a set is picked), its rows cut to the description
// files' first 80 bytes and the stop on a missing one, and the campaign
// picker's list of campaigns with historical missions of a side.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/campaigns.h"
#include "campaign/historic.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_campsel.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/campset.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace test_shell_campset {

namespace {

using Samples = std::vector<kit::ShellSample>;
using kit::CampSelKit;

constexpr int16_t SVC_A = kit::LMC_SERVICE_A, SVC_B = kit::LMC_SERVICE_B;

struct CampSet : ::testing::Test {
  kit::ShellRig rig;
  CampSelKit cs{rig};

  std::vector<uint16_t> listed() const {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < ds_rd16(LM_CSET_COUNT); ++i) v.push_back(ds_rd16(static_cast<uint16_t>(LM_CSET_MODULES + 2 * i)));
    return v;
  }
  // Runs f under the samples (idle pumps first: the screen opens); the
  // front page as it stood when sample `capture` was due.
  std::vector<uint8_t> run(const Samples& samples, const std::function<void()>& f, size_t capture = 0) {
    Samples s(4, kit::idle());
    s.insert(s.end(), samples.begin(), samples.end());
    std::vector<uint8_t> page;
    rig.before_sample = [&](size_t i) {
      if (i == capture + 4) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
    rig.script(s);
    f();
    rig.before_sample = nullptr;
    return page;
  }
  static Samples then(Samples a, const Samples& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  std::string stop_of(const std::function<void()>& f) {
    const kit::LmStop s = kit::lm_stop(f);
    return s.asserted ? s.module + ":" + std::to_string(s.line) : s.fatal;
  }
};

TEST_F(CampSet, TheScanListsTheSetsWithACampaignOpenToTheServiceFromTheDay) {
  cs.install();
  const uint16_t jan16_43 = kit::lmc_day({0, 16, 43});
  struct Case {
    int16_t service;
    uint16_t day;
    uint8_t module;
    std::vector<uint16_t> sets;
    uint8_t differs;
  };
  const Case cases[] = {
      {SVC_A, 0, 0, {0}, 0},              // module 2 has no campaign of service A
      {SVC_B, 0, 0, {0, 2}, 1},           // both, and 2 is another set
      {SVC_B, jan16_43, 0xFF, {2}, 1},    // module 0's campaign of B started before the day
      {SVC_B, jan16_43, 2, {2}, 0},       // only the pilot's own set
      {SVC_A, jan16_43, 0xFF, {}, 0},     // none
      {SVC_B, kit::lmc_day({1, 1, 44}), 2, {2}, 0},  // a start on the day itself counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.service) + " " + std::to_string(c.day) + " " + std::to_string(c.module));
    EXPECT_EQ(cset_scan(c.service, c.day, c.module), c.differs);
    EXPECT_EQ(listed(), c.sets);
    EXPECT_EQ(campaign_loaded(), 0) << "each module's table is closed again";
  }
}

TEST_F(CampSet, AnEmptyListAnswersFFhWithoutAScreenAndKeepsTheActiveModule) {
  cs.install();
  cset_scan(SVC_A, kit::lmc_day({0, 16, 43}), 0xFF);
  module_set_active(2);
  EXPECT_EQ(cset_choose(0), CSET_NONE);
  EXPECT_EQ(module_active(), 2);
  EXPECT_EQ(ds_rd16(LM_SCR_CURRENT), 0xFFFF) << "no screen was shown";
}

TEST_F(CampSet, APickBecomesTheActiveModuleACancelLeavesItAsItWas) {
  cs.install();
  struct Case {
    const char* what;
    Samples input;
    uint8_t result;
  };
  const Samples second_row = CampSelKit::click(CampSelKit::row(1));
  const Case cases[] = {
      {"row 2, OK", then(second_row, CampSelKit::click(CampSelKit::OK_BTN)), 2},
      {"OK on the first row", CampSelKit::click(CampSelKit::OK_BTN), 0},
      {"row 2, cancel", then(second_row, CampSelKit::click(CampSelKit::CANCEL_BTN)), CSET_NONE},
      {"row 2, Esc", then(second_row, {kit::key_tap(kit::SC_ESC), kit::idle()}), CSET_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(cset_scan(SVC_B, 0, 0), 1);
    module_set_active(5);
    uint8_t r = 0;
    run(c.input, [&] { r = cset_choose(1); });
    EXPECT_EQ(r, c.result);
    // Cancelled, the module stays 5: FFh would name no module at all.
    EXPECT_EQ(module_active(), c.result == CSET_NONE ? 5 : c.result);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)), CSET_SCREEN);
  }
}

TEST_F(CampSet, ARowShowsTheFirst80BytesOfItsDescription) {
  const std::string head = "A" + std::string(78, ' ') + "B";
  const auto page_with = [this](const std::string& desc) {
    rig.dir().write("TXT/CSET2.TXT", desc);
    cset_scan(SVC_B, 0, 0);
    return run({kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()}, [] { cset_choose(1); }, 0);
  };
  cs.install();
  page_with(head);  // the screen opened once: later runs only draw it again
  const std::vector<uint8_t> exact = page_with(head);
  EXPECT_TRUE(page_with(head + "CDEFG") == exact) << "bytes past the 80th are not drawn";
  EXPECT_FALSE(page_with("B" + head.substr(1)) == exact) << "the row is drawn from the file";
  std::string with_nul = head;
  with_nul[40] = '\0';
  EXPECT_FALSE(page_with(with_nul) == exact) << "a NUL ends the row early";
}

TEST_F(CampSet, AMissingDescriptionStops) {
  cs.descriptions.erase(2);
  cs.install();
  cset_scan(SVC_B, 0, 0);
  rig.script(Samples(8, kit::idle()));
  EXPECT_EQ(stop_of([] { cset_choose(1); }), "cset_draw_row: assertion at line 137 (the module name is not ported)");
}

TEST_F(CampSet, ThePromptNamesThePilotFromTheCareerScreensOnly) {
  cs.install();
  ds_wr8(LM_PILOT + PR_RANK, 3);
  const std::string name = "A NAME OF FIFTEEN";  // 17 characters: the record holds 16 bytes, no NUL
  for (size_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), static_cast<uint8_t>(name[i]));
  const kit::FontSpec& f = cs.look.font(0x421E);
  const int x = CampSelKit::SET_PROMPT.x + CSET_PROMPT_DX, y = CampSelKit::SET_PROMPT.y;
  const std::string pilot_line = cs.ranks[3] + name.substr(0, 15) + cs.set_strings[0];
  // The lines (text, line number) engraved in order over the page leave
  // it as it is: they are there, the later ones over the earlier.
  const auto engraved = [&](const std::vector<uint8_t>& page, const std::vector<std::pair<std::string, int>>& lines) {
    kit::ShellModel m(page);
    for (const auto& [text, k] : lines)
      m.engrave(f, text, CSET_ENGRAVE_C1, CSET_ENGRAVE_C2, CSET_ENGRAVE_C3, x, y + CSET_PROMPT_DY * k);
    return m.diff(page).empty();
  };
  const std::vector<std::pair<std::string, int>> career = {
      {pilot_line, 0}, {cs.set_strings[1], 1}, {cs.set_strings[2], 2}};
  const std::vector<std::pair<std::string, int>> plain = {{cs.set_strings[3], 1}, {cs.set_strings[4], 2}};
  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(flag);
    cset_scan(SVC_B, 0, 0);
    const std::vector<uint8_t> page =
        run({kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()}, [flag] { cset_choose(flag); }, 0);
    EXPECT_EQ(engraved(page, career), flag == 0);
    EXPECT_EQ(engraved(page, plain), flag != 0);
  }
}

TEST_F(CampSet, TheCampaignPickerListsTheCampaignsWithMissionsOfTheSide) {
  cs.install();
  campaign_load(-1);
  hist_open();
  const Samples second_row = CampSelKit::click(CampSelKit::row(1));
  struct Case {
    const char* what;
    Samples input;
    uint8_t result;
  };
  const Case cases[] = {
      {"row 2, OK", then(second_row, CampSelKit::click(CampSelKit::OK_BTN)), 1},
      {"cancel", CampSelKit::click(CampSelKit::CANCEL_BTN), CSET_NONE},
      {"Esc", {kit::key_tap(kit::SC_ESC), kit::idle()}, CSET_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t r = 0;
    const std::vector<uint8_t> page = run(c.input, [&] { r = camp_choose(1); });
    EXPECT_EQ(r, c.result);
    // The title: the entry's label in the button font, bold, engraved at
    // the entry's corner.
    kit::ShellModel m(page);
    m.engrave(cs.look.font(0x421C), cs.camp_strings[0], CSET_ENGRAVE_C1, CSET_ENGRAVE_C2, CSET_ENGRAVE_C3,
              CampSelKit::CAMP_TITLE.x, CampSelKit::CAMP_TITLE.y, true);
    EXPECT_EQ(m.diff(page), "");
    EXPECT_EQ(ds_rd8(LM_CAMP_RESULT), c.result);
    // Records 0 and 1 have missions of side 1; their keys name campaigns
    // 0 and 1 of module 0.
    ASSERT_EQ(ds_rd16(LM_CAMP_COUNT), 2);
    EXPECT_EQ(ds_rd16(LM_CAMP_HIST), 0);
    EXPECT_EQ(ds_rd16(LM_CAMP_HIST + 2), 1);
    EXPECT_EQ(rig.prog().str_at(ds_rd16(LM_CAMP_NAMES)), cs.mc.campaigns[0][0].name);
    EXPECT_EQ(rig.prog().str_at(ds_rd16(LM_CAMP_NAMES + 2)), cs.mc.campaigns[0][1].name);
  }
  // A side without historical missions: an empty list, whose OK picks
  // nothing.
  uint8_t r = 0;
  run(CampSelKit::click(CampSelKit::OK_BTN), [&] { r = camp_choose(2); });
  EXPECT_EQ(ds_rd16(LM_CAMP_COUNT), 0);
  EXPECT_EQ(r, CSET_NONE);
  hist_close();
  campaign_close();
}

TEST_F(CampSet, TheCallbacksAreRegisteredAndDialogsInitSetsUpTheCampaignPicker) {
  const std::pair<uint32_t, codeptr_fn> regs[] = {
      {FA_CSET_DRAW_PROMPT, &codeptr_thunk<cset_draw_prompt>}, {FA_CSET_BTN_CB, &codeptr_thunk<cset_btn_cb>},
      {FA_CSET_DRAW_ROW, &codeptr_thunk<cset_draw_row>},       {FA_CSET_FRAME, &codeptr_thunk<cset_frame>},
      {FA_CAMP_DRAW_TITLE, &codeptr_thunk<camp_draw_title>},   {FA_CAMP_BTN_CB, &codeptr_thunk<camp_btn_cb>},
      {FA_CAMP_DRAW_ROW, &codeptr_thunk<camp_draw_row>},       {FA_CAMP_FRAME, &codeptr_thunk<camp_frame>},
  };
  for (const auto& [fa, fn] : regs) EXPECT_EQ(codeptr_lookup(codeptr_far(fa)), fn) << std::hex << fa;
  EXPECT_EQ(shell_once_inits_get().camp_init, &camp_init);
}

}  // namespace

}  // namespace test_shell_campset
