// The DOS programs' EMS library: detection of the driver, allocation of
// 16 KiB pages by byte count, resizing, release, and mapping a handle's
// first pages into the page frame with the previous mapping saved and put
// back. It works on the running program's own variables (`ems_present`,
// `ems_error`, `ems_handles`, `ems_signature`); the flight program also
// keeps a page count per handle entry and the frame segment at fixed
// offsets of its data segment. The mission shell has none of the
// variables. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Entries of `ems_handles` (u16 each, 0 = free). Entry 31 is never handed
// out by lib_ems_alloc.
inline constexpr int EMS_LIB_HANDLE_ENTRIES = 32;

// Flight program only, fixed data-segment offsets.
inline constexpr uint16_t KV_EMS_FRAME_SEG = 0x1FE2;     // u16 page-frame segment
inline constexpr uint16_t KV_EMS_PAGE_COUNTS = 0x1FEE;   // u16[32], parallel to ems_handles
inline constexpr uint16_t KV_EMS_LAST_MAP = 0x206E;      // 4 x {u16 logical, u16 physical}
inline constexpr uint16_t KV_EMS_LAST_MAP_PAIR = 4;      // bytes per pair
static_assert(KV_EMS_PAGE_COUNTS + 2 * EMS_LIB_HANDLE_ENTRIES <= KV_EMS_LAST_MAP);

// `ems_present` = 1 when the device name at offset 000Ah of the segment in
// vector 67h equals `ems_signature` (the flight program then keeps the
// frame segment); returns `ems_present`.
int lib_ems_detect();
// Free 16 KiB pages.
uint16_t lib_ems_free_pages();
// A handle of (bytes + 3FFFh) / 4000h pages, kept in `ems_handles`; 0 when
// the table is full or EMS refuses (the status then in `ems_error`).
uint16_t lib_ems_alloc(uint32_t bytes);
// Resizes a handle to (bytes + 3FFFh) / 4000h pages; the handle, or 0 with
// the status in `ems_error`.
uint16_t lib_ems_realloc(uint16_t handle, uint32_t bytes);
// Releases a handle and clears its entry; 0 does nothing.
void lib_ems_free(uint16_t handle);
// Releases every handle of the table and clears it.
void lib_ems_free_all();
// Saves the current mapping in the handle, then maps up to four of its
// pages from first_page on into windows 0-3; the frame as segment:0000, or
// 0 with the status in `ems_error`.
far_ptr lib_ems_map(uint16_t handle, uint16_t first_page);
// Puts back the mapping that lib_ems_map saved.
void lib_ems_restore_map(uint16_t handle);
// Maps the handle's pages 0-3 (as many as it has) into windows 0-3 without
// saving; the frame as segment:0000, or 0 with the status in `ems_error`.
far_ptr lib_ems_map_nosave(uint16_t handle);
