// The mission shell's drawing toolkit (module draw): boxes, frames, tiled
// panels, rivets, the title bar and the title plate, with the code-pointer
// registrations of the module's callbacks.
#include "shell/draw.h"

#include "campaign/calendar.h"
#include "campaign/service_side.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/plate_buf.h"
#include "gfx/vga_drv.h"
#include "shell/alert.h"

namespace {

// Palette indices of the shell's palettes.
constexpr uint8_t DR_B1 = 0xB1, DR_B4 = 0xB4, DR_B5 = 0xB5, DR_B8 = 0xB8, DR_BE = 0xBE, DR_BF = 0xBF;
constexpr uint8_t DR_C0 = 0xC0, DR_C1 = 0xC1, DR_C2 = 0xC2, DR_C3 = 0xC3, DR_C4 = 0xC4, DR_C6 = 0xC6, DR_C7 = 0xC7;

// Tiled panels: rows 3 apart, each row's start 4 right of the last, tiles
// overlapping by 2 columns.
constexpr int DR_TILE_ROW_DY = 3, DR_TILE_ROW_DX = 4, DR_TILE_OVERLAP = 2;
// Rivets: columns 7 apart; the title bar has at most 4 beside its text.
constexpr int DR_RIVET_STEP = 7, DR_BAR_RIVET_COLS = 4;
// The title plate's texture blocks (the plate buffer's side) and slopes.
constexpr int DR_BLOCK = PLATE_BUF_SIDE, DR_SLOPE_LINES = 8;

// Coordinates are worked out in int and narrowed to 16 bits only here, at the call into the
// drawing routines, so sums such as x + w - 1 need no cast of their own.
int16_t dr_at(int v) { return static_cast<int16_t>(v); }

// Frame 0 stands for a part that was not found, and skipping it here lets callers pass the result
// of lm_part or lm_set_frame straight in without a test.
void dr_sprite(uint16_t frame, int x, int y, uint16_t flags = 0) {
  if (frame != 0) gfx_sprite_flip(frame, dr_at(x), dr_at(y), flags);
}

void dr_rivet(int x, int y) { dr_sprite(lm_part(PART_RIVET), x, y); }

// One 10 x 10 block of the read page copied to the write page through the
// plate buffer; nothing without a buffer.
bool dr_block_get(int x, int y) {
  // The pointer is read from its cell on each call rather than kept, and the false result lets
  // dr_block_copy skip the put, which would otherwise have no fresh block to write.
  const far_ptr buf = ds_rd32(LM_PLATE_BUF);
  if (buf == 0) return false;
  gfx_get_rect(buf, dr_at(x), dr_at(y), DR_BLOCK, DR_BLOCK);
  return true;
}
// Writes whatever the last dr_block_get left in the buffer. draw_title_plate relies on this to
// place one fetched block at several spots.
void dr_block_put(int x, int y) {
  const far_ptr buf = ds_rd32(LM_PLATE_BUF);
  if (buf != 0) gfx_put_rect(buf, dr_at(x), dr_at(y), DR_BLOCK, DR_BLOCK);
}
void dr_block_copy(int sx, int sy, int dx, int dy) {
  if (dr_block_get(sx, sy)) dr_block_put(dx, dy);
}

// A slope of the plate's tab: 8 vertical lines in the colour of one pixel,
// line n (8 down to 1) at x_of(n), rows r .. r + n, r from top down by 1.
template <class F>
void dr_slope(int colour_x, int top, F x_of) {
  // The colour is sampled once, before the first line is drawn, because the lines may cover the
  // sampled pixel's surroundings.
  drv_wr8(DRV_DRAW_COL, static_cast<uint8_t>(gfx_get_pixel(dr_at(colour_x), dr_at(top))));
  int r = top;
  for (int n = DR_SLOPE_LINES; n >= 1; --n, ++r) gfx_line(dr_at(x_of(n)), dr_at(r), dr_at(x_of(n)), dr_at(r + n));
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------

lm_rect lm_cur_rect() {
  // Returns a copy, so coordinates held by a caller stay as they were when the cells are later
  // changed or restored.
  return {static_cast<int16_t>(ds_rd16(ui_lm.rect_x)), static_cast<int16_t>(ds_rd16(ui_lm.rect_y)),
          static_cast<int16_t>(ds_rd16(ui_lm.rect_w)), static_cast<int16_t>(ds_rd16(ui_lm.rect_h))};
}

void lm_set_cur_rect(const lm_rect& r) {
  ds_wr16(ui_lm.rect_x, static_cast<uint16_t>(r.x));
  ds_wr16(ui_lm.rect_y, static_cast<uint16_t>(r.y));
  ds_wr16(ui_lm.rect_w, static_cast<uint16_t>(r.w));
  ds_wr16(ui_lm.rect_h, static_cast<uint16_t>(r.h));
}

// A set is a list of near frame offsets, one word each, ended by a 0 word. The walk checks each
// word on the way, so an n past the end gives 0 instead of a word from beyond the list. For n = 2
// it reads the words at set, set + 2 and set + 4.
uint16_t lm_set_frame(uint16_t set, int n) {
  if (set == 0 || n < 0) return 0;
  for (int k = 0; k <= n; ++k) {
    const uint16_t frame = ds_rd16(static_cast<uint16_t>(set + 2 * k));
    if (frame == 0 || k == n) return frame;
  }
  return 0;
}

uint16_t lm_part(int n) { return lm_set_frame(ds_rd16(LM_PARTS_SET), n); }

// A missing part has width 0. lm_tile_fill depends on that: its step becomes 0 - 2 = -2 and it
// draws no tiles.
int16_t lm_part_w(int n) {
  const uint16_t f = lm_part(n);
  return f ? static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + BMF_W))) : int16_t{0};
}

int16_t lm_part_h(int n) {
  const uint16_t f = lm_part(n);
  return f ? static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(f + BMF_H))) : int16_t{0};
}

// The argument is the offset of the cell that holds the font's number, not the number itself.
void lm_font(uint16_t word) { gfx_font_select(static_cast<int16_t>(ds_rd16(word))); }

void lm_line(uint8_t colour, int x1, int y1, int x2, int y2) {
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_line(dr_at(x1), dr_at(y1), dr_at(x2), dr_at(y2));
}

// The fill switch and both colours stay set in the driver afterwards, so a later gfx_rect that
// wants only an outline has to clear the switch first, as lm_outline does.
void lm_fill(uint8_t colour, int x, int y, int w, int h) {
  drv_wr8(DRV_FILL_ON, 1);
  drv_wr8(DRV_FILL_COL, colour);
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_rect(dr_at(x), dr_at(y), dr_at(w), dr_at(h));
}

void lm_outline(uint8_t colour, int x, int y, int w, int h) {
  drv_wr8(DRV_FILL_ON, 0);
  drv_wr8(DRV_DRAW_COL, colour);
  gfx_rect(dr_at(x), dr_at(y), dr_at(w), dr_at(h));
}

// The limits are inclusive: lm_tile_fill passes x + w - 1 for its last column. Clipping stays on
// for everything drawn later until lm_clip_off.
void lm_clip(int x1, int y1, int x2, int y2) {
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(x1));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(x2));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(y1));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(y2));
}

void lm_clip_off() { drv_wr8(DRV_CLIP_ON, 0); }

// The result is 0 both when no entry is loaded and when the entry has no label, and callers take
// either as nothing to write.
uint16_t lm_loaded_label() {
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  return entry == 0 ? uint16_t{0} : far_rd16(far_add(entry, HS_LABEL));
}

// ---- Rectangle ---------------------------------------------------------------------

void lm_rect_restore() {
  // There is a single set of saved cells, so saves do not nest. Code between rect_save and this
  // call must not call anything that saves again, or the outer rectangle is lost.
  ds_wr16(ui_lm.rect_x, ds_rd16(ui_lm.saved_x));
  ds_wr16(ui_lm.rect_y, ds_rd16(ui_lm.saved_y));
  ds_wr16(ui_lm.rect_w, ds_rd16(ui_lm.saved_w));
  ds_wr16(ui_lm.rect_h, ds_rd16(ui_lm.saved_h));
}

// ---- Text --------------------------------------------------------------------------

int16_t lm_text_center_x(uint16_t text, int16_t x, int16_t width) {
  // A null text is 0 pixels wide (the width routine would read offset 0).
  int d = width - (text == 0 ? 0 : gfx_text_width(text));
  // Bold text takes one more pixel per character than the measured width, so the string's length
  // is taken off the free space as well.
  if (text != 0 && (drv_rd8(DRV_TEXT_FLAGS) & TEXT_BOLD)) {
    int len = 0;
    while (len < 0xFFFF && ds_rd8(static_cast<uint16_t>(text + len)) != 0) ++len;
    d -= len;
  }
  // With width 100, a measured text width of 60 and 10 bold characters, d is 100 - 60 - 10 = 30
  // and the text starts at x + 16. Text that is as wide as the space or wider starts at x and runs
  // over on the right.
  return d <= 0 ? x : dr_at(x + d / 2 + 1);
}

void text_engrave_center(uint16_t text, uint8_t c1, uint8_t c2, uint8_t c3) {
  if (text == 0) return;
  const lm_rect r = lm_cur_rect();
  text_engrave(text, c1, c2, c3, lm_text_center_x(text, r.x, r.w), dr_at(r.y + 4));
}

// For x and y the value -1 means "place it in the current rectangle": centred across, and 5 rows
// below its top. A real coordinate of -1 therefore cannot be asked for.
void lm_text_emboss(uint16_t text, int16_t x, int16_t y, uint8_t c1, uint8_t c2, uint8_t c3) {
  if (text == 0) return;
  const lm_rect r = lm_cur_rect();
  if (x == -1) x = lm_text_center_x(text, r.x, r.w);
  // The flags are written as a whole, which drops any style left by earlier text. Without a
  // background, each of the three passes leaves the others showing around its glyphs.
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  if (y == -1) y = dr_at(r.y + 5);
  drv_wr8(DRV_TEXT_FG, c1);
  gfx_text(text, x, y);
  drv_wr8(DRV_TEXT_FG, c3);
  gfx_text(text, x, dr_at(y + 2));
  // The middle copy is drawn last, so that c2 forms the face of the letters and c1 and c3 show
  // only as rims above and below it.
  drv_wr8(DRV_TEXT_FG, c2);
  gfx_text(text, x, dr_at(y + 1));
}

void text_edge(uint16_t text, int16_t x, int16_t y) {
  if (text == 0) return;
  const int extra = (drv_rd8(DRV_TEXT_FLAGS) & TEXT_BOLD) ? 1 : 0;
  // The index stops at FFFFh, so a string without an end cannot keep the loop running for ever.
  for (uint16_t i = 0; i != 0xFFFF; ++i) {
    const uint8_t ch = ds_rd8(static_cast<uint16_t>(text + i));
    if (ch == 0) break;
    x = dr_at(x + glyph_edge(ch, x, y) + extra);
  }
}

// ---- Boxes and frames ------------------------------------------------------------

void draw_popup_box() {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  lm_fill(DR_B8, x, y, w, h);
  lm_outline(DR_C4, x, y, w, h);
  // The edge lines leave out the four corner pixels, which keep the outline's colour.
  lm_line(DR_C2, x + 1, y, x + w - 2, y);
  lm_line(DR_C0, x, y + 1, x, y + h - 2);
  lm_line(DR_C0, x + w - 1, y + 1, x + w - 1, y + h - 2);
  lm_line(DR_C7, x + 1, y + h - 1, x + w - 2, y + h - 1);
  lm_outline(DR_C3, x + 1, y + 1, w - 2, h - 2);
}

void draw_inset_box() {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  rect_save();
  lm_line(DR_C6, x, y, x2, y);
  lm_line(DR_C0, x, y, x, y2);
  lm_line(DR_C0, x2, y, x2, y2);
  lm_line(DR_B4, x, y2, x2, y2);
  lm_line(DR_C7, x + 1, y + 1, x2 - 1, y + 1);
  lm_line(DR_C7, x + 1, y + 1, x + 1, y2 - 1);
  lm_line(DR_C7, x2 - 1, y + 1, x2 - 1, y2 - 1);
  lm_line(DR_C2, x + 1, y2 - 1, x2 - 1, y2 - 1);
  lm_rect_restore();
  // The rim is two pixels wide on each side and its far edge lies at x + w. With w = 20 the rim
  // takes columns 0, 1, 19 and 20, and the fill covers 2 to 18, which is w - 3 = 17 columns.
  lm_fill(DR_C0, x + 2, y + 2, r.w - 3, r.h - 3);
}

void draw_inset_box2() { draw_inset_box(); }

// The right and bottom edges lie at x + w and y + h, so the box covers one column and one row more
// than draw_popup_box does for the same rectangle.
void draw_bevel_box() {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w, y2 = r.y + r.h;
  lm_fill(DR_B8, x, y, r.w, r.h);
  rect_save();
  drv_wr8(DRV_FILL_ON, 0);
  lm_line(DR_C2, x, y, x2, y);
  lm_line(DR_B4, x + 1, y + 1, x2 - 1, y + 1);
  lm_line(DR_C0, x, y + 1, x, y2 - 1);
  lm_line(DR_C0, x2, y + 1, x2, y2 - 1);
  lm_line(DR_BF, x + 1, y + 2, x + 1, y2);
  lm_line(DR_BF, x2 - 1, y + 2, x2 - 1, y2);
  lm_line(DR_C4, x + 1, y2, x2 - 1, y2);
  lm_line(DR_C1, x, y2 - 1, x2, y2 - 1);
  lm_line(DR_C0, x, y2 - 2, x2, y2 - 2);
  lm_rect_restore();
}

void draw_header_panel() {
  draw_bevel_box();
  draw_corner_rivets();
  lm_font(LM_FONT_BUTTON);
  const uint16_t label = lm_loaded_label();
  if (label != 0) text_engrave_center(label, DR_C1, DR_B1, DR_C0);
}

void draw_groove(int16_t single) {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  rect_save();
  lm_line(DR_C2, x, y, x + w - 1, y);
  lm_line(DR_C0, x, y + 1, x, y + h - 2);
  lm_line(DR_C0, x + w - 1, y + 1, x + w - 1, y + h - 2);
  lm_line(DR_C7, x, y + h - 1, x + w - 1, y + h - 1);
  // The second line lies at y + h, one row below the rectangle.
  if (single == 0) lm_line(DR_C0, x, y + h, x + w - 1, y + h);
  lm_rect_restore();
}

// The sides run at xa and xb from just below yc down to ye, and the bottom lines run from xd to xf
// at yg. Separate values let the sides start lower and the bottom be shorter than the top. Callers
// set the clip first; it is switched off at the end.
void draw_frame_lines(int16_t xa, int16_t ya, int16_t xb, int16_t yc, int16_t xd, int16_t ye, int16_t xf,
                      int16_t yg) {
  lm_line(DR_C2, xa, ya, xb, ya);
  lm_line(DR_B5, xa, ya + 1, xb, ya + 1);
  lm_line(DR_C0, xa, yc + 1, xa, ye);
  lm_line(DR_C0, xb, yc + 1, xb, ye);
  lm_line(DR_BF, xa + 1, yc + 2, xa + 1, ye);
  lm_line(DR_BF, xb - 1, yc + 2, xb - 1, ye);
  lm_line(DR_C1, xd, yg, xf, yg);
  lm_line(DR_C4, xd, yg - 1, xf, yg - 1);
  lm_clip_off();
}

void lm_draw_frame() {
  const lm_rect r = lm_cur_rect();
  const int16_t x2 = dr_at(r.x + r.w), y2 = dr_at(r.y + r.h);
  lm_clip(r.x, r.y, x2, y2);
  draw_frame_lines(r.x, r.y, x2, r.y, r.x, y2, x2, y2);
}

void draw_frame_inset(int16_t inset, int16_t top) {
  const lm_rect r = lm_cur_rect();
  const int x2 = r.x + r.w, y2 = r.y + r.h;
  // The clip starts two rows down, which cuts off the frame's own top lines at y and y + 1.
  // draw_title_plate draws a shaped top there instead.
  lm_clip(r.x, r.y + 2, x2, y2);
  draw_frame_lines(r.x, r.y, dr_at(x2), dr_at(r.y + top), dr_at(r.x + inset), dr_at(y2 - inset),
                   dr_at(x2 - inset), dr_at(y2));
}

void panel_fill_frame() {
  const lm_rect r = lm_cur_rect();
  // A clip left on by earlier drawing would cut the fill short.
  lm_clip_off();
  lm_fill(DR_C1, r.x, r.y, r.w, r.h);
  lm_draw_frame();
}

void rect_fill_c1() {
  const lm_rect r = lm_cur_rect();
  lm_fill(DR_C1, r.x, r.y, r.w, r.h);
}

void screen_clear(uint8_t colour) {
  lm_clip_off();
  write_back();
  lm_fill(colour, 0, 0, PAGE_W, PAGE_H);
}

void screen_clear_black() { screen_clear(0x00); }

void screen_clear_panel() { screen_clear(DR_B8); }

// ---- Panels, rivets, bars and plates ---------------------------------------------

void lm_tile_fill(int16_t x, int16_t y, int16_t w, int16_t h) {
  // An empty height still switches clipping off, so callers find the same state after every call.
  // draw_title_plate can get here when its height is no more than the tab plus 5.
  if (h <= 0) {
    lm_clip_off();
    return;
  }
  const int x1 = x, x2 = dr_at(x + w - 1), y2 = dr_at(y + h - 1);
  lm_clip(x1, y, x2, y2);
  const uint16_t tile = lm_part(PART_TILE);
  const int step = lm_part_w(PART_TILE) - DR_TILE_OVERLAP;
  // A tile of 2 columns or fewer would never advance along a row: such a
  // tile fills nothing.
  if (tile != 0 && step > 0) {
    int s = x;
    for (int ty = y; ty <= y2; ty += DR_TILE_ROW_DY) {
      // Each row has to start left of x1, with the clip trimming the excess, or the left edge
      // would show a gap. With x = 0 and a step of 8 the rows start at -8, then -4, then -8 again.
      if (s >= x1) s -= step;
      for (int tx = s; tx <= x2; tx += step) dr_sprite(tile, tx, ty);
      s += DR_TILE_ROW_DX;
    }
  }
  lm_clip_off();
}

void tile_fill_rect() {
  const lm_rect r = lm_cur_rect();
  lm_tile_fill(r.x, r.y, r.w, r.h);
}

void draw_corner_rivets() {
  const lm_rect r = lm_cur_rect();
  dr_rivet(r.x + 2, r.y + 2);
  dr_rivet(r.x + 2, r.y + r.h - 6);
  dr_rivet(r.x + r.w - 5, r.y + 2);
  dr_rivet(r.x + r.w - 5, r.y + r.h - 6);
}

void draw_riveted_panel() {
  tile_fill_rect();
  lm_draw_frame();
  draw_corner_rivets();
}

void draw_side_riveted_panel() {
  tile_fill_rect();
  lm_draw_frame();
  const lm_rect r = lm_cur_rect();
  // With a height of 40 the rivets sit 5, 12, 19, 26 and 33 rows below the top; the last allowed
  // row is 34.
  for (int y = r.y + 5; y <= r.y + r.h - 6; y += DR_RIVET_STEP) {
    dr_rivet(r.x + 4, y);
    dr_rivet(r.x + r.w - 6, y);
  }
}

void draw_rivets(int16_t x, int16_t y, int16_t n) {
  for (int k = 0; k < n; ++k) dr_rivet(x, y + DR_RIVET_STEP * k);
}

// Only the rectangle's y is used; both end pieces have fixed columns.
void draw_bottom_bar() {
  const lm_rect r = lm_cur_rect();
  const uint16_t end = lm_part(PART_BOTTOM_END);
  dr_sprite(end, 0, r.y - 25);
  dr_sprite(end, 296, r.y - 25, SPRITE_HFLIP);
}

void draw_title_bar(int16_t insignia, uint16_t text) {
  rect_save();
  // tile_fill_rect and lm_draw_frame work on the current rectangle, so the bar's own is put there
  // for them and the caller's is restored at the end.
  lm_set_cur_rect({TITLE_BAR_X, TITLE_BAR_Y, TITLE_BAR_W, TITLE_BAR_H});
  write_back();
  lm_clip_off();
  tile_fill_rect();
  lm_draw_frame();
  dr_sprite(lm_part(PART_BAR_END), 0, 0);
  dr_sprite(lm_part(PART_BAR_END), 295, 0, SPRITE_HFLIP);
  dr_sprite(lm_part(PART_BAR_INNER), 21, 0);
  dr_sprite(lm_part(PART_BAR_INNER), 266, 0, SPRITE_HFLIP);
  // An insignia outside the set (a service without a side) is left out.
  const uint16_t badge = lm_set_frame(ds_rd16(LM_INSIGNIA_SET), insignia);
  dr_sprite(badge, 24, 2);
  dr_sprite(badge, 272, 2);
  lm_font(LM_FONT_TITLE_BAR);
  const int16_t tx = lm_text_center_x(text, TITLE_BAR_X, TITLE_BAR_W);
  lm_text_emboss(text, tx, TITLE_BAR_Y + 3, DR_C1, DR_C0, DR_B1);
  const int d = tx - TITLE_BAR_X;
  // Rivets fill the free space left of the text, one column per 7 pixels: d = 20 gives 2 columns,
  // d = 34 gives 4, and anything wider is held at 4. The right side mirrors the same count.
  const int cols = d > 34 ? DR_BAR_RIVET_COLS : d < 7 ? 0 : d / DR_RIVET_STEP;
  for (int i = 1; i <= cols; ++i)
    for (const int ry : {TITLE_BAR_Y + 3, TITLE_BAR_Y + 10, TITLE_BAR_Y + 17}) {
      dr_rivet(TITLE_BAR_X + DR_RIVET_STEP * i - 3, ry);
      dr_rivet(TITLE_BAR_X + TITLE_BAR_W - DR_RIVET_STEP * i, ry);
    }
  lm_rect_restore();
}

void draw_title_bar_for(int16_t service, uint16_t day, uint16_t text) {
  write_back();
  lm_clip_off();
  int16_t insignia = TITLE_INSIGNIA_OWN;
  if (service != TITLE_SERVICE_OWN) {
    insignia = service_side(static_cast<int8_t>(service));
    if (insignia == 1 && date_make(make_far(cur_dgroup, LM_TODAY)) < day) insignia = TITLE_INSIGNIA_EARLY;
  }
  draw_title_bar(insignia, text);
}

void draw_title_plate() {
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  const uint16_t read_page = drv_rd16(DRV_PAGE_READ);
  // The blocks copied below must come from the texture just drawn, so reading is turned to the
  // page being written. The return for a missing label comes before this, and the old read page is
  // put back at the end.
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_WRITE));
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  const uint16_t tab = lm_part(PART_TAB_END);
  // The tab is as high as its end piece, so the body starts m rows below the plate's top.
  const int m = lm_part_h(PART_TAB_END);
  lm_font(LM_FONT_TITLE_PLATE);
  const int tx = lm_text_center_x(label, r.x, r.w), tw = gfx_text_width(label);
  // 1. The body and the band under the tab.
  lm_tile_fill(r.x, dr_at(y + m), r.w, dr_at(h - m - 5));
  lm_tile_fill(dr_at(x + 6), dr_at(y + m - 7), dr_at(w - 12), 7);
  // 2. The tab's top and the shoulders, a light edge over a darker one.
  lm_line(DR_C2, tx - 6, y, tx + tw + 1, y);
  lm_line(DR_C2, x + 7, y + m - 7, tx - 14, y + m - 7);
  lm_line(DR_C2, tx + tw + 11, y + m - 7, x + w - 7, y + m - 7);
  lm_line(DR_B5, tx - 6, y + 1, tx + tw + 1, y + 1);
  lm_line(DR_B5, x + 6, y + m - 6, tx - 19, y + m - 6);
  lm_line(DR_B5, tx + tw + 17, y + m - 6, x + w - 6, y + m - 6);
  // 3. The tab's texture, copied from the body in blocks, and its slopes.
  // Without a plate buffer (its allocation failed) the copies are left out.
  dr_block_copy(tx - 17, y + m, tx - 17, y + 4);
  dr_slope(tx - 17, y + 5, [tx](int n) { return tx - 26 + n; });
  // Each block is fetched once and put twice, at the top of the tab and just above the body. With
  // tw = 25 the blocks start at tx - 7, tx + 3, tx + 13 and tx + 23.
  for (int bx = tx - 7; bx < tx + tw + 1; bx += DR_BLOCK) {
    dr_block_copy(bx, y + m, bx, y + 2);
    dr_block_put(bx, y + m - 8);
  }
  // The buffer still holds the last block.
  dr_block_put(tx + tw - 3, y + 2);
  // This block ends at tx + tw + 6, right beside the next one at tx + tw + 7, so the texture
  // closes up whatever the label's width.
  dr_block_put(tx + tw - 3, y + m - 8);
  dr_block_copy(tx + tw + 7, y + m, tx + tw + 7, y + 4);
  dr_slope(tx + tw + 16, y + 5, [tx, tw](int n) { return tx + tw + 25 - n; });
  // 4. The bottom band.
  for (int bx = x + 5; bx < x + w - 9; bx += DR_BLOCK) dr_block_copy(bx, y + h - 20, bx, y + h - 10);
  // 5. Frame, label, the tab's ends and the cut corners.
  draw_frame_inset(6, dr_at(m));
  lm_text_emboss(label, -1, -1, DR_C1, DR_C0, DR_B1);
  const int tab_w = lm_part_w(PART_TAB_END);
  dr_sprite(tab, tx - tab_w - 2, y, SPRITE_HFLIP);
  dr_sprite(tab, tx + tw + 1, y);
  // The corners come after the frame because they paint over its square ends and take their
  // colours from what is already drawn.
  draw_plate_corners(dr_at(m));
  drv_wr16(DRV_PAGE_READ, read_page);
}

void draw_plate_corners(int16_t top) {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, xw = r.x + r.w, h = r.h;
  // The pixel (px, py) takes the edge colour; the run beside it inward takes
  // the colour found `reach` columns inside on the same row.
  auto cut = [](int px, int py, int dir, int reach, uint8_t edge) {
    // The inner colour is read before anything is written on the row. For px = x + 6 with a reach
    // of 9 it comes from x + 15, the edge goes to x + 6, and the run fills x + 7 to x + 14.
    const auto inner = static_cast<uint8_t>(gfx_get_pixel(dr_at(px + dir * reach), dr_at(py)));
    gfx_put_pixel(dr_at(px), dr_at(py), edge);
    lm_line(inner, px + dir, py, px + dir * (reach - 1), py);
  };
  // The cut runs down and outward, from x + 6 on row y + top - 6 to x + 1 on row y + top - 1.
  for (int px = x + 6; px >= x + 1; --px) cut(px, y + top + x - px, 1, 9, DR_C2);
  for (int px = xw - 7; px <= xw - 1; ++px) cut(px, y + top - xw + px, -1, 9, DR_C2);
  // The lower cut runs down and inward, from x + 1 on row y + h - 5 to x + 5 on row y + h - 1.
  for (int px = x + 1; px <= x + 5; ++px) cut(px, y + h - 6 - x + px, 1, 8, DR_C0);
  for (int px = xw - 1; px >= xw - 5; --px) cut(px, y + h - 6 + xw - px, -1, 8, DR_C0);
}

void draw_plate_bottom() {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, w = r.w, yb = r.y + r.h;
  // Everything here lies below the rectangle, on rows yb + 1 to yb + 5, so a caller must leave
  // five rows free under it.
  lm_line(DR_C1, x + 15, yb + 1, x + 20, yb + 5);
  lm_line(DR_C1, x + w - 15, yb + 1, x + w - 20, yb + 5);
  lm_line(DR_C0, x + 16, yb + 1, x + 21, yb + 5);
  lm_line(DR_C0, x + w - 16, yb + 1, x + w - 21, yb + 5);
  lm_line(DR_C4, x + 17, yb + 1, x + w - 17, yb + 1);
  lm_line(DR_C6, x + 18, yb + 4, x + w - 18, yb + 4);
  lm_line(DR_C1, x + 19, yb + 5, x + w - 19, yb + 5);
  lm_line(DR_BE, x + 18, yb + 2, x + w - 18, yb + 2);
  lm_line(DR_BE, x + 19, yb + 3, x + w - 19, yb + 3);
}

// Without a label draw_title_plate returns at once, but the bottom edge is still drawn.
void draw_titled_panel() {
  draw_title_plate();
  draw_plate_bottom();
}

// ---- Code pointers ------------------------------------------------------------------

namespace {

// The module's hotspot callbacks and buffer routines at their file-relative
// addresses (rect_save and rect_copy come through the layout table).
[[maybe_unused]] const bool draw_codeptrs = [] {
  struct dr_reg {
    uint32_t at;
    codeptr_fn fn;
  };
  const dr_reg regs[] = {
      {0x2C110001, codeptr_thunk<plate_buf_alloc>},
      {0x2C11002E, codeptr_thunk<plate_buf_free>},
      {0x2C110089, codeptr_thunk<lm_rect_restore>},
      {0x2C11042C, codeptr_thunk<draw_bevel_box>},
      {0x2C11069A, codeptr_thunk<draw_inset_box>},
      {0x2C1107DE, codeptr_thunk<draw_inset_box2>},
      {0x2C1108B4, codeptr_thunk<tile_fill_rect>},
      {0x2C110902, codeptr_thunk<screen_clear_black>},
      {0x2C11090F, codeptr_thunk<screen_clear_panel>},
      {0x2C11091C, codeptr_thunk<rect_fill_c1>},
      {0x2C110946, codeptr_thunk<draw_bottom_bar>},
      {0x2C110C46, codeptr_thunk<lm_draw_frame>},
      {0x2C110ED6, codeptr_thunk<draw_title_plate>},
      {0x2C11136A, codeptr_thunk<draw_titled_panel>},
      {0x2C111633, codeptr_thunk<draw_popup_box>},
      {0x2C111746, codeptr_thunk<draw_corner_rivets>},
      {0x2C1117DB, codeptr_thunk<draw_riveted_panel>},
      {0x2C1117EC, codeptr_thunk<draw_header_panel>},
      {0x2C11181E, codeptr_thunk<draw_side_riveted_panel>},
      {0x2C111BE7, codeptr_thunk<panel_fill_frame>},
  };
  for (const dr_reg& r : regs) codeptr_register(PROG_LM, r.at, r.fn);
  // The value only gives the constant an initialiser; the registrations are a side effect of
  // static initialisation, so no function has to be called for them.
  return true;
}();

}  // namespace
