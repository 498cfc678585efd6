// The kit's textured window frame (title, patched border blocks, bevelled
// corners and lower tab), the tiled panel with rivet columns and the top
// title bar.
#include "core/mem.h"
#include "flight/dialog_kit.h"
#include "flight/dialog_kit_draw.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "gfx/vga_drv.h"

namespace {

// Builds window decoration largely by reusing pixels it has already drawn. dlg_frame runs
// frame_panel, then frame_part_b for the tab below. frame_panel lays background tiles first, then
// copies 10 x 10 blocks of them around the title and samples their colours for shading and bevels,
// so its drawing order matters. The rectangle comes from cur_rect, and the one patch buffer and
// the driver's page, clip and text fields are shared by the steps. textbox_cb leads to
// textbox_draw, which borrows cur_rect for a bar at a fixed place and then restores it.
constexpr uint8_t FR_LIGHT = 194, FR_LINE2 = 181, FR_SIDE = 192, FR_BASE = 193, FR_DARK = 196;
constexpr uint8_t FR_TAB_MID = 190, FR_TAB_LOW = 198;
constexpr uint8_t FR_TITLE_A = 193, FR_TITLE_B = 177, FR_TITLE_C = 192;
constexpr int16_t FR_INSET = 6;
constexpr int16_t FR_RIVET_STEP = 7;
// The title bar: its rectangle and pieces.
constexpr kit_rect FR_BAR{49, 0, 219, 23};
// These are fixed screen positions, not derived from FR_BAR (x 49 to 267), so moving or resizing
// the bar means changing them as well.
constexpr int16_t FR_BAR_CORNER_R = 295, FR_BAR_INNER_L = 21, FR_BAR_INNER_R = 266;
constexpr int16_t FR_BAR_CAP_L = 24, FR_BAR_CAP_R = 272;
constexpr int16_t FR_BAR_TEXT_DY = 3;
constexpr int16_t FR_BAR_RIVETS_MAX = 4, FR_BAR_RIVETS_ROOM = 35, FR_BAR_RIVETS_PER_COLUMN = 3;

// A 10 x 10 block read at (a, b) into the patch buffer and written at
// (c, d); nothing without a patch buffer.
void fr_patch_read(int a, int b) {
  const far_ptr buf = ds_rd32(KV_PATCH_BUF);
  if (buf != 0) gfx_get_rect(buf, kit_at(a), kit_at(b), PATCH_SIDE, PATCH_SIDE);
}
void fr_patch_write(int c, int d) {
  const far_ptr buf = ds_rd32(KV_PATCH_BUF);
  if (buf != 0) gfx_put_rect(buf, kit_at(c), kit_at(d), PATCH_SIDE, PATCH_SIDE);
}
// The block stays in the buffer after the write, so frame_panel can read once and write it several
// times.
void fr_patch(int a, int b, int c, int d) {
  fr_patch_read(a, b);
  fr_patch_write(c, d);
}

uint8_t fr_colour_at(int x, int y) { return static_cast<uint8_t>(gfx_get_pixel(kit_at(x), kit_at(y))); }

// One step of a bevel run: the edge pixel, then a line beside it from
// p + dir to p + dir x len in the colour read at p + dir x (len + 1).
void fr_bevel_step(int p, int row, uint8_t edge, int dir, int len) {
  gfx_put_pixel(kit_at(p), kit_at(row), edge);
  kit_line(fr_colour_at(p + dir * (len + 1), row), p + dir, row, p + dir * len, row);
}

// The shading below the title's side blocks: vertical lines at x0 + dir x j
// from y + 5 + j to y + 13, j = 0..7, in the colour read at (cx, y + 5).
void fr_shade(int x0, int dir, int cx, int y) {
  const uint8_t c = fr_colour_at(cx, y + 5);
  for (int j = 0; j <= 7; ++j) kit_line(c, x0 + dir * j, y + 5 + j, x0 + dir * j, y + 13);
}

}  // namespace

// The clip's right and bottom are x + w and y + h, one pixel beyond the edges kv_tile_fill uses,
// because frame_lines is given those same coordinates. kv_tile_fill switches clipping off when it
// ends, so tiles must be laid before this call.
void frame_part_a(int16_t inset, int16_t cap_h) {
  const kit_rect r = kit_cur_rect();
  drv_wr8(DRV_CLIP_ON, 1);
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(r.x));
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(kit_at(r.x, r.w)));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(kit_at(r.y, 2)));
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(kit_at(r.y, r.h)));
  frame_lines(r.x, r.y, kit_at(r.x, r.w), kit_at(r.y, cap_h), kit_at(r.x, inset), kit_at(r.y, r.h - inset),
              kit_at(r.x, r.w - inset), kit_at(r.y, r.h));
}

// Cuts the four corners diagonally, one row per step, extending the interior colour outwards to
// the edge pixel. With x = 0, y = 0 and E = 20, the upper left run goes from (6, 14) to (1, 19),
// and each row takes its colour 9 pixels further in. The interior must already be drawn and the
// read page must be the page being drawn on.
void frame_edges(int16_t cap_h) {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, y = r.y, x2 = r.x + r.w, E = cap_h;
  for (int p = x + 6; p >= x + 1; --p) fr_bevel_step(p, y + E + x - p, FR_LIGHT, +1, 8);
  for (int p = x2 - 7; p <= x2 - 1; ++p) fr_bevel_step(p, y + E - x2 + p, FR_LIGHT, -1, 8);
  for (int p = x + 1; p <= x + 5; ++p) fr_bevel_step(p, y + r.h - 6 - x + p, FR_SIDE, +1, 7);
  for (int p = x2 - 1; p >= x2 - 5; --p) fr_bevel_step(p, y + r.h - 6 + x2 - p, FR_SIDE, -1, 7);
}

void frame_corners(int16_t a, int16_t b, int16_t y, int16_t n, int16_t step, uint8_t colour) {
  int bi = b;
  for (int i = 0; i < n; ++i, bi += step) {
    // A start equal to a has no side to run towards, so that row is skipped while bi still
    // advances. With a = 10, b = 8, step = 1 and n = 5, rows 0 and 1 run left, row 2 is empty and
    // rows 3 and 4 run right.
    if (bi == a) continue;
    fr_bevel_step(bi, y + i, colour, bi > a ? +1 : -1, 8);
  }
}

// Everything here lies in the five rows below cur_rect, so the dialog needs that space beneath it.
// The level lines come last and cover the inner ends of the slanted ones.
void frame_part_b() {
  const kit_rect r = kit_cur_rect();
  const int x = r.x, x2 = r.x + r.w, yb = r.y + r.h;
  kit_line(FR_BASE, x + 15, yb + 1, x + 20, yb + 5);
  kit_line(FR_SIDE, x + 16, yb + 1, x + 21, yb + 5);
  kit_line(FR_BASE, x2 - 15, yb + 1, x2 - 20, yb + 5);
  kit_line(FR_SIDE, x2 - 16, yb + 1, x2 - 21, yb + 5);
  const uint8_t colours[5] = {FR_DARK, FR_TAB_MID, FR_TAB_MID, FR_TAB_LOW, FR_BASE};
  for (int k = 1; k <= 5; ++k) {
    const int inset = 16 + (k + 1) / 2;  // 17, 17, 18, 18, 19
    kit_line(colours[k - 1], x + inset, yb + k, x2 - inset, yb + k);
  }
}

void frame_panel() {
  const kit_rect r = kit_cur_rect();
  const uint16_t title = kit_label();
  // Without a label no frame is drawn, though dlg_frame still adds the tab.
  if (title == 0) return;
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  const uint16_t read_page = drv_rd16(DRV_PAGE_READ);
  // Block and pixel reads below must see what has just been drawn, so the read page follows the
  // write page until the end, where the old one is put back.
  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_WRITE));
  kit_font(KV_FONT_WINDOW);
  const int tx = kv_text_center_x(title, r.x, r.w);
  const int e = tx + gfx_text_width(title);
  const int E = kit_frame_h(KIT_CAP_WINDOW), cw = kit_frame_w(KIT_CAP_WINDOW);

  kv_tile_fill(r.x, kit_at(y, E), r.w, kit_at(h - 5, -E));
  // A strip 7 rows high continues the tiles above y + E, held in 6 pixels at each side to leave
  // room for the bevelled corners.
  kv_tile_fill(kit_at(x, 6), kit_at(y, E - 7), kit_at(w, -12), 7);
  frame_part_a(FR_INSET, static_cast<int16_t>(E));

  kit_line(FR_LIGHT, tx - 6, y, e + 1, y);
  kit_line(FR_LINE2, tx - 6, y + 1, e + 1, y + 1);
  kit_line(FR_LIGHT, x + 7, y + E - 7, tx - 14, y + E - 7);
  kit_line(FR_LIGHT, e + 11, y + E - 7, x + w - 7, y + E - 7);
  kit_line(FR_LINE2, x + 6, y + E - 6, tx - 15, y + E - 6);
  kit_line(FR_LINE2, e + 11, y + E - 6, x + w - 6, y + E - 6);

  // Copies texture from just under the cap to the left of the title. It must precede fr_shade,
  // which samples its colour at (tx - 17, y + 5), inside this block.
  fr_patch(tx - 17, y + E, tx - 17, y + 4);
  fr_shade(tx - 18, -1, tx - 17, y);

  for (int a = tx - 7; a < e + 1; a += 10) {
    fr_patch_read(a, y + E);
    fr_patch_write(a, y + 2);
    fr_patch_write(a, y + E - 8);
  }
  // The loop's last block starts between e - 9 and e, so it may end short of the right side block
  // at e + 7. Writing the same block at e - 3 fills up to e + 6. The loop runs at least once even
  // for an empty title, so the buffer has been loaded.
  fr_patch_write(e - 3, y + 2);
  fr_patch_write(e - 3, y + E - 8);

  fr_patch(e + 7, y + E, e + 7, y + 4);
  fr_shade(e + 17, +1, e + 16, y);

  for (int a = x + 5; a < x + w - 9; a += 10) fr_patch(a, y + h - 20, a, y + h - 10);

  // Without a text background the three passes can overlap. The middle row is drawn last and lies
  // over the lighter and darker copies above and below it.
  drv_wr8(DRV_TEXT_FLAGS, static_cast<uint8_t>(drv_rd8(DRV_TEXT_FLAGS) | TEXT_NO_BG));
  drv_wr8(DRV_TEXT_FG, FR_TITLE_A);
  gfx_text(title, kit_at(tx), kit_at(y, 5));
  drv_wr8(DRV_TEXT_FG, FR_TITLE_B);
  gfx_text(title, kit_at(tx), kit_at(y, 7));
  drv_wr8(DRV_TEXT_FG, FR_TITLE_C);
  gfx_text(title, kit_at(tx), kit_at(y, 6));

  kit_sprite(KIT_CAP_WINDOW, tx - cw - 2, r.y, SPRITE_HFLIP);
  kit_sprite(KIT_CAP_WINDOW, e + 1, r.y);

  // Runs last because it samples the finished surface to extend it into the corners.
  frame_edges(static_cast<int16_t>(E));
  drv_wr16(DRV_PAGE_READ, read_page);
}

int16_t dlg_frame() {
  frame_panel();
  frame_part_b();
  return 0;
}

int16_t item_draw_dispatch() {
  const kit_rect r = kit_cur_rect();
  kv_tile_fill(r.x, r.y, r.w, r.h);
  frame_lines_item();
  // For h = 40 the rivets start at y + 5, 12, 19, 26 and 33; a height of 10 or less gets none.
  for (int ry = r.y + 5; ry < r.y + r.h - 5; ry += FR_RIVET_STEP) {
    kit_sprite(KIT_RIVET, r.x + 4, ry);
    kit_sprite(KIT_RIVET, r.x + r.w - 6, ry);
  }
  return 0;
}

void textbox_draw(int16_t flag, uint16_t text) {
  rect_save();
  // frame_lines_item takes its rectangle from cur_rect, hence the temporary change. The write page
  // is left on the back page.
  kit_set_cur_rect(FR_BAR);
  const kit_rect& b = FR_BAR;
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
  drv_wr8(DRV_CLIP_ON, 0);
  kv_tile_fill(b.x, b.y, b.w, b.h);
  frame_lines_item();
  kit_sprite(KIT_CORNER_OUTER, 0, 0);
  kit_sprite(KIT_CORNER_OUTER, FR_BAR_CORNER_R, 0, SPRITE_HFLIP);
  kit_sprite(KIT_CORNER_INNER, FR_BAR_INNER_L, 0);
  kit_sprite(KIT_CORNER_INNER, FR_BAR_INNER_R, 0, SPRITE_HFLIP);
  const int16_t cap = flag ? KIT_CAP_TITLE_ALT : KIT_CAP_TITLE;
  kit_sprite(cap, FR_BAR_CAP_L, 0, SPRITE_HFLIP);
  kit_sprite(cap, FR_BAR_CAP_R, 0);
  kit_font(KV_FONT_LARGE);
  const int tx = kv_text_center_x(text, b.x, b.w);
  kv_text_emboss(text, kit_at(tx), kit_at(b.y, FR_BAR_TEXT_DY), FR_TITLE_A, FR_TITLE_C, FR_TITLE_B);
  const int room = tx - b.x;
  // Rivets fill the space left of the title, up to four columns, and are repeated on the right. A
  // title 190 pixels wide and not bold gives tx = 64 and room = 15, so two columns: x = 53 and 60,
  // and 261 and 254. A title wider than the bar gives room 0 and none.
  const int count = room >= FR_BAR_RIVETS_ROOM ? FR_BAR_RIVETS_MAX : room / FR_RIVET_STEP;
  for (int k = 1; k <= count; ++k) {
    item_frame_bitmap(kit_at(b.x - 3 + FR_RIVET_STEP * k), kit_at(b.y, 3), FR_BAR_RIVETS_PER_COLUMN);
    item_frame_bitmap(kit_at(b.x + b.w - FR_RIVET_STEP * k), kit_at(b.y, 3), FR_BAR_RIVETS_PER_COLUMN);
  }
  kv_rect_restore();
}

// Values of c below 3, negative ones included, select the alternate end cap.
void textbox_cb(int16_t c, uint16_t text) { textbox_draw(c < 3 ? 1 : 0, text); }
