// Mission goals of the flight program: for every plane, ship and target
// place, whether the enemy engages it, whether it reached or left its
// target area, must go home or finished its flight's task; the contact
// flags that turn the world detail down in combat; the player's done flag;
// and the part of a flight's targets destroyed. The work is spread over
// four phases, one per simulation step. The goal state lives in
// sim/goal_state.h. Main thread only.
#pragma once

#include <cstdint>

#include "sim/goal_state.h"

// The status bits of world_object +26..+31 are in sim/goal_state.h.

// Flags of a place (+30) and of a flight (+59).
inline constexpr uint8_t PLACE_THREATENED = 0x01;
inline constexpr uint8_t PLACE_SAFE = 0x02;
inline constexpr uint8_t PLACE_APPROACHED = 0x08;  // by an armed enemy
inline constexpr uint8_t PLACE_NOT_GOAL = 0x0D;    // place kind never examined
// (A flight's finished bit +59 bit 2 is FLT59_BREAK_OFF, sim/targets.h.)

// Flight target kinds (+67).
inline constexpr uint8_t TARGETS_FLIGHTS = 0, TARGETS_PLACE = 1, TARGETS_SHIPS = 2, TARGETS_OBJECTS = 3;

// Distances (world units).
inline constexpr uint32_t GOAL_NEAR = 24999;        // a pair is near at this or less
inline constexpr int32_t AREA_REACHED = 50000;
inline constexpr int32_t AREA_LEFT = 150000;
inline constexpr uint32_t NO_DISTANCE = 0xFFFFFFFF; // nearest distance: none measured
inline constexpr int16_t DAMAGE_GO_HOME = 818;      // damage word above this: go home

// Hysteresis of the contact flags: set at or below, cleared above.
inline constexpr uint32_t CONTACT_AIR_SET = 7999, CONTACT_AIR_CLEAR = 30000;
inline constexpr uint32_t CONTACT_SHIPS_SET = 19999, CONTACT_SHIPS_CLEAR = 30000;
inline constexpr uint32_t CONTACT_PLACES_SET = 31999, CONTACT_PLACES_CLEAR = 45000;

// crash_imminent's limits.
inline constexpr int32_t CRASH_ALT = 1200;
inline constexpr int16_t CRASH_PITCH = -1820;
inline constexpr uint16_t PLANE_W148 = 148;  // i16
inline constexpr int16_t CRASH_W148 = 1200;

void goal_init();
void goal_update();
int16_t targets(uint16_t flight, uint16_t object);
int16_t near_targets(uint16_t plane, int32_t distance);
void status_prefix(uint16_t plane);
void mark_contact(uint16_t a, uint16_t b, int16_t near);
void ship_vs(uint16_t ship, uint16_t list, int16_t count, uint32_t& nearest);
void place_vs(uint16_t place, uint16_t list, int16_t count, uint32_t& nearest);
void ship_hit_flags(uint16_t ship);
int16_t crash_imminent(uint16_t plane);
int16_t objective_done(uint16_t plane);
void update_done(uint16_t plane);
int16_t goal_fraction(uint16_t flight);
// The object test of "armed": bombs or torpedo, rockets left, a torpedo
// loaded, or +27 bit 7 clear.
int16_t object_armed(uint16_t obj);
