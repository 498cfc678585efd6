// The shell's own generated mission flown by the real flight program: a
// squadron dogfight made by the shell's mission builder and script writer,
// whose planes start parked at their airfields. The flight program scans
// and builds it, the computer pilots of both sides take off one after the
// other and fly their tasks, the player waits parked with the take-off
// advice and then rolls on its throttle lever and climbs out; the
// recorder records it all, the end prompt ends it, the results are
// written, and the tape plays back with the recording's trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"
#include "sim/flight_tasks.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"

namespace test_flight_flight_release_shell {

namespace {

constexpr int FRAMES = 600, ROLL_FRAME = 100;
constexpr uint16_t PLANE_COUNT_AT = 0x4776, PLANE_LIST_AT = 0x475B, PLAYER_PLANE_AT = 0x3B09;
constexpr uint16_t RETURN_GATE = 0x5246;
constexpr uint32_t START_WAIT = 6400;  // the take-off advice's wait before "start rolling"

std::vector<uint16_t> planes() {
  std::vector<uint16_t> v;
  const uint16_t list = ds_rd16(PLANE_LIST_AT);
  for (uint16_t i = 0; i < ds_rd16(PLANE_COUNT_AT); ++i) v.push_back(ds_rd16(static_cast<uint16_t>(list + 2 * i)));
  return v;
}
uint16_t rts_state(uint16_t p) { return ds_rd16(static_cast<uint16_t>(p + OBJ_BRAIN)); }
std::array<int32_t, 3> rts_pos(uint16_t p) {
  return {static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_X))),
          static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_Y))),
          static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)))};
}

// The messages the flight shows, by their text (the take-off kit's pool
// names group 1's texts "1.<index>"), with priority and sim_time; the
// shell's own routine still shows them.
struct Shown {
  std::string text;
  int16_t priority;
  uint32_t time;
};
std::vector<Shown>* rts_shown = nullptr;
void (*rts_show_next)(far_ptr, int16_t, far_ptr) = nullptr;
void rts_show(far_ptr text, int16_t priority, far_ptr text2) {
  std::string s;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint8_t c = far_rd8(far_add(text, i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  rts_shown->push_back({s, priority, ds_rd32(KV_SIM_TIME)});
  rts_show_next(text, priority, text2);
}

// One flight of the shell's mission.
struct Flown {
  kit::Stop stop;
  std::vector<std::string> log;
  int polls = 0;
  uint16_t gate = 0;
  std::vector<uint8_t> sides;
  std::vector<uint16_t> states_at_start, states_at_end;
  std::vector<std::array<int32_t, 3>> at_start, at_end;
  std::vector<int> left_parking;  // per plane, the frame it left its parking state (0 never)
  int player = -1;                 // the player's index in the plane list
  std::vector<Shown> shown;
  kit::Bytes result, tape;
};

Flown fly(const kit::Bytes& script, const std::string& trace = "") {
  Flown out;
  kit::ReleaseTakeoffFacts facts;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.frames = FRAMES;
  setup.fight = true;
  setup.trace = trace;
  kit::ReleaseMission m(setup);
  kit::release_takeoff(m, script, {.roll_frame = ROLL_FRAME});
  rts_shown = &out.shown;
  m.rec().on("flight_loop", [&out] {
    rts_show_next = shell_calls().msg_show;
    shell_calls().msg_show = rts_show;
    for (uint16_t p : planes()) {
      out.sides.push_back(ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)));
      out.states_at_start.push_back(rts_state(p));
      out.at_start.push_back(rts_pos(p));
      if (p == ds_rd16(PLAYER_PLANE_AT)) out.player = static_cast<int>(out.at_start.size()) - 1;
    }
    out.left_parking.assign(out.at_start.size(), 0);
  });
  int frame = 0;
  m.rec().on("sim_step", [&out, &frame] {
    ++frame;
    const std::vector<uint16_t> ps = planes();
    for (size_t i = 0; i < ps.size(); ++i)
      if (out.left_parking[i] == 0 && rts_state(ps[i]) != KV_STATE_PARK_FIELD) out.left_parking[i] = frame;
  });
  m.rec().on("end_prompt", [&out] {
    for (uint16_t p : planes()) {
      out.states_at_end.push_back(rts_state(p));
      out.at_end.push_back(rts_pos(p));
    }
  });
  out.stop = m.run();
  shell_calls_reset();
  rts_shown = nullptr;
  out.log = m.rec().log();
  out.polls = m.polls();
  out.gate = lin_rd16(MM_GATE);
  out.result = m.file(kit::RSK_FILE).value_or(kit::Bytes{});
  out.tape = m.file(kit::RMS_TAPE).value_or(kit::Bytes{});
  return out;
}

}  // namespace

TEST(FlightReleaseShell, TheShellsDogfightTakesOffFliesAndIsRecordedTheSameEachRun) {
  const kit::Bytes script = kit::release_shell_duel_script();
  const std::optional<kit::ScriptRead> read = kit::read_script(script);
  ASSERT_TRUE(read.has_value());
  const Flown a = fly(script);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  EXPECT_EQ(a.stop.exit_code, 2);
  EXPECT_EQ(a.gate, RETURN_GATE);
  EXPECT_EQ(kit::seam_order_gap(a.log, {"kv_mission_load", "scenario_scan", "rec_begin", "mission_start", "scenario_build",
                                        "flight_loop", "sim_step", "advice_step", "end_prompt", "results_write",
                                        "mission_end", "mission_unload"}),
            "");
  EXPECT_EQ(a.polls, FRAMES + 3);

  // Every plane of the script, on both sides, parked at its airfield: a
  // flight's members at their spots along the runway.
  ASSERT_EQ(a.at_start.size(), read->aircraft.size());
  ASSERT_GE(a.player, 0);
  EXPECT_NE(std::count(a.sides.begin(), a.sides.end(), 0), 0);
  EXPECT_NE(std::count(a.sides.begin(), a.sides.end(), 1), 0);
  for (size_t i = 0; i < a.at_start.size(); ++i) {
    EXPECT_EQ(a.states_at_start[i], KV_STATE_PARK_FIELD) << i;
    EXPECT_LT(a.at_start[i][2], 100) << i;
  }
  std::map<uint8_t, std::vector<size_t>> by_side;
  for (size_t i = 0; i < a.sides.size(); ++i) by_side[a.sides[i]].push_back(i);
  for (const auto& [side, members] : by_side)
    for (size_t k = 1; k < members.size(); ++k) {
      EXPECT_EQ(a.at_start[members[k]][0], a.at_start[members[0]][0]) << side;
      EXPECT_EQ(a.at_start[members[k]][1] - a.at_start[members[k - 1]][1], kit::RT_SPOT_STEP) << side << " " << k;
    }

  // The computer pilots roll no earlier than the third frame, each after
  // the one ahead of it on the runway has gone; at the end every one is
  // airborne in a task or fight state.
  for (const auto& [side, members] : by_side) {
    int last = 0;
    for (size_t i : members) {
      if (static_cast<int>(i) == a.player) continue;
      EXPECT_GE(a.left_parking[i], 3) << i;
      EXPECT_GT(a.left_parking[i], last) << i;
      last = a.left_parking[i];
    }
  }
  for (size_t i = 0; i < a.at_end.size(); ++i) {
    if (static_cast<int>(i) == a.player) continue;
    for (uint16_t s : {KV_STATE_PARK_FIELD, KV_STATE_RW_TAKEOFF, KV_STATE_CLIMB_OUT})
      EXPECT_NE(a.states_at_end[i], s) << i;
    EXPECT_GT(a.at_end[i][2], 500) << i;
  }

  // The player stays parked with the lever closed, rolls once it opens
  // and climbs out.
  const auto player = static_cast<size_t>(a.player);
  EXPECT_GT(a.left_parking[player], ROLL_FRAME);
  EXPECT_EQ(a.states_at_end[player], KV_STATE_CLIMB_OUT);
  EXPECT_GT(a.at_end[player][2], 1000);

  // The take-off advice at the planted priority: "start rolling" once the
  // start wait is over, every step until the plane rolls; then, with the
  // plane airborne and its gear still down, "raise the gear". Nothing else.
  ASSERT_FALSE(a.shown.empty());
  const auto first_gear = std::find_if(a.shown.begin(), a.shown.end(), [](const Shown& s) { return s.text != "1.22"; });
  ASSERT_NE(first_gear, a.shown.begin());
  EXPECT_GT(a.shown.front().time, START_WAIT);
  for (auto it = a.shown.begin(); it != a.shown.end(); ++it) {
    EXPECT_EQ(it->text, it < first_gear ? "1.22" : "1.24");
    EXPECT_EQ(it->priority, kit::RT_TAKEOFF_PRIORITY);
  }
  EXPECT_NE(first_gear, a.shown.end());

  // The result: nobody lost, nobody captured.
  ASSERT_EQ(a.result.size(), 36u);
  const kit::SimOut so = kit::read_sim_out(a.result);
  EXPECT_EQ(so.aircraft_lost, 0);
  EXPECT_EQ(so.fate, 0);

  // The tape: the shell's script, one controls record per frame, the end.
  const kit::TapeRead t = kit::read_tape(std::string(a.tape.begin(), a.tape.end()));
  EXPECT_FALSE(t.ended_by_data);
  EXPECT_EQ(t.tape.header.frames, static_cast<uint32_t>(FRAMES));
  EXPECT_EQ(t.tape.script, std::string(script.begin(), script.end()));
  ASSERT_EQ(t.tape.records.size(), static_cast<size_t>(FRAMES + 1));
  EXPECT_EQ(t.tape.records.back().type, 4);

  // A second run: the same result and tape, byte for byte, the same end.
  const Flown b = fly(script);
  ASSERT_EQ(b.stop.fatal, "");
  EXPECT_EQ(b.result, a.result);
  EXPECT_EQ(b.tape, a.tape);
  EXPECT_EQ(b.at_end, a.at_end);
  EXPECT_EQ(b.left_parking, a.left_parking);
}

TEST(FlightReleaseShell, TheTapeOfTheShellsDogfightPlaysBackWithTheRecordingsTraceLines) {
  const kit::Bytes script = kit::release_shell_duel_script();
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string();
  const Flown a = fly(script, rec_log);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  ASSERT_FALSE(a.tape.empty());

  kit::ReleaseTakeoffFacts facts;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.fight = true;
  EXPECT_EQ(kit::release_replay_differences(setup, a.tape, rec_log, FRAMES,
                                            {"tape_pick", "tape_read_script", "kv_mission_load", "scenario_scan",
                                             "play_open", "mission_start", "scenario_build", "vcr_ui", "mission_end"},
                                            [&script](kit::ReleaseMission& m) { kit::release_takeoff(m, script); }),
            std::vector<std::string>{});
}

}  // namespace test_flight_flight_release_shell
