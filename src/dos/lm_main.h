// The mission shell's main routine and its exits: fixed places of the
// shell's data segment and the routines around its main menu.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t LM_QUIT = 0x00C1;          // u8 quit request
inline constexpr uint16_t LM_SPECIAL = 0x00C2;       // u8 text mode at exit, no gate check
inline constexpr uint16_t LM_AFTER_FLIGHT = 0x00C3;  // u8 started after a flight
inline constexpr uint16_t LM_SET_UP = 0x00C4;        // u8 set once the shell is set up
inline constexpr uint16_t LM_R_VALUE = 0x00C5;       // u16 the "-r" value
inline constexpr uint16_t LM_WORD_4F6C = 0x4F6C;     // u16 cleared at the start
inline constexpr uint16_t LM_HELP_LINES[] = {0x027E, 0x0289, 0x02A9, 0x02C9, 0x02EC, 0x030F, 0x032F, 0x035C,
                                             0x037A, 0x03A2, 0x03C4, 0x03EA, 0x0405, 0x0420, 0x0439};
inline constexpr uint16_t LM_SPECIAL_WORD = 0x0455;  // the option that sets LM_SPECIAL
inline constexpr uint16_t LM_MEM_WORD = 0x045B;      // the option that sets mem_override
inline constexpr uint16_t LM_GATE_FATAL = 0x0464;
inline constexpr uint16_t LM_GFX_NAME = 0x00AB;
inline constexpr uint16_t LM_GFX_FAIL = 0x00D3;
inline constexpr uint16_t LM_SND_FAIL = 0x0112;
inline constexpr uint16_t LM_SND_FILE = 182;
inline constexpr int16_t LM_SND_DRV_ALT = 136;       // driver 3 as the shell starts it
inline constexpr uint32_t LM_SHELL_TICK_FN = 0x229E0013;  // shell_tick
inline constexpr uint16_t LM_SHELL_TICK_RATE = 1;
inline constexpr uint16_t LM_SND_RES_BASE = 0x0158, LM_SND_RES_EXT = 0x015E;
inline constexpr int16_t LM_START_SOUND = 1002;
inline constexpr uint16_t LM_CAREER_DIRTY = 0x051E;  // u8 the pilot's record is to be stored
inline constexpr uint16_t LM_CAREER_FLAG = 0x4778;   // u8 set before the record is stored
inline constexpr uint16_t LM_EXIT_HOOK = 0x1BE6;     // far code pointer, 0 = none
inline constexpr uint16_t LM_MISSION_HEADER = 0x626B;

void lm_sys_init();
// Leaves the shell: with fly for the flight program (exit 3), else to quit
// the game (exit 0). Never returns.
[[noreturn]] void shell_exit(uint16_t fly);
[[noreturn]] void fly_mission(uint16_t mission);
void set_exit_hook(far_ptr fn);
void clear_exit_hook();
void set_quit_flag();
