// Director mode: while on, every tape loaded into the player is re-recorded
// as it plays (its four bytes are set together).
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_DIRECTOR = 0x088B;          // u8: director flag
inline constexpr uint16_t KV_DIRECTOR_REQUEST = 0x092C;  // u8: pending request (nothing sets it)
inline constexpr uint16_t KV_DIRECTOR_92D = 0x092D;      // u8: director mode for the tape menu
inline constexpr uint16_t KV_DIRECTOR_92E = 0x092E;      // u8
inline constexpr uint16_t KV_DIRECTOR_RERECORD = 0x092F; // u8: every tape load starts a re-recording

// 1 on, 0 off, anything else leaves it; returns the director flag.
int16_t director_mode(int16_t on);

// Stores flag in the four director bytes (the recorder's own switch, with
// no test of its value).
void vcr_set_director(uint8_t flag);
