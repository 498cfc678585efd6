// Target selection and threat scoring.
#include "sim/targets.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/scenario_build.h"
#include "sim/scenario_scan.h"
#include "sim/tactics.h"
#include "sim/type_data.h"
#include "sim/waypoints.h"
#include "sim/wingman_orders.h"
#include "world/fixed_math.h"
#include "world/orient.h"

using namespace fields;

namespace {

// +26 bits 0 (out of the fight) and 6 (down).
constexpr uint8_t OBJ26_DOWN_MASK = 0x41;
// The far address under which the flight program's states name ai_think_target.
constexpr uint32_t THINK_TARGET_ADDR = 0x1142'100D;
constexpr uint16_t ATTACK_KIND_SHIP = 5;
constexpr int16_t CLIMB_PRIORITY = 7;
constexpr int32_t CLIMB_TOP = 4096;
// Ground and gun-range air offers share priority 6, so between them the score decides. The
// longer-range pursuit and dive offers rank below both, whatever their score.
constexpr int16_t OFFER_GROUND = 6, OFFER_PURSUE = 2, OFFER_DIVE = 0, OFFER_PLANE = 6;
constexpr int16_t TARG_RADIO_RECORD_BYTES = 24, HELP_RECORD_BYTES = 26, RADIO_SPEAKER = 22;
constexpr int16_t WING_COVER_AIM = 200, WING_PASS_BONUS = 9000, ORDER_ENGAGE = 15000, ORDER_OTHER = 5000;
constexpr int MAX_LISTED = 16;
constexpr uint16_t PLANE_SPEED = 108;  // i16: forward speed per frame (fm_state body displacement)
constexpr uint8_t PLACE_NEVER_TARGET = 13;

void targ_set8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) | bits)); }
void clr8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) & ~bits)); }
uint16_t targ_pos(uint16_t obj) { return at(obj, OBJ_POS); }
int32_t targ_dist2(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(targ_pos(a), targ_pos(b))); }

uint16_t targ_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t targ_flight_of(uint16_t obj) { return rdu(obj, OBJ_FLIGHT); }
uint16_t targ_state_of(uint16_t obj) { return rdu(obj, OBJ_BRAIN + BRAIN_STATE); }
uint16_t targ_state_flags(uint16_t obj) { return rdu(targ_state_of(obj), SC_FLAGS); }
uint8_t targ_ai_class(uint16_t plane) { return ds_rd8(at(plane_aircraft_rec(plane), AC_CLASS)); }
uint16_t pair_leader(uint16_t plane) { return rdu(plane, PLANE_PAIR_LEADER); }
uint16_t targ_target_of(uint16_t plane) { return rdu(plane, PLANE_TARGET); }
uint8_t cover_count(uint16_t flight) { return ds_rd8(at(flight, FLT_COVER_COUNT)); }
uint8_t cover_kind(uint16_t flight) { return ds_rd8(at(flight, FLT_COVER_KIND)); }
uint16_t cover_first(uint16_t flight) { return rdu(flight, FLT_COVER); }
uint16_t targ_member(uint16_t flight, int i) { return rdu(rdu(flight, FLT_MEMBERS), 2u * static_cast<uint32_t>(i)); }
int16_t targ_member_count(uint16_t flight) { return rd(flight, FLT_MEMBER_COUNT); }
// Entries for a list of the flight's members (at least one).
uint32_t room(uint16_t flight) { return targ_member_count(flight) > 0 ? static_cast<uint32_t>(targ_member_count(flight)) : 1u; }

bool in_cover_list(uint16_t flight, uint16_t obj) {
  for (int i = 0; i < cover_count(flight); ++i)
    if (rdu(flight, FLT_COVER + 2u * static_cast<uint32_t>(i)) == obj) return true;
  return false;
}

uint16_t ship_type_rec(uint16_t ship) {
  // The type byte is looked up twice: it first picks a slot byte from one table, and the slot then
  // picks a near pointer from the record table.
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return rdu(ds_rd16(KV_SHIP_RECS), 2u * slot);
}

void targ_enter(uint16_t plane, uint16_t state) { brain_set_state(at(plane, OBJ_BRAIN), state); }

// A zeroed radio record in the data segment naming the speaker, queued in group 7.
void targ_radio7(int16_t message, uint16_t speaker, int16_t bytes) {
  // The record is released with this mark on return, so its address must not be kept here. The
  // size passed in must be at least RADIO_SPEAKER + 2 = 24 bytes, or the speaker word would land
  // past its end.
  StackMark mark;
  const uint16_t rec = stk_alloc(static_cast<uint32_t>(bytes));
  for (int16_t i = 0; i < bytes; ++i) ds_wr8(at(rec, static_cast<uint32_t>(i)), 0);
  ds_wr16(at(rec, RADIO_SPEAKER), speaker);
  flight_calls().radio_queue7(message, rec, 0);
}

// Class factors are fixed point with 1024 as one: a score of 3000 with a factor of 512 gives 3000
// * 512 >> 10 = 1500. The result is cut to 16 bits, not clamped.
int16_t class_scaled(int32_t score, int16_t cls) {
  const int16_t factor = rd(KV_CLASS_FACTORS, 2u * static_cast<uint16_t>(cls));
  return s16(static_cast<uint32_t>(sar32(s32(static_cast<int64_t>(score) * factor), 10)));
}

// The plane summary (plane_rec) of an object, in a data-segment temporary.
uint16_t summary(uint16_t obj) {
  // No StackMark is taken here, because the temporary must outlive the call. The caller has to
  // hold a mark of its own, which then frees the copy.
  const uint16_t s = stk_alloc(SUM_SIZE);
  for (uint16_t i = 0; i < SUM_SPEED; ++i) ds_wr8(at(s, i), ds_rd8(at(obj, OBJ_POS + i)));
  ds_wr16(at(s, SUM_SPEED), rdu(obj, PLANE_SPEED));
  return s;
}

// |x| of a 16-bit angle, 8000h counting as 7FFFh.
uint32_t angle_mag(uint16_t a) {
  const int16_t v = s16(a);
  return v == -32768 ? 0x7FFFu : static_cast<uint32_t>(v < 0 ? -v : v);
}

// Ship groups of another side: the chosen ship of each near group is offered.
bool offer_ship_groups(uint16_t p, bool type_filter) {
  bool made = false;
  const uint16_t order = ds_rd16(KV_FLIGHT_ORDER);
  const uint16_t own_flight = targ_flight_of(p);
  const int16_t groups = s16(ds_rd16(KV_ORDER_SHIP_GROUPS));
  for (int16_t g = 0; g < groups; ++g) {
    // The ship groups fill the first KV_ORDER_SHIP_GROUPS entries of the flight order, which is
    // why the loop needs no test of the flight's kind.
    const uint16_t group = rdu(order, 2u * static_cast<uint16_t>(g));
    if (ds_rd8(at(group, FLT_SIDE)) == ds_rd8(at(p, OBJ_SIDE))) continue;
    uint16_t best = 0;
    int16_t best_priority = 100;
    bool near = false;
    for (int16_t i = 0; i < targ_member_count(group); ++i) {
      const uint16_t ship = targ_member(group, i);
      if ((ds_rd8(at(ship, OBJ_FLAGS27)) & OBJ27_SUNK) != 0) continue;
      // Nearness belongs to the group and is tested before the type filter, so a ship that may not
      // be strafed itself can still bring its group into range.
      if (targ_dist2(p, ship) < SHIP_GROUP_NEAR) near = true;
      if (type_filter && ds_rd8(at(ship_type_rec(ship), SHIP_TYPE_STRAFE)) == 0) continue;
      // Three cases end the search at once, whatever the other priorities: the ship this plane is
      // already ordered to attack, the ship its own flight covers first, and a ship with a
      // negative priority.
      const bool attacking = rd32(p, PLANE_ATTACK_COUNTDOWN) != 0 && ds_rd8(at(p, PLANE_ATTACK_KIND)) == ATTACK_KIND_SHIP &&
                             rdu(p, PLANE_ATTACK_TARGET) == ship;
      const bool escorted = cover_kind(own_flight) == COVER_SHIPS && cover_count(own_flight) > 0 && cover_first(own_flight) == ship;
      const int16_t priority = ship_priority(ship);
      if (attacking || escorted || priority < 0) {
        best = ship;
        break;
      }
      // A lower number is the better target. On a tie the earlier ship stays, and a priority of
      // 100 or more cannot win.
      if (priority < best_priority) {
        best = ship;
        best_priority = priority;
      }
    }
    if (best == 0 || !near) continue;
    const int16_t score = class_scaled(GROUND_SCORE, kv_target_class(p, best, 0));
    if (score == 0) continue;
    offer(OFFER_GROUND, ACTION_ATTACK_SHIP, best, score);
    made = true;
  }
  return made;
}

bool offer_places(uint16_t p) {
  bool made = false;
  const uint16_t places = ds_rd16(layout_var(G_places));
  const int16_t n = s16(ds_rd16(KV_PLACE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t place = at(places, PLACE_SIZE * static_cast<uint32_t>(i));
    if (ds_rd8(at(place, PLACE_KIND)) == PLACE_NEVER_TARGET) continue;
    // A place has no side of its own. Its country byte is turned into a side through the side
    // table before the comparison.
    if (ds_rd8(at(KV_SIDE_TABLE, ds_rd8(at(place, PLACE_COUNTRY)))) == ds_rd8(at(p, OBJ_SIDE))) continue;
    if (static_cast<int32_t>(ldist2(targ_pos(p), at(place, PLACE_POS))) >= PLACE_NEAR) continue;
    const int16_t score = class_scaled(GROUND_SCORE, kv_target_class(p, place, 1));
    if (score == 0) continue;
    offer(OFFER_GROUND, ACTION_ATTACK_PLACE, place, score);
    made = true;
  }
  return made;
}

// Class of a target that the flight was sent against. In a flight led by the player this calls for
// help and gives class 0 instead, so merely scoring a target through kv_target_class can send a
// radio message.
int16_t covered_class(uint16_t p, int8_t kind) {
  if (flight_leader(targ_flight_of(p)) != targ_player()) return kind == 3 && has_ordnance(p) == 0 ? 2 : 4;
  help_msg(p);
  return 0;
}

}  // namespace

int16_t plane_is_down(uint16_t plane) { return (ds_rd8(u16(plane + OBJ_FLAGS26)) & OBJ26_DOWN_MASK) != 0 ? 1 : 0; }

// ---- The best offer ---------------------------------------------------------------

int16_t cmp3_gt(uint16_t a, uint16_t b) {
  // Compares the three signed words in order, and the first that differs decides. Equal records
  // give 0, so in offer_keep the earlier of two equal offers stays.
  for (uint16_t k = 0; k < 3; ++k) {
    const int16_t x = rd(a, 2u * k), y = rd(b, 2u * k);
    if (x != y) return x > y ? 1 : 0;
  }
  return 0;
}

void offer_keep(uint16_t record) {
  // The caller must have cleared KV_BEST_OFFER before the round, as ai_think_target does. An offer
  // whose keys are all zero cannot replace the cleared record, so the fallback action stored there
  // survives it.
  if (cmp3_gt(record, KV_BEST_OFFER) == 0) return;
  for (uint16_t i = 0; i < OFFER_SIZE; ++i) ds_wr8(at(KV_BEST_OFFER, i), ds_rd8(at(record, i)));
}

void offer(int16_t priority, uint16_t action, uint16_t target, int16_t score) {
  StackMark mark;
  const uint16_t r = stk_alloc(OFFER_SIZE);
  ds_wr16(at(r, OFFER_PRIORITY), u16(priority));
  ds_wr16(at(r, OFFER_SCORE), u16(score));
  // The third key is the same for every offer made here, so only priority and score can separate
  // two of them.
  ds_wr16(at(r, OFFER_KEY3), 0);
  ds_wr16(at(r, OFFER_TARGET), target);
  ds_wr16(at(r, OFFER_ACTION), action);
  ds_wr16(at(r, OFFER_SPARE), 0);
  offer_keep(r);
}

// The urge to climb grows as the plane gets lower, one step per 512 units. Altitude 300 gives 7
// and beats a gun-range attack; 600 gives 6 and then loses to any attack with a positive score;
// 2048 gives 3; from 3584 up it is 0.
void offer_climb(uint16_t plane, uint16_t target) {
  const int32_t alt = rd32(plane, OBJ_ALT);
  int16_t priority = 0;
  if (alt < 0)
    priority = CLIMB_PRIORITY;
  else if (alt < CLIMB_TOP)
    priority = s16(static_cast<uint32_t>(CLIMB_PRIORITY - (alt >> 9)));
  offer(priority, KV_STATE_CLIMB, target, 0);
}

// ---- Scores -------------------------------------------------------------------------

int16_t aim_factor(uint16_t target_pos, uint16_t own_pos, uint16_t angles) {
  StackMark mark;
  const uint16_t dir = stk_alloc(6);
  angles_to(dir, target_pos, own_pos);
  // Only the first and third words of the angle triples count; the middle one is ignored. The
  // 16-bit subtraction wraps, so a difference across the zero heading still comes out as the short
  // way round.
  const uint16_t pitch = u16(ds_rd16(dir) - ds_rd16(angles));
  const uint16_t heading = u16(ds_rd16(at(dir, 4)) - ds_rd16(at(angles, 4)));
  // The two errors are added and the result runs from 255 when exactly on line down to 1. With
  // 4000h (90 degrees) off in both, FFFFh - 8000h = 7FFFh, which gives 127. The floor of 1 keeps a
  // bad angle from zeroing a product.
  const uint32_t v = (0xFFFFu - angle_mag(pitch) - angle_mag(heading)) >> 8;
  return static_cast<int16_t>(v < 1 ? 1 : v);
}

int16_t threat_score(uint16_t a, uint16_t b, uint16_t out_aim) {
  const int16_t m = s16(ldist3(at(a, SUM_POS), at(b, SUM_POS)));
  // The window holds three distances: nearest, best and farthest. Outside it the score is 0, which
  // offer_air_target takes as out of gun range. Inside, q is the distance from the best range and
  // r the width of that side of the window.
  const uint16_t window = ds_rd16(KV_FIGHT_WINDOW);
  const int16_t nearest = rd(window, 0), best = rd(window, 2), farthest = rd(window, 4);
  int16_t q = 0, r = 0;
  if (m > best) {
    if (m > farthest) return 0;
    q = sub16(m, best);
    r = sub16(farthest, best);
  } else {
    if (m < nearest) return 0;
    q = sub16(best, m);
    r = sub16(best, nearest);
  }
  StackMark mark;
  const uint16_t angles = stk_alloc(6);
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr16(at(angles, 2u * k), u16(ds_rd16(at(a, SUM_ANGLES + 2u * k)) + ds_rd16(at(KV_THREAT_ANGLES_T, 2u * k))));
  // How well a points at b, using a's angles plus a fixed offset. This is the value handed out
  // through out_aim, which is left unwritten when the range test has already returned.
  const int16_t t = aim_factor(at(b, SUM_POS), at(a, SUM_POS), angles);
  if (out_aim != 0) ds_wr16(out_aim, u16(t));
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr16(at(angles, 2u * k), u16(ds_rd16(at(KV_THREAT_ANGLES_V, 2u * k)) - ds_rd16(at(a, SUM_ANGLES + 2u * k))));
  // The second factor looks along the opposite line, from b's position to a, and compares it with
  // a fixed triple minus a's angles. The angles of b are not read.
  const int16_t v = aim_factor(at(a, SUM_POS), at(b, SUM_POS), angles);
  // Range factor from 256 at the best distance down to 0 at the edge, rounded down to steps of 32.
  // Halfway out gives 128; the last eighth before the edge gives 0.
  const int32_t c = ldiv_sat(shl32(sub16(r, q), 8), r) & 0xFFE0;
  // The aim of a counts squared, so it weighs more than the second factor. With both at 255 and
  // the best range: 255 * 255 >> 8 = 254, times 255 >> 1 = 32385, times 256 >> 9 = 16192, which
  // still fits 16 bits.
  const int32_t tv = (((int32_t{t} * t) >> 8) * v) >> 1;
  return s16(static_cast<uint32_t>((c * tv) >> 9));
}

// Sorts a target by the task of the plane's flight into a class that indexes the factor table of
// class_scaled. With place_flag set, target is a place record and not an object, so its object
// fields must not be read; is_ship tests the flag first for that reason.
int16_t kv_target_class(uint16_t plane, uint16_t target, int16_t place_flag) {
  const uint16_t flight = targ_flight_of(plane);
  const auto kind = s8(ds_rd8(at(flight, FLT_TASK)));
  const bool is_ship = place_flag == 0 && ds_rd8(at(target, OBJ_KIND)) != 0;
  const uint8_t attack_kind = ds_rd8(at(plane, PLANE_ATTACK_KIND));
  // A running attack order overrides the flight's task. For ships and places only the ordered
  // target counts.
  if (rd32(plane, PLANE_ATTACK_COUNTDOWN) != 0 && attack_kind != 0) {
    if (place_flag != 0 || is_ship) return rdu(plane, PLANE_ATTACK_TARGET) == target ? 4 : 0;
    if (attack_kind > 4) return 1;
    // Attack kinds 1 to 4 stand for aircraft classes 0 to 3: kind 3 puts a target of class 2 in
    // class 4 and other aircraft in class 1.
    return attack_kind == targ_ai_class(target) + 1 ? 4 : 1;
  }
  if (place_flag != 0) return (kind == 2 || kind == 3) && in_cover_list(flight, target) ? covered_class(plane, kind) : 0;
  switch (kind) {
    case 3:
      // A pure fighter on this task goes for aircraft only. Other planes fall through and are
      // treated as on task 2, which wants the covered ships.
      if (is_pure_fighter(plane) != 0) return is_ship ? 0 : 2;
      [[fallthrough]];
    case 2:
      if (!is_ship) return 0;
      return covers(target, plane) != 0 ? covered_class(plane, kind) : 0;
    case 4:
      if (is_ship) return 0;
      return covers(target, plane) != 0 ? 4 : 2;
    case 5: {
      if (is_ship) return 0;
      const uint16_t tf = targ_flight_of(target);
      // Note the argument order: covers looks in the cover list of its second argument's flight.
      // Here it asks whether the enemy's flight is tasked on the very ship this flight covers. The
      // next line asks the reverse, and the last compares the lists directly.
      if (cover_kind(flight) == COVER_SHIPS && cover_count(flight) > 0) return covers(cover_first(flight), target) != 0 ? 4 : 2;
      if (cover_kind(tf) == COVER_SHIPS && cover_count(tf) > 0) return covers(cover_first(tf), plane) != 0 ? 4 : 2;
      return cover_count(flight) > 0 && in_cover_list(tf, cover_first(flight)) ? 4 : 2;
    }
    case 6: {
      if (is_ship) return 0;
      const uint16_t escorted = cover_first(flight);
      // This test must come before the list is read: for a flight of planes, passing it means at
      // least one member is still up, so entry 0 of the list below is filled.
      if (flight_all_done(escorted) != 0) return 2;
      if (targ_ai_class(target) != 0) return 0;
      StackMark mark;
      const uint16_t list = stk_alloc(2u * room(escorted));
      flight_alive_members(escorted, list);
      // The distance is taken to the first living member of the escorted flight, which stands for
      // the whole formation.
      return targ_dist2(target, ds_rd16(list)) <= ESCORT_NEAR ? 4 : 2;
    }
    case 0:
    case 1:
      return is_ship ? 0 : 2;
    default:
      return 0;  // 7 and above, and negative kinds
  }
}

int16_t apply_class(int16_t score, uint16_t plane, uint16_t target, int16_t place_flag) {
  return class_scaled(score, kv_target_class(plane, target, place_flag));
}

int16_t offer_air_target(uint16_t plane, uint16_t enemy) {
  const uint16_t leader = pair_leader(plane);
  const auto d = static_cast<int32_t>(ldist3(targ_pos(plane), targ_pos(enemy)));
  int16_t score = 0;
  StackMark mark;
  const uint16_t aim = stk_alloc(2);
  ds_wr16(aim, 0);
  {
    // The summaries have their own mark, so they are freed at the end of this block while the aim
    // word stays valid for the tests below.
    StackMark sums;
    const uint16_t a = summary(plane);
    const uint16_t b = summary(enemy);
    score = threat_score(a, b, aim);
  }
  if (score == 0) {
    // Beyond gun range only a plane without a pair leader closes in, and the nearer enemy scores
    // higher. A wingman offers nothing but still returns 1, so the enemy counts as found while the
    // plane can stay with its leader.
    if (leader == 0 && d < PLANE_FAR) {
      const int16_t s = class_scaled((PLANE_FAR - d) >> 4, kv_target_class(plane, enemy, 0));
      if (s == 0) return 0;
      if (rd32(enemy, OBJ_ALT) - rd32(plane, OBJ_ALT) < DIVE_BELOW)
        offer(OFFER_DIVE, KV_STATE_DIVE, enemy, s);
      else
        offer(OFFER_PURSUE, KV_STATE_PURSUE, enemy, s);
    }
    return 1;
  }
  int16_t k = class_scaled(score, kv_target_class(plane, enemy, 0));
  // Taken before k is changed below. An enemy that this plane leaves to others for now still
  // counts as a reason to be in the fight.
  const int16_t result = k != 0 ? 1 : 0;
  uint16_t state = KV_STATE_PURSUE;
  int16_t h = 0;
  // An attack under way (ordered or planned) keeps plain pursuit and no threshold.
  if (rd32(plane, PLANE_ATTACK_COUNTDOWN) == 0) {
    // A wingman facing a steady-flying bomber, or a plane with ordnance, holds back until its
    // leader is in the pair attack on the same enemy. Until then k is 0 and nothing is offered.
    if ((has_ordnance(enemy) != 0 || targ_ai_class(enemy) != 0) && leader != 0 && target_vulnerable(enemy) != 0) {
      state = KV_STATE_TAC_B_PASS;
      if (!(targ_target_of(leader) == enemy && targ_state_of(leader) == KV_STATE_PAIR_ATTACK)) k = 0;
    }
    if (leader != 0) {
      // h is the score an enemy must exceed before a wingman leaves its leader. Raising it holds
      // him back; lowering it lets him go sooner.
      h = rd(plane_pilot(plane), PP_WING_THRESHOLD);
      if (leader == targ_player()) {
        if (rd32(plane, PLANE_COUNTDOWN_231) != 0)
          h = (ds_rd8(at(plane, OBJ_FLAGS27)) & OBJ27_ORDERED) != 0 ? add16(h, ORDER_ENGAGE) : sub16(h, ORDER_OTHER);
        // An aim above 200 needs pitch and heading errors that together stay below 14080, about 77
        // degrees. A covering wingman that close to a shot gets a threshold 9000 lower and makes a
        // firing pass instead of a pursuit.
        if (targ_state_of(plane) == KV_STATE_COVER && rd(aim, 0) > WING_COVER_AIM && d <= COVER_PASS_DIST) {
          h = sub16(h, WING_PASS_BONUS);
          state = KV_STATE_TAC_B_PASS;
        }
      } else if (targ_state_of(leader) == KV_STATE_TAC_B_PASS || targ_state_of(leader) == KV_STATE_PAIR_ATTACK) {
        h = sub16(h, WING_PASS_BONUS);
        state = KV_STATE_TAC_B_PASS;
      }
    }
  }
  if (enemy == targ_player()) {
    // The factor for the chosen realism level is again in 1024ths. The cap comes after scaling and
    // before the threshold test, so it also limits how readily a wingman leaves his leader for the
    // player.
    const int16_t factor = rd(KV_PLAYER_FACTORS, u16(2 * int32_t{s8(ds_rd8(KV_REALISM_AI))}));
    const int32_t v = (int32_t{k} * factor) >> 10;
    k = s16(static_cast<uint32_t>(v < MAX_PLAYER_SCORE ? v : MAX_PLAYER_SCORE));
  }
  if (k == 0 || (leader != 0 && h >= k)) return result;
  int16_t others = 0;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const int16_t n = s16(ds_rd16(KV_PLANE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t q = rdu(list, 2u * static_cast<uint16_t>(i));
    // Other planes already on this enemy share its score, which spreads a group over several
    // targets: k = 6000 with two others on it is offered as 2000.
    if (q != plane && targ_target_of(q) == enemy) others = add16(others, 1);
  }
  offer(OFFER_PLANE, state, enemy, ldiv_sat(k, add16(others, 1)));
  return result;
}

int16_t choose_target(uint16_t plane, int16_t class_flag, int16_t ordnance_flag) {
  bool ground = true, type_filter = false;
  // Decides whether ground targets are considered: with ordnance all of them, with rockets under
  // the add-on flag all of them, with strafing ability only ships whose type allows it, otherwise
  // none.
  if (flight_calls().addon1_flag() != 0 && rockets_left(plane) != 0 && ordnance_flag == 0) {
    (void)can_strafe(plane);  // asked, and not used
  } else if (ordnance_flag != 0) {
  } else if (can_strafe(plane) != 0) {
    type_filter = true;
  } else {
    ground = false;
  }
  bool made = false;
  if (ground) {
    made = offer_ship_groups(plane, type_filter);
    // The call stands left of the || so that places are offered even when a ship group already
    // was; the other way round it would be skipped.
    made = offer_places(plane) || made;
  }
  // Planes of a non-zero class or with ordnance stop here and do not look for air targets.
  if (class_flag != 0 || ordnance_flag != 0) return made ? 1 : 0;
  bool examined = false;
  int16_t last = 0;
  StackMark mark;
  // Room for 48 planes. spotted_split is given no limit, so it must not be allowed to return more
  // than that.
  const uint16_t list = stk_alloc(2 * 48);
  const int16_t enemies = spotted_split(list, plane, 0);
  for (int16_t i = 0; i < enemies; ++i) {
    const uint16_t e = rdu(list, 2u * static_cast<uint16_t>(i));
    if (plane_is_down(e) != 0) continue;
    last = offer_air_target(plane, e);
    examined = true;
  }
  if (!examined) return made ? 1 : 0;
  if (last != 0) offer_climb(plane, 0);
  return last;
}

void engage_best(uint16_t plane) {
  const uint16_t target = ds_rd16(at(KV_BEST_OFFER, OFFER_TARGET));
  uint16_t action = ds_rd16(at(KV_BEST_OFFER, OFFER_ACTION));
  if (action == ACTION_ATTACK_SHIP || action == ACTION_ATTACK_PLACE) {
    if (action == ACTION_ATTACK_SHIP)
      ship_attack_setup(plane, target);
    else
      place_attack_setup(plane, target);
    // A ground attack is kept in the attack setup, not in the target word. Clearing the word also
    // stops attackers_of and the score sharing from counting this plane on its old enemy.
    ds_wr16(at(plane, PLANE_TARGET), 0);
    if (plane_in_formation(plane) != 0) help_msg(plane);
    return;
  }
  // The target must be stored before the calls below, since pursuit_variant reads it from the
  // plane. It is 0 for climbing and for the fallback states.
  ds_wr16(at(plane, PLANE_TARGET), target);
  if (target != 0) gun_solution(plane);
  if (action == KV_STATE_TAC_B_PASS) {
    st_b_enter(plane);
    return;
  }
  // A variant is only considered for a plane already in pursuit; the first entry is plain pursuit.
  if (action == KV_STATE_PURSUE && targ_state_of(plane) == KV_STATE_PURSUE) {
    action = pursuit_variant(plane);
    ds_wr16(at(KV_BEST_OFFER, OFFER_ACTION), action);
  }
  targ_enter(plane, action);
}

uint16_t pursuit_variant(uint16_t plane) {
  uint16_t t = targ_target_of(plane);
  // A wingman in cover moves with its leader, so the leader is judged in its place, both for the
  // target and for the target's own target.
  if (targ_state_of(t) == KV_STATE_COVER) t = pair_leader(t);
  uint16_t g = targ_target_of(t);
  if (g != 0 && targ_state_of(g) == KV_STATE_COVER) g = pair_leader(g);
  // Going head-on is considered only against the player or against an enemy who is himself
  // pursuing this plane.
  if (t != targ_player() && !(targ_state_of(t) == KV_STATE_PURSUE && g == plane)) return KV_STATE_PURSUE;
  const int32_t e_t = ds_rd8(at(plane_aircraft_rec(t), AC_ENERGY));
  const int32_t e_p = ds_rd8(at(plane_aircraft_rec(plane), AC_ENERGY));
  // Each rating is the aircraft's energy value times 127 minus the pilot value, over 256: energy
  // 200 with a pilot value of 27 gives 200 * 100 >> 8 = 78. The plane with the strictly better
  // rating keeps to pursuit.
  const int32_t t_rating = (e_t * (127 - int32_t{rd(plane_pilot(t), PP_68)})) >> 8;
  const int32_t p_rating = ((127 - int32_t{rd(plane_pilot(plane), PP_68)}) * e_p) >> 8;
  if (t_rating < p_rating) return KV_STATE_PURSUE;
  const uint16_t bearing = bearing_between(targ_pos(t), targ_pos(plane));
  const uint16_t off_nose = u16(bearing - rdu(plane, OBJ_HEADING));
  // Wrapping range test: true for -8000 to 7999, about 44 degrees either side of the own heading.
  if (u16(off_nose + 8000) <= 15999) return KV_STATE_PURSUE;
  const uint16_t d = u16(bearing - rdu(t, OBJ_HEADING));
  // Plain pursuit when the bearing lies within about 48 degrees of the target's heading (-8768 to
  // 8767).
  if (u16(d - 8768) > 47999) return KV_STATE_PURSUE;
  // Also plain pursuit when the bearing is within 8000 of the reverse of the target's heading and
  // at the same time 24000 or more, about 132 degrees, away from the own heading.
  if (u16(d - 24768) <= 15999 && u16(off_nose + 24000) > 47999) return KV_STATE_PURSUE;
  // The draw is 0 to 1023, so a pilot value of 256 goes head-on one time in four. The sign of the
  // roll then picks between the two states.
  if (s16(swb_rng() & 0x3FF) < rd(plane_pilot(plane), PP_HEAD_ON_CHANCE))
    return rd(plane, OBJ_ROLL) < 0 ? KV_STATE_HEADON_A : KV_STATE_HEADON_B;
  return KV_STATE_PURSUE;
}

int16_t ai_think_target(uint16_t plane) {
  const uint16_t engaged_at = at(plane, OBJ_FLAGS28);
  if (ds_rd8(KV_MISSION_KIND) == MISSION_NO_TARGETS) {
    clr8(engaged_at, OBJ28_ENGAGED);
    return 0;
  }
  const uint16_t flags = targ_state_flags(plane);
  // A state with this flag keeps its target. The return comes before the best offer is cleared and
  // before the engaged bit is touched.
  if ((flags & SC_TARGET_HOLD) != 0) return 0;
  for (uint16_t i = 0; i < OFFER_SIZE; ++i) ds_wr8(at(KV_BEST_OFFER, i), 0);
  const uint16_t flight = targ_flight_of(plane);
  const int16_t ordnance = has_ordnance(plane);
  const uint8_t cls = targ_ai_class(plane);
  uint16_t fallback = 0;
  if (ordnance != 0 || cls != 0) {
    if (cover_kind(flight) == COVER_PLACES && cover_count(flight) > 0) return bomber_cover_think(plane);
    fallback = pair_leader(plane) != 0 ? KV_FIRST_STATE_JOIN : KV_FIRST_STATE_WAYPOINTS;
  } else {
    fallback = pair_leader(plane) != 0 ? KV_STATE_COVER : KV_STATE_CLIMB;
  }
  // The fallback is written straight into the cleared record, with target and keys 0. Any offer
  // with a positive priority or score replaces it; if none does, engage_best enters this state.
  ds_wr16(at(KV_BEST_OFFER, OFFER_ACTION), fallback);
  const uint16_t leader = flight_leader(flight);
  if (leader == targ_player() && player_orders_active() != 0) {
    clr8(engaged_at, OBJ28_ENGAGED);
    ai_leave_combat(plane);
    return 1;
  }
  if (leader != targ_player() && is_pure_fighter(plane) != 0 && (ds_rd8(at(flight, FLT_FLAGS59)) & FLT59_BREAK_OFF) != 0) {
    // The message goes out only for the player's own flight, and only while this plane's state
    // carries the not-fighting flag.
    if (flight == ds_rd16(KV_PLAYER_FLIGHT) && (flags & SC_NOT_FIGHTING) != 0) targ_radio7(RADIO_BREAK_OFF, leader, TARG_RADIO_RECORD_BYTES);
    clr8(engaged_at, OBJ28_ENGAGED);
    ai_leave_combat(plane);
    return 1;
  }
  if (choose_target(plane, cls != 0 ? 1 : 0, ordnance) == 0) {
    clr8(engaged_at, OBJ28_ENGAGED);
    return 0;
  }
  targ_set8(engaged_at, OBJ28_ENGAGED);
  // The player's plane gets the engaged bit, which flight_targets_update reads, but no state is
  // chosen for it.
  if (plane == targ_player()) return 0;
  engage_best(plane);
  return 1;
}

// ---- Flights ---------------------------------------------------------------------------

void flight_targets_update(uint16_t flight) {
  StackMark mark;
  const uint16_t list = stk_alloc(2u * room(flight));
  int16_t n = flight_alive_members(flight, list);
  // The cap comes after the list is filled, so the buffer must be sized by the member count and
  // not by MAX_LISTED.
  if (n > MAX_LISTED) n = MAX_LISTED;
  const uint16_t flags59 = at(flight, FLT_FLAGS59);
  if (n == 0) {
    clr8(flags59, FLT59_ENGAGED);
    return;
  }
  bool engaged = false;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t u = rdu(list, 2u * static_cast<uint16_t>(i));
    if ((ds_rd8(at(u, OBJ_FLAGS28)) & OBJ28_ENGAGED) != 0) {
      engaged = true;
      continue;
    }
    const uint16_t flags = targ_state_flags(u);
    // Only states that carry the not-fighting flag, and neither of the two holding flags, are sent
    // out of combat here. The player's plane is left alone.
    if (u == targ_player() || (flags & SC_NOT_FIGHTING) == 0 || (flags & (SC_KEEP_PAIR | SC_TARGET_HOLD)) != 0) continue;
    if ((ds_rd8(at(flight, FLT_FLAGS58)) & FLT58_ONE_ELEMENT) != 0)
      ai_leave_combat(u);
    else
      targ_enter(u, KV_STATE_REGROUP);
  }
  if (engaged) {
    targ_set8(flags59, FLT59_ENGAGED);
    return;
  }
  clr8(flags59, FLT59_ENGAGED);
  const uint16_t first = ds_rd16(list);
  // Reached only when no listed member is engaged, so the lead does not change during a fight. It
  // changes when the first living member is weak and a later one is not.
  if (n < 2 || rd(first, PLANE_POWER) >= WEAK_POWER) return;
  for (int16_t i = 1; i < n; ++i) {
    const uint16_t strong = rdu(list, 2u * static_cast<uint16_t>(i));
    if (rd(strong, PLANE_POWER) < WEAK_POWER) continue;
    // The two trade places in the flight's own member list.
    const uint16_t members = rdu(flight, FLT_MEMBERS);
    const int16_t count = targ_member_count(flight);
    // The swap searches for both planes because list positions and member slots differ once
    // someone is down: with members A (down), B, C the list holds B, C, but their slots are 1 and
    // 2.
    for (int16_t k = 0; k < count; ++k) {
      const uint16_t slot = at(members, 2u * static_cast<uint16_t>(k));
      if (ds_rd16(slot) == first)
        ds_wr16(slot, strong);
      else if (ds_rd16(slot) == strong)
        ds_wr16(slot, first);
    }
    st_think_combat(strong);
    st_think_combat(first);
    return;
  }
}

void alert_flight(uint16_t plane) {
  if (plane == targ_player()) return;
  if ((targ_state_flags(plane) & (SC_NOT_FIGHTING | SC_TARGET_HOLD)) != 0) return;
  const uint16_t flight = targ_flight_of(plane);
  // The flight bit makes the rebuild happen once per alert, however many of its members are
  // alerted in turn.
  if ((ds_rd8(at(flight, FLT_FLAGS58)) & FLT58_ALERTED) == 0) {
    elements_rebuild(flight, 1);
    targ_set8(at(flight, FLT_FLAGS58), FLT58_ALERTED);
  }
  if (targ_ai_class(plane) == 3) return;
  ai_think_target(plane);
  ds_wr32(at(plane, PLANE_COUNTDOWN_223), 0);
}

// Takes a lost plane out of the pairing. If it led A and B, the first found becomes a leader with
// no leader of its own and the other follows him, so no living member keeps pointing at the lost
// plane.
void ai_forget_plane(uint16_t plane) {
  const uint16_t flight = targ_flight_of(plane);
  elements_rebuild(flight, 0);
  uint16_t orphan_lead = 0;
  uint16_t left[2] = {0, 0};
  int16_t remaining = 0;
  for (int16_t i = 0; i < targ_member_count(flight); ++i) {
    const uint16_t m = targ_member(flight, i);
    // The plane is skipped by identity as well, since it need not be marked down yet when this
    // runs.
    if (m == plane || plane_is_down(m) != 0) continue;
    if (remaining < 2) left[remaining] = m;
    remaining = add16(remaining, 1);
    if (pair_leader(m) != plane) continue;
    if (orphan_lead == 0) {
      orphan_lead = m;
      ds_wr16(at(m, PLANE_PAIR_LEADER), 0);
      if (m != targ_player()) st_think_combat(m);
    } else {
      ds_wr16(at(m, PLANE_PAIR_LEADER), orphan_lead);
    }
  }
  // Two survivors who both fly without a leader are joined into a pair. The array keeps only the
  // first two, but the count covers all survivors, so a flight of three is left as it is.
  if (remaining == 2 && pair_leader(left[0]) == 0 && pair_leader(left[1]) == 0) {
    ds_wr16(at(left[1], PLANE_PAIR_LEADER), left[0]);
    if (left[1] != targ_player()) st_think_combat(left[1]);
  }
}

void help_msg(uint16_t plane) {
  // One call for help until help_msg_reset runs. The flag is set only after the flight test, so
  // planes of other flights do not use it up.
  if (ds_rd16(KV_HELP_SENT) != 0) return;
  const uint16_t flight = targ_flight_of(plane);
  if (flight != ds_rd16(KV_PLAYER_FLIGHT)) return;
  ds_wr16(KV_HELP_SENT, 1);
  targ_radio7(flight_leader(flight) == targ_player() ? RADIO_HELP_PLAYER_LEADS : RADIO_HELP_WINGMAN, plane, HELP_RECORD_BYTES);
}

void help_msg_reset() { ds_wr16(KV_HELP_SENT, 0); }

int16_t bomber_cover_think(uint16_t plane) {
  clr8(at(plane, OBJ_FLAGS28), OBJ28_ENGAGED);
  const uint16_t flight = targ_flight_of(plane);
  const uint16_t place = cover_first(flight);
  // Out of range of the covered place the result is 0 and no bombers are assigned; the engaged bit
  // has been cleared by then in either case.
  if (static_cast<int32_t>(ldist2(targ_pos(plane), at(place, PLACE_POS))) >= PLACE_NEAR) return 0;
  return bombers_assign(flight, place) != 0 ? 1 : 0;
}

// ---- Queries ------------------------------------------------------------------------------

int16_t flight_alive_members(uint16_t flight, uint16_t out) {
  // Keeps the member order, which callers rely on when they take entry 0 as the first living
  // member. The caller must supply room for all members, and unused entries are not written.
  int16_t n = 0;
  for (int16_t i = 0; i < targ_member_count(flight); ++i) {
    const uint16_t m = targ_member(flight, i);
    if (plane_is_down(m) != 0) continue;
    ds_wr16(at(out, 2u * static_cast<uint16_t>(n)), m);
    n = add16(n, 1);
  }
  return n;
}

int16_t flight_all_done(uint16_t flight) {
  // Ships and planes record their end in different flag bytes, so the flight kind picks the test.
  // A flight with no members counts as done.
  const bool ships = ds_rd8(at(flight, FLT_KIND)) == 1;
  for (int16_t i = 0; i < targ_member_count(flight); ++i) {
    const uint16_t m = targ_member(flight, i);
    if (ships) {
      if ((ds_rd8(at(m, OBJ_FLAGS27)) & OBJ27_SUNK) == 0 && (ds_rd8(at(m, OBJ_FLAGS29)) & OBJ29_DONE) == 0) return 0;
    } else if (plane_is_down(m) == 0 && (ds_rd8(at(m, OBJ_FLAGS28)) & OBJ28_DONE) == 0) {
      return 0;
    }
  }
  return 1;
}

int16_t covers(uint16_t target, uint16_t plane) {
  const uint16_t flight = targ_flight_of(plane);
  // The cover list holds flights or single objects depending on its kind, so the target is turned
  // into its flight first when flights are listed.
  const uint16_t what = cover_kind(flight) == COVER_FLIGHTS ? targ_flight_of(target) : target;
  return in_cover_list(flight, what) ? 1 : 0;
}

int16_t flight_protects_obj(uint16_t object, uint16_t plane) { return in_cover_list(targ_flight_of(plane), object) ? 1 : 0; }

int16_t within_50000(uint16_t a, uint16_t b) { return targ_dist2(a, b) < SHIP_GROUP_NEAR ? 1 : 0; }

int16_t attackers_of(uint16_t target, uint16_t except) {
  int16_t n = 0;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (int16_t i = 0; i < s16(ds_rd16(KV_PLANE_COUNT)); ++i) {
    const uint16_t q = rdu(list, 2u * static_cast<uint16_t>(i));
    // Counts by the target word alone, for planes of either side; a plane on a ground attack has
    // that word at 0 and is not counted.
    if (q != except && targ_target_of(q) == target) n = add16(n, 1);
  }
  return n;
}

int16_t low_power(uint16_t plane) { return rd(plane, PLANE_POWER) < WEAK_POWER ? 1 : 0; }

void targeting_nop() {}

namespace {

// Runs during static initialisation and ties the far address used by the flight program to the
// native function. If the signature of ai_think_target changes, this thunk has to be checked with
// it.
[[maybe_unused]] const bool ai_target_codeptrs = [] {
  codeptr_register(PROG_KV, THINK_TARGET_ADDR, codeptr_thunk<ai_think_target>);
  return true;
}();

}  // namespace
