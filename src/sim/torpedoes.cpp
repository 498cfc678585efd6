// Torpedoes: the table, the drop and its check, the fall, the run in the
// water, hits and the wake.
#include "sim/torpedoes.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/shape_table.h"

using namespace fields;

namespace {
// Carries a torpedo from release to its end. torp_drop fills a pool item and judges the release,
// torp_update then moves it once per call, through fall while it is above the water and through
// torp_run afterwards, and torp_draw shows it. The item's class word holds its type, a skip bit
// for the first update and TRP_CLASS_BAD, whose meaning changes between air and water. Effects and
// collision tests go through torp_calls, a replaceable table that torp_calls_reset restores.
constexpr TorpCalls TORP_CALLS_DEFAULT = {ordnance_retire, segment_hits_object, ship_under,
                                          ground_under,    splash_or_dust,      explosion_spawn};
}  // namespace

TorpCalls torp_calls = TORP_CALLS_DEFAULT;
void torp_calls_reset() { torp_calls = TORP_CALLS_DEFAULT; }

namespace {

int16_t torp_shape_base() { return s16(ds_rd16(KV_FX_SHAPE_BASE)); }
uint16_t torp_row(uint16_t type) { return at(ds_rd16(KV_TORP_TABLE), uint32_t{type} * TORP_REC_SIZE); }
uint16_t torp_item_type(far_ptr item) {
  return static_cast<uint16_t>((far_rd16(item + ORD_CLASS) & ORD_CLASS_TYPE_MASK) >> ORD_CLASS_TYPE_SHIFT);
}
int16_t torp_abs16(int16_t v) { return static_cast<int16_t>(v < 0 ? -v : v); }

void torp_raise_view_change(uint32_t bits) {
  ds_wr32(KV_VIEW_CHANGE, ds_rd32(KV_VIEW_CHANGE) | bits);
  ds_wr32(KV_VIEW_CHANGE_NEXT, ds_rd32(KV_VIEW_CHANGE_NEXT) | bits);
}

void set_class_bits(far_ptr item, uint16_t bits) {
  far_wr16(item + ORD_CLASS, static_cast<uint16_t>(far_rd16(item + ORD_CLASS) | bits));
}

// The item's position copied to the near lvec out.
void copy_pos(far_ptr item, uint16_t out) {
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(at(out, i), far_rd32(item + ORD_POS + i));
}

// One step of the fall, ending in the water, on a hull or on land.
void fall(far_ptr item) {
  const int16_t g = s16(far_rd16(item + TRP_GRAVITY));
  // The nose drops as the gravity term grows: half of TRP_GRAVITY_MAX gives a pitch of -4096, the
  // full value -8192. The product needs 32 bits.
  far_wr16(item + ORD_PITCH, static_cast<uint16_t>(ldiv_sat(-int32_t{g} * 8192, TRP_GRAVITY_MAX)));
  for (uint16_t i = 0; i < 4; i += 2) {
    const int16_t v = s16(far_rd16(item + TRP_VEL + i));
    // Horizontal speed loses a sixteenth per step, so 160 becomes 150. The shift rounds down, so
    // 15 stays 15 while -15 becomes -14 and creeps on to -2, where the test stops it.
    if (torp_abs16(v) > 2) far_wr16(item + TRP_VEL + i, static_cast<uint16_t>(v - (v >> 4)));
  }
  far_wr16(item + TRP_VEL + 4, static_cast<uint16_t>(s16(far_rd16(item + TRP_VEL + 4)) - g));
  // The term is tested before it grows, so it can end up to one step above the maximum.
  if (g <= TRP_GRAVITY_MAX) far_wr16(item + TRP_GRAVITY, static_cast<uint16_t>(g + TRP_GRAVITY_STEP));
  for (uint16_t i = 0; i < 3; ++i) {
    const int16_t d = dt_scale(s16(far_rd16(item + TRP_VEL + 2u * i)));
    far_wr32(item + ORD_POS + 4u * i, far_rd32(item + ORD_POS + 4u * i) + static_cast<uint32_t>(int32_t{d}));
  }

  StackMark mark;
  const uint16_t point = stk_alloc(12), deck = stk_alloc(12);
  copy_pos(item, point);
  const auto altitude = static_cast<int32_t>(far_rd32(item + ORD_ALT));
  // A ship's hull above the torpedo stops it harmlessly.
  if (torp_calls.ship_under(point, deck) != 0 && static_cast<int32_t>(ds_rd32(at(deck, 8))) > altitude) {
    torp_calls.retire(item);
    return;
  }
  if (altitude > TRP_WATER_ALT) return;
  // Pinning the altitude to the water level is what makes torp_update call torp_run from the next
  // step on.
  far_wr32(item + ORD_ALT, static_cast<uint32_t>(TRP_WATER_ALT));
  if (far_rd8(item + TRP_PLAIN) != 0)
    far_wr16(item + ORD_FLAGS, static_cast<uint16_t>(far_rd16(item + ORD_FLAGS) | ORD_FLAG_PLAIN));
  else
    far_wr8(item + TRP_WAKE, 1);
  const uint8_t land = torp_calls.splash_or_dust(item + ORD_POS, 0, static_cast<int16_t>(torp_shape_base() + TRP_SPLASH));
  // In the air the bit marks a bad release, which takes effect only here, on reaching the surface.
  // Landing on ground ends even a good drop the same way.
  if (land != 0 || (far_rd16(item + ORD_CLASS) & TRP_CLASS_BAD) != 0) {
    torp_calls.retire(item);
    ds_wr8(KV_TORP_BAD_DROP, 1);
    return;
  }
  far_wr16(item + ORD_ROLL, 0);
  far_wr16(item + ORD_PITCH, 0);
}

void torp_run(far_ptr item) {
  // The budget is an unsigned count that stops at 0: running times of 128
  // and more give budgets of 8000h and more, and a frame step that does
  // not divide the budget would otherwise pass 0 and wrap around.
  const uint16_t budget = far_rd16(item + TRP_BUDGET);
  if (budget == 0) {
    torp_raise_view_change(VIEW_CHANGE_LEAVE_WEAPON);
    torp_calls.retire(item);
    return;
  }
  const uint16_t row = torp_row(torp_item_type(item));
  StackMark mark;
  const uint16_t old = stk_alloc(12), now = stk_alloc(12), hit = stk_alloc(12);
  copy_pos(item, old);
  const int32_t s = dt_scale(s16(ds_rd16(at(row, TORP_RUN_SPEED))));
  const int16_t used = dt_scale(TRP_BUDGET_STEP);
  const uint16_t step = used > 0 ? static_cast<uint16_t>(used) : uint16_t{0};
  // The step that uses up the budget still moves the torpedo and tests for hits; the next one
  // retires it.
  far_wr16(item + TRP_BUDGET, budget > step ? static_cast<uint16_t>(budget - step) : uint16_t{0});
  for (uint16_t i = 0; i < 2; ++i) {
    const int32_t dir = s16(far_rd16(item + TRP_DIR_X + 2u * i));
    // Directions are scaled so that 256 is 1. A distance of 40 with a component of 181 gives 7240
    // >> 8 = 28; with -181 it gives -29, as the shift rounds down.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(s) * static_cast<uint32_t>(dir)) >> 8;
    far_wr32(item + ORD_POS + 4u * i, far_rd32(item + ORD_POS + 4u * i) + static_cast<uint32_t>(d));
  }
  copy_pos(item, now);
  const uint32_t ran = far_rd32(item + TRP_RUN) + ldist3(old, now);
  far_wr32(item + TRP_RUN, ran);
  // From here on the bit means armed. fall retires torpedoes that still carry it, so one that came
  // through the air starts its run with it clear. With an arming distance of 500, a run of exactly
  // 500 is still unarmed and 501 is armed.
  if (static_cast<int32_t>(ran) > s16(ds_rd16(at(row, TORP_ARM_DIST)))) set_class_bits(item, TRP_CLASS_BAD);
  if (torp_calls.ground_under(item + ORD_POS) != 0) {
    torp_calls.retire(item);
    return;
  }
  const bool armed = (far_rd16(item + ORD_CLASS) & TRP_CLASS_BAD) != 0;
  const int16_t damage = armed ? s16(ds_rd16(at(row, TORP_DAMAGE))) : int16_t{0};
  // The whole path of this step is tested, not just its end, so a fast torpedo cannot jump over a
  // hull. An unarmed one is tested too, with damage 0, and ends as a dud.
  if (torp_calls.hits_object(old, item + ORD_POS, HIT_SHIPS, item, damage, hit) == 0) return;
  if (damage != 0) {
    // The damage event frees the torpedo at the next step.
    torp_calls.explosion_spawn(hit, TRP_EXPLOSION_SIZE, static_cast<int16_t>(torp_shape_base() + TRP_EXPLOSION));
    return;
  }
  if (far_rd16(item + ORD_OWNER) == ds_rd16(KV_PLAYER_PLANE)) ds_wr8(KV_TORP_DUD, 1);
  torp_calls.retire(item);
}

}  // namespace

// Expects side 0 or 1; any other value selects a row outside these two. The result is the row's
// TORP_WEIGHT word.
int16_t torp_speed_limit(int16_t side) {
  // Side 0 carries row 1, side 1 row 0.
  const uint16_t row = u16(ds_rd16(KV_TORP_TABLE) + static_cast<uint32_t>(1 - side) * TORP_REC_SIZE);
  return static_cast<int16_t>(ds_rd16(u16(row + TORP_WEIGHT)));
}

int16_t torp_drop(uint16_t position, int16_t altitude_offset, uint16_t angles, uint16_t descriptor) {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  if (pool_field0(pool) == 0) ordnance_make_room(1);
  const far_ptr item = pool_alloc_zero(pool);
  // Allocation can still fail after room was made; 0 then tells the caller that nothing was
  // dropped. A badly released torpedo still returns 1.
  if (item == 0) return 0;

  const uint16_t plane = ds_rd16(at(descriptor, TDESC_PLANE));
  const uint16_t type = ds_rd16(at(descriptor, TDESC_TYPE));
  const uint16_t row = torp_row(type);
  const uint16_t shape_word = ds_rd16(at(row, TORP_SHAPE));
  far_wr16(item + ORD_FLAGS, TRP_ITEM_FLAGS);
  far_wr16(item + ORD_SHAPE, static_cast<uint16_t>(torp_shape_base() + s16(shape_word) + TORP_SHAPE_OFFSET));
  // The low byte of the shape word doubles as a flag: nonzero means no wake once the torpedo is in
  // the water.
  far_wr8(item + TRP_PLAIN, static_cast<uint8_t>(shape_word));
  far_wr8(item + TRP_WAKE, 0);
  for (uint16_t i = 0; i < 6; i += 2) far_wr16(item + ORD_ANGLES + i, ds_rd16(at(angles, i)));
  far_wr32(item + ORD_X, ds_rd32(at(position, 0)));
  far_wr32(item + ORD_Y, ds_rd32(at(position, 4)));
  int32_t altitude = static_cast<int32_t>(ds_rd32(at(position, 8)) + static_cast<uint32_t>(int32_t{altitude_offset}));
  if (altitude < TRP_ALT_MIN) altitude = TRP_ALT_MIN;
  far_wr32(item + ORD_ALT, static_cast<uint32_t>(altitude));
  const uint16_t vel = at(plane, PLANE_FM + FM_WORLD_DISP);
  far_wr16(item + TRP_VEL, ds_rd16(vel));
  far_wr16(item + TRP_VEL + 2, ds_rd16(at(vel, 2)));
  // The vertical speed is forced downward: a plane climbing at 30 releases at -30, and the climb
  // counts against the limit below just like a dive.
  const auto vz = static_cast<int16_t>(-torp_abs16(s16(ds_rd16(at(vel, 4)))));
  far_wr16(item + TRP_VEL + 4, static_cast<uint16_t>(vz));
  {
    StackMark mark;
    const uint16_t dir = stk_alloc(6);
    ds_wr16(dir, 0);
    // A vector of length 256 turned by the release heading. It fixes the course in the water,
    // whatever drift the fall adds.
    ds_wr16(at(dir, 2), 256);
    ds_wr16(at(dir, 4), 0);
    vrot_z(dir, ds_rd16(at(angles, 4)));
    far_wr16(item + TRP_DIR_X, ds_rd16(dir));
    far_wr16(item + TRP_DIR_Y, ds_rd16(at(dir, 2)));
  }
  far_wr16(item + TRP_GRAVITY, TRP_GRAVITY_START);
  far_wr16(item + TRP_SPEED, ds_rd16(at(descriptor, TDESC_SPEED)));
  far_wr16(item + ORD_OWNER, plane);
  if (plane == ds_rd16(KV_PLAYER_PLANE)) shell_calls().wcam_note_weapon(item);
  far_wr16(item + ORD_CLASS, static_cast<uint16_t>((type << ORD_CLASS_TYPE_SHIFT) | ds_rd16(KV_TORP_CLASS) |
                                                   ORD_CLASS_SKIP_FIRST));
  far_wr16(item + ORD_EVICT, static_cast<uint16_t>(ds_rd16(at(row, TORP_EVICT)) | 15));
  // Running time in 256ths: 40 gives 10240. Times must stay at 255 or below, since 256 would wrap
  // to 0 and end the run at once.
  far_wr16(item + TRP_BUDGET, static_cast<uint16_t>(ds_rd16(at(row, TORP_RUN_TIME)) * 256u));

  const int16_t forward = s16(ds_rd16(at(plane, PLANE_FM + FM_BODY_VEL + 2)));
  const bool good = altitude <= s16(ds_rd16(at(row, TORP_DROP_ALT))) &&
                    s16(ds_rd16(at(row, TORP_DROP_SPEED))) >= forward / TRP_DROP_SPEED_DIV &&
                    torp_abs16(vz) <= TRP_DROP_VZ_MAX;
  // Must follow the write of the class word above, which would otherwise erase the mark.
  if (!good) set_class_bits(item, TRP_CLASS_BAD);
  return 1;
}

void torp_update(far_ptr item) {
  const uint16_t cls = far_rd16(item + ORD_CLASS);
  if (cls & ORD_CLASS_SKIP_FIRST) {
    far_wr16(item + ORD_CLASS, static_cast<uint16_t>(cls & ~ORD_CLASS_SKIP_FIRST));
    return;
  }
  if (static_cast<int32_t>(far_rd32(item + ORD_ALT)) > TRP_WATER_ALT)
    fall(item);
  else
    torp_run(item);
}

int16_t torp_draw(far_ptr item) {
  StackMark mark;
  const uint16_t rec = stk_alloc(TRP_DRAW_REC_SIZE);
  ds_wr16(at(rec, SINST_SHAPE), far_rd16(item + ORD_SHAPE));
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(at(rec, SINST_POS + i), far_rd32(item + ORD_POS + i));
  for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(rec, SINST_ANGLES + i), far_rd16(item + ORD_ANGLES + i));
  // The state field points at a byte inside this same scratch record, so the record must stay
  // allocated until the draw call returns.
  ds_wr16(at(rec, SINST_STATE), at(rec, TRP_DRAW_STATE));
  const uint8_t wake = far_rd8(item + TRP_WAKE);
  ds_wr8(at(rec, TRP_DRAW_STATE), wake);
  // The exclusive or with 3 swaps 1 and 2, so the wake alternates between two pictures with each
  // draw; 0 means no wake and stays 0.
  if (wake != 0) far_wr8(item + TRP_WAKE, static_cast<uint8_t>(wake ^ 3));
  scene_draw_fn.ts_draw(rec);
  return 0;
}
