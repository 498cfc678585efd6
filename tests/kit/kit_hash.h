// Fingerprints for end-to-end runs: the whole emulated memory, and the
// calls a recorder kept (kind, arguments and any record bytes), as 64-bit
// FNV-1a hashes, so that two runs from one start can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/mem.h"

namespace kit {

inline constexpr uint64_t HASH_START = 0xCBF29CE484222325ull;

inline uint64_t hash_bytes(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// The eight bytes of v, lowest first.
inline uint64_t hash_word(uint64_t h, int64_t v) {
  for (int k = 0; k < 8; ++k) h = (h ^ static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k))) * 0x100000001B3ull;
  return h;
}

inline uint64_t mem_hash() { return hash_bytes(HASH_START, mem, MEM_SIZE); }

// The recorded calls in order: each call's kind, its arguments and, for
// calls that keep one, its record bytes.
template <class Call>
uint64_t calls_hash(uint64_t h, const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    h = hash_word(h, static_cast<int64_t>(c.kind));
    for (int64_t a : c.args) h = hash_word(h, a);
    if constexpr (requires { c.record; }) h = hash_bytes(h, c.record.data(), c.record.size());
  }
  return h;
}

}  // namespace kit
