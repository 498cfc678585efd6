// Lists of fixed-size far elements, most of them dated (each element is in
// force from its day until the next element's day).
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_LISTS = make_far(0x4E9E, 0x0000);  // module text of the reports

// `dated_list`: the 10-byte header, owned by its caller.
inline constexpr uint16_t DL_SIZE = 0;    // u16 element size
inline constexpr uint16_t DL_COUNT = 2;   // u16 element count
inline constexpr uint16_t DL_CURSOR = 4;  // u16 index of the element last returned
inline constexpr uint16_t DL_ELEMS = 6;   // far pointer, 0 when empty
inline constexpr uint16_t DATED_LIST_BYTES = 10;

// The empty routine whose address marks dated elements (a 3-byte date,
// then size - 2 raw bytes).
inline constexpr uint32_t FA_LIST_DATED_MARKER = 0x273B0249;
void list_dated_marker();
// Its run-time far value, as tables and callers store it.
far_ptr list_dated_marker_far();

// Reads the count and the elements from the counted stream; read_cb 0 =
// raw elements, list_dated_marker_far() = dated, else a routine called
// with each element's far address.
void list_read(far_ptr list, uint16_t size, far_ptr read_cb);
void list_free(far_ptr list, far_ptr free_cb);
int16_t list_count(far_ptr list);
far_ptr list_first(far_ptr list);
far_ptr lm_list_next(far_ptr list);
far_ptr list_last(far_ptr list);
far_ptr list_at(far_ptr list, int16_t index);
far_ptr list_find_dated(far_ptr list, uint16_t day);
uint16_t list_first_date(far_ptr list);
far_ptr keyed_lookup(far_ptr list, uint16_t key_off, uint8_t key, uint16_t day, uint16_t end_day, int16_t& found);
