// Fixed data-segment cells of the DOS programs' run-time library: the same
// offsets in all three programs. The start-up variables are written by the
// program runner; errno and the DOS version are read and written by the
// library's routines.
#pragma once

#include <cstdint>

inline constexpr uint16_t DS_ARGC = 0x0084;     // u16 argument count
inline constexpr uint16_t DS_ARGV = 0x0086;     // u16 near offset of the argument vector
inline constexpr uint16_t DS_ENVP = 0x0088;     // u16 environment vector (0)
inline constexpr uint16_t DS_ENV_LEN = 0x008A;  // u16 environment length in bytes
inline constexpr uint16_t DS_ENV_SEG = 0x008C;  // u16 environment segment
inline constexpr uint16_t DS_ENV_VEC = 0x008E;  // u16 size of the environment vector
inline constexpr uint16_t DS_PSP = 0x0090;      // u16 program segment prefix
// The DOS version: the major number in this byte, the minor one above it.
inline constexpr uint16_t DS_DOS_MAJOR = 0x0092;
inline constexpr uint16_t DS_ERRNO = 0x0094;        // i16 the library's error number
inline constexpr uint16_t DS_START_TICKS = 0x0096;  // u32 BIOS tick count at program start
// Both hold the paragraph just above the data segment.
inline constexpr uint16_t DS_TOP_A0 = 0x00A0;
inline constexpr uint16_t DS_TOP_A4 = 0x00A4;
inline constexpr uint16_t DS_MEM_TOP = 0x00A8;  // u16 top of memory from the PSP
