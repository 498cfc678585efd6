// The flight program's advice to the player: stall and handling messages,
// engine and weapon notices, the landing signal's messages, blinking
// warnings and the take-off advice (raise the gear, raise the flaps). The
// simulation raises condition bytes during a step; advice_step turns them
// into at most one message and clears them. Main thread only.
#pragma once

#include <cstdint>

#include "sim/landing_guidance.h"  // KV_LSO_SHOWN: the landing-signal message index (-1 none)
#include "sim/tactics.h"           // KV_ADVICE_OFF: the take-off advice is off

// ---- The advice block (flight program data segment, 579Eh-57E9h) --------------
// Blinking warnings (10-byte warning records of the message lines).
inline constexpr uint16_t KV_ADVICE_WARN_SPEED1 = 0x579E;  // (1, 16) priority 2
inline constexpr uint16_t KV_ADVICE_WARN_SPEED2 = 0x57A8;  // (1, 15) priority 3
inline constexpr uint16_t KV_ADVICE_WARN_TANK = 0x57B2;    // (1, 8) priority 3
inline constexpr uint16_t KV_ADVICE_WARN_HOT = 0x57BC;     // (1, 17) priority 3
inline constexpr uint16_t ADVICE_WARN_BYTES = 10;
// "Shown" flags of the messages driven by the player plane's warning bits.
inline constexpr uint16_t KV_ADVICE_NEAR_STALL_SHOWN = 0x57C6;  // u8: bit 1
inline constexpr uint16_t KV_ADVICE_STALL_SHOWN = 0x57C7;       // u8: bit 0
inline constexpr uint16_t KV_ADVICE_NEAR_STALL_MUTE = 0x57C8;   // u8: follows bit 1 while set
inline constexpr uint16_t KV_ADVICE_HELD_SHOWN = 0x57C9;        // u8: bit 2
inline constexpr uint16_t KV_ADVICE_MOVING = 0x57CB;            // u8: the speed word is above 0
// Take-off advice.
inline constexpr uint16_t KV_ADVICE_AIRBORNE = 0x57CC;   // u8: stage 1 done
inline constexpr uint16_t KV_ADVICE_GEAR_DONE = 0x57CD;  // u8: stage 2 done
inline constexpr uint16_t KV_ADVICE_FLAPS_DONE = 0x57CE; // u8: stage 3 done
inline constexpr uint16_t KV_ADVICE_NO_FUEL_SHOWN = 0x57D1;   // u8: (1, 10) shown
inline constexpr uint16_t KV_ADVICE_LOW_FUEL_SHOWN = 0x57D2;  // u8: (1, 7) shown
inline constexpr uint16_t KV_ADVICE_GEAR_TIME = 0x57D3;   // u32: sim_time deadline of the gear advice
inline constexpr uint16_t KV_ADVICE_FLAPS_TIME = 0x57D7;  // u32: sim_time deadline of the flap advice
inline constexpr uint16_t KV_ADVICE_LSO_LAST = 0x57DB;    // i16: last landing-signal message shown
// Conditions raised during the step, cleared by every advice_step.
inline constexpr uint16_t KV_ADVICE_COND_FIRST = 0x57DD;  // sim/engines.h: KV_ADVICE_SPEED2 ...
inline constexpr uint16_t KV_ADVICE_COND_STATIONS = 0x57E3;  // u8: the weapon-station cycle
inline constexpr uint16_t KV_ADVICE_COND_GUNS = 0x57E4;      // u8
inline constexpr uint16_t KV_ADVICE_COND_TORPEDO1 = 0x57E5;  // u8
inline constexpr uint16_t KV_ADVICE_COND_TORPEDO2 = 0x57E6;  // u8
inline constexpr uint16_t KV_ADVICE_COND_BOMBS = 0x57E7;     // u8
inline constexpr uint16_t KV_ADVICE_COND_LAST = 0x57E7;
inline constexpr uint16_t KV_ADVICE_END = 0x57EA;  // one past the block
static_assert(KV_ADVICE_WARN_HOT + ADVICE_WARN_BYTES == KV_ADVICE_NEAR_STALL_SHOWN);
static_assert(KV_LSO_SHOWN + 2 == KV_ADVICE_END);
// The part advice_init clears (57C6h-57E9h).
inline constexpr uint16_t KV_ADVICE_STATE = KV_ADVICE_NEAR_STALL_SHOWN;
inline constexpr uint16_t ADVICE_STATE_BYTES = 36;
static_assert(KV_ADVICE_STATE + ADVICE_STATE_BYTES == KV_ADVICE_END);

// The player aircraft type's feature byte; bit 3: it has retractable gear.
inline constexpr uint16_t KV_PLAYER_FEATURES = 0x3FD1;
inline constexpr uint8_t FEATURE_RETRACTS = 0x08;

// The take-off advice's times in sim_time units.
inline constexpr uint32_t ADVICE_START_WAIT = 6400;   // parked: "start rolling" after this
inline constexpr uint32_t ADVICE_GEAR_WAIT = 12800;   // after lift-off
inline constexpr uint32_t ADVICE_FLAPS_WAIT = 19200;  // after lift-off
inline constexpr int16_t ADVICE_LIFT_SPEED = 80;      // the speed word above which stage 1 looks

// The priority of the take-off advice's messages (1, 22), (1, 23), (1, 24)
// and (1, 26) is data of the flight program's image that is not known:
// showing one stops until a priority is set (tests set a synthetic one).
inline constexpr int16_t ADVICE_PRIORITY_NOT_PORTED = -1;
void advice_takeoff_priority_set(int16_t priority);

// Resets the advice for a new mission (the player plane placed): a parked
// start gets the take-off advice (the gear stage only for retractable
// gear), any other start none; the four warnings are set up.
void advice_init();
// One simulation step's advice; see advice.cpp for the rules' order.
void advice_step();
