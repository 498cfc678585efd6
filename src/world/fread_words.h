// Little-endian words, longs and strings on file handles of the file layer,
// as the flight program's world code reads and writes them. Main thread
// only.
#pragma once

#include <cstdint>

// The string buffer of fread_str and its write cursor.
inline constexpr uint16_t KV_FREAD_STR_BUF = 0x4192;
inline constexpr uint16_t KV_FREAD_STR_CURSOR = 0x4292;
inline constexpr uint16_t FREAD_STR_BYTES = 256;
static_assert(KV_FREAD_STR_BUF + FREAD_STR_BYTES == KV_FREAD_STR_CURSOR);

// Two bytes, low first; no end-of-file test: a byte past the end reads as
// -1 and is ORed in as such (both past the end: FFFFh).
uint16_t fread_word(uint16_t h);
// Four bytes, low first, in the same way.
int32_t fread_long(uint16_t h);
// The next 0-ended string in the buffer at 4192h: its near offset, or 0 for
// an empty string or at the end of the file. Characters beyond 255 are read
// and dropped.
uint16_t fread_str(uint16_t h);
// 1 when every byte was written.
int16_t fwrite_word(uint16_t h, uint16_t v);
int16_t fwrite_long(uint16_t h, int32_t v);
// The characters of the near string s, then a 0 (s = 0: only the 0); 1
// when the final 0 was written.
int16_t fwrite_str(uint16_t h, uint16_t s);
