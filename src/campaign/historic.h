// The historical missions of the mission shell (module 4E83:0000): the
// historic table, one record per campaign with its list of missions (text
// id, ready-made mission file number, picture, side), the accessors by
// record and entry, and the four text tables of the missions' names,
// briefings, overviews and synopses.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_HISTORIC = make_far(0x4E83, 0x0000);  // module text of the reports

// `hist_rec`, 6 bytes (far, all modules merged).
inline constexpr uint16_t HIST_KEY = 0;      // u16 campaign key
inline constexpr uint16_t HIST_N = 2;        // u16 number of missions
inline constexpr uint16_t HIST_ENTRIES = 4;  // u16 near pointer to n entries
inline constexpr uint16_t HIST_REC_BYTES = 6;
static_assert(HIST_ENTRIES + 2 == HIST_REC_BYTES, "hist_rec");

// An entry, 8 bytes: text id, mission file number, picture, side.
inline constexpr uint16_t HISTE_TEXT = 0, HISTE_FILE = 2, HISTE_PICTURE = 4, HISTE_SIDE = 6;
inline constexpr uint16_t HISTE_BYTES = 8;
static_assert(HISTE_SIDE + 2 == HISTE_BYTES, "historic entry");

inline constexpr uint16_t HIST_ID_BLOCK = 20;
inline constexpr uint16_t LM_HIST_BASE = 0x106D, LM_HIST_EXT = 0x1073;
inline constexpr uint16_t LM_HIST_LOADED = 0x1064;  // u8
inline constexpr uint16_t LM_HIST_LIST = 0x527A;    // dated_list header of the table
inline constexpr uint16_t LM_HIST_HANDLE = 0x5284;  // u16
inline constexpr uint16_t LM_HIST_COUNT = 0x5286;   // u16, cached at open

// The four text tables: records of 4 bytes whose first word is the text's
// offset.
inline constexpr uint16_t HISTTXT_REC_BYTES = 4;
inline constexpr uint16_t LM_HISTNM_BASE = 0x1077, LM_HISTNM_EXT = 0x107F, LM_HISTNM_HANDLE = 0x1065;
inline constexpr uint16_t LM_HISTBF_BASE = 0x1083, LM_HISTBF_EXT = 0x108B, LM_HISTBF_HANDLE = 0x1067;
inline constexpr uint16_t LM_HISTOV_BASE = 0x108F, LM_HISTOV_EXT = 0x1097, LM_HISTOV_HANDLE = 0x1069;
inline constexpr uint16_t LM_HISTSN_BASE = 0x109B, LM_HISTSN_EXT = 0x10A3, LM_HISTSN_HANDLE = 0x106B;

// Callbacks of the historic table (file-relative far addresses).
inline constexpr uint32_t FA_HIST_READ_CB = 0x1F850027, FA_HIST_FREE_CB = 0x1F850094;

void hist_open();
void hist_close();
int16_t hist_count();
int16_t hist_exists(int16_t id);
uint16_t hist_key(int16_t id);
int16_t hist_n(int16_t id);
uint16_t hist_e0(int16_t id, int16_t k);
uint16_t hist_e2(int16_t id, int16_t k);
uint16_t hist_e4(int16_t id, int16_t k);
uint16_t hist_e6(int16_t id, int16_t k);
int16_t hist_has_side(int16_t id, uint16_t side);
int16_t hist_count_side(int16_t id, uint16_t side);
int16_t hist_nth_side(int16_t id, uint16_t side, int16_t k);

void histnm_open();
void histnm_close();
far_ptr histnm_text(int16_t text_id);
void histbf_open();
void histbf_close();
far_ptr histbf_text(int16_t text_id);
void histov_open();
void histov_close();
far_ptr histov_text(int16_t text_id);
void histsn_open();
void histsn_close();
far_ptr histsn_text(int16_t text_id);

void hist_read_rec(far_ptr rec);
void hist_free_rec(far_ptr rec);
// Registers the two callbacks; returns their number.
int historic_codeptrs();
