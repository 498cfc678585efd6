// Formation flying: the slot offsets of the formation table and the
// world points of those slots.
#pragma once

#include <cstdint>

// Every offset lookup copies its 6-byte entry here; the next lookup
// overwrites it.
inline constexpr uint16_t KV_FORM_OFFSET = 0x4020;

// Formation `type`, slot `slot`: copies the svec to KV_FORM_OFFSET and
// returns KV_FORM_OFFSET.
uint16_t formation_offset(int16_t type, int16_t slot);
// The same with the formation type of the plane's flight.
uint16_t formation_offset_of(uint16_t plane, int16_t slot);
// The same for the plane's own slot (its index in its flight).
uint16_t my_formation_offset(uint16_t plane);
// out (lvec) = plane position + the svec at `offset` turned about z by
// the plane's heading (pitch ignored); returns out.
uint16_t formation_point(uint16_t out, uint16_t plane, uint16_t offset);

// Escort scratch of the flight program, cleared by every escort_join pass.
inline constexpr uint16_t KV_ESCORT_DIST = 0x4026;  // i32: ldist2 to the escorted leader
inline constexpr uint16_t KV_ESCORT_LEAD = 0x402A;  // u16: the escorted flight's first live member
inline constexpr uint16_t KV_ESCORT_WP = 0x402C;    // u16: the escort's current waypoint, 0 none
static_assert(KV_ESCORT_WP + 2 == 0x402E);
// The escort's station: an svec at +40 of the flight's script group record.
inline constexpr uint16_t SCRIPT_GROUP_ESCORT = 40;

// Station keeping and joining distances.
inline constexpr int32_t SLOT_CARROT = 8192;      // the carrot's lead ahead of the slot
inline constexpr int32_t SLOT_FAR = 15000;         // beyond: cruise throttle
inline constexpr int16_t SLOT_STEEP = 600;         // pitch above: cruise throttle
inline constexpr int16_t JOIN_TOLERANCE = 2048;
inline constexpr int32_t JOIN_DIST = 3000;
inline constexpr int32_t ESCORT_STATION_DIST = 20000;
inline constexpr int32_t ESCORT_LOW_ALT = 2000;
inline constexpr int32_t ESCORT_ORBIT_RADIUS = 10000;
inline constexpr int32_t ESCORT_ORBIT_ALT = 7000;

// Steers the plane to its slot (the svec at `offset` turned by the
// leader's pitch and heading, ahead of the leader by its velocity) and
// returns bits 1 heading, 2 pitch within the open tolerances of the
// leader's, 4 the slot nearer than `distance` (ldist2).
int16_t fly_formation_slot(uint16_t plane, uint16_t offset, uint16_t leader, int16_t pitch_tol, int16_t heading_tol,
                           int32_t distance);
// Steer routines of `join`, `keep_form`, `escort_join` and `escort_fly`.
int16_t st_join_steer(uint16_t plane);
int16_t st_keep_formation_steer(uint16_t plane);
int16_t st_escort_join_steer(uint16_t plane);
int16_t st_escort_fly_steer(uint16_t plane);
