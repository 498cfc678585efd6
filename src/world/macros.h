// World macros and the scene record arena of the flight program: the table
// of the area's macro groups (shape placements relative to a group's
// position, loaded from the area's macro file), their expansion into the
// program's fixed member buffer, and the double-ended arena of the scene
// builder's 30- and 40-byte working records. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_RECORD_ARENA = 0x36A8;   // far: the record arena buffer
inline constexpr uint16_t KV_MACRO_CAPACITY = 0x36AC; // i16: table capacity (31)
inline constexpr uint16_t KV_MACRO_TABLE = 0x36AE;    // far: capacity x macro_rec
inline constexpr uint16_t KV_MACRO_COUNT = 0x36B2;    // i16: macros loaded
inline constexpr uint16_t KV_MACRO_REF = 0x36B4;      // lvec: macro_distance's reference point (image data)
inline constexpr uint16_t KV_ARENA30_TOP = 0x710A;    // u16: where the last 40-byte record begins
inline constexpr uint16_t KV_ARENA30_BOTTOM = 0x710C; // u16: where the next 30-byte record begins
inline constexpr uint16_t KV_ARENA30_MARK = 0x710E;   // u16: the arena's byte count plus 1

// macro_rec, one table entry.
inline constexpr uint16_t MACRO_COUNT = 0;    // i16: member count
inline constexpr uint16_t MACRO_ORIGIN = 2;   // lvec: the group's origin as stored
inline constexpr uint16_t MACRO_MEMBERS = 14; // far: count x macro_item
inline constexpr uint16_t MACRO_REC_SIZE = 18;
static_assert(MACRO_MEMBERS + 4 == MACRO_REC_SIZE);

// macro_item, one member (the placement record of a ground object).
inline constexpr uint16_t MITEM_SHAPE = 2;    // i16: shape id, FFFFh skipped at load
inline constexpr uint16_t MITEM_X = 4;        // i32, offset from the group position
inline constexpr uint16_t MITEM_Y = 8;        // i32
inline constexpr uint16_t MITEM_Z = 12;       // i32, kept as stored
inline constexpr uint16_t MITEM_HEADING = 20; // i16
inline constexpr uint16_t MACRO_ITEM_SIZE = 22;
static_assert(MITEM_HEADING + 2 == MACRO_ITEM_SIZE);

// The expansion buffer: the flight program's array at 3D05:0000, which ends
// where the module name at 3D31:0000 begins: 704 bytes, 32 members.
inline constexpr uint32_t MACRO_EXPAND_LIN = 0x3D050;
inline constexpr uint16_t MACRO_EXPAND_MAX = 32;
static_assert(MACRO_EXPAND_LIN + MACRO_EXPAND_MAX * MACRO_ITEM_SIZE == 0x3D310);

// A group object (far): class word, shape-id word at +2, x/y at +4/+8,
// heading at +16, a special group's centre lvec at +28.
inline constexpr uint16_t GROUP_ID = 2;
inline constexpr uint16_t GROUP_X = 4;
inline constexpr uint16_t GROUP_Y = 8;
inline constexpr uint16_t GROUP_HEADING = 16;
inline constexpr uint16_t GROUP_CENTRE = 28;
inline constexpr uint16_t GROUP_MACRO = 0x8000;   // 8000h..BFFFh: macro index in the low 14 bits
inline constexpr uint16_t GROUP_SPECIAL = 0xC000; // C000h..FFFFh: centre at +28

// Assertion lines of the module (its name text is not known).
inline constexpr uint16_t MACRO_LINE_TABLE = 100;
inline constexpr uint16_t MACRO_LINE_ARENA = 104;
inline constexpr uint16_t MACRO_LINE_OPEN = 424;
inline constexpr uint16_t MACRO_LINE_MEMBERS = 451;

// The table (capacity entries) and the arena (m x 22 bytes), zeroed DOS
// blocks; the size marker m x 22 + 1.
void macros_alloc(int16_t capacity, uint16_t m);
// Appends the groups of the macro file named at near offset name, up to
// the table's capacity. The file is checked whole before anything is
// allocated: a group that runs past the file's end or announces more than
// MACRO_EXPAND_MAX members stops the game naming file, group and field.
void macros_load(uint16_t name);
void macros_clear();
void macros_free();
// Copies the members of the group's macro into the expansion buffer,
// turned by the group's heading (when not 0) and moved to its x and y;
// the member count. A macro index at or above the loaded count expands
// nothing (0).
int16_t macro_expand(far_ptr group);
// ldist3 from the reference point to the group's centre: a special group's
// own centre vector, a macro group's macro origin; 0 for any other object
// and for a macro group whose index is at or above the loaded count.
uint32_t macro_distance(far_ptr group);
far_ptr macro_entry(uint16_t index);

void kv_arena_reset_34f1();
far_ptr arena_alloc30();
far_ptr arena_alloc40();
void arena_free30();
void arena_free40();
