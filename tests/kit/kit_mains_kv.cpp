/*
 * Builds a synthetic flight program, runs the real kv_main in it and reports what it called,
 * printed and returned. KvMain prepares the layout, the program table, the folder, the EMS board
 * and the gate word, then installs KvFakes; its run() starts the program, whose main is
 * kit_kv_main, which plants streams and texts before entering kv_main. The fakes are plain
 * functions without a context argument, so they reach their setup and the current run through
 * g_cur. Whatever KvFakes replaces is saved in it and put back by its destructor.
 */
#include "kit/kit_mains_kv.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "core/codeptr.h"
#include "core/ems.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/file_load.h"
#include "dos/kv_flight_hooks.h"
#include "dos/kv_main.h"
#include "dos/mains.h"
#include "dos/near_heap.h"
#include "dos/platform.h"
#include "dos/rtl_stdio.h"
#include "flight/prefs_dialog.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "kit/kit_enh.h"
#include "kit/kit_prog.h"
#include "kit/kit_stdio.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"

namespace kit {

namespace {

// A kit place for the mission-script name, above the library's arrays and
// below the variables.
constexpr uint16_t SCRIPT_NAME_AT = 0x7B00;

struct Current {
  KvMainSpec setup;
  KvMainRun* run = nullptr;
};
// Points into the Impl of the innermost living KvFakes, null when there is none. The fakes that
// read the setup dereference it unchecked, so they may run only while a KvFakes lives.
Current* g_cur = nullptr;

// Calls made while no run is being recorded are dropped, so the hooks can stay installed between
// runs.
void rec_kv(const std::string& s) {
  if (g_cur && g_cur->run) g_cur->run->calls.push_back(s);
}

// The flight's set-up loads the two files (as the real one does) and
// decides whether they are written at the exit.
void fake_sim_init() {
  rec_kv("sim_init");
  if (g_cur->setup.before_prefs) g_cur->setup.before_prefs();
  prefs_load();
  if (g_cur->setup.after_prefs) g_cur->setup.after_prefs();
  // Written after prefs_load and both callbacks, so that the setup's value stands whatever they
  // left in this word.
  ds_wr16(KV_SAVE_AT_EXIT, g_cur->setup.save_at_exit);
}
void fake_sim_shutdown() { rec_kv("sim_shutdown"); }
void fake_vcr_session(int16_t mode) {
  rec_kv("vcr_session " + std::to_string(mode));
  if (g_cur->setup.during_flight) g_cur->setup.during_flight();
}
void fake_controls_apply() {
  rec_kv("controls_apply");
  // rec_kv makes its own check for a missing run, but the loop below writes through the pointer
  // directly.
  if (!g_cur->run) return;
  for (const control_option_word& w : KV_CONTROL_OPTIONS) g_cur->run->options.push_back(lin_rd16(w.linear));
}
void fake_simprefs_save() { rec_kv("simprefs_save"); }
void fake_read_front() { rec_kv("read_front"); }
void fake_write_back() { rec_kv("write_back"); }
void fake_copy_screen() { rec_kv("copy_screen"); }
void fake_gfx_flip(uint16_t wait) { rec_kv("gfx_flip " + std::to_string(wait)); }
int fake_restore_text() {
  rec_kv("gfx_restore_text");
  return 0;
}

// The main routine of the synthetic program's row. The library's streams and the texts come first
// and the setup's `before` callback after them, so the callback can overwrite anything planted
// here.
int kit_kv_main(int argc, uint16_t argv) {
  kv_stdio_start();
  plant_kv_main_texts();
  // Eight characters are copied without a terminating NUL. With ems false the signature is left as
  // it stands.
  if (g_cur->setup.ems)
    for (uint16_t i = 0; i < 8; ++i)
      ds_wr8(static_cast<uint16_t>(layout_var(G_ems_signature) + i), static_cast<uint8_t>(EMS_DEVICE_NAME[i]));
  if (g_cur->setup.before) g_cur->setup.before();
  if (g_cur->setup.args) {
    const std::vector<std::string>& args = *g_cur->setup.args;
    // Entry 0, the program path, is kept from the runner's vector; the runner's other arguments
    // are replaced by the setup's.
    std::vector<uint16_t> offs{ds_rd16(argv)};
    for (const std::string& a : args) {
      const uint16_t at = stk_alloc(static_cast<uint32_t>(a.size() + 1));
      put_kv_text(at, a);
      offs.push_back(at);
    }
    // One word per argument and a closing null word: with two setup arguments offs holds 3
    // entries, the vector takes 8 bytes, the null lies at vec + 6 and argc is 3.
    const uint16_t vec = stk_alloc(static_cast<uint32_t>(2 * (offs.size() + 1)));
    for (size_t i = 0; i < offs.size(); ++i) ds_wr16(static_cast<uint16_t>(vec + 2 * i), offs[i]);
    ds_wr16(static_cast<uint16_t>(vec + 2 * offs.size()), 0);
    return kv_main(static_cast<int>(offs.size()), vec);
  }
  return kv_main(argc, argv);
}

}  // namespace

// The loop runs one step past the last character to write the NUL, so "ab" takes 3 bytes; the
// place must have room for that.
void put_kv_text(uint16_t off, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    ds_wr8(static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// The file-relative address is first turned into the running program's far address and then into a
// linear one, so the text lands in the loaded copy.
void put_kv_far_text(uint32_t file_addr, const std::string& s) {
  const uint32_t lin = far_lin(codeptr_far(file_addr));
  for (size_t k = 0; k <= s.size(); ++k)
    lin_wr8(static_cast<uint32_t>(lin + k), k < s.size() ? static_cast<uint8_t>(s[k]) : 0);
}

void plant_kv_main_texts() {
  put_kv_text(KV_EMS_TEXT, KVK_EMS_TEXT);
  put_kv_text(KV_BACKSLASH_TEXT, "\\");
  put_kv_text(KV_DEBUG_WORD, KVK_DEBUG_WORD);
  put_kv_text(KV_MEM_FORMAT, KVK_MEM_FORMAT);
  put_kv_text(KV_VOL_EXCLUDE_TEXT, KVK_VOL_EXCLUDE);
  put_kv_text(KV_SIM_IN_NAME, KVK_SIM_IN);
  put_kv_text(KV_SCRIPT_MISSING_FORMAT, KVK_SCRIPT_MISSING);
  put_kv_text(KV_SCRIPT_WRITE_MODE, "wb");
  put_kv_text(KV_MEM_LOW_TEXT, KVK_MEM_LOW);
  put_kv_text(KV_READ_MODE, "rb");
  put_kv_text(KV_PREFS_NAME, KVK_PREFS);
  put_kv_text(KV_CONTROL_NAME, KVK_CONTROL);
  put_kv_text(KV_PREFS_WRITE_MODE, "wb");
  put_kv_text(KV_CONTROL_WRITE_MODE, "wb");
  put_kv_text(SCRIPT_NAME_AT, KVK_SCRIPT);
  // This variable holds a near pointer, not the text itself, so the name is planted at a kit place
  // and its offset is stored here.
  ds_wr16(KV_SCRIPT_NAME, SCRIPT_NAME_AT);
  const Bytes defaults = kvk_control_defaults();
  for (uint16_t i = 0; i < CONTROL_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_CONTROL_DEFAULTS + i), defaults[i]);
}

// Clears the flag word of every handle before the standard streams are planted, so nothing from an
// earlier use of the table remains; rtl_setupio runs last because it works on the planted table.
void kv_stdio_start() {
  ds_wr16(layout_var(G_Unfile), STREAM_TABLE_ROOM);
  for (uint16_t h = 0; h < STREAM_TABLE_ROOM; ++h) ds_wr16(static_cast<uint16_t>(layout_var(G_Uopenfd) + 2 * h), 0);
  plant_std_streams();
  rtl_setupio();
}

Bytes kvk_control_defaults() {
  Bytes b(CONTROL_BYTES);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x40 + i);
  return b;
}

// Starts from the synthetic flight program's plan and adds the release's entries: a known variable
// marked absent goes to the absent list, another known one gets its release offset, and unknown
// ones keep the synthetic plan. The caller's places are appended last.
std::unique_ptr<layout_table> kv_mains_layout(const std::vector<std::pair<int, uint16_t>>& var_at) {
  LayoutSpec plan = synth_flight_spec(PROG_KV).layout;
  for (int i = 0; i < LAYOUT_VAR_COUNT; ++i) {
    if (!layout_kv.var_known[i]) continue;
    if (layout_kv.var_off[i] == LAYOUT_VAR_ABSENT)
      plan.absent_vars.push_back(i);
    else
      plan.var_at.push_back({i, layout_kv.var_off[i]});
  }
  plan.var_at.insert(plan.var_at.end(), var_at.begin(), var_at.end());
  return make_layout(plan);
}

program_desc kv_mains_row(const layout_table* layout) {
  program_desc r = rtl_runner_row(PROG_KV, layout, kit_kv_main);
  // The same data segment bytes, moved up above the far data: its
  // paragraph in the image is the far data's end in the file, so that at
  // run time both lie SEG_LOAD above and never overlap.
  const uint32_t ds_bytes = r.image_size - uint32_t{r.dgroup_para} * 16;
  // The data segment's size had to be taken from the old paragraph before this line replaces it.
  // With an old paragraph of 1000h and an image of 20000h bytes, ds_bytes is 10000h and the new
  // image size is 3D800h + 10000h = 4D800h.
  r.dgroup_para = KVK_FAR_DATA_END;
  r.image_size = uint32_t{r.dgroup_para} * 16 + ds_bytes;
  return r;
}

// The three words are patched into the file's image before it is written, at the offsets the row
// gives for stack and heap length and at the kit's place for the heap break.
void kv_mains_file_write(const TempDir& dir, const program_desc& row) {
  MzProgram file = prog_file_spec(row);
  prog_file_put16(file, row, row.stklen_off, 0x800);
  prog_file_put16(file, row, row.heaplen_off, 0);
  prog_file_put16(file, row, HEAP_BRK_OFF, SYNTH_HEAP_AT);
  prog_file_write(dir, file, row);
}

struct KvFakes::Impl {
  Current cur;
  Current* outer = nullptr;
  kv_flight_hooks saved_hooks{};
  int (*saved_restore_text)() = nullptr;
};

// The current state lives in the heap-allocated Impl, so g_cur stays valid for this object's whole
// life. The table starts with a fake in each slot, and the setup's flags then swap in real
// routines.
KvFakes::KvFakes(const KvMainSpec& setup) : impl_(std::make_unique<Impl>()) {
  impl_->cur.setup = setup;
  impl_->outer = g_cur;
  g_cur = &impl_->cur;
  kv_flight_hooks fakes;
  fakes.sim_init = fake_sim_init;
  fakes.sim_shutdown = fake_sim_shutdown;
  fakes.vcr_session = fake_vcr_session;
  fakes.controls_apply = fake_controls_apply;
  fakes.simprefs_save = fake_simprefs_save;
  fakes.read_front = fake_read_front;
  fakes.write_back = fake_write_back;
  fakes.copy_screen = fake_copy_screen;
  fakes.gfx_flip = fake_gfx_flip;
  // These four are read from the installed table, so this has to come before kv_flight_set
  // replaces it. controls_apply stays a fake here.
  if (setup.real_flight) {
    fakes.sim_init = kv_flight.sim_init;
    fakes.sim_shutdown = kv_flight.sim_shutdown;
    fakes.vcr_session = kv_flight.vcr_session;
    fakes.simprefs_save = kv_flight.simprefs_save;
  }
  // real_devices has no effect unless real_flight is set too.
  const bool real_devices = setup.real_flight && setup.real_devices;
  // The product's own routines, as its start-up installs them (a set of
  // fakes around this one may hold the hooks now).
  if (real_devices) {
    fakes.controls_apply = controls_apply;
    fakes.read_front = read_front;
    fakes.write_back = write_back;
    fakes.copy_screen = copy_screen;
    fakes.gfx_flip = gfx_flip;
  }
  impl_->saved_hooks = kv_flight_set(fakes);
  impl_->saved_restore_text = platform_devs.gfx_restore_text;
  platform_devs.gfx_restore_text = real_devices ? gfx_restore_text : fake_restore_text;
}

// Each object restores what it found, so nested ones must be destroyed in the reverse order of
// their creation.
KvFakes::~KvFakes() {
  kv_flight_set(impl_->saved_hooks);
  platform_devs.gfx_restore_text = impl_->saved_restore_text;
  g_cur = impl_->outer;
}

// The run is not owned: it must outlive the recording, which a null pointer ends.
void KvFakes::record(KvMainRun* run) { impl_->cur.run = run; }

// Members are destroyed from the last to the first, so the hooks are restored and the folder goes
// before the rows and the layout they were built from.
struct KvMain::Impl {
  std::unique_ptr<layout_table> layout;
  program_desc rows[PROG_COUNT];
  std::unique_ptr<RunnerFolder> folder;
  std::unique_ptr<KvFakes> fakes;
};

KvMain::KvMain(const KvMainSpec& setup) : impl_(new Impl) {
  Impl& m = *impl_;
  m.layout = kv_mains_layout(setup.var_at);
  std::copy(progs_release, progs_release + PROG_COUNT, m.rows);
  // Program ids count from 1 and the table from 0. The other rows stay the release's.
  program_desc& row = m.rows[PROG_KV - 1];
  row = kv_mains_row(m.layout.get());
  m.folder = std::make_unique<RunnerFolder>(m.rows);
  kv_mains_file_write(m.folder->dir(), row);

  ems_init();
  uint16_t free_pages = 0, total = 0;
  ems_get_page_counts(&free_pages, &total);
  if (free_pages < setup.ems_free_pages) throw std::logic_error("the EMS board has fewer pages than asked for");
  uint16_t handle = 0;
  // Takes the surplus so that exactly the requested number stays free: with 64 free pages and 40
  // asked for, 24 are allocated. The handle is not kept, so the pages remain taken during the run.
  if (free_pages > setup.ems_free_pages)
    ems_alloc(static_cast<uint16_t>(free_pages - setup.ems_free_pages), &handle);
  lin_wr16(MM_GATE, setup.gate);
  if (setup.sim_in) put_file(KVK_SIM_IN, *setup.sim_in);
  m.fakes = std::make_unique<KvFakes>(setup);
}

// The program is left first, while its layout, folder and fakes still exist.
KvMain::~KvMain() {
  prog_leave();
  delete impl_;
}

const TempDir& KvMain::dir() const { return impl_->folder->dir(); }

void KvMain::put_file(const std::string& name, const Bytes& bytes) const {
  dir().write(name, std::string(bytes.begin(), bytes.end()));
}

std::optional<Bytes> KvMain::file(const std::string& name) const {
  // DOS names: the host folder may hold the name in another case.
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::filesystem::path found;
  for (const auto& e : std::filesystem::directory_iterator(dir().path()))
    if (upper(e.path().filename().string()) == upper(name)) found = e.path();
  // A missing file gives nullopt, whereas an existing empty one gives an empty vector, so a test
  // can tell them apart.
  if (found.empty()) return std::nullopt;
  std::ifstream in(found, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fakes record into the local result, which is why recording is switched off before it is
// returned. On a Fatal the code keeps its initial -1, the message is stored and prog_leave ends
// the program that did not return by itself; the console text is collected either way.
KvMainRun KvMain::run(const std::string& tail) {
  KvMainRun r;
  impl_->fakes->record(&r);
  StderrCapture console;
  try {
    r.code = prog_run(PROG_KV, tail.c_str());
  } catch (const Fatal& e) {
    r.fatal = e.what();
    prog_leave();
  }
  r.console = console.text();
  impl_->fakes->record(nullptr);
  return r;
}

}  // namespace kit
