// Effects, damage and credit of impacts: every maker fills a 48-byte
// template on the data-segment stack and hands it to the effect pool.
#include "sim/impact_effects.h"

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/dos_path.h"
#include "dos/res_name.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/hit_detect.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "sim/target_name.h"
#include "sound/sx_manager.h"
#include "world/bmd_file.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/sprite_set.h"
#include "world/vec_math.h"

using namespace fields;

// Shows, sounds and books what an impact does. Effects start as templates from ie_new_template
// that go to fx_spawn; the step handlers stored with them then move them on until they return 0.
// Ground damage runs in one chain: ground_object_damage raises the object's state byte, may spawn
// an explosion, then calls ground_credit, which shows messages, plays the hit sound and reports
// the credit. Sounds take their positions from two small rings. damage_init sets the shape base
// that several makers add to their offsets, so it must run before them.
ImpactCalls impact_calls = {sx_play, ground_under};

void impact_calls_reset() { impact_calls = {sx_play, ground_under}; }

namespace {

constexpr uint16_t KIND_SPRITES = 0x05B4;   // the bitmap sets' kind text
constexpr uint16_t GBLOCK_KIND = 0;         // u16: the owning block's first word
constexpr uint16_t GBLOCK_KIND_MASK = 0x1F;
constexpr uint16_t GBLOCK_SIDE0 = 0x02;     // a ground object of side 0 ...
constexpr uint16_t GBLOCK_SIDE1 = 0x10;     // ... and of side 1
constexpr uint16_t GROUND_TYPE_MASK = 0x1FFF;
constexpr int16_t IE_MSG_GROUP = 2;
constexpr int16_t MSG_OWN_SIDE = 3;         // "own side" text, on line 3
constexpr int16_t MSG_OWN_SIDE_LINE = 3;
constexpr int16_t MSG_DESTROYED = 14;       // the destroyed text before the name, on line 1
constexpr int16_t MSG_DESTROYED_LINE = 1;
constexpr uint16_t PAIR_BLOCK = 0;          // the {block, index} pair handed to the credit
constexpr uint16_t PAIR_INDEX = 4;
constexpr uint16_t PAIR_SIZE = 6;
constexpr uint16_t BOMB_SIZE_BITS = 0x3C;   // (class word >> 4): a bomb type above the small ones
constexpr uint16_t TYPE_BITS = 0x3F;
constexpr int16_t BOMB_MEDIUM_MAX = 4;
constexpr uint16_t CRASH_K_SHIFT = 4;
constexpr uint16_t CRASH_K_MASK = 3;
constexpr int32_t EFFECT_ALT = 1;
constexpr unsigned FRACTION_BITS = 14;


far_ptr ie_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
int16_t ie_base() { return rd(KV_FX_SHAPE_BASE); }

void ie_copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_at(dst, k), far_rd8(far_at(src, k)));
}

// A cleared template of the class word, range 128 and the position.
uint16_t ie_new_template(uint16_t class_word, int16_t shape, far_ptr pos) {
  // The block comes from the data-segment stack, so each caller opens a StackMark first and spawns
  // within its scope. Zeroing matters because the makers fill in only the fields they need.
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  for (uint16_t k = 0; k < FX_REC_SIZE; ++k) ds_wr8(u16(t + k), 0);
  ds_wr16(u16(t + FX_CLASS), class_word);
  ds_wr16(u16(t + FX_SHAPE), u16(shape));
  ie_copy_far(ie_ds_far(u16(t + FX_POS)), pos, LVEC_SIZE);
  ds_wr16(u16(t + FX_RANGE), FXI_RANGE);
  return t;
}

// The ring's next slot (the index steps 0..5 then back to 0) holding a
// copy of the position.
uint16_t ring_slot(uint16_t index_var, uint16_t ring, far_ptr pos) {
  // A slot is fixed storage and keeps its position after the caller returns, until the sixth later
  // call on the same ring. An index of 5 steps to 6 and wraps to 0; a negative one also restarts
  // at 0.
  int16_t i = add16(rd(index_var), 1);
  if (i >= static_cast<int16_t>(SOUND_RING_SLOTS) || i < 0) i = 0;
  ds_wr16(index_var, u16(i));
  const auto slot = u16(ring + SOUND_RING_SLOT_BYTES * i);
  ie_copy_far(ie_ds_far(slot), pos, LVEC_SIZE);
  return slot;
}

int16_t animate(far_ptr e) {
  const auto frame = u8(far_rd8(far_at(e, FX_STATE)) + 1);
  far_wr8(far_at(e, FX_STATE), frame);
  // With 4 variants the result is 1 at frames 1 and 2 and 0 at frame 3, so reaching the last frame
  // ends the effect; a shape with one variant ends on its first step.
  return frame < shape_nvariants(s16(far_rd16(far_at(e, FX_SHAPE))), 0) - 1 ? 1 : 0;
}

// The sound of a hit by an item of class word c on obj.
int16_t hit_sound_number(far_ptr item, uint16_t c, uint16_t obj) {
  const uint16_t k = c & ORD_CLASS_NUM_MASK;
  const uint16_t player = ds_rd16(KV_FX_PLAYER);
  if (k == ds_rd16(KV_CLASS_BOMB)) {
    // Types 0 to 3 have no bit of 0x3C set and sound small; of the rest, 4 is medium and 5 to 63
    // are large.
    if (((c >> ORD_CLASS_TYPE_SHIFT) & BOMB_SIZE_BITS) == 0) return SND_BOMB_SMALL;
    return static_cast<int16_t>((c >> ORD_CLASS_TYPE_SHIFT) & TYPE_BITS) <= BOMB_MEDIUM_MAX ? SND_BOMB_MEDIUM
                                                                                           : SND_BOMB_LARGE;
  }
  if (k == ds_rd16(KV_CLASS_TORPEDO)) return SND_TORPEDO;
  if (k == ds_rd16(KV_CLASS_ROCKET)) return SND_ROCKET;
  if (k == ds_rd16(KV_CLASS_BULLET)) {
    if (ds_rd16(KV_HIT_VIEW_MODE) == 0) return 0;
    if (obj == player) return SND_HIT_PLAYER;
    if (far_rd16(far_at(item, ORD_OWNER)) == player) return SND_PLAYER_HITS;
    return 0;
  }
  if (k == ds_rd8(KV_CLASS_FLAK)) return SND_FLAK;
  return 0;
}

// The i-th of the zero-ended names that follow one another from first.
uint16_t nth_name(uint16_t first, int i) {
  uint16_t p = first;
  // Each pass skips one name and its zero: for names of 2 and 5 letters, i = 2 lands 9 bytes on.
  // The caller must make sure that at least i + 1 names are there.
  for (int n = 0; n < i; ++n) {
    while (ds_rd8(p) != 0) p = u16(p + 1);
    p = u16(p + 1);
  }
  return p;
}

}  // namespace

uint8_t splash_or_dust(far_ptr pos, int16_t land_shape, int16_t water_shape) {
  StackMark mark;
  const uint16_t slot = ring_slot(KV_SPLASH_RING_INDEX, KV_SPLASH_RING, pos);
  const uint16_t t = ie_new_template(FXI_CLASS_DUST, 0, pos);
  const uint8_t land = impact_calls.ground_under(ie_ds_far(slot));
  int16_t shape = land_shape;
  // The land test reads the ring copy, which then serves as the sound's position. Water sounds
  // even when water_shape is 0, since the shape only decides whether an effect is spawned.
  if (land == 0) {
    shape = water_shape;
    impact_calls.play(SND_SPLASH, slot, 0, 0);
  }
  if (shape != 0) {
    ds_wr16(u16(t + FX_SHAPE), u16(shape));
    ds_wr32(u16(t + FX_HANDLER), codeptr_far(FXI_STUB_ANIM));
    ds_wr8(u16(t + FX_STATE), 0);
    fx_spawn(t);
  }
  return land;
}

void hit_spark(uint16_t obj, uint16_t point, int16_t shape) {
  if (obj == ds_rd16(KV_FX_PLAYER) && shape > FXI_SHAPE_PLAYER_MAX) return;
  StackMark mark;
  const uint16_t t = ie_new_template(FXI_CLASS_DUST, shape, ie_ds_far(point));
  // The low bit of x picks one of two neighbouring shapes, without a random number: with a base of
  // 0, x = 1001 gives shape 40 and x = 1000 shape 39.
  if (shape == ie_base() + FXI_SHAPE_SPARK) {
    const uint16_t seed = ds_rd16(u16(point + LVEC_X));
    ds_wr16(u16(t + FXI_SEED), seed);
    ds_wr16(u16(t + FX_SHAPE), u16(shape + (seed & 1)));
  }
  const far_ptr e = fx_spawn(t);
  if (e == 0) return;
  far_wr32(far_at(e, FX_HANDLER), codeptr_far(FXI_STUB_ATTACHED));
  far_wr8(far_at(e, FX_STATE), 0);
  far_wr16(far_at(e, FXI_OBJECT), obj);
  const uint16_t d = stk_alloc(LVEC_SIZE);
  const uint16_t v = stk_alloc(SVEC_SIZE);
  const uint16_t r = stk_alloc(SVEC_SIZE);
  // The offset from object to point is turned into the object's own frame by the transposed
  // matrix; fx_attached_step turns it back with obj_matrix, so the spark keeps its place when the
  // object turns.
  lsub3(point, u16(obj + OBJ_POS), d);
  l2v(v, d);
  vec_rotate(v, obj_matrix_t(ds_rd16(u16(obj + OBJ_ORIENT))), r);
  ie_copy_far(far_at(e, FXI_OFFSET), ie_ds_far(r), SVEC_SIZE);
}

void splash_point(uint16_t prev, far_ptr item_pos) {
  int32_t target[3];
  // The target is saved first, because item_pos is overwritten with prev next. That is also where
  // the item stays when prev is not above the surface or the path is level.
  for (uint16_t k = 0; k < 3; ++k) target[k] = s32(far_rd32(far_at(item_pos, u16(4 * k))));
  ie_copy_far(item_pos, ie_ds_far(prev), LVEC_SIZE);
  const auto pz = s32(ds_rd32(u16(prev + LVEC_Z)));
  if (pz <= 0) return;
  int32_t d[3];
  for (uint16_t k = 0; k < 3; ++k) d[k] = sub32(target[k], s32(ds_rd32(u16(prev + 4 * k))));
  if (d[2] == 0) return;
  // 32-bit signed division; a zero divisor or a quotient that overflows gives 0.
  const int32_t num = shl32(pz, FRACTION_BITS);
  const int32_t den = sub32(0, d[2]);
  // t is the part of the path down to altitude 0, in 1/16384. From 300 to -100 it is 300 x 16384 /
  // 400 = 12288, or 0.75, so an x change of 40 moves the item by 30. The shifted altitude fits 32
  // bits only while prev is below 131072.
  const int32_t t = den == 0 || (num == INT32_MIN && den == -1) ? 0 : num / den;
  for (uint16_t k = 0; k < 2; ++k) {
    const far_ptr c = far_at(item_pos, u16(4 * k));
    far_wr32(c, static_cast<uint32_t>(add32(s32(far_rd32(c)), sar32(mul32(t, d[k]), FRACTION_BITS))));
  }
  far_wr32(far_at(item_pos, LVEC_Z), 0);
}

void explosion_spawn(uint16_t pos, int16_t life, int16_t shape) {
  StackMark mark;
  const uint16_t t = ie_new_template(FXI_CLASS_EXPLOSION, shape, ie_ds_far(pos));
  ds_wr32(u16(t + FX_POS_Z), EFFECT_ALT);
  ds_wr32(u16(t + FX_HANDLER), codeptr_far(FXI_STUB_ANIM));
  // A life makes the class word 0x0800 | 0x000E = 0x080E and fills the life field; without one the
  // word is 0x080C and the field stays 0 from the clearing.
  if (life != 0) {
    ds_wr16(u16(t + FX_CLASS), FXI_CLASS_EXPLOSION | FXI_LIVED);
    ds_wr16(u16(t + FXI_LIFE), u16(life));
  } else {
    ds_wr16(u16(t + FX_CLASS), FXI_CLASS_EXPLOSION | FXI_UNLIVED);
  }
  fx_spawn(t);
}

void crash_effect(uint16_t plane, int16_t surface) {
  StackMark mark;
  const uint16_t t = ie_new_template(FXI_CLASS_FIRE, 0, ie_ds_far(u16(plane + OBJ_POS)));
  ds_wr32(u16(t + FX_HANDLER), codeptr_far(FXI_STUB_ANIM));
  ds_wr32(u16(t + FX_POS_Z), EFFECT_ALT);
  const uint16_t model = ds_rd16(u16(plane + OBJ_DMG_MODEL));
  // k is bits 4 and 5 of the flags, 0 to 3: flags of 0x20 give 2, which reads the life at 0x0FD0
  // for water and at 0x0FD6 for land.
  const auto k = u16((ds_rd16(u16(model + DM_FLAGS)) >> CRASH_K_SHIFT) & CRASH_K_MASK);
  // k = 3 in water reads the first land life: the two tables lie end to end.
  const bool water = surface < 0;
  ds_wr16(u16(t + FX_SHAPE), u16(ie_base() + (water ? FXI_SHAPE_WATER_CRASH : FXI_SHAPE_EXPLOSION)));
  ds_wr16(u16(t + FXI_LIFE), ds_rd16(u16((water ? KV_CRASH_LIFE_WATER : KV_CRASH_LIFE_LAND) + 2 * k)));
  fx_spawn(t);
}

void ground_object_damage(uint16_t objref, int16_t damage, int16_t power, far_ptr item) {
  const far_ptr obj = ds_rd32(objref);
  const uint16_t type = far_rd16(far_at(obj, GOBJ_TYPE));
  if ((type & GROUND_DAMAGEABLE) == 0) return;
  const far_ptr block = far_rd32(far_at(obj, GOBJ_BLOCK));
  const int16_t index = s16(far_rd16(far_at(obj, GOBJ_INDEX)));
  const far_ptr state = far_at(block, u16(GBLOCK_STATES + index));
  const uint8_t b = far_rd8(state);
  // A destroyed object leaves here, before ground_credit, so later hits on it bring no second
  // credit, message or sound from this call.
  if (b == GROUND_DESTROYED) return;
  const uint16_t cls = objtype_class(s16(type & GROUND_TYPE_MASK));
  const auto row = u16(KV_GROUND_DAMAGE + DAMAGE_ROW_BYTES * cls);
  if (power < s8(ds_rd8(u16(row + GDMG_LEAST_POWER)))) return;
  // The multiplier counts 1024 as one: damage 60 with 2048 adds 120, so a state of 100 becomes 220
  // and the same hit again gives 340. From 255 on the object is destroyed, and the byte is held at
  // 255.
  const int32_t n = b + sar32(imul16x16(damage, rd(u16(row + GDMG_MULTIPLIER))), 10);
  if (n > GROUND_DESTROYED - 1) {
    far_wr8(state, GROUND_DESTROYED);
    const int16_t life = rd(u16(row + GDMG_LIFE));
    if (life != 0) {
      StackMark mark;
      const uint16_t pos = stk_alloc(LVEC_SIZE);
      ie_copy_far(ie_ds_far(pos), far_at(obj, GOBJ_POS), LVEC_SIZE);
      explosion_spawn(pos, life, s16(ie_base() + FXI_SHAPE_EXPLOSION));
    }
  } else {
    far_wr8(state, u8(static_cast<uint32_t>(n)));
  }
  // Must follow the writes above, as ground_credit reads the state byte again to see whether the
  // object is destroyed. The level passed is n itself, so it can exceed 255.
  ground_credit(block, obj, index, item, s16(static_cast<uint32_t>(n)));
}

void ground_credit(far_ptr block, far_ptr obj, int16_t index, far_ptr item, int16_t level) {
  StackMark mark;
  const uint16_t owner = far_rd16(far_at(item, ORD_OWNER));
  const uint16_t player = ds_rd16(KV_FX_PLAYER);
  const bool destroyed = far_rd8(far_at(block, u16(GBLOCK_STATES + index))) == GROUND_DESTROYED;
  const uint16_t pair = stk_alloc(PAIR_SIZE);
  ds_wr32(u16(pair + PAIR_BLOCK), block);
  ds_wr16(u16(pair + PAIR_INDEX), u16(index));
  if (owner == player) {
    const uint16_t kind = far_rd16(far_at(block, GBLOCK_KIND)) & GBLOCK_KIND_MASK;
    const uint8_t side = ds_rd8(u16(player + OBJ_SIDE));
    // Own side is tested before destroyed, so a friendly object brings the own-side text even on
    // the hit that destroys it.
    if ((kind == GBLOCK_SIDE0 && side == 0) || (kind == GBLOCK_SIDE1 && side == 1)) {
      shell_calls().msg_show(shell_calls().str(IE_MSG_GROUP, MSG_OWN_SIDE), MSG_OWN_SIDE_LINE, 0);
    } else if (destroyed) {
      const far_ptr name = target_name(obj, ie_ds_far(pair));
      if (name != 0) shell_calls().msg_show(shell_calls().str(IE_MSG_GROUP, MSG_DESTROYED), MSG_DESTROYED_LINE, name);
    }
  }
  hit_sound(item, 0);
  const uint16_t c = far_rd16(far_at(item, ORD_CLASS));
  shell_calls().target_credit(owner, obj, ie_ds_far(pair), s16(c & ORD_CLASS_NUM_MASK),
                              s16((c >> ORD_CLASS_TYPE_SHIFT) & TYPE_BITS), level, destroyed ? 1 : 0);
}

void hit_sound(far_ptr item, uint16_t obj) {
  StackMark mark;
  const uint16_t c = far_rd16(far_at(item, ORD_CLASS));
  // The ring moves on even when no sound is chosen, and the position is the item's, not the
  // object's.
  const uint16_t slot = ring_slot(KV_HIT_RING_INDEX, KV_HIT_RING, far_at(item, ORD_POS));
  const int16_t sound = hit_sound_number(item, c, obj);
  if (sound != 0) impact_calls.play(sound, slot, 0, obj == ds_rd16(KV_FX_PLAYER) ? 1 : 0);
}

void damage_init() {
  // Counted before the set is loaded, so that the count is the index of the set's first frame.
  ds_wr16(KV_DAMAGE_SPRITE_BASE, u16(sprite_count()));
  ds_wr16(KV_DAMAGE_SPRITE_SET, sprite_set_load2(0, res_name(KV_DAMAGE_SET_NAME, KIND_SPRITES)));
  // Must be set before the loop, which reads it through ie_base: with 0 the 21 shapes take ids 12
  // to 32.
  ds_wr16(KV_FX_SHAPE_BASE, 0);
  for (int i = 0; i < DAMAGE_SHAPES; ++i) {
    const auto id = s16(ie_base() + FXI_SHAPE_DAMAGE_FIRST + i);
    const uint16_t file = res_name(nth_name(KV_DAMAGE_SHAPE_NAMES, i), KV_SHAPE_EXT);
    if (bmd_load_far(id, rd(KV_DAMAGE_SPRITE_BASE), file) == 0)
      host_fatal("damage_init: assertion at line %u for %s (the module name is not ported)", DAMAGE_INIT_LINE,
                 dos_path_copy(file).c_str());
    shape_set_radius(id, DAMAGE_SHAPE_RADII[i]);
  }
}

int16_t fx_anim_step(far_ptr effect) { return animate(effect); }

int16_t fx_attached_step(far_ptr effect) {
  StackMark mark;
  const uint16_t obj = far_rd16(far_at(effect, FXI_OBJECT));
  const uint16_t v = stk_alloc(SVEC_SIZE);
  const uint16_t r = stk_alloc(SVEC_SIZE);
  ie_copy_far(ie_ds_far(v), far_at(effect, FXI_OFFSET), SVEC_SIZE);
  // The position is worked out afresh from the object's present position and attitude, so no error
  // builds up from step to step.
  vec_rotate(v, obj_matrix(ds_rd16(u16(obj + OBJ_ORIENT))), r);
  for (uint16_t k = 0; k < 3; ++k)
    far_wr32(far_at(effect, u16(FX_POS + 4 * k)),
             static_cast<uint32_t>(add32(s32(ds_rd32(u16(obj + OBJ_POS + 4 * k))), rd(u16(r + 2 * k)))));
  return animate(effect);
}

int16_t fx_drift_step(far_ptr effect) {
  if (timer16_dec_far(far_at(effect, FXI_TIMER)) == 0) return 0;
  StackMark mark;
  const uint16_t step = stk_alloc(SVEC_SIZE);
  for (uint16_t k = 0; k < 3; ++k) {
    const far_ptr c = far_at(effect, u16(FXI_OFFSET + 2 * k));
    const auto v = s16(far_rd16(c));
    // Each step takes off a sixteenth: 160 becomes 150 and -160 becomes -150. The shift rounds
    // down, so 15 loses nothing and stays, while -1 goes to 0.
    const int16_t nv = sub16(v, sar16(v, 4));
    far_wr16(c, u16(nv));
    ds_wr16(u16(step + 2 * k), u16(nv));
  }
  vec_dt(step);
  for (uint16_t k = 0; k < 3; ++k) {
    const far_ptr c = far_at(effect, u16(FX_POS + 4 * k));
    far_wr32(c, static_cast<uint32_t>(add32(s32(far_rd32(c)), rd(u16(step + 2 * k)))));
  }
  // The frame runs 0, 1, 2, 3 and back to 0; here the timer ends the effect, not the last frame.
  far_wr8(far_at(effect, FX_STATE), u8((far_rd8(far_at(effect, FX_STATE)) + 1) & 3));
  return 1;
}

namespace {

// The handlers under their file-relative addresses in the flight program.
[[maybe_unused]] const bool damage_codeptrs = [] {
  // Runs during static initialisation, so the handlers need no separate init call. The keys are
  // the handlers' own addresses, not the FXI_STUB_ values that the makers store.
  codeptr_register(PROG_KV, FXI_ANIM_STEP, codeptr_thunk<fx_anim_step>);
  codeptr_register(PROG_KV, FXI_ATTACHED_STEP, codeptr_thunk<fx_attached_step>);
  codeptr_register(PROG_KV, FXI_DRIFT_STEP, codeptr_thunk<fx_drift_step>);
  return true;
}();

}  // namespace
