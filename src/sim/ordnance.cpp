// The ordnance pool and classes.
#include "sim/ordnance.h"

#include "core/host/host.h"

void weapons_init(uint16_t) { host_fatal("weapons_init is not ported"); }
void weapons_free() { host_fatal("weapons_free is not ported"); }
uint16_t weapon_class_register(far_ptr, far_ptr) { host_fatal("weapon_class_register is not ported"); }
void ordnance_update() { host_fatal("ordnance_update is not ported"); }
void ordnance_retire(far_ptr) { host_fatal("ordnance_retire is not ported"); }
void ordnance_make_room(int16_t) { host_fatal("ordnance_make_room is not ported"); }
uint16_t dmg_event_alloc() { host_fatal("dmg_event_alloc is not ported"); }
