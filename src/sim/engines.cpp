// Fuel use and the player's engines.
#include "sim/engines.h"

#include "core/host/host.h"
#include "sound/sx_manager.h"

EngineSound engine_sound = {sx_play};
void engine_sound_reset() { engine_sound = {sx_play}; }

void fuel_use() { host_fatal("fuel_use is not ported"); }
void player_engine_update() { host_fatal("player_engine_update is not ported"); }
