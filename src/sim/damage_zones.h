// The zone test that turns a hit point into zone damage and engine power
// loss, and the damage module's per-mission set-up of the player's engine,
// leak and injury state. Levels are in 1/1024. Main thread only.
#pragma once

#include <cstdint>

// The player's engine, leak and injury state (data segment; engines.h
// reads and writes it every step).
inline constexpr uint16_t KV_PLAYER_FLAGS = 0x0FE8;      // 13 bytes cleared at mission start
inline constexpr uint16_t KV_PLAYER_FLAGS_END = 0x0FF4;  // the last of them
inline constexpr uint16_t KV_ENGINE2_OIL_TEMP = 0x5190;  // i16 oil, i16 temperature of engine 2
inline constexpr uint16_t KV_ENGINE1_OIL_TEMP = 0x5196;  // i16 oil, i16 temperature of engine 1
inline constexpr uint32_t ENGINE_OIL_TEMP_START = 0x0200'7FFF;  // oil 7FFFh, temperature 0200h
inline constexpr uint16_t KV_HEAT_TIMER2 = 0x5194;       // i16
inline constexpr uint16_t KV_HEAT_TIMER1 = 0x519A;       // i16
inline constexpr uint16_t KV_QUIT_DEADLINE2 = 0x515C;    // u32, FFFFFFFFh idle
inline constexpr uint16_t KV_QUIT_DEADLINE1 = 0x5160;    // u32
inline constexpr uint16_t KV_WARN_ENGINE = 0x516E;       // 10-byte repeating warning: an engine quits
inline constexpr uint16_t KV_WARN_STRESS = 0x5164;       // 10-byte repeating warning: the airframe strains
inline constexpr int16_t WARN_ENGINE_GROUP = 3, WARN_ENGINE_INDEX = 4, WARN_ENGINE_LINE = 3;
inline constexpr int16_t WARN_STRESS_GROUP = 1, WARN_STRESS_INDEX = 54, WARN_STRESS_LINE = 3;

inline constexpr int16_t ZONE_DESTROYED = 1024;

// Damages the zone of plane nearest the near svec point (plane frame) by
// amount scaled by the zone's multiplier, raises the level or lowers
// engine power as the zone decides; the zone, or -1 for a model without
// zones (then nothing changes). amount is carried in 32 bits, and so is
// its product with the multiplier.
int16_t plane_hit_zone(uint16_t plane, uint16_t point, int32_t amount);
// Every mission start: the player's flags, oil, temperatures, heat timers,
// the two repeating warnings and the engine-quit deadlines.
void damage_reset();
// Mission unload: nothing to give back.
void damage_nop();
