// Hotspot tables and the pointer of the mission shell (module alert).
#include "shell/alert.h"

#include <algorithm>
#include <cstdlib>

#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "dos/error_exits.h"
#include "dos/mouse.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "gfx/vga_drv.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "sound/snd_control.h"

namespace {

// The module's state lives as raw words in the shell's data segment. Coordinates, counts and
// indices go through this signed view, so a stored FFFFh reads as -1 and not as 65535.
int16_t hs_s16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void hs_w16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

far_ptr hs_table() { return ds_rd32(LM_HS_TABLE); }
int16_t hs_count() { return hs_s16(LM_HS_COUNT); }
uint8_t hs_flags_of(far_ptr e) { return far_rd8(far_add(e, HS_FLAGS)); }
// Address of entry i's byte in the latch or fired array. There is no range check here: the fired
// bytes start at 5F7Eh, so index 40 would already be latch 0 at 5FA6h. The limit in hs_set_table
// keeps the indices inside.
uint16_t hs_cell(uint16_t base, int16_t i) { return static_cast<uint16_t>(base + static_cast<uint16_t>(i)); }

// The pointer onto the loaded rectangle's centre, and the mouse with it.
void hs_centre_pointer() {
  // Needs the wanted entry's rectangle loaded first. The stored position and the mouse are set
  // together, so that both name the same point.
  const int16_t x = static_cast<int16_t>(hs_s16(LM_HS_RECT_X) + (hs_s16(LM_HS_RECT_W) >> 1));
  const int16_t y = static_cast<int16_t>(hs_s16(LM_HS_RECT_Y) + (hs_s16(LM_HS_RECT_H) >> 1));
  hs_w16(LM_PTR_X, x);
  hs_w16(LM_PTR_Y, y);
  mouse_move_to(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// Does not check the index or HSF_FOCUS; callers pass an index inside the table.
void hs_make_focus(int16_t i) {
  hs_w16(LM_HS_FOCUS, i);
  hs_load(hs_table(), i);
  hs_centre_pointer();
}

// Calls the loaded entry's callback; a label given as a screen-string
// index is the string's text during the call and the index again after.
void hs_call(far_ptr e, far_ptr callback) {
  const uint8_t flags = hs_flags_of(e);
  if (!(flags & HSF_STRING)) {
    codeptr_call(callback);
    return;
  }
  const uint16_t index = far_rd16(far_add(e, HS_LABEL));
  far_wr16(far_add(e, HS_LABEL), far_off(scd_string(static_cast<int16_t>(index))));
  // With the flag off, the callback sees an ordinary near-text label, and a nested pass over this
  // entry would not take the text offset for an index.
  far_wr8(far_add(e, HS_FLAGS), static_cast<uint8_t>(flags & ~HSF_STRING));
  codeptr_call(callback);
  // Back onto this entry even when the callback loaded another one.
  far_wr16(far_add(e, HS_LABEL), index);
  // The flags are read again instead of restoring the copy from before the call, so other bits the
  // callback changed survive. A label the callback stored does not.
  far_wr8(far_add(e, HS_FLAGS), static_cast<uint8_t>(far_rd8(far_add(e, HS_FLAGS)) | HSF_STRING));
}

// Gathered over all rounds of hs_run_passes, restarts included; hs_dispatch uses it to choose the
// miss sound.
struct hs_pass_result {
  bool clickable = false;      // the table has a clickable entry
  bool hit_clickable = false;  // a press landed on one
};

// Passes over the table with the event base, restarting while a callback
// asks for it; with `pressed` the latches take the press.
hs_pass_result hs_run_passes(int16_t x, int16_t y, uint16_t pressed, uint16_t base) {
  hs_pass_result r;
  const far_ptr table = hs_table();
  for (;;) {
    // Cleared at the start of each round, so a nonzero value after a callback is a request made in
    // this round. A callback that asks for a restart on every EV_OVER would keep the loop going
    // for ever.
    hs_w16(LM_HS_REDRAW, 0);
    hs_w16(LM_HS_INDEX, 0);
    ds_wr32(LM_HS_ENTRY, table);
    const int16_t n = hs_count();
    bool restart = false;
    for (int16_t i = 0; i < n && !restart; ++i) {
      const far_ptr e = hs_entry(table, i);
      hs_w16(LM_HS_INDEX, i);
      ds_wr32(LM_HS_ENTRY, e);
      const uint8_t mask = far_rd8(far_add(e, HS_MASK));
      const bool clickable = (mask & HS_CLICKABLE) != 0;
      r.clickable = r.clickable || clickable;
      // Entry 0 is visited first in every round, and loading it sets the origin that the later
      // entries' positions are added to.
      hs_load_rect();
      uint16_t ev = base;
      const bool hit = hs_hit(x, y) != 0;
      const uint16_t latch_at = hs_cell(LM_HS_LATCH, i);
      const bool latched = ds_rd8(latch_at) != 0;
      if (hit) {
        // A press, hold and release over one entry give 05h, 09h and 11h in turn, plus 40h in a
        // redraw pass. Sliding off while latched gives 22h and ends the latch; sliding back with
        // the button still down counts as a new press.
        ev |= pressed ? (latched ? EV_OVER | EV_HELD : EV_OVER | EV_PRESS) : (latched ? EV_OVER | EV_CLICK : EV_OVER);
      } else {
        ev |= latched ? EV_OUT | EV_LEFT : EV_OUT;
      }
      // Stored before the callback runs, so a restarted round sees the press or release as already
      // taken: the same sample then gives EV_HELD instead of EV_PRESS, or plain EV_OVER instead of
      // a second EV_CLICK.
      ds_wr8(latch_at, pressed && hit ? static_cast<uint8_t>(pressed) : 0);
      if (pressed && hit && clickable) r.hit_clickable = true;
      ds_wr16(LM_HS_EVENT, ev);
      const far_ptr callback = far_rd32(far_add(e, HS_CALLBACK));
      const uint16_t fired_at = hs_cell(LM_HS_FIRED, i);
      // The mask uses the event word's own bits: HS_CLICKABLE, 1Ch, is EV_PRESS, EV_HELD and
      // EV_CLICK together. The fired byte tells hs_present which rectangles to copy.
      if ((mask & ev) != 0 && callback != 0) {
        ds_wr8(fired_at, 1);
        hs_call(e, callback);
        restart = hs_s16(LM_HS_REDRAW) != 0;
      } else {
        ds_wr8(fired_at, 0);
      }
    }
    if (!restart && hs_s16(LM_HS_REDRAW) == 0) return r;
  }
}

}  // namespace

// Makes a table current. Clearing the latches keeps a press begun on the former table from ending
// as a click on this one. The focus and the mouse then jump to the first focusable entry.
void hs_set_table(far_ptr table, int16_t count) {
  if (count > HS_MAX) assert_fail0(LM_MOD_ALERT, HS_LINE_TOO_MANY);
  ds_wr32(LM_HS_TABLE, table);
  hs_w16(LM_HS_COUNT, count);
  for (int16_t i = 0; i < count; ++i) ds_wr8(hs_cell(LM_HS_LATCH, i), 0);
  hs_focus_first();
}

// Loads entry 0 before entry i, because the origin may still belong to another table. With entry 0
// at 40,30 and entry 3 at 10,5, loading entry 3 gives the rectangle position 50,35.
void hs_load(far_ptr table, int16_t i) {
  hs_w16(LM_HS_INDEX, 0);
  ds_wr32(LM_HS_ENTRY, table);
  hs_load_rect();
  hs_w16(LM_HS_INDEX, i);
  ds_wr32(LM_HS_ENTRY, hs_entry(table, i));
  hs_load_rect();
}

// The index and entry words must already agree: index 0 makes the entry's position the new origin,
// any other index adds the existing origin to it.
void hs_load_rect() {
  const far_ptr e = ds_rd32(LM_HS_ENTRY);
  auto x = static_cast<int16_t>(far_rd16(far_add(e, HS_X)));
  auto y = static_cast<int16_t>(far_rd16(far_add(e, HS_Y)));
  if (hs_s16(LM_HS_INDEX) == 0) {
    hs_w16(LM_HS_ORG_X, x);
    hs_w16(LM_HS_ORG_Y, y);
  } else {
    x = static_cast<int16_t>(x + hs_s16(LM_HS_ORG_X));
    y = static_cast<int16_t>(y + hs_s16(LM_HS_ORG_Y));
  }
  hs_w16(LM_HS_RECT_X, x);
  hs_w16(LM_HS_RECT_Y, y);
  ds_wr16(LM_HS_RECT_W, far_rd16(far_add(e, HS_W)));
  ds_wr16(LM_HS_RECT_H, far_rd16(far_add(e, HS_H)));
}

// Tests the loaded rectangle. A diamond takes its half size from the width alone, for both axes:
// at 100,50 with width 20 the centre is 110,60, so 115,64 (distance 9) hits and 115,65 (distance
// 10) does not. A plain rectangle at x 10 with width 20 covers columns 10 to 29.
int16_t hs_hit(int16_t px, int16_t py) {
  const int x = hs_s16(LM_HS_RECT_X), y = hs_s16(LM_HS_RECT_Y);
  const int w = hs_s16(LM_HS_RECT_W), h = hs_s16(LM_HS_RECT_H);
  if (hs_flags_of(ds_rd32(LM_HS_ENTRY)) & HSF_DIAMOND) {
    const int half = w / 2;
    return std::abs(px - (x + half)) + std::abs(py - (y + half)) < half ? 1 : 0;
  }
  return px >= x && px <= x + w - 1 && py >= y && py <= y + h - 1 ? 1 : 0;
}

// An index outside the table is ignored, but an entry inside it that lacks HSF_FOCUS is an
// assertion failure.
void hs_focus(int16_t i) {
  if (i < 0 || i >= hs_count()) return;
  hs_w16(LM_HS_FOCUS, i);
  hs_load(hs_table(), i);
  if (!(hs_flags_of(ds_rd32(LM_HS_ENTRY)) & HSF_FOCUS)) assert_fail0(LM_MOD_ALERT, HS_LINE_NOT_FOCUSABLE);
  hs_centre_pointer();
}

// With no focusable entry the focus, the pointer and the mouse stay as they were.
void hs_focus_first() {
  const far_ptr table = hs_table();
  for (int16_t i = 0; i < hs_count(); ++i)
    if (hs_flags_of(hs_entry(table, i)) & HSF_FOCUS) {
      hs_make_focus(i);
      return;
    }
}

// Returns 1 when the pointer was already on a focusable entry, 0 when it had to jump to one or
// there is none. In both successful cases the pointer ends on the entry's centre.
int16_t hs_focus_nearest() {
  const int16_t n = hs_count();
  if (n <= 0) return 0;
  const far_ptr table = hs_table();
  const int px = hs_s16(LM_PTR_X), py = hs_s16(LM_PTR_Y);
  int16_t best = -1;
  int best_d = 0;
  for (int16_t i = 0; i < n; ++i) {
    if (!(hs_flags_of(hs_entry(table, i)) & HSF_FOCUS)) continue;
    hs_load(table, i);
    if (hs_hit(static_cast<int16_t>(px), static_cast<int16_t>(py))) {
      hs_w16(LM_HS_FOCUS, i);
      hs_centre_pointer();
      return 1;
    }
    const int cx = hs_s16(LM_HS_RECT_X) + (hs_s16(LM_HS_RECT_W) >> 1);
    const int cy = hs_s16(LM_HS_RECT_Y) + (hs_s16(LM_HS_RECT_H) >> 1);
    const int d = std::abs(px - cx) + std::abs(py - cy);
    // Distance is horizontal plus vertical, and a tie keeps the earlier entry: distances 30, 12,
    // 12 choose the second.
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  if (best >= 0) hs_make_focus(best);
  return 0;
}

// When the pointer is off every focusable entry, the first call only brings it to the nearest one;
// the link is followed from the next call on.
void hs_navigate(int16_t direction) {
  if (hs_focus_nearest() != 1) return;
  const far_ptr e = hs_entry(hs_table(), hs_s16(LM_HS_FOCUS));
  // The mask keeps the direction within the four link bytes.
  const uint8_t link = far_rd8(far_add(e, static_cast<uint32_t>(HS_LINKS + (direction & 3))));
  // A link at or past the count (a link file may hold one) would load an
  // entry beyond the table: it counts as no link.
  if (link == 0 || link >= hs_count()) return;
  hs_make_focus(link);
}

// Joins the focusable entries into a ring in table order: directions 1 and 3 go on, 0 and 2 go
// back. With entries 1, 2 and 4 focusable, entry 1 gets the links 4, 2, 4, 2 and entry 4 gets 2,
// 1, 2, 1.
void hs_default_links(far_ptr table, int16_t count) {
  auto links = [table](int16_t i) { return far_add(hs_entry(table, i), HS_LINKS); };
  for (int16_t i = 0; i < count; ++i)
    for (uint32_t k = 0; k < 4; ++k) far_wr8(far_add(links(i), k), 0);
  int16_t first = -1, prev = -1, focusable = 0;
  for (int16_t i = 0; i < count; ++i) {
    if (!(hs_flags_of(hs_entry(table, i)) & HSF_FOCUS)) continue;
    if (prev >= 0) {
      far_wr8(far_add(links(prev), 1), static_cast<uint8_t>(i));
      far_wr8(far_add(links(prev), 3), static_cast<uint8_t>(i));
      far_wr8(far_add(links(i), 0), static_cast<uint8_t>(prev));
      far_wr8(far_add(links(i), 2), static_cast<uint8_t>(prev));
    } else {
      first = i;
    }
    prev = i;
    ++focusable;
  }
  // A single focusable entry keeps its zero links rather than pointing at itself.
  if (focusable < 2) return;
  far_wr8(far_add(links(prev), 1), static_cast<uint8_t>(first));
  far_wr8(far_add(links(prev), 3), static_cast<uint8_t>(first));
  far_wr8(far_add(links(first), 0), static_cast<uint8_t>(prev));
  far_wr8(far_add(links(first), 2), static_cast<uint8_t>(prev));
}

// Fills in the rectangles and links of a table whose flags are already set, since the default
// links depend on HSF_FOCUS.
void hs_load_layout(uint16_t name, far_ptr table, int16_t count) {
  // Both file buffers come from the near stack; putting this value back at the end releases them
  // together.
  const uint16_t sp = dg_sp;
  const uint16_t n = count > 0 ? static_cast<uint16_t>(count) : 0;
  uint16_t h = my_fopen(make_name(name, -1, LM_HS_RECT_EXT), LM_HS_RECT_MODE);
  if (h == 0) assert_fail0(LM_MOD_ALERT, HS_LINE_NO_RECTS);
  // The division drops a remainder, so 43 bytes still count as five records of 8.
  if (my_filelength(h) / HS_RECT_REC != count) assert_fail0(LM_MOD_ALERT, HS_LINE_RECT_COUNT);
  uint16_t buf = stk_alloc(uint32_t{HS_RECT_REC} * n);
  my_fread(buf, HS_RECT_REC, n, h);
  my_fclose(h);
  // A record's four words land on offsets 0 to 6 of the entry: HS_X, HS_Y, HS_W and HS_H, in that
  // order.
  for (uint16_t i = 0; i < n; ++i)
    for (uint16_t k = 0; k < HS_RECT_REC; k = static_cast<uint16_t>(k + 2))
      far_wr16(far_add(hs_entry(table, static_cast<int16_t>(i)), k),
               ds_rd16(static_cast<uint16_t>(buf + HS_RECT_REC * i + k)));
  h = my_fopen(make_name(name, -1, LM_HS_LINK_EXT), LM_HS_LINK_MODE);
  // The link file is optional, unlike the rectangle file.
  if (h == 0) {
    hs_default_links(table, count);
  } else {
    if (my_filelength(h) / HS_LINK_REC != count) assert_fail0(LM_MOD_ALERT, HS_LINE_LINK_COUNT);
    buf = stk_alloc(uint32_t{HS_LINK_REC} * n);
    my_fread(buf, HS_LINK_REC, n, h);
    my_fclose(h);
    for (uint16_t i = 0; i < n; ++i)
      for (uint16_t k = 0; k < HS_LINK_REC; ++k)
        far_wr8(far_add(hs_entry(table, static_cast<int16_t>(i)), HS_LINKS + k),
                ds_rd8(static_cast<uint16_t>(buf + HS_LINK_REC * i + k)));
  }
  dg_sp = sp;
}

// Runs one input sample through the table with drawing directed at the back page, and returns the
// choice word as the callbacks left it. Nothing is shown until hs_present.
uint16_t hs_dispatch(int16_t x, int16_t y, uint16_t pressed, int16_t redraw) {
  read_back();
  write_back();
  hs_w16(LM_HS_LAST_X, x);
  hs_w16(LM_HS_LAST_Y, y);
  const hs_pass_result r = hs_run_passes(x, y, pressed, redraw ? EV_REDRAW : 0);
  // The passes used this word for restart requests; from here on it tells hs_present whether to
  // show the whole page.
  hs_w16(LM_HS_REDRAW, redraw);
  // Sounds only on the first sample of a press, and only where the table had something to click.
  if (pressed && ds_rd16(LM_PRESS_PREV) == 0 && r.clickable && !r.hit_clickable) snd_play(SND_MISS);
  return ds_rd16(LM_HS_CHOICE);
}

// Shows what the last dispatch drew. The pointer is put on the back page first, so that the copies
// carry it along, and cursor_flush takes it off again at the end.
void hs_present() {
  cursor_draw(hs_s16(LM_HS_LAST_X), hs_s16(LM_HS_LAST_Y));
  // The first fired byte belongs to entry 0, so that entry's callback having run also means a full
  // present.
  if (hs_s16(LM_HS_REDRAW) != 0 || ds_rd8(LM_HS_FIRED) != 0) {
    gfx_flip(0);
    const far_ptr pal = ds_rd32(LM_PENDING_PAL);
    if (pal != 0) {
      pal_set(pal);
      scr_pal_release(pal);
      // The palette was released just above; clearing the word keeps the next full present from
      // using it again.
      ds_wr32(LM_PENDING_PAL, 0);
    }
    copy_front_to_back();
  } else {
    const far_ptr table = hs_table();
    for (int16_t i = 0; i < hs_count(); ++i) {
      if (ds_rd8(hs_cell(LM_HS_FIRED, i)) == 0) continue;
      hs_load(table, i);
      const int16_t x = hs_s16(LM_HS_RECT_X), y = hs_s16(LM_HS_RECT_Y);
      const int16_t w = hs_s16(LM_HS_RECT_W), h = hs_s16(LM_HS_RECT_H);
      // The copy below takes one column and one row more than the size, so x + w is the last
      // column copied: x 300 with w 19 copies columns 300 to 319.
      if (x + w > 319) assert_fail0(LM_MOD_ALERT, HS_LINE_RIGHT_EDGE);
      if (y + h > 199) assert_fail0(LM_MOD_ALERT, HS_LINE_BOTTOM_EDGE);
      read_back();
      write_front();
      gfx_copy_rect(x, y, static_cast<int16_t>(w + 1), static_cast<int16_t>(h + 1));
    }
  }
  cursor_flush(hs_s16(LM_HS_LAST_X), hs_s16(LM_HS_LAST_Y));
}

void hs_draw_all() {
  read_back();
  write_back();
  const int16_t x = hs_s16(LM_PTR_X), y = hs_s16(LM_PTR_Y);
  hs_w16(LM_HS_LAST_X, x);
  hs_w16(LM_HS_LAST_Y, y);
  hs_run_passes(x, y, 0, EV_REDRAW);
  // The passes leave this word at zero; setting it makes hs_present show the full page.
  hs_w16(LM_HS_REDRAW, 1);
  cursor_set(lm_part(PART_ARROW));
  mouse_move_to(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  hs_present();
}

// Inside a callback this starts the pass again from entry 0. Set after a dispatch, it makes the
// next hs_present a full one.
void hs_restart() { hs_w16(LM_HS_REDRAW, 1); }

// There is one saved level: a second push before the pop overwrites the first. Latches and fired
// flags are not kept.
void hs_push() {
  ds_wr16(LM_HS_SAVED_PTR_Y, ds_rd16(LM_PTR_Y));
  ds_wr16(LM_HS_SAVED_PTR_X, ds_rd16(LM_PTR_X));
  ds_wr16(LM_HS_SAVED_CHOICE, ds_rd16(LM_HS_CHOICE));
  ds_wr16(LM_HS_SAVED_COUNT, ds_rd16(LM_HS_COUNT));
  ds_wr32(LM_HS_SAVED_TABLE, ds_rd32(LM_HS_TABLE));
  ds_wr16(LM_HS_SAVED_FOCUS, ds_rd16(LM_HS_FOCUS));
  ds_wr16(LM_HS_SAVED_INDEX, ds_rd16(LM_HS_INDEX));
  ds_wr32(LM_HS_SAVED_ENTRY, ds_rd32(LM_HS_ENTRY));
  ds_wr16(LM_HS_SAVED_RESULT, menu_get_result());
}

void hs_pop() {
  // Must come first: it moves the focus, pointer and loaded entry to the first focusable one, and
  // the saved values then go over that.
  hs_set_table(ds_rd32(LM_HS_SAVED_TABLE), hs_s16(LM_HS_SAVED_COUNT));
  const uint16_t x = ds_rd16(LM_HS_SAVED_PTR_X), y = ds_rd16(LM_HS_SAVED_PTR_Y);
  ds_wr16(LM_PTR_X, x);
  ds_wr16(LM_PTR_Y, y);
  mouse_move_to(x, y);
  ds_wr16(LM_HS_INDEX, ds_rd16(LM_HS_SAVED_INDEX));
  ds_wr32(LM_HS_ENTRY, ds_rd32(LM_HS_SAVED_ENTRY));
  ds_wr16(LM_HS_FOCUS, ds_rd16(LM_HS_SAVED_FOCUS));
  ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_SAVED_CHOICE));
  menu_set_result(ds_rd16(LM_HS_SAVED_RESULT));
}

// ---- The pointer ----------------------------------------------------------------------

int16_t cursor_set(uint16_t frame) {
  // The image word is cleared before anything else, so a failed allocation (return 0) leaves no
  // pointer instead of one without a save buffer. Frame 0 just removes the pointer and counts as
  // success.
  ds_wr16(LM_CUR_IMAGE, 0);
  const far_ptr old = ds_rd32(LM_CUR_SAVE);
  if (old != 0) xfarfree(old);
  ds_wr32(LM_CUR_SAVE, 0);
  if (frame == 0) return 1;
  const auto w = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_W)));
  const auto h = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame + BMF_H)));
  // Sized for the whole image; the area cursor_draw saves is at most that large.
  const far_ptr buf = xfarmalloc(gfx_rect_size(w, h));
  if (buf == 0) return 0;
  ds_wr32(LM_CUR_SAVE, buf);
  ds_wr16(LM_CUR_IMAGE, frame);
  return 1;
}

void cursor_show() { hs_w16(LM_CUR_VISIBLE, 1); }
void cursor_hide() { hs_w16(LM_CUR_VISIBLE, 0); }
void cursor_toggle() { hs_w16(LM_CUR_VISIBLE, hs_s16(LM_CUR_VISIBLE) ? 0 : 1); }

void cursor_draw(int16_t x, int16_t y) {
  read_back();
  write_back();
  lm_clip_full();
  const uint16_t image = ds_rd16(LM_CUR_IMAGE);
  if (image == 0 || hs_s16(LM_CUR_VISIBLE) == 0) return;
  const auto iw = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(image + BMF_W)));
  const auto ih = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(image + BMF_H)));
  // Clips at the right and bottom edges only: with a page width of 320, a 16-wide image at x 310
  // is drawn 10 wide.
  const auto w = static_cast<int16_t>(std::min<int>(PAGE_W - x, iw));
  const auto h = static_cast<int16_t>(std::min<int>(PAGE_H - y, ih));
  hs_w16(LM_CUR_CLIP_W, w);
  hs_w16(LM_CUR_CLIP_H, h);
  // The background has to be saved before the sprite goes over it, since cursor_flush puts these
  // pixels back.
  gfx_get_rect(ds_rd32(LM_CUR_SAVE), x, y, w, h);
  gfx_sprite_flip(image, x, y, 0);
}

// Second half of cursor_draw, to be called with the same position, as it uses the clipped size and
// the saved pixels left there.
void cursor_flush(int16_t x, int16_t y) {
  read_back();
  write_front();
  // Erases the old pointer from the visible page by copying that area from the back page.
  if (hs_s16(LM_CUR_DRAWN_W) != 0)
    gfx_copy_rect(hs_s16(LM_CUR_DRAWN_X), hs_s16(LM_CUR_DRAWN_Y), hs_s16(LM_CUR_DRAWN_W), hs_s16(LM_CUR_DRAWN_H));
  if (ds_rd16(LM_CUR_IMAGE) == 0 || hs_s16(LM_CUR_VISIBLE) == 0) {
    // Width 0 marks that no pointer is on the visible page, so the next flush has nothing to
    // erase.
    hs_w16(LM_CUR_DRAWN_W, 0);
    return;
  }
  const int16_t w = hs_s16(LM_CUR_CLIP_W), h = hs_s16(LM_CUR_CLIP_H);
  hs_w16(LM_CUR_DRAWN_W, w);
  hs_w16(LM_CUR_DRAWN_H, h);
  hs_w16(LM_CUR_DRAWN_Y, y);
  hs_w16(LM_CUR_DRAWN_X, x);
  gfx_copy_rect(x, y, w, h);
  write_back();
  // The visible page now has the pointer, and the back page gets its own pixels back.
  gfx_put_rect(ds_rd32(LM_CUR_SAVE), x, y, w, h);
}

void ui_busy() {
  if (hs_s16(LM_CUR_VISIBLE) != 0) {
    // Through cursor_set, so that the save buffer fits the busy image.
    cursor_set(lm_part(PART_BUSY));
    cursor_draw(hs_s16(LM_PTR_X), hs_s16(LM_PTR_Y));
  }
  // There is no cursor_flush here, so the busy image also stays on the back page, and it remains
  // the pointer image until the next cursor_set, such as the one in hs_draw_all.
  copy_back_to_front();
}

// Hands the palette over: the next full hs_present sets it and releases it, while a partial one
// leaves it waiting.
void ui_set_pending_palette(far_ptr palette) { ds_wr32(LM_PENDING_PAL, palette); }

void hs_center_mouse() { hs_centre_pointer(); }
