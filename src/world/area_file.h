// The area of a mission in the flight program: its class table of detail
// rules, its world file of statics and groups, and the ground-target
// copies that the mission's attack positions pick out of it. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "core/mem.h"

// ---- Variables of the flight program's data segment -------------------------
inline constexpr uint16_t KV_OBJ_LIST = 0x06F3;         // far: one far pointer per placed static or group
inline constexpr uint16_t KV_OBJ_COUNT = 0x43D6;        // i16: entries of the object list
inline constexpr uint16_t KV_GRID_SHIFT = 0x0C2E;       // i16: shift k of the near-object grid
inline constexpr uint16_t KV_GRID_HALF = 0x0C30;        // i32: half cell, 2^(k-1)
inline constexpr uint16_t KV_WORLD_LOW = 0x0C34;        // lvec: lowest corner of the world bounds
inline constexpr uint16_t KV_WORLD_HIGH = 0x0C40;       // lvec: highest corner
inline constexpr uint16_t KV_GRID_ORIGIN = 0x0C4C;      // lvec: lowest corner, x and y lowered by 2^k
inline constexpr uint16_t KV_TARGET_TEMPLATE = 0x0C58;  // 10 bytes: name template of the target file
inline constexpr uint16_t KV_KIND_WORLD = 0x0C62;       // text: kind of the world file
inline constexpr uint16_t KV_KIND_DETAIL = 0x0C66;      // text: kind of the detail file
inline constexpr uint16_t KV_PRECOUNT_TAG = 0x0C6A;     // text: group chunk's tag path for the pre-count
inline constexpr uint16_t KV_DETAIL_MODE = 0x365C;      // text: open mode of the detail file
inline constexpr uint16_t KV_DEPTH_CAPACITY = 0x367C;   // i16: depth-list capacity
inline constexpr uint16_t KV_DEPTH_RESERVE = 0x367E;    // i16: entries kept for moving objects
inline constexpr uint16_t KV_REBUILD_DIST = 0x36C4;     // i16: rebuild distance of the static gather
inline constexpr uint16_t KV_DEPTH_BLOCK = 0x36D4;      // far: the depth-list block
inline constexpr uint16_t KV_DEPTH_COUNT = 0x36D8;      // i16: depth-list entries
inline constexpr uint16_t KV_VIS_CLASS_COUNT = 0x36DE;      // i16: visibility classes
inline constexpr uint16_t KV_CLASS_TABLE = 0x36E0;      // near: vis_class_rec per class
inline constexpr uint16_t KV_CLASS_DIST = 0x36E2;       // near: i32 distance limit per class
inline constexpr uint16_t KV_HEADER_TAG = 0x36E4;       // text: tag path of the header chunk
inline constexpr uint16_t KV_OBJECT_TAG = 0x36ED;       // text: tag path of the object chunks
inline constexpr uint16_t KV_OBJECT_TAG_DIGIT = 0x36F3; // byte: set to '0'..'5'
inline constexpr uint16_t KV_GROUP_TAG = 0x36F6;        // text: group chunk's tag path for the reader
inline constexpr uint16_t KV_MISSION_DAY = 0x4787;      // u16: mission date (game day)
inline constexpr uint16_t KV_ATTACK_COUNT = 0x5122;     // i16: n attack positions
inline constexpr uint16_t KV_ATTACK_POSITIONS = 0x5124; // near: n lvecs
inline constexpr uint16_t KV_MATCHES = 0x5126;          // near: the match records
inline constexpr uint16_t KV_GROUPS_PLACED = 0x5128;    // i16
inline constexpr uint16_t KV_GROUP_TABLE = 0x512A;      // far: group_entry per group
inline constexpr uint16_t KV_GROUPS_END = 0x512E;       // i16: list index one past the last ordinary group
inline constexpr uint16_t KV_FIRST_GROUP = 0x5130;      // i16: list index of the first group
inline constexpr uint16_t KV_FIRST_LAYER0 = 0x5132;     // i16: first static of shape layer 0 (FFFFh none)
inline constexpr uint16_t KV_FIRST_CLASS1 = 0x5134;     // i16: first static of shape class 1 (FFFFh none)
inline constexpr uint16_t KV_STATICS_PLACED = 0x5136;   // i16
inline constexpr uint16_t KV_STATIC_TABLE = 0x5138;     // far: static_instance per static
inline constexpr uint16_t KV_GT_PTRS = 0x513C;          // far: far pointer per ground-target copy
inline constexpr uint16_t KV_GT_COUNT = 0x5140;         // i16: ground-target copies
inline constexpr uint16_t KV_GT_REFS = 0x5142;          // far: ground-target references
inline constexpr uint16_t KV_GT_COPIES = 0x5146;        // far: ground-target copies
inline constexpr uint16_t KV_RECORD_HANDLER = 0x7110;   // far code: the per-record routine
inline constexpr uint16_t KV_WORLD_HEADER = 0x7114;     // near: the header block while loading, else 0
inline constexpr uint16_t KV_LERP_UNUSED = 0x70FA;      // lerp_rec set by the detail loader, never read
static_assert(KV_WORLD_LOW + 12 == KV_WORLD_HIGH && KV_WORLD_HIGH + 12 == KV_GRID_ORIGIN);
static_assert(KV_GRID_ORIGIN + 12 == KV_TARGET_TEMPLATE && KV_TARGET_TEMPLATE + 10 == KV_KIND_WORLD);
static_assert(KV_OBJECT_TAG + 6 == KV_OBJECT_TAG_DIGIT);

// Fixed places of the flight program: the module names of the two
// assertion sites (run-time far addresses), and the record handler's
// overlay stub and its address (both file-relative).
inline constexpr far_ptr AREA_MODULE = 0x3D31'0000;
inline constexpr far_ptr CLASS_MODULE = 0x386B'0020;
inline constexpr uint32_t KV_RECORD_HANDLER_STUB = 0x3DE9'0034;
inline constexpr uint32_t KV_RECORD_HANDLER_FN = 0x62D2'0199;
// Assertion lines of the two modules.
inline constexpr uint16_t AREA_LINE_HEADER_NEW = 41, AREA_LINE_HEADER_OPEN = 46, AREA_LINE_HEADER_DELETE = 63,
                          AREA_LINE_OBJECTS_OPEN = 91;
inline constexpr uint16_t CLASS_LINE_TABLE_NEW = 33, CLASS_LINE_TABLE = 34, CLASS_LINE_DIST_NEW = 38,
                          CLASS_LINE_DIST = 39, CLASS_LINE_TABLE_DELETE = 51, CLASS_LINE_DIST_DELETE = 57;

// ---- The world file -----------------------------------------------------------
inline constexpr uint16_t WORLD_COUNTS = 256;           // u16 counts of the header chunk
inline constexpr uint16_t WORLD_COUNT_GROUPS = 254;     // ordinary groups
inline constexpr uint16_t WORLD_COUNT_FIELDS = 255;     // field groups
inline constexpr uint16_t WORLD_HEADER_BYTES = 512;
inline constexpr int WORLD_OBJECT_CHUNKS = 6;

// world_obj_rec: also the head of a group record.
inline constexpr uint16_t WOBJ_ID = 2;        // i16: shape id, or a group id when negative
inline constexpr uint16_t WOBJ_POS = 4;       // lvec
inline constexpr uint16_t WOBJ_PITCH = 16;    // a group's heading
inline constexpr uint16_t WOBJ_ROLL = 18;
inline constexpr uint16_t WOBJ_HEADING = 20;
inline constexpr uint16_t WOBJ_SIZE = 26;
inline constexpr uint16_t FIELD_LEAD_IN = 16; // lvec
inline constexpr uint16_t FIELD_EXTENT = 28;  // lvec: width, depth
inline constexpr uint16_t FIELD_REC_SIZE = 40;
static_assert(WOBJ_HEADING + 6 == WOBJ_SIZE && FIELD_EXTENT + 12 == FIELD_REC_SIZE);
// Group chunk records: 16 bytes, then 6 more (ordinary) or 24 more (field).
inline constexpr uint16_t GROUP_REC_HEAD = 16;
inline constexpr uint16_t GROUP_REC_ORDINARY = GROUP_REC_HEAD + 6;
inline constexpr uint16_t GROUP_REC_FIELD = GROUP_REC_HEAD + 24;
static_assert(GROUP_REC_FIELD == FIELD_REC_SIZE);
inline constexpr uint16_t GROUP_ID_FIRST = 0x8000;  // 8000h..BFFFh ordinary, C000h.. field
inline constexpr uint16_t GROUP_ID_FIELD = 0xC000;
inline constexpr uint16_t GROUP_MACRO_MASK = 0x3FFF;

// Class word: draw type in bits 0-4 and the flags of its high byte.
inline constexpr uint16_t CW_DRAW_TYPE = 0x001F;
inline constexpr uint8_t CW_STATIC = 1;            // draw type of statics and field groups
inline constexpr uint8_t CW_HI_ANGLES = 0x08;      // 0800h: angles at +16
inline constexpr uint8_t CW_HI_LEVEL = 0x48;       // 0800h | 4000h: placed with pitch and heading 0
inline constexpr uint8_t CW_HI_GROUP = 0x12;       // 1000h | 0200h: group, heading at +16
inline constexpr uint8_t CW_HI_FIELD = 0x10;       // 1000h
// Kinds of an ordinary group by the date state of its target group.
inline constexpr int16_t DATE_DROPPED = 10;        // not placed
inline constexpr uint8_t KIND_DAMAGED = 2;         // states 1..5
inline constexpr uint8_t KIND_INTACT = 0x10;       // state 0
inline constexpr uint8_t KIND_NONE = 0;            // no target group
inline constexpr uint8_t KIND_OTHER = 0x11;        // any other state

// static_instance.
inline constexpr uint16_t SI_KIND = 0, SI_FLAGS = 1, SI_SHAPE = 2, SI_POS = 4, SI_PITCH = 16, SI_ROLL = 18,
                          SI_HEADING = 20, SI_ZERO = 22, SI_SIZE = 24;
static_assert(SI_ZERO + 2 == SI_SIZE);
// group_entry.
inline constexpr uint16_t GE_KIND = 0, GE_FLAGS = 1, GE_ID = 2, GE_POS = 4, GE_HEADING = 16, GE_STATE = 18,
                          GE_LEAD_IN = 16, GE_EXTENT = 28, GE_SIZE = 42;
inline constexpr uint16_t GE_STATE_BYTES = GE_SIZE - GE_STATE;
static_assert(GE_STATE_BYTES == 24 && GE_EXTENT + 12 <= GE_SIZE);
// Match record: the group found at an attack position and its ground targets.
inline constexpr uint16_t MATCH_GROUP = 0, MATCH_COUNT = 4, MATCH_SIZE = 6;
inline constexpr int16_t ATTACK_MAX = 10;
inline constexpr uint16_t MATCH_BLOCK = ATTACK_MAX * MATCH_SIZE;
static_assert(MATCH_BLOCK == 60);
inline constexpr uint32_t ATTACK_RANGE = 9;  // ldist3 at most
// Ground-target reference: the group and the item index; the copy is the
// 22-byte macro item.
inline constexpr uint16_t GTREF_GROUP = 0, GTREF_ITEM = 4, GTREF_SIZE = 6;
inline constexpr uint16_t GT_COPY_SIZE = 22;
static_assert(GTREF_ITEM + 2 == GTREF_SIZE);

// What the loader sets for the scene.
inline constexpr uint16_t DEPTH_BLOCK_BYTES = 2000;
inline constexpr int16_t DEPTH_CAPACITY = 250, DEPTH_RESERVE = 100, REBUILD_DIST = 7500;
inline constexpr int16_t AREA_DETAIL = 128;
inline constexpr int16_t AREA_CLASSES = 20;
inline constexpr int16_t AREA_MACROS = 31;
inline constexpr uint16_t AREA_MACRO_ITEMS = 500;
inline constexpr int32_t GRID_CELL_DIVISOR = 62;

// ---- Routines -------------------------------------------------------------------

// Once at flight-program start: the class table for 20 classes and the
// distance array, then the macros and their record arena.
void area_init();
// The class table and distance array for count classes (0: nothing).
void ob_init(int16_t count);
// Frees both blocks; at flight-program end.
void ob_done();
// Reads the area named at near offset name: its world file, detail file
// and target lists. positions: near offset of n lvecs (the mission's
// attack positions); counts: near offset of n i16 that receive, per
// position, the number of ground targets matched. Returns the far pointer
// of the ground-target copies (0 when there are none). The world file is
// checked whole before its tables are allocated: more statics, groups or
// entries than the header's counts make room for, a group's macro index
// at or above the macro table's capacity or a group record past its chunk
// stop the game naming file, record and counts.
uint32_t area_load(uint16_t name, uint16_t positions, uint16_t counts, int16_t n);
// At mission start: clears the running state of every placed ordinary group.
void area_free();
// At mission end: frees the area's far blocks and clears their counts.
void area_free2();

// Places one record (near offset): 1 when placed, 0 for a dropped group.
int16_t object_record_handler(uint16_t record);
// Passes every object and group record of the world file to the routine
// at 7110h.
void wd3_read_objects(uint16_t path);
// The header block at 7114h, read when absent.
uint16_t wd3_open(uint16_t path);
void wd3_close();
// The checks area_load makes of the world file named at near offset path
// (with the target lists loaded and the macro table allocated): "" when it
// may be loaded, else what stops the game (file, record and counts). A
// file that does not open gives "" (the loader's assertion report).
std::string world_file_fault(uint16_t path);
// The number of group records whose date state is 10.
int16_t area_read_groups(uint16_t path);
