// The frame script of kit_frame_script.h.
#include "kit/kit_frame_script.h"

#include <stdexcept>
#include <utility>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "kit/kit.h"

namespace kit {

namespace {

// The host's tick period: 5041 / 1193182 s (the interval timer at divisor
// 5041), tick k due at this many nanoseconds after tick 0, the same
// rounding as the host's.
constexpr uint64_t FSK_PIT_HZ = 1193182;
constexpr uint64_t FSK_TICK_NS_NUM = 5041ull * 1'000'000'000ull;

uint64_t fsk_tick_offset(uint64_t k) {
  return (k / FSK_PIT_HZ) * FSK_TICK_NS_NUM + (k % FSK_PIT_HZ) * FSK_TICK_NS_NUM / FSK_PIT_HZ;
}

FrameScript* g_fsk_current = nullptr;

}  // namespace

FrameScript::FrameScript(std::vector<ScriptFrame> frames) : frames_(std::move(frames)) {
  if (g_fsk_current) throw std::logic_error("frame script: one at a time");
  bool joy = false;
  for (const ScriptFrame& f : frames_) {
    if (f.ticks < 0 || f.ticks > FRAME_SCRIPT_MAX_TICKS) throw std::invalid_argument("frame script: ticks out of range");
    joy = joy || f.joy_axes || f.joy_buttons;
  }
  if (joy) {
    pad_ = host_test_attach_gamepad();
    if (pad_ < 0) throw std::runtime_error("frame script: no virtual gamepad");
  }
  ticks_at_start_ = host_test_ticks_run();
  g_fsk_current = this;
  host_test_set_pump_hook(on_pump);
}

FrameScript::~FrameScript() {
  host_test_set_pump_hook(nullptr);
  g_fsk_current = nullptr;
  if (pad_ >= 0) host_test_detach_gamepad(pad_);
}

int FrameScript::pumps() const { return static_cast<int>(next_); }
bool FrameScript::done() const { return next_ >= frames_.size(); }
uint64_t FrameScript::ticks_run() const { return host_test_ticks_run() - ticks_at_start_; }

void FrameScript::on_pump() {
  if (g_fsk_current) g_fsk_current->serve();
}

void FrameScript::serve() {
  if (next_ >= frames_.size())
    host_fatal("frame script: pump %zu ran out after %zu frames", next_ + 1, frames_.size());
  const ScriptFrame& f = frames_[next_++];
  for (uint8_t b : f.keys) kbd_host_byte(b);
  if (f.joy_axes)
    for (int a = 0; a < 4; ++a) host_test_gamepad_axis(pad_, a, (*f.joy_axes)[static_cast<size_t>(a)]);
  if (f.joy_buttons)
    for (int b = 0; b < 4; ++b) host_test_gamepad_button(pad_, b, ((*f.joy_buttons >> b) & 1) != 0);
  if (f.mouse) int33_host_event(f.mouse->x, f.mouse->y, f.mouse->buttons);
  // Tick 0 of the host lies host_ns() before the clock. Putting the clock
  // exactly where the wanted last tick falls due lets this pump run those
  // ticks and no more (the next one is a whole period away).
  const uint64_t start = FakeClock::now() - host_ns();
  FakeClock::set(start + fsk_tick_offset(host_test_ticks_run() + static_cast<uint64_t>(f.ticks)));
}

std::vector<ScriptFrame> frames_of_ticks(const std::vector<int>& ticks) {
  std::vector<ScriptFrame> out;
  for (int t : ticks) {
    ScriptFrame f;
    f.ticks = t;
    out.push_back(f);
  }
  return out;
}

}  // namespace kit
