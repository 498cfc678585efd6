// The tape writer: a recording starts with placeholder header and module
// block, the script and then the records, and is finished by rewriting the
// first 430 bytes in place (or abandoned and deleted). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/tape_format.h"

// Opens the named tape for writing and writes the header, a zero module
// block, the script length and the script; 1 when all was written, 0 when
// the tape does not open.
int16_t rec_begin(uint16_t name);
// The type's code and, for a controls (0) or view (1) record at the near
// offset record, its fields; 1 when every field had a code.
int16_t vcr_put(int16_t type, uint16_t record);
// A data record of count bytes from the near offset data; 0 (nothing
// written) when the type table has no code for it or count is negative.
int16_t vcr_put_data(int16_t subtype, int16_t count, uint16_t data);
// Closes the tape and rewrites its header (bit 0 set, frames, clock,
// hand-off) and module block; 1 when every transfer was whole, 0 when the
// file does not reopen. A read or seek that failed while it finishes ends
// the game with FILE_MSG_NOT_READ, the recording unfinished.
int16_t rec_finish();
// Abandons the write stream and deletes the tape; without an open stream
// (the recording finished) nothing. 1.
int16_t rec_abort();
// The 364-byte module block at the near offset block for the mask.
void module_block(uint16_t block, uint16_t mask);
// count bytes from the far pointer, 8 bits each, to the stream; stops at
// the first failure. 1 when all were written.
int16_t put_bytes(far_ptr data, uint16_t count, uint16_t stream);
