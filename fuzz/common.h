// What every fuzz target shares. host_fatal ends the run (any call is a
// finding: the code under test must report bad input by its own results).
// With VRNH_FUZZ_SEEDS=DIR in the environment a target writes a few valid
// inputs into DIR as its starting corpus and ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/mem.h"

// For a target whose code under test stops on bad data through host_fatal
// (a report naming the file): while set, host_fatal throws this instead of
// ending the run, and the target checks the message.
struct fuzz_fatal {
  std::string message;
};
extern bool fuzz_fatal_throws;

// A broken invariant of the code under test: reported, then the run ends.
void fuzz_check(bool ok, const char* what);

// Defined by each target: writes its seed inputs with fuzz_write_seed.
void fuzz_write_seeds(const std::string& dir);

// Writes one seed input: the target's selector bytes, then the file bytes.
void fuzz_write_seed(const std::string& dir, const std::string& name, std::string_view selector,
                     std::string_view bytes);

// Calls changed(i) for every i < n where now[i] != before[i]. Blocks of
// 1 KiB are compared whole first: the sanitizer build compiles the targets
// without optimisation, where a byte-by-byte pass over a data segment or a
// megabyte of memory costs more than most routines under test.
template <class Changed>
void fuzz_each_change(const uint8_t* now, const uint8_t* before, uint32_t n, Changed changed) {
  constexpr uint32_t BLOCK = 1024;
  for (uint32_t at = 0; at < n; at += BLOCK) {
    const uint32_t end = std::min(n, at + BLOCK);
    if (std::memcmp(now + at, before + at, end - at) == 0) continue;
    for (uint32_t i = at; i < end; ++i)
      if (now[i] != before[i]) changed(i);
  }
}

// Copies n bytes into the data segment at offset `at`, the offsets wrapping
// at 64 KiB as ds_wr8's do, a stretch at a time (the file stand-ins' reads).
inline void fuzz_ds_write(uint16_t at, const void* src, uint32_t n) {
  const auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {
    const uint32_t part = std::min<uint32_t>(n, 0x10000u - at);
    std::memcpy(mem_range(seg_lin(cur_dgroup, at), part), p, part);
    p += part;
    n -= part;
    at = static_cast<uint16_t>(at + part);
  }
}

template <class Bytes>
std::string_view fuzz_view(const Bytes& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Reads the fuzzer's bytes in order, little-endian; past the end every
// read gives 0.
struct FuzzReader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint16_t word() {
    const uint8_t lo = byte();
    return static_cast<uint16_t>(lo | byte() << 8);
  }
  uint32_t dword() {
    const uint16_t lo = word();
    return lo | uint32_t{word()} << 16;
  }
};
