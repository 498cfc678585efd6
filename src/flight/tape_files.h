// The tape codec's plumbing: tape names and paths, the two far bit buffers
// and the near decode buffer, the eight Huffman tables and single symbols
// coded through them, raw bit fields, the two streams opened and closed by
// name, and the check a tape passes before the player loads it. Main
// thread only.
#pragma once

#include <cstdint>

#include "flight/tape_format.h"

// Image texts of the flight program (they come with its image).
inline constexpr uint16_t KV_HUFF_KIND = 0x0BDE;  // kind of the table files
inline constexpr uint16_t KV_HUFF_NAME_BUTTONS = 0x0BE2;
inline constexpr uint16_t KV_HUFF_NAME_STICK = 0x0BE6;
inline constexpr uint16_t KV_HUFF_NAME_VIEW_AXES = 0x0BEA;
inline constexpr uint16_t KV_HUFF_NAME_RUDDER = 0x0BEE;
inline constexpr uint16_t KV_HUFF_NAME_CONTROLS_FLAGS = 0x0BF2;
inline constexpr uint16_t KV_HUFF_NAME_TYPE = 0x0BF6;
inline constexpr uint16_t KV_HUFF_NAME_FRAME_XOR = 0x0BFB;
inline constexpr uint16_t KV_HUFF_NAME_VIEW_FLAGS = 0x0C01;
inline constexpr uint16_t KV_TAPE_FINISH_MODE = 0x0C0D;  // string: rec_finish's read-write mode
inline constexpr uint16_t KV_MODULE_DESC_MODE = 0x0616;  // string: the description files' mode
inline constexpr uint16_t KV_MODULE_DESC_KIND = 0x05BC;  // string: their kind
inline constexpr uint16_t KV_WRITE_TAPE_NAME_BYTES = 22;  // 5018h up to the read stream's handle
static_assert(KV_WRITE_TAPE_NAME + KV_WRITE_TAPE_NAME_BYTES == KV_READ_TAPE);

// ---- Names and paths ---------------------------------------------------------
// The temporary tape's name (its near offset).
uint16_t tape_tmp_name();
// The tape directory prefix followed by the near name, in the next of the
// four path buffers; 0 (nothing written) when it does not fit 22 bytes.
uint16_t tape_path(uint16_t name);
// The same into the caller's buffer of 22 bytes; out, or 0.
uint16_t tape_path_to(uint16_t name, uint16_t out);

// ---- Buffers -------------------------------------------------------------------
// See the file comment of tape_files.cpp: 1 when both far buffers exist.
int16_t alloc_bit_buffers();
void free_bit_buffers();
// The near decode buffer of at least 20 bytes.
void alloc_decode_buffer(int16_t size);

// ---- Tables and fields -------------------------------------------------------------
// The eight tables into their slots; a table that does not load stops with
// the report of line 664.
void load_huff_tables();
// One table by its name string (the same stop).
uint16_t huff_table(uint16_t name);
// One symbol decoded from the read stream with the table.
int16_t huff_get(uint16_t table);
// One symbol's code written to the write stream; 0 when the table has no
// code for it (nothing written).
int16_t huff_put(uint16_t table, int16_t symbol);
int16_t put_type(int16_t type);
int16_t get_type();
// The low width bits of value as a signed number.
int16_t sext(int16_t value, int16_t width);
// The low n bits (n <= 16) of value written raw to the write stream; 1.
int16_t put_raw(uint16_t value, int16_t n);
// The next n bits (n <= 16) of the read stream into a zeroed word.
uint16_t get_raw(int16_t n);
// The next n bits of the read stream into the near dest; whether all came.
bool get_bits(uint16_t dest, int32_t n);
// Whether a read of the read stream came short since the reader last
// started (play_open, play_rewind): the data ended.
bool tape_data_ended();
void tape_data_ended_clear();

// ---- Streams --------------------------------------------------------------------------
// The write stream on the named tape (its name kept at 5018h); 0 when the
// name does not fit or the stream does not open.
int16_t tape_wopen(uint16_t name);
// Closes the write stream (finish 1) or abandons it (0).
int16_t tape_wclose(int16_t finish);
// Moves the tape of the open write stream to the near name `to` in the tape
// directory, in a rename that never replaces a file: the stream writes on
// there and `to` becomes the name kept at 5018h (so rec_finish finishes it
// there). 1, or 0 with nothing changed and the DOS error in *error
// (DOSERR_FILE_NOT_FOUND when no stream is open or its file is gone).
int16_t tape_wmove(uint16_t to, uint16_t* error);
// Whether the tapes of the near names a and b (in the tape directory) are
// one file: the same name without regard to case, as DOS names are, or a
// tape a that opens as the very file that b's loose-file roads reach (the
// roads the recorder writes and the player reads by), however either is
// named, a link included. False when a does not open under another name.
bool tape_same(uint16_t a, uint16_t b);
// Whether the write stream is open on the tape of the near name (tape_same):
// a recording is being made onto it, so it must not be deleted, written
// over or cut.
bool tape_being_written(uint16_t name);
// The read stream on the named tape; 0 when it does not open.
int16_t tape_ropen(uint16_t name);
int16_t tape_rclose();

// ---- Check ----------------------------------------------------------------------------
// What is wrong with the named tape for the player (TAPE_OK when nothing):
// it must open, hold its whole header, carry header bit 0, hold its whole
// script, and the script must pass the mission scan's validation.
int16_t tape_check(uint16_t name);
