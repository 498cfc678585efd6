// Stand-ins for routines that other work is building; deleted when the
// real ones arrive.
#include <cstdint>

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/dogfight_geom.h"
#include "sim/object_rec.h"

int16_t too_low(uint16_t plane, int16_t extra) {
  const auto g = static_cast<int16_t>(ds_rd16(u16(plane + PLANE_GROUND_H)));
  const int32_t base = g <= 2000 ? int32_t{g} - 3000 : int32_t{g};
  const auto alt = static_cast<int32_t>(ds_rd32(u16(plane + OBJ_ALT)));
  return alt < base + 3000 + extra ? 1 : 0;
}
