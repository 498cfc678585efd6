/*
 * Sets up the keyboard, mouse and gamepad state that the flight program's input code reads, and
 * gives access to the two records of a frame. InputRig creates the synthetic program and leaves
 * the binding and cursor tables empty, so a test plants its own tables after building the rig. It
 * then sets the devices, runs the input code on the raw and controls offsets, and reads the
 * results through raw16(), ctl16() and their byte forms.
 */
#include "kit/kit_flight_input.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kbd.h"
#include "dos/kv_shell_services.h"
#include "enhanced/enhanced.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "kit/kit_bytes.h"
#include "kit/kit_dev.h"
#include "world/flight_services.h"

namespace kit {

namespace {

constexpr uint16_t FI_CURSOR_X = 0x0B8B, FI_CURSOR_Y = 0x0BA1;
constexpr int16_t FI_FULL = 127;
constexpr uint16_t FI_MOUSE_UNITS = 4;  // driver units per pixel
constexpr uint16_t FI_DT_NOMINAL = 256;

// The filler is not zero, so a field that was never written stands out: an untouched word reads as
// 0xAAAA, or -21846 when signed.
uint16_t plant_bytes(SynthProgram& p, uint16_t n) {
  const Bytes filler(n, 0xAA);
  return p.plant(filler.data(), filler.size());
}

}  // namespace

void plant_key_bindings(const std::vector<KeyBinding>& rows) {
  uint32_t at = KEY_BINDINGS_LIN;
  for (const KeyBinding& r : rows) {
    lin_wr16(at + BIND_MODS, static_cast<uint16_t>(r.mods));
    lin_wr16(at + BIND_SCAN, static_cast<uint16_t>(r.scan));
    lin_wr16(at + BIND_VALUE, static_cast<uint16_t>(r.value));
    lin_wr32(at + BIND_HANDLER, r.handler);
    at += BIND_ROW_BYTES;
  }
  // The zeroed row ends the table right after the last binding, so rows left from a longer table
  // are cut off. An empty list leaves just this row.
  for (uint16_t i = 0; i < BIND_ROW_BYTES; ++i) lin_wr8(at + i, 0);
}

uint32_t fi_throttle_abs_handler() { return codeptr_far(BIND_THROTTLE_ABS_ADDR); }
uint32_t fi_throttle_rel_handler() { return codeptr_far(BIND_THROTTLE_REL_ADDR); }

std::vector<KeyBinding> fi_sample_bindings() {
  const uint32_t abs = fi_throttle_abs_handler(), rel = fi_throttle_rel_handler();
  // Scan 22h appears twice, told apart only by its modifier, and has no row without one.
  return {
      {BIND_CTRL, 0x22, 4, 0}, {BIND_ALT, 0x22, 6, 0},  {0, 0x30, 11, 0},    {BIND_ALT, 0x3C, 9, 0},
      {0, 0x03, 0, abs},       {0, 0x04, 32, abs},      {0, 0x05, 64, abs},  {0, 0x0D, 8, rel},
      {0, 0x0C, -8, rel},
  };
}

// The y table begins where the x table ends: 11 words are 22 bytes, and 0x0B8B + 22 is 0x0BA1. A
// twelfth x entry would overwrite the first y entry.
void plant_cursor_tables(const CursorTable& x, const CursorTable& y) {
  for (uint16_t d = 0; d < x.size(); ++d) {
    ds_wr16(static_cast<uint16_t>(FI_CURSOR_X + 2 * d), static_cast<uint16_t>(x[d]));
    ds_wr16(static_cast<uint16_t>(FI_CURSOR_Y + 2 * d), static_cast<uint16_t>(y[d]));
  }
}

void plant_sample_cursor_tables() {
  CursorTable x{}, y{};
  for (int d = 0; d <= 10; ++d) {
    // Opposite directions cancel: d = 3 is up and down, giving y 0. d = 9 is up and right, giving
    // y -127 and x 127.
    y[static_cast<size_t>(d)] = static_cast<int16_t>((d & 1 ? -FI_FULL : 0) + (d & 2 ? FI_FULL : 0));
    x[static_cast<size_t>(d)] = static_cast<int16_t>((d & 4 ? -FI_FULL : 0) + (d & 8 ? FI_FULL : 0));
  }
  plant_cursor_tables(x, y);
}

// The host must exist before the gamepad can be attached, and the program before anything is
// written to its memory. The key tables and the queue are planted before the keyboard handler goes
// in.
InputRig::InputRig(const InputRigSpec& setup) {
  catch_fatal_and_exit();
  if (setup.gamepad) {
    clock_ = std::make_unique<FakeClock>();
    host_ = std::make_unique<HeadlessHost>();
  }
  prog_ = std::make_unique<SynthProgram>(SynthSpec{.id = PROG_KV});
  if (setup.gamepad) {
    host_pump();
    pad_ = host_test_attach_gamepad();
    host_pump();
  }
  enh_reset();
  platform_prog_start();
  plant_key_tables();
  plant_kv_queue(0, 32);
  kbd_install(0);
  ds_wr8(layout_var(G_timer_installed), 1);
  ds_wr16(KV_DT, FI_DT_NOMINAL);
  set_ticks(1000);
  ds_wr8(layout_var(G_mouse_present), 0);
  // Both ranges leave out their end offset, so 190 bytes are cleared here and 112 by the next
  // loop.
  for (uint16_t off = 0x4EEA; off < 0x4FA8; ++off) ds_wr8(off, 0);
  for (uint16_t off = 0x0B16; off < 0x0B86; ++off) ds_wr8(off, 0);
  // Written after the clears so that they cannot wipe it. 0xFFFF differs from every absolute
  // throttle in the sample table, 0 included.
  ds_wr16(KV_LAST_ABS_THROTTLE, 0xFFFF);
  raw = plant_bytes(*prog_, RAW_INPUT_BYTES);
  controls = plant_bytes(*prog_, CONTROLS_BYTES);
  plant_key_bindings({});
  plant_cursor_tables({}, {});
}

// The keyboard handler is removed while the program's memory still exists, and the gamepad is
// detached while its host does. pad_ stays -1 when no gamepad was asked for.
InputRig::~InputRig() {
  kbd_restore();
  platform_prog_start();
  prog_.reset();
  if (pad_ >= 0) host_test_detach_gamepad(pad_);
  host_.reset();
  clock_.reset();
}

void InputRig::set_ticks(uint32_t t) { ds_wr32(KV_SIM_TICKS, t); }

// An absent mouse is disabled too, whatever enabled says.
void InputRig::mouse(bool present, bool enabled) {
  ds_wr8(layout_var(G_mouse_present), present ? 1 : 0);
  ds_wr8(KV_MOUSE_ENABLE, present && enabled ? 1 : 0);
}

// Pixels become driver units: x = 100 is stored as 400.
void InputRig::mouse_at(int16_t x, int16_t y) {
  ds_wr16(layout_var(G_mouse_x4), static_cast<uint16_t>(x * FI_MOUSE_UNITS));
  ds_wr16(layout_var(G_mouse_y4), static_cast<uint16_t>(y * FI_MOUSE_UNITS));
}

void InputRig::mouse_buttons(uint16_t bits) { ds_wr8(layout_var(G_mouse_buttons), static_cast<uint8_t>(bits)); }

// The three values are stored as given, with no check that low, centre and high are in order.
void InputRig::calibrate(uint16_t calib, int16_t low, int16_t centre, int16_t high) {
  ds_wr16(static_cast<uint16_t>(calib + CALIB_LOW), static_cast<uint16_t>(low));
  ds_wr16(static_cast<uint16_t>(calib + CALIB_CENTRE), static_cast<uint16_t>(centre));
  ds_wr16(static_cast<uint16_t>(calib + CALIB_HIGH), static_cast<uint16_t>(high));
}

// All four axes are set before the single pump, so the host takes them in together. Both pad
// methods need a rig built with gamepad set.
void InputRig::pad_axes(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int16_t v[4] = {x1, y1, x2, y2};
  for (int a = 0; a < 4; ++a) host_test_gamepad_axis(pad_, a, v[a]);
  host_pump();
}

void InputRig::pad_button(int b, bool down) {
  host_test_gamepad_button(pad_, b, down);
  host_pump();
}

// Words are read as signed, so 0xFF81 comes back as -127; the byte readers return unsigned values.
int16_t InputRig::raw16(uint16_t off) const { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(raw + off))); }
uint8_t InputRig::raw8(uint16_t off) const { return ds_rd8(static_cast<uint16_t>(raw + off)); }
int16_t InputRig::ctl16(uint16_t off) const {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(controls + off)));
}
uint8_t InputRig::ctl8(uint16_t off) const { return ds_rd8(static_cast<uint16_t>(controls + off)); }

}  // namespace kit
