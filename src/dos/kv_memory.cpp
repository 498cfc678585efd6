// The flight program's memory helpers: near and far blocks with the
// allocation-log guard, and the mission arena.
#include "dos/kv_memory.h"

#include "core/host/host.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/lib_calls.h"
#include "dos/near_heap.h"

namespace {

constexpr const char* LOG_NOT_MODELLED = "mem.c: the allocation log is not modelled";

// The DOS module wrote every allocation to a log file while this switch
// was set; nothing sets it in the released program.
void log_guard() {
  if (ds_rd16(KV_MEM_LOG_SWITCH) != 0) host_fatal("%s", LOG_NOT_MODELLED);
}

uint16_t even(uint16_t n) { return static_cast<uint16_t>((n + 1u) & 0xFFFEu); }

void zero_near(uint16_t p, uint16_t n) {
  for (uint32_t i = 0; i < n; ++i) ds_wr8(static_cast<uint16_t>(p + i), 0);
}

uint16_t zeroed_block(uint16_t n) {
  if (n == 0) n = 1;
  const uint16_t p = safe_malloc(n);
  if (p != 0) zero_near(p, n);
  return p;
}

}  // namespace

uint16_t mem_new(uint16_t n, uint16_t, far_ptr, uint16_t) {
  log_guard();
  return zeroed_block(n);
}

void mem_delete(uint16_t p, uint16_t, far_ptr module, uint16_t) {
  log_guard();
  if (p == 0) assert_fail(module, MEM_DELETE_NULL_LINE, 0);
  lib_free(p);
}

far_ptr mem_far_new(uint32_t n, uint16_t flags) {
  log_guard();
  const far_ptr p = dos_alloc(n, flags, 0);
  if (p != 0 && n != DOS_ALLOC_QUERY) huge_memset_fp(p, 0, n);
  return p;
}

void mem_far_delete(far_ptr p) {
  log_guard();
  if (p != 0) dos_free(p);
}

void arena_init(uint16_t n) {
  const uint16_t size = even(n);
  const uint16_t base = rtl_malloc(size);
  // The DOS routine kept a refused arena with its base at DS:0000, where
  // the mission's blocks then overwrote the library's variables: the
  // flight program stops instead.
  if (base == 0 && size != 0)
    host_fatal("arena_init: no room on the near heap for the mission arena of %u bytes", static_cast<unsigned>(size));
  ds_wr16(KV_ARENA_BASE, base);
  ds_wr16(KV_ARENA_SIZE, size);
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(KV_ARENA_TOP, size);
}

void arena_done() {
  const uint16_t base = ds_rd16(KV_ARENA_BASE);
  if (base != 0) rtl_free(base);
  ds_wr16(KV_ARENA_BASE, 0);
  ds_wr16(KV_ARENA_SIZE, 0);
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(KV_ARENA_TOP, 0xFFFF);
}

uint16_t arena_alloc(uint16_t n) {
  const uint16_t bottom = ds_rd16(KV_ARENA_BOTTOM);
  const auto p = static_cast<uint16_t>(ds_rd16(KV_ARENA_BASE) + bottom);
  const uint16_t size = even(n);
  zero_near(p, size);
  ds_wr16(KV_ARENA_BOTTOM, static_cast<uint16_t>(bottom + size));
  return p;
}

void arena_release(uint16_t p) { ds_wr16(KV_ARENA_BOTTOM, static_cast<uint16_t>(p - ds_rd16(KV_ARENA_BASE))); }

uint16_t mem_calloc(uint16_t n) { return zeroed_block(n); }

void mem_free_raw(uint16_t p) { lib_free(p); }

void mem_log_reset() { host_fatal("%s", LOG_NOT_MODELLED); }

uint16_t arena_alloc_top(uint16_t n) {
  const auto top = static_cast<uint16_t>(ds_rd16(KV_ARENA_TOP) - even(n));
  ds_wr16(KV_ARENA_TOP, top);
  const auto p = static_cast<uint16_t>(ds_rd16(KV_ARENA_BASE) + top);
  zero_near(p, even(n));
  return p;
}

void arena_release_top(uint16_t p) { ds_wr16(KV_ARENA_TOP, static_cast<uint16_t>(p - ds_rd16(KV_ARENA_BASE))); }

void kv_arena_reset_24d3() { ds_wr16(KV_ARENA_BOTTOM, 0); }

void arena_reset_top() { ds_wr16(KV_ARENA_TOP, ds_rd16(KV_ARENA_SIZE)); }
