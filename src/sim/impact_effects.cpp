// Effects, damage and credit of impacts.
#include "sim/impact_effects.h"

#include "core/host/host.h"
#include "sound/sx_manager.h"

ImpactSound impact_sound = {sx_play};

void impact_sound_reset() { impact_sound = {sx_play}; }

uint8_t splash_or_dust(far_ptr, int16_t, int16_t) { host_fatal("splash_or_dust is not ported"); }
void hit_spark(uint16_t, uint16_t, int16_t) { host_fatal("hit_spark is not ported"); }
void splash_point(uint16_t, far_ptr) { host_fatal("splash_point is not ported"); }
void explosion_spawn(uint16_t, int16_t, int16_t) { host_fatal("explosion_spawn is not ported"); }
void crash_effect(uint16_t, int16_t) { host_fatal("crash_effect is not ported"); }
void ground_object_damage(uint16_t, int16_t, int16_t, far_ptr) { host_fatal("ground_object_damage is not ported"); }
void ground_credit(far_ptr, far_ptr, int16_t, far_ptr, int16_t) { host_fatal("ground_credit is not ported"); }
void hit_sound(far_ptr, uint16_t) { host_fatal("hit_sound is not ported"); }
void damage_init() { host_fatal("damage_init is not ported"); }
int16_t fx_anim_step(far_ptr) { host_fatal("fx_anim_step is not ported"); }
int16_t fx_attached_step(far_ptr) { host_fatal("fx_attached_step is not ported"); }
int16_t fx_drift_step(far_ptr) { host_fatal("fx_drift_step is not ported"); }
