// The lists of honour on the shell rig: the one insertion (a table of
// lists and keys), the career's removal with repeated matches, the place
// message's "%" routine, a mission's entry from a career flight and from
// any other flight (the requester and the name entry scripted), and the
// screens' views of a best career and of a best mission.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_best.h"
#include "kit/kit_debrief.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell.h"
#include "shell/best.h"
#include "shell/dialogs.h"
#include "shell/missdebr.h"
#include "shell/once.h"

namespace test_shell_best {

namespace {

using kit::LmBestMission;
using kit::LmPilot;

constexpr uint16_t CUR_PILOT = 0x4754;

// Pilots named by their keys.
LmPilot scored(int32_t score, int k = 0) {
  LmPilot p = kit::sample_pilot(k);
  p.name = "S" + std::to_string(score) + (k != 0 ? "." + std::to_string(k) : "");
  p.score = score;
  return p;
}

std::vector<std::string> names(const std::vector<LmPilot>& list) {
  std::vector<std::string> v;
  for (const LmPilot& p : list) v.push_back(p.name);
  return v;
}

TEST(HonourModule, TheShellsExitPathAndDialogsInitReachTheModule) {
  EXPECT_EQ(shell_once_inits_get().best_init, &best_init);
  const shell_services s = shell_services_set({});
  shell_services_set(s);
  EXPECT_EQ(s.best_career_insert, &best_career_insert);
}

struct HonourLists : ::testing::Test {
  kit::ShellRig rig;
};

TEST_F(HonourLists, OneInsertionForAListOfTen) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    int32_t key;
    std::vector<std::string> want;  // the names in order afterwards
  };
  const std::vector<int32_t> ten = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
  const Case cases[] = {
      {"empty list: place 1, count 1", {}, 5, {"NEW"}},
      {"an equal key goes after", {9, 5, 3}, 5, {"S9", "S5", "NEW", "S3"}},
      {"below all of ten: not entered", ten, 5, {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "S10"}},
      {"equal to the last of ten: not entered", ten, 10,
       {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "S10"}},
      {"above the last of ten: the last drops", ten, 15,
       {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "NEW"}},
      {"above all of ten", ten, 1000, {"NEW", "S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20"}},
      {"keys are signed 32-bit", {70000, -5, -70000}, -3, {"S70000", "NEW", "S-5", "S-70000"}},
  };
  for (const Case& c : cases) {
    std::vector<LmPilot> list;
    for (int32_t k : c.keys) list.push_back(scored(k));
    kit::put_best_careers_in_mem(list);
    LmPilot p = scored(c.key, 3);
    p.name = "NEW";
    kit::put_current_pilot(p);
    best_career_insert();
    const std::vector<LmPilot> after = kit::best_careers_in_mem();
    EXPECT_EQ(names(after), c.want) << c.what;
    for (const LmPilot& e : after) {
      if (e.name == "NEW") {
        EXPECT_EQ(e, p) << c.what << ": the whole record is entered";
      }
    }
  }
}

TEST_F(HonourLists, RemovalTakesEveryMatchOfTheCurrentCareerAndLeavesNoStaleCopy) {
  const LmPilot me = scored(500, 2);
  // The same career differing in one compared field is another career.
  const auto differing = [&me](int field) {
    LmPilot p = me;
    p.name = "OTHER" + std::to_string(field);
    switch (field) {
      case 0: p.score += 1; break;
      case 1: p.service = static_cast<uint8_t>(p.service + 1); break;
      case 2: p.rank = static_cast<uint8_t>(p.rank + 1); break;
      case 3: p.missions = static_cast<int16_t>(p.missions + 1); break;
      default: p.next_day = static_cast<uint16_t>(p.next_day + 1); break;
    }
    return p;
  };
  LmPilot me_again = me;
  me_again.name = "ME2";  // the name and the uncompared fields do not matter
  me_again.label = "X";
  const LmPilot a = scored(900), b = scored(100);
  struct Case {
    const char* what;
    std::vector<LmPilot> list;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"the only entry", {me}, {}},
      {"the middle entry", {a, me, b}, {"S900", "S100"}},
      {"two matches apart: both go, the count falls by two", {me, a, me_again}, {"S900"}},
      {"two matches side by side: the scan goes on past the place", {a, me, me_again, b}, {"S900", "ME2", "S100"}},
      {"no compared field may differ",
       {differing(0), differing(1), differing(2), differing(3), differing(4)},
       {"OTHER0", "OTHER1", "OTHER2", "OTHER3", "OTHER4"}},
  };
  for (const Case& c : cases) {
    kit::put_best_careers_in_mem(c.list);
    kit::put_current_pilot(me);
    best_career_remove();
    EXPECT_EQ(names(kit::best_careers_in_mem()), c.want) << c.what;
    EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), c.want.size()) << c.what;
  }
  // A negative count becomes 0.
  ds_wr16(LM_BEST_CAREERS_COUNT, 0xFFFF);
  best_career_remove();
  EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), 0);
}

TEST_F(HonourLists, ThePlaceMessagesLetterRGivesThePlaceAnyOtherStops) {
  kit::put_far_str(make_far(0x4C08, 0), kit::lm_module_text(0x4C08));
  ds_wr8(LM_BEST_PLACE, 7);
  EXPECT_EQ(kit::far_cstr(best_rank_subst('r')), "7");
  EXPECT_EQ(kit::lm_stop_text([] { best_rank_subst('s'); }), kit::lm_module_text(0x4C08) + ":414");
}

TEST_F(HonourLists, AMissionThatDoesNotRankChangesNothingAndAsksNothing) {
  std::vector<LmBestMission> ten;
  for (int k = 0; k < 10; ++k) {
    LmBestMission m = kit::sample_best_mission(k);
    m.key = 1000 - 10 * k;
    ten.push_back(m);
  }
  kit::put_best_missions_in_mem(ten);
  ds_wr16(static_cast<uint16_t>(layout_var(G_sim_out) + RES_SCORE), 910);  // equal to the last
  ds_wr8(LM_BEST_PLACE, 0x55);
  rig.script({});
  rig.set_overrun(0);
  best_mission_insert();
  EXPECT_EQ(kit::best_missions_in_mem(), ten);
  EXPECT_EQ(ds_rd8(LM_BEST_PLACE), 0x55);
}

}  // namespace

}  // namespace test_shell_best
