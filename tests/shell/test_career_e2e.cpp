// The career on the synthetic shell across its screens: quitting (Alt+Q,
// answered yes) while the days after a mission are played. The pilot's
// squadron walks over the day of its station move; Alt+Q comes while the
// move's news waits in its text box, and the question appears at the next
// screen loop (the station map that follows the news). Yes leaves through
// the shell's exit path: the exit hook keeps the career consistent, the
// pilot ends as quit (status 1) and enters the best careers, and the
// roster is saved.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_career_after.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_prog.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/events_after.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace test_shell_career_e2e {

namespace {

// Squadron 0 of the squadron card's kit flies aircraft 8 and is at
// Flattop (station 1) when it flies again on day 250.
constexpr uint16_t CEE_MOVE_DAY = 250;
constexpr int16_t CEE_FLATTOP = 1;

TEST(CareerQuit, AltQDuringTheDaysAfterAMissionLeavesThroughTheExitPathWithTheCareerStored) {
  kit::ShellRig rig;
  kit::CareerAfterKit ca{rig, true};
  rig.lm().put(LM_QUIT_TEXT, std::string("QUIT?") + '\0');
  const kit::LmPilot before = ca.pilot(ca.island, 0, CEE_MOVE_DAY, CEE_MOVE_DAY, CEE_MOVE_DAY, 8, 0);
  const uint16_t kept = rig.str("Field" + std::string(CA_STATION_NAME_BYTES - 6, '\0'));
  ds_wr16(LM_CA_STATION_NAME, kept);
  kit::CareerAfterKit::result(0, 0);
  ds_wr16(LM_TB_WAIT, 1000);   // the news waits for a key
  ds_wr8(LM_CAREER_DIRTY, 1);  // as the return from the flight holds it
  ds_wr32(LM_EXIT_HOOK, 0);

  // Alt+Q once the news waits (Alt held over the pumps in which the wait
  // takes the key), then Enter ends the wait; at the map, Y answers the
  // question.
  enum { WAIT_NEWS, WAIT_MAP, ANSWERED } step = WAIT_NEWS;
  bool asked = false;
  size_t fed = 0;
  std::vector<int> screens;
  rig.set_overrun(100);
  rig.script({kit::idle()});
  rig.before_sample = [&](size_t) {
    const auto sc = static_cast<int>(ds_rd16(LM_SCR_CURRENT));
    if (screens.empty() || screens.back() != sc) screens.push_back(sc);
    if (rig.script_left() > 1 || ++fed > 3000) return;  // stuck: the rig's overrun ends it
    switch (step) {
      case WAIT_NEWS: {
        if (ds_rd16(LM_SCR_CURRENT) != TB_SCREEN || ds_rd16(LM_TB_BODY) == 0) return rig.script_add(kit::idle());
        kit::ShellSample alt_q = kit::key_down(kit::SC_ALT);
        alt_q.keys.emplace_back(kit::SC_Q, true);
        for (const kit::ShellSample& k :
             {kit::idle(), alt_q, kit::idle(), kit::idle(), kit::key_up(kit::SC_Q), kit::key_up(kit::SC_ALT), kit::idle(),
              kit::key_tap(kit::SC_ENTER)})
          rig.script_add(k);
        step = WAIT_MAP;
        return;
      }
      case WAIT_MAP:
        if (ds_rd32(LM_HS_TABLE) != LM_BM_TABLE) return rig.script_add(kit::idle());
        asked = ds_rd8(LM_QUIT) != 0;
        for (int i = 0; i < 6; ++i) rig.script_add(kit::idle());
        rig.script_add(kit::key_tap(kit::SC_Y));
        step = ANSWERED;
        return;
      case ANSWERED:
        return rig.script_add(kit::idle());
    }
  };
  std::optional<int> code;
  try {
    code = kit::exit_code_of([] { career_after_mission(0); });
  } catch (const kit::ScriptOverrun&) {
    ADD_FAILURE() << "stalled in step " << step << " on screens " << testing::PrintToString(screens);
  }
  rig.before_sample = nullptr;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(step, ANSWERED);
  EXPECT_TRUE(asked) << "the quit request was still pending at the map";

  // The roster as saved: the pilot quit (status 1) in the same campaign and
  // squadron, at the squadron's new station.
  const auto saved = kit::read_roster_file(kit::file_bytes(rig.dir(), kit::LMK_ROSTER_FILE));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->pilots.size(), 1u);
  const kit::LmPilot& p = saved->pilots[0];
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.campaign, before.campaign);
  EXPECT_EQ(p.squadron, before.squadron);
  EXPECT_EQ(p.station, CEE_FLATTOP);
  // The best careers hold it.
  const std::vector<kit::LmPilot> best = kit::best_careers_in_mem();
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].name, p.name);
  EXPECT_EQ(best[0].status, 1);
}

}  // namespace

}  // namespace test_shell_career_e2e
