// Temporary stand-ins for two routines of other modules that the dogfight
// manoeuvring calls before they are built; removed when their owners
// arrive.
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/dogfight_states.h"
#include "sim/elements.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/wingman_orders.h"

int16_t mates_of(uint16_t plane, int16_t mode, uint16_t out) {
  if (mode >= 0 && mode < 2) host_fatal("mates_of mode %d is not ported", mode);
  const uint16_t flight = ds_rd16(u16(plane + OBJ_FLIGHT));
  const uint16_t list = ds_rd16(u16(flight + FLT_MEMBERS));
  int16_t n = 0;
  for (int16_t i = first_alive(flight, 0); i >= 0; i = first_alive(flight, s16(static_cast<uint32_t>(i) + 1u))) {
    const uint16_t m = ds_rd16(u16(list + 2u * static_cast<uint16_t>(i)));
    if (m == plane) continue;
    ds_wr16(u16(out + 2u * static_cast<uint16_t>(n)), m);
    n = s16(static_cast<uint32_t>(n) + 1u);
  }
  return n;
}
