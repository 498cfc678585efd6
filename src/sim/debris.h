// Debris: an effect of the effect pool thrown off a hit zone of a plane,
// falling until it is low enough to vanish.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t KV_DEBRIS_TEMPLATE = 0x13E6;  // 48-byte effect template
inline constexpr uint16_t KV_DEBRIS_EJECT = 0x13B0;     // svec: ejection velocity

// ---- Debris effect (effect_rec) ---------------------------------------------------
inline constexpr uint16_t DEB_SHAPE = 2;     // i16
inline constexpr uint16_t DEB_POS = 4;       // lvec
inline constexpr uint16_t DEB_ANGLES = 16;   // angles3
inline constexpr uint16_t DEB_VX = 32;       // i16
inline constexpr uint16_t DEB_VY = 34;       // i16
inline constexpr uint16_t DEB_VZ = 36;       // i16
inline constexpr uint16_t DEB_ACCEL = 38;    // i16
inline constexpr int16_t SHAPE_DEBRIS = 36;  // from the effect shape base
inline constexpr uint32_t DEBRIS_UPDATE_FN = 0x0916'03F7;
inline constexpr int32_t DEBRIS_END_ALT = 499;  // at or below, the effect ends
inline constexpr int16_t DEBRIS_ACCEL_STEP = 20;
inline constexpr int16_t DEBRIS_ACCEL_MIN = -300;
inline constexpr int16_t DEBRIS_DRAG = 5;        // horizontal speed lost per step

// A piece of the plane flies off its damage zone zone.
void debris_spawn(uint16_t plane, int16_t zone);
// The debris step; nonzero while it lives.
int16_t debris_update(far_ptr effect);
