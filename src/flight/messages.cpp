// The message slots: showing, timing out, drawing the boxes into the back
// page and restoring what they covered from the background page.
#include "flight/messages.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/kv_seam.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "world/flight_services.h"

namespace {

// Keeps two message slots in the data segment and paints them as boxes in the back page. msg_show
// fills a slot and copies its text into a ring buffer; msg_tick and the clear calls mark a slot
// with priority -1, and msg_erase later restores the screen there and frees the slot. msg_erase
// has to run before msg_draw, because a replaced message's slot still holds the old box until
// msg_draw stores the new one. msg_box hands its rectangle to msg_draw through the shared
// current-rectangle words.
int16_t msgs_rd(uint16_t slot, uint16_t field) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(slot + field))); }
void msgs_wr(uint16_t slot, uint16_t field, int16_t v) {
  ds_wr16(static_cast<uint16_t>(slot + field), static_cast<uint16_t>(v));
}
uint8_t msgs_state(uint16_t slot) { return ds_rd8(static_cast<uint16_t>(slot + MSG_STATE)); }
void msgs_set_state(uint16_t slot, uint8_t v) { ds_wr8(static_cast<uint16_t>(slot + MSG_STATE), v); }
bool msgs_cockpit() { return ds_rd16(KV_MSG_COCKPIT_VIEW) != 0; }
bool msgs_modal() { return ds_rd8(KV_MSG_MODAL_UP) != 0; }

struct msgs_rect {
  int16_t x, y, w, h;
};

void msgs_set_cur_rect(const msgs_rect& r) {
  ds_wr16(KV_CUR_RECT_X, static_cast<uint16_t>(r.x));
  ds_wr16(KV_CUR_RECT_Y, static_cast<uint16_t>(r.y));
  ds_wr16(KV_CUR_RECT_W, static_cast<uint16_t>(r.w));
  ds_wr16(KV_CUR_RECT_H, static_cast<uint16_t>(r.h));
}
msgs_rect msgs_cur_rect() {
  return {static_cast<int16_t>(ds_rd16(KV_CUR_RECT_X)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_Y)),
          static_cast<int16_t>(ds_rd16(KV_CUR_RECT_W)), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_H))};
}
msgs_rect msgs_box_rect(uint16_t slot) {
  return {msgs_rd(slot, MSG_X), msgs_rd(slot, MSG_Y), msgs_rd(slot, MSG_W), msgs_rd(slot, MSG_H)};
}
void msgs_set_box_rect(uint16_t slot, const msgs_rect& r) {
  msgs_wr(slot, MSG_X, r.x);
  msgs_wr(slot, MSG_Y, r.y);
  msgs_wr(slot, MSG_W, r.w);
  msgs_wr(slot, MSG_H, r.h);
}

// Copies at most n - 1 bytes of the far text and its closing 0 to the far
// buffer (a text without its 0 in reach is cut).
void msgs_copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  uint16_t i = 0;
  for (; i + 1 < n; ++i) {
    const uint8_t c = far_rd8(far_add(src, i));
    if (c == 0) break;
    far_wr8(far_add(dst, i), c);
  }
  far_wr8(far_add(dst, i), 0);
}

// Copies the far text to a near temporary of n bytes (the last one its 0).
uint16_t msgs_near_copy(far_ptr src, uint16_t n) {
  // The copy lies in stack memory that belongs to the caller's StackMark, so the caller must hold
  // one and must not keep the address past its scope.
  const uint16_t buf = stk_alloc(n);
  msgs_copy_far(make_far(cur_dgroup, buf), src, n);
  return buf;
}

}  // namespace

void msg_init() {
  // The two slots lie back to back, so 2 * 21 = 42 bytes from the top slot clear both. A zero
  // priority is what makes a slot empty.
  for (uint16_t i = 0; i < 2 * MSG_SLOT_SIZE; ++i) ds_wr8(static_cast<uint16_t>(KV_MSG_TOP + i), 0);
}

void msg_show(far_ptr text, int16_t priority, far_ptr text2) {
  if (text == 0) return;
  const uint16_t slot = priority > MSG_TOP_MAX_PRIO ? KV_MSG_BOTTOM : KV_MSG_TOP;
  const int16_t shown = msgs_rd(slot, MSG_PRIO);
  // An equal priority replaces the shown message. A slot marked for erasing holds -1, so it gives
  // way to any priority from 0 up.
  if (priority < shown) return;
  int16_t next = static_cast<int16_t>(ds_rd16(KV_MSG_RING_NEXT));
  // An index outside 0-3 would put the copy outside the ring, so it starts again at 0.
  if (next < 0 || next >= MSG_RING_COUNT) next = 0;
  const far_ptr copy = far_add(codeptr_far(MSG_RING), static_cast<uint32_t>(next) * MSG_RING_BYTES);
  // The buffer holds 149 bytes of text and the closing 0: a longer text is cut.
  msgs_copy_far(copy, text, MSG_RING_BYTES);
  ds_wr16(KV_MSG_RING_NEXT, static_cast<uint16_t>((next + 1) % MSG_RING_COUNT));
  ds_wr32(static_cast<uint16_t>(slot + MSG_TEXT), copy);
  msgs_wr(slot, MSG_TIME, static_cast<int16_t>(ds_rd16(KV_MSG_TIME)));
  // Only the pointer of the second text is kept, so that text must stay in place for as long as
  // msg_box may draw the slot.
  ds_wr32(static_cast<uint16_t>(slot + MSG_TEXT2), text2);
  // A slot marked -1 also counts as replaced: its old box is still on screen and has to be
  // restored before the new one is drawn.
  msgs_set_state(slot, shown != 0 ? MSG_STATE_REPLACE : MSG_STATE_NEW);
  msgs_wr(slot, MSG_PRIO, priority);
}

void msg_tick() {
  for (const uint16_t slot : {KV_MSG_TOP, KV_MSG_BOTTOM}) {
    if (msgs_rd(slot, MSG_PRIO) == 0) continue;
    // A slot already marked for erasing is counted too; marking it again changes nothing.
    if (timer16_dec(static_cast<uint16_t>(slot + MSG_TIME)) <= 0) msgs_wr(slot, MSG_PRIO, MSG_PRIO_ERASE);
  }
}

void msg_clear_top() { msgs_wr(KV_MSG_TOP, MSG_PRIO, MSG_PRIO_ERASE); }

void msg_clear_all() {
  msgs_wr(KV_MSG_TOP, MSG_PRIO, MSG_PRIO_ERASE);
  msgs_wr(KV_MSG_BOTTOM, MSG_PRIO, MSG_PRIO_ERASE);
}

void msg_box(uint16_t slot) {
  const StackMark mark;
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_MSG_FONT)));
  const int16_t fh = gfx_font_height(0);
  const uint16_t text = msgs_near_copy(ds_rd32(static_cast<uint16_t>(slot + MSG_TEXT)), MSG_RING_BYTES);
  const int16_t m = word_wrap(text, MSG_WRAP_W);
  const far_ptr text2 = ds_rd32(static_cast<uint16_t>(slot + MSG_TEXT2));
  const bool bottom = slot == KV_MSG_BOTTOM;
  // A speaker adds one row. With a font height of 8, two wrapped lines and a speaker give 3 rows
  // and h = 26, so the bottom box starts at row 200 - 26 = 174.
  const auto rows = static_cast<int16_t>(text2 != 0 ? m + 1 : m);
  const auto h = static_cast<int16_t>(rows * fh + 2);
  const msgs_rect box{0, static_cast<int16_t>(bottom ? MSG_SCREEN_H - h : 0), MSG_BOX_W, h};
  const int16_t prio = msgs_rd(slot, MSG_PRIO);
  drv_wr8(DRV_TEXT_FG, bottom ? MSG_FG_BOTTOM : prio == MSG_TOP_MAX_PRIO ? MSG_FG_PRIO3 : MSG_FG_OTHER);

  msgs_set_cur_rect(box);
  // Saved before the shrink below and restored at the end, because msg_draw reads the full box
  // from the current rectangle after this call.
  rect_save();
  const auto right = static_cast<int16_t>(box.x + box.w - 1);
  const auto low = static_cast<int16_t>(box.y + box.h - 1);
  drv_wr8(DRV_DRAW_COL, MSG_EDGE_TOP);
  gfx_line(box.x, box.y, right, box.y);
  drv_wr8(DRV_DRAW_COL, MSG_EDGE_BOTTOM);
  gfx_line(box.x, low, right, low);
  drv_wr8(DRV_DRAW_COL, MSG_EDGE_SIDE);
  gfx_line(box.x, box.y, box.x, low);
  gfx_line(right, box.y, right, low);
  kv_rect_shrink(1);
  const msgs_rect in = msgs_cur_rect();
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, MSG_FILL);
  drv_wr8(DRV_DRAW_COL, MSG_FILL);
  gfx_rect(in.x, in.y, in.w, in.h);
  drv_wr8(DRV_TEXT_FLAGS, 1);

  if (text2 != 0 || rows != 0) {
    // At the box's x + 4 (the 316-pixel lines end at its right edge), from
    // the shrunk rectangle's top + 1.
    const auto x = static_cast<int16_t>(box.x + MSG_TEXT_INSET);
    auto y = static_cast<int16_t>(msgs_cur_rect().y + 1);
    if (text2 != 0) {
      // The second text (the speaker) takes the box's first row, with ":".
      const uint16_t name = msgs_near_copy(text2, MSG_RING_BYTES);
      uint16_t end = name;
      while (ds_rd8(end) != 0) ++end;
      // The colon needs room for itself and a new closing 0: a name of 148 bytes still gets it,
      // one of 149 is drawn without.
      if (end + 1 < name + MSG_RING_BYTES) {
        ds_wr8(end, ':');
        ds_wr8(static_cast<uint16_t>(end + 1), 0);
      }
      gfx_text(name, x, y);
      y = static_cast<int16_t>(y + fh);
    }
    // word_wrap leaves m lines one after another in the buffer, each with its own closing 0, so
    // stepping past a 0 reaches the next line.
    uint16_t line = text;
    for (int16_t k = 0; k < m; ++k) {
      gfx_text(line, x, y);
      y = static_cast<int16_t>(y + fh);
      while (ds_rd8(line) != 0) ++line;
      ++line;
    }
  }
  kv_rect_restore();
}

int16_t msg_unbox(uint16_t slot) {
  pages_bg_to_back();
  int16_t made = 0;
  if (slot != 0) {
    if (!msgs_cockpit()) return 0;
    const msgs_rect b = msgs_box_rect(slot);
    ds_wr16(KV_MSG_RESTORE_X, static_cast<uint16_t>(b.x));
    // The restored area is twice the box height, growing away from the screen edge: a bottom box
    // at y 174 with h 26 restores rows 148 to 199, a top box of the same height rows 0 to 51.
    ds_wr16(KV_MSG_RESTORE_Y, static_cast<uint16_t>(b.y == 0 ? 0 : b.y - b.h));
    ds_wr16(KV_MSG_RESTORE_W, static_cast<uint16_t>(b.w));
    ds_wr16(KV_MSG_RESTORE_H, static_cast<uint16_t>(2 * b.h));
    made = 1;
  }
  const auto ry = static_cast<int16_t>(ds_rd16(KV_MSG_RESTORE_Y));
  if (!(msgs_modal() && ry >= MSG_MODAL_ROW))
    gfx_copy_rect(static_cast<int16_t>(ds_rd16(KV_MSG_RESTORE_X)), ry, static_cast<int16_t>(ds_rd16(KV_MSG_RESTORE_W)),
                  static_cast<int16_t>(ds_rd16(KV_MSG_RESTORE_H)));
  if (msgs_cockpit()) kv_seam().gauges_dirty();
  return made;
}

void msg_draw(int16_t mode) {
  for (const uint16_t slot : {KV_MSG_TOP, KV_MSG_BOTTOM}) {
    if (msgs_rd(slot, MSG_PRIO) <= 0) continue;
    const uint8_t state = msgs_state(slot);
    // A box already drawn is not built again unless mode is 2.
    if (state != MSG_STATE_DRAWN || mode == 2) {
      write_back();
      msg_box(slot);
      msgs_rect r = msgs_cur_rect();
      if (state == MSG_STATE_REPLACE) {
        const msgs_rect old = msgs_box_rect(slot);
        r = {std::max(old.x, r.x), std::max(old.y, r.y), std::max(old.w, r.w), std::max(old.h, r.h)};
      }
      msgs_set_box_rect(slot, r);
      msgs_set_state(slot, MSG_STATE_DRAWN);
    } else {
      // The front page already shows this box, so its pixels are copied over without wrapping or
      // drawing the text again.
      pages_front_to_back();
      const msgs_rect r = msgs_box_rect(slot);
      gfx_copy_rect(r.x, r.y, r.w, r.h);
    }
  }
}

void msg_erase() {
  // The repeat comes before the loop, since erasing another slot there overwrites the saved
  // restore rectangle.
  if (ds_rd16(KV_MSG_UNBOX_PENDING) != 0) {
    msg_unbox(0);
    ds_wr16(KV_MSG_UNBOX_PENDING, 0);
  }
  for (const uint16_t slot : {KV_MSG_TOP, KV_MSG_BOTTOM}) {
    if (msgs_rd(slot, MSG_PRIO) == MSG_PRIO_ERASE) {
      // One slot is erased per frame.
      ds_wr16(KV_MSG_UNBOX_PENDING, static_cast<uint16_t>(msg_unbox(slot)));
      msgs_wr(slot, MSG_PRIO, 0);
      return;
    }
    if (msgs_state(slot) != MSG_STATE_REPLACE) continue;
    // This is still the old message's box; msg_draw has not stored the new one yet.
    const msgs_rect r = msgs_box_rect(slot);
    if (!(msgs_modal() && r.y > 99)) {
      // pages_bg_to_back changes the driver's read and write pages, so both are put back after the
      // copy.
      const uint16_t read = drv_rd16(DRV_PAGE_READ);
      const uint16_t write = drv_rd16(DRV_PAGE_WRITE);
      pages_bg_to_back();
      gfx_copy_rect(r.x, r.y, r.w, r.h);
      drv_wr16(DRV_PAGE_READ, read);
      drv_wr16(DRV_PAGE_WRITE, write);
    }
    if (msgs_cockpit()) kv_seam().gauges_dirty();
  }
}

