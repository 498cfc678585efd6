// What became of the player at the end of a flight: the fate code of the
// debriefing, the fate bits of the result record and the player-lost flag,
// decided from the player's plane, its damage bytes and the landing flags.
// Main thread only.
#pragma once

#include <cstdint>

// Inputs read here.
inline constexpr uint16_t KV_DAMAGE_BYTES = 0x0FE8;  // 4 x u8: the player's damage condition
inline constexpr uint16_t KV_DAMAGE_PILOT = 0x0FEB;  // u8: the last of them (2: the flight is over)
inline constexpr uint16_t PLANE_STATE = 171;         // plane i8: 1..3 from the simulation
inline constexpr uint16_t PLANE_POWER_1 = 164;       // plane i16: engine power, 1024 full
inline constexpr uint16_t PLANE_POWER_2 = 166;       // plane i16: the second engine
inline constexpr uint8_t FATE_MISSION_TYPE_NO_CAPTURE = 5;  // missions without a capture
inline constexpr int16_t FATE_LOW_POWER = 512;

// The fate codes.
inline constexpr int16_t FATE_CODE_KILLED = 1;
inline constexpr int16_t FATE_CODE_KILLED_BY_ACE = 17;
inline constexpr int16_t FATE_CODE_LOST_KILLED = 34;
inline constexpr int16_t FATE_CODE_RANDOM_KILLED_HURT = 35;
inline constexpr int16_t FATE_CODE_RANDOM_KILLED = 51;
inline constexpr int16_t FATE_CODE_CAPTURED = 66;
inline constexpr int16_t FATE_CODE_RANDOM_CAPTURED = 67;
inline constexpr int16_t FATE_CODE_LANDED_CAPTURED = 68;
inline constexpr int16_t FATE_CODE_MISSING = 82;
inline constexpr int16_t FATE_CODE_RANDOM_MISSING = 83;
inline constexpr int16_t FATE_CODE_LANDED_HURT = 84;
inline constexpr int16_t FATE_CODE_DEFAULT = 98;
inline constexpr int16_t FATE_CODE_RANDOM = 99;
inline constexpr int16_t FATE_CODE_HOME = 116;
inline constexpr int16_t FATE_CODE_HOME_OFF_CARRIER = 132;

// Fills the 10-byte fate_rec at the near offset rec; returns rec.
uint16_t fate_record(uint16_t rec);
