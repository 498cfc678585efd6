// The computer pilots' developer self-test (VRNH_TEST=ai): two fighters of
// two given types, flown by two given pilot files, face each other in a
// world built by hand (a third plane far away stands in for the player);
// the brain passes run for a number of frames while every state change,
// every random draw of the simulation generator and periodic status lines
// are printed, and two rules of the state machine are checked: a think
// routine never runs while its timer is still running, and a state's timer
// starts at its period. Everything lives on the data-segment stack and is
// given back at the end. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include "sim/goal_state.h"

// Environment.
inline constexpr const char* AI_TEST_NAME = "ai";
inline constexpr int16_t AI_FRAMES_DEFAULT = 400;
inline constexpr int16_t AI_EVERY_DEFAULT = 25;
inline constexpr const char* AI_TYPES_DEFAULT = "F4U,ZERO_22";
inline constexpr size_t AI_TYPES_MAX = 63;  // characters of VRNH_AI_TYPES used

// Files and their exact sizes.
inline constexpr uint16_t AI_DAT_BYTES = 131;
inline constexpr uint16_t AI_DAT_BLOCK = 132;
inline constexpr uint16_t AI_FMD_BYTES = 214;
inline constexpr uint16_t AI_PLT_BYTES = 112;
inline constexpr uint16_t AI_SDEF_BYTES = 280;
inline constexpr const char* AI_PILOT_A = "BELMAR1.PLT";
inline constexpr const char* AI_PILOT_B = "VEDRA1.PLT";
inline constexpr const char* AI_LIMITS_FILE = "SDEF.DAT";
inline constexpr uint8_t AI_PILOT_SLOT_A = 1, AI_PILOT_SLOT_B = 2, AI_PILOT_SLOT_PLAYER = 44;

// Values the test sets in the flight program's data segment.
inline constexpr uint16_t KV_AI_RNG_INDEXES = 0x44C4;  // the simulation generator's k and j bytes
inline constexpr uint16_t AI_RNG_INDEXES = 6199;       // k 55, j 24, unlocked
inline constexpr uint16_t KV_AI_PLANE_FLIGHTS = 0x4763;  // i16 plane flights, then i16 ship groups
inline constexpr uint16_t KV_AI_FORMS_SEG = 0x12AA;      // segment word of the formations pointer
inline constexpr uint16_t KV_AI_ATTACK_LIST = 0x1531;    // the seven attack states
inline constexpr int16_t AI_ATTACK_STATES = 7;

// The hand-built world.
inline constexpr uint16_t AI_BASE_BYTES = 64;
inline constexpr uint16_t AI_BASE_Y = 8;  // i32 = -60000
inline constexpr int32_t AI_BASE_Y_VALUE = -60000;
inline constexpr uint16_t AI_PLANE_BYTES = 264, AI_ORIENT_BYTES = 44, AI_OBJ_BLOCK_BYTES = 8;
inline constexpr uint16_t AI_SCRATCH_BYTES = 32, AI_GUN_LIST_BYTES = 8, AI_GUN_STATE_BYTES = 24;
inline constexpr int16_t AI_THROTTLE = 240, AI_FM_THROTTLE = 230, AI_POWER = 1024, AI_MASS = 1024;
inline constexpr uint16_t AI_PLANE_148 = 148;  // i16 = 1100 (forward speed in the body frame)
inline constexpr int16_t AI_PLANE_148_VALUE = 1100;
inline constexpr uint16_t AI_PLANE_POWERS = 164;  // three i16 = 1024
inline constexpr uint16_t AI_AIRSPEED = 108;      // i16 shown as "v"

// -1 unless VRNH_TEST is exactly "ai"; 4 outside the flight program (after
// the "run KV" line); else 0 without failures, 1 with failures, bad
// arguments or a missing file.
int sim_world_b_dev_test();
// The name of a state descriptor by its data-segment offset, "?" when the
// offset is not one of the 56 named.
const char* ai_state_name(uint16_t desc);
