// The 3D library's assertion exits and the shape tables' failure table:
// for each failure the DOS programs' own module-name string (a data-segment
// offset), the line and, for some, a message string, in the flight program
// (KV) and the mission shell (LM). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The mission shell's assertion through `assert_fail`, the flight
// program's through `assert_fail0`; names are data-segment offsets.
[[noreturn]] void r3d_assert(uint16_t kv_name, uint16_t kv_line, uint16_t lm_name, uint16_t lm_line);

// The mission shell's fatal report of the 3D library (far source name,
// line, near text or 0); built with the shell's other reports
// (shell_report.cpp).
[[noreturn]] void ts_fatal(far_ptr name, uint16_t line, uint16_t text);

// One row: 0 for a name the program does not use, 0 for no message.
struct r3d_fail_row {
  uint16_t kv_name, kv_line, kv_text;
  uint16_t lm_name, lm_line, lm_text;
};
inline constexpr r3d_fail_row R3D_FAIL_FLAGS = {0x229C, 113, 0, 0x39EA, 123, 0};
inline constexpr r3d_fail_row R3D_FAIL_CLASS = {0x22B4, 120, 0, 0x3A02, 130, 0};
inline constexpr r3d_fail_row R3D_FAIL_SET_CLASS = {0x22CC, 127, 0, 0x3A1A, 137, 0};
inline constexpr r3d_fail_row R3D_FAIL_SUBCLASS = {0x22E4, 134, 0, 0x3A32, 144, 0};
inline constexpr r3d_fail_row R3D_FAIL_SHIFT = {0x22FC, 141, 0, 0x3A4A, 151, 0};
inline constexpr r3d_fail_row R3D_FAIL_NSLOTS = {0x2314, 148, 0, 0x3A62, 158, 0};
inline constexpr r3d_fail_row R3D_FAIL_NVARIANTS_ID = {0x232C, 156, 0, 0x3A7A, 166, 0};
inline constexpr r3d_fail_row R3D_FAIL_NVARIANTS_SLOT = {0x2344, 157, 0, 0x3A92, 167, 0};
inline constexpr r3d_fail_row R3D_FAIL_RADIUS = {0x235C, 165, 0, 0x3AAA, 175, 0};
inline constexpr r3d_fail_row R3D_FAIL_SET_RADIUS = {0x2374, 172, 0, 0x3AC2, 182, 0};
inline constexpr r3d_fail_row R3D_FAIL_RADIUS_WORLD = {0x238C, 181, 0, 0x3ADA, 191, 0};
inline constexpr r3d_fail_row R3D_FAIL_BOX = {0x23A4, 190, 0, 0x3AF2, 200, 0};
inline constexpr r3d_fail_row R3D_FAIL_READ_EOF = {0x2422, 65, 0, 0x3B5A, 63, 0};
inline constexpr r3d_fail_row R3D_FAIL_CLOSE = {0x243A, 72, 0x2452, 0x3B72, 70, 0x3B8A};
inline constexpr r3d_fail_row R3D_FAIL_OPEN = {0x2453, 80, 0x246B, 0x3B8B, 78, 0x3BA3};
inline constexpr r3d_fail_row R3D_FAIL_CHUNK_ALIGN = {0x246C, 112, 0, 0x3BA4, 110, 0};
inline constexpr r3d_fail_row R3D_FAIL_CHUNK_H_SIZE = {0x2484, 140, 0, 0, 0, 0};
inline constexpr r3d_fail_row R3D_FAIL_CHUNK_H_ALIGN = {0x249C, 151, 0, 0, 0, 0};
inline constexpr r3d_fail_row R3D_FAIL_TABLE_H_MAP = {0x24EC, 135, 0, 0, 0, 0};
inline constexpr r3d_fail_row R3D_FAIL_INIT = {0x24B5, 21, 0x24CE, 0x3BBD, 21, 0x3BD6};

// Stops the running program by the row: the mission shell through
// `ts_fatal` when the row has a message for it, else `assert_fail`; the
// flight program through `assert_fail` with its message, else
// `assert_fail0`.
[[noreturn]] void r3d_fail(const r3d_fail_row& row);
