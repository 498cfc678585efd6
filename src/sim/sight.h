// What a computer pilot can see: the sun's glare, the body-frame angles
// of a point and the zones (blind zones, gun cones) they fall in.
#pragma once

#include <cstdint>

// The pitch and heading (roll 0) into the angles3 out of the direction
// from the near lvec viewer to the near lvec target, in the body frame of
// the orientation block.
void body_angles(uint16_t out, uint16_t target, uint16_t viewer, uint16_t block);
// 1 when the angles3 at angles lies in the 8-byte zone (two pitch bounds,
// heading lower and upper bound).
int16_t in_cone(uint16_t angles, uint16_t zone);
