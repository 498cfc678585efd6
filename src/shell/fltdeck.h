// The mission shell's flight deck (module fltdeck): the career's hub
// between missions. A picture of the pilot's base with a group of buttons:
// fly the next mission (generated from the squadron's schedule with the
// career seed, then the briefing), the squadron card, the station map, the
// pilot's record, the aircraft viewer, a labelled backup of the pilot, and
// leave. It returns when the player leaves or when a mission is to be
// flown; the caller tells the two apart by the fly flag DS:43D6h. The
// button group's place and the background of each service come from the
// active data module's flight-deck table. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) --------------------------------------------------------
inline constexpr uint16_t LM_FD_CHOICE = 0x42C0;      // u8: the pressed button, 1-7; 1 on entry
inline constexpr uint16_t LM_FD_SEED = 0x42C1;        // u16: the career's mission seed
inline constexpr uint16_t LM_FD_IN_CAREER = 0x4356;   // u8: 1 while the hub is active
inline constexpr uint16_t LM_FD_PF_FRESH = 0x4F22;    // u8: the preflight screen takes its state afresh
inline constexpr uint16_t LM_FD_KEEP_ROWS = 0x0614;   // u8: the rows at DS:427Eh are kept, not read
inline constexpr uint16_t LM_FD_ROWS = 0x427E;        // fd_row per service
inline constexpr uint16_t LM_FD_SERVICE = 0x4776;     // i8: the pilot's service, the row's index
inline constexpr uint16_t LM_FD_AIRCRAFT = 0x478A;    // u16: the pilot's aircraft type
inline constexpr uint16_t LM_FD_FLY_FLAG = 0x43D6;    // u8: a mission is to be flown
// Image data: the table file's name parts (base, extension) and open mode.
inline constexpr uint16_t LM_FD_TABLE_BASE = 0x0615, LM_FD_TABLE_EXT = 0x061D, LM_FD_TABLE_MODE = 0x0621;

// A flight-deck table row: the button group's place and the background.
inline constexpr uint16_t FDR_X = 0, FDR_Y = 2, FDR_SCREEN = 4, FD_ROW_BYTES = 6;
static_assert(FDR_SCREEN + 2 == FD_ROW_BYTES, "fd_row");
// The rows end where the choice and the seed begin: 11 fit.
inline constexpr uint16_t FD_MAX_ROWS = (LM_FD_CHOICE - LM_FD_ROWS) / FD_ROW_BYTES;
static_assert(FD_MAX_ROWS == 11 && LM_FD_ROWS + FD_MAX_ROWS * FD_ROW_BYTES <= LM_FD_CHOICE);

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_FD_TABLE = make_far(0x4BE3, 0x0010);
inline constexpr int16_t FD_ENTRIES = 8;
inline constexpr uint16_t FD_STRINGS_BYTES = 141;
// Buttons.
inline constexpr uint8_t FD_NEXT = 1, FD_SQUADRON = 2, FD_MAP = 3, FD_RECORD = 4, FD_VIEWER = 5, FD_BACKUP = 6,
                         FD_LEAVE = 7;
inline constexpr int16_t FD_SND_CLICK = 24, FD_MUSIC_MENU = 1002;
inline constexpr uint16_t FD_LABEL_BYTES = 16;
inline constexpr int16_t FD_LABEL_MAX = 15, FD_LABEL_PROMPT = 1;
inline constexpr int16_t FD_ROSTER_ROOM = 12;  // with more pilots the roster manager makes room first
inline constexpr int16_t FD_RIVETS = 21, FD_RIVET_DX = 3, FD_RIVET_RIGHT_DX = 6, FD_RIVET_DY = 18;
// The module's assertions (its name is not ported).
inline constexpr uint16_t FD_LINE_NO_TABLE = 84, FD_LINE_BAD_SERVICE = 86;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FD_DRAW_WINDOW = 0x078700E7, FA_FD_BTN_CB = 0x07870129, FA_FD_FRAME = 0x07870151;

// Runs the hub; returns when the player leaves (fly flag clear) or a mission
// is to be flown (fly flag set).
void flight_deck();
// Start-up: the table's default links (called once by dialogs_init).
void fd_init();
// Reads the flight-deck table into DS:427Eh (at most 11 rows); stops at
// line 84 without the file and at line 86 when the pilot's service has no
// row. Exposed for tests and the fuzz target.
void fd_read_table();
// Stores the backup under the label: straight into a roster with room
// (true: the hub goes on over the same background), else after the roster
// manager has made room (false).
bool fd_backup_store(uint16_t label);
void fd_draw_window();
int16_t fd_btn_cb();
void fd_frame();

// The module's code pointers; returns how many were registered.
int fltdeck_codeptrs();
