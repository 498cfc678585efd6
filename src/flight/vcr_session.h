// The flight program's top level (its recorder session, module 3AD6 with
// the hand-off record's module 3AD4): what runs between the flight's
// start-up and its shut-down for one launch mode. Every live flight is
// recorded on the temporary tape; after it the pilot saves it, flies the
// same mission again or leaves. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Variables of the flight program's data segment ---------------------------
inline constexpr uint16_t KV_VCR_SESSION_MODE = 0x4E20;  // u8: launch mode (the player sets 2)
inline constexpr uint16_t KV_VCR_ACTION_TABLE = 0x093C;  // u8 per launch mode: its action
inline constexpr uint16_t KV_VCR_FLYING = 0x4010;        // i16: 1 while a mission is flown live
inline constexpr uint16_t KV_SIMIN_WRITE_BACK = 0x4E01;  // u8: write the hand-off record back
inline constexpr uint16_t KV_VCR_LAUNCH_REC = 0x4E2E;    // 13 bytes: the hand-off record as read
inline constexpr uint16_t KV_VCR_SIMIN_OUT = 0x4E21;     // 13 bytes: the record written back
inline constexpr uint16_t KV_SIMIN_NAME = 0x0932;        // string: the hand-off file's name
inline constexpr uint16_t KV_SIMIN_MODE = 0x0939;        // string: its write mode
inline constexpr uint16_t KV_VCR_TAPE_NAME = 0x4E04;     // string: tape in the player
inline constexpr uint16_t KV_VCR_PICK_NAME = 0x4E40;     // string: tape picked at start
inline constexpr uint16_t KV_VCR_RETURN_NAME = 0x4E58;   // string: tape flown on from
inline constexpr uint16_t KV_VCR_RECORDING = 0x0886;     // u8: recording on
inline constexpr uint16_t KV_VCR_REC_FRAMES = 0x0887;    // u32: frames recorded
inline constexpr uint16_t KV_VCR_PLAY_FRAMES = 0x4E3B;   // u32: frames played
inline constexpr uint16_t KV_REC_HEADER = 0x504A;        // 66 bytes: header of the tape recorded
inline constexpr uint16_t KV_REC_LAUNCH_REC = 0x506E;    // its launch record
inline constexpr uint16_t KV_PLAY_HEADER = 0x508C;       // 66 bytes: header of the tape played
inline constexpr uint16_t KV_PLAY_LAUNCH_REC = 0x50B0;   // its launch record
inline constexpr uint16_t KV_PLAY_EVENT_INDEX = 0x0891;  // u8[2]: the player's event queue indices
inline constexpr uint16_t TAPE_HEADER_SIZE = 66;
static_assert(KV_REC_LAUNCH_REC - KV_REC_HEADER == KV_PLAY_LAUNCH_REC - KV_PLAY_HEADER);
static_assert(KV_PLAY_HEADER - KV_REC_HEADER == TAPE_HEADER_SIZE);

// sim_in_rec, the mission shell's hand-off record: byte 1 the launch mode,
// bit 0 of byte 7 add-on module 1; otherwise copied whole.
inline constexpr uint16_t SIM_IN_SIZE = 13;
inline constexpr uint16_t SIM_IN_LAUNCH_MODE = 1;
inline constexpr uint16_t SIM_IN_MODULES = 7;
static_assert(KV_VCR_LAUNCH_REC - KV_VCR_SIMIN_OUT == SIM_IN_SIZE);

// The session's far data (file-relative far addresses of the flight program).
inline constexpr uint32_t VCR_PANEL_DIALOG = 0x3AE6'0015;  // the player panel's 37 dialog items
inline constexpr int16_t VCR_PANEL_ITEMS = 37;
inline constexpr uint16_t KV_VCR_PANEL_BOX_NAME = 0x060A;  // its box file: name ...
inline constexpr uint16_t KV_VCR_PANEL_BOX_KIND = 0x05C0;  // ... and kind
inline constexpr uint32_t VCR_ALERT_LOW_DISK = 0x3B66'0000;  // message list before a recorded flight
inline constexpr uint32_t VCR_BUTTONS_OK = 0x3B57'0000;      // button list
inline constexpr uint32_t VCR_BUTTONS_RESULTS = 0x3B65'0000;  // save, fly again, leave
inline constexpr uint32_t VCR_BUTTONS_RESULTS_SAVED = 0x3B65'0002;  // the same without save

// A recorded flight is preceded by a warning at this free space or less.
inline constexpr int32_t VCR_LOW_DISK = 29999;
// The temporaries the session takes from the data-segment stack.
inline constexpr uint16_t VCR_ID_LIST_BYTES = 48;  // up to 23 ids and a closing 0
inline constexpr uint16_t VCR_TEXT_BYTES = 256;
inline constexpr int16_t VCR_DECODE_BUFFER = 16;
inline constexpr uint16_t VCR_WIPE_DELAY = 2;

// The assertion reports.
inline constexpr uint32_t VCR_SESSION_MODULE = 0x3AD6'0000;
inline constexpr uint16_t VCR_LINE_BIT_BUFFERS = 111;
inline constexpr uint16_t VCR_LINE_REC_BEGIN = 182;
inline constexpr uint32_t VCR_SIMIN_MODULE = 0x3AD4'0000;
inline constexpr uint16_t VCR_LINE_SIMIN_WRITE = 87;

// Runs the session of a launch mode (see the file comment); the result:
// for action 1, 1 when every flight's flight_loop gave non-zero, else 0;
// for action 3 and the player paths (0, 2), whether the last flight's
// flight_loop gave non-zero (0 when the pilot left the player); 0 for
// action 0 cancelled or its tape refused; 1 for action 4 (the demo loop)
// and actions above it.
int16_t vcr_session(int16_t mode);

// Reads the 13-byte hand-off record into KV_VCR_LAUNCH_REC (file_load: a
// missing or short file ends the game) and sets addon1_used to bit 0 of its
// byte 7; returns that bit.
int16_t vcr_read_simin();
// With KV_SIMIN_WRITE_BACK set: writes KV_VCR_SIMIN_OUT to the hand-off
// file. A file that does not open, a short write or a failed close stops
// with the report of line 87 (the last two naming the file).
void vcr_write_simin();

// The graphics part of the session's preparation; the front page back; the
// tape side's exit (nothing to do).
void vcr_gfx_init();
void vcr_exit_gfx();
void vcr_tape_exit();
