// The computer pilots' brain state machine: entering a state, the
// per-frame executive (held-flight launches, the act and think passes,
// gunnery and flight targets), the two random wrappers through which every
// computer pilot draws, and the system's hooks for the AI self-test.
// Brains are world_object +74 (brain_class.h). Main thread only.
#pragma once

#include <cstdint>

#include "world/orient.h"  // ORIENT_FLAGS: the orient_block byte cleared every act pass

// Held flights launch when an enemy comes this close (ldist2, at most one less).
inline constexpr int32_t LAUNCH_DIST = 26000;
// A held ship group's first member must be within this of the enemy.
inline constexpr int32_t SHIP_LAUNCH_DIST = 349999;
// A ship that comes this close to its waypoint takes the next one.
inline constexpr int32_t SHIP_WP_DIST = 499;
// The ship state entered when a group's waypoints run out.
inline constexpr uint16_t KV_SHIP_STOP_STATE = 0x0682;

// Avoidance bits of world_object +67 (the second byte of the bits at +66).
inline constexpr uint16_t OBJ_NEAR_BITS = 67;
inline constexpr uint8_t NEAR_ON_GROUND = 0x08;
inline constexpr uint8_t NEAR_AVOID_MASK = 0xF0;
inline constexpr uint8_t OBJ29_GEAR_UP = 0x10;     // +29: gear retraction under way
inline constexpr uint8_t PLANE_CONFIG_GEAR = 0x10;  // +186 bit 4
inline constexpr uint16_t BLOCK_GEAR_COUNT = 1;      // object block byte: the retraction countdown
inline constexpr uint8_t FLT_TASK_COVER = 6;         // task kind: the cover list names the covered flight

// The self-test's hooks, null in flight: the state hook sees (brain, new
// state) at every entry, the random hook (value, kind, range) after every
// draw of swb_rng (kind 0, range 0) and swb_rng_range (kind 1).
using swb_state_hook_fn = void (*)(uint16_t brain, uint16_t state);
using swb_rng_hook_fn = void (*)(uint16_t value, int16_t kind, int16_t range);
extern swb_state_hook_fn swb_state_hook;
extern swb_rng_hook_fn swb_rng_hook;

// Enters a state: timer = period + jitter, frames and flags 0, the scratch
// block zeroed over the largest registered size; returns the scratch block.
uint16_t brain_set_state(uint16_t brain, uint16_t state);
// Steps the jitter counter by 13; the new value mod 16.
int16_t brain_jitter();

void world_ai_update();
void plane_act(uint16_t obj);
void brain_think(uint16_t obj, uint16_t brain);
// The act handler, brain flag bit 1 and the alert countdown of plane_act.
void brain_act(uint16_t obj, uint16_t brain);

uint16_t swb_rng();
int16_t swb_rng_range(int16_t n);

// The distance at which the autopilot treats the flight's leader first.
int32_t flight_leader_first();
// clamp_world on every entry of object_list (ship groups and objects).
void objects_clamp_world();
void brain_module_init();
void flights_nop();
// The far routine stored at data-segment offset base + offset, called
// with arg; 0 for a null pointer.
uint32_t swb_call_desc(uint16_t base, uint16_t offset, uint16_t arg);
