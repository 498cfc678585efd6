// The ship brains: a group's type-0 lead follows the group's waypoints, the
// other ships keep station on the lead at their formation offsets, and a
// ship stops when the route ends or its lead stops. Three state classes
// (descriptors in the flight program's data) drive them through the brain
// executive (brain_exec.h). Main thread only.
#pragma once

#include <cstdint>

// ---- ship_object fields used here (the record is in object_rec.h) ----------
inline constexpr uint16_t SHIP_SPEED = 116;       // i32: speed in 1/65536 units
inline constexpr uint16_t SHIP_SPEED_WHOLE = 118; // i16: the whole speed (high word of +116)
inline constexpr uint8_t SHIP66_NO_TURN = 0x08;   // +66 bit 3: turning blocked

// ---- ship_type_rec fields ----------------------------------------------------
inline constexpr uint16_t SHIP_TURN_RATE = 72;    // i16: heading units per frame step
inline constexpr uint16_t SHIP_CRUISE = 74;       // i16: whole speed on the route
inline constexpr uint16_t SHIP_ACCEL = 76;        // i16: whole speed per frame step

// ---- Flight program data -----------------------------------------------------
inline constexpr uint16_t KV_SHIP_LAST_SPEED = 0x4330;  // i16: whole speed of the last ship moved
inline constexpr uint16_t KV_SHIP_ON_COURSE = 0x4332;   // u8: 1 when that ship is on course
inline constexpr uint16_t KV_SHIP_CLASSES = 0x0696;     // 3 x u16: the ship state descriptors
inline constexpr int16_t SHIP_CLASS_COUNT = 3;
inline constexpr uint16_t KV_SHIP_STATION_STATE = 0x065A;  // first state of ships of nonzero type
inline constexpr uint16_t KV_SHIP_ROUTE_STATE = 0x066E;    // first state of a group's type-0 lead
// The stop state is KV_SHIP_STOP_STATE (brain_exec.h).

// The three state routines' far addresses in the flight program.
inline constexpr uint16_t SHIP_CODE_SEG = 0x5410;
inline constexpr uint16_t SHIP_KEEP_STATION_OFF = 0x01E7;
inline constexpr uint16_t SHIP_FOLLOW_WP_OFF = 0x018C;
inline constexpr uint16_t SHIP_STOP_OFF = 0x016E;

// Station speed bands: ldist2 from the station point at or below the near
// band backs the ship off (-3 x the lead's speed), at or above the far band
// it hurries (5 x); between them it takes the lead's speed.
inline constexpr int32_t SHIP_STATION_NEAR = 54613;
inline constexpr int32_t SHIP_STATION_FAR = 76459;

// Registers the three ship state descriptors (at sim_init).
void ship_classes_register();
// Enters the first state of the ship: the route for type 0, else station keeping.
void ship_brain_init(uint16_t ship);
// The three state routines; each returns 0.
int16_t ship_keep_station(uint16_t ship);
int16_t ship_follow_waypoints(uint16_t ship);
int16_t ship_stop(uint16_t ship);
// Turns toward the aim (near pointer of an lvec, 0 none), ramps the speed
// toward the desired whole speed and moves the ship.
void ship_steer(uint16_t ship, uint16_t aim, int16_t speed);
// The lead of the ship's group.
uint16_t ship_group_marker(uint16_t ship);
