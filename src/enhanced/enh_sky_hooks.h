// The enhanced view's hooks in the sky fill: the fill reports its colours,
// each call of the celestial routine and its end, for the scene's capture.
// Main thread only.
#pragma once

#include <cstdint>

// First step of the sky fill, with its sky and ground colours.
void enh_sky(uint16_t sky, uint16_t ground);
// 1 before and 0 after each call of the celestial routine.
void enh_sky_callback(uint16_t flag);
// Last step of the sky fill.
void enh_sky_end();
