#include "sim/death.h"

#include "core/host/host.h"
#include "sound/sx_manager.h"

DeathSound death_sound = {sx_play};

void death_sound_reset() { death_sound = {sx_play}; }

void plane_mark_down(uint16_t) { host_fatal("plane_mark_down is not ported"); }
void plane_shoot_down(uint16_t, uint16_t) { host_fatal("plane_shoot_down is not ported"); }
void plane_fire(uint16_t, uint16_t, int16_t) { host_fatal("plane_fire is not ported"); }
void plane_die(uint16_t, int16_t) { host_fatal("plane_die is not ported"); }
int16_t state_going_down(uint16_t) { host_fatal("state_going_down is not ported"); }
int16_t wreck_update(uint16_t) { host_fatal("wreck_update is not ported"); }
int16_t state_wreck_on_deck(uint16_t) { host_fatal("state_wreck_on_deck is not ported"); }
int16_t wreck_shape(uint16_t) { host_fatal("wreck_shape is not ported"); }
void carrier_rel_save() { host_fatal("carrier_rel_save is not ported"); }
int16_t carrier_rel_restore(uint16_t) { host_fatal("carrier_rel_restore is not ported"); }
void death_classes_register() { host_fatal("death_classes_register is not ported"); }
