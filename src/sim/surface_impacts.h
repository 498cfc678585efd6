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

inline constexpr uint16_t GROUND_RESULT_BYTES = 16;

// The crash sounds, the sound-effects manager's by default; a test may
// record them instead.
struct ImpactsSound {
  int16_t (*play)(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
};
extern ImpactsSound impacts_sound;
void impacts_sound_reset();

// Once per simulation step, after the ordnance step: the surface under
// every live plane (+184, the ship under it at +239) and the crashes.
void impacts_update();
