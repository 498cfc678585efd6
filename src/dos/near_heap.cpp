// The near heap of the DOS programs' C library: first fit from the rover,
// blocks split from their upper end so that the free block keeps its ring
// links, and allocation at the top by moving the break.
#include "dos/near_heap.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "core/lib_cells.h"
#include "core/mem.h"
#include "dos/rtl_string.h"

namespace {

// The most blocks a 64 KiB segment can hold: a ring walk that has not come
// back after this many steps is running round a corrupt ring.
constexpr uint32_t RING_STEP_LIMIT = 0x10000 / HEAP_MIN_BLOCK;

uint16_t u16v(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t rd(uint32_t off) { return ds_rd16(u16v(off)); }
void wr(uint32_t off, uint32_t v) { ds_wr16(u16v(off), u16v(v)); }

uint16_t size_of(uint16_t b) { return static_cast<uint16_t>(rd(b) & ~HEAP_USED); }
bool in_use(uint16_t b) { return (rd(b) & HEAP_USED) != 0; }
uint16_t prev_of(uint16_t b) { return rd(b + HEAP_OFF_PREV); }
uint16_t next_free(uint16_t b) { return rd(b + HEAP_OFF_NEXT_FREE); }
uint16_t prev_free(uint16_t b) { return rd(b + HEAP_OFF_PREV_FREE); }

uint16_t first() { return rd(layout_var(G_UUfirst)); }
uint16_t last() { return rd(layout_var(G_UUlast)); }
uint16_t rover() { return rd(layout_var(G_UUrover)); }
void set_first(uint16_t v) { wr(layout_var(G_UUfirst), v); }
void set_last(uint16_t v) { wr(layout_var(G_UUlast), v); }
void set_rover(uint16_t v) { wr(layout_var(G_UUrover), v); }
uint16_t brk_now() { return rd(HEAP_BRK_OFF); }

void set_enomem() { wr(DS_ERRNO, HEAP_ENOMEM); }

// The top of the software stack; 0 stands for a full 64 KiB segment.
int32_t stack_top() { return dg_sp == 0 ? 0x10000 : dg_sp; }

// Room test of every break move: the new break and the gap above it stay
// inside the segment and below the software stack.
bool room_for(int64_t b) {
  return b >= 0 && b <= 0xFFFF && b + HEAP_STACK_GAP <= 0xFFFF && b + HEAP_STACK_GAP < stack_top();
}

bool move_break(int64_t b) {
  if (!room_for(b)) {
    set_enomem();
    return false;
  }
  wr(HEAP_BRK_OFF, static_cast<uint32_t>(b));
  return true;
}

// The test that setting or lowering the break makes.
bool below_stack(uint16_t b) { return int32_t{b} < stack_top() - HEAP_STACK_GAP; }

uint32_t block_size_for(uint32_t n) {
  const uint32_t s = (n + 5) & ~1u;
  return s < HEAP_MIN_BLOCK ? HEAP_MIN_BLOCK : s;
}

void make_empty() {
  set_first(0);
  set_last(0);
  set_rover(0);
}

// A member of the free ring must be a free block inside the heap.
bool plausible_free(uint16_t b, uint16_t heap_first, uint16_t heap_brk) {
  const uint16_t v = rd(b);
  return (b & 1) == 0 && b >= heap_first && b < heap_brk && (v & HEAP_USED) == 0 && v >= HEAP_MIN_BLOCK &&
         uint32_t{b} + v <= heap_brk;
}

[[noreturn]] void heap_corrupt(uint16_t b) { host_fatal("near heap corrupt at DS:%04X", b); }

// Joins b into the free ring right after the rover (or makes it the ring).
void ring_insert(uint16_t b) {
  const uint16_t r = rover();
  if (r == 0) {
    set_rover(b);
    wr(b + HEAP_OFF_PREV_FREE, b);
    wr(b + HEAP_OFF_NEXT_FREE, b);
    return;
  }
  const uint16_t n = next_free(r);
  wr(r + HEAP_OFF_NEXT_FREE, b);
  wr(n + HEAP_OFF_PREV_FREE, b);
  wr(b + HEAP_OFF_PREV_FREE, r);
  wr(b + HEAP_OFF_NEXT_FREE, n);
}

// First fit along the ring from the rover; 0 when no block is large enough.
uint16_t take_from_ring(uint32_t s) {
  const uint16_t r = rover();
  if (r == 0) return 0;
  const uint16_t heap_first = first(), heap_brk = brk_now();
  uint16_t b = r;
  for (uint32_t steps = 0;; ++steps) {
    if (steps >= RING_STEP_LIMIT || !plausible_free(b, heap_first, heap_brk)) heap_corrupt(b);
    const uint16_t size = rd(b);
    if (size >= s) {
      if (size < s + HEAP_MIN_BLOCK) {
        free_unlink(b);
        wr(b, size | HEAP_USED);
        return b;
      }
      // Split: the new block is cut from the upper end.
      wr(b, size - s);
      const auto nb = u16v(b + size - s);
      wr(nb, s | HEAP_USED);
      wr(nb + HEAP_OFF_PREV, b);
      wr(nb + s + HEAP_OFF_PREV, nb);
      return nb;
    }
    b = next_free(b);
    if (b == r) return 0;
  }
}

}  // namespace

uint16_t rtl_malloc(uint16_t n) {
  if (n == 0 || n > HEAP_MAX_REQUEST) return 0;
  const uint32_t s = block_size_for(n);
  if (first() == 0) {
    uint16_t b = brk_now();
    if (b & 1) {
      if (!move_break(b + 1)) return 0;
      ++b;
    }
    if (!move_break(int64_t{b} + s)) return 0;
    wr(b, s | HEAP_USED);
    set_first(b);
    set_last(b);
    return u16v(b + HEAP_HDR);
  }
  if (const uint16_t b = take_from_ring(s)) return u16v(b + HEAP_HDR);
  const uint16_t b = brk_now();
  if (!move_break(int64_t{b} + s)) return 0;
  wr(b, s | HEAP_USED);
  wr(b + HEAP_OFF_PREV, last());
  set_last(b);
  return u16v(b + HEAP_HDR);
}

uint16_t rtl_calloc(uint16_t count, uint16_t size) {
  const uint32_t full = uint32_t{count} * size;
  if (full == 0 || full > HEAP_MAX_REQUEST) return 0;
  const uint16_t p = rtl_malloc(u16v(full));
  if (p) rtl_setmem_ds(p, u16v(full), 0);
  return p;
}

void free_unlink(uint16_t b) {
  const uint16_t n = next_free(b);
  if (n == b) {
    set_rover(0);
    return;
  }
  const uint16_t p = prev_free(b);
  set_rover(n);
  wr(p + HEAP_OFF_NEXT_FREE, n);
  wr(n + HEAP_OFF_PREV_FREE, p);
}

void free_inner(uint16_t b) {
  const uint16_t size = size_of(b);
  wr(b, size);
  if (b == first() || in_use(prev_of(b))) {
    ring_insert(b);
  } else {
    const uint16_t p = prev_of(b);
    wr(p, rd(p) + size);
    wr(b + size + HEAP_OFF_PREV, p);
    b = p;
  }
  const auto next = u16v(b + rd(b));
  if (!in_use(next)) {
    free_unlink(next);
    const uint16_t next_size = rd(next);
    wr(b, rd(b) + next_size);
    wr(next + next_size + HEAP_OFF_PREV, b);
  }
}

// Freeing the last block lowers the break. When the break cannot be lowered
// (the software stack has come down to it) the heap is left exactly as it
// was and errno is 8: the block stays allocated rather than leaving memory
// between the last block and the break that later merges would misjudge.
void rtl_free(uint16_t p) {
  if (p < HEAP_HDR) return;
  const auto b = u16v(p - HEAP_HDR);
  if (b != last()) return free_inner(b);
  const uint16_t heap_first = first();
  uint16_t new_brk = b;
  if (b != heap_first && !in_use(prev_of(b))) new_brk = prev_of(b);
  if (!below_stack(new_brk)) {
    set_enomem();
    return;
  }
  if (b == heap_first || new_brk == heap_first) {
    make_empty();
  } else if (new_brk == b) {
    set_last(prev_of(b));
  } else {
    free_unlink(new_brk);
    set_last(prev_of(new_brk));
  }
  wr(HEAP_BRK_OFF, new_brk);
}

uint16_t rtl_realloc(uint16_t p, uint16_t n) {
  if (n == 0) {
    rtl_free(p);
    return 0;
  }
  if (p == 0) return rtl_malloc(n);
  const uint32_t s = block_size_for(n);
  const auto b = u16v(p - HEAP_HDR);
  const uint16_t size = size_of(b);
  if (size == s) return p;
  if (size < s) {
    if (n > HEAP_MAX_REQUEST) return 0;
    const uint16_t np = rtl_malloc(n);
    if (np == 0) return 0;
    for (uint32_t i = 0; i + HEAP_HDR < size; i += 2) ds_wr16(u16v(np + i), ds_rd16(u16v(p + i)));
    rtl_free(p);
    return np;
  }
  if (size - s < HEAP_MIN_BLOCK) return p;
  if (b == last()) {
    // As in rtl_free: a break that cannot come down leaves the block whole.
    if (!below_stack(u16v(b + s))) {
      set_enomem();
      return p;
    }
    wr(b, s | HEAP_USED);
    wr(HEAP_BRK_OFF, b + s);
    return p;
  }
  const auto tail = u16v(b + s);
  wr(b, s | HEAP_USED);
  wr(tail, (size - s) | HEAP_USED);
  wr(tail + HEAP_OFF_PREV, b);
  wr(b + size + HEAP_OFF_PREV, tail);
  free_inner(tail);
  return p;
}

int16_t rtl_brk(uint16_t addr) {
  if (!below_stack(addr)) {
    set_enomem();
    return -1;
  }
  wr(HEAP_BRK_OFF, addr);
  return 0;
}

int16_t rtl___brk(uint16_t addr) { return rtl_brk(addr); }

uint16_t rtl___sbrk(int32_t incr) {
  const uint16_t old = brk_now();
  if (!move_break(int64_t{old} + incr)) return 0xFFFF;
  return old;
}

uint16_t rtl_sbrk(int16_t incr) { return rtl___sbrk(incr); }
