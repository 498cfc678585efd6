// DOS directory searches (findfirst/findnext): eight search slots taken
// round robin, each holding the sorted 8.3 names of one search, and the
// library's 43-byte find record in the running program's data segment.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int DOS_FIND_SLOTS = 8;

// The find record (`dos_find_rec`): bytes 0-20 reserved (0 the marker, 1
// the search slot), then attribute, time, date, size and name.
inline constexpr uint16_t FIND_MARKER = 0;
inline constexpr uint16_t FIND_SLOT = 1;
inline constexpr uint16_t FIND_ATTRIB = 21;
inline constexpr uint16_t FIND_TIME = 22;  // u16 hour << 11 | minute << 5 | second / 2
inline constexpr uint16_t FIND_DATE = 24;  // u16 (year - 1980) << 9 | month << 5 | day
inline constexpr uint16_t FIND_SIZE = 26;  // u32
inline constexpr uint16_t FIND_NAME = 30;
inline constexpr uint16_t FIND_NAME_LEN = 13;
inline constexpr uint16_t FIND_REC_SIZE = 43;
static_assert(FIND_NAME + FIND_NAME_LEN == FIND_REC_SIZE);
inline constexpr uint8_t FIND_MARK = 0xA5;
inline constexpr size_t FIND_NAME_PART_MAX = 19;  // characters of a pattern's name part

// Pattern and record are near offsets in the data segment; the attributes
// are ignored (only regular files are listed). Results as the DOS calls
// (dos_file.h): 1 with the record filled, or 0 with the DOS error.
int dos_findfirst(uint16_t pattern, uint16_t attributes, uint16_t rec, uint16_t* result);
int dos_findnext(uint16_t rec, uint16_t* result);
// Puts the slot's next name into the record, or frees the slot (error 18).
int find_fill(int slot, uint16_t rec, uint16_t* result);

// Whether an upper-case 8.3 name matches an upper-case pattern ('?' one
// character or nothing at the end, '*' the rest of its part).
bool find_match(const char* pattern, const char* name);
