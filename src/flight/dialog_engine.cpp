// The dialog engine: activation, the hit dispatch with its per-item press
// state machine, the dirty-rectangle redraw with the pointer sprite, the
// draw-all pass, the modal poll, and the waits the flight program uses
// outside dialogs.
#include "flight/dialog_engine.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/flight_input.h"
#include "flight/dialog_engine_internal.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/pointer_input.h"
#include "flight/quit_prompt.h"
#include "flight/time_base.h"
#include "flight/vcr_trace.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/pal_fx.h"
#include "gfx/vga_drv.h"

namespace {

// The raw input's button bits that count as a click for key_or_click: the
// fire and the second button.
constexpr uint8_t DE_CLICK_BUTTONS = 0x60;
constexpr uint8_t DE_SCAN_ESC = 1;

// Blocks the quit prompt, redraws the flight picture and the recorder's
// panel, wipes it in and unblocks.
void de_redraw_behind() {
  quit_block();
  kv_seam().vcr_refresh_screen(0);
  kv_seam().wipe_in(DLG_WIPE_DELAY);
  quit_unblock();
}

}  // namespace

// Callbacks take no arguments: they find their item through KV_CUR_ITEM and its state through
// KV_CUR_STATE, so both must be set before this call. The callback pointer must not be 0;
// dlg_hit_dispatch and dlg_key_filter test that first.
void dlg_run_callback() {
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  const far_ptr fn = fp_rd32(far_seg(item), static_cast<uint16_t>(far_off(item) + ITEM_CALLBACK));
  const auto param = static_cast<int16_t>(dlg_field16(item, ITEM_PARAM));
  // A parameter of -1 names no string and reaches the callback unchanged, even on an item with the
  // pool flag.
  if ((dlg_field8(item, ITEM_FLAGS) & ITEM_F_POOL_ID) == 0 || param == -1) {
    codeptr_call(fn);
    return;
  }
  // The address comes from the local item, so the restore below reaches the right field even if
  // the callback makes another item current.
  const uint16_t at = static_cast<uint16_t>(far_off(item) + ITEM_PARAM);
  fp_wr16(far_seg(item), at, far_off(kv_seam().str(0, param)));
  codeptr_call(fn);
  // The id goes back in place of the text's offset; otherwise the next run would look that offset
  // up as a string id.
  fp_wr16(far_seg(item), at, static_cast<uint16_t>(param));
}

void dlg_activate(far_ptr items, int16_t count) {
  if (count > DLG_MAX_ITEMS) host_fatal(DLG_MSG_TOO_MANY, int{count});
  ds_wr32(KV_DLG_ITEM_PTR, items);
  // The count stays 0 until the latches are cleared, and a zero or negative count leaves the
  // dialog empty.
  dlg_set_i16(KV_DLG_ITEM_N, 0);
  if (count > 0) {
    for (int16_t i = 0; i < count; ++i) ds_wr8(dlg_latch_at(i), 0);
    dlg_set_i16(KV_DLG_ITEM_N, count);
  }
  int16_t n = 0;
  for (int16_t i = 0; i < dlg_n_in_arrays(); ++i)
    if ((dlg_field8(dlg_item_of(items, i), ITEM_FLAGS) & ITEM_F_FOCUS) != 0) dlg_set_i16(dlg_focus_at(n++), i);
  dlg_set_i16(KV_FOCUS_N, n);
  // Position -1 with a step of 1 lands on the first focus entry: with three entries, (-1 + 3 + 1)
  // % 3 = 0.
  dlg_set_i16(KV_FOCUS_POS, -1);
  focus_draw(0, 0, 1);
}

void dlg_force_redraw() { ds_wr8(KV_DLG_REDRAW_REQ, 1); }

// Works in two passes, so that every item's state is settled before the first callback runs. The
// return value is whatever the callbacks leave in KV_DLG_RESULT, which starts at 0.
int16_t dlg_hit_dispatch(int16_t x, int16_t y, int16_t button, int16_t full) {
  read_back();
  write_back();
  dlg_set_i16(KV_DLG_FULL_PASS, full);
  dlg_set_i16(KV_DLG_PTR_X, x);
  dlg_set_i16(KV_DLG_PTR_Y, y);
  dlg_set_i16(KV_DLG_RESULT, 0);
  ds_wr32(KV_HOVER_ITEM, 0);
  // In a full pass each state carries the draw bit, so items that ask for it run wherever the
  // pointer is.
  const uint16_t base = full != 0 ? ITEM_S_DRAW : 0;
  const far_ptr items = ds_rd32(KV_DLG_ITEM_PTR);
  const int16_t n = dlg_n_in_arrays();

  // The state of every item; a pressed item before a released or lost one
  // turns the callback order round, so the release is seen first.
  bool pressed_seen = false, reverse = false;
  for (int16_t i = 0; i < n; ++i) {
    dlg_make_current(items, i);
    item_iter();
    const uint8_t latch = ds_rd8(dlg_latch_at(i));
    uint16_t state = base;
    if (point_in_item(x, y) != 0) {
      // Where items overlap, the last one under the pointer stays as the hover item.
      ds_wr32(KV_HOVER_ITEM, ds_rd32(KV_CUR_ITEM));
      if (button != 0) {
        // The latch remembers the button from the previous pass. Button down, down, up over one
        // item gives pressed, held, released. Sliding onto an item with the button already down
        // also counts as pressed, because that item's own latch is still 0.
        state |= latch == 0 ? ITEM_S_IN | ITEM_S_PRESSED : ITEM_S_IN | ITEM_S_HELD;
        ds_wr8(dlg_latch_at(i), static_cast<uint8_t>(button & 0xFF));
      } else {
        state |= latch == 0 ? ITEM_S_IN : ITEM_S_IN | ITEM_S_RELEASED;
        ds_wr8(dlg_latch_at(i), 0);
      }
    } else {
      state |= ITEM_S_OUT;
      if (latch != 0) {
        state |= ITEM_S_LOST;
        ds_wr8(dlg_latch_at(i), 0);
      }
    }
    ds_wr16(dlg_state_at(i), state);
    // Example: the button is held while the pointer slides from item 5 to item 2. Item 2 is
    // pressed and item 5 lost, so the callbacks run from the last item down and 5 comes before 2.
    // Sliding from 2 to 5 already has the right order.
    if (pressed_seen && (state & (ITEM_S_RELEASED | ITEM_S_LOST)) != 0) reverse = true;
    if ((state & ITEM_S_PRESSED) != 0) pressed_seen = true;
  }

  for (int16_t k = 0; k < n; ++k) {
    const int16_t i = reverse ? static_cast<int16_t>(n - 1 - k) : k;
    // Walked from item 0 in reverse order, so that the origin is the
    // item's own in either order.
    dlg_make_current(items, i);
    if (reverse)
      focus_prev();
    else
      item_iter();
    const uint16_t state = ds_rd16(dlg_state_at(i));
    ds_wr16(KV_CUR_STATE, state);
    const far_ptr item = ds_rd32(KV_CUR_ITEM);
    const bool runs = (dlg_field8(item, ITEM_MASK) & state) != 0 &&
                      fp_rd32(far_seg(item), static_cast<uint16_t>(far_off(item) + ITEM_CALLBACK)) != 0;
    // dlg_redraw_dirty reads this mark to choose the rectangles it copies to the front page.
    ds_wr8(dlg_ran_at(i), runs ? 1 : 0);
    if (runs) dlg_run_callback();
  }
  return dlg_i16(KV_DLG_RESULT);
}

// The sprite is drawn into the back page over a saved background, shown with the copy to the front
// page, then removed from the back page again.
void dlg_redraw_dirty() {
  const uint8_t wipe = ds_rd8(KV_DLG_WIPE);
  ds_wr8(KV_DLG_WIPE, 0);
  kv_clip_full();
  read_back();
  write_back();

  const uint16_t frame = ds_rd16(KV_PTR_FRAME);
  const far_ptr save = ds_rd32(KV_PTR_SAVE_BUF);
  const int16_t px = dlg_i16(KV_DLG_PTR_X), py = dlg_i16(KV_DLG_PTR_Y);
  int16_t w = 0, h = 0;
  if (frame != 0 && save != 0 && dlg_i16(KV_PTR_ENABLED) != 0) {
    const auto fw = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
    const auto fh = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
    // Clips at the right and bottom edges: a 16-pixel-wide sprite at x 310 keeps 10 columns.
    // Nothing is left at x 320, so no sprite is drawn.
    const int right = DLG_SCREEN_W - px, bottom = DLG_SCREEN_H - py;
    w = static_cast<int16_t>(fw < right ? fw : right);
    h = static_cast<int16_t>(fh < bottom ? fh : bottom);
    if (w < 1 || h < 1) {
      w = h = 0;
    } else {
      gfx_get_rect(save, px, py, w, h);
      gfx_sprite(frame, px, py);
    }
  }

  pages_back_to_front();
  // Item 0 having run counts like a full pass: the whole page is copied, not just that item's
  // rectangle.
  if (dlg_i16(KV_DLG_FULL_PASS) == 0 && ds_rd8(dlg_ran_at(0)) == 0) {
    const far_ptr items = ds_rd32(KV_DLG_ITEM_PTR);
    for (int16_t i = 0; i < dlg_n_in_arrays(); ++i) {
      dlg_make_current(items, i);
      // Items that did not run are walked too, since they may set the origin that later rectangles
      // are relative to.
      item_iter();
      if (ds_rd8(dlg_ran_at(i)) != 0)
        gfx_copy_rect(dlg_i16(KV_CUR_RECT_X), dlg_i16(KV_CUR_RECT_Y), dlg_i16(KV_CUR_RECT_W), dlg_i16(KV_CUR_RECT_H));
    }
  } else if (wipe == 0) {
    copy_screen();
  } else {
    kv_seam().wipe_in(DLG_WIPE_DELAY);
  }

  pages_back_to_front();
  // Erases the old sprite from the front page, as its place may lie outside every rectangle copied
  // above. A saved width of 0 means there is none.
  if (dlg_i16(KV_PTR_SAVED_W) != 0)
    gfx_copy_rect(dlg_i16(KV_PTR_SAVED_X), dlg_i16(KV_PTR_SAVED_Y), dlg_i16(KV_PTR_SAVED_W), dlg_i16(KV_PTR_SAVED_H));
  if (w != 0) {
    dlg_set_i16(KV_PTR_SAVED_W, w);
    dlg_set_i16(KV_PTR_SAVED_H, h);
    dlg_set_i16(KV_PTR_SAVED_Y, py);
    dlg_set_i16(KV_PTR_SAVED_X, px);
    // This copy must come before the background is put back, or a partial redraw would show no
    // sprite.
    gfx_copy_rect(px, py, w, h);
    write_back();
    gfx_put_rect(save, px, py, w, h);
  } else {
    dlg_set_i16(KV_PTR_SAVED_W, 0);
  }
}

int16_t dlg_key_filter(far_ptr items, int16_t count) {
  dlg_set_i16(KV_DLG_RESULT, 0);
  for (int16_t i = 0; i < count; ++i) {
    dlg_make_current(items, i);
    item_iter();
    const far_ptr item = ds_rd32(KV_CUR_ITEM);
    // Tested only after item_iter, because a skipped item can still move the origin for those
    // after it.
    if ((dlg_field8(item, ITEM_MASK) & ITEM_S_DRAW) == 0) continue;
    if (fp_rd32(far_seg(item), static_cast<uint16_t>(far_off(item) + ITEM_CALLBACK)) == 0) continue;
    ds_wr16(KV_CUR_STATE, ITEM_S_DRAW);
    dlg_run_callback();
  }
  return dlg_i16(KV_DLG_RESULT);
}

void kv_dlg_redraw_all_53a6(uint8_t scan, int16_t ch) {
  dlg_set_i16(KV_DLG_KEY_CHAR, ch);
  dlg_set_i16(KV_DLG_KEY_SCAN, scan);
}

void kv_dlg_redraw_all_606e() { de_redraw_behind(); }

int16_t dlg_poll() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  const uint16_t ptr = stk_alloc(POINTER_REC_BYTES);
  if (quit_pending() != 0) {
    de_redraw_behind();
    quit_prompt();
    // The prompt has drawn over the dialog, so this poll draws all items again and wipes the
    // picture in.
    ds_wr8(KV_DLG_WIPE, 1);
    ds_wr8(KV_DLG_REDRAW_REQ, 1);
  }
  kv_seam().vcr_sound_frame(0);
  kv_seam().input_poll(raw);
  host_pump();
  int16_t result = 0;
  const uint8_t scan = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN));
  if (scan == DE_SCAN_ESC) {
    // Esc skips the dispatch, so latches and a pending redraw request stay as they are.
    pointer_store(DLG_ESC_X, DLG_ESC_Y);
    result = DLG_DONE;
  } else {
    pointer_input(ptr, raw);
    vcr_debug_mouse(ptr);
    const int16_t x = dlg_i16(static_cast<uint16_t>(ptr + PTR_X));
    const int16_t y = dlg_i16(static_cast<uint16_t>(ptr + PTR_Y));
    const int16_t click = dlg_i16(static_cast<uint16_t>(ptr + PTR_CLICK));
    if (click >= CLICK_LEFT && click <= CLICK_DOWN) {
      kv_seam().sx_play(DLG_SOUND_CLICK, 0, 0, 0);
      // Click codes 1 to 4 become directions 0 to 3. The pointer may move here, but the dispatch
      // below still tests the x and y read before.
      dlg_click(x, y, static_cast<int16_t>(click - 1));
    }
    write_back();
    // The character is sign-extended, so codes from 80h up arrive negative: E9h becomes -23.
    kv_dlg_redraw_all_53a6(scan, static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(raw + RAW_CHAR))));
    result = dlg_hit_dispatch(x, y, dlg_i16(static_cast<uint16_t>(ptr + PTR_BUTTON)), ds_rd8(KV_DLG_REDRAW_REQ));
    dlg_redraw_dirty();
    ds_wr8(KV_DLG_REDRAW_REQ, 0);
  }
  kv_seam().vcr_sound_frame(0);
  return result;
}

far_ptr dlg_items() { return ds_rd32(KV_DLG_ITEM_PTR); }
int16_t dlg_count() { return dlg_i16(KV_DLG_ITEM_N); }
int16_t dlg_item_count() { return dlg_i16(KV_DLG_ITEM_N); }
void dlg_stub() {}

// A key still held from earlier counts at once; a caller that wants a fresh press has to run
// wait_key_release first.
int16_t key_or_click() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  kv_seam().input_poll(raw);
  const bool key = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN)) != 0;
  const bool click = (ds_rd8(static_cast<uint16_t>(raw + RAW_FLAGS35)) & DE_CLICK_BUTTONS) != 0;
  return key || click ? 1 : 0;
}

void wait_key_release() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  for (;;) {
    kv_seam().input_poll(raw);
    // Only the scan code is tested, so a held button does not prolong the wait.
    if (ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN)) == 0) return;
    host_pump();
  }
}

void flight_message(uint16_t) {
  kv_seam().kv_draw_frame(dlg_i16(KV_REDRAW_PAGES), 1);
  delay18(FLIGHT_MESSAGE_WAIT);
  kv_seam().redraw_all();
}

void banner_w(uint16_t text) { vcr_message(text); }

// The DOS routine handed back what its text routine returned; this text
// routine returns nothing, and the banner's one caller never read it.
void banner_text(uint16_t text) {
  drv_wr8(DRV_TEXT_FG, BANNER_TEXT_COLOUR);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_SLOTS)));
  // The font is selected before the text is measured. On a 320-pixel screen a text 100 wide starts
  // at 320 - 100 - 20 = 200.
  const auto x = static_cast<int16_t>(drv_rdi16(DRV_SCR_W) - gfx_text_width(text) - BANNER_TEXT_RIGHT_GAP);
  gfx_text(text, x, BANNER_TEXT_Y);
}

namespace {

// The graphics waits reach the two input polls through the flight input's
// pair of pointers.
[[maybe_unused]] const bool dialog_engine_input_hooks = [] {
  flight_input_set({key_or_click, wait_key_release});
  return true;
}();

}  // namespace
