// The surface under every plane and the crashes into it. A plane's contact
// is judged on the surface found by the previous step; then the surface is
// found anew: ground objects near the plane, land, a ship's deck or the sea.
#include "sim/surface_impacts.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/ai_outside.h"
#include "sim/death.h"
#include "sim/fields.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/hit_boxes.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sound/sx_manager.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/vec_math.h"

using namespace fields;

ImpactsSound impacts_sound = {sx_play};

void impacts_sound_reset() { impacts_sound = {sx_play}; }

namespace {

constexpr uint8_t SI_SHIP27_SUNK = 0x02;  // ship +27 bit 1: out of the fight

far_ptr si_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }

int16_t own(uint16_t p) { return p == ds_rd16(KV_PLAYER_PLANE) ? 1 : 0; }

// A damage event against the ship the plane strikes, with its sound; a
// full queue drops it.
void strike_ship(uint16_t p) {
  const uint16_t ship = ds_rd16(u16(p + PLANE_SHIP_BELOW));
  if (ship == 0) return;
  const uint16_t e = dmg_event_alloc();
  if (e == 0) return;
  impacts_sound.play(SND_CRASH, u16(p + OBJ_POS), 0, own(p));
  ds_wr32(u16(e + DMG_ITEM), 0);
  ds_wr16(u16(e + DMG_OBJECT), ship);
  ds_wr16(u16(e + DMG_AMOUNT), u16(CRASH_SHIP_DAMAGE));
}

// The plane went into the surface h (a deck, the ground or the sea): it
// vanishes.
void crash_below(uint16_t p, int16_t h) {
  strike_ship(p);
  crash_effect(p, h);
  plane_die(p, 1);
  ai_forget_plane(p);
}

// Contact on the surface g of the previous step.
void crash_contact(uint16_t p, int16_t g) {
  ds_wr32(u16(p + OBJ_ALT), static_cast<uint32_t>(int32_t{g} + 1));
  if (g < 0) {
    impacts_sound.play(SND_CRASH_SEA, u16(p + OBJ_POS), 0, own(p));
    crash_effect(p, SURFACE_SEA);
    plane_die(p, 1);
  } else if (g == 0) {
    impacts_sound.play(SND_CRASH, u16(p + OBJ_POS), 0, own(p));
    crash_effect(p, 0);
    plane_die(p, 0);
  } else {
    strike_ship(p);
    crash_effect(p, g);
    plane_die(p, 1);
  }
  ai_forget_plane(p);
}

// The deck under the plane, or the sea.
int32_t si_ship_test(uint16_t p, uint16_t point) {
  const uint16_t ship = ship_under(u16(p + OBJ_POS), point);
  ds_wr16(u16(p + PLANE_SHIP_BELOW), ship);
  return ship != 0 ? rd32(u16(point + LVEC_Z)) : SURFACE_SEA;
}

int32_t surface_under(uint16_t p, int32_t z) {
  StackMark mark;
  const uint16_t r = stk_alloc(GROUND_RESULT_BYTES);
  const uint16_t point = stk_alloc(LVEC_SIZE);
  const far_ptr pos = si_ds_far(u16(p + OBJ_POS));
  const far_ptr near = si_ds_far(ds_rd16(KV_NEAR_LIST));
  if (z > IMPACT_HIGH) return si_ship_test(p, point);
  if (z > IMPACT_LOW) {
    if (ground_query(r, pos, near, rd(KV_NEAR_PLAIN)) != 0) return rd32(u16(r + GQ_HEIGHT));
    return si_ship_test(p, point);
  }
  const far_ptr objects = ds_rd32(KV_OBJ_LIST);
  const int16_t first = rd(KV_FIRST_CLASS1);
  const int16_t areas = sub16(rd(KV_FIRST_LAYER0), first);
  const far_ptr land = make_far(far_seg(objects), u16(far_off(objects) + 4 * static_cast<uint16_t>(first)));
  if (ground_query(r, pos, land, areas) == 0) return si_ship_test(p, point);
  const uint16_t r2 = stk_alloc(GROUND_RESULT_BYTES);
  if (ground_query(r2, pos, near, rd(KV_NEAR_COUNT)) != 0) return rd32(u16(r2 + GQ_HEIGHT));
  return rd32(u16(r + GQ_HEIGHT));
}

void impact_plane(uint16_t p) {
  const int16_t g = rd(u16(p + PLANE_GROUND_H));
  const int32_t z = rd32(u16(p + OBJ_ALT));
  const int16_t gear = rd(u16(ds_rd16(u16(p + PLANE_FM + FM_FMD)) + FMD_GEAR_HEIGHT));
  const bool spared = own(p) != 0 && ds_rd8(KV_CRASH_SWITCH) == 0;
  const bool contact = ds_rd8(u16(p + PLANE_FM + FM_TOUCHDOWN)) != 0 || (g < 0 && z == add16(g, gear));
  if (contact && !spared) {
    crash_contact(p, g);
    return;
  }
  const int32_t h = surface_under(p, z);
  ds_wr16(u16(p + PLANE_GROUND_H), u16(static_cast<uint32_t>(h)));
  if (spared) return;
  if (z < h) {
    crash_below(p, s16(static_cast<uint32_t>(h)));
    return;
  }
  const uint16_t ship = ds_rd16(u16(p + PLANE_SHIP_BELOW));
  if (ship != 0 && z == add32(h, gear) && (ds_rd8(u16(ship + OBJ_FLAGS27)) & SI_SHIP27_SUNK) != 0)
    crash_below(p, s16(static_cast<uint32_t>(h)));
}

}  // namespace

void impacts_update() {
  hitbox_set_enlarge(0);
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const int16_t n = rd(KV_PLANE_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    if (obj_alive(p) != 0) impact_plane(p);
  }
}
