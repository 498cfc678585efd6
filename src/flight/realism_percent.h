// The realism percent that scales the mission score: the percent of a
// 16-byte block of realism options by the option weights, and the percent
// of the settings that count (the block itself during the grace period at
// the start of a mission, afterwards the element-wise minimum of the block
// and the credited settings). The dialog and the grace period work on the
// same state. Main thread only.
#pragma once

#include <cstdint>

#include "flight/sim_runtime.h"  // KV_REALISM_BLOCK (16 x i8 at 42C8h)
#include "sim/scenario_scan.h"   // KV_MISSION_HEADER

inline constexpr uint16_t KV_REALISM_GRACE = 0x4294;     // i32: grace timer, 0 once the grace period is over
inline constexpr uint16_t KV_REALISM_CREDITED = 0x4298;  // 16 x i8: the settings credited after the grace period
inline constexpr uint16_t KV_REALISM_WEIGHTS = 0x0636;   // 16 x i8: option weights of the percent
inline constexpr uint16_t KV_REALISM_MISSION_KIND = KV_MISSION_HEADER;  // u8: kind 0 counts option 6 as on
inline constexpr uint16_t REALISM_OPTIONS = 16;
static_assert(KV_REALISM_CREDITED + REALISM_OPTIONS <= KV_REALISM_BLOCK);
// The graded options (0, 1, 2: half a weight a grade), the fuel option
// counted in kind-0 missions, and the option that picks the range.
inline constexpr uint16_t REALISM_GRADED1 = 10;
inline constexpr uint16_t REALISM_GRADED2 = 11;
inline constexpr uint16_t REALISM_FUEL = 6;
inline constexpr uint16_t REALISM_RANGE = 7;
// With the range option on the percent runs 20..100, with it off 0..20.
inline constexpr int16_t REALISM_FLOOR = 20;
inline constexpr int16_t REALISM_SPAN_ON = 80;
inline constexpr int16_t REALISM_SPAN_OFF = 20;

// The percent of the 16-byte block at the near offset block.
int16_t realism_pct(uint16_t block);
// The percent of the settings that count now.
int16_t kv_realism_percent();
