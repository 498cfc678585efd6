// The flight program's goal state and result block (KV data segment
// 5C8Eh..5CD9h): the contact flags, the goal phase, the player's done
// flag and the four side lists that the mission goals keep, next to the
// counters and the 36-byte result record that scoring fills. The side
// lists are read by the simulation (gunnery, the AI self-test) as well as
// by the flight program's goals and results, so the block lives here.
#pragma once

#include <cstdint>

// ---- Goal and result block ----------------------------------------------------
inline constexpr uint16_t KV_RESULTS_FINAL = 0x5C8E;     // u8: the final result is being computed
inline constexpr uint16_t KV_FLIGHT_ENDED = 0x5C8F;      // u8: the player ended the flight with the end command
inline constexpr uint16_t KV_CONTACT_PLACES = 0x5C90;    // u8: near a place (hysteresis 31999/45000)
inline constexpr uint16_t KV_CONTACT_SHIPS = 0x5C91;     // u8: near a ship contact (19999/30000)
inline constexpr uint16_t KV_CONTACT_AIR = 0x5C92;       // u8: near an air contact (7999/30000)
inline constexpr uint16_t KV_CONTACT_ANY = 0x5C93;  // u8: any of the three
inline constexpr uint16_t KV_TGT_SHIP_HIT = 0x5C94;      // u8: a target ship of the player's flight was hit
inline constexpr uint16_t KV_TGT_SHIP_HIT_C1 = 0x5C95;   // u8: ... one of class 1
inline constexpr uint16_t KV_TGT_SHIP_HIT_C034 = 0x5C96; // u8: ... one of class 0, 3 or 4
inline constexpr uint16_t KV_CARRIER_LANDING = 0x5C97; // u8: 0 none, 1/2 stopped on a carrier, 3 died on deck
inline constexpr uint16_t KV_HOME_LANDING = 0x5C98;      // u8: stopped within 17000 of home
inline constexpr uint16_t KV_ACE_VICTOR_NAME = 0x5C99;   // u16: near pointer to the victor ace's name, or 0
inline constexpr uint16_t KV_ACE_VICTOR = 0x5C9B;        // u8: shot down by an ace
inline constexpr uint16_t KV_ACE_KILLED = 0x5C9C;        // u8: the player shot down an ace
inline constexpr uint16_t KV_PLAYER_LOST = 0x5C9D;       // u8: the fate counts the player's plane as lost
inline constexpr uint16_t KV_SHOT_DOWN = 0x5C9E;         // u8: enemy gunfire destroyed the player's plane
inline constexpr uint16_t KV_RESULT_POINTS = 0x5CA1;     // i16: points of the player's own kills and targets
inline constexpr uint16_t KV_SIM_OUT = 0x5CA3;           // sim_out_rec, 36 bytes
inline constexpr uint16_t KV_GOAL_PHASE = 0x5CC7;        // u16: phase of the next goal_update, 0..3
inline constexpr uint16_t KV_PLAYER_DONE = 0x5CC9;  // u8: set once, never cleared in a mission
inline constexpr uint16_t KV_SIDE1_SHIPS = 0x5CCA;       // u16: near pointer to the list, 0 when none
inline constexpr uint16_t KV_SIDE1_PLANES = 0x5CCC; // u16
inline constexpr uint16_t KV_SIDE0_SHIPS = 0x5CCE;       // u16
inline constexpr uint16_t KV_SIDE0_PLANES = 0x5CD0; // u16
inline constexpr uint16_t KV_SIDE1_SHIP_COUNT = 0x5CD2;  // i16
inline constexpr uint16_t KV_SIDE1_PLANE_COUNT = 0x5CD4; // i16
inline constexpr uint16_t KV_SIDE0_SHIP_COUNT = 0x5CD6;  // i16
inline constexpr uint16_t KV_SIDE0_PLANE_COUNT = 0x5CD8; // i16

// ---- Status bits of world_object +26..+31 kept by the goals -------------------
// Bits of the same meaning named elsewhere and used as they are:
//   +26 bit 0 OBJ26_OUT (object_rec.h): down (the bit tested alone);
//   +26 bit 3 OBJ26_LOW_FUEL (engines.h): the player's, read in the flight pass;
//   +27 bit 1 OBJ27_SUNK (attack_plan.h): gone, left the mission;
//   +27 bit 5 OBJ27_NO_STRAFE (attack_plan.h): the attack is completed (task 3);
//   +27 bit 6 OBJ27_ORDNANCE (attack_plan.h): carries bombs or a torpedo;
//   +27 bit 7 OBJ27_FIXED_EMPTY (gunnery.h): no guns; with no stores, unarmed;
//   +28 bit 7 OBJ28_DONE (targets.h): clear of combat;
//   +29 bit 0 OBJ29_DONE (targets.h): a ship is safe.
inline constexpr uint8_t OBJ26_DOWN_EITHER = 0x41;  // +26 bit 0 or 6: down
inline constexpr uint8_t OBJ28_GO_HOME = 0x20;      // +28 bit 5: must go home
inline constexpr uint8_t OBJ28_UNDER_ATTACK = 0x40; // +28 bit 6: engaged by the enemy this pass
inline constexpr uint8_t OBJ29_OBJECTIVE = 0x02;    // +29 bit 1: the objective is done
inline constexpr uint8_t OBJ29_FINISHED = 0x04;     // +29 bit 2: done, or gave up
inline constexpr uint8_t OBJ29_REACHED = 0x80;      // +29 bit 7: reached the target area
inline constexpr uint8_t OBJ30_LEFT_AREA = 0x01;    // +30 bit 0: left the target area (planes)
inline constexpr uint8_t OBJ31_CLOSE_ARMED = 0x01;  // +31 bit 0: close to an armed enemy this pass

// results_init zeroes these two ranges (inclusive ends).
inline constexpr uint16_t KV_RESULT_BLOCK_FIRST = 0x5C8E;
inline constexpr uint16_t KV_RESULT_BLOCK_LAST = 0x5CC9;
inline constexpr uint16_t KV_SIDE_COUNTS_FIRST = 0x5CD2;
inline constexpr uint16_t KV_SIDE_COUNTS_LAST = 0x5CD9;

// ---- sim_out_rec: 36 bytes, written to the result file as it lies ---------------
inline constexpr uint16_t SO_OUTCOME = 0;          // i16: -1 no valid outcome
inline constexpr uint16_t SO_FATE_BITS = 2;        // u8
inline constexpr uint16_t SO_ZERO_3 = 3;           // u8: 0
inline constexpr uint16_t SO_AIRCRAFT_LOST = 4;    // i16
inline constexpr uint16_t SO_UNUSED_6 = 6;         // 4 x i16: -1
inline constexpr uint16_t SO_HOME_CARRIER_GONE = 14; // i16
inline constexpr uint16_t SO_OWN_TARGETS = 16;     // i16: ground targets by the player (bombs, rockets)
inline constexpr uint16_t SO_OWN_SHIP_HITS = 18;   // i16
inline constexpr uint16_t SO_OWN_SHIPS_SUNK = 20;  // i16
inline constexpr uint16_t SO_OWN_PLANES = 22;      // i16
inline constexpr uint16_t SO_FLT_TARGETS = 24;     // i16: by the player's flight
inline constexpr uint16_t SO_FLT_SHIP_HITS = 26;   // i16
inline constexpr uint16_t SO_FLT_SHIPS_SUNK = 28;  // i16
inline constexpr uint16_t SO_FLT_PLANES = 30;      // i16
inline constexpr uint16_t SO_TARGET_POINTS = 32;   // i16
inline constexpr uint16_t SO_SCORE = 34;           // i16: 0..900
inline constexpr uint16_t SIM_OUT_SIZE = 36;
static_assert(SO_SCORE + 2 == SIM_OUT_SIZE);
static_assert(KV_SIM_OUT + SIM_OUT_SIZE == KV_GOAL_PHASE);

// Fate and conduct bits of SO_FATE_BITS.
inline constexpr uint8_t FATE_KILLED = 0x01;
inline constexpr uint8_t FATE_CAPTURED = 0x02;
inline constexpr uint8_t FATE_MISSING = 0x04;
inline constexpr uint8_t FATE_FRIENDLY_PLANE = 0x10;
inline constexpr uint8_t FATE_FRIENDLY_SHIP = 0x20;
inline constexpr uint8_t FATE_FRIENDLY_TARGET = 0x40;

// ---- fate_rec: 10 bytes, filled for the debriefing -------------------------------
inline constexpr uint16_t FR_CODE = 0;         // i16
inline constexpr uint16_t FR_AIRCRAFT_NAME = 2; // far pointer (offset, segment)
inline constexpr uint16_t FR_VICTOR_NAME = 6;   // far pointer, 0:0 when none
inline constexpr uint16_t FATE_REC_SIZE = 10;
static_assert(FR_VICTOR_NAME + 4 == FATE_REC_SIZE);
