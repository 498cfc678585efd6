// The live flight's frame loop.
#include "flight/flight_loop.h"

#include <algorithm>
#include <array>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "flight/frame_time.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "flight/time_base.h"
#include "flight/vcr_session.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

using namespace fields;

namespace {

// Scan codes of the loop's keys.
constexpr uint8_t SC_ESC = 0x01, SC_Q = 0x10, SC_R = 0x13, SC_P = 0x19, SC_S = 0x1F, SC_D = 0x20, SC_J = 0x24,
                  SC_M = 0x32, SC_F10 = 0x44;
constexpr uint8_t RAW33_CTRL = 0x80;   // shift-state bit 2
constexpr uint8_t RAW34_ALT = 0x01;    // shift-state bit 3
constexpr uint8_t RAW36_BUTTON3 = 0x01;
// Byte +35 above this: one of logical buttons 0-2 is held (bits 5-7).
constexpr uint8_t RAW35_BUTTONS_HELD = 31;

bool recording() { return ds_rd8(KV_VCR_RECORDING) != 0; }

// The real frame step as the end tests add it.
int16_t dt_real_step() { return std::max<int16_t>(rd(KV_DT_REAL), -32767); }

// The automatic end prompt's countdown; true when the prompt is to open.
bool auto_end_prompt(uint16_t raw, uint8_t state) {
  const bool active = ds_rd8(at(raw, RAW_FLAGS35)) > RAW35_BUTTONS_HELD ||
                      (ds_rd8(at(raw, RAW_FLAGS36)) & RAW36_BUTTON3) != 0 || ds_rd8(at(raw, RAW_SCAN)) != 0;
  const int32_t step = dt_real_step();
  if (ds_rd8(KV_END_COUNTDOWN_ON) == 0) {
    ds_wr8(KV_END_COUNTDOWN_ON, 1);
    if (state != END_CARRIER && state != END_HOME) {
      // The player done alone: the first frame's step is taken off at once.
      wr32(KV_END_COUNTDOWN, END_WAIT_DONE - step);
      return false;
    }
    wr32(KV_END_COUNTDOWN, END_WAIT_LANDED);
  }
  // 32-bit wrapping subtraction, as the DOS long arithmetic.
  const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(rd32(KV_END_COUNTDOWN)) - static_cast<uint32_t>(step));
  wr32(KV_END_COUNTDOWN, left);
  if (left > 0) return false;
  if (active) {
    wr32(KV_END_COUNTDOWN, 0);  // waits until the player lets go
    return false;
  }
  ds_wr8(KV_END_PROMPT_DONE, 1);
  return kv_seam().end_danger(ds_rd16(KV_PLAYER_PLANE)) == 0;
}

void put_data(int16_t subtype, uint16_t count, uint16_t data) {
  if (recording()) kv_seam().vcr_put_data(subtype, static_cast<int16_t>(count), data);
}

void map_key() {
  const uint16_t before = kv_seam().map_target();
  std::array<uint8_t, MAP_TARGET_BYTES> copy{};
  if (before != 0)
    for (uint16_t i = 0; i < MAP_TARGET_BYTES; ++i) copy[i] = ds_rd8(at(before, i));
  kv_seam().sx_stop_all();
  kv_seam().map_mode_on();
  kv_seam().fltmap();
  kv_seam().map_mode_off();
  if (!recording()) return;
  const uint16_t now = kv_seam().map_target();
  if (now != 0) {
    bool same = before != 0;
    for (uint16_t i = 0; same && i < MAP_TARGET_BYTES; ++i) same = ds_rd8(at(now, i)) == copy[i];
    if (!same) put_data(TAPE_DATA_TARGET, MAP_TARGET_BYTES, now);
  } else if (before != 0) {
    put_data(TAPE_DATA_NO_TARGET, 0, 0);
  }
}

void prefs_key() {
  kv_seam().sx_stop_all();
  if (kv_seam().prefs_dialog() == 0 || !recording()) return;
  StackMark mark;
  const uint16_t value = stk_alloc(2);
  wr(value, slider_value(SLIDER_TIME_SCALE));
  put_data(TAPE_DATA_TIME_SCALE, 2, value);
}

void realism_key() {
  kv_seam().sx_stop_all();
  if (kv_seam().realism_dialog_in_flight() == 0) return;
  put_data(TAPE_DATA_REALISM, REALISM_BLOCK_BYTES, KV_REALISM_BLOCK);
  kv_seam().palfx_frame();
}

// A state message: the off or on text of the switch.
void state_message(uint16_t table, int16_t on) {
  kv_seam().flight_message(ds_rd16(static_cast<uint16_t>(table + 2u * static_cast<uint16_t>(on))));
}

// The frame's key; true when it opens the end prompt.
bool frame_key(uint16_t raw) {
  const uint8_t scan = ds_rd8(at(raw, RAW_SCAN));
  if (scan == 0 || (ds_rd8(at(raw, RAW_FLAGS33)) & RAW33_CTRL) != 0) return false;
  const bool alt = (ds_rd8(at(raw, RAW_FLAGS34)) & RAW34_ALT) != 0;
  switch (scan) {
    case SC_ESC:
    case SC_Q:
      return !alt && ds_rd8(KV_RADIO_MENU_SHOWN) == 0 && ds_rd8(KV_END_STATE) != END_COMMAND;
    case SC_R:
      if (alt) realism_key();
      break;
    case SC_P:
      flight_pause();
      break;
    case SC_S:
      if (alt) state_message(KV_STATE_MSG_SOUND, kv_seam().sx_is_on());
      break;
    case SC_D:
      if (alt) state_message(KV_STATE_MSG_MOUSE, kv_seam().mouse_flag_get());
      break;
    case SC_J:
      if (alt) state_message(KV_STATE_MSG_JOY, kv_seam().joy_flight_get());
      break;
    case SC_M:
      if (!alt) map_key();
      break;
    case SC_F10:
      if (!alt) prefs_key();
      break;
    default:
      break;
  }
  return false;
}

// Waits out the frame; its length in ticks, rounded down to 4. The
// countdown stops at 0, 511 ticks into the frame: a longer --frame-ticks
// would wait for a count that never comes, so the wait ends there. Only
// the program's timer routine counts it down: the effects' start installs
// that timer, and the start-up installs it itself when the effects' start
// failed (sim_init), where the DOS program waited here for ever.
int16_t pace_frame() {
  if (rd(KV_TIMING_SWITCH) != 0) return UNPACED_FRAME_TICKS;
  const uint16_t countdown = layout_var(G_timer_countdown);
  const int want = std::min(host_frame_ticks(), int{FRAME_COUNTDOWN_START});
  int t = FRAME_COUNTDOWN_START - ds_rd16(countdown);
  while (t < want) {
    host_pump();
    t = FRAME_COUNTDOWN_START - ds_rd16(countdown);
  }
  return static_cast<int16_t>(t & ~3);
}

}  // namespace

int16_t flight_loop() {
  StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  const uint16_t controls = stk_alloc(CONTROLS_BYTES);
  const uint16_t view = stk_alloc(VIEW_REC_BYTES);
  const uint16_t down_countdown = stk_alloc(2);
  wr(down_countdown, DOWN_COUNTDOWN_START);
  ds_wr8(KV_VCR_SESSION_MODE, 0);
  bool player_down = false;
  bool end_written = false;
  int16_t result = 1;

  for (;;) {
    kv_seam().input_poll(raw);

    const uint8_t state = ds_rd8(KV_END_STATE);
    bool prompt = false;
    if (state == END_CRASH) break;
    if (state == END_COMMAND) {
      const int16_t sum = static_cast<int16_t>(ds_rd16(KV_END_DELAY_SUM) + static_cast<uint16_t>(dt_real_step()));
      wr(KV_END_DELAY_SUM, sum);
      if (sum > END_COMMAND_DELAY) break;
    } else if (ds_rd8(KV_END_PROMPT_DONE) == 0 &&
               (state == END_CARRIER || state == END_HOME || ds_rd8(KV_PLAYER_DONE) != 0)) {
      prompt = auto_end_prompt(raw, state);
    }
    if (!prompt) prompt = frame_key(raw);
    if (prompt) {
      kv_seam().sx_stop_all();
      const int16_t answer = kv_seam().end_prompt();
      if (answer == END_PROMPT_END) break;
      if (answer == END_PROMPT_END_OTHER) {
        result = 0;
        break;
      }
    }

    ds_wr16(layout_var(G_timer_countdown), FRAME_COUNTDOWN_START);
    kv_seam().controls_map(controls, raw);
    if (player_down) {
      for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(at(view, i), ds_rd8(at(KV_DOWN_VIEW_REC, i)));
    } else {
      kv_seam().view_input(view, raw, 1);
    }
    player_down = (kv_seam().sim_step(controls) & 2) != 0;
    ds_wr32(KV_VCR_REC_FRAMES, ds_rd32(KV_VCR_REC_FRAMES) + 1u);
    const bool view_pending = kv_seam().view_input_pending(view) != 0;
    if (view_pending && (kv_seam().view_update(view) & 1) != 0) redraw_all();
    kv_seam().vcr_sound_frame(1);
    kv_seam().kv_draw_frame(rd(KV_REDRAW_COUNT), 1);
    wr(KV_REDRAW_COUNT, std::max<int16_t>(static_cast<int16_t>(rd(KV_REDRAW_COUNT) - 1), 0));

    const int16_t t = pace_frame();
    wr(at(controls, CTL_FRAME_LEN), t >> 2);
    const bool finish = player_down && rd(down_countdown) == 0;
    if (recording()) {
      kv_seam().vcr_put(TAPE_CONTROLS, controls);
      if (view_pending) kv_seam().vcr_put(TAPE_VIEW, view);
      if (finish) {
        kv_seam().vcr_put(TAPE_END, 0);
        end_written = true;
      }
    }
    timebase_frame(t);
    if (finish) break;
    if (player_down) wr(down_countdown, std::max<int32_t>(int32_t{rd(down_countdown)} - rd(KV_DT), 0));
  }

  if (recording() && !end_written) kv_seam().vcr_put(TAPE_END, 0);
  ds_wr32(static_cast<uint16_t>(KV_REC_HEADER + REC_HEADER_FRAMES), ds_rd32(KV_VCR_REC_FRAMES));
  ds_wr32(static_cast<uint16_t>(KV_REC_HEADER + REC_HEADER_CLOCK), clock_get());
  return result;
}
