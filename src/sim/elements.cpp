// Flight lead queries.
#include "sim/elements.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/object_rec.h"
#include "sim/objects.h"

namespace {

// +26 bit 6: the plane is down and cannot lead.
constexpr uint8_t OBJ26_DOWN = 0x40;

}  // namespace

uint16_t flight_leader(uint16_t flight) {
  const auto n = static_cast<int16_t>(ds_rd16(u16(flight + FLT_MEMBER_COUNT)));
  const uint16_t list = ds_rd16(u16(flight + FLT_MEMBERS));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = ds_rd16(u16(list + 2u * static_cast<uint16_t>(i)));
    if (obj_alive(m) != 0 && (ds_rd8(u16(m + OBJ_FLAGS26)) & OBJ26_DOWN) == 0) return m;
  }
  return 0;
}

int16_t plane_in_formation(uint16_t plane) {
  const uint16_t leader = flight_leader(ds_rd16(u16(plane + OBJ_FLIGHT)));
  return leader != 0 && leader == plane ? 1 : 0;
}
