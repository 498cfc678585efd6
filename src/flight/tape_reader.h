// The tape reader: the header of the tape played, its records decoded into
// the near decode buffer and taken out by the player, and the script read
// straight from a tape file. The end of the data ends the tape as its end
// record would. Main thread only.
#pragma once

#include <cstdint>

#include "flight/tape_format.h"

// Opens the named tape and reads its header (play_read_header); whether
// the stream opened.
int16_t play_open(uint16_t name);
// The header into play_header, the realism block and the time scale, the
// module block and the script skipped; a header without bit 0 stops with
// the report of line 543. 1.
int16_t play_read_header();
// Back to the tape's start and its header again.
int16_t play_rewind();
void play_close();
// The next record's type; controls and view records are decoded into the
// decode buffer, a data record's subtype and count go to the two near
// words and its bytes to the buffer (a count above the buffer: the excess
// read and dropped, the decoded length the count, so vcr_take refuses it).
// At the end of the data: REC_END.
int16_t vcr_get(uint16_t subtype_at, uint16_t count_at);
// Copies the decoded payload to dest: 1 when length is the decoded length
// and fits the buffer, else 0 and nothing copied.
int16_t vcr_take(uint16_t dest, int16_t length);
// The named tape's header into play_header and its script into new far
// memory, the far pointer stored at script_at and the length at length_at
// (and at 5014h); 1. A tape that does not open stops with line 216, one
// without header bit 0 with line 220, one cut short with line 216 and a
// text naming it.
int16_t tape_read_script(uint16_t name, uint16_t script_at, uint16_t length_at);
