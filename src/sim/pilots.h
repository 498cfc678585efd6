// The computer pilots' profiles of a mission: one 112-byte `pilot_profile`
// per used pilot slot, loaded from <name>.PLT behind a 388-byte index of
// 194 pointers, the raw skill words turned into working values. Main
// thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_PILOT_BLOCK = 0x55CE;   // u16: index, then the profiles
inline constexpr uint16_t KV_PILOT_NAMES = 0x00AA;   // base name of the pilot name set
inline constexpr uint16_t KV_KIND_PILOT = 0x00B0;    // "PLT"
inline constexpr uint16_t PILOT_SLOTS = 194;
inline constexpr uint16_t PILOT_SET_VARIANT = 15;    // entries per module variant of the name set
inline constexpr uint16_t PILOT_INDEX_BYTES = 388;
static_assert(PILOT_INDEX_BYTES == 2 * PILOT_SLOTS);

// ---- pilot_profile (112 bytes) ------------------------------------------------
inline constexpr uint16_t PP_EYESIGHT = 0;
inline constexpr uint16_t PP_LOOK = 2;
inline constexpr uint16_t PP_NOTICE = 4;
inline constexpr uint16_t PP_6 = 6;
inline constexpr uint16_t PP_GUN_ACCURACY = 8;
inline constexpr uint16_t PP_10 = 10;             // clamped at 0
inline constexpr uint16_t PP_BANK_LIMIT = 12;
inline constexpr uint16_t PP_ENGINE_POWER = 14;
inline constexpr uint16_t PP_CRUISE_THROTTLE = 16;
inline constexpr uint16_t PP_LEAST_SHOT = 18;
inline constexpr uint16_t PP_20 = 20;
inline constexpr uint16_t PP_22 = 22;
inline constexpr uint16_t PP_24 = 24;
inline constexpr uint16_t PP_26 = 26;             // = +24
inline constexpr uint16_t PP_28 = 28;
inline constexpr uint16_t PP_NOTICE_NEAR = 30;
inline constexpr uint16_t PP_FLAK_MARK = 32;
inline constexpr uint16_t PP_REAR_WATCH = 65;     // u8, as stored
inline constexpr uint16_t PP_PURSUE = 70;         // as stored
inline constexpr uint16_t PP_SUN_GLARE = 72;
inline constexpr uint16_t PP_HIT_TOLERANCE = 80;  // as stored
inline constexpr uint16_t PILOT_PROFILE_SIZE = 112;
static_assert(PP_HIT_TOLERANCE + 2 <= PILOT_PROFILE_SIZE);

// Loads the profiles of the slots whose byte in the 194-byte array at
// flags is nonzero; names from the pilot name set of the module mask.
void pilots_load(uint16_t flags, uint8_t module_mask);
void pilots_free();
// The raw skill words of the profile at p replaced by working values.
void pilot_convert(uint16_t p);
