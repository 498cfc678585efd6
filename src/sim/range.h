// A plane's engine power, its remaining range from the fuel it carries,
// and whether that range reaches its flight's home. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_FUEL_REALISM = 0x42CE;  // u8: 0 the player's fuel is not used
inline constexpr uint16_t PLANE_POWER1 = 164;        // plane_object +164 (fm_state +64)
inline constexpr uint16_t PLANE_POWER2 = 166;
inline constexpr int32_t RANGE_UNLIMITED = 1000000000;
inline constexpr int32_t HOME_MARGIN = 19999;
inline constexpr int32_t CRUISE_SPEED_ALT = 10;

// 0..1024: the mean of both engines for the player's twin, else the first;
// 0 for a value of 1025 or more.
int16_t engine_power_of(uint16_t plane);
int32_t range_left(uint16_t plane);
// 1 when range_left + 19999 reaches the ldist2 distance to the flight's home.
int16_t can_reach_home(uint16_t plane);
