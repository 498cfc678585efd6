// The flight program from its main routine to its exit, headless: launch
// mode 1 runs the start-up, one recorded flight of the mission script and
// the shut-down, every outside routine recorded in order by the seam's
// recorder while the run time and the top level run for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_layout.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_vcr_session.h"
#include "sim/game_rng.h"

namespace test_flight_flight_program_run {

namespace {

constexpr uint16_t RNG_SIM_AT = 0x4454, RNG_GENERAL_AT = 0x43DE, SIM_LOCK_BYTE = 0x44C5;
constexpr uint16_t FLYING_AT = 0x4010;

}  // namespace

TEST(FlightProgramRun, ModeOneRunsStartUpOneRecordedFlightAndShutDown) {
  kit::SeamRecorder rec;
  for (const char* n : {"kv_mission_load", "mission_start", "mission_end", "mission_unload", "kv_rng_seed"})
    rec.pass(n);
  rec.result("disk_free", 100000);
  rec.result("alert_modal", 3);  // the results box: leave
  bool locked_in_flight = false;
  uint16_t sim_draw = 0, general_draw = 0;
  rec.on("flight_loop", [&] {
    locked_in_flight = (ds_rd8(SIM_LOCK_BYTE) & 0x80) != 0;
    sim_draw = kv_rng_next(RNG_SIM_AT);  // through the hook: the stub's far jump to rng_hook_nop
    general_draw = kv_rng_next(RNG_GENERAL_AT);
  });

  kit::Bytes handoff(13, 0);
  handoff[1] = 1;  // launch mode 1
  kit::KvMainSpec setup;
  setup.real_flight = true;
  setup.sim_in = handoff;
  setup.before = [] {
    kit::plant_sim_runtime_image();
    kit::plant_vcr_image();
    kit::plant_vcr_actions({0, 1, 2, 3, 4});
    kit::plant_far_jump(0x3ED3, 0x0061, codeptr_far(0x4E0D'03E4));
  };
  kit::KvMain m(setup);
  m.put_file(kit::VCR_SIMIN_FILE, handoff);
  kit::Bytes script(300);
  for (size_t i = 0; i < script.size(); ++i) script[i] = static_cast<uint8_t>(i * 7);
  m.put_file(kit::KVK_SCRIPT, script);

  const kit::KvMainRun r = m.run();
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.code, 2);
  const std::vector<std::string>& log = rec.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "arena_init 12100");

  // The start-up's 46 initialisers, exactly and in order.
  std::vector<std::string> inits;
  for (const std::string& l : log)
    if (std::find(kit::SRK_INITIALISERS.begin(), kit::SRK_INITIALISERS.end(), kit::seam_routine(l)) !=
        kit::SRK_INITIALISERS.end())
      inits.push_back(kit::seam_routine(l));
  EXPECT_EQ(inits, kit::SRK_INITIALISERS);

  // The script load, the mission's start with both generators seeded before
  // the world, the flight, the results, the mission's end and unload, the
  // shut-down.
  const size_t load = static_cast<size_t>(
      std::find_if(log.begin(), log.end(), [](const std::string& l) { return kit::seam_routine(l) == "kv_mission_load"; }) -
      log.begin());
  ASSERT_LT(load, log.size());
  EXPECT_EQ(log[load].substr(log[load].rfind(' ') + 1), "300");
  EXPECT_EQ(kit::seam_order_gap(log, {"sky_alloc", "mouse_enable_set", "load_huff_tables", "alloc_bit_buffers",
                             "kv_mission_load", "scenario_scan", "rec_begin", "mission_start", "module_flags",
                             "kv_rng_seed", "kv_rng_seed", "scenario_build", "flak_reset", "flight_loop",
                             "results_text", "alert_modal", "results_write", "mission_end", "arena_release",
                             "wp_buffers_init", "mission_unload", "scenario_unload", "write_front"}), "");
  const std::vector<std::string> shutdown = {"end_screen", "arena_done",   "savebuf_free", "sprite_set_free 0",
                                             "sprite_set_free 1", "macros_free", "ob_done"};
  ASSERT_GE(log.size(), shutdown.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(shutdown.size()), log.end()), shutdown);
  EXPECT_EQ(rec.of("flight_loop").size(), 1u);
  EXPECT_EQ(rec.of("mission_start").size(), 1u);

  // During the flight rng_sim is locked: its draw finds the hook and gives
  // FFFFh; the general generator draws.
  EXPECT_TRUE(locked_in_flight);
  EXPECT_EQ(sim_draw, 0xFFFF);
  EXPECT_NE(general_draw, 0xFFFF);
  // A live flight was flown: the exit saved the sim preferences.
  EXPECT_EQ(ds_rd16(FLYING_AT), 1);
  EXPECT_TRUE(m.file(kit::SRK_PREFS).has_value());
}

}  // namespace test_flight_flight_program_run
