// A career pilot's mission schedule with his squadron: which days of a
// period of the squadron's schedule he flies, stepped mission by mission.
// The 9-byte schedule record lies in the caller's data-segment memory (the
// current pilot's words from LM 477Bh on).
#pragma once

#include <cstdint>

#include "campaign/pilot_rec.h"

// Schedule record, 9 bytes.
inline constexpr uint16_t SCH_CURRENT = 0;   // u16 current day of the schedule
inline constexpr uint16_t SCH_KEY = 2;       // i16 mission key of the schedule element in use
inline constexpr uint16_t SCH_NEXT = 4;      // u16 day of the next mission
inline constexpr uint16_t SCH_INTERVAL = 6;  // u16 days between missions
inline constexpr uint16_t SCH_LEFT = 8;      // s8 missions left in the current period
inline constexpr uint16_t SCHEDULE_REC_BYTES = 9;
static_assert(SCH_LEFT + 1 == SCHEDULE_REC_BYTES, "schedule record");
// In the pilot record it runs from the next-mission day up to the missions
// flown: its bytes 45-47 hold the interval and the missions left.
static_assert(PR_NEXT_DAY + SCHEDULE_REC_BYTES == PR_MISSIONS, "the pilot record's schedule words");

uint16_t squad_next_mission_date(int16_t squadron, uint16_t day, uint16_t last_day);
// sched: near offset of the schedule record.
void squad_sched_init(int16_t squadron, uint16_t sched, uint16_t day);
uint8_t squad_sched_next(int16_t squadron, uint16_t sched);
