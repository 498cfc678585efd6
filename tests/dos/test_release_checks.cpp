// The checks the whole-game legs end with read what the kit's own writers
// wrote: a stored career and a flight's result and tape as the legs want
// them give no difference, and each fault planted in them gives its line,
// so that a check which passed everything would show here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/mission_model.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_roster.h"
#include "kit/kit_simend.h"
#include "kit/kit_tape.h"

namespace test_dos_release_checks {

namespace {

constexpr uint8_t RCT_SLOT = 1, RCT_EVENT = 0x87, RCT_RANK = 3;

// The files of the patrol career after its flight, as its want has them.
struct RctCareer {
  kit::LmRoster roster = kit::roster_of({{"ANN", {1}}, {"HERO", {RCT_EVENT}}});
  std::vector<kit::LmBestMission> best = {kit::sample_best_mission(0)};
  std::vector<kit::LmPilot> careers;
  RctCareer() {
    kit::LmPilot& p = roster.pilots[RCT_SLOT];
    p.status = 0;
    p.campaign = 0;
    p.squadron = kit::LMQM_SQ_A_FIGHTERS;
    p.missions = 1;
    p.successes = 1;
    p.own_planes = 2;
    p.score = 60;
    p.medals[kit::SEK_MEDAL_A_ONLY] = 1;
    p.rank = RCT_RANK;
    p.next_day = kit::lmqm_day();
    p.cur_day = static_cast<uint16_t>(kit::lmqm_day() + 5);
    best[0].name = "HERO";
    best[0].score = 60;
    best[0].own[3] = 2;
    best[0].type = MT_PATROL;
  }
  kit::CareerFiles files() const {
    std::vector<kit::Bytes> b, c;
    for (const kit::LmBestMission& m : best) b.push_back(kit::best_mission_bytes(m));
    for (const kit::LmPilot& p : careers) c.push_back(kit::pilot_bytes(p));
    const auto text = [](const kit::Bytes& x) { return std::string(x.begin(), x.end()); };
    return {text(kit::roster_file(roster)), text(kit::best_list_file(static_cast<uint16_t>(c.size()), c)),
            text(kit::best_list_file(static_cast<uint16_t>(b.size()), b))};
  }
};

TEST(ReleaseChecks, TheStoredCareerGivesOneLineForEachFaultPlantedInItsFiles) {
  const kit::CareerWant want = kit::patrol_career_after_flight(RCT_SLOT, "HERO", RCT_EVENT, RCT_RANK);
  EXPECT_EQ(kit::career_differences(RctCareer().files(), want), std::vector<std::string>{});

  struct Case {
    const char* what;
    std::function<void(RctCareer&)> fault;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"mission count", [](RctCareer& c) { c.roster.pilots[RCT_SLOT].missions = 0; },
       {"roster: pilot 1 missions 0, want 1"}},
      {"medal", [](RctCareer& c) { c.roster.pilots[RCT_SLOT].medals[kit::SEK_MEDAL_A_ONLY] = 2; },
       {"roster: pilot 1 medal 1 2, want 1"}},
      {"the other pilot's list", [](RctCareer& c) { c.roster.events[c.roster.pilots[0].event_off] = 2; },
       {"roster: pilot 0 seen {2}, want {1}"}},
      {"best score", [](RctCareer& c) { c.best[0].score = 59; }, {"best missions: score 59, want 60"}},
      {"two best missions", [](RctCareer& c) { c.best.push_back(c.best[0]); }, {"best missions: holds 2, want 1"}},
      {"a best career", [](RctCareer& c) { c.careers.push_back(c.roster.pilots[RCT_SLOT]); },
       {"best careers: holds 1, want none"}},
  };
  for (const Case& k : cases) {
    RctCareer c;
    k.fault(c);
    EXPECT_EQ(kit::career_differences(c.files(), want), k.lines) << k.what;
  }

  // A roster that does not read is one line, nothing read past it.
  kit::CareerFiles cut = RctCareer().files();
  cut.roster.pop_back();
  const std::vector<std::string> lines = kit::career_differences(cut, want);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("roster: does not read: ", 0), 0u) << lines[0];
}

// A flight of three frames as the legs want it: the 36-byte result, the
// tape with the script, three controls records and the end.
struct RctFlight {
  kit::LmResult result;
  kit::Tape tape;
  RctFlight() {
    tape.header.frames = 3;
    tape.script = "SCRIPT";
    tape.records = {kit::rec_controls({}), kit::rec_controls({}), kit::rec_controls({}), kit::rec_end()};
  }
  kit::Bytes result_file() const { return kit::result_bytes(result); }
  kit::Bytes tape_file() const {
    const std::string t = kit::tape_file(tape);
    return kit::Bytes(t.begin(), t.end());
  }
};

TEST(ReleaseChecks, TheFlightsResultAndTapeGiveOneLineForEachFaultPlantedInThem) {
  kit::FlightWant want;
  want.frames = 3;
  want.script = kit::Bytes{'S', 'C', 'R', 'I', 'P', 'T'};
  want.controls_only = true;
  const RctFlight ok;
  EXPECT_EQ(kit::flight_differences(ok.result_file(), ok.tape_file(), want), std::vector<std::string>{});

  struct Case {
    const char* what;
    std::function<void(RctFlight&)> fault;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a plane lost", [](RctFlight& f) { f.result.lost = 1; }, {"result: aircraft lost 1, want 0"}},
      {"captured", [](RctFlight& f) { f.result.flags = kit::SEK_CAPTURED; }, {"result: fate 2, want 0"}},
      {"an unused word", [](RctFlight& f) { f.result.events[2] = 0; }, {"result: unused word 2 0, want -1"}},
      {"the header's count", [](RctFlight& f) { f.tape.header.frames = 2; }, {"tape: header frames 2, want 3"}},
      {"another script", [](RctFlight& f) { f.tape.script = "OTHER"; }, {"tape: the script differs from the mission's"}},
      {"a view record", [](RctFlight& f) { f.tape.records[1] = kit::rec_view({}); }, {"tape: record 1 type 1, want 0"}},
      {"a frame short", [](RctFlight& f) { f.tape.records.erase(f.tape.records.begin()); },
       {"tape: records 3, want 4", "tape: record 2 type 4, want 0"}},
  };
  for (const Case& k : cases) {
    RctFlight f;
    k.fault(f);
    EXPECT_EQ(kit::flight_differences(f.result_file(), f.tape_file(), want), k.lines) << k.what;
  }

  // No result and no tape; a tape whose data runs out before its end.
  EXPECT_EQ(kit::flight_differences({}, {}, want), (std::vector<std::string>{"result: 0 bytes, want 36", "tape: none"}));
  RctFlight open;
  open.tape.records.pop_back();
  const std::vector<std::string> lines = kit::flight_differences(ok.result_file(), open.tape_file(), want);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "tape: the data ran out before the end record");
}

}  // namespace

}  // namespace test_dos_release_checks
