// A flight of the shell's generated dogfight in which a plane of the
// player's side is lost: its airfields lie close (seed 5), the player's
// wingman is lost early in the flight, and later the mission's goal rules
// mark the player's part done. The flight then offers its end prompt by
// itself, well before the pilot's own Esc; the scripted pilot answers it
// with End, and the flight ends, writes its result and tape the same each
// run, and the tape plays back with the recording's trace lines. A run whose end prompt never ends the flight stops with the kit's
// message instead of looping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/alerts.h"
#include "flight/flight_loop.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"
#include "sim/shell_calls.h"

namespace test_flight_flight_release_loss {

namespace {

// The flight would go on this long before the pilot's own Esc.
constexpr int RLS_FRAMES = 1500, RLS_ROLL_FRAME = 100;
constexpr uint16_t RLS_SEED = 5;
constexpr uint16_t RLS_PLANE_COUNT_AT = 0x4776, RLS_PLANE_LIST_AT = 0x475B, RLS_PLAYER_PLANE_AT = 0x3B09;
constexpr uint16_t RLS_RETURN_GATE = 0x5246;

struct RlsFlown {
  kit::Stop stop;
  std::vector<std::string> log;
  int polls = 0;
  uint16_t gate = 0;
  int frames = 0;
  // The first frame in which a plane of the player's side was out of the
  // fight (0 none), the frame the player's part was done, and the frame
  // and situation of the end prompt.
  int own_out_frame = 0, done_frame = 0, prompt_frame = 0;
  int prompt_polls = 0;
  uint8_t prompt_done = 0, prompt_state = 0, player_finished = 0;
  // Frames in which some plane was in a fight state without fighting an
  // enemy (the ground-avoidance pull-up, the climb it leaves into).
  int unengaged_fight_frames = 0;
  kit::Bytes result, tape;
};

RlsFlown rls_fly(const kit::Bytes& script, const std::string& trace = "") {
  RlsFlown out;
  kit::ReleaseTakeoffFacts facts;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.frames = RLS_FRAMES;
  setup.fight = true;
  setup.trace = trace;
  kit::ReleaseMission m(setup);
  kit::release_takeoff(m, script, {.roll_frame = RLS_ROLL_FRAME});
  m.rec().on("sim_step", [&out] {
    ++out.frames;
    const uint16_t list = ds_rd16(RLS_PLANE_LIST_AT);
    const uint16_t me = ds_rd16(RLS_PLAYER_PLANE_AT);
    bool pulling = false;
    for (uint16_t i = 0; i < ds_rd16(RLS_PLANE_COUNT_AT); ++i) {
      const uint16_t p = ds_rd16(static_cast<uint16_t>(list + 2 * i));
      if (kit::planes_fighting({p}) != kit::planes_engaged({p})) pulling = true;
      if (out.own_out_frame == 0 && ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)) == ds_rd8(static_cast<uint16_t>(me + OBJ_SIDE)) &&
          (ds_rd8(static_cast<uint16_t>(p + OBJ_FLAGS26)) & OBJ26_OUT) != 0)
        out.own_out_frame = out.frames;
    }
    if (pulling) ++out.unengaged_fight_frames;
    if (out.done_frame == 0 && ds_rd8(KV_END_PLAYER_DONE) != 0) out.done_frame = out.frames;
  });
  m.rec().on("end_prompt", [&out, &m] {
    out.prompt_frame = out.frames;
    out.prompt_polls = m.polls();
    out.prompt_done = ds_rd8(KV_END_PLAYER_DONE);
    out.prompt_state = ds_rd8(KV_END_STATE);
    out.player_finished = ds_rd8(static_cast<uint16_t>(ds_rd16(RLS_PLAYER_PLANE_AT) + OBJ_FLAGS29)) & OBJ29_FINISHED;
  });
  out.stop = m.run();
  shell_calls_reset();
  out.log = m.rec().log();
  out.polls = m.polls();
  out.gate = lin_rd16(MM_GATE);
  out.result = m.file(kit::RSK_FILE).value_or(kit::Bytes{});
  out.tape = m.file(kit::RMS_TAPE).value_or(kit::Bytes{});
  return out;
}

}  // namespace

TEST(FlightReleaseLoss, AfterALossTheFlightOffersItsEndPromptAndThePilotsEndEndsIt) {
  const kit::Bytes script = kit::release_shell_duel_script(RLS_SEED);
  const RlsFlown a = rls_fly(script);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  EXPECT_EQ(a.stop.exit_code, 2);
  EXPECT_EQ(a.gate, RLS_RETURN_GATE);
  EXPECT_EQ(kit::seam_order_gap(a.log, {"flight_loop", "sim_step", "sx_stop_all", "end_prompt", "results_write",
                                        "mission_end", "mission_unload"}),
            "");

  // A plane of the player's side is out of the fight early; later the
  // player's part is done, and the flight opens its end prompt by itself
  // (no crash or landing behind it) long before the pilot's Esc.
  ASSERT_GT(a.own_out_frame, 0);
  ASSERT_GT(a.done_frame, a.own_out_frame);
  EXPECT_GT(a.prompt_frame, a.done_frame);
  EXPECT_LT(a.prompt_frame, RLS_FRAMES);
  EXPECT_EQ(a.prompt_done, 1);
  EXPECT_EQ(a.prompt_state, 0);
  EXPECT_NE(a.player_finished, 0);

  // The prompt's End button: pressed at its first poll, released at its
  // second; the flight ends in the frame that opened it.
  EXPECT_EQ(a.polls, a.prompt_polls + 2);
  EXPECT_EQ(a.frames, a.prompt_frame);

  // The result counts the lost plane of the player's flight; the tape
  // holds every frame flown and its end.
  ASSERT_EQ(a.result.size(), 36u);
  const kit::SimOut so = kit::read_sim_out(a.result);
  EXPECT_EQ(so.aircraft_lost, 1);
  const kit::TapeRead t = kit::read_tape(std::string(a.tape.begin(), a.tape.end()));
  EXPECT_FALSE(t.ended_by_data);
  EXPECT_EQ(t.tape.header.frames, static_cast<uint32_t>(a.frames));
  ASSERT_FALSE(t.tape.records.empty());
  EXPECT_EQ(t.tape.records.back().type, 4);

  // A second run: the same end, result and tape, byte for byte.
  const RlsFlown b = rls_fly(script);
  ASSERT_EQ(b.stop.fatal, "");
  EXPECT_EQ(b.prompt_frame, a.prompt_frame);
  EXPECT_EQ(b.result, a.result);
  EXPECT_EQ(b.tape, a.tape);
}

// The same flight played back from its tape: every frame with the
// recording's trace lines, the lost wingman and the prompt's end included.
// Its planes pull up from the ground and climb away in fight states
// without any enemy in sight: not a fight.
TEST(FlightReleaseLoss, TheTapeOfTheFlightWithALossReplaysWithTheRecordingsTraceLines) {
  const kit::Bytes script = kit::release_shell_duel_script(RLS_SEED);
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string(), play_log = (logs.path() / "play.log").string();
  const RlsFlown a = rls_fly(script, rec_log);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  EXPECT_GT(a.unengaged_fight_frames, 0);

  kit::ReleaseTakeoffFacts facts;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.fight = true;
  setup.launch = 0;
  setup.files = {{kit::RMS_TAPE, a.tape}};
  setup.trace = play_log;
  kit::ReleaseMission m(setup);
  kit::release_takeoff(m, script);
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  EXPECT_EQ(m.played(), a.frames);
  const std::vector<kit::TraceLine> recorded = kit::trace_of(kit::trace_read(rec_log), 'R');
  const std::vector<kit::TraceLine> played = kit::trace_of(kit::trace_read(play_log), 'P');
  ASSERT_EQ(recorded.size(), static_cast<size_t>(a.frames));
  EXPECT_EQ(kit::trace_first_difference(recorded, played), -1);
}

TEST(FlightReleaseLoss, AFlightThatCannotBeEndedStopsWithTheKitsMessage) {
  // Both buttons of the prompt fly on: Esc and End are answered again and
  // again and the flight never ends; the kit's poll limit stops it.
  kit::ReleaseMissionSpec setup;
  setup.frames = 20;
  setup.before = [] {
    for (uint16_t k = 0; k < 2; ++k) ds_wr16(static_cast<uint16_t>(KV_END_CODES_DEFAULT + 2 * k), 12);
  };
  kit::ReleaseMission m(setup);
  const kit::Stop st = m.run();
  EXPECT_NE(st.fatal.find("ReleaseMission: the flight did not end within"), std::string::npos) << st.fatal;
  EXPECT_FALSE(st.exit_code.has_value());
  EXPECT_GT(m.rec().of("end_prompt").size(), 1u);
}

}  // namespace test_flight_flight_release_loss
