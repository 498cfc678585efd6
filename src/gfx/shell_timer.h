// Services of the mission shell (LM) that the TTM engine calls: the shell's
// own tick counter with its timer routine, the countdown-timer test built on
// it, and the table of animation hooks that scripts call back into the
// shell. They live here, beneath the engine, so that both the engine and the
// shell reach them. State: fixed words of the shell's data segment. Main
// thread only (the tick runs from the emulated timer interrupt there).
#pragma once

#include <cstdint>

#include "dos/lm_main.h"

// Fixed data-segment words of the mission shell.
inline constexpr uint16_t LM_SHELL_TICKS = 0x1CC8;  // u32, raised by shell_tick
inline constexpr uint16_t LM_TTM_HOOKS = 0x1B80;    // far[n]: hook n at + 4n
inline constexpr uint16_t LM_TTM_HOOK_BYTES = 4;
// The shell's start-up (lm_sys_init) passes codeptr_far(LM_SHELL_TICK_FN)
// to timer_add with rate LM_SHELL_TICK_RATE; shell_tick is registered at
// that address by this file's static initialiser.

// Countdown-timer record (6 bytes at a near offset, in the caller's data).
inline constexpr uint16_t TMR_START = 0;   // u32 shell tick when started
inline constexpr uint16_t TMR_LENGTH = 4;  // u16 ticks
inline constexpr uint16_t TMR_BYTES = 6;
static_assert(TMR_LENGTH + 2 == TMR_BYTES);

// The shell's timer routine: the counter at LM_SHELL_TICKS plus one.
void shell_tick();
// Starts a countdown-timer record: start := the shell tick, length := ticks.
void tmr_set(uint16_t timer, uint16_t ticks);
// For a countdown-timer record (laid out as the TTM timer record): 1 when
// the timer routine is not installed, else whether the shell tick minus
// the start (unsigned, 32 bits) is greater than the length.
int16_t tmr_expired(uint16_t timer);
// Calls animation hook n (the far code pointer at LM_TTM_HOOKS + 4n, offset
// then segment) without arguments: its result, or 0 for a null pointer.
int16_t ttm_hook(int16_t n);
