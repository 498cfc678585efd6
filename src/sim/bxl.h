// Table files of 12-byte records (hit-box lists): a count byte, a second
// byte, four header bytes and the records, loaded into an 8-byte header
// with a near pointer to the records; the slot array of loaded headers by
// type slot. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

inline constexpr uint16_t KV_BXL_SLOTS = 0x1160;      // u16: arena array of headers by slot
inline constexpr uint16_t KV_BXL_MODE_ARENA = 0x00FA; // open mode of bxl_load_slot
inline constexpr uint16_t KV_BXL_MODE_HEAP = 0x00FD;  // open mode of bxl_load
inline constexpr uint16_t BXL_SLOT_BYTES = 8;         // what bxl_table takes per slot
// bxl_header (8 bytes).
inline constexpr uint16_t BXL_COUNT = 0;     // u8
inline constexpr uint16_t BXL_BYTE1 = 1;     // u8
inline constexpr uint16_t BXL_DATA = 2;      // 4 bytes
inline constexpr uint16_t BXL_RECORDS = 6;   // u16
inline constexpr uint16_t BXL_HEADER_SIZE = 8;
static_assert(BXL_RECORDS + 2 == BXL_HEADER_SIZE);
inline constexpr uint16_t BXL_FILE_HEADER = 6;
inline constexpr uint16_t BXL_REC_SIZE = 12;
inline constexpr uint8_t BXL_MAX_RECORDS = 22;  // the hit test's scratch holds 22

void bxl_table(uint16_t count);
// Loads the table file at the near path name into the arena and stores
// its header in slot; nothing when the file does not open. A file refused
// by its checks stops the game.
void bxl_load_slot(int16_t slot, uint16_t name);
// The same into the near heap; the header's far pointer, 0 when the file
// does not open.
far_ptr bxl_load(uint16_t name);
// The slot's header pointer stored at the near pointer out.
void bxl_get(int16_t slot, uint16_t out);

// What the loaders refuse in a table file of these bytes (room: bytes the
// arena can still give, or FFFFFFFFh for the near heap); nullptr when good.
const char* bxl_fault(const std::vector<uint8_t>& file, uint32_t room);
