// The BMD file of a bitmap shape (flight program): three tagged chunks (a
// version byte '4', an optional tilt switch and top-view percentage, a
// name and the shape data D), loaded into an entry of EMS pool 1 as a
// bitmap shape record and installed as an existing shape id's pointer.
// D is checked whole before anything is installed. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The three chunk tags: the flight program's strings.
inline constexpr uint16_t KV_BMD_TAG_VERSION = 0x1D64;
inline constexpr uint16_t KV_BMD_TAG_TILT = 0x1D69;
inline constexpr uint16_t KV_BMD_TAG_DATA = 0x1D6E;
inline constexpr uint8_t BMD_VERSION = '4';
inline constexpr uint16_t BMD_NAME_BYTES = 8;
// The pool that holds bitmap shapes, and the record's bytes beyond the
// chunk (30 of header minus the 8-byte name).
inline constexpr int16_t BMD_POOL = 1;
inline constexpr uint16_t BMD_ENTRY_EXTRA = 22;

// Loads the file (data-segment name) as shape id's bitmap shape with its
// first frame at global sprite base: the far address of D, or 0 with the
// id unchanged.
far_ptr bmd_load_far(int16_t id, int16_t base, uint16_t file);
far_ptr bmd_load(int16_t id, int16_t base, uint16_t file);
// dos_free of the shape's pointer (a page-frame address: frees nothing).
void bmd_free(int16_t id);
// 1 when the n bytes of D at host memory d hold a pivot table, lists
// whose counts and offsets lie inside D and items whose frame indexes
// name pivot entries.
bool bmd_data_ok(const uint8_t* d, uint32_t n);
