// The flight recorder's tape: one file holding the settings that shape the
// simulation, the add-on modules in use, the mission script and then, frame
// by frame, bit-packed controls, view, data and end records coded with
// eight static Huffman tables. The offsets below are the file's layout and
// the writer's and reader's variables in the flight program's data
// segment. Main thread only.
#pragma once

#include <cstdint>

#include "flight/flight_loop.h"    // REALISM_BLOCK_BYTES
#include "flight/input_records.h"  // VIEW_REC_BYTES
#include "flight/vcr_session.h"  // the two headers' places and the hand-off record
#include "sim/flight_calls.h"     // KV_ADDON1_USED
#include "sim/recorder_services.h"  // KV_MODULE_FLAGS, the module-use word

// ---- tape_header (66 bytes) --------------------------------------------------------
inline constexpr uint16_t TH_FLAGS = 0;       // u16: bit 0 the tape was finished
inline constexpr uint16_t TH_VERSION = 2;     // u16: 18
inline constexpr uint16_t TH_TIME_SCALE = 4;  // i16: the time-scale slider at the start
inline constexpr uint16_t TH_REALISM = 6;     // 16 bytes: the realism block at the start
inline constexpr uint16_t TH_FRAMES = 22;     // u32
inline constexpr uint16_t TH_CLOCK = 26;      // u32: the mission clock at the end
inline constexpr uint16_t TH_RESERVED_30 = 30;  // 6 bytes
inline constexpr uint16_t TH_LAUNCH_REC = 36;   // 13 bytes: the hand-off record
inline constexpr uint16_t TH_MODULES = 43;      // u8: bit 0 add-on module 1 (the record's byte 7)
inline constexpr uint16_t TH_RESERVED_49 = 49;  // 17 bytes
static_assert(TAPE_HEADER_SIZE == 66);
static_assert(TH_LAUNCH_REC + SIM_IN_SIZE == TH_RESERVED_49);
static_assert(TH_LAUNCH_REC + SIM_IN_MODULES == TH_MODULES);
static_assert(KV_REC_HEADER + TH_LAUNCH_REC == KV_REC_LAUNCH_REC);
inline constexpr uint16_t TH_FINISHED = 0x0001;
inline constexpr uint16_t TAPE_VERSION = 18;
static_assert(REALISM_BLOCK_BYTES == 16);

// ---- Module block (364 bytes) ------------------------------------------------------
inline constexpr uint16_t MB_ENTRY_BYTES = 40;
inline constexpr uint16_t MB_ENTRIES = 9;
inline constexpr uint16_t MB_MASK = 360;  // u8
inline constexpr uint16_t MODULE_BLOCK_SIZE = 364;
static_assert(MB_ENTRIES * MB_ENTRY_BYTES == MB_MASK);

// ---- File layout --------------------------------------------------------------------
inline constexpr uint32_t TAPE_MODULES_AT = TAPE_HEADER_SIZE;
inline constexpr uint32_t TAPE_SCRIPT_LEN_AT = TAPE_MODULES_AT + MODULE_BLOCK_SIZE;  // u16 L
inline constexpr uint32_t TAPE_SCRIPT_AT = TAPE_SCRIPT_LEN_AT + 2;
static_assert(TAPE_SCRIPT_LEN_AT == 430);

// ---- Records ------------------------------------------------------------------------
inline constexpr int16_t REC_CONTROLS = 0;
inline constexpr int16_t REC_VIEW = 1;
inline constexpr int16_t REC_DATA = 2;
inline constexpr int16_t REC_END = 4;
inline constexpr uint16_t CONTROLS_REC_BYTES = 20;
static_assert(VIEW_REC_BYTES == 8);
inline constexpr int16_t DATA_REALISM = 0;     // 16 bytes
inline constexpr int16_t DATA_TIME_SCALE = 1;  // 2 bytes
inline constexpr int16_t DATA_MAP_TARGET = 2;  // 12 bytes
inline constexpr int16_t DATA_MAP_CLEARED = 3; // 0 bytes
inline constexpr uint16_t FRAME_LENGTH_START = 15;  // the XOR's previous value at every start
inline constexpr uint16_t DECODE_BUFFER_MIN = 20;

// ---- Writer and reader state (flight program data) ------------------------------------
inline constexpr uint16_t KV_SCRIPT_IMAGE = 0x5010;      // far: the mission script image
inline constexpr uint16_t KV_SCRIPT_LENGTH = 0x5014;     // u16
inline constexpr uint16_t KV_WRITE_TAPE = 0x5016;        // u16: write stream handle
inline constexpr uint16_t KV_WRITE_TAPE_NAME = 0x5018;   // string: the tape being written
inline constexpr uint16_t KV_READ_TAPE = 0x502E;         // u16: read stream handle
inline constexpr uint16_t KV_READ_BUF = 0x5030;          // far
inline constexpr uint16_t KV_READ_BUF_BYTES = 0x5034;    // u32
inline constexpr uint16_t KV_WRITE_BUF = 0x5038;         // far
inline constexpr uint16_t KV_WRITE_BUF_BYTES = 0x503C;   // u32
inline constexpr uint16_t KV_READ_PREV_LENGTH = 0x5040;  // u16: the reader's previous frame length
inline constexpr uint16_t KV_WRITE_PREV_LENGTH = 0x5042; // u16: the writer's
inline constexpr uint16_t KV_DECODE_BUF = 0x5044;        // u16: near decode buffer
inline constexpr uint16_t KV_DECODE_BUF_BYTES = 0x5046;  // u16
inline constexpr uint16_t KV_DECODED_BYTES = 0x5048;     // u16: the last payload's length
inline constexpr uint16_t KV_BIT_BUF_BYTES = 0x0BD6;     // u16: size of each far bit buffer

// The eight Huffman tables: the slot of each table's near pointer.
inline constexpr uint16_t KV_HUFF_RUDDER = 0x5000;
inline constexpr uint16_t KV_HUFF_VIEW_AXES = 0x5002;
inline constexpr uint16_t KV_HUFF_VIEW_FLAGS = 0x5004;
inline constexpr uint16_t KV_HUFF_STICK = 0x5006;
inline constexpr uint16_t KV_HUFF_FRAME_XOR = 0x5008;
inline constexpr uint16_t KV_HUFF_BUTTONS = 0x500A;
inline constexpr uint16_t KV_HUFF_CONTROLS_FLAGS = 0x500C;
inline constexpr uint16_t KV_HUFF_TYPE = 0x500E;

// Tape names and paths.
inline constexpr uint16_t KV_TAPE_DIR = 0x0C06;       // string: the tape directory prefix (up to 7 bytes)
// The tape extension is the string that also names the player panel's box file.
inline constexpr uint16_t KV_TAPE_EXT = KV_VCR_PANEL_BOX_NAME;
inline constexpr uint16_t KV_TAPE_TMP_NAME = 0x0B74;  // string: the temporary tape
inline constexpr uint16_t KV_TAPE_PATHS = 0x4FA8;     // 4 x 22 bytes, used in turn
inline constexpr uint16_t KV_TAPE_PATH_TURN = 0x0BDA; // u16
inline constexpr uint16_t TAPE_PATH_BYTES = 22;
inline constexpr uint16_t TAPE_DIR_MAX_BYTES = 7;

// The assertion reports of the codec's module.
inline constexpr uint32_t TAPE_MODULE = 0x3B4C'0000;
inline constexpr uint16_t TAPE_LINE_SCRIPT_OPEN = 216;
inline constexpr uint16_t TAPE_LINE_SCRIPT_UNFINISHED = 220;
inline constexpr uint16_t TAPE_LINE_DECODE_BUFFER = 321;
inline constexpr uint16_t TAPE_LINE_UNFINISHED = 543;
inline constexpr uint16_t TAPE_LINE_TABLES = 664;

// ---- Tape checks ----------------------------------------------------------------------
// What tape_check finds wrong with a tape before the player loads it (a tape
// is the pilot's file: maybe foreign, old, cut short or damaged).
inline constexpr int16_t TAPE_OK = 0;
inline constexpr int16_t TAPE_UNREADABLE = 1;   // does not open or is shorter than its header
inline constexpr int16_t TAPE_UNFINISHED = 2;   // header bit 0 missing: the recording never finished
inline constexpr int16_t TAPE_SCRIPT_CUT = 3;   // the script length runs past the end of the file
inline constexpr int16_t TAPE_SCRIPT_BAD = 4;   // the mission scan's validation refuses the script
inline constexpr int16_t TAPE_NAME_TOO_LONG = 5; // the name does not fit the path buffers
// A short text for the pilot saying why; "" for TAPE_OK.
const char* tape_problem_text(int16_t problem);
