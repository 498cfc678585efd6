// The mission-type generators, one per mission type; mission_build runs
// the one of the type. ace: the ace's index; service: the player's
// service; mode: the header mode.
#pragma once

#include <cstdint>

void mission_dace(int16_t ace, int16_t mode);     // 0 a duel with an ace
void mission_dsqd(int16_t service, int16_t mode); // 1 squadron dogfight
void mission_cap(int16_t service, int16_t mode);  // 2 combat air patrol
void mission_fswp(int16_t service, int16_t mode); // 3 fighter sweep
void mission_scrm(int16_t service, int16_t mode); // 4 scramble
void mission_esct(int16_t service, int16_t mode); // 6 escort
void mission_intr(int16_t service, int16_t mode); // 7 intercept
void mission_anti(int16_t service, int16_t mode); // 8 anti-shipping strike
void mission_grnd(int16_t service, int16_t mode); // 9 ground attack
