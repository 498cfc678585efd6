// The flight program's weather records: the default record and the
// mission's, 74 bytes each at fixed places of the emulated memory, loaded
// by the mission scan, and the active copy that the sky and weather code
// reads. Main thread only.
#pragma once

#include <cstdint>

#include "world/palfx.h"  // KV_REALISM_WEATHER

inline constexpr uint32_t WEATHER_DEFAULT_LIN = 0x3AA94;  // record 0
inline constexpr uint32_t WEATHER_MISSION_LIN = 0x3AADE;  // the mission's record
inline constexpr uint16_t WEATHER_REC_SIZE = 74;
static_assert(WEATHER_DEFAULT_LIN + WEATHER_REC_SIZE == WEATHER_MISSION_LIN);
inline constexpr uint16_t KV_WEATHER_ACTIVE = 0x027C;     // 74 bytes: the active record
inline constexpr uint16_t KV_WEATHER_WHICH = 0x4743;      // i16: which record is active
inline constexpr uint16_t KV_WEATHER_NAMES = 0x07F3;      // near names by weather index (image data)
inline constexpr uint16_t KV_WEATHER_EXT = 0x07EF;        // the records' extension (image data)
inline constexpr uint16_t KV_KIND_WEATHER = 0x05D4;       // the records' kind (image data)

// Loads record 0 and the record of the weather index (a script's header
// byte +4) to their places. A missing or short file stops the game.
void weather_records_load(uint8_t index);
// The active record from the realism weather byte: record 0 for 0, else
// the mission's; the byte, sign-extended, into KV_WEATHER_WHICH.
void wind_apply();
