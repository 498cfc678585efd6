// The ship-area table: per map area and service, the convoy category an
// attack by each aircraft class meets, and the convoys each side has in
// force on a day in each category.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `ship_area_rec`: 62-byte list elements.
inline constexpr uint16_t SA_AREA = 0;     // u8
inline constexpr uint16_t SA_SERVICE = 1;  // u8
// Dated lists (10-byte headers) of category weights for aircraft class 0-2:
// elements {u16 day, s8 weight of category 0, 1, 2}.
inline constexpr uint16_t SA_CLASS_WEIGHTS = 2;
// Dated lists of convoy choices for category 0-2: elements {u16 day, u8
// convoy ids a, b, c, u8 side key}.
inline constexpr uint16_t SA_CONVOYS = 32;
inline constexpr uint16_t SHIP_AREA_REC_BYTES = 62;
static_assert(SA_CONVOYS + 3 * 10 == SHIP_AREA_REC_BYTES, "ship_area_rec");
inline constexpr uint16_t SAW_WEIGHTS = 2, SA_WEIGHT_ELEM_BYTES = 5;
inline constexpr uint16_t SAC_IDS = 2, SAC_KEY = 5, SA_CONVOY_ELEM_BYTES = 6;
static_assert(SAW_WEIGHTS + 3 == SA_WEIGHT_ELEM_BYTES, "category-weight element");
static_assert(SAC_KEY + 1 == SA_CONVOY_ELEM_BYTES, "convoy-choice element");
inline constexpr uint16_t SHIP_AREA_ID_BLOCK = 10;

inline constexpr uint16_t LM_SHIP_OPEN = 0x1F86;   // u8
inline constexpr uint16_t LM_SHIP_TRIED = 0x1F87;  // 3 x u8, the categories' tried marks
inline constexpr uint16_t LM_SHIP_BASE = 0x1F8A, LM_SHIP_EXT = 0x1F8F;
inline constexpr uint16_t LM_SHIP_LIST = 0x5F28;     // dated_list header
inline constexpr uint16_t LM_SHIP_HANDLE = 0x5F32;   // u16
inline constexpr uint16_t LM_SHIP_END_DAY = 0x5F34;  // u16, the active module's end day
inline constexpr uint32_t FA_SHIP_READ_CB = 0x29C2000C, FA_SHIP_FREE_CB = 0x29C200FC;

void ship_read_cb(far_ptr element);
void ship_free_cb(far_ptr element);

void ship_open();
void ship_close();
int16_t ship_count();
uint8_t ship_area(int16_t record);
uint8_t ship_kind(int16_t record);
int16_t ship_pick_class(int16_t record, int8_t aircraft_class, uint16_t day);
// dest: near, three convoy ids.
int16_t ship_convoys(int16_t record, int8_t category, uint8_t side_key, uint16_t day, uint16_t dest);
int16_t ship_class_w0(far_ptr element, uint16_t day);
int16_t ship_class_w1(far_ptr element, uint16_t day);
int16_t ship_class_w2(far_ptr element, uint16_t day);
int16_t ship_convoys_s0(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest);
int16_t ship_convoys_s1(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest);
int16_t ship_convoys_s2(far_ptr element, uint8_t side_key, uint16_t day, uint16_t dest);
