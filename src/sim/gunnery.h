// Gunnery of the computer pilots.
#pragma once

#include <cstdint>

// The near pointer of the plane's aim solution cached at +203, computed
// once per frame.
uint16_t gun_solution(uint16_t plane);
// The number of stations of the plane's gun list.
int16_t turret_count(uint16_t plane);
