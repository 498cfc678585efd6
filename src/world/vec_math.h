// Vector records and their arithmetic, shared by the mission shell's and the
// flight program's 3D code: 16-bit vectors (offsets, vertices, directions),
// 32-bit world positions, angle triples; component-wise arithmetic, moves
// along a heading, forward directions, and the projection's scaling step.
//
// The records are the DOS programs' own, little-endian and unaligned, in
// the emulated memory. Near forms take 16-bit offsets in the running
// program's data segment; direct forms (suffix _n, prefix r3d_) take linear
// addresses. Unless noted a routine returns its destination's offset.
#pragma once

#include <cstdint>

#include "core/mem.h"

// svec, 6 bytes: i16 components.
inline constexpr uint16_t SVEC_X = 0;
inline constexpr uint16_t SVEC_Y = 2;
inline constexpr uint16_t SVEC_Z = 4;
inline constexpr uint16_t SVEC_SIZE = 6;
static_assert(SVEC_Z + 2 == SVEC_SIZE);
// lvec, 12 bytes: i32 world units, z the altitude (upward).
inline constexpr uint16_t LVEC_X = 0;
inline constexpr uint16_t LVEC_Y = 4;
inline constexpr uint16_t LVEC_Z = 8;
inline constexpr uint16_t LVEC_SIZE = 12;
static_assert(LVEC_Z + 4 == LVEC_SIZE);
// angles3, 6 bytes: u16 binary angles (10000h per turn).
inline constexpr uint16_t ANG_PITCH = 0;
inline constexpr uint16_t ANG_ROLL = 2;
inline constexpr uint16_t ANG_HEADING = 4;
inline constexpr uint16_t ANGLES3_SIZE = 6;
static_assert(ANG_HEADING + 2 == ANGLES3_SIZE);

// The scratch lvec that lmid writes (data-segment offsets).
inline constexpr uint16_t KV_LMID_SCRATCH = 0x25F5;
inline constexpr uint16_t LM_LMID_SCRATCH = 0x3889;

// Linear address of a near offset in the running program's data segment.
inline uint32_t near_lin(uint16_t off) { return seg_lin(cur_dgroup, off); }

// ---- 16-bit vectors (near; results wrap at 16 bits) ------------------------
uint16_t vneg(uint16_t v);
uint16_t vadd(uint16_t a, uint16_t b);  // a += b
uint16_t vsub(uint16_t a, uint16_t b);  // a -= b
uint16_t vadd_far(uint16_t a, far_ptr b);
uint16_t vshl(uint16_t v, uint16_t n);  // by n modulo 32
uint16_t vsar(uint16_t v, uint16_t n);  // arithmetic, by n modulo 32
// x1 x2 + y1 y2 + z1 z2 in 32 bits, no shift.
int32_t vdot(uint16_t a, uint16_t b);
int32_t vdot_n(uint32_t a, uint32_t b);
// isqrt32 of the 32-bit sum of squares.
uint16_t vlen(uint16_t v);

// ---- 32-bit vectors (near unless far; results wrap at 32 bits) -------------
uint16_t ladd(uint16_t a, uint16_t b);
uint16_t lsub(uint16_t a, uint16_t b);
void ladd_far(far_ptr a, uint16_t b);
uint16_t lsub_far(uint16_t a, far_ptr b);
uint16_t ladd3(uint16_t a, uint16_t b, uint16_t c);  // c = a + b
uint16_t lsub3(uint16_t a, uint16_t b, uint16_t c);  // c = a - b
// lvec a +=/-= svec b sign-extended; c = a + b.
uint16_t ladd_v(uint16_t a, uint16_t b);
void lsub_v(uint16_t a, uint16_t b);
uint16_t ladd3_v(uint16_t a, uint16_t b, uint16_t c);
void ladd_scalar16(uint16_t a, int16_t s, uint16_t c);  // c = a + s on each
void ldiff16(uint16_t a, uint16_t b, uint16_t c);       // svec c = low 16 bits of a - b
void lmin(uint16_t a, uint16_t b);                      // a = min(a, b) per component
void lmax(uint16_t a, uint16_t b);
uint16_t lvshl(uint16_t v, uint16_t n);  // low byte of n; 32 or more clears
uint16_t lvsar(uint16_t v, uint16_t n);  // low byte of n; 32 or more acts as 31
uint16_t l2v(uint16_t a, uint16_t b);    // svec a = low 16 bits of lvec b
uint16_t v2l(uint16_t a, uint16_t b);    // lvec a = svec b sign-extended
// (a + b) >> 1 per component into the program's scratch lvec, whose offset
// it returns; the next call overwrites it.
uint16_t lmid(uint16_t a, uint16_t b);
// 1 when |a - b| <= r (unsigned) on every axis.
int16_t lbox(uint16_t a, uint16_t b, uint32_t r);
int16_t linbox(uint16_t a, uint32_t r);
// 0 as soon as |dx| or |dy| exceeds r; else 1 when ldist3 <= r.
int16_t lnear(uint16_t a, uint16_t b, uint32_t r);

// ---- Directions (near) -------------------------------------------------------
// Forward unit vector (length 4000h) of an angles3, roll ignored.
uint16_t dir_from_angles(uint16_t dst, uint16_t angles);
uint16_t dir_from_heading(uint16_t dst, uint16_t heading);
// x -= d sin h >> 14, y += d cos h >> 14, each offset cut to 16 bits first.
uint16_t lmove(uint16_t a, int16_t d, uint16_t heading);

// ---- Projection scaling --------------------------------------------------------
// Scales the i32 x and y at the two linear addresses by b / a when
// |b| < |a| (a ratio of 1 only applies the sign; above 1 nothing).
void r3d_proj32(uint32_t x, uint32_t y, int32_t a, int32_t b);
// The same on near offsets of x and y.
void proj32(uint16_t x, uint16_t y, int32_t a, int32_t b);
