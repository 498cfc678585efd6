// Text-list sets of the flight program: text lists (strings each ended by
// a zero byte, the list ended by a string that begins with a line feed),
// and sets of them (a base file and eight module variants) loaded into one
// far block with a near index of far string pointers. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t KV_MODULES_MASK = 0x44E8;    // u8: bit k, add-on module k + 1 installed
inline constexpr uint16_t KV_MODULE_SUFFIX = 0x0709;   // appended to an installed module's variant
inline constexpr uint16_t KV_KIND_TEXT_LIST = 0x05C4;  // the text lists' kind
inline constexpr uint16_t RES_SET_NAME_BYTES = 12;     // the file-name buffer, closing zero included
inline constexpr uint16_t RES_SET_VARIANTS = 8;
inline constexpr uint8_t TEXT_LIST_END = 0x0A;

// Walks a text list from its far start: each string's far pointer goes to
// the next 4 bytes of the near table (offset word, then segment) when table
// is not 0; returns the number of strings.
uint16_t res_chain(far_ptr list, uint16_t table);
// Loads the set of base name (files name0, name1 .. name8 of the text-list
// kind): an index of n far pointers, entries 0 .. n - 8c - 1 for the base
// file and c entries for each variant k + 1 whose bit k is set in mask.
// Returns the index.
uint16_t res_load_set(uint16_t name, uint8_t mask, uint16_t n, uint16_t c);
// Frees the set's far block and its index.
void res_free(uint16_t index);
