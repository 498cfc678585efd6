// The mission shell's debriefing (module missdebr): after a flight whose
// result was read, and again from the best-missions list, the screen shows
// the player's and the enemy's insignia, the outcome text of the mission
// type, the score and the aircraft lost, and what the pilot and the
// pilot's side destroyed. The values are the result record's words; the
// texts, pictures and the hotspot table are the DOS program's own data.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The result record as the shell reads it (36 bytes) --------------------------
inline constexpr uint16_t RES_OUTCOME = 0;       // i16: 1-based outcome code, -1 invalid
inline constexpr uint16_t RES_FLAGS = 2;         // u8: outcome flags
inline constexpr uint16_t RES_LOST = 4;          // i16 aircraft lost
inline constexpr uint16_t RES_OWN_TARGETS = 16;  // i16 x 4: targets, +18, ships, aircraft by the player
inline constexpr uint16_t RES_OWN_18 = 18;
inline constexpr uint16_t RES_OWN_SHIPS = 20;
inline constexpr uint16_t RES_OWN_PLANES = 22;
inline constexpr uint16_t RES_FLT_TARGETS = 24;  // i16 x 4: the same by the player's side
inline constexpr uint16_t RES_FLT_26 = 26;
inline constexpr uint16_t RES_FLT_SHIPS = 28;
inline constexpr uint16_t RES_FLT_PLANES = 30;
inline constexpr uint16_t RES_KILL_POINTS = 32;  // i16
inline constexpr uint16_t RES_SCORE = 34;        // i16 mission score
inline constexpr uint16_t RES_REC_BYTES = 36;
static_assert(RES_SCORE + 2 == RES_REC_BYTES, "sim_out_rec");

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_DEBRIEF_OFFICERS = 0x426A;  // u16 near bitmap set: frames by service
inline constexpr uint16_t LM_DEBRIEF_LABELS = 0x426C;    // u16 near bitmap set: the row labels' pictures
inline constexpr uint16_t LM_DEBRIEF_VALUES = 0x426E;    // u16 near pointer: 12 x i32
inline constexpr uint16_t LM_DEBRIEF_TEXT = 0x0582;      // u16 near pointer: the outcome text
// Name parts (make_name base, extension): the outcome strings, the strings
// kept for a type-5 mission's fixed text, the officer and row-label
// pictures.
inline constexpr uint16_t LM_DEBRIEF_STR_BASE = 0x0584, LM_DEBRIEF_STR_EXT = 0x058C;
inline constexpr uint16_t LM_DEBRIEF_EXTRA_BASE = 0x0590, LM_DEBRIEF_EXTRA_EXT = 0x0599;
inline constexpr uint16_t LM_DEBRIEF_OFFICER_BASE = 0x059D, LM_DEBRIEF_OFFICER_EXT = 0x05A6;
inline constexpr uint16_t LM_DEBRIEF_LABEL_BASE = 0x05AA, LM_DEBRIEF_LABEL_EXT = 0x05B2;

// The value table and the text buffer (data-segment stack).
inline constexpr int16_t DEBRIEF_VALUES = 12;
inline constexpr uint16_t DEBRIEF_VALUE_BYTES = 4 * DEBRIEF_VALUES;  // 48
inline constexpr uint16_t DEBRIEF_TEXT_BYTES = 300;

// Outcome-text groups by mission type 0-10; a type-5 mission flown with
// hand-off byte +3 at DEBRIEF_TYPE5_BYTE3 reads group 10, else the fixed
// text 0 of group 11.
inline constexpr uint8_t DEBRIEF_MAX_TYPE = 10;
inline constexpr int16_t DEBRIEF_GROUPS[DEBRIEF_MAX_TYPE + 1] = {0, 1, 2, 3, 4, 10, 5, 6, 8, 9, 7};
inline constexpr uint8_t DEBRIEF_TYPE5 = 5, DEBRIEF_TYPE5_BYTE3 = 4;
inline constexpr int16_t DEBRIEF_TYPE5_FIXED_GROUP = 11;

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_DEBRIEF_TABLE = make_far(0x4BB8, 0x0011);  // 24 hotspots
inline constexpr int16_t DEBRIEF_ENTRIES = 24;
inline constexpr int16_t DEBRIEF_SCREEN = 22;
inline constexpr uint16_t DEBRIEF_STRINGS_BYTES = 181;
// Entries that the callbacks place by: the score box, the two values in
// it, the first row label, the first values of the two columns.
inline constexpr int16_t DEBRIEF_SCORE_ENTRY = 5, DEBRIEF_SCORE_VALUE = 6, DEBRIEF_LOST_VALUE = 7;
inline constexpr int16_t DEBRIEF_ENEMY_LABEL = 8, DEBRIEF_FIRST_LABEL = 9;
inline constexpr int16_t DEBRIEF_OWN_COLUMN = 13, DEBRIEF_SIDE_COLUMN = 18;
// Screen strings: the title, the victories box's title and column heads,
// the score box's two heads.
inline constexpr int16_t DEBRIEF_STR_TITLE = 0, DEBRIEF_STR_VICTORIES = 1, DEBRIEF_STR_OWN = 2,
                         DEBRIEF_STR_SIDE = 3, DEBRIEF_STR_SCORE = 4, DEBRIEF_STR_LOST = 5;
// The row label of entry 8 shows the enemy's side after this many frames.
inline constexpr int16_t DEBRIEF_SIDE_FRAMES = 4;

inline constexpr far_ptr LM_MOD_MISSDEBR = make_far(0x4BB8, 0x0000);
inline constexpr uint16_t DEBRIEF_LINE_TYPE = 552;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_DEBRIEF_DRAW_TEXT = 0x0637000E, FA_DEBRIEF_DRAW_OFFICER = 0x0637004D,
                          FA_DEBRIEF_DRAW_LEFT_BOX = 0x063702CF, FA_DEBRIEF_DRAW_VICTORIES_BOX = 0x0637032C,
                          FA_DEBRIEF_DRAW_SCORE_BOX = 0x063704D8, FA_DEBRIEF_DRAW_VALUE_BOX = 0x06370567,
                          FA_DEBRIEF_DRAW_ROW_LABEL = 0x06370575, FA_DEBRIEF_CONTINUE_CB = 0x063705F6,
                          FA_DEBRIEF_DRAW_BG = 0x063707D2, FA_DEBRIEF_FRAME = 0x06370809;

// The debriefing of the flight in the hand-off and result records; with
// after_flight set the mission is first offered to the best missions.
void debrief_run(uint8_t after_flight);
// The value table entry i (0-11) from the result record.
int32_t debrief_value(int16_t i);

void debrief_draw_text();
void debrief_draw_officer();
void debrief_draw_left_box();
void debrief_draw_victories_box();
void debrief_draw_score_box();
void debrief_draw_value_box();
void debrief_draw_row_label();
int16_t debrief_continue_cb();
void debrief_draw_bg();
void debrief_frame();

// The module's code pointers; returns how many were registered.
int missdebr_codeptrs();
