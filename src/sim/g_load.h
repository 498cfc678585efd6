// The g-load on the player's body from the change of velocity each step,
// and the blackout and redout it drives. Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_GLOAD_LAST_VEL = 0x578C;   // svec: the player's velocity at the last step
inline constexpr uint16_t KV_GLOAD_WARMUP = 0x5792;     // i16: steps before the first measure
inline constexpr uint16_t KV_GLOAD_RATE = 0x5794;       // i16: the last approach rate
inline constexpr uint16_t KV_GLOAD_HOLD = 0x5796;       // i16: blackout hold timer
inline constexpr uint16_t KV_GLOAD_EFFECT = 0x5798;     // i16: effect level 0..3FFFh
inline constexpr uint16_t KV_GLOAD_OUT = 0x579A;        // u8: blacked out
inline constexpr uint16_t KV_GLOAD_G = 0x579B;          // i16: signed g value
inline constexpr uint16_t KV_GLOAD_BODY = 0x1540;       // svec: the body's up in the plane's frame
inline constexpr uint16_t KV_REALISM_G = 0x42CC;        // u8: g effects switch
inline constexpr int16_t GLOAD_WARMUP_STEPS = 2;

// Mission start: the state cleared, two warm-up steps.
void g_load_reset();
// One step of the player's g-load.
void g_load_update();
