// The computer pilots' dogfight manoeuvring, defence and pair states: the
// steer and think routines that the dogfight descriptors (dogfight_states.h)
// name. Planes are near offsets of plane_object records. Main thread only.
#pragma once

#include <cstdint>

int16_t st_manoeuvre_steer(uint16_t plane);
int16_t st_manoeuvre_then_extend(uint16_t plane);
int16_t st_defend_think(uint16_t plane);
int16_t st_defend_steer(uint16_t plane);
int16_t st_dogfight_steer(uint16_t plane);
int16_t st_weave_steer(uint16_t plane);
int16_t st_cross_steer(uint16_t plane);
int16_t st_level_steer(uint16_t plane);
int16_t st_extend_steer(uint16_t plane);
int16_t st_recover_steer(uint16_t plane);
int16_t st_level2_steer(uint16_t plane);
int16_t st_regroup_steer(uint16_t plane);
int16_t st_cover_steer(uint16_t plane);
int16_t st_rejoin_steer(uint16_t plane);
int16_t st_bank_steer(uint16_t plane);
