// Temporary stand-ins for routines that other work builds, so that the
// gunnery links and its tests run: the plane predicates of the attack plans, the dogfight's
// tail test (never true here) and the victim's alert of the tactics.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/attack_plan.h"
#include "sim/dogfight_geom.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/sight.h"
#include "sim/tactics.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

int16_t is_pure_fighter(uint16_t plane) {
  return ds_rd8(u16(plane_aircraft_rec(plane) + AIRCRAFT_AI_CLASS)) == 0 && (ds_rd8(u16(plane + OBJ_FLAGS27)) & 0x40) == 0
             ? 1
             : 0;
}

int16_t fixed_guns_loaded(uint16_t plane) {
  const uint16_t flags = ds_rd16(u16(ds_rd16(u16(plane + OBJ_GUN_LIST)) + GUNS_FLAGS));
  const uint16_t state = ds_rd16(u16(plane + OBJ_GUN_STATE));
  if ((flags & (GUNS_A_SINGLE | GUNS_A_PAIR)) != 0 && static_cast<int16_t>(ds_rd16(state)) > 0) return 1;
  if ((flags & (GUNS_B_SINGLE | GUNS_B_PAIR)) != 0 && static_cast<int16_t>(ds_rd16(u16(state + GST_SIZE))) > 0) return 1;
  return 0;
}

int16_t can_dogfight(uint16_t, uint16_t) { return 0; }

void alert_victim(uint16_t plane, uint16_t victim) {
  if (static_cast<int32_t>(ds_rd32(u16(plane + PLANE_TGT_DIST))) <= 6999 && ds_rd16(u16(plane + PLANE_COUNTDOWN_249)) == 0) {
    alert_raise(victim, 6, static_cast<int16_t>(plane), 0);
    ds_wr16(u16(plane + PLANE_COUNTDOWN_249), 2500);
  }
}
