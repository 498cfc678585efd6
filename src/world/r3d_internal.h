// Field access and arithmetic shared by the renderer's files in this
// folder (camera, placement, clipping, part drawing). Not for other folders.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "core/wrap.h"
#include "world/r3d_state.h"

namespace r3d {

// The shared 16-bit helpers, the same for the files that take this namespace in.
using ::s16;
using ::s32;

// Fields of a state block at linear address s.
inline int16_t rd16(uint32_t s, uint32_t f) { return s16(lin_rd16(s + f)); }
inline void wr16(uint32_t s, uint32_t f, int32_t v) { lin_wr16(s + f, static_cast<uint16_t>(v)); }
inline int32_t rd32(uint32_t s, uint32_t f) { return s32(lin_rd32(s + f)); }
inline void wr32(uint32_t s, uint32_t f, int64_t v) { lin_wr32(s + f, static_cast<uint32_t>(v)); }
// Entry i of an i16 array.
inline int16_t at16(uint32_t s, uint32_t arr, int i) { return rd16(s, arr + 2u * static_cast<uint32_t>(i)); }
inline void put16(uint32_t s, uint32_t arr, int i, int32_t v) { wr16(s, arr + 2u * static_cast<uint32_t>(i), v); }
// Entry i of a 32-bit value split into a low-word and a high-word array.
inline int32_t at32(uint32_t s, uint32_t lo, uint32_t hi, int i) {
  return s32(uint32_t{lin_rd16(s + lo + 2u * static_cast<uint32_t>(i))} |
             uint32_t{lin_rd16(s + hi + 2u * static_cast<uint32_t>(i))} << 16);
}
inline void put32(uint32_t s, uint32_t lo, uint32_t hi, int i, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  lin_wr16(s + lo + 2u * static_cast<uint32_t>(i), static_cast<uint16_t>(u));
  lin_wr16(s + hi + 2u * static_cast<uint32_t>(i), static_cast<uint16_t>(u >> 16));
}
// A vertex's state byte.
inline uint8_t vstate(uint32_t s, int e) { return lin_rd8(s + R3D_VSTATE + 2u * static_cast<uint32_t>(e)); }
inline void set_vstate(uint32_t s, int e, uint8_t v) { lin_wr16(s + R3D_VSTATE + 2u * static_cast<uint32_t>(e), v); }

// The near plane of the running program.
int16_t near_dist();
int16_t near_shift();

// a / b in 16 bits: the dividend halved (arithmetic shift) until the
// quotient fits; 0 for b = 0.
inline int16_t div16_halving(int32_t a, int16_t b) {
  if (b == 0) return 0;
  int64_t n = a;
  for (;;) {
    const int64_t q = n / b;
    if (q >= -32768 && q <= 32767) return static_cast<int16_t>(q);
    n >>= 1;
  }
}
// a / b in 32 bits; 0 for b = 0 or a quotient beyond 32 bits.
inline int32_t div32_or0(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (a == INT64_MIN && b == -1) return 0;
  const int64_t q = a / b;
  return q >= INT32_MIN && q <= INT32_MAX ? static_cast<int32_t>(q) : 0;
}
// v shifted left by n (right by -n, arithmetic), in 32 bits; |n| taken
// modulo 32 as the DOS shifts do.
inline int32_t shift32(int32_t v, int n) {
  if (n >= 0) return s32(static_cast<uint64_t>(static_cast<uint32_t>(v)) << (n & 31));
  return v >> ((-n) & 31);
}
// The scaling rule of r3d_proj32 on a single value: v x b / a when |b| < |a|.
int32_t proj32_one(int32_t v, int32_t a, int32_t b);

}  // namespace r3d
