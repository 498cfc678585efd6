// Ground and ship attack planning of the computer pilots: the attack
// scratch that every attack state begins with, and the ordnance and gun
// predicates that the whole flight program uses. Planes are near offsets
// of plane_object records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>
#include "core/mem.h"
#include "sim/target_name.h"

// Attack scratch, the first bytes of the brain scratch of an attack state.
inline constexpr uint16_t ATK_PHASE = 0;     // i16 (level bomber: releases)
inline constexpr uint16_t ATK_IS_SHIP = 2;   // i16: 1 a ship, 0 a place
inline constexpr uint16_t ATK_TARGET = 4;    // i16: the ship or place
inline constexpr uint16_t ATK_SIDE = 6;      // i16: torpedo side 0 or 1
inline constexpr uint16_t ATK_TIMER = 8;     // i16: timer or run count
inline constexpr uint16_t ATK_FLAGS = 10;    // i16: bit 1 aim jitter drawn
inline constexpr uint16_t ATK_SUBTARGET = 12;// far: chosen target inside a place, 0 none
inline constexpr uint16_t ATK_JITTER_X = 16; // i16
inline constexpr uint16_t ATK_JITTER_Y = 18; // i16
inline constexpr uint16_t ATK_SCRATCH = 20;
inline constexpr uint16_t ATK_JITTER_DRAWN = 0x0002;  // ATK_FLAGS bit 1
static_assert(ATK_JITTER_Y + 2 == ATK_SCRATCH);

// Plane +27 bits of the attack.
inline constexpr uint8_t OBJ27_NO_STRAFE = 0x20;  // bit 5: no more strafing
inline constexpr uint8_t OBJ27_ORDNANCE = 0x40;   // bit 6: carries bombs or a torpedo
// Ship +27 bit 1: sunk. Place (mission_place) +30 bit 2: finished.
inline constexpr uint8_t OBJ27_SUNK = 0x02;
inline constexpr uint16_t PLACE_FLAGS30 = 30;     // u8
inline constexpr uint8_t PLACE_FINISHED = 0x04;

// aircraft_rec: +9 u8 nonzero, the type can strafe; +56 u8 attack class.
inline constexpr uint16_t AC_CAN_STRAFE = 9;
inline constexpr uint8_t ATTACK_CLASS_FIGHTER = 0;
inline constexpr uint8_t ATTACK_CLASS_DIVE_BOMBER = 2;
inline constexpr uint8_t ATTACK_CLASS_LEVEL_BOMBER = 3;

// Fixed guns: group A (flags 2800h) counts rounds in the first gun-state
// entry, group B (flags 0500h) in the second.
inline constexpr uint16_t FIXED_GUNS_A = 0x2800;
inline constexpr uint16_t FIXED_GUNS_B = 0x0500;

// +27 bit 6.
int16_t has_ordnance(uint16_t plane);
// A torpedo (+241 nonzero) and +27 bit 6.
int16_t torpedo_loaded(uint16_t plane);
// The rockets left, +235.
int16_t rockets_left(uint16_t plane);
// Attack class 2 carrying ordnance.
int16_t is_dive_bomber(uint16_t plane);
// Attack class 0 carrying no ordnance.
int16_t is_pure_fighter(uint16_t plane);
// A fixed gun group fitted with rounds left.
int16_t fixed_guns_loaded(uint16_t plane);
// Strafing allowed (+27 bit 5 clear), a type that can strafe, guns loaded.
int16_t can_strafe(uint16_t plane);
// The bullet type of the first gun of the plane's gun list.
int16_t first_gun_type(uint16_t plane);
// The attack scratch's ship is sunk, or its place finished.
int16_t target_destroyed(uint16_t scratch);

// ---- Flight program data read by the planning ----------------------------------
// svec: the player's release check vector. It ends where the attack data
// file's name index (149Ch) begins; its middle word is the player's torpedo
// setting (1498h), which the torpedo record reads on its own.
inline constexpr uint16_t KV_RELEASE_CHECK = 0x1496;
inline constexpr uint16_t KV_PLAYER_TORPEDO = 0x1498; // i16: the player's torpedo setting
inline constexpr uint16_t KV_RELEASE_SOUND = 0x19F2;  // i16: nonzero, the player's release sounds
inline constexpr uint16_t KV_LEAST_GUN = 0x5A87;      // i8 at + 8 x class: least gun type to strafe it
inline constexpr uint16_t LEAST_GUN_STEP = 8;

// Place and ship fields of the attack.
inline constexpr uint16_t PLACE_FIRST_TARGET = 24;  // i16
inline constexpr uint16_t PLACE_TARGETS = 26;       // i16
inline constexpr uint8_t SHIP30_LAND_LEFT = 0x80;   // bit 7: land toward heading - 4000h
inline constexpr uint8_t SHIP30_LAND_RIGHT = 0x40;  // bit 6: land toward heading + 4000h
inline constexpr uint8_t PLANE30_SIDE1 = 0x08;      // bit 3: torpedo side 1 forced
inline constexpr uint8_t PLANE30_SIDE0 = 0x10;      // bit 4: torpedo side 0 forced
inline constexpr uint8_t OBJ28_BOMBER_SENT = 0x01;  // set on bombers sent over a place
inline constexpr uint16_t SC_GROUND_ATTACK = 0x0800;// state flag bit 11: a ground or ship attack
inline constexpr uint16_t PLANE_SPEED_FRAME = 108; // i16: forward speed per frame
inline constexpr uint16_t PP_AIM_SPREAD = 10;       // pilot profile i16
inline constexpr uint16_t SHIP_TYPE_DECK = 4;       // ship_type_rec
inline constexpr uint8_t FLT_TASK_LOW_ATTACK = 2;   // flights of this task kind attack low
inline constexpr uint8_t TARGET_STATE_DESTROYED = 255;

// Ranking inside a place: the marks and the list of pick_subtarget.
inline constexpr int16_t RANK_MARKS = 50;
inline constexpr int16_t RANK_PICK = 4;
// The plane's mass factor without stores.
inline constexpr int16_t MASS_EMPTY = 1024;
// Bomb release record: the mount's x scaled by 85/256, its z lowered by 25.
inline constexpr int16_t MOUNT_X_SCALE = 85;
inline constexpr int16_t MOUNT_Z_DROP = 25;
inline constexpr int16_t ROCKET_EVICT_OR = 15;
// Messages of string group 1 shown to the player, and the names' group.
inline constexpr int16_t MSG_GROUP_FLIGHT = 1;
inline constexpr int16_t MSG_NO_RELEASE = 56;
inline constexpr int16_t MSG_BOMBS_AWAY = 18;
inline constexpr int16_t MSG_TORPEDO_AWAY = 19;
inline constexpr int16_t MSG_RELEASE_PRIORITY = 1;
inline constexpr int16_t TARGET_NAME_GROUP = 6;
inline constexpr int16_t SND_RELEASE = 0;
// Land check at mission start: probes 100 apart along each side.
inline constexpr int16_t LAND_PROBES = 100;
inline constexpr int16_t LAND_PROBE_STEP = 100;

// ---- Targets inside places ----------------------------------------------------------
// The value (the target table entry's) and the name text (string group 6)
// of a target from its 22-byte copy and 6-byte reference; 0 without an entry.
uint16_t target_value(far_ptr target22, far_ptr target6);
// target_name: sim/target_name.h.
// How much of the place is destroyed, 0..1024 by the targets' values.
int16_t place_damage_ratio(uint16_t place);
// The position of the scratch's chosen target, else of its ship or place, to out.
void attack_point(uint16_t scratch, uint16_t out);
// The pilot's aim jitter (drawn once per attack) added to the point's x and y.
void aim_jitter(uint16_t plane, uint16_t scratch, uint16_t point);
// Chooses the target inside the scratch's place (least_gun below 0: no gun limit).
void pick_subtarget(uint16_t scratch, int16_t least_gun);
// The first n of the ranking (far pointers of the targets' 22-byte copies) to out; their number.
int16_t top_targets(uint16_t place, int16_t n, uint16_t out, int16_t least_gun);

// ---- Attack set-up and release ------------------------------------------------------
// Spreads the flight's bombers over the place's targets; the targets found.
int16_t bombers_assign(uint16_t flight, uint16_t place);
// Enter the attack state against a ship or a place: 1, or 0 when the plane
// has nothing to attack it with.
int16_t ship_attack_setup(uint16_t plane, uint16_t ship);
int16_t place_attack_setup(uint16_t plane, uint16_t place);
// The set-up again against the scratch's target; climb when it finds nothing.
int16_t attack_reenter(uint16_t plane);
// The torpedo or the bombs, aimed at target_point (near lvec, 0 none).
void release_ordnance(uint16_t plane, uint16_t target_point);
void rocket_release(uint16_t plane);
// Mission start: the ships' sides with land within 9900.
void ships_land_check();

// What the release and the land check call of the ordnance, sound and hit
// tests: those routines by default; a test may put recorders in.
struct AttackPlanCalls {
  int16_t (*torp_drop)(uint16_t position, int16_t altitude_offset, uint16_t angles, uint16_t descriptor);
  int16_t (*bomb_release)(uint16_t list, uint16_t position, uint16_t orient, uint16_t release);
  int16_t (*rocket_fire)(uint16_t stations, uint16_t position, uint16_t orient, uint16_t descriptor);
  int16_t (*sx_play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
  uint8_t (*ground_under)(far_ptr point);
};
extern AttackPlanCalls attack_plan_calls;
void attack_plan_calls_reset();
