// The flight program's real start-up joined to a real flight: launch mode
// 1 from kv_main, the start-up and every module initialiser reading the
// release's volume (graphics, palettes, the timer and the effects on the
// AdLib, input and the bitmap sets real), then the generated mission
// scanned, built, flown with its drawing real, recorded, ended at the end
// prompt, and the shut-down run, all in one program; the last frame it
// presents shows the cockpit's layers where the cockpit puts them. The
// mission arena, the fonts and the slider set are the start-up's own too:
// the synthetic program's near heap is made room for as a real machine's
// (the kit's own set-up blocks given back, the heap from the end of what is
// planted up to the stack length's reserve), which is still smaller than
// the real room.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "flight/sim_runtime.h"
#include "sim/flight_tasks.h"
#include "sim/object_rec.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_release_room.h"
#include "kit/kit_release_shot.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_player_plane.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_snd.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"

namespace test_flight_flight_release_join {

namespace {

constexpr int FRJ_FRAMES = 60;
constexpr uint16_t FRJ_RETURN_GATE = 0x5246;
// The parked start: frames flown, and the frame the player's lever opens.
// By frame 300 every plane is airborne and clear of the ground. The flight
// stops there: with the timer pacing this run's frames, a wingman that
// dives after its leader meets the synthetic field near frame 475 in its
// pull-up (the scan kit's flight models pull out of a steep dive slowly).
constexpr int FRJ_TAKEOFF_FRAMES = 300, FRJ_ROLL_FRAME = 100;

std::string frj_tail(const std::vector<std::string>& log) {
  std::string out;
  for (size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); ++i) out += log[i] + "\n";
  return out;
}

// The routines the mission kit fakes that run for real here: the
// initialisers of the data sets and the start-up's devices, its mission
// arena, fonts and slider set among them.
std::vector<std::string> frj_made_real() {
  std::vector<std::string> out = kit::RMS_DATA_INITIALISERS;
  out.insert(out.end(), kit::RMS_DEVICE_FAKES.begin(), kit::RMS_DEVICE_FAKES.end());
  return out;
}

// One joined run: the mission kit's real start-up (the release's volume
// and control file in the mission's game folder, the near heap made room
// for last, the timer on a fake clock), the AdLib recorded, with `pages`
// the page of each present kept. The near heap is checked after the
// shut-down.
struct FrjRun {
  kit::ReleaseFlightDefaults defaults;
  kit::OplCapture opl;
  kit::ReleaseShotTaker shots;
  std::string heap;
  std::unique_ptr<kit::ReleaseMission> m;
  kit::Stop stop;
  std::vector<std::string> log;
  uint16_t gate = 0;
  kit::Bytes result, tape;

  // prepare runs in the program after the image is planted and before
  // the heap is made room for: what a test plants on the mission.
  explicit FrjRun(kit::ReleaseMissionSpec setup, std::function<void(kit::ReleaseMission&)> prepare = {},
                  bool pages = false) {
    setup.real_startup = true;
    const std::function<void()> then = setup.before;
    setup.before = [this, then, prepare, pages] {
      // Frames paced by the timer, so that the effects start on the
      // AdLib (the fake clock lets every wait pass at once).
      ds_wr16(KV_TIMING_SWITCH, 0);
      if (pages) shots.watch(*m, true);
      if (then) then();
      if (prepare) prepare(*m);
    };
    m = std::make_unique<kit::ReleaseMission>(setup);
    stop = m->run();
    log = m->rec().log();
    gate = lin_rd16(MM_GATE);
    result = m->file(kit::RSK_FILE).value_or(kit::Bytes{});
    tape = m->file(kit::RMS_TAPE).value_or(kit::Bytes{});
    heap = kit::heap_check();
  }
  std::map<std::string, kit::Bytes> files() const {
    std::map<std::string, kit::Bytes> out;
    for (const auto& e : std::filesystem::directory_iterator(m->f().dir().path())) {
      const std::string n = e.path().filename().string();
      out[n] = *m->file(n);
    }
    return out;
  }
  FrjRun(const FrjRun&) = delete;
  FrjRun& operator=(const FrjRun&) = delete;
};

// A run of the generated mission flown whole: a simulation step per frame;
// the result record (nobody lost, nobody captured) and the tape (the
// mission script, one controls record per frame, the end); the near heap
// as it was after the shut-down.
void frj_expect_flown(const FrjRun& a) {
  EXPECT_EQ(std::count_if(a.log.begin(), a.log.end(), [](const std::string& l) { return kit::seam_routine(l) == "sim_step"; }),
            FRJ_FRAMES);
  kit::FlightWant want;
  want.frames = FRJ_FRAMES;
  want.script = kit::release_mission_script();
  want.controls_only = true;
  EXPECT_EQ(kit::flight_differences(a.result, a.tape, want), std::vector<std::string>{});
  EXPECT_EQ(a.heap, "");
}

// The planes of a parked start as the flight goes: their states and
// places as it starts and at the end prompt, and the frame each left its
// parking state (0 never).
struct FrjTakeoffSeen {
  std::vector<uint16_t> states_at_start, states_at_end;
  std::vector<std::array<int32_t, 3>> at_start, at_end;
  std::vector<int> left_parking;
  std::vector<uint8_t> sides;
  int player = -1;  // the player's index in the plane list
  int frame = 0;
};

std::vector<uint16_t> frj_planes() {
  std::vector<uint16_t> v;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (uint16_t i = 0; i < ds_rd16(KV_PLANE_COUNT); ++i) v.push_back(ds_rd16(static_cast<uint16_t>(list + 2 * i)));
  return v;
}
uint16_t frj_state(uint16_t p) { return ds_rd16(static_cast<uint16_t>(p + OBJ_BRAIN)); }
std::array<int32_t, 3> frj_pos(uint16_t p) {
  return {static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_X))),
          static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_Y))),
          static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)))};
}

void frj_watch_takeoff(kit::ReleaseMission& m, FrjTakeoffSeen& seen) {
  m.rec().on("flight_loop", [&seen] {
    for (uint16_t p : frj_planes()) {
      if (p == ds_rd16(KV_PLAYER_PLANE)) seen.player = static_cast<int>(seen.at_start.size());
      seen.sides.push_back(ds_rd8(static_cast<uint16_t>(p + OBJ_SIDE)));
      seen.states_at_start.push_back(frj_state(p));
      seen.at_start.push_back(frj_pos(p));
    }
    seen.left_parking.assign(seen.at_start.size(), 0);
  });
  m.rec().on("sim_step", [&seen] {
    ++seen.frame;
    const std::vector<uint16_t> ps = frj_planes();
    for (size_t i = 0; i < ps.size() && i < seen.left_parking.size(); ++i)
      if (seen.left_parking[i] == 0 && frj_state(ps[i]) != KV_STATE_PARK_FIELD) seen.left_parking[i] = seen.frame;
  });
  m.rec().on("end_prompt", [&seen] {
    for (uint16_t p : frj_planes()) {
      seen.states_at_end.push_back(frj_state(p));
      seen.at_end.push_back(frj_pos(p));
    }
  });
}

}  // namespace

TEST(FlightReleaseJoin, TheRealStartUpFliesTheGeneratedMissionWithItsDrawingReal) {
  kit::ReleaseMissionSpec setup;
  setup.frames = FRJ_FRAMES;
  FrjRun a(setup, {}, true);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console << "\n" << frj_tail(a.log);
  ASSERT_EQ(a.stop.exit_code, 2) << a.stop.console << "\n" << frj_tail(a.log);
  EXPECT_EQ(a.gate, FRJ_RETURN_GATE);
  // Every routine made real ran, but the timer's own set-up, which only a
  // start-up without sound calls (the effects' start installs the timer).
  for (const std::string& n : frj_made_real())
    if (n != "sim_tick_cb" && n != "timer_install" && n != "timer_add") {
      EXPECT_GE(a.m->rec().find(n), 0) << n;
    }
  EXPECT_EQ(kit::seam_order_gap(a.log, {"gfx_init", "pal_load", "sx_init", "input_init", "bmp_load_planes", "damage_init",
                                   "manoeuvres_init", "kv_mission_load", "scenario_scan", "mission_start",
                                   "flight_loop", "sim_step", "kv_draw_frame", "end_prompt", "results_write",
                                   "mission_end", "end_screen", "ob_done"}), "");
  frj_expect_flown(a);
  // The effects started on the AdLib: the chip was set up.
  EXPECT_FALSE(kit::OplCapture::writes().empty());
  // Its last frame presented before the end prompt: the cockpit's layers
  // where the cockpit puts them.
  EXPECT_EQ(a.shots.page().frame, FRJ_FRAMES);
  EXPECT_EQ(kit::release_page_cockpit_differences(a.shots.page()), "");
  // What fitted here fits a real machine: the synthetic room is the
  // smaller.
  EXPECT_GT(a.m->heap_room().bytes, 0u);
  EXPECT_LT(a.m->heap_room().bytes, kit::release_room_real_bytes());
}

// A damaged effects driver (a loose file of its name, which the file layer
// takes before the volume's entry): the effects' start fails and installs
// no timer, so the start-up installs the timer itself with the
// simulation's tick; the flight is flown and ended silently, not frozen at
// its first paced frame.
TEST(FlightReleaseJoin, ADamagedSoundDriverFliesWithoutSound) {
  kit::ReleaseMissionSpec setup;
  setup.frames = FRJ_FRAMES;
  FrjRun a(setup, [](kit::ReleaseMission& m) {
    m.f().dir().write(std::string(kit::RF_SX_DRIVER) + "." + kit::RF_SX_DRIVER_KIND, "not a driver");
  });
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console << "\n" << frj_tail(a.log);
  ASSERT_EQ(a.stop.exit_code, 2) << a.stop.console << "\n" << frj_tail(a.log);
  EXPECT_EQ(kit::seam_order_gap(a.log, {"sx_init", "timer_install", "timer_add", "input_init", "kv_mission_load",
                                        "flight_loop", "sim_step", "end_prompt", "results_write", "mission_end"}),
            "");
  frj_expect_flown(a);
  // No effect reached the chip.
  EXPECT_TRUE(kit::OplCapture::writes().empty());
}

// Two runs on fresh folders leave every file byte for byte the same.
TEST(FlightReleaseJoin, TwoJoinedRunsWriteTheSameFiles) {
  kit::ReleaseMissionSpec setup;
  setup.frames = FRJ_FRAMES;
  std::map<std::string, kit::Bytes> first;
  {
    FrjRun a(setup);
    ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
    first = a.files();
  }
  FrjRun b(setup);
  ASSERT_EQ(b.stop.fatal, "") << b.stop.console;
  EXPECT_EQ(b.files(), first);
}

// The shell's own generated squadron dogfight (its real mission builder
// and script writer) flown by the joined start-up from its parked start:
// every file its scan reads (the types' data and models, the pilots, the
// area's world, detail and target files) is read within the room, its
// world built, the computer pilots of both sides roll down the take-off
// kit's runway one after the other and climb out, the player waits
// parked with its lever closed and then rolls on it; the flight ends at
// the end prompt, its result and tape written, its last frame presented
// showing the cockpit's layers, and a second run writes them byte for
// byte the same.
TEST(FlightReleaseJoin, TheShellsGeneratedMissionTakesOffAndIsFlownWithinTheRoom) {
  const kit::Bytes script = kit::release_shell_duel_script();
  const std::optional<kit::ScriptRead> read = kit::read_script(script);
  ASSERT_TRUE(read.has_value());
  kit::ReleaseTakeoffFacts takeoff;
  kit::ReleaseMissionSpec setup;
  setup.script = script;
  setup.frames = FRJ_TAKEOFF_FRAMES;
  setup.fight = true;
  setup.before = [] { kit::plant_effect_stubs(); };
  const auto fly = [&](bool pages) {
    auto seen = std::make_shared<FrjTakeoffSeen>();
    auto run = std::make_unique<FrjRun>(setup, [&script, seen](kit::ReleaseMission& m) {
      kit::release_takeoff(m, script, {.roll_frame = FRJ_ROLL_FRAME});
      frj_watch_takeoff(m, *seen);
    }, pages);
    return std::make_pair(std::move(run), seen);
  };
  auto [a, seen] = fly(true);
  ASSERT_EQ(a->stop.fatal, "") << a->stop.console << "\n" << frj_tail(a->log);
  ASSERT_EQ(a->stop.exit_code, 2) << a->stop.console << "\n" << frj_tail(a->log);
  EXPECT_EQ(a->gate, FRJ_RETURN_GATE);
  EXPECT_EQ(kit::seam_order_gap(a->log, {"kv_fonts_load", "sliders_load", "kv_mission_load", "scenario_scan", "mission_start",
                                    "scenario_build", "flight_loop", "sim_step", "kv_draw_frame", "advice_step",
                                    "end_prompt", "results_write", "mission_end", "ob_done"}),
            "");
  // The scan took every plane of the script, all parked on the ground.
  ASSERT_EQ(seen->at_start.size(), read->aircraft.size());
  ASSERT_GE(seen->player, 0);
  for (size_t i = 0; i < seen->at_start.size(); ++i) {
    EXPECT_EQ(seen->states_at_start[i], KV_STATE_PARK_FIELD) << i;
    EXPECT_LT(seen->at_start[i][2], 100) << i;
  }
  // The computer pilots leave their spots from the third frame on, each
  // side's in turn, and are airborne and out of the take-off states at the
  // end; the player leaves only once its lever opens and climbs out.
  std::map<uint8_t, int> last_left;
  for (size_t i = 0; i < seen->at_end.size(); ++i) {
    if (static_cast<int>(i) == seen->player) continue;
    EXPECT_GE(seen->left_parking[i], 3) << i;
    EXPECT_GT(seen->left_parking[i], last_left[seen->sides[i]]) << i;
    last_left[seen->sides[i]] = seen->left_parking[i];
    for (uint16_t st : {KV_STATE_PARK_FIELD, KV_STATE_RW_TAKEOFF, KV_STATE_CLIMB_OUT})
      EXPECT_NE(seen->states_at_end[i], st) << i;
    EXPECT_GT(seen->at_end[i][2], 500) << i;
  }
  const auto player = static_cast<size_t>(seen->player);
  EXPECT_GT(seen->left_parking[player], FRJ_ROLL_FRAME);
  EXPECT_EQ(seen->states_at_end[player], KV_STATE_CLIMB_OUT);
  EXPECT_GT(seen->at_end[player][2], 1000);

  // The result: nobody lost, nobody captured. The tape: the shell's
  // script, one record a frame, the end.
  kit::FlightWant want;
  want.frames = FRJ_TAKEOFF_FRAMES;
  want.script = script;
  EXPECT_EQ(kit::flight_differences(a->result, a->tape, want), std::vector<std::string>{});
  EXPECT_EQ(a->heap, "");
  EXPECT_EQ(kit::release_page_cockpit_differences(a->shots.page()), "");

  const std::map<std::string, kit::Bytes> first = a->files();
  const std::vector<std::array<int32_t, 3>> first_end = seen->at_end;
  const std::vector<int> first_left = seen->left_parking;
  a.reset();
  const auto [b, seen_b] = fly(false);
  ASSERT_EQ(b->stop.fatal, "") << b->stop.console;
  EXPECT_EQ(b->files(), first);
  EXPECT_EQ(seen_b->at_end, first_end);
  EXPECT_EQ(seen_b->left_parking, first_left);
}

}  // namespace test_flight_flight_release_join
