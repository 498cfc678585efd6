// The mission shell's assertions on its record lookups, and those whose
// module text the image does not give us: they stop naming the routine and
// the line, and say so.
#pragma once

#include <cstdint>

#include "campaign/record_table.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/error_exits.h"

[[noreturn]] inline void lm_stop_unported(const char* routine, uint16_t line) {
  host_fatal("%s: assertion at line %u (the module name is not ported)", routine, line);
}

// The record of id in a loaded table, or the routine's assertion at line
// when the table has none.
inline far_ptr table_rec_or_stop(uint16_t handle, int16_t id, const char* routine, uint16_t line) {
  const far_ptr r = table_rec(handle, id);
  if (r == 0) lm_stop_unported(routine, line);
  return r;
}

// The record of id in a loaded table, or the module's assertion at line
// when the table has none.
inline far_ptr table_rec_or_assert(uint16_t handle, int16_t id, far_ptr module, uint16_t line) {
  const far_ptr r = table_rec(handle, id);
  if (r == 0) assert_fail0(module, line);
  return r;
}
