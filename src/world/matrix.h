// Rotation matrices of the 3D library, shared by the mission shell and the
// flight program: built from angles and back, multiplied with shortcuts by
// kind, and applied to 16- and 32-bit vectors as row vectors (v' = v M,
// every sum of products shifted right by 14).
//
// Near forms take data-segment offsets; direct forms (suffix _n, prefix
// r3d_, vtx_rotate_shift) take linear addresses. A rotation's destination
// must be another record than its source: each output component is written
// before the source is read again for the next (debug builds stop on it).
#pragma once

#include <cstdint>

// mat3, 19 bytes: i16 m[9] row-major (m[3r + c] at +2(3r + c)), 2.14
// fractions; rows are the object's right, forward and up axes in world
// coordinates; then the kind byte.
inline constexpr uint16_t MAT3_M = 0;
inline constexpr uint16_t MAT3_KIND = 18;
inline constexpr uint16_t MAT3_SIZE = 19;
static_assert(MAT3_M + 9 * 2 == MAT3_KIND && MAT3_KIND + 1 == MAT3_SIZE);
// Kinds: 0 identity; 1 heading only (only m0, m1, m3, m4 vary); 2 pitch 0
// with a roll; 3 pitch set or a full product. Rotations and products tell
// apart 0, 1 and 2-or-more.
inline constexpr uint8_t MAT_IDENTITY = 0;
inline constexpr uint8_t MAT_HEADING = 1;
inline constexpr uint8_t MAT_ROLL = 2;
inline constexpr uint8_t MAT_GENERAL = 3;

// The matrix of pitch, roll and heading, from sums of halved cosines.
uint16_t mat_from_angles(uint16_t angles, uint16_t mat);
void r3d_mat_from_angles(uint32_t angles, uint32_t mat);
// Pitch from the arcsine of m5; roll and heading from arctangents.
uint16_t mat_to_angles(uint16_t mat, uint16_t angles);
void r3d_mat_to_angles(uint32_t mat, uint32_t angles);
// c = a b (apply a, then b); c must be a third matrix.
uint16_t mat_mul(uint16_t a, uint16_t b, uint16_t c);
void r3d_mat_mul(uint32_t a, uint32_t b, uint32_t c);
// Transposes in place; the kind byte stays.
uint16_t mat_transpose(uint16_t mat);
void r3d_mat_transpose(uint32_t mat);

// svec dst = src M (kind 0 copies, kind 1 keeps z).
uint16_t vec_rotate(uint16_t src, uint16_t mat, uint16_t dst);
void vec_rotate_n(uint32_t src, uint32_t mat, uint32_t dst);
// lvec dst = src M with 64-bit products, each component cut to 32 bits.
uint16_t lvec_rotate(uint16_t src, uint16_t mat, uint16_t dst);
void lvec_rotate_n(uint32_t src, uint32_t mat, uint32_t dst);
// lvec out = (svec v M) x 2^n / 2^14 through a 64-bit intermediate;
// returns the carry of the last shift step, which the caller adds into the
// sum that follows.
uint16_t vtx_rotate_shift(uint32_t v, uint32_t mat, uint32_t out, uint16_t n);
