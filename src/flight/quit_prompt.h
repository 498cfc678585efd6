// The quit prompt of the flight program: the quit request that the input
// raises is answered by a small box asking whether to leave the game; Y
// leaves, N and Esc go back to the flight. Dialogs that must not be
// interrupted block it. KV data-segment offsets.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_QUIT_PROMPT_ACTIVE = 0x0BB7;   // i16
inline constexpr uint16_t KV_QUIT_PROMPT_BLOCKED = 0x0BB9;  // i16
inline constexpr uint16_t KV_QUIT_QUESTION = 0x0BBB;        // the quit box's text list
// The present timeout's slot: the quit box waits for the last present.
inline constexpr uint16_t KV_PRESENT_SLOT = 0x0148;

// Opens the prompt for a pending request unless it is blocked or open.
void quit_check();
// The pending request (1 ask, 2 quit at once), claimed by the caller; 0
// when the prompt is blocked or open or nothing is pending.
int16_t quit_pending();
void quit_block();
void quit_unblock();
void quit_prompt();
