// Sorted near lists and the bit length of a long.
#include "world/area_lists.h"

#include "core/mem.h"

namespace {

// Works on nodes in near memory by 16-bit offsets, with offset 0 as both the empty list and the
// end of a list. The inserts return the head, which the caller must store back.
uint16_t next_of(uint16_t n) { return ds_rd16(static_cast<uint16_t>(n + LNODE_NEXT)); }
void set_next(uint16_t n, uint16_t v) { ds_wr16(static_cast<uint16_t>(n + LNODE_NEXT), v); }
uint16_t key_of(uint16_t n) { return ds_rd16(static_cast<uint16_t>(n + LNODE_KEY)); }

}  // namespace

uint16_t sorted_insert(uint16_t head, uint16_t node) {
  const uint16_t key = key_of(node);
  // Strictly greater, so a head with an equal key stays in front.
  if (head == 0 || key_of(head) > key) {
    set_next(node, head);
    return node;
  }
  uint16_t p = head;
  while (next_of(p) != 0 && key_of(next_of(p)) <= key) p = next_of(p);
  set_next(node, next_of(p));
  set_next(p, node);
  return head;
}

uint16_t sorted_insert2(uint16_t head, uint16_t node) {
  set_next(node, 0);
  if (head == 0) return node;
  uint16_t p = head;
  while (next_of(p) != 0) p = next_of(p);
  set_next(p, node);
  return head;
}

int16_t bitlen_long(int32_t v) {
  int16_t n = 0;
  // 5 goes 2, 1 and gives 2; -5 goes -3, -2 and also gives 2.
  while (v < -2 || v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}
