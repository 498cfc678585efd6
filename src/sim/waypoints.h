// Waypoints of flights and ship groups: the waypoint record, the cursor
// of a flight (flight_rec +22), the position of a waypoint handed out in
// four rotating buffers, the advance of a route as its leader arrives, a
// flight's home, the texts of waypoint messages, the bounding centre of a
// set of positions, and the module's start and end. Records live in the
// flight program's data segment, addressed by near offsets. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "sim/object_rec.h"

// ---- waypoint_rec (14 bytes of kind 0, 8 of the other kinds) ------------------------
inline constexpr uint16_t WP_KIND = 0;      // u8
inline constexpr uint16_t WP_MESSAGE = 1;   // u8: message number, bit 7 set none
inline constexpr uint16_t WP_POS = 2;       // lvec (kind 0)
inline constexpr uint16_t WP_SOURCE = 2;    // i16 (other kinds): the flight or object
inline constexpr uint16_t WP_ALT = 4;       // i32 (other kinds)
inline constexpr uint16_t WP_FIXED_SIZE = 14;
inline constexpr uint16_t WP_REF_SIZE = 8;
static_assert(WP_POS + 12 == WP_FIXED_SIZE && WP_ALT + 4 == WP_REF_SIZE);
inline constexpr uint8_t WP_KIND_FIXED = 0;
inline constexpr uint8_t WP_KIND_FLIGHT = 1;
inline constexpr uint8_t WP_KIND_OBJECT2 = 2;
inline constexpr uint8_t WP_KIND_OBJECT3 = 3;
inline constexpr uint8_t WP_KIND_OBJECT5 = 5;
inline constexpr uint8_t WP_MESSAGE_NONE = 0x80;

// ---- wp_cursor (6 bytes, at flight_rec +22) --------------------------------------------
inline constexpr uint16_t CUR_INDEX = 0;    // i16: outside 0..count-1 the route is finished
inline constexpr uint16_t CUR_COUNT = 2;    // i16
inline constexpr uint16_t CUR_LIST = 4;     // u16: list of waypoint_rec pointers
inline constexpr uint16_t CUR_SIZE = 6;
static_assert(FLT_WP_INDEX + CUR_COUNT == FLT_WP_COUNT && FLT_WP_INDEX + CUR_LIST == FLT_WP_LIST);

// ---- The module's data-segment variables ---------------------------------------------
inline constexpr uint16_t KV_WP_BUFFERS = 0x5BEA;      // 4 x 12 bytes: handed-out positions
inline constexpr uint16_t WP_BUFFER_COUNT = 4;
inline constexpr uint16_t WP_BUFFER_SIZE = 12;
inline constexpr uint16_t KV_WP_BUFFER_PTRS = 0x5C1A;  // 4 x u16: the buffers
inline constexpr uint16_t KV_WP_NEXT = 0x5C22;         // i16: next buffer, 0..3
inline constexpr uint16_t KV_WP_STARTED = 0x5C24;      // i16: module flag, 1 from mission start
static_assert(KV_WP_BUFFERS + WP_BUFFER_COUNT * WP_BUFFER_SIZE == 0x5C1A);
inline constexpr uint16_t KV_WP_RESULT = 0x522A;       // lvec: bounding centre, midpoint
inline constexpr uint16_t KV_WP_NO_SOURCE = 0x0000;    // 12 bytes read for kinds 4 and above 5
// The mission's message block: far table of text offsets and far texts.
inline constexpr uint16_t KV_MSG_TABLE_OFF = 0x4745;   // u16
inline constexpr uint16_t KV_MSG_TABLE_SEG = 0x4747;   // u16
inline constexpr uint16_t KV_MSG_TEXTS_OFF = 0x4749;   // u16
inline constexpr uint16_t KV_MSG_TEXTS_SEG = 0x474B;   // u16
// The shell's variables that the advance reads.
inline constexpr uint16_t KV_AUTOPILOT_JUMP = 0x3F04;  // i16: nonzero during an autopilot jump
inline constexpr uint16_t KV_TIME_SKIP = 0x069C;       // i16: nonzero while time is skipped
inline constexpr uint16_t KV_MISSION_KIND = 0x477C;    // u8: 5 repeats routes
inline constexpr uint8_t MISSION_KIND_REPEAT = 5;

// Advance distances (ldist2 below the limit).
inline constexpr uint32_t WP_JUMP_DIST = 99;
inline constexpr uint32_t WP_COVER_DIST = 10000;       // task kind 6
inline constexpr uint32_t WP_NEAR_DIST = 5000;
inline constexpr uint32_t SHIP_WP_NEAR_DIST = 500;     // a ship group's advance: below this
inline constexpr uint8_t OBJ28_WP_JUMP = 0x04;         // plane +28 bit 2: advances during a jump
inline constexpr uint8_t OBJ28_WP_ARRIVED = 0x02;      // plane +28 bit 1: arrived during a jump
inline constexpr uint16_t HOME_PLACE_POS = 4;          // lvec of the mission_place a flight's base names

// The position of a waypoint: its own for kind 0, else the next rotating
// buffer with the source's x and y and the record's altitude. A buffer
// stays valid until four more positions were handed out.
uint16_t waypoint_pos(uint16_t rec);
// The record at the cursor's index + delta, or 0 outside 0..count-1.
uint16_t wp_cursor_get(uint16_t cursor, int16_t delta);
// That record's position, or 0.
uint16_t wp_cursor_pos(uint16_t cursor, int16_t delta);
// The current record's position, or 0.
uint16_t wp_current_pos(uint16_t cursor);
// The same for the flight's cursor.
uint16_t flight_wp_pos(uint16_t flight);
// Moves the index by n and returns 1; or parks it at the count and returns
// 0 when the new index lies outside 0..count-1.
int16_t wp_cursor_advance(uint16_t cursor, int16_t n);
// The leader's advance in the act pass.
void waypoint_advance(uint16_t leader);
// A ship group's advance: the ship stops when the route ends.
void ship_waypoint_advance(uint16_t ship, uint16_t cursor);
// The flight's home position (near pointer), 0 when a carrier-less flight
// has no home waypoint.
uint16_t flight_home(uint16_t flight);
// The current waypoint's message text, or 0.
far_ptr waypoint_message(uint16_t flight);
// Message n of the mission's message block.
far_ptr message_text(int16_t n);
// KV_WP_RESULT holding the centre of the bounding box of n positions
// (list: n near pointers).
uint16_t bounding_centre(uint16_t list, int16_t n);
// KV_WP_RESULT holding the halfway point of two positions.
uint16_t midpoint(uint16_t a, uint16_t b);
// Program start and mission end: buffers, index and flag cleared, the
// buffer pointers set.
void wp_init();
void wp_buffers_init();
// Mission start: the module flag set.
void wp_flag_set();
// wind_apply when the realism weather byte differs from the active record.
void weather_refresh();
void spawn_nop();
