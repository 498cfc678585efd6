// The mission shell's career progress after a mission (module events, its
// own topic): once a career mission has been applied to the pilot, the
// career moves on — another squadron when this one has nothing ahead, the
// days up to the next mission walked with their events and squadron news,
// and at the campaign's end its end text and the player's decision. The
// exit hook leaves the pilot consistent when the shell is quit in the
// middle of it. The texts named here are the DOS program's own data, read
// at run time. Main thread only.
#pragma once

#include <cstdint>

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_CA_CAMPAIGN_LOADED = 0x0675;  // u8: the campaign is loaded
inline constexpr uint16_t LM_CA_STATION_NAME = 0x42FA;     // u16: near pointer to the kept 80-byte station name
inline constexpr uint16_t CA_STATION_NAME_BYTES = 80;

// Name parts (base, extension) of the string tables of the end-of-campaign
// box (group 0), the squadron-move box (group 3) and the new-aircraft view.
inline constexpr uint16_t LM_CA_END_STR_BASE = 0x0694, LM_CA_END_STR_EXT = 0x0699;
inline constexpr uint16_t LM_CA_MOVE_STR_NAME = 0x06EB;
inline constexpr uint16_t LM_CA_AIRCRAFT_STR_NAME = 0x06F4;
inline constexpr int16_t CA_END_STR_GROUP = 0, CA_MOVE_STR_GROUP = 3;

// Music of the squadron news.
inline constexpr int16_t CA_MUSIC_NEWS = 1010;
// The result record's flag of a wounded pilot (in the byte at +2), and
// its word +14 with the value that ends the campaign without the period's
// events.
inline constexpr uint8_t CA_FLAG_WOUNDED = 0x04;
inline constexpr uint16_t CA_RESULT_WORD14 = 14;
inline constexpr int16_t CA_RESULT_ENDS_CAMPAIGN = 1;

// Code pointer (program 2, file-relative).
inline constexpr uint32_t FA_CAREER_EXIT_HOOK = 0x08740F7D;

// Moves the career on after a career mission; the mark says the squadron
// has no mission ahead. Returns 1 when a mission is ready for the flight
// deck, 0 when the career goes back to the career menu.
uint8_t career_after_mission(uint8_t no_mission_ahead);
// Picks another squadron of the campaign with a mission before end_day
// and moves the pilot to it; -1 when there is none.
int16_t career_pick_squadron(uint16_t end_day);
// Applies the squadron's station and aircraft on day DS:4304h to the
// pilot, with the news of a move or a new aircraft.
void career_squadron_day();
// The shell's exit hook while the career moves on.
void career_exit_hook();

// The topic's code pointers; returns how many were registered.
int events_after_codeptrs();
