// Dogfight geometry of the computer pilots: the dogfight state
// descriptors that other modules enter, the ground-clearance tests and
// the test that another plane sits on a plane's tail. Planes are near
// offsets of plane_object records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

// Dogfight state descriptors (state_class, flight program data).
inline constexpr uint16_t KV_STATE_CLIMB = 0x16B5;
inline constexpr uint16_t KV_STATE_PURSUE = 0x16C9;
inline constexpr uint16_t KV_STATE_DIVE = 0x16DD;
inline constexpr uint16_t KV_STATE_GUNS = 0x16F1;
inline constexpr uint16_t KV_STATE_HEADON_A = 0x1719;
inline constexpr uint16_t KV_STATE_HEADON_B = 0x172D;
inline constexpr uint16_t KV_STATE_DEFEND = 0x1769;
inline constexpr uint16_t KV_STATE_DOGFIGHT = 0x177D;
inline constexpr uint16_t KV_STATE_REGROUP = 0x17F5;
inline constexpr uint16_t KV_STATE_COVER = 0x1809;
inline constexpr uint16_t KV_STATE_PULLUP = 0x186D;

// State flag bits (state_class +6) read by the dogfight tests.
inline constexpr uint16_t SC_ATTACKING = 0x0008;       // holds an attack slot on its target
inline constexpr uint16_t SC_NO_GROUND_AVOID = 0x0100; // exempt from the ground-avoidance check
// Plane +69 bit 6: the ground-avoidance check is off for this plane.
inline constexpr uint16_t PLANE_BITS69 = 69;
inline constexpr uint8_t BITS69_NO_GROUND_AVOID = 0x40;

// Ground clearance: the base is the ground height below the plane (+184),
// lowered by 3000 when that height is at most 2000.
inline constexpr int16_t GROUND_LOW_LIMIT = 2000;
inline constexpr int32_t GROUND_LOW_DROP = 3000;
inline constexpr int32_t CLEAR_HIGH_ENOUGH = 7000;  // high_enough_4000
inline constexpr int32_t CLEAR_TOO_LOW = 3000;      // too_low, plus its extra
inline constexpr int32_t CLEAR_PULL_UP = 4200;      // ground_avoid_check

// On-tail test: the other plane's distance to its target (+211) at most
// this, its bearing (+209) within +-8192 and its aspect within 8000h +- 2000h.
inline constexpr int32_t TAIL_DIST_MAX = 8999;
inline constexpr int16_t TAIL_BEARING_HALF = 8192;
inline constexpr uint16_t TAIL_ASPECT_HALF = 0x2000;

// The base the ground-clearance tests measure from.
int32_t ground_base(uint16_t plane);
// Altitude at or above base + 7000; the first argument is not read.
int16_t high_enough_4000(uint16_t unused, uint16_t plane);
// Altitude below base + 3000 + extra.
int16_t too_low(uint16_t plane, int32_t extra);
// Below base + 4200, unless the state's flags have bit 8 or the plane's
// +69 has bit 6: enters `pullup` and returns 1; else 0.
int16_t ground_avoid_check(uint16_t plane);
// 1 when `other` sits on `plane`'s tail: it targets the plane, within
// 8999, with the plane within +-8192 of its nose, flying within 45
// degrees of straight away from it.
int16_t can_dogfight(uint16_t plane, uint16_t other);
