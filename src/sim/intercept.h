// The launch of a held flight: the held bit cleared and, for an intercept
// launch, its planes set on a path to a collision-free point ahead of the
// player. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_VIEW_POS = 0x3714;      // u16: near pointer of a 12-byte position
inline constexpr uint16_t KV_START_ANGLES = 0x3716;  // u16: near pointer of an angles3
inline constexpr uint16_t GROUP_LAUNCH_KIND = 30;    // u8 of the flight's script group record
inline constexpr uint8_t LAUNCH_INTERCEPT = 2;
inline constexpr int INTERCEPT_TRIES = 21;

// flight: the held flight; pos: near pointer of the triggering enemy's position.
void launch_intercept(uint16_t flight, uint16_t pos);
