// Bombs: the table, the stick's release, the fall, the blast and the
// explosion's damage to ground objects.
#include "sim/bombs.h"

#include "core/host/host.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sound/sx_manager.h"

BombCalls bomb_calls = {sx_play, segment_hits_object, splash_or_dust, explosion_spawn, ground_credit, hit_sound};

void bomb_calls_reset() {
  bomb_calls = {sx_play, segment_hits_object, splash_or_dust, explosion_spawn, ground_credit, hit_sound};
}

void bombs_load(uint16_t) { host_fatal("bombs_load is not ported"); }
uint16_t bomb_count() { host_fatal("bomb_count is not ported"); }
const char* bombs_fault(const std::vector<uint8_t>&, uint32_t) { host_fatal("bombs_fault is not ported"); }
int16_t bomb_release(uint16_t, uint16_t, uint16_t, uint16_t) { host_fatal("bomb_release is not ported"); }
void bomb_update(far_ptr) { host_fatal("bomb_update is not ported"); }
void bomb_blast(far_ptr) { host_fatal("bomb_blast is not ported"); }
void bomb_explode(far_ptr) { host_fatal("bomb_explode is not ported"); }
void bomb_hit_object(far_ptr, int16_t, uint16_t, int16_t, far_ptr, far_ptr, int16_t, far_ptr) {
  host_fatal("bomb_hit_object is not ported");
}
int32_t clamp_toward(int32_t, int32_t, int32_t) { host_fatal("clamp_toward is not ported"); }
