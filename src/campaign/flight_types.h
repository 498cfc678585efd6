// Flight types: for each service, the dated plane counts and formations of
// its flights by aircraft class, read from the active data module's flight
// file as a list of one element per service.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `flight_type_rec`, 21 bytes (the list index is the service number).
inline constexpr uint16_t FTYPE_B0 = 0;           // u8, read and kept
inline constexpr uint16_t FTYPE_PLANES = 1;       // dated_list of 4-byte elements
inline constexpr uint16_t FTYPE_FORMATIONS = 11;  // dated_list of 4-byte elements
inline constexpr uint16_t FTYPE_REC_BYTES = 21;
static_assert(FTYPE_FORMATIONS + 10 == FTYPE_REC_BYTES, "flight_type_rec");
// Plane-count element {u16 day, u8 aircraft class, u8 planes} and
// formation element {u16 day, u8 formation, u8 aircraft class}.
inline constexpr uint16_t FTP_DAY = 0, FTP_CLASS = 2, FTP_PLANES = 3, FTP_BYTES = 4;
inline constexpr uint16_t FTF_DAY = 0, FTF_FORMATION = 2, FTF_CLASS = 3, FTF_BYTES = 4;
static_assert(FTP_PLANES + 1 == FTP_BYTES && FTF_CLASS + 1 == FTF_BYTES, "flight type elements");

inline constexpr uint16_t LM_FLIGHT_BASE = 0x1E47, LM_FLIGHT_EXT = 0x1E4E;
inline constexpr uint16_t LM_FLIGHT_LOADED = 0x1E46;   // u8
inline constexpr uint16_t LM_FLIGHT_LIST = 0x5ED2;     // dated_list header
inline constexpr uint16_t LM_FLIGHT_END_DAY = 0x5EDC;  // u16
static_assert(LM_FLIGHT_LIST + 10 == LM_FLIGHT_END_DAY, "the flight list's header");

inline constexpr uint32_t FA_FLIGHT_READ_CB = 0x280A000A, FA_FLIGHT_FREE_CB = 0x280A006B;

void flight_read_cb(far_ptr element);
void flight_free_cb(far_ptr element);
// Registers the two callbacks; returns their number.
int aircraft_codeptrs();

void flight_open();
void flight_close();
uint8_t flight_planes(int16_t service, uint8_t aircraft_class, uint16_t day);
uint8_t flight_formation(int16_t service, uint8_t aircraft_class, uint16_t day);
// out: near byte array; returns the number of formations written.
int16_t flight_formations(int16_t service, uint8_t aircraft_class, uint16_t day, uint16_t out);
