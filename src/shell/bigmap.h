// The station map of the career (module bigmap): a two-part map wider than
// the screen that scrolls sideways by the part's width, the pilot's station
// marked with a callout naming it (carrier or airfield), and place names
// that appear while the pointer lies over their boxes. The map's picture,
// its label file, the area table, the world positions and the texts are
// the DOS program's own data, read at run time. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) -------------------------------------------------------
inline constexpr uint16_t LM_BM_LABEL_COUNT = 0x442E;  // u16: place labels
inline constexpr uint16_t LM_BM_LABELS = 0x4418;       // near: count x place_label
inline constexpr uint16_t LM_BM_TEXT = 0x4451;         // near: the labels' text block
inline constexpr uint16_t LM_BM_SHOWN = 0x4453;        // near: one byte per label, 1 shown
inline constexpr uint16_t LM_BM_BITMAP = 0x441A;       // u16: the map's bitmap set
inline constexpr uint16_t LM_BM_PART0_X = 0x0958;      // i16: screen x of the left part
inline constexpr uint16_t LM_BM_PART1_X = 0x095A;      // i16: screen x of the right part
inline constexpr uint16_t LM_BM_VIEW = 0x4431;         // u8: BM_VIEW_LEFT or BM_VIEW_RIGHT
inline constexpr uint16_t LM_BM_REQUEST = 0x4432;      // u8: BM_REQ_*
inline constexpr uint16_t LM_BM_DISMISSED = 0x095C;    // u8: the station's callout is gone
inline constexpr uint16_t LM_BM_SAVED_VIEW = 0x095D;   // u8: view of the last background save
inline constexpr uint16_t LM_BM_AREA = 0x442C;         // u16: the station's area
inline constexpr uint16_t LM_BM_CARRIER = 0x4430;      // u8: 1 when the station is a carrier
inline constexpr uint16_t LM_BM_WORLD = 0x441C;        // 12-byte position: i32 x, i32 y, ...
inline constexpr uint16_t LM_BM_WORLD_X = 0x441C;      // i32
inline constexpr uint16_t LM_BM_WORLD_Y = 0x4420;      // i32
inline constexpr uint16_t LM_BM_ORIGIN_Y = 0x4428;     // u16: the area's map origin
inline constexpr uint16_t LM_BM_ORIGIN_X = 0x442A;     // u16
inline constexpr uint16_t LM_BM_NAME = 0x4433;         // text: the station's name
// The name's room ends where the text block's pointer lies.
inline constexpr uint16_t BM_NAME_BYTES = LM_BM_TEXT - LM_BM_NAME;
static_assert(LM_BM_WORLD_Y + 4 + 4 == LM_BM_ORIGIN_Y, "the position's point ends at the origin");

// File names (base, extension), the label file's open mode and the
// callout's two formats.
inline constexpr uint16_t LM_BM_LABEL_BASE = 0x0989, LM_BM_LABEL_EXT = 0x0990, LM_BM_LABEL_MODE = 0x095E;
inline constexpr uint16_t LM_BM_MAP_BASE = 0x0994, LM_BM_MAP_EXT = 0x099B;
inline constexpr uint16_t LM_BM_WD_CARRIER_BASE = 0x096E, LM_BM_WD_FIELD_BASE = 0x0976;
inline constexpr uint16_t LM_BM_AREA_BASE = 0x097D, LM_BM_AREA_EXT = 0x0985;
inline constexpr uint16_t LM_BM_FMT_KIND = 0x0961, LM_BM_FMT_NAME = 0x0966;

// ---- The place label (18 bytes) and the label file ------------------------------------
inline constexpr uint16_t PL_LEFT = 0, PL_TOP = 2, PL_RIGHT = 4, PL_BOTTOM = 6;  // i16: the pointer box
inline constexpr uint16_t PL_TEXT = 8;   // u16: offset in the text block, a near pointer once loaded
inline constexpr uint16_t PL_X = 10;     // i16: the text's place on the map
inline constexpr uint16_t PL_Y = 12;     // i16
inline constexpr uint16_t PL_SAVE = 14;  // far: the saved background, BM_LABEL_H rows
inline constexpr uint16_t PLACE_LABEL_BYTES = 18;
static_assert(PL_SAVE + 4 == PLACE_LABEL_BYTES, "place_label");
inline constexpr int16_t BM_LABEL_H = 10;
inline constexpr uint8_t BM_LABEL_COLOUR = 0xA4;

// ---- The view ----------------------------------------------------------------------------
inline constexpr uint8_t BM_VIEW_LEFT = 2, BM_VIEW_RIGHT = 4;
inline constexpr uint8_t BM_REQ_NONE = 0, BM_REQ_PLACE = 1, BM_REQ_LEFT = 2, BM_REQ_RIGHT = 4;
// The map's frames: the two parts and the callout's arrows (below, above).
inline constexpr int16_t BM_FRAME_PART0 = 0, BM_FRAME_PART1 = 1, BM_FRAME_ARROW_DOWN = 4, BM_FRAME_ARROW_UP = 5;
// The map's clip rectangle, where the parts lie, and the inner area where
// the station is marked and the pointer reveals labels.
inline constexpr int16_t BM_CLIP_X1 = 17, BM_CLIP_Y1 = 20, BM_CLIP_X2 = 305, BM_CLIP_Y2 = 189;
inline constexpr int16_t BM_MAP_Y = 20;
inline constexpr int16_t BM_IN_X1 = 18, BM_IN_Y1 = 21, BM_IN_X2 = 304, BM_IN_Y2 = 188;
// A station at this screen x or beyond opens on the right part.
inline constexpr int16_t BM_RIGHT_FROM_X = 306;
inline constexpr int16_t BM_SCROLL_STEP = 10, BM_SCROLL_EXTRA = 30;
// Labels in the right view move left by part 1's width and this.
inline constexpr int16_t BM_LABEL_SHIFT_EXTRA = 25;
// Where a label's background may be saved (before the map's offset).
inline constexpr int16_t BM_SAVE_X1 = 1, BM_SAVE_X2 = 287, BM_SAVE_Y1 = 1, BM_SAVE_Y2 = 168;
// World units per map scale step and the map's scales.
inline constexpr int32_t BM_WORLD_DIV = 12672000;
inline constexpr int32_t BM_SCALE_X = 32, BM_SCALE_Y = 26;
inline constexpr int16_t BM_OFF_X = 32, BM_OFF_Y = 20;
// The callout: left of the station from this x, below it above this y.
inline constexpr int16_t BM_CALLOUT_LEFT_FROM = 162, BM_CALLOUT_BELOW_UNDER = 105;
inline constexpr int16_t BM_CALLOUT_DX = 10, BM_CALLOUT_BELOW_DY = 22, BM_CALLOUT_ABOVE_DY = 18;
inline constexpr int16_t BM_ARROW_BELOW_DY = 7, BM_ARROW_ABOVE_DY = 19;
inline constexpr int16_t BM_CALLOUT_TEXT_DX = 7, BM_CALLOUT_LINE1_DY = 3, BM_CALLOUT_LINE2_DY = 13;
inline constexpr uint16_t BM_CALLOUT_TEXT_BYTES = 80;
// The station marker: frame 16 + side of the insignia set.
inline constexpr int16_t BM_MARKER_FRAME = 16;
// The title: embossed, text flags 1.
inline constexpr uint8_t BM_TITLE_C1 = 0xC1, BM_TITLE_C2 = 0xC0, BM_TITLE_C3 = 0xB1;

// ---- The screen -----------------------------------------------------------------------------
inline constexpr far_ptr LM_BM_TABLE = make_far(0x4D12, 0x000F);
inline constexpr int16_t BM_ENTRIES = 8;
inline constexpr int16_t BM_ENTRY_LEFT = 4, BM_ENTRY_RIGHT = 5, BM_ENTRY_DONE = 6;
inline constexpr int16_t BM_ENTRY_REDRAW_A = 3, BM_ENTRY_REDRAW_B = 7;
inline constexpr uint8_t BM_MASK_ENTERED = 3, BM_MASK_REDRAW = 0x40;
inline constexpr int16_t BM_SCREEN = 13;
inline constexpr uint16_t BM_STRINGS_BYTES = 78;
inline constexpr int16_t BM_STR_TITLE = 0, BM_STR_STATION = 1, BM_STR_CARRIER = 2, BM_STR_FIELD = 3;

// The module's assertion lines (its module text is not ported).
inline constexpr uint16_t BM_LINE_NO_LABELS = 186, BM_LINE_NO_BITMAP = 730, BM_LINE_NO_AREA = 698;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_BM_DRAW_MAP = 0x0D1601D7, FA_BM_BTN_CB = 0x0D160445, FA_BM_DRAW_TITLE = 0x0D160467,
                          FA_BM_DRAW_STATION = 0x0D1604AB, FA_BM_FRAME = 0x0D160901;
// The drawing toolkit's black clear, the screen's background.
inline constexpr uint32_t FA_BM_CLEAR_BLACK = 0x2C110902;

// Shows the station map of the current pilot until done or Esc.
void bigmap_show();
// The station's screen position into two data-segment words.
void bm_station_screen(uint16_t x_out, uint16_t y_out);
// Start-up: the table's default links (once, from dialogs_init).
void bm_init();

void bm_draw_map();
int16_t bm_btn_cb();
void bm_draw_title();
void bm_draw_station();
void bm_frame();

// The steps of bigmap_show, exposed for tests and the fuzz target.
// Reads the label file into the cells (text pointers relocated, a
// background buffer per label, the shown flags cleared). A missing file,
// or one whose count or text size runs past its end, whose label points
// outside its text block or whose text is too wide for its background to
// be sized, stops at line 186.
void bm_labels_load();
// Frees what bm_labels_load took.
void bm_labels_free();
// The label pass of bm_frame for the pointer at (x, y) in the map.
void bm_labels_pass(int16_t x, int16_t y);
// Where the callout box and its arrow lie for the station at (sx, sy)
// and a box of w x h.
struct bm_callout {
  int16_t box_x, box_y, arrow_y;
  int16_t arrow_frame;
  bool operator==(const bm_callout&) const = default;
};
bm_callout bm_callout_place(int16_t sx, int16_t sy, int16_t w, int16_t h);

// The module's code pointers; returns how many were registered.
int bigmap_codeptrs();
