// Scene effects: overcast split, range cull, ground fires, shadows, far
// dots, ground-speed dots, gun flashes.
#include "world/scene_effects.h"

#include "core/host/host.h"

int16_t overcast_split() { host_fatal("overcast_split is not ported"); }
void range_cull() { host_fatal("range_cull is not ported"); }
void spawn_ground_fires() { host_fatal("spawn_ground_fires is not ported"); }
void shadows_default() { host_fatal("shadows_default is not ported"); }
void shadows_set_detail(int16_t) { host_fatal("shadows_set_detail is not ported"); }
void shadows_spawn() { host_fatal("shadows_spawn is not ported"); }
void effect_draw(far_ptr) { host_fatal("effect_draw is not ported"); }
void far_dot_alloc() { host_fatal("far_dot_alloc is not ported"); }
void far_dot_draw(far_ptr) { host_fatal("far_dot_draw is not ported"); }
void ground_speed_dots() { host_fatal("ground_speed_dots is not ported"); }
void gun_flashes() { host_fatal("gun_flashes is not ported"); }
