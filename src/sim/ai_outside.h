// What the brain executive calls of the other computer-pilot and world
// routines: launches of held flights, spotting and targets, gunnery, the
// threat check, waypoints and the world clamp. Those not built yet are
// stand-ins that stop the game as not ported (ai_stand_ins.cpp). The
// executive reaches all of them through one table, which tests replace
// with recording fakes (brain_exec_test.h).
#pragma once

#include <cstdint>

#include "sim/elements.h"
#include "sim/intercept.h"
#include "sim/near_grid.h"
#include "sim/targets.h"
#include "sim/waypoints.h"

// Aim and fire of every plane, once per frame.
void all_gunnery();
// The player's alerts on the nearest enemy, in the player's think pass.
void player_threat_update(uint16_t plane);
// Per-frame bookkeeping of a plane flight.
void flight_targets_update(uint16_t flight);
// 1 when the plane's state was changed or handed to target choice.
int16_t brain_threat_check(uint16_t plane);
// A plane went down: its flight's elements and pairs are made again.
void ai_forget_plane(uint16_t plane);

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
