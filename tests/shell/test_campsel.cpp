// The campaign selection on the shell rig with the mini campaign, whose
// module 0 the tests grow to five campaigns (one of another service, one
// starting before the pilot's next mission, one out of start order): the
// eligible ones in start order with paging that wraps both ways, the
// cancel label from the career screens, the screen of the pilot's side, a
// refused squadron and a chosen one on the squadron card's kit, the stop
// when none is eligible, and the text screen's single button with the
// buttons restored after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/aces.h"
#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_campsel.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_textbox.h"
#include "kit/kit_pages.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/campsel.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/squadinf.h"

namespace test_shell_campsel {

namespace {

using Samples = std::vector<kit::ShellSample>;
using kit::CampSelKit;
using kit::ShellRect;

constexpr ShellRect CSL_CANCEL{CampSelKit::PROMPT.x + CS_CANCEL_X, CampSelKit::CANCEL_Y, CampSelKit::CANCEL_W,
                               CampSelKit::CANCEL_H};
constexpr ShellRect CSL_TEXT_BUTTON{CampSelKit::PROMPT.x + CS_TEXT_CANCEL_X, CampSelKit::CANCEL_Y,
                                    CampSelKit::CANCEL_W, CampSelKit::CANCEL_H};

far_ptr csl_entry(int16_t i) { return hs_entry(LM_CS_TABLE, i); }
uint8_t csl_mask(int16_t i) { return far_rd8(far_add(csl_entry(i), HS_MASK)); }
uint8_t csl_flags(int16_t i) { return far_rd8(far_add(csl_entry(i), HS_FLAGS)); }
uint16_t csl_label(int16_t i) { return far_rd16(far_add(csl_entry(i), HS_LABEL)); }
int16_t csl_x(int16_t i) { return static_cast<int16_t>(far_rd16(far_add(csl_entry(i), HS_X))); }

// What the screen showed when a click began.
struct Seen {
  int16_t shown, focus;
  uint16_t date, cancel_label;
  std::string text;
  bool operator==(const Seen&) const = default;
};

struct CampSel : ::testing::Test {
  kit::ShellRig rig;
  CampSelKit cs{rig};
  kit::LmPilot pilot;

  CampSel() {
    const auto a = static_cast<uint16_t>(1u << kit::LMC_SERVICE_A), b = static_cast<uint16_t>(1u << kit::LMC_SERVICE_B);
    auto& m0 = cs.mc.campaigns[0];
    m0.push_back({"THIRD PUSH", 0, a, {5, 1, 42}, {8, 1, 42}, {11}, "INTRO THIRD", "END THIRD"});
    m0.push_back({"OTHER SERVICE", 0, b, {2, 1, 42}, {8, 1, 42}, {12}, "INTRO OTHER", "END OTHER"});
    m0.push_back({"TOO EARLY", 0, a, {0, 10, 42}, {8, 1, 42}, {12}, "INTRO EARLY", "END EARLY"});
    cs.install();
    kit::put_roster(rig.dir(), kit::roster_of({{"ANN", {}}, {"BOB", {}}}));
    pilot = kit::roster_in_mem()[1];
    pilot.slot = 1;
    pilot.side = 1;
    pilot.service = kit::LMC_SERVICE_A;
    pilot.cset = 0;
    pilot.next_day = kit::lmc_day({1, 1, 42});
    pilot.campaign = -1;
    kit::put_current_pilot(pilot);
  }
  uint16_t start_of(int id) const { return kit::lmc_day(cs.mc.campaigns[0][static_cast<size_t>(id)].start); }

  // Runs campsel_run(flag) with clicks on the rectangles (idle pumps
  // before each); what each click saw as it began, and the result.
  uint8_t run(uint8_t flag, const std::vector<ShellRect>& clicks, std::vector<Seen>* seen = nullptr) {
    Samples s;
    std::vector<size_t> starts;
    for (const ShellRect& r : clicks) {
      for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
      starts.push_back(s.size());
      for (const kit::ShellSample& k : CampSelKit::click(r)) s.push_back(k);
    }
    rig.before_sample = [&](size_t i) {
      if (seen == nullptr) return;
      for (size_t k : starts)
        if (k == i)
          seen->push_back({static_cast<int16_t>(ds_rd16(LM_CS_SHOWN)), static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)),
                           ds_rd16(LM_CS_DATE), csl_label(CS_E_CANCEL), kit::far_cstr(ds_rd32(LM_CS_TEXT))});
    };
    rig.script(s);
    const uint8_t r = campsel_run(flag);
    rig.before_sample = nullptr;
    return r;
  }
  std::string stop_of(const std::function<void()>& f) {
    const kit::LmStop s = kit::lm_stop(f);
    return s.asserted ? s.module + ":" + std::to_string(s.line) : s.fatal;
  }
};

TEST_F(CampSel, TheEligibleCampaignsPageInStartOrderAndWrapBothWays) {
  // Flag 0 (the career screens): the cancel button reads string 7 while
  // the screen runs, 4 again after it; flag 1 leaves it at 4.
  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(flag);
    std::vector<Seen> seen;
    const uint8_t r = run(flag, {CampSelKit::NEXT, CampSelKit::NEXT, CampSelKit::NEXT, CampSelKit::PREV, CSL_CANCEL},
                          &seen);
    EXPECT_EQ(r, 0);
    const uint16_t label = flag == 0 ? CS_STR_CANCEL_CAREER : CS_STR_CANCEL;
    const auto& c = cs.mc.campaigns[0];
    const auto at = [&](int id, int16_t focus) {
      return Seen{static_cast<int16_t>(id), focus, start_of(id), label, c[static_cast<size_t>(id)].intro};
    };
    // Campaigns 0 (May 42), 2 (June 42), 1 (January 43); 3 is of another
    // service, 4 starts before the next mission.
    EXPECT_EQ(seen, (std::vector<Seen>{at(0, CS_E_CHOOSE), at(2, CS_E_NEXT), at(1, CS_E_NEXT), at(0, CS_E_NEXT),
                                       at(1, CS_E_PREV)}));
    EXPECT_EQ(ds_rd16(LM_CS_ELIGIBLE), 3);
    EXPECT_EQ(csl_label(CS_E_CANCEL), CS_STR_CANCEL);
    EXPECT_TRUE(rig.stand_ins.empty());
    EXPECT_EQ(kit::current_pilot(), pilot) << "nothing chosen, nothing changed";
    EXPECT_EQ(campaign_loaded(), 0);
  }
}

TEST_F(CampSel, OneEligibleCampaignStaysShownAndNoneStops) {
  pilot.service = kit::LMC_SERVICE_B;
  pilot.next_day = kit::lmc_day({5, 1, 42});  // after the other service's March campaign
  kit::put_current_pilot(pilot);
  std::vector<Seen> seen;
  run(1, {CampSelKit::NEXT, CampSelKit::PREV, CSL_CANCEL}, &seen);
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) EXPECT_EQ(s.shown, 1);

  pilot.next_day = kit::lmc_day({0, 16, 43});
  kit::put_current_pilot(pilot);
  rig.script(Samples(8, kit::idle()));
  EXPECT_EQ(stop_of([] { campsel_run(1); }), "campsel_run: assertion at line 270 (the module name is not ported)");
}

TEST_F(CampSel, TheHeaderCentresTheNameOverItsUnderlineAndTheDateBelowIt) {
  std::vector<uint8_t> page;
  rig.before_sample = [&](size_t i) {
    if (i == 3) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  };
  Samples s(4, kit::idle());
  for (const kit::ShellSample& k : CampSelKit::click(CSL_CANCEL)) s.push_back(k);
  rig.script(s);
  campsel_run(1);
  rig.before_sample = nullptr;
  ASSERT_EQ(page.size(), 320u * 200u);
  const ShellRect h = CampSelKit::HEADER;
  const auto px = [&page](int x, int y) { return page[static_cast<size_t>(320 * y + x)]; };
  // Side 1: screen 15's picture (the kit's picture 15 % 4) under the header.
  const auto bg = [](int x, int y) { return kit::row_marker(x, y, CS_SCREEN_SIDE1 % 4); };
  // The band of rows [y0, y1) outside columns [a, b) shows the picture, and
  // something is drawn inside.
  const auto band_only_within = [&](int y0, int y1, int a, int b) {
    bool drawn = false;
    for (int y = y0; y < y1; ++y)
      for (int x = h.x; x < h.x + h.w; ++x) {
        if (x >= a && x < b) drawn = drawn || px(x, y) != bg(x, y);
        else if (px(x, y) != bg(x, y)) return testing::AssertionFailure() << "drawn at " << x << "," << y;
      }
    return drawn ? testing::AssertionSuccess() : testing::AssertionFailure() << "nothing drawn";
  };
  const kit::FontSpec& name_font = cs.fonts[1];
  const std::string name = cs.mc.campaigns[0][0].name;
  const int nx = kit::model_center_x(name_font, name, h.x, h.w), nw = kit::model_text_width(name_font, name);
  EXPECT_TRUE(band_only_within(h.y + CS_NAME_DY, h.y + CS_NAME_DY + name_font.h, nx, nx + nw));
  for (int x = h.x; x < h.x + h.w; ++x) {
    const bool under = x >= nx && x < nx + nw;
    EXPECT_EQ(px(x, h.y + CS_UNDERLINE_DY), under ? CS_TEXT_COL : bg(x, h.y + CS_UNDERLINE_DY)) << x;
  }
  // The date of the start day (the kit's short form), centred in its font.
  std::string date;
  {
    StackMark mark;
    date = kit::far_cstr(date_text_short(start_of(0), stk_alloc(CS_DATE_BYTES)));
  }
  const kit::FontSpec& date_font = cs.fonts[0];
  const int dx = kit::model_center_x(date_font, date, h.x, h.w);
  EXPECT_TRUE(band_only_within(h.y + CS_DATE_DY, h.y + CS_DATE_DY + date_font.h, dx,
                               dx + kit::model_text_width(date_font, date)));
}

TEST_F(CampSel, ThePilotsSideChoosesTheScreenAndItsHeaderAndText) {
  for (const uint8_t side : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(side);
    pilot.side = side;
    kit::put_current_pilot(pilot);
    int16_t screen = -1;
    std::vector<uint8_t> masks;
    rig.before_sample = [&](size_t i) {
      if (i != 2) return;
      screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
      for (int16_t e = CS_E_SIDE1_FIRST; e < CS_ENTRIES; ++e) masks.push_back(csl_mask(e));
    };
    Samples s(4, kit::idle());
    for (const kit::ShellSample& k : CampSelKit::click(CSL_CANCEL)) s.push_back(k);
    rig.script(s);
    campsel_run(1);
    rig.before_sample = nullptr;
    EXPECT_EQ(screen, side != 0 ? CS_SCREEN_SIDE1 : CS_SCREEN_SIDE0);
    EXPECT_EQ(masks, side != 0 ? (std::vector<uint8_t>{0x40, 0x40, 0, 0}) : (std::vector<uint8_t>{0, 0, 0x40, 0x40}));
  }
}

// The squadron card itself on module 2's campaign (ISLAND WAR, service B):
// cancelled once, then a squadron chosen.
TEST(CampSelCard, ARefusedSquadronKeepsTheFocusOnChooseAChosenOneIsStored) {
  kit::ShellRig rig;
  CampSelKit cs{rig};
  // The card's screen table names the selection's screens as the kit does
  // (P<i>, S<i>); it is read before the campaign's modules are installed.
  kit::TextBoxKit tb{rig};
  kit::lmsc_card(tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                 "A WORD ON THE SQUADRON");
  cs.install(true);
  ace_open();
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  ace_close();
  kit::put_roster(rig.dir(), kit::roster_of({{"ANN", {}}, {"BOB", {}}}));
  kit::LmPilot pilot = kit::roster_in_mem()[1];
  pilot.slot = 1;
  pilot.side = 0;
  pilot.service = kit::LMC_SERVICE_B;
  pilot.cset = 2;
  pilot.next_day = 0;
  pilot.squadron = -1;
  pilot.campaign = -1;
  kit::put_current_pilot(pilot);

  Samples s(4, kit::idle());
  const auto add = [&s](const Samples& more) { s.insert(s.end(), more.begin(), more.end()); };
  add(CampSelKit::click(CampSelKit::CHOOSE));
  add(Samples(3, kit::idle()));
  add(kit::lmsc_click(SI_CANCEL));
  add(Samples(4, kit::idle()));
  const size_t again = s.size();
  add(CampSelKit::click(CampSelKit::CHOOSE));
  add(Samples(3, kit::idle()));
  add(kit::lmsc_click(SI_CHOOSE));
  int16_t focus = -1, screen = -1;
  rig.before_sample = [&](size_t i) {
    if (i != again) return;
    focus = static_cast<int16_t>(ds_rd16(LM_HS_FOCUS));
    screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
  };
  rig.script(s);
  const uint8_t r = campsel_run(1);
  rig.before_sample = nullptr;
  EXPECT_EQ(r, 1);
  EXPECT_EQ(focus, CS_E_CHOOSE) << "back from the refused card, on choose";
  EXPECT_EQ(screen, CS_SCREEN_SIDE0);
  // The card's tables are closed again; the pilot has the campaign, the
  // squadron of the card and its schedule, and is stored.
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
  EXPECT_EQ(ds_rd8(LM_STATION_OPEN), 0);
  const kit::LmPilot now = kit::current_pilot();
  campaign_load(2);
  EXPECT_EQ(now.campaign, campaign_first());
  campaign_close();
  EXPECT_EQ(now.squadron, kit::LMQ_CARRIER_SQUAD);
  EXPECT_NE(now.next_day, 0);
  EXPECT_EQ(kit::roster_in_mem()[1], now) << "the pilot is stored";
}

TEST_F(CampSel, TheTextScreenHasOneButtonAndTheSelectionsButtonsComeBack) {
  campaign_load(0);
  pilot.campaign = 1;
  kit::put_current_pilot(pilot);
  const far_ptr text = make_far(cur_dgroup, rig.str("THE END"));
  struct During {
    std::vector<uint8_t> masks, flags;
    uint16_t frame_label = 0, button_label = 0, date = 0;
    int16_t button_x = 0;
    far_ptr text = 0;
  } during;
  rig.before_sample = [&](size_t i) {
    if (i != 2) return;
    for (const int16_t e : {CS_E_PREV, CS_E_NEXT, CS_E_CHOOSE}) {
      during.masks.push_back(csl_mask(e));
      during.flags.push_back(csl_flags(e));
    }
    during.frame_label = csl_label(CS_E_FRAME);
    during.button_label = csl_label(CS_E_CANCEL);
    during.button_x = csl_x(CS_E_CANCEL);
    during.date = ds_rd16(LM_CS_DATE);
    during.text = ds_rd32(LM_CS_TEXT);
  };
  Samples s(4, kit::idle());
  for (const kit::ShellSample& k : CampSelKit::click(CSL_TEXT_BUTTON)) s.push_back(k);
  rig.script(s);
  campsel_show_text(text);
  rig.before_sample = nullptr;
  EXPECT_EQ(during.masks, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(during.flags, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(during.frame_label, CS_STR_TEXT_FRAME);
  EXPECT_EQ(during.button_label, CS_STR_TEXT_BUTTON);
  EXPECT_EQ(during.button_x, CS_TEXT_CANCEL_X);
  EXPECT_EQ(during.date, kit::lmc_day(cs.mc.campaigns[0][1].end));
  EXPECT_EQ(during.text, text);
  EXPECT_LE(rig.script_left(), 1u) << "the one button ends it";
  for (const int16_t e : {CS_E_PREV, CS_E_NEXT, CS_E_CHOOSE}) {
    EXPECT_EQ(csl_mask(e), CS_BTN_MASK);
    EXPECT_EQ(csl_flags(e), CS_BTN_FLAGS);
  }
  EXPECT_EQ(csl_label(CS_E_FRAME), 0);
  EXPECT_EQ(csl_label(CS_E_CANCEL), CS_STR_CANCEL);
  EXPECT_EQ(csl_x(CS_E_CANCEL), CS_CANCEL_X);
  campaign_close();
}

TEST_F(CampSel, TheCallbacksAndTheComparisonAreRegistered) {
  const std::pair<uint32_t, codeptr_fn> regs[] = {
      {FA_CS_DRAW_PROMPT, &codeptr_thunk<cs_draw_prompt>}, {FA_CS_BTN_CB, &codeptr_thunk<cs_btn_cb>},
      {FA_CS_DRAW_HEADER, &codeptr_thunk<cs_draw_header>}, {FA_CS_DRAW_TEXT, &codeptr_thunk<cs_draw_text>},
      {FA_CS_CMP, &codeptr_thunk<cs_cmp>},                 {FA_CS_FRAME, &codeptr_thunk<cs_frame>},
  };
  for (const auto& [fa, fn] : regs) EXPECT_EQ(codeptr_lookup(codeptr_far(fa)), fn) << std::hex << fa;
}

}  // namespace

}  // namespace test_shell_campsel
