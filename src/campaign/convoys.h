// The convoy table: each convoy's make-up (ship classes) and its weight
// when the convoy placement chooses among three; and the registration of
// the callbacks of the ship-area and formation tables.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `convoy_rec`: 13-byte raw records.
inline constexpr uint16_t CV_GROUP_B2 = 1;   // u8, copied to the ship group's byte 2
inline constexpr uint16_t CV_SHIPS = 2;      // s8 number of ships
inline constexpr uint16_t CV_CLASSES = 3;    // u8 [8]: ship class of each ship
inline constexpr uint16_t CV_GROUP_B1 = 11;  // u8, copied to the ship group's byte 1
inline constexpr uint16_t CV_WEIGHT = 12;    // u8 selection weight
inline constexpr uint16_t CONVOY_REC_BYTES = 13;
static_assert(CV_WEIGHT + 1 == CONVOY_REC_BYTES, "convoy_rec");
inline constexpr uint16_t CONVOY_ID_BLOCK = 10;

inline constexpr uint16_t LM_CONVOY_OPEN = 0x1F7A;  // u8
inline constexpr uint16_t LM_CONVOY_BASE = 0x1F7B, LM_CONVOY_EXT = 0x1F82;
inline constexpr uint16_t LM_CONVOY_HANDLE = 0x5F24;  // u16
inline constexpr uint16_t LM_CONVOY_COUNT = 0x5F26;   // u16

void convoy_open();
void convoy_close();
int16_t convoy_count();
// Copies the record to dest; returns dest.
far_ptr convoy_get(far_ptr dest, int16_t id);
uint8_t convoy_weight(int16_t id);

// Registers the seven callbacks of the ship-area and formation tables;
// returns their number.
int convoy_codeptrs();
