// The release mission's player on scripted keys (kit_release_keys.h).
#include "kit/kit_release_keys.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/codeptr.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kbd.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "dos/platform.h"
#include "flight/alerts.h"
#include "flight/pointer_input.h"
#include "flight/sim_runtime.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_seam.h"

namespace kit {

namespace {

constexpr uint64_t RKEYS_NS_PER_S = 1'000'000'000;
// The alert's items (22 bytes each; 0 the frame, 2 the first button).
constexpr uint32_t RKEYS_ITEM_BYTES = 22;
constexpr int RKEYS_END_BUTTON = 2;
constexpr int RKEYS_MOUSE_LEFT = 1;
constexpr uint16_t RKEYS_SCREEN_W = 320, RKEYS_SCREEN_H = 200;
// The end prompt open longer than this (about 8.5 s): nothing answered it.
constexpr uint64_t RKEYS_PROMPT_TICKS = 2000;
// Frames flown past the last key's: the keys never ended the flight.
constexpr int RKEYS_FRAMES_PAST = 200;

}  // namespace

// Host time counted from the moment tick 0 is due, so the clock's own starting value drops out.
uint64_t host_tick_ns(uint64_t tick) { return host_test_tick_due_ns(tick) - host_test_tick_due_ns(0); }

// Aims half a frame before the poll of the key's frame (counted from 1), so that the key falls
// between two polls. With a first poll at tick 1000 and 20 ticks a frame, frame 3 is polled at
// 1040 and its key is due at 1030. The sum is signed because an early key can fall below 0, which
// becomes tick 0.
uint64_t flight_key_tick(const FlightKey& k, const FlightClock& c) {
  const auto ticks = static_cast<int64_t>(c.frame_ticks);
  const int64_t t = static_cast<int64_t>(c.first_poll_tick) + ticks * (k.frame - 1) - ticks / 2;
  return t < 0 ? 0 : static_cast<uint64_t>(t);
}

// Writes seconds, nanoseconds, hex scan code and p or r, joined by commas in the order given: code
// 1E pressed at 1.5 s is 1.500000000:1Ep. The nanoseconds need their nine digits, or 5 ns would
// read as half a second.
std::string vrnh_keys_text(const std::vector<FlightKey>& keys, const FlightClock& c) {
  std::string text;
  for (const FlightKey& k : keys) {
    const uint64_t ns = host_tick_ns(flight_key_tick(k, c));
    char item[48];
    std::snprintf(item, sizeof item, "%s%" PRIu64 ".%09" PRIu64 ":%X%c", text.empty() ? "" : ",", ns / RKEYS_NS_PER_S,
                  ns % RKEYS_NS_PER_S, static_cast<unsigned>(k.code), k.down ? 'p' : 'r');
    text += item;
  }
  return text;
}

std::vector<KeyBinding> release_key_bindings() { return fi_sample_bindings(); }

void plant_release_key_data(const std::vector<KeyBinding>& bindings) {
  plant_key_tables();
  plant_typing_keys();
  plant_kv_queue(0, 32);
  plant_key_bindings(bindings);
  plant_sample_cursor_tables();
  for (uint16_t i = 0; i < 4; ++i) ds_wr8(static_cast<uint16_t>(KV_CLICK_KEYS + i), RKEYS_CLICK_KEYS[i]);
}

std::function<void()> release_keys_before(std::function<void()> user) {
  return [user = std::move(user)] {
    plant_release_key_data();
    ds_wr16(KV_OPT_SOLO, 1);
    ds_wr16(KV_TIMING_SWITCH, 0);
    ds_wr16(layout_var(G_drv_scr_w), RKEYS_SCREEN_W);
    ds_wr16(layout_var(G_drv_scr_h), RKEYS_SCREEN_H);
    // The caller's work runs last, so what it writes stands over the values planted above.
    if (user) user();
  };
}

// The mouse handler's address is read from prog_layout, so the flight program's layout must be in
// force by this call.
void release_keys_routines(SeamRecorder& r) {
  for (const char* n : {"input_init", "timer_install", "timer_add", "input_poll"}) r.pass(n);
  codeptr_register(PROG_KV, prog_layout->fn_far[F_mouse_event_handler], codeptr_thunk<mouse_event_handler>);
}

// Works on a copy of the layout in force, so the original table keeps its own addresses. The key
// state gets one zeroed byte for each scan code from 0 to KBD_SCAN_LAST, and the copy is put in
// use only once all three variables are placed.
ReleaseKeyTables::ReleaseKeyTables(SynthProgram& p) : table_(std::make_unique<layout_table>(*prog_layout)) {
  const std::vector<uint8_t> room(KBD_SCAN_LAST + 1, 0);
  layout_set_var(*table_, G_key_state, p.plant(room.data(), room.size()));
  layout_set_var(*table_, G_kbd_ascii, KV_KEY_ASCII);
  layout_set_var(*table_, G_kbd_shifted, KV_KEY_SHIFTED);
  use_ = std::make_unique<UseLayout>(table_.get());
}

ReleaseKeyTables::~ReleaseKeyTables() = default;

// One mission with its own clock and host, steered from three recorded calls: flight_loop sets
// flying, end_prompt sets prompt, and input_poll reads both to tell a poll before the flight from
// a flown frame or a poll of the prompt. Clock and host are declared first so that they outlive
// the mission.
struct ReleaseKeys::Impl {
  FakeClock clock;
  HeadlessHost host;
  FlightClock fclock;
  std::string text;
  std::unique_ptr<ReleaseMission> m;
  std::unique_ptr<ReleaseKeyTables> tables;
  std::vector<uint64_t> ticks;
  int polls = 0, prompt_polls = 0;
  uint64_t prompt_tick = 0;
  int last_frame = 0;
  bool flying = false, prompt = false;

  Impl(const ReleaseKeysSpec& setup, const FlightClock& c, bool probe) : fclock(c) {
    ReleaseMissionSpec ms = setup.mission;
    ms.before = release_keys_before(setup.mission.before);
    m = std::make_unique<ReleaseMission>(ms);
    // The program's set-up forgot the host's callbacks: the ticks reach
    // the timer routine, the keys the keyboard handler, the mouse the
    // mouse driver.
    platform_init();
    tables = std::make_unique<ReleaseKeyTables>(m->f().prog());
    SeamRecorder& r = m->rec();
    release_keys_routines(r);
    r.on("flight_loop", [this, probe] {
      flying = true;
      if (probe) {
        // Noted before the throw, since release_first_poll_tick reads it after the run has
        // stopped.
        ticks.push_back(host_test_ticks_run());
        throw Fatal("release keys: probe at the first poll");
      }
    });
    r.on("end_prompt", [this] { prompt = true; });
    r.on("input_poll", [this, by_mouse = setup.end_by_mouse] {
      ++polls;
      if (!flying) return;
      if (!prompt) {
        // Frame n's tick lands at index n - 1, so the size is the number of frames flown. With the
        // last key at frame 50, the 251st poll stops the run.
        ticks.push_back(host_test_ticks_run());
        if (static_cast<int>(ticks.size()) > last_frame + RKEYS_FRAMES_PAST)
          throw Fatal("release keys: the flight went on past its keys");
        return;
      }
      // The limit counts from the prompt's first poll and is tested before the mouse check, so it
      // also guards a prompt meant to be ended by keys.
      if (++prompt_polls == 1) prompt_tick = host_test_ticks_run();
      if (host_test_ticks_run() > prompt_tick + RKEYS_PROMPT_TICKS) throw Fatal("release keys: the end prompt did not end");
      if (!by_mouse) return;
      // The end prompt: the mouse on its End button, pressed at its first
      // poll and released at the next.
      auto item = [](int i, uint32_t off) {
        return static_cast<int16_t>(far_rd16(far_add(ALERT_ITEMS, RKEYS_ITEM_BYTES * static_cast<uint32_t>(i) + off)));
      };
      ds_wr16(KV_MOUSE_ON, 1);
      // The button's place is relative to the frame, item 0. A frame at 60,50 and a button at
      // 20,70 that is 40 wide give the point 60 + 20 + 20 = 100, 50 + 70 + 6 = 126.
      const int x = item(0, 0) + item(RKEYS_END_BUTTON, 0) + item(RKEYS_END_BUTTON, 4) / 2;
      const int y = item(0, 2) + item(RKEYS_END_BUTTON, 2) + 6;
      int33_host_event(x, y, prompt_polls == 1 ? RKEYS_MOUSE_LEFT : 0);
    });
    for (const FlightKey& k : setup.keys) last_frame = std::max(last_frame, k.frame);
    text = vrnh_keys_text(setup.keys, fclock);
    // The probe passes null even when there are keys, because their times rest on the first poll
    // it is still to measure.
    setenv_for_test("VRNH_KEYS", probe || text.empty() ? nullptr : text.c_str());
  }
};

// Without a given clock the mission is first set up a second time just to measure the first poll;
// that probe is gone before impl_ is built. Both get the same `before` work, which must therefore
// bear running twice.
ReleaseKeys::ReleaseKeys(const ReleaseKeysSpec& setup) {
  FlightClock c{};
  if (setup.clock)
    c = *setup.clock;
  else
    c.first_poll_tick = release_first_poll_tick(setup);
  impl_ = std::make_unique<Impl>(setup, c, false);
}

ReleaseKeys::~ReleaseKeys() = default;

ReleaseMission& ReleaseKeys::mission() { return *impl_->m; }
SeamRecorder& ReleaseKeys::rec() { return impl_->m->rec(); }
Stop ReleaseKeys::run() { return impl_->m->run(); }
const std::string& ReleaseKeys::keys_text() const { return impl_->text; }
const FlightClock& ReleaseKeys::clock() const { return impl_->fclock; }
const std::vector<uint64_t>& ReleaseKeys::frame_ticks() const { return impl_->ticks; }
int ReleaseKeys::polls() const { return impl_->polls; }

uint64_t release_first_poll_tick(const ReleaseKeysSpec& setup) {
  ReleaseKeys::Impl probe(setup, FlightClock{}, true);
  const Stop st = probe.m->run();
  // The probe is meant to end in a Fatal, so only a missing tick, not the stop itself, counts as
  // failure.
  if (probe.ticks.empty()) throw std::runtime_error("release keys: the probe never reached the flight loop: " + st.fatal);
  return probe.ticks.front();
}

}  // namespace kit
