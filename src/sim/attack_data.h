// The attack data file of the flight program: per area, the target-table
// row of every ground-object type, and the target tables (object class,
// name index and value of each entry). Read once at start-up; the
// mission scan picks the area's record. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t KV_ATTACK_NAME = 0x149C;     // the file's name (image data)
// (kind: KV_KIND_DATA 05BCh, type_data.h)
inline constexpr uint16_t KV_ATTACK_AREA = 0x576E;     // 26 bytes: the area's row per object type
inline constexpr uint16_t KV_ATTACK_ROWS = 0x5788;     // u16: near rows {i16 m, u16 entries}
inline constexpr uint16_t KV_ATTACK_ROW_COUNT = 0x578A;// i16: N
inline constexpr uint16_t KV_ATTACK_CLASSES = 0x1531;  // 7 near descriptor pointers (image data)
inline constexpr int16_t ATTACK_CLASS_COUNT = 7;
inline constexpr uint16_t KV_GROUND_TARGETS = 0x5142;  // far: 6-byte target references

// The file: 20 area records of 26 bytes, then i16 N and N tables of
// i16 m and m 4-byte entries.
inline constexpr uint16_t ATTACK_AREAS = 20;
inline constexpr uint16_t ATTACK_AREA_SIZE = 26;
inline constexpr uint16_t ATTACK_TABLES_AT = ATTACK_AREAS * ATTACK_AREA_SIZE;
static_assert(ATTACK_TABLES_AT == 520);
inline constexpr uint8_t ATTACK_NO_TARGET = 0x80;     // an area byte's bit 7
inline constexpr uint16_t ATTACK_ROW_COUNT = 0;       // i16 m
inline constexpr uint16_t ATTACK_ROW_ENTRIES = 2;     // u16 near pointer
inline constexpr uint16_t ATTACK_ROW_SIZE = 4;
inline constexpr uint16_t ATTACK_ENTRY_CLASS = 0;     // u8 object class
inline constexpr uint16_t ATTACK_ENTRY_NAME = 1;      // u8 name index (string group 6)
inline constexpr uint16_t ATTACK_ENTRY_VALUE = 2;     // u16
inline constexpr uint16_t ATTACK_ENTRY_SIZE = 4;
static_assert(ATTACK_ENTRY_VALUE + 2 == ATTACK_ENTRY_SIZE);
// Rows and entries are near blocks: their byte counts fit 16 bits.
inline constexpr int16_t ATTACK_TABLES_MAX = 0x3FFF;
// Targets: the 6-byte reference (far world object, i16 state index) and
// the 22-byte copy whose word +2 is its misc type.
inline constexpr uint16_t TARGET_OBJECT = 0;          // far
inline constexpr uint16_t TARGET_STATE = 4;           // i16
inline constexpr uint16_t TARGET_COPY_TYPE = 2;       // u16
inline constexpr uint16_t TARGET_OBJ_TYPE = 2;        // u16: & 1FFFh the ground-object type
inline constexpr uint16_t TARGET_TYPE_MASK = 0x1FFF;
inline constexpr uint16_t TARGET_TYPE_MAX = 25;
// The module's assertion reports.
inline constexpr uint32_t ATTACK_MODULE = 0x3BFD'0000;  // file-relative far address of the module name
inline constexpr uint16_t ATTACK_LINE_AREA = 1182;
inline constexpr uint16_t ATTACK_LINE_OPEN = 1203;
inline constexpr uint16_t ATTACK_LINE_ROWS = 1211;
inline constexpr uint16_t ATTACK_LINE_ENTRIES = 1220;

// Reads the target tables to the near heap and registers the seven
// attack state classes. The file is checked whole first: N and every
// table must lie inside it.
void g_attack_init();
// Reads area record n (1..20) to KV_ATTACK_AREA; an area outside 1..20 is
// refused before the file is opened.
void g_attack_area_load(int16_t n);
// The table entry (near) of a target from its 22-byte copy and 6-byte
// reference (far); 0 when its type is above 25, its area byte has bit 7,
// its row is not a table or the table has no entry of its class.
uint16_t target_entry(far_ptr target22, far_ptr target6);
