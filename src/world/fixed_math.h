// Fixed-point scalar maths shared by the 3D library, the simulation, the
// computer pilots and the flight program's shell: angles are unsigned
// 16-bit values, 10000h per turn; fractions are signed 2.14 values, 4000h
// = 1.0.
//
// The trigonometric tables are the DOS programs' own: each program carries
// them in the code segment of its maths module, and these functions read
// them from the emulated memory so that every result is the program's bit
// for bit.
#pragma once

#include <cstdint>

// Linear bases of the maths module's code segment (run-time segment x 16)
// and the offsets of the cosine quarter wave (1025 fractions) within it.
inline constexpr uint32_t KV_MATHS_BASE = 0x297A0;
inline constexpr uint32_t LM_MATHS_BASE = 0x3F500;
inline constexpr uint32_t INTRO_MATHS_BASE = 0x19390;
inline constexpr uint16_t KV_COS_TABLE = 0x5664;
inline constexpr uint16_t LM_COS_TABLE = 0x177A;
inline constexpr uint16_t INTRO_COS_TABLE = 0x0000;

// Cosine and sine of an angle as a fraction, 4096 steps per turn: the
// angle, read as signed, shifted right by 4 and taken as a magnitude i
// (0..2048) gives table entry i below 1024, else minus entry 2048 - i.
// The table is the running program's: the mission shell's, the intro's
// while the intro runs, the flight program's otherwise.
int16_t cos16(uint16_t angle);
int16_t sin16(uint16_t angle);  // cos16(angle - 4000h)
