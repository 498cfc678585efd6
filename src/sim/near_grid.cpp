// World bounds.
#include "sim/near_grid.h"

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
