// Flight counts and the outcome of each mission type.
#include "flight/mission_outcome.h"

#include <cassert>

#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "flight/kv_seam.h"
#include "sim/attack_plan.h"
#include "sim/fields.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "sim/waypoints.h"
#include "sim/wingman_orders.h"

using namespace fields;

namespace {

// Kind 1 has no name here: its targets are counted, but it falls under no kind test below.
// TARGET_KINDS is the bound from which mo_target_count reports no targets.
constexpr uint8_t TARGET_FLIGHTS = 0, TARGET_SHIPS = 2, TARGET_OBJECTS = 3, TARGET_KINDS = 4;

// Ship classes that count as the main class (1) and the others (0, 3, 4).
constexpr uint8_t SHIP_CLASS_MAIN = 1;

bool mo_flag(uint16_t obj, uint16_t byte, uint8_t bit) { return (ds_rd8(at(obj, byte)) & bit) != 0; }
bool is_down(uint16_t obj) { return kv_seam().plane_is_down(obj) != 0; }
bool player_done() { return ds_rd8(KV_PLAYER_DONE) != 0; }
uint16_t player_plane() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t mo_player_flight() { return ds_rd16(KV_PLAYER_FLIGHT); }
// Sides are judged against the player's plane, so the plane must be set before mo_friendly, patrol
// or the active count of a flight with members is used.
uint8_t player_side() {
  assert(player_plane() != 0);
  return ds_rd8(at(player_plane(), OBJ_SIDE));
}
bool mo_friendly(uint16_t obj) { return ds_rd8(at(obj, OBJ_SIDE)) == player_side(); }

// FLT_MEMBERS holds the address of a separate list of 16-bit object offsets, hence the two reads.
// The target list differs: it lies inside the flight record itself, at FLT_COVER.
uint16_t member(uint16_t flight, int16_t i) {
  assert(i >= 0 && i < rd(flight, FLT_MEMBER_COUNT));
  return rdu(rdu(flight, FLT_MEMBERS), 2u * static_cast<uint16_t>(i));
}

uint8_t mo_target_kind(uint16_t flight) { return ds_rd8(at(flight, FLT_COVER_KIND)); }
// The count is a signed byte. A negative one makes the target loops run zero times and
// first_target give 0.
int16_t mo_target_count(uint16_t flight) {
  return mo_target_kind(flight) >= TARGET_KINDS ? 0 : static_cast<int16_t>(s8(ds_rd8(at(flight, FLT_COVER_COUNT))));
}
uint16_t target(uint16_t flight, int16_t i) {
  assert(i >= 0 && i < mo_target_count(flight));
  return rdu(flight, FLT_COVER + 2u * static_cast<uint16_t>(i));
}
// The flight's first target, 0 when it has none.
uint16_t first_target(uint16_t flight) { return mo_target_count(flight) > 0 ? target(flight, 0) : 0; }
// The first target when the targets are flights, else 0.
uint16_t target_flight(uint16_t flight) { return mo_target_kind(flight) == TARGET_FLIGHTS ? first_target(flight) : 0; }

// The first member of the flight (in list order) that reached its target area.
uint16_t first_reacher(uint16_t flight) {
  for (int16_t i = 0; i < flight_size(flight); ++i)
    if (mo_flag(member(flight, i), OBJ_FLAGS29, OBJ29_REACHED)) return member(flight, i);
  return 0;
}

// Three steps: the type byte picks a slot in the table at KV_SHIP_SLOT, the slot picks a record
// address from the list that KV_SHIP_RECS points to, and the class byte is read from that record.
uint8_t ship_class(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return ds_rd8(at(rdu(ds_rd16(KV_SHIP_RECS), 2u * slot), SHIP_TYPE_CLASS));
}

// lost x 1024 / count, 0 without members.
int16_t lost_fraction(int16_t lost, int16_t count) {
  // The product is taken in 32 bits so that it can't overflow. One lost of three gives 1024 / 3 =
  // 341.
  return count == 0 ? 0 : s16(static_cast<uint32_t>(idiv32(int32_t{lost} * FRACTION_FULL, count)));
}

struct Result {
  int16_t code;
  int16_t fraction;
};

// ---- Type 0: a duel with an ace --------------------------------------------------
Result ace_duel(uint16_t f) {
  const bool reached = mo_flag(player_plane(), OBJ_FLAGS29, OBJ29_REACHED);
  const bool f_active = kv_flight_active_5254(f) > 0;
  // win is also a marker below: FRACTION_FULL, when the ace's killed flag is set, selects code 4
  // where the half value selects 6.
  const int16_t win = ds_rd8(KV_ACE_KILLED) != 0 ? FRACTION_FULL : FRACTION_FULL / 2;
  const int16_t lose = ds_rd8(KV_ACE_VICTOR) != 0 ? 5 : 7;
  const uint8_t kind = mo_target_kind(f);
  const uint16_t g = first_target(f);
  // The cases without a win: targets of another kind, or an object target that is missing or not
  // down. The lose code applies when the own flight has no active member left.
  if (kind != TARGET_FLIGHTS && (kind != TARGET_OBJECTS || g == 0 || !is_down(g))) {
    if (!reached) return {1, 0};
    return {f_active ? int16_t{3} : lose, 0};
  }
  if (kind == TARGET_FLIGHTS && g != 0) {
    const bool g_active = kv_flight_active_5254(g) > 0;
    // Short of the target area the code stays 1, but a target flight with no active member still
    // earns the win fraction.
    if (!reached) return {1, g_active ? int16_t{0} : win};
    if (g_active) return {f_active ? int16_t{3} : lose, 0};
    if (f_active) return {win == FRACTION_FULL ? int16_t{4} : int16_t{6}, win};
    return {2, win};
  }
  // What is left is a downed object target, or the flight kind with no target in its list, which
  // is scored in the same way.
  if (reached && f_active) return {win == FRACTION_FULL ? int16_t{4} : int16_t{6}, win};
  return {reached ? int16_t{2} : int16_t{1}, win};
}

// ---- Types 1 and 3: squadron duel and fighter sweep -------------------------------
Result flight_duel(uint16_t f, bool sweep) {
  const uint16_t t = target_flight(f);
  const int16_t size = flight_size(t), lost = flight_lost(t);
  const int16_t fraction = lost_fraction(lost, size);
  // Without a plane in the target area the code is 1 whatever was shot down; the fraction still
  // credits the target's losses.
  if (first_reacher(f) == 0) return {1, fraction};
  const int16_t own = flight_lost(f);
  // A missing target flight counts as wiped out.
  const bool wiped = kv_flight_active_5254(t) == 0;
  // Half is rounded up, so 5 planes give 3. The sweep needs more than half and the squadron duel
  // at least half: with 2 of 4 lost, the sweep gives 7 and the duel 6.
  const int16_t half = static_cast<int16_t>((size + 1) / 2);
  int16_t code = 0;
  if (sweep) {
    if (wiped)
      code = own > 0 ? 3 : 2;
    else if (lost == 0)
      code = 4;
    else if (lost > half)
      code = 5;
    else
      code = lost == 1 ? 6 : 7;
  } else if (own == 0 && lost == 0) {
    // A missing target flight has size and losses of 0, so it also ends here when the own flight
    // is whole.
    code = 2;
  } else {
    // These values last only when the target is wiped out; otherwise one of the branches below
    // replaces them.
    code = own > 0 ? 4 : 3;
    if (!wiped) {
      if (lost == 0)
        code = 5;
      else if (lost >= half)
        code = 6;
      else
        code = lost == 1 ? 7 : 8;
    }
  }
  return {code, fraction};
}

// ---- Type 2: combat air patrol ----------------------------------------------------
Result patrol(uint16_t f) {
  const int16_t l = flight_lost(f);
  const int16_t k = rd(at(KV_SIM_OUT, SO_FLT_PLANES));
  // The enemy planes at mission start: the other side's list of the goals.
  const int16_t enemies = rd(player_side() == 0 ? KV_SIDE1_PLANE_COUNT : KV_SIDE0_PLANE_COUNT);
  // K x 1024 kept to 16 bits, as the game computes it.
  const int16_t fraction = enemies == 0 ? int16_t{0} : idiv16(mul16(k, FRACTION_FULL), enemies);
  // The tests run from the special cases to the widest margin, so the last branch means exactly
  // one more kill than losses. With l = 2, k = 3 gives 8, k = 4 to 6 gives 7 and k = 7 gives 6.
  int16_t code = 0;
  if (k == 0 && l == 0)
    code = kv_seam().wp_current_pos(at(f, FLT_WP_INDEX)) != 0 ? 2 : 1;
  else if (k == 0)
    code = 3;
  else if (k < l)
    code = 4;
  else if (k == l)
    code = 5;
  else if (k > l + 4)
    code = 6;
  else if (k > l + 1)
    code = 7;
  else
    code = 8;
  return {code, fraction};
}

// ---- Types 4 and 7: scramble and intercept ------------------------------------------
// Whether flight x has g among its targets or, when g is a flight
// (g_is_flight), one of g's members.
bool attacks(uint16_t x, uint16_t g, bool g_is_flight) {
  for (int16_t i = 0; i < mo_target_count(x); ++i) {
    const uint16_t t = target(x, i);
    if (t == g) return true;
    if (g_is_flight)
      for (int16_t m = 0; m < flight_size(g); ++m)
        if (t == member(g, m)) return true;
  }
  return false;
}

Result defence(uint16_t f, bool scramble) {
  // Here the own flight's target is the thing to be defended, so a low goal fraction is the good
  // result and the formulas below subtract it.
  const int16_t fr = kv_seam().goal_fraction(f);
  const int16_t q = quartile(fr);
  // Gives 3 to 7 for quartiles 0 to 4; codes 1 and 2 come from the test after the loop.
  int16_t code = static_cast<int16_t>(q + 3);
  const uint16_t g = first_target(f);
  int16_t n = 0, l = 0;
  if (g != 0) {
    const uint16_t flights = ds_rd16(layout_var(G_flights));
    const int16_t count = rd(KV_FLIGHT_COUNT);
    for (int16_t i = 0; i < count; ++i) {
      const uint16_t x = at(flights, uint32_t{FLT_SIZE} * static_cast<uint16_t>(i));
      // The own flight is skipped because it has g in its own target list and would be counted as
      // an attacker.
      if (x == f || !attacks(x, g, mo_target_kind(f) == TARGET_FLIGHTS)) continue;
      n = add16(n, flight_size(x));
      l = add16(l, flight_lost(x));
    }
  }
  // An untouched target with all attackers lost. With no attackers found, n and l are both 0 and
  // the test holds too.
  if (q == 0 && l == n) code = flight_lost(f) > 0 ? 2 : 1;
  // l x 1024 kept to 16 bits; the divisions are signed 16-bit ones.
  const int16_t a = n == 0 ? int16_t{0} : idiv16(mul16(l, FRACTION_FULL), n);
  // The target's survival weighs three quarters in a scramble and half in an intercept; the
  // attackers' losses make up the rest. With fr = 0 and 2 of 4 attackers lost, a is 512: a
  // scramble gives 768 + 128 = 896, an intercept 512 + 256 = 768.
  const int16_t fraction = scramble ? add16(idiv16(sub16(3 * FRACTION_FULL, mul16(3, fr)), 4), idiv16(a, 4))
                                    : add16(idiv16(sub16(FRACTION_FULL, fr), 2), idiv16(a, 2));
  return {code, fraction};
}

// ---- Type 5: no generated mission --------------------------------------------------
Result free_flight() {
  switch (ds_rd8(KV_CARRIER_LANDING)) {
    case 0: return {4, 0};
    case 1: return {1, 0};
    case 2: return {2, 0};
    case 3: return {3, 0};
    default: return {-1, 0};
  }
}

// ---- Type 6: escort ---------------------------------------------------------------
Result escort(uint16_t f) {
  // The own losses decide the code only while the escorted flight is complete or missing; any loss
  // there replaces it.
  int16_t code = flight_lost(f) > 0 ? 2 : 1;
  const uint16_t t = target_flight(f);
  const int16_t u = flight_size(t), active = kv_flight_active_5254(t);
  if (t != 0 && active != u) {
    if (active == 0)
      code = 3;
    else if (active >= (u + 1) / 2)
      code = 4;
    else
      code = 5;
  }
  // The active count is passed in place of the losses, so this is the surviving share: 3 of 5
  // gives 614.
  return {code, lost_fraction(active, u)};
}

// ---- Type 8: anti-shipping strike -------------------------------------------------
struct ShipCounts {
  int16_t total = 0, c1 = 0, c0 = 0, s = 0, s1 = 0, s0 = 0;
  uint16_t only = 0;  // the ship when there is one
};

void count_ship(ShipCounts& c, uint16_t ship) {
  const uint8_t cls = ship_class(ship);
  const bool gone = mo_flag(ship, OBJ_FLAGS27, OBJ27_SUNK);
  // A ship of a class outside 0, 1, 3 and 4 is in neither group and counts in total and s alone.
  const bool main = cls == SHIP_CLASS_MAIN, other = cls == 0 || cls == 3 || cls == 4;
  ++c.total;
  c.only = ship;
  if (main) ++c.c1;
  if (other) ++c.c0;
  if (gone) ++c.s;
  if (gone && main) ++c.s1;
  if (gone && other) ++c.s0;
}

Result ship_strike(uint16_t f) {
  ShipCounts c;
  if (mo_target_kind(f) == TARGET_SHIPS) {
    for (int16_t i = 0; i < mo_target_count(f); ++i) count_ship(c, target(f, i));
  } else if (mo_target_kind(f) == TARGET_FLIGHTS) {
    for (int16_t i = 0; i < mo_target_count(f); ++i) {
      const uint16_t g = target(f, i);
      for (int16_t m = 0; m < flight_size(g); ++m) count_ship(c, member(g, m));
    }
  }
  const int16_t q = quartile(kv_seam().goal_fraction(f));
  // Unlike in the duels, nothing is credited before the target area is reached.
  if (first_reacher(f) == 0) return {1, 0};
  const bool hit = ds_rd8(KV_TGT_SHIP_HIT) != 0, hit_c1 = ds_rd8(KV_TGT_SHIP_HIT_C1) != 0;
  const bool hit_c034 = ds_rd8(KV_TGT_SHIP_HIT_C034) != 0;
  if (c.total == 1) {
    const bool main = ship_class(c.only) == SHIP_CLASS_MAIN, gone = c.s != 0;
    if (main && gone) return {2, 1024};
    // A main class ship that was sunk has already returned, so this is one hit but still afloat.
    if (hit_c1 && c.s1 == 0 && main) return {3, 512};
    if (gone) return {4, 1024};
    if (!hit) return {6, 0};
    return {5, 409};
  }
  // This must come before the all-sunk test, which also holds when no ship was counted (0 == 0).
  if (q == 0) return {7, 0};
  if (c.s == c.total) return {8, 1024};
  // Main class ships take precedence. When there are some but none was hit or sunk, the other
  // classes are not looked at and the quartile decides.
  if (c.c1 > 0) {
    if (c.s1 == 0 && hit_c1) return {9, 512};
    if (c.s1 > 0) return {10, 819};
  } else if (c.c0 > 0) {
    if (c.s0 == 0 && hit_c034) return {11, 512};
    if (c.s0 > 0) return {12, 819};
  }
  switch (q) {
    case 1: return {13, 307};
    case 2: return {14, 512};
    case 3: return {15, 819};
    default: return {-1, 0};
  }
}

// ---- Types 9 and 10: ground attack and kamikaze attack ------------------------------
Result ground_attack(uint16_t f) {
  const int16_t fr = kv_seam().goal_fraction(f);
  // The fraction is reported even when the area was not reached; only the code is held at 1.
  if (first_reacher(f) == 0) return {1, fr};
  return {static_cast<int16_t>(quartile(fr) + 2), fr};
}

Result kamikaze(uint16_t f) {
  const int16_t fr = kv_seam().goal_fraction(f);
  // 4 is kept for fractions 307 to 715, the range that none of the tests below takes.
  int16_t code = 4;
  if (fr == 0)
    code = flight_lost(f) > 0 ? 2 : 1;
  else if (fr < QUARTILE_1)
    code = 3;
  else if (fr > QUARTILE_2 - 1)
    code = 5;
  // The fraction is turned round, so what was destroyed lowers it: fr = 716 gives code 5 and 308.
  return {code, sub16(FRACTION_FULL, fr)};
}

}  // namespace

int16_t kv_flight_active_5254(uint16_t flight) {
  if (flight == 0) return 0;
  const bool done = player_done();
  int16_t n = 0;
  switch (ds_rd8(at(flight, FLT_KIND))) {
    case KIND_SHIP:
      for (int16_t i = 0; i < flight_size(flight); ++i) {
        const uint16_t s = member(flight, i);
        if (mo_flag(s, OBJ_FLAGS27, OBJ27_SUNK)) continue;
        // An enemy ship afloat always counts. A friendly one counts once the player is done or its
        // own done bit is set, so until then flight_lost reports it as lost.
        if (!mo_friendly(s) || done || mo_flag(s, OBJ_FLAGS29, OBJ29_DONE)) ++n;
      }
      return n;
    case KIND_PLANE: {
      const bool own = flight == mo_player_flight();
      for (int16_t i = 0; i < flight_size(flight); ++i) {
        const uint16_t p = member(flight, i);
        if (is_down(p)) continue;
        if (mo_friendly(p)) {
          // A friendly plane close to an armed enemy is not yet safe in the
          // player's flight; in others it counts once clear of combat.
          if (own && !done && mo_flag(p, OBJ_FLAGS31, OBJ31_CLOSE_ARMED)) continue;
          if (!own && !done && !mo_flag(p, OBJ_FLAGS28, OBJ28_DONE)) continue;
        }
        // Enemy planes get here whenever they are not down; the player's done flag lifts both
        // conditions on friendly ones.
        ++n;
      }
      return n;
    }
    default: return 0;
  }
}

int16_t flight_size(uint16_t flight) { return flight == 0 ? int16_t{0} : rd(flight, FLT_MEMBER_COUNT); }

// A flight that is neither planes nor ships has no active members, so its whole member count comes
// out as lost.
int16_t flight_lost(uint16_t flight) { return sub16(flight_size(flight), kv_flight_active_5254(flight)); }

int16_t aircraft_lost() {
  const uint16_t f = mo_player_flight(), player = player_plane();
  const bool lost = ds_rd8(KV_PLAYER_LOST) != 0, done = player_done();
  int16_t n = 0;
  for (int16_t i = 0; i < flight_size(f); ++i) {
    const uint16_t p = member(f, i);
    // One condition joined by "or", so a plane that meets several of the causes is counted once.
    // The player's lost flag covers a plane that is not itself down.
    if (is_down(p) || (p == player && lost) || (!done && mo_flag(p, OBJ_FLAGS31, OBJ31_CLOSE_ARMED))) ++n;
  }
  return n;
}

int16_t reached_area() { return first_reacher(mo_player_flight()) != 0 ? 1 : 0; }

// Zero and full have steps of their own: 1 gives 1 and 1023 gives 3. A negative fraction is not 0
// and falls into step 1.
int16_t quartile(int16_t fraction) {
  if (fraction == 0) return 0;
  if (fraction < QUARTILE_1) return 1;
  if (fraction < QUARTILE_2) return 2;
  if (fraction < FRACTION_FULL) return 3;
  return 4;
}

void mission_result(uint16_t outcome_at, uint16_t fraction_at) {
  const uint16_t f = mo_player_flight();
  // An unknown mission type leaves this value, so both result words are written in every case.
  Result r{-1, 0};
  switch (ds_rd8(KV_MISSION_KIND)) {
    case MT_ACE_DUEL: r = ace_duel(f); break;
    case MT_SQUADRON_DUEL: r = flight_duel(f, false); break;
    case MT_PATROL: r = patrol(f); break;
    case MT_SWEEP: r = flight_duel(f, true); break;
    case MT_SCRAMBLE: r = defence(f, true); break;
    case MT_FREE: r = free_flight(); break;
    case MT_ESCORT: r = escort(f); break;
    case MT_INTERCEPT: r = defence(f, false); break;
    case MT_SHIP_STRIKE: r = ship_strike(f); break;
    case MT_GROUND_ATTACK: r = ground_attack(f); break;
    case MT_KAMIKAZE: r = kamikaze(f); break;
    default: break;
  }
  wr(outcome_at, r.code);
  wr(fraction_at, r.fraction);
}
