// Temporary stand-ins for routines other modules own (the fight choice and
// the manoeuvring states), so that the dogfight states link on their own.
#include "core/host/host.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/tactics.h"

// Keeps the current dogfight state, as the fight choice does for a plane
// that keeps fighting.
int16_t fight_choose(uint16_t, uint16_t) { return 0; }

int16_t st_manoeuvre_steer(uint16_t) { host_fatal("st_manoeuvre_steer is not ported"); }
int16_t st_manoeuvre_then_extend(uint16_t) { host_fatal("st_manoeuvre_then_extend is not ported"); }
int16_t st_defend_think(uint16_t) { host_fatal("st_defend_think is not ported"); }
int16_t st_defend_steer(uint16_t) { host_fatal("st_defend_steer is not ported"); }
int16_t st_dogfight_steer(uint16_t) { host_fatal("st_dogfight_steer is not ported"); }
int16_t st_weave_steer(uint16_t) { host_fatal("st_weave_steer is not ported"); }
int16_t st_cross_steer(uint16_t) { host_fatal("st_cross_steer is not ported"); }
int16_t st_level_steer(uint16_t) { host_fatal("st_level_steer is not ported"); }
int16_t st_extend_steer(uint16_t) { host_fatal("st_extend_steer is not ported"); }
int16_t st_recover_steer(uint16_t) { host_fatal("st_recover_steer is not ported"); }
int16_t st_level2_steer(uint16_t) { host_fatal("st_level2_steer is not ported"); }
int16_t st_regroup_steer(uint16_t) { host_fatal("st_regroup_steer is not ported"); }
int16_t st_cover_steer(uint16_t) { host_fatal("st_cover_steer is not ported"); }
int16_t st_rejoin_steer(uint16_t) { host_fatal("st_rejoin_steer is not ported"); }
int16_t st_bank_steer(uint16_t) { host_fatal("st_bank_steer is not ported"); }
