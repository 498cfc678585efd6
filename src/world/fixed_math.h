// Fixed-point scalar maths shared by the 3D library, the simulation, the
// computer pilots and the flight program's shell: angles are unsigned
// 16-bit values, 10000h per turn; fractions are signed 2.14 values, 4000h
// = 1.0.
//
// The trigonometric tables are the DOS programs' own: each program carries
// them in the code segment of its maths module, and these functions read
// them from the emulated memory so that every result is the program's bit
// for bit. Every other function is pure integer arithmetic.
//
// Where the DOS programs have two entry forms of one operation, the form
// under the DOS name takes near offsets of the running program's data
// segment (translated DOS code calls it) and the r3d_ form plain values
// (the renderer's own routines call it); both compute the same results.
#pragma once

#include <cstdint>

// Linear bases of the maths module's code segment (run-time segment x 16)
// and the offsets of its tables within it. Outside the mission shell the
// flight program's tables serve, except that sine and cosine read the
// intro's while the intro runs.
inline constexpr uint32_t KV_MATHS_BASE = 0x297A0;
inline constexpr uint32_t LM_MATHS_BASE = 0x3F500;
inline constexpr uint32_t INTRO_MATHS_BASE = 0x19390;
// Cosine quarter wave: 1025 fractions, entry i = cos(i/1024 of 90 degrees).
inline constexpr uint16_t KV_COS_TABLE = 0x5664;
inline constexpr uint16_t LM_COS_TABLE = 0x177A;
inline constexpr uint16_t INTRO_COS_TABLE = 0x0000;
// Arctangent correction: 512 signed bytes; ratio index m + entry m is the
// angle in 1/4096 turn.
inline constexpr uint16_t KV_ATAN_TABLE = 0x6028;
inline constexpr uint16_t LM_ATAN_TABLE = 0x1FBA;
// Arcsine: unsigned angles. The flight program's has 961 entries, one per
// 32 of the fraction below 3800h and one per 4 from 3800h to 4000h; the
// mission shell's 513, one per 32.
inline constexpr uint16_t KV_ASIN_TABLE = 0x63A6;
inline constexpr uint16_t LM_ASIN_TABLE = 0x1160;

// ---- Trigonometry (16-bit angles and fractions) ---------------------------

// Cosine, 4096 steps per turn: the angle, read as signed, shifted right by
// 4 and taken as a magnitude i (0..2048) gives table entry i below 1024,
// else minus entry 2048 - i.
int16_t cos16(uint16_t angle);
int16_t r3d_cos(uint16_t angle);
int16_t sin16(uint16_t angle);  // cos16(angle - 4000h)
// (v x cosine) >> 14 and (v x sine) >> 14, products in 32 bits.
int16_t mul_cos(int16_t v, uint16_t angle);
int16_t mul_sin(int16_t v, uint16_t angle);

// Arcsine (-4000h..4000h, the sign of v) and arccosine (4000h minus the
// arcsine, 0..8000h) of a fraction. Fractions beyond 4000h in magnitude
// read on past the table, as the DOS programs do.
uint16_t asin16(int16_t v);
uint16_t r3d_asin16(int16_t v);
uint16_t acos16(int16_t v);
uint16_t r3d_acos16(int16_t v);
// Stores +1 (v >= 0) or -1 through the near offset and returns the table
// angle of the magnitude of v.
uint16_t asin_lookup(int16_t v, uint16_t sign_off);
// The table angle of the magnitude of v (no sign).
uint16_t asin_magnitude(int16_t v);

// Angle of the vector (x, y): 0 along +x, 4000h along +y. As 32-bit values
// the two 16-bit forms differ only for x < 0, y = 0: -8000h from the DOS
// form, +8000h from the renderer's; the low 16 bits are the angle.
int32_t atan2_16(int16_t x, int16_t y);
int32_t r3d_atan2_16(int16_t x, int16_t y);
// The same for 32-bit components: the DOS form takes x low, x high, y low,
// y high. The ratio index may reach 512 when both magnitudes are 10000h or
// more: the byte after the arctangent table is then read as its entry.
uint16_t atan2_32(uint16_t x_lo, uint16_t x_hi, uint16_t y_lo, uint16_t y_hi);
uint16_t r3d_atan2_32(int32_t x, int32_t y);

// ---- Arithmetic ------------------------------------------------------------

// Floor of the square root, exact for every 32-bit value.
uint16_t isqrt32(uint32_t v);
uint16_t r3d_isqrt32(uint32_t v);

// Distance approximations between two lvec (near offsets): ldist3 is
// L + M x 11/32 + S/4 of the sorted axis magnitudes, ldist2 L + S x 3/8 of
// x and y only; each quotient floored, sums wrapping at 32 bits.
uint32_t ldist3(uint16_t a, uint16_t b);
uint32_t ldist2(uint16_t a, uint16_t b);
uint32_t ldist3v(uint32_t a, uint32_t b, uint32_t c);
uint32_t r3d_ldist3v(uint32_t a, uint32_t b, uint32_t c);
uint32_t ldist2v(uint32_t a, uint32_t b);
uint32_t r3d_ldist2v(uint32_t a, uint32_t b);
// |a - b| of two 32-bit coordinates as the distance routines take it.
uint32_t lmag_diff(int32_t a, int32_t b);
// The ldist2 rule on 16-bit magnitudes (of -8000h: 8000h), wrapping at 16.
uint16_t dist2_16(int16_t a, int16_t b);
// Logarithmic sort key: floor(log2 v) high, the next 8 bits of v low.
uint16_t log_key(uint32_t v);

int32_t mul32(int16_t a, int16_t b);  // a x b
int32_t lmul(int32_t a, int16_t b);   // a x b, low 32 bits
int32_t lsar(int32_t a, uint16_t n);  // arithmetic shift by n modulo 32
int16_t mul_shr8(int16_t a, int16_t b);
int16_t mul_shr10(int16_t a, int16_t b);

// a / b saturated to 16 bits: 32767 or -32768 (by the signs, b = 0 counting
// as positive) once |a| > 32767 |b|, so x/0 saturates; 0/0 gives 0
// ("ldiv_sat 0/0"). The _rem form stores the remainder through the near
// offset when it is not 0 (0 on saturation, untouched for 0/0).
int16_t ldiv_sat(int32_t a, int16_t b);
int16_t ldiv_sat_rem(int32_t a, int16_t b, uint16_t rem_off);

// v reduced to at most 15 significant bits with its sign; the number of
// right shifts is stored through the near offset when it is not 0.
int16_t lnorm(int32_t v, uint16_t count_off);
int16_t lbitlen(uint32_t v);   // floor(log2 v), -1 for 0
int16_t bitlen16(uint16_t v);  // floor(log2 v), -1 (FFFFh) for 0

// Sums of n signed bytes / words at a near offset. A count below 1 sums
// nothing (the DOS loops tested after the step and would run 65536 times).
int16_t sum_i8(uint16_t off, int16_t n);
int32_t sum_i16(uint16_t off, int16_t n);
// Rescales n words in place so that they sum to the target and returns the
// offset. A count below 1 does nothing; a remainder below 0 (only with
// negative values or target) is left unspent rather than walked through
// the whole 16-bit range.
uint16_t normalize_to_sum(uint16_t off, int16_t n, int16_t target);

// y0 + (x - x0)(y1 - y0)/(x1 - x0), the product halved until the quotient
// fits 16 bits; y0 when x0 = x1; extrapolates outside x0..x1.
int16_t lerp_map(int16_t x, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
int16_t in_open_range(int16_t v, int16_t n);      // -n < v < n
int16_t kv_clamp_sym_277a(int16_t v, int16_t n);  // v limited to -n..n
int16_t imin(int16_t a, int16_t b);
int16_t imax(int16_t a, int16_t b);
