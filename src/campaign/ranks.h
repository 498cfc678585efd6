// The ranks of every service: name, points needed and place in the flight,
// loaded from one plain file into two near blocks (records and names).
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_RANKS = make_far(0x4E8A, 0x0000);

inline constexpr uint16_t LM_RANK_BASE = 0x1BD8, LM_RANK_EXT = 0x1BDE, LM_RANK_MODE = 0x1BE2;
inline constexpr uint16_t LM_RANK_TEXT = 0x52AE;     // near pointer to the names
inline constexpr uint16_t LM_RANK_RECORDS = 0x52B0;  // near pointer to the records
inline constexpr uint16_t LM_RANK_COUNT = 0x52B2;    // i16

// `rank_rec`, 6 bytes.
inline constexpr uint16_t RANK_NAME = 0;     // u16: text offset in the file, near pointer once loaded
inline constexpr uint16_t RANK_SERVICE = 2;  // u8
inline constexpr uint16_t RANK_POINTS = 3;   // u16
inline constexpr uint16_t RANK_EXTRA = 5;    // u8: place in the flight, 0-3
inline constexpr uint16_t RANK_REC_BYTES = 6;
static_assert(RANK_EXTRA + 1 == RANK_REC_BYTES, "rank_rec");

void ranks_load();
void ranks_free();
// Rank numbers are taken as signed bytes.
uint16_t rank_name(int8_t rank);
uint8_t rank_service(int8_t rank);
uint16_t rank_points(int8_t rank);
uint8_t rank_extra(int8_t rank);
int16_t rank_first(int16_t service);
int16_t rank_last(int16_t service);
