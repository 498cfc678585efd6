// The ace pick lists of the duel and squadron screens: two slots of up to
// 70 rows, four optional fixed rows (codes 0-3) before the aces of a side
// (code ace id + 4), most kills first, each row enabled or disabled.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr int16_t ACELIST_SLOTS = 2;
inline constexpr int16_t ACELIST_ROWS = 70;
inline constexpr int16_t ACELIST_FIXED_ROWS = 4;
inline constexpr uint16_t ACELIST_SLOT_BYTES = 2 * ACELIST_ROWS;  // one slot's enabled words or row values
inline constexpr uint16_t LM_ACELIST_COUNTS = 0x584A;   // u16 per slot
inline constexpr uint16_t LM_ACELIST_ENABLED = 0x584E;  // 70 u16 per slot, non-zero = enabled
inline constexpr uint16_t LM_ACELIST_VALUES = 0x5966;   // 70 u16 per slot: fixed-row number or ace id
inline constexpr uint16_t LM_ACELIST_SLOT = 0x5A7E;     // s8 current slot
inline constexpr uint16_t LM_ACELIST_FIXED = 0x5A7F;    // u8 fixed-rows flag
static_assert(LM_ACELIST_COUNTS + 2 * ACELIST_SLOTS == LM_ACELIST_ENABLED, "pick-list row counts");
static_assert(LM_ACELIST_ENABLED + ACELIST_SLOTS * ACELIST_SLOT_BYTES == LM_ACELIST_VALUES, "pick-list enabled words");
static_assert(LM_ACELIST_VALUES + ACELIST_SLOTS * ACELIST_SLOT_BYTES == LM_ACELIST_SLOT, "pick-list row values");
inline constexpr uint16_t ACELIST_ENABLED_WORD = 0x0101;
// acelist_row_name: fixed row r is string (0, r + 173) of the string table.
inline constexpr int16_t ACELIST_ROW_NAME_FIRST = 173;

void acelist_build(int16_t service, int16_t slot, uint8_t fixed_rows, uint8_t exact_service);
void acelist_select(int16_t slot);
int16_t acelist_id(int16_t row);
int16_t acelist_enabled_count();
int16_t acelist_code(int16_t n);
void acelist_disable(int16_t code, int16_t slot);
far_ptr acelist_name(int16_t row);
far_ptr acelist_row_name(int16_t n);
