// The bullet class: flight, hit tests and the tracer.
#include "sim/bullet_fly.h"

#include "core/codeptr.h"
#include "enhanced/enh_tracer.h"
#include "sim/ai_was_hit.h"
#include "sim/bullets.h"
#include "sim/fields.h"
#include "sim/hit_boxes.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/plane_fly.h"
#include "world/draw_object_test.h"
#include "world/flight_services.h"
#include "world/ground.h"
#include "world/r3d_camera.h"
#include "world/render_scene.h"
#include "world/scene_effects.h"
#include "world/shape_table.h"

using namespace fields;

namespace {
// A bullet moves one step per update, and the segment from its old to its new position is tested
// against ground objects, then planes and ships, then water and ground. The first hit ends the
// tests. The update leaves the step's reverse in the item as a tail, from which the draw routine
// places the tracer. Scratch blocks come from the near stack, so each path that allocates must
// restore the saved stack pointer before it returns.
constexpr BulletCalls BULLET_CALLS_DEFAULT = {
    ordnance_retire,            segment_hits_ground_object, segment_hits_object, hitbox_set_enlarge, ground_height_at, hit_spark,
    splash_point,               splash_or_dust,      ground_object_damage, ai_was_hit};
}  // namespace

BulletCalls bullet_calls = BULLET_CALLS_DEFAULT;
void bullet_calls_reset() { bullet_calls = BULLET_CALLS_DEFAULT; }

namespace {


uint16_t bf_item_type(far_ptr item) {
  return static_cast<uint16_t>((far_rd16(item + ORD_CLASS) & ORD_CLASS_TYPE_MASK) >> ORD_CLASS_TYPE_SHIFT);
}
uint16_t bullet_row(uint16_t type) { return at(ds_rd16(KV_BULLET_TABLE), uint32_t{type} * BULLET_REC_SIZE); }
int16_t shape_base() { return static_cast<int16_t>(ds_rd16(FXS_EFFECT_BASE)); }

// The item's life to 0.
void life_out(far_ptr item) { far_wr16(item + BUL_LIFE, 0); }

}  // namespace

void bullet_update(far_ptr item) {
  // A life of 0 only marks the bullet as spent; the item is retired by the next update. A bullet
  // whose life runs out in the decrement below still flies and tests its last step.
  if (static_cast<int16_t>(far_rd16(item + BUL_LIFE)) <= 0) {
    bullet_calls.retire(item);
    return;
  }
  timer16_dec_far(item + BUL_LIFE);

  const uint16_t saved = dg_sp;
  const uint16_t old = stk_alloc(12);
  const uint16_t hit = stk_alloc(12);
  const uint16_t ref = stk_alloc(4);
  const uint16_t ground = stk_alloc(GQ_SIZE);
  const far_ptr pos = item + ORD_POS;
  const far_ptr old_far = make_far(cur_dgroup, old);
  const uint16_t type = bf_item_type(item);
  const uint16_t row = bullet_row(type);

  const int16_t speed = dt_scale(static_cast<int16_t>(ds_rd16(at(row, BULLET_SPEED))));
  for (uint16_t i = 0; i < 12; i += 4) {
    const int32_t now = static_cast<int32_t>(far_rd32(pos + i));
    ds_wr32(at(old, i), static_cast<uint32_t>(now));
    // Position components are 4 bytes apart and direction components 2, so offsets 0, 4 and 8 read
    // direction offsets 0, 2 and 4.
    const int32_t dir = static_cast<int16_t>(far_rd16(item + BUL_DIR + i / 2));
    // A direction of 16384 is 1.0, hence the shift by 14: direction 8192 at a scaled speed of 600
    // gives 4915200 >> 14 = 300.
    const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(dir) * static_cast<uint32_t>(int32_t{speed})) >> 14;
    far_wr32(pos + i, static_cast<uint32_t>(now) + static_cast<uint32_t>(step));
  }
  auto done = [&] { dg_sp = saved; };
  auto altitude = [&] { return static_cast<int32_t>(far_rd32(item + ORD_ALT)); };

  const uint16_t owner = far_rd16(item + ORD_OWNER);
  // Bullets without an owner skip the ground object test.
  if (owner != 0) {
    const far_ptr object = bullet_calls.hits_ground_object(pos, old_far);
    if (object != 0) {
      if (altitude() < 0) bullet_calls.splash_point(old, pos);
      life_out(item);
      ds_wr32(ref, object);
      bullet_calls.ground_object_damage(ref, static_cast<int16_t>(ds_rd16(at(row, BULLET_DAMAGE))),
                                        static_cast<int16_t>(type), item);
      done();
      return;
    }
  }
  // Only the low 16 bits are kept, so a step must fit a signed word on each axis. Old 1000 and new
  // 1300 store -300. A bullet that hit a ground object returned above and keeps its earlier tail.
  for (uint16_t i = 0; i < 3; ++i)
    far_wr16(item + BUL_TAIL + 2 * i, static_cast<uint16_t>(ds_rd32(at(old, 4u * i)) - far_rd32(pos + 4u * i)));

  const bool player = owner == ds_rd16(KV_PLAYER_PLANE);
  // Set again for each bullet before the object test, since the bullet updated before it may have
  // had another owner. With a realism byte of 1 the player's level is 1.
  bullet_calls.set_enlarge(player ? static_cast<int16_t>(BUL_ENLARGE_PLAYER - static_cast<int8_t>(ds_rd8(KV_REALISM_AI)))
                                  : BUL_ENLARGE);
  if (far_rd16(item + BUL_TEST) != 0) {
    const auto damage = static_cast<int16_t>(ds_rd16(at(row, BULLET_DAMAGE)) * far_rd16(item + BUL_DAMAGE_MUL));
    const uint16_t object = bullet_calls.hits_object(old, pos, HIT_ALL, item, damage, hit);
    if (object != 0) {
      bullet_calls.hit_spark(object, hit, static_cast<int16_t>(shape_base() + BUL_SPARK));
      bullet_calls.ai_was_hit(object);
      done();
      return;
    }
  }
  if (altitude() < 0) {
    bullet_calls.splash_point(old, pos);
    life_out(item);
    bullet_calls.splash_or_dust(pos, static_cast<int16_t>(shape_base() + BUL_DUST),
                                static_cast<int16_t>(shape_base() + BUL_SPLASH));
  } else if (bullet_calls.ground_height_at(ground, pos) != 0 &&
             static_cast<int32_t>(ds_rd32(at(ground, GQ_HEIGHT))) < altitude()) {
    life_out(item);
  }
  done();
}

int16_t bullet_draw(far_ptr item) {
  if (far_rd16(item + ORD_FLAGS) & ORD_FLAG_PLAIN) return 0;
  const uint16_t saved = dg_sp;
  const uint16_t inst = stk_alloc(SINST_SIZE);
  int16_t tail[3];
  for (uint16_t i = 0; i < 3; ++i) {
    tail[i] = static_cast<int16_t>(far_rd16(item + BUL_TAIL + 2 * i));
    // Position plus tail is where the last step began. The tail is sign-extended first; as an
    // unsigned word, -300 would add 65236.
    ds_wr32(at(inst, SINST_POS + 4u * i), far_rd32(item + ORD_POS + 4u * i) + static_cast<uint32_t>(int32_t{tail[i]}));
  }
  ds_wr16(at(inst, SINST_SHAPE), static_cast<uint16_t>(shape_base() + BUL_SHAPE));
  for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(inst, SINST_ANGLES + i), far_rd16(item + ORD_ANGLES + i));
  ds_wr16(at(inst, SINST_STATE), 0);
  set_near(static_cast<int16_t>(get_near_n() - BUL_NEAR_CLOSER));
  // The byte is raised and lowered by one rather than set and cleared, so a raise made by a caller
  // survives this draw.
  lin_wr8(RS_LIN_FORCE_CLIP, static_cast<uint8_t>(lin_rd8(RS_LIN_FORCE_CLIP) + 1));
  // The tail is handed over just before the shape is drawn and withdrawn right after, so the
  // setting covers this one draw.
  enh_tracer(1, tail[0], tail[1], tail[2]);
  scene_draw_fn.ts_draw(inst);
  enh_tracer(0, 0, 0, 0);
  lin_wr8(RS_LIN_FORCE_CLIP, static_cast<uint8_t>(lin_rd8(RS_LIN_FORCE_CLIP) - 1));
  reset_near();
  dg_sp = saved;
  return 0;
}
