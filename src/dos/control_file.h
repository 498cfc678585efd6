// The control file that the three DOS programs share: the record kept in
// `control_prf` (adapter, sound driver, add-on modules, switches, two axis
// calibration blocks), read and written by the intro on its own and by the
// mission shell through its file helpers.
#pragma once

#include <cstdint>

// control_rec, 37 bytes.
inline constexpr uint16_t CTRL_ADAPTER = 0;      // i16 graphics adapter number
inline constexpr uint16_t CTRL_SOUND_DRV = 2;    // i16 sound-driver number
inline constexpr uint16_t CTRL_MODULES = 4;      // u8 installed add-on modules, bit j-1 for module j
inline constexpr uint16_t CTRL_LAST_MODULE = 5;  // u8 number of the last add-on module found
inline constexpr uint16_t CTRL_JOYSTICK = 6;     // u8 joystick used for flying
inline constexpr uint16_t CTRL_MOUSE = 7;        // u8 mouse on
inline constexpr uint16_t CTRL_SFX = 8;          // u8 sound effects on
inline constexpr uint16_t CTRL_MUSIC = 9;        // u8 music on
inline constexpr uint16_t CTRL_OPTIONS = 10;     // u8 x 3 further options of the flight program
inline constexpr uint16_t CTRL_CAL0 = 13;        // i16 x 6 axis calibration block 0
inline constexpr uint16_t CTRL_CAL1 = 25;        // i16 x 6 axis calibration block 1
inline constexpr uint16_t CTRL_CAL_WORDS = 6;
inline constexpr uint16_t CTRL_REC_BYTES = 37;
static_assert(CTRL_CAL1 + 2 * CTRL_CAL_WORDS == CTRL_REC_BYTES);

// The calibration block that replaces a missing or degenerate block 0.
inline constexpr int16_t CTRL_CAL_DEFAULT[CTRL_CAL_WORDS] = {-127, 0, 127, -127, 0, 127};

// The intro's names and open modes (texts of its data segment).
inline constexpr uint16_t INTRO_CTRL_NAME = 0x02EB;
inline constexpr uint16_t INTRO_CTRL_MODE = 0x02F7;
inline constexpr uint16_t INTRO_CTRL_NAME_ALT = 0x02FA;
inline constexpr uint16_t INTRO_CTRL_MODE_ALT = 0x0306;
inline constexpr uint16_t INTRO_CTRL_SAVE_NAME = 0x0390;
inline constexpr uint16_t INTRO_CTRL_SAVE_MODE = 0x039C;
inline constexpr uint16_t INTRO_CTRL_SAVE_LINE = 614;
// The mission shell's names.
inline constexpr uint16_t LM_CTRL_NAME = 0x0C01;
inline constexpr uint16_t LM_CTRL_SAVE_NAME = 0x0C1D;
inline constexpr uint16_t LM_CTRL_LOAD_LINE = 265;

// The intro (running program 1): the record cleared, then read from the
// install folder; 1 when a file opened (a short file keeps every byte it
// holds, and only the bytes it lacks get their defaults), 0 when none did.
// The mission shell: the whole record through file_read (ends the game when
// short) with a degenerate calibration block 0 replaced; 0. In both a read
// that failed ends the game with FILE_MSG_NOT_READ, the file as it was.
int16_t control_load();
// Writes the record: the intro into the install folder, the shell through
// file_write; both through a temporary that takes the file's place once
// whole. A temporary that does not open stops at the routine's line; a
// failed write, close, flush or rename with FILE_MSG_NOT_SAVED, the old
// file kept.
void control_save();

// Ends the game for an assertion whose module name this port lacks: the
// routine, the line and the file name.
[[noreturn]] void assert_unported(const char* routine, uint16_t line, uint16_t name);
