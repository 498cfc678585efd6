// Far singly linked lists kept in key order: a node is {far next, u16 key,
// the owner's data} and a list is the far pointer of its first node.
#include "campaign/far_list.h"

#include <cstdint>

#include "core/mem.h"
#include "dos/error_exits.h"

namespace {

inline constexpr uint16_t FLIST_LINE_EMPTY = 59;     // unlink from an empty list
inline constexpr uint16_t FLIST_LINE_NOT_FOUND = 71;  // unlink of a node not in the list

far_ptr field(far_ptr node, uint16_t off) { return make_far(far_seg(node), static_cast<uint16_t>(far_off(node) + off)); }
far_ptr next_of(far_ptr node) { return far_rd32(field(node, FL_NEXT)); }
void set_next(far_ptr node, far_ptr next) { far_wr32(field(node, FL_NEXT), next); }
uint16_t key_of(far_ptr node) { return far_rd16(field(node, FL_KEY)); }

}  // namespace

// After every node of an equal key, so that nodes of one key keep the order
// in which they came.
far_ptr flist_insert_sorted(far_ptr head, far_ptr node) {
  const uint16_t key = key_of(node);
  if (head == 0 || key < key_of(head)) {
    set_next(node, head);
    return node;
  }
  far_ptr p = head;
  while (next_of(p) != 0 && key_of(next_of(p)) <= key) p = next_of(p);
  set_next(node, next_of(p));
  set_next(p, node);
  return head;
}

// The node's own next pointer is left as the caller has it (0) when the
// list is not empty.
far_ptr flist_append(far_ptr head, far_ptr node) {
  if (head == 0) {
    set_next(node, 0);
    return node;
  }
  far_ptr p = head;
  while (next_of(p) != 0) p = next_of(p);
  set_next(p, node);
  return head;
}

far_ptr flist_unlink(far_ptr head, far_ptr node) {
  if (head == 0) assert_fail0(LM_MOD_FLIST, FLIST_LINE_EMPTY);
  if (head == node) {
    const far_ptr rest = next_of(node);
    set_next(node, 0);
    return rest;
  }
  far_ptr p = head;
  while (next_of(p) != node) {
    p = next_of(p);
    if (p == 0) assert_fail0(LM_MOD_FLIST, FLIST_LINE_NOT_FOUND);
  }
  set_next(p, next_of(node));
  set_next(node, 0);
  return head;
}

int16_t flist_count(far_ptr head) {
  uint16_t n = 0;
  for (far_ptr p = head; p != 0; p = next_of(p)) ++n;
  return static_cast<int16_t>(n);
}
