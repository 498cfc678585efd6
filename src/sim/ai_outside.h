// What the brain executive calls of the other computer-pilot and world
// routines: launches of held flights, spotting and targets, gunnery, the
// threat check, waypoints and the world clamp. The executive reaches all
// of them through one table, which tests replace with recording fakes
// (brain_exec_test.h).
#pragma once

#include <cstdint>

#include "sim/elements.h"
#include "sim/gunnery.h"
#include "sim/intercept.h"
#include "sim/near_grid.h"
#include "sim/targets.h"
#include "sim/threats.h"
#include "sim/waypoints.h"

struct ai_outside {
  void (*launch_intercept)(uint16_t flight, uint16_t pos);
  void (*all_gunnery)();
  void (*player_threat_update)(uint16_t plane);
  void (*flight_targets_update)(uint16_t flight);
  int16_t (*brain_threat_check)(uint16_t plane);
  int16_t (*plane_is_down)(uint16_t plane);
  int16_t (*plane_in_formation)(uint16_t plane);
  void (*clamp_world)(uint16_t obj);
  void (*waypoint_advance)(uint16_t leader);
  uint16_t (*wp_current_pos)(uint16_t cursor);
  int16_t (*wp_cursor_advance)(uint16_t cursor, int16_t n);
  void (*plane_avoid_collision)(uint16_t plane);
};
