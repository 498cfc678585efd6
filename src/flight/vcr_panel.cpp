// The tape player's panel: showing and hiding it, its poll (input, pointer,
// hit test and the event queue), the upkeep of its seek slider, clock and
// lamp, the items each mode and view disables, the view name and labels,
// the title, and the drawing and click callbacks its items point to.
#include <cstdio>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_shell_services.h"  // timeouts
#include "flight/dialog_engine.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "flight/input_devices.h"  // the pointer region
#include "flight/input_poll.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/pointer_input.h"
#include "flight/sliders.h"
#include "flight/tape_format.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_play.h"
#include "flight/vcr_trace.h"
#include "flight/vcr_ui.h"
#include "flight/vcr_views.h"
#include "flight/views.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pal_fx.h"
#include "gfx/ui_toolkit.h"
#include "flight/score_credit.h"  // AIRCRAFT_NAME
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/recorder_services.h"

namespace {

// Stack room for the drawing state that vcr_poll_panel saves before it draws and restores
// afterwards.
constexpr uint16_t VP_GFX_STATE_BYTES = 28;
constexpr int16_t VP_REGION_MARGIN = 10;
constexpr int16_t VP_PANEL_TOP_SHOWN = 120;
constexpr int16_t VP_COCKPIT_VIEWS = 6;
// panel_view_name sorts view numbers with these: 0..5, 12..21, 23 and 24 have their own texts, and
// any other number is named after the watched object.
constexpr int16_t VP_OUTSIDE_FIRST = 12, VP_OUTSIDE_LAST = 21, VP_VIEW_23 = 23, VP_VIEW_24 = 24;
constexpr uint8_t VP_ESC_SCAN = 1;
// Either of these style bits on an item makes panel_cb_click3 report the item's number plus 14.
constexpr uint16_t VP_CLICK3_STYLE = 0x10 | 0x20;
constexpr uint8_t VP_TITLE_A = 193, VP_TITLE_B = 177, VP_TITLE_C = 192;  // the kit's engraving
constexpr int16_t VP_LAMP_INNER = 3;  // the stopped lamp's inner square: inset from the item

far_ptr vp_items() { return codeptr_far(VCR_PANEL_DIALOG); }
// The ITEM_EXTRA word holds style bits for the controls, but for PI_LAMP the whole word is the
// lamp's state, compared as a value and not bit by bit.
uint16_t vp_style(int16_t item) { return far_rd16(far_add(panel_item(item), ITEM_EXTRA)); }
void vp_set_style(int16_t item, uint16_t v) { far_wr16(far_add(panel_item(item), ITEM_EXTRA), v); }
// Item 0 is refused because a 0 byte ends the item lists; the upper bound keeps style writes
// inside the dialog's records.
bool vp_item_ok(int item) { return item > 0 && item < VCR_PANEL_ITEMS; }
int16_t vp_mode() { return static_cast<int16_t>(ds_rd16(KV_VCR_MODE)); }

// Changing a label also marks the item dirty, since the new text appears only when the item is
// next drawn.
void vp_set_label(int16_t item, int16_t id) {
  far_wr16(far_add(panel_item(item), ITEM_PARAM), static_cast<uint16_t>(id));
  panel_item_dirty(item);
}

// A dialog text of the string pool (group 0).
far_ptr vp_str0(int16_t id) { return kv_seam().str(0, id); }

bool vp_evdbg() { return std::getenv("VRNH_VCR_EVDBG") != nullptr; }

}  // namespace

// Plain address arithmetic with no range check: callers must pass 0..VCR_PANEL_ITEMS - 1, as
// panel_set_bits does by testing list entries with vp_item_ok first.
far_ptr panel_item(int16_t item) { return far_add(vp_items(), static_cast<uint32_t>(item) * ITEM_SIZE); }

// ---- Showing, hiding, regions and the poll's switches ----------------------------

void vcr_panel_region() {
  // The box starts at the panel's top row, so the region covers the panel and not the picture
  // above it. The right and bottom edges stay 10 short of the screen size: a width of 320 gives
  // 310.
  ds_wr16(KV_BOX_X0, 0);
  ds_wr16(KV_BOX_X1, static_cast<uint16_t>(drv_rdi16(DRV_SCR_W) - VP_REGION_MARGIN));
  ds_wr16(KV_BOX_Y0, static_cast<uint16_t>(VCR_PANEL_TOP));
  ds_wr16(KV_BOX_Y1, static_cast<uint16_t>(drv_rdi16(DRV_SCR_H) - VP_REGION_MARGIN));
}

// The same box as vcr_panel_region but from row 0; vcr_panel_hide uses it to give the whole height
// back.
void vcr_panel_region0() {
  ds_wr16(KV_BOX_X0, 0);
  ds_wr16(KV_BOX_X1, static_cast<uint16_t>(drv_rdi16(DRV_SCR_W) - VP_REGION_MARGIN));
  ds_wr16(KV_BOX_Y0, 0);
  ds_wr16(KV_BOX_Y1, static_cast<uint16_t>(drv_rdi16(DRV_SCR_H) - VP_REGION_MARGIN));
}

void vcr_panel_poll_on() { ds_wr8(KV_PANEL_POLL_ON, 1); }
void vcr_panel_poll_off() { ds_wr8(KV_PANEL_POLL_ON, 0); }
void vcr_panel_force() { ds_wr8(KV_PANEL_FORCE, 1); }
void vcr_panel_first() { ds_wr8(KV_PANEL_FIRST, 1); }
// Fills both snapshots, end address included, with 0xFF so that the next poll's byte comparison
// finds a difference from ordinary input.
void vcr_panel_reset_snap() {
  for (uint16_t at = KV_PANEL_SNAP; at <= KV_PANEL_SNAP_END; ++at) ds_wr8(at, 0xFF);
}

// The snapshot, region and dialog are set up before the shown flag goes up, because the page-flip
// pointer services act on that flag. The label and name calls come last and end by forcing a poll,
// which draws what they marked.
void vcr_panel_show() {
  vcr_panel_reset_snap();
  vcr_panel_region();
  dlg_activate(vp_items(), VCR_PANEL_ITEMS);
  // The slider works in i16, so the tape's frame count is halved until it fits 15 bits and the
  // number of halvings is kept. A tape of 100000 frames becomes 50000, then 25000, with shift 2;
  // panel_update must shift the played frames by the same amount.
  uint32_t count = ds_rd32(KV_PLAY_HEADER + TH_FRAMES);
  uint8_t shift = 0;
  while (count > 0x7FFFu) {
    count >>= 1;
    ++shift;
  }
  ds_wr8(KV_SEEK_SHIFT, shift);
  slider_range(SEEK_SLIDER, 0, static_cast<int16_t>(count));
  // A timeout of 0 ticks, so the first poll need not wait a full PANEL_POLL_TICKS period.
  timeout_start(KV_SLOT_PANEL_POLL, 0);
  vcr_panel_first();
  ds_wr8(KV_VCR_PANEL_SHOWN, 1);
  kv_seam().set_panel_top(VP_PANEL_TOP_SHOWN);
  panel_view_labels();
  panel_view_name();
}

// Clearing the flag makes vcr_panel_mouse_show and vcr_panel_mouse_hide do nothing from the next
// flip on. The poll switch is left as it is; vcr_panel_poll_off is a separate call.
void vcr_panel_hide() {
  ds_wr8(KV_VCR_PANEL_SHOWN, 0);
  vcr_panel_region0();
  kv_seam().set_panel_top(static_cast<int16_t>(drv_rdi16(DRV_SCR_H) - 1));
}

// ---- The poll ---------------------------------------------------------------------

void vcr_poll_panel() {
  // Buttons are polled on each call, even while the panel's poll is switched off or its timer has
  // not run out.
  buttons_poll();
  if (ds_rd8(KV_PANEL_POLL_ON) == 0) return;
  // A pending force request overrides the timer, but not the KV_PANEL_POLL_ON switch above.
  if (timeout_expired(KV_SLOT_PANEL_POLL) == 0 && ds_rd8(KV_PANEL_FORCE) == 0) return;
  kv_seam_t& k = kv_seam();
  // 1. The timer again, the panel's upkeep.
  timeout_start(KV_SLOT_PANEL_POLL, PANEL_POLL_TICKS);
  // Upkeep comes before the force flag is read below, so an item marked here is redrawn in this
  // same poll even when no input changed.
  if (panel_update() != 0) vcr_panel_force();
  // 2. Raw input and pointer (the scripted pointer over it).
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  const uint16_t ptr = stk_alloc(POINTER_REC_BYTES);
  const uint16_t view = stk_alloc(VIEW_REC_BYTES);
  const uint16_t event = stk_alloc(PANEL_EVENT_BYTES);
  // Cleared so that the command word reads 0 unless view_input stores something there.
  for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(view + i), 0);
  k.input_poll(raw);
  pointer_input(ptr, raw);
  vcr_debug_mouse(ptr);
  // 3. What changed since the last poll.
  bool raw_changed = false, ptr_changed = false;
  // Raw input and pointer are compared separately because a pointer change alone is enough to
  // reach the hit test, while a raw change must also yield a command or Escape.
  for (uint16_t i = 0; i < PANEL_SNAP_RAW_BYTES; ++i)
    raw_changed |= ds_rd8(static_cast<uint16_t>(raw + i)) != ds_rd8(static_cast<uint16_t>(KV_PANEL_SNAP + i));
  for (uint16_t i = 0; i < POINTER_REC_BYTES; ++i)
    ptr_changed |= ds_rd8(static_cast<uint16_t>(ptr + i)) != ds_rd8(static_cast<uint16_t>(KV_PANEL_SNAP_PTR + i));
  const bool force = ds_rd8(KV_PANEL_FORCE) != 0;
  int16_t command = 0;
  uint16_t escape = 0;
  // Input is decoded only after a change or a force. While it stays the same, command and escape
  // remain 0, so a key held still is not turned into a new event at each poll.
  if (raw_changed || ptr_changed || force) {
    for (uint16_t i = 0; i < PANEL_SNAP_RAW_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(KV_PANEL_SNAP + i), ds_rd8(static_cast<uint16_t>(raw + i)));
    for (uint16_t i = 0; i < POINTER_REC_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(KV_PANEL_SNAP_PTR + i), ds_rd8(static_cast<uint16_t>(ptr + i)));
    k.view_input(view, raw, 0);
    command = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(view + VIEW_CMD)));
    escape = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN)) == VP_ESC_SCAN ? 1 : 0;
  }
  // 4. The panel's hit test, drawn with the recorded drawing entries.
  if (!(ptr_changed || command != 0 || escape != 0 || force)) return;
  // Cleared before the item callbacks run, so a force raised from inside them survives and brings
  // on another poll.
  ds_wr8(KV_PANEL_FORCE, 0);
  // From here to drv_set_unselect the steps are paired: select, save state and mask off, then mask
  // on, restore and unselect. An early return in between would leave the driver and mask in the
  // panel's setting.
  drv_set_select();
  const uint16_t gfx = stk_alloc(VP_GFX_STATE_BYTES);
  k.gfx_state_save(gfx);
  k.mask_off();
  vcr_clip_full();
  panel_click(ptr);
  // The hit test runs the items' callbacks and yields the number of a clicked item, or 0.
  // KV_PANEL_FIRST tells it that this is the first pass since the panel was shown, and is cleared
  // below once that pass is done.
  const int16_t item = dlg_hit_dispatch(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ptr + PTR_X))),
                                        static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ptr + PTR_Y))),
                                        static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ptr + PTR_BUTTON))),
                                        ds_rd8(KV_PANEL_FIRST));
  k.vcr_sound_frame(0);
  // One event carries all three fields, so a click and a view command found in the same poll
  // travel together. Nothing is queued when all three are 0.
  if (item != 0 || command != 0 || escape != 0) {
    ds_wr16(static_cast<uint16_t>(event + PEV_ITEM), static_cast<uint16_t>(item));
    ds_wr16(static_cast<uint16_t>(event + PEV_VIEW_CMD), static_cast<uint16_t>(command));
    ds_wr16(static_cast<uint16_t>(event + PEV_ESCAPE), escape);
    q_push(KV_PANEL_QUEUE, event);
    if (vp_evdbg())
      std::fprintf(stderr, VCR_EVDBG_LINE, static_cast<unsigned>(static_cast<uint16_t>(item)),
                   static_cast<unsigned>(static_cast<uint16_t>(command)), static_cast<unsigned>(escape));
  }
  // Draws the items that panel_update, the labels or panel_disable marked, while the panel's
  // drawing state is still in force.
  dlg_redraw_dirty();
  ds_wr8(KV_PANEL_FIRST, 0);
  k.mask_on();
  k.gfx_state_restore(gfx);
  drv_set_unselect();
}

// ---- Item states -------------------------------------------------------------------

int16_t panel_item_enabled(int16_t item) { return (vp_style(item) & ITEM_DISABLED) == 0 ? 1 : 0; }

// Overwrites the item's mask byte instead of adding bits to it; dlg_redraw_dirty then picks the
// item up in the next poll that gets as far as drawing.
void panel_item_dirty(int16_t item) { far_wr8(far_add(panel_item(item), ITEM_MASK), PANEL_REDRAW_MASK); }

// The list is a run of item numbers, one byte each, ended by 0; numbers outside the panel are
// skipped. With bits 0x10, a style of 0x03 becomes 0x13 when set is nonzero and goes back to 0x03
// when it is 0. Nothing is marked for redraw here.
void panel_set_bits(uint16_t list, uint16_t bits, int16_t set) {
  for (uint16_t at = list;; ++at) {
    const uint8_t item = ds_rd8(at);
    if (item == 0) return;
    if (!vp_item_ok(item)) continue;
    const uint16_t s = vp_style(item);
    vp_set_style(item, set != 0 ? static_cast<uint16_t>(s | bits) : static_cast<uint16_t>(s & ~bits));
  }
}

void panel_stub(uint16_t list, uint16_t bits, int16_t set) { panel_set_bits(list, bits, set); }

// Clears bits on the whole control list first and then sets them on the given list, so the new
// list replaces the previous one. An item named in list but absent from KV_LIST_CONTROLS would
// keep its bits on later calls.
void panel_disable(uint16_t list, uint16_t bits) {
  int16_t before[VCR_PANEL_ITEMS];
  for (int16_t i = 0; i < VCR_PANEL_ITEMS; ++i) before[i] = panel_item_enabled(i);
  panel_set_bits(KV_LIST_CONTROLS, bits, 0);
  panel_set_bits(list, bits, 1);
  // Comparing with the states saved at the start leaves out items that were cleared and set again,
  // which avoids needless redraws. Bits that do not include ITEM_DISABLED change no enabled state
  // and so mark nothing.
  for (int16_t i = 1; i < VCR_PANEL_ITEMS; ++i)
    if (panel_item_enabled(i) != before[i]) panel_item_dirty(i);
  vcr_panel_force();
}

// Only the flag changes; the slider is not marked for redraw.
void panel_slider_enable(int16_t on) {
  const far_ptr flags = far_add(panel_item(PI_SEEK), ITEM_FLAGS);
  const uint8_t f = far_rd8(flags);
  far_wr8(flags, on != 0 ? static_cast<uint8_t>(f & ~SLIDER_ITEM_FIXED) : static_cast<uint8_t>(f | SLIDER_ITEM_FIXED));
}

// ---- Labels, title and view name ---------------------------------------------------

void panel_view_labels() {
  // The two view labels are neighbouring strings, so the flag picks a base and the second label is
  // base + 1.
  const int16_t base = ds_rd16(KV_VCR_VIEW_FLAG) != 0 ? ID_VIEW_LABELS_ON : ID_VIEW_LABELS_OFF;
  vp_set_label(PI_VIEW_A, base);
  vp_set_label(PI_VIEW_B, static_cast<int16_t>(base + 1));
}

void panel_end_label(int16_t ended) { vp_set_label(PI_FLY_ON, ended != 0 ? ID_FLY_ON_ENDED : ID_FLY_ON); }

// Copies the name up to its first '.', so "TAPE01.VCR" gives "TAPE01". The loop stops one short of
// PANEL_TITLE_ROOM to leave a place for the NUL.
void panel_set_title(uint16_t name) {
  uint16_t i = 0;
  for (; i + 1u < PANEL_TITLE_ROOM; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(name + i));
    if (c == 0 || c == '.') break;
    ds_wr8(static_cast<uint16_t>(KV_PANEL_TITLE + i), c);
  }
  ds_wr8(static_cast<uint16_t>(KV_PANEL_TITLE + i), 0);
  panel_item_dirty(PI_TITLE);
}

// Empties dest and lets view_name_cat do the bounded copy. With room 0 not even the NUL may be
// written, hence the early return.
void view_name_cpy(uint16_t dest, far_ptr text, uint16_t room) {
  if (room == 0) return;
  ds_wr8(dest, 0);
  view_name_cat(dest, text, room);
}

// room is the size of dest including its NUL. With room 8 and "ABCDE" in dest, two more characters
// fit and the NUL lands at offset 7; the rest is cut off. A dest with no NUL inside room is left
// untouched, and a 0 text appends nothing.
void view_name_cat(uint16_t dest, far_ptr text, uint16_t room) {
  uint16_t n = 0;
  while (n < room && ds_rd8(static_cast<uint16_t>(dest + n)) != 0) ++n;
  if (n >= room) return;
  for (uint32_t i = 0; text != 0 && n + 1u < room; ++i, ++n) {
    const uint8_t c = far_rd8(far_add(text, i));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(dest + n), c);
  }
  ds_wr8(static_cast<uint16_t>(dest + n), 0);
}

// Builds the name in a stack buffer first, so the shown name can be compared before it is
// replaced. Each branch also picks the list of controls to disable; the outside list stands unless
// another is chosen.
void panel_view_name() {
  const StackMark mark;
  const uint16_t text = stk_alloc(VIEW_NAME_ROOM);
  const auto v = static_cast<int16_t>(ds_rd16(KV_CUR_VIEW));
  uint16_t list = KV_LIST_VIEW_OUTSIDE;
  if (v >= 0 && v < VP_COCKPIT_VIEWS) {
    view_name_cpy(text, vp_str0(static_cast<int16_t>(ID_VIEW_COCKPIT + v)), VIEW_NAME_ROOM);
    view_name_cat(text, vp_str0(ID_VIEW_COCKPIT_TAIL), VIEW_NAME_ROOM);
    list = KV_LIST_VIEW_COCKPIT;
  } else if (v >= VP_OUTSIDE_FIRST && v <= VP_OUTSIDE_LAST) {
    view_name_cpy(text, vp_str0(ID_VIEW_OUTSIDE), VIEW_NAME_ROOM);
    // The view number is added without subtracting 12, so view 12 takes string ID_VIEW_LABELS_OFF
    // + 12.
    view_name_cat(text, vp_str0(static_cast<int16_t>(ID_VIEW_LABELS_OFF + v)), VIEW_NAME_ROOM);
  } else if (v == VP_VIEW_23) {
    view_name_cpy(text, vp_str0(ID_VIEW_23), VIEW_NAME_ROOM);
    list = KV_LIST_VIEW_23;
  } else if (v == VP_VIEW_24) {
    view_name_cpy(text, vp_str0(ID_VIEW_24), VIEW_NAME_ROOM);
    list = KV_LIST_VIEW_24;
  } else {
    // The watched object's side text, then its type's name: a plane's from
    // its aircraft type record. Where the type names of other kinds (the
    // ships the camera's next-object command also picks) lie in the image
    // is not known, so their text ends with the side: the replay goes on.
    const uint16_t target = ds_rd16(KV_VIEW_TARGET);
    view_name_cpy(text, vp_str0(wcam_is_active() != 0 ? ID_VIEW_WINGCAM : ID_VIEW_OTHER), VIEW_NAME_ROOM);
    view_name_cat(text, vp_str0(static_cast<int16_t>(ID_SIDE + ds_rd8(static_cast<uint16_t>(target + OBJ_SIDE)))),
                  VIEW_NAME_ROOM);
    // Kind 0 is a plane, the kind whose type record holds a name that can be appended here.
    if (ds_rd8(static_cast<uint16_t>(target + OBJ_KIND)) == 0) {
      const uint16_t rec = plane_aircraft_rec(target);
      view_name_cat(text, make_far(cur_dgroup, static_cast<uint16_t>(rec + AIRCRAFT_NAME)), VIEW_NAME_ROOM);
    }
  }
  // Done on each call, even when the name stays the same, and it forces a poll as well.
  panel_disable(list, PANEL_STYLE_VIEW);
  // Copies while comparing and stops after the NUL, so bytes behind the end of a shorter name do
  // not count as a change.
  bool changed = false;
  for (uint16_t i = 0; i < VIEW_NAME_ROOM; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(text + i));
    if (c != ds_rd8(static_cast<uint16_t>(KV_VIEW_NAME + i))) {
      changed = true;
      ds_wr8(static_cast<uint16_t>(KV_VIEW_NAME + i), c);
    }
    if (c == 0) break;
  }
  if (changed) panel_item_dirty(PI_VIEW_NAME);
}

// ---- Clock, lamp and slider ----------------------------------------------------------

void put_2digits(uint16_t at, int16_t value) {
  // Negative values become 0 and larger ones keep their last two digits. Below 10 the tens cell is
  // not written: 7 sets only the second cell and leaves the template's character in the first, so
  // hms must copy the template before calling this.
  const int v = value < 0 ? 0 : value % 100;
  if (v >= 10) ds_wr8(at, static_cast<uint8_t>('0' + v / 10));
  ds_wr8(static_cast<uint16_t>(at + 1), static_cast<uint8_t>('0' + v % 10));
}

void hms(int32_t t) {
  for (uint16_t i = 0; i < CLOCK_CHARS + 1u; ++i)
    ds_wr8(static_cast<uint16_t>(KV_CLOCK_TEXT + i), ds_rd8(static_cast<uint16_t>(KV_CLOCK_TEMPLATE + i)));
  // The fields sit at offsets 0, 3 and 6. For 3725 seconds minutes_all is 62, giving 1 hour, 2
  // minutes and 5 seconds. Hours are capped at 0x7FFF before the cast, since a large 32-bit time
  // would otherwise wrap in i16.
  const int32_t s = t < 0 ? 0 : t;
  const int32_t minutes_all = s / 60;
  put_2digits(KV_CLOCK_TEXT, static_cast<int16_t>(minutes_all / 60 > 0x7FFF ? 0x7FFF : minutes_all / 60));
  put_2digits(static_cast<uint16_t>(KV_CLOCK_TEXT + 3), static_cast<int16_t>(minutes_all % 60));
  put_2digits(static_cast<uint16_t>(KV_CLOCK_TEXT + 6), static_cast<int16_t>(s % 60));
}

// The mission clock is used when the seek slider is settled or the mode is one of the four listed
// at KV_CLOCK_MODES; otherwise the slider's own value is returned, so the display follows the
// slider while it moves.
int32_t panel_time() {
  const int16_t mode = vp_mode();
  bool clock = slider_settled(SEEK_SLIDER) != 0;
  for (uint16_t i = 0; i < 4; ++i) clock |= ds_rd8(static_cast<uint16_t>(KV_CLOCK_MODES + i)) == mode;
  return clock ? static_cast<int32_t>(kv_seam().clock_get()) : slider_value(SEEK_SLIDER);
}

// Any other lamp state enters at LAMP_BLINK1 and starts the timer; after that the two blink states
// swap each time it runs out. Returns 1 when it changed the state.
int16_t blink_timer() {
  const uint16_t state = vp_style(PI_LAMP);
  if (state != LAMP_BLINK1 && state != LAMP_BLINK2) {
    vp_set_style(PI_LAMP, LAMP_BLINK1);
    timeout_start(KV_SLOT_LAMP_BLINK, LAMP_BLINK_TICKS);
    return 1;
  }
  if (timeout_expired(KV_SLOT_LAMP_BLINK) == 0) return 0;
  vp_set_style(PI_LAMP, state == LAMP_BLINK1 ? LAMP_BLINK2 : LAMP_BLINK1);
  timeout_start(KV_SLOT_LAMP_BLINK, LAMP_BLINK_TICKS);
  return 1;
}

void panel_init_lamp() {
  vp_set_style(PI_LAMP, LAMP_STOPPED);
  timeout_start(KV_SLOT_LAMP_BLINK, LAMP_BLINK_TICKS);
}

int16_t panel_update() {
  // Collects whether anything was marked; vcr_poll_panel turns a nonzero result into a forced
  // pass.
  int16_t marked = 0;
  // 1. The seek slider follows the frames played.
  const uint32_t at = ds_rd32(KV_VCR_PLAY_FRAMES) >> ds_rd8(KV_SEEK_SHIFT);
  // Uses the shift chosen in vcr_panel_show: with shift 2, frame 50000 puts the slider at 12500.
  // The limit keeps a larger count from turning negative in the cast.
  if (slider_set(SEEK_SLIDER, static_cast<int16_t>(at > 0x7FFFu ? 0x7FFFu : at)) != 0) {
    panel_item_dirty(PI_SEEK);
    marked = 1;
  }
  // 2. The clock, every 15 ticks, redrawn when its text changed.
  if (timeout_expired(KV_SLOT_PANEL_CLOCK) != 0) {
    timeout_start(KV_SLOT_PANEL_CLOCK, PANEL_CLOCK_TICKS);
    // The old text is saved first because hms rewrites KV_CLOCK_TEXT in place.
    uint8_t old[CLOCK_CHARS];
    for (uint16_t i = 0; i < CLOCK_CHARS; ++i) old[i] = ds_rd8(static_cast<uint16_t>(KV_CLOCK_TEXT + i));
    hms(panel_time());
    bool changed = false;
    for (uint16_t i = 0; i < CLOCK_CHARS; ++i) changed |= old[i] != ds_rd8(static_cast<uint16_t>(KV_CLOCK_TEXT + i));
    if (changed) {
      panel_item_dirty(PI_CLOCK);
      marked = 1;
    }
  }
  // 3. The mode lamp.
  const uint16_t lamp = vp_style(PI_LAMP);
  // Plain fast forward holds LAMP_BLINK1 steadily, while the blank fast forward and seek modes
  // alternate through blink_timer. A mode not listed leaves the lamp alone.
  switch (vp_mode()) {
    case VM_PLAY: vp_set_style(PI_LAMP, LAMP_PLAY); break;
    case VM_FF: vp_set_style(PI_LAMP, LAMP_BLINK1); break;
    case VM_PAUSED:
    case VM_END: vp_set_style(PI_LAMP, LAMP_STOPPED); break;
    case VM_FF_BLANK:
    case VM_SEEK: blink_timer(); break;
    default: break;
  }
  // Comparing the state before and after also catches a swap made by blink_timer, so its return
  // value is not needed.
  if (vp_style(PI_LAMP) != lamp) {
    panel_item_dirty(PI_LAMP);
    marked = 1;
  }
  return marked;
}

// ---- Callbacks -------------------------------------------------------------------------

int16_t panel_cb_0000() {
  // Rewrites the current item's event mask each time it runs, which also replaces a redraw mask
  // left by panel_item_dirty; a disabled item then answers 0.
  far_wr8(far_add(kit_item(), ITEM_MASK), PANEL_CB_MASK);
  return kit_disabled() ? 0 : 1;
}

int16_t panel_cb_0020() { return bevel_box(); }

int16_t panel_cb_slider() { return slider_draw(SEEK_SLIDER); }

namespace {

// A click callback: a release inside an enabled item makes the dialog's
// result the item's number (or the value given).
int16_t vp_click(int16_t value) {
  // Presses, moves and disabled items leave KV_DLG_RESULT as it was, so a click counts on release.
  if ((kit_state() & ITEM_S_RELEASED) == 0 || kit_disabled()) return 0;
  ds_wr16(KV_DLG_RESULT, static_cast<uint16_t>(value));
  return 0;
}

int16_t vp_cur_index() { return static_cast<int16_t>(ds_rd16(KV_CUR_INDEX)); }

}  // namespace

int16_t panel_cb_click1() { return vp_click(vp_cur_index()); }
int16_t panel_cb_click2() { return vp_click(vp_cur_index()); }
int16_t panel_cb_click4() { return vp_click(vp_cur_index()); }
int16_t panel_cb_click3() {
  const int16_t index = vp_cur_index();
  // The style bits give one button two meanings: item 5 reports 5 normally and 19 while either bit
  // is set.
  const bool shifted = (kit_item_word(ITEM_EXTRA) & VP_CLICK3_STYLE) != 0;
  return vp_click(shifted ? static_cast<int16_t>(index + 14) : index);
}

int16_t panel_draw_time() {
  const kit_rect r = kit_cur_rect();
  const StackMark mark;
  // Room for a one-character string and its NUL. Drawing the clock character by character at the
  // offsets in KV_CLOCK_X keeps the columns in place whatever the width of each digit.
  const uint16_t one = stk_alloc(2);
  kit_font(KV_FONT_BUTTON);
  drv_wr8(DRV_TEXT_FG, PANEL_COL_CLOCK);
  for (uint16_t i = 0; i < CLOCK_CHARS; ++i) {
    ds_wr8(one, ds_rd8(static_cast<uint16_t>(KV_CLOCK_TEXT + i)));
    ds_wr8(static_cast<uint16_t>(one + 1), 0);
    gfx_text(one, kit_at(r.x, ds_rd8(static_cast<uint16_t>(KV_CLOCK_X + i))), r.y);
  }
  return 0;
}

int16_t panel_draw_lamp() {
  const kit_rect r = kit_cur_rect();
  const uint16_t state = kit_item_word(ITEM_EXTRA);
  inset_box_item();
  // LAMP_PLAY and LAMP_BLINK1 have labels; LAMP_BLINK2 draws just the empty inset box, and
  // swapping between the two is what makes the lamp blink. The stopped lamp gets a filled square
  // instead: a 20 by 12 item gives one of 14 by 6.
  uint16_t label = 0;
  if (state == LAMP_PLAY) label = KV_LAMP_LABEL0;
  if (state == LAMP_BLINK1) label = KV_LAMP_LABEL1;
  if (label != 0) {
    kit_font(KV_FONT_BUTTON);
    drv_wr8(DRV_TEXT_FG, state == LAMP_PLAY ? PANEL_COL_LAMP_PLAY : PANEL_COL_LAMP_LIT);
    gfx_text(label, kv_text_center_x(label, r.x, r.w), kit_at(r.y, 1));
  }
  if (state == LAMP_STOPPED)
    kit_fill(PANEL_COL_LAMP_LIT, r.x + VP_LAMP_INNER, r.y + VP_LAMP_INNER, r.w - 2 * VP_LAMP_INNER,
             r.h - 2 * VP_LAMP_INNER);
  return 0;
}

int16_t panel_draw_frame() {
  const kit_rect r = kit_cur_rect();
  // The background goes first, because the fill would cover the title shadow drawn after it.
  kit_fill(PANEL_COL_BG, r.x, r.y, r.w, r.h);
  return dlg_title_shadow();
}

int16_t panel_draw_title() {
  const kit_rect r = kit_cur_rect();
  kit_font(KV_FONT_ALERT);
  text_engrave(KV_PANEL_TITLE, VP_TITLE_A, VP_TITLE_B, VP_TITLE_C, kv_text_center_x(KV_PANEL_TITLE, r.x, r.w),
               kit_at(r.y, 1));
  return 0;
}

namespace {

// Runs during static initialisation and ties each callback address to its C++ function. A new
// callback needs a row here, or its address has no function registered by this table.
[[maybe_unused]] const bool vcr_panel_codeptrs = [] {
  const struct {
    uint32_t at;
    codeptr_fn fn;
  } rows[] = {
      {CB_PANEL_0000, codeptr_thunk<panel_cb_0000>},     {CB_PANEL_0020, codeptr_thunk<panel_cb_0020>},
      {CB_PANEL_SLIDER, codeptr_thunk<panel_cb_slider>}, {CB_PANEL_CLICK1, codeptr_thunk<panel_cb_click1>},
      {CB_PANEL_CLICK2, codeptr_thunk<panel_cb_click2>}, {CB_PANEL_CLICK3, codeptr_thunk<panel_cb_click3>},
      {CB_PANEL_TIME, codeptr_thunk<panel_draw_time>},   {CB_PANEL_LAMP, codeptr_thunk<panel_draw_lamp>},
      {CB_PANEL_FRAME, codeptr_thunk<panel_draw_frame>}, {CB_PANEL_TITLE, codeptr_thunk<panel_draw_title>},
      {CB_PANEL_CLICK4, codeptr_thunk<panel_cb_click4>},
  };
  for (const auto& row : rows) codeptr_register(PROG_KV, row.at, row.fn);
  // The banner's palette effects keep the panel live too.
  pal_fx_svc.vcr_poll_panel = vcr_poll_panel;
  return true;
}();

}  // namespace
