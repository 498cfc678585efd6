// The flight program's layer over the matrices and vectors: the cached
// orientation of every object (its matrix and the transpose, rebuilt only
// after the angles change), headings and elevations between points, moves
// along a heading or a direction, rotations about the vertical axis, 32-bit
// rotation by a 16-bit matrix, scaling by the frame step and small clamps.
// Near offsets of the running program's data segment unless "far".
#pragma once

#include <cstdint>

#include "core/mem.h"

// orient_block, 42 bytes.
inline constexpr uint16_t ORIENT_MAT = 0;     // mat3 object to world
inline constexpr uint16_t ORIENT_MAT_T = 19;  // mat3 world to object (transpose, same kind)
inline constexpr uint16_t ORIENT_FLAGS = 38;  // u8, the bits below
inline constexpr uint16_t ORIENT_UNUSED = 39;
inline constexpr uint16_t ORIENT_ANGLES = 40;  // u16 near pointer to the angles3
inline constexpr uint16_t ORIENT_SIZE = 42;
static_assert(ORIENT_ANGLES + 2 == ORIENT_SIZE);
inline constexpr uint8_t ORIENT_MAT_VALID = 0x01;
inline constexpr uint8_t ORIENT_MAT_T_VALID = 0x02;


// ---- Orientation blocks ------------------------------------------------------
uint16_t obj_set_angles(uint16_t block, uint16_t angles);  // pointer stored, flags cleared
void nop_3662(uint16_t block);                             // both matrices stale
// The object-to-world matrix, built when stale; returns the block.
uint16_t obj_matrix(uint16_t block);
// The world-to-object matrix (block + 19), copied and transposed when stale.
uint16_t obj_matrix_t(uint16_t block);
// out = base + the offset rotated to world axes; returns out.
uint16_t obj_to_world(uint16_t out, uint16_t base, uint16_t offset, uint16_t block);

// ---- Headings and angles between points -----------------------------------------
// Heading of the direction (dx, dy): 0 along +y, 4000h toward -x.
uint16_t bearing32(int32_t dx, int32_t dy);
// Heading from b toward a (x and y only).
uint16_t bearing_between(uint16_t a, uint16_t b);
// Points the angles3 out from c toward b (roll 0) and returns the ldist2
// horizontal distance.
uint32_t angles_to(uint16_t out, uint16_t b, uint16_t c);

// ---- Moves and directions ----------------------------------------------------------
// x -= d sin h >> 14, y += d cos h >> 14, the offsets kept in 32 bits.
uint16_t lmove_heading(uint16_t a, uint16_t heading, int16_t d);
// a += the forward direction scaled by s (each component cut to 16 bits).
uint16_t dir_scaled(uint16_t a, uint16_t angles, int16_t s);
// Sets a to the offset of length n along the forward direction: one whole
// unit direction per 16384 above 4000h, the rest scaled.
uint16_t lmove_dir(uint16_t a, uint16_t angles, int32_t n);
void dir_from_angles_far(far_ptr out, far_ptr angles);
// Rotation of x and y about z; products in 32 bits (lrot_z wraps once a
// component reaches 2^17).
uint16_t vrot_z(uint16_t v, uint16_t angle);
void lrot_z(far_ptr v, uint16_t angle);
uint16_t lrot_z2(uint16_t v, uint16_t angle);
// 32-bit vector rotated with the 16-bit rotation, keeping about 15
// significant bits of the largest component.
uint16_t lrotate(uint16_t src, uint16_t mat, uint16_t dst);

// ---- Vector utilities ------------------------------------------------------------------
uint16_t lscale(uint16_t v, int16_t s);              // each component x s, low 32 bits
uint16_t lneg(uint16_t a, uint16_t b);               // a = -b
uint16_t l2v_sar(uint16_t a, uint16_t b, uint16_t n);  // svec a = lvec b >> n (mod 32)
uint16_t v2l_shl(uint16_t a, uint16_t b, uint16_t n);  // lvec a = svec b << n (mod 32)
void v2l_c(far_ptr a, uint16_t b);
void ladd_v_c(far_ptr a, uint16_t b);
uint32_t vdist(uint16_t a, uint16_t b);  // ldist3 rule on two svec
// Bit 0 when lo.x <= a.x <= hi.x, bit 1 for y, bit 2 for z.
uint16_t vec_outside_mask(uint16_t a, uint16_t lo, uint16_t hi);
uint16_t vscale(uint16_t v, int16_t s);  // each (s x component) >> 14
int16_t lbits(int32_t v);                // 0 for 0, else floor(log2) + 1 (32 if negative)
int16_t clamp(int16_t v, int16_t lo, int16_t hi);
int16_t in_range(int16_t v, int16_t lo, int16_t hi);
int16_t per4000(int32_t v);            // ldiv_sat(v, 4000)
int16_t ratio10(int16_t a, int16_t n);  // ldiv_sat(a x 1024, n)
uint16_t vratio10(uint16_t src, int16_t n, uint16_t dst);
// Each component scaled in place by the frame step: (v x step) >> 8
// limited to -32767..32767.
uint16_t vec_dt(uint16_t v);
// Each dst component = (src x 256) / step, the inverse of vec_dt.
uint16_t vec_map_timebase(uint16_t src, uint16_t dst);
void nop_4edb();
void nop_5b91();
