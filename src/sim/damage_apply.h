// Damage application: once per simulation step every plane burns fuel, the
// step's damage events are applied in queue order to ships and planes
// (zones, critical hits, sinking, destruction), each change of level is
// reported, and the player's engines run. Objects are near offsets of
// object records. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Applies the step's damage events; player_engine_update's result.
int16_t damage_apply();
// After a change of obj's damage level by the ordnance item (0: nothing
// happens): radio calls, messages, hit sound and kill credit.
void object_destroyed_notify(uint16_t obj, far_ptr item);
// Shows text index of string group group on message line line.
void msg_str(int16_t group, int16_t index, int16_t line);
