// The flight program's game random generator: two additive lagged
// generators of one kind (`rng_state`, 118 bytes in the data segment), the
// general state drawn by drawing code and the simulation state drawn by
// the simulation and the computer pilots, which is locked outside the
// simulation step; and the 256-word random table that world positions
// index through a byte hash. States are passed as data-segment offsets.
// Main thread only.
#pragma once

#include <cstdint>

// ---- rng_state ------------------------------------------------------------------
inline constexpr uint16_t RNG_LAG = 0x00;       // 56 x u16
inline constexpr uint16_t RNG_K = 0x70;         // u8: 0..55, the entry that takes each sum
inline constexpr uint16_t RNG_J = 0x71;         // u8: 0..55 in bits 0-6, bit 7 the lock
inline constexpr uint16_t RNG_HOOK_OFF = 0x72;  // u16: far code pointer called by a locked draw
inline constexpr uint16_t RNG_HOOK_SEG = 0x74;  // u16
inline constexpr uint16_t RNG_SIZE = 0x76;
static_assert(RNG_HOOK_SEG + 2 == RNG_SIZE && RNG_SIZE == 118);
inline constexpr uint16_t RNG_LAGS = 56;
inline constexpr uint8_t RNG_K_START = 55;
inline constexpr uint8_t RNG_J_START = 24;
inline constexpr uint8_t RNG_LOCK = 0x80;
// What the recorder's trace hashes of a state: the lag table and both indexes.
inline constexpr uint16_t RNG_TRACED_BYTES = 114;

// ---- Places in the flight program ---------------------------------------------------
inline constexpr uint16_t KV_RNG_GENERAL = 0x43DE;    // rng_state, never locked
inline constexpr uint16_t KV_RNG_SIM = 0x4454;        // rng_state of the simulation
inline constexpr uint32_t LIN_RNG_SEEDS = 0x3C600;    // 56 x u16 of the load image
inline constexpr uint32_t LIN_RAND_TABLE = 0x3C0D0;   // 256 x u16
inline constexpr uint16_t RAND_TABLE_WORDS = 256;
inline constexpr uint16_t KV_RAND_CURSOR = 0x5822;    // u16
// rand_table_init throws away this many draws before filling the table.
inline constexpr int RAND_TABLE_SKIP = 20;
static_assert(KV_RNG_GENERAL + RNG_SIZE == KV_RNG_SIM && KV_RNG_SIM + RNG_HOOK_OFF == 0x44C6);

// The seed words into the lag table; k = 55, j = 24, unlocked, no hook.
void kv_rng_seed(uint16_t state);
// The next value; FFFFh from a locked state, which stays as it was (its
// hook, when set, is called).
uint16_t kv_rng_next(uint16_t state);
// 0..n-1 from (value AND 7FFFh) mod n; 0 with no draw for n < 2.
int16_t rng_mod(uint16_t state, int16_t n);
// 1 when 41 x percent exceeds (value AND 0FFFh), else 0.
int16_t rng_chance(uint16_t state, int16_t percent);
// Draws 21 to 276 of a fresh seeded generator into the random table.
void rand_table_init();
// The XOR of count bytes from the data-segment offset start (0 for count < 1).
uint8_t xor_bytes(uint16_t start, int16_t count);
// The table's words at cursor + 13 (high) and cursor + 26 (low); the
// cursor advances by 26.
uint32_t rand_table_pair();
