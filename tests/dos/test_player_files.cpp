// The table of every writer of a file the player keeps, over the three
// programs: each writer under a full disk (at once, part-way and one byte
// short), a failed flush and a refused rename keeps the previous file byte
// for byte, leaves nothing new in the folder and says so (its stop, or the
// message of a writer that goes on); then a good write replaces the file.
// A new writer of a player's file belongs in this table.
//
// Files written that are not the player's, and why they are not here:
// - the tape list (TAPES.LST) and the demo list: listings built anew from
//   the folder's tapes each time they are shown;
// - the hand-off record as the flight program writes it back and the
//   result record: handed from one program to the next, their failures
//   stop at the routine's line where they happen (their own tests);
// - the intro's add-on request file: one byte that a start consumes; a cut
//   file reads as no request, the same as the 0 byte it is given;
// - self-test outputs (pictures, renderer, missions, sound), traces, the
//   recorder's log, keylog.txt and the host's PNG snapshots: files of the
//   developer and of the run, outside the game's own files;
// - the Huffman table save and the value writers of the shell's data
//   layer: routines of the DOS programs that nothing calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "campaign/data_files.h"
#include "campaign/ready_missions.h"
#include "campaign/roster_files.h"
#include "campaign/script_writer.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "dos/vga.h"
#include "dos/volume.h"
#include "flight/cockpit.h"
#include "flight/screenshot.h"
#include "flight/sim_runtime.h"
#include "flight/vcr_session.h"
#include "gfx/gfx_driver.h"
#include "gfx/snap_ilbm.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_cockpit.h"
#include "kit/kit_dos.h"
#include "kit/kit_enh.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ilbm.h"
#include "kit/kit_input.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_mains.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_pages.h"
#include "kit/kit_player_files.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "kit/kit_tape.h"
#include "kit/kit_synth.h"
#include "kit/kit_tape_list.h"
#include "kit/kit_vcr_session.h"
#include "kit/kit_volume.h"
#include "sim/shell_calls.h"

namespace test_dos_player_files {

namespace {

using kit::Bytes;
using kit::DiskFault;

// What a writer did: whether it stopped, and its stop's text, or what it
// said while it went on (standard error, the trace, the message line or
// the alerts).
struct Said {
  bool stopped = false;
  std::string text;
};

// One writer on its program's fixture, the data it writes planted.
struct Rig {
  virtual ~Rig() = default;
  virtual const kit::TempDir& dir() = 0;
  // Runs the writer once with the fault on the disk while it writes (none
  // when null).
  virtual Said write(const DiskFault* fault) = 0;
  // "" when the file is what a whole write gives, else what is wrong.
  virtual std::string whole(const Bytes& file) const = 0;
  // A data volume in the game folder, open for the write as in the game:
  // the file layer then has its further roads (volume entries, the folder
  // named after the extension). The flight program's rigs leave the
  // opening to the program's start.
  virtual void open_volumes() {
    put_volume(dir());
    vol_init(0, 0, 0);
  }
  static void put_volume(const kit::TempDir& d) {
    kit::VolumeSpec v;
    v.files = {{"OTHER.DAT", "x"}};
    d.write("S.KSV", kit::volume_build(v));
  }
};

std::string same(const Bytes& got, const Bytes& want) {
  return got == want ? "" : "not the bytes written (" + std::to_string(got.size()) + " bytes)";
}

// What a writer does under a kind of fault.
enum class Then {
  stops,       // stops with exactly the text
  says,        // goes on; what it says holds the text
  unaffected,  // writes its file whole, saying nothing (a writer that
               // neither flushes nor renames)
};
struct Expect {
  Then then;
  std::string said;                  // "%c" stands for the cause
  std::vector<std::string> kept{};   // files a failure keeps by design
  std::string said_at_once{};        // when not empty, what a disk that takes no byte gives
};

// A writer through the safe replace, with a volume open as in the game:
// what it does when its temporary cannot be made beside the file
// (exactly), and where the file then lies when that is not the row's place
// (the mission shell names its data files without their folder while
// volumes are open, and the layer finds them).
struct Unopened {
  Said said;
  std::string file{};
};

struct Row {
  const char* what;
  std::string file;   // the player's file, relative to the game folder
  Bytes old;          // the previous file; empty: none can be there
  int64_t bytes;      // where the disk's room is chosen from: 0 the length of a whole write
  Expect full, replace;  // a full disk; a failed flush or a refused rename
  std::function<std::unique_ptr<Rig>()> make;
  std::optional<Unopened> unopened{};
};

// The causes the safe replace gives for a kind of fault: the bytes of a
// full disk are lost at a write, or at the close when they waited in the
// stream's buffer.
std::vector<std::string> causes(const DiskFault& f) {
  switch (f.kind) {
    case DiskFault::Kind::full: return {"a write failed", "the close failed"};
    case DiskFault::Kind::flush_fails: return {"the flush to the disk failed"};
    case DiskFault::Kind::rename_refused: return {"the rename failed"};
  }
  return {};
}

std::string with_cause(std::string pattern, const std::string& cause) {
  const size_t at = pattern.find("%c");
  if (at != std::string::npos) pattern.replace(at, 2, cause);
  return pattern;
}

bool said_as(const Expect& e, const DiskFault& f, const Said& s) {
  if (e.then == Then::unaffected) return !s.stopped && s.text.empty();
  if (s.stopped != (e.then == Then::stops)) return false;
  const bool at_once = f.kind == DiskFault::Kind::full && f.room == 0 && !e.said_at_once.empty();
  for (const std::string& c : causes(f)) {
    const std::string want = with_cause(at_once ? e.said_at_once : e.said, c);
    if (e.then == Then::stops ? s.text == want : s.text.find(want) != std::string::npos) return true;
  }
  return false;
}

// The fault on the disk while it lives (none when null).
struct FaultOn {
  std::optional<kit::DiskFaultOn> on;
  explicit FaultOn(const DiskFault* f) {
    if (f != nullptr) on.emplace(*f);
  }
};

// ---- The mission shell ------------------------------------------------------------

Said lm_said(const std::function<void()>& fn) {
  const kit::LmStop s = kit::lm_stop(fn);
  if (s.asserted) return {true, s.module + ":" + std::to_string(s.line)};
  if (!s.fatal.empty()) return {true, s.fatal};
  return {false, s.err};
}

// The roster and the best lists, a pilot and two best missions in memory.
struct ShellDataRig : Rig {
  kit::LmGame g;
  void (*writer)();
  Bytes want;
  explicit ShellDataRig(void (*w)(), const Bytes& file) : writer(w), want(file) {
    kit::plant_lm_data_file_names(g.dir());
    kit::put_roster_in_mem(kit::sample_roster({{1, 2}}));
    kit::put_best_careers_in_mem({kit::sample_pilot(0)});
    kit::put_best_missions_in_mem({kit::sample_best_mission(0), kit::sample_best_mission(1)});
  }
  const kit::TempDir& dir() override { return g.dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    return lm_said(writer);
  }
  std::string whole(const Bytes& file) const override { return same(file, want); }
};

Bytes best_list(uint16_t count, const std::vector<Bytes>& records) {
  Bytes b = kit::best_list_file(count, {});
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

// SCRIPT.DAT from the mission generator's writer, an escort mission.
struct ScriptRig : Rig {
  kit::SwWriterGame w;
  ScriptRig() { kit::plant_sw_model(w.g(), kit::sw_escort()); }
  const kit::TempDir& dir() override { return w.g().dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    return lm_said([] { script_write(0); });
  }
  std::string whole(const Bytes& file) const override {
    std::string why;
    const auto r = kit::read_script(file, &why);
    return r.has_value() && r->version == 4 ? "" : "not a whole script: " + why;
  }
};

// SCRIPT.DAT as the copy of a ready-made mission.
struct ReadyRig : Rig {
  kit::LmGame g;
  Bytes mission;
  ReadyRig() {
    kit::plant_lm_ready();
    mission = kit::ready_bytes(kit::ready_sample());
    kit::put_file(g.dir(), "RM.DAT", mission);
    const uint16_t name = g.str("RM.DAT");
    EXPECT_EQ(kit::lm_stop_text([&] { lm_mission_load(name, 0); }), "(no stop)");
  }
  ~ReadyRig() override { lm_mission_free_1f06(); }
  const kit::TempDir& dir() override { return g.dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    return lm_said([] { mission_write_script(); });
  }
  std::string whole(const Bytes& file) const override { return same(file, mission); }
};

// The hand-off record of a quick mission.
struct HandOffRig : Rig {
  kit::LmGame g;
  HandOffRig() {
    kit::plant_lm_data_file_names(g.dir());
    kit::plant_sw_model(g, kit::sw_escort());
  }
  const kit::TempDir& dir() override { return g.dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    return lm_said([] { sim_in_build_write(); });
  }
  // The record the routine built in sim_in.
  std::string whole(const Bytes& file) const override {
    Bytes rec(SIM_IN_BYTES);
    const uint16_t at = layout_var(G_sim_in);
    for (uint16_t i = 0; i < SIM_IN_BYTES; ++i) rec[i] = ds_rd8(static_cast<uint16_t>(at + i));
    return same(file, rec);
  }
};

// The control record and both realism blocks of distinct bytes.
Bytes control_record() {
  Bytes b(CTRL_REC_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}
const std::string CAREER_REALISM = "career-block-16b", SINGLE_REALISM = "single-block-16b";
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The shell's and the intro's control file, and the realism files, on
// the programs' main set.
struct MainsRig : Rig {
  kit::MainsGame g;
  kit::ShellFakes fakes;
  void (*writer)();
  Bytes want;
  MainsRig(int id, void (*w)(), const Bytes& file) : g(id), writer(w), want(file) {
    g.prog().put_str(g.prog().var(G_data_prefix), "C:\\KESTROM\\VRNH\\");
    const Bytes rec = control_record();
    g.put_bytes(g.ctrl(), std::string(rec.begin(), rec.end()));
    if (id == PROG_LM) {
      g.put_bytes(LM_REAL_CAREER, CAREER_REALISM);
      g.put_bytes(LM_REAL_SINGLE, SINGLE_REALISM);
    }
  }
  const kit::TempDir& dir() override { return g.dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    const std::string stop = kit::fatal_message(writer);
    return {stop != "(no fatal)", stop == "(no fatal)" ? "" : stop};
  }
  std::string whole(const Bytes& file) const override { return same(file, want); }
};

void realism_career() {
  ds_wr8(LM_LAUNCH_BYTE, 1);
  realism_save_current();
}
void realism_single() {
  ds_wr8(LM_LAUNCH_BYTE, 0);
  realism_save_current();
}

// The shell's snapshot of a painted page.
constexpr uint16_t SNAP_PAGE = 0xA400;
struct SnapRig : Rig {
  kit::GfxGame g{{.id = PROG_LM}};
  SnapRig() {
    kit::plant_lm_snap_texts(g.prog());
    kit::paint_page(g.model, SNAP_PAGE, [](int x, int y) { return static_cast<uint8_t>(x + 3 * y); });
    kit::set_blk16(DRV_PAGE_READ, SNAP_PAGE);
  }
  const kit::TempDir& dir() override { return g.game().dir(); }
  Said write(const DiskFault* f) override {
    const uint16_t name = g.str("SNAP.LBM");
    kit::StderrCapture err;
    {
      const FaultOn on(f);
      snap_save(name);
    }
    return {false, err.text()};
  }
  std::string whole(const Bytes& file) const override {
    const kit::Ilbm img = kit::ilbm_read(std::string(file.begin(), file.end()));
    return img.indices == kit::page_pixels(SNAP_PAGE) ? "" : "not the page's picture";
  }
};

// ---- The flight program -----------------------------------------------------------

// The flight program's preference and control files as its exit writes
// them: a career flight whose preference block and calibration change
// during the flight; the fault comes on after the files were read.
Bytes prefs_record() {
  Bytes b(PREFS_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x30 + i);
  return b;
}
Bytes kv_control_record() {
  Bytes b(CONTROL_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}
Bytes prefs_changed() {
  Bytes b = prefs_record();
  b[0] = 0x77;
  return b;
}
Bytes control_changed() {
  Bytes b = kv_control_record();
  b[CONTROL_CALIB1 + 3] = 0xEE;
  return b;
}

struct KvExitRig : Rig {
  const DiskFault* fault = nullptr;
  std::optional<kit::DiskFaultOn> on;
  std::unique_ptr<kit::KvMain> k;
  Bytes want;
  // The launch mode: 1 a career flight; 2 no preference file written, the
  // control file alone.
  explicit KvExitRig(const Bytes& file, uint8_t launch = 1) : want(file) {
    kit::KvMainSpec setup;
    Bytes sim_in(SIM_IN_BYTES, 0);
    sim_in[SIM_IN_LAUNCH] = launch;
    setup.sim_in = sim_in;
    setup.during_flight = [this] {
      ds_wr8(KV_PREFS, 0x77);
      ds_wr8(static_cast<uint16_t>(calib_ptr(1) + 3), 0xEE);
      if (fault != nullptr) on.emplace(*fault);
    };
    k = std::make_unique<kit::KvMain>(setup);
    k->put_file("cPREF.DAT", prefs_record());
    k->put_file(kit::KVK_CONTROL, kv_control_record());
  }
  const kit::TempDir& dir() override { return k->dir(); }
  Said write(const DiskFault* f) override {
    fault = f;
    const kit::KvMainRun r = k->run();
    on.reset();
    if (!r.fatal.empty()) return {true, r.fatal};
    return {false, r.console};
  }
  std::string whole(const Bytes& file) const override { return same(file, want); }
  void open_volumes() override { put_volume(dir()); }
};

// The "-S" copy of a 3000-byte script over SCRIPT.DAT.
Bytes script_source() {
  Bytes b(3000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}
struct CopyRig : Rig {
  const DiskFault* fault = nullptr;
  std::optional<kit::DiskFaultOn> on;
  std::function<void()> before_copy;  // in the program, just before kv_main
  std::function<void()> after_copy;   // in the flight, after the options
  std::string option = "-SMY.SCR";
  std::unique_ptr<kit::KvMain> k;
  // args: kv_main's arguments, instead of the option and the runner's
  // install folder.
  explicit CopyRig(std::optional<std::vector<std::string>> args = std::nullopt) {
    kit::KvMainSpec setup;
    setup.args = std::move(args);
    setup.save_at_exit = 0;  // the copy's file alone
    setup.before = [this] {
      if (fault != nullptr) on.emplace(*fault);
      if (before_copy) before_copy();
    };
    setup.during_flight = [this] {
      if (after_copy) after_copy();
    };
    k = std::make_unique<kit::KvMain>(setup);
    k->put_file("MY.SCR", script_source());
  }
  const kit::TempDir& dir() override { return k->dir(); }
  Said write(const DiskFault* f) override {
    fault = f;
    const kit::KvMainRun r = k->run(option);
    on.reset();
    if (!r.fatal.empty()) return {true, r.fatal};
    return {false, ""};
  }
  std::string whole(const Bytes& file) const override { return same(file, script_source()); }
  void open_volumes() override { put_volume(dir()); }
};

// The sim preferences file.
struct SimPrefsRig : Rig {
  kit::SimRuntimeGame g;
  const kit::TempDir& dir() override { return g.f().dir(); }
  Said write(const DiskFault* f) override {
    const FaultOn on(f);
    const kit::Stop s = g.run(simprefs_save);
    if (!s.fatal.empty()) return {true, s.fatal};
    return {false, s.console};
  }
  // The block's 10 bytes and the 60 preset bytes.
  std::string whole(const Bytes& file) const override {
    return file.size() == 70 && file != Bytes(70, 0x55) ? "" : "not a whole file";
  }
};

// The trace on while it lives (the switch is read once: forgotten on both
// ends).
struct TraceOn {
  kit::ScopedEnv env{"VRNH_TRACE", "1"};
  TraceOn() { host_test_reset(); }
  ~TraceOn() { host_test_reset(); }
  TraceOn(const TraceOn&) = delete;
  TraceOn& operator=(const TraceOn&) = delete;
};

// The view cache of the cockpit's three views (the background page).
constexpr uint16_t CACHE_BG = 0xA800;
struct ViewCacheRig : Rig {
  kit::CockpitGame g;
  ViewCacheRig() {
    kit::plant_view_cache_texts(g.f().prog());
    kit::paint_page(g.model, CACHE_BG, [](int x, int y) { return static_cast<uint8_t>(x * 5 + y); });
  }
  const kit::TempDir& dir() override { return g.f().dir(); }
  Said write(const DiskFault* f) override {
    const TraceOn trace;
    const FaultOn on(f);
    // The run takes standard error with the console.
    return {false, g.run([] { view_cache_write(); }).console};
  }
  std::string whole(const Bytes& file) const override {
    const std::vector<uint8_t> bg = kit::page_pixels(CACHE_BG);
    Bytes want = {'H', 'E', 'L', 'L', 'C', 'A', 'T', 0};
    for (int k = 0; k < 3; ++k) want.insert(want.end(), bg.begin(), bg.end());
    return same(file, want);
  }
};

// The flight program's screenshot under the next free number; an earlier
// one (number 7) is there.
std::vector<std::string> g_messages;
void message_noted(far_ptr text, int16_t, far_ptr) { g_messages.push_back(kit::far_cstr(text)); }
constexpr uint16_t SHOT_FRONT = 0xA000;
struct ShotRig : Rig {
  kit::CockpitGame g;
  ShotRig() {
    kit::plant_kv_shot_texts(g.f().prog());
    kit::paint_page(g.model, SHOT_FRONT, [](int x, int y) { return static_cast<uint8_t>(x * 7 + y * 3); });
    drv_wr8(DRV_DAC_FLAG, 1);
    g.put_file("HELL7.LBM", "an earlier shot");
    shell_calls().msg_show = message_noted;
  }
  ~ShotRig() override { shell_calls_reset(); }
  const kit::TempDir& dir() override { return g.f().dir(); }
  Said write(const DiskFault* f) override {
    g_messages.clear();
    {
      const FaultOn on(f);
      iff_write(screenshot_name());
    }
    std::string text;
    for (const std::string& m : g_messages) text += m;
    return {false, text};
  }
  std::string whole(const Bytes& file) const override {
    const kit::Ilbm img = kit::ilbm_read(std::string(file.begin(), file.end()));
    return img.indices == kit::page_pixels(SHOT_FRONT) ? "" : "not the front page's picture";
  }
};

// A flight recorded and saved from the results box as SAVED.TAP; the
// fault comes on after the flight, while the recording is saved.
struct TapeRig : Rig {
  kit::TapeListGame g;
  kit::SeamRecorder rec;
  std::vector<std::string> alerts;
  std::vector<int64_t> answers;
  const DiskFault* fault = nullptr;
  std::optional<kit::DiskFaultOn> on;
  TapeRig() {
    kit::start_recorded_session(rec, g);
    kit::collect_alert_lines(rec, alerts);
    rec.result("tape_ask_name", g.name("SAVED.TAP"));
    rec.on("flight_loop", [this] {
      kit::record_frames(4);
      // The flight program's disk-full report: its five lines.
      for (int i = 0; i < KV_DISK_FULL_LINES; ++i)
        ds_wr16(static_cast<uint16_t>(KV_DISK_FULL_PTRS + 2 * i), g.name("FULL" + std::to_string(i)));
      if (fault != nullptr) on.emplace(*fault);
    });
    // The results box: Save; the box after it: leave.
    rec.on("alert_modal", [this] {
      if (answers.empty()) host_fatal("a box the row has no answer for");
      rec.result("alert_modal", answers.front());
      answers.erase(answers.begin());
    });
  }
  const kit::TempDir& dir() override { return g.f().dir(); }
  Said write(const DiskFault* f) override {
    fault = f;
    answers = {1, 2};
    alerts.clear();
    const kit::Stop s = g.f().run([] { vcr_session(1); });
    on.reset();
    if (!s.fatal.empty()) return {true, s.fatal};
    if (s.exit_code.has_value()) return {true, s.console};
    std::string text;
    for (const std::string& a : alerts) text += a;
    return {false, text};
  }
  // Finished, with the flight's four controls records and the end.
  std::string whole(const Bytes& file) const override {
    const kit::TapeRead t = kit::read_tape(std::string(file.begin(), file.end()));
    std::vector<int> lengths;
    for (const kit::TapeRecord& r : t.tape.records) lengths.push_back(r.type == 0 ? r.controls.frame_len : -r.type);
    return (t.tape.header.flags & 1) == 1 && lengths == std::vector<int>{1, 2, 3, 4, -4} ? "" : "not the recording";
  }
};

const char* const KEPT = "; the old file is kept";

std::vector<Row> rows() {
  const Bytes old = {'O', 'L', 'D', 0x00, 0xFF};
  const auto stops = [](const std::string& s) { return Expect{Then::stops, s}; };
  const auto says = [](const std::string& s) { return Expect{Then::says, s}; };
  const Bytes roster = kit::roster_file(kit::sample_roster({{1, 2}}));
  const Bytes careers = best_list(1, {kit::pilot_bytes(kit::sample_pilot(0))});
  const Bytes missions = best_list(2, {kit::best_mission_bytes(kit::sample_best_mission(0)),
                                       kit::best_mission_bytes(kit::sample_best_mission(1))});
  const std::string shot_failed = SHOT_MSG_FAILED;
  const std::string tape_kept = "The recording could not be saved as SAVED.TAP; it is kept as SAVED1.TAP.";
  const std::string tape_line = std::string(kit::VCR_SIMIN_MODULE_NAME) + ":";
  std::string disk_full;
  for (int i = 0; i < KV_DISK_FULL_LINES; ++i) disk_full += "FULL" + std::to_string(i) + "\n";
  // The stops of a file that does not open, at the routines' lines.
  const auto data_file_line = [](int line, const std::string& file) {
    return Unopened{{true, kit::lm_module_text(far_seg(LM_MOD_DATAFILE)) + ":" + std::to_string(line)}, file};
  };
  // The shell's and the intro's writers by whole path: their one road.
  const auto unported_line = [](const char* routine, int line, const char* name) {
    return Unopened{{true, std::string(routine) + ": assertion at line " + std::to_string(line) + " for " + name +
                               " (the module name is not ported)"}};
  };
  const auto kv_main_line = [](int line) {
    return Unopened{{true, "kv_main: assertion at line " + std::to_string(line) + ":  (the module name is not ported)"}};
  };
  return {
      // The mission shell.
      {"roster", kit::LMK_ROSTER_FILE, old, static_cast<int64_t>(roster.size()),
       stops(std::string("The pilot roster DAT\\ROSTER.DAT could not be saved") + KEPT),
       stops(std::string("The pilot roster DAT\\ROSTER.DAT could not be saved") + KEPT),
       [=] { return std::make_unique<ShellDataRig>(roster_write, roster); }, data_file_line(349, "ROSTER.DAT")},
      {"best careers", kit::LMK_CAREERS_FILE, old, static_cast<int64_t>(careers.size()),
       stops(std::string("The best-careers list DAT\\BESTC.DAT could not be saved") + KEPT),
       stops(std::string("The best-careers list DAT\\BESTC.DAT could not be saved") + KEPT),
       [=] { return std::make_unique<ShellDataRig>(topace_write, careers); }, data_file_line(453, "BESTC.DAT")},
      {"best missions", kit::LMK_MISSIONS_FILE, old, static_cast<int64_t>(missions.size()),
       stops(std::string("The best-missions list DAT\\BESTM.DAT could not be saved") + KEPT),
       stops(std::string("The best-missions list DAT\\BESTM.DAT could not be saved") + KEPT),
       [=] { return std::make_unique<ShellDataRig>(topmiss_write, missions); }, data_file_line(479, "BESTM.DAT")},
      {"mission script (generator)", kit::SW_SCRIPT_FILE, old, 0,
       stops(std::string("script_write: SCRIPT.DAT could not be saved (%c)") + KEPT),
       stops(std::string("script_write: SCRIPT.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<ScriptRig>(); },
       Unopened{{true, "script_write: assertion at line 1732 (the module name is not ported)"}}},
      {"mission script (ready-made)", kit::LMR_SCRIPT, old, 0,
       stops(std::string("mission_write_script: SCRIPT.DAT could not be saved") + KEPT),
       stops(std::string("mission_write_script: SCRIPT.DAT could not be saved") + KEPT),
       [] { return std::make_unique<ReadyRig>(); },
       Unopened{{true, "mission_write_script: SCRIPT.DAT: assertion at line 230 (the module name is not ported)"}}},
      {"hand-off record", kit::LMK_HANDOFF_FILE, old, SIM_IN_BYTES,
       stops(std::string("file_write: HO.DAT could not be saved (%c)") + KEPT),
       stops(std::string("file_write: HO.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<HandOffRig>(); }, unported_line("file_write", 245, "HO.DAT")},
      {"control file (shell)", kit::MAINS_CTRL_FILE, old, CTRL_REC_BYTES,
       stops(std::string("file_write: CTL.DAT could not be saved (%c)") + KEPT),
       stops(std::string("file_write: CTL.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<MainsRig>(PROG_LM, control_save, control_record()); },
       unported_line("file_write", 245, "CTL.DAT")},
      // The realism screen saves these files through the same realism_save.
      {"career realism", kit::MAINS_REAL_CAREER, old, REALISM_BYTES,
       stops(std::string("file_write: RCAR.DAT could not be saved (%c)") + KEPT),
       stops(std::string("file_write: RCAR.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<MainsRig>(PROG_LM, realism_career, bytes_of(CAREER_REALISM)); },
       unported_line("file_write", 245, "RCAR.DAT")},
      {"single-mission realism", kit::MAINS_REAL_SINGLE, old, REALISM_BYTES,
       stops(std::string("file_write: RONE.DAT could not be saved (%c)") + KEPT),
       stops(std::string("file_write: RONE.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<MainsRig>(PROG_LM, realism_single, bytes_of(SINGLE_REALISM)); },
       unported_line("file_write", 245, "RONE.DAT")},
      {"snapshot (shell)", "SNAP.LBM", old, SNAP_FILE_BYTES, says("The snapshot SNAP.LBM could not be saved (%c)"),
       says("The snapshot SNAP.LBM could not be saved (%c)"), [] { return std::make_unique<SnapRig>(); },
       Unopened{{false, "The snapshot SNAP.LBM could not be saved (the file did not open)\n"}}},
      // The intro.
      {"control file (intro)", kit::MAINS_CTRL_FILE, old, CTRL_REC_BYTES,
       stops(std::string("control_save: CTL.DAT could not be saved (%c)") + KEPT),
       stops(std::string("control_save: CTL.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<MainsRig>(PROG_INTRO, control_save, control_record()); },
       unported_line("control_save", 614, "CTL.DAT")},
      // The flight program.
      {"preference file (flight)", "cPREF.DAT", prefs_record(), PREFS_BYTES,
       says(std::string("cPREF.DAT could not be saved (%c)") + KEPT),
       says(std::string("cPREF.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<KvExitRig>(prefs_changed()); }, kv_main_line(623)},
      {"control file (flight)", kit::KVK_CONTROL, kv_control_record(), CONTROL_BYTES,
       says(std::string("CTL.DAT could not be saved (%c)") + KEPT),
       says(std::string("CTL.DAT could not be saved (%c)") + KEPT),
       [] { return std::make_unique<KvExitRig>(control_changed(), 2); }, kv_main_line(640)},
      {"sim preferences", kit::SRK_PREFS, Bytes(70, 0x55), 0,
       says(std::string("SIM.PRF could not be saved (%c)") + KEPT),
       says(std::string("SIM.PRF could not be saved (%c)") + KEPT), [] { return std::make_unique<SimPrefsRig>(); },
       Unopened{{false, ""}}},  // a file that does not open is skipped without a word
      {"view cache", "VIEWS.DAT", old, 8 + 3 * 64000, says("the view cache file VIEWS.DAT could not be written"),
       says("the view cache file VIEWS.DAT could not be written"),
       [] { return std::make_unique<ViewCacheRig>(); }},
      {"\"-S\" copy over the mission script", kit::KVK_SCRIPT, old, 3000,
       stops(std::string("kv_main: SCRIPT.DAT could not be replaced by MY.SCR (%c)") + KEPT),
       stops(std::string("kv_main: SCRIPT.DAT could not be replaced by MY.SCR (%c)") + KEPT),
       [] { return std::make_unique<CopyRig>(); }, kv_main_line(276)},
      // A new number each time: no previous file of its name can be there
      // (the earlier shot stays); it neither flushes nor renames.
      {"screenshot (flight)", "HELL8.LBM", {}, SNAP_FILE_BYTES, says(shot_failed), {Then::unaffected, ""},
       [] { return std::make_unique<ShotRig>(); }},
      // The recording leaves the temporary tape for a numbered name before
      // it is finished and put in place: that name keeps it when the
      // replace fails, and the alert says so. A disk that fills while the
      // recording is finished stops the flight program there, as the DOS
      // program stopped: a stream that takes no byte at all with the
      // program's disk-full report, one cut part-way at the save's line
      // (the kit's module and text). The room is chosen from what the save
      // writes: the recording's last bits, its header and module block.
      {"tape", "SAVED.TAP", old, 430,
       {Then::stops, tape_line + "189 " + kit::SYNTH_ASSERT_DEFAULT + "\n", {"SAVED1.TAP"}, disk_full},
       {Then::says, tape_kept, {"SAVED1.TAP"}},
       [] { return std::make_unique<TapeRig>(); }},
  };
}

// The folder's files after a failure: those before and the ones the row
// keeps by design.
std::set<std::string> after_failure(std::set<std::string> before, const Expect& e) {
  before.insert(e.kept.begin(), e.kept.end());
  return before;
}

// The length of a whole write of the row's file.
int64_t whole_length(const Row& row) {
  std::unique_ptr<Rig> rig = row.make();
  rig->write(nullptr);
  return static_cast<int64_t>(kit::file_bytes(rig->dir(), row.file).size());
}

TEST(PlayerFiles, AFailedWriteKeepsThePreviousFileAndIsSaid) {
  for (const Row& row : rows()) {
    for (const DiskFault& fault : kit::disk_faults(row.bytes != 0 ? row.bytes : whole_length(row))) {
      const std::string at = std::string(row.what) + ", " + fault.what();
      const Expect& e = fault.kind == DiskFault::Kind::full ? row.full : row.replace;
      std::unique_ptr<Rig> rig = row.make();
      if (!row.old.empty()) kit::put_file(rig->dir(), row.file, row.old);
      const std::set<std::string> before = kit::files_in(rig->dir());
      const Said said = rig->write(&fault);
      if (e.then == Then::unaffected) {
        EXPECT_FALSE(said.stopped) << at;
        EXPECT_EQ(said.text, "") << at;
        EXPECT_EQ(rig->whole(kit::file_bytes(rig->dir(), row.file)), "") << at;
        continue;
      }
      if (e.said.empty())
        EXPECT_TRUE(said.stopped) << at << ": " << said.text;
      else
        EXPECT_TRUE(said_as(e, fault, said))
            << at << ": " << said.stopped << " " << testing::PrintToString(said.text);
      if (row.old.empty())
        EXPECT_FALSE(kit::has_file(rig->dir(), row.file)) << at;
      else
        EXPECT_EQ(kit::file_bytes(rig->dir(), row.file), row.old) << at;
      EXPECT_EQ(kit::files_in(rig->dir()), after_failure(before, e)) << at;
    }
    // Then a good write replaces it, leaving nothing else new.
    std::unique_ptr<Rig> rig = row.make();
    if (!row.old.empty()) kit::put_file(rig->dir(), row.file, row.old);
    std::set<std::string> before = kit::files_in(rig->dir());
    const Said said = rig->write(nullptr);
    EXPECT_FALSE(said.stopped) << row.what << ": " << said.text;
    ASSERT_TRUE(kit::has_file(rig->dir(), row.file)) << row.what;
    EXPECT_EQ(rig->whole(kit::file_bytes(rig->dir(), row.file)), "") << row.what;
    before.insert(row.file);
    const std::set<std::string> now = kit::files_in(rig->dir());
    EXPECT_TRUE(std::includes(before.begin(), before.end(), now.begin(), now.end())) << row.what;
  }
}

// The "-S" copy whose source stops answering part-way (its first 512
// bytes read, the next read failing) is not taken for a source that ended:
// the flight stops saying so, the previous script byte for byte and no
// temporary left.
TEST(PlayerFiles, TheScriptCopyStopsOnAReadThatFailsPartWay) {
  // The reads of a run up to the copy: a run without the copy counts
  // them (it reads nothing after the copy's place).
  int64_t before_copy = 0;
  const kit::OnLeave reads_again([] { dos_test_serve_reads(-1); });
  {
    CopyRig probe;
    probe.before_copy = [] { dos_test_serve_reads(1'000'000); };
    probe.k->run();
    before_copy = 1'000'000 - dos_test_reads_left();
    dos_test_serve_reads(-1);
  }
  const Bytes old = {'O', 'L', 'D'};
  CopyRig rig;
  kit::put_file(rig.dir(), kit::KVK_SCRIPT, old);
  const std::set<std::string> before = kit::files_in(rig.dir());
  rig.before_copy = [&] { dos_test_serve_reads(before_copy + 1); };
  const Said said = rig.write(nullptr);
  EXPECT_TRUE(said.stopped);
  EXPECT_EQ(said.text, "kv_main: SCRIPT.DAT could not be replaced by MY.SCR (a read of the source failed); the old "
                       "file is kept");
  EXPECT_EQ(kit::file_bytes(rig.dir(), kit::KVK_SCRIPT), old);
  EXPECT_EQ(kit::files_in(rig.dir()), before);
}

std::string copy_stop(const std::string& source, const std::string& cause) {
  return "kv_main: SCRIPT.DAT could not be replaced by " + source + " (" + cause + "); the old file is kept";
}

// A source that is the copy's own temporary (SCRIPT.DA$ beside the
// script), however it is named, would be emptied as the temporary opens
// and then put over the script: the flight stops naming both, the old
// script and the source byte for byte, nothing new in the folder. An entry
// of a data volume under that name is no file of the folder: it is copied.
TEST(PlayerFiles, TheScriptCopyNeverEmptiesItsSource) {
  enum class Link { none, hard, symbolic };
  struct Case {
    const char* what;
    const char* on_disk;  // the source's host file in the game folder
    const char* option;
    bool volumes;         // a data volume is open: the layer's handles are slots
    Link link = Link::none;
    const char* link_name = "";  // a link of this name to on_disk
    const char* script = kit::KVK_SCRIPT;  // where the script lies
    std::optional<std::vector<std::string>> args{};  // kv_main's arguments, the install folder's "-n" among them
  };
  const Case cases[] = {
      {"the temporary's name", "SCRIPT.DA$", "-SSCRIPT.DA$", false},
      {"the temporary's name, volumes open", "SCRIPT.DA$", "-SSCRIPT.DA$", true},
      {"in lower case", "SCRIPT.DA$", "-xscript.da$", true},
      {"by the install folder's path", "SCRIPT.DA$", "-SC:\\KESTROM\\VRNH\\SCRIPT.DA$", false},
      {"from the folder's top", "SCRIPT.DA$", "-x..\\.\\Script.Da$", true},
      {"a host file in lower case", "script.da$", "-SSCRIPT.DA$", false},
      // Another name of the same file: the check compares the files, not
      // their names. (A hard link has no direction: its two names are one
      // file's alike.)
      {"SCRIPT.DA$ a hard link to the source", "MY.SCR", "-SMY.SCR", true, Link::hard, "SCRIPT.DA$"},
      {"SCRIPT.DA$ a symbolic link to the source", "MY.SCR", "-SMY.SCR", true, Link::symbolic, "SCRIPT.DA$"},
      {"the source a symbolic link to SCRIPT.DA$", "SCRIPT.DA$", "-SMY.SCR", true, Link::symbolic, "MY.SCR"},
      // The install folder a subfolder: the data prefix's road reaches the
      // source and the temporary there, not at the folder's top.
      {"under a \"-n\" subfolder's data prefix", "SUB/SCRIPT.DA$", "-SSCRIPT.DA$", true, Link::none, "",
       "SUB/SCRIPT.DAT", std::vector<std::string>{"-SSCRIPT.DA$", "-nC:\\KESTROM\\VRNH\\SUB"}},
  };
  kit::VolumeSpec other;
  other.files = {{"OTHER.DAT", "x"}};
  const Bytes old = {'O', 'L', 'D'};
  for (const Case& c : cases) {
    CopyRig rig(c.args);
    rig.option = c.option;
    if (c.volumes) rig.dir().write("S.KSV", kit::volume_build(other));
    kit::put_file(rig.dir(), c.script, old);
    kit::put_file(rig.dir(), c.on_disk, script_source());
    if (c.link != Link::none) {
      const std::filesystem::path link = rig.dir().path() / c.link_name;
      std::filesystem::remove(link);
      if (c.link == Link::hard)
        std::filesystem::create_hard_link(rig.dir().path() / c.on_disk, link);
      else
        std::filesystem::create_symlink(c.on_disk, link);
    }
    const std::set<std::string> before = kit::files_in(rig.dir());
    const Said said = rig.write(nullptr);
    EXPECT_TRUE(said.stopped) << c.what;
    EXPECT_EQ(said.text, copy_stop(c.option + 2, "the source is the copy's own temporary file")) << c.what;
    EXPECT_EQ(kit::file_bytes(rig.dir(), c.script), old) << c.what;
    EXPECT_EQ(kit::file_bytes(rig.dir(), c.on_disk), script_source()) << c.what;
    EXPECT_EQ(kit::files_in(rig.dir()), before) << c.what;
  }
  CopyRig rig;
  rig.option = "-SSCRIPT.DA$";
  kit::VolumeSpec v;
  v.files = {{"SCRIPT.DA$", kit::as_string(script_source())}};
  rig.dir().write("S.KSV", kit::volume_build(v));
  kit::put_file(rig.dir(), kit::KVK_SCRIPT, old);
  const std::set<std::string> before = kit::files_in(rig.dir());
  const Said said = rig.write(nullptr);
  EXPECT_FALSE(said.stopped) << said.text;
  EXPECT_EQ(kit::file_bytes(rig.dir(), kit::KVK_SCRIPT), script_source());
  EXPECT_EQ(kit::files_in(rig.dir()), before);
}

// A "-S" copy from an entry of a data volume: whole when every read is
// answered. When the read of the entry's last byte fails, that is no end
// of the entry: the flight stops saying so, the old script kept. The entry
// is read through the volume's stream in buffers of 512 bytes from its
// header (17 bytes), so an entry of 496 + 5 x 512 bytes has its last byte
// in a read of its own, the last read of the run before the flight.
TEST(PlayerFiles, TheScriptCopyFromAVolumeTellsAFailedReadFromTheEnd) {
  Bytes entry(496 + 5 * 512);
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<uint8_t>(i * 13 + 5);
  kit::VolumeSpec v;
  v.files = {{"OTHER.DAT", "x"}, {"VOL.SCR", kit::as_string(entry)}};
  const Bytes old = {'O', 'L', 'D'};
  int64_t reads = 0;  // the reads and seeks of a whole copy's run up to the flight
  for (const bool fail_last : {false, true}) {
    CopyRig rig;
    rig.option = "-SVOL.SCR";
    rig.dir().write("S.KSV", kit::volume_build(v));
    kit::put_file(rig.dir(), kit::KVK_SCRIPT, old);
    const std::set<std::string> before = kit::files_in(rig.dir());
    const kit::OnLeave reads_again([] { dos_test_serve_reads(-1); });
    rig.before_copy = [&] { dos_test_serve_reads(fail_last ? reads - 1 : 1'000'000); };
    rig.after_copy = [&] {
      if (!fail_last) reads = 1'000'000 - dos_test_reads_left();
    };
    const Said said = rig.write(nullptr);
    if (!fail_last) {
      EXPECT_FALSE(said.stopped) << said.text;
      EXPECT_EQ(kit::file_bytes(rig.dir(), kit::KVK_SCRIPT), entry);
    } else {
      EXPECT_TRUE(said.stopped);
      EXPECT_EQ(said.text, copy_stop("VOL.SCR", "a read of the source failed"));
      EXPECT_EQ(kit::file_bytes(rig.dir(), kit::KVK_SCRIPT), old);
    }
    EXPECT_EQ(kit::files_in(rig.dir()), before);
  }
}

// Where the safe replace's temporary cannot be made beside its file: a
// folder of the temporary's name in the way, or a game folder whose
// entries cannot change (no file made, removed or renamed; the files there
// can still be written).
enum class Blocked { folder, entries };

// The temporary of a file (its path relative to the game folder), and
// where the file layer's last road, the folder named after the extension,
// would find that name (DA$\SCRIPT.DA$ for SCRIPT.DA$).
std::string temp_of(std::string file) {
  file.back() = file.back() == '$' ? '#' : '$';
  return file;
}
std::string extension_folder_path(const std::string& file) { return file.substr(file.find('.') + 1) + "/" + file; }

// Each writer through the safe replace, with a volume open as in the game,
// its temporary blocked both ways and another file where the file layer's
// extension folder would put the temporary: the temporary goes only beside
// the file (for the layer's writers by the two loose-file roads that the
// copy's check looks at; the others open it by its whole path), so the
// writer stops (or says so and goes on) as for a file that does not open,
// and every file of the game folder, the old one and the bystander, stays
// byte for byte, nothing new anywhere.
TEST(PlayerFiles, TheTemporaryIsMadeOnlyBesideItsFile) {
  const Bytes bystander = {'B', 'Y', 0x00, 0xFE};
  for (const Row& row : rows()) {
    if (!row.unopened.has_value()) continue;
    for (const Blocked b : {Blocked::folder, Blocked::entries}) {
      const std::string at = std::string(row.what) + (b == Blocked::folder ? ", a folder in the way" : ", entries fixed");
      const std::string file = row.unopened->file.empty() ? row.file : row.unopened->file;
      std::unique_ptr<Rig> rig = row.make();
      rig->open_volumes();
      const std::filesystem::path dir = rig->dir().path();
      if (!row.old.empty()) kit::put_file(rig->dir(), file, row.old);
      kit::put_file(rig->dir(), extension_folder_path(temp_of(file)), bystander);
      if (b == Blocked::folder) std::filesystem::create_directories(dir / temp_of(file));
      const kit::TempCwd cwd;
      const auto before = kit::folder_tree_files(dir);
      Said said;
      {
        kit::RefuseWrites fixed;
        if (b == Blocked::entries) fixed.entries(dir);
        said = rig->write(nullptr);
      }
      EXPECT_EQ(said.stopped, row.unopened->said.stopped) << at;
      EXPECT_EQ(said.text, row.unopened->said.text) << at;
      EXPECT_EQ(kit::folder_tree_files(dir), before) << at;
      EXPECT_EQ(std::filesystem::is_directory(dir / temp_of(file)), b == Blocked::folder) << at;
      EXPECT_TRUE(std::filesystem::is_empty(cwd.dir().path())) << at;
    }
  }
}

// A "-S" source that the file layer finds in the extension folder
// (DA$\SCRIPT.DA$, the loose SCRIPT.DA$ blocked or not there) is no
// temporary of the copy: with the temporary blocked both ways the copy
// stops as for a script that does not open (line 276), the source and the
// script byte for byte, nothing new anywhere.
TEST(PlayerFiles, TheScriptCopyNeverWritesItsSourceInTheExtensionFolder) {
  const Bytes old = {'O', 'L', 'D'};
  for (const Blocked b : {Blocked::folder, Blocked::entries}) {
    const char* at = b == Blocked::folder ? "a folder in the way" : "entries fixed";
    CopyRig rig;
    rig.option = "-SSCRIPT.DA$";
    rig.open_volumes();
    const std::filesystem::path dir = rig.dir().path();
    kit::put_file(rig.dir(), kit::KVK_SCRIPT, old);
    kit::put_file(rig.dir(), "DA$/SCRIPT.DA$", script_source());
    if (b == Blocked::folder) std::filesystem::create_directory(dir / "SCRIPT.DA$");
    const kit::TempCwd cwd;
    const auto before = kit::folder_tree_files(dir);
    Said said;
    {
      kit::RefuseWrites fixed;
      if (b == Blocked::entries) fixed.entries(dir);
      said = rig.write(nullptr);
    }
    EXPECT_TRUE(said.stopped) << at;
    EXPECT_EQ(said.text, "kv_main: assertion at line 276:  (the module name is not ported)") << at;
    EXPECT_EQ(kit::file_bytes(rig.dir(), "DA$/SCRIPT.DA$"), script_source()) << at;
    EXPECT_EQ(kit::folder_tree_files(dir), before) << at;
    EXPECT_TRUE(std::filesystem::is_empty(cwd.dir().path())) << at;
  }
}

}  // namespace

}  // namespace test_dos_player_files
