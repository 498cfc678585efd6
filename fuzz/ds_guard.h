// A copy of the data segment taken before a loader runs, and the check that
// every byte changed since lies in one of the places the loader may write.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common.h"
#include "core/mem.h"

struct DsGuard {
  std::vector<uint8_t> before;
  DsGuard() : before(mem_range(seg_lin(cur_dgroup, 0), 0x10000), mem_range(seg_lin(cur_dgroup, 0), 0x10000) + 0x10000) {}
  // Every changed byte lies in one of the given ranges (near offset, bytes).
  // A block of 256 bytes that lies whole in one range is passed unread.
  void check(const std::vector<std::pair<uint32_t, uint32_t>>& allowed, const char* what) const {
    constexpr uint32_t BLOCK = 256;
    const uint8_t* now = mem_range(seg_lin(cur_dgroup, 0), 0x10000);
    auto inside = [&](uint32_t from, uint32_t to) {
      for (const auto& [at, n] : allowed)
        if (from >= at && to <= at + n) return true;
      return false;
    };
    for (uint32_t block = 0; block < 0x10000; block += BLOCK) {
      if (inside(block, block + BLOCK)) continue;
      fuzz_each_change(now + block, before.data() + block, BLOCK,
                       [&](uint32_t i) { fuzz_check(inside(block + i, block + i + 1), what); });
    }
  }
};

// The stack temporaries of the loaders, below the stack pointer.
inline std::pair<uint32_t, uint32_t> ds_stack_room() { return {static_cast<uint16_t>(dg_sp - 0x400), 0x400}; }
