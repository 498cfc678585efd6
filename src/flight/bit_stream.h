// The tape's bit stream: two stream slots in the flight program's data
// segment, each writing or reading one file as a stream of bits, least
// significant bit of each byte first. Bits pass through a caller's far
// buffer, an EMS block that caches the file, and the file itself, which is
// appended to or read in whole chunks and reopened for every chunk. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Stream slot (59 bytes; a handle is the slot's offset, 0 none) --------------
inline constexpr uint16_t BS_FLAGS = 0;        // u16: bit 0 reading, bit 1 writing, bit 2 in use
inline constexpr uint16_t BS_BUF_OFF = 2;      // u16
inline constexpr uint16_t BS_BUF_SEG = 4;      // u16
inline constexpr uint16_t BS_BUF_BYTES = 6;    // u32
inline constexpr uint16_t BS_BIT_POS = 10;     // u32: next bit to read or write
inline constexpr uint16_t BS_BIT_LIMIT = 14;   // u32: writing buffer bytes x 8; reading valid bits
inline constexpr uint16_t BS_DOS_HANDLE = 18;  // u16: while a file operation runs, else 0
inline constexpr uint16_t BS_NAME = 20;        // 25 bytes, NUL-terminated
inline constexpr uint16_t BS_NAME_BYTES = 25;
inline constexpr uint16_t BS_FILE_POS = 45;    // u32: reading, where the next fill starts
inline constexpr uint16_t BS_EMS = 49;         // u16: EMS handle of the cache
inline constexpr uint16_t BS_CACHE_POS = 51;   // u16: reading read position; writing bytes held
inline constexpr uint16_t BS_CACHE_HELD = 53;  // u32: reading, bytes held since the last fill
inline constexpr uint16_t BS_FILLS = 57;       // u16: reading, fills since the cache held the start
inline constexpr uint16_t BS_SLOT_SIZE = 59;
static_assert(BS_FILLS + 2 == BS_SLOT_SIZE);
static_assert(BS_NAME + BS_NAME_BYTES == BS_FILE_POS);

inline constexpr uint16_t BS_READING = 0x0001;
inline constexpr uint16_t BS_WRITING = 0x0002;
inline constexpr uint16_t BS_IN_USE = 0x0004;

// ---- Flight program data -------------------------------------------------------
inline constexpr uint16_t KV_BS_SLOT0 = 0x3CDA;
inline constexpr uint16_t KV_BS_SLOT1 = 0x3D15;
static_assert(KV_BS_SLOT1 - KV_BS_SLOT0 == BS_SLOT_SIZE);
inline constexpr uint16_t KV_BS_MASKS = 0x0C7A;        // u8[8]: 1, 2, 4 .. 128
inline constexpr uint16_t KV_BS_CACHE_BYTES = 0x0C78;  // u16: cache size
inline constexpr uint16_t KV_BS_FILL_BYTES = 0x0100;   // u16: one file fill, the EMS block's size
inline constexpr uint16_t KV_BS_APPEND_MODE = 0x0C82;  // string
inline constexpr uint16_t KV_BS_READ_MODE = 0x011A;    // string
inline constexpr uint16_t KV_BS_WRITE_MODE = 0x011D;   // string
inline constexpr uint16_t KV_INSTALL_PATH = 0x4032;    // string: the command tail's -n path

// The assertion reports of the stream's module.
inline constexpr uint32_t BS_MODULE = 0x3A38'0000;
inline constexpr uint32_t BS_MODULE_APPEND = 0x3A38'0030;
inline constexpr uint16_t BS_LINE_NO_EMS = 140;
inline constexpr uint16_t BS_LINE_FILL = 60;
inline constexpr uint16_t BS_LINE_APPEND = 411;

// Opens a stream on the file named at the near offset name (flags 1 read,
// 2 write) over the caller's far buffer; the handle, or 0 when both slots
// are busy, a read file does not open or the flags are 3.
uint16_t bs_open(uint16_t name, uint16_t flags, far_ptr buffer, uint32_t buffer_bytes);
// Appends the first n bits of the near source; 1.
int16_t bs_write_bits(uint16_t source, int32_t n, uint16_t handle);
// Reads the next n bits into the first n bits of the near destination,
// leaving its other bits; the number read, fewer at the end of the data.
int32_t bs_read_bits(uint16_t dest, int32_t n, uint16_t handle);
int16_t bs_close(uint16_t handle);
int16_t bs_abort(uint16_t handle);
// Gives the stream's file the near name (in a rename that never replaces
// a file) and goes on with it under that name; 1, or 0 with the DOS error
// in *error and nothing changed.
int16_t bs_rename(uint16_t handle, uint16_t name, uint16_t* error);
void bs_rewind(uint16_t handle);
void bs_fill_cache(uint16_t handle);
void bs_debug_log();

// ---- Inside the stream ---------------------------------------------------------------
// Moves count bytes of far memory into the cache, appending a full cache to
// the file; with final, whatever the cache then holds is appended too.
void bs_cache_put(uint16_t handle, far_ptr src, uint16_t count, bool final);
// Appends the cache's first n bytes to the file (install path + name,
// opened in the append mode for this chunk only); the cache is then empty.
void bs_file_append(uint16_t handle, uint16_t n);
// Delivers up to wanted bytes of the cache into far memory, refilling it
// from the file as needed; the bytes delivered, fewer at the file's end.
uint16_t bs_cache_get(uint16_t handle, far_ptr dst, uint16_t wanted);
// Fills the cache with up to one fill of the file from the slot's position;
// a read that failed ends the game with FILE_MSG_NOT_READ, never taken for
// the file's end.
void bs_file_fill(uint16_t handle);
