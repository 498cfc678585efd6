// The mission shell's table layer for the fuzz targets, on top of the game
// folder of shell_files.h: near and far heaps that keep every block (so a
// read or a pointer can be checked against them), reads into far blocks
// that must land inside one, and the shell's assertions, which throw
// `refused`. Included by one source file of a target, after shell_files.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "campaign/calendar.h"
#include "campaign/shell_util.h"
#include "common.h"
#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/volume.h"
#include "shell_files.h"

namespace shelltables {

inline constexpr uint16_t DGROUP = 0x5000;
inline constexpr uint32_t NEAR_FROM = 0x8000, NEAR_TO = 0xF000;
inline constexpr uint32_t FAR_FROM = 0x60000, FAR_TO = 0x9F000;

struct refused {
  far_ptr module;
  uint16_t line;
};

inline std::map<uint32_t, uint32_t> blocks;  // linear start -> bytes
inline uint32_t near_next = NEAR_FROM, far_next = FAR_FROM;

// A block of n bytes at the next place of a region (near: offsets of the
// data segment, far: linear addresses); kept by its linear address.
inline uint32_t take(uint32_t& next, uint32_t to, uint32_t n, uint32_t base) {
  const uint32_t at = (next + 15) & ~15u;
  if (n == 0 || at + n > to) return 0;
  next = at + n;
  blocks[base + at] = n;
  std::memset(mem_range(base + at, n), 0xCC, n);
  return at;
}

inline void give(uint32_t at) { fuzz_check(blocks.erase(at) == 1, "a block given back was taken"); }

// Whether [p, p + n) lies in one block that is out.
inline bool in_block(uint32_t p, uint32_t n) {
  auto it = blocks.upper_bound(p);
  if (it == blocks.begin()) return false;
  --it;
  return p >= it->first && p + n <= it->first + it->second;
}

inline void reset_heaps() {
  blocks.clear();
  near_next = NEAR_FROM;
  far_next = FAR_FROM;
}

}  // namespace shelltables

void assert_fail(far_ptr module, uint16_t line, uint16_t) { throw shelltables::refused{module, line}; }
void assert_fail0(far_ptr module, uint16_t line) { throw shelltables::refused{module, line}; }
void host_tracef(const char*, ...) {}

uint16_t my_hread(far_ptr buf, uint32_t size, uint16_t count, uint16_t h) {
  shellfiles::open_file& f = shellfiles::want(h);
  const uint16_t n = shellfiles::items(f, size, count);
  const size_t bytes = size_t{n} * size;
  fuzz_check(bytes == 0 || shelltables::in_block(far_lin(buf), static_cast<uint32_t>(bytes)),
             "a read lands inside a block");
  const std::vector<uint8_t>& b = shellfiles::files[f.name];
  for (size_t i = 0; i < bytes; ++i) lin_wr8(far_lin(buf) + static_cast<uint32_t>(i), b[f.pos + i]);
  f.pos += bytes;
  return n;
}
int16_t my_fseek(uint16_t h, int32_t offset, uint16_t whence) {
  shellfiles::open_file& f = shellfiles::want(h);
  const int64_t base = whence == 0   ? 0
                       : whence == 1 ? static_cast<int64_t>(f.pos)
                                     : static_cast<int64_t>(shellfiles::files[f.name].size());
  if (base + offset < 0) return -1;
  f.pos = static_cast<size_t>(base + offset);
  return 0;
}
int32_t my_ftell(uint16_t h) { return static_cast<int32_t>(shellfiles::want(h).pos); }
// A target that writes files defines SHELLTABLES_OWN_FWRITE and its own.
#ifndef SHELLTABLES_OWN_FWRITE
uint16_t my_fwrite(uint16_t, uint16_t, uint16_t, uint16_t) {
  fuzz_check(false, "a table is only read");
  std::abort();
}
#endif

uint16_t xmalloc(uint16_t n) {
  using namespace shelltables;
  const uint32_t at = take(near_next, NEAR_TO, n, seg_lin(DGROUP, 0));
  if (at == 0) throw refused{LM_MOD_XMEM, 208};
  return static_cast<uint16_t>(at);
}
void xfree(uint16_t p) { shelltables::give(seg_lin(shelltables::DGROUP, p)); }
far_ptr xfarmalloc(uint32_t size) {
  using namespace shelltables;
  const uint32_t at = take(far_next, FAR_TO, size, 0);
  if (at == 0) throw refused{LM_MOD_XMEM, 0};  // the far heap's own stop: no room
  return make_far(static_cast<uint16_t>(at >> 4), 0);
}
void xfarfree(far_ptr p) { shelltables::give(far_lin(p)); }

// The calendar's day number without the calendar's tables.
uint16_t date_make(far_ptr split) {
  return static_cast<uint16_t>(far_rd8(split + DS_YEAR) * 372u + far_rd8(split) * 31u + far_rd8(split + DS_DAY));
}
