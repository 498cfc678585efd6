// The per-frame effects around the depth-sorted scene of the flight
// program: the overcast deck's split of the world at 16000, the range and
// cloud cull of far aircraft, fires on destroyed ground items, ground
// shadows of low planes, single-pixel far dots, the ground-speed dots
// under a low eye, and the flashes, flames and smoke at the guns and
// engines of planes and ships. Most make one-frame effects in the effect
// pool that the scene then draws. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Flight program data segment ---------------------------------------------
inline constexpr uint16_t FXS_PLANE_LIST = 0x475B;    // u16 near list of plane pointers
inline constexpr uint16_t FXS_OBJECT_LIST = 0x475D;   // u16 near list of planes then ships
inline constexpr uint16_t FXS_PLANE_COUNT = 0x4776;   // i16
inline constexpr uint16_t FXS_OBJECT_COUNT = 0x4778;  // i16
inline constexpr uint16_t FXS_MOVERS = 0x00BC;        // u16 near list of planes and ships
inline constexpr uint16_t FXS_MOVER_COUNT = 0x00BE;   // i16
inline constexpr uint16_t FXS_ORDNANCE_POOL = 0x00E6; // u16 handle of the ordnance pool
inline constexpr uint16_t FXS_CLOUD_X = 0x5600;       // i32 x of the cloud holding the eye
inline constexpr uint16_t FXS_CLOUD_Y = 0x55FC;       // i32 y of that cloud
inline constexpr uint16_t FXS_SHADOW_ALT = 0x5CDA;    // i32 shadow altitude limit
inline constexpr uint16_t FXS_SHADOW_DETAIL = 0x5CDE; // i16 shadow detail, also range / 1024
inline constexpr uint16_t FXS_SHADOW_MODE = 0x5CE0;   // i16 0 off, 2 default, 3 fine
inline constexpr uint16_t FXS_FAR_DOTS = 0x5EDE;      // u16 near: far-dot records
inline constexpr uint16_t FXS_DOT_COLOURS = 0x102E;   // 136 bytes: new colour per old 0..135
inline constexpr uint16_t FXS_EFFECT_BASE = 0x474D;   // i16 base of the effect shape ids
inline constexpr uint16_t FXS_FIRE_TABLE = 0x5A82;    // 8 bytes per misc class 0..18
inline constexpr uint16_t FXS_FLASH_ANGLES = 0x3716;  // u16 near: angles3 of the flashes
inline constexpr uint16_t FXS_FLASH_RADIUS = 0x5178;  // i16 rows: radius of a hit flash
inline constexpr uint16_t FXS_FLASH_RADIUS_B = 0x517C; // i16 rows: a ship's other flashes
inline constexpr uint16_t FXS_FLASH_RADIUS_A = 0x517E; // i16 rows: a ship's main flash
inline constexpr uint16_t FXS_PUFF_WORD = 0x515A;     // i16 copied into smoke puffs (+40)
inline constexpr uint16_t FXS_RNG_FRAME = 0x43DE;     // the drawn frame's random generator
inline constexpr uint16_t FXS_PLAYER_PLANE = 0x3B09;  // u16 near

// ---- Values -----------------------------------------------------------------------
inline constexpr int32_t OVERCAST_DECK = 16000;
inline constexpr uint32_t CLOUD_CULL_DIST = 3000;    // inside a cloud: objects farther are skipped
inline constexpr uint32_t PLANE_CULL_DIST = 200000;  // planes farther are skipped
inline constexpr int32_t DOTS_MAX_ALT = 4000;
inline constexpr int DOTS_GRID = 9;
inline constexpr uint8_t DOTS_LAST_COLOUR = 135;     // colours above are left alone
inline constexpr uint16_t DOTS_TABLE_BYTES = 136;
inline constexpr uint16_t GRID_MASK = 0x3FF;         // 1024-unit ground grid
inline constexpr uint16_t FIRE_CLASS = 0x080E;       // template class word: draw type 14
inline constexpr uint16_t SHADOW_CLASS = 0x080B;     // draw type 11
inline constexpr uint16_t PUFF_CLASS = 0x080C;       // draw type 12
inline constexpr uint16_t FX_RANGE_NEAR = 128;
inline constexpr uint8_t SHADOW_PARAM = 200;
inline constexpr uint16_t FIRE_ROW_BYTES = 8;
inline constexpr int16_t FIRE_CLASSES = 19;          // misc classes 0..18
inline constexpr int16_t FIRE_SHAPE_SMALL = 29;      // effect shape offsets from [474Dh]
inline constexpr int16_t FIRE_SHAPE_LARGE = 31;
inline constexpr int16_t FLASH_SHAPE_HIT = 21;
inline constexpr int16_t FLASH_SHAPE_MAIN = 22;
inline constexpr int16_t FLASH_SHAPE_OTHER = 23;
inline constexpr int16_t FLAME_SHAPE = 25;
inline constexpr int16_t PUFF_SHAPE = 27;
inline constexpr uint32_t PUFF_HANDLER = 0x3DFF'0061;  // file-relative: the drifting smoke
inline constexpr int16_t SHADOW_DEFAULT_ALT = 3000;
inline constexpr int16_t SHADOW_DEFAULT_DETAIL = 10;
inline constexpr int16_t SHADOW_FINE_DETAIL = 14;
inline constexpr int16_t SHADOW_ALT_PER_DETAIL = 300;
// ground_speed_dots' file-relative address (effects_codeptrs).
inline constexpr uint32_t KV_GROUND_SPEED_DOTS = 0x675D'0000;

// far-dot record, one per plane-list slot.
inline constexpr uint16_t FARDOT_CLASS = 0;     // u16 8012h
inline constexpr uint16_t FARDOT_SHAPE = 2;     // i16 the plane's shape id
inline constexpr uint16_t FARDOT_POS = 4;       // lvec
inline constexpr uint16_t FARDOT_COLOUR = 16;   // i16 the aircraft record's word +129
inline constexpr uint16_t FARDOT_SIZE = 18;
static_assert(FARDOT_COLOUR + 2 == FARDOT_SIZE);
inline constexpr uint16_t FARDOT_CLASS_WORD = 0x8012;

// ---- Interfaces ----------------------------------------------------------------------
// 1 when the overcast is on and the eye lies above 16000; marks everything
// on another side of the deck than the eye as skipped once.
int16_t overcast_split();
// The cloud and distance cull of objects and planes (overcast off only).
void range_cull();
// Fires on the destroyed expanded items among the distance statics.
void spawn_ground_fires();
void shadows_default();
void shadows_set_detail(int16_t d);
// One shadow effect per live plane below the altitude limit.
void shadows_spawn();
// Draws a draw-type-14 effect at its own radius.
void effect_draw(far_ptr effect);
// At mission load: plane_count far-dot records from the mission arena.
void far_dot_alloc();
// One pixel for a far-dot record.
void far_dot_draw(far_ptr record);
// The ground-speed dots under a low eye (called after the layered statics).
void ground_speed_dots();
// Flashes, flames and smoke puffs at the guns and engines.
void gun_flashes();
