// A generated mission flown for real from the flight program's main
// routine: launch mode 1 loads SCRIPT.DAT, the scan validates and loads
// it, the world is built from it, the flight loop flies it with computer
// pilots on both sides and the player on scripted input, the recorder
// records it, the end prompt ends it, the results are written and the
// program leaves for the shell with the return gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"
#include "kit/kit_vga.h"
#include "sim/object_rec.h"

namespace test_flight_flight_release_mission {

namespace {

constexpr int FRAMES = 100;
constexpr uint16_t PLANE_COUNT_AT = 0x4776, PLANE_LIST_AT = 0x475B;
constexpr uint16_t RETURN_GATE = 0x5246;
constexpr uint16_t STATE_JOIN = 0x0430, STATE_CLIMB_OUT = 0x0458, STATE_ORBIT_HOME = 0x046C;

// One flight: what the run left and the planes' positions at the start of
// the flight and at the end prompt.
struct Flown {
  kit::Stop stop;
  std::vector<std::string> log;
  int polls = 0;
  uint16_t gate = 0;
  std::vector<std::array<int32_t, 3>> at_start, at_end;
  std::vector<uint8_t> sides;
  std::vector<uint16_t> states_at_end;  // the planes' brain states
  kit::Bytes result, tape;
  bool tmp_left = false;
};

std::vector<std::array<int32_t, 3>> positions() {
  std::vector<std::array<int32_t, 3>> v;
  const uint16_t list = ds_rd16(PLANE_LIST_AT);
  for (uint16_t i = 0; i < ds_rd16(PLANE_COUNT_AT); ++i) {
    const uint16_t p = ds_rd16(static_cast<uint16_t>(list + 2 * i));
    v.push_back({static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_X))),
                 static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_Y))),
                 static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)))});
  }
  return v;
}

Flown fly(const std::string& trace = "", const kit::Bytes& script = kit::release_mission_script()) {
  Flown out;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.frames = FRAMES;
  setup.trace = trace;
  kit::ReleaseMission m(setup);
  m.rec().on("flight_loop", [&out] {
    out.at_start = positions();
    const uint16_t list = ds_rd16(PLANE_LIST_AT);
    for (uint16_t i = 0; i < ds_rd16(PLANE_COUNT_AT); ++i)
      out.sides.push_back(ds_rd8(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(list + 2 * i)) + OBJ_SIDE)));
  });
  m.rec().on("end_prompt", [&out] {
    out.at_end = positions();
    const uint16_t list = ds_rd16(PLANE_LIST_AT);
    for (uint16_t i = 0; i < ds_rd16(PLANE_COUNT_AT); ++i)
      out.states_at_end.push_back(ds_rd16(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(list + 2 * i)) + OBJ_BRAIN)));
  });
  out.stop = m.run();
  out.log = m.rec().log();
  out.polls = m.polls();
  out.gate = lin_rd16(MM_GATE);
  out.result = m.file(kit::RSK_FILE).value_or(kit::Bytes{});
  out.tape = m.file(kit::RMS_TAPE).value_or(kit::Bytes{});
  out.tmp_left = m.file(kit::TAPE_TMP_NAME).has_value();
  return out;
}

}  // namespace

TEST(FlightReleaseMission, TheMainRoutineFliesTheGeneratedMissionRecordsItAndWritesTheResult) {
  const Flown a = fly();
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  EXPECT_EQ(a.stop.exit_code, 2);
  EXPECT_EQ(a.gate, RETURN_GATE);

  // The script scanned, the world built from it, the flight flown, ended
  // at the end prompt, the results written, the mission ended.
  EXPECT_EQ(kit::seam_order_gap(a.log, {"kv_mission_load", "scenario_scan", "rec_begin", "mission_start", "scenario_build",
                               "flight_loop", "sim_step", "world_ai_update", "end_prompt", "results_write",
                               "mission_end", "mission_unload", "ob_done"}), "");
  EXPECT_EQ(std::count_if(a.log.begin(), a.log.end(), [](const std::string& l) { return kit::seam_routine(l) == "sim_step"; }),
            FRAMES);
  // Esc after the last frame opens the end prompt, whose own polls bring
  // the press and the release of its End button.
  EXPECT_EQ(a.polls, FRAMES + 3);

  // Four planes, two of each side, all flown on from where the world's
  // build put them and still flying: the player's in the climb-out state
  // on the scripted stick, the computer pilots' in their tasks (the
  // wingmen joining their leaders, the enemy leader orbiting home).
  ASSERT_EQ(a.at_start.size(), 4u);
  EXPECT_EQ(a.sides, (std::vector<uint8_t>{0, 0, 1, 1}));
  ASSERT_EQ(a.at_end.size(), 4u);
  EXPECT_EQ(a.states_at_end, (std::vector<uint16_t>{STATE_CLIMB_OUT, STATE_JOIN, STATE_ORBIT_HOME, STATE_JOIN}));
  for (size_t i = 0; i < 4; ++i) EXPECT_GT(a.at_end[i][2], 1000) << "plane " << i;
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(a.at_start[i], a.at_end[i]) << "plane " << i;

  // The result record, read by the kit's reader: nobody lost, nobody
  // captured. The recording, saved under the pilot's name: the mission
  // script, one controls record per frame, then the end; the header's
  // frame count.
  kit::FlightWant want;
  want.frames = FRAMES;
  want.script = kit::release_mission_script();
  want.controls_only = true;
  EXPECT_EQ(kit::flight_differences(a.result, a.tape, want), std::vector<std::string>{});
  // Saved by renaming it, the temporary tape is gone.
  EXPECT_FALSE(a.tmp_left);

  // A second run leaves the same result and tape, byte for byte.
  const Flown b = fly();
  ASSERT_EQ(b.stop.fatal, "");
  EXPECT_EQ(b.result, a.result);
  EXPECT_EQ(b.tape, a.tape);
  EXPECT_EQ(b.at_end, a.at_end);
}

TEST(FlightReleaseMission, TheSavedTapePlaysBackWithTheRecordingsTraceLines) {
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string();
  const Flown a = fly(rec_log);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  ASSERT_FALSE(a.tape.empty());

  // Launch mode 0 in a fresh flight program on the same data: the tape
  // list's answer, the tape's own script scanned and built, every frame
  // played, the player left; the tape is played, not changed.
  EXPECT_EQ(kit::release_replay_differences({}, a.tape, rec_log, FRAMES,
                                            {"tape_pick", "tape_read_script", "kv_mission_load", "scenario_scan",
                                             "play_open", "mission_start", "scenario_build", "vcr_ui", "mission_end",
                                             "mission_unload"}),
            std::vector<std::string>{});
}

// The shell's own mission builder and script writer make a squadron
// dogfight; the flight program scans it and builds both sides from it.
// Its planes start parked at their bases, so the player's take-off advice
// runs: when the player has not started rolling, the advice's first
// message is due, whose priority is not known, and the flight stops there.
TEST(FlightReleaseMission, TheShellsGeneratedDogfightIsBuiltAndStopsAtTheTakeOffAdvice) {
  const kit::Bytes script = kit::release_shell_duel_script();
  const std::optional<kit::ScriptRead> read = kit::read_script(script);
  ASSERT_TRUE(read.has_value());
  const Flown a = fly("", script);
  EXPECT_EQ(a.stop.fatal, "advice_step: take-off message (1, 22) is not ported");
  EXPECT_EQ(kit::seam_order_gap(a.log, {"kv_mission_load", "scenario_scan", "mission_start", "scenario_build", "flight_loop",
                               "sim_step", "advice_step"}), "");
  // Every plane the script holds is built, on both sides, on the ground.
  ASSERT_EQ(a.at_start.size(), read->aircraft.size());
  EXPECT_NE(std::count(a.sides.begin(), a.sides.end(), 0), 0);
  EXPECT_NE(std::count(a.sides.begin(), a.sides.end(), 1), 0);
  for (const auto& p : a.at_start) EXPECT_LT(p[2], 100);
  // Nothing was written: no result, no tape saved.
  EXPECT_TRUE(a.result.empty());
  EXPECT_TRUE(a.tape.empty());
}

// Two flights meeting head on with fighting pilots: the computer pilots
// of both sides see their enemies and go over to the dogfight states; the
// flight ends as usual.
TEST(FlightReleaseMission, TheComputerPilotsOfBothSidesMeetAndFight) {
  kit::ReleaseMissionSpec setup;
  setup.script = kit::release_head_on_script();
  setup.fight = true;
  setup.frames = 300;
  kit::ReleaseMission m(setup);
  std::array<bool, 2> fought = {false, false};
  m.rec().on("sim_step", [&fought] {
    const uint16_t list = ds_rd16(PLANE_LIST_AT);
    for (uint16_t i = 0; i < ds_rd16(PLANE_COUNT_AT); ++i) {
      const uint16_t p = ds_rd16(static_cast<uint16_t>(list + 2 * i));
      if (kit::planes_fighting({p}) != 0) fought[ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)) & 1] = true;
    }
  });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  EXPECT_EQ(m.polls(), setup.frames + 3);
  EXPECT_TRUE(fought[0]) << "side 0";
  EXPECT_TRUE(fought[1]) << "side 1";
  EXPECT_EQ(m.file(kit::RSK_FILE).value_or(kit::Bytes{}).size(), 36u);
}

// The real renderer drawing the flight's view out of the player's cockpit
// (the cockpit's own layers quiet, the kit's frame drawing armed as the
// mission starts) at the end of frame 40: the sky's bands and the ground
// at the player's attitude, through a kit palette.
TEST(FlightReleaseMission, TheViewOutOfTheCockpitAtFrameFortyMatchesItsGolden) {
  kit::ReleaseMissionSpec setup;
  setup.frames = 40;
  setup.draw = true;
  kit::ReleaseMission m(setup);
  std::vector<uint8_t> page;
  m.rec().on("end_prompt", [&page] { page = kit::page_pixels(kit::blk16(DRV_PAGE_BACK)); });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  ASSERT_EQ(page.size(), 320u * 200u);
  EXPECT_EQ(m.rec().of("kv_draw_frame 0 1").size() + m.rec().of("kv_draw_frame 1 1").size() +
                m.rec().of("kv_draw_frame 2 1").size(),
            40u);
  const std::vector<uint32_t> frame = kit::frame_through_palette(page, kit::distinct_palette());
  // Reviewed by eye once (see golden/README.md); VRNH_WRITE_GOLDEN=1 writes
  // it anew.
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/flight/golden/release_cockpit_view.png";
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "release_cockpit_view"), "");
}

TEST(FlightReleaseMission, ACutMissionScriptStopsAtTheScanWithNothingWritten) {
  const kit::Bytes whole = kit::release_mission_script();
  const kit::Bytes cut(whole.begin(), whole.end() - 7);
  kit::ReleaseMissionSpec setup;
  setup.files = {{kit::RMS_SCRIPT, cut}};
  kit::ReleaseMission m(setup);
  const kit::Bytes handoff = m.file(kit::RMS_SIM_IN).value();
  const kit::Stop st = m.run();
  EXPECT_EQ(st.fatal.rfind("scenario_scan: ", 0), 0u) << st.fatal;
  EXPECT_EQ(m.rec().of("mission_start").size(), 0u);
  EXPECT_EQ(m.polls(), 0);
  // No result, no tape; the script and the hand-off file as they were.
  EXPECT_FALSE(m.file(kit::RSK_FILE).has_value());
  EXPECT_FALSE(m.file(kit::TAPE_TMP_NAME).has_value());
  EXPECT_EQ(m.file(kit::RMS_SCRIPT), cut);
  EXPECT_EQ(m.file(kit::RMS_SIM_IN), handoff);
}

}  // namespace test_flight_flight_release_mission
