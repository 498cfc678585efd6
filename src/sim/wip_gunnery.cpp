// Temporary stand-ins for routines that other work builds, so that the
// gunnery links and its tests run: the body-frame angles and zone test of
// the spotting, the plane predicates of the attack plans, the dogfight's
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

void body_angles(uint16_t out, uint16_t target, uint16_t viewer, uint16_t block) {
  StackMark mark;
  const uint16_t d = stk_alloc(12), s = stk_alloc(6), r = stk_alloc(6), l = stk_alloc(12), o = stk_alloc(12);
  lsub3(target, viewer, d);
  while (linbox(d, 16000) == 0) lvsar(d, 1);
  l2v(s, d);
  vec_rotate(s, obj_matrix_t(block), r);
  v2l(l, r);
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(u16(o + i), 0);
  angles_to(out, l, o);
}

int16_t in_cone(uint16_t angles, uint16_t zone) {
  const auto p0 = static_cast<int16_t>(ds_rd16(zone)), p1 = static_cast<int16_t>(ds_rd16(u16(zone + 2)));
  const int16_t lo_p = p0 < p1 ? p0 : p1, hi_p = p0 < p1 ? p1 : p0;
  if (u16(static_cast<uint32_t>(ds_rd16(angles)) - static_cast<uint16_t>(lo_p)) >= u16(static_cast<uint32_t>(hi_p - lo_p)))
    return 0;
  const auto lo = static_cast<int16_t>(ds_rd16(u16(zone + 4))), hi = static_cast<int16_t>(ds_rd16(u16(zone + 6)));
  const auto h = static_cast<int16_t>(ds_rd16(u16(angles + 4)));
  if (hi < lo) return h > lo || h < hi ? 1 : 0;
  return lo < h && h < hi ? 1 : 0;
}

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
