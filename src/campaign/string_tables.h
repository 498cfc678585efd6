// The shell's words from its string files: the grouped string table (one at
// a time), the screen-description strings with one saved level, the kept
// copies made at start-up, and the description texts of medals, ships and
// aircraft types.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_STRINGS = make_far(0x4E98, 0x0000);
inline constexpr far_ptr LM_MOD_SHIPTXT = make_far(0x4E85, 0x0000);
inline constexpr far_ptr LM_MOD_PLTXT = make_far(0x4E86, 0x0000);

// Grouped string table.
inline constexpr uint16_t LM_STRINGS_LOADED = 0x1DC1;  // u8
inline constexpr uint16_t LM_STRINGS_GROUPS = 0x5786;  // u16 group count
inline constexpr uint16_t LM_STRINGS_INDEX = 0x5788;   // near pointer to g near pointers
inline constexpr uint16_t LM_STRINGS_TEXT = 0x578A;    // far pointer
inline constexpr uint16_t LM_STRINGS_MODE = 0x1DC8;
// Screen strings.
inline constexpr uint16_t LM_SCD_CURRENT = 0x5792;  // far pointer
inline constexpr uint16_t LM_SCD_SAVED = 0x578E;    // far pointer
inline constexpr uint16_t LM_SCD_SIZE = 0x1DBF;     // u16, 0 = none
inline constexpr uint16_t LM_SCD_MODE = 0x1DC2, LM_SCD_NEW_MODE = 0x1DC5;
// Kept copies.
inline constexpr uint16_t LM_KEPT_GROUP2 = 0x5796;  // 3 far pointers
inline constexpr uint16_t LM_RANK_NAMES = 0x57A2;   // 42 far pointers
inline constexpr int16_t RANK_NAME_COUNT = 42;

// Description texts.
inline constexpr uint16_t LM_MEDABBR = 0x1054;  // far pointer to the loaded text table
inline constexpr uint16_t LM_MEDABBR_BASE = 0x1058, LM_MEDABBR_EXT = 0x1060;
inline constexpr uint16_t LM_SHIPTXT_BASE = 0x1B20, LM_SHIPTXT_EXT = 0x1B28;
inline constexpr uint16_t LM_SHIPTXT_HANDLE = 0x528C;  // u16 record-table handle
inline constexpr uint16_t LM_SHIPTXT_COUNT = 0x528A;   // u16 cached count
inline constexpr uint16_t LM_PLTXT_BASE = 0x1B2E, LM_PLTXT_EXT = 0x1B34;
inline constexpr uint16_t LM_PLTXT_HANDLE = 0x1B2C;  // u16, 0 = closed
// The ship description record, 23 bytes.
inline constexpr uint16_t SHIP_TEXT = 0;    // u16 description text offset
inline constexpr uint16_t SHIP_NATION = 2;  // u8
inline constexpr uint16_t SHIP_NAME = 3;    // char[20], NUL-terminated
inline constexpr uint16_t SHIP_NAME_BYTES = 20;
inline constexpr uint16_t SHIP_REC_BYTES = 23;
static_assert(SHIP_NAME + SHIP_NAME_BYTES == SHIP_REC_BYTES, "the ship description record");
// The aircraft description record: its description text offset.
inline constexpr uint16_t PLTXT_REC_BYTES = 2;

void lm_strings_load_24e3(uint16_t name);
void strings_free();
far_ptr strings_get(int16_t group, int16_t i);
void strings_dup_near(uint16_t array, int16_t count, int16_t group);
void strings_free_near(uint16_t array, int16_t count);
void strings_dup_far(uint16_t array, int16_t count, int16_t group);
void strings_free_far(uint16_t array, int16_t count);
void strings_dup_ranks();

void scd_load(uint16_t name, uint16_t size);
void scd_load_new(uint16_t name, uint16_t size);
void scd_push();
void scd_pop();
far_ptr scd_string(int16_t i);

void medabbr_open();
void medabbr_close();
far_ptr medabbr_text(int16_t medal);
void shiptxt_open();
void shiptxt_close();
int16_t shiptxt_count();
far_ptr shiptxt_name(int16_t id);
int16_t shiptxt_is_nation(int16_t id, uint8_t nation);
far_ptr shiptxt_text(int16_t id);
void pltxt_open();
void pltxt_close();
far_ptr pltxt_text(int16_t aircraft_type);
