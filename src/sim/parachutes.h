// Parachutists: effects of the effect pool that a going-down plane's crew
// become, falling free until the canopy opens in five frames, and their
// drawing; the parachute shapes loaded at program start.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t KV_PARA_TEMPLATE = 0x13B6;  // 48-byte effect template
inline constexpr uint16_t KV_PARA_SET_NAME = 0x1416;  // the sprite set's name
inline constexpr uint16_t KV_PARA_NAME_A = 0x141E;    // shape file of base + 35
inline constexpr uint16_t KV_PARA_NAME_B = 0x1426;    // shape file of base + 34

inline constexpr uint16_t KV_SET_KIND = 0x05B4;       // the sprite sets' extension
inline constexpr uint16_t KV_SHAPE_KIND = 0x05EE;     // the shape files' extension
// The handler's flight-program address; effects store its absolute address.
inline constexpr uint32_t PARA_UPDATE_FN = 0x0916'0173;
inline constexpr uint8_t PARA_SPRITE_SLOT = 1;

// ---- Parachutist effect (effect_rec) ----------------------------------------------
inline constexpr uint16_t PARA_SHAPE = 2;      // i16
inline constexpr uint16_t PARA_POS = 4;        // lvec
inline constexpr uint16_t PARA_HEADING = 20;   // i16
inline constexpr uint16_t PARA_FRAME = 22;     // u8: canopy stage 0..5
inline constexpr uint16_t PARA_FLAGS = 32;     // u8
inline constexpr uint16_t PARA_VX = 34;        // i16
inline constexpr uint16_t PARA_VY = 36;        // i16
inline constexpr uint16_t PARA_VZ = 38;        // i16
inline constexpr uint16_t PARA_ACCEL = 40;     // i16
inline constexpr uint8_t PARA_OPENING = 0x01;
inline constexpr int16_t SHAPE_PARACHUTIST = 33;  // from the effect shape base
inline constexpr int16_t SHAPE_PARA_SIDE0 = 34;
inline constexpr int16_t SHAPE_PARA_OTHER = 35;
inline constexpr int16_t PARA_RADIUS = 100;
inline constexpr uint8_t PARA_SHAPE_CLASS = 13;
inline constexpr int32_t PARA_END_ALT = 999;      // at or below, the effect ends
inline constexpr int16_t PARA_START_VZ = 8;
inline constexpr int16_t PARA_START_ACCEL = -20;
inline constexpr int16_t PARA_ACCEL_STEP = 20;
inline constexpr int16_t PARA_ACCEL_MAX = 59;     // the acceleration drops while at most this
inline constexpr int16_t PARA_OPEN_SPEED = -199;  // falling faster opens the canopy
inline constexpr uint8_t PARA_HALVED_FRAME = 4;
inline constexpr uint8_t PARA_OPEN_FRAME = 5;
inline constexpr int16_t PARA_OPEN_VZ = -10;
inline constexpr int16_t PARA_DRIFT_KEEP = 10;    // horizontal speeds above this slow down
inline constexpr uint8_t FLT_TASK_NO_CHUTES = 2;  // flights of this task kind make no parachutists

// A crew member of the plane bails out.
void parachute_spawn(uint16_t plane);
// The parachutist's step; nonzero while it lives.
int16_t parachute_update(far_ptr effect);
// Draws the parachutist.
void parachute_draw(far_ptr effect);
// Loads the parachute shapes, once at program start.
void para_load();
