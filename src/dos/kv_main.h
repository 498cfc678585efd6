// The flight program's main routine (declared in mains.h) with its
// preference files and its exit: the fixed places of its data segment, and
// the routines that the flight shell calls back.
#pragma once

#include <cstdint>

#include "dos/kv_shell_services.h"

// Texts of the flight program's image.
inline constexpr uint16_t KV_EMS_TEXT = 0x0541;         // the EMS shortage report
inline constexpr uint16_t KV_BACKSLASH_TEXT = 0x0576;   // appended to the install folder
inline constexpr uint16_t KV_DEBUG_WORD = 0x0578;       // the first argument that sets the debug switch
inline constexpr uint16_t KV_MEM_FORMAT = 0x057E;       // printf format of the free far memory
inline constexpr uint16_t KV_VOL_EXCLUDE_TEXT = 0x0583;  // the volume names left out
inline constexpr uint16_t KV_SIM_IN_NAME = 0x0586;      // the hand-off file
inline constexpr uint16_t KV_SCRIPT_MISSING_FORMAT = 0x058D;
inline constexpr uint16_t KV_SCRIPT_WRITE_MODE = 0x059F;
inline constexpr uint16_t KV_MEM_LOW_TEXT = 0x05A2;     // the far memory shortage report
inline constexpr uint16_t KV_PREFS_NAME = 0x032E;       // first character 'c' or 'm'
inline constexpr uint16_t KV_CONTROL_NAME = 0x0338;
inline constexpr uint16_t KV_PREFS_WRITE_MODE = 0x039F;
inline constexpr uint16_t KV_CONTROL_WRITE_MODE = 0x03A2;
inline constexpr uint16_t KV_CONTROL_DEFAULTS = 0x06C4;  // 37 bytes

// Variables.
inline constexpr uint16_t KV_START_CLEARED = 0x5EE0;  // u16, cleared at start
inline constexpr uint16_t KV_DEBUG = 0x053F;          // u16: the debug switch
inline constexpr uint16_t KV_OPT_SOLO = 0x0532;       // u16: "-s" without a number
inline constexpr uint16_t KV_OPT_SOLO_NUMBER = 0x052E;
inline constexpr uint16_t KV_SCRIPT_NAME = 0x0534;    // u16: near pointer to the mission-script name
inline constexpr uint16_t KV_OPT_W = 0x0536;
inline constexpr uint16_t KV_TIME_LIMIT_ON = 0x053A;
inline constexpr uint16_t KV_TIME_LIMIT = 0x053C;
inline constexpr uint16_t KV_TIME_LIMIT_ON2 = 0x0884;
inline constexpr uint16_t KV_EMS_PAGES = 0x4030;      // free EMS pages, then those left after the reserve
inline constexpr uint16_t KV_EMS_MODE = 0x0539;       // u8: the EMS budget mode
inline constexpr uint16_t KV_LAUNCH_MODE = 0x43DC;
inline constexpr uint16_t KV_PREFS = 0x42C8;          // the preference block
inline constexpr uint16_t KV_SAVE_AT_EXIT = 0x4010;   // u16: nonzero writes both files at the exit
inline constexpr uint16_t KV_FRONT_PAGE_AT_START = 0x4012;

inline constexpr uint16_t PREFS_BYTES = 16;
inline constexpr uint16_t CONTROL_BYTES = 37;
inline constexpr uint16_t SIM_IN_BYTES = 13;
inline constexpr uint16_t SIM_IN_LAUNCH = 1;  // byte: the launch mode

// The EMS budget: at most 18 free pages stop the program; more than 32
// reserve 33 pages (mode 4), else 21 (mode 3).
inline constexpr uint16_t KV_EMS_MIN_PAGES = 19;
inline constexpr uint16_t KV_EMS_BIG_PAGES = 33;
inline constexpr uint8_t KV_EMS_MODE_BIG = 4, KV_EMS_MODE_SMALL = 3;
inline constexpr uint16_t KV_EMS_RESERVE_BIG = 33, KV_EMS_RESERVE_SMALL = 21;
// The far memory that the flight needs (more than this, in bytes).
inline constexpr uint32_t KV_FAR_MEM_MIN = 139999;
inline constexpr uint16_t KV_SCRIPT_REPORT_BYTES = 210;
// The pieces in which the "-S" copy writes what it has read.
inline constexpr uint16_t KV_COPY_PIECE_BYTES = 512;

// Launch modes: 1 a career flight, 2 and 3 a tape watched.
inline constexpr int16_t LAUNCH_CAREER = 1, LAUNCH_TAPE = 2, LAUNCH_TAPE_DEMO = 3;

// Assertion lines of the module.
inline constexpr uint16_t KV_LINE_EMS_SHORT = 189;
inline constexpr uint16_t KV_LINE_NO_EMS = 219;
inline constexpr uint16_t KV_LINE_SCRIPT_MISSING = 262;
inline constexpr uint16_t KV_LINE_SCRIPT_COPY = 276;
inline constexpr uint16_t KV_LINE_FAR_MEM = 440;
inline constexpr uint16_t KV_LINE_PREFS_WRITE = 623;
inline constexpr uint16_t KV_LINE_CONTROL_WRITE = 640;

// Control bytes kept during the flight as sign-extended words at fixed
// linear places of the flight program's image (its control-option table).
struct control_option_word {
  uint8_t byte;
  uint32_t linear;
};
inline constexpr control_option_word KV_CONTROL_OPTIONS[] = {
    {8, LIN_PREFS_SOUND},    {6, LIN_PREFS_JOYSTICK}, {7, LIN_PREFS_MOUSE},
    {10, LIN_PREFS_DEVICE1}, {11, LIN_PREFS_DEVICE2}, {12, LIN_PREFS_DEVICE3},
};
// The two calibration blocks of the control record.
inline constexpr uint16_t CONTROL_CALIB0 = 13, CONTROL_CALIB1 = 25;
inline constexpr uint16_t CONTROL_JOY_FLIGHT = 6, CONTROL_MOUSE = 7;

// Loads the preference file and the control file (the defaults for a
// control file that does not open, and for the bytes a short one lacks)
// and hands the control options to the flight. A read of either file that
// failed ends the game with FILE_MSG_NOT_READ, the files as they were.
void prefs_load();
// Writes both files (when the flight asks for it), shuts everything down,
// marks the return in the gate word and ends the program with code.
[[noreturn]] void sim_exit(int16_t code, int16_t text_mode);
// The debug switch.
uint16_t is_debug();
// The DOS program's heap-check hook around allocations: nothing to do.
void heap_hook();
// The module's stop at an assertion line (its module name text is not
// known): the line and the text at near offset text.
[[noreturn]] void kv_main_assert(uint16_t line, uint16_t text);
