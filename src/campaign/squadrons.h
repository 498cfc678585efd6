// The squadron table of the mission shell: each squadron's names, service,
// role and quality and its four dated lists (status, aircraft type,
// station, mission schedule), the mission-weight rows the schedule draws
// mission types with, and the accessors by squadron and day. The schedule
// stepping of a career pilot is in squad_schedule.h.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Squadron record, 45 bytes (far, all modules merged).
inline constexpr uint16_t SQ_TEXT = 0;       // i16 text offset: first name, NUL, second name
inline constexpr uint16_t SQ_SERVICE = 2;    // u8
inline constexpr uint16_t SQ_ROLE = 3;       // u8
inline constexpr uint16_t SQ_QUALITY = 4;    // u8
inline constexpr uint16_t SQ_STATUS = 5;     // dated_list of SQS_BYTES
inline constexpr uint16_t SQ_AIRCRAFT = 15;  // dated_list of SQA_BYTES
inline constexpr uint16_t SQ_STATION = 25;   // dated_list of SQA_BYTES
inline constexpr uint16_t SQ_SCHEDULE = 35;  // dated_list of SQM_BYTES
inline constexpr uint16_t SQUAD_REC_BYTES = 45;
static_assert(SQ_SCHEDULE + 10 == SQUAD_REC_BYTES, "squadron record");

// Status element: u16 day, u8 status (0 = active).
inline constexpr uint16_t SQS_STATUS = 2, SQS_BYTES = 3;
static_assert(SQS_STATUS + 1 == SQS_BYTES, "status element");
// Aircraft and station elements: u16 day, u16 aircraft type or station.
inline constexpr uint16_t SQA_VALUE = 2, SQA_BYTES = 4;
static_assert(SQA_VALUE + 2 == SQA_BYTES, "aircraft and station element");
// Schedule element: u16 day, s8 mission count, i16 mission parameter,
// i16 mission key (-1 = none).
inline constexpr uint16_t SQM_COUNT = 2, SQM_PARAM = 3, SQM_KEY = 5, SQM_BYTES = 7;
static_assert(SQM_KEY + 2 == SQM_BYTES, "schedule element");
// squad_find_mission counts the schedule in a signed byte.
inline constexpr int16_t SQM_MAX_ELEMENTS = 127;

// Mission-weight file: a raw list of 4-byte elements (not read here), then
// a raw list of rows of seven signed weights, one per mission-type index.
inline constexpr uint16_t SQW_ROW_BYTES = 7, SQW_FIRST_BYTES = 4;
inline constexpr int16_t SQW_WEIGHTS = 7;
// The mission type of each weight index: seven bytes of LM's constant data.
inline constexpr uint32_t LM_SQ_MISSION_TYPES = 0x4E9AC;

inline constexpr uint16_t LM_SQW_BASE = 0x1DED, LM_SQW_EXT = 0x1DF6;
inline constexpr uint16_t LM_SQ_BASE = 0x1DFA, LM_SQ_EXT = 0x1E00;
inline constexpr uint16_t LM_SQ_OPEN = 0x1DEC;      // u8
inline constexpr uint16_t LM_SQW_ROWS = 0x5AA4;     // dated_list header: 7-byte weight rows
inline constexpr uint16_t LM_SQW_FIRST = 0x5AAE;    // dated_list header: 4-byte elements
inline constexpr uint16_t LM_SQ_LIST = 0x5AB8;      // dated_list header of the table
inline constexpr uint16_t LM_SQ_HANDLE = 0x5AC2;    // u16
inline constexpr uint16_t SQ_ID_BLOCK = 20;
inline constexpr uint32_t FA_SQUAD_READ_CB = 0x262407A5, FA_SQUAD_FREE_CB = 0x2624088C;

void squad_open();
void squad_close();
int16_t squad_valid(int16_t squadron);
int16_t squad_count();
far_ptr squad_name(int16_t squadron);
far_ptr squad_name2(int16_t squadron);
uint8_t squad_service(int16_t squadron);
uint8_t squad_role(int16_t squadron);
uint8_t squad_quality(int16_t squadron);
int16_t squad_status(int16_t squadron, uint16_t day);
uint16_t squad_aircraft(int16_t squadron, uint16_t day);
uint16_t squad_station(int16_t squadron, uint16_t day);
far_ptr squad_find_mission(far_ptr schedule, uint16_t day, int16_t key);
int16_t squad_mission_param(int16_t squadron, uint16_t day, int16_t key);
int16_t squad_pick_mission_type(int16_t squadron, uint16_t day, int16_t key);

void squad_read_record(far_ptr rec);
void squad_free_record(far_ptr rec);
// Registers the two callbacks; returns their number.
int squad_codeptrs();

// The record of a squadron; a squadron the table does not hold stops with
// a report naming the routine (shared with the schedule routines).
far_ptr squad_rec_checked(const char* routine, int16_t squadron);
