// Element pools: creation, the two lists, allocation, release and walks.
#include "world/elem_pool.h"

#include "core/host/host.h"
#include "dos/kv_memory.h"

namespace {

// The DOS module's name is not needed: no pool routine reports a failure.
constexpr far_ptr NO_MODULE = 0;

// Header fields are read through the data segment, but links through the segment stored in the
// header. Offsets are cut to 16 bits and so stay within their segment.
uint16_t hdr16(uint16_t h, uint16_t field) { return ds_rd16(static_cast<uint16_t>(h + field)); }
void set_hdr16(uint16_t h, uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(h + field), v); }

// Here e is the offset of an element's link, which lies 4 bytes before the user data that handles
// point to.
uint16_t link(uint16_t seg, uint16_t e, uint16_t field) { return fp_rd16(seg, static_cast<uint16_t>(e + field)); }
void set_link(uint16_t seg, uint16_t e, uint16_t field, uint16_t v) { fp_wr16(seg, static_cast<uint16_t>(e + field), v); }

// Rounds up to an even size, 5 to 6 and 6 to 6, which keeps the stride even.
uint16_t even(uint16_t size) { return static_cast<uint16_t>((size + 1u) & 0xFFFEu); }

// The storage's byte count, or 0 with *ok false when it passes FFFFh.
uint16_t storage_bytes(uint16_t n, uint16_t even_size, bool* ok) {
  // Formed in 32 bits so that an excess shows: 1000 elements of 64 + 4 bytes need 68000, which 16
  // bits would turn into 2464. Callers test ok before they use the count.
  const uint32_t bytes = uint32_t{n} * (uint32_t{even_size} + POOL_LINK_SIZE);
  *ok = bytes <= 0xFFFF;
  return static_cast<uint16_t>(bytes);
}

// The element at the free head moved to the front of the used list; its
// element offset, or FFFFh when the free count is 0.
uint16_t take(uint16_t h, bool zero) {
  // The count alone decides whether the pool is exhausted, so it must agree with the length of the
  // free list; the free head is used without a test of its own.
  if (static_cast<int16_t>(hdr16(h, POOL_FREE_COUNT)) == 0) return POOL_NONE;
  const uint16_t seg = hdr16(h, POOL_SEG);
  const uint16_t e = hdr16(h, POOL_FREE_HEAD);
  set_hdr16(h, POOL_FREE_COUNT, static_cast<uint16_t>(hdr16(h, POOL_FREE_COUNT) - 1));
  set_hdr16(h, POOL_USED_COUNT, static_cast<uint16_t>(hdr16(h, POOL_USED_COUNT) + 1));
  // Must be read before the element's next link is overwritten for the used list, or the rest of
  // the free list would be lost.
  const uint16_t next_free = link(seg, e, POOL_LINK_NEXT);
  set_hdr16(h, POOL_FREE_HEAD, next_free);
  if (next_free != POOL_NONE) set_link(seg, next_free, POOL_LINK_PREV, POOL_NONE);
  const uint16_t old_used = hdr16(h, POOL_USED_HEAD);
  set_link(seg, e, POOL_LINK_NEXT, old_used);
  if (old_used != POOL_NONE) set_link(seg, old_used, POOL_LINK_PREV, e);
  set_hdr16(h, POOL_USED_HEAD, e);
  set_link(seg, e, POOL_LINK_PREV, POOL_NONE);
  if (zero) {
    const uint16_t size = hdr16(h, POOL_ELEM_SIZE);
    for (uint32_t i = 0; i < size; ++i) fp_wr8(seg, static_cast<uint16_t>(e + POOL_LINK_SIZE + i), 0);
  }
  return e;
}

// The test comes before the addition, since FFFFh + 4 would wrap to 3 and look like a handle.
far_ptr far_handle(uint16_t h, uint16_t e) {
  return e == POOL_NONE ? 0 : make_far(hdr16(h, POOL_SEG), static_cast<uint16_t>(e + POOL_LINK_SIZE));
}

// Unlinks the element from wherever it stands in the used list and puts it at the free head, so
// the element released last is the first to be handed out again.
void give_back(uint16_t h, uint16_t e) {
  const uint16_t seg = hdr16(h, POOL_SEG);
#ifndef NDEBUG
  // Releasing an element that is not in use corrupts both lists.
  bool used = false;
  // The step limit ends the walk even if a damaged list runs in a circle.
  uint32_t steps = 0;
  for (uint16_t u = hdr16(h, POOL_USED_HEAD); u != POOL_NONE && steps <= 0x10000; u = link(seg, u, POOL_LINK_NEXT), ++steps)
    if (u == e) {
      used = true;
      break;
    }
  if (!used) host_fatal("element pool %04X: released handle %04X is not on the used list", h, static_cast<uint16_t>(e + POOL_LINK_SIZE));
#endif
  set_hdr16(h, POOL_USED_COUNT, static_cast<uint16_t>(hdr16(h, POOL_USED_COUNT) - 1));
  set_hdr16(h, POOL_FREE_COUNT, static_cast<uint16_t>(hdr16(h, POOL_FREE_COUNT) + 1));
  // Both neighbours are read first, because the element's links are reused for the free list
  // below.
  const uint16_t prev = link(seg, e, POOL_LINK_PREV);
  const uint16_t next = link(seg, e, POOL_LINK_NEXT);
  // No predecessor means that the element is the used head, so the header takes its successor.
  if (prev == POOL_NONE)
    set_hdr16(h, POOL_USED_HEAD, next);
  else
    set_link(seg, prev, POOL_LINK_NEXT, next);
  if (next != POOL_NONE) set_link(seg, next, POOL_LINK_PREV, prev);
  const uint16_t old_free = hdr16(h, POOL_FREE_HEAD);
  set_link(seg, e, POOL_LINK_NEXT, old_free);
  set_hdr16(h, POOL_FREE_HEAD, e);
  if (old_free != POOL_NONE) set_link(seg, old_free, POOL_LINK_PREV, e);
  set_link(seg, e, POOL_LINK_PREV, POOL_NONE);
}

// The element after handle on the used list (the head for handle 0).
uint16_t next_elem(uint16_t h, uint16_t handle, bool first) {
  // The used head is the newest element, so a walk runs from newest to oldest.
  if (first) return hdr16(h, POOL_USED_HEAD);
  return link(hdr16(h, POOL_SEG), static_cast<uint16_t>(handle - POOL_LINK_SIZE), POOL_LINK_NEXT);
}

}  // namespace

void pool_init(uint16_t header, uint16_t storage_off, uint16_t storage_seg, uint16_t n, uint16_t even_size) {
  set_hdr16(header, POOL_FREE_COUNT, n);
  set_hdr16(header, POOL_USED_COUNT, 0);
  set_hdr16(header, POOL_ELEM_SIZE, even_size);
  set_hdr16(header, POOL_SEG, storage_seg);
  set_hdr16(header, POOL_STORAGE, storage_off);
  set_hdr16(header, POOL_USED_HEAD, POOL_NONE);
  // An empty pool needs FFFFh here, as there is no element to point at.
  set_hdr16(header, POOL_FREE_HEAD, n == 0 ? POOL_NONE : storage_off);
  const auto stride = static_cast<uint16_t>(even_size + POOL_LINK_SIZE);
  // With storage at 16, 3 elements and an even size of 6, the stride is 10: elements lie at 16, 26
  // and 36, their next links are 26, 36 and none, and their prev links none, 16 and 26.
  for (uint16_t i = 0; i < n; ++i) {
    const auto e = static_cast<uint16_t>(storage_off + i * stride);
    set_link(storage_seg, e, POOL_LINK_NEXT, i + 1u == n ? POOL_NONE : static_cast<uint16_t>(e + stride));
    set_link(storage_seg, e, POOL_LINK_PREV, i == 0 ? POOL_NONE : static_cast<uint16_t>(e - stride));
  }
}

uint16_t kv_pool_create(uint16_t n, uint16_t size) {
  const uint16_t es = even(size);
  bool ok = false;
  const uint16_t bytes = storage_bytes(n, es, &ok);
  // Rejected before anything is allocated, so there is nothing to give back.
  if (!ok) return 0;
  const uint16_t h = mem_new(POOL_HEADER_SIZE, 0, NO_MODULE, 0);
  if (h == 0) return 0;
  const far_ptr storage = mem_far_new(bytes, 0);
  if (storage == 0) {
    // The header was allocated first and must not outlive the failed storage request.
    mem_delete(h, 0, NO_MODULE, 0);
    return 0;
  }
  pool_init(h, far_off(storage), far_seg(storage), n, es);
  return h;
}

uint16_t pool_create_near(uint16_t n, uint16_t size) {
  const uint16_t es = even(size);
  bool ok = false;
  const uint16_t bytes = storage_bytes(n, es, &ok);
  if (!ok) return 0;
  const uint16_t h = mem_new(POOL_HEADER_SIZE, 0, NO_MODULE, 0);
  if (h == 0) return 0;
  const uint16_t storage = mem_new(bytes, 0, NO_MODULE, 0);
  if (storage == 0) {
    mem_delete(h, 0, NO_MODULE, 0);
    return 0;
  }
  // Near storage records the data segment as its own, so the same link routines serve both kinds
  // of pool.
  pool_init(h, storage, cur_dgroup, n, es);
  return h;
}

void pool_destroy(uint16_t header) {
  // The storage goes first, because its address is kept in the header that the next line frees.
  mem_far_delete(make_far(hdr16(header, POOL_SEG), hdr16(header, POOL_STORAGE)));
  mem_delete(header, 0, NO_MODULE, 0);
}

void pool_destroy_near(uint16_t header) {
  mem_delete(hdr16(header, POOL_STORAGE), 0, NO_MODULE, 0);
  mem_delete(header, 0, NO_MODULE, 0);
}

far_ptr pool_alloc_zero(uint16_t header) { return far_handle(header, take(header, true)); }
far_ptr kv_pool_alloc_3546(uint16_t header) { return far_handle(header, take(header, false)); }
far_ptr pool_alloc2(uint16_t header) { return far_handle(header, take(header, false)); }

// Returns the bare offset, which is enough only for pools whose storage lies in the data segment.
uint16_t pool_alloc_zero_near(uint16_t header) {
  const uint16_t e = take(header, true);
  return e == POOL_NONE ? 0 : static_cast<uint16_t>(e + POOL_LINK_SIZE);
}

void kv_pool_free_3546(uint16_t header, far_ptr handle) {
  // Moves the handle's segment difference into its offset: with the pool at 2000h, handle
  // 2001h:0004h gives 16 + 4 = 20, and so the element at 16.
  const auto off = static_cast<uint16_t>((far_seg(handle) - hdr16(header, POOL_SEG)) * 16u + far_off(handle));
  give_back(header, static_cast<uint16_t>(off - POOL_LINK_SIZE));
}

void pool_free2(uint16_t header, uint16_t handle) { give_back(header, static_cast<uint16_t>(handle - POOL_LINK_SIZE)); }

// Uses only the handle's offset, so the handle must carry the pool's own segment as the allocators
// return it. A loop that frees elements must fetch the next one first, since give_back points the
// link into the free list.
far_ptr pool_next(uint16_t header, far_ptr handle) {
  return far_handle(header, next_elem(header, far_off(handle), handle == 0));
}

uint16_t pool_next_near(uint16_t header, uint16_t handle) {
  const uint16_t e = next_elem(header, handle, handle == 0);
  return e == POOL_NONE ? 0 : static_cast<uint16_t>(e + POOL_LINK_SIZE);
}

int16_t pool_field0(uint16_t header) { return static_cast<int16_t>(hdr16(header, POOL_FREE_COUNT)); }
int16_t pool_misc(uint16_t header) { return static_cast<int16_t>(hdr16(header, POOL_USED_COUNT)); }
