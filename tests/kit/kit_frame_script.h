// Kit for loops that wait on the host (the flight loop's pacing, dialogs):
// a frame script by which every host_pump delivers the next scripted
// number of timer ticks (through the fake clock, so the host's own tick
// path runs the emulated timer routine) and device state (scan-code bytes
// through the keyboard entry, the gamepad behind the game port, the mouse
// through the mouse driver's host event).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kit {

struct ScriptMouse {
  int x = 0, y = 0, buttons = 0;  // game pixels; bit 0 left, bit 1 right
};

// What one host_pump delivers, before its events and ticks.
struct ScriptFrame {
  int ticks = 0;               // timer ticks of this pump, 0 to FRAME_SCRIPT_MAX_TICKS
  std::vector<uint8_t> keys;   // scan-code bytes (a break code has bit 7 set)
  // Gamepad state from this pump on (unchanged when absent): the host's
  // axis values (left x, left y, right x, right y) and buttons (bit 0
  // south, 1 east, 2 west, 3 north).
  std::optional<std::array<int16_t, 4>> joy_axes;
  std::optional<int> joy_buttons;
  std::optional<ScriptMouse> mouse;
};

// The most ticks one pump delivers (the host drops a longer backlog).
inline constexpr int FRAME_SCRIPT_MAX_TICKS = 118;

// Installs itself as the host's pump hook while it lives; one at a time.
// Needs a FakeClock (set, not advanced: within a tick it may step back, so
// that a pump of 0 ticks never lets a tick through), the machine attached
// to the host (platform_init: the ticks reach the timer routine) and the
// host started (HeadlessHost) when a frame names gamepad state: a virtual gamepad is
// attached for the script's life. A pump after the last frame stops with
// host_fatal ("frame script: ... ran out"), so a wait that never ends fails
// instead of hanging.
class FrameScript {
 public:
  explicit FrameScript(std::vector<ScriptFrame> frames);
  ~FrameScript();
  // Pumps served so far; true when every frame has been served.
  int pumps() const;
  bool done() const;
  // Timer ticks the host ran since the script was installed.
  uint64_t ticks_run() const;
  FrameScript(const FrameScript&) = delete;
  FrameScript& operator=(const FrameScript&) = delete;

 private:
  std::vector<ScriptFrame> frames_;
  size_t next_ = 0;
  int pad_ = -1;
  uint64_t ticks_at_start_ = 0;
  static void on_pump();
  void serve();
};

// n frames of the same tick count and no device change.
std::vector<ScriptFrame> frames_of_ticks(const std::vector<int>& ticks);

}  // namespace kit
