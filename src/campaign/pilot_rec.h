// The mission shell's pilot record and best-mission entry, and the 13-byte
// hand-off record that tells the flight program which pilot flies which
// kind of mission. Offsets into the records as they lie in memory and in
// the shell's files.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `pilot_rec`, 122 bytes.
inline constexpr uint16_t PR_NAME = 0;            // char[16], at most 15 characters
inline constexpr uint16_t PR_LABEL = 16;          // char[16]: backup label, empty for an ordinary pilot
inline constexpr uint16_t PR_SLOT = 32;           // i8: roster slot; negative: no pilot-record screen
inline constexpr uint16_t PR_SIDE = 33;           // u8: side of the service
inline constexpr uint16_t PR_SERVICE = 34;        // u8: 0-10
inline constexpr uint16_t PR_RANK = 35;           // u8
inline constexpr uint16_t PR_STATUS = 36;         // u8: 0 active, 1 out of the war, 2 dismissed, 3 killed
inline constexpr uint16_t PR_CSET = 37;           // u8: data module the career runs in
inline constexpr uint16_t PR_UNUSED_38 = 38;      // u8
// Bytes 39-47 are the squadron schedule's 9-byte record (squad_schedule.h),
// which the schedule routines keep as a whole; the career screens read
// its words under these names.
inline constexpr uint16_t PR_NEXT_DAY = 39;       // u16 game day of the next mission (the schedule's day)
inline constexpr uint16_t PR_SCHED_STATE = 41;    // u16: the schedule's mission key
inline constexpr uint16_t PR_CUR_DAY = 43;        // u16 game day of the career (the schedule's next day)
inline constexpr uint16_t PR_UNUSED_45 = 45;      // u8[3]: the schedule's interval and missions left
inline constexpr uint16_t PR_MISSIONS = 48;       // i16 missions flown
inline constexpr uint16_t PR_SUCCESSES = 50;      // i16 missions counted as successful
inline constexpr uint16_t PR_CAMPAIGNS = 52;      // i16 campaigns completed
inline constexpr uint16_t PR_AIRCRAFT = 54;       // i16 the squadron's aircraft type
inline constexpr uint16_t PR_STATION = 56;        // i16 the squadron's base or carrier
inline constexpr uint16_t PR_SQUADRON = 58;       // i16, -1 none
inline constexpr uint16_t PR_CAMPAIGN = 60;       // i16, -1 none
inline constexpr uint16_t PR_DESTROYED = 62;      // i16 aircraft plus ships destroyed by the pilot
inline constexpr uint16_t PR_INQUIRIES = 64;      // u8 friendly-fire inquiries, 0-3
inline constexpr uint16_t PR_MEDALS = 65;         // u8[20]: 1 when medal i is awarded
inline constexpr uint16_t PR_MEDAL_COUNT = 20;
inline constexpr uint16_t PR_REALISM = 85;        // u8[16]: the pilot's realism settings
inline constexpr uint16_t PR_REALISM_BYTES = 16;
inline constexpr uint16_t PR_SCORE = 101;         // i32 career score
inline constexpr uint16_t PR_PROMOTION = 105;     // i16 promotion points
inline constexpr uint16_t PR_OWN_PLANES = 107;    // i16 enemy aircraft destroyed by the pilot
inline constexpr uint16_t PR_OWN_SHIPS = 109;     // i16 ships destroyed by the pilot
inline constexpr uint16_t PR_OWN_TARGETS = 111;   // i16 targets destroyed by the pilot
inline constexpr uint16_t PR_SIDE_PLANES = 113;   // i16 enemy aircraft destroyed by the pilot's side
inline constexpr uint16_t PR_SIDE_SHIPS = 115;    // i16 ships destroyed by the pilot's side
inline constexpr uint16_t PR_SIDE_TARGETS = 117;  // i16 targets destroyed by the pilot's side
inline constexpr uint16_t PR_EVENT_OFF = 119;     // u16 offset of the seen-event list in the event block
inline constexpr uint16_t PR_EVENT_COUNT = 121;   // u8 length of that list
inline constexpr uint16_t PILOT_REC_BYTES = 122;
static_assert(PR_EVENT_COUNT + 1 == PILOT_REC_BYTES, "pilot_rec");

// The roster and the pilot-event block.
inline constexpr uint16_t LM_ROSTER_COUNT = 0x4A18;                // i16, 0-13
inline constexpr far_ptr LM_ROSTER = make_far(0x4D4C, 0x000E);     // 13 x pilot_rec
inline constexpr int16_t ROSTER_MAX = 13;
inline constexpr uint16_t LM_EVENT_BLOCK = 0x47CE;                 // u8[512]
inline constexpr uint16_t EVENT_BLOCK_BYTES = 512;

// `best_mission_rec`, 55 bytes.
inline constexpr uint16_t BM_NAME = 0;          // char[16]
inline constexpr uint16_t BM_AIRCRAFT = 16;     // i16
inline constexpr uint16_t BM_KEY = 18;          // i32: the mission score sign-extended, the sort key
inline constexpr uint16_t BM_KILL_POINTS = 22;  // i16 result +32
inline constexpr uint16_t BM_SCORE = 24;        // i16 result +34
inline constexpr uint16_t BM_LOST = 26;         // i16 result +4
inline constexpr uint16_t BM_OWN = 28;          // i16[4]: result +16, +18, +20, +22
inline constexpr uint16_t BM_FLIGHT = 36;       // i16[4]: result +24, +26, +28, +30
inline constexpr uint16_t BM_OUTCOME = 44;      // i16 result +0
inline constexpr uint16_t BM_SIDE = 46;         // u8
inline constexpr uint16_t BM_SERVICE = 47;      // u8 hand-off +8
inline constexpr uint16_t BM_RANK = 48;         // u8
inline constexpr uint16_t BM_ENEMY = 49;        // u8 hand-off +9
inline constexpr uint16_t BM_KIND = 50;         // u8 hand-off +1
inline constexpr uint16_t BM_TYPE = 51;         // u8 hand-off +2
inline constexpr uint16_t BM_HANDOFF_3 = 52;    // u8 hand-off +3
inline constexpr uint16_t BM_DAY = 53;          // u16 the career pilot's next mission day, else 0
inline constexpr uint16_t BEST_MISSION_REC_BYTES = 55;
static_assert(BM_DAY + 2 == BEST_MISSION_REC_BYTES, "best_mission_rec");

// The best lists: at most ten entries each, best first.
inline constexpr uint16_t LM_BEST_CAREERS_COUNT = 0x4341;                // i16
inline constexpr far_ptr LM_BEST_CAREERS = make_far(0x4C08, 0x033B);     // 10 x pilot_rec
inline constexpr uint16_t LM_BEST_MISSIONS_COUNT = 0x433F;               // i16
inline constexpr far_ptr LM_BEST_MISSIONS = make_far(0x4C08, 0x0115);    // 10 x best_mission_rec
inline constexpr int16_t BEST_LIST_MAX = 10;

// `sim_in_rec`, 13 bytes (the shell's copy at `sim_in`, LM 4B86h).
inline constexpr uint16_t SIN_CAREER_SLOT = 0;  // u8: the career pilot's roster slot, else 255
inline constexpr uint16_t SIN_LAUNCH = 1;       // u8 launch kind
inline constexpr uint16_t SIN_TYPE = 2;         // u8 mission type
inline constexpr uint16_t SIN_BYTE_3 = 3;       // u8, kept from before
inline constexpr uint16_t SIN_HEADER_8 = 4;     // u16 mission header bytes 8-9
inline constexpr uint16_t SIN_AREA = 6;         // u8
inline constexpr uint16_t SIN_FLAGS = 7;        // u8: bit 0 add-on module 1 in use
inline constexpr uint16_t SIN_SERVICE = 8;      // u8 service of side 0's first flight
inline constexpr uint16_t SIN_ENEMY = 9;        // u8 service of side 1's first flight
inline constexpr uint16_t SIN_AIRCRAFT = 10;    // u16 aircraft type of side 0's first flight
inline constexpr uint16_t SIN_BYTE_12 = 12;     // u8, kept from before
inline constexpr uint16_t SIM_IN_REC_BYTES = 13;
static_assert(SIN_BYTE_12 + 1 == SIM_IN_REC_BYTES, "sim_in_rec");
