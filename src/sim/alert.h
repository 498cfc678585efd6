// The computer pilots' alerts: a level, its countdown in act passes, three
// lockouts and the threat, in world_object +44..+51; the last alert raised
// anywhere in the data segment. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_LAST_ALERT_OBJ = 0x5824;   // i16
inline constexpr uint16_t KV_LAST_ALERT_TYPE = 0x5826;  // u8
inline constexpr uint16_t ALERT_BLOCK_BYTES = 8;
// A raised level lasts this many act passes (type 9: the countdown given).
inline constexpr uint8_t ALERT_PASSES = 2;

// type 1..9 raises a level above the current one (7..9 unless locked
// out); 10..12 lock out 7..9; countdown is read for type 9 only.
void alert_raise(uint16_t obj, int16_t type, int16_t threat, int16_t countdown);
// One act pass: the level's countdown and the lockouts run down.
void alert_tick(uint16_t obj);
void alert_clear(uint16_t obj);
// Level (sign-extended) in bits 16 and up, the threat in the low word.
int32_t alert_get(uint16_t obj);
