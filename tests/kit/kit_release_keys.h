// Kit for the player of a flight on scripted keys (the host's VRNH_KEYS):
// the text of the variable built from key events keyed to the flight
// loop's frames, and the release mission (kit_release_mission.h) flown with
// its player on them.
//
// The path of a scripted key: the host's pump passes the item, once the
// host clock reaches its seconds, to the keyboard callback as set-1
// scan-code bytes; the flight program's keyboard handler (installed by its
// start-up's input initialisation) keeps the held bits, direction groups
// and shift flags in its key tables and queues the key into its own key
// queue; the frame's input poll reads the held keys, the queue and the
// keyboard stick into the raw record; the controls step turns the raw
// record into the frame's controls through the image's key-binding table,
// and the view input reads the function keys. The key tables, the queue's
// mode and size, the key-binding table, the keyboard stick's tables and
// the dialogs' click keys are image data: the kit plants synthetic ones.
//
// The seconds are those of the host clock (host_ns): the platform clock
// (the fake clock in tests) less its reading when the host started, the
// clock on which the emulated timer's ticks (1193182 / 5041 Hz) fall due.
// A paced flight frame lasts the host's frame ticks (16): the loop polls,
// steps, and waits until that many ticks have passed since the poll.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "kit/kit_flight_input.h"
#include "kit/kit_layout.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_synth.h"

namespace kit {

// A key pressed or released for the poll of frame `frame` (1 the first
// frame the flight loop polls; frames past the flight's end go on in the
// same rhythm, for a dialog that polls meanwhile). `code` is a set-1 scan
// code; an E0-prefixed key is E0xxh.
struct FlightKey {
  int frame = 1;
  uint16_t code = 0;
  bool down = true;
};

// The host clock of a paced flight: the number of timer ticks the host
// had delivered when the flight loop polled its first frame, and the
// ticks of a frame.
struct FlightClock {
  uint64_t first_poll_tick = 0;
  int frame_ticks = 16;
};

// The host tick at the middle of the frame before the event's frame: the
// key reaches the handler between that frame's poll and its own. (Frame
// 1's keys come at tick 0 at the earliest; they reach frame 1 only when
// the host pumps between their tick and the first poll, else frame 2.)
uint64_t flight_key_tick(const FlightKey& k, const FlightClock& c);
// The host clock's nanoseconds at which tick k falls due.
uint64_t host_tick_ns(uint64_t tick);
// The VRNH_KEYS text of the events, in their order ("seconds:code" with p
// for a press, r for a release; seconds to the nanosecond). Events of one
// frame reach the handler in their order: the host passes one item a pump
// and pumps at least once a tick, so up to half a frame's ticks of them
// fit in a frame.
std::string vrnh_keys_text(const std::vector<FlightKey>& keys, const FlightClock& c);

// ---- The image's input data, planted --------------------------------------
// The synthetic key-binding table of the release's flight: keys 2-4 (03h-
// 05h) the absolute throttle 0, 32 and 64, = and - (0Dh, 0Ch) throttle
// steps of 8 and -8, G with Ctrl command 4, B command 11.
std::vector<KeyBinding> release_key_bindings();
// Scan codes of the dialogs' click keys (left, right, up, down): the
// cursor keys.
inline constexpr uint8_t RKEYS_CLICK_KEYS[4] = {0x4B, 0x4D, 0x48, 0x50};
// Plants, in the running flight program, the keyboard handler's tables
// (the device kit's keys and the typing keys), the key queue (scan code
// and shift flags, 32 words), the key-binding table, the keyboard stick's
// tables (the cursor keys at full travel) and the click keys.
void plant_release_key_data(const std::vector<KeyBinding>& bindings = release_key_bindings());

// The keyboard handler's tables of the running synthetic flight program
// placed where they have room (the synthetic layout keeps 16 bytes a
// variable; the tables take a byte a scan code): the character tables at
// the flight program's own offsets, the key states in the planting area.
// The running program's layout is a copy with these places until the
// guard ends.
class ReleaseKeyTables {
 public:
  explicit ReleaseKeyTables(SynthProgram& p);
  ~ReleaseKeyTables();
  ReleaseKeyTables(const ReleaseKeyTables&) = delete;
  ReleaseKeyTables& operator=(const ReleaseKeyTables&) = delete;

 private:
  std::unique_ptr<layout_table> table_;
  std::unique_ptr<UseLayout> use_;
};

// The pieces that put a running release flight program's player on the
// keys, for a kit of its own (ReleaseKeys uses them): the program's
// set-up before its main routine (the input data above, no sound driver
// so that the start-up installs the timer itself, paced frames, the screen
// size the faked graphics start-up would leave), then the user's; and the
// start-up's and the frame's input routines run for real, with the mouse
// library's event handler registered at its synthetic address (call it
// once the program exists).
std::function<void()> release_keys_before(std::function<void()> user = {});
void release_keys_routines(SeamRecorder& r);

// ---- The release mission on scripted keys -------------------------------------
struct ReleaseKeysSpec;
// The host tick of the first poll of the flight loop in a run of this
// set-up (its keys unused): a probe run that stops there.
uint64_t release_first_poll_tick(const ReleaseKeysSpec& setup);

struct ReleaseKeysSpec {
  // The mission; its frames and scripted poll are not used: the keys end
  // the flight (Esc opens the end prompt).
  ReleaseMissionSpec mission;
  std::vector<FlightKey> keys;
  // The clock the keys are keyed to; none: its first poll's tick found by
  // a probe run of the same set-up that stops at that poll.
  std::optional<FlightClock> clock;
  // The mouse presses the end prompt's End button through the host's
  // mouse callback; else the keys answer the prompt (a click key moves the
  // dialog's focus onto a button, Space presses it).
  bool end_by_mouse = false;
};

// The release mission with the real start-up's keyboard, timer and input
// routines (no sound: the timer installed as the start-up does without a
// sound driver), paced frames on the fake clock with the headless host
// pumping, the image's input data planted, the real input poll and
// VRNH_KEYS set from the set-up's keys. A flight that goes on 200 frames past
// its last key, or an end prompt open for 2000 ticks, stops the run. The
// kit hooks flight_loop, end_prompt and input_poll of the recorder (a
// test's hook on one of them would take the kit's place).
class ReleaseKeys {
 public:
  explicit ReleaseKeys(const ReleaseKeysSpec& setup);
  ~ReleaseKeys();
  ReleaseMission& mission();
  SeamRecorder& rec();
  Stop run();
  // The VRNH_KEYS text of the run and the clock it was keyed to.
  const std::string& keys_text() const;
  const FlightClock& clock() const;
  // The host's tick count at each input poll of the flight loop (frame 1
  // first), and the input polls in all (the end prompt's included).
  const std::vector<uint64_t>& frame_ticks() const;
  int polls() const;
  ReleaseKeys(const ReleaseKeys&) = delete;
  ReleaseKeys& operator=(const ReleaseKeys&) = delete;

 private:
  friend uint64_t release_first_poll_tick(const ReleaseKeysSpec& setup);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
