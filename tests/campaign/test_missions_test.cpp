// The missions self-test on a synthetic game folder with two seeds: the
// output files' names and contents against missions built and written
// directly, the two standard-output lines, byte-identical reruns, the game
// folder's SCRIPT.DAT put back or removed, the round trips, an output
// folder that cannot be written, and the test not chosen or started
// outside the mission shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/missions_test.h"
#include "campaign/missions_test_seam.h"
#include "campaign/shell_rng.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test_entries.h"
#include "dos/platform.h"
#include "kit/kit.h"
#include "kit/kit_dev_test.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_missions_test.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_volume.h"

namespace test_campaign_missions_test {

namespace {

namespace fs = std::filesystem;

const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;

// A game folder prepared for the self-test, with the ready-made files.
struct Rig {
  kit::LmGame g;
  kit::MiniCampaign mc;
  Rig() {
    kit::add_missions_test(mc);
    mc.install(g);
    kit::missions_test_prepare(g, mc);
    kit::put_lmmt_ready_files(g);
  }
};

struct Result {
  int status = -1;
  bool exited = false;
  std::string out, err;
};

Result run_self_test(const fs::path& out_folder, const char* seeds = "2") {
  kit::setenv_for_test("VRNH_TEST", "missions");
  kit::setenv_for_test("VRNH_SEEDS", seeds);
  kit::setenv_for_test("VRNH_MISSIONS_OUT", out_folder.string().c_str());
  Result r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    shell_data_dev_test();
  } catch (const kit::Exit& e) {
    r.exited = true;
    r.status = e.status;
  } catch (...) {
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "the self-test stopped; output:\n" << r.out << "\nerrors:\n" << r.err;
    throw;
  }
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

std::string gen_name(int s, int t, int v) { return "gen_s" + std::to_string(s) + "_t" + std::to_string(t) + "_v" + std::to_string(v) + ".dat"; }
std::string rng_name(int s, int t, int v) { return "rng_s" + std::to_string(s) + "_t" + std::to_string(t) + "_v" + std::to_string(v) + ".txt"; }

using kit::lmp::draws;
using kit::lmp::record_draw;

struct Mission {
  int s;
  int16_t type, variant;
};
// The matrix of types 0 and 1 with two seeds: the duel with ace 37 x s
// modulo the two aces, the squadron dogfight for both services.
std::vector<Mission> matrix() {
  std::vector<Mission> m;
  for (int s = 1; s <= 2; ++s) {
    m.push_back({s, 0, static_cast<int16_t>(37 * s % 2)});
    for (const int8_t v : {A, B}) m.push_back({s, 1, v});
  }
  return m;
}

// The matrix's missions built and written directly one after another in
// a fresh game (the generator's state runs on from mission to mission):
// each script's bytes and trace lines.
std::vector<std::pair<std::string, std::string>> direct_missions() {
  Rig rig;
  kit::setenv_for_test("VRNH_TEST", nullptr);
  // The self-test's preparation.
  missions_prepare();
  std::vector<std::pair<std::string, std::string>> out;
  for (const Mission& m : matrix()) {
    if (m.type == 0) lm_rng_seed(static_cast<uint16_t>(m.s));
    ds_wr16(LM_SEED_WORD, static_cast<uint16_t>(m.s));
    draws.clear();
    sd_rng_trace = record_draw;
    mission_build(m.type, m.variant, 0);
    const kit::Bytes script = kit::run_script_writer(rig.g);
    sd_rng_trace = nullptr;
    lm_mission_free_3164();
    std::string lines;
    for (const auto& [bound, value] : draws) {
      char line[64];
      std::snprintf(line, sizeof line, "below(%d) = %ld\n", static_cast<int>(bound), static_cast<long>(value));
      lines += line;
    }
    out.emplace_back(std::string(script.begin(), script.end()), lines);
  }
  return out;
}

class MissionsSelfTest : public ::testing::Test {
 protected:
  void SetUp() override { missions_test_set_types({0, 1}); }
  void TearDown() override { missions_test_set_types({}); }
  kit::TempDir out;
};

std::string lines(const fs::path& folder, int missions, int files) {
  const std::string f = folder.string();
  return "VRNH_TEST=missions: " + std::to_string(missions) + " missions generated -> " + f + "\n" +
         "VRNH_TEST=missions: " + std::to_string(files) + " mission files read and written back -> " + f + "/rt_*\n";
}

}  // namespace

TEST_F(MissionsSelfTest, WritesEveryMissionsTraceAndScriptAndEveryRoundTrip) {
  const fs::path folder = out.path() / "m";
  {
    Rig rig;
    const Result r = run_self_test(folder);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lines(folder, 6, 3));
    // No SCRIPT.DAT was there before: none is left.
    EXPECT_FALSE(kit::has_file(rig.g.dir(), "SCRIPT.DAT"));
  }
  const auto files = kit::folder_files(folder);
  std::set<std::string> expected;
  for (const Mission& m : matrix()) {
    expected.insert(gen_name(m.s, m.type, m.variant));
    expected.insert(rng_name(m.s, m.type, m.variant));
  }
  for (const auto& [name, bytes] : kit::lmmt_ready_files()) {
    expected.insert("rt_" + name);
    EXPECT_EQ(files.at("rt_" + name), std::string(bytes.begin(), bytes.end())) << name;
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  EXPECT_EQ(names, expected);

  const auto direct = direct_missions();
  for (size_t i = 0; i < direct.size(); ++i) {
    const Mission m = matrix()[i];
    const auto& [script, trace] = direct[i];
    EXPECT_FALSE(script.empty());
    EXPECT_EQ(files.at(gen_name(m.s, m.type, m.variant)), script) << m.s << " " << m.type << " " << m.variant;
    EXPECT_EQ(files.at(rng_name(m.s, m.type, m.variant)), trace) << m.s << " " << m.type << " " << m.variant;
    EXPECT_FALSE(trace.empty()) << m.s << " " << m.type << " " << m.variant;
  }
}

// Every type but 5 for both services: 2 x (1 + 8 x 2) missions.
TEST_F(MissionsSelfTest, TheWholeMatrixBuildsEveryTypeForBothServices) {
  missions_test_set_types({});
  const fs::path folder = out.path() / "m";
  Rig rig;
  const Result r = run_self_test(folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines(folder, 2 * (1 + 8 * kit::LMMT_SERVICES), 3));
  const auto files = kit::folder_files(folder);
  for (int s = 1; s <= 2; ++s)
    for (const int t : {1, 2, 3, 4, 6, 7, 8, 9})
      for (const int8_t v : {A, B}) {
        EXPECT_EQ(files.count(rng_name(s, t, v)), 1u) << s << " " << t << " " << int{v};
        EXPECT_FALSE(files.count(gen_name(s, t, v)) == 0 || files.at(gen_name(s, t, v)).empty())
            << s << " " << t << " " << int{v};
      }
}

// The second run finds a SCRIPT.DAT in the game folder and puts it back.
TEST_F(MissionsSelfTest, TwoRunsGiveTheSameFolderAndAPriorScriptComesBack) {
  const std::string prior = "a script of the player's\0\x01\xFF";
  {
    Rig rig;
    EXPECT_EQ(run_self_test(out.path() / "a").status, 0);
  }
  {
    Rig rig;
    rig.g.dir().write("SCRIPT.DAT", prior);
    EXPECT_EQ(run_self_test(out.path() / "b").status, 0);
    EXPECT_EQ(rig.g.dir().read("SCRIPT.DAT"), prior);
  }
  EXPECT_EQ(kit::folder_files(out.path() / "a").size(), 6u * 2 + 3);
  EXPECT_EQ(kit::folder_difference(out.path() / "a", out.path() / "b"), "");
}

// Two levels to create: the folder is not made, the first copy fails.
TEST_F(MissionsSelfTest, AnOutputFolderThatCannotBeWrittenEndsWithStatusOne) {
  const fs::path folder = out.path() / "no" / "such";
  Rig rig;
  const Result r = run_self_test(folder);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "missions: no SCRIPT.DAT for " + (folder / gen_name(1, 0, 37 % 2)).string() + "\n");
  EXPECT_FALSE(kit::has_file(rig.g.dir(), "SCRIPT.DAT"));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(MissionsSelfTest, SeedsThatAreNoneOrNotANumberGenerateNothing) {
  for (const char* seeds : {"0", "-3", "many"}) {
    Rig rig;
    const Result r = run_self_test(out.path() / "m", seeds);
    EXPECT_EQ(r.status, 0) << seeds;
    EXPECT_EQ(r.out, lines(out.path() / "m", 0, 3)) << seeds;
  }
}

// A ready-made file that only a data volume holds is read back too.
TEST_F(MissionsSelfTest, RoundTripsReadFilesOfTheVolumes) {
  kit::ReadyMission m = kit::ready_sample();
  m.header[89] = 9;
  const kit::Bytes b = kit::ready_bytes(m);
  const std::string bytes(b.begin(), b.end());
  Rig rig;
  kit::VolumeSpec v;
  v.files = {{"TRN5.DAT", bytes}};
  rig.g.dir().write("KREADY.KSV", kit::volume_build(v));
  const Result r = run_self_test(out.path() / "m", "0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines(out.path() / "m", 0, 4));
  const auto files = kit::folder_files(out.path() / "m");
  ASSERT_EQ(files.count("rt_TRN5.DAT"), 1u);
  EXPECT_EQ(files.at("rt_TRN5.DAT"), bytes);
}

TEST_F(MissionsSelfTest, AnotherTestIsNotChosen) {
  Rig rig;
  for (const char* t : {"volumes", "mission", ""}) {
    kit::setenv_for_test("VRNH_TEST", t);
    EXPECT_EQ(shell_data_dev_test(), -1) << t;
  }
  kit::setenv_for_test("VRNH_TEST", nullptr);
  EXPECT_EQ(shell_data_dev_test(), -1);
}

namespace {

// The real runner with the self-test dispatcher, in the intro program.
struct MissionsOutsideTheShell : ::testing::Test {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::AtProgramStart start{kit::dev_test_program_start};
  void SetUp() override {
    mem_init_machine();
    platform_init();
  }
};

}  // namespace

TEST_F(MissionsOutsideTheShell, StopsWithAClearMessageAndStatusOne) {
  ASSERT_EQ(dev_test_entries.shell_data != nullptr, true);
  for (const int id : {PROG_INTRO, PROG_KV}) {
    const kit::DevTestRun r = kit::dev_test_run(host.game_dir(), id, "missions");
    EXPECT_TRUE(r.exited) << id;
    EXPECT_EQ(r.status, 1) << id;
    EXPECT_EQ(r.out, "VRNH_TEST=missions: runs only in the mission shell (--start 2)\n") << id;
  }
}

}  // namespace test_campaign_missions_test
