// The counted input stream of the mission shell: one open file whose every
// read is checked against the bytes still allowed, and the shell's far
// reads and writes through its 128-byte transfer buffer.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_STREAM = make_far(0x4E9C, 0x0000);  // module text of the reports

inline constexpr uint16_t LM_EMD_REMAINING = 0x5AF8;  // u16
inline constexpr uint16_t LM_EMD_HANDLE = 0x5AFA;     // u16
inline constexpr uint16_t LM_IO_BUFFER = 0x419A;      // 128 bytes
inline constexpr uint16_t LM_IO_BUFFER_BYTES = 128;
inline constexpr uint16_t LM_EMD_MODE = 0x1E04;       // mode string of emd_open

void emd_set_stream(uint16_t file);
uint32_t emd_open(uint16_t name);
void emd_read(uint16_t dst, uint16_t size, uint16_t n);
uint16_t emd_read_far(far_ptr dst, uint16_t size, uint16_t n);
uint8_t emd_read_u8();
void emd_read_date(far_ptr dst);
uint16_t emd_read_string();
void emd_write(uint16_t src, uint16_t size, uint16_t n);
void emd_write_far(far_ptr src, uint16_t size, uint16_t n);
far_ptr emd_close(int16_t keep_rest);
far_ptr emd_close_rest_far();
