// The intro's main routine and its animation flow: fixed places of the
// intro's data segment and the routines of its start and its five scripts.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t INTRO_PLAY_FLAG = 0x00C0;   // u8 "-pi": no animations
inline constexpr uint16_t INTRO_FORCED = 0x00C2;      // u16 forced add-on module
inline constexpr uint16_t INTRO_SKIP = 0x00C4;        // u8 the sequence was skipped
inline constexpr uint16_t INTRO_CTRL_LOADED = 0x2460; // u8 control_load's result
inline constexpr uint16_t INTRO_WORD_264A = 0x264A;   // u16 cleared at the start
inline constexpr uint16_t INTRO_WIN_FLAG = 0x264B;    // u8 Windows flag
inline constexpr uint16_t INTRO_NAME_BUF = 0x244A;    // make_name_n's result
inline constexpr uint16_t INTRO_EXT_SEP = 0x02E7;
inline constexpr uint16_t INTRO_DIR_SEP = 0x02E9;
inline constexpr uint16_t INTRO_HOME_DIR = 0x02E4;    // back from a kind folder
inline constexpr uint16_t INTRO_HELP_LINES[] = {0x063E, 0x0649, 0x0669, 0x0689, 0x06AC,
                                                0x06D9, 0x06F7, 0x071F, 0x0741, 0x0767};
inline constexpr uint16_t INTRO_MEM_WORD = 0x0783;    // the option that sets mem_override
// Add-on modules: the module file, the request file read and the one
// written back.
inline constexpr uint16_t INTRO_MOD_BASE = 0x039F, INTRO_MOD_EXT = 0x03A4, INTRO_MOD_MODE = 0x03A8;
inline constexpr uint16_t INTRO_REQ_BASE = 0x03AB, INTRO_REQ_EXT = 0x03B1;
inline constexpr uint16_t INTRO_REQW_BASE = 0x03B8, INTRO_REQW_EXT = 0x03BE, INTRO_REQW_MODE = 0x03C2;
inline constexpr int INTRO_MODULES = 7;
// sys_init's texts.
inline constexpr uint16_t INTRO_GFX_NAME = 0x00AA;
inline constexpr uint16_t INTRO_GFX_FAIL = 0x03C5;
inline constexpr uint16_t INTRO_SND_FAIL = 0x0406;
inline constexpr uint16_t INTRO_SND_DIR = 0x044E;
inline constexpr uint16_t INTRO_SND_RES = 0x0452;
inline constexpr uint16_t INTRO_SND_FILE = 181;
// The five scripts: base and extension of each name.
inline constexpr uint16_t INTRO_SCRIPT_NAMES[5][2] = {
    {0x0600, 0x0608}, {0x060C, 0x0614}, {0x0618, 0x0620}, {0x0624, 0x062C}, {0x0630, 0x0638}};
inline constexpr uint16_t INTRO_TTM_DIR = 0x0790;
inline constexpr uint16_t INTRO_TIMER_SLOT = 0x24D6;  // u16
inline constexpr uint16_t INTRO_TICKS = 0x24D8;       // u32 raised by intro_tick_cb
inline constexpr uint32_t INTRO_TICK_FN = 0x0460000B;
inline constexpr uint16_t INTRO_TICK_RATE = 4;
inline constexpr uint32_t INTRO_SKIP_FN = 0x0460001A;
inline constexpr int16_t INTRO_LAST_FRAME = 460;
// intro_ttm_play's results besides the next index.
inline constexpr int16_t TTM_PLAY_SKIPPED = -1;
inline constexpr int16_t TTM_PLAY_ENDED = -2;
inline constexpr uint16_t SC_ESC_KEY = 0x01, SC_ENTER_KEY = 0x1C, SC_SPACE_KEY = 0x39;

// Sets the module mask and the last module from the module files and
// consumes the add-on request file.
void intro_modules_detect();
// A random module number among those the mask admits (0 with none).
int16_t module_pick(uint16_t mask);
// base, n (n >= 0), extension: in a volume, or in the folder of its kind.
uint16_t make_name_n(uint16_t base, int16_t n, uint16_t ext);
// True when volumes are in use or the directory change worked.
bool chdir_unless(uint16_t dir);
void sys_init();
void intro_sequence();
// Plays frames first..last (last -1: no limit) with their delays; the next
// index, TTM_PLAY_SKIPPED or TTM_PLAY_ENDED.
int16_t intro_ttm_play(int16_t first, int16_t last, far_ptr skip);
// The skip callback: 0 to skip (the skip flag set), 1 to go on.
int16_t intro_skip_check();
