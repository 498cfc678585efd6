// The ace pilots of both sides: the ace table (names, kills, service, the
// duel against each ace, dated postings), the ace file with its posting
// table of stations and aircraft, and the ace text table (biographies and
// duel texts). ace_close is the mains' entry of dos/shell_services.h.
#pragma once

#include <cstdint>

#include "campaign/dated_list.h"
#include "core/mem.h"

inline constexpr far_ptr LM_MOD_ACES = make_far(0x4E99, 0x0000);  // module text of the reports

// `ace_rec`, 21-byte list elements with texts.
inline constexpr uint16_t ACE_NAME = 0;        // u16 text offset of the full name; the short name follows it
inline constexpr uint16_t ACE_LINK = 2;        // i16 id of the ace this record continues, -1 for none
inline constexpr uint16_t ACE_KILLS = 4;       // u16
inline constexpr uint16_t ACE_SERVICE = 6;     // u8
inline constexpr uint16_t ACE_DUEL_TYPE = 7;   // u16 the player's aircraft type in the duel
inline constexpr uint16_t ACE_DUEL_DATE = 9;   // u16 game_day
inline constexpr uint16_t ACE_POSTINGS = 11;   // dated_list of postings
inline constexpr uint16_t ACE_REC_BYTES = 21;
static_assert(ACE_POSTINGS + DATED_LIST_BYTES == ACE_REC_BYTES, "ace record");
// The bytes before the duel date as the file holds them.
inline constexpr uint16_t ACE_FILE_HEAD_BYTES = ACE_DUEL_DATE;

// A posting, 5 bytes: u16 day, u8 status, u16 squadron (status 0) or
// posting-table index (status 1).
inline constexpr uint16_t AP_DAY = 0, AP_STATUS = 2, AP_REF = 3, ACE_POSTING_BYTES = 5;
static_assert(AP_REF + 2 == ACE_POSTING_BYTES, "ace posting");
inline constexpr uint8_t AP_WITH_SQUADRON = 0, AP_AT_STATION = 1;

// The posting table of the ace file, 6-byte elements: u16 station at 0,
// u16 aircraft type at 3.
inline constexpr uint16_t APT_STATION = 0, APT_AIRCRAFT = 3, ACE_STATION_ELEM_BYTES = 6;
static_assert(APT_AIRCRAFT + 3 == ACE_STATION_ELEM_BYTES, "posting-table element");
// The other list of the ace file, read and kept.
inline constexpr uint16_t ACE_SPARE_ELEM_BYTES = 4;

// Files and state.
inline constexpr uint16_t LM_ACES_LOADED = 0x1DCC;  // u8
inline constexpr uint16_t LM_ACEFILE_BASE = 0x1DCD, LM_ACEFILE_EXT = 0x1DD4;
inline constexpr uint16_t LM_ACE_BASE = 0x1DD8, LM_ACE_EXT = 0x1DDC;
inline constexpr uint16_t LM_ACETXT_BASE = 0x1DE0, LM_ACETXT_EXT = 0x1DE7;
inline constexpr uint16_t LM_ACETXT_HANDLE = 0x5A81;     // u16, 0 = closed
inline constexpr uint16_t LM_ACE_POSTING_TABLE = 0x5A83; // dated_list header (6-byte raw elements)
inline constexpr uint16_t LM_ACE_SPARE_LIST = 0x5A8D;    // dated_list header (4-byte raw elements)
inline constexpr uint16_t LM_ACE_LIST = 0x5A97;          // the ace table's list header
inline constexpr uint16_t LM_ACE_HANDLE = 0x5AA1;        // u16
inline constexpr uint16_t LM_ACE_ID_COUNT = 0x5A80;      // s8, set by acelist_build
inline constexpr uint16_t ACE_ID_BLOCK = 15, ACETXT_REC_BYTES = 4, ACETXT_ID_BLOCK = 15;

// The pick lists count ids and aces in signed bytes and hold 70 rows, four
// of them fixed: a table beyond these is refused when it is loaded.
inline constexpr int16_t ACE_MAX_IDS = 127;
inline constexpr int16_t ACE_MAX_PER_SIDE = 66;

inline constexpr uint32_t FA_ACE_READ_CB = 0x2550058D, FA_ACE_FREE_CB = 0x2550064B, FA_ACE_CMP_KILLS = 0x255008B1;

int16_t ace_open();
int16_t ace_count();
int16_t ace_valid(int16_t id);
far_ptr ace_name(int16_t id);
far_ptr ace_short_name(int16_t id);
int16_t ace_link(int16_t id);
int16_t ace_has_successor(int16_t id);
uint16_t ace_kills(int16_t id);
uint8_t ace_service(int16_t id);
int16_t ace_duel_player_type(int16_t id);
uint16_t ace_duel_date(int16_t id);
int16_t ace_status(int16_t id, uint16_t day);
int16_t ace_squadron(int16_t id, uint16_t day);
int16_t ace_posting_station(int16_t id, uint16_t day);
int16_t ace_posting_aircraft(int16_t id, uint16_t day);
uint16_t ace_first_posting_date(int16_t id, uint16_t first_day, uint16_t last_day);
// a, b: near pointers to ace ids (rtl_qsort's comparison).
int16_t ace_cmp_kills(uint16_t a, uint16_t b);
void acetxt_open();
void acetxt_close();
far_ptr acetxt_bio(int16_t id);
far_ptr acetxt_duel_text(int16_t id);

void ace_read_record(far_ptr element);
void ace_free_record(far_ptr element);
// Registers the three routines; returns their number.
int ace_codeptrs();
