// Altitude bands of the flight models: nine i32 band starts in the flight
// program's data segment (the first at KV_ALT_LIMITS, then L1..L8
// ascending), the interpolation of an fmd_rec value by band, and the cruise
// speed of a type at an altitude.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_ALT_LIMITS = 0x1442;  // 9 x i32: band starts 0..8
inline constexpr uint16_t KV_VEL_FACTOR = 0x3F22;  // i16: 70, world units per 1024 of velocity

// The number of limits L1..L8 at or below alt (0..8).
int16_t alt_band(int32_t alt);
// A value by band of the record at near offset fmd: rows of `stride` bytes
// from fmd + field, one per band start. For band b = min(alt_band, 7) it is
// lerp_map(x, 0, w, v[b], v[b + 1]) with x the low word of the altitude
// itself and w the difference of the low words of limits b + 1 and b.
int16_t fm_band_value(uint16_t fmd, uint16_t field, uint16_t stride, int32_t alt);
// The speed at full throttle where thrust equals forward drag:
// ldiv_sat(thrust << 10, forward drag at alt).
int16_t fm_cruise_speed(uint16_t fmd, int32_t alt);
