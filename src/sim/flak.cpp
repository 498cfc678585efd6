// Anti-aircraft fire: target choice, heavy guns' flak bursts and light
// guns' bullets, the burst class, and the scene's visibility test.
#include "sim/flak.h"

#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/gunnery.h"
#include "sim/impact_effects.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/pilots.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/scene_outside.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/palfx.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

uint16_t flak_u16(int64_t v) { return static_cast<uint16_t>(v); }

// Read afresh on each call, so a change of the player's plane takes effect at the next comparison.
uint16_t flak_player() { return ds_rd16(KV_PLAYER_PLANE); }
// Each call advances the simulation's random sequence, so adding, dropping or reordering draws in
// this code changes the results of every later draw from it.
uint16_t next_draw() { return kv_rng_next(KV_RNG_SIM); }

// The pilot profile of a plane (by its pilot slot).
uint16_t profile_of(uint16_t plane) {
  // The pilot block is a table of near pointers, one word each, which is why the plane's pilot
  // byte is doubled.
  return ds_rd16(at(ds_rd16(KV_PILOT_BLOCK), 2u * ds_rd8(at(plane, PLANE_PILOT))));
}

// Slots of a gun entry walked: at most the five it holds, whatever the
// count word says (a ship's count is its gun-list type word).
uint16_t slot_count(int16_t word) {
  // A negative count means no slots, so the loops over the entry do nothing.
  if (word < 0) return 0;
  return word > static_cast<int16_t>(FLAK_SLOTS_MAX) ? FLAK_SLOTS_MAX : static_cast<uint16_t>(word);
}

far_ptr slot_of(far_ptr group, uint16_t i) { return far_at(group, uint32_t{i} * FSLOT_SIZE); }

void copy_lvec_far(uint16_t dst, far_ptr src) {
  for (uint16_t i = 0; i < LVEC_SIZE; i += 4) ds_wr32(at(dst, i), far_rd32(far_at(src, i)));
}
void copy_lvec(uint16_t dst, uint16_t src) {
  for (uint16_t i = 0; i < LVEC_SIZE; i += 4) ds_wr32(at(dst, i), ds_rd32(at(src, i)));
}
// lvec += svec, each component sign-extended and wrapping at 32 bits.
void add_svec(uint16_t l, uint16_t s) {
  // The short vector holds words and the long one longs, hence the strides of 2 and 4. Addition is
  // done unsigned so that wrapping is well defined.
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr32(at(l, 4u * k), ds_rd32(at(l, 4u * k)) + static_cast<uint32_t>(int32_t{rd(at(s, 2u * k))}));
}

// The current gun: the entry's slot count, its first slot, side, kind and
// the carrier's position.
void set_current(int16_t slots, far_ptr group, uint8_t side, uint8_t kind) {
  // The position is not stored here: callers write KV_FLAK_POS themselves before flak_fire. Target
  // choice, range tests and both firing routines read these variables, so they must describe the
  // slot's own entry.
  ds_wr16(KV_FLAK_SLOTS, flak_u16(slots));
  ds_wr32(KV_FLAK_GROUP, group);
  ds_wr8(KV_FLAK_SIDE, side);
  ds_wr8(KV_FLAK_KIND, kind);
}

// A signed error byte of the shot record: the difference >> 4, 80h
// outside -126..125.
uint8_t error_byte(uint16_t a, uint16_t b) {
  // The subtraction wraps at 16 bits first, so angles on either side of zero give the short
  // difference: 0010h less FFF0h is 20h, which becomes 2 after the shift. 80h lies outside the
  // accepted range and so cannot be mistaken for a real error.
  const int16_t d = static_cast<int16_t>(s16(flak_u16(a - b)) >> 4);
  return d < -126 || d > 125 ? 0x80 : static_cast<uint8_t>(d);
}

int16_t fire_heavy(far_ptr slot, uint16_t target) {
  int16_t row = 0;
  // The row picks both spread and lead from the count of shots already made at this target: 0, 1,
  // then 2 for all later ones. A target pitched below the floor, or whose pilot has the rear-watch
  // byte set, keeps the gun at row 0.
  if (rd(at(target, OBJ_PITCH)) >= FLAK_PITCH_FLOOR && ds_rd8(at(profile_of(target), PP_REAR_WATCH)) == 0) {
    const int16_t shots = s16(far_rd16(far_at(slot, FSLOT_SHOTS)));
    row = shots > 2 ? 2 : (shots < 0 ? 0 : shots);
  }
  // The next shot waits 0C00h to 1BFFh timer units. This is set even if the burst pool turns out
  // to be full.
  far_wr16(far_at(slot, FSLOT_TIMER), flak_u16((next_draw() & 0x0FFF) + 0x0C00));
  // One number serves as the burst's fuse and as the multiplier of the lead, so the shell bursts
  // when the target should arrive. A distance of 20480 gives 10 + 4 = 14.
  const auto w = s16((ldist3(at(target, OBJ_POS), KV_FLAK_POS) >> 11) + 4);
  const int16_t spread = rd(at(KV_FLAK_SPREAD, 2u * flak_u16(row)));
  const int16_t lead = rd(at(KV_FLAK_LEAD, 2u * flak_u16(row)));
  StackMark mark;
  const uint16_t off = stk_alloc(SVEC_SIZE), turned = stk_alloc(SVEC_SIZE), point = stk_alloc(LVEC_SIZE);
  const auto twice = s16(flak_u16(2 * spread));
  // The offset is built in the target's own axes: random scatter from -spread to spread - 1 on X
  // and Z, and on Y the body displacement times w plus the row's lead. With displacement 30, w 14
  // and lead 100, Y is 520. It has to be turned by the target's matrix before it is added to the
  // world position.
  ds_wr16(at(off, SVEC_X), flak_u16(rng_mod(KV_RNG_SIM, twice) - spread));
  ds_wr16(at(off, SVEC_Y), flak_u16(int32_t{rd(at(target, PLANE_FM + FM_BODY_DISP + 2))} * w + lead));
  ds_wr16(at(off, SVEC_Z), flak_u16(rng_mod(KV_RNG_SIM, twice) - spread));
  vec_rotate(off, at(obj_matrix(ds_rd16(at(target, OBJ_ORIENT))), ORIENT_MAT), turned);
  copy_lvec(point, at(target, OBJ_POS));
  add_svec(point, turned);
  flak_burst_spawn(point, w, target);
  return 0;
}

int16_t fire_light(far_ptr slot, uint16_t offset, uint16_t target) {
  StackMark mark;
  const uint16_t desc = stk_alloc(SHOT_SIZE);
  // Each shot gets its own copy of the template, because the test word may be cleared below for
  // this shot alone.
  for (uint16_t i = 0; i < SHOT_SIZE; i += 2) ds_wr16(at(desc, i), ds_rd16(at(KV_FLAK_SHOT, i)));
  const uint16_t record = ds_rd16(KV_GUN_RECORD);
  // The bullet type must be in the shared record before the refire and speed lookups below, which
  // take that record.
  ds_wr16(at(record, GUN_BULLET), flak_u16(ds_rd8(KV_FLAK_KIND) - FLAK_KIND_LIGHT));
  // About one shot in ten (100 of 1024 draws) is followed by the long wait. Otherwise the wait is
  // the refire value times 125/64, so 64 gives 125.
  if ((next_draw() & 0x03FF) <= 99)
    far_wr16(far_at(slot, FSLOT_TIMER), flak_u16(FLAK_LIGHT_LONG_WAIT));
  else
    far_wr16(far_at(slot, FSLOT_TIMER), flak_u16((int32_t{gun_type_refire(record)} * 125) >> 6));

  const uint16_t g = stk_alloc(LVEC_SIZE);
  copy_lvec(g, KV_FLAK_POS);
  if (offset != 0) add_svec(g, offset);
  const uint32_t d = ldist3(g, at(target, OBJ_POS));
  const int16_t speed = gun_type_speed(record);
  const uint16_t p = stk_alloc(LVEC_SIZE);
  // The lead point moves the target along each axis by displacement times distance over bullet
  // speed. At distance 4000, displacement 10 and speed 200 the step is 200.
  for (uint16_t k = 0; k < 3; ++k) {
    const int16_t v = rd(at(target, PLANE_FM + FM_WORLD_DISP + 2u * k));
    const int16_t step = ldiv_sat(lmul(static_cast<int32_t>(d), v), speed);
    ds_wr32(at(p, 4u * k), ds_rd32(at(target, OBJ_POS + 4u * k)) + static_cast<uint32_t>(int32_t{step}));
  }
  // The aim runs from the lead point toward the gun, the reverse of the
  // computer pilots' aiming; the game's light guns shoot that way.
  const uint16_t aim = stk_alloc(ANGLES3_SIZE), direct = stk_alloc(ANGLES3_SIZE);
  angles_to(aim, g, p);
  const uint16_t entry = ds_rd16(KV_GUN_ENTRY);
  // All light guns of a pass share this entry, so it is set back to one round and no last shot
  // before every bullet.
  ds_wr16(at(entry, GST_ROUNDS), 1);
  ds_wr32(at(entry, GST_LAST_SHOT), 0);
  angles_to(direct, at(target, OBJ_POS), g);
  const uint16_t shot = stk_alloc(12);
  // Only the two error bytes and the distance are filled in below; the other fields must read as
  // zero.
  for (uint16_t i = 0; i < 12; i += 2) ds_wr16(at(shot, i), 0);
  ds_wr8(at(shot, 2), error_byte(ds_rd16(at(direct, ANG_PITCH)), ds_rd16(at(aim, ANG_PITCH))));
  ds_wr8(at(shot, 3), error_byte(ds_rd16(at(direct, ANG_HEADING)), ds_rd16(at(aim, ANG_HEADING))));
  ds_wr32(at(shot, 8), d);
  const uint16_t opt = ds_rd8(KV_FLAK_REALISM10);
  const int16_t q = shot_quality(shot, rd(at(KV_FLAK_LIGHT_BASE, 2u * opt)), rd(at(KV_FLAK_LIGHT_LEAST, 2u * opt)));
  // On 0 no bullet is spawned, though the slot's timer has already been set, so the turn is spent.
  // On 2 the bullet flies with its test word cleared.
  if (q == 0) return 0;
  if (q == 2) ds_wr16(at(desc, SHOT_TEST), 0);
  bullet_spawn(0, rd(at(aim, ANG_PITCH)), rd(at(aim, ANG_HEADING)), g, ds_rd16(KV_FLAK_AIM_ANGLES), desc);
  return 0;
}

// Whether a slot of the current group other than `self` aims at plane.
bool group_targets(uint16_t plane, far_ptr self, bool clear_counts) {
  // Works on the group last given to set_current. Slots are told apart by comparing far pointers,
  // so `self` must have the same segment and offset form as that group's pointer. With
  // clear_counts the walk goes on past the first match to reset every sibling on the plane.
  const far_ptr group = ds_rd32(KV_FLAK_GROUP);
  bool found = false;
  for (uint16_t i = 0; i < slot_count(rd(KV_FLAK_SLOTS)); ++i) {
    const far_ptr s = slot_of(group, i);
    if (s == self || far_rd16(far_at(s, FSLOT_TARGET)) != plane) continue;
    found = true;
    if (clear_counts) far_wr16(far_at(s, FSLOT_SHOTS), 0);
  }
  return found;
}

// The burst's position as a near lvec on the stack (within a StackMark).
uint16_t burst_pos(far_ptr item) {
  const uint16_t pos = stk_alloc(LVEC_SIZE);
  copy_lvec_far(pos, far_at(item, ORD_POS));
  return pos;
}

}  // namespace

void flak_register() {
  // flak_burst_spawn copies this byte into every burst, so registration must come before the first
  // heavy gun fires.
  ds_wr8(KV_FLAK_CLASS, static_cast<uint8_t>(weapon_class_register(codeptr_far(FLAK_UPDATE_FN), codeptr_far(FLAK_DRAW_FN))));
}

void flak_reset() {
  for (uint16_t a = KV_FLAK_STAGGER; a < KV_FLAK_RESET_END; ++a) ds_wr8(a, 0);
  ds_wr16(KV_FLAK_HOLD, flak_u16(FLAK_HOLD_START));
  ds_wr32(KV_FLAK_AHEAD_ALT, FLAK_AHEAD_MARKER);
}

void flak_set_range(int16_t detail) {
  // Detail of 85 or less gives range 1000, and 256 gives 11000; in between the range grows
  // linearly.
  const int16_t a = lerp_map(detail < 85 ? 85 : detail, 85, 256, 0, 256);
  const int32_t r = ((int32_t{a} * 10000) >> 8) + 1000;
  ds_wr32(KV_FLAK_RANGE_PLAYER, static_cast<uint32_t>(r));
  ds_wr32(KV_FLAK_RANGE_OTHER, static_cast<uint32_t>(r));
}

void flak_fire_all() {
  // Makes flak_player_scale work out the point ahead of the player again at its next call, as the
  // plane has moved since the last pass.
  ds_wr32(KV_FLAK_AHEAD_ALT, FLAK_AHEAD_MARKER);
  StackMark mark;
  // The light guns' bullets are fired from a blank gun record (damage
  // multiplier 1) and gun-state entry.
  const uint16_t record = stk_alloc(GUN_REC_SIZE), entry = stk_alloc(GST_SIZE);
  for (uint16_t i = 0; i < GUN_REC_SIZE; ++i) ds_wr8(at(record, i), 0);
  for (uint16_t i = 0; i < GST_SIZE; ++i) ds_wr8(at(entry, i), 0);
  ds_wr16(at(record, GUN_DAMAGE_MUL), 1);
  // Both blocks live on this function's stack and fire_light reaches them through these two
  // pointers, so flak_fire depends on being called within this pass.
  ds_wr16(KV_GUN_RECORD, record);
  ds_wr16(KV_GUN_ENTRY, entry);

  // Ground sites near the player.
  const far_ptr sites = ds_rd32(KV_AA_TABLE);
  for (int16_t i = 0; i < rd(KV_AA_COUNT); ++i) {
    const far_ptr site = far_at(sites, uint32_t(flak_u16(i)) * FGUN_SIZE);
    const int16_t count = s16(far_rd16(far_at(site, FGUN_SLOTS)));
    // Once a slot finds no target, the rest of the entry skips the search for this pass, sparing a
    // repeat with the same side, kind and position. The skipped slots get no new wait.
    bool idle = false;
    for (uint16_t j = 0; j < slot_count(count); ++j) {
      const far_ptr slot = slot_of(far_at(site, FGUN_SLOT0), j);
      if (timer16_expired_far(far_at(slot, FSLOT_TIMER)) == 0 || idle) continue;
      set_current(count, far_at(site, FGUN_SLOT0), far_rd8(far_at(site, FGUN_SIDE)), far_rd8(far_at(site, FGUN_KIND)));
      copy_lvec_far(KV_FLAK_POS, far_at(far_rd32(far_at(site, FGUN_CARRIER)), OBJ_POS));
      if (flak_fire(slot, 0) == 1) idle = true;
    }
  }

  // Ships in action.
  const uint16_t ships = ds_rd16(layout_var(G_ship_list));
  const uint16_t offset = stk_alloc(SVEC_SIZE);
  for (int16_t i = 0; i < rd(KV_SHIP_COUNT); ++i) {
    const uint16_t ship = ds_rd16(at(ships, 2u * flak_u16(i)));
    if (ds_rd8(at(ship, OBJ_FLAGS27)) & 0x02) continue;
    const uint16_t list = ds_rd16(at(ship, OBJ_GUN_LIST)), state = ds_rd16(at(ship, OBJ_GUN_STATE));
    // A ship without a gun list has no guns (the DOS loop read one at 0).
    if (list == 0 || state == 0) continue;
    const uint16_t mat = at(obj_matrix(ds_rd16(at(ship, OBJ_ORIENT))), ORIENT_MAT);
    for (int16_t k = 0; k < rd(at(list, GUNS_COUNT)); ++k) {
      // A ship's gun state uses the ground sites' entry layout but lies in the data segment. Entry
      // k goes with record k of the gun list, which supplies the mounting position.
      const uint16_t e = at(state, uint32_t(flak_u16(k)) * FGUN_SIZE);
      const uint16_t rec = at(list, GUNS_RECORDS + uint32_t(flak_u16(k)) * SGUN_REC_SIZE);
      const int16_t count = rd(at(e, FGUN_SLOTS));
      bool idle = false, turned = false;
      for (uint16_t j = 0; j < slot_count(count); ++j) {
        const uint16_t slot = at(e, FGUN_SLOT0 + uint32_t{j} * FSLOT_SIZE);
        // The timer is stepped before `idle` is looked at, so the waits of all slots keep running
        // even when the entry has given up for this pass.
        if (timer16_dec(at(slot, FSLOT_TIMER)) != 0 || idle) continue;
        // The mounting position is turned into world axes at most once per gun entry, and only
        // when a slot is due. The flag restarts with each entry because the shared offset buffer
        // then holds another gun's position.
        if (!turned) {
          vec_rotate(at(rec, SGUN_POS), mat, offset);
          turned = true;
        }
        set_current(count, make_far(cur_dgroup, at(e, FGUN_SLOT0)), ds_rd8(at(e, FGUN_SIDE)), ds_rd8(at(e, FGUN_KIND)));
        copy_lvec(KV_FLAK_POS, at(ship, OBJ_POS));
        if (flak_fire(make_far(cur_dgroup, slot), offset) == 1) idle = true;
      }
    }
  }
}

int16_t flak_fire(far_ptr slot, uint16_t offset) {
  const uint16_t target = flak_pick_target(slot);
  // Without a target the slot waits a little longer than the previous idle one, which spreads the
  // searches over different steps. The stagger is a byte and returns to 0 after 255. The result 1
  // tells the caller to stop searching for this entry.
  if (target == 0) {
    const uint8_t stagger = ds_rd8(KV_FLAK_STAGGER);
    far_wr16(far_at(slot, FSLOT_TIMER), flak_u16(stagger + FLAK_IDLE_WAIT));
    ds_wr8(KV_FLAK_STAGGER, static_cast<uint8_t>(stagger + 1));
    return 1;
  }
  if (ds_rd8(KV_FLAK_KIND) < FLAK_KIND_LIGHT) return fire_heavy(slot, target);
  return fire_light(slot, offset, target);
}

uint16_t flak_pick_target(far_ptr slot) {
  const uint16_t held = far_rd16(far_at(slot, FSLOT_TARGET));
  if (held != 0) {
    const int16_t shots = s16(far_rd16(far_at(slot, FSLOT_SHOTS)));
    // A target out of range or shot at too often is dropped, and this call then returns 0. A new
    // one is sought only when the slot next comes due.
    if (flak_in_range(held) == 0 || shots > FLAK_SHOTS_KEPT) {
      far_wr16(far_at(slot, FSLOT_TARGET), 0);
      far_wr16(far_at(slot, FSLOT_SHOTS), 0);
    } else {
      far_wr16(far_at(slot, FSLOT_SHOTS), flak_u16(shots + 1));
      // From a slot's second counted shot on, its siblings on the same plane start over. If A and
      // B both stand at 1, A goes to 2 and clears B, B returns to 1, and A goes on to 3. With
      // alternating shots only one of them thus reaches the last row of fire_heavy.
      if (shots + 1 > 1) group_targets(held, slot, true);
    }
    return far_rd16(far_at(slot, FSLOT_TARGET));
  }
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const uint8_t side = ds_rd8(KV_FLAK_SIDE);
  std::vector<uint16_t> candidates;
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT); ++i) {
    const uint16_t plane = ds_rd16(at(list, 2u * flak_u16(i)));
    if (obj_alive(plane) == 0 || ds_rd8(at(plane, OBJ_SIDE)) == side) continue;
    // The first enemy in list order that is in range and not yet aimed at by a sibling is taken at
    // once. Planes that siblings already hold are kept as a fallback.
    if (group_targets(plane, slot, false)) {
      candidates.push_back(plane);
    } else if (flak_in_range(plane) != 0) {
      far_wr16(far_at(slot, FSLOT_TARGET), plane);
      far_wr16(far_at(slot, FSLOT_SHOTS), 0);
      return plane;
    }
  }
  if (!candidates.empty()) {
    // The range is tested only after the draw, so a chosen plane out of reach leaves the slot
    // empty for this turn.
    const uint16_t plane = candidates[static_cast<size_t>(rng_mod(KV_RNG_SIM, static_cast<int16_t>(candidates.size())))];
    if (flak_in_range(plane) != 0) far_wr16(far_at(slot, FSLOT_TARGET), plane);
    far_wr16(far_at(slot, FSLOT_SHOTS), 0);
  }
  return far_rd16(far_at(slot, FSLOT_TARGET));
}

// Uses the current gun's kind and KV_FLAK_POS, so both must be set first.
int16_t flak_in_range(uint16_t plane) {
  const uint8_t kind = ds_rd8(KV_FLAK_KIND);
  const int32_t alt = rd32(at(plane, OBJ_ALT));
  if (kind < FLAK_KIND_LIGHT) {
    // Overcast replaces the kind's own ceiling with a common one. Both altitude limits are
    // exclusive here, while those of the light guns below are inclusive.
    const int32_t ceiling = overcast() != 0 ? FLAK_OVERCAST_CEILING : rd32(at(KV_FLAK_CEILING, 4u * kind));
    if (alt <= FLAK_HEAVY_FLOOR || alt >= ceiling) return 0;
    return ldist2(at(plane, OBJ_POS), KV_FLAK_POS) < ds_rd32(at(KV_FLAK_REACH, 4u * kind)) ? 1 : 0;
  }
  if (alt < FLAK_LIGHT_LOW || alt > FLAK_LIGHT_HIGH) return 0;
  return ldist3(at(plane, OBJ_POS), KV_FLAK_POS) <= FLAK_LIGHT_REACH ? 1 : 0;
}

far_ptr flak_burst_spawn(uint16_t point, int16_t fuse, uint16_t target) {
  // The item comes zeroed, so only nonzero fields need writing. With no free item the result is 0
  // and nothing is spawned.
  const far_ptr item = pool_alloc_zero(ds_rd16(KV_ORD_POOL));
  if (item == 0) return 0;
  far_wr16(far_at(item, ORD_FLAGS), FB_FLAGS);
  // Picks one of four consecutive burst shapes at random.
  far_wr16(far_at(item, ORD_SHAPE), flak_u16(rd(FXS_EFFECT_BASE) + FB_SHAPE_OFFSET + (next_draw() & 3)));
  for (uint16_t i = 0; i < LVEC_SIZE; i += 4) far_wr32(far_at(item, ORD_POS + i), ds_rd32(at(point, i)));
  far_wr16(far_at(item, ORD_CLASS), ds_rd8(KV_FLAK_CLASS));
  far_wr16(far_at(item, FB_TARGET), target);
  // The fuse becomes the high byte of the timer: 14 gives 3584. Only its low eight bits count, so
  // 256 would become 0.
  far_wr16(far_at(item, FB_TIMER), flak_u16((fuse & 0xFF) * 256));
  far_wr8(far_at(item, FB_STATE), FB_STATE_FUSE);
  if (target != flak_player()) {
    const uint16_t v = next_draw();
    // The mark is set with a chance of PP_FLAK_MARK in 1024. It is ORed into the class word, so
    // the class must already be stored. For the player's plane no number is drawn.
    if (static_cast<int16_t>(v & 0x03FF) < rd(at(profile_of(target), PP_FLAK_MARK)))
      far_wr16(far_at(item, ORD_CLASS), flak_u16(far_rd16(far_at(item, ORD_CLASS)) | FB_CLASS_MARKED));
  }
  return item;
}

void flak_burst_update(far_ptr item) {
  const far_ptr timer = far_at(item, FB_TIMER);
  // The state byte has two uses: while the fuse runs it holds the fuse value, and after that it is
  // the animation frame that flak_burst_draw shows.
  if (far_rd8(far_at(item, FB_STATE)) == FB_STATE_FUSE) {
    if (timer16_dec_far(timer) != 0) return;
    far_wr16(far_at(item, ORD_FLAGS), flak_u16(far_rd16(far_at(item, ORD_FLAGS)) & ~ORD_FLAG_PLAIN));
    far_wr8(far_at(item, FB_STATE), FB_STATE_BURST);
    far_wr16(timer, flak_u16(FB_BURST_TIME));
    // FFFFh reads as -1, which matches no early animation step, so step 0 can already do damage.
    far_wr16(far_at(item, FB_HIT_STEP), 0xFFFF);
    hit_sound(item, 0);
    return;
  }
  const int16_t n = shape_nvariants(s16(far_rd16(far_at(item, ORD_SHAPE))), 0);
  const int16_t state = static_cast<int8_t>(far_rd8(far_at(item, FB_STATE)));
  // The last frame is shown until the next update, which retires the item; nothing may touch it
  // after that.
  if (state >= n - 1) {
    ordnance_retire(item);
    return;
  }
  // The step is taken before the timer moves, so the first update after the explosion gives 0. It
  // rises by one for every 256 timer units.
  const auto k = static_cast<int16_t>((int32_t{FB_BURST_TIME} - s16(far_rd16(timer))) >> 8);
  timer16_dec_far(timer);
  const int16_t hold = rd(KV_FLAK_HOLD);
  int16_t frame = 4;
  // Frames 0 to 4 follow the step, frame 4 stays until the step passes the hold value, and then
  // the rest play up to the last. With a hold of 10 and 12 variants, step 12 shows frame 6 and
  // step 17 shows frame 11.
  if (k <= 4)
    frame = k;
  else if (k > hold)
    frame = k - hold + 4 < n - 1 ? static_cast<int16_t>(k - hold + 4) : static_cast<int16_t>(n - 1);
  far_wr8(far_at(item, FB_STATE), static_cast<uint8_t>(frame));

  // Only the player's plane is damaged, once per animation step.
  const uint16_t target = far_rd16(far_at(item, FB_TARGET));
  const uint8_t opt10 = ds_rd8(KV_FLAK_REALISM10);
  if (opt10 == 0 || ds_rd8(KV_FLAK_REALISM7) == 0 || target != flak_player()) return;
  // The step is recorded only once the plane was within reach, so a plane that enters the burst
  // later in the same step is still hit.
  if (s16(far_rd16(far_at(item, FB_HIT_STEP))) == k) return;
  StackMark mark;
  if (ldist3(burst_pos(item), at(target, OBJ_POS)) > FLAK_DAMAGE_REACH) return;
  const uint16_t type = (far_rd16(far_at(item, ORD_CLASS)) & ORD_CLASS_TYPE_MASK) >> ORD_CLASS_TYPE_SHIFT;
  int16_t damage = rd(at(KV_FLAK_DAMAGE, 2u * type));
  // Realism value 1 halves the damage, rounding down: 15 becomes 7.
  if (opt10 == 1) damage = static_cast<int16_t>(damage >> 1);
  const uint16_t event = dmg_event_alloc();
  if (event != 0) {
    ds_wr32(at(event, DMG_ITEM), item);
    ds_wr16(at(event, DMG_OBJECT), target);
    ds_wr16(at(event, DMG_AMOUNT), flak_u16(damage));
  }
  // Recorded even when no damage event was free, so that step's damage is not tried again.
  far_wr16(far_at(item, FB_HIT_STEP), flak_u16(k));
}

int16_t flak_burst_draw(far_ptr item) {
  const uint8_t state = far_rd8(far_at(item, FB_STATE));
  // A shell whose fuse is still running is not drawn.
  if (state == FB_STATE_FUSE) return 0;
  StackMark mark;
  const uint16_t rec = stk_alloc(FB_DRAW_REC_SIZE);
  ds_wr16(at(rec, SINST_SHAPE), far_rd16(far_at(item, ORD_SHAPE)));
  copy_lvec_far(at(rec, SINST_POS), far_at(item, ORD_POS));
  for (uint16_t i = 0; i < ANGLES3_SIZE; i += 2) ds_wr16(at(rec, SINST_ANGLES + i), 0);
  // The instance refers to its state by address, and that byte sits in the same stack record, so
  // the record is good only for the draw call below.
  ds_wr16(at(rec, SINST_STATE), at(rec, FB_DRAW_STATE));
  ds_wr8(at(rec, FB_DRAW_STATE), state);
  scene_draw_fn.ts_draw(rec);
  return 0;
}

void flak_visible_test(far_ptr item, uint16_t eye) {
  StackMark mark;
  const uint16_t pos = burst_pos(item);
  const uint32_t l = ldist3(pos, eye);
  bool visible = false;
  if (far_rd16(far_at(item, FB_TARGET)) == flak_player()) {
    const int32_t r = rd32(KV_FLAK_RANGE_PLAYER);
    // Bursts aimed at the player are first cut off at four times the range, then held to the
    // scaled range. The second comparison is done in 64 bits because one side is unsigned and the
    // other signed.
    visible = l <= static_cast<uint32_t>(r) * 4u && int64_t{l} < int64_t{flak_player_scale(r, pos)};
  } else {
    visible = l < ds_rd32(KV_FLAK_RANGE_OTHER);
  }
  if (visible) scene_add_dynamic(item);
}

int32_t flak_player_scale(int32_t r, uint16_t point) {
  // The marker means the point has yet to be worked out. It is then the player's position plus a
  // sixteenth of the direction vector, and is kept for all bursts tested until the marker is set
  // again.
  if (ds_rd32(KV_FLAK_AHEAD_ALT) == FLAK_AHEAD_MARKER) {
    StackMark mark;
    const uint16_t plane = flak_player();
    const uint16_t dir = dir_from_angles(stk_alloc(SVEC_SIZE), at(plane, OBJ_ANGLES));
    copy_lvec(KV_FLAK_AHEAD, at(plane, OBJ_POS));
    for (uint16_t k = 0; k < 3; ++k)
      ds_wr32(at(KV_FLAK_AHEAD, 4u * k),
              ds_rd32(at(KV_FLAK_AHEAD, 4u * k)) + static_cast<uint32_t>(int32_t{rd(at(dir, 2u * k))} >> 4));
  }
  const uint32_t c = ldist3(point, KV_FLAK_AHEAD);
  const auto ur = static_cast<uint32_t>(r);
  if (c > 2048) return r;
  if (c < 1024) return static_cast<int32_t>(ur * 8u);
  // Between the two limits the factor is (2048 - c) / 128: 8 at 1024, which joins the case above,
  // and 4 at 1536. Multiplying before the shift keeps precision, and with a range of 11000 the
  // product stays well within 32 bits.
  return lsar(static_cast<int32_t>((2048u - c) * ur), 7);
}
