// What the picture and font resource loaders share (this folder only): the file
// opened for a loader, chunk searches by a host string, the running
// program's near allocators and the graphics driver's slots, which the
// loaders reach through the jump table of the data segment.
#pragma once

#include <cstdint>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/chunk.h"
#include "dos/error_exits.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"

namespace res {

// A chunk handle passed in, or a file opened here and closed at the end.
struct chunk_file {
  uint16_t h = 0;
  bool opened = false;
  explicit chunk_file(uint16_t file_or_handle) {
    if (chunk_is_open(file_or_handle)) {
      h = file_or_handle;
    } else {
      h = chunk_open(file_or_handle);
      opened = h != 0;
    }
  }
  ~chunk_file() {
    if (opened) chunk_close(h);
  }
  chunk_file(const chunk_file&) = delete;
  chunk_file& operator=(const chunk_file&) = delete;
};

// chunk_find (h, path, 0) with the path as a data-segment temporary.
inline int32_t find(uint16_t h, const char* path) {
  const uint16_t saved = dg_sp;
  const int32_t r = chunk_find(h, ds_lit(path), CHUNK_NEXT);
  dg_sp = saved;
  return r;
}

// The running program's near allocators.
inline uint16_t near_alloc(uint16_t n) {
  switch (prog_current_id()) {
    case PROG_INTRO: return rtl_malloc(n);
    case PROG_LM: return lib_realloc(n);
    default: return safe_malloc(n);
  }
}
inline uint16_t near_calloc(uint16_t count, uint16_t size) {
  return prog_current_id() == PROG_LM ? lm_lib_calloc(count, size) : rtl_calloc(count, size);
}

// Calls graphics driver slot n through the jump table.
template <class... A>
uint32_t drv_slot(int n, A... args) {
  return codeptr_call(ds_rd32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * n)), args...);
}

inline uint16_t rd16(uint16_t near_off) { return ds_rd16(near_off); }
inline void wr16(uint16_t near_off, uint16_t v) { ds_wr16(near_off, v); }

}  // namespace res
