// The flight program's real start-up joined to a real flight: launch mode
// 1 from kv_main, the start-up and every module initialiser reading the
// release's volume (graphics, palettes, the timer and the effects on the
// AdLib, input and the bitmap sets real), then the generated mission
// scanned, built, flown with its drawing real, recorded, ended at the end
// prompt, and the shut-down run, all in one program. The synthetic flight
// program's near heap holds the mission's world beside the start-up's
// tables but not also the fonts and the slider buffers: those two loaders
// stay faked here (the start-up's own test runs them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/sim_runtime.h"
#include "dos/timer.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_snd.h"
#include "kit/kit_vcr_trace.h"

namespace test_flight_flight_release_join {

namespace {

constexpr int FRJ_FRAMES = 60;
constexpr uint16_t FRJ_RETURN_GATE = 0x5246;

std::string frj_tail(const std::vector<std::string>& log) {
  std::string out;
  for (size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); ++i) out += log[i] + "\n";
  return out;
}

// The routines the mission kit fakes that run for real here: the
// initialisers of the data sets and the start-up's devices; the mission
// arena stays the synthetic program's own, the fonts and sliders faked
// (see above).
std::vector<std::string> frj_made_real() {
  std::vector<std::string> out = kit::RMS_DATA_INITIALISERS;
  for (const std::string& n : kit::RMS_DEVICE_FAKES)
    if (n != "arena_init" && n != "arena_done" && n != "kv_fonts_load" && n != "sliders_load") out.push_back(n);
  return out;
}

// One joined run: the release's volume and control file in the mission's
// game folder (its own formations file kept), the image planted as the
// start-up expects it, the timer on a fake clock, the AdLib recorded.
struct FrjRun {
  kit::ReleaseFlightDefaults defaults;
  kit::FakeClock clock;
  kit::OplCapture opl;
  std::optional<kit::ReleaseFlightFacts> facts;
  std::unique_ptr<kit::ReleaseFlightRoom> room;
  std::unique_ptr<kit::ReleaseMission> m;
  kit::Stop stop;
  std::vector<std::string> log;
  uint16_t gate = 0;
  kit::Bytes result, tape;

  explicit FrjRun(kit::ReleaseMissionSpec setup) {
    setup.draw = true;
    const std::function<void()> then = setup.before;
    setup.before = [this, then] {
      room->image();
      kit::release_flight_session_boxes(m->f().dir());
      // Frames paced by the timer, so that the effects start on the
      // AdLib (the fake clock lets every wait pass at once).
      ds_wr16(KV_TIMING_SWITCH, 0);
      if (then) then();
    };
    m = std::make_unique<kit::ReleaseMission>(setup);
    room = std::make_unique<kit::ReleaseFlightRoom>(m->f().prog());
    kit::release_flight_write(m->f().dir(), "FORMS.DAT");
    // The release's base shape table (with the damage and parachute ids)
    // in place of the scan kit's small one, in the release's pool.
    for (const auto& [name, bytes] : kit::rf_volume_files())
      if (name == "BASE.SHP") m->game().write(name, bytes);
    facts.emplace();
    for (const std::string& n : frj_made_real()) m->rec().pass(n);
    host_set_tick_handler(timer_host_tick);
    stop = m->run();
    log = m->rec().log();
    gate = lin_rd16(MM_GATE);
    result = m->file(kit::RSK_FILE).value_or(kit::Bytes{});
    tape = m->file(kit::RMS_TAPE).value_or(kit::Bytes{});
  }
  ~FrjRun() {
    // The room's layout stands on the mission program's: it goes first.
    room.reset();
    m.reset();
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

}  // namespace

TEST(FlightReleaseJoin, TheRealStartUpFliesTheGeneratedMissionWithItsDrawingReal) {
  kit::ReleaseMissionSpec setup;
  setup.frames = FRJ_FRAMES;
  FrjRun a(setup);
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
  EXPECT_EQ(std::count_if(a.log.begin(), a.log.end(), [](const std::string& l) { return kit::seam_routine(l) == "sim_step"; }),
            FRJ_FRAMES);
  // The effects started on the AdLib: the chip was set up.
  EXPECT_FALSE(kit::OplCapture::writes().empty());

  // The result record: nobody lost, nobody captured. The tape: the
  // mission script, one controls record per frame, the end.
  kit::FlightWant want;
  want.frames = FRJ_FRAMES;
  want.script = kit::release_mission_script();
  want.controls_only = true;
  EXPECT_EQ(kit::flight_differences(a.result, a.tape, want), std::vector<std::string>{});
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

}  // namespace test_flight_flight_release_join
