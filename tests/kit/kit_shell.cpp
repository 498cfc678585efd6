// The shell rig of kit_shell.h.
#include "kit/kit_shell.h"

#include <cstdio>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_stdlib.h"
#include "shell/stand_ins.h"
#include "sound/snd_control.h"

namespace kit {

namespace {

// The shell's cells the logging callbacks read (the hotspot state), and
// the switches the rig sets: independent of the product's constants.
constexpr uint16_t SRIG_EVENT = 0x5FDC, SRIG_INDEX = 0x5FDE;
constexpr uint16_t SRIG_RECT_H = 0x5FD4, SRIG_RECT_W = 0x5FD6, SRIG_RECT_Y = 0x5FD8, SRIG_RECT_X = 0x5FDA;
constexpr uint16_t SRIG_JOY_ON = 0x43B6, SRIG_MOUSE_ON = 0x43B7;
constexpr uint32_t SRIG_LM_SHELL_TICK = 0x229E0013;  // shell_tick's registration
// The logging callbacks' run-time far pointers: kit values no program
// data names.
constexpr uint16_t SRIG_CB_SEG = 0x7F00;
constexpr int SRIG_CB_COUNT = 16;

// The rig that the hooks below report to. They are plain functions with no context argument, so
// they reach it through this pointer, and they do nothing while it is null.
ShellRig* g_srig = nullptr;

// Reads a cell as a signed word, so 0xFFFF comes back as -1.
int16_t srig_s16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// The number is a template argument because the call itself does not say which callback was
// reached; each N makes a function of its own.
template <int N>
uint32_t srig_log_cb(const uint16_t*, unsigned) {
  if (g_srig) g_srig->log_call(N);
  return 0;
}
// Expands the sequence 0 to 15 so that entry N of the table logs as N.
template <int... N>
constexpr std::array<codeptr_fn, sizeof...(N)> srig_cb_table(std::integer_sequence<int, N...>) {
  return {srig_log_cb<N>...};
}
constexpr auto SRIG_CBS = srig_cb_table(std::make_integer_sequence<int, SRIG_CB_COUNT>{});

void srig_pump_hook() {
  if (g_srig) g_srig->on_pump();
}

// Logs the routine without its "snd_" prefix, followed by the argument, so tests compare short
// strings. The result is true when a rig took the call and false when there is none.
bool srig_sound_hook(const char* routine, int16_t arg) {
  if (!g_srig) return false;
  std::string name = routine;
  if (name.rfind("snd_", 0) == 0) name = name.substr(4);
  g_srig->sounds.push_back(name + " " + std::to_string(arg));
  return true;
}

void srig_stand_in(const std::string& call) {
  if (!g_srig) return;
  // Stored before the test's own handler runs, so the handler already finds the call in the list.
  g_srig->stand_ins.push_back(call);
  if (g_srig->on_stand_in) g_srig->on_stand_in(call);
}

// The platform key (USB usage, SDL's scan code) of a set-1 code (E0 keys
// with bit 8), for the keys scripts use: letters, digits and the named keys.
int srig_usage_of(uint16_t code) {
  // Set-1 codes in alphabetical order. USB usages number the letters from 4, so the index gives
  // the usage: 0x1E is A, index 0, usage 4.
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i)
    if (letters[i] == code) return 4 + i;
  // The digit row is contiguous in both sets: 0x02 (key 1) becomes 30 and 0x0B (key 0) becomes 39.
  if (code >= 0x02 && code <= 0x0B) return code + 28;  // 1-9, 0
  // Bit 8 stands for the E0 prefix: 0x14D is E0 4D, the right arrow, usage 79.
  static const std::pair<uint16_t, int> named[] = {
      {0x1C, 40},  {0x01, 41},  {0x0E, 42},  {0x0F, 43},  {0x39, 44},  {0x1D, 224}, {0x2A, 225},
      {0x38, 226}, {0x36, 229}, {0x14D, 79}, {0x14B, 80}, {0x150, 81}, {0x148, 82}, {0x0C, 45},
  };
  for (const auto& [c, u] : named)
    if (c == code) return u;
  // Throws, so that a script with an unlisted key fails instead of losing the key press.
  throw std::invalid_argument("shell rig: no platform key for scan code " + std::to_string(code));
}

}  // namespace

// ---- Samples ---------------------------------------------------------------------

ShellSample key_down(uint16_t scan) {
  ShellSample s;
  s.keys.emplace_back(scan, true);
  return s;
}
ShellSample key_up(uint16_t scan) {
  ShellSample s;
  s.keys.emplace_back(scan, false);
  return s;
}
// Press and release lie in one sample, so both are pushed in the same pump, before the clock moves
// on.
ShellSample key_tap(uint16_t scan) {
  ShellSample s;
  s.keys.emplace_back(scan, true);
  s.keys.emplace_back(scan, false);
  return s;
}
// Bit 0 of buttons is the left button and bit 1 the right one. The mask is the full state wanted,
// not a change; on_pump works out the difference.
ShellSample mouse_at(int x, int y, int buttons) {
  ShellSample s;
  s.mouse = std::make_pair(x, y);
  s.buttons = buttons;
  return s;
}
ShellSample idle(unsigned ticks) {
  ShellSample s;
  s.ticks = ticks;
  return s;
}

HotspotSpec hs_spec(int16_t x, int16_t y, int16_t w, int16_t h, far_ptr callback, uint8_t mask, uint8_t flags) {
  HotspotSpec e;
  e.x = x;
  e.y = y;
  e.w = w;
  e.h = h;
  e.callback = callback;
  e.mask = mask;
  e.flags = flags;
  return e;
}

std::string to_string(const HsCall& c) {
  char b[96];
  std::snprintf(b, sizeof b, "#%d ev %u (%d,%d %dx%d)", c.index, c.event, c.x, c.y, c.w, c.h);
  return b;
}

// ---- The rig ---------------------------------------------------------------------

struct ShellRig::Impl {
  std::unique_ptr<GfxDriverVars> drv;
  // What was in place before this rig set its own; the destructor puts it back.
  shell_stand_ins saved_stand_ins;
  // The button mask last pushed to the host, against which the next sample is compared.
  int buttons = 0;
};

ShellRig::ShellRig() : ShellRig(Setup{}) {}

void ShellRig::restart_after_exit() {
  // The exit closed every DOS handle; a new start opens the standard ones.
  dos_prog_start();
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("shell rig: gfx_init failed on restart");
  kbd_install(0);
  timer_install(TIMER_RATE);
  timer_add(codeptr_far(SRIG_LM_SHELL_TICK), 1);
  // The switch cell records whether the rig was set up with a mouse, so a rig without one stays
  // without after a restart.
  if (ds_rd8(SRIG_MOUSE_ON) != 0) {
    // Cleared first, so that a flag left from the earlier run cannot pass for the result of this
    // detection.
    ds_wr8(layout_var(G_mouse_present), 0);
    mouse_init();
  }
}

// Builds a rig with a host of its own. The order matters: the game comes before the code that uses
// its layout, the planted data and driver before the devices, and the pump hook last.
ShellRig::ShellRig(const Setup& setup) : impl_(std::make_unique<Impl>()) {
  // Checked before global state is touched, so a second rig fails without disturbing the first.
  if (g_srig) throw std::logic_error("shell rig: one at a time");
  clock_ = std::make_unique<FakeClock>();
  lm_ = std::make_unique<LmGame>();
  // The host with its window on the dummy drivers and the event pump. The
  // enhanced view is at its defaults (off), so frames are presented at the
  // game's size and scripted pointer positions are game pixels.
  const std::string folder = dir().str();
  enh_reset();
  host_shutdown();
  // SDL picks its drivers when it is initialised, so both variables must be set before host_init.
  setenv_for_test("SDL_VIDEO_DRIVER", "dummy");
  setenv_for_test("SDL_AUDIO_DRIVER", "dummy");
  if (!host_init(folder.c_str(), 1, false, false)) throw Fatal("shell rig: host_init failed");
  platform_init();
  // The mouse library's handler at the kit layout's address of it.
  codeptr_register(PROG_LM, prog_layout->fn_far[F_mouse_event_handler], codeptr_thunk<mouse_event_handler>);

  plant_common();

  // Keyboard handler, timer routine with the shell tick, mouse.
  kbd_install(0);
  timer_install(TIMER_RATE);
  timer_add(codeptr_far(SRIG_LM_SHELL_TICK), 1);
  ds_wr8(DS_DOS_MAJOR, 5);
  if (setup.mouse) {
    ds_wr8(layout_var(G_mouse_present), 0);
    mouse_init();
  }
  ds_wr8(SRIG_MOUSE_ON, setup.mouse ? 1 : 0);
  ds_wr8(SRIG_JOY_ON, 0);

  // Set ahead of the hooks, which look the rig up through this pointer.
  g_srig = this;
  snd_test_set_call_hook(srig_sound_hook);
  shell_stand_ins fakes;
  fakes.snapshot = [] { srig_stand_in("snapshot"); };
  impl_->saved_stand_ins = shell_stand_ins_set(fakes);

  if (setup.gamepad) {
    // The pump hook is not installed yet, so the pumps around attaching the gamepad use up no
    // samples and do not count as running past the script.
    host_pump();
    pad_ = host_test_attach_gamepad();
    if (pad_ < 0) throw std::runtime_error("shell rig: no virtual gamepad");
    host_pump();
    joy_calibrate();
    ds_wr8(SRIG_JOY_ON, 1);
  }
  host_test_set_pump_hook(srig_pump_hook);
}

ShellRig::ShellRig(const TempDir& running) : impl_(std::make_unique<Impl>()), attached_(true) {
  if (g_srig) throw std::logic_error("shell rig: one at a time");
  lm_ = std::make_unique<LmGame>(running);
  codeptr_register(PROG_LM, prog_layout->fn_far[F_mouse_event_handler], codeptr_thunk<mouse_event_handler>);
  plant_common();
  ds_wr8(DS_DOS_MAJOR, 5);
  ds_wr8(SRIG_MOUSE_ON, 0);
  ds_wr8(SRIG_JOY_ON, 0);
  g_srig = this;
  snd_test_set_call_hook(srig_sound_hook);
  shell_stand_ins fakes;
  fakes.snapshot = [] { srig_stand_in("snapshot"); };
  impl_->saved_stand_ins = shell_stand_ins_set(fakes);
}

// The far data area and module texts, the graphics driver and the keyboard
// tables: the same for a rig of its own and one in a running shell.
void ShellRig::plant_common() {
  // The far data area, and the module texts above the kit's.
  for (uint32_t a = SHELL_FAR_FIRST; a < SHELL_FAR_PLANT_END; ++a) lin_wr8(a, 0);
  // Starts one segment past the last that the kit plants itself, so the kit's own texts stay as
  // they are.
  for (uint16_t seg = LM_MODULE_SEGS_LAST + 1; seg <= SHELL_MODULE_SEGS_LAST; ++seg)
    put_far_str(make_far(seg, 0), lm_module_text(seg));

  // The graphics driver on the shell's own block; its arrays in planted room.
  impl_->drv = std::make_unique<GfxDriverVars>(
      [](const std::vector<uint8_t>&) {
        // The block has a fixed place in the shell's data, so the requested room is ignored and
        // these 2742 bytes are zeroed instead.
        for (uint16_t i = 0; i < 2742; ++i) ds_wr8(static_cast<uint16_t>(SHELL_DRV_BLOCK + i), 0);
        return SHELL_DRV_BLOCK;
      },
      1,
      [this](layout_table& t) {
        for (const auto& [index, off] : gfx_var_places(SHELL_DRV_BLOCK)) {
          // Variables inside the block already have their place. Those at or past its end get 200
          // zeroed bytes each in planted room, so that writing them does not spill over whatever
          // follows the block.
          if (off < SHELL_DRV_BLOCK + 2742) continue;
          layout_set_var(t, index, prog().plant(std::vector<uint8_t>(200, 0).data(), 200));
        }
      });
  if (gfx_init(ADAPTER_VGA) != ADAPTER_VGA) throw std::runtime_error("shell rig: gfx_init failed");

  plant_key_tables();
}

// An attached rig undoes just what its constructor did. A rig of its own also takes down the
// devices, after the hooks are gone.
ShellRig::~ShellRig() {
  if (attached_) {
    // The running game's devices are its own to shut down.
    snd_test_set_call_hook(nullptr);
    shell_stand_ins_set(impl_->saved_stand_ins);
    g_srig = nullptr;
    gfx_driver_reset();
    impl_->drv.reset();
    lm_.reset();
    return;
  }
  // The hooks go first, so that a pump or sound call during the shutdown below does not reach a
  // rig half taken down.
  host_test_set_pump_hook(nullptr);
  snd_test_set_call_hook(nullptr);
  shell_stand_ins_set(impl_->saved_stand_ins);
  g_srig = nullptr;
  // Negative when no gamepad was attached.
  if (pad_ >= 0) host_test_detach_gamepad(pad_);
  kbd_restore();
  timer_restore();
  mouse_shutdown();
  // The driver is reset while its variables still exist. They go next, then the game they were
  // laid out in, and the clock last.
  gfx_driver_reset();
  impl_->drv.reset();
  lm_.reset();
  clock_.reset();
}

far_ptr ShellRig::far_plant(const Bytes& b) {
  // Rounds up to a paragraph so that the far pointer's offset can be 0: from 0x50003 the data goes
  // to 0x50010 and the result is 5001:0000. Space is handed out upwards and not given back.
  const uint32_t at = (far_next_ + 15) & ~15u;
  if (at + b.size() > SHELL_FAR_PLANT_END) throw std::length_error("shell rig: far data area full");
  for (size_t i = 0; i < b.size(); ++i) lin_wr8(at + static_cast<uint32_t>(i), b[i]);
  far_next_ = at + static_cast<uint32_t>(b.size());
  return make_far(static_cast<uint16_t>(at >> 4), 0);
}

far_ptr ShellRig::hotspot_table(const std::vector<HotspotSpec>& entries, size_t room) {
  return far_plant(hotspot_bytes(entries, room));
}

// Overwrites memory at a given address and reserves nothing, so the caller must own enough room
// there for the larger of the two counts.
void ShellRig::hotspot_table_at(far_ptr at, const std::vector<HotspotSpec>& entries, size_t room) {
  const Bytes b = hotspot_bytes(entries, room);
  for (size_t i = 0; i < b.size(); ++i) far_wr8(far_add(at, static_cast<uint32_t>(i)), b[i]);
}

// Lays the entries out as the shell's records, low byte first. When room exceeds the number of
// entries, the rest stays zero, as space for entries added later.
Bytes ShellRig::hotspot_bytes(const std::vector<HotspotSpec>& entries, size_t room) {
  Bytes b(HS_ENTRY_BYTES * std::max(entries.size(), room), 0);
  auto w16 = [&b](size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const HotspotSpec& e = entries[i];
    const size_t at = HS_ENTRY_BYTES * i;
    w16(at + 0, static_cast<uint16_t>(e.x));
    w16(at + 2, static_cast<uint16_t>(e.y));
    w16(at + 4, static_cast<uint16_t>(e.w));
    w16(at + 6, static_cast<uint16_t>(e.h));
    w16(at + 8, static_cast<uint16_t>(e.callback));
    w16(at + 10, static_cast<uint16_t>(e.callback >> 16));
    b[at + 12] = e.mask;
    uint8_t flags = e.flags;
    uint16_t label = e.label;
    // The later source wins: a text is planted and its offset replaces the plain label, and an id
    // replaces both. Bit 7 of the flags marks the label as an id.
    if (e.label_text) label = str(*e.label_text);
    if (e.label_id) {
      label = *e.label_id;
      flags |= 0x80;
    }
    b[at + 13] = flags;
    w16(at + 14, label);
    w16(at + 16, e.word16);
    for (size_t k = 0; k < 4; ++k) b[at + 18 + k] = e.links[k];
  }
  return b;
}

// Starts a new script from its first sample and forgets earlier overruns. The last pushed button
// mask is kept, since the host's buttons have not changed.
void ShellRig::script(const std::vector<ShellSample>& samples) {
  script_ = samples;
  next_ = 0;
  past_end_ = 0;
}
void ShellRig::script_add(const ShellSample& s) { script_.push_back(s); }
size_t ShellRig::script_left() const { return script_.size() - next_; }

void ShellRig::pump(unsigned n) {
  // With the pump hook installed, each round plays one sample.
  for (unsigned i = 0; i < n; ++i) host_pump();
}

// Runs once per host pump: pushes the next sample's input, then moves the fake clock to the moment
// its last tick falls due, so time passes just as the script says.
void ShellRig::on_pump() {
  unsigned ticks = 1;
  // Called before the script is tested for its end, so the handler can still add the sample that
  // this pump will play. Past the end it gets the script's length.
  if (before_sample) before_sample(next_);
  if (next_ < script_.size()) {
    const ShellSample& s = script_[next_++];
    for (const auto& [code, down] : s.keys) host_test_push_key(srig_usage_of(code), down, false, 0);
    if (s.mouse) host_test_push_mouse_motion(s.mouse->first, s.mouse->second);
    if (s.buttons && *s.buttons != impl_->buttons) {
      // Just the buttons that differ are sent: going from 1 to 2 changes both bits and pushes a
      // left release and a right press. A sample without a mask leaves the buttons as they are.
      const int changed = *s.buttons ^ impl_->buttons;
      if (changed & 1) host_test_push_mouse_button(1, (*s.buttons & 1) != 0);
      if (changed & 2) host_test_push_mouse_button(3, (*s.buttons & 2) != 0);
      impl_->buttons = *s.buttons;
    }
    for (const auto& [b, down] : s.pad_buttons) host_test_gamepad_button(pad_, b, down);
    for (const auto& [a, v] : s.pad_axes) host_test_gamepad_axis(pad_, a, v);
    ticks = s.ticks;
  } else if (++past_end_ > overrun_) {
    throw ScriptOverrun("shell rig: " + std::to_string(past_end_) + " pumps past the end of a script of " +
                        std::to_string(script_.size()) + " samples");
  }
  // Counted from the ticks already run: after 10 ticks a sample of 3 sets the clock to when tick
  // 13 is due.
  tick_target_ = host_test_ticks_run() + ticks;
  FakeClock::set(host_test_tick_due_ns(tick_target_));
}

far_ptr ShellRig::callback(int n) {
  if (n < 0 || n >= SRIG_CB_COUNT) throw std::invalid_argument("shell rig: logging callbacks are 0-15");
  // The callback's number is its offset, so callback 5 is 7F00:0005. Asking for the same number
  // again gives the same pointer.
  const far_ptr p = make_far(SRIG_CB_SEG, static_cast<uint16_t>(n));
  codeptr_register_abs(p, SRIG_CBS[static_cast<size_t>(n)]);
  return p;
}

void ShellRig::log_call(int n) {
  // The cells are copied during the call because the next hotspot event may overwrite them.
  const HsCall c{srig_s16(SRIG_INDEX), ds_rd16(SRIG_EVENT), srig_s16(SRIG_RECT_X),
                 srig_s16(SRIG_RECT_Y), srig_s16(SRIG_RECT_W), srig_s16(SRIG_RECT_H)};
  calls.push_back(c);
  call_ids.push_back(n);
  // Runs after both lists have grown, so the handler sees its own call as the last entry.
  if (on_call) on_call(n, c);
}

std::vector<HsCall> ShellRig::calls_of(int n) const {
  std::vector<HsCall> out;
  // The two lists run in parallel, entry i of each describing one call, so a test that clears one
  // must clear the other.
  for (size_t i = 0; i < calls.size(); ++i)
    if (call_ids[i] == n) out.push_back(calls[i]);
  return out;
}

// Selects by hotspot index whichever callback logged the call, and keeps the order in which the
// events came.
std::vector<uint16_t> ShellRig::events_of(int16_t index) const {
  std::vector<uint16_t> out;
  for (const HsCall& c : calls)
    if (c.index == index) out.push_back(c.event);
  return out;
}

}  // namespace kit
