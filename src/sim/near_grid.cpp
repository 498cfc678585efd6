// World bounds.
#include "sim/near_grid.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/object_rec.h"

namespace {

void clamp_coord(uint16_t at) {
  const auto v = static_cast<int32_t>(ds_rd32(at));
  if (v < -WORLD_EDGE) ds_wr32(at, static_cast<uint32_t>(-WORLD_EDGE));
  else if (v > WORLD_EDGE) ds_wr32(at, static_cast<uint32_t>(WORLD_EDGE));
}

}  // namespace

void clamp_world(uint16_t obj) {
  if (static_cast<int32_t>(ds_rd32(u16(obj + OBJ_ALT))) > WORLD_CLAMP_ALT) return;
  clamp_coord(u16(obj + OBJ_X));
  clamp_coord(u16(obj + OBJ_Y));
}

void near_lists_alloc() { host_fatal("near_lists_alloc is not ported"); }
void near_lists_free() { host_fatal("near_lists_free is not ported"); }
int16_t near_grid_update() { host_fatal("near_grid_update is not ported"); }
void near_objects_build() { host_fatal("near_objects_build is not ported"); }
void proximity_update() { host_fatal("proximity_update is not ported"); }
void proximity_flags(uint16_t, uint16_t) { host_fatal("proximity_flags is not ported"); }
void midair_grace_reset() { host_fatal("midair_grace_reset is not ported"); }
void midair_grace_tick() { host_fatal("midair_grace_tick is not ported"); }
void midair_grace_set(int16_t) { host_fatal("midair_grace_set is not ported"); }
void proximity_nop() {}
