// Little-endian bytes of synthetic files: appending, writing in place and
// reading back 16- and 32-bit words in a byte buffer (std::vector<uint8_t>
// or std::string), and reading words at a byte pointer; near offsets.
//
// Values are taken as uint32_t so that signed fields and wider counts pass
// without a cast at every call; a 16-bit writer keeps the low 16 bits.
// Header-only and free of the test framework: the benchmarks and the fuzz
// targets use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

// A buffer of single bytes that grows at its end.
template <class B>
concept ByteBuffer = sizeof(typename B::value_type) == 1 && requires(B& b) {
  b.push_back(typename B::value_type{});
  b.resize(size_t{});
  b.size();
};

template <ByteBuffer B>
void push16(B& b, uint32_t v) {
  using T = typename B::value_type;
  b.push_back(static_cast<T>(v & 0xFF));
  b.push_back(static_cast<T>(v >> 8 & 0xFF));
}
template <ByteBuffer B>
void push32(B& b, uint32_t v) {
  push16(b, v & 0xFFFF);
  push16(b, v >> 16);
}

// In place; a write past the end throws.
template <ByteBuffer B>
void put16(B& b, size_t pos, uint32_t v) {
  if (pos > b.size() || b.size() - pos < 2) throw std::out_of_range("put16 past the end");
  using T = typename B::value_type;
  b[pos] = static_cast<T>(v & 0xFF);
  b[pos + 1] = static_cast<T>(v >> 8 & 0xFF);
}
template <ByteBuffer B>
void put32(B& b, size_t pos, uint32_t v) {
  put16(b, pos, v & 0xFFFF);
  put16(b, pos + 2, v >> 16);
}

// In place; the buffer first grows with zero bytes to take a write past
// its end.
template <ByteBuffer B>
void put16_grow(B& b, size_t pos, uint32_t v) {
  if (b.size() < pos + 2) b.resize(pos + 2);
  put16(b, pos, v);
}
template <ByteBuffer B>
void put32_grow(B& b, size_t pos, uint32_t v) {
  if (b.size() < pos + 4) b.resize(pos + 4);
  put32(b, pos, v);
}

// The near offset `off` bytes past `base`: a 16-bit address wraps.
inline constexpr uint16_t near_at(uint16_t base, size_t off) { return static_cast<uint16_t>(base + off); }

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | uint32_t{get16(p + 2)} << 16; }

// A read past the end throws.
template <ByteBuffer B>
uint16_t get16(const B& b, size_t pos) {
  if (pos > b.size() || b.size() - pos < 2) throw std::out_of_range("get16 past the end");
  return static_cast<uint16_t>(static_cast<uint8_t>(b[pos]) | static_cast<uint8_t>(b[pos + 1]) << 8);
}
template <ByteBuffer B>
uint32_t get32(const B& b, size_t pos) {
  return get16(b, pos) | uint32_t{get16(b, pos + 2)} << 16;
}

}  // namespace kit
