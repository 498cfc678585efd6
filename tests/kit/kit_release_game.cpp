// The synthetic release for whole-game runs: its program table, its pump
// hook (scripted keys and one timer tick a pump) and its recording runner.
#include "kit/kit_release_game.h"

#include <stdexcept>

#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/intro_main.h"
#include "dos/lm_main.h"
#include "dos/mains.h"
#include "dos/main_devices.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "kit/kit_dev.h"
#include "kit/kit_layout.h"
#include "kit/kit_lm.h"
#include "kit/kit_prog.h"

namespace kit {

namespace {

ReleaseGame* g_rlg_game = nullptr;
// The timer rate the sound start installs.
constexpr uint16_t RLG_SND_TIMER_RATE = 13;

void rlg_pump_hook() {
  if (g_rlg_game) g_rlg_game->on_pump();
}

int rlg_runner(int id, const char* tail) {
  const int code = prog_run(id, tail);
  if (g_rlg_game) g_rlg_game->record_step({id, code, lin_rd16(MM_GATE)});
  return code;
}

// The intro as the mains set builds it, with the keyboard tables planted
// for its skip check.
int rlg_intro_main(int argc, uint16_t argv) {
  mains_library_start();
  plant_intro_texts();
  plant_key_tables();
  if (g_rlg_game && g_rlg_game->on_intro_start) g_rlg_game->on_intro_start();
  return intro_main(argc, argv);
}

// The sound start of the mains' devices as the kit fakes it, then the
// timer the real sound start installs when none runs (the programs' tick
// counters and the intro's frame delays run on it).
int16_t (*g_rlg_snd_init_fake)(int16_t, uint16_t) = nullptr;
int16_t rlg_snd_init(int16_t driver, uint16_t file) {
  const int16_t r = g_rlg_snd_init_fake(driver, file);
  if (r != 0 && driver != -1 && ds_rd8(layout_var(G_timer_installed)) == 0) timer_install(RLG_SND_TIMER_RATE);
  return r;
}

// The shell as the mains set builds it, with the test's start-up work
// before its main routine.
int rlg_shell_main(int argc, uint16_t argv) {
  mains_library_start();
  plant_shell_texts();
  if (g_rlg_game && g_rlg_game->on_shell_start) g_rlg_game->on_shell_start();
  return lm_main(argc, argv);
}

// The platform key (USB usage) of the set-1 codes scripts use.
int rlg_usage_of(uint8_t scan) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i)
    if (letters[i] == scan) return 4 + i;
  switch (scan) {
    case 0x01: return 41;  // Esc
    case 0x1C: return 40;  // Enter
    case 0x39: return 44;  // Space
    case 0x38: return 226;  // left Alt
    default: break;
  }
  throw std::invalid_argument("release game: no platform key for scan code " + std::to_string(scan));
}

}  // namespace

std::string to_string(const ReleaseStep& s) {
  return "program " + std::to_string(s.id) + " exit " + std::to_string(s.code) + " gate " + std::to_string(s.gate);
}

ReleaseGame::ReleaseGame(const KvMainSpec& flight) : saved_(progs) {
  if (g_rlg_game) throw std::logic_error("release game: one at a time");
  mem_init_machine();
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);  // as the game's start-up
  platform_init();

  for (int id : {PROG_INTRO, PROG_LM}) {
    layouts_[id - 1] = make_layout(mains_layout(id));
    rows_[id - 1] = dev_program_row(id, id == PROG_INTRO ? rlg_intro_main : rlg_shell_main, layouts_[id - 1].get(),
                                    MAINS_SIGNATURE_AT);
    if (id == PROG_LM) {
      // The same data segment bytes, moved up above the shell's far data.
      program_desc& r = rows_[id - 1];
      const uint32_t ds_bytes = r.image_size - uint32_t{r.dgroup_para} * 16;
      r.dgroup_para = LM_DGROUP_PARA;
      r.image_size = uint32_t{r.dgroup_para} * 16 + ds_bytes;
    }
    prog_file_write(dir(), prog_file_spec(rows_[id - 1]), rows_[id - 1]);
  }
  layouts_[PROG_KV - 1] = kv_mains_layout();
  rows_[PROG_KV - 1] = kv_mains_row(layouts_[PROG_KV - 1].get());
  kv_mains_file_write(dir(), rows_[PROG_KV - 1]);
  progs = rows_;

  KvMainSpec f = flight;
  f.sim_in.reset();  // the shell writes it
  kv_fakes_ = std::make_unique<KvFakes>(f);
  kv_fakes_->record(&flight_run_);
  devs_ = std::make_unique<MainsDevices>();
  g_rlg_snd_init_fake = main_devs.snd_init;
  main_devs.snd_init = rlg_snd_init;
  shell_ = std::make_unique<ShellFakes>();
  g_rlg_game = this;
  host_test_set_pump_hook(rlg_pump_hook);
}

ReleaseGame::~ReleaseGame() {
  host_test_set_pump_hook(nullptr);
  g_rlg_game = nullptr;
  prog_leave();
  shell_.reset();
  devs_.reset();
  kv_fakes_.reset();
  progs = saved_;
}

void ReleaseGame::key_at(unsigned pump, uint8_t scan, bool down) {
  rlg_usage_of(scan);  // refuses a key the host cannot send, before the run
  keys_.push_back({pump, scan, down});
}

void ReleaseGame::on_pump() {
  if (++pumps_ > pump_limit_)
    throw std::runtime_error("release game: the chain ran past " + std::to_string(pump_limit_) + " pumps");
  if (at_pump) at_pump(pumps_);
  for (const Key& k : keys_)
    if (k.pump == pumps_) host_test_push_key(rlg_usage_of(k.scan), k.down, false, 0);
  FakeClock::set(host_test_tick_due_ns(host_test_ticks_run() + 1));
}

int ReleaseGame::run() { return run(game_options{}); }

int ReleaseGame::run(const game_options& options) {
  steps_.clear();
  return chain_run(options, rlg_runner);
}

}  // namespace kit
