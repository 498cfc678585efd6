// The surface under every plane, once per simulation step: ground, a
// ground object, a ship's deck or the sea; planes that went below it or
// whose flight model reports a touchdown too hard are crashed.
#pragma once

#include <cstdint>

inline constexpr int32_t IMPACT_HIGH = 55040;    // above: ships only
inline constexpr int32_t IMPACT_LOW = 875;       // at or below: land areas first
inline constexpr int16_t SURFACE_SEA = -1;
inline constexpr int16_t SND_CRASH_SEA = 23;
inline constexpr int16_t SND_CRASH = 18;
inline constexpr int16_t CRASH_SHIP_DAMAGE = 8000;

void impacts_update();
