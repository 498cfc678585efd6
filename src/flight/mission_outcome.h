// How the mission went: the flight counts of the result (members still
// active, lost, the player's flight's losses, whether it reached the
// target area) and the outcome code and goal fraction of each mission
// type, which results_write puts into the result record. The goal
// fraction of a flight and the route and down queries are reached through
// the flight program's seam. Main thread only.
#pragma once

#include <cstdint>

#include "sim/goal_state.h"

// Mission types (the mission header's byte 1 at KV_MISSION_KIND, waypoints.h).
inline constexpr uint8_t MT_ACE_DUEL = 0;
inline constexpr uint8_t MT_SQUADRON_DUEL = 1;
inline constexpr uint8_t MT_PATROL = 2;
inline constexpr uint8_t MT_SWEEP = 3;
inline constexpr uint8_t MT_SCRAMBLE = 4;
inline constexpr uint8_t MT_FREE = 5;  // no generated mission: judged by the landing
inline constexpr uint8_t MT_ESCORT = 6;
inline constexpr uint8_t MT_INTERCEPT = 7;
inline constexpr uint8_t MT_SHIP_STRIKE = 8;
inline constexpr uint8_t MT_GROUND_ATTACK = 9;
inline constexpr uint8_t MT_KAMIKAZE = 10;

// The quartile bounds of a goal fraction (FRACTION_FULL, goal_state.h).
inline constexpr int16_t QUARTILE_1 = 307;
inline constexpr int16_t QUARTILE_2 = 716;

// Members of the flight still active (0 for flight 0, a flight without
// members and kinds other than planes and ship groups).
int16_t kv_flight_active_5254(uint16_t flight);
// Member count (0 for flight 0).
int16_t flight_size(uint16_t flight);
// Member count minus active members.
int16_t flight_lost(uint16_t flight);
// Planes of the player's flight lost.
int16_t aircraft_lost();
// 1 when some member of the player's flight reached its target area.
int16_t reached_area();
// 0 for 0; 1 below 307; 2 below 716; 3 below 1024; else 4.
int16_t quartile(int16_t fraction);
// Writes the outcome code (-1 none) at outcome_at and the goal fraction
// (0..1024) at fraction_at, by the mission type.
void mission_result(uint16_t outcome_at, uint16_t fraction_at);
