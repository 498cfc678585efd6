// Calibration of the control devices: the prompts drawn in the quit box,
// the waits for a button, and the sequences that sample the stick or the
// game port's other axes and store the sorted ranges through the flight
// input's calibration store. Also the conflict message of the device menus,
// which shows through the same box and wait.
#include <algorithm>

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kbd.h"
#include "flight/dialog_engine.h"
#include "flight/input_devices.h"
#include "flight/input_poll.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/prefs_dialog.h"
#include "flight/str_pool.h"

namespace {

constexpr uint8_t CAL_SCAN_ESC = 1;
constexpr int16_t CAL_LOGICAL_BUTTONS = 4;
constexpr int16_t CAL_MODE_STICK = 0;
constexpr int16_t CAL_AXIS_FIRST = 1, CAL_AXIS_SECOND = 2;
constexpr uint16_t CAL_PORT_AXIS_A = 2, CAL_PORT_AXIS_B = 3;

uint16_t cal_at(uint16_t base, int n) { return static_cast<uint16_t>(base + n); }

// One poll of the waits: the sound update, the input poll into raw; false
// when Esc came or a quit was requested.
bool cal_poll(uint16_t raw) {
  kv_seam().vcr_sound_frame(0);
  kv_seam().input_poll(raw);
  return ds_rd8(cal_at(raw, RAW_SCAN)) != CAL_SCAN_ESC && ds_rd8(KV_QUIT_REQUEST) == 0;
}

// A near text list of string-pool group 0 entries (closed by 0) on the
// data-segment stack.
uint16_t cal_texts(std::initializer_list<int16_t> ids) {
  const uint16_t list = stk_alloc(static_cast<uint16_t>(4 * (ids.size() + 1)));
  int n = 0;
  for (int16_t id : ids) ds_wr32(cal_at(list, 4 * n++), str0(id));
  ds_wr32(cal_at(list, 4 * n), 0);
  return list;
}

int16_t cal_rd(uint16_t samples, int s) { return static_cast<int16_t>(ds_rd16(cal_at(samples, 2 * s))); }
void cal_wr(uint16_t samples, int s, int16_t v) { ds_wr16(cal_at(samples, 2 * s), static_cast<uint16_t>(v)); }

// Two steps: the third sample is the second, the second the mean of the
// first two (rounded down); then the three sorted ascending.
void cal_finish_axis(uint16_t samples, int16_t steps) {
  if (steps == 2) {
    const int16_t a = cal_rd(samples, 0), b = cal_rd(samples, 1);
    cal_wr(samples, 2, b);
    cal_wr(samples, 1, static_cast<int16_t>((int32_t{a} + b) >> 1));
  }
  int16_t v[CALIB_SAMPLES];
  for (int s = 0; s < CALIB_SAMPLES; ++s) v[s] = cal_rd(samples, s);
  std::sort(v, v + CALIB_SAMPLES);
  for (int s = 0; s < CALIB_SAMPLES; ++s) cal_wr(samples, s, v[s]);
}

// One prompt: the box of the two ids, a wait for the centre press (and the
// sampling between), then the corners. -1 when the box cannot be shown;
// else what calib_center gave (0 ends) with corners in *corners.
template <class Sample>
int cal_prompt(int16_t a, int16_t b, const Sample& sample, int16_t* corners) {
  const StackMark mark;
  const far_ptr box = kv_seam().quit_box(cal_texts({a, b}));
  if (box == 0) return -1;
  const int16_t centre = calib_center();
  *corners = 0;
  if (centre != 0) {
    sample();
    *corners = calib_corners();
  }
  kv_seam().quit_box_close(box);
  kv_seam().quit_check();
  return centre;
}

}  // namespace

int16_t calib_center() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  for (;;) {
    if (!cal_poll(raw)) return 0;
    const uint8_t presses = ds_rd8(cal_at(raw, RAW_FLAGS36));
    bool pressed = false;
    for (int16_t n = 0; n < CAL_LOGICAL_BUTTONS; ++n) {
      if ((presses & (CALIB_RAW36_PRESS_BUTTON0 << n)) == 0) continue;
      clear_button_latches(n);
      pressed = true;
    }
    if (pressed) return 1;
    host_pump();
  }
}

int16_t calib_corners() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  for (;;) {
    if (!cal_poll(raw)) return 0;
    if (ds_rd8(cal_at(raw, RAW_FLAGS35)) > CALIB_RAW35_HELD_ABOVE ||
        (ds_rd8(cal_at(raw, RAW_FLAGS36)) & CALIB_RAW36_BUTTON3) != 0) {
      kv_seam().sx_play(CALIB_SOUND, 0, 0, 0);
      host_wait_until_ns(host_ns() + CALIB_PAUSE_NS + 1);
      return 1;
    }
    host_pump();
  }
}

int16_t calib_msg() {
  if (calib_center() == 0) return 0;
  return calib_corners();
}

void calib_slider(int16_t a, int16_t b) {
  const StackMark mark;
  kv_dlg_redraw_all_606e();
  const far_ptr box = kv_seam().quit_box(cal_texts({a, STR_CONFLICT_MIDDLE, b}));
  // Without memory for the box nothing is shown, so nothing is waited for.
  if (box != 0) {
    calib_msg();
    kv_seam().quit_box_close(box);
  }
  kv_seam().quit_check();
}

void kv_calibrate(int16_t text, int16_t steps, int16_t mode, int16_t axes) {
  const StackMark mark;
  const uint16_t first = stk_alloc(2 * CALIB_SAMPLES);
  const uint16_t second = stk_alloc(2 * CALIB_SAMPLES);
  for (int s = 0; s < CALIB_SAMPLES; ++s) {
    cal_wr(first, s, 0);
    cal_wr(second, s, 0);
  }
  kv_dlg_redraw_all_606e();
  // Each axis holds three samples: no sequence takes more steps.
  steps = std::min<int16_t>(steps, CALIB_SAMPLES);
  int16_t corners = 0;
  bool given_up = false;  // the stick's sequence left after its first step
  int16_t s = 0;
  for (; s < steps; ++s) {
    const int16_t t = static_cast<int16_t>(text + 2 * s);
    const int centre = cal_prompt(t, static_cast<int16_t>(t + 1), [&] {
      if (mode == CAL_MODE_STICK) {
        if (s == 0) kv_seam().joy_detect();
        kv_seam().joy_read(0, cal_at(first, 2 * s), cal_at(second, 2 * s));
        return;
      }
      const auto raw = [](uint16_t n) { return static_cast<int16_t>(kv_seam().joy_axis_raw(n)); };
      if ((axes & CAL_AXIS_FIRST) != 0) cal_wr(first, s, raw(CAL_PORT_AXIS_A));
      if ((axes & CAL_AXIS_SECOND) != 0) cal_wr(second, s, raw(CAL_PORT_AXIS_B));
    }, &corners);
    if (centre < 0) return;
    // Esc (or a quit) ends the sequence; the stick's, after its first step,
    // through the closing prompt below. Esc in the corners' wait counts
    // the same as in the centre's.
    if (centre == 0 || corners == 0) {
      if (mode != CAL_MODE_STICK || s == 0) return;
      given_up = true;
      break;
    }
  }
  if (mode == CAL_MODE_STICK && (given_up || s > 1)) {
    const StackMark last;
    const far_ptr box = kv_seam().quit_box(cal_texts({text, static_cast<int16_t>(text + 1)}));
    if (box == 0) return;
    corners = calib_msg();
    kv_seam().quit_box_close(box);
  }
  if (given_up || corners == 0) return;
  if ((axes & CAL_AXIS_FIRST) != 0) {
    cal_finish_axis(first, steps);
    calib_set(mode, CAL_AXIS_FIRST, first);
  }
  if ((axes & CAL_AXIS_SECOND) != 0) {
    cal_finish_axis(second, steps);
    calib_set(mode, CAL_AXIS_SECOND, second);
  }
}
