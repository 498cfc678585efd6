// The mission shell's return from a flight (module simend): after the
// flight program has flown a mission the shell starts again and, before
// its main menu, reads the hand-off and result records, applies a career
// flight to the pilot (days, schedule, status, inquiries, success,
// victories and points), shows the notes and the debriefing in their
// order and hands the career on: to its next mission's flight deck, which
// may fly at once, or to the career menu. The success masks and the
// string files' names are the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) ------------------------------------------------------
// Mission-success masks: one byte per mission type (bit o - 1 set: outcome
// o counts as a success). Type 8 has two bytes, for outcomes 1-8 and 9-16,
// so the types after it sit one byte further on.
inline constexpr uint16_t LM_SE_SUCCESS_MASKS = 0x0512;
inline constexpr uint8_t SE_TYPE_TWO_MASKS = 8;
inline constexpr int16_t SE_OUTCOMES_PER_MASK = 8;
// Name parts (base, extension) of the note strings shown before the
// debriefing (a killed pilot's notes) and after it.
inline constexpr uint16_t LM_SE_BEFORE_STR_BASE = 0x051F, LM_SE_BEFORE_STR_EXT = 0x0528;
inline constexpr uint16_t LM_SE_AFTER_STR_BASE = 0x052C, LM_SE_AFTER_STR_EXT = 0x0535;

// Hand-off kinds whose flight has no result to read (the main menu's two
// flight modes).
inline constexpr uint8_t SE_KIND_NO_RESULT_A = 2, SE_KIND_NO_RESULT_B = 3;
// A wounded pilot's schedule starts again this many days on.
inline constexpr uint16_t SE_WOUND_DAYS = 90;
// The result word +14 and its value that ends the campaign.
inline constexpr uint16_t RES_CAMPAIGN_OVER = 14;
inline constexpr int16_t SE_CAMPAIGN_OVER = 1;
// The result record's invalid outcome.
inline constexpr uint16_t SE_OUTCOME_INVALID = 0xFFFF;

// Music: the shell's, and the career's around the flight deck.
inline constexpr int16_t SE_MUSIC_SHELL = 1002, SE_MUSIC_CAREER = 1010;
// snd_stop's selector for every sound.
inline constexpr int16_t SE_STOP_ALL = 0;

// The module's assertion: an invalid result record.
inline constexpr far_ptr LM_MOD_SIMEND = make_far(0x4B91, 0x0000);
inline constexpr uint16_t SE_LINE_INVALID = 320;

// The whole return from a flight; called by the shell's main routine when
// the gate word says the flight program has run.
void sim_end();
