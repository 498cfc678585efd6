// Exact 16- and 32-bit arithmetic of the DOS programs.
//
// Unsigned arithmetic first, casts last: no signed overflow, so that Debug
// and Release builds compute the same bytes. Divisions that would have
// raised the processor's divide trap yield 0 through div_unreachable.
#pragma once

#include <cstdint>

int div_unreachable(const char* name);

inline constexpr uint16_t u16(uint32_t v) { return static_cast<uint16_t>(v); }
inline constexpr int16_t s16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
inline constexpr uint8_t u8(uint32_t v) { return static_cast<uint8_t>(v); }
inline constexpr int8_t s8(uint32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }
inline constexpr int32_t s32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Wrapping 16-bit operations on signed values.
inline constexpr int16_t add16(int32_t a, int32_t b) { return s16(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline constexpr int16_t sub16(int32_t a, int32_t b) { return s16(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline constexpr int16_t mul16(int32_t a, int32_t b) { return s16(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline constexpr int16_t neg16(int32_t a) { return s16(0u - static_cast<uint32_t>(a)); }
// Wrapping 32-bit operations.
inline constexpr int32_t add32(int32_t a, int32_t b) { return s32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline constexpr int32_t sub32(int32_t a, int32_t b) { return s32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline constexpr int32_t mul32(int32_t a, int32_t b) { return s32(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// 16 x 16 -> 32 signed product (IMUL).
inline constexpr int32_t imul16x16(int16_t a, int16_t b) { return int32_t{a} * int32_t{b}; }

// Arithmetic right shift (SAR) and left shift with 16/32-bit wrap.
inline constexpr int16_t sar16(int16_t v, unsigned n) { return s16(static_cast<uint32_t>(int32_t{v} >> (n > 15 ? 15 : n))); }
inline constexpr int32_t sar32(int32_t v, unsigned n) { return v >> (n > 31 ? 31 : n); }
inline constexpr int16_t shl16(int32_t v, unsigned n) { return n > 15 ? 0 : s16(static_cast<uint32_t>(v) << n); }
inline constexpr int32_t shl32(int32_t v, unsigned n) { return n > 31 ? 0 : s32(static_cast<uint64_t>(static_cast<uint32_t>(v)) << n); }

// Saturation to the signed 16-bit range.
inline constexpr int16_t sat16(int64_t v) {
  return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// Guarded divisions. The quotient is truncated towards zero as the
// processor does; a quotient that does not fit the destination wraps.
inline int16_t idiv16(int16_t a, int16_t b) {
  if (b == 0) return static_cast<int16_t>(div_unreachable("IDIV by zero"));
  return s16(static_cast<uint32_t>(int32_t{a} / b));
}
inline int16_t imod16(int16_t a, int16_t b) {
  if (b == 0) return static_cast<int16_t>(div_unreachable("IDIV by zero"));
  return s16(static_cast<uint32_t>(int32_t{a} % b));
}
inline uint16_t div16u(uint16_t a, uint16_t b) {
  if (b == 0) return static_cast<uint16_t>(div_unreachable("DIV by zero"));
  return static_cast<uint16_t>(a / b);
}
inline int32_t idiv32(int32_t a, int32_t b) {
  if (b == 0) return div_unreachable("IDIV32 by zero");
  return s32(static_cast<uint64_t>(int64_t{a} / b));
}
inline int32_t ldiv32(int32_t a, int32_t b) {
  if (b == 0) return div_unreachable("LDIV by zero");
  return s32(static_cast<uint64_t>(int64_t{a} / b));
}
inline int32_t lmod32(int32_t a, int32_t b) {
  if (b == 0) return div_unreachable("LDIV by zero");
  return s32(static_cast<uint64_t>(int64_t{a} % b));
}
