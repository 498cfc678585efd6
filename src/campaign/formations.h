// The formation table: the named flight formations and, for each plane of
// a flight, the steps that place it relative to the lead.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `formation_rec`: 12-byte list elements.
inline constexpr uint16_t FMR_TEXT = 0;     // i16 text offset of the name
inline constexpr uint16_t FMR_LAYOUTS = 2;  // list (10-byte header) of layout elements
inline constexpr uint16_t FORMATION_REC_BYTES = 12;
static_assert(FMR_LAYOUTS + 10 == FORMATION_REC_BYTES, "formation_rec");
// A layout element: the kind, then a list of 1-byte plane positions.
inline constexpr uint16_t FML_KIND = 0;       // u8
inline constexpr uint16_t FML_POSITIONS = 1;  // list (10-byte header) of u8
inline constexpr uint16_t FORM_LAYOUT_BYTES = 11;
static_assert(FML_POSITIONS + 10 == FORM_LAYOUT_BYTES, "layout element");
inline constexpr uint16_t FORMATION_ID_BLOCK = 10;
// The most positions a layout may hold: its users copy them into a
// 256-byte buffer and count them in a byte.
inline constexpr uint16_t FORM_MAX_POSITIONS = 255;

inline constexpr uint16_t LM_FORM_OPEN = 0x1F94;  // u8
inline constexpr uint16_t LM_FORM_BASE = 0x1F95, LM_FORM_EXT = 0x1F9A;
inline constexpr uint16_t LM_FORM_LIST = 0x5F36;    // dated_list header
inline constexpr uint16_t LM_FORM_HANDLE = 0x5F40;  // u16
inline constexpr uint32_t FA_FORM_POS_READ_CB = 0x2A560006, FA_FORM_EL_READ_CB = 0x2A56002D,
                          FA_FORM_READ_CB = 0x2A560070, FA_FORM_EL_FREE_CB = 0x2A5600B8,
                          FA_FORM_FREE_CB = 0x2A5600E4;

void form_pos_read_cb(far_ptr position);
void form_el_read_cb(far_ptr element);
void form_read_cb(far_ptr record);
void form_el_free_cb(far_ptr element);
void form_free_cb(far_ptr record);

void form_open();
void form_close();
int16_t form_count();
far_ptr form_name(int16_t formation);
// positions_out: near bytes; count_out: near byte. Nothing is written when
// the formation has no layout of the kind.
void form_layout(int16_t formation, uint8_t kind, uint16_t positions_out, uint16_t count_out);
