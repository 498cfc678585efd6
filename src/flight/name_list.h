// Keyed name lists of the flight program: nodes of an identifier and a
// name, in near memory, filled from chunk files. A list is given by its
// first node, which always exists. Main thread only.
#pragma once

#include <cstdint>

// One node, 25 bytes.
inline constexpr uint16_t NL_NEXT = 0;   // u16 near pointer of the next node, 0 ends the list
inline constexpr uint16_t NL_ID = 2;     // i16 identifier
inline constexpr uint16_t NL_NAME = 4;   // name of at most 20 characters, zero-padded
inline constexpr uint16_t NL_LAST = 24;  // always 0
inline constexpr uint16_t NL_SIZE = 25;
static_assert(NL_LAST + 1 == NL_SIZE);
inline constexpr uint16_t NL_NAME_COPY = 21;  // characters copied into a node (NL_NAME .. NL_LAST)
static_assert(NL_NAME + NL_NAME_COPY == NL_SIZE);
inline constexpr uint16_t NL_ARENA_BYTES = 26;  // a node taken from the arena, rounded up to even

inline constexpr uint16_t KV_NAMELIST_FREE = 0x4DE4;  // u16 head of the free nodes

// With a name: the first node whose identifier equals a nonzero id or whose
// name equals name ignoring case. Without a name (0): the first node with
// the identifier, 0 when none or id is 0.
uint16_t namelist_find(int16_t id, uint16_t name, uint16_t first);
// The identifier of the node named name: an existing node takes a nonzero
// id; a new node is appended, id 0 giving one more than the greatest
// identifier in the list (at least 1). With no free node and no room left
// in the arena for one nothing is appended and the result is 0.
int16_t namelist_add(int16_t id, uint16_t name, uint16_t first);
// Reads the chunk tagged tag (file: an open chunk handle or a file name)
// into the list: the entries' count, 0 on failure.
uint16_t kv_namelist_load(uint16_t file, uint16_t tag, uint16_t first);
