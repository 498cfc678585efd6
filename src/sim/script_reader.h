// The mission script reader of the flight program: the far block of the
// loaded SCRIPT.DAT walked section by section (a u16 type, a u16 count,
// count records), shared by the mission scan and world building. The
// reader's state lives in the data segment. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Reader state (data segment).
inline constexpr uint16_t KV_SCRIPT_BYTES = 0x4515;    // i16: bytes after the version word
inline constexpr uint16_t KV_SCRIPT_FIRST = 0x4517;    // far: first section header
inline constexpr uint16_t KV_SECTION_TYPE = 0x4510;    // i16: type of the current section
inline constexpr uint16_t KV_SECTION_LEFT = 0x450E;    // i16: records left in it
inline constexpr uint16_t KV_READ_LEFT = 0x715A;       // i16: bytes left to read
inline constexpr uint16_t KV_READ_CURSOR = 0x715C;     // far: read cursor
inline constexpr uint16_t KV_SECTION_SIZES = 0x07FB;   // u16 by section type (image data)

// Section types.
inline constexpr int16_t SEC_HEADER = 0;
inline constexpr int16_t SEC_AIRCRAFT = 1;
inline constexpr int16_t SEC_SHIP = 2;
inline constexpr int16_t SEC_3 = 3;
inline constexpr int16_t SEC_PLACE = 4;
inline constexpr int16_t SEC_GROUP = 5;
inline constexpr int16_t SEC_6 = 6;
inline constexpr int16_t SEC_WAYPOINT = 7;
inline constexpr int16_t SEC_MSG_OFFSETS = 8;
inline constexpr int16_t SEC_MSG_TEXTS = 9;
inline constexpr int16_t SCRIPT_SECTION_TYPES = 10;

// Record sizes read by the walks.
inline constexpr uint16_t SCR_HEADER_SIZE = 90;
inline constexpr uint16_t SCR_PLACE_SIZE = 10;
inline constexpr uint16_t SCR_GROUP_SIZE = 58;
inline constexpr uint16_t SCR_WP_HEAD = 2;        // u8 kind, u8 message number
inline constexpr uint16_t SCR_WP_POINT = 12;      // kind 0: the fixed point
inline constexpr uint16_t SCR_WP_REF = 4;         // kinds 1..: i16 index, u16 altitude / 4

// Mission header fields.
inline constexpr uint16_t HDR_MODE = 0;           // u8: 1 marks the mode the flight program reads
inline constexpr uint16_t HDR_AREA = 2;           // u8: area number
inline constexpr uint16_t HDR_WEATHER = 4;        // u8: weather and sky index, 3 overcast
inline constexpr uint16_t HDR_MODULES = 6;        // u8: extension-module mask

// Place record.
inline constexpr uint16_t SCR_PLACE_KIND = 0;     // u8
inline constexpr uint16_t SCR_PLACE_COUNTRY = 1;  // u8
inline constexpr uint16_t SCR_PLACE_X = 2;        // i32
inline constexpr uint16_t SCR_PLACE_Y = 6;        // i32
static_assert(SCR_PLACE_Y + 4 == SCR_PLACE_SIZE);

// Group record.
inline constexpr uint16_t SCR_GRP_KIND = 0;       // u8: 0 plane flight, 1 ship group
inline constexpr uint16_t SCR_GRP_FORMATION = 1;  // u8
inline constexpr uint16_t SCR_GRP_ALT_CLASS = 2;  // u8
inline constexpr uint16_t SCR_GRP_TASK = 3;       // u8
inline constexpr uint16_t SCR_GRP_HEADING = 4;    // u8
inline constexpr uint16_t SCR_GRP_BASE_KIND = 5;  // u8: 0 place, else carrier
inline constexpr uint16_t SCR_GRP_COVER_KIND = 6; // u8: list of the cover indexes
inline constexpr uint16_t SCR_GRP_BASE = 8;       // i16
inline constexpr uint16_t SCR_GRP_MEMBERS = 10;   // i16: member count
inline constexpr uint16_t SCR_GRP_FIRST = 12;     // i16: first member index
inline constexpr uint16_t SCR_GRP_HOME_WP = 14;   // i16: negative none
inline constexpr uint16_t SCR_GRP_COVER_COUNT = 18; // u8
inline constexpr uint16_t SCR_GRP_COVER = 20;     // 3 x i16
inline constexpr uint16_t SCR_GRP_WP_COUNT = 26;  // i16
inline constexpr uint16_t SCR_GRP_WP_FIRST = 28;  // i16
inline constexpr uint16_t SCR_GRP_LAUNCH = 30;    // u8
inline constexpr uint16_t SCR_GRP_ESCORTED = 46;  // i16: negative none
inline constexpr uint16_t SCR_GRP_ROCKETS = 49;   // u8: default rockets
inline constexpr uint16_t SCR_GRP_TORPEDO = 51;   // u8: default torpedo
inline constexpr uint16_t SCR_GRP_STORES = 52;    // 3 x (u8 kind, u8 count)
static_assert(SCR_GRP_STORES + 6 == SCR_GROUP_SIZE);

// Reads n bytes at the cursor into the near buffer when at least n are
// left, advancing cursor and count: 1. With fewer left nothing is read: 0
// (for the 2-byte section head this ends a pass).
int16_t rd_read(uint16_t buf, uint16_t n);
// Skips one record of the current section: a waypoint by its kind (head,
// then 12 bytes for kind 0, else 4), any other type by the size table.
void script_skip_record();
// Starts a pass: the cursor at the first section, the bytes left at the
// script's byte count, no records left.
void script_rewind();
// The next record of the pass: when the section is used up, reads the next
// section head (type and count) through the 2-byte buffer head; then takes
// one record (records left - 1) and returns its section type. -1 when no
// section head can be read (the pass is over).
int16_t script_next(uint16_t head);
// Moves the cursor on by n bytes (offset wrapping in its segment) and
// lowers the bytes left by n.
void script_advance(uint16_t n);
