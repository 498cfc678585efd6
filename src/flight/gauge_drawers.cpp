// The twenty gauge drawers and their table. Each takes its value from the
// page-0 block when the gauges are frozen, else from the live block, and
// draws only when that differs from what it last drew on the current page
// (or when all are redrawn): needle and text gauges erase their page
// rectangle first and store the new one; sprite gauges draw their frame
// over the old one and update only their own bits of the page's byte.
#include <algorithm>

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_printf.h"
#include "flight/gauges.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"
#include "world/fixed_math.h"
#include "world/sky_draw.h"

namespace {

// Turns the flight values into needles, numbers and sprites on the two display pages. The live
// block and the two drawn blocks share one layout, so a GV_ offset reaches the same value in each.
// A drawer reads through gd_source, compares and stores through gd_drawn, and finds its place and
// page rectangles in its far record. Because each page remembers its own values, a change is drawn
// once on either page. Where a page rectangle is used, the old area must be restored before
// drawing and the new bounds stored for the next restore.
far_ptr gd_at(far_ptr p, uint16_t k) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + k)); }
int16_t gd_frd(far_ptr p, uint16_t k) { return static_cast<int16_t>(far_rd16(gd_at(p, k))); }
int16_t gd_rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }

// The parity word selects both the drawn block and the page rectangle, so it must not change in
// the middle of a drawer.
bool gd_page1() { return ds_rd16(KV_GAUGE_PARITY) != 0; }
// The block the value comes from, and the block of the current page.
uint16_t gd_source() { return ds_rd8(KV_GAUGE_FROZEN) != 0 ? KV_GAUGE_DRAWN0 : KV_GAUGE_LIVE; }
uint16_t gd_drawn() { return gd_page1() ? KV_GAUGE_DRAWN1 : KV_GAUGE_DRAWN0; }
far_ptr gd_page_rect(far_ptr rec) { return gd_at(rec, gd_page1() ? GREC_RECT1 : GREC_RECT0); }

int16_t gd_x(far_ptr rec) { return add16(gd_frd(rec, GREC_X), gd_frd(rec, GREC_DX)); }
int16_t gd_y(far_ptr rec) { return add16(gd_frd(rec, GREC_Y), gd_frd(rec, GREC_DY)); }

// The i16 value at the block offset: true (and stored as drawn on this
// page) when it is to be drawn.
bool gd_take16(uint16_t off, int16_t v, int16_t all) {
  const auto drawn = static_cast<uint16_t>(gd_drawn() + off);
  // A nonzero all skips the comparison but still stores the value, so the next ordinary call
  // compares with what is really on the page.
  if (gd_rd(drawn) == v && all == 0) return false;
  ds_wr16(drawn, static_cast<uint16_t>(v));
  return true;
}

// The bits of the byte at the block offset under mask.
bool gd_take_bits(uint16_t off, uint8_t mask, int16_t all, uint8_t* bits) {
  *bits = static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(gd_source() + off)) & mask);
  const auto drawn = static_cast<uint16_t>(gd_drawn() + off);
  const uint8_t old = ds_rd8(drawn);
  if ((old & mask) == *bits && all == 0) return false;
  // Keeps the neighbours' bits, or their own changes would go unnoticed: old 09h with mask 08h and
  // new bits 0 leaves 01h.
  ds_wr8(drawn, static_cast<uint8_t>((old & ~mask) | *bits));
  return true;
}

// Frame k of the gauge: nothing when the set or the frame does not exist.
uint16_t gd_frame(far_ptr rec, int16_t k) {
  const uint16_t set = ds_rd16(KV_GAUGE_SET);
  // The sum is made in 32 bits so that it cannot wrap into the valid range before the check.
  const int32_t index = int32_t{gd_frd(rec, GREC_FRAME)} + k;
  if (set == 0 || index < 0 || index >= bmp_count(set)) return 0;
  // The set starts with a table of 16-bit frame offsets, two bytes per entry.
  return ds_rd16(static_cast<uint16_t>(set + 2 * index));
}

void gd_sprite(far_ptr rec, int16_t k, int16_t x, int16_t y) {
  if (const uint16_t frame = gd_frame(rec, k)) bmp_draw(frame, x, y, 0);
}

// There is no restore here: the new frame has to cover the old one, so the frames of such a gauge
// need the same extent.
void gd_sprite_gauge(far_ptr rec, int16_t all, uint16_t off, uint8_t mask, int16_t (*frame_of)(uint8_t)) {
  uint8_t bits = 0;
  if (gd_take_bits(off, mask, all, &bits)) gd_sprite(rec, frame_of(bits), gd_x(rec), gd_y(rec));
}

// The number formatted and cut to width characters, drawn in the gauge
// font and colour with text flags 1 after the page rectangle is erased.
void gd_number(int16_t value, uint16_t format, uint16_t width, int16_t x, int16_t y, far_ptr page) {
  const StackMark mark;
  // One byte more than the width, for the terminating zero; the mark gives the space back on
  // return.
  const uint16_t buf = stk_alloc(width + 1u);
  rtl_sprintf_bounded(buf, static_cast<uint16_t>(width + 1), format, {value});
  drv_wr8(DRV_TEXT_FG, GAUGE_COLOUR);
  drv_wr8(DRV_TEXT_FLAGS, 1);
  gfx_font_select(gd_rd(KV_GAUGE_FONT));
  // The rectangle must still describe the previous drawing here, so callers store the new one
  // after this call.
  restore_rect(page);
  gfx_text(buf, x, y);
}

// A rectangle in a data-segment temporary.
far_ptr gd_temp_rect() { return make_far(cur_dgroup, stk_alloc(RECT_BYTES)); }

// The old needle is erased first, since needle then overwrites the same rectangle with the bounds
// of the new one.
void gd_needle_at(far_ptr rec, uint16_t angle) {
  const far_ptr page = gd_page_rect(rec);
  restore_rect(page);
  drv_wr8(DRV_DRAW_COL, GAUGE_COLOUR);
  needle(gd_x(rec), gd_y(rec), gd_frd(rec, GREC_SCALE), angle, page);
}

int16_t gd_lamp_frame(uint8_t bits) { return bits != 0 ? 1 : 0; }
// Reversed against the lamps: a set bit picks frame 0 and a clear one frame 1.
int16_t gd_brake_frame(uint8_t bits) { return bits != 0 ? 0 : 1; }
int16_t gd_flaps_frame(uint8_t bits) { return gauge_flaps_frame(bits); }

void gd_lamp(far_ptr rec, int16_t all, int n) { gd_sprite_gauge(rec, all, GV_LAMPS, static_cast<uint8_t>(1u << n), gd_lamp_frame); }

}  // namespace

// The result is in 1/256 of a turn: 3600 gives 128, and the full 7200 comes round to the start.
int16_t gauge_speed_position(int16_t speed) { return lerp_map(speed, 0, 7200, 0, 256); }

// The scale ends short of a full turn: 512 gives 116 and 1024 gives 232.
int16_t gauge_rpm_position(int16_t rpm) { return lerp_map(rpm, 0, 1024, 0, 232); }

// A dial in three straight pieces, finer near zero: the first 280 units take 30 parts of the half
// turn, the last 1120 take 64. Zero points at 192, a climb turns down from there and a descent up.
uint16_t gauge_vsi_angle(int16_t v) {
  const int32_t a = std::abs(int32_t{v});
  // Both ends of the scale meet here: 192 - 128 is 64, and 192 + 128 is 320, which wraps to 64, so
  // either sign gives 64 * 256 = 4000h.
  if (v == -32768 || a >= 1680) return 0x4000;
  const auto m = static_cast<int16_t>(a);
  int16_t g;
  if (m < 280)
    g = lerp_map(m, 0, 280, 0, 30);
  else if (m < 560)
    g = lerp_map(m, 280, 560, 30, 64);
  else
    g = lerp_map(m, 560, 1680, 64, 128);
  // For v = 280 this is (192 - 30) * 256 = 41472; for v = -280 it is (192 + 30) * 256 = 56832.
  return static_cast<uint16_t>((v >= 0 ? 192 - g : 192 + g) * 256);
}

// Takes the high byte of the heading: 0000h gives the strip offset -203 and FF00h gives 0, so the
// strip moves right as the heading grows.
int16_t gauge_compass_offset(uint16_t heading) {
  return lerp_map(static_cast<int16_t>(255 - ((heading >> 8) & 255)), 0, 255, 0, -203);
}

// Empty is 26 * 256 = 6656 and full is 92 * 256 = 23552.
uint16_t gauge_fuel_angle1(int16_t f) { return static_cast<uint16_t>(lerp_map(f, 0, 1023, 26, 92) * 256); }

// Runs the other way round from the first needle, from 230 when empty down to 162 when full, as it
// belongs to the opposite side of the face.
uint16_t gauge_fuel_angle2(int16_t f) { return static_cast<uint16_t>(lerp_map(f, 0, 1023, 230, 162) * 256); }

int16_t gauge_k11_offset(int16_t u, int16_t scale) {
  // Both rudder directions show: the value is kept to -255..255.
  const int16_t v = std::clamp<int16_t>(u, -255, 255);
  // The arithmetic shift rounds downward, so the two sides can differ by one: with scale 20, 255
  // gives 19 and -255 gives -20.
  return static_cast<int16_t>(sar32(imul16x16(v, scale), 8));
}

int16_t gauge_flaps_frame(uint8_t levers) {
  // Bits 1 and 2 hold the setting: 02h gives frame 1, 04h frame 2, and both bits together fall
  // back to frame 0.
  const int f = (levers >> 1) & 3;
  return f == 3 ? int16_t{0} : static_cast<int16_t>(f);
}

// Draws a count together with its lamp, so a change in either one redraws both. The live count is
// read from the address the caller gives; frozen_offset locates it in the drawn blocks, from which
// the frozen count is also read.
void ammo_gauge(far_ptr rec, int16_t redraw_all, uint16_t live, uint16_t frozen_offset, uint8_t lamp_bit,
                uint16_t format) {
  const bool frozen = ds_rd8(KV_GAUGE_FROZEN) != 0;
  const int16_t count = gd_rd(frozen ? static_cast<uint16_t>(KV_GAUGE_DRAWN0 + frozen_offset) : live);
  const uint8_t lamp = static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(gd_source() + GV_LAMPS)) & lamp_bit);
  const auto drawn_count = static_cast<uint16_t>(gd_drawn() + frozen_offset);
  const auto drawn_lamps = static_cast<uint16_t>(gd_drawn() + GV_LAMPS);
  if (gd_rd(drawn_count) == count && (ds_rd8(drawn_lamps) & lamp_bit) == lamp && redraw_all == 0) return;
  ds_wr16(drawn_count, static_cast<uint16_t>(count));
  ds_wr8(drawn_lamps, static_cast<uint8_t>((ds_rd8(drawn_lamps) & ~lamp_bit) | lamp));
  const int16_t x = gd_x(rec), y = gd_y(rec);
  // The sprite comes first so that the digits end up on top of it.
  gd_sprite(rec, lamp != 0 ? 1 : 0, x, y);
  const far_ptr page = gd_page_rect(rec);
  gd_number(count, format, 4, add16(x, 12), y, page);
  // Stored after gd_number, which has just erased with the previous contents of this rectangle.
  set_rect(add16(x, 14), add16(y, 1), add16(x, 29), add16(y, 5), page);
}

void gauge_altimeter(far_ptr rec, int16_t redraw_all) {
  const auto a = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(gd_source() + GV_ALT)));
  const auto drawn = static_cast<uint16_t>(gd_drawn() + GV_ALT);
  if (static_cast<int32_t>(ds_rd32(drawn)) == a && redraw_all == 0) return;
  ds_wr32(drawn, static_cast<uint32_t>(a));
  // The long hand makes a turn per 400 units and the short one per 4000. At 5000, fine is 200 * 64
  // / 100 = 128, half a turn; coarse is 320, whose high byte 1 is the number shown and whose low
  // byte 64 is a quarter turn.
  const int16_t fine = ldiv_sat((a % 400) * 64, 100);
  const int16_t coarse = ldiv_sat(mul32(a, 64), 1000);
  const int16_t x = gd_x(rec), y = gd_y(rec), len = gd_frd(rec, GREC_SCALE);
  const far_ptr page = gd_page_rect(rec);
  const StackMark mark;
  // Must precede the hands, because it restores the whole old rectangle, hands and text together.
  gd_number(static_cast<int16_t>((coarse >> 8) & 255), KV_FMT_ALTIMETER, 2, sub16(x, 4), add16(y, 4), page);
  drv_wr8(DRV_DRAW_COL, GAUGE_COLOUR);
  const far_ptr long_hand = gd_temp_rect(), short_hand = gd_temp_rect(), text = gd_temp_rect();
  needle(x, y, len, static_cast<uint16_t>(-(fine * 256) - 0x8000), long_hand);
  needle(x, y, sar16(len, 1), static_cast<uint16_t>(-(coarse * 256) - 0x8000), short_hand);
  set_rect(sub16(x, 4), y, add16(x, 6), add16(y, 8), text);
  // The page rectangle has to enclose both hands and the number, or the next restore would leave
  // parts of them behind.
  rect_union(long_hand, short_hand, page);
  rect_union(page, text, page);
}

void gauge_airspeed(far_ptr rec, int16_t redraw_all) {
  int16_t v = gd_rd(static_cast<uint16_t>(gd_source() + GV_SPEED));
  // A negative live speed rests the needle at 0; a frozen value is taken from the page-0 block as
  // it stands.
  if (ds_rd8(KV_GAUGE_FROZEN) == 0 && v < 0) v = 0;
  if (gd_take16(GV_SPEED, v, redraw_all)) needle_gauge(rec, gauge_speed_position(v));
}

void gauge_vsi(far_ptr rec, int16_t redraw_all) {
  const int16_t v = gd_rd(static_cast<uint16_t>(gd_source() + GV_VSI));
  if (gd_take16(GV_VSI, v, redraw_all)) gd_needle_at(rec, gauge_vsi_angle(v));
}

void gauge_bank(far_ptr rec, int16_t redraw_all) {
  const int16_t r = gd_rd(static_cast<uint16_t>(gd_source() + GV_ROLL));
  if (!gd_take16(GV_ROLL, r, redraw_all)) return;
  const far_ptr page = gd_page_rect(rec);
  restore_rect(page);
  drv_wr8(DRV_DRAW_COL, GAUGE_COLOUR);
  const int16_t x = gd_x(rec), y = gd_y(rec), len = gd_frd(rec, GREC_SCALE);
  // The quarter turn makes the line level at zero roll: the sine is then full and the cosine 0, so
  // both ends lie at y + 2, len to either side of x + 7.
  const auto angle = static_cast<uint16_t>(r + 0x4000);
  const int16_t s = mul_sin(len, angle), c = mul_cos(len, angle);
  const int16_t x1 = add16(add16(x, 7), s), y1 = add16(add16(y, c), 2);
  const int16_t x2 = sub16(add16(x, 7), s), y2 = add16(sub16(y, c), 2);
  gfx_line(x1, y1, x2, y2);
  // Drawn after the line, so the sprite lies over its middle.
  gd_sprite(rec, 0, x, y);
  // The line's ends change places as the roll goes round, so the corners are sorted before they
  // are stored.
  set_rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), page);
}

void gauge_compass(far_ptr rec, int16_t redraw_all) {
  const int16_t h = gd_rd(static_cast<uint16_t>(gd_source() + GV_HEADING));
  if (!gd_take16(GV_HEADING, h, redraw_all)) return;
  const int16_t t = gauge_compass_offset(static_cast<uint16_t>(h));
  const int16_t x = gd_x(rec), y = gd_y(rec);
  const int16_t x1 = sub16(x, 1), y1 = sub16(y, 2);
  // The scale field is half the window's width here, not a needle length.
  const int16_t x2 = add16(x1, mul16(2, gd_frd(rec, GREC_SCALE))), y2 = add16(y, 6);
  // The clip rectangle is driver state shared with other drawing, so it is kept here and put back
  // once the strip is drawn.
  const uint8_t clip_on = drv_rd8(DRV_CLIP_ON);
  const uint16_t cx1 = drv_rd16(DRV_CLIP_X1), cx2 = drv_rd16(DRV_CLIP_X2);
  const uint16_t cy1 = drv_rd16(DRV_CLIP_Y1), cy2 = drv_rd16(DRV_CLIP_Y2);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(x1));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
  drv_wr8(DRV_CLIP_ON, 1);
  clip_to_view();
  const far_ptr page = gd_page_rect(rec);
  restore_rect(page);
  // The strip is moved by t, from -203 to 0; the clip window cuts away what lies outside the dial.
  gd_sprite(rec, 0, sub16(add16(x, t), 3), y);
  drv_wr8(DRV_CLIP_ON, clip_on);
  drv_wr16(DRV_CLIP_X1, cx1);
  drv_wr16(DRV_CLIP_X2, cx2);
  drv_wr16(DRV_CLIP_Y1, cy1);
  drv_wr16(DRV_CLIP_Y2, cy2);
  set_rect(x1, y1, x2, y2, page);
}

void gauge_rpm1(far_ptr rec, int16_t redraw_all) {
  const int16_t v = gd_rd(static_cast<uint16_t>(gd_source() + GV_RPM1));
  if (gd_take16(GV_RPM1, v, redraw_all)) needle_gauge(rec, gauge_rpm_position(v));
}

void gauge_rpm2(far_ptr rec, int16_t redraw_all) {
  const int16_t v = gd_rd(static_cast<uint16_t>(gd_source() + GV_RPM2));
  if (gd_take16(GV_RPM2, v, redraw_all)) needle_gauge(rec, gauge_rpm_position(v));
}

void gauge_ammo1(far_ptr rec, int16_t redraw_all) {
  ammo_gauge(rec, redraw_all, KV_GAUGE_LIVE + GV_AMMO1, GV_AMMO1, GV_LAMP_AMMO1, KV_FMT_AMMO1);
}

void gauge_ammo2(far_ptr rec, int16_t redraw_all) {
  ammo_gauge(rec, redraw_all, KV_GAUGE_LIVE + GV_AMMO2, GV_AMMO2, GV_LAMP_AMMO2, KV_FMT_AMMO2);
}

void gauge_rockets(far_ptr rec, int16_t redraw_all) {
  const int16_t v = gd_rd(static_cast<uint16_t>(gd_source() + GV_ROCKETS));
  if (!gd_take16(GV_ROCKETS, v, redraw_all)) return;
  // Placed by X and Y alone, without the DX and DY offsets that gd_x and gd_y add.
  const int16_t x = gd_frd(rec, GREC_X), y = gd_frd(rec, GREC_Y);
  const far_ptr page = gd_page_rect(rec);
  gd_number(v, KV_FMT_ROCKETS, 2, add16(x, 3), add16(y, 2), page);
  set_rect(add16(x, 1), add16(y, 2), add16(x, 6), add16(y, 8), page);
}

void gauge_fuel(far_ptr rec, int16_t redraw_all) {
  const uint16_t src = gd_source();
  // Limited before the comparison, so a change beyond the scale causes no redraw: 1100 and 1200
  // both count as 1023.
  const int16_t f1 = std::clamp<int16_t>(gd_rd(static_cast<uint16_t>(src + GV_FUEL1)), 0, 1023);
  const int16_t f2 = std::clamp<int16_t>(gd_rd(static_cast<uint16_t>(src + GV_FUEL2)), 0, 1023);
  const auto lamp = static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(src + GV_LAMPS)) & GV_LAMP_LOW_FUEL);
  const uint16_t drawn = gd_drawn();
  const auto drawn_lamps = static_cast<uint16_t>(drawn + GV_LAMPS);
  if (gd_rd(static_cast<uint16_t>(drawn + GV_FUEL1)) == f1 && gd_rd(static_cast<uint16_t>(drawn + GV_FUEL2)) == f2 &&
      (ds_rd8(drawn_lamps) & GV_LAMP_LOW_FUEL) == lamp && redraw_all == 0)
    return;
  ds_wr16(static_cast<uint16_t>(drawn + GV_FUEL1), static_cast<uint16_t>(f1));
  ds_wr16(static_cast<uint16_t>(drawn + GV_FUEL2), static_cast<uint16_t>(f2));
  ds_wr8(drawn_lamps, static_cast<uint8_t>((ds_rd8(drawn_lamps) & ~GV_LAMP_LOW_FUEL) | lamp));
  const int16_t x = gd_x(rec), y = gd_y(rec), len = gd_frd(rec, GREC_SCALE);
  const far_ptr page = gd_page_rect(rec);
  restore_rect(page);
  // The sprite goes between the restore and the needles: the restore would wipe it, and the
  // needles must lie over it.
  gd_sprite(rec, lamp != 0 ? 1 : 0, x, y);
  drv_wr8(DRV_DRAW_COL, GAUGE_COLOUR);
  const StackMark mark;
  const far_ptr left = gd_temp_rect(), right = gd_temp_rect();
  needle(sub16(x, 1), sub16(y, 4), len, gauge_fuel_angle1(f1), left);
  needle(add16(x, 27), sub16(y, 4), len, gauge_fuel_angle2(f2), right);
  // Covers the two needles and not the sprite, which is drawn afresh on every redraw.
  rect_union(left, right, page);
}

void gauge_k11(far_ptr rec, int16_t redraw_all) {
  const int16_t u = gd_rd(static_cast<uint16_t>(gd_source() + GV_RUDDER));
  if (!gd_take16(GV_RUDDER, u, redraw_all)) return;
  const far_ptr page = gd_page_rect(rec);
  restore_rect(page);
  const int16_t x = add16(gd_x(rec), gauge_k11_offset(u, gd_frd(rec, GREC_SCALE))), y = gd_y(rec);
  const uint16_t frame = gd_frame(rec, 0);
  // Without a frame nothing is drawn, but the rectangle is still replaced, by a single point, so
  // the next restore does not repeat the old area.
  if (frame == 0) {
    set_rect(x, y, x, y, page);
    return;
  }
  bmp_draw(frame, x, y, 0);
  const int16_t w = gd_rd(static_cast<uint16_t>(frame + BMF_W)), h = gd_rd(static_cast<uint16_t>(frame + BMF_H));
  // The corners are inclusive: a frame 4 wide at x = 10 ends at 13.
  set_rect(x, y, add16(x, w - 1), add16(y, h - 1), page);
}

void gauge_lamp0(far_ptr rec, int16_t redraw_all) { gd_lamp(rec, redraw_all, 0); }
void gauge_lamp1(far_ptr rec, int16_t redraw_all) { gd_lamp(rec, redraw_all, 1); }
void gauge_lamp2(far_ptr rec, int16_t redraw_all) { gd_lamp(rec, redraw_all, 2); }
void gauge_lamp3(far_ptr rec, int16_t redraw_all) { gd_lamp(rec, redraw_all, 3); }
void gauge_lamp4(far_ptr rec, int16_t redraw_all) { gd_lamp(rec, redraw_all, 4); }

// The three lever gauges share one byte with separate masks, 01h, 06h and 08h; overlapping masks
// would let one gauge hide another's change.
void gauge_divebrake(far_ptr rec, int16_t redraw_all) { gd_sprite_gauge(rec, redraw_all, GV_LEVERS, 0x01, gd_brake_frame); }

void gauge_flaps(far_ptr rec, int16_t redraw_all) { gd_sprite_gauge(rec, redraw_all, GV_LEVERS, 0x06, gd_flaps_frame); }

void gauge_gear(far_ptr rec, int16_t redraw_all) { gd_sprite_gauge(rec, redraw_all, GV_LEVERS, 0x08, gd_lamp_frame); }

// The index is the gauge id, from 0 for the altimeter to 19 for the gear. Moving an entry changes
// which drawer an id reaches.
const gauge_fn gauge_fns[GAUGE_IDS] = {
    gauge_altimeter, gauge_airspeed, gauge_vsi,   gauge_bank,  gauge_compass,   gauge_rpm1,  gauge_rpm2,
    gauge_ammo1,     gauge_ammo2,    gauge_rockets, gauge_fuel, gauge_k11,      gauge_lamp0, gauge_lamp1,
    gauge_lamp2,     gauge_lamp3,    gauge_lamp4, gauge_divebrake, gauge_flaps, gauge_gear,
};
