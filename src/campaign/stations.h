// Stations (land bases and carriers in their map areas) with their names,
// and the ordnance table: each aircraft type's guns and up to ten weapon
// loadouts, with the ordnance names and the generator's loadout choice.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Station table: 6-byte raw records.
inline constexpr uint16_t ST_AREA = 0, ST_PLACE = 2, ST_CARRIER = 4, STATION_REC_BYTES = 6;
inline constexpr uint16_t LM_STATION_BASE = 0x1FA3, LM_STATION_EXT = 0x1FA8;
inline constexpr uint16_t LM_STATION_OPEN = 0x1F9E;    // u8
inline constexpr uint16_t LM_STATION_COUNT = 0x5F42;   // u16
inline constexpr uint16_t LM_STATION_HANDLE = 0x5F44;  // u16
inline constexpr uint16_t LM_STATION_NAMES = 0x1F9F;   // far pointer (text_table)
inline constexpr uint16_t LM_STATTXT_BASE = 0x1FAC, LM_STATTXT_EXT = 0x1FB4;
inline constexpr uint16_t STATION_ID_BLOCK = 100, STATTXT_ID_BLOCK = 100;
static_assert(ST_CARRIER + 2 == STATION_REC_BYTES, "station record");

// Ordnance table: 68-byte list elements, the record id is the aircraft type.
inline constexpr uint16_t ORD_FIRST = 0;    // u16
inline constexpr uint16_t ORD_COUNTS = 2;   // 11 x u16: guns, loadouts 1-10
inline constexpr uint16_t ORD_BLOCKS = 24;  // 11 x far pointer to 6-byte entries
inline constexpr uint16_t ORD_ELEMENT_BYTES = 68;
inline constexpr uint16_t ORDE_QUANTITY = 0, ORDE_CODE = 2, ORDE_ROUNDS = 4, ORD_ENTRY_BYTES = 6;
inline constexpr int16_t ORD_CODE_DROPTANK = 0, ORD_CODE_AVAILABLE = -2;
inline constexpr int ORD_LISTS = 11;        // guns, then loadouts 1-10
inline constexpr int16_t ORD_MAX_ENTRIES = 5;  // the callers' buffers hold five entries
inline constexpr uint16_t ORD_ID_BLOCK = 15;
static_assert(ORD_COUNTS + 2 * ORD_LISTS == ORD_BLOCKS, "ordnance element counts");
static_assert(ORD_BLOCKS + 4 * ORD_LISTS == ORD_ELEMENT_BYTES, "ordnance element");
static_assert(ORDE_ROUNDS + 2 == ORD_ENTRY_BYTES, "ordnance entry");
inline constexpr uint16_t LM_ORD_BASE = 0x1FE3, LM_ORD_EXT = 0x1FEA;
inline constexpr uint16_t LM_ORD_LIST = 0x5F48;    // dated_list header
inline constexpr uint16_t LM_ORD_HANDLE = 0x5F52;  // u16
inline constexpr uint16_t LM_ORD_COUNT = 0x5F54;   // u16
inline constexpr uint16_t LM_ORD_OPEN = 0x1FB8;    // u8
inline constexpr uint16_t LM_ORDTXT_BASE = 0x1FEE, LM_ORDTXT_EXT = 0x1FF5;
inline constexpr uint16_t LM_ORDTXT_HANDLE = 0x5F46;  // u16
inline constexpr uint16_t ORDTXT_REC_BYTES = 4, ORDTXT_ID_BLOCK = 10;
// Loadout choice data.
inline constexpr uint16_t LM_ORD_VARIANTS = 0x1FB9;  // u8 per mission type (0-10) and side (0-2)
inline constexpr uint16_t LM_ORD_WEIGHTS = 0x1FDA;   // 3 x i16
inline constexpr uint16_t LM_ORD_TRIED = 0x1FE0;     // 3 x u8
inline constexpr uint16_t LM_ORD_LOADOUTS = 0x6556;  // i16 [class][variant 0-3][choice 0-2]
// The two bytes of the generated mission's flights (3 sides x 4 slots of
// 36 bytes at 62C5h) that the loadout choice reads: the target kind (i8,
// 1 = a place) of side 1's and side 2's first flight.
inline constexpr uint16_t LM_FLIGHT_S1_TARGET_KIND = 0x62C5 + 1 * 144 + 8;
inline constexpr uint16_t LM_FLIGHT_S2_TARGET_KIND = 0x62C5 + 2 * 144 + 8;
inline constexpr uint32_t FA_ORD_READ_CB = 0x2AB30001, FA_ORD_FREE_CB = 0x2AB30101;

void station_open();
void station_close();
int16_t lm_station_count();
int16_t station_count_area(uint8_t area);
int16_t station_get(int16_t station, uint16_t id_out, uint16_t area_out);
uint8_t station_area(int16_t station);
int16_t station_in_area(int16_t station, uint8_t area);
uint8_t station_is_carrier(int16_t station);
int16_t station_find(int16_t id, uint8_t area, uint8_t carrier);
void stattxt_open();
void stattxt_close();
far_ptr station_name(int16_t station);

void ord_open();
void ord_close();
int16_t ord_count_ids();
int16_t ord_n(int16_t aircraft, int16_t loadout);
// quantities_out, codes_out: near i16 arrays (five entries).
void ord_items(int16_t aircraft, int16_t loadout, uint16_t quantities_out, uint16_t codes_out);
int16_t ord_gun_rounds(int16_t aircraft, uint16_t rounds_out);
int16_t ord_has_droptank(int16_t aircraft, int16_t loadout);
int16_t ord_any_droptank(int16_t aircraft);
int16_t ord_pick(int16_t mission_type, int8_t aircraft, uint8_t long_range, int16_t side);
void ordtxt_open();
void ordtxt_close();
far_ptr ordtxt_name(int16_t item);
far_ptr ordtxt_plural(int16_t item);
void ord_read_cb(far_ptr element);
void ord_free_cb(far_ptr element);
// Registers the two callbacks; returns their number.
int station_codeptrs();
