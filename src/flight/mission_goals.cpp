// Mission goals: the four goal phases (planes against planes, ships
// against planes, places, flights), the per-object status steps they
// share, and the goal fraction of a flight's targets.
#include "flight/mission_goals.h"

#include <cassert>

#include "core/layout.h"
#include "core/mem.h"
#include "flight/kv_seam.h"
#include "sim/attack_plan.h"
#include "sim/engines.h"
#include "sim/fields.h"
#include "sim/goal_state.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "sim/wingman_orders.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Tracks how far each plane, ship and place is from its goal by setting status bits in their
// records. Each goal_update call runs one of four phases and then after_phase, so a full round
// takes four calls. The first three phases compare one side's planes with the other side's planes,
// ships or places and also keep the player's contact flags; the fourth decides which flights break
// off. For planes the order matters: status_prefix clears the contact bits of the last round,
// mark_contact sets them anew, and update_done turns the result of objective_done into lasting
// bits.
uint16_t player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t player_flight() { return ds_rd16(KV_PLAYER_FLIGHT); }
uint16_t flight_of(uint16_t obj) { return rdu(obj, OBJ_FLIGHT); }
uint8_t side_of(uint16_t obj) { return ds_rd8(at(obj, OBJ_SIDE)); }

// True when at least one of the given bits is set, not only when all of them are.
bool has(uint16_t obj, uint16_t byte, uint8_t bits) { return (ds_rd8(at(obj, byte)) & bits) != 0; }
void mg_set(uint16_t obj, uint16_t byte, uint8_t bits) { ds_wr8(at(obj, byte), static_cast<uint8_t>(ds_rd8(at(obj, byte)) | bits)); }
void clear(uint16_t obj, uint16_t byte, uint8_t bits) {
  ds_wr8(at(obj, byte), static_cast<uint8_t>(ds_rd8(at(obj, byte)) & ~bits));
}

bool down(uint16_t obj) { return kv_seam().plane_is_down(obj) != 0; }

// The count is a signed byte; a zero or negative one makes the target loops run no pass.
int16_t target_count(uint16_t flight) { return static_cast<int8_t>(ds_rd8(at(flight, FLT_COVER_COUNT))); }
// The target words lie inside the flight record itself, at most three of them. What they point to
// (a flight, a place or an object) depends on target_kind, which callers must check first.
uint16_t target_at(uint16_t flight, int16_t i) {
  assert(i >= 0 && i < 3);
  return rdu(flight, FLT_COVER + 2u * static_cast<uint16_t>(i));
}
uint8_t target_kind(uint16_t flight) { return ds_rd8(at(flight, FLT_COVER_KIND)); }
int16_t member_count(uint16_t flight) { return rd(flight, FLT_MEMBER_COUNT); }
// Unlike the targets, the members lie outside the record: it holds the address of a word array, so
// this takes two reads.
uint16_t member_at(uint16_t flight, int16_t i) {
  assert(i >= 0 && i < member_count(flight));
  return ds_rd16(at(rdu(flight, FLT_MEMBERS), 2u * static_cast<uint16_t>(i)));
}

// The nearest distance of pairs involving the player's plane.
void fold(uint32_t& nearest, uint32_t d) {
  if (d < nearest) nearest = d;
}

// A contact flag with hysteresis, moved only when a distance was measured.
void contact_update(uint16_t flag, uint32_t nearest, uint32_t set_at, uint32_t clear_above) {
  // NO_DISTANCE means that no pair with the player's plane was seen, and the flag then keeps its
  // value.
  if (nearest == NO_DISTANCE) return;
  // Between the two limits nothing is written. With set_at 100 and clear_above 150, a distance of
  // 120 leaves a set flag set and a clear flag clear, so the flag doesn't flicker around one
  // limit.
  if (nearest <= set_at)
    ds_wr8(flag, 1);
  else if (nearest > clear_above)
    ds_wr8(flag, 0);
}

// A side list: pointer and count.
struct SideList {
  // The list is the near address of an array of object addresses, one word each.
  uint16_t list;
  int16_t count;
};
SideList side_list(uint16_t list_at, uint16_t count_at) {
  return {ds_rd16(list_at), static_cast<int16_t>(ds_rd16(count_at))};
}
uint16_t list_at(const SideList& l, int16_t i) {
  assert(i >= 0 && i < l.count);
  return ds_rd16(at(l.list, 2u * static_cast<uint16_t>(i)));
}

bool friendly(uint16_t obj) { return side_of(obj) == side_of(player()); }
// True once the results are final while the player's done flag is still clear.
bool final_conditions() { return ds_rd8(KV_RESULTS_FINAL) != 0 && ds_rd8(KV_PLAYER_DONE) == 0; }

// A member of a target flight or a target object counted as lost under the
// final conditions: the player's own flight by its close-to-enemy bit, any
// other by its clear-of-combat bit being clear.
bool lost_at_final(uint16_t obj, bool own_flight) {
  // Enemy objects always leave here with false, so goal_fraction counts them only when they are
  // down.
  if (!final_conditions() || !friendly(obj)) return false;
  return own_flight ? has(obj, OBJ_FLAGS31, OBJ31_CLOSE_ARMED) : !has(obj, OBJ_FLAGS28, OBJ28_DONE);
}

// Only the upper end is limited; a negative value passes through.
int16_t cap_fraction(int16_t v) { return v > FRACTION_FULL ? FRACTION_FULL : v; }

// Ships summed by scoring's ship value against the player's side.
struct ShipSums {
  // Data segment addresses of a 16-bit and a 32-bit sum, not the sums themselves. They point into
  // stack memory, so they must be zeroed before the first ship and used only while the StackMark
  // lives.
  uint16_t value_at, destroyed_at;
};
void add_ship(const ShipSums& s, uint16_t ship) {
  kv_seam().ship_value(ship, side_of(player()), s.value_at, s.destroyed_at);
}
int16_t ship_fraction(const ShipSums& s) {
  const int32_t destroyed = rd32(s.destroyed_at);
  // A destroyed sum of 100 against a value of 400 gives a quarter of FRACTION_FULL.
  return cap_fraction(ldiv_sat(lmul(destroyed, FRACTION_FULL), rd(s.value_at)));
}

void phase_planes() {
  const SideList s1 = side_list(KV_SIDE1_PLANES, KV_SIDE1_PLANE_COUNT);
  const SideList s0 = side_list(KV_SIDE0_PLANES, KV_SIDE0_PLANE_COUNT);
  // The longer list is the outer one; side 1 on equal lengths.
  const SideList& big = s1.count >= s0.count ? s1 : s0;
  const SideList& small = s1.count >= s0.count ? s0 : s1;
  uint32_t nearest = NO_DISTANCE;
  const uint16_t me = player();
  for (int16_t i = 0; i < big.count; ++i) {
    const uint16_t o = list_at(big, i);
    status_prefix(o);
    // The outer plane starts as not done and may earn the bit after its inner loop; the inner
    // planes start as done and lose the bit when a pair speaks against it.
    clear(o, OBJ_FLAGS28, OBJ28_DONE);
    for (int16_t j = 0; j < small.count; ++j) {
      const uint16_t a = list_at(small, j);
      // Inner planes are prepared in the first outer pass only. status_prefix clears the
      // under-attack bit, so running it again would wipe out contacts found against earlier outer
      // planes.
      if (i == 0) {
        status_prefix(a);
        mg_set(a, OBJ_FLAGS28, OBJ28_DONE);
      }
      // One distance serves both directions of the pair, so each pair is measured once.
      const uint32_t d = ldist3(at(o, OBJ_POS), at(a, OBJ_POS));
      const int16_t near = d <= GOAL_NEAR ? 1 : 0;
      if (o == me || a == me) fold(nearest, d);
      // mark_contact changes only its first argument, hence the two calls.
      mark_contact(o, a, near);
      mark_contact(a, o, near);
      // Read after mark_contact, because the under-attack bit may have been set by this very pair.
      // A plane that loses its done bit here doesn't get it back in later passes of the round.
      if (has(a, OBJ_FLAGS28, OBJ28_UNDER_ATTACK) || crash_imminent(a) != 0 || down(a) ||
          (a == me && kv_seam().can_reach_home(a) == 0))
        clear(a, OBJ_FLAGS28, OBJ28_DONE);
      if (i == 0) update_done(a);
    }
    // Decided only after the inner loop, since each of its pairs can still set the under-attack
    // bit.
    if (!has(o, OBJ_FLAGS28, OBJ28_UNDER_ATTACK) && crash_imminent(o) == 0)
      mg_set(o, OBJ_FLAGS28, OBJ28_DONE);
    else if (!down(o) && o == me && kv_seam().can_reach_home(o) != 0)
      mg_set(o, OBJ_FLAGS28, OBJ28_DONE);
    update_done(o);
  }
  contact_update(KV_CONTACT_AIR, nearest, CONTACT_AIR_SET, CONTACT_AIR_CLEAR);
}

void phase_ships() {
  uint32_t nearest = NO_DISTANCE;
  const SideList planes1 = side_list(KV_SIDE1_PLANES, KV_SIDE1_PLANE_COUNT);
  const SideList planes0 = side_list(KV_SIDE0_PLANES, KV_SIDE0_PLANE_COUNT);
  const SideList ships0 = side_list(KV_SIDE0_SHIPS, KV_SIDE0_SHIP_COUNT);
  const SideList ships1 = side_list(KV_SIDE1_SHIPS, KV_SIDE1_SHIP_COUNT);
  // Both loops share one nearest distance, so the contact flag covers the player's plane whichever
  // side it is on.
  for (int16_t i = 0; i < ships0.count; ++i) ship_vs(list_at(ships0, i), planes1.list, planes1.count, nearest);
  for (int16_t i = 0; i < ships1.count; ++i) ship_vs(list_at(ships1, i), planes0.list, planes0.count, nearest);
  contact_update(KV_CONTACT_SHIPS, nearest, CONTACT_SHIPS_SET, CONTACT_SHIPS_CLEAR);
}

void phase_places() {
  uint32_t nearest = NO_DISTANCE;
  const uint16_t places = ds_rd16(layout_var(G_places));
  const auto n = static_cast<int16_t>(ds_rd16(KV_PLACE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const auto p = at(places, PLACE_SIZE * static_cast<uint32_t>(static_cast<uint16_t>(i)));
    if (ds_rd8(at(p, PLACE_KIND)) == PLACE_NOT_GOAL) continue;
    // place_vs only adds to these bits, so last round's values have to go first.
    clear(p, PLACE_FLAGS30, PLACE_THREATENED | PLACE_SAFE | PLACE_APPROACHED);
    const int16_t side = plane_c0(ds_rd8(at(p, PLACE_COUNTRY)));
    // A place is compared with the planes of the side that doesn't own it.
    const SideList other = side == 0 ? side_list(KV_SIDE1_PLANES, KV_SIDE1_PLANE_COUNT)
                                     : side_list(KV_SIDE0_PLANES, KV_SIDE0_PLANE_COUNT);
    place_vs(p, other.list, other.count, nearest);
  }
  contact_update(KV_CONTACT_PLACES, nearest, CONTACT_PLACES_SET, CONTACT_PLACES_CLEAR);
}

void phase_flights() {
  const uint16_t flights = ds_rd16(layout_var(G_flights));
  const auto n = static_cast<int16_t>(ds_rd16(KV_FLIGHT_COUNT));
  const uint16_t me = player();
  for (int16_t i = 0; i < n; ++i) {
    const auto f = at(flights, FLT_SIZE * static_cast<uint32_t>(static_cast<uint16_t>(i)));
    // The break-off bit is not cleared in these phases, so a flight that has it needs no further
    // look.
    if (ds_rd8(at(f, FLT_KIND)) != KIND_PLANE || has(f, FLT_FLAGS59, FLT59_BREAK_OFF)) continue;
    const int16_t count = member_count(f);
    if (count <= 0) {
      mg_set(f, FLT_FLAGS59, FLT59_BREAK_OFF);
      continue;
    }
    bool player_bit = false;
    int16_t living = 0, spent = 0;
    for (int16_t k = 0; k < count; ++k) {
      const uint16_t m = member_at(f, k);
      if (down(m)) continue;
      if (m == me) {
        // The player's plane stays out of both counts; its low fuel bit alone is enough to break
        // off the flight.
        player_bit = has(m, OBJ_FLAGS26, OBJ26_LOW_FUEL);
        continue;
      }
      ++living;
      // Spent means that the fixed guns are empty and the ordnance bit is clear; a plane with
      // either one left still counts as able to fight.
      if ((ds_rd8(at(m, OBJ_FLAGS27)) & (OBJ27_FIXED_EMPTY | OBJ27_ORDNANCE)) == OBJ27_FIXED_EMPTY) ++spent;
    }
    // Half of the living members, rounded up: 3 living need 2 spent, 4 also need 2. With none
    // living both sides are 0 and the flight breaks off.
    if (player_bit || spent >= (living + 1) / 2) mg_set(f, FLT_FLAGS59, FLT59_BREAK_OFF);
  }
}

// The rules after every phase: the combat detail and the player's done flag.
void after_phase() {
  const bool any = ds_rd8(KV_CONTACT_PLACES) != 0 || ds_rd8(KV_CONTACT_SHIPS) != 0 || ds_rd8(KV_CONTACT_AIR) != 0;
  const bool was = ds_rd8(KV_CONTACT_ANY) != 0;
  // The detail is applied only when the combined flag changes, not on every update.
  if (was != any) {
    ds_wr8(KV_CONTACT_ANY, any ? 1 : 0);
    kv_seam().world_detail_apply(kv_seam().slider_value(1));
  }
  const uint16_t me = player();
  // Once set, the flag is not taken back here, even if the bits behind it change later.
  if (ds_rd8(KV_PLAYER_DONE) == 0 && has(me, OBJ_FLAGS29, OBJ29_FINISHED) &&
      (has(me, OBJ_FLAGS28, OBJ28_DONE) || has(me, OBJ_FLAGS26, OBJ26_OUT)))
    ds_wr8(KV_PLAYER_DONE, 1);
}

// Every member of a ship group has the bits.
bool all_ships_have(uint16_t flight, uint16_t byte, uint8_t bit) {
  for (int16_t i = 0; i < member_count(flight); ++i)
    if (!has(member_at(flight, i), byte, bit)) return false;
  // A group without members also gives true.
  return true;
}

}  // namespace

void goal_init() {}

void goal_update() {
  // A phase value outside 0-3 runs no phase and is left as it is; after_phase still follows.
  switch (ds_rd16(KV_GOAL_PHASE)) {
    case 0:
      phase_planes();
      ds_wr16(KV_GOAL_PHASE, 1);
      break;
    case 1:
      phase_ships();
      ds_wr16(KV_GOAL_PHASE, 2);
      break;
    case 2:
      phase_places();
      ds_wr16(KV_GOAL_PHASE, 3);
      break;
    case 3:
      phase_flights();
      ds_wr16(KV_GOAL_PHASE, 0);
      break;
    default:
      break;
  }
  after_phase();
}

// Compares record addresses, so it works for objects and places alike. When the targets are
// flights, both the flight record itself and any of its members match.
int16_t targets(uint16_t flight, uint16_t object) {
  const uint8_t kind = target_kind(flight);
  if (kind > TARGETS_OBJECTS) return 0;
  for (int16_t i = 0; i < target_count(flight); ++i) {
    const uint16_t t = target_at(flight, i);
    if (t == object) return 1;
    if (kind == TARGETS_FLIGHTS)
      for (int16_t k = 0; k < member_count(t); ++k)
        if (member_at(t, k) == object) return 1;
  }
  return 0;
}

// Gives 1 as soon as one target lies within the distance. A flight target is measured through its
// members, since the distance is taken to each plane or ship; a flight without targets gives 0.
int16_t near_targets(uint16_t plane, int32_t distance) {
  const uint16_t flight = flight_of(plane);
  const uint8_t kind = target_kind(flight);
  if (kind > TARGETS_OBJECTS) return 0;
  const auto r = static_cast<uint32_t>(distance);
  const uint16_t pos = at(plane, OBJ_POS);
  for (int16_t i = 0; i < target_count(flight); ++i) {
    const uint16_t t = target_at(flight, i);
    if (kind == TARGETS_FLIGHTS) {
      for (int16_t k = 0; k < member_count(t); ++k)
        if (lnear(pos, at(member_at(t, k), OBJ_POS), r) != 0) return 1;
    } else {
      // Places and objects both keep their position at +4.
      if (lnear(pos, at(t, kind == TARGETS_PLACE ? PLACE_POS : OBJ_POS), r) != 0) return 1;
    }
  }
  return 0;
}

// Prepares a plane for a new round and must run before its first mark_contact. The go-home,
// reached and left-area bits stay once set; only the two contact bits at the end start afresh.
void status_prefix(uint16_t plane) {
  if (!has(plane, OBJ_FLAGS28, OBJ28_GO_HOME)) {
    if (plane == player() && kv_seam().can_reach_home(plane) == 0)
      mg_set(plane, OBJ_FLAGS28, OBJ28_GO_HOME);
    else if (rd(rdu(plane, OBJ_DMG_STATE)) > DAMAGE_GO_HOME)
      mg_set(plane, OBJ_FLAGS28, OBJ28_GO_HOME);
  }
  // Leaving the area counts only after it was reached, and never in the same call. Without this
  // order a plane still on its way to a distant target would count as having left.
  if (has(plane, OBJ_FLAGS29, OBJ29_REACHED)) {
    if (!has(plane, OBJ_FLAGS30, OBJ30_LEFT_AREA) && near_targets(plane, AREA_LEFT) == 0)
      mg_set(plane, OBJ_FLAGS30, OBJ30_LEFT_AREA);
  } else if (near_targets(plane, AREA_REACHED) != 0) {
    mg_set(plane, OBJ_FLAGS29, OBJ29_REACHED);
  }
  clear(plane, OBJ_FLAGS31, OBJ31_CLOSE_ARMED);
  clear(plane, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
}

// Judges the danger that B is to A and writes only to A. A close, armed B sets both contact bits;
// a distant one can set the under-attack bit alone, through the targets of its flight.
void mark_contact(uint16_t a, uint16_t b, int16_t near) {
  if (down(b)) return;
  // Here B is armed by its guns bit alone.
  const bool b_armed = !has(b, OBJ_FLAGS27, OBJ27_FIXED_EMPTY);
  if (!has(a, OBJ_FLAGS31, OBJ31_CLOSE_ARMED) && near != 0 && b_armed) {
    const bool landed = ds_rd8(KV_CARRIER_LANDING) != 0 || ds_rd8(KV_HOME_LANDING) != 0;
    // While a landing flag is set the player's plane doesn't get the close bit, but it still
    // counts as under attack.
    if (!(a == player() && landed)) mg_set(a, OBJ_FLAGS31, OBJ31_CLOSE_ARMED);
    mg_set(a, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
    return;
  }
  // Nothing more can be added once A is under attack, and an unarmed or finished B is no danger
  // from a distance.
  if (has(a, OBJ_FLAGS28, OBJ28_UNDER_ATTACK) || !b_armed || has(b, OBJ_FLAGS29, OBJ29_FINISHED)) return;
  if (near != 0) {
    mg_set(a, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
    return;
  }
  const uint16_t bf = flight_of(b), af = flight_of(a);
  // A distant B threatens A if its flight targets A, or if A's flight has task 3 and B's flight
  // targets the first target of A's flight.
  if (targets(bf, a) != 0 || (ds_rd8(at(af, FLT_TASK)) == 3 && targets(bf, target_at(af, 0)) != 0))
    mg_set(a, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
}

// Wider than the guns test in mark_contact: a plane with empty guns but a rocket left is armed
// here and not there.
int16_t object_armed(uint16_t obj) {
  if (kv_seam().has_ordnance(obj) != 0 || kv_seam().rockets_left(obj) != 0 || kv_seam().torpedo_loaded(obj) != 0)
    return 1;
  return has(obj, OBJ_FLAGS27, OBJ27_FIXED_EMPTY) ? 0 : 1;
}

// Clears the ship's own contact and done bits first, so it needs no preparation by the caller, and
// folds the player's distance into the caller's nearest value.
void ship_vs(uint16_t ship, uint16_t list, int16_t count, uint32_t& nearest) {
  clear(ship, OBJ_FLAGS31, OBJ31_CLOSE_ARMED);
  clear(ship, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
  clear(ship, OBJ_FLAGS29, OBJ29_DONE);
  const uint16_t me = player();
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t m = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    const uint32_t d = ldist3(at(ship, OBJ_POS), at(m, OBJ_POS));
    // Taken before the down test, so the player's plane counts for the contact flag even when it
    // is down.
    if (m == me) fold(nearest, d);
    if (down(m)) continue;
    const bool near = d <= GOAL_NEAR;
    const bool armed = object_armed(m) != 0;
    if (!has(ship, OBJ_FLAGS31, OBJ31_CLOSE_ARMED) && near && armed) {
      mg_set(ship, OBJ_FLAGS31, OBJ31_CLOSE_ARMED);
      mg_set(ship, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
    } else if (!has(ship, OBJ_FLAGS28, OBJ28_UNDER_ATTACK) && armed) {
      // A distant armed plane counts only while its flight targets this ship and it is not
      // finished yet.
      if (near || (targets(flight_of(m), ship) != 0 && !has(m, OBJ_FLAGS29, OBJ29_FINISHED)))
        mg_set(ship, OBJ_FLAGS28, OBJ28_UNDER_ATTACK);
    }
  }
  // Done means that no plane threatened the ship in this round and that it isn't sunk; an empty
  // plane list therefore makes a floating ship done.
  if (!has(ship, OBJ_FLAGS28, OBJ28_UNDER_ATTACK) && !has(ship, OBJ_FLAGS27, OBJ27_SUNK)) mg_set(ship, OBJ_FLAGS29, OBJ29_DONE);
}

// Expects the caller to have cleared the place's three status bits. A near armed plane sets the
// approached and threatened bits together; a distant armed one sets only the threatened bit, and
// only if its flight targets the place and it is not finished.
void place_vs(uint16_t place, uint16_t list, int16_t count, uint32_t& nearest) {
  const uint16_t me = player();
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t m = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    const uint32_t d = ldist3(at(place, PLACE_POS), at(m, OBJ_POS));
    if (m == me) fold(nearest, d);
    if (down(m)) continue;
    const bool near = d <= GOAL_NEAR;
    if (has(place, PLACE_FLAGS30, PLACE_APPROACHED)) {
      if (has(place, PLACE_FLAGS30, PLACE_THREATENED) || object_armed(m) == 0) continue;
      if (near) {
        mg_set(place, PLACE_FLAGS30, PLACE_THREATENED);
        continue;
      }
    } else {
      if (near && object_armed(m) != 0) {
        mg_set(place, PLACE_FLAGS30, PLACE_APPROACHED | PLACE_THREATENED);
        continue;
      }
      if (has(place, PLACE_FLAGS30, PLACE_THREATENED) || object_armed(m) == 0) continue;
    }
    if (targets(flight_of(m), place) != 0 && !has(m, OBJ_FLAGS29, OBJ29_FINISHED))
      mg_set(place, PLACE_FLAGS30, PLACE_THREATENED);
  }
  // A place that nobody threatens is still not safe once its damage ratio has reached
  // FRACTION_FULL.
  if (!has(place, PLACE_FLAGS30, PLACE_THREATENED) && kv_seam().place_damage_ratio(place) <= FRACTION_FULL - 1)
    mg_set(place, PLACE_FLAGS30, PLACE_SAFE);
}

void ship_hit_flags(uint16_t ship) {
  if (targets(player_flight(), ship) == 0) return;
  // The ship's type selects a slot byte, the slot selects a record address from a word table, and
  // that record holds the class.
  const uint8_t slot = ds_rd8(static_cast<uint16_t>(KV_SHIP_SLOT + ds_rd8(at(ship, OBJ_TYPE))));
  const uint16_t rec = ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
  const uint8_t cls = ds_rd8(at(rec, SHIP_TYPE_CLASS));
  if (cls == 1) ds_wr8(KV_TGT_SHIP_HIT_C1, 1);
  // A class outside 0, 1, 3 and 4 sets only the general flag below.
  if (cls == 0 || cls == 3 || cls == 4) ds_wr8(KV_TGT_SHIP_HIT_C034, 1);
  ds_wr8(KV_TGT_SHIP_HIT, 1);
}

int16_t crash_imminent(uint16_t plane) {
  // All three conditions must hold at once; a steep plane above CRASH_ALT, for example, gives 0.
  return rd32(plane, OBJ_ALT) <= CRASH_ALT && rd(plane, OBJ_PITCH) < CRASH_PITCH && rd(plane, PLANE_W148) > CRASH_W148 ? 1
                                                                                                                     : 0;
}

// The flight's task number selects the test. Several tests read bits that status_prefix or the
// phases set, so it gives a current answer only after those have run; an unlisted task is never
// done.
int16_t objective_done(uint16_t plane) {
  const uint16_t flight = flight_of(plane);
  switch (ds_rd8(at(flight, FLT_TASK))) {
    case 0:
      return has(plane, OBJ_FLAGS28, OBJ28_GO_HOME) ? 1 : 0;
    case 1:
      return kv_seam().wp_current_pos(at(flight, FLT_WP_INDEX)) == 0 ? 1 : 0;
    case 2:
      return has(plane, OBJ_FLAGS26, OBJ26_OUT) ? 1 : 0;
    case 3:
      if (goal_fraction(flight) == FRACTION_FULL || has(plane, OBJ_FLAGS27, OBJ27_NO_STRAFE)) return 1;
      // Otherwise the plane is done only when ordnance, rockets and guns are all used up; one of
      // them left keeps the task open.
      return kv_seam().has_ordnance(plane) == 0 && kv_seam().rockets_left(plane) == 0 &&
                     has(plane, OBJ_FLAGS27, OBJ27_FIXED_EMPTY)
                 ? 1
                 : 0;
    case 4:
      // Here empty guns are enough, whatever else the plane still carries.
      return goal_fraction(flight) == FRACTION_FULL || has(plane, OBJ_FLAGS30, OBJ30_LEFT_AREA) ||
                     has(plane, OBJ_FLAGS27, OBJ27_FIXED_EMPTY)
                 ? 1
                 : 0;
    case 5: {
      // Only the first target is looked at, even if the flight has more.
      const uint16_t t = target_at(flight, 0);
      switch (target_kind(flight)) {
        case TARGETS_FLIGHTS:
          if (ds_rd8(at(t, FLT_KIND)) != KIND_SHIP) return 0;
          return all_ships_have(t, OBJ_FLAGS29, OBJ29_DONE) || all_ships_have(t, OBJ_FLAGS27, OBJ27_SUNK) ? 1 : 0;
        case TARGETS_PLACE:
          return has(t, PLACE_FLAGS30, PLACE_SAFE) || kv_seam().place_damage_ratio(t) == FRACTION_FULL ? 1 : 0;
        case TARGETS_SHIPS:
          return has(t, OBJ_FLAGS29, OBJ29_DONE) || has(t, OBJ_FLAGS27, OBJ27_SUNK) ? 1 : 0;
        default:
          return 0;
      }
    }
    case 6: {
      const uint16_t t = target_at(flight, 0);
      for (int16_t i = 0; i < member_count(t); ++i) {
        const uint16_t m = member_at(t, i);
        // One member that is unfinished or lacks its done bit keeps the task open; a target flight
        // without members counts as done.
        if (!has(m, OBJ_FLAGS29, OBJ29_FINISHED) || !has(m, OBJ_FLAGS28, OBJ28_DONE)) return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

void update_done(uint16_t plane) {
  // Once reached, the objective stays reached: objective_done is not asked again, so a later
  // change of its conditions can't undo it.
  if (has(plane, OBJ_FLAGS29, OBJ29_OBJECTIVE)) {
    mg_set(plane, OBJ_FLAGS29, OBJ29_FINISHED);
  } else if (objective_done(plane) != 0) {
    mg_set(plane, OBJ_FLAGS29, OBJ29_OBJECTIVE | OBJ29_FINISHED);
  } else if (has(plane, OBJ_FLAGS28, OBJ28_GO_HOME) || has(plane, OBJ_FLAGS26, OBJ26_OUT)) {
    mg_set(plane, OBJ_FLAGS29, OBJ29_FINISHED);
  }
}

// Gives the lost share of a flight's targets, with FRACTION_FULL for all of it. Ships are weighed
// by value, a place by its damage, and planes and single objects by how many are lost; without a
// usable target kind it gives 0.
int16_t goal_fraction(uint16_t flight) {
  const int16_t n = target_count(flight);
  switch (target_kind(flight)) {
    case TARGETS_SHIPS: {
      StackMark mark;
      const ShipSums sums{stk_alloc(2), stk_alloc(4)};
      // Memory from stk_alloc must not be taken as zero, and ship_value adds to both sums.
      wr(sums.value_at, 0);
      wr32(sums.destroyed_at, 0);
      for (int16_t i = 0; i < n; ++i) add_ship(sums, target_at(flight, i));
      return ship_fraction(sums);
    }
    case TARGETS_PLACE: {
      const uint16_t place = target_at(flight, 0);
      const int16_t ratio = cap_fraction(kv_seam().place_damage_ratio(place));
      // Until the results are final, only the damage itself counts.
      if (ds_rd8(KV_RESULTS_FINAL) == 0) return ratio;
      const bool excused = ds_rd8(KV_PLAYER_DONE) != 0 && kv_seam().plane_in_trouble(player()) == 0;
      // At the end, a place on the player's side that isn't marked safe counts as fully lost,
      // unless the player is done and his plane is not in trouble.
      if (!excused && plane_c0(ds_rd8(at(place, PLACE_COUNTRY))) == side_of(player()) &&
          !has(place, PLACE_FLAGS30, PLACE_SAFE))
        return FRACTION_FULL;
      return ratio;
    }
    case TARGETS_FLIGHTS: {
      if (n <= 0) return 0;
      // The first target's kind decides the method for all of them, so the targets are taken to be
      // of one kind.
      const uint8_t first_kind = ds_rd8(at(target_at(flight, 0), FLT_KIND));
      if (first_kind == KIND_SHIP) {
        StackMark mark;
        const ShipSums sums{stk_alloc(2), stk_alloc(4)};
        wr(sums.value_at, 0);
        wr32(sums.destroyed_at, 0);
        for (int16_t i = 0; i < n; ++i) {
          const uint16_t t = target_at(flight, i);
          for (int16_t k = 0; k < member_count(t); ++k) add_ship(sums, member_at(t, k));
        }
        return ship_fraction(sums);
      }
      if (first_kind != KIND_PLANE) return 0;
      int32_t sum = 0;
      uint16_t total = 0;
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t t = target_at(flight, i);
        for (int16_t k = 0; k < member_count(t); ++k) {
          const uint16_t m = member_at(t, k);
          ++total;
          // Each lost member adds a full share: 1 lost of 4 gives FRACTION_FULL / 4 after the
          // division below.
          if (down(m) || lost_at_final(m, t == player_flight())) sum += FRACTION_FULL;
        }
      }
      return cap_fraction(ldiv_sat(sum, static_cast<int16_t>(total)));
    }
    case TARGETS_OBJECTS: {
      if (n <= 0) return 0;
      // When the flight is the player's own, its targets are judged by the close bit instead of
      // the done bit.
      const bool own = flight == player_flight();
      int32_t sum = 0;
      for (int16_t i = 0; i < n; ++i) {
        const uint16_t o = target_at(flight, i);
        if (down(o) || lost_at_final(o, own)) sum += FRACTION_FULL;
      }
      // Two objects count by a quarter of their sum, as the game does.
      if (n == 1) return cap_fraction(static_cast<int16_t>(sum));
      // One lost object gives a quarter of FRACTION_FULL and both give half, so two objects never
      // reach the full value that objective_done compares with.
      if (n == 2) return cap_fraction(static_cast<int16_t>(sum / 4));
      return cap_fraction(ldiv_sat(sum, n));
    }
    default:
      return 0;
  }
}
