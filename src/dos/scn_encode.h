// The SCN sprite encoder: rewrites a bitmap set's raw frames into the SCN
// run-length form that the sprite routines draw fastest.
#pragma once

#include <cstdint>

// Converts every frame of the set (near pointer to its frame list) to SCN
// form; colours is the number of colours of the set (16 in every use).
void bmp_to_scn(uint16_t set, int16_t colours);
