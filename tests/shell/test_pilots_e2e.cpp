// Pilots and honours end to end on the synthetic shell: a roster of three
// pilots written by the kit, the third one current, managed by scripted
// clicks (the first one's record viewed, the middle one deleted with the
// requester's yes), then a flight outside a career debriefed and offered to
// the best missions (the place message, a typed name), then the shell's
// exit: the kit's readers find the roster of two with back-to-back lists
// and the new best mission in the files the shell wrote.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_choose.h"
#include "kit/kit_debrief.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_prog.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "shell/best.h"
#include "shell/missdebr.h"
#include "shell/roster.h"

namespace test_shell_pilots_e2e {

namespace {

using Form = kit::RequesterKit::Form;
using kit::RosterScreenKit;
using Samples = std::vector<kit::ShellSample>;

void add(Samples& s, const Samples& more) { s.insert(s.end(), more.begin(), more.end()); }

TEST(PilotsEndToEnd, ManageTheRosterDebriefAFlightAndLeaveTheShell) {
  kit::ShellRig rig;
  RosterScreenKit screens{rig};
  kit::RequesterKit req{rig, screens.look};
  kit::ChooseKit entry{rig, screens.look};
  kit::DebriefKit debrief{rig};
  kit::plant_roster_module_text();
  // The requesters' messages up to the roster's 15 (one line each).
  std::vector<std::string> rq = req.strings;
  while (rq.size() < 16) rq.push_back("MSG" + std::string(1, static_cast<char>('A' + rq.size() % 26)));
  rig.dir().write("SCD/S52.SCD", kit::lm_scd_file(rq));
  // Ranks of service 3 (the last one, 2, names a mission outside a career)
  // and an empty default name.
  kit::lm_plant_data_file(rig.lm(), LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT",
                          kit::lm_rank_file({{"R0", 3, 0, 0}, {"R1", 3, 10, 0}, {"R2", 3, 20, 0}, {"R3", 4, 0, 0}}));
  rig.lm().put(LM_BEST_DEFAULT_NAME, std::string(BEST_DEFAULT_NAME_BYTES, '\0'));

  // Three pilots, the third current; three best missions.
  kit::LmRoster r = kit::roster_of({{"ANN", {1, 2}}, {"BOB", {3, 4, 5}}, {"CAT", {6}}});
  for (kit::LmPilot& p : r.pilots) p.squadron = -1;
  kit::put_roster(rig.dir(), r);
  kit::put_current_pilot(r.pilots[2]);
  std::vector<kit::LmBestMission> best;
  for (int k = 0; k < 3; ++k) {
    kit::LmBestMission m = kit::sample_best_mission(k);
    m.key = 300 - 100 * k;
    best.push_back(m);
  }
  kit::put_best_missions_in_mem(best);

  // The roster: view ANN's record and leave it; delete BOB (yes).
  Samples s = {kit::idle()};
  add(s, RosterScreenKit::click(RosterScreenKit::row(0)));
  add(s, RosterScreenKit::click(RosterScreenKit::button(RO_VIEW, false)));
  const size_t in_record = s.size() + 1;
  add(s, RosterScreenKit::click(RosterScreenKit::RECORD_LEAVE));
  add(s, RosterScreenKit::click(RosterScreenKit::row(1)));
  add(s, RosterScreenKit::click(RosterScreenKit::button(RO_DELETE, false)));
  add(s, kit::RequesterKit::click(kit::RequesterKit::layout(Form::YesNo, 8).btn[1]));
  rig.script(s);
  std::string viewed;
  rig.before_sample = [&viewed, in_record](size_t i) {
    if (i == in_record) viewed = kit::current_pilot().name;
  };
  EXPECT_EQ(roster_manage(1), 1);
  EXPECT_EQ(viewed, "ANN");
  const kit::LmPilot cat = kit::current_pilot();
  EXPECT_EQ(cat.name, "CAT");
  EXPECT_EQ(cat.slot, 1);
  EXPECT_EQ(cat.event_off, 2);

  // A flight outside a career: debriefed, then named "ZED" at place 3.
  const uint16_t hand = layout_var(G_sim_in), res = layout_var(G_sim_out);
  ds_wr8(static_cast<uint16_t>(hand + SIN_LAUNCH), 0);
  ds_wr8(static_cast<uint16_t>(hand + SIN_TYPE), 1);
  ds_wr8(static_cast<uint16_t>(hand + SIN_SERVICE), 3);
  ds_wr8(static_cast<uint16_t>(hand + SIN_ENEMY), 9);
  ds_wr16(static_cast<uint16_t>(hand + SIN_AIRCRAFT), 4);
  for (uint16_t k = 0; k < RES_REC_BYTES; k += 2) ds_wr16(static_cast<uint16_t>(res + k), k);
  ds_wr16(static_cast<uint16_t>(res + RES_OUTCOME), 2);
  ds_wr16(static_cast<uint16_t>(res + RES_SCORE), 150);
  s = {kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()};
  add(s, kit::ChooseKit::type("ZED"));
  add(s, kit::ChooseKit::click(entry.entry_ok(entry.prompts[0])));
  const size_t on_screen = s.size() + 1;
  add(s, kit::DebriefKit::click_continue());
  rig.script(s);
  std::string text;
  rig.before_sample = [&text, on_screen](size_t i) {
    if (i == on_screen) text = kit::far_cstr(make_far(cur_dgroup, ds_rd16(LM_DEBRIEF_TEXT)));
  };
  debrief_run(1);
  EXPECT_EQ(text, kit::DebriefKit::outcome(1, 1));

  // The shell ends; what it wrote.
  rig.before_sample = nullptr;
  EXPECT_EQ(kit::exit_code_of([] { shell_exit(0); }), 0);
  const std::optional<kit::LmRoster> roster =
      kit::read_roster_file(kit::file_bytes(rig.dir(), kit::LMK_ROSTER_FILE));
  ASSERT_TRUE(roster.has_value());
  EXPECT_EQ(kit::roster_fault(*roster), "");
  ASSERT_EQ(roster->pilots.size(), 2u);
  EXPECT_EQ(roster->pilots[0], r.pilots[0]);
  EXPECT_EQ(roster->pilots[1], cat);
  EXPECT_EQ(roster->events, (kit::Bytes{1, 2, 6}));
  const auto missions = kit::read_best_missions_file(kit::file_bytes(rig.dir(), kit::LMK_MISSIONS_FILE));
  ASSERT_TRUE(missions.has_value());
  ASSERT_EQ(missions->size(), 4u);
  kit::LmBestMission want;
  want.name = "ZED";
  want.aircraft = 4;
  want.key = 150;
  want.kill_points = 32;
  want.score = 150;
  want.lost = 4;
  want.own = {16, 18, 20, 22};
  want.flight = {24, 26, 28, 30};
  want.outcome = 2;
  want.side = 0;
  want.service = 3;
  want.rank = 2;
  want.enemy = 9;
  want.kind = 0;
  want.type = 1;
  want.handoff3 = 0;
  want.day = 0;
  EXPECT_EQ((*missions)[2], want);
  EXPECT_EQ((*missions)[0], best[0]);
  EXPECT_EQ((*missions)[1], best[1]);
  EXPECT_EQ((*missions)[3], best[2]);
}

}  // namespace

}  // namespace test_shell_pilots_e2e
