// Merged text tables: a base text file and its module files become one far
// block {u16 count, u16 offsets[count], characters} whose string ids follow
// the record tables' id rule.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Text-load state.
inline constexpr uint16_t LM_TL_CHARS_AT = 0x5AC4;    // far: where the next module's characters go
inline constexpr uint16_t LM_TL_OFFSETS_AT = 0x5AC8;  // far: where the next module's offsets go
inline constexpr uint16_t LM_TL_BASE = 0x5ACC;        // u16 characters placed so far
inline constexpr uint16_t LM_TL_ID_BLOCK = 0x5ACE;    // u16
inline constexpr uint16_t LM_TL_CHARS = 0x5AD0;       // u16 total characters
inline constexpr uint16_t LM_TL_STRINGS = 0x5AD2;     // u16 total strings
inline constexpr uint16_t LM_TL_MOD_CHARS = 0x5AD4;   // 9 x u16
inline constexpr uint16_t LM_TL_MOD_COUNT = 0x5AE6;   // 9 x u16
static_assert(LM_TL_MOD_COUNT + 18 == 0x5AF8, "the text-load state");

// The callbacks of text_load (file-relative far addresses).
inline constexpr uint32_t FA_TEXT_READ_COUNT = 0x26C400DE;
inline constexpr uint32_t FA_TEXT_MEASURE = 0x26C40112;
inline constexpr uint32_t FA_TEXT_READ_FILE = 0x26C401C5;

// The three passes of text_load over its file set, each called with (file
// handle or 0, module number).
void text_read_count(uint16_t file, uint16_t module);
void text_measure(uint16_t file, uint16_t module);
void text_read_file(uint16_t file, uint16_t module);

// Report lines (module LM_MOD_STREAM): an index outside the table, and a
// text file whose contents do not fit the table (the file's name is the
// report's note).
inline constexpr uint16_t TEXT_LINE_INDEX = 32;
inline constexpr uint16_t TEXT_LINE_BAD_FILE = 32;

far_ptr text_load(uint16_t base, uint16_t ext, uint16_t id_block);
far_ptr text_read_whole(uint16_t name);
void text_free(far_ptr block);
int16_t text_count(far_ptr block);
far_ptr text_get(far_ptr block, int16_t i);
far_ptr extdb_text(uint16_t table, int16_t id);
uint16_t lm_fread_far_1193(far_ptr dst, uint16_t size, uint16_t n, uint16_t file);
