// The flight program's dialog drawing kit: bevelled, inset and grooved
// boxes, the textured window frame with its title, push buttons in three
// styles, diamond buttons, engraved and embossed text, tiled backgrounds
// and the top title bar. Most routines are item callbacks of the dialog
// engine (dialog_item.h): they take no arguments and draw the current item,
// whose rectangle on screen is cur_rect and whose record is cur_item; the
// others take arguments and are called by the callbacks and by the dialogs.
// Every colour is a fixed index of the flight program's palette; drawing
// goes through the graphics driver with its colour, fill and clip fields.
// A routine that changes cur_rect for its drawing puts it back. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The kit's variables (KV data-segment offsets) ----------------------------
inline constexpr uint16_t KV_KIT_SET = 0x3BD7;        // u16: near bitmap set of the kit's frames
inline constexpr uint16_t KV_PATCH_BUF = 0x3BE2;      // far: one 10 x 10 pixel block
inline constexpr uint16_t KV_FONT_BUTTON = 0x3F2C;    // u16: font slot numbers
inline constexpr uint16_t KV_FONT_ALERT = 0x3F2E;     // alerts, titles, buttons
inline constexpr uint16_t KV_FONT_WINDOW = 0x3F30;    // window titles
inline constexpr uint16_t KV_FONT_LARGE = 0x3F32;     // the large title font
inline constexpr uint16_t KV_TITLE_COLOUR = 0x0646;   // u8: dlg_title_text's text colour
inline constexpr uint16_t KV_TITLE_LARGE = 0x0648;    // u16: nonzero selects the large title font
inline constexpr uint16_t KV_DIAMOND_Y = 0x514A;      // i16[4]: a diamond's corners, top, right,
inline constexpr uint16_t KV_DIAMOND_X = 0x5152;      // bottom, left

// Frames of the kit set.
inline constexpr int16_t KIT_CAP_TITLE = 0;       // title-bar end cap
inline constexpr int16_t KIT_CAP_TITLE_ALT = 1;   // the alternate one
inline constexpr int16_t KIT_CAP_WINDOW = 6;      // window-title end cap
inline constexpr int16_t KIT_TILE = 7;            // background tile
inline constexpr int16_t KIT_RIVET = 8;
inline constexpr int16_t KIT_CORNER_OUTER = 9;    // title-bar corner pieces
inline constexpr int16_t KIT_CORNER_INNER = 10;
inline constexpr int16_t KIT_ORNAMENT = 11;       // side ornament
inline constexpr int16_t KIT_POINTER = 12;        // the dialog pointer (the engine's)

// Item word +16 of the kit's items: a diamond label's x offset, and the
// disabled bits.
inline constexpr uint16_t ITEM_LABEL_DX = 0x0003;
inline constexpr uint16_t ITEM_DISABLED = 0x7000;

// The patch buffer's block.
inline constexpr int16_t PATCH_SIDE = 10;

// The sound of a released push button.
inline constexpr int16_t SOUND_BUTTON = 15;

// ---- The item callbacks (file-relative far addresses, program 3) ---------------
inline constexpr uint32_t CB_DLG_TITLE_TEXT = 0x5247'0000;
inline constexpr uint32_t CB_DLG_TITLE_SHADOW = 0x5247'0070;
inline constexpr uint32_t CB_CLEAR_26C3 = 0x6396'00FF;
inline constexpr uint32_t CB_HLINE = 0x6396'0109;
inline constexpr uint32_t CB_BUTTON_STYLE_A = 0x6396'0335;
inline constexpr uint32_t CB_BUTTON_STYLE_B = 0x6396'036A;
inline constexpr uint32_t CB_LIB2_CB_C = 0x6396'0548;
inline constexpr uint32_t CB_TEXTBOX_INIT = 0x5119'0000;
inline constexpr uint32_t CB_BEVEL_BOX = 0x47A8'00CE;
inline constexpr uint32_t CB_INSET_BOX_ITEM = 0x47A8'0477;
inline constexpr uint32_t CB_FILL_ITEM = 0x47A8'0549;
inline constexpr uint32_t CB_FRAME_LINES_ITEM = 0x47A8'06CA;
inline constexpr uint32_t CB_BUTTON_UP_A = 0x47A8'0712;
inline constexpr uint32_t CB_BUTTON_DOWN_A = 0x47A8'076E;
inline constexpr uint32_t CB_FRAMED_PANEL = 0x47A8'09D0;
inline constexpr uint32_t CB_WINDOW_FRAME_TITLE = 0x47A8'0AE1;
inline constexpr uint32_t CB_ITEM_DRAW_DISPATCH = 0x47A8'0BA3;
inline constexpr uint32_t CB_BUTTON_UP_C = 0x47A8'0BF2;
inline constexpr uint32_t CB_BUTTON_DOWN_C = 0x47A8'0C51;
inline constexpr uint32_t CB_TOGGLE_PRESS = 0x47A8'0D92;
inline constexpr uint32_t CB_BUTTON_BITMAP = 0x47A8'0DC7;
inline constexpr uint32_t CB_DLG_FRAME = 0x472F'0782;

// ---- Item callbacks ----------------------------------------------------------------
// Inset box, then the label centred at y + 3 in colour KV_TITLE_COLOUR
// (font KV_FONT_LARGE or KV_FONT_ALERT by KV_TITLE_LARGE); the item's
// event mask becomes 40h.
int16_t dlg_title_text();
// The label engraved (199, 179, 192) and centred at y + 1, font KV_FONT_ALERT.
int16_t dlg_title_shadow();
// The rectangle filled with 193; the rectangle shrunk by 1 filled with 193.
int16_t clear_26c3();
int16_t hline();
// Push buttons: 1 and sound 15 when the state has 10h (released inside),
// else 0. button_style_a, button_style_b, toggle_press and button_bitmap
// look sunken while the state has 04h (pressed) or 08h (held); the others
// always look as named.
int16_t button_style_a();
int16_t button_style_b();
int16_t button_up_a();
int16_t button_down_a();
int16_t button_up_b();
int16_t button_down_b();
int16_t button_up_c();
int16_t button_down_c();
int16_t toggle_press();
int16_t button_bitmap();
// The diamond button following the pressed bit.
int16_t lib2_cb_c();
// The side ornament at (0, y - 25) and, mirrored, at (296, y - 25).
int16_t textbox_init();
int16_t bevel_box();
int16_t inset_box_item();
// Background tiles over the rectangle.
int16_t fill_item();
// The double-line frame around the rectangle.
int16_t frame_lines_item();
int16_t framed_panel();
// Bevelled box, four rivets and the engraved title (font KV_FONT_BUTTON).
int16_t window_frame_title();
// Tiles, the double-line frame and two rivet columns.
int16_t item_draw_dispatch();
// The textured window frame with its title and its lower tab.
int16_t dlg_frame();

// ---- Direct routines -------------------------------------------------------------
// The x at which the text is centred in [x, x + w): d = w - its width (less
// its length when bold); x when d <= 0, else x + d / 2 + 1.
int16_t kv_text_center_x(uint16_t text, int16_t x, int16_t w);
// Transparent text three times: a at (x, y), c at (x, y + 2), b at
// (x, y + 1); x -1 centres in cur_rect, y -1 is cur_rect y + 5; nothing for
// a null text.
void kv_text_emboss(uint16_t text, int16_t x, int16_t y, uint8_t a, uint8_t b, uint8_t c);
// The text centred in cur_rect and engraved (a, b, c) at y + 4.
void text_title(uint16_t text, uint8_t a, uint8_t b, uint8_t c);
// The edge pass of the whole text at (x, y); of one glyph, returning its
// width.
void text_shadow(uint16_t text, int16_t x, int16_t y);
int16_t text_edge_pass(uint8_t ch, int16_t x, int16_t y);
// A far text through the near string ring.
void far_text_draw(far_ptr text, int16_t x, int16_t y);
int16_t far_text_width(far_ptr text);
// Fill on, fill and draw colour = colour.
void item_center(uint16_t colour);
void fill_c1_item(int16_t x, int16_t y, int16_t w, int16_t h);
void vline(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// cur_rect filled with 193.
void fill_c1();
// Clipping off, write page = back page, the screen filled with 0 or 184.
void fill_rect();
void fill_rect2();
// Background tiles clipped to the rectangle; nothing for h < 1.
void kv_tile_fill(int16_t x, int16_t y, int16_t w, int16_t h);
// n rivets at (x, y + 7k).
void item_frame_bitmap(int16_t x, int16_t y, int16_t n);
void groove_box(int16_t flag);
void inset_box();
// The face of a push button: flag 1 raised, 0 sunken.
void button_draw(int16_t flag);
// A small bevelled square over cur_rect: flag 1 gives top 198, bottom 201
// and face 199 (the pressed radio look), flag 0 top 201, bottom 198 and
// face 200; the sides are 200.
void arrow_button(int16_t flag);
void radio_button();
void check_button();
// The push button of the groove-with-bottom style following the pressed
// bits; a nonzero flag adds an outer frame 2 pixels around cur_rect. 1 and
// sound 15 on a click, as the callbacks.
int16_t button_press(int16_t flag);
// A diamond inscribed in cur_rect, filled with colour, edges from the start
// corner; one edge from corner n to n + 1; the label; the two looks.
void lib2_1a76(uint8_t colour, int16_t start);
void lib2_1a40(int16_t corner);
void lib2_frame(int16_t dx, int16_t pressed);
void lib2_cb_a();
void lib2_cb_b();
void kv_rect_shrink(int16_t n);
void kv_rect_restore();
// The patch buffer (KV_PATCH_BUF): allocated at start-up, freed at shut-down.
void savebuf_alloc();
void savebuf_free();

// ---- The textured window frame and the title bar -----------------------------------
void frame_lines(int16_t x1, int16_t y1, int16_t x2, int16_t y3, int16_t x4, int16_t y5, int16_t x6, int16_t y7);
void frame_part_a(int16_t inset, int16_t cap_h);
void frame_part_b();
void frame_edges(int16_t cap_h);
void frame_corners(int16_t a, int16_t b, int16_t y, int16_t n, int16_t step, uint8_t colour);
void frame_panel();
void textbox_draw(int16_t flag, uint16_t text);
void textbox_cb(int16_t c, uint16_t text);
