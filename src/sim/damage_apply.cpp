// Damage application (not built yet: each routine stops the game).
#include "sim/damage_apply.h"

#include "core/host/host.h"

int16_t damage_apply() { host_fatal("damage_apply is not ported"); }
void object_destroyed_notify(uint16_t, far_ptr) { host_fatal("object_destroyed_notify is not ported"); }
void msg_str(int16_t, int16_t, int16_t) { host_fatal("msg_str is not ported"); }
