// Kit for the flight program's input: the key-binding rows and cursor-key
// tables of its image, and a rig of a synthetic flight program (variables
// 80h apart, room for the keyboard's 89-byte tables) with the keyboard
// handler installed (key queue in scan-code mode), the timer's tick
// counter, the frame step, the mouse driver's state, optionally a host
// with a virtual gamepad, and the records of one frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_prog.h"

namespace kit {

// One row of the key-binding table; handler 0 makes value the command.
struct KeyBinding {
  int16_t mods = 0, scan = 0, value = 0;
  uint32_t handler = 0;  // run-time far pointer
};
// Plants the rows at the table's linear address, ended by a row of scan 0.
void plant_key_bindings(const std::vector<KeyBinding>& rows);
// The run-time far pointers of the two throttle handlers.
uint32_t fi_throttle_abs_handler();
uint32_t fi_throttle_rel_handler();
// A sample table: Ctrl+G (22h) command 4, Alt+G 6, plain B (30h) 11, F2
// (3Ch) with Alt command 9, keys 2-4 (03h-05h) absolute throttle 0, 32
// and 64, and +/- (0Dh, 0Ch) throttle steps 8 and -8.
std::vector<KeyBinding> fi_sample_bindings();

// Plants the cursor-key tables (keyboard stick x and y for direction bits
// 0-10).
using CursorTable = std::array<int16_t, 11>;
void plant_cursor_tables(const CursorTable& x, const CursorTable& y);
// A sample pair: up (bit 1) -> y -127, down (2) -> y 127, left (4) -> x
// -127, right (8) -> x 127, combinations add both, others 0.
void plant_sample_cursor_tables();

struct InputRigSpec {
  bool gamepad = false;  // a host with a virtual gamepad for the joystick
};

class InputRig {
 public:
  explicit InputRig(const InputRigSpec& setup = {});
  ~InputRig();
  SynthProgram& prog() { return *prog_; }
  // The raw and controls records, planted in the data segment.
  uint16_t raw = 0, controls = 0;

  // The timer's tick counter (the timeouts' clock).
  void set_ticks(uint32_t t);
  // The mouse driver present (and the flight program's mouse enabled).
  void mouse(bool present, bool enabled = true);
  void mouse_at(int16_t x, int16_t y);   // the driver's position in pixels
  void mouse_buttons(uint16_t bits);     // bit 0 left, bit 1 right
  // Calibration (low, centre, high) of the axis whose entry is at calib.
  void calibrate(uint16_t calib, int16_t low, int16_t centre, int16_t high);
  // Gamepad: host axis values (-32768..32767), buttons.
  void pad_axes(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void pad_button(int b, bool down);

  int16_t raw16(uint16_t off) const;
  uint8_t raw8(uint16_t off) const;
  int16_t ctl16(uint16_t off) const;
  uint8_t ctl8(uint16_t off) const;

  InputRig(const InputRig&) = delete;
  InputRig& operator=(const InputRig&) = delete;

 private:
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<SynthProgram> prog_;
  int pad_ = -1;
};

}  // namespace kit
