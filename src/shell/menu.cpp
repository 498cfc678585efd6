// The modal screen loop of the mission shell (module menu).
#include "shell/menu.h"

#include <algorithm>

#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/lm_main.h"
#include "dos/mouse.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/shell_timer.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/prefs.h"
#include "shell/stand_ins.h"
#include "sound/snd_control.h"

namespace {

uint8_t menu_scan() { return ds_rd8(LM_KEY_SCAN); }
bool menu_pressed() { return ds_rd16(LM_PRESS) != 0; }

void menu_clear_key() {
  ds_wr8(LM_KEY_SCAN, 0);
  ds_wr8(LM_KEY_CHAR, 0);
}

// The keyboard buffer emptied; the press states and the key cleared.
void menu_clear_sample() {
  // key_read takes one key at a time, so it is repeated until it gives 0.
  while (key_read() != 0) {
  }
  ds_wr16(LM_PRESS_PREV, 0);
  ds_wr16(LM_PRESS, 0);
  menu_clear_key();
}

// The navigation key's index 0-5, -1 for another scan code or none.
int menu_nav_index(uint8_t scan) {
  if (scan == 0) return -1;  // no key read
  // The index found here also selects the direction in LM_NAV_DIRS, so the two tables must keep
  // the same order.
  for (int i = 0; i < NAV_KEYS; ++i)
    if (ds_rd8(static_cast<uint16_t>(LM_NAV_SCANS + i)) == scan) return i;
  return -1;
}

// One sample with the hot keys; a hot key's scan and character are
// cleared, so that the frame callback does not see them.
void menu_poll_hot() {
  menu_poll();
  if (menu_hotkey(menu_scan())) menu_clear_key();
}

}  // namespace

// Takes one input sample: a key, the press state and the pointer position. Keyboard, joystick and
// mouse all end in the same cells, so callers need not know which device was used.
void menu_poll() {
  host_pump();
  // Must come before LM_PRESS is rewritten below, or the previous state would be lost.
  ds_wr16(LM_PRESS_PREV, ds_rd16(LM_PRESS));
  const uint16_t key = key_read();
  // The low byte of the key is the character and the high byte the scan code: 0x1C0D gives
  // character 0x0D and scan 0x1C.
  ds_wr8(LM_KEY_CHAR, static_cast<uint8_t>(key));
  uint8_t scan = static_cast<uint8_t>(key >> 8);
  if (scan == SCAN_TAB && (key_held(SCAN_LSHIFT) || key_held(SCAN_RSHIFT))) scan = SCAN_BACK_TAB;
  ds_wr8(LM_KEY_SCAN, scan);
  // A press is a state, not an event: it stays 1 in each sample for as long as the key or button
  // is held. LM_SPACE_OFF takes the space bar out of it.
  bool pressed = key_held(SCAN_ENTER) || (ds_rd8(LM_SPACE_OFF) == 0 && key_held(SCAN_SPACE));
  if (ds_rd8(LM_JOY_ON) != 0) {
    if (!pressed && (joy_button(0) || joy_button(1))) pressed = true;
    if (key != 0) {
      // A real key takes precedence over the stick and resets the repeat timer.
      tmr_set(LM_JOY_TIMER, 0);
    } else {
      const uint16_t bits = joy_dir_bits(0);
      if (bits != 0 && tmr_expired(LM_JOY_TIMER)) {
        // One direction is taken per sample, tested in the order down, up, left, right. Up with
        // left (bits 5) therefore gives up only.
        ds_wr8(LM_KEY_SCAN, bits & 2 ? SCAN_DOWN : bits & 1 ? SCAN_UP : bits & 4 ? SCAN_LEFT : SCAN_RIGHT);
        // A stick held over repeats its scan code only when this time has run out, not at each
        // poll.
        tmr_set(LM_JOY_TIMER, JOY_REPEAT_TICKS);
      }
    }
  }
  if (ds_rd8(LM_MOUSE_ON) != 0) {
    mouse_get_pos_dos3(LM_PTR_X, LM_PTR_Y);
    if (!pressed && (mouse_button_dos3(0) || mouse_button_dos3(1))) pressed = true;
  }
  ds_wr16(LM_PRESS, pressed ? 1 : 0);
  if (menu_nav_index(menu_scan()) >= 0) snd_play(SND_NAV);
  // The cell is read as signed, so 0xFFFF counts as -1 and is clamped to 0 instead of to the right
  // edge.
  const auto x = static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(ds_rd16(LM_PTR_X)), 0, PAGE_W - 1));
  const auto y = static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(ds_rd16(LM_PTR_Y)), 0, PAGE_H - 1));
  ds_wr16(LM_PTR_X, static_cast<uint16_t>(x));
  ds_wr16(LM_PTR_Y, static_cast<uint16_t>(y));
  // Moves the mouse to the clamped position too, so it does not keep a place outside the page.
  if (ds_rd8(LM_MOUSE_ON) != 0) mouse_move_to(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// Runs until the result cell is non-zero. The frame callback can end the loop by setting a result,
// or cancel Esc by clearing it. Without a callback Esc returns at once.
uint16_t menu_run(far_ptr frame) {
  menu_set_result(0);
  menu_clear_sample();
  // A key or press still held from the screen before must not act here.
  do {
    menu_poll();
    menu_hotkey(menu_scan());
  } while (menu_pressed() || menu_scan() == SCAN_ESC);
  menu_clear_key();
  ds_wr16(LM_PRESS, 0);
  if (frame != 0) {
    // The first call sees no key and no press, and a result it sets is dropped, so it cannot end
    // the loop.
    codeptr_call(frame);
    menu_set_result(0);
  }
  while (menu_get_result() == 0) {
    if (ds_rd8(LM_QUIT) != 0) {
      if (menu_message(LM_QUIT_TEXT, 1)) shell_exit(0);
      // After a no the flag must be cleared, or the question would come back on the next pass.
      ds_wr8(LM_QUIT, 0);
    }
    menu_poll();
    if (menu_scan() == SCAN_ESC) {
      menu_set_result(MENU_RESULT_ESC);
      if (frame == 0) return MENU_RESULT_ESC;
    } else {
      // Navigation runs before the callback, so the callback already works with the moved focus or
      // pointer.
      menu_key_nav();
    }
    if (menu_hotkey(menu_scan())) menu_clear_key();
    if (frame != 0) codeptr_call(frame);
  }
  return menu_get_result();
}

void menu_set_result(uint16_t r) { ds_wr16(LM_MENU_RESULT, r); }
uint16_t menu_get_result() { return ds_rd16(LM_MENU_RESULT); }

// Returns 1 whenever Alt or Ctrl is held, even for a key without an action, and callers then drop
// the key. Alt is tested first: Ctrl+Alt+X sets the quit flag, while Ctrl+X does nothing.
int16_t menu_hotkey(uint8_t scan) {
  if (key_held(SCAN_ALT)) {
    switch (scan) {
      case SCAN_HOT_Q:
      case SCAN_HOT_X: set_quit_flag(); break;
      case SCAN_HOT_T: shell_snapshot(); break;
      case SCAN_HOT_J: pref_toggle(0); break;
      case SCAN_HOT_D: pref_toggle(1); break;
      case SCAN_HOT_S: pref_toggle(2); break;
      case SCAN_HOT_M: pref_toggle(3); break;
      case SCAN_HOT_C: joy_recheck(); break;
      case SCAN_HOT_V: menu_message(LM_ALT_V_TEXT, 0); break;
      default: break;
    }
    return 1;
  }
  if (key_held(SCAN_CTRL)) {
    switch (scan) {
      case SCAN_HOT_Q: set_quit_flag(); break;
      case SCAN_HOT_T: shell_snapshot(); break;
      case SCAN_HOT_V: menu_message(LM_ALT_V_TEXT, 0); break;
      default: break;
    }
    return 1;
  }
  return 0;
}

// Shows a box over the current screen, waits for an answer and puts the old pixels back. Returns 1
// for yes or for a plain message, 0 for no. It changes the current rectangle, font and page
// selection.
int16_t menu_message(uint16_t text, int16_t yes_no) {
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const auto w = static_cast<int16_t>(gfx_text_width(text) + MENU_MSG_MARGIN);
  lm_set_cur_rect({static_cast<int16_t>(PAGE_W / 2 - w / 2), MENU_MSG_Y, w, MENU_MSG_H});
  // The saved area is larger than the box by MENU_MSG_GROW. The rectangle is shrunk to draw the
  // box and grown again for the copy, so that save, copy and restore cover the same area.
  rect_grow(MENU_MSG_GROW);
  lm_rect r = lm_cur_rect();
  const far_ptr buf = xfarmalloc(gfx_rect_size(r.w, r.h));
  if (buf == 0) assert_fail0(LM_MOD_MENU, MENU_LINE_NO_BUFFER);
  read_back();
  gfx_get_rect(buf, r.x, r.y, r.w, r.h);
  write_back();
  lm_rect_shrink(MENU_MSG_GROW);
  draw_popup_box();
  drv_wr8(DRV_TEXT_FG, MENU_MSG_TEXT_COL);
  const lm_rect box = lm_cur_rect();
  text_engrave(text, MENU_MSG_ENGRAVE_C1, MENU_MSG_ENGRAVE_C2, MENU_MSG_ENGRAVE_C3,
               lm_text_center_x(text, box.x, box.w), static_cast<int16_t>(box.y + MENU_MSG_TEXT_DY));
  rect_grow(MENU_MSG_GROW);
  write_front();
  rect_copy();
  // Drops the key that opened the message, so it cannot also answer it.
  menu_clear_sample();
  if (yes_no) {
    // Only the yes and no scan codes end this wait; Esc and presses are ignored.
    do menu_poll();
    while (menu_scan() != SCAN_YES && menu_scan() != SCAN_NO);
  } else {
    // The second loop waits for the release, so the press that closes the message does not also
    // click on the screen below.
    do menu_poll();
    while (menu_scan() == 0 && !menu_pressed());
    while (menu_pressed()) menu_poll();
  }
  r = lm_cur_rect();
  write_back();
  // The back page is restored first and then copied to the front, which leaves both pages as they
  // were under the box.
  gfx_put_rect(buf, r.x, r.y, r.w, r.h);
  read_back();
  write_front();
  gfx_copy_rect(r.x, r.y, r.w, r.h);
  xfarfree(buf);
  const auto lx = static_cast<int16_t>(ds_rd16(LM_HS_LAST_X)), ly = static_cast<int16_t>(ds_rd16(LM_HS_LAST_Y));
  // The copy to the front may have covered the pointer, so it is drawn again at its last position.
  cursor_draw(lx, ly);
  cursor_flush(lx, ly);
  if (!yes_no) return 1;
  // The scan cell still holds the answer, as nothing has polled since the wait ended.
  return menu_scan() == SCAN_YES ? 1 : 0;
}

// Polls once and reports a press or Esc; other keys do not count. Hot keys still work during the
// caller's own loop.
int16_t menu_busy() {
  menu_poll_hot();
  return menu_pressed() || menu_scan() == SCAN_ESC ? 1 : 0;
}

void menu_flush() { menu_clear_sample(); }

uint16_t menu_delay(int16_t n) {
  ds_wr16(layout_var(G_timer_countdown), static_cast<uint16_t>(n * MENU_DELAY_TICKS));
  menu_clear_sample();
  return menu_wait_timer();
}

// Returns the ticks left: 0 when the time ran out, more when a press or Esc cut the wait short.
// The loop only reads the countdown and relies on the timer to lower it.
uint16_t menu_wait_timer() {
  const uint16_t countdown = layout_var(G_timer_countdown);
  while (ds_rd16(countdown) != 0) {
    menu_poll_hot();
    if (menu_pressed() || menu_scan() == SCAN_ESC) break;
  }
  return ds_rd16(countdown);
}

void menu_key_nav() {
  if (ds_rd8(LM_NAV_ON) == 0) return;
  const int i = menu_nav_index(menu_scan());
  if (i >= 0) hs_navigate(ds_rd8(static_cast<uint16_t>(LM_NAV_DIRS + i)));
}

void menu_nav_on() { ds_wr8(LM_NAV_ON, 1); }
void menu_nav_off() { ds_wr8(LM_NAV_ON, 0); }

namespace {

// Registered during static initialisation, so both switches can be reached through their code
// pointers.
[[maybe_unused]] const bool menu_codeptrs = [] {
  codeptr_register(PROG_LM, LM_MENU_NAV_OFF_FN, codeptr_thunk<menu_nav_off>);
  codeptr_register(PROG_LM, LM_MENU_NAV_ON_FN, codeptr_thunk<menu_nav_on>);
  return true;
}();

}  // namespace
