// The table of every reader of a file that a program later writes back,
// over the three programs: each read of the reader failing in turn (the
// kit's read-failure server), then the save. A read that failed is never
// taken for a short or missing file: the reader stops saying which file
// could not be read, and every file of the game folder is byte for byte as
// it was. With every read answered the reader goes on and the save is made.
// A new reader of a file that is written back belongs in this table.
//
// Readers of files written back that are not here, and why:
// - the hand-off and result records (the shell's sim_in_read and
//   sim_out_read, the flight's file_load): any read short of the whole
//   record, a failed one among them, already stops at the routine's line;
// - the view cache: a cache that does not read whole is drawn and written
//   anew from the cockpit, never from what was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "campaign/pilot_rec.h"
#include "campaign/roster_files.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/dos_file.h"
#include "dos/kv_main.h"
#include "dos/shell_files.h"
#include "flight/sim_runtime.h"
#include "flight/tape_list.h"
#include "flight/vcr_session.h"
#include "kit/kit_bytes.h"
#include "kit/kit_dos.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_mains.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_mz.h"
#include "kit/kit_player_files.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_tape.h"
#include "kit/kit_tape_list.h"

namespace test_dos_player_file_reads {

namespace {

using kit::Bytes;

// What a run said: whether it stopped, and its stop's text.
struct Said {
  bool stopped = false;
  std::string text;
};

Said from_stop(const std::string& fatal) { return {!fatal.empty(), fatal}; }
// A flight program's run: its stop, or its exit with what it printed.
Said from_stop(const kit::Stop& s) {
  if (!s.fatal.empty()) return {true, s.fatal};
  if (s.exit_code.has_value()) return {true, s.console};
  return {};
}

// Reads answered when none is to fail: more than any reader here takes.
constexpr int64_t ALL_READS = 1'000'000;

// The kit's read-failure server while it lives: n more reads answered
// (every one when n is negative); taken() counts those it answered.
class Serving {
 public:
  explicit Serving(int64_t n) : n_(n < 0 ? ALL_READS : n), serve_(n_) {}
  int64_t taken() const { return n_ - dos_test_reads_left(); }

 private:
  int64_t n_;
  kit::ServeReads serve_;
};

// One reader and the save after it, on its program's fixture with the
// player's files planted.
struct Rig {
  virtual ~Rig() = default;
  virtual const kit::TempDir& dir() = 0;
  // The reader with n reads answered (every one when n is negative), the
  // reads it took in *reads; when it went on, the save with every read
  // answered.
  virtual Said run(int64_t n, int64_t* reads) = 0;
};

// A reader and a save that the fixture runs as routines.
struct RoutineRig : Rig {
  std::function<Said(const std::function<void()>&)> said_of;
  std::function<void()> read, save;
  Said run(int64_t n, int64_t* reads) override {
    Said said;
    {
      const Serving serving(n);
      said = said_of(read);
      *reads = serving.taken();
    }
    return said.stopped ? said : said_of(save);
  }
};

// ---- The mission shell ------------------------------------------------------------

Said lm_said(const std::function<void()>& fn) {
  const kit::LmStop s = kit::lm_stop(fn);
  if (s.asserted) return {true, s.module + ":" + std::to_string(s.line)};
  return from_stop(s.fatal);
}

// The roster and both best lists in their files, full (13 pilots with
// their event lists, ten entries each), so that a file takes more than one
// read of the stream's 512-byte buffer and a read fails part-way too; the
// shell's memory holds other lists, which a save would write.
struct ShellDataRig : RoutineRig {
  kit::LmGame g;
  ShellDataRig(void (*reader)(), std::function<void()> saver) {
    kit::plant_lm_data_file_names(g.dir());
    std::vector<Bytes> lists;
    for (uint8_t k = 0; k < 13; ++k) lists.push_back(Bytes(k, static_cast<uint8_t>(k + 1)));
    kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, kit::roster_file(kit::sample_roster(lists)));
    std::vector<Bytes> careers, missions;
    for (int k = 0; k < BEST_LIST_MAX; ++k) {
      careers.push_back(kit::pilot_bytes(kit::sample_pilot(k)));
      missions.push_back(kit::best_mission_bytes(kit::sample_best_mission(k)));
    }
    kit::put_file(g.dir(), kit::LMK_CAREERS_FILE, kit::best_list_file(BEST_LIST_MAX, careers));
    kit::put_file(g.dir(), kit::LMK_MISSIONS_FILE, kit::best_list_file(BEST_LIST_MAX, missions));
    kit::put_roster_in_mem(kit::sample_roster({{9}}));
    kit::put_best_careers_in_mem({kit::sample_pilot(7)});
    kit::put_best_missions_in_mem({kit::sample_best_mission(7)});
    said_of = lm_said;
    read = reader;
    save = std::move(saver);
  }
  const kit::TempDir& dir() override { return g.dir(); }
};

// The next best career or mission entered into the list read (in place of
// its last entry when it is full), then saved.
template <class T>
void enter(std::vector<T>& list, const T& entry) {
  if (list.size() == static_cast<size_t>(BEST_LIST_MAX)) list.pop_back();
  list.push_back(entry);
}
void next_best_career_saved() {
  std::vector<kit::LmPilot> list = kit::best_careers_in_mem();
  enter(list, kit::sample_pilot(20));
  kit::put_best_careers_in_mem(list);
  topace_write();
}
void next_best_mission_saved() {
  std::vector<kit::LmBestMission> list = kit::best_missions_in_mem();
  enter(list, kit::sample_best_mission(20));
  kit::put_best_missions_in_mem(list);
  topmiss_write();
}

// The control record and the realism blocks of the intro's and the
// shell's main set, with their files planted.
Bytes distinct_bytes(size_t n, int from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + static_cast<int>(i));
  return b;
}

struct MainsRig : RoutineRig {
  kit::MainsGame g;
  std::optional<kit::ShellFakes> fakes;
  MainsRig(int id, void (*reader)(), void (*saver)()) : g(id) {
    if (id == PROG_LM) fakes.emplace();
    g.prog().put_str(g.prog().var(G_data_prefix), "C:\\KESTROM\\VRNH\\");
    g.dir().write(kit::MAINS_CTRL_FILE, kit::as_string(distinct_bytes(CTRL_REC_BYTES, 0xA0)));
    g.dir().write(kit::MAINS_REAL_SINGLE, kit::as_string(distinct_bytes(REALISM_BYTES, 0x30)));
    said_of = [](const std::function<void()>& fn) {
      const std::string stop = kit::fatal_message(fn);
      return from_stop(stop == "(no fatal)" ? "" : stop);
    };
    read = reader;
    save = saver;
  }
  const kit::TempDir& dir() override { return g.dir(); }
};

void control_read() { control_load(); }
void single_realism_read() { realism_load(LM_REAL_SINGLE_NAME, LM_REAL_SINGLE); }
void single_realism_saved() {
  ds_wr8(LM_LAUNCH_BYTE, 0);
  realism_save_current();
}

// ---- The flight program -----------------------------------------------------------

// A career flight: the preference and control files read at its set-up and
// written back at its exit.
struct KvPrefsRig : Rig {
  std::unique_ptr<kit::KvMain> k;
  std::optional<Serving> serving;
  int64_t serve = -1, taken = 0;
  KvPrefsRig() {
    kit::KvMainSpec setup;
    Bytes sim_in(SIM_IN_BYTES, 0);
    sim_in[SIM_IN_LAUNCH] = 1;
    setup.sim_in = sim_in;
    setup.before_prefs = [this] { serving.emplace(serve); };
    setup.after_prefs = [this] { lift(); };
    k = std::make_unique<kit::KvMain>(setup);
    k->put_file("cPREF.DAT", distinct_bytes(PREFS_BYTES, 0x30));
    k->put_file(kit::KVK_CONTROL, distinct_bytes(CONTROL_BYTES, 1));
  }
  void lift() {
    if (serving) taken = serving->taken();
    serving.reset();
  }
  const kit::TempDir& dir() override { return k->dir(); }
  Said run(int64_t n, int64_t* reads) override {
    serve = n;
    const kit::KvMainRun r = k->run();
    lift();
    *reads = taken;
    return from_stop(r.fatal);
  }
};

// The sim preferences file, read at the flight's start and saved at its end.
struct SimPrefsRig : RoutineRig {
  kit::SimRuntimeGame g;
  SimPrefsRig() {
    g.put_file(kit::SRK_PREFS, distinct_bytes(SIMPREFS_FILE_BYTES, 0x10));
    said_of = [this](const std::function<void()>& fn) { return from_stop(g.run(fn)); };
    read = [] { simprefs_read(); };
    save = simprefs_save;
  }
  const kit::TempDir& dir() override { return g.f().dir(); }
};

// The tape list of two playable tapes, listed; its check marks in place
// the entries of tapes that cannot be played.
struct TapeListRig : RoutineRig {
  kit::TapeListGame g;
  TapeListRig() {
    g.folder({{"GOOD1.TAP", kit::TapeKind::playable}, {"GOOD2.TAP", kit::TapeKind::playable}});
    list_files_all(KV_TAPE_PATTERN);
    said_of = [this](const std::function<void()>& fn) { return from_stop(g.f().run(fn)); };
    read = [] { validate_tape_list(); };
    save = [] {};
  }
  const kit::TempDir& dir() override { return g.f().dir(); }
};

// An edited re-recording of PLAYED.TAP, two of its frames played; keeping
// the changes copies the rest of the played tape into the recording, which
// then takes the played tape's place.
constexpr uint32_t PLAYED_FRAMES = 2000;
struct ReRecordRig : Rig {
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  std::vector<std::string> alerts;
  ReRecordRig() {
    rec.result("tape_tmp_name", g.name(kit::TAPE_TMP_NAME));
    kit::collect_alert_lines(rec, alerts);
    g.folder({{"PLAYED.TAP", kit::TapeKind::playable, PLAYED_FRAMES}});
    g.f().prog().put_str(KV_VCR_TAPE_NAME, "PLAYED.TAP");
    kit::start_edited_replay(rec, g, "PLAYED.TAP", 2);
    rec.result("alert_modal", 1);  // keep the changes
  }
  const kit::TempDir& dir() override { return g.f().dir(); }
  Said run(int64_t n, int64_t* reads) override {
    const Serving serving(n);
    const kit::Stop s = g.f().run([] { tape_save_changes(); });
    *reads = serving.taken();
    return from_stop(s);
  }
};

// ---- The table ----------------------------------------------------------------------

std::string not_read(const std::string& routine, const std::string& file) {
  return routine + ": " + file + " could not be read (a read failed); it is left as it is";
}
std::string shell_not_read(const std::string& what, const std::string& file) {
  return what + " " + file + " could not be read (a read failed); it is left as it is";
}

struct Row {
  const char* what;
  // Each stop names the file whose read failed: one of these, each seen.
  std::vector<std::string> stops;
  // Files of the system's own that a stop may leave changed (not the
  // player's).
  std::set<std::string> own;
  std::function<std::unique_ptr<Rig>()> make;
};

std::vector<Row> rows() {
  const auto shell = [](void (*reader)(), std::function<void()> saver) {
    return [=] { return std::make_unique<ShellDataRig>(reader, saver); };
  };
  return {
      // The mission shell.
      {"roster", {shell_not_read("The pilot roster", "DAT\\ROSTER.DAT")}, {}, shell(roster_read, roster_write)},
      {"best careers",
       {shell_not_read("The best-careers list", "DAT\\BESTC.DAT")},
       {},
       shell(topace_read, next_best_career_saved)},
      {"best missions",
       {shell_not_read("The best-missions list", "DAT\\BESTM.DAT")},
       {},
       shell(topmiss_read, next_best_mission_saved)},
      {"control file (shell)",
       {not_read("control_load", "CTL.DAT")},
       {},
       [] { return std::make_unique<MainsRig>(PROG_LM, control_read, control_save); }},
      {"single-mission realism",
       {not_read("realism_load", "RONE.DAT")},
       {},
       [] { return std::make_unique<MainsRig>(PROG_LM, single_realism_read, single_realism_saved); }},
      // The intro.
      {"control file (intro)",
       {not_read("control_load", "CTL.DAT")},
       {},
       [] { return std::make_unique<MainsRig>(PROG_INTRO, control_read, control_save); }},
      // The flight program.
      {"preference and control files (flight)",
       {not_read("prefs_load", "cPREF.DAT"), not_read("prefs_load", "CTL.DAT")},
       {},
       [] { return std::make_unique<KvPrefsRig>(); }},
      {"sim preferences", {not_read("simprefs_read", "SIM.PRF")}, {}, [] { return std::make_unique<SimPrefsRig>(); }},
      {"tape list",
       {not_read("validate_tape_list", "TAPES.LST"), not_read("validate_tape_list", "GOOD1.TAP"),
        not_read("validate_tape_list", "GOOD2.TAP")},
       {},
       [] { return std::make_unique<TapeListRig>(); }},
      // The recording is set aside under the played tape's first free
      // numbered name, the rest of the played tape copied into it, and it
      // is finished there (its header read back) before it takes the
      // played tape's place.
      {"re-recorded tape",
       {not_read("bs_file_fill", "PLAYED.TAP"), not_read("rec_finish", "PLAYED1.TAP")},
       {kit::TAPE_TMP_NAME, "PLAYED1.TAP"},
       [] { return std::make_unique<ReRecordRig>(); }},
  };
}

// The files that differ between two states of the folder (made, removed or
// changed), but for the row's own.
std::set<std::string> changed(const std::map<std::string, std::string>& was,
                              const std::map<std::string, std::string>& now, const std::set<std::string>& own) {
  std::set<std::string> out;
  for (const auto& [name, bytes] : was)
    if (!now.contains(name) || now.at(name) != bytes) out.insert(name);
  for (const auto& [name, bytes] : now)
    if (!was.contains(name)) out.insert(name);
  for (const std::string& f : own) out.erase(f);
  return out;
}

}  // namespace

TEST(PlayerFileReads, AFailedReadStopsAndEveryFileIsKept) {
  for (const Row& row : rows()) {
    // The reads of a whole read: then the save is made.
    int64_t reads = 0;
    {
      std::unique_ptr<Rig> rig = row.make();
      const Said said = rig->run(-1, &reads);
      EXPECT_FALSE(said.stopped) << row.what << ": " << said.text;
      EXPECT_GT(reads, 0) << row.what;
    }
    std::set<std::string> seen;
    for (int64_t n = 0; n < reads; ++n) {
      const std::string at = std::string(row.what) + ", read " + std::to_string(n + 1) + " of " +
                             std::to_string(reads) + " failing";
      std::unique_ptr<Rig> rig = row.make();
      const std::map<std::string, std::string> before = kit::folder_bytes(rig->dir());
      int64_t taken = 0;
      const Said said = rig->run(n, &taken);
      EXPECT_TRUE(said.stopped) << at << ": " << said.text;
      EXPECT_NE(std::find(row.stops.begin(), row.stops.end(), said.text), row.stops.end())
          << at << ": " << testing::PrintToString(said.text);
      seen.insert(said.text);
      EXPECT_EQ(changed(before, kit::folder_bytes(rig->dir()), row.own), std::set<std::string>{}) << at;
    }
    for (const std::string& s : row.stops) EXPECT_EQ(seen.count(s), 1u) << row.what << ": never said " << s;
  }
}

}  // namespace test_dos_player_file_reads
