// Scoring as it happens (score_credit.h).
#include "flight/score_credit.h"

#include <cassert>

#include "core/layout.h"
#include "core/wrap.h"
#include "flight/kv_seam.h"
#include "sim/death.h"
#include "sim/fields.h"
#include "sim/goal_state.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "world/area_file.h"
#include "world/fixed_math.h"

using namespace fields;

namespace {

uint16_t sc_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint8_t sc_player_side() { return ds_rd8(at(sc_player(), OBJ_SIDE)); }

// The record of the ship's type.
uint16_t ship_type_rec(uint16_t ship) {
  // The type is not a direct index: a byte table turns it into a slot, and the slot selects the
  // record pointer.
  const uint8_t slot = ds_rd8(u16(KV_SHIP_SLOT + ds_rd8(at(ship, OBJ_TYPE))));
  return rdu(ds_rd16(KV_SHIP_RECS), 2u * slot);
}
uint16_t sc_field(uint16_t f) { return u16(KV_SIM_OUT + f); }
void bump(uint16_t f) { wr(sc_field(f), add16(rd(sc_field(f)), 1)); }
void add_points(int16_t v) { wr(KV_RESULT_POINTS, add16(rd(KV_RESULT_POINTS), v)); }
void set_fate_bit(uint8_t bit) { ds_wr8(sc_field(SO_FATE_BITS), u8(ds_rd8(sc_field(SO_FATE_BITS)) | bit)); }

bool is_ace(uint16_t plane) { return ds_rd8(at(plane, PLANE_PILOT)) >= ACE_SLOT_MIN; }
bool sc_friendly(uint16_t obj) { return ds_rd8(at(obj, OBJ_SIDE)) == sc_player_side(); }
int16_t type_value(uint16_t ship) { return rd(ship_type_rec(ship), SHIP_TYPE_VALUE); }

// The slot must be below PILOT_SLOTS. The assert checks this only in builds that keep asserts.
uint16_t profile_of(uint8_t slot) {
  assert(slot < PILOT_SLOTS);
  return rdu(ds_rd16(KV_PILOT_INDEX), 2u * slot);
}

// A heavy hit on a ship that did not sink it: the goal flags, then the
// credit unless the ship's timer for this shooter still runs.
bool first_heavy_hit(uint16_t ship, uint16_t timer) {
  // The goal flags are updated for every such hit, before the timer test, so a hit that earns no
  // credit still counts towards the goals. The caller names the timer field; player and wingmen
  // have different ones and do not use up each other's credit.
  kv_seam().ship_hit_flags(ship);
  if (rd(ship, timer) != 0) return false;
  wr(ship, timer, SHIP_HIT_TIMER);
  return true;
}

// The player's successes go into both the own and the flight counters. Destroying a friendly earns
// no points and only sets a fate bit.
void player_credit(uint16_t victim, bool heavy, bool destroyed) {
  const uint8_t kind = ds_rd8(at(victim, OBJ_KIND));
  if (kind == KIND_PLANE) {
    if (sc_friendly(victim)) {
      if (destroyed) set_fate_bit(FATE_FRIENDLY_PLANE);
    } else if (destroyed) {
      if (is_ace(victim)) ds_wr8(KV_ACE_KILLED, 1);
      add_points(kill_value(victim));
      bump(SO_OWN_PLANES);
      bump(SO_FLT_PLANES);
    }
  } else if (kind == KIND_SHIP) {
    if (sc_friendly(victim)) {
      if (destroyed) set_fate_bit(FATE_FRIENDLY_SHIP);
      // Returning here keeps friendly ships away from the hit timer and the goal flags.
      return;
    }
    const int16_t v = type_value(victim);
    if (destroyed) {
      add_points(v);
      bump(SO_OWN_SHIPS_SUNK);
      bump(SO_FLT_SHIPS_SUNK);
      // A ship sunk by a heavy weapon counts as a hit too, without asking the timer.
      if (heavy) {
        bump(SO_OWN_SHIP_HITS);
        bump(SO_FLT_SHIP_HITS);
      }
    } else if (heavy && first_heavy_hit(victim, SHIP_COUNTDOWN)) {
      // A heavy hit that does not sink earns half the ship's value, rounded down: 75 gives 37.
      // Sinking it later still earns the full value.
      add_points(sar16(v, 1));
      bump(SO_OWN_SHIP_HITS);
      bump(SO_FLT_SHIP_HITS);
    }
  }
}

// Wingmen raise the flight counters only; no points are added for them.
void wingman_credit(uint16_t victim, bool heavy, bool destroyed) {
  const uint8_t kind = ds_rd8(at(victim, OBJ_KIND));
  if (kind == KIND_PLANE) {
    if (destroyed) bump(SO_FLT_PLANES);
  } else if (kind == KIND_SHIP) {
    if (destroyed) {
      bump(SO_FLT_SHIPS_SUNK);
      if (heavy) bump(SO_FLT_SHIP_HITS);
    } else if (heavy && first_heavy_hit(victim, SHIP_COUNTDOWN2)) {
      bump(SO_FLT_SHIP_HITS);
    }
  }
}

// The enemy's gunfire that brings the player down, and the ace behind it.
void enemy_credit(uint16_t shooter, uint16_t victim, int16_t weapon_class, bool destroyed) {
  const uint8_t kind = ds_rd8(at(shooter, OBJ_KIND));
  if (kind != KIND_PLANE && kind != KIND_SHIP) return;
  // Only a destroying bullet hit on the player's own plane passes. Bombs, other weapons and mere
  // damage leave the shot-down flag alone.
  if (victim != sc_player() || !destroyed || weapon_class != rd(KV_CLASS_BULLET)) return;
  ds_wr8(KV_SHOT_DOWN, 1);
  if (kind != KIND_PLANE || !is_ace(shooter)) return;
  ds_wr8(KV_ACE_VICTOR, 1);
  const uint16_t profile = profile_of(ds_rd8(at(shooter, PLANE_PILOT)));
  // The stored value is the address of the name inside the pilot's profile, or 0 when the profile
  // is not marked as named.
  ds_wr16(KV_ACE_VICTOR_NAME, ds_rd8(at(profile, PROFILE_NAMED)) != 0 ? at(profile, PROFILE_NAME) : 0);
}

bool in_player_flight(uint16_t obj) { return rdu(obj, OBJ_FLIGHT) == ds_rd16(KV_PLAYER_FLIGHT); }

// The nearest so far of the capture test: an enemy's distance counts twice.
struct Nearest {
  // An enemy at 400 is weighed as 800 and so loses to a friend at 700. On a tie the earlier offer
  // stays. If nothing comes below CAPTURE_FAR, the answer remains 0, not captured.
  uint32_t best = CAPTURE_FAR;
  int16_t answer = 0;
  void offer(uint32_t d, bool enemy) {
    const uint32_t c = enemy ? d * 2u : d;
    if (c < best) {
      best = c;
      answer = enemy ? 1 : 0;
    }
  }
};

// The object's position is a far pointer and the player's a near offset, so the three axis
// differences are taken here one by one and then combined.
uint32_t far_distance(uint16_t near_pos, far_ptr far_pos) {
  uint32_t m[3];
  for (uint16_t k = 0; k < 3; ++k)
    m[k] = lmag_diff(rd32(u16(near_pos + 4u * k)), frd32(far_at(far_pos, 4u * k)));
  return ldist3v(m[0], m[1], m[2]);
}

}  // namespace

// Aces add a fixed bonus to the aircraft's value. For other pilots the masked low bits of the slot
// pick an entry in the skill bonus table.
int16_t kill_value(uint16_t plane) {
  const int16_t value = rd(plane_aircraft_rec(plane), AIRCRAFT_KILL_VALUE);
  const uint8_t slot = ds_rd8(at(plane, PLANE_PILOT));
  if (slot >= ACE_SLOT_MIN) return add16(value, ACE_KILL_BONUS);
  return add16(value, rd(u16(KV_SKILL_BONUS + 2u * (slot & SKILL_BONUS_MASK))));
}

// Adds to two running totals and resets neither, so the caller must clear them before the first
// ship. The value total is 16-bit and the destroyed total 32-bit.
void ship_value(uint16_t ship, uint8_t side, uint16_t value_at, uint16_t destroyed_at) {
  const int16_t v = type_value(ship);
  wr(value_at, add16(rd(value_at), v));
  int32_t part;
  // Once results are final and the player is not done, a ship of the given side that is not marked
  // done counts as wholly destroyed, whatever its damage.
  if (ds_rd8(KV_RESULTS_FINAL) != 0 && ds_rd8(KV_PLAYER_DONE) == 0 && ds_rd8(at(ship, OBJ_SIDE)) == side &&
      (ds_rd8(at(ship, OBJ_FLAGS29)) & OBJ29_DONE) == 0) {
    part = v;
  } else {
    const int16_t d = rd(rdu(ship, OBJ_DMG_STATE));
    // Damage is in 1024ths: damage 256 on a ship worth 80 adds 20. Full damage bypasses the
    // scaling and gives exactly the ship's value.
    part = d == SHIP_DAMAGE_FULL ? v : sar32(imul16x16(d, v), 10);
  }
  wr32(destroyed_at, add32(rd32(destroyed_at), part));
}

void kill_credit(uint16_t shooter, uint16_t victim, int16_t weapon_class, int16_t, int16_t, int16_t destroyed) {
  const bool heavy = weapon_class == rd(KV_CLASS_BOMB) || weapon_class == rd(KV_CLASS_TORPEDO);
  // The player is tested before the flight, because the player's plane can belong to that flight
  // and would otherwise be credited as a wingman. Friendly shooters outside the flight get
  // nothing.
  if (shooter == sc_player())
    player_credit(victim, heavy, destroyed != 0);
  else if (in_player_flight(shooter))
    wingman_credit(victim, heavy, destroyed != 0);
  else if (!sc_friendly(shooter))
    enemy_credit(shooter, victim, weapon_class, destroyed != 0);
}

void target_credit(uint16_t shooter, far_ptr object, far_ptr entry, int16_t weapon_class, int16_t, int16_t,
                   int16_t destroyed) {
  if (destroyed == 0) return;
  // For ground targets the heavy weapons are bombs and rockets, whereas kill_credit uses bombs and
  // torpedoes.
  const bool heavy = weapon_class == rd(KV_CLASS_BOMB) || weapon_class == rd(KV_CLASS_ROCKET);
  if (shooter == sc_player()) {
    const uint16_t cls = far_rd16(object) & GROUND_CLASS_MASK;
    const uint8_t side = sc_player_side();
    // Destroying a target of one's own side sets the fate bit and ends here, before points or
    // counters.
    if ((side == 0 && cls == GROUND_CLASS_SIDE0) || (side == 1 && cls == GROUND_CLASS_SIDE1)) {
      set_fate_bit(FATE_FRIENDLY_TARGET);
      return;
    }
    // Points are given for any weapon, but the target counters rise only for heavy ones.
    add_points(s16(kv_seam().target_value(object, entry)));
    if (heavy) {
      bump(SO_OWN_TARGETS);
      bump(SO_FLT_TARGETS);
    }
  } else if (in_player_flight(shooter)) {
    if (heavy) bump(SO_FLT_TARGETS);
  }
}

// Returns 1 when the nearest place or ship, by the weighting in Nearest, is an enemy one. Ground
// objects and ships compete in the same Nearest, so the two loops together give one answer.
int16_t captured() {
  const uint16_t p = sc_player();
  const uint16_t pos = at(p, OBJ_POS);
  const uint8_t side = sc_player_side();
  const uint16_t enemy_class = side == 0 ? GROUND_CLASS_SIDE1 : GROUND_CLASS_SIDE0;
  const uint16_t own_class = side == 0 ? GROUND_CLASS_SIDE0 : GROUND_CLASS_SIDE1;
  Nearest n;
  const far_ptr list = ds_rd32(KV_OBJ_LIST);
  const int16_t end = rd(KV_GROUPS_END);
  for (int16_t i = rd(KV_FIRST_GROUP); i < end; ++i) {
    const far_ptr obj = far_rd32(far_at(list, 4u * static_cast<uint16_t>(i)));
    const uint16_t cls = far_rd16(obj) & GROUND_CLASS_MASK;
    // Objects of neither side's class have no say in the capture. The class masks are chosen from
    // the player's side, and any side other than 0 is handled like side 1.
    if (cls != enemy_class && cls != own_class) continue;
    n.offer(far_distance(pos, far_at(obj, WOBJ_POS)), cls == enemy_class);
  }
  const uint16_t ships = ds_rd16(layout_var(G_ship_list));
  const int16_t count = rd(KV_SHIP_COUNT);
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t s = rdu(ships, 2u * static_cast<uint16_t>(i));
    // Ships are judged by comparing their side with the player's, not by class. Both positions are
    // near offsets here, so the distance needs no far reads.
    n.offer(ldist3(pos, at(s, OBJ_POS)), !sc_friendly(s));
  }
  return n.answer;
}
