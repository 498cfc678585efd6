// Attack planning: the ordnance and gun predicates.
#include "sim/attack_plan.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"

namespace {

uint8_t attack_class(uint16_t plane) { return ds_rd8(u16(plane_aircraft_rec(plane) + AC_CLASS)); }
bool ordnance(uint16_t plane) { return (ds_rd8(u16(plane + OBJ_FLAGS27)) & OBJ27_ORDNANCE) != 0; }

}  // namespace

int16_t has_ordnance(uint16_t plane) { return ordnance(plane) ? 1 : 0; }

int16_t torpedo_loaded(uint16_t plane) {
  return ds_rd8(u16(plane + PLANE_TORPEDO)) != 0 && ordnance(plane) ? 1 : 0;
}

int16_t rockets_left(uint16_t plane) { return ds_rd8(u16(plane + PLANE_ROCKETS)); }

int16_t is_dive_bomber(uint16_t plane) {
  return attack_class(plane) == ATTACK_CLASS_DIVE_BOMBER && ordnance(plane) ? 1 : 0;
}

int16_t is_pure_fighter(uint16_t plane) {
  return attack_class(plane) == ATTACK_CLASS_FIGHTER && !ordnance(plane) ? 1 : 0;
}

int16_t fixed_guns_loaded(uint16_t plane) {
  const uint16_t flags = ds_rd16(u16(ds_rd16(u16(plane + OBJ_GUN_LIST)) + GUNS_FLAGS));
  const uint16_t state = ds_rd16(u16(plane + OBJ_GUN_STATE));
  if ((flags & FIXED_GUNS_A) != 0 && s16(ds_rd16(u16(state + GST_ROUNDS))) > 0) return 1;
  if ((flags & FIXED_GUNS_B) != 0 && s16(ds_rd16(u16(state + GST_SIZE + GST_ROUNDS))) > 0) return 1;
  return 0;
}

int16_t can_strafe(uint16_t plane) {
  if ((ds_rd8(u16(plane + OBJ_FLAGS27)) & OBJ27_NO_STRAFE) != 0) return 0;
  if (ds_rd8(u16(plane_aircraft_rec(plane) + AC_CAN_STRAFE)) == 0) return 0;
  return fixed_guns_loaded(plane);
}

int16_t first_gun_type(uint16_t plane) {
  return s16(ds_rd16(u16(ds_rd16(u16(plane + OBJ_GUN_LIST)) + GUNS_RECORDS + GUN_BULLET)));
}

int16_t target_destroyed(uint16_t scratch) {
  const uint16_t target = ds_rd16(u16(scratch + ATK_TARGET));
  if (ds_rd16(u16(scratch + ATK_IS_SHIP)) != 0) return (ds_rd8(u16(target + OBJ_FLAGS27)) & OBJ27_SUNK) != 0 ? 1 : 0;
  return (ds_rd8(u16(target + PLACE_FLAGS30)) & PLACE_FINISHED) != 0 ? 1 : 0;
}
