// Rockets: the table, firing from the stations, flight, hits and the flame.
#include "sim/rockets.h"

#include "core/host/host.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/ground.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/shape_table.h"

using namespace fields;

namespace {
// Carries a rocket from launch to its end. rocket_fire takes one from a loaded station and fills a
// zeroed item of the ordnance pool; rocket_update then moves that item and tests the step it made;
// rocket_draw shows it. The item's motor time doubles as its end mark: a ground-object hit or a
// fall below altitude 0 writes 0 there, and the next rocket_update retires the item. Hit tests,
// effects and retiring go through the rocket_calls table.
constexpr RocketCalls ROCKET_CALLS_DEFAULT = {ordnance_retire,  segment_hits_ground_object, segment_hits_object,
                                              ground_height_at, hit_spark,                  splash_point,
                                              splash_or_dust,   ground_object_damage};
}  // namespace

// A writable copy of the defaults, so entries can be swapped one by one; rocket_calls_reset puts
// the whole set back.
RocketCalls rocket_calls = ROCKET_CALLS_DEFAULT;
void rocket_calls_reset() { rocket_calls = ROCKET_CALLS_DEFAULT; }

namespace {

int16_t rock_shape_base() { return s16(ds_rd16(KV_FX_SHAPE_BASE)); }
// Only the table's first record is used.
uint16_t rocket_row() { return ds_rd16(KV_ROCKET_TABLE); }

// The bits are ORed into both words, so requests already waiting there are kept.
void rock_raise_view_change(uint32_t bits) {
  ds_wr32(KV_VIEW_CHANGE, ds_rd32(KV_VIEW_CHANGE) | bits);
  ds_wr32(KV_VIEW_CHANGE_NEXT, ds_rd32(KV_VIEW_CHANGE_NEXT) | bits);
}

// Whether any station the draw can reach (0 .. n - 1, station 0 alone for
// n < 2) is loaded.
bool drawable_station_loaded(uint16_t mask, uint16_t n) {
  const uint16_t reach = n < 2 ? 1 : n;
  // Six stations give 3Fh, so a mask with only bit 6 or higher set counts as empty.
  const auto bits = static_cast<uint16_t>(reach >= 16 ? 0xFFFF : (1u << reach) - 1);
  return (mask & bits) != 0;
}

}  // namespace

// The four arguments are near addresses. The station block holds the rocket count in byte 0, the
// number of stations in byte 1 and the loaded mask in the word at +2.
int16_t rocket_fire(uint16_t stations, uint16_t position, uint16_t orient, uint16_t descriptor) {
  const uint8_t left = ds_rd8(stations);
  if (left == 0) return 0;
  const uint16_t n = ds_rd8(at(stations, 1));
  const uint16_t mask_at = at(stations, 2);
  const uint16_t mask = ds_rd16(mask_at);
  // The DOS loop drew until it met a loaded station: it never ended when
  // no station it could draw was loaded, and it read past the 16-bit mask
  // for more than 16 stations. Such a plane fires nothing.
  if (n > RKT_STATIONS_MAX || !drawable_station_loaded(mask, n)) {
#ifndef NDEBUG
    host_fatal("rocket_fire: %u rockets left on %u stations with mask %04X: no loaded station to draw", left, n, mask);
#endif
    return 0;
  }
  // Draws again until the mask bit is set. With four stations and mask 0005h, draws of 1 and 3 are
  // thrown away and 0 or 2 is taken. The test above makes sure that such a station exists.
  int16_t t = 0;
  do t = rng_mod(KV_RNG_SIM, static_cast<int16_t>(n));
  while ((mask & (1u << t)) == 0);

  const uint16_t owner = ds_rd16(at(descriptor, RDESC_PLANE));
  const bool player = owner == ds_rd16(KV_PLAYER_PLANE);
  // With ammunition realism at 0 the player's mask and count stay as they are, so the player's
  // rockets do not run out. Other planes use theirs up regardless of the setting.
  if (!player || ds_rd8(KV_REALISM_AMMO) != 0) {
    ds_wr16(mask_at, static_cast<uint16_t>(mask & ~(1u << t)));
    ds_wr8(stations, static_cast<uint8_t>(left - 1));
    if (player) ds_wr16(KV_ROCKET_COUNTER, static_cast<uint16_t>(left - 1));
  }

  const far_ptr item = pool_alloc_zero(ds_rd16(KV_ORD_POOL));
  if (item == 0) return 0;

  StackMark mark;
  const uint16_t v = stk_alloc(6), m = stk_alloc(6), mirror = stk_alloc(6);
  const uint16_t matrix = at(obj_matrix(orient), ORIENT_MAT);
  vec_rotate(at(descriptor, RDESC_MOUNT), matrix, v);
  // The same mount with x negated lies on the other side of the plane. After both are turned, v
  // and m are the two ends of the line along which the stations are spread.
  ds_wr16(mirror, static_cast<uint16_t>(-s16(ds_rd16(at(descriptor, RDESC_MOUNT)))));
  ds_wr16(at(mirror, 2), ds_rd16(at(descriptor, RDESC_MOUNT + 2)));
  ds_wr16(at(mirror, 4), ds_rd16(at(descriptor, RDESC_MOUNT + 4)));
  vec_rotate(mirror, matrix, m);
  const uint16_t row = rocket_row();
  for (uint16_t i = 0; i < 6; i += 2) {
    const int32_t vi = s16(ds_rd16(at(v, i)));
    const int32_t w = s16(ds_rd16(at(m, i))) - vi;
    int32_t off = vi;
    if (n > 1 && (n & 1) != 0) off += w / 2;
    // Station t lies t/n of the way from v towards m. With components 100 and -100 and four
    // stations, w is -200 and the offsets are 100, 50, 0 and -50.
    off += (int32_t{t} * w) / static_cast<int32_t>(n);
    // The offsets are 16-bit and the coordinates 32-bit, hence i for one and 2 * i for the other.
    const auto coord = static_cast<int32_t>(ds_rd32(at(position, 2u * i)));
    far_wr32(item + ORD_POS + 2u * i, static_cast<uint32_t>(coord + static_cast<int16_t>(off)));
  }
  far_wr16(item + ORD_FLAGS, RKT_ITEM_FLAGS);
  far_wr16(item + ORD_SHAPE, static_cast<uint16_t>(rock_shape_base() + ROCKET_SHAPE_OFFSET + s16(ds_rd16(at(row, ROCKET_SHAPE)))));
  far_wr8(item + RKT_FLAME, 0);
  const uint16_t angles = ds_rd16(at(orient, ORIENT_ANGLES));
  for (uint16_t i = 0; i < 6; i += 2) far_wr16(item + ORD_ANGLES + i, ds_rd16(at(angles, i)));
  // Reads the angles just copied into the item, so it must follow that loop. rocket_update does
  // not change the direction, so the rocket flies straight.
  dir_from_angles_far(item + RKT_DIR, item + ORD_ANGLES);
  far_wr16(item + ORD_OWNER, owner);
  if (player) shell_calls().wcam_note_weapon(item);
  far_wr16(item + ORD_EVICT, static_cast<uint16_t>(ds_rd16(at(row, ROCKET_EVICT)) | ds_rd16(at(descriptor, RDESC_EVICT))));
  far_wr16(item + ORD_CLASS, ds_rd16(KV_ROCKET_CLASS));
  far_wr16(item + RKT_SPEED, ds_rd16(at(descriptor, RDESC_SPEED)));
  far_wr16(item + RKT_MOTOR, ds_rd16(at(row, ROCKET_MOTOR)));
  return 1;
}

void rocket_update(far_ptr item) {
  const uint16_t row = rocket_row();
  // Tested before the timer is lowered, so the rocket still makes its move in the update that uses
  // up the motor time.
  if (far_rd16(item + RKT_MOTOR) == 0) {
    rock_raise_view_change(VIEW_CHANGE_LEAVE_WEAPON);
    rocket_calls.retire(item);
    return;
  }
  timer16_dec_far(item + RKT_MOTOR);
  const int16_t top = s16(ds_rd16(at(row, ROCKET_TOP_SPEED)));
  int16_t speed = s16(far_rd16(item + RKT_SPEED));
  // A rocket launched at or above the top speed keeps its speed. Below it the gain is capped: 950
  // plus 100 with a top of 1000 gives 1000. The sum is 32-bit, so it cannot wrap before the cap.
  if (speed < top) {
    const int32_t faster = int32_t{speed} + dt_scale(RKT_ACCEL);
    speed = static_cast<int16_t>(faster < top ? faster : top);
    far_wr16(item + RKT_SPEED, static_cast<uint16_t>(speed));
  }

  StackMark mark;
  const uint16_t old = stk_alloc(12), hit = stk_alloc(12), ref = stk_alloc(4), ground = stk_alloc(GQ_SIZE);
  const far_ptr pos = item + ORD_POS;
  const int16_t step = dt_scale(speed);
  for (uint16_t i = 0; i < 12; i += 4) {
    const uint32_t now = far_rd32(pos + i);
    // The old position is kept because the hit tests check the path between both points, not just
    // the new one.
    ds_wr32(at(old, i), now);
    const int32_t dir = s16(far_rd16(item + RKT_DIR + i / 2));
    // The direction is scaled by 16384, which the shift by 14 takes out: 8192 times a step of 200
    // gives 100.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(dir) * static_cast<uint32_t>(int32_t{step})) >> 14;
    far_wr32(pos + i, now + static_cast<uint32_t>(d));
  }
  auto altitude = [&] { return static_cast<int32_t>(far_rd32(item + ORD_ALT)); };
  auto motor_out = [&] { far_wr16(item + RKT_MOTOR, 0); };
  const int16_t damage = s16(ds_rd16(at(row, ROCKET_DAMAGE)));

  const far_ptr object = rocket_calls.hits_ground_object(pos, make_far(cur_dgroup, old));
  if (object != 0) {
    if (altitude() < 0) rocket_calls.splash_point(old, pos);
    motor_out();
    // The damage routine takes the near address of an object reference, so the far pointer is
    // first put on the near stack.
    ds_wr32(ref, object);
    rocket_calls.ground_object_damage(ref, damage, RKT_GROUND_POWER, item);
    return;
  }
  // The damage is handed to the hit test along with the item; this routine applies none itself on
  // this path.
  const uint16_t struck = rocket_calls.hits_object(old, pos, HIT_ALL, item, damage, hit);
  if (struck != 0) {
    if (ds_rd8(at(struck, OBJ_KIND)) == KIND_SHIP)
      rocket_calls.hit_spark(struck, hit, static_cast<int16_t>(rock_shape_base() + RKT_SPARK));
    return;
  }
  if (altitude() < 0) {
    rocket_calls.splash_point(old, pos);
    motor_out();
    rocket_calls.splash_or_dust(pos, static_cast<int16_t>(rock_shape_base() + RKT_DUST),
                                static_cast<int16_t>(rock_shape_base() + RKT_SPLASH));
  } else if (rocket_calls.ground_height_at(ground, pos) != 0 &&
             static_cast<int32_t>(ds_rd32(at(ground, GQ_HEIGHT))) < altitude()) {
    motor_out();
  }
}

int16_t rocket_draw(far_ptr item) {
  StackMark mark;
  const uint16_t rec = stk_alloc(RKT_DRAW_REC_SIZE);
  ds_wr16(at(rec, SINST_SHAPE), far_rd16(item + ORD_SHAPE));
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(at(rec, SINST_POS + i), far_rd32(item + ORD_POS + i));
  for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(rec, SINST_ANGLES + i), far_rd16(item + ORD_ANGLES + i));
  // The state pointer names a byte of this same stack record, so the record must stay in place
  // until ts_draw returns.
  ds_wr16(at(rec, SINST_STATE), at(rec, RKT_DRAW_STATE));
  const uint8_t flame = far_rd8(item + RKT_FLAME);
  ds_wr8(at(rec, RKT_DRAW_STATE), flame);
  // Flipped at each draw, so the flame variant runs 0, 1, 0, 1.
  far_wr8(item + RKT_FLAME, static_cast<uint8_t>(flame ^ 1));
  scene_draw_fn.ts_draw(rec);
  return 0;
}
