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
  void check(const std::vector<std::pair<uint32_t, uint32_t>>& allowed, const char* what) const {
    fuzz_each_change(mem_range(seg_lin(cur_dgroup, 0), 0x10000), before.data(), 0x10000, [&](uint32_t i) {
      bool ok = false;
      for (const auto& [at, n] : allowed) ok = ok || (i >= at && i < at + n);
      fuzz_check(ok, what);
    });
  }
};

// The stack temporaries of the loaders, below the stack pointer.
inline std::pair<uint32_t, uint32_t> ds_stack_room() { return {static_cast<uint16_t>(dg_sp - 0x400), 0x400}; }
