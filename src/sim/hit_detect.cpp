// Hit detection against the world's objects: ordnance segments against
// the object list's planes and ships and against the ground objects of
// the near list, and the surface questions of the impact code.
#include "sim/hit_detect.h"

#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/rtl_stdlib.h"
#include "sim/fields.h"
#include "sim/hit_boxes.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/ground.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Finds what a moving item meets and what lies under a point. The scans over planes, ships and
// ground objects stop at the first match in their order of search, not at the nearest one. Their
// scratch vectors come from the stack in the data segment, so each scan sits in a helper that may
// return from anywhere, while its public wrapper saves dg_sp before the call and puts it back
// after.
constexpr int32_t CUBE_MUL = 148;  // a cube shape's half side: radius x 148 >> 8
constexpr int CUBE_SHIFT = 8;
constexpr uint16_t LVEC_Z_OFF = 8;  // i32 altitude of an lvec

int32_t hd_alt_of(uint16_t v) { return static_cast<int32_t>(ds_rd32(at(v, LVEC_Z_OFF))); }

void hd_copy_lvec(uint16_t dst, uint16_t src) {
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4) ds_wr32(at(dst, k), ds_rd32(at(src, k)));
}
void copy_lvec_from_far(uint16_t dst, far_ptr src) {
  for (uint16_t k = 0; k < LVEC_SIZE; k += 4) ds_wr32(at(dst, k), far_rd32(far_at(src, k)));
}

// Whether the point (x, y) lies within range of (px, py) on both axes, by
// the library's absolute value of the 32-bit differences.
bool hd_within(int32_t x, int32_t y, int32_t px, int32_t py, int32_t range) {
  return rtl_labs(sub32(x, px)) <= range && rtl_labs(sub32(y, py)) <= range;
}

// The far array of the near list in the data segment.
far_ptr near_list() { return make_far(cur_dgroup, ds_rd16(KV_NEAR_LIST)); }

uint16_t object_test(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out) {
  const uint16_t list = ds_rd16(KV_OBJECT_LIST);
  const int16_t planes = s16(ds_rd16(KV_PLANE_COUNT)), all = s16(ds_rd16(KV_OBJECT_COUNT));
  // Planes come first in the object list, so the mode only picks the bounds: with 5 planes among 8
  // objects, HIT_PLANES scans 0 to 4, HIT_SHIPS 5 to 7 and HIT_ALL 0 to 7.
  const int16_t first = mode == HIT_SHIPS ? planes : int16_t{0};
  const int16_t last = mode == HIT_PLANES ? planes : all;
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t owner = far_rd16(far_at(item, ORD_OWNER));
  const uint16_t end = stk_alloc(LVEC_SIZE);
  for (int16_t i = first; i < last; ++i) {
    const uint16_t o = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    // The player's plane is never hit by its own side.
    if (o == player && ds_rd8(at(owner, OBJ_SIDE)) == ds_rd8(at(player, OBJ_SIDE))) continue;
    // Ships are tested without the bullets' enlargement.
    if (i == planes) hitbox_set_enlarge(0);
    // This skip must stay below the enlargement reset: otherwise a dead first ship would leave the
    // bullets' level set for the ships after it.
    if (o == owner || obj_alive(o) == 0) continue;
    hit_aircraft_flag = i < planes ? 1 : 0;
    const uint16_t boxes = ds_rd16(at(o, OBJ_HITBOX));
    // Read again for each object, so that no test depends on what an earlier one left in end.
    copy_lvec_from_far(end, item_pos);
    // An object without boxes counts as hit where the item now is.
    const uint16_t hit = boxes != 0 ? segment_hits_boxes(prev, end, ds_rd16(at(o, OBJ_ORIENT)), at(o, OBJ_POS), boxes)
                                    : end;
    // Cleared at once, since ship_test calls the same box test without setting the flag and would
    // otherwise have its boxes scaled as a plane's.
    hit_aircraft_flag = 0;
    if (hit == 0) continue;
    if (obj_alive(o) != 0) {
      for (uint16_t k = 0; k < LVEC_SIZE; k += 4) {
        far_wr32(far_at(item, ORD_POS + k), ds_rd32(at(hit, k)));
        ds_wr32(at(out, k), ds_rd32(at(hit, k)));
      }
      if (damage != 0) {
        const uint16_t ev = dmg_event_alloc();
        // With no event to be had the damage is dropped, but the item has been moved and the hit
        // is still returned.
        if (ev != 0) {
          ds_wr32(at(ev, DMG_ITEM), item);
          ds_wr16(at(ev, DMG_OBJECT), o);
          ds_wr16(at(ev, DMG_AMOUNT), static_cast<uint16_t>(damage));
        }
      }
      return o;
    }
    // It died earlier in this step: the item goes with the step's removals.
    ordnance_retire(item);
    far_wr16(item, static_cast<uint16_t>(far_rd16(item) | ORD_FLAG_PLAIN));
    return 0;
  }
  return 0;
}

far_ptr ground_object_test(far_ptr new_pos, far_ptr old_pos) {
  const uint16_t s = stk_alloc(LVEC_SIZE), e = stk_alloc(LVEC_SIZE);
  copy_lvec_from_far(s, new_pos);
  copy_lvec_from_far(e, old_pos);
  if (static_cast<int32_t>(far_rd32(far_at(new_pos, LVEC_Z_OFF))) >= GROUND_OBJECT_TOP) return 0;
  // The segment's length becomes the search reach around the new position: with a length of 600,
  // an object whose own position is 700 away in x is not tried.
  const auto len = static_cast<int32_t>(ldist3(s, e));
  const uint16_t found = stk_alloc(4u * GROUND_OBJECT_MAX);
  const int16_t n = collect_objects_near(near_list(), s16(ds_rd16(KV_NEAR_COUNT)), make_far(cur_dgroup, s), found,
                                         GROUND_OBJECT_MAX, len);
  const uint16_t lo = stk_alloc(SVEC_SIZE), hi = stk_alloc(SVEC_SIZE);
  for (int16_t j = static_cast<int16_t>(n - 1); j >= 0; --j) {
    const far_ptr g = ds_rd32(at(found, 4u * static_cast<uint16_t>(j)));
    const auto shape = static_cast<int16_t>(far_rd16(far_at(g, OBJ_SHAPE)) & GID_ID_MASK);
    kv_shape_box(shape, lo, hi);
    const uint8_t shift = shape_shift_cached(static_cast<uint16_t>(shape));
    lvsar(s, shift);
    lsub_far(s, far_at(g, OBJ_POS));
    lrot_z2(s, far_rd16(far_at(g, OBJ_HEADING)));
    const uint16_t c1 = outcode(s, lo, hi);
    if (c1 == 0) return g;
    // The old end is taken to the object's place but not turned with it.
    copy_lvec_from_far(e, old_pos);
    lvsar(e, shift);
    lsub_far(e, far_at(g, OBJ_POS));
    const uint16_t c2 = outcode(e, lo, hi);
    // A miss needs both codes to name a common side. Codes 2 and 10 share bit 2, so that is a
    // miss; codes 2 and 4 share none and count as a hit without any clipping.
    if (c2 == 0 || (c1 & c2) == 0) return g;
    // The shift, subtraction and turn changed s in place, so the next object needs the world
    // position afresh.
    copy_lvec_from_far(s, new_pos);
  }
  return 0;
}

uint16_t ship_test(uint16_t point, uint16_t out) {
  const uint16_t c = stk_alloc(LVEC_SIZE), f = stk_alloc(LVEC_SIZE);
  hd_copy_lvec(c, point);
  const int16_t ships = s16(ds_rd16(KV_SHIP_COUNT));
  if (hd_alt_of(c) > SHIP_DECK_TOP || ships <= 0) return 0;
  const uint16_t list = ds_rd16(layout_var(G_ship_list));
  for (int16_t i = 0; i < ships; ++i) {
    const uint16_t ship = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (ship_is_real(ship) == 0) continue;
    if (!hd_within(static_cast<int32_t>(ds_rd32(at(c, 0))), static_cast<int32_t>(ds_rd32(at(c, 4))),
                static_cast<int32_t>(ds_rd32(at(ship, OBJ_X))), static_cast<int32_t>(ds_rd32(at(ship, OBJ_Y))),
                SHIP_NEAR))
      continue;
    // As higher points were turned away above, the start is now exactly 1800: a point at 300 gets
    // a segment from 1800 straight down to 0, so a deck above the point is found too.
    if (hd_alt_of(c) < SHIP_DECK_TOP) ds_wr32(at(c, LVEC_Z_OFF), static_cast<uint32_t>(SHIP_DECK_TOP));
    hd_copy_lvec(f, c);
    ds_wr32(at(f, LVEC_Z_OFF), 0);
    const uint16_t hit =
        segment_hits_boxes(c, f, ds_rd16(at(ship, OBJ_ORIENT)), at(ship, OBJ_POS), ds_rd16(at(ship, OBJ_HITBOX)));
    if (hit != 0) {
      hd_copy_lvec(out, hit);
      return ship;
    }
  }
  return 0;
}

}  // namespace

uint16_t segment_hits_object(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage,
                             uint16_t out) {
  const uint16_t sp = dg_sp;
  const uint16_t r = object_test(prev, item_pos, mode, item, damage, out);
  dg_sp = sp;
  return r;
}

uint16_t outcode(uint16_t point, uint16_t min, uint16_t max) {
  uint16_t c = 0;
  for (uint16_t a = 0; a < 3; ++a) {
    const auto v = static_cast<int32_t>(ds_rd32(at(point, 4u * a)));
    // Each axis owns two bits, shifted by twice its number. With bounds of -10 and 10, the point
    // (15, -12, 0) gives 2 for x and 4 for y, so 6. A point on a face counts as inside.
    if (v < s16(ds_rd16(at(min, 2u * a)))) c = u16(c | (1u << (2 * a)));
    if (v > s16(ds_rd16(at(max, 2u * a)))) c = u16(c | (2u << (2 * a)));
  }
  return c;
}

int16_t kv_shape_box(int16_t shape, uint16_t min, uint16_t max) {
  if ((shape_flags(shape) & SHAPE_CUBE_BOX) == 0) {
    shape_box(shape, min, max);
    return 0;
  }
  // 148/256 is near 1/sqrt(3), so the cube's corners lie about on the sphere of that radius: 100
  // gives 14800 >> 8 = 57 and bounds of -57 and 57 on each axis.
  const int16_t r = s16(static_cast<uint32_t>(sar32(int32_t{shape_radius(shape)} * CUBE_MUL, CUBE_SHIFT)));
  for (uint16_t k = 0; k < SVEC_SIZE; k += 2) {
    if (min != 0) ds_wr16(at(min, k), static_cast<uint16_t>(neg16(r)));
    if (max != 0) ds_wr16(at(max, k), static_cast<uint16_t>(r));
  }
  return r;
}

far_ptr segment_hits_ground_object(far_ptr new_pos, far_ptr old_pos) {
  const uint16_t sp = dg_sp;
  const far_ptr r = ground_object_test(new_pos, old_pos);
  dg_sp = sp;
  return r;
}

int16_t collect_objects_near(far_ptr list, int16_t n, far_ptr point, uint16_t out, int16_t max, int32_t range) {
  const auto x = static_cast<int32_t>(far_rd32(point)), y = static_cast<int32_t>(far_rd32(far_at(point, 4)));
  int16_t count = 0;
  // Takes matches in list order until out is full, so later objects are dropped even if nearer.
  // With n at 0 or less the result is 0.
  for (int16_t i = 0; i < n && count < max; ++i) {
    const far_ptr g = far_rd32(far_at(list, 4u * static_cast<uint16_t>(i)));
    if (!hd_within(static_cast<int32_t>(far_rd32(far_at(g, OBJ_X))), static_cast<int32_t>(far_rd32(far_at(g, OBJ_Y))), x,
                y, range))
      continue;
    ds_wr32(at(out, 4u * static_cast<uint16_t>(count)), g);
    ++count;
  }
  return count;
}

int16_t collect_planes_near(uint16_t list, int16_t n, uint16_t point, uint16_t out, int16_t max, int32_t range) {
  const auto x = static_cast<int32_t>(ds_rd32(point)), y = static_cast<int32_t>(ds_rd32(at(point, 4)));
  int16_t count = 0;
  for (int16_t i = 0; i < n && count < max; ++i) {
    const uint16_t o = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (!hd_within(static_cast<int32_t>(ds_rd32(at(o, OBJ_X))), static_cast<int32_t>(ds_rd32(at(o, OBJ_Y))), x, y, range))
      continue;
    ds_wr16(at(out, 2u * static_cast<uint16_t>(count)), o);
    ++count;
  }
  return count;
}

uint16_t ship_under(uint16_t point, uint16_t out) {
  const uint16_t sp = dg_sp;
  const uint16_t r = ship_test(point, out);
  dg_sp = sp;
  return r;
}

uint8_t ground_under(far_ptr point) {
  const uint16_t sp = dg_sp;
  const uint16_t result = stk_alloc(GQ_SIZE);
  const far_ptr objects = ds_rd32(KV_OBJ_LIST);
  const int16_t first = s16(ds_rd16(KV_FIRST_CLASS1));
  // The two indexes bound a run of the object list: values of 12 and 40 would give 28 entries
  // starting at index 12.
  const int16_t n = sub16(s16(ds_rd16(KV_FIRST_LAYER0)), first);
  const int16_t r = ground_query(result, point, far_at(objects, 4u * static_cast<uint16_t>(first)), n);
  dg_sp = sp;
  return u8(static_cast<uint16_t>(r));
}

uint8_t ground_height_at(uint16_t out, far_ptr point) {
  // Above the limit nothing is written to out, so the caller must look at the result before
  // reading the record. An altitude of exactly 55040 is still queried.
  if (static_cast<int32_t>(far_rd32(far_at(point, LVEC_Z_OFF))) > GROUND_HEIGHT_TOP) return 0;
  return u8(static_cast<uint16_t>(ground_query(out, point, near_list(), s16(ds_rd16(KV_NEAR_PLAIN)))));
}
