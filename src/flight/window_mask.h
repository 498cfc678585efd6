// The cockpit window mask: in a cockpit view the world is drawn only where
// the cockpit's windows are. While the mask is on, six drawing vectors of
// the graphics driver (spans, pixel, line, flipped sprite, rotated sprite,
// SCN sprite) are replaced by masked routines that pass on only what falls
// inside the view's open bands (whole screen rows) and window polygons
// (span lists). A view's mask comes from its mask file, loaded into one
// arena per cockpit; its overlay polygons are parts of the cockpit picture
// copied back over the finished scene. Pixels the mask holds back keep both
// the cockpit picture and its view tag.
//
// Arena and loading are in window_mask.cpp, the span-list arithmetic in
// mask_edges.cpp, the masked routines in masked_draw.cpp. Main thread only;
// the flight program's data segment.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/file_load.h"

// ---- The arena (KV data-segment offsets) --------------------------------------
inline constexpr uint16_t KV_MASK_ARENA = 0x142E;      // far: the arena block
inline constexpr uint16_t KV_MASK_ARENA_SIZE = 0x1432; // i16 bytes
inline constexpr uint16_t KV_MASK_CURSOR = 0x1434;     // far: allocation cursor
inline constexpr uint16_t KV_MASK_USED = 0x1438;       // i16 bytes used
inline constexpr uint16_t KV_MASK_MARK = 0x143A;       // far: marked cursor
inline constexpr uint16_t KV_MASK_MARK_USED = 0x143E;  // i16 bytes used at the mark
inline constexpr uint16_t KV_MASK_DEPTH = 0x1440;      // i16 mask_on nesting, 0 unmasked
static_assert(KV_MASK_MARK_USED + 2 == KV_MASK_DEPTH);

// ---- The loaded mask and the saved vectors ------------------------------------
inline constexpr uint16_t KV_MASK_SAVED_SCN = 0x564C;   // far: scn_draw_fn
inline constexpr uint16_t KV_MASK_SAVED_ROT = 0x5650;   // far: rot_fn
inline constexpr uint16_t KV_MASK_SAVED_29 = 0x5654;    // far: driver slot 29 (flipped sprite)
inline constexpr uint16_t KV_MASK_SAVED_2 = 0x5658;     // far: slot 2 (line)
inline constexpr uint16_t KV_MASK_SAVED_22 = 0x565C;    // far: slot 22 (pixel)
inline constexpr uint16_t KV_MASK_SAVED_27 = 0x5660;    // far: slot 27 (polygon spans)
inline constexpr uint16_t KV_MASK_OVERLAYS = 0x5664;    // far: far pointers to the overlay span lists
inline constexpr uint16_t KV_MASK_OVERLAY_N = 0x5668;   // i16
inline constexpr uint16_t KV_MASK_BOUNDS = 0x566A;      // far: {i16 smallest x1, i16 largest x2} per window
inline constexpr uint16_t KV_MASK_WINDOWS = 0x566E;     // far: far pointers to the window span lists
inline constexpr uint16_t KV_MASK_WINDOW_N = 0x5672;    // i16
inline constexpr uint16_t KV_MASK_BANDS = 0x5674;       // far: {i16 first row, i16 last row} per band
inline constexpr uint16_t KV_MASK_BAND_N = 0x5678;      // i16
inline constexpr uint16_t KV_MASK_PRIVATE = 0x567A;     // far: the private span buffer
inline constexpr uint16_t KV_MASK_OUT = 0x567E;         // far: the driver's span segment, offset 0
inline constexpr uint16_t KV_MASK_END = 0x5682;
static_assert(KV_MASK_OUT + 4 == KV_MASK_END);

// The mask files' kind (extension and folder) and open mode.
inline constexpr uint16_t KV_MASK_KIND = 0x05F6;
inline constexpr uint16_t KV_MASK_OPEN_MODE = KV_READ_MODE;

// The private span buffer: the first block of the arena.
inline constexpr uint16_t MASK_SPAN_BUF_BYTES = 832;
// The largest arena the i16 size holds.
inline constexpr uint32_t MASK_ARENA_MAX = 0x7FFF;
// Screen rows a mask file may name.
inline constexpr int16_t MASK_ROW_LAST = 199;
// Windows handed to the clip hooks in one rotated-sprite pass (the DOS
// routine's 40-byte list: 9 pointers and the null end).
inline constexpr int MASK_ROT_PASS = 9;

// The masked routines' far addresses in the flight program (file-relative).
inline constexpr uint32_t MASK_FN_SPANS = 0x0B62'079A;   // span_through_windows (slot 27)
inline constexpr uint32_t MASK_FN_PIXEL = 0x0B62'0819;   // pixel_rows (slot 22)
inline constexpr uint32_t MASK_FN_LINE = 0x0B62'08DE;    // masked_span_fill (slot 2)
inline constexpr uint32_t MASK_FN_SPRITE = 0x0B62'0CC6;  // masked_vec2 (slot 29)
inline constexpr uint32_t MASK_FN_ROT = 0x0B62'0E47;     // masked_vec3 (rot_fn)
inline constexpr uint32_t MASK_FN_SCN = 0x0B62'1023;     // masked_vec4 (scn_draw_fn)

// A span list: i16 first row, i16 row count n, then n x {i16 x1, i16 x2}.
inline constexpr uint16_t SPAN_LIST_FIRST = 0;
inline constexpr uint16_t SPAN_LIST_COUNT = 2;
inline constexpr uint16_t SPAN_LIST_ROWS = 4;

// ---- Arena -------------------------------------------------------------------
// n bytes of far memory as the arena; its first 832 bytes become the
// private span buffer, the driver's span segment (offset 0) the output
// buffer. An arena larger than 7FFFh bytes or one that DOS cannot give
// stops the game with a report.
void edge_arena_init(uint32_t n);
void edge_arena_free();
// The cursor, advanced by n (offset word only); 0 when n does not fit.
far_ptr edge_alloc(uint16_t n);
void edge_mark();
void edge_release();
// Marks the arena and loads the mask file of that near name (res_name with
// the mask kind). A file that does not open, is short, names rows outside
// 0-199, holds a negative x in a span or does not fit the arena stops the
// game with a report naming the file; nothing is written then.
void edge_load(uint16_t name);
// Back to the mark: drops the view's mask, keeps the private span buffer.
void edge_unload();
// The arena bytes the mask file needs; 0 when it does not open. Counts are
// taken as far as the file holds them.
uint32_t file_size(uint16_t name);

// ---- Masked state ------------------------------------------------------------
void mask_on();
void mask_off();
// Copies the overlay polygons from the read page to the write page.
void glass_overlay();

// ---- Span lists ----------------------------------------------------------------
// The rows common to both lists, each the overlap of the two rows' ranges,
// into out; the result far pointer (out) or 0 when nothing is left.
far_ptr span_intersect(far_ptr a, far_ptr b, far_ptr out);
far_ptr span_intersect_w(far_ptr a, far_ptr b, far_ptr out);
// Draws the list's rows inside each open band through the saved slot 27;
// 1 when one band holds all of them.
int16_t span_in_rows(far_ptr list);
// 1 when window i's bounds and rows meet the box.
int16_t poly_hits(int16_t i, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// ---- The masked routines ------------------------------------------------------
void span_through_windows(far_ptr list);
void pixel_rows(int16_t x, int16_t y, uint8_t colour);
void masked_span_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void masked_vec2(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void masked_vec3(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px, int16_t py);
void masked_vec4(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
