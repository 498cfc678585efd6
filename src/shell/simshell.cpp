// The mission shell's services between its screens and the platform:
// timers, the animation player and its hooks, waits, the input switches
// and directory searches.
#include "shell/simshell.h"

#include <cstring>

#include "campaign/handoff_files.h"
#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/dos_find.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "dos/res_bitmap.h"
#include "dos/shell_files.h"
#include "dos/timer.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/events.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/stand_ins.h"

// Plays animation files frame by frame against a tick counter, waits for keys or time, switches
// the joystick and mouse, and walks directory searches, with state kept in data segment cells
// rather than C++ objects. ttm_play_file resets the animation ticks and hands frame ranges to
// ttm_play, which polls a skip callback such as ttm_skip_check between frames. A search has one
// shared record: dir_first arms it, dir_next runs it, and dir_list and lm_file_exists are built on
// that pair, so starting either one replaces a search in progress.
static_assert(LM_FIND_REC + FIND_NAME == LM_FIND_NAME);
static_assert(FIND_REC_SIZE == 43);
// dir_list copies names out of the find record into this table, so the two must not overlap.
static_assert(LM_FIND_REC + FIND_REC_SIZE <= LM_DIR_NAMES);

namespace {

uint32_t sim_anim_ticks() { return ds_rd32(LM_TTM_TICKS); }

// The skip callback's verdict: 1 go on (also without a callback), 0 skip.
bool sim_go_on(far_ptr skip) { return skip == 0 || static_cast<int16_t>(codeptr_call(skip)) != 0; }

bool sim_alt_or_ctrl() { return key_held(SCAN_ALT) || key_held(SCAN_CTRL); }

// A button 0 or 1 of a device that is in use.
bool sim_device_button() {
  // The in-use switch is tested first, so a device turned off in the shell cannot end a wait or
  // skip an animation.
  if (ds_rd8(LM_JOY_ON) != 0 && (joy_button(0) || joy_button(1))) return true;
  return ds_rd8(LM_MOUSE_ON) != 0 && (mouse_button_dos3(0) || mouse_button_dos3(1));
}

}  // namespace

// ---- Tick and timers -------------------------------------------------------------------

uint32_t shell_ticks() { return ds_rd32(LM_SHELL_TICKS); }

// Length 0 with a start one tick back makes the elapsed time exceed the length at once: at tick
// 500 the start is 499, elapsed 1. At tick 0 the start wraps to 0xFFFFFFFF and the unsigned
// difference is still 1.
void tmr_set_expired(uint16_t timer) {
  ds_wr16(static_cast<uint16_t>(timer + TMR_LENGTH), 0);
  ds_wr32(static_cast<uint16_t>(timer + TMR_START), ds_rd32(LM_SHELL_TICKS) - 1);
}

// ---- Animation playback -------------------------------------------------------------------

void ttm_play_file(uint16_t name, int16_t intro_end, int16_t variants, int16_t variant_length,
                   int16_t final_frame, far_ptr skip) {
  lm_clip(0, 0, PAGE_W - 1, PAGE_H - 1);
  const int slot = timer_add(codeptr_far(LM_TICK_CB), ANIM_TICK_RATE);
  ds_wr16(LM_ANIM_SLOT, static_cast<uint16_t>(slot));
  ds_wr32(LM_TTM_TICKS, 0);
  ttm_init();
  // A failed load or a file without frames skips only the playing; the shutdown and the timer
  // removal below run on every path.
  if (ttm_load(name) != -1 && ttm_index(0) > 0) {
    dev_chdir(LM_ANIM_DIR);
    const int16_t r = ttm_play(0, intro_end, skip);
    // A skip jumps straight to frame final_frame - 1, without the waits of the frames between.
    if (r == LM_PLAY_SKIPPED) {
      ttm_run(static_cast<int16_t>(final_frame - 1));
    } else if (r != LM_PLAY_ENDED) {
      // The intro returned its end frame, so the variants follow it back to back. With r = 40,
      // variant_length = 20 and v = 1, frames 60 to 79 are played.
      const int16_t v = rng_below(variants);
      const auto from = static_cast<int16_t>(r + v * variant_length);
      const auto to = static_cast<int16_t>(r + (v + 1) * variant_length);
      // A variant played to its end returns that frame number, so it too is followed by the final
      // frame; only an animation that ran out of frames is left as it stands.
      if (ttm_play(from, to, skip) != LM_PLAY_ENDED) ttm_run(static_cast<int16_t>(final_frame - 1));
    }
    dev_chdir_up();
    ttm_free(0);
  }
  ttm_shutdown();
  timer_remove(ds_rd16(LM_ANIM_SLOT));
}

// Returns end when the range was played through, LM_PLAY_ENDED when a frame could not be run, or
// LM_PLAY_SKIPPED. With LM_PLAY_NO_END as end, only the last two stop it.
int16_t ttm_play(int16_t first, int16_t end, far_ptr skip) {
  const uint16_t delay_at = layout_var(G_ttm_delay);
  int16_t delay = 0;
  for (int16_t f = first; end == LM_PLAY_NO_END || f < end; ++f) {
    // The marker lets the test after the frame tell a delay set by this frame, even 0, from none
    // set.
    ds_wr16(delay_at, LM_PLAY_NO_DELAY);
    // Taken before the frame is drawn, so drawing time counts towards the delay: with a delay of 6
    // and 4 ticks of drawing, 2 are left to wait.
    const uint32_t t0 = sim_anim_ticks();
    const bool ran = ttm_run(f) != 0;
    if (ran) {
      gfx_flip(1);
      upd_flush(0);
    }
    // A frame that sets no delay keeps the one before it.
    if (ds_rd16(delay_at) != LM_PLAY_NO_DELAY) delay = static_cast<int16_t>(ds_rd16(delay_at));
    // Without a delay the callback is still asked once a frame, so an undelayed animation can be
    // skipped too.
    if (delay == 0) {
      if (!sim_go_on(skip)) return LM_PLAY_SKIPPED;
    } else {
      while (static_cast<int32_t>(sim_anim_ticks() - t0) < delay) {
        if (!sim_go_on(skip)) return LM_PLAY_SKIPPED;
        host_pump();
      }
    }
    // Tested after the wait, so the last picture stays up for one more delay before the end is
    // reported.
    if (!ran) return LM_PLAY_ENDED;
  }
  return end;
}

int16_t ttm_skip_check() {
  // Alt and Ctrl come first: a combination such as Alt+Enter goes to the hotkeys and does not skip
  // the animation.
  if (sim_alt_or_ctrl()) {
    menu_hotkey(0);
    return 1;
  }
  if (key_held(SCAN_ENTER) || key_held(SCAN_ESC)) {
    key_read();
    return 0;
  }
  key_read();
  if (key_held(SCAN_SPACE) || sim_device_button()) return 0;
  return 1;
}

// ---- Hooks -----------------------------------------------------------------------------------

int16_t hook_draw_medal() {
  const StackMark mark;
  // Cleared first: a short or missing size file leaves widths 0, never
  // stack leftovers.
  const uint16_t sizes = stk_alloc(MEDAL_PICS * MEDAL_SIZE_BYTES);
  for (uint16_t i = 0; i < MEDAL_PICS * MEDAL_SIZE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(sizes + i), 0);
  // The medal files lie one directory up. Entering LM_MEDAL_DIR again afterwards keeps the
  // directory level the caller expects.
  dev_chdir_up();
  const uint16_t set = bmp_load_planes(make_name(LM_MEDAL_PICS_NAME, -1, LM_MEDAL_PICS_EXT));
  ds_wr16(LM_MEDAL_SET, set);
  file_read_n(sizes, MEDAL_SIZE_BYTES, MEDAL_PICS, make_name(LM_MEDAL_SIZES_NAME, -1, LM_MEDAL_SIZES_EXT));
  dev_chdir(LM_MEDAL_DIR);
  // A medal outside the table, or one the set has no frame for, is not drawn.
  const auto m = static_cast<int8_t>(ds_rd8(LM_MEDAL));
  // The medal number is a signed byte, so 0xFF reads as -1 and fails the range test before it can
  // index the size table.
  const uint16_t frame = m >= 0 && m < MEDAL_PICS ? lm_set_frame(set, m) : 0;
  if (frame != 0) {
    // The width comes from the size file, the height from the frame itself. Halves are truncated:
    // a width of 51 puts the left edge 25 pixels left of the centre.
    const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(sizes + MEDAL_SIZE_BYTES * m + MEDAL_SIZE_W)));
    const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
    const auto x = static_cast<int16_t>(MEDAL_CENTRE_X - w / 2);
    const auto y = static_cast<int16_t>(MEDAL_CENTRE_Y - h / 2);
    // The engine goes on drawing on its own pages after the hook.
    const uint16_t read = drv_rd16(DRV_PAGE_READ), write = drv_rd16(DRV_PAGE_WRITE);
    // The shown picture is copied first so that the medal is drawn over it. The result then goes
    // to the background page, which the queued update uses as its source for the front page.
    pages_front_to_back();
    bmp_draw(frame, x, y, 0);
    pages_back_to_bg();
    gfx_copy_rect(x, y, w, h);
    upd_add(x, y, w, h, UPD_COPY, static_cast<int16_t>(drv_rd16(DRV_PAGE_BG)),
            static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0, 0);
    drv_wr16(DRV_PAGE_READ, read);
    drv_wr16(DRV_PAGE_WRITE, write);
  }
  bmp_free(set);
  return 0;
}

int16_t hook_1() {
  event_ttm_text_hook();
  return 0;
}

// ---- Waits and switches -----------------------------------------------------------------------

void wait_ticks_or_key(uint16_t ticks) {
  // Written even for 0 ticks, so an earlier countdown does not run on; that case returns without
  // reading a key.
  ds_wr16(layout_var(G_timer_countdown), ticks);
  if (ticks == 0) return;
  for (;;) {
    host_pump();
    const uint16_t key = key_read();
    // The high byte is the scan code, the low byte the character: Enter, 0x1C0D, gives scan 0x1C
    // and character 0x0D. Both cells are rewritten on each pass, so after the wait they hold the
    // last read.
    const auto scan = static_cast<uint8_t>(key >> 8);
    ds_wr8(LM_KEY_SCAN, scan);
    ds_wr8(LM_KEY_CHAR, static_cast<uint8_t>(key));
    menu_hotkey(scan);
    // With Alt or Ctrl held, keys and buttons do not end the wait, but the countdown still can.
    if (!sim_alt_or_ctrl()) {
      if (scan == SCAN_ESC || scan == SCAN_ENTER || scan == SCAN_SPACE) return;
      if (sim_device_button()) return;
    }
    if (countdown_get() == 0) return;
  }
}

int16_t joy_toggle() {
  const uint16_t present = layout_var(G_joy_present);
  const uint8_t on = ds_rd8(LM_JOY_ON) == 0 ? 1 : 0;
  ds_wr8(LM_JOY_ON, on);
  if (on) {
    // Cleared so that an earlier detection cannot count; the switch stays on only if calibration
    // sets the flag again. The return value is therefore the state reached, not the one asked for.
    ds_wr8(present, 0);
    joy_calibrate();
    ds_wr8(LM_JOY_ON, ds_rd8(present) != 0 ? 1 : 0);
  }
  return ds_rd8(LM_JOY_ON);
}

// Can turn a joystick off that no longer answers, but does not turn one on.
void joy_recheck() {
  if (ds_rd8(LM_JOY_ON) == 0) return;
  const uint16_t present = layout_var(G_joy_present);
  ds_wr8(present, 0);
  joy_calibrate();
  ds_wr8(LM_JOY_ON, ds_rd8(present) != 0 ? 1 : 0);
}

int16_t mouse_toggle() {
  uint8_t on = ds_rd8(LM_MOUSE_ON) == 0 ? 1 : 0;
  if (on) {
    on = ds_rd8(layout_var(G_mouse_present)) != 0 ? 1 : 0;
    // The device takes over the shell's pointer position, so the pointer does not jump when the
    // mouse is switched on.
    if (on) mouse_move_to(ds_rd16(LM_PTR_X), ds_rd16(LM_PTR_Y));
  }
  ds_wr8(LM_MOUSE_ON, on);
  return on;
}

int16_t joy_enabled() { return ds_rd8(LM_JOY_ON); }
int16_t mouse_enabled() { return ds_rd8(LM_MOUSE_ON); }

// ---- Directory searches -----------------------------------------------------------------------

void dir_first(uint16_t pattern, int16_t attributes) {
  ds_wr16(LM_FIND_ATTRS, static_cast<uint16_t>(attributes));
  ds_wr16(LM_FIND_PATTERN, pattern);
  ds_wr16(LM_FIND_FIRST, 1);
}

// The returned name lies in the shared find record and is overwritten by the next call; copy it to
// keep it. 0 stands for no further match and for a failed search alike.
uint16_t dir_next() {
  uint16_t result = 0;
  int found = 0;
  if (ds_rd16(LM_FIND_FIRST) != 0) {
    ds_wr16(LM_FIND_FIRST, 0);
    found = dos_findfirst(ds_rd16(LM_FIND_PATTERN), ds_rd16(LM_FIND_ATTRS), LM_FIND_REC, &result);
  } else {
    found = dos_findnext(LM_FIND_REC, &result);
  }
  return found ? LM_FIND_NAME : 0;
}

// Returns the table of names without extensions, or 0 with a count of 0 when nothing matches.
// Matches beyond DIR_LIST_MAX are left out.
uint16_t dir_list(uint16_t pattern, uint16_t count) {
  dir_first(pattern, 0);
  int16_t n = 0;
  while (n < DIR_LIST_MAX) {
    const uint16_t name = dir_next();
    if (name == 0) break;
    const auto buf = static_cast<uint16_t>(LM_DIR_NAMES + DIR_NAME_BYTES * n);
    for (uint16_t i = 0; i < DIR_NAME_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(buf + i), ds_rd8(static_cast<uint16_t>(name + i)));
    // The copy has a fixed length, so the last byte is forced to NUL to end the string in any
    // case.
    ds_wr8(static_cast<uint16_t>(buf + DIR_NAME_BYTES - 1), 0);
    ds_wr16(static_cast<uint16_t>(LM_DIR_TABLE + 2 * n), buf);
    ++n;
  }
  ds_wr16(count, static_cast<uint16_t>(n));
  if (n == 0) return 0;
  strip_ext(LM_DIR_TABLE, n);
  return LM_DIR_TABLE;
}

// Cuts each name in place at its first dot: "A.B.C" becomes "A", and a name that begins with a dot
// becomes empty.
void strip_ext(uint16_t names, int16_t n) {
  for (int16_t k = 0; k < n; ++k) {
    uint16_t p = ds_rd16(static_cast<uint16_t>(names + 2 * k));
    for (uint8_t c = ds_rd8(p); c != 0; c = ds_rd8(++p)) {
      if (c == '.') {
        ds_wr8(p, 0);
        break;
      }
    }
  }
}

int16_t lm_file_exists(uint16_t name) {
  dir_first(name, 0);
  return dir_next() != 0 ? 1 : 0;
}

int simshell_codeptrs() {
  codeptr_register(PROG_LM, LM_TTM_SKIP_CHECK_FN, codeptr_thunk<ttm_skip_check>);
  codeptr_register(PROG_LM, LM_HOOK_DRAW_MEDAL_FN, codeptr_thunk<hook_draw_medal>);
  codeptr_register(PROG_LM, LM_HOOK_1_FN, codeptr_thunk<hook_1>);
  codeptr_register(PROG_LM, LM_JOY_TOGGLE_FN, codeptr_thunk<joy_toggle>);
  codeptr_register(PROG_LM, LM_MOUSE_TOGGLE_FN, codeptr_thunk<mouse_toggle>);
  // Must be kept equal to the number of registrations above.
  return 5;
}

namespace {

// Registers the pointers during static initialisation, ahead of main.
[[maybe_unused]] const int simshell_codeptrs_registered = simshell_codeptrs();

}  // namespace
