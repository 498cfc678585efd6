// Near linked lists of the area's target lists (u16 next at +0, u16 key at
// +2) and the bit length of a long. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t LNODE_NEXT = 0, LNODE_KEY = 2;

// Inserts node before the first node with a greater key (after equal
// keys); the head afterwards.
uint16_t sorted_insert(uint16_t head, uint16_t node);
// Appends node at the tail (its next set to 0); the head afterwards.
uint16_t sorted_insert2(uint16_t head, uint16_t node);
// The number of arithmetic halvings that bring v into -2..1.
int16_t bitlen_long(int32_t v);
