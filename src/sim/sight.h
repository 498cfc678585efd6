// What a computer pilot can see from its seat: the sun's glare, the blind
// zones of its aircraft and the direction of a point in the plane's own
// frame. Used by spotting (elements.cpp), the attack notice (notice.cpp),
// gunnery and the renderer. Near offsets of the flight program's data
// segment; main thread only.
#pragma once

#include <cstdint>

#include "world/scene_outside.h"  // kv_sun_glare_583c, sun_dir

// The sun direction, the sky's sun vector shifted right by 4 (svec).
inline constexpr uint16_t KV_SUN_DIR = 0x47D6;
// No glare nearer than this or farther than the far limit.
inline constexpr int32_t GLARE_NEAR = 3000;
inline constexpr int32_t GLARE_FAR = 99999;
// body_angles halves the offset until it lies in this box.
inline constexpr uint32_t BODY_BOX = 16000;

// A blind zone of an aircraft record, 8 bytes, in the viewer's body frame.
inline constexpr uint16_t ZONE_PITCH_A = 0;  // i16
inline constexpr uint16_t ZONE_PITCH_B = 2;  // i16
inline constexpr uint16_t ZONE_HEADING_LO = 4;  // i16
inline constexpr uint16_t ZONE_HEADING_HI = 6;  // i16
inline constexpr uint16_t ZONE_SIZE = 8;
static_assert(ZONE_HEADING_HI + 2 == ZONE_SIZE);

// kv_sun_glare_583c with the sun direction filled in and the ldist2
// distance from the viewer's position to the target position.
int16_t glare_blocks(uint16_t viewer, uint16_t target_pos);
// 1 when the angles3 at a lie in the blind zone at z.
int16_t in_cone(uint16_t a, uint16_t z);
// The pitch and heading (roll 0) into the angles3 out of the direction
// from the viewer position to the target position, in the body frame of
// the orientation block.
uint16_t body_angles(uint16_t out, uint16_t target_pos, uint16_t viewer_pos, uint16_t orient);
// 1 when the target position lies in one of the blind zones of the
// viewer plane's aircraft.
int16_t in_blind_zone(uint16_t viewer, uint16_t target_pos);
