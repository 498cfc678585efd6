// A copy of the data segment taken before a loader runs, and the check that
// every byte changed since lies in one of the places the loader may write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common.h"
#include "core/mem.h"

struct DsGuard {
  std::vector<uint8_t> before;
  DsGuard() : before(mem_range(seg_lin(cur_dgroup, 0), 0x10000), mem_range(seg_lin(cur_dgroup, 0), 0x10000) + 0x10000) {}
  // Every changed byte lies in one of the given ranges (near offset, bytes):
  // the stretches between the ranges are compared whole.
  void check(std::vector<std::pair<uint32_t, uint32_t>> allowed, const char* what) const {
    const uint8_t* now = mem_range(seg_lin(cur_dgroup, 0), 0x10000);
    std::sort(allowed.begin(), allowed.end());
    uint32_t at = 0;  // the first byte no range before has allowed
    auto kept = [&](uint32_t from, uint32_t to) {
      return from >= to || std::memcmp(now + from, before.data() + from, to - from) == 0;
    };
    for (const auto& [from, n] : allowed) {
      fuzz_check(kept(at, std::min<uint32_t>(from, 0x10000)), what);
      at = std::max(at, from + n);
    }
    fuzz_check(kept(at, 0x10000), what);
  }
};

// The stack temporaries of the loaders, below the stack pointer.
inline std::pair<uint32_t, uint32_t> ds_stack_room() { return {static_cast<uint16_t>(dg_sp - 0x400), 0x400}; }
