// Bombs: the table, the stick's release, the fall, the blast and the
// explosion's damage to ground objects.
#include "sim/bombs.h"

#include <algorithm>
#include <cstdlib>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "dos/file_load.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "dos/volume.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/game_rng.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/shell_calls.h"
#include "sim/type_data_file.h"
#include "sound/sx_manager.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/macros.h"
#include "world/matrix.h"
#include "world/misc_type_services.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/vec_math.h"

using namespace fields;

namespace {
// Carries a bomb from release to impact. bomb_release takes items from the ordnance pool and fills
// them in; bomb_update then moves an item by one step and tests the path it covered. A direct hit
// queues damage for nearby planes through bomb_blast, while reaching altitude 0 goes through
// bomb_explode, which can also damage ground parts. The player's bombs and the others keep
// different fields in the same bytes past the item's head, so release and fall must choose the
// layout by the same owner test. Near scratch memory comes from a stack that StackMark unwinds.
constexpr BombCalls BOMB_CALLS_DEFAULT = {sx_play,         segment_hits_object, splash_or_dust,
                                          explosion_spawn, ground_credit,       hit_sound};
}  // namespace

BombCalls bomb_calls = BOMB_CALLS_DEFAULT;
void bomb_calls_reset() { bomb_calls = BOMB_CALLS_DEFAULT; }

namespace {

static_assert(KV_BOMB_CLASS_NUM == KV_BOMB_CLASS);
// The ground rows are addressed from inside the damage table, so that field offset 0 of a row is
// its GDMG_LIFE word. The build stops if either address moves alone.
static_assert(KV_BOMB_GROUND_ROWS == KV_GROUND_DAMAGE + GDMG_LIFE);
constexpr uint16_t GROUND_TYPE_ID_MASK = 0x1FFF;

far_ptr ds_far(uint16_t off) { return make_far(cur_dgroup, off); }
int16_t base() { return rd(KV_FX_SHAPE_BASE); }

void copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_at(dst, k), far_rd8(far_at(src, k)));
}

uint16_t item_type(far_ptr item) { return u16((far_rd16(far_at(item, ORD_CLASS)) & ORD_CLASS_TYPE_MASK) >> ORD_CLASS_TYPE_SHIFT); }
// Type 3 lies 30 bytes past the table pointer. The type must be below bomb_count(), and the table
// must be loaded.
uint16_t bomb_row(uint16_t type) { return at(ds_rd16(KV_BOMB_TABLE), uint32_t{type} * BOMB_REC_SIZE); }
int16_t row_i16(far_ptr item, uint16_t field) { return rd(at(bomb_row(item_type(item)), field)); }

// Also tells which layout the bytes from offset 28 have: BPL_ fields when true, BAI_ fields when
// false. KV_PLAYER_PLANE therefore has to stay the same while a bomb is in the air.
bool players_bomb(far_ptr item) { return far_rd16(far_at(item, ORD_OWNER)) == ds_rd16(KV_PLAYER_PLANE); }

// A velocity magnitude as the 16-bit absolute value gave it, -32768 kept
// at 32767.
uint32_t magnitude16(int16_t v) { return v == INT16_MIN ? 32767u : static_cast<uint32_t>(std::abs(int32_t{v})); }

// The bomb's position into a near lvec.
uint16_t pos_copy(far_ptr item) {
  // There is no mark here because the block must outlive this call; the caller's StackMark frees
  // it.
  const uint16_t p = stk_alloc(LVEC_SIZE);
  copy_far(ds_far(p), far_at(item, ORD_POS), LVEC_SIZE);
  return p;
}

// One eighth off a horizontal velocity component beyond the threshold on
// the side the gravity's sign picks.
int16_t drag(int16_t v, int16_t g) {
  // The shift rounds down, so -16 becomes -14 and -3 becomes -2, where the slowing ends.
  const bool slows = g > 0 ? v < -2 : v > 2;
  return slows ? sub16(v, sar16(v, 3)) : v;
}

// ---- Release --------------------------------------------------------------------

struct Svec {
  int16_t x, y, z;
};

Svec rd_svec(uint16_t p) { return {rd(p), rd(at(p, 2)), rd(at(p, 4))}; }

// Mirroring negates x before the rotation, which turns the right-hand mount into the left-hand one
// in the plane's own axes. The result is returned by value because both scratch vectors are freed
// on return.
Svec rotated_mount(uint16_t mount, uint16_t mat, bool mirrored) {
  StackMark mark;
  const uint16_t src = stk_alloc(SVEC_SIZE), dst = stk_alloc(SVEC_SIZE);
  for (uint16_t k = 0; k < SVEC_SIZE; k += 2) ds_wr16(at(src, k), ds_rd16(at(mount, k)));
  if (mirrored) ds_wr16(src, u16(neg16(rd(src))));
  vec_rotate(src, mat, dst);
  return rd_svec(dst);
}

void player_bomb(far_ptr item, uint16_t plane) {
  for (uint16_t k = 0; k < SVEC_SIZE; k += 2)
    far_wr16(far_at(item, BPL_VEL + k), ds_rd16(at(plane, PLANE_FM + FM_WORLD_DISP + k)));
  // The bomb never starts upward: a climb of 6 is stored as -6, and a descent of -6 stays as it
  // is.
  const int16_t vz = frd(far_at(item, BPL_VEL + 4));
  far_wr16(far_at(item, BPL_VEL + 4), u16(vz < 0 ? vz : neg16(vz)));
  // Gravity starts between 13 and 20, at the cost of one simulation draw per bomb.
  far_wr16(far_at(item, BPL_G), u16((kv_rng_next(KV_RNG_SIM) & 7) + BOMB_G_BASE));
  shell_calls().wcam_note_weapon(item);
}

// A computer pilot's bomb i of n (t the lead index): its speeds and its
// share of the aim point, spread along the heading around the lead's.
void steered_bomb(far_ptr item, uint16_t plane, uint16_t release, int16_t n, int16_t i, int16_t t, const Svec& v,
                  uint16_t heading) {
  const int16_t vx = rd(at(plane, PLANE_FM + FM_WORLD_DISP));
  const int16_t vy = rd(at(plane, PLANE_FM + FM_WORLD_DISP + 2));
  const int16_t vz = rd(at(plane, PLANE_FM + FM_WORLD_DISP + 4));
  const uint32_t s = ldist2v(magnitude16(vx), magnitude16(vy));
  far_wr32(far_at(item, BAI_SPEED), s << 8);
  // Earlier bombs of the stick start down faster, which spaces them in height: with n = 4 and a
  // level plane the fall speeds are 20, 15, 10 and 5.
  far_wr16(far_at(item, BAI_FALL), u16(sub16(mul16(5, n - i), vz)));
  int32_t ax = static_cast<int32_t>(ds_rd32(at(release, REL_AIM)));
  int32_t ay = static_cast<int32_t>(ds_rd32(at(release, REL_AIM + 4)));
  // The bomb at index t keeps the release's aim point and makes no draws. The others shift by t -
  // i steps of the plane's speed: with t = 2, bomb 0 moves two steps one way and bomb 3 one step
  // the other. Each also adds a draw per axis, taken modulo speed / n.
  if (i != t) {
    const int16_t s16v = s16(s);
    const auto spread = static_cast<int16_t>(s16v / n);
    ax = add32(ax, add32(imul16x16(s16(t - i), mul_sin(s16v, heading)), rng_mod(KV_RNG_SIM, spread)));
    ay = add32(ay, add32(imul16x16(s16(t - i), mul_cos(s16v, heading)), rng_mod(KV_RNG_SIM, spread)));
  }
  far_wr32(far_at(item, BAI_AIM_X), static_cast<uint32_t>(add32(ax, mul_cos(v.x, heading))));
  far_wr32(far_at(item, BAI_AIM_Y), static_cast<uint32_t>(add32(ay, mul_sin(v.y, heading))));
  far_wr32(far_at(item, BAI_DECEL), 0);
}

// ---- Fall -----------------------------------------------------------------------

void player_fall(far_ptr item) {
  const int16_t g = frd(far_at(item, BPL_G));
  // The nose drops with gravity, not with the velocity: g = 60 gives -8192. The value used is the
  // one before this step's increase.
  far_wr16(far_at(item, ORD_PITCH), u16(ldiv_sat(imul16x16(neg16(g), 8192), 60)));
  int16_t v[3];
  for (uint16_t k = 0; k < 3; ++k) v[k] = frd(far_at(item, BPL_VEL + 2 * k));
  v[0] = drag(v[0], g);
  v[1] = drag(v[1], g);
  v[2] = sub16(v[2], g);
  for (uint16_t k = 0; k < 3; ++k) far_wr16(far_at(item, BPL_VEL + 2 * k), u16(v[k]));
  // A start of 13 runs 13, 26, 39, 52, 65 and then holds; a start of 20 ends at 72. The cap limits
  // which values still grow, not the final value.
  if (g <= BOMB_G_CAP) far_wr16(far_at(item, BPL_G), u16(add16(g, BOMB_G_BASE)));
  for (uint16_t k = 0; k < 3; ++k) {
    const far_ptr p = far_at(item, ORD_POS + 4 * k);
    // The move uses the velocity already changed in this step. Only this displacement is scaled by
    // the frame time; drag and gravity apply once per call.
    far_wr32(p, static_cast<uint32_t>(add32(frd32(p), dt_scale(v[k]))));
  }
  if (frd32(far_at(item, ORD_ALT)) > 0 && (far_rd16(far_at(item, ORD_CLASS)) & BOMB_CLASS_LEAD) != 0) {
    StackMark mark;
    const uint16_t pos = pos_copy(item);
    const uint16_t vel = stk_alloc(SVEC_SIZE);
    for (uint16_t k = 0; k < 3; ++k) ds_wr16(at(vel, 2 * k), u16(v[k]));
    bomb_calls.sx_play(SND_BOMB_FALL, pos, vel, 1);
  }
}

void steered_fall(far_ptr item) {
  StackMark mark;
  const uint16_t aim = stk_alloc(LVEC_SIZE), angles = stk_alloc(6);
  ds_wr32(aim, far_rd32(far_at(item, BAI_AIM_X)));
  ds_wr32(at(aim, 4), far_rd32(far_at(item, BAI_AIM_Y)));
  ds_wr32(at(aim, 8), 0);
  // The heading is taken afresh from the present position at every step, with the aim point on the
  // ground.
  angles_to(angles, aim, pos_copy(item));
  const uint16_t h = ds_rd16(at(angles, 4));

  const int16_t f = frd(far_at(item, BAI_FALL));
  const int16_t f2 = add16(f, dt_scale(BOMB_G_BASE));
  far_wr16(far_at(item, BAI_FALL), u16(f2));
  const int32_t speed = frd32(far_at(item, BAI_SPEED));
  int32_t speed2 = sub32(speed, dt_scale(s16(far_rd32(far_at(item, BAI_DECEL)))));
  if (speed2 < 0) speed2 = 0;
  far_wr32(far_at(item, BAI_SPEED), static_cast<uint32_t>(speed2));
  // Shifting by 9 halves the sum of the old and new speeds and drops the 8 fraction bits: 25600 +
  // 25600 gives 100.
  const int32_t s = sar32(add32(speed, speed2), 9);
  // Only the size of each component is kept, since clamp_toward finds the direction itself and
  // stops the bomb on the aim coordinate instead of letting it overshoot.
  const int32_t sx = std::abs(sar32(mul32(s, int32_t{sin16(h)}), 14));
  const int32_t sy = std::abs(sar32(mul32(s, int32_t{cos16(h)}), 14));
  far_wr32(far_at(item, ORD_X), static_cast<uint32_t>(clamp_toward(frd32(far_at(item, ORD_X)), sx, frd32(far_at(item, BAI_AIM_X)))));
  far_wr32(far_at(item, ORD_Y), static_cast<uint32_t>(clamp_toward(frd32(far_at(item, ORD_Y)), sy, frd32(far_at(item, BAI_AIM_Y)))));

  const int16_t a = sar16(add16(f, f2), 1);
  const int32_t alt = frd32(far_at(item, ORD_ALT));
  // Altitude stops at exactly 0 from either side, which is what bomb_update tests for. With
  // altitude 20 and a mean fall of 26 the result is 0, not -6.
  const int32_t alt2 = alt > 0 ? std::max<int32_t>(sub32(alt, a), 0) : std::min<int32_t>(add32(alt, a), 0);
  far_wr32(far_at(item, ORD_ALT), static_cast<uint32_t>(alt2));
  const int16_t horizontal = s16(far_rd32(far_at(item, BAI_SPEED)) >> 8);
  far_wr16(far_at(item, ORD_PITCH), u16(neg16(atan2_16(horizontal, a))));
}

// ---- Ground damage --------------------------------------------------------------

// Damages the part when it still stands and the blast reaches it; 1 when
// it was damaged.
bool blast_part(far_ptr item, uint16_t bomb_pos, far_ptr object, far_ptr part_item, int16_t part) {
  // The part index selects the state byte within the object. Destroyed parts leave here, so they
  // are neither damaged nor credited again.
  const far_ptr state = far_at(object, GE_STATE + u16(part));
  if (far_rd8(state) == GROUND_DESTROYED) return false;
  StackMark mark;
  const int16_t shape = frd(far_at(part_item, MITEM_SHAPE));
  const uint16_t p = stk_alloc(LVEC_SIZE);
  copy_far(ds_far(p), far_at(part_item, MITEM_X), LVEC_SIZE);
  // The part's own radius extends the blast: a radius of 300 and a shape of 50 reach 350, and a
  // distance of exactly 350 still counts.
  const uint32_t reach = static_cast<uint32_t>(add32(row_i16(item, BOMB_RADIUS), shape_radius_world(shape)));
  if (ldist3(bomb_pos, p) > reach) return false;
  bomb_hit_object(state, shape, p, row_i16(item, BOMB_BLAST), object, part_item, part, item);
  return true;
}

// The player's bomb: the ground objects near it, each expanded into its
// parts up to the first one on a shape layer.
bool blast_world(far_ptr item, uint16_t bomb_pos) {
  const int16_t radius = row_i16(item, BOMB_RADIUS);
  const uint16_t first = ds_rd16(KV_FIRST_GROUP);
  const int16_t n = sub16(ds_rd16(KV_GROUPS_END), first);
  // Room for 20 far pointers. This routine sets no mark, so the block lasts until the one in
  // bomb_explode unwinds.
  const uint16_t found = stk_alloc(4u * BOMB_NEAR_MAX);
  const int16_t count = collect_objects_near(far_at(ds_rd32(KV_OBJ_LIST), 4u * first), n, ds_far(bomb_pos), found,
                                             BOMB_NEAR_MAX, add32(radius, BOMB_NEAR_RANGE));
  bool damaged = false;
  const uint16_t opos = stk_alloc(LVEC_SIZE);
  for (int16_t j = 0; j < count; ++j) {
    const far_ptr object = ds_rd32(at(found, 4u * u16(j)));
    copy_far(ds_far(opos), far_at(object, GE_POS), LVEC_SIZE);
    // A finer test than the collection range, fitted to each object's extent. With radius 300 and
    // a macro distance of 5000, an object 60000 away is skipped because its reach is 55300.
    const uint32_t reach = macro_distance(object) + static_cast<uint32_t>(add32(radius, BOMB_GROUP_REACH));
    if (reach < ldist3(bomb_pos, opos)) continue;
    const int16_t parts = macro_expand(object);
    for (int16_t k = 0; k < parts; ++k) {
      // Parts are read from one fixed expansion buffer, so an object's parts must be finished
      // before the next macro_expand.
      const far_ptr part_item = make_far(u16(MACRO_EXPAND_LIN >> 4), u16((MACRO_EXPAND_LIN & 15) + uint32_t{u16(k)} * MACRO_ITEM_SIZE));
      if (shape_layer_cached(far_rd16(far_at(part_item, MITEM_SHAPE))) != 0) break;
      if (blast_part(item, bomb_pos, object, part_item, k)) damaged = true;
    }
  }
  return damaged;
}

// Another plane's bomb: every part of the attack target list.
bool blast_targets(far_ptr item, uint16_t bomb_pos) {
  const far_ptr refs = ds_rd32(KV_GT_REFS), copies = ds_rd32(KV_GT_COPIES);
  bool damaged = false;
  // The references and the copies are parallel tables under one index: the reference gives the
  // object and part number, the copy gives the shape and position. A hit does not end the loop, so
  // one bomb can damage several parts.
  for (int16_t j = 0; j < rd(KV_GT_COUNT); ++j) {
    const far_ptr ref = far_at(refs, uint32_t{u16(j)} * GTREF_SIZE);
    if (blast_part(item, bomb_pos, far_rd32(far_at(ref, GTREF_GROUP)), far_at(copies, uint32_t{u16(j)} * GT_COPY_SIZE),
                   frd(far_at(ref, GTREF_ITEM))))
      damaged = true;
  }
  return damaged;
}

}  // namespace

int16_t bomb_release(uint16_t list, uint16_t position, uint16_t orient, uint16_t release) {
  StackMark mark;
  const int16_t n = ds_rd8(list);
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  if (pool_field0(pool) < n) ordnance_make_room(n);
  const int16_t t = rng_mod(KV_RNG_SIM, n);

  const uint16_t mat = at(obj_matrix(orient), ORIENT_MAT);
  Svec v = rotated_mount(at(release, REL_MOUNT), mat, false);
  const Svec m = rotated_mount(at(release, REL_MOUNT), mat, true);
  // From here v is the next bomb's offset and w the step between bombs, starting from the vector
  // between the two mounts.
  Svec w = {sub16(m.x, v.x), sub16(m.y, v.y), sub16(m.z, v.z)};
  auto add = [](Svec& a, const Svec& b) { a = {add16(a.x, b.x), add16(a.y, b.y), add16(a.z, b.z)}; };
  if (n <= 0) return 1;
  // If the rotated mounts lie at x 30 and -30, one bomb drops from 0, two from 10 and -10, three
  // from 20, 0 and -20, and four from 30, 15, 0 and -15.
  if (n == 1) {
    w = {sar16(w.x, 1), sar16(w.y, 1), sar16(w.z, 1)};
    add(v, w);
  } else {
    const int16_t d = n == 2 ? 3 : n;
    w = {s16(w.x / d), s16(w.y / d), s16(w.z / d)};
    if (n == 2)
      add(v, w);
    else if (n & 1)
      add(v, {s16(w.x / 2), s16(w.y / 2), s16(w.z / 2)});
  }

  const uint16_t angles = ds_rd16(at(orient, ORIENT_ANGLES));
  const uint16_t plane = ds_rd16(at(release, REL_PLANE));
  const bool player = plane == ds_rd16(KV_PLAYER_PLANE);
  const uint16_t heading = ds_rd16(at(angles, 4));
  for (int16_t i = 0; i < n; ++i) {
    // The stick ends at the first bomb the pool cannot hold: the room made
    // above is not always enough, and a bomb written through a null
    // element would land on the interrupt vectors.
    const far_ptr item = pool_alloc_zero(pool);
    if (item == 0) break;
    const uint16_t type = ds_rd8(at(list, 1u + u16(i)));
    const uint16_t row = bomb_row(type);
    far_wr16(far_at(item, ORD_FLAGS), BOMB_FLAGS);
    far_wr16(far_at(item, ORD_SHAPE), u16(base() + BOMB_SHAPE_OFFSET + rd(at(row, BOMB_SHAPE))));
    const uint16_t lead = i == 0 ? BOMB_CLASS_LEAD : 0;
    // The type goes into the class word because the later steps find the bomb's table row through
    // it. The skip bit makes the first bomb_update leave the bomb where it was released.
    far_wr16(far_at(item, ORD_CLASS),
             u16(ds_rd16(KV_BOMB_CLASS_NUM) | (type << ORD_CLASS_TYPE_SHIFT) | ORD_CLASS_SKIP_FIRST | lead));
    far_wr16(far_at(item, ORD_EVICT), u16(ds_rd16(at(row, BOMB_WEIGHT)) | BOMB_EVICT_OR));
    const int16_t off[3] = {v.x, v.y, v.z};
    for (uint16_t k = 0; k < 3; ++k)
      far_wr32(far_at(item, ORD_POS + 4 * k),
               static_cast<uint32_t>(add32(static_cast<int32_t>(ds_rd32(at(position, 4u * k))), off[k])));
    for (uint16_t k = 0; k < 6; k += 2) far_wr16(far_at(item, ORD_ANGLES + k), ds_rd16(at(angles, k)));
    far_wr16(far_at(item, ORD_OWNER), plane);
    if (player)
      player_bomb(item, plane);
    else
      steered_bomb(item, plane, release, n, i, t, v, heading);
    add(v, w);
  }
  return 1;
}

void bomb_update(far_ptr item) {
  const uint16_t c = far_rd16(far_at(item, ORD_CLASS));
  if (c & ORD_CLASS_SKIP_FIRST) {
    far_wr16(far_at(item, ORD_CLASS), u16(c & ~ORD_CLASS_SKIP_FIRST));
    return;
  }
  StackMark mark;
  // Saved before the fall, because the hit test needs the whole segment travelled; testing the end
  // point alone could miss something passed within the step.
  const uint16_t old = pos_copy(item);
  if (players_bomb(item))
    player_fall(item);
  else
    steered_fall(item);
  const uint16_t hit = stk_alloc(LVEC_SIZE);
  if (bomb_calls.hits_object(old, far_at(item, ORD_POS), HIT_SHIPS, item, row_i16(item, BOMB_DAMAGE), hit) != 0) {
    bomb_blast(item);
    ordnance_retire(item);
    return;
  }
  if (frd32(far_at(item, ORD_ALT)) > 0) return;
  // The player's bomb can end a step below ground, so it is raised to 0 before the effects and
  // distances use its position.
  far_wr32(far_at(item, ORD_ALT), 0);
  bomb_explode(item);
  // Read after the hit test, which may already have listed the bomb for removal; retiring it here
  // as well would remove it twice.
  if ((far_rd16(far_at(item, ORD_FLAGS)) & BOMB_FLAG_LISTED) == 0) ordnance_retire(item);
}

void bomb_blast(far_ptr item) {
  StackMark mark;
  const uint16_t pos = pos_copy(item);
  const auto radius = static_cast<uint32_t>(int32_t{row_i16(item, BOMB_RADIUS)});
  const int16_t damage = row_i16(item, BOMB_BLAST);
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT); ++i) {
    const uint16_t plane = ds_rd16(at(list, 2u * u16(i)));
    // Damage does not fall off with distance: a plane anywhere within the radius, edge included,
    // gets the full amount. The releasing plane is not exempt.
    if (ldist3(at(plane, OBJ_POS), pos) > radius) continue;
    if (plane == player && players_bomb(item) && ds_rd8(KV_REALISM_SELF_BLAST) != 0) ds_wr8(KV_BLAST_SELF, 1);
    const uint16_t event = dmg_event_alloc();
    // Without a free event this plane takes no damage, but the loop goes on and a self-blast mark
    // already set remains.
    if (event == 0) continue;
    ds_wr32(at(event, DMG_ITEM), item);
    ds_wr16(at(event, DMG_OBJECT), plane);
    ds_wr16(at(event, DMG_AMOUNT), u16(damage));
  }
}

void bomb_explode(far_ptr item) {
  // A zero result ends the explosion here, with no blast on planes, no ground damage and no hit
  // sound.
  if (bomb_calls.splash_or_dust(far_at(item, ORD_POS), add16(base(), BOMB_FX_DUST), add16(base(), BOMB_FX_SPLASH)) == 0)
    return;
  bomb_blast(item);
  StackMark mark;
  const uint16_t pos = pos_copy(item);
  const bool damaged = players_bomb(item) ? blast_world(item, pos) : blast_targets(item, pos);
  if (!damaged) bomb_calls.hit_sound(item, 0);
}

void bomb_hit_object(far_ptr state, int16_t shape, uint16_t point, int16_t damage, far_ptr object, far_ptr part_item,
                     int16_t part, far_ptr item) {
  const uint16_t c = objtype_class(s16(u16(shape) & GROUND_TYPE_ID_MASK));
  const uint16_t row = at(KV_BOMB_GROUND_ROWS, uint32_t{c} * BGR_ROW);
  // The factor is in 256ths: damage 100 with factor 128 adds 50, taking a state of 30 to 80.
  const int32_t level = far_rd8(state) + sar32(imul16x16(damage, rd(at(row, BGR_FACTOR))), 8);
  // The sum is compared at full width before it is stored in a byte, so a large hit ends at
  // GROUND_DESTROYED instead of wrapping to a low value.
  far_wr8(state, level <= GROUND_DESTROYED - 1 ? u8(static_cast<uint32_t>(level)) : GROUND_DESTROYED);
  const int16_t size = rd(at(row, BGR_EXPLOSION));
  if (level > GROUND_DESTROYED - 1 && size != 0) bomb_calls.explosion_spawn(point, size, add16(base(), BOMB_FX_EXPLOSION));
  // The state has been rewritten by now, so the last argument is the excess over the stored level:
  // 0 while the part still stands.
  bomb_calls.ground_credit(object, part_item, part, item, s16(static_cast<uint32_t>(level - far_rd8(state))));
}

int32_t clamp_toward(int32_t value, int32_t step, int32_t target) {
  // From 100 with step 30, a target of 200 gives 130 and a target of 120 gives 120.
  if (value < target) return sub32(target, value) <= step ? target : add32(value, step);
  if (value > target) return sub32(value, target) <= step ? target : sub32(value, step);
  return value;
}
