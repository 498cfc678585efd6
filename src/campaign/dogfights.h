// The dogfight generators (mission types 0 and 1, declared in
// mission_types.h) and the frame they share: the duel altitude, the
// start geometries around the midpoint of the two bases, and the
// generators' scratch positions in the shell's data segment.
#pragma once

#include <cstdint>

// Scratch positions (12 bytes each); they keep their contents between
// missions.
inline constexpr uint16_t LM_DACE_PLAYER_BASE = 0x67D2, LM_DACE_ENEMY_BASE = 0x67DE;
inline constexpr uint16_t LM_DACE_W0 = 0x67EA, LM_DACE_W1 = 0x67F6, LM_DACE_W2 = 0x6802, LM_DACE_W3 = 0x680E;
inline constexpr uint16_t LM_DSQD_PLAYER_BASE = 0x681A, LM_DSQD_ENEMY_BASE = 0x6826;
inline constexpr uint16_t LM_DSQD_W0 = 0x6832, LM_DSQD_W1 = 0x683E, LM_DSQD_W2 = 0x684A, LM_DSQD_W3 = 0x6856;
static_assert(LM_DACE_W3 + 12 == LM_DSQD_PLAYER_BASE && LM_DSQD_W3 + 12 == 0x6862, "the dogfight slots");

// Altitude bands: {i32 altitude, i32 ceiling} per band 0-4.
inline constexpr uint16_t LM_DUEL_BANDS = 0x652E, DUEL_BAND_BYTES = 8;
inline constexpr uint8_t DUEL_BAND_MAX = 4;

// Start geometries (header byte 5) and their distances in world units.
inline constexpr uint8_t DUEL_HEAD_ON = 0, DUEL_PLAYER_ABOVE = 1, DUEL_ENEMY_ABOVE = 2, DUEL_GEOMETRIES = 3;
inline constexpr int32_t DACE_HEAD_ON_OFFSET = 25000, DSQD_HEAD_ON_OFFSET = 19000;
inline constexpr int32_t DUEL_BEHIND_OFFSET = 5000, DUEL_ABOVE = 3000, DUEL_RUN = 4000000;
inline constexpr uint8_t DUEL_ORDERS = 4;
// The aircraft pick-list kinds a quick mission builds.
inline constexpr uint8_t DACE_ACL_KIND = 6, DSQD_ACL_PLAYER = 5, DSQD_ACL_ENEMY = 4;

// The duel altitude of the two sides' first flights: the band (the lower
// of their aircraft's bands, at most 4) goes to both flights' altitude
// level; returns the band's altitude.
int32_t duel_altitude();
