// Helpers shared by the per-type loaders of the flight program (type
// records, gun lists, damage models, hit-box lists, the bullet table): a
// game file read whole through the file layer so that it can be checked
// before anything is written through it, the room left in the mission
// arena, and data-segment texts for the stop messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every byte from the current position of an open file to its end.
std::vector<uint8_t> type_file_bytes(uint16_t h);
// Bytes the mission arena can still give from its bottom.
uint32_t type_arena_room();
// The zero-ended text at a near offset (at most 255 characters).
std::string type_ds_text(uint16_t off);
// Little-endian words of a byte image; 0 past its end.
uint16_t type_le16(const std::vector<uint8_t>& b, size_t at);
// Copies bytes [from, from + n) of b to the near offset dst, zero past the
// end of b.
void type_put_bytes(uint16_t dst, const std::vector<uint8_t>& b, size_t from, size_t n);
