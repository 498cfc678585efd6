// The DOS programs' bitmap library above the driver: plain, scaled, SCN,
// rotated and quadrilateral frame draws (the 10-byte bitmap_frame headers
// and their fields are in vga_drv.h), the library's DDA, and the programs'
// sine and cosine. Plain, scaled and SCN draws are in gfx_sprite.cpp;
// rotated sprites and quadrilaterals in gfx_sprite_rot.cpp.
//
// Every routine works on the running program's data segment and draws only
// through the driver's slots: 3 (plain frame), 10 (span), 28, 36 (textured
// span), 37 (scaled span) and 38 (row copy). The per-draw tables live in
// scale_cols (640 words) and scale_rows (400 words) or on the data-segment
// stack. Main thread only.
#pragma once

#include <cstdint>

inline constexpr int SCALE_COLS = 640;
inline constexpr int SCALE_ROWS = 400;
inline constexpr uint16_t SCN_TEMP_BYTES = 344;  // literal pixels of one SCN code
inline constexpr uint32_t SCN_MAX_CODES = 0x10000;  // an SCN frame ends after 64 KiB of codes
inline constexpr int ROT_LEN_ENTRIES = 1024;        // words of each rotated length table
inline constexpr int ROW_TAB_ROWS = 200;            // source rows of the row tables (mod 200)
inline constexpr int16_t QUAD_Y_MAX = 32000;
inline constexpr int16_t QUAD_Y_MIN = -32000;
// The flight program's corner words of rot_rect_setup (DGROUP offsets).
inline constexpr uint16_t KV_ROT_RECT_X = 0x1D54;  // i16[4]
inline constexpr uint16_t KV_ROT_RECT_Y = 0x1D5C;  // i16[4]
// The intro's quarter-wave cosine table: 1025 2.14 fractions at 1939:0000h.
inline constexpr uint16_t INTRO_COS_SEG = 0x1939;
inline constexpr uint16_t INTRO_COS_OFF = 0x0000;

// ---- The DDA ------------------------------------------------------------------
// n points from a to b with a 16.16 step ((b - a) << 16) / divisor, signed
// 32-bit division (a zero divisor gives step 0); the 16-bit fraction starts
// at the low word of the step's magnitude, or at 8000h when that magnitude
// is below 8000h. Each step adds the step's low word to the fraction and
// its high word plus the carry to the value.
struct gfx_dda {
  uint16_t acc;
  int16_t value;
  uint16_t lo;
  int16_t hi;
};
gfx_dda dda_make(int16_t a, int32_t step);
gfx_dda dda_from_to(int16_t a, int16_t b, int32_t divisor);
inline void dda_step(gfx_dda& d) {
  const uint32_t sum = uint32_t{d.acc} + d.lo;
  d.acc = static_cast<uint16_t>(sum);
  d.value = static_cast<int16_t>(static_cast<uint16_t>(d.value + d.hi + static_cast<int16_t>(sum >> 16)));
}
// The record form (four words at a near address: accumulator, value, step
// low, step high; on entry the value word is the start and the last word
// the end): set up for n steps, 1; n <= 0 clears accumulator and step, 0.
int16_t gfx_dda_init(uint16_t rec, int16_t n);
// s x a / b with a 32-bit product halved until the quotient fits 16 bits;
// a zero divisor gives 0.
int16_t scaled_size(int16_t s, int16_t a, int16_t b);

// ---- Draws ----------------------------------------------------------------------
void gfx_sprite(uint16_t frame, int16_t x, int16_t y);
// Stretched to w x h at x, y; flags bit 0 mirrors vertically, bit 1
// horizontally; a negative w or h sets that bit and counts as its
// magnitude. Columns beyond 640 and rows beyond 400 are not drawn.
void gfx_sprite_scaled(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t w, int16_t h);
// Scale 1024 = natural size, centred on x, y.
void gfx_sprite_scaled_centered(uint16_t frame, int16_t x, int16_t y, uint16_t flags, int16_t scale);
// An SCN frame (type -2); flags bit 0 draws bottom-up from y + height - 1,
// bit 1 mirrors horizontally.
void gfx_sprite_scn(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
// Scaled to |w| x |h| and rotated by the binary angle (10000h a turn) so
// that source point px, py lands on x, y.
void gfx_sprite_rotated(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                        int16_t py);
// The flight program's rectangle of a rotated sprite without drawing: the
// corners into KV_ROT_RECT_X/Y, and at near pointer out the x of the corner
// before the top one, the top y, the x of the corner after it, the y of the
// corner opposite it.
void rot_rect_setup(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px, int16_t py,
                    uint16_t out);
// One edge of the rotated sprite's left boundary into scale_rows: for the
// rows from ya to yb - 1, the x stepped from xa towards xb, entry 1 + row -
// top for rows 0 <= row < drv_scr_h (and inside the table), each x at most
// clip x2.
void rot_edge_dda(int16_t xa, int16_t ya, int16_t xb, int16_t yb, int16_t top);
// The frame mapped onto the quadrilateral of the four corners at the near
// arrays xs, ys: corner 0 takes texel (0, 0), 1 (width - 1, 0), 2 (width -
// 1, height - 1), 3 (0, height - 1).
void gfx_bitmap_quad(uint16_t frame, uint16_t xs, uint16_t ys);

// ---- Sine and cosine ------------------------------------------------------------
// 2.14 fractions of the binary angle: the intro's own table, the maths
// library's sin16/cos16 in the other programs (reached through gfx_trig).
int16_t vid_cos(uint16_t angle);
int16_t vid_sin(uint16_t angle);
// The maths library sits above the graphics folder: it sets these from a
// static initialiser. Left null, the two stop as not ported.
struct gfx_trig_fns {
  int16_t (*cos16)(uint16_t angle);
  int16_t (*sin16)(uint16_t angle);
};
extern gfx_trig_fns gfx_trig;
