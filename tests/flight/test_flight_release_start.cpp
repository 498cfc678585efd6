// The flight program's start-up and shut-down for real on a synthetic
// release: launch mode 1 from kv_main, every routine of the start-up and
// its module initialisers run, reading the data set the kit wrote into the
// game folder's volume (the AdLib's register writes recorded, the timer on
// a fake clock); the flight session between them is a stub that
// looks at what the start-up left; the shut-down and the exit run for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/timer.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_main.h"
#include "flight/data_files.h"
#include "flight/sim_runtime.h"
#include "gfx/pages.h"
#include "kit/kit_bytes.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_snd.h"
#include "sim/attack_data.h"
#include "sound/sx_manager.h"
#include "sim/clouds.h"
#include "sim/manoeuvres.h"
#include "world/sky_clock.h"

namespace test_flight_flight_release_start {

namespace {

// What the stubbed session saw of the start-up's work.
struct FrsSeen {
  int sessions = 0;
  int16_t mode = -1;
  std::vector<uint16_t> font_slots;
  uint32_t base_palette = 0, end_palette = 0;
  int16_t stars = 0, attack_rows = 0;
  std::vector<uint8_t> cloud_box_counts;
  kit::Bytes shade, limits;
  uint8_t sound_started = 0;
  uint16_t sound_bank = 0;
};
FrsSeen frs_seen;

kit::Bytes frs_ds(uint16_t at, uint16_t n) {
  kit::Bytes b;
  for (uint16_t i = 0; i < n; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(at + i)));
  return b;
}

// The session of a live flight: it looks, and marks the flight flown so
// that the exit saves the preferences.
void frs_session(int16_t mode) {
  FrsSeen& s = frs_seen;
  ++s.sessions;
  s.mode = mode;
  for (int i = 0; i < KV_FONTS; ++i) s.font_slots.push_back(ds_rd16(static_cast<uint16_t>(KV_FONT_SLOTS - 2 * i)));
  s.base_palette = ds_rd32(KV_BASE_PALETTE);
  s.end_palette = ds_rd32(KV_END_PALETTE);
  s.stars = static_cast<int16_t>(ds_rd16(KV_SKY_STAR_COUNT));
  s.attack_rows = static_cast<int16_t>(ds_rd16(KV_ATTACK_ROW_COUNT));
  for (uint16_t d = 0; d < 3; ++d) {
    const uint16_t list = ds_rd16(static_cast<uint16_t>(KV_CLOUD_BOXES + 2 * d));
    s.cloud_box_counts.push_back(list != 0 ? ds_rd8(list) : 0);
  }
  s.shade = frs_ds(KV_SHADE_TABLE, SHADE_TABLE_BYTES);
  s.limits = frs_ds(KV_MNV_LIMITS, MNV_LIMITS_BYTES);
  s.sound_started = ds_rd8(KV_SX_STARTED);
  s.sound_bank = ds_rd16(KV_SX_BANK);
  ds_wr16(KV_SAVE_AT_EXIT, 1);
}

// The release's data file of a name.
kit::Bytes frs_volume_file(const std::string& name) {
  for (const auto& [n, b] : kit::rf_volume_files())
    if (n == name) return b;
  ADD_FAILURE() << name << " is not a file of the release";
  return {};
}

// One run of the flight program in launch mode 1 on the release's game
// folder (without one of its files when named; without the synthetic
// values of the open facts when asked).
struct FrsRun {
  kit::ReleaseFlightDefaults defaults;
  kit::FakeClock clock;  // the host's sleeps move it: the timer's waits pass at once
  kit::OplCapture opl;   // the AdLib's register writes recorded: no host audio here
  std::optional<kit::ReleaseFlightFacts> facts;
  kit::SeamRecorder rec;
  std::optional<kit::KvMain> m;
  std::map<std::string, kit::Bytes> before;
  kit::KvMainRun r;

  explicit FrsRun(const std::string& without = "", bool open_facts_given = true) {
    if (open_facts_given) facts.emplace();
    rec.pass_built();
    kit::Bytes handoff(13, 0);
    handoff[1] = 1;
    kit::KvMainSpec setup = kit::release_flight_spec();
    setup.sim_in = handoff;
    m.emplace(setup);
    kit::release_flight_write(m->dir(), without);
    kv_flight.vcr_session = frs_session;  // KvMain puts the game's hooks back
    host_set_tick_handler(timer_host_tick);  // the timer the sound start-up installs ticks
    frs_seen = {};
    before = files();
    r = m->run();
  }
  FrsRun(const FrsRun&) = delete;
  FrsRun& operator=(const FrsRun&) = delete;
  std::map<std::string, kit::Bytes> files() const {
    std::map<std::string, kit::Bytes> out;
    for (const auto& e : std::filesystem::directory_iterator(m->dir().path())) {
      const std::string n = e.path().filename().string();
      out[n] = *m->file(n);
    }
    return out;
  }
};

}  // namespace

TEST(FlightReleaseStart, ModeOneStartsUpReadingTheReleaseAndShutsDownForReal) {
  FrsRun run;
  ASSERT_EQ(run.r.fatal, "") << run.r.console;
  ASSERT_EQ(run.r.code, 2) << run.r.console;
  EXPECT_EQ(lin_rd16(MM_GATE), GATE_FLIGHT_RETURN);
  EXPECT_EQ(frs_seen.sessions, 1);
  EXPECT_EQ(frs_seen.mode, 1);

  // Every initialiser ran, in order, and the shut-down's steps end the log.
  std::vector<std::string> inits;
  for (const std::string& l : run.rec.log())
    if (std::find(kit::SRK_INITIALISERS.begin(), kit::SRK_INITIALISERS.end(), kit::seam_routine(l)) !=
        kit::SRK_INITIALISERS.end())
      inits.push_back(kit::seam_routine(l));
  EXPECT_EQ(inits, kit::SRK_INITIALISERS);
  const std::vector<std::string> shutdown = {"arena_done", "savebuf_free", "sprite_set_free 0", "sprite_set_free 1",
                                             "macros_free", "ob_done"};
  const std::vector<std::string>& log = run.rec.log();
  ASSERT_GE(log.size(), shutdown.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(shutdown.size()), log.end()), shutdown);
  EXPECT_GE(run.rec.find("end_screen"), 0);

  // What the session found came from the volume's files.
  for (uint16_t slot : frs_seen.font_slots) EXPECT_NE(slot, 0);
  EXPECT_NE(frs_seen.base_palette, 0u);
  EXPECT_NE(frs_seen.end_palette, 0u);
  EXPECT_EQ(frs_seen.stars, 3);
  EXPECT_EQ(frs_seen.attack_rows, 1);
  EXPECT_EQ(frs_seen.cloud_box_counts, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(frs_seen.shade, frs_volume_file("SHADE.DAT"));
  EXPECT_EQ(frs_seen.limits, frs_volume_file("MNV.DAT"));
  // The effects started on the AdLib: driver, table and bank loaded, the
  // chip set up.
  EXPECT_EQ(frs_seen.sound_started, 1);
  EXPECT_NE(frs_seen.sound_bank, 0);
  EXPECT_FALSE(kit::OplCapture::writes().empty());

  // The exit after a flown flight: the career preference file (named by
  // DOS in capitals), the control
  // file as it was read and the view preferences written; the volume kept.
  const std::map<std::string, kit::Bytes> after = run.files();
  EXPECT_EQ(after.at(kit::RF_VOLUME), run.before.at(kit::RF_VOLUME));
  EXPECT_EQ(after.at(kit::KVK_CONTROL), kit::rf_control_record());
  ASSERT_EQ(after.count("CPREF.DAT"), 1u);
  EXPECT_EQ(after.at("CPREF.DAT").size(), PREFS_BYTES);
  ASSERT_EQ(after.count(kit::SRK_PREFS), 1u);
  EXPECT_EQ(after.at(kit::SRK_PREFS).size(), 70u);  // the 10-byte block and the 60 view presets
}

// Two runs on fresh folders leave the same files, byte for byte.
TEST(FlightReleaseStart, TwoRunsWriteTheSameFiles) {
  std::map<std::string, kit::Bytes> first;
  {
    FrsRun run;
    ASSERT_EQ(run.r.code, 2) << run.r.fatal << run.r.console;
    first = run.files();
  }
  FrsRun run;
  ASSERT_EQ(run.r.code, 2) << run.r.fatal << run.r.console;
  EXPECT_EQ(run.files(), first);
}

// Each file of the release is read by its step: without it the start-up
// stops with that step's report, the session is never reached and no file
// of the folder is written.
TEST(FlightReleaseStart, AMissingFileStopsItsStepWithItsReport) {
  struct Case {
    const char* missing;
    const char* fatal;    // host_fatal's message, or
    const char* console;  // the assertion report (exit code 0)
  };
  const Case cases[] = {
      {kit::RF_VOLUME, "", "SIMRT:146 dflt"},  // the fonts are the first files read
      {"FC.FNT", "", "SIMRT:146 dflt"},
      {"BASE.PAL", "", "SIMRT:151 dflt"},
      {"DLG.BMP", "", "SIMRT:867 dflt"},
      {"BASE.SHP", "scenario_module_init: assertion at line 268 for BASE.SHP (the module name is not ported)", ""},
      {"DM20.BMD", "damage_init: assertion at line 467 for DM20.BMD (the module name is not ported)", ""},
      {"FORMS.DAT", "forms_load: FORMS.DAT is missing (the module name and line are not ported)", ""},
      {"SINK.DAT", "damage_tables_load: SINK.DAT is missing (the module name and line are not ported)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    FrsRun run(c.missing);
    EXPECT_EQ(frs_seen.sessions, 0);
    EXPECT_EQ(run.r.fatal, c.fatal);
    if (*c.console) {
      EXPECT_EQ(run.r.code, 0);
      EXPECT_NE(run.r.console.find(c.console), std::string::npos) << run.r.console;
    }
    EXPECT_EQ(run.files(), run.before);
  }
}

// The shape tables' EMS pool is a fact of the release this port lacks: the
// start-up stops there unless the kit gives it a synthetic value.
TEST(FlightReleaseStart, WithoutTheShapeTablesPoolTheStartUpStopsAsNotPorted) {
  FrsRun run("", false);
  EXPECT_EQ(run.r.fatal, "scenario_module_init: the EMS pool of the shape tables is not ported");
  EXPECT_EQ(frs_seen.sessions, 0);
}

}  // namespace test_flight_flight_release_start
