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
inline constexpr int32_t INTERCEPT_MIN_ALT = 10000;       // no start point lower
inline constexpr int32_t INTERCEPT_ALT_SPREAD = 2000;     // start altitudes reach the enemy's + this
inline constexpr int32_t INTERCEPT_AHEAD = 22000;         // along the player's heading + the draw
inline constexpr int32_t INTERCEPT_AHEAD2 = 4000;         // then along the player's heading
inline constexpr int16_t INTERCEPT_TURN_HALF = 6000;      // heading spread about the bearing to the enemy
inline constexpr uint32_t INTERCEPT_CLEAR_DIST = 12000;   // ldist3 above which a point is taken at once
inline constexpr uint32_t INTERCEPT_NONE_DIST = 1000000000;  // no plane outside the flight

// flight: the held flight; pos: near pointer of the triggering enemy's position.
void launch_intercept(uint16_t flight, uint16_t pos);
