// Single little-endian values and strings read and written a byte at a
// time, and the string copies between far tables and near buffers.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t LM_CSTRING_BUFFER = 0x541C;  // 256 bytes
inline constexpr uint16_t LM_CSTRING_CURSOR = 0x551C;  // u16
inline constexpr uint16_t LM_STR_RING = 0x5592;        // the string ring 5592h-5784h
inline constexpr uint16_t LM_STR_RING_END = 0x5785;
inline constexpr uint16_t LM_STR_RING_CURSOR = 0x1DB2;  // u16

uint16_t rd_u16(uint16_t file);
int32_t rd_s32(uint16_t file);
far_ptr rd_cstring(uint16_t file);
int16_t wr_u16(uint16_t value, uint16_t file);
int16_t wr_u32(uint32_t value, uint16_t file);
int16_t wr_cstring(uint16_t s, uint16_t file);

far_ptr strpool_copy(far_ptr s);
far_ptr fstrcpy_near_src(far_ptr dst, uint16_t src);
far_ptr strcpy_far_src(uint16_t dst, far_ptr src);
far_ptr strcat_far_src(uint16_t dst, far_ptr src);
