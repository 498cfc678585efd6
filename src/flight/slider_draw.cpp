// The sliders as dialog items: the label and the two decoration frames,
// and the knob that follows the pointer, saves and restores the back-page
// pixels under it and sets the target position on release.
#include <algorithm>

#include "core/mem.h"
#include "flight/dialog_item.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "flight/sliders.h"
#include "flight/str_pool.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "gfx/ui_toolkit.h"
#include "gfx/vga_drv.h"

namespace {

// Draws a slider from its data-segment record and turns pointer movement into a stored target
// position. slider_draw is the entry: on a full redraw it paints the label and frames, then
// slider_knob places the knob. Between calls the record keeps the drawn position and the pixels
// under the knob, so a move needs no repaint of the track. Positions in the record count pixels
// from the travel start, and screen x is worked out anew at each call.
constexpr uint8_t SD_LABEL_A = 193, SD_LABEL_B = 177, SD_LABEL_C = 192;
constexpr int16_t SD_NO_LABEL = -1;
constexpr int16_t SD_BITMAPS_FRAME = 7;

int16_t sd_i16(uint16_t rec, uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + f))); }
int sd_i8(uint16_t rec, uint16_t f) { return static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(rec + f))); }

}  // namespace

uint16_t slider_set_frame(int16_t n) {
  const uint16_t set = ds_rd16(KV_SLIDER_BITMAP_SET);
  if (set == 0 || n < 0) return 0;
  // The set's list ends with a null pointer: an index past it has no frame.
  for (int16_t k = 0;; ++k) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * static_cast<uint16_t>(k)));
    if (frame == 0) return 0;
    if (k == n) return frame;
  }
}

uint16_t slider_bitmaps() { return ds_rd16(static_cast<uint16_t>(ds_rd16(KV_SLIDER_BITMAP_SET) + 2 * SD_BITMAPS_FRAME)); }

void slider_frame(uint16_t rec) {
  const kit_rect r = kit_cur_rect();
  const int16_t label = sd_i16(rec, SLIDER_LABEL);
  if (label != SD_NO_LABEL) {
    const far_ptr text = str0(label);
    if (text != 0) {
      kit_font(KV_FONT_ALERT);
      const auto near_text = static_cast<uint16_t>(text & 0xFFFF);
      text_engrave(near_text, SD_LABEL_A, SD_LABEL_B, SD_LABEL_C, kv_text_center_x(near_text, r.x, r.w),
                   kit_at(r.y, sd_i8(rec, SLIDER_LABEL_Y)));
    }
  }
  const uint16_t track = slider_set_frame(sd_i16(rec, SLIDER_TRACK_FRAME));
  const uint16_t second = slider_set_frame(sd_i16(rec, SLIDER_SECOND_FRAME));
  if (track != 0)
    gfx_sprite_flip(track, kit_at(r.x, sd_i8(rec, SLIDER_TRACK_X)), kit_at(r.y, sd_i8(rec, SLIDER_TRACK_Y)), 0);
  if (second != 0)
    gfx_sprite_flip(second, kit_at(r.x, sd_i8(rec, SLIDER_SECOND_X)), kit_at(r.y, sd_i8(rec, SLIDER_SECOND_Y)), 0);
}

int16_t slider_knob(uint16_t rec) {
  const kit_rect r = kit_cur_rect();
  const uint16_t knob = slider_set_frame(sd_i16(rec, SLIDER_KNOB_FRAME));
  if (knob == 0) return 0;
  const int kw = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(knob + BMF_W)));
  const int kh = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(knob + BMF_H)));
  const far_ptr buf = ds_rd32(static_cast<uint16_t>(rec + SLIDER_BUF));
  const int x0 = r.x + sd_i8(rec, SLIDER_TRAVEL_X);
  const int ky = r.y + sd_i8(rec, SLIDER_KNOB_Y);
  // The last x at which the whole knob fits: a rectangle at 100, 120 wide, with margin 4 and a
  // knob 10 wide gives 206. With a travel offset of 4, positions run from 0 to 102, and
  // SLIDER_RANGE has to agree for the right end to give the high value.
  const int xmax = r.x + r.w - sd_i8(rec, SLIDER_TRAVEL_MARGIN) - kw;
  const int target = sd_i16(rec, SLIDER_TARGET);
  const uint8_t flags = far_rd8(far_add(kit_item(), ITEM_FLAGS));
  const uint16_t state = kit_state();
  int16_t result = 0;
  int at;
  if (flags & SLIDER_ITEM_FIXED) {
    at = x0 + target;
  } else {
    const int start = (flags & SLIDER_ITEM_FROM_TARGET) ? x0 + target : x0;
    at = start;
    if (!(state & (ITEM_S_PRESSED | ITEM_S_HELD | ITEM_S_RELEASED))) {
      // A negative target leaves the knob at the travel start, and one too far right stops at
      // xmax.
      if (x0 + target >= start) at = std::min(x0 + target, xmax);
    } else {
      // Half the knob's width centres it on the pointer; a pointer further left leaves it at
      // start.
      const int p = static_cast<int16_t>(ds_rd16(KV_DLG_PTR_X)) - kw / 2;
      if (p >= start) at = std::min(p, xmax);
      // Until release only the drawn position follows the pointer, so during a drag slider_value
      // keeps the old value while slider_drawn_value gives the new one.
      if (state & ITEM_S_RELEASED) {
        ds_wr16(static_cast<uint16_t>(rec + SLIDER_TARGET), static_cast<uint16_t>(at - x0));
        result = 1;
      }
    }
  }
  if (kw <= 0 || kh <= 0 || buf == 0) return result;
  // The old pixels go back before the new ones are saved; in the other order an overlapping move
  // would save part of the old knob. A full redraw skips this because the buffer predates the
  // fresh background.
  if (!(state & ITEM_S_DRAW)) {
    drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
    gfx_put_rect(buf, kit_at(x0 + sd_i16(rec, SLIDER_DRAWN)), kit_at(ky), kit_at(kw), kit_at(kh));
  }
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK));
  gfx_get_rect(buf, kit_at(at), kit_at(ky), kit_at(kw), kit_at(kh));
  ds_wr16(static_cast<uint16_t>(rec + SLIDER_DRAWN), static_cast<uint16_t>(at - x0));
  far_wr16(far_add(kit_item(), ITEM_PARAM), static_cast<uint16_t>(at));
  gfx_sprite(knob, kit_at(at), kit_at(ky));
  return result;
}

int16_t slider_draw(int16_t i) {
  const uint16_t rec = slider_rec(i);
  // The frames must precede the knob, or the track would be painted over it.
  if (kit_state() & ITEM_S_DRAW) slider_frame(rec);
  const int16_t released = slider_knob(rec);
  if (released) ds_wr16(KV_DLG_RESULT, ds_rd16(static_cast<uint16_t>(rec + SLIDER_COMMAND)));
  return released;
}
