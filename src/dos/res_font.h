// Palette and font resources: a palette chunk into a palette block of DOS
// memory named by a pal_slot entry, a font chunk ("FNT:") into a font slot
// of the graphics driver block. Each loader takes an open chunk handle or a
// file name and closes only what it opened.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr int PAL_SLOTS = 10;      // entry 0: the colour-cycling work area
inline constexpr uint16_t PAL_TEMP = 768; // the DGROUP temporary of a palette read
inline constexpr uint16_t PAL_AMG_BYTES = 64;
inline constexpr int FONT_FIRST_LOADED = 2;
inline constexpr int FONT_SLOT_COUNT = 20;
// First byte of a font chunk.
inline constexpr uint8_t FNT_PROP_BITS = 0xFF;   // kind 1
inline constexpr uint8_t FNT_BYTES = 0xFE;       // kind 2
inline constexpr uint8_t FNT_PROP_BYTES = 0xFD;  // kind 3

// The far pointer of the new palette block, 0 on failure.
far_ptr pal_load(uint16_t file_or_handle);
void pal_free(far_ptr pal);
// The slot 2-19 that holds the font, 0 on failure.
int16_t font_load(uint16_t file_or_handle);
void font_free(int16_t slot);
