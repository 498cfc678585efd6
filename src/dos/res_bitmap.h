// Bitmap sets as the resource loaders leave them: a near pointer to a
// zero-terminated array of near pointers to 10-byte frame headers, whose
// first entry is also the start of the one header block, with the pixels of
// all frames in one DOS block named by the first frame. What frees and
// counts them; the loaders themselves come with the picture resources.
#pragma once

#include <cstdint>

// Frees the first frame's pixel block, the header block and the array; a
// null set does nothing.
void bmp_free(uint16_t set);
// Frees the header block and the array only (the pixels moved elsewhere).
void bmp_free_table(uint16_t set);
// Number of frames; 0 for a null set or an empty list.
int16_t bmp_count(uint16_t set);
int16_t intro_bmp_count(uint16_t set);
int16_t lm_bmp_count(uint16_t set);
int16_t kv_bmp_count(uint16_t set);
