// The part walk of the shape drawer: lists of part-record offsets (u16, in
// the shape's segment) kept in one host array of PART_LIST_MAX entries,
// the filter and depth order of a group, and the drawing of each part's
// geometry by its variant. Main thread only.
#pragma once

#include <cstdint>

// Entries of all lists of one shape together.
inline constexpr int PART_LIST_MAX = 1024;

// part_walk_ with the list's end PART_LIST_MAX entries on.
void part_walk(uint16_t own, int16_t n, uint16_t* list);
// Sorts the group, then draws each entry's geometry or walks it as a group
// behind the list (never past end).
void part_walk_(uint16_t own, int16_t n, uint16_t* list, uint16_t* end);
// Fills list with first, first + 14, ... (n of them, never past
// PART_LIST_MAX entries) and own when nonzero; the new count.
int16_t part_list(uint16_t own, int16_t n, uint16_t first, uint16_t* list);
// Drops hidden parts and, when the shape sorts its parts, orders the rest
// by key, largest first; the new count.
int16_t part_sort(uint16_t own, int16_t n, uint16_t* list);
