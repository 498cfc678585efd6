// Far singly linked lists kept in key order: node = {far next, u16 key,
// the owner's data}; a list is the far pointer of its first node.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_FLIST = make_far(0x4E90, 0x0000);  // module text of the reports
inline constexpr uint16_t FL_NEXT = 0, FL_KEY = 4;

far_ptr flist_insert_sorted(far_ptr head, far_ptr node);
far_ptr flist_append(far_ptr head, far_ptr node);
far_ptr flist_unlink(far_ptr head, far_ptr node);
int16_t flist_count(far_ptr head);
