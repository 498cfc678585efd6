// Ground and ship attack planning of the computer pilots: the attack
// scratch that every attack state begins with, and the ordnance and gun
// predicates that the whole flight program uses. Planes are near offsets
// of plane_object records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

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

// ---- Attack set-up and release, built with the attack states ------------------
// Until then they are stand-ins (ai_stand_ins.cpp) that record each call
// in attack_calls() and act on nothing: the set-ups enter no state and
// answer 0, bombers_assign finds no target (0), release_ordnance releases
// nothing (the aim point's position is recorded).
int16_t ship_attack_setup(uint16_t plane, uint16_t ship);
int16_t place_attack_setup(uint16_t plane, uint16_t place);
int16_t bombers_assign(uint16_t flight, uint16_t place);
void release_ordnance(uint16_t plane, uint16_t target_point);
enum class AttackCallKind { ShipSetup, PlaceSetup, BombersAssign, Release };
struct AttackCall {
  AttackCallKind kind;
  uint16_t who;     // plane (flight for bombers_assign)
  uint16_t target;  // ship, place or aim point
  int32_t x, y, alt;  // release: the aim point
};
std::vector<AttackCall>& attack_calls();

// ---- Aim points, target choice, re-planning and rockets -------------------------
// (Declared for the attack states; until built they are stand-ins in
// wip_attackstates.cpp.)
// out (near lvec) = the position of the chosen target (far +12) or, without
// one, of the ship or place itself.
void attack_point(uint16_t scratch, uint16_t out);
// Draws the pilot's aim jitter on the first call and adds it to the point.
void aim_jitter(uint16_t plane, uint16_t scratch, uint16_t point);
// Chooses the target inside a place (least_gun < 0: no gun limit).
void pick_subtarget(uint16_t scratch, int16_t least_gun);
// Repeats the set-up with the scratch's target; `climb` when it finds nothing.
void attack_reenter(uint16_t plane);
// Fires the plane's rockets.
void rocket_release(uint16_t plane);
