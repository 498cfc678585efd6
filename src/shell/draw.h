// The mission shell's drawing toolkit (module draw): the current
// rectangle's restore, engraved, embossed and centred text, bevelled boxes,
// grooves and frames, panels laid from a tile, rivets, the screen title bar
// with its national insignia and the title plate with its raised tab. Most
// routines are hotspot callbacks drawing the loaded hotspot's rectangle
// (the toolkit's current rectangle, gfx/ui_toolkit.h, whose shared routines
// rect_save, rect_grow, lm_rect_shrink, rect_copy, text_engrave and
// glyph_edge serve the flight program too). Everything draws through the
// graphics driver of the mission shell on its own cells; colours are fixed
// palette indices of the shell's palettes. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/ui_toolkit.h"

// ---- Cells of the mission shell's data segment --------------------------------
// Font slot words (u16, loaded at start-up).
inline constexpr uint16_t LM_FONT_TITLE_BAR = 0x4222;
inline constexpr uint16_t LM_FONT_TITLE_PLATE = 0x4220;
inline constexpr uint16_t LM_FONT_SMALL = 0x421E;   // small buttons, message box, text with buttons
inline constexpr uint16_t LM_FONT_BUTTON = 0x421C;  // buttons, headers, diamonds
inline constexpr uint16_t LM_FONT_TEXT = 0x421A;
// Near bitmap sets: the UI parts and the national insignia.
inline constexpr uint16_t LM_PARTS_SET = 0x5FE6;
inline constexpr uint16_t LM_INSIGNIA_SET = 0x5FE4;
// Today's date (3-byte day_split) that the title bar of a service checks.
inline constexpr uint16_t LM_TODAY = 0x2020;

// Frames of the UI parts set.
inline constexpr int16_t PART_TAB_END = 0;     // the title plate's tab end
inline constexpr int16_t PART_TILE = 1;        // panel texture tile
inline constexpr int16_t PART_RIVET = 2;
inline constexpr int16_t PART_BAR_END = 3;     // title bar, outer end
inline constexpr int16_t PART_BAR_INNER = 4;   // title bar, inner end
inline constexpr int16_t PART_BOTTOM_END = 5;  // bottom bar end
inline constexpr int16_t PART_ARROW = 6;       // arrow pointer
inline constexpr int16_t PART_BUSY = 7;        // busy pointer

// The title bar's rectangle and the service whose bar shows its own
// insignia.
inline constexpr int16_t TITLE_BAR_X = 49, TITLE_BAR_Y = 0, TITLE_BAR_W = 219, TITLE_BAR_H = 23;
inline constexpr int16_t TITLE_SERVICE_OWN = 6, TITLE_INSIGNIA_OWN = 7;
inline constexpr int16_t TITLE_INSIGNIA_EARLY = 6;  // side 1 before the given day

// ---- Shared helpers of the shell's drawing files ------------------------------
struct lm_rect {
  int16_t x, y, w, h;
};
lm_rect lm_cur_rect();
void lm_set_cur_rect(const lm_rect& r);
// Frame n of a near bitmap set; 0 when the set is null, n is negative or
// the set's list ends before frame n.
uint16_t lm_set_frame(uint16_t set, int n);
// Frame n of the UI parts set, and its width and height (0 when absent).
uint16_t lm_part(int n);
int16_t lm_part_w(int n);
int16_t lm_part_h(int n);
// The font whose slot the word holds becomes the current font.
void lm_font(uint16_t word);
// A line in the colour (it becomes the draw colour); a filled rectangle in
// the colour (fill on, fill and draw colour); an outline (fill off).
void lm_line(uint8_t colour, int x1, int y1, int x2, int y2);
void lm_fill(uint8_t colour, int x, int y, int w, int h);
void lm_outline(uint8_t colour, int x, int y, int w, int h);
// Clipping on to the inclusive rectangle, or off.
void lm_clip(int x1, int y1, int x2, int y2);
void lm_clip_off();
// The loaded hotspot's label word (+14: a near text once dispatch has
// resolved a screen-string index).
uint16_t lm_loaded_label();

// ---- Rectangle --------------------------------------------------------------------
void lm_rect_restore();

// ---- Text --------------------------------------------------------------------------
void text_engrave_center(uint16_t text, uint8_t c1, uint8_t c2, uint8_t c3);
void lm_text_emboss(uint16_t text, int16_t x, int16_t y, uint8_t c1, uint8_t c2, uint8_t c3);
void text_edge(uint16_t text, int16_t x, int16_t y);
// d = width - text width (less the length with text flag 02h): x when
// d <= 0, else x + d / 2 + 1. A null text counts as 0 pixels wide.
int16_t lm_text_center_x(uint16_t text, int16_t x, int16_t width);

// ---- Boxes and frames ----------------------------------------------------------
void draw_popup_box();
void draw_inset_box();
void draw_inset_box2();
void draw_bevel_box();
void draw_header_panel();
void draw_groove(int16_t single);
void draw_frame_lines(int16_t xa, int16_t ya, int16_t xb, int16_t yc, int16_t xd, int16_t ye, int16_t xf,
                      int16_t yg);
void lm_draw_frame();
void draw_frame_inset(int16_t inset, int16_t top);
void panel_fill_frame();
void rect_fill_c1();
void screen_clear_black();
void screen_clear_panel();
void screen_clear(uint8_t colour);

// ---- Panels, rivets, bars and plates ------------------------------------------
// Parts frame 1 laid in rows 3 apart inside the clipped rectangle; clipping
// is off afterwards. No height, no tile or a tile of 2 columns or fewer
// (which would never advance): nothing drawn.
void lm_tile_fill(int16_t x, int16_t y, int16_t w, int16_t h);
void tile_fill_rect();
void draw_riveted_panel();
void draw_side_riveted_panel();
void draw_corner_rivets();
void draw_rivets(int16_t x, int16_t y, int16_t n);
void draw_bottom_bar();
// An insignia outside the insignia set (a service without a side) is left
// out; the rest of the bar is drawn.
void draw_title_bar(int16_t insignia, uint16_t text);
void draw_title_bar_for(int16_t service, uint16_t day, uint16_t text);
// Nothing without a label. Without a plate buffer (its allocation failed)
// the tab's texture blocks are left out and the rest is drawn.
void draw_title_plate();
void draw_plate_corners(int16_t top);
void draw_plate_bottom();
void draw_titled_panel();
