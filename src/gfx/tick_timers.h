// The TTM engine's clock in the intro (INTRO) and the mission shell (LM): a
// 32-bit tick counter in each program's data that its timer slot raises
// (period 4 of the 236.69 Hz timer: 59.17 ticks a second), and the small
// timer records its fades and waits are timed with. Main thread only.
#pragma once

#include <cstdint>

// Fixed data-segment words of the programs.
inline constexpr uint16_t INTRO_TTM_TICKS = 0x24D8;  // u32
inline constexpr uint16_t LM_TTM_TICKS = 0x52AA;     // u32
// Where the programs keep their tick callbacks (file-relative seg:off).
inline constexpr uint32_t INTRO_TICK_CB = 0x0460000B;
inline constexpr uint32_t LM_TICK_CB = 0x21F40009;

// TTM timer record (6 bytes at a near offset).
inline constexpr uint16_t TTM_TIMER_START = 0;     // u32 tick counter when started
inline constexpr uint16_t TTM_TIMER_DURATION = 4;  // u16 ticks
inline constexpr uint16_t TTM_TIMER_BYTES = 6;
static_assert(TTM_TIMER_DURATION + 2 == TTM_TIMER_BYTES);

// The timer callbacks: each raises its own program's counter by one.
void intro_tick_cb();
void shell_tick_cb();
// The running program's counter word: INTRO's in the intro, LM's otherwise.
uint16_t ttm_ticks_at();
uint32_t ttm_ticks();

void ttm_timer_start(uint16_t rec, uint16_t duration);
// 1 when the timer routine is not installed or the duration has passed.
int16_t ttm_timer_done(uint16_t rec);
// The value between from and to by the time passed (from without the timer
// routine, to once the duration has passed).
int16_t ttm_timer_value(uint16_t rec, int16_t from, int16_t to);
// Makes the record expired (duration 0, start one tick back); that start.
uint32_t ttm_timer_expire(uint16_t rec);
