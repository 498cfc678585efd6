// The world-position database of one area: the map objects of a tagged
// chunk file (airfields, carriers, ground targets, convoy routes), each
// with dated lists of its positions, kind, side and services, and a list of
// object names; everything in the shell's far heap. One database at a time.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The chunk tags (data-segment strings of four characters) and the fatal
// error's text when the header chunk is missing.
inline constexpr uint16_t LM_WD_TAG_HEADER = 0x1D92;
inline constexpr uint16_t LM_WD_NO_HEADER_TEXT = 0x1D97;
inline constexpr uint16_t LM_WD_TAG_OBJECTS = 0x1DA8;
inline constexpr uint16_t LM_WD_TAG_NAMES = 0x1DAD;

// State in the data segment.
inline constexpr uint16_t LM_WD_POINTS = 0x1CD8;        // u16 P, points per position
inline constexpr uint16_t LM_WD_CUR_OBJECT = 0x1CDA;    // far pointer
inline constexpr uint16_t LM_WD_CUR_ENTRY = 0x1CDE;     // far pointer
inline constexpr uint16_t LM_WD_DATE_STRINGS = 0x5412;  // u16 near block of wd_date_strings, 0 = none
inline constexpr uint16_t LM_WD_NAME_ARRAY = 0x5414;    // u16 near array of wd_name_array, 0 = none
inline constexpr uint16_t LM_WD_CUR_LIST = 0x5416;      // u16 0-4
inline constexpr uint16_t LM_WD_OBJECTS = 0x5418;       // far pointer: first object
// Service matches of values above WD_SERVICE_DIRECT: byte 16 s + v.
inline constexpr uint16_t LM_WD_SERVICE_TABLE = 0x1CCE;
inline constexpr int16_t WD_SERVICE_DIRECT = 19;
inline constexpr uint16_t WD_SERVICE_ROW = 16;
// The value of a kind, side or service list that stands for any.
inline constexpr int16_t WD_ANY = 99;

// The lists of an object.
inline constexpr int16_t WD_LIST_POSITIONS = 0, WD_LIST_PAIRS = 1, WD_LIST_KIND = 2, WD_LIST_SIDE = 3,
                         WD_LIST_SERVICE = 4, WD_LISTS = 5;

// Object, 26 bytes: far next, u16 id, five far list heads.
inline constexpr uint16_t WDO_NEXT = 0, WDO_ID = 4, WDO_LISTS = 6, WDO_BYTES = 26;
static_assert(WDO_LISTS + 4 * WD_LISTS == WDO_BYTES);
// List entry, 10 bytes: far next, u16 game day, then the list's data:
// list 0 a far pointer to P points, list 1 the words a and b, lists 2-4
// the value word.
inline constexpr uint16_t WDE_NEXT = 0, WDE_DAY = 4, WDE_POINTS = 6, WDE_A = 6, WDE_B = 8, WDE_VALUE = 6,
                          WDE_BYTES = 10;
static_assert(WDE_B + 2 == WDE_BYTES);
// A point: i32 x, y, altitude.
inline constexpr uint16_t WD_POINT_BYTES = 12;
// Name node, 37 bytes: far next, u16 id, the name (30 characters and NUL).
inline constexpr uint16_t WDN_NEXT = 0, WDN_ID = 4, WDN_NAME = 6, WD_NAME_MAX = 30, WDN_BYTES = 37;
static_assert(WDN_NAME + WD_NAME_MAX + 1 == WDN_BYTES);
// The fixed node the names hang off, in the database module's far data;
// its id seeds the numbering of names given without one.
inline constexpr far_ptr LM_WD_NAME_ANCHOR = make_far(0x4E8C, 0x000C);

// The most points a position can hold: its block is addressed within one
// segment.
inline constexpr uint16_t WD_MAX_POINTS = 0xFFFF / WD_POINT_BYTES;

void wd_load_database(uint16_t name);
void wd_close();
int16_t wd_count();
int16_t wd_record_id(int16_t n);
// out: a near 12-byte point, six words -1 when no position is in force.
void wd_position(int16_t object, uint16_t day, uint16_t out, int16_t by_id);
void wd_position_mid(int16_t object, uint16_t day, uint16_t out, int16_t by_id);
int16_t wd_kind(int16_t object, uint16_t day, int16_t any_rule, int16_t by_id);
int16_t wd_side_matches(int16_t object, uint16_t day, int16_t side, int16_t by_id);
int16_t wd_find_for_service(uint16_t day, int16_t service, int16_t n);
int16_t wd_id_by_name(uint16_t name);
far_ptr wd_name_by_id(int16_t id);
uint16_t wd_name_array();
int16_t wd_list_length();
uint16_t wd_date_strings();
uint16_t wd_points_per_pos();
int16_t wd_current_list();
int16_t wd_find_near();
