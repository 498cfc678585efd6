// The flight recorder's debugging switches: the trace of recorded and
// played frames (VRNH_VCR_LOG names a file appended to), and the scripted
// pointer (VRNH_MOUSE). Each switch is read once and remembered. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flight/pointer_input.h"  // the pointer record the scripted pointer overrides

inline constexpr int VCR_MOUSE_MAX = 64;
inline constexpr double VCR_MOUSE_HOLD_S = 0.3;

// FNV-1a, 32 bits (offset basis 811C9DC5h, prime 16777619).
uint32_t vcr_fnv1a(const uint8_t* bytes, size_t n);

// One trace line: text ("R" recorded, "P" played) and the frame number,
// with the mission clock, the player's position and attitude, the hashes
// of both random generators and the end state.
void vcr_debug_log(const char* text, uint32_t number);
// VRNH_VCR_LOG is set (not empty).
bool vcr_log_enabled();

// The scripted pointer applied to the pointer record at the near offset.
void vcr_debug_mouse(uint16_t rec);
// One scripted pointer entry.
struct VcrMouseEntry {
  double time_s;
  int16_t x, y;
  double hold_s;
};
// Parses a VRNH_MOUSE value: "time:x,y" or "time:x,y,hold" entries split by
// ';', at most 64; the first malformed entry ends the parse. n gets the count.
int vcr_mouse_parse(const char* text, VcrMouseEntry* out, int max);

// Forgets every switch the recorder read (trace file closed, pointer
// script, snapshots, unpaced playback and its pacing reference): they are
// read again at their next use. For tests.
void vcr_switches_reset();
