// The bullet class of the ordnance pool: each bullet's flight, its hit
// tests against ground objects, planes, ships, water and ground, and its
// drawing as a tracer. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The bullet class number (its row of the ordnance class table).
inline constexpr uint16_t KV_BULLET_CLASS = 0x1348;   // u16
// The bullet class's routines in the flight program (file-relative).
inline constexpr uint32_t BULLET_UPDATE_FN = 0x0769'0637;
inline constexpr uint32_t BULLET_DRAW_FN = 0x0769'08A3;
// Bullet item fields past the ordnance item's head.
inline constexpr uint16_t BUL_TAIL = 28;      // svec: old minus new position of the last step
inline constexpr uint16_t BUL_DIR = 34;       // svec: unit direction x 16384
inline constexpr uint16_t BUL_LIFE = 40;      // i16: simulation-time units left
inline constexpr uint16_t BUL_TEST = 42;      // i16: nonzero tests planes and ships
inline constexpr uint16_t BUL_DAMAGE_MUL = 44;  // i16
inline constexpr uint16_t BUL_FLAGS = 0x0805;
// Offsets from the fixed-shape base of the bullet's shape, spark and splashes.
inline constexpr int16_t BUL_SHAPE = 4;
inline constexpr int16_t BUL_SPARK = 39;
inline constexpr int16_t BUL_DUST = 19;     // over land
inline constexpr int16_t BUL_SPLASH = 18;   // over water
// Hit-box enlargement of the bullets of others; the player's is 2 less the
// realism byte 10.
inline constexpr int16_t BUL_ENLARGE = 3;
inline constexpr int16_t BUL_ENLARGE_PLAYER = 2;
// How much closer the near plane moves while a tracer draws (the
// renderer's byte RS_LIN_FORCE_CLIP is raised meanwhile).
inline constexpr int16_t BUL_NEAR_CLOSER = 4;

// What a bullet calls of the ordnance pool, the hit tests, the impact
// effects and the computer pilots: those routines by default; a test may
// put fakes in.
struct BulletCalls {
  void (*retire)(far_ptr item);
  far_ptr (*hits_ground_object)(far_ptr new_pos, far_ptr old_pos);
  uint16_t (*hits_object)(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out);
  void (*set_enlarge)(int16_t level);
  uint8_t (*ground_height_at)(uint16_t out, far_ptr point);
  void (*hit_spark)(uint16_t object, uint16_t point, int16_t shape);
  void (*splash_point)(uint16_t prev, far_ptr item_pos);
  uint8_t (*splash_or_dust)(far_ptr pos, int16_t land_shape, int16_t water_shape);
  void (*ground_object_damage)(uint16_t objref, int16_t damage, int16_t power, far_ptr item);
  void (*ai_was_hit)(uint16_t object);
};
extern BulletCalls bullet_calls;
void bullet_calls_reset();

// The update routine of the bullet class: one simulation step of a bullet.
void bullet_update(far_ptr item);
// The draw routine: draws the tracer itself, returns 0.
int16_t bullet_draw(far_ptr item);
