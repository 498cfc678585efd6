// The flight task states of computer pilots that are not fighting.
#pragma once

#include <cstdint>

// The `path` state's descriptor.
inline constexpr uint16_t KV_STATE_PATH = 0x03B8;

// Scratch of `path`.
inline constexpr uint16_t PATH_POS = 0;          // lvec
inline constexpr uint16_t PATH_ANGLES = 12;      // pitch, roll, heading
inline constexpr uint16_t PATH_NEXT_STATE = 18;  // u16: 0 = next task or join
inline constexpr uint16_t PATH_SCRATCH = 20;
static_assert(PATH_NEXT_STATE + 2 == PATH_SCRATCH);

// Enters `path` with the position (lvec at `pos`), the angles (3 x i16
// at `angles`) and the state that follows (0: the next task for the
// flight's leader, join for the others).
void path_enter(uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next_state);

// Ends combat: the flight's leader takes its next task, the others join.
void ai_leave_combat(uint16_t plane);
// Think routine of the combat states: a plane other than the player's
// that finds no target leaves combat.
int16_t st_think_combat(uint16_t plane);
