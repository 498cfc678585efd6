// The preflight screen's cycling: loadouts (unavailable and empty ones
// skipped, loadout 0 never offered, the wrap, the drop-tank gate, one
// round at most when none qualifies) and formations (the wrap, nothing
// without a list), with the labels and redraw masks they set; who may
// change the flight; what requester 18 names; where the diagram places
// the planes. The whole screen on the shell rig: how it is left (Esc and
// back, briefing, fly), the range only in a career, the fresh flag taken
// on the first entry only, the briefing round trip keeping the variant,
// the loadout and formation chosen there flown, and a formation of a
// later data module named past the gap in the ids.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/calendar.h"
#include "campaign/formations.h"
#include "campaign/mission_model.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ships.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/draw.h"
#include "shell/preflight.h"
#include "shell/screen.h"

namespace test_shell_preflight_screen {

namespace {

// Aircraft 0: loadout 1 bombs; 2 not available; 3 empty; 4 a drop tank and
// bombs; 5 rockets; 6 a drop tank alone; 7-10 not available. Aircraft 1:
// nothing available.
std::vector<kit::OrdEntry> pfs_ordnance() {
  kit::OrdEntry a;
  a.guns = {{4, 30, 300}};
  a.loadouts[0] = {{2, 5}};
  a.loadouts[1] = {{1, -1}};
  a.loadouts[3] = {{1, 0}, {2, 5}};
  a.loadouts[4] = {{2, 6}};
  a.loadouts[5] = {{1, 0}};
  for (int k = 6; k < 10; ++k) a.loadouts[static_cast<size_t>(k)] = {{1, -1}};
  kit::OrdEntry b;
  b.guns = {{2, 30, 200}};
  for (auto& l : b.loadouts) l = {{1, -1}};
  return {a, b};
}

far_ptr pfs_entry(int i) { return hs_entry(LM_PF_TABLE, static_cast<int16_t>(i)); }

struct PreflightCycling : ::testing::Test {
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t load_names = 0, form_names = 0;

  void SetUp() override {
    kit::add_stations(mc);
    for (auto& f : mc.more_files)
      if (f.first == kit::lmc_file_name(kit::LMS_ORD, 0)) f.second = kit::ord_module_file(pfs_ordnance());
    mc.install(g);
    ord_open();
    // The name copies the screen keeps: "L1".."L11", "F0".."F5".
    std::string arr;
    for (int i = 0; i < PF_LOADOUTS; ++i) {
      const uint16_t s = g.str("L" + std::to_string(i + 1));
      arr += static_cast<char>(s & 0xFF);
      arr += static_cast<char>(s >> 8);
    }
    load_names = g.str(arr + std::string(1, '\0'));
    ds_wr16(LM_PF_LOAD_NAMES, load_names);
    ds_wr16(LM_PF_LOAD_COUNT, PF_LOADOUTS);
    arr.clear();
    for (int i = 0; i < 6; ++i) {
      const uint16_t s = g.str("F" + std::to_string(i));
      arr += static_cast<char>(s & 0xFF);
      arr += static_cast<char>(s >> 8);
    }
    form_names = g.str(arr + std::string(1, '\0'));
    ds_wr16(LM_PF_FORM_NAMES, form_names);
    ds_wr16(LM_PF_FORM_COUNT, 6);
  }
  void TearDown() override { ord_close(); }
  std::string label_of(int entry) { return g.prog().str_at(far_rd16(far_add(pfs_entry(entry), HS_LABEL))); }

  // The loadouts that n presses visit.
  std::vector<int> presses(int16_t aircraft, uint8_t start, uint8_t gate, int n) {
    ds_wr16(LM_PF_AIRCRAFT, static_cast<uint16_t>(aircraft));
    ds_wr8(LM_PF_LOADOUT, start);
    ds_wr8(LM_PF_TANK_GATE, gate);
    std::vector<int> seen;
    for (int i = 0; i < n; ++i) {
      pf_next_loadout();
      seen.push_back(ds_rd8(LM_PF_LOADOUT));
    }
    return seen;
  }
};

TEST_F(PreflightCycling, LoadoutsSkipTheUnavailableWrapPastZeroAndKeepTheTankGate) {
  const struct {
    const char* what;
    int16_t aircraft;
    uint8_t start, gate;
    std::vector<int> want;
  } cases[] = {
      {"free choice", 0, 1, 0, {4, 5, 6, 1, 4}},
      {"drop-tank gate", 0, 4, 1, {6, 4, 6}},
      {"nothing available: one round, unchanged", 1, 1, 0, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(presses(c.aircraft, c.start, c.gate, static_cast<int>(c.want.size())), c.want);
  }
}

TEST_F(PreflightCycling, AChangedLoadoutRelabelsItsButtonAndRedrawsWhatDependsOnIt) {
  for (const int e : {PF_E_LOADOUT, PF_E_ORDNANCE, PF_E_TANK, PF_E_RANGE}) far_wr8(far_add(pfs_entry(e), HS_MASK), 0x40);
  presses(0, 1, 0, 1);
  EXPECT_EQ(label_of(PF_E_LOADOUT), "L4");
  for (const int e : {PF_E_LOADOUT, PF_E_ORDNANCE, PF_E_TANK, PF_E_RANGE})
    EXPECT_EQ(far_rd8(far_add(pfs_entry(e), HS_MASK)), PF_MASK_REDRAW) << e;

  // Unchanged: nothing relabelled or redrawn.
  far_wr8(far_add(pfs_entry(PF_E_ORDNANCE), HS_MASK), 0x40);
  presses(1, 1, 0, 1);
  EXPECT_EQ(far_rd8(far_add(pfs_entry(PF_E_ORDNANCE), HS_MASK)), 0x40);
}

TEST_F(PreflightCycling, FormationsWrapThroughTheListAndAnEmptyListChangesNothing) {
  const uint8_t list[] = {3, 0, 5};
  for (uint16_t i = 0; i < 3; ++i) ds_wr8(static_cast<uint16_t>(LM_PF_FORM_LIST + i), list[i]);
  ds_wr8(LM_PF_LISTED, 3);
  ds_wr8(LM_PF_FORM_INDEX, 0);
  ds_wr8(LM_PF_FORMATION, 3);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    pf_next_formation();
    seen.push_back(ds_rd8(LM_PF_FORMATION));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 5, 3, 0}));
  EXPECT_EQ(label_of(PF_E_FORMATION), "F0");
  EXPECT_EQ(far_rd8(far_add(pfs_entry(PF_E_DIAGRAM), HS_MASK)), PF_MASK_REDRAW);

  ds_wr8(LM_PF_LISTED, 0);
  far_wr8(far_add(pfs_entry(PF_E_DIAGRAM), HS_MASK), 0x40);
  pf_next_formation();
  EXPECT_EQ(ds_rd8(LM_PF_FORMATION), 0);
  EXPECT_EQ(ds_rd8(LM_PF_FORM_INDEX), 1);
  EXPECT_EQ(far_rd8(far_add(pfs_entry(PF_E_DIAGRAM), HS_MASK)), 0x40);
}

// Who may change what: the leader of a generated mission cycles; a wingman
// gets requester 18 naming the button; a ready-made mission requester 22;
// only the leader's press changes the flight.
TEST_F(PreflightCycling, OnlyTheLeaderOfAGeneratedMissionChangesTheFlight) {
  ds_wr16(LM_PF_AIRCRAFT, 0);
  const uint8_t list[] = {3, 0};
  for (uint16_t i = 0; i < 2; ++i) ds_wr8(static_cast<uint16_t>(LM_PF_FORM_LIST + i), list[i]);
  const struct {
    const char* what;
    uint8_t ready, leads;
    bool formation;
    uint8_t loadout, formation_code, req18, names, req22;
  } cases[] = {
      {"leader, loadout", 0, 1, false, 4, 3, 0, 0xEE, 0},
      {"leader, formation", 0, 1, true, 1, 0, 0, 0xEE, 0},
      {"wingman, loadout", 0, 0, false, 1, 3, 1, 0, 0},
      {"wingman, formation", 0, 0, true, 1, 3, 1, 1, 0},
      {"ready-made, loadout", 1, 1, false, 1, 3, 0, 0xEE, 1},
      {"ready-made, formation", 1, 1, true, 1, 3, 0, 0xEE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(LM_PF_READY, c.ready);
    ds_wr8(LM_PF_LEADS, c.leads);
    ds_wr8(LM_PF_LOADOUT, 1);
    ds_wr8(LM_PF_TANK_GATE, 0);
    ds_wr8(LM_PF_LISTED, 2);
    ds_wr8(LM_PF_FORM_INDEX, 0);
    ds_wr8(LM_PF_FORMATION, 3);
    ds_wr8(LM_PF_REQ_LEADER, 0);
    ds_wr8(LM_PF_REQ_READY, 0);
    ds_wr8(LM_PF_REQ_NAMES, 0xEE);
    pf_cycle_press(c.formation);
    EXPECT_EQ(ds_rd8(LM_PF_LOADOUT), c.loadout);
    EXPECT_EQ(ds_rd8(LM_PF_FORMATION), c.formation_code);
    EXPECT_EQ(ds_rd8(LM_PF_REQ_LEADER), c.req18);
    EXPECT_EQ(ds_rd8(LM_PF_REQ_NAMES), c.names);
    EXPECT_EQ(ds_rd8(LM_PF_REQ_READY), c.req22);
  }
}

// Requester 18 names what the wingman pressed: screen string 19 for the
// formation, 20 for the loadout, whatever the code asked for.
TEST(PreflightRequester, TheLeaderOnlyMessageNamesTheButton) {
  kit::ShellRig rig;
  kit::TextBoxKit tb{rig};
  std::vector<std::string> strings;
  for (int i = 0; i < 21; ++i) strings.push_back("S" + std::to_string(i));
  strings[PF_STR_FORMATION] = "THE FORMATION";
  strings[PF_STR_LOADOUT] = "THE LOADOUT";
  tb.screen56(strings);
  screen_show(56, PF_STRINGS_BYTES, 1);
  for (const int16_t code : {int16_t{0}, int16_t{'N'}, int16_t{'x'}}) {
    ds_wr8(LM_PF_REQ_NAMES, 1);
    EXPECT_EQ(kit::far_cstr(pf_msg_subst(code)), "THE FORMATION") << code;
    ds_wr8(LM_PF_REQ_NAMES, 0);
    EXPECT_EQ(kit::far_cstr(pf_msg_subst(code)), "THE LOADOUT") << code;
  }
}

// The diagram's places: each plane's step codes summed from the lead (16
// across, 11 down a step; codes above 7 ignored; a plane without a layout
// stays on the lead).
TEST(PreflightDiagram, PlanesStandWhereTheirStepCodesLead) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::add_ships(mc);
  const std::vector<kit::FormationEntry> mine = {
      {"BOX", {{2, {0}}, {3, {2, 8}}, {4, {7, 5, 1}}}},
      {"LINE", {{2, {3}}, {3, {3, 3}}}},
  };
  for (auto& f : mc.more_files)
    if (f.first == kit::lmc_file_name(kit::LMSH_FORM, 0)) f.second = kit::formation_module_file(mine);
  mc.install(g);
  form_open();
  const struct {
    uint8_t formation;
    int16_t plane;
    int dx, dy;
  } cases[] = {
      {0, 2, 0, -11}, {0, 3, -16, 0}, {0, 4, 0, 33}, {1, 2, 16, 0}, {1, 3, 32, 0}, {1, 4, 0, 0},
  };
  for (const auto& c : cases) {
    const pf_place at = pf_plane_place(c.formation, c.plane);
    EXPECT_EQ(at.dx, c.dx) << int{c.formation} << " plane " << c.plane;
    EXPECT_EQ(at.dy, c.dy) << int{c.formation} << " plane " << c.plane;
  }
  form_close();
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// The whole screen for a ready-made mission (selector 1) of aircraft 0:
// how it is left (Esc and the back button: nothing to fly; fly: to fly)
// and what the fresh flag governs (the aircraft, range and tank gate are
// taken on the first entry only).
struct PreflightScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::PreflightScreenKit screen{rig};
  kit::MiniCampaign mc;

  PreflightScreen() {
    kit::add_aircraft(mc);
    kit::add_stations(mc);
    for (auto& f : mc.more_files)
      if (f.first == kit::lmc_file_name(kit::LMS_ORD, 0)) f.second = kit::ord_module_file(pfs_ordnance());
    // Formations of modules 0 (ids 0, 1) and 2 (id 12): module 1's block
    // of ids 2-11 is a gap.
    kit::add_ships(mc);
    mc.install(rig.lm());
    air_open();
    ord_open();
    ds_wr16(LM_PF_TYPE, 0);
    ds_wr8(LM_PF_LOADOUT, 1);
    ds_wr8(LM_PF_FORMATION, 0);
    ds_wr8(LM_PF_SKILLS, SKILL_PLAYER);
    ds_wr8(LM_PF_FRESH, 1);
    ds_wr8(LM_TODAY + DS_DAY, 1);  // the title bar compares today's date
  }
  ~PreflightScreen() override {
    ord_close();
    air_close();
  }
  void run(const std::vector<kit::ShellSample>& samples) {
    std::vector<kit::ShellSample> s(6, kit::idle());
    s.insert(s.end(), samples.begin(), samples.end());
    rig.script(s);
    ds_wr8(LM_PF_FLY_FLAG, 0x55);
    preflight(1);
  }
};

TEST_F(PreflightScreen, BackAndEscFlyNothingAndFlyFlies) {
  const struct {
    const char* what;
    std::vector<kit::ShellSample> input;
    uint8_t choice, fly;
  } cases[] = {{"Esc", {kit::key_tap(kit::SC_ESC)}, PF_BACK, 0},
               {"back", kit::PreflightScreenKit::click(PF_BACK), PF_BACK, 0},
               {"fly", kit::PreflightScreenKit::click(PF_FLY), PF_FLY, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.input);
    EXPECT_EQ(ds_rd8(LM_PF_CHOICE), c.choice);
    EXPECT_EQ(ds_rd8(LM_PF_FLY_FLAG), c.fly);
    EXPECT_EQ(ds_rd8(LM_PF_READY), 1);
    EXPECT_TRUE(rig.stand_ins.empty());
  }
}

TEST_F(PreflightScreen, TheFreshFlagIsReadOnTheFirstEntryOnly) {
  run({kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(ds_rd8(LM_PF_FRESH), 0);
  EXPECT_EQ(ds_rd16(LM_PF_AIRCRAFT), 0);
  const uint32_t range = ds_rd32(LM_PF_RANGE);
  EXPECT_EQ(static_cast<int32_t>(range), ac_range(0));
  // The flight's type changes behind the screen's back: a second entry
  // keeps what the first took.
  ds_wr16(LM_PF_TYPE, 1);
  ds_wr32(LM_PF_RANGE, 12345);
  run({kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(ds_rd16(LM_PF_AIRCRAFT), 0);
  EXPECT_EQ(ds_rd32(LM_PF_RANGE), 12345u);
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// Choice 30 goes to the briefing with the screen's selector; flying from
// there flies. A ready-made mission's briefing reads the historical texts
// of module 0.
struct PreflightToBriefing : PreflightScreen {
  kit::BriefScreenKit brief{rig};
  std::vector<int16_t> selectors;
  PreflightToBriefing() {
    kit::plant_lm_historic_file_names();
    for (const auto& [base, kind] : {std::pair{kit::LMH_NAMES, "name"}, std::pair{kit::LMH_BRIEFINGS, "brief"},
                                     std::pair{kit::LMH_OVERVIEWS, "over"}}) {
      std::vector<std::string> texts;
      for (int i = 0; i < 3; ++i) texts.push_back(std::string(kind) + " " + std::to_string(i));
      rig.dir().write(kit::lmc_loose_path(kit::lmc_file_name(base, 0)), kit::histtxt_module_file(texts));
    }
    ds_wr8(mm_header(MH_MODE), MODE_READY);
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
    rig.before_sample = [this](size_t) {
      const auto sel = static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR));
      if (selectors.empty() || selectors.back() != sel) selectors.push_back(sel);
    };
  }
};

TEST_F(PreflightToBriefing, ChoiceThirtyOpensTheBriefingWithTheSelector) {
  std::vector<kit::ShellSample> s = kit::PreflightScreenKit::click(PF_BRIEFING);
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  for (const kit::ShellSample& k : kit::BriefScreenKit::click(BR_FLY)) s.push_back(k);
  run(s);
  EXPECT_EQ(selectors, (std::vector<int16_t>{-1, 1}));
  EXPECT_EQ(ds_rd8(LM_PF_FLY_FLAG), 1);
  EXPECT_TRUE(rig.stand_ins.empty());
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// A generated patrol: briefing -> preflight -> briefing -> preflight ->
// fly. The briefing's variant is drawn once and kept through the round
// trip; the preflight screen takes the flight's aircraft on its first
// entry only (a type changed after that is not taken on the second).
TEST_F(PreflightToBriefing, TheRoundTripKeepsTheVariantAndTakesTheFlightOnce) {
  ds_wr8(mm_header(MH_MODE), MODE_CAREER);
  ds_wr8(mm_header(MH_TYPE), MT_PATROL);
  ds_wr16(LM_FLIGHT_COUNTS + 2, 1);
  ds_wr8(mm_flight(1, 0) + FS_SERVICE, 1);
  ds_wr8(LM_PF_SERVICE, static_cast<uint8_t>(kit::LMC_SERVICE_A));
  bool changed = false;
  rig.before_sample = [this, &changed](size_t) {
    const auto sel = static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR));
    if (selectors.empty() || selectors.back() != sel) selectors.push_back(sel);
    if (!changed && ds_rd8(LM_PF_FRESH) == 0) {
      ds_wr16(LM_PF_TYPE, 1);
      changed = true;
    }
  };
  std::vector<kit::ShellSample> s(6, kit::idle());
  const auto add = [&s](const std::vector<kit::ShellSample>& more) {
    s.insert(s.end(), more.begin(), more.end());
    for (int i = 0; i < 6; ++i) s.push_back(kit::idle());
  };
  add(kit::BriefScreenKit::click(BR_PREFLIGHT));
  add(kit::PreflightScreenKit::click(PF_BRIEFING));
  add(kit::BriefScreenKit::click(BR_PREFLIGHT));
  add(kit::PreflightScreenKit::click(PF_FLY));
  rig.script(s);
  ds_wr8(LM_FLY_FLAG, 0x55);
  briefing(-1);
  // (None chosen on entry: drawn before the first sample, then kept.)
  ASSERT_EQ(selectors.size(), 1u);
  EXPECT_GE(selectors[0], 0);
  EXPECT_LE(selectors[0], 2);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ds_rd16(LM_PF_AIRCRAFT), 0);
  EXPECT_EQ(ds_rd8(LM_PF_CHOICE), PF_FLY);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 1);
  EXPECT_TRUE(rig.stand_ins.empty());
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// A generated mission led by the player: one press on the loadout button
// (from loadout 1, past the unavailable and the empty one, to 4) and one on the
// formation button, then fly: the player's flight record holds both.
TEST_F(PreflightScreen, TheChosenLoadoutAndFormationAreFlown) {
  ds_wr8(mm_header(MH_MODE), MODE_CAREER);
  ds_wr8(LM_PF_SERVICE, static_cast<uint8_t>(kit::LMC_SERVICE_A));
  ds_wr16(LM_PF_DAY, 0xFFFF);
  ds_wr8(LM_PF_LOADOUT, 1);
  uint8_t list[2] = {};
  rig.before_sample = [&list](size_t i) {
    if (i == 2) list[0] = ds_rd8(LM_PF_FORM_LIST), list[1] = ds_rd8(LM_PF_FORM_LIST + 1);
  };
  std::vector<kit::ShellSample> s(6, kit::idle());
  for (const int e : {int{PF_E_LOADOUT}, int{PF_E_FORMATION}, int{PF_FLY}}) {
    for (const kit::ShellSample& k : kit::PreflightScreenKit::click(e)) s.push_back(k);
    for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  }
  rig.script(s);
  ds_wr8(LM_FLY_FLAG, 0x55);
  preflight(-1);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 1);
  const uint16_t lead = mm_flight(0, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(lead + FS_LOADOUT)), 4);
  ASSERT_GE(ds_rd8(LM_PF_LISTED), 2) << "the kit's flight types list two formations";
  EXPECT_EQ(ds_rd8(LM_PF_FORM_INDEX), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(lead + FS_FORMATION)), list[1]);
  EXPECT_TRUE(rig.stand_ins.empty());
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// The range box gives the range with its unit only in a career (the
// unit's width is measured then); otherwise its fixed text.
TEST_F(PreflightScreen, TheRangeIsShownOnlyInACareer) {
  for (const bool career : {false, true}) {
    SCOPED_TRACE(career ? "career" : "no career");
    ds_wr8(LM_PF_IN_CAREER, career ? 1 : 0);
    ds_wr16(LM_PF_UNIT_W, 0);
    ds_wr8(LM_PF_FRESH, 1);
    run({kit::key_tap(kit::SC_ESC)});
    EXPECT_EQ(ds_rd16(LM_PF_UNIT_W) != 0, career);
  }
}

}  // namespace

}  // namespace test_shell_preflight_screen

namespace test_shell_preflight_screen {

namespace {

// Formation ids span the modules' blocks: with formations in modules 0
// and 2 the screen still opens (the gap between names nothing) and a
// ready-made flight in module 2's formation shows its name.
TEST_F(PreflightScreen, AFormationOfALaterModuleIsNamedPastTheGap) {
  ds_wr8(LM_PF_FORMATION, 12);
  std::string label;
  rig.before_sample = [&label](size_t i) {
    if (i == 2) label = kit::far_cstr(make_far(cur_dgroup, far_rd16(far_add(pfs_entry(PF_E_FORMATION), HS_LABEL))));
  };
  const kit::LmStop stop = kit::lm_stop([this] { run({kit::key_tap(kit::SC_ESC)}); });
  ASSERT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal;
  EXPECT_EQ(ds_rd16(LM_PF_FORM_COUNT), 22);  // the end of module 2's block
  EXPECT_EQ(label, "LINE ABREAST");
  EXPECT_EQ(ds_rd8(LM_PF_CHOICE), PF_BACK);
}

}  // namespace

}  // namespace test_shell_preflight_screen
