// The flight program's string pool: every text the flight program shows
// during a flight (messages, radio calls, dialog labels, alerts) comes from
// one data file loaded once at program start into a pool entry and addressed
// by group and index. Pool layout, offsets from its start: a u16 per group
// (the group's entry table, in 2-byte units), per group a u16 per entry (the
// text's byte offset), then the texts, each closed by a 0 byte. Also the
// word wrap of message texts. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// KV data-segment places of the pool and of its file.
inline constexpr uint16_t KV_STR_POOL_HANDLE = 0x3F20;  // u16: pool entry id of the pool
inline constexpr uint16_t KV_STR_POOL_NAME = 0x0246;    // the pool file's name
inline constexpr uint16_t KV_STR_POOL_KIND = 0x024F;    // and its kind
inline constexpr uint16_t KV_STR_POOL_MODE = 0x05EB;    // its open mode text
inline constexpr int16_t STR_POOL_EMS_POOL = 1;         // the pool entry lies in EMS pool 1

// The module's assertion reports: the pool file does not open, it is short,
// a single word does not fit the wrap width.
inline constexpr uint32_t STR_POOL_MODULE = 0x3A52'0000;  // file-relative far address of the module name
inline constexpr uint32_t WORD_WRAP_MODULE = 0x3A52'0020;
inline constexpr uint16_t STR_POOL_LINE_OPEN = 92;
inline constexpr uint16_t STR_POOL_LINE_SHORT = 101;
inline constexpr uint16_t WORD_WRAP_LINE = 219;

// Loads the pool file (program start): a u16 byte count n, then n bytes
// into a new entry of pool 1 whose id goes to KV_STR_POOL_HANDLE.
void str_pool_load();
// Text index of group group: the data segment and the near offset of a copy
// made by far_to_near_str (valid until that ring comes round again). A
// group, index or text offset outside the loaded pool gives an empty text
// (and a trace line); a text without its 0 byte ends at the pool's end.
far_ptr str(int16_t group, int16_t index);
// The same for group 0.
far_ptr str0(int16_t index);
// Cuts the near text in place into lines no wider than width pixels in the
// current font (newlines and the breaking spaces become 0 bytes); the number
// of lines. A single word too wide stops with the report of line 219.
int16_t word_wrap(uint16_t text, int16_t width);
