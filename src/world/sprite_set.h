// The sprite-set slots of the 3D library: bitmap sets whose frames the
// shapes' sprites name, one set per slot. Main thread only.
#pragma once

#include <cstdint>

// `sprite_set_slot`.
inline constexpr uint16_t SPRITE_SLOT_SET = 0;    // u16: the set (near pointer of its frame list)
inline constexpr uint16_t SPRITE_SLOT_FRAMES = 2; // i16: frames in it
inline constexpr uint16_t SPRITE_SLOT_SIZE = 4;
static_assert(SPRITE_SLOT_FRAMES + 2 == SPRITE_SLOT_SIZE);

// Loads a set into slot i (bmp_load_planes; the 2 form bmp_load_ems): the
// set, or 0 with the slot unchanged.
uint16_t sprite_set_load(int16_t i, uint16_t name);
uint16_t sprite_set_load2(int16_t i, uint16_t name);
// Frees slot i's set (bmp_free_ems; the 2 form bmp_free) and zeroes it.
void sprite_set_free(int16_t i);
void sprite_set_free2(int16_t i);
// The frames of all sprite slots.
int16_t sprite_count();
