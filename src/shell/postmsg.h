// The mission shell's notes after a flight (module postmsg): what happened
// to the pilot — killed, captured, wounded, a friendly-fire inquiry, a
// medal, a promotion — as a queue of notes built from the result and
// shown one by one. The medal and promotion rules live here: the first
// note request applies them to the current pilot. The note texts are
// strings of the DOS program's notes file, copied when a note is made.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_PM_MEDAL = 0x0500;  // i8: medal awarded by this flight, -1 none
inline constexpr uint16_t LM_PM_RANK = 0x0501;   // i8: rank reached by this flight, -1 none
inline constexpr uint16_t LM_PM_QUEUE = 0x0502;  // u16: the note queue, 0 none
// Name parts (base, extension) of the notes strings (group 0 holds the
// note texts).
inline constexpr uint16_t LM_PM_STR_BASE = 0x0504, LM_PM_STR_EXT = 0x050D;
inline constexpr int16_t PM_GROUP = 0;

// `note` (near heap), 5 bytes.
inline constexpr uint16_t NOTE_KIND = 0;  // u8: NOTE_* below
inline constexpr uint16_t NOTE_TEXT = 1;  // far pointer: the text's far copy, 0 none
inline constexpr uint16_t NOTE_BYTES = 5;
static_assert(NOTE_TEXT + 4 == NOTE_BYTES, "note");

inline constexpr uint8_t NOTE_KILLED = 1, NOTE_CAPTURED = 2, NOTE_WOUNDED = 3, NOTE_INQUIRY = 4, NOTE_MEDAL = 5,
                         NOTE_PROMOTED = 6;
// Texts (group 0): killed outside a career; killed in a career by the
// performance value (low, middle, high); captured likewise; wounded; an
// inquiry outside a career, in a career 8 + the inquiries so far; a medal
// 12 + its number; a promotion.
inline constexpr int16_t PM_TEXT_KILLED_OTHER = 0, PM_TEXT_KILLED = 1, PM_TEXT_CAPTURED = 4, PM_TEXT_WOUNDED = 7,
                         PM_TEXT_INQUIRY = 8, PM_TEXT_MEDAL = 12, PM_TEXT_PROMOTED = 32;
// The performance value's bounds: at most LOW gives the first text of a
// kind, above HIGH the third, else the second.
inline constexpr int16_t PM_PERF_LOW = 4, PM_PERF_HIGH = 29;

// Result flags (result record +2).
inline constexpr uint8_t RF_KILLED = 0x01, RF_CAPTURED = 0x02, RF_WOUNDED = 0x04, RF_FRIENDLY_FIRE = 0x70;
// The hand-off kind of a career flight; the inquiries that end a career.
inline constexpr uint8_t SIN_KIND_CAREER = 1;
inline constexpr uint8_t PM_MAX_INQUIRIES = 3;
// The medal slots of a pilot; a first requirement that marks a medal
// given for a wound rather than for a career total.
inline constexpr int16_t PM_MEDALS = 20;
inline constexpr uint16_t PM_REQ_NONE = 0xFFFF;
// Music of the killed-in-action and inquiry boxes.
inline constexpr int16_t PM_MUSIC_KIA = 1004, PM_MUSIC_INQUIRY = 1015;

// The next note (near pointer), 0 after the last; the first call builds
// the queue from the hand-off and result records and the current pilot,
// awarding the medal and the promotion that the flight earned.
uint16_t msg_next();
// A note of the kind with a far copy of string (group 0, text) of the
// loaded strings.
uint16_t note_new(uint8_t kind, int16_t text);
// Presents the note by its kind, then frees it and its text.
void note_show(uint16_t note);
