// The flight program's screenshot: the next free file name from the
// player's aircraft and a running number, and the front page written as an
// uncompressed IFF ILBM picture (8 bit-planes, the DAC's colours) beside
// the game's data. Main thread only.
#pragma once

#include <cstdint>

#include "flight/score_credit.h"  // AIRCRAFT_NAME

// The flight program's texts: the five IFF chunk identifiers and the
// file's open mode.
inline constexpr uint16_t KV_IFF_FORM = 0x07BC;
inline constexpr uint16_t KV_IFF_ILBM = 0x07C1;
inline constexpr uint16_t KV_IFF_BMHD = 0x07C6;
inline constexpr uint16_t KV_IFF_CMAP = 0x07CB;
inline constexpr uint16_t KV_IFF_BODY = 0x07D0;
inline constexpr uint16_t KV_IFF_MODE = 0x07D5;
// The data path prefix (the command tail's path) put before the name.
inline constexpr uint16_t KV_DATA_PREFIX = 0x4032;
inline constexpr uint16_t IFF_PATH_BYTES = 80;

// The screenshot name's parts: the running number, a 3-byte text after
// the aircraft's name, a 5-byte text after the number, and the 12-byte
// buffer the name is built in.
inline constexpr uint16_t KV_SHOT_NUMBER = 0x00CB;  // i16
inline constexpr uint16_t KV_SHOT_TEXT = 0x00CD;    // 3 bytes
inline constexpr uint16_t KV_SHOT_SUFFIX = 0x00D0;  // 5 bytes
inline constexpr uint16_t KV_SHOT_NAME = 0x3AF4;    // 12 bytes
inline constexpr uint16_t SHOT_NAME_BYTES = 12;
inline constexpr uint16_t SHOT_PREFIX_CHARS = 4;
inline constexpr int16_t SHOT_NUMBER_MAX = 9999;

// Sizes of the file: normal 320 x 200, double 640 x 400.
inline constexpr uint16_t IFF_BMHD_BYTES = 20;
inline constexpr uint16_t IFF_CMAP_BYTES = 768;
inline constexpr uint32_t IFF_BODY_BYTES = 64000;
inline constexpr uint32_t IFF_BODY_BYTES_DOUBLE = 256000;
inline constexpr uint32_t IFF_HEADER_BYTES = 12 + 8 + IFF_BMHD_BYTES + 8 + IFF_CMAP_BYTES + 8;  // 824
inline constexpr uint32_t IFF_FORM_BYTES = IFF_HEADER_BYTES - 8 + IFF_BODY_BYTES;                // 64816
inline constexpr uint32_t IFF_FORM_BYTES_DOUBLE = IFF_HEADER_BYTES - 8 + IFF_BODY_BYTES_DOUBLE;  // 256816
static_assert(IFF_HEADER_BYTES == 824 && IFF_FORM_BYTES == 64816 && IFF_FORM_BYTES_DOUBLE == 256816);
inline constexpr uint16_t IFF_ROW_BUF_BYTES = 2560;

// What the message line says when a shot cannot be taken or written.
inline constexpr char SHOT_MSG_FAILED[] = "Screenshot not saved";
inline constexpr char SHOT_MSG_FULL[] = "No screenshot numbers left";

// Writes count items of size 1, 2 or 4 bytes from the near pointer, each
// with its bytes reversed (big-endian); nothing for count 0 or another
// size. Returns the items written.
uint16_t be_write(uint16_t src, uint16_t count, uint16_t size, uint16_t stream);
// One 32-bit value at the near pointer, big-endian (the same body).
uint16_t be_write32(uint16_t src, uint16_t stream);
// Widens bytes source bytes into 2 x bytes: every bit doubled, bit 7 of a
// source byte becoming bits 7 and 6 of its first output byte.
void byterun1(uint16_t src, uint16_t bytes, uint16_t dst);
// The CMAP and BODY chunks; false when a write failed.
bool iff_cmap(uint16_t stream);
bool iff_body(uint16_t stream);
// Writes the front page to data_prefix + name. A name of 0 takes no shot.
// A file that cannot be created or written is removed and the message
// line says so.
void iff_write(uint16_t name);
// The next screenshot's name in KV_SHOT_NAME: the aircraft's name and the
// 3-byte text cut to 4 characters, the running number (skipping numbers
// whose file exists) and the 5-byte text, the first part shortened when
// the whole would not fit the buffer with its NUL. 0 when the numbers are
// used up (above 9999).
uint16_t screenshot_name();
