// Bitmap shapes: objects drawn as clusters of rotated sprites (billboards)
// whose frames are chosen by the direction the eye sees them from and by
// the instance's state byte. A BMD file is loaded into an entry of EMS
// pool 1 and installed in place of an existing shape id (flight program);
// the drawing serves both programs. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Data-segment variables (flight program KV, mission shell LM) ----------
// bm_elev, bm_azim and bm_mult go through the layout (G_bm_*).
inline constexpr uint16_t KV_BM_ROLL = 0x6484;       // i16: on-screen roll of the sprites
inline constexpr uint16_t LM_BM_ROLL = 0x76DA;
inline constexpr uint16_t KV_BM_TOP_PCT = 0x6488;    // u16: top-view height percentage
inline constexpr uint16_t LM_BM_TOP_PCT = 0x76DE;
inline constexpr uint16_t KV_BM_TILT = 0x648A;       // u16: tilt switch
inline constexpr uint16_t LM_BM_TILT = 0x76E0;
inline constexpr uint16_t KV_BM_SPRITE_BASE = 0x648C;  // i16: first global sprite of the frames
inline constexpr uint16_t LM_BM_SPRITE_BASE = 0x76E2;
inline constexpr uint16_t KV_BM_PIVOTS = 0x648E;     // far pointer (offset, segment) to D +20
inline constexpr uint16_t LM_BM_PIVOTS = 0x76E4;
inline constexpr uint16_t KV_BM_SIZE_CAP = 0x23BC;   // i16: cap on the size factor
inline constexpr uint16_t LM_BM_SIZE_CAP = 0x3B0A;
inline constexpr uint16_t LM_BM_ITEM_MODE = 0x3B0C;  // nonzero: items through bm_draw_item
// The cap's value after a reset.
inline constexpr int16_t BM_SIZE_CAP_DEFAULT = 512;

// ---- The bitmap shape record, laid over shape_hdr ---------------------------
inline constexpr uint16_t BMR_FLAGS = 0;        // u8: BMR_FLAGS_VALUE
inline constexpr uint16_t BMR_CLASS = 1;        // u8: class of the shape the id named before
inline constexpr uint16_t BMR_NSLOTS = 4;       // u16: 1
inline constexpr uint16_t BMR_VARCOUNTS = 6;    // u16: offset of D +2
inline constexpr uint16_t BMR_SPRITE_BASE = 10; // i16: first global sprite of the frames
inline constexpr uint16_t BMR_RADIUS = 12;      // i16: D +0
inline constexpr uint16_t BMR_TILT = 26;        // u16: tilt switch
inline constexpr uint16_t BMR_TOP_PCT = 28;     // u16: top-view height percentage
inline constexpr uint16_t BMR_D = 30;           // the shape data D
static_assert(BMR_TOP_PCT + 2 == BMR_D);
inline constexpr uint8_t BMR_FLAGS_VALUE = 0x30;  // bitmap shape, depth from the radius

// ---- The shape data D ---------------------------------------------------------
inline constexpr uint16_t BMD_RADIUS = 0;       // i16 world units
inline constexpr uint16_t BMD_VARCOUNT = 2;     // u8: variant count of state slot 0
inline constexpr uint16_t BMD_NPIVOTS = 18;     // u16 c
inline constexpr uint16_t BMD_PIVOTS = 20;      // c x (i8 p0, i8 p1); the elevation list follows
// A list: u16 count, then count x {i16 key, u16 offset in D}.
inline constexpr uint16_t BML_ENTRY = 4;
// A sprite item.
inline constexpr uint16_t BMI_FRAME = 0;        // i8: frame index (sprite base + it; pivot index)
inline constexpr uint16_t BMI_DX = 1;           // i8 unscaled pixels
inline constexpr uint16_t BMI_DY = 2;           // i8
inline constexpr uint16_t BMI_WFACTOR = 3;      // u16 in 1/1024, 0 = 1
inline constexpr uint16_t BMI_HFACTOR = 5;      // u16
inline constexpr uint16_t BMI_ANGLE = 7;        // i16 added to the roll
inline constexpr uint16_t BMI_SIZE = 9;
static_assert(BMI_ANGLE + 2 == BMI_SIZE);

// ---- Angle rules ----------------------------------------------------------------
// Elevations beyond this (either way) count as straight above or below.
inline constexpr int16_t BM_POLE_LIMIT = 0x3FD0;

// ---- Routines ---------------------------------------------------------------------
// The running program's size cap: v, or back to 512.
void bm_set_size_cap(int16_t v);
void bm_reset_size_cap();
void bm_set_mult(int16_t v);
// bm_mult = 1.
void nop_2ec2();
// Bit 4 of the shape's flags (10h or 0); 0 when no table holds the id.
uint8_t bm_is_bitmap(int16_t id);
// Draws the bitmap shape instance at the near offset.
void bm_draw(uint16_t inst);
// Flight program: 1 when the placed object is not drawn.
int16_t bm_visible();
// bm_elev, bm_azim and the roll from the placed object.
void bm_view_angles();
// The value of the list's entry whose key is nearest the angle (16-bit
// wrap-around distance, the first of equals); list advances past the
// count; found = 0 (and result 0) for an empty list.
uint16_t bm_pick(far_ptr& list, uint16_t angle, int16_t& found);
// Draws the frame that the view angles and the state value choose; rec26
// is the record's address + 26.
void bm_draw_frame(far_ptr rec26, uint16_t state);
// One sprite item: the flight program's at (x, y) with sizes s, s2, s0 and
// tilt factor v; the mission shell's form takes only the item. The sizes
// are carried in 32 bits, so that a size past the cap draws at the cap
// however large it is.
void bm_draw_item(far_ptr item, int32_t s, int32_t s2, int16_t x, int16_t y, int32_t s0, int16_t v);
