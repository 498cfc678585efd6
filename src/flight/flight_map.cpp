// The in-flight map's screen (flight_map.h): the projection and its
// conversions, the map target record, the background with its grid and
// area picture, the dialog's two item callbacks and the modal loop with
// the map keys, the route button and the hand-back to the cockpit.
#include "flight/flight_map.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/rtl_printf.h"
#include "flight/cockpit.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/quit_prompt.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/pal_fx.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/palfx.h"

namespace {

// Coordinates west or south of the origin are negative, so the cell must be read as signed before
// it is divided or compared.
int32_t fm_rd32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }
uint16_t fm_at(uint16_t base, int off) { return static_cast<uint16_t>(base + off); }

// The area picture's name is formatted into this much room.
constexpr uint16_t FM_AREA_NAME_BYTES = 32;

}  // namespace

// ---- Conversions ------------------------------------------------------------------------

int16_t world_to_map_x(int32_t x) {
  // Dividing to whole miles first keeps the product within 32 bits, at the cost of the fraction.
  // 2112800 units are 100 miles, 100 * 147 / 1200 gives 12 pixels, so the column is 111.
  return static_cast<int16_t>(x / MAP_UNITS_PER_MILE * MAP_SPAN_PX / MAP_SPAN_MILES + MAP_CENTRE_X);
}
int16_t world_to_map_y(int32_t y) {
  // Screen rows grow downward while y grows north, hence the subtraction: 100 miles north lands on
  // row 77.
  return static_cast<int16_t>(MAP_CENTRE_Y - y / MAP_UNITS_PER_MILE * MAP_SPAN_PX / MAP_SPAN_MILES);
}
int32_t map_to_world_x(int16_t mx) {
  // A pixel covers about 8 miles, so a round trip is not exact: column 111 gives 12 * 1200 / 147 =
  // 97 miles, not 100.
  const int32_t miles_x = (mx - MAP_CENTRE_X) * MAP_SPAN_MILES / MAP_SPAN_PX;
  // Unsigned multiplication makes an overflow wrap for pixels far outside the map, where a signed
  // one would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(miles_x) * static_cast<uint32_t>(MAP_UNITS_PER_MILE));
}
int32_t map_to_world_y(int16_t my) {
  const int32_t miles_y = (MAP_CENTRE_Y - my) * MAP_SPAN_MILES / MAP_SPAN_PX;
  return static_cast<int32_t>(static_cast<uint32_t>(miles_y) * static_cast<uint32_t>(MAP_UNITS_PER_MILE));
}

void world_to_map(uint16_t pos, uint16_t mx, uint16_t my) {
  ds_wr16(mx, static_cast<uint16_t>(world_to_map_x(fm_rd32(pos))));
  ds_wr16(my, static_cast<uint16_t>(world_to_map_y(fm_rd32(fm_at(pos, 4)))));
}

void map_to_world(int16_t mx, int16_t my, uint16_t pos) {
  ds_wr32(pos, static_cast<uint32_t>(map_to_world_x(mx)));
  ds_wr32(fm_at(pos, 4), static_cast<uint32_t>(map_to_world_y(my)));
  // Altitude is only a placeholder here; for a stored target, map_target overwrites it on each
  // read.
  ds_wr32(fm_at(pos, 8), 0);
}

// Adding 16, half of a 32-step sector, rounds to the nearest direction. 20 gives 1, and 250 wraps
// past 255 to give 0.
int16_t dir8(uint8_t direction) { return static_cast<int16_t>(((direction + 16) & 255) >> 5); }

int16_t bearing_deg(uint16_t a, uint16_t b) {
  const uint32_t dx = ds_rd32(b) - ds_rd32(a);
  const uint32_t dy = ds_rd32(fm_at(b, 4)) - ds_rd32(fm_at(a, 4));
  const auto angle = static_cast<int16_t>(atan2_32(static_cast<uint16_t>(dx), static_cast<uint16_t>(dx >> 16),
                                                   static_cast<uint16_t>(dy), static_cast<uint16_t>(dy >> 16)));
  // The binary angle has 65536 steps to the turn. Subtracting from 450 (90 + 360) turns it into a
  // compass bearing and keeps the value positive over the whole int16 range: angle 0 gives 90,
  // 16384 gives 360 and so 0.
  const int32_t e = 450 * 65536 - int32_t{angle} * 360;
  return static_cast<int16_t>((e >> 16) % 360);
}

uint16_t miles(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(ldist2(a, b) / static_cast<uint32_t>(MAP_UNITS_PER_MILE));
}

int32_t feet(int32_t units) { return units / MAP_UNITS_PER_FOOT; }

// ---- The target ------------------------------------------------------------------------------

void map_reset() { ds_wr8(KV_MAP_TARGET_SET, 0); }

// Returns the live record, not a copy, and refreshes its altitude on each call. A caller that
// wants to detect a change must save the 12 bytes first, as the flight loop does around the map.
uint16_t map_target() {
  if (ds_rd8(KV_MAP_TARGET_SET) == 0) return 0;
  const uint16_t plane = ds_rd16(KV_PLAYER_PLANE);
  const int32_t alt = fm_rd32(fm_at(plane, OBJ_ALT));
  ds_wr32(KV_MAP_TARGET_ALT, static_cast<uint32_t>(alt > MAP_TARGET_MIN_ALT ? alt : MAP_TARGET_MIN_ALT));
  return KV_MAP_TARGET;
}

void map_set_target(uint16_t target) {
  // Clearing drops only the flag; the old position stays in the record but map_target no longer
  // hands it out.
  if (target == 0) {
    ds_wr8(KV_MAP_TARGET_SET, 0);
    return;
  }
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(fm_at(KV_MAP_TARGET, i), ds_rd8(fm_at(target, i)));
  ds_wr8(KV_MAP_TARGET_SET, 1);
}

// ---- The background ---------------------------------------------------------------------------

void fltmap_background() {
  kv_seam_t& k = kv_seam();
  k.scr_load_planes(k.res_name(KV_MAP_NAME, KV_MAP_PIC_KIND));
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, MAP_FILL_COLOUR);
  drv_wr8(DRV_DRAW_COL, MAP_LINE_COLOUR);
  gfx_rect(MAP_SQ_X, MAP_SQ_Y, MAP_SQ_SIZE, MAP_SQ_SIZE);
  drv_wr8(DRV_FILL_ON, 0);
  // The last line falls at 26 + 12 * 12 = 170, the final column of the 145-pixel square that
  // starts at 26.
  const int16_t last = MAP_SQ_X + MAP_GRID_STEP * (MAP_GRID_LINES - 1);
  const int16_t last_y = MAP_SQ_Y + MAP_GRID_STEP * (MAP_GRID_LINES - 1);
  for (int16_t i = 0; i < MAP_GRID_LINES; ++i) {
    const auto x = static_cast<int16_t>(MAP_SQ_X + MAP_GRID_STEP * i);
    gfx_line(x, MAP_SQ_Y, x, last_y);
  }
  for (int16_t i = 0; i < MAP_GRID_LINES; ++i) {
    const auto y = static_cast<int16_t>(MAP_SQ_Y + MAP_GRID_STEP * i);
    gfx_line(MAP_SQ_X, y, last, y);
  }
  // The area picture, named by the mission's area byte.
  const StackMark mark;
  const uint16_t name = stk_alloc(FM_AREA_NAME_BYTES);
  rtl_sprintf_bounded(name, FM_AREA_NAME_BYTES, KV_MAP_AREA_FMT, {uint16_t{ds_rd8(KV_MAP_AREA)}});
  const uint16_t set = k.bmp_load_planes(k.res_name(name, KV_MAP_BMP_KIND));
  // Without an area picture the plain grid remains. A loaded set is needed for this one draw only,
  // so it is freed at once.
  if (set != 0) {
    if (kv_bmp_count(set) > 0) bmp_draw(ds_rd16(set), MAP_SQ_X, MAP_SQ_Y, 0);
    bmp_free(set);
  }
}

// ---- The dialog's item callbacks ---------------------------------------------------------------

int16_t fltmap_cb_a() {
  inset_box();
  gfx_font_select(static_cast<int16_t>(ds_rd16(KV_FONT_ALERT)));
  drv_wr8(DRV_TEXT_FLAGS, 1);
  drv_wr8(DRV_TEXT_FG, FLTMAP_LABEL_COLOUR);
  const far_ptr item = ds_rd32(KV_CUR_ITEM);
  const uint16_t label = far_rd16(far_add(item, ITEM_PARAM));
  // A zero label leaves the inset box empty. fltmap stores the label of item 2 in the item table
  // before it activates the dialog.
  if (label != 0)
    gfx_text(label, static_cast<int16_t>(ds_rd16(KV_CUR_RECT_X) + 3), static_cast<int16_t>(ds_rd16(KV_CUR_RECT_Y) + 3));
  return 0;
}

int16_t fltmap_cb_b() {
  const uint16_t state = ds_rd16(KV_CUR_STATE);
  // The button looks pushed in while pressed or held, but its command is issued only on release.
  if (state & (ITEM_S_PRESSED | ITEM_S_HELD))
    button_down_a();
  else
    button_up_a();
  if ((state & ITEM_S_RELEASED) == 0) return 0;
  const uint16_t command = far_rd16(far_add(ds_rd32(KV_CUR_ITEM), ITEM_EXTRA));
  ds_wr16(KV_DLG_RESULT, command);
  return static_cast<int16_t>(command);
}

int16_t input_abort() {
  const StackMark mark;
  const uint16_t raw = stk_alloc(RAW_INPUT_BYTES);
  kv_seam().input_poll(raw);
  const uint8_t scan = ds_rd8(fm_at(raw, RAW_SCAN));
  // Esc has to be tested first, because the next test accepts any scan code.
  if (scan == MAP_SCAN_ESC) return 2;
  // Values above 31 mean that at least one of bits 5-7, the held buttons, is set; the lower bits
  // alone do not count.
  if (scan != 0 || ds_rd8(fm_at(raw, RAW_FLAGS35)) > 31) return 1;
  return static_cast<int16_t>(ds_rd8(fm_at(raw, RAW_FLAGS36)) & 1);
}

// ---- The screen ------------------------------------------------------------------------------------

namespace {

// The icons of the map on the write page, from a fresh fill.
void fm_icons(uint16_t buf) { map_icons_draw(buf, map_icons(buf)); }

// The D key: the target under the pointer.
void fm_pick_target() {
  const uint8_t type = ds_rd8(KV_MAP_MISSION_TYPE);
  if (type == 0 || type == 1) return;  // dogfights have no destination
  const auto x = static_cast<int16_t>(ds_rd16(KV_DLG_PTR_X));
  const auto y = static_cast<int16_t>(ds_rd16(KV_DLG_PTR_Y));
  // Only a pointer left or right of the square clears the target. Above or below it, within these
  // columns, the old target is kept: (200, 50) clears, (100, 10) changes nothing.
  if (x < MAP_PICK_X1 || x > MAP_PICK_X2) {
    map_set_target(0);
  } else if (y >= MAP_PICK_Y1 && y <= MAP_PICK_Y2) {
    const StackMark mark;
    const uint16_t pos = stk_alloc(12);
    map_to_world(x, y, pos);
    map_set_target(pos);
  }
}

}  // namespace

// Modal: it returns only after the dialog reports done or map_route returns 1. Both ways leave the
// loop by break, so the clean-up below it runs and the quit block is lifted.
void fltmap() {
  kv_seam_t& k = kv_seam();
  const StackMark mark;
  const uint16_t icons = stk_alloc(ICON_BUF_BYTES);
  quit_block();
  k.wipe_black();
  write_back();
  const far_ptr palette = k.pal_load(k.res_name(KV_MAP_NAME, KV_MAP_PAL_KIND));
  k.pal_set(palette);
  fltmap_background();
  // The saved background holds neither icons nor dialog items, so copying it back later erases
  // both.
  copy_back_to_bg();
  ds_wr16(KV_MAP_ICON_SET, k.bmp_load_planes(k.res_name(KV_MAP_NAME, KV_MAP_BMP_KIND)));
  write_back();
  fm_icons(icons);

  // The label must be in the item table before the dialog is activated, since fltmap_cb_a reads it
  // from there when drawing.
  far_wr16(far_add(MAP_ITEMS, ITEM_SIZE * MAP_LABEL_ITEM + ITEM_PARAM), KV_MAP_LABEL);
  dlg_activate(MAP_ITEMS, MAP_ITEM_COUNT);
  k.dlg_force_redraw();
  ds_wr8(KV_DLG_WIPE, 1);
  dlg_poll();
  for (;;) {
    const int16_t result = dlg_poll();
    if (result == DLG_DONE) break;
    const auto key = static_cast<int16_t>(ds_rd16(KV_DLG_KEY_SCAN));
    const bool map_key = key == MAP_KEY_BACKSPACE || key == MAP_KEY_DELETE || key == MAP_KEY_D;
    // Polls that bring neither the route command nor a target key need no redraw.
    if (result != MAP_CMD_ROUTE && !map_key) continue;
    if (key == MAP_KEY_BACKSPACE || key == MAP_KEY_DELETE) map_set_target(0);
    if (key == MAP_KEY_D) fm_pick_target();
    // Restoring the background removes the icon of a cleared or moved target. It also wipes the
    // dialog's items, which is why a forced redraw and a poll follow.
    copy_bg_to_back();
    fm_icons(icons);
    k.dlg_force_redraw();
    dlg_poll();
    // The route is played over the freshly drawn map; unless map_route returns 1, the map stays
    // open for further input.
    if (result == MAP_CMD_ROUTE && map_route() == 1) {
      dlg_poll();
      break;
    }
  }

  bmp_free(ds_rd16(KV_MAP_ICON_SET));
  // Zeroing the handle keeps a freed icon set from being used after the map closes.
  ds_wr16(KV_MAP_ICON_SET, 0);
  pal_free(palette);
  k.wipe_black();
  // The map replaced both palette and picture, so the flight's palette is set again and view,
  // cockpit and palette effects are all forced to rebuild.
  k.pal_set(ds_rd32(KV_MAP_BASE_PALETTE));
  ds_wr8(KV_MAP_REDRAW_PAGES, 2);
  k.redraw_all();
  cockpit_force_rebuild();
  palfx_force();
  k.palfx_frame();
  pal_fx_update(1);
  quit_unblock();
  // Clearing the request last drops one that was raised while the map was up.
  ds_wr8(KV_MAP_PENDING, 0);
}

namespace {

// The dialog's data reaches the two callbacks through these addresses.
[[maybe_unused]] const bool flight_map_codeptrs = [] {
  // Registration runs during static initialisation, so the far addresses held in the dialog's data
  // resolve to these functions before the map is opened. The constants must match that data.
  codeptr_register(PROG_KV, CB_FLTMAP_A, codeptr_thunk<fltmap_cb_a>);
  codeptr_register(PROG_KV, CB_FLTMAP_B, codeptr_thunk<fltmap_cb_b>);
  return true;
}();

}  // namespace
