// The emulated PC game port and the programs' joystick library.
#include "dos/joy.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"

namespace {

constexpr int AXES = 4;
constexpr int BUTTONS = 4;
constexpr uint8_t PORT_AXIS_BITS = 0x0F;
constexpr int PORT_BUTTON_SHIFT = 4;
constexpr uint16_t STICK1_MASK = 0x03;
constexpr uint16_t STICK2_MASK = 0x0C;

// This is 127 * 256. Divided by the centre it gives a scale with eight fraction bits: centre 200
// gives 162, and a deviation of 200 becomes 200 * 162 >> 8 = 126.
constexpr uint16_t SCALE_NUMERATOR = 0x7F00;
constexpr int VALUE_MAX = 127;
constexpr int DEAD_ZONE = 7;  // magnitudes up to this read 0
constexpr int DIR_THRESHOLD = 30;
constexpr uint16_t DIR_UP = 1, DIR_DOWN = 2, DIR_LEFT = 4, DIR_RIGHT = 8;

uint16_t centre_at(int axis) { return static_cast<uint16_t>(layout_var(G_joy_centre) + 2 * axis); }
uint16_t scale_at(int axis) { return static_cast<uint16_t>(layout_var(G_joy_scale) + 2 * axis); }

int stick_of(uint16_t stick) { return stick != 0 ? 1 : 0; }
bool stick_present(int s) { return ds_rd8(static_cast<uint16_t>(layout_var(G_joy_present) + s)) != 0; }

int16_t axis_value(int axis, uint16_t count) {
  return joy_scale(count, ds_rd16(centre_at(axis)), ds_rd16(scale_at(axis)));
}

// Calibrates one stick's two axes: the centres, one answer bit per axis
// shifted into joy_axis_ok from the top, and the stick's presence.
void calibrate_stick(int s) {
  uint16_t c[2];
  // Whatever position the stick has at this moment becomes its centre, so it should be at rest.
  gameport_read_axes(s == 0 ? STICK1_MASK : STICK2_MASK, &c[0], &c[1]);
  const uint16_t ok_at = layout_var(G_joy_axis_ok);
  bool both = true;
  for (int i = 0; i < 2; ++i) {
    const int axis = 2 * s + i;
    ds_wr16(centre_at(axis), c[i]);
    const bool answered = c[i] <= JOY_COUNT_MAX;
    both = both && answered;
    // Four shifts over both sticks leave axes 0 to 3 in bits 4 to 7; joy_calibrate then moves them
    // down to bits 0 to 3, which drops the old contents.
    ds_wr8(ok_at, static_cast<uint8_t>(ds_rd8(ok_at) >> 1 | (answered ? 0x80 : 0)));
  }
  ds_wr8(static_cast<uint16_t>(layout_var(G_joy_present) + s), both ? 1 : 0);
  for (int i = 0; i < 2; ++i) {
    const int axis = 2 * s + i;
    const uint16_t centre = ds_rd16(centre_at(axis));
    // A centre of 0 would divide by zero. Scale 0 makes joy_scale use the plain deviation instead.
    ds_wr16(scale_at(axis), centre != 0 ? static_cast<uint16_t>(SCALE_NUMERATOR / centre) : uint16_t{0});
  }
}

}  // namespace

// ---- The port --------------------------------------------------------------------

uint8_t gameport_in() {
  // The port reports a pressed button as 0, hence the inversion: button 0 alone gives 0xEF.
  const int pressed = host_joy_buttons() & ((1 << BUTTONS) - 1);
  return static_cast<uint8_t>(PORT_AXIS_BITS | (~pressed & 0x0F) << PORT_BUTTON_SHIFT);
}

uint16_t gameport_axis(int axis) {
  // Without a gamepad every axis times out, which is how calibration finds a stick absent.
  if (axis < 0 || axis >= AXES || !host_joy_present()) return JOY_TIMED_OUT;
  int16_t v[AXES];
  host_joy_axes(v);
  const int t = v[axis] * int{JOY_COUNT_CENTRE} / 32767;  // truncated toward 0
  // Half deflection, 16384, gives 100 and so count 300. Full deflection would give 400, the
  // timeout value, and is held at 399; -32768 gives 0.
  return static_cast<uint16_t>(t < JOY_COUNT_CENTRE ? t + JOY_COUNT_CENTRE : JOY_COUNT_MAX);
}

uint16_t gameport_read_axes(uint16_t mask, uint16_t* first, uint16_t* second) {
  // With none of the four mask bits set, stick 2 is chosen but both counts read 0.
  const int base = (mask & STICK1_MASK) ? 0 : 2;
  const uint16_t a = (mask & (1u << base)) ? gameport_axis(base) : 0;
  const uint16_t b = (mask & (1u << (base + 1))) ? gameport_axis(base + 1) : 0;
  if (first) *first = a;
  if (second) *second = b;
  return b;
}

// ---- The library -------------------------------------------------------------------

int16_t joy_scale(uint16_t m, uint16_t c, uint16_t s) {
  const int d = static_cast<int16_t>(m - c);
  if (d >= 0) {
    if (s == 0) return static_cast<int16_t>(d > VALUE_MAX ? VALUE_MAX : d > DEAD_ZONE ? d : 0);
    // The dead zone applies after scaling. With centre 200 and scale 162, count 300 gives 100 *
    // 162 >> 8 = 63, while count 210 gives 6 and reads 0.
    const auto r = static_cast<uint16_t>(static_cast<uint32_t>(d) * s >> 8);
    return static_cast<int16_t>(r > VALUE_MAX ? VALUE_MAX : r > DEAD_ZONE ? r : 0);
  }
  // Working on the magnitude rounds both directions toward 0, so count 100 gives -63, the mirror
  // of 300.
  const int e = -d;
  if (s == 0) return static_cast<int16_t>(e > VALUE_MAX ? -VALUE_MAX : e > DEAD_ZONE ? -e : 0);
  const auto r = static_cast<uint16_t>(static_cast<uint32_t>(e) * s >> 8);
  return static_cast<int16_t>(r > VALUE_MAX ? -VALUE_MAX : r > DEAD_ZONE ? -r : 0);
}

int joy_calibrate() {
  // Stick 1 must come first, because the order of the calls decides which bit of joy_axis_ok
  // belongs to which axis.
  calibrate_stick(0);
  calibrate_stick(1);
  // A stick whose two axis bits read 0 has no timers (never on the
  // emulated port, whose axis bits always read 1).
  const uint8_t port = gameport_in();
  for (int s = 0; s < 2; ++s)
    if (((port >> (2 * s)) & 3) == 0) ds_wr8(static_cast<uint16_t>(layout_var(G_joy_present) + s), 0);
  const uint16_t ok_at = layout_var(G_joy_axis_ok);
  ds_wr8(ok_at, static_cast<uint8_t>(ds_rd8(ok_at) >> 4));
  return (stick_present(1) ? 2 : 0) | (stick_present(0) ? 1 : 0);
}

int16_t joy_read(uint16_t stick, uint16_t x, uint16_t y) {
  const int s = stick_of(stick);
  // An absent stick leaves x and y untouched, so a caller cannot rely on them being cleared.
  if (!stick_present(s)) return 0;
  uint16_t m[2];
  gameport_read_axes(s == 0 ? STICK1_MASK : STICK2_MASK, &m[0], &m[1]);
  const uint16_t tmp = layout_var(G_joy_tmp_x);
  ds_wr16(tmp, static_cast<uint16_t>(axis_value(2 * s, m[0])));
  ds_wr16(y, static_cast<uint16_t>(axis_value(2 * s + 1, m[1])));
  const uint16_t vx = ds_rd16(tmp);
  // x is stored after y, so if both outputs name the same place, the x value remains.
  ds_wr16(x, vx);
  return static_cast<int16_t>(vx);
}

void joy_read_raw(uint16_t stick, uint16_t x, uint16_t y) {
  const int s = stick_of(stick);
  if (!stick_present(s)) return;
  uint16_t m[2];
  gameport_read_axes(s == 0 ? STICK1_MASK : STICK2_MASK, &m[0], &m[1]);
  ds_wr16(x, m[0]);
  ds_wr16(y, m[1]);
}

uint16_t joy_dir_bits(uint16_t stick) {
  if (!stick_present(stick_of(stick))) return 0;
  const uint16_t xy = layout_var(G_joy_dir_xy);
  joy_read(stick, xy, static_cast<uint16_t>(xy + 2));
  const auto x = static_cast<int16_t>(ds_rd16(xy)), y = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(xy + 2)));
  uint16_t bits = 0;
  // The limits differ by one: -30 sets no bit, but 30 does. With centre 200 and scale 162, right
  // starts at count 248, since 48 * 162 >> 8 = 30.
  if (x < -DIR_THRESHOLD) bits |= DIR_LEFT;
  if (x >= DIR_THRESHOLD) bits |= DIR_RIGHT;
  if (y < -DIR_THRESHOLD) bits |= DIR_UP;
  if (y >= DIR_THRESHOLD) bits |= DIR_DOWN;
  return bits;
}

int joy_button(uint16_t n) {
  if (n >= BUTTONS) return 0;
  // The port bit is 0 while pressed, so it is turned round here; button 1 is bit 5.
  return (gameport_in() >> (PORT_BUTTON_SHIFT + n) & 1) ? 0 : 1;
}

int16_t joy_axis(uint16_t n) {
  if (n >= AXES) return 0;
  // Presence is not checked. If the gamepad was missing at calibration and still is, count 400
  // meets centre 400 and gives 0.
  return axis_value(n, gameport_axis(n));
}

// An axis number out of range gives 0, whereas a missing gamepad gives 400.
uint16_t joy_axis_raw(uint16_t n) { return n >= AXES ? 0 : gameport_axis(n); }
