// The recorder's per-mission state, reset by the mission's start: before the
// world is built and once the views are set up.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_VCR_END_COUNTDOWN = 0x4E1C;  // u16
inline constexpr uint16_t KV_VCR_4E1A = 0x4E1A;           // u16
inline constexpr uint16_t KV_VCR_4E02 = 0x4E02;           // u8
inline constexpr uint16_t KV_VCR_4E56 = 0x4E56;           // u16
inline constexpr uint16_t KV_END_DELAY_SUM = 0x4E6F;      // u16: only its low byte is cleared here
inline constexpr uint16_t VCR_END_COUNTDOWN_START = 30000;

// vcr_recording 1, the end countdown and 4E1Ah 0, no frames recorded,
// 4E02h 0, the director word 88Bh 1 (88Ch 0).
void vcr_world_reset();
// Full redraw, 4E56h 0, the cockpit panel top at the screen's last row,
// controls cleared, end countdown 30000, clock reset, the low byte of
// end_delay_sum cleared, end prompt reset.
void vcr_world_init_hook();
