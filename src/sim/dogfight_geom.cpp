// Dogfight geometry: ground clearance and the on-tail test.
#include "sim/dogfight_geom.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/object_rec.h"
#include "sim/wingman_orders.h"

namespace {

// Measures altitude against a shared ground base and tests pursuit from the other plane's target
// fields. The tests only read, except ground_avoid_check, which enters the pull-up state when the
// plane is too low and not exempt; a caller getting 1 must treat its earlier state as left.
int32_t altitude(uint16_t plane) { return static_cast<int32_t>(ds_rd32(u16(plane + OBJ_ALT))); }

uint16_t state_flags(uint16_t plane) {
  return ds_rd16(u16(ds_rd16(u16(plane + OBJ_BRAIN + BRAIN_STATE)) + SC_FLAGS));
}

}  // namespace

int32_t ground_base(uint16_t plane) {
  const int16_t g = s16(ds_rd16(u16(plane + PLANE_GROUND_H)));
  // A ground height of 2000 gives -1000 while 2001 stays 2001, so the pull-up floor jumps from
  // 3200 to 6201.
  return g <= GROUND_LOW_LIMIT ? int32_t{g} - GROUND_LOW_DROP : int32_t{g};
}

int16_t high_enough_4000(uint16_t, uint16_t plane) {
  return altitude(plane) >= ground_base(plane) + CLEAR_HIGH_ENOUGH ? 1 : 0;
}

int16_t too_low(uint16_t plane, int32_t extra) {
  return altitude(plane) < add32(ground_base(plane) + CLEAR_TOO_LOW, extra) ? 1 : 0;
}

int16_t ground_avoid_check(uint16_t plane) {
  if ((state_flags(plane) & SC_NO_GROUND_AVOID) != 0) return 0;
  if ((ds_rd8(u16(plane + PLANE_BITS69)) & BITS69_NO_GROUND_AVOID) != 0) return 0;
  if (altitude(plane) >= ground_base(plane) + CLEAR_PULL_UP) return 0;
  brain_set_state(u16(plane + OBJ_BRAIN), KV_STATE_PULLUP);
  return 1;
}

int16_t can_dogfight(uint16_t plane, uint16_t other) {
  if (ds_rd16(u16(other + PLANE_TARGET)) != plane) return 0;
  if (static_cast<int32_t>(ds_rd32(u16(other + PLANE_TGT_DIST))) > TAIL_DIST_MAX) return 0;
  // An angle within +-n: (x + n) as u16 at most 2n - 1.
  if (u16(ds_rd16(u16(other + PLANE_TGT_BEARING)) + TAIL_BEARING_HALF) > u16(2 * TAIL_BEARING_HALF - 1)) return 0;
  const uint16_t aspect = u16(aspect_to(other, plane));
  // Adding the half width lets one unsigned comparison cover both sides: aspects 0x6000 to 0x9FFF
  // pass, while 0xA000 gives 0x4000 and fails.
  return u16(aspect - 0x8000u + TAIL_ASPECT_HALF) <= u16(2 * TAIL_ASPECT_HALF - 1) ? 1 : 0;
}
