// Radio messages of the flight program: string-pool texts with placeholders
// filled from a placeholder record, shown at once in the bottom message slot
// (priority 5) or held briefly in one of two radio slots so that a call and
// its answer follow each other. The simulation and the computer pilots
// reach radio_queue5 and radio_queue7 through sim/flight_calls.h once
// radio_init has run at program start. All state lives in the flight
// program's data segment. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// radio_rec: the placeholder record, up to 26 bytes, a near offset (0 none).
inline constexpr uint16_t RREC_BEARING = 0;   // i16: relative bearing (binary angle)
inline constexpr uint16_t RREC_ALT_DIFF = 2;  // i32: altitude difference
inline constexpr uint16_t RREC_ALT = 6;       // i32: altitude
inline constexpr uint16_t RREC_PLANE = 10;    // i16: a plane whose aircraft type is named
inline constexpr uint16_t RREC_COUNT = 12;    // u8
inline constexpr uint16_t RREC_TEXT = 14;     // far: a text
inline constexpr uint16_t RREC_NUMBER = 18;   // i32
inline constexpr uint16_t RREC_SPEAKER = 22;  // i16: a plane that speaks or is spoken of
inline constexpr uint16_t RREC_OTHER = 24;    // i16: a second plane (callers' own)
inline constexpr uint16_t RREC_SIZE = 26;
inline constexpr uint16_t RREC_COPIED = 24;   // the bytes a radio slot keeps
static_assert(RREC_OTHER + 2 == RREC_SIZE && RREC_OTHER == RREC_COPIED);

// radio_slot: 50 bytes; slot A, then slot B.
inline constexpr uint16_t KV_RADIO_SLOT_A = 0x5C26;
inline constexpr uint16_t KV_RADIO_SLOT_B = 0x5C58;
inline constexpr uint16_t RSLOT_REC = 0;       // the record's first 24 bytes
inline constexpr uint16_t RSLOT_INDEX = 24;    // i16: string index
inline constexpr uint16_t RSLOT_DELAY = 26;    // i16: delay left, 0 free
inline constexpr uint16_t RSLOT_GROUP = 28;    // u8
inline constexpr uint16_t RSLOT_HAS_REC = 29;  // u8: 1 when a record was given
inline constexpr uint16_t RSLOT_TEXT = 30;     // 20 bytes: copy of the record's text
inline constexpr uint16_t RSLOT_TEXT_BYTES = 20;
inline constexpr uint16_t RSLOT_SIZE = 50;
static_assert(RSLOT_TEXT + RSLOT_TEXT_BYTES == RSLOT_SIZE && RSLOT_REC + RREC_COPIED == RSLOT_INDEX);
static_assert(KV_RADIO_SLOT_A + RSLOT_SIZE == KV_RADIO_SLOT_B);
// Frame-step units a queued message waits.
inline constexpr int16_t RADIO_QUEUE_DELAY = 2000;
inline constexpr int16_t RADIO_PRIORITY = 5;

// The escape character that starts a placeholder and the character printed
// as a double quote (u8 each, from string-pool entries (5, 0) and (5, 30)).
inline constexpr uint16_t KV_RADIO_QUOTE = 0x5C8A;
inline constexpr uint16_t KV_RADIO_ESC = 0x5C8C;
static_assert(KV_RADIO_SLOT_B + RSLOT_SIZE == KV_RADIO_QUOTE);

// Texts: the buffers are 150 bytes; the expansion works in 152 and keeps
// at most 149 characters. Callers expand again while the result still holds
// an escape or a quote, at most this many passes.
inline constexpr uint16_t RADIO_TEXT_BYTES = 150;
inline constexpr uint16_t RADIO_WORK_BYTES = 152;
inline constexpr uint16_t RADIO_TEXT_MAX = 149;
inline constexpr int RADIO_EXPAND_PASSES = 8;

// String-pool groups and entries.
inline constexpr int16_t RSTR_NUMBERS = 4;   // (4, n): number words
inline constexpr int16_t RSTR_GROUP5 = 5;
inline constexpr int16_t RSTR_GROUP7 = 7;
inline constexpr int16_t RSTR_ESC = 0;       // (5, 0): first character is the escape
inline constexpr int16_t RSTR_QUOTE = 30;    // (5, 30): first character prints as a quote
inline constexpr int16_t RSTR_LOWER = 25;    // (5, 25): below
inline constexpr int16_t RSTR_HIGHER = 26;   // (5, 26): above
inline constexpr int16_t RSTR_O = 28;        // (5, 28)
inline constexpr int16_t RSTR_SIDE0 = 1;     // (7, 1) / (7, 0)
inline constexpr int16_t RSTR_SIDE1 = 0;
inline constexpr int16_t RSTR_BELOW = 33;    // (7, 33) / (7, 34)
inline constexpr int16_t RSTR_ABOVE = 34;
inline constexpr int16_t RSTR_OWN_PAIR = 35; // 35-39: who speaks
inline constexpr int16_t RSTR_PARTNER = 36;
inline constexpr int16_t RSTR_JUNIOR = 37;
inline constexpr int16_t RSTR_SENIOR = 38;
inline constexpr int16_t RSTR_PLAYER = 39;
inline constexpr int16_t RSTR_RANK = 75;     // (7, 75 + b)
// Data of the flight program read by the expansion.
inline constexpr uint16_t KV_RADIO_NUMBER_TAIL = 0x1924;   // text after a number, at most 7 bytes
inline constexpr uint16_t RADIO_NUMBER_TAIL_BYTES = 7;
inline constexpr uint16_t KV_RADIO_SPEAKER_TAIL = 0x192B;  // text after a speaker, at most 4 bytes
inline constexpr uint16_t RADIO_SPEAKER_TAIL_BYTES = 4;
inline constexpr uint16_t KV_RADIO_RANK_BYTES = 0x1912;    // u8 by the player's rank word
inline constexpr uint16_t RADIO_AC_NAME = 10;              // aircraft record: the type's name
inline constexpr uint16_t RADIO_AC_NAME_BYTES = 26;        // up to the record's next field
// Numbers above these are written in digits, the others as number words.
inline constexpr int16_t RADIO_COUNT_WORDS_MAX = 10;
inline constexpr int16_t RADIO_ALT_WORDS_MAX = 12;
inline constexpr int32_t RADIO_ALT_NEAR = 4000;
// The clock position: h = (-bearing - 2731) / 5462 + 1, unsigned.
inline constexpr uint16_t RADIO_CLOCK_HALF = 2731;
inline constexpr uint16_t RADIO_CLOCK_HOUR = 5462;

// Escape and quote characters from the string pool (program start).
void radio_init();
// Fills the placeholders of the near text (a 150-byte buffer, changed in
// place) from the near record (0 none); true when the result still holds
// an escape or a quote character.
bool radio_expand(uint16_t text, uint16_t record);
// radio_expand again while it returns true, at most RADIO_EXPAND_PASSES.
void radio_expand_all(uint16_t text, uint16_t record);
// Expands (group, index) with the record and shows it at once.
void radio_show(int16_t group, int16_t index, uint16_t record);
// Shows it at once (queue 0) or holds it in a radio slot.
void radio_queue(int16_t group, int16_t index, uint16_t record, int16_t queue);
void radio_queue5(int16_t index, uint16_t record, int16_t queue);
// Dropped while the player's plane is down.
void radio_queue7(int16_t index, uint16_t record, int16_t queue);
// Counts the slots down; a slot whose delay runs out is shown.
void radio_tick();
