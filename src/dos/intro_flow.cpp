// The intro's animation flow: the five scripts, the frames played with
// their delays, and the skip callback.
#include <cstdint>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/intro_main.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/main_devices.h"
#include "dos/mouse.h"
#include "dos/timer.h"

namespace {

uint32_t ticks() { return ds_rd32(INTRO_TICKS); }

}  // namespace

void intro_sequence() {
  // A forced module beats the random pick. A result of 0 leaves every script name without a
  // number.
  auto b = static_cast<int16_t>(ds_rd16(INTRO_FORCED));
  if (b == 0) b = module_pick(ds_rd8(static_cast<uint16_t>(layout_var(G_control_prf) + CTRL_MODULES)));
  const far_ptr skip = codeptr_far(INTRO_SKIP_FN);
  for (int i = 0; i < 5 && ds_rd8(INTRO_SKIP) == 0; ++i) {
    // The first two scripts never carry a number. With b = 3, scripts 2 to 4 get a 3 between base
    // and extension; -1 makes make_name_n add no digits.
    const int16_t n = i > 1 && b != 0 ? b : -1;
    const uint16_t name = make_name_n(INTRO_SCRIPT_NAMES[i][0], n, INTRO_SCRIPT_NAMES[i][1]);
    ds_wr8(layout_var(G_drv_fill_on), 1);
    ds_wr8(layout_var(G_drv_clip_on), 1);
    ds_wr16(layout_var(G_drv_clip_x1), 0);
    ds_wr16(layout_var(G_drv_clip_y1), 0);
    ds_wr16(layout_var(G_drv_clip_x2), 319);
    ds_wr16(layout_var(G_drv_clip_y2), 199);
    ds_wr16(INTRO_TIMER_SLOT, static_cast<uint16_t>(timer_add(codeptr_far(INTRO_TICK_FN), INTRO_TICK_RATE)));
    ds_wr32(INTRO_TICKS, 0);
    dev_ttm_init();
    // name is the buffer that make_name_n reuses on every call, so the script is loaded before the
    // next pass builds another name.
    if (dev_ttm_load(name) == 1 && dev_ttm_index(0) > 0) {
      chdir_unless(INTRO_TTM_DIR);
      const int16_t w = intro_ttm_play(0, -1, skip);
      if (w != TTM_PLAY_ENDED && w != TTM_PLAY_SKIPPED && intro_ttm_play(w, w, skip) != TTM_PLAY_ENDED)
        dev_ttm_run(INTRO_LAST_FRAME);
      // Without volumes, make_name_n builds paths relative to the starting folder, so the next
      // pass needs this change back.
      chdir_unless(INTRO_HOME_DIR);
      dev_ttm_free(0);
    }
    dev_ttm_shutdown();
    timer_remove(ds_rd16(INTRO_TIMER_SLOT));
    // After the first two scripts a random pick of none stays none.
    if (i == 1 && b == 0) b = -1;
  }
}

int16_t intro_ttm_play(int16_t first, int16_t last, far_ptr skip) {
  int16_t d = 0;
  int16_t a = first;
  for (; last == -1 || a <= last; ++a) {
    // Taken before the frame runs, so drawing time counts towards the delay and a slow frame waits
    // less.
    const uint32_t start = ticks();
    if (win_detect() == 0) ds_wr8(INTRO_WIN_FLAG, 0);
    const int16_t r = dev_ttm_run(a);
    if (r != 0) {
      dev_gfx_flip(1);
      dev_upd_flush(0);
    }
    const auto delay = static_cast<int16_t>(ds_rd16(layout_var(G_ttm_delay)));
    // -1 keeps the delay of the frame before: values 20, -1, 5 wait 20, 20 and 5 ticks.
    if (delay != -1) d = delay;
    // Going through uint16_t undoes the sign: a stored 40000 reads as -25536 in d and is waited as
    // 40000 again.
    const uint32_t until = start + static_cast<uint32_t>(static_cast<uint16_t>(d));
    if (skip != 0) {
      auto go_on = [&] { return static_cast<int16_t>(codeptr_call(skip)) != 0; };
      // A frame without delay still asks the callback once, otherwise a run of such frames could
      // not be skipped.
      if (d == 0) {
        if (!go_on()) return TTM_PLAY_SKIPPED;
      } else {
        while (ticks() < until) {
          host_pump();
          if (!go_on()) return TTM_PLAY_SKIPPED;
        }
      }
    } else {
      while (ticks() < until) host_pump();
    }
    // Tested after the wait, so the last delay still runs out and a skip during it wins over the
    // end.
    if (r == 0) return TTM_PLAY_ENDED;
  }
  return a;
}

int16_t intro_skip_check() {
  const uint16_t r = layout_var(G_control_prf);
  auto skipped = [] {
    ds_wr8(INTRO_SKIP, 1);
    return int16_t{0};
  };
  // Enter and Esc skip whatever devices are enabled. key_held looks at the key state, while
  // key_read takes one waiting word out of the keyboard buffer.
  if (key_held(SC_ENTER_KEY) || key_held(SC_ESC_KEY)) {
    key_read();
    return skipped();
  }
  const bool space = key_held(SC_SPACE_KEY) != 0;
  key_read();
  const bool joystick = ds_rd8(static_cast<uint16_t>(r + CTRL_JOYSTICK)) != 0;
  const bool mouse = ds_rd8(static_cast<uint16_t>(r + CTRL_MOUSE)) != 0;
  if (joystick) {
    if (space || joy_button(0) || joy_button(1)) return skipped();
    if (!mouse) return 1;
  } else if (!mouse) {
    return space ? skipped() : int16_t{1};
  }
  if (space) return skipped();
  if (mouse_button_dos3(0) || mouse_button_dos3(1)) return skipped();
  ds_wr8(INTRO_SKIP, 0);
  return 1;
}

namespace {

[[maybe_unused]] const bool intro_flow_codeptrs = [] {
  // Ties the far address in INTRO_SKIP_FN to the C++ routine, so that codeptr_call in
  // intro_ttm_play can reach it.
  codeptr_register(PROG_INTRO, INTRO_SKIP_FN, codeptr_thunk<intro_skip_check>);
  return true;
}();

}  // namespace
