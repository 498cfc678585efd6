// Tagged chunk files: a tree of chunks, each a 4-character tag ("BMP:")
// and a size, where a container chunk holds further chunks. A chunk is found
// by its tag path (the tags from the top down joined: "BMP:INF:") and by
// occurrence, leaving the file positioned at the chunk's body.
//
// Up to four files are open at once; their state lies in the running
// program's data segment (`chunk_slots`, `chunk_backup`). Files are read
// through the volume file layer, so a chunk file may be a loose file or an
// entry of a data volume. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The header in front of every chunk (little-endian): tag, then the body
// size in bits 0-30 with bit 31 set for a container.
inline constexpr uint16_t CHUNK_HDR_BYTES = 8;
inline constexpr uint32_t CHUNK_CONTAINER = 0x80000000u;
inline constexpr uint32_t CHUNK_SIZE_MASK = 0x7FFFFFFFu;

inline constexpr int CHUNK_SLOTS = 4;
inline constexpr int CHUNK_LEVELS = 7;  // level 0 is the file itself

// One open chunk file, 67 bytes, packed as the DOS programs keep it.
#pragma pack(push, 1)
struct chunk_slot {
  uint16_t handle;             // file layer handle; 0 = slot free
  char path[24];               // tags of the current chunk's path, NUL-terminated
  uint8_t end_mark;            // terminator after a full path; always 0
  int32_t ends[CHUNK_LEVELS];  // end offset of each open level; bit 31 = container
  int16_t depth;               // 4 x the current level
  int16_t occurrence;          // occurrence of the current path (0 = not counted)
  int32_t data_off;            // file offset of the current chunk's body
  uint32_t size;               // its body size, bit 31 cleared
};
#pragma pack(pop)
static_assert(sizeof(chunk_slot) == 67);
inline constexpr uint16_t CHUNK_SLOT_BYTES = sizeof(chunk_slot);
inline constexpr uint16_t CHUNK_OFF_HANDLE = offsetof(chunk_slot, handle);
inline constexpr uint16_t CHUNK_OFF_PATH = offsetof(chunk_slot, path);
inline constexpr uint16_t CHUNK_OFF_ENDS = offsetof(chunk_slot, ends);
inline constexpr uint16_t CHUNK_OFF_DEPTH = offsetof(chunk_slot, depth);
inline constexpr uint16_t CHUNK_OFF_OCCURRENCE = offsetof(chunk_slot, occurrence);
inline constexpr uint16_t CHUNK_OFF_DATA = offsetof(chunk_slot, data_off);
inline constexpr uint16_t CHUNK_OFF_SIZE = offsetof(chunk_slot, size);
// The deepest path: five tags (a sixth nesting level fails a walk).
inline constexpr int16_t CHUNK_MAX_DEPTH = 23;

// chunk_find modes besides n > 0 (the n-th occurrence, 1 = the first).
inline constexpr int16_t CHUNK_NEXT = 0;
inline constexpr int16_t CHUNK_AGAIN = -1;

// Opens name (a data-segment string) "rb" in the highest free slot; the
// file layer handle, or 0 when no slot is free or the file cannot be opened.
uint16_t chunk_open(uint16_t name);
// Finds the chunk whose full tag path equals path (a data-segment string,
// a nonempty multiple of 4 characters): n = 0 the next, n > 0 the n-th
// occurrence, n = -1 the current chunk again. The body's file offset with
// the file positioned there, or -1 with the slot and the file position as
// they were.
int32_t chunk_find(uint16_t h, uint16_t path, int16_t n);
// The current chunk's body size; -1 when h is no slot's handle.
int32_t chunk_size(uint16_t h);
// Frees h's slot and closes the file: 1, or 0 when h is no slot's handle.
int16_t chunk_close(uint16_t h);
// 1 when h is the handle of one of the four slots, else 0.
int16_t chunk_is_open(uint16_t h);
// Copies h's slot to the data-segment buffer buf (67 bytes): buf, or 0.
uint16_t chunk_save(uint16_t buf, uint16_t h);
// Copies a saved slot back over the slot with its handle and seeks the file
// to its data offset: 1, or 0 when buf is 0, the saved handle is 0 or no
// slot has it.
int16_t chunk_restore(uint16_t buf);
