// The synthetic release for whole-game runs: its program table, its pump
// hook (scripted keys and one timer tick a pump) and its recording runner.
#include "kit/kit_release_game.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/host/host_test.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/intro_main.h"
#include "dos/lm_main.h"
#include "dos/mains.h"
#include "dos/mouse.h"
#include "dos/main_devices.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "enhanced/enhanced.h"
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

// The mouse library's handler at the kit layout's address of it, so that
// the driver's reports reach the running program.
void rlg_mouse_handler_register(int id) {
  codeptr_register(id, prog_layout->fn_far[F_mouse_event_handler], codeptr_thunk<mouse_event_handler>);
}

// The intro as the mains set builds it, with the keyboard tables planted
// for its skip check.
int rlg_intro_main(int argc, uint16_t argv) {
  rlg_mouse_handler_register(PROG_INTRO);
  mains_library_start();
  plant_intro_texts();
  plant_key_tables();
  // The screen size the real graphics start leaves in its driver block
  // (the fake start leaves none); the mouse library's ranges come from it.
  ds_wr16(layout_var(G_drv_scr_w), 320);
  ds_wr16(layout_var(G_drv_scr_h), 200);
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
  rlg_mouse_handler_register(PROG_LM);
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

// The platform key of a sample's set-1 code (E0 keys with bit 8).
int rlg_sample_usage(uint16_t code) {
  if (code >= 0x02 && code <= 0x0B) return code + 28;  // 1-9, 0
  static const std::pair<uint16_t, int> named[] = {{0x0E, 42},  {0x0F, 43},  {0x1D, 224}, {0x2A, 225},
                                                   {0x36, 229}, {0x0C, 45},  {0x14D, 79}, {0x14B, 80},
                                                   {0x150, 81}, {0x148, 82}};
  for (const auto& [c, u] : named)
    if (c == code) return u;
  if (code > 0xFF) throw std::invalid_argument("release game: no platform key for scan code " + std::to_string(code));
  return rlg_usage_of(static_cast<uint8_t>(code));
}

}  // namespace

std::pair<int, int> mouse_logical_of(int x, int y) {
  if (x < 0 || x > 319 || y < 0 || y > 199)
    throw std::invalid_argument("release game: mouse position " + std::to_string(x) + "," + std::to_string(y) +
                                " is off the 320 x 200 screen");
  int frame_w = 0, frame_h = 0;
  host_test_frame(&frame_w, &frame_h);
  // The 4:3 picture is 320 per 200 rows wide and centred in the frame; the
  // presentation shows the frame's rows 6/5 as tall.
  const int pic_w = frame_h / 200 * 320, side = (frame_w - pic_w) / 2, present_h = frame_h * 6 / 5;
  if (frame_h % 200 != 0 || pic_w <= 0 || side < 0)
    throw std::logic_error("release game: no game picture in a frame of " + std::to_string(frame_w) + " x " +
                           std::to_string(frame_h));
  // The host truncates logical * 320 / pic_w (and * 200 / present_h): the
  // first whole logical pixel at or past the game pixel's left (top) edge
  // is inside it, as each game pixel spans at least one logical pixel.
  auto first_at = [](int g, int span, int game) { return (g * span + game - 1) / game; };
  return {side + first_at(x, pic_w, 320), first_at(y, present_h, 200)};
}

std::string to_string(const ReleaseStep& s) {
  return "program " + std::to_string(s.id) + " exit " + std::to_string(s.code) + " gate " + std::to_string(s.gate);
}

game_options ReleaseGame::classic_start() {
  game_options o;
  o.classic = true;
  return o;
}

ReleaseGame::ReleaseGame(const KvMainSpec& flight, const game_options& start) : start_(start), saved_(progs) {
  if (g_rlg_game) throw std::logic_error("release game: one at a time");
  // The enhanced view from its defaults (a test before may have left it
  // set), then the machine as the game's start-up sets it up.
  enh_reset();
  game_start_machine(start_);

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
  enh_reset();  // a later test starts with the enhanced view off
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

std::string ReleaseGame::control_record(bool mouse) {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  r[CTRL_MUSIC] = 1;
  r[CTRL_MOUSE] = mouse ? 1 : 0;
  return r;
}

void ReleaseGame::plant_intro(bool mouse, int frames, int16_t delay) {
  dir().write(MAINS_CTRL_FILE, control_record(mouse));
  for (int i = 0; i < 5; ++i)
    devs_->scripts[intro_script_file(i, -1)] =
        std::vector<MainsDevices::Frame>(static_cast<size_t>(frames), MainsDevices::Frame{delay, 1});
}

void ReleaseGame::plant_intro_skipped() {
  plant_intro(true);
  key_at(4, kit::SC_ESC, true);
  key_at(20, kit::SC_ESC, false);
}

void ReleaseGame::mouse_at(unsigned pump, int x, int y) {
  if (x < 0 || x > 319 || y < 0 || y > 199)  // refused before the run
    throw std::invalid_argument("release game: mouse position " + std::to_string(x) + "," + std::to_string(y) +
                                " is off the 320 x 200 screen");
  mouse_.push_back({pump, true, x, y});
}

void ReleaseGame::button_at(unsigned pump, int button, bool down) {
  if (button != 1 && button != 3) throw std::invalid_argument("release game: mouse button " + std::to_string(button));
  mouse_.push_back({pump, false, button, down ? 1 : 0});
}

void ReleaseGame::click_at(unsigned pump, int x, int y, int button, unsigned held) {
  mouse_at(pump, x, y);
  button_at(pump + 1, button, true);
  button_at(pump + 1 + held, button, false);
}

void ReleaseGame::sample_add(const ShellSample& s) {
  for (const auto& k : s.keys) rlg_sample_usage(k.first);  // refused before it is due
  if (s.mouse && (s.mouse->first < 0 || s.mouse->first > 319 || s.mouse->second < 0 || s.mouse->second > 199))
    throw std::invalid_argument("release game: sample pointer off the 320 x 200 screen");
  if (!s.pad_buttons.empty() || !s.pad_axes.empty())
    throw std::invalid_argument("release game: no gamepad in the release's host");
  samples_.push_back(s);
}

void ReleaseGame::samples_add(const std::vector<ShellSample>& s) {
  for (const ShellSample& x : s) sample_add(x);
}

// A frame presented since the last look goes into the hash: the host
// presents at most one a pump, after the pump's hook, so each pump's hook
// sees the frame of the pump before it.
void ReleaseGame::frame_hash_add() {
  const uint64_t presented = host_test_presented();
  if (presented == presented_seen_) return;
  presented_seen_ = presented;
  int w = 0, h = 0;
  const uint32_t* px = host_test_frame(&w, &h);
  if (px == nullptr) return;
  ++frames_;
  // A word at a time: the enhanced view's frames hold a million pixels.
  constexpr uint64_t prime = 1099511628211ull;
  uint64_t x = frames_hash_;
  x = (x ^ static_cast<uint32_t>(w)) * prime;
  x = (x ^ static_cast<uint32_t>(h)) * prime;
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) x = (x ^ px[i]) * prime;
  frames_hash_ = x;
  if (at_frame) at_frame(px, w, h);
}

void ReleaseGame::on_pump() {
  if (++pumps_ > pump_limit_)
    throw std::runtime_error("release game: the chain ran past " + std::to_string(pump_limit_) + " pumps");
  frame_hash_add();
  if (at_pump) at_pump(pumps_);
  for (const Key& k : keys_)
    if (k.pump == pumps_) host_test_push_key(rlg_usage_of(k.scan), k.down, false, 0);
  // Positions are mapped at the pump that sends them, on the frame the
  // programs have set by then.
  for (const Mouse& m : mouse_) {
    if (m.pump != pumps_) continue;
    if (m.motion) {
      const auto [lx, ly] = mouse_logical_of(m.a, m.b);
      host_test_push_mouse_motion(lx, ly);
    } else {
      host_test_push_mouse_button(m.a, m.b != 0);
    }
  }
  if (samples_left() == 0 && next_step_ < steps_script_.size()) {
    const Step& st = steps_script_[next_step_];
    if (prog_current_id() == st.in && st.ready()) {
      ++next_step_;
      samples_add(st.samples());
    }
  }
  unsigned ticks = 1;
  if (next_sample_ < samples_.size()) {
    const ShellSample s = samples_[next_sample_++];
    for (const auto& [code, down] : s.keys) host_test_push_key(rlg_sample_usage(code), down, false, 0);
    if (s.mouse) {
      const auto [lx, ly] = mouse_logical_of(s.mouse->first, s.mouse->second);
      host_test_push_mouse_motion(lx, ly);
    }
    if (s.buttons && *s.buttons != sample_buttons_) {
      const int changed = *s.buttons ^ sample_buttons_;
      if (changed & 1) host_test_push_mouse_button(1, (*s.buttons & 1) != 0);
      if (changed & 2) host_test_push_mouse_button(3, (*s.buttons & 2) != 0);
      sample_buttons_ = *s.buttons;
    }
    ticks = s.ticks;
  }
  FakeClock::set(host_test_tick_due_ns(host_test_ticks_run() + ticks));
}

int ReleaseGame::run() { return run(start_); }

int ReleaseGame::run(const game_options& options) {
  steps_.clear();
  const int status = chain_run(options, rlg_runner);
  frame_hash_add();  // the frame the last pump presented
  return status;
}

}  // namespace kit
