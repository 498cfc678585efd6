// The missions self-test on a synthetic game folder with two seeds: the
// output files' names and contents against missions built and written
// directly, the two standard-output lines, byte-identical reruns, the game
// folder's SCRIPT.DAT put back or removed on every road out of the test
// (a stop, a failed put-back), the round trips, an output folder that is
// missing or a copy that cannot be written, and the test not chosen or
// started outside the mission shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/missions_test.h"
#include "campaign/missions_test_seam.h"
#include "campaign/shell_rng.h"
#include "core/mem.h"
#include "core/host/host_test.h"
#include "core/prog.h"
#include "dos/dev_test_entries.h"
#include "dos/platform.h"
#include "kit/kit.h"
#include "kit/kit_dev_test.h"
#include "kit/kit_dos.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_missions_test.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_sim_runtime.h"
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
  std::exception_ptr stopped;
  {
    kit::StdoutCapture out;
    kit::StderrCapture err;
    try {
      shell_data_dev_test();
    } catch (const kit::Exit& e) {
      r.exited = true;
      r.status = e.status;
    } catch (...) {
      stopped = std::current_exception();
    }
    r.out = out.text();
    r.err = err.text();
  }
  if (stopped) {
    ADD_FAILURE() << "the self-test stopped; output:\n" << r.out << "\nerrors:\n" << r.err;
    std::rethrow_exception(stopped);
  }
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
    const kit::Bytes script = [&] {
      const kit::Keep<rng_trace_fn> trace(sd_rng_trace, record_draw);
      mission_build(m.type, m.variant, 0);
      return kit::run_script_writer(rig.g);
    }();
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
  void TearDown() override {
    missions_test_set_types({});
    missions_test_before_put_back({});
  }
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

// An output folder that is not there after the one level the test makes
// (two levels to make, a file of its name) stops before anything is run,
// naming the folder; the game folder's script is never touched.
TEST_F(MissionsSelfTest, AMissingOutputFolderIsNamedAndNothingIsRun) {
  const std::string players = "the player's own script";
  for (const bool a_file : {false, true}) {
    SCOPED_TRACE(a_file ? "a file of the folder's name" : "two levels to make");
    const fs::path folder = a_file ? out.path() / "taken" : out.path() / "no" / "such";
    if (a_file) out.write("taken", "not a folder");
    Rig rig;
    rig.g.dir().write("SCRIPT.DAT", players);
    const auto before = kit::folder_files(rig.g.dir().path());
    const Result r = run_self_test(folder);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "VRNH_TEST=missions: the output folder " + folder.string() +
                         " is missing and could not be made; nothing was run\n");
    EXPECT_EQ(kit::folder_files(rig.g.dir().path()), before);
    EXPECT_EQ(fs::is_directory(folder), false);
  }
}

// A copy into the folder that cannot be written (a folder of its name in
// the way) names the file it could not write, not the script: the
// generated script's and a round trip's.
TEST_F(MissionsSelfTest, ACopyThatCannotBeWrittenIsNamedAndEndsWithStatusOne) {
  const fs::path folder = out.path() / "m";
  const std::string rt = "rt_" + kit::lmmt_ready_files().begin()->first;
  struct Row {
    std::string blocked;
    const char* seeds;
    std::string out;
  };
  const Row rows[] = {
      {gen_name(1, 0, 37 % 2), "2", ""},
      {rt, "0", "VRNH_TEST=missions: 0 missions generated -> " + folder.string() + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.blocked);
    fs::remove_all(folder);
    fs::create_directories(folder / row.blocked);
    Rig rig;
    const Result r = run_self_test(folder, row.seeds);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "missions: " + (folder / row.blocked).string() + " could not be written\n");
    EXPECT_FALSE(kit::has_file(rig.g.dir(), "SCRIPT.DAT"));
  }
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

namespace {

// ---- The player's SCRIPT.DAT on every road out of the self-test ----

const std::string PLAYERS = std::string("the player's script\0\x01\xFF", 22);
// The keep name: SCRIPT.DAT with its last character replaced by '~'.
constexpr char KEPT[] = "SCRIPT.DA~";
constexpr char AS_BEFORE[] = "(as before)";
constexpr char PLAYERS_BYTES[] = "(the player's script)";
constexpr char TESTS_SCRIPT[] = "(a script the test wrote)";

// The game folder afterwards, against the folder before.
enum class Folder {
  as_before,
  kept_aside,              // SCRIPT.DAT gone, the player's bytes under the keep name
  kept_aside_script_left,  // the player's bytes under the keep name, SCRIPT.DAT the test's
  script_left,             // SCRIPT.DAT the test's
};

// Each file of the folder by name: the player's script, a SCRIPT.DAT of
// the test's, a file as it was before, or its bytes.
std::map<std::string, std::string> folder_now(const kit::TempDir& dir,
                                              const std::map<std::string, std::string>& before) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : kit::folder_files(dir.path())) {
    const auto was = before.find(name);
    files[name] = bytes == PLAYERS                              ? PLAYERS_BYTES
                  : name == "SCRIPT.DAT"                        ? TESTS_SCRIPT
                  : was != before.end() && was->second == bytes ? AS_BEFORE
                                                                : bytes;
  }
  return files;
}

std::map<std::string, std::string> expected_folder(const std::map<std::string, std::string>& before, Folder f) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : before) files[name] = bytes == PLAYERS ? PLAYERS_BYTES : AS_BEFORE;
  if (f == Folder::kept_aside || f == Folder::kept_aside_script_left) {
    files.erase("SCRIPT.DAT");
    files[KEPT] = PLAYERS_BYTES;
  }
  if (f == Folder::kept_aside_script_left || f == Folder::script_left) files["SCRIPT.DAT"] = TESTS_SCRIPT;
  return files;
}

// How the run ended and the self-test's own lines on standard error about
// the player's script.
struct Ending {
  std::string end;
  std::vector<std::string> lines;
};

Ending end_self_test(const fs::path& out_folder) {
  kit::setenv_for_test("VRNH_TEST", "missions");
  kit::setenv_for_test("VRNH_SEEDS", "1");
  kit::setenv_for_test("VRNH_MISSIONS_OUT", out_folder.string().c_str());
  int status = -1;
  const kit::LmStop stop = [&status] {
    const kit::StdoutCapture out;  // the report, not looked at here
    return kit::lm_stop([&status] {
      try {
        shell_data_dev_test();
      } catch (const kit::Exit& e) {
        status = e.status;
      }
    });
  }();
  Ending e;
  e.end = stop.asserted ? "assertion" : !stop.fatal.empty() ? "fatal" : "status " + std::to_string(status);
  std::istringstream err(stop.err);
  for (std::string l; std::getline(err, l);)
    if (l.rfind("VRNH_TEST=missions: ", 0) == 0) e.lines.push_back(l + "\n");
  return e;
}

// Disk faults a road plants, lifted when the case ends.
struct Faults {
  kit::RefuseWrites refuse;
  std::optional<kit::FailReplaces> replaces;
  std::optional<kit::FailFlushes> flushes;
};

struct Expect {
  std::string end;
  std::vector<std::string> lines;
  Folder folder;
};

struct Road {
  const char* name;
  // Sets the road up; may name another output folder.
  std::function<void(Rig&, Faults&, fs::path& to)> arrange;
  // host_fatal as in the game: no sink, the process ends with status 3
  // (the stop's message checked instead of the self-test's lines).
  bool process_ends;
  std::function<Expect(const kit::TempDir&dir)> present, absent;
};

std::string not_put_back(const kit::TempDir& dir, const char* what) {
  return "VRNH_TEST=missions: the player's SCRIPT.DAT could not be put back (" + std::string(what) +
         "); it is kept as " + (dir.path() / KEPT).string() + "\n";
}
const std::string NOT_REMOVED = "VRNH_TEST=missions: the SCRIPT.DAT the test wrote could not be removed\n";

}  // namespace

// Whatever ends the self-test, the game folder comes out as it went in:
// the player's SCRIPT.DAT byte for byte, or none when there was none, and
// no file of the test's beside it. A put-back that fails says so and where
// the player's script is; one that cannot be made safe runs nothing. The
// generator's missions write SCRIPT.DAT before each stop.
TEST_F(MissionsSelfTest, ThePlayersScriptComesOutAsItWentInOnEveryRoad) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child's files are seen here
  const auto same = [](const char* end) {
    return [end](const kit::TempDir&) { return Expect{end, {}, Folder::as_before}; };
  };
  const auto types = [](std::vector<int16_t> t) {
    return [t](Rig&, Faults&, fs::path&) { missions_test_set_types(t); };
  };
  const auto kept_before = [](const kit::TempDir& dir) {
    return Expect{"status 1",
                  {"VRNH_TEST=missions: a file " + (dir.path() / KEPT).string() +
                   " is in the way (it may be a copy of the player's SCRIPT.DAT kept by a missions self-test that "
                   "did not end); move it out of the game folder, or remove it once you know it is not needed; "
                   "nothing was run\n"},
                  Folder::as_before};
  };
  const auto missing_folder = [this](const kit::TempDir&) {
    return Expect{"status 1",
                  {"VRNH_TEST=missions: the output folder " + (out.path() / "m" / "no" / "such").string() +
                   " is missing and could not be made; nothing was run\n"},
                  Folder::as_before};
  };
  const Road roads[] = {
      {"the run ends", types({0, 1}), false, same("status 0"), same("status 0")},
      {"the run fails (its first copy cannot be written)",
       [](Rig&, Faults&, fs::path& to) {
         to = to.parent_path() / "blocked";
         fs::create_directories(to / gen_name(1, 0, 37 % 2));
       },
       false,
       same("status 1"), same("status 1")},
      {"the output folder cannot be made", [](Rig&, Faults&, fs::path& to) { to = to / "no" / "such"; }, false,
       missing_folder, missing_folder},
      // Type 10 is no mission type: mission_build stops with host_fatal.
      {"a generator stops, the tests' sink unwinds", types({1, 10}), false, same("fatal"), same("fatal")},
      {"a generator stops, the process ends", types({1, 10}), true, same("status 3"), same("status 3")},
      // Wing-table groups of 10 aircraft: after the ace's duel the
      // patrol's first flight from the wing table stops with the shell's
      // assertion, which leaves through the DOS exit.
      {"the shell asserts in a generator",
       [](Rig&, Faults&, fs::path&) {
         missions_test_set_types({0, 2});
         kit::plant_lm_group_starts({0, 10, 20, 30, 40});
       },
       false, same("assertion"), same("assertion")},
      {"the folder refuses every change at the put-back",
       [](Rig& rig, Faults& f, fs::path&) {
         const fs::path dir = rig.g.dir().path();
         missions_test_before_put_back([&f, dir] { f.refuse.on(dir); });
       },
       false,
       [](const kit::TempDir& dir) {
         return Expect{
             "status 1", {not_put_back(dir, "the rename failed"), NOT_REMOVED}, Folder::kept_aside_script_left};
       },
       [](const kit::TempDir&) {
         return Expect{"status 1", {NOT_REMOVED}, Folder::script_left};
       }},
      {"the put-back's rename fails",
       [](Rig&, Faults& f, fs::path&) { missions_test_before_put_back([&f] { f.replaces.emplace(); }); }, false,
       [](const kit::TempDir& dir) {
         return Expect{"status 1", {not_put_back(dir, "the rename failed")}, Folder::kept_aside};
       },
       same("status 0")},
      {"the put-back's flush fails",
       [](Rig&, Faults& f, fs::path&) { missions_test_before_put_back([&f] { f.flushes.emplace(); }); }, false,
       [](const kit::TempDir& dir) {
         return Expect{"status 1", {not_put_back(dir, "the flush to the disk failed")}, Folder::kept_aside};
       },
       same("status 0")},
      {"a file of the keep name already there",
       [](Rig& rig, Faults&, fs::path&) { rig.g.dir().write(KEPT, "an older script"); }, false, kept_before,
       kept_before},
      // Without a script nothing is set aside: the run's first script
      // cannot be written and the writer stops.
      {"the folder refuses the set-aside", [](Rig& rig, Faults& f, fs::path&) { f.refuse.on(rig.g.dir().path()); },
       false,
       [](const kit::TempDir&) {
         return Expect{"status 1",
                       {"VRNH_TEST=missions: the player's SCRIPT.DAT could not be set aside; nothing was run\n"},
                       Folder::as_before};
       },
       same("fatal")},
  };
  for (const Road& road : roads) {
    for (const bool present : {true, false}) {
      SCOPED_TRACE(std::string(road.name) + (present ? ", a script there" : ", no script there"));
      Rig rig;
      if (present) rig.g.dir().write("SCRIPT.DAT", PLAYERS);
      fs::path folder = out.path() / "m";
      Faults faults;
      road.arrange(rig, faults, folder);
      const auto before = kit::folder_files(rig.g.dir().path());
      const Expect want = (present ? road.present : road.absent)(rig.g.dir());
      if (road.process_ends) {
        kit::setenv_for_test("VRNH_TEST", "missions");
        kit::setenv_for_test("VRNH_SEEDS", "1");
        kit::setenv_for_test("VRNH_MISSIONS_OUT", folder.string().c_str());
        EXPECT_EXIT(
            {
              host_test_set_fatal_sink(nullptr);
              shell_data_dev_test();
            },
            ::testing::ExitedWithCode(3), "fatal: mission_build: assertion at line 653");
      } else {
        const Ending e = end_self_test(folder);
        EXPECT_EQ(e.end, want.end);
        EXPECT_EQ(e.lines, want.lines);
      }
      EXPECT_EQ(folder_now(rig.g.dir(), before), expected_folder(before, want.folder));
      missions_test_before_put_back({});
      missions_test_set_types({0, 1});
    }
  }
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
