// Paced playback: each played frame waits until it is due by the frame
// length the tape recorded, or, with VRNH_VCR_FAST, only pumps the host.
// Main thread only.
#pragma once

#include <cstdint>

// Nanoseconds of one frame-length unit: 4 x 5041 timer ticks of the
// 1,193,182 Hz timer, as d = f x 20,164,000,000,000 / 1,193,182.
inline constexpr uint64_t VCR_PACE_NS_NUM = 20'164'000'000'000ull;
inline constexpr uint64_t VCR_PACE_NS_DEN = 1'193'182ull;
// A reference further behind than this (or in the future) is rebased.
inline constexpr uint64_t VCR_PACE_REBASE_NS = 1'000'000'000ull;

// Waits until the current frame (length at 4DFBh) is due.
void vcr_pace();
// The pacing reference back to 0 and VRNH_VCR_FAST forgotten; for tests.
void vcr_pace_reset();
