// The mission script image of a flight: loaded whole from the mission
// script file into far DOS memory (module 3B4C) and freed with the mission;
// and the add-on module flag read from the hand-off record or a tape.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint32_t VCR_SCRIPT_MODULE = 0x3B4C'0000;
inline constexpr uint16_t VCR_LINE_SCRIPT_OPEN = 171;
// A tape stores the script's length as a u16.
inline constexpr uint32_t SCRIPT_MAX_BYTES = 0xFFFF;

// Loads the file named at the near offset name into newly allocated far
// memory and stores its far pointer at the near offset script_at and its
// length at length_at. A file that does not open stops with the report of
// line 171; so do an empty file, one above 65535 bytes, one that does not
// fit in DOS memory or does not read whole, with a text naming the file.
void load_script_file(uint16_t name, uint16_t script_at, uint16_t length_at);
// Frees the image (none: nothing) and zeroes its pointer and length.
void free_script(uint16_t script_at, uint16_t length_at);
void free_script2(uint16_t script_at, uint16_t length_at);

// addon1_used: 1 when add-on module 1 is in use.
int16_t addon1_flag();
