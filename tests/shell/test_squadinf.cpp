// The squadron card on the mini campaign: the choosing list (squadrons of
// the campaign and the pilot's service with a mission day, the unused
// entries, the stop when none qualifies), the showing list of the pilot's
// own squadron, and the ace lines (five qualifying aces show the first
// four in id order; fewer leave empty lines; successors, other squadrons
// and inactive aces are left out).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "campaign/aces.h"
#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_vga.h"
#include "gfx/gfx_driver.h"
#include "campaign/aircraft.h"
#include "campaign/stations.h"
#include "shell/alert.h"
#include "shell/textbox.h"
#include "shell/lm_start.h"
#include "shell/squadinf.h"

namespace test_shell_squadinf {

namespace {

struct SquadCard : ::testing::Test {
  kit::ShellRig rig;
  kit::MiniCampaign mc;
  int16_t campaign = -1;

  void SetUp() override {
    kit::add_squad_card(mc);
    kit::add_stations(mc);
    kit::add_aircraft(mc);
    mc.install(rig.lm());
    campaign_load(2);
    campaign = campaign_first();
    module_set_active(2);
    squad_open();
    ace_open();
  }
  static uint16_t pilot(uint16_t field) { return static_cast<uint16_t>(LM_PILOT_NAME + field); }
  // The list's entries in use and the first unused one, as {squadron, day}.
  static std::vector<std::pair<uint16_t, uint16_t>> list(uint16_t n) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (uint16_t i = 0; i < n; ++i) {
      const far_ptr e = far_add(ds_rd32(LM_SI_LIST), static_cast<uint32_t>(SI_ENTRY_BYTES * i));
      out.emplace_back(far_rd16(far_add(e, SIE_SQUADRON)), far_rd16(far_add(e, SIE_DAY)));
    }
    return out;
  }
  void choosing(uint8_t service) const {
    ds_wr8(pilot(PR_SERVICE), service);
    ds_wr16(pilot(PR_CAMPAIGN), static_cast<uint16_t>(campaign));
    ds_wr16(LM_SI_START, campaign_start(campaign));
    ds_wr16(LM_SI_END, campaign_end(campaign));
  }
};

TEST_F(SquadCard, ChoosingListsTheCampaignsSquadronsOfTheServiceWithAMissionDay) {
  choosing(kit::LMC_SERVICE_B);
  const uint16_t used = si_list_build(SI_MODE_CHOOSE);
  // Squadron 1 is of the service but flies in 1901; 0 and the reserve are
  // of the other service; squadrons of the module outside the campaign are
  // not listed.
  ASSERT_EQ(used, 2);
  EXPECT_EQ(ds_rd16(LM_SI_USED), 2);
  EXPECT_EQ(ds_rd16(LM_SI_CAPACITY), static_cast<uint16_t>(squad_count()));
  const auto got = list(3);
  const uint16_t start = ds_rd16(LM_SI_START), end = ds_rd16(LM_SI_END);
  EXPECT_EQ(got[0].first, kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(got[1].first, kit::LMSC_SECOND_SQUAD);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(got[static_cast<size_t>(k)].second, 0);
    EXPECT_GE(got[static_cast<size_t>(k)].second, start);
    EXPECT_LE(got[static_cast<size_t>(k)].second, end);
    EXPECT_EQ(got[static_cast<size_t>(k)].second,
              squad_next_mission_date(static_cast<int16_t>(got[static_cast<size_t>(k)].first), start, end));
  }
  EXPECT_EQ(got[2], std::make_pair(SI_UNUSED, SI_UNUSED));
}

TEST_F(SquadCard, ChoosingWithoutAQualifyingSquadronStops) {
  struct Case {
    const char* what;
    uint8_t service;
    uint16_t start, end;  // 0: the campaign's
  };
  const Case cases[] = {
      {"no squadron of the service", 5, 0, 0},
      {"no mission day inside the days", static_cast<uint8_t>(kit::LMC_SERVICE_B), 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    choosing(c.service);
    if (c.start != 0) {
      ds_wr16(LM_SI_START, c.start);
      ds_wr16(LM_SI_END, c.end);
    }
    EXPECT_EQ(kit::lm_stop_text([] { si_list_build(SI_MODE_CHOOSE); }),
              "squadinf: assertion at line 649 (the module name is not ported)");
  }
}

TEST_F(SquadCard, ShowingListsThePilotsSquadronOnThePilotsDay) {
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), 12345);
  for (uint8_t mode : {SI_MODE_SHOW, SI_MODE_SHOW_MSG}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(si_list_build(mode), 1);
    EXPECT_EQ(list(1)[0], std::make_pair(static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD), uint16_t{12345}));
  }
}

TEST_F(SquadCard, AtMostFourAcesInIdOrderTheRestEmpty) {
  // The successor check counts over the ids the last ace list took.
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  const uint16_t d0 = kit::lmq_carrier_day0();
  struct Case {
    const char* what;
    int16_t squadron;
    uint16_t day;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"five qualify: KAY LOVE joined on 21 February; ACE SIX is left out", kit::LMQ_CARRIER_SQUAD,
       static_cast<uint16_t>(d0 + 40), {"KAY LOVE", "ACE ONE", "ACE TWO", "ACE FIVE"}},
      {"four before KAY LOVE joins; ACE THREE has a successor", kit::LMQ_CARRIER_SQUAD,
       static_cast<uint16_t>(d0 + 5), {"ACE ONE", "ACE TWO", "ACE FIVE", "ACE SIX"}},
      {"one ace leaves three empty lines", kit::LMSC_SECOND_SQUAD, static_cast<uint16_t>(d0 + 40),
       {"ACE FOUR", "", "", ""}},
      {"no ace", kit::LMSC_RESERVE_SQUAD, static_cast<uint16_t>(d0 + 40), {"", "", "", ""}},
      {"before any posting", kit::LMQ_CARRIER_SQUAD, static_cast<uint16_t>(d0 - 1), {"", "", "", ""}},
  };
  // Four 40-byte texts back to back, a canary after the last.
  StackMark mark;
  const uint16_t block = stk_alloc(SI_ACES * SI_FIELD_BYTES + 2);
  for (int k = 0; k < SI_ACES; ++k)
    ds_wr16(static_cast<uint16_t>(LM_SI_ACES + 2 * k), static_cast<uint16_t>(block + SI_FIELD_BYTES * k));
  const auto canary = static_cast<uint16_t>(block + SI_ACES * SI_FIELD_BYTES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < SI_ACES * SI_FIELD_BYTES; ++k) ds_wr8(static_cast<uint16_t>(block + k), 'x');
    ds_wr16(canary, 0xA55A);
    si_aces_build(c.squadron, c.day);
    std::vector<std::string> got;
    for (int k = 0; k < SI_ACES; ++k) got.push_back(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * k))));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(ds_rd16(canary), 0xA55A);
  }
}

// ---- The card on the shell rig --------------------------------------------------------------

struct SquadCardScreen : SquadCard {
  kit::TextBoxKit tb{rig};
  // The texts of the card as each pump sees them (a change recorded once).
  std::vector<std::vector<std::string>> seen;
  std::vector<std::string> boxes;

  void SetUp() override {
    // The screens first: their table is read under module 0's name.
    kit::lmsc_card(tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                   "A WORD ON THE SQUADRON");
    SquadCard::SetUp();
    air_open();
    station_open();
    ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
    ds_wr8(pilot(PR_SIDE), 1);
    ds_wr16(LM_TB_WAIT, 2);
    rig.before_sample = [this](size_t) {
      if (ds_rd16(LM_TB_BODY) != 0) {
        const std::string b = rig.prog().str_at(ds_rd16(LM_TB_BODY));
        if (boxes.empty() || boxes.back() != b) boxes.push_back(b);
      }
      if (ds_rd8(LM_SI_BUILT) == 0xFF) return;
      std::vector<std::string> t;
      for (uint16_t cell : {LM_SI_NAME, LM_SI_NAME2, LM_SI_ROLE, LM_SI_SERVICE, LM_SI_AIRCRAFT, LM_SI_STATION,
                            LM_SI_QUALITY})
        t.push_back(rig.prog().str_at(ds_rd16(cell)));
      for (int k = 0; k < SI_ACES; ++k) t.push_back(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * k))));
      if (seen.empty() || seen.back() != t) seen.push_back(t);
    };
  }
  void script(const std::vector<int>& buttons, bool esc = false) {
    std::vector<kit::ShellSample> s = {kit::idle(), kit::idle(), kit::idle()};
    for (int b : buttons)
      for (const kit::ShellSample& c : kit::lmsc_click(b)) s.push_back(c);
    if (esc) s.push_back(kit::key_tap(kit::SC_ESC));
    rig.script(s);
  }
};

TEST_F(SquadCardScreen, ShowingHidesTheChoosingButtonsAndAnswersOnlyDone) {
  const uint16_t d0 = kit::lmq_carrier_day0();
  ds_wr8(pilot(PR_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), static_cast<uint16_t>(d0 + 40));
  ds_wr16(pilot(PR_NEXT_DAY), 777);
  // Clicks on previous, next, cancel and choose change nothing.
  script({SI_PREV, SI_NEXT, SI_CANCEL, SI_CHOOSE, SI_DONE});
  const uint16_t sp = dg_sp;
  EXPECT_EQ(squadinf(SI_MODE_SHOW), 1);
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(rig.script_left(), 0u);
  ASSERT_EQ(seen.size(), 1u) << "the card is built once";
  const std::vector<std::string> want = {"CARRIER AIR GROUP", "CAG", "FIGHTERS SQUADRON", "NAVY AIR",
                                         kit::lma_aircraft()[0][1].name, kit::lms_stations()[0][1].name, "elite",
                                         "KAY LOVE", "ACE ONE", "ACE TWO", "ACE FIVE"};
  EXPECT_EQ(seen[0], want);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(ds_rd16(pilot(PR_NEXT_DAY)), 777);
  EXPECT_EQ(ds_rd32(LM_SI_LIST), 0u);
}

TEST_F(SquadCardScreen, ShowingWithTheMessageShowsItsBoxFirst) {
  ds_wr8(pilot(PR_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMSC_SECOND_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), static_cast<uint16_t>(kit::lmq_carrier_day0() + 40));
  // The box waits its two ticks first.
  std::vector<kit::ShellSample> s(10, kit::idle());
  for (const kit::ShellSample& c : kit::lmsc_click(SI_DONE)) s.push_back(c);
  rig.script(s);
  EXPECT_EQ(squadinf(SI_MODE_SHOW_MSG), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"A WORD ON THE SQUADRON"});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back()[0], "SECOND GROUP");
  EXPECT_EQ(std::vector<std::string>(seen.back().begin() + 7, seen.back().end()),
            (std::vector<std::string>{"ACE FOUR", "", "", ""}));
}

TEST_F(SquadCardScreen, ChoosingPagesWithWrapAndTheChoiceBecomesThePilots) {
  choosing(kit::LMC_SERVICE_B);
  script({SI_PREV, SI_NEXT, SI_NEXT, SI_CHOOSE});
  EXPECT_EQ(squadinf(SI_MODE_CHOOSE), 1);
  std::vector<std::string> names;
  for (const auto& t : seen)
    if (names.empty() || names.back() != t[0]) names.push_back(t[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"CARRIER AIR GROUP", "SECOND GROUP", "CARRIER AIR GROUP", "SECOND GROUP"}));
  EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), kit::LMSC_SECOND_SQUAD);
  const uint16_t day = ds_rd16(pilot(PR_NEXT_DAY));
  EXPECT_GE(day, static_cast<uint16_t>(kit::lmq_carrier_day0() + 5));
  EXPECT_EQ(ds_rd16(pilot(PR_AIRCRAFT)), squad_aircraft(kit::LMSC_SECOND_SQUAD, day));
  EXPECT_EQ(ds_rd16(pilot(PR_STATION)), squad_station(kit::LMSC_SECOND_SQUAD, day));
  EXPECT_EQ(ds_rd16(pilot(PR_AIRCRAFT)), 1);
  EXPECT_EQ(ds_rd16(pilot(PR_STATION)), 1);
}

TEST_F(SquadCardScreen, ChoosingCancelledByButtonOrEscLeavesThePilot) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "cancel");
    choosing(kit::LMC_SERVICE_B);
    ds_wr16(pilot(PR_SQUADRON), 0xFFFF);
    ds_wr16(pilot(PR_NEXT_DAY), 555);
    if (esc) {
      script({}, true);
    } else {
      script({SI_NEXT, SI_CANCEL});
    }
    EXPECT_EQ(squadinf(SI_MODE_CHOOSE), 0);
    EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), 0xFFFF);
    EXPECT_EQ(ds_rd16(pilot(PR_NEXT_DAY)), 555);
  }
}

// The card of the carrier squadron in showing mode against the model and
// the golden picture: the header's centred names, role and service lines
// and its rule, the three fields and the aces in their cells over the
// screen's picture; the done button and the pointer on it are left out of
// the model.
TEST_F(SquadCardScreen, TheShownCardAgainstTheModelAndTheGoldenPicture) {
  ds_wr8(pilot(PR_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), static_cast<uint16_t>(kit::lmq_carrier_day0() + 40));
  std::vector<uint8_t> front;
  std::vector<kit::ShellSample> s(4, kit::idle());
  for (const kit::ShellSample& c : kit::lmsc_click(SI_DONE)) s.push_back(c);
  rig.script(s);
  auto keep = rig.before_sample;
  rig.before_sample = [&front, keep](size_t i) {
    keep(i);
    if (i == 3) front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  };
  EXPECT_EQ(squadinf(SI_MODE_SHOW), 1);
  ASSERT_FALSE(front.empty());
  ASSERT_EQ(seen.size(), 1u);
  const std::vector<std::string>& t = seen[0];
  const kit::FontSpec& names = tb.look.font(kit::LMSC_FONT_NAMES_WORD);
  const kit::FontSpec& lines = tb.look.font(kit::LMSC_FONT_LINES_WORD);
  const int line_h = lines.h;
  kit::ShellModel m(kit::TextBoxKit::background());
  // The header at (16, 25, 284, 60).
  const int hx = 16, hy = 25, hw = 284;
  m.text(names, t[0], kit::model_center_x(names, t[0], hx, hw), hy + SI_NAME_DY, SI_VALUE_COL);
  m.text(names, t[1], kit::model_center_x(names, t[1], hx, hw), hy + SI_NAME2_DY, SI_VALUE_COL);
  m.text(lines, t[2], kit::model_center_x(lines, t[2], hx, hw), hy + SI_ROLE_DY, SI_VALUE_COL);
  m.text(lines, t[3], kit::model_center_x(lines, t[3], hx, hw), hy + SI_ROLE_DY + line_h, SI_VALUE_COL);
  m.line(SI_DRAW_COL, hx + SI_RULE_X1, hy + SI_RULE_DY, hx + SI_RULE_X2_SIDE, hy + SI_RULE_DY);
  // The cells: fields at y 91, 107, 123 (14 high), the aces at 140 (28).
  const auto cell = [&m, &lines](int y, int h, const std::string& label) {
    m.outline(SI_DRAW_COL, 16, y, 284, h);
    m.line(SI_DRAW_COL, 16 + SI_DIVIDER_DX, y, 16 + SI_DIVIDER_DX, y + h - 1);
    m.text(lines, label, 16 + SI_LABEL_END_DX - kit::model_text_width(lines, label), y + SI_TEXT_DY, SI_DRAW_COL);
  };
  const char* labels[] = {"AIRCRAFT", "STATION", "QUALITY"};
  // The other kits' aircraft and station names and the qualities hold
  // small letters, which the look's fonts (characters 32-95) leave to the
  // driver: such a value's line is not modelled.
  const auto in_font = [&lines](const std::string& v) {
    for (char c : v)
      if (static_cast<unsigned char>(c) < lines.first || static_cast<unsigned char>(c) >= lines.first + lines.count)
        return false;
    return true;
  };
  for (int k = 0; k < 3; ++k) {
    const int y = 20 + 55 + 16 * (k + 1);
    cell(y, 14, labels[k]);
    const std::string& v = t[static_cast<size_t>(4 + k)];
    if (in_font(v)) {
      m.text(lines, v, 16 + SI_VALUE_DX, y + SI_TEXT_DY, SI_VALUE_COL);
    } else {
      m.fill(kit::DONT_CARE, 16 + SI_VALUE_DX, y + SI_TEXT_DY, 284 - SI_VALUE_DX - 1, lines.h);
    }
  }
  cell(140, 28, "ACES");
  for (int k = 0; k < SI_ACES; ++k)
    m.text(lines, t[static_cast<size_t>(7 + k)], 16 + SI_ACE_DX, 140 + SI_ACE_DY + k * line_h, SI_VALUE_COL);
  // The done button (with its frame) and the pointer on it.
  m.fill(kit::DONT_CARE, 10 + 240 - 2, 20 + 150 - 2, 54 + 20, 16 + 12);
  const std::string off_model = m.diff(front);
  EXPECT_EQ(off_model, "");
  // The golden picture is written again only from a page that agrees with
  // the model (VRNH_WRITE_GOLDEN=1).
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/squadron_card.png";
  const std::vector<uint32_t> frame = kit::TextBoxKit::as_frame(front);
  if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "squadron_card"), "");
}

TEST_F(SquadCardScreen, TheCardsCallbacksAreRegistered) {
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_SI_FRAME)), &codeptr_thunk<si_frame>);
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_SI_DRAW_ACES)), &codeptr_thunk<si_draw_aces>);
}

}  // namespace

}  // namespace test_shell_squadinf
