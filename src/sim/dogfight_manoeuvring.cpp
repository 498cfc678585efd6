// Dogfight manoeuvring, defence and pair states: the manoeuvre choice of
// `dogfight`, the defensive weaves and crossings, the states that end or
// pause a fight, station keeping on the partner, and the two states that
// fly a manoeuvre.
#include "sim/dogfight_manoeuvring.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/dogfight_states.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/flight_tasks.h"
#include "sim/fm_common.h"
#include "sim/formation_fly.h"
#include "sim/gunnery.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "sim/wingman_orders.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/scene_outside.h"

using namespace fields;


namespace {

// Steers computer pilots through their fight states, which keep their fields in the brain scratch.
// st_dogfight_steer is the hub: it tries an extend on its first pass, then a three-plane
// manoeuvre, then a call for help, and last a weighted draw among the choices left. A state is
// entered before its scratch is written, because entering supplies the scratch. Weaving and
// crossing planes watch each other's state and stop when the other leaves, and cover and rejoin
// swap on the station test. A steer routine answers nonzero when its state is over.
constexpr uint16_t DM_LVEC_BYTES = 12, SVEC_BYTES = 6, ANGLES_BYTES = 6;
constexpr uint16_t RADIO_WORD0 = 0, RADIO_SPEAKER_AT = 22;
constexpr uint16_t SKILL_MASK = 0x3FF;  // a random 0..1023
constexpr int32_t SKILL_CAP = 99;
constexpr int16_t FASTER_BY = 200, ABOVE_BY = 600, BELOW_BY = 600;
constexpr int32_t FAR_FROM = 4000;
constexpr int16_t PAIR_LEAD_MNV = 0, PAIR_FIRST_MNV = 12, PAIR_SECOND_MNV = 11;
constexpr int16_t ALERT_MNV_A = 11, ALERT_MNV_B = 10;
// The player's words that the station test overwrites: the position and
// the control words (three inputs and the throttle).
constexpr uint16_t SAVED_CONTROLS = PLANE_ROLL_IN, SAVED_CONTROL_BYTES = 8;
constexpr int RECOVER_CHOICES = 3;
constexpr int16_t MATES_ALL = 2;  // mates_of: every mate

uint16_t brain(uint16_t p) { return at(p, OBJ_BRAIN); }
uint16_t dm_scratch(uint16_t p) { return ds_rd16(at(p, OBJ_BRAIN + BRAIN_SCRATCH)); }
uint16_t state(uint16_t p) { return ds_rd16(at(p, OBJ_BRAIN + BRAIN_STATE)); }
uint16_t dm_state_flags(uint16_t p) { return ds_rd16(at(state(p), SC_FLAGS)); }
uint16_t dm_enter(uint16_t p, uint16_t s) { return brain_set_state(brain(p), s); }
uint16_t ptr(uint16_t base, uint16_t off) { return ds_rd16(at(base, off)); }
uint16_t target_of(uint16_t p) { return ptr(p, PLANE_TARGET); }
uint16_t partner_of(uint16_t p) { return ptr(p, PLANE_PAIR_LEADER); }
uint16_t dm_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t dm_pos(uint16_t p) { return at(p, OBJ_POS); }
int16_t profile(uint16_t p, uint16_t field) { return rd(plane_pilot(p), field); }
int8_t profile_byte(uint16_t p, uint16_t field) { return s8(ds_rd8(at(plane_pilot(p), field))); }
int8_t type_byte(uint16_t p, uint16_t field) { return s8(ds_rd8(at(plane_aircraft_rec(p), field))); }
// Compared with a profile value as draw < value: 0 never passes, 512 passes for half of the 1024
// draws, and 1024 or more passes every time.
int16_t skill_draw() { return s16(swb_rng() & SKILL_MASK); }
void dm_or8(uint16_t off, uint8_t bits) { ds_wr8(off, u8(ds_rd8(off) | bits)); }
void and8(uint16_t off, uint8_t bits) { ds_wr8(off, u8(ds_rd8(off) & bits)); }
// Bits of the byte pair +66/+70 or +67/+71 (this frame's and the last's).
void set_both(uint16_t p, uint16_t last, uint8_t bits) {
  dm_or8(at(p, last), bits);
  dm_or8(at(p, u16(last + (OBJ_BITS_NOW - OBJ_BITS_LAST))), bits);
}
void dm_cruise(uint16_t p) { wr(p, PLANE_THROTTLE, plane_cruise_throttle(p)); }
// x within ±n: -n..n-1.
bool dm_within(int16_t x, uint16_t n) { return u16(static_cast<uint32_t>(static_cast<uint16_t>(x)) + n) <= u16(2u * n - 1); }
int32_t dist2(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(dm_pos(a), dm_pos(b))); }
void dm_copy_bytes(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(dst, i), ds_rd8(at(src, i)));
}
uint16_t dm_zeroed(uint16_t n) {
  // The block is released by the caller's StackMark, so a caller needs one in scope; a mark placed
  // here would free the block before it is used.
  const uint16_t b = stk_alloc(n);
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(b, i), 0);
  return b;
}

// The brain timer set to profile +6 x 256 as a signed 16-bit product
// (extend words of 128 or more give a negative timer).
void set_extend_timer(uint16_t p) {
  wr32(brain(p), BRAIN_TIMER, shl16(profile(p, DFM_PP_EXTEND_TIME), 8));
}

// The state ends its weave or crossing: the threat check's timer cleared.
int16_t end_pair_move(uint16_t p) {
  wr32(p, PLANE_COUNTDOWN_223, 0);
  return 1;
}

bool cloud_to_target(uint16_t p) { return cloud_blocks_segment(dm_pos(p), dm_pos(target_of(p))) != 0; }

void radio7(int16_t message, uint16_t word_at, int16_t value) {
  StackMark mark;
  const uint16_t rec = dm_zeroed(DFM_RADIO_BYTES);
  wr(rec, word_at, value);
  flight_calls().radio_queue7(message, rec, 0);
}

// The mate in trouble (`plane`) is helped: the player hears it, any other
// mate crosses toward the attacker.
void engage_mate(uint16_t plane, uint16_t mate, uint16_t attacker) {
  if (mate == dm_player())
    radio7(RADIO_HELP_CROSS, RADIO_SPEAKER_AT, s16(plane));
  else
    cross_enter(mate, plane, attacker);
}

// ---- dogfight's steps ------------------------------------------------------------

// Station test of the player's plane on f: fly_formation_slot steers the
// plane it is given, so the player's position and controls are put back.
bool player_on_station(uint16_t pl, uint16_t f) {
  StackMark mark;
  const uint16_t keep_pos = stk_alloc(DM_LVEC_BYTES), keep_ctl = stk_alloc(SAVED_CONTROL_BYTES);
  const uint16_t off = stk_alloc(SVEC_BYTES);
  dm_copy_bytes(keep_pos, dm_pos(pl), DM_LVEC_BYTES);
  dm_copy_bytes(keep_ctl, at(pl, SAVED_CONTROLS), SAVED_CONTROL_BYTES);
  slot_offset(pl, f, off);
  set_both(f, OBJ_BITS_LAST, OBJ66_FULL_POWER);
  const int16_t bits = fly_formation_slot(pl, off, f, PAIR_TOLERANCE, PAIR_TOLERANCE, PAIR_STATION_DIST);
  dm_copy_bytes(dm_pos(pl), keep_pos, DM_LVEC_BYTES);
  dm_copy_bytes(at(pl, SAVED_CONTROLS), keep_ctl, SAVED_CONTROL_BYTES);
  return bits == 7;
}

// Step 2: the pair manoeuvre of f and its two covering wingmen; true when
// it ends the pass.
bool pair_manoeuvre(uint16_t e, uint16_t f) {
  if (profile(f, DFM_PP_PAIR) == 0) return false;
  const uint16_t flight = ptr(f, OBJ_FLIGHT);
  const int16_t n = rd(flight, FLT_MEMBER_COUNT);
  const uint16_t list = ptr(flight, FLT_MEMBERS);
  uint16_t got[2] = {0, 0};
  int collected = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t d = ds_rd16(at(list, u16(2u * static_cast<uint16_t>(i))));
    if (partner_of(d) != f) continue;
    // A computer wingman counts through its cover state, which it leaves when it loses its
    // station; the player has no such state to read, so his station is measured.
    const bool in = d == dm_player() ? player_on_station(d, f) : state(d) == KV_DF_COVER;
    if (!in) continue;
    // Third and later matches are counted but not stored, so the test below accepts exactly two
    // wingmen; their list order decides who becomes first and second.
    if (collected < 2) got[collected] = d;
    ++collected;
  }
  if (collected != 2) return false;
  const uint16_t first = got[0], second = got[1];
  if (manoeuvre_allowed(PAIR_LEAD_MNV, f) == 0 || manoeuvre_allowed(PAIR_FIRST_MNV, first) == 0 ||
      manoeuvre_allowed(PAIR_SECOND_MNV, second) == 0)
    return false;
  const int16_t d = s16(ldist3(dm_pos(f), dm_pos(e)));
  if (d <= PAIR_NEAR) return false;
  // At PAIR_START or beyond nothing is entered, yet true is still returned, so the pass ends
  // without a separate choice and the plane waits for the distance to close.
  if (d < PAIR_START) {
    if (dm_player() == first || dm_player() == second)
      radio7(RADIO_PAIR_MANOEUVRE, RADIO_WORD0, dm_player() == second ? PAIR_RADIO_SIDE : neg16(PAIR_RADIO_SIDE));
    manoeuvre_enter(PAIR_LEAD_MNV, 0, f);
    manoeuvre_enter(PAIR_SECOND_MNV, 0, second);
    manoeuvre_enter(PAIR_FIRST_MNV, 0, first);
  }
  return true;
}

// Step 3: the call for help when e sits on the plane's tail; true when the
// plane weaves (the pass ends).
bool call_for_help(uint16_t p, uint16_t e) {
  if (can_dogfight(p, e) == 0 || ds_rd8(at(p, OBJ_SIDE)) == 1) return false;
  StackMark mark;
  const int16_t room = rd(ptr(p, OBJ_FLIGHT), FLT_MEMBER_COUNT);
  const uint16_t mates = dm_zeroed(u16(2u * static_cast<uint16_t>(room > 0 ? room : 0) + 2u));
  if (mates_of(p, MATES_ALL, mates) <= 0) return false;
  const uint16_t b = ds_rd16(mates);
  if (static_cast<int32_t>(ldist3(dm_pos(p), dm_pos(b))) > HELP_MATE_DIST) return false;
  if (b != dm_player() && (dm_state_flags(b) & SC_NO_HELP) != 0) return false;
  if (skill_draw() < profile(p, DFM_PP_WEAVE_CHANCE)) {
    // The weave is entered before the mate is sent, since a crossing checks that the plane it
    // helps is in the weave state.
    weave_enter(p, b);
    engage_mate(p, b, e);
    return true;
  }
  if (skill_draw() < profile(p, DFM_PP_CROSS_CHANCE)) engage_mate(p, b, e);
  return false;
}

// Steps 4 to 8: the weights of the 21 choices in w.
void choice_weights(uint16_t p, uint16_t e, uint16_t w) {
  for (int16_t k = 0; k < DFM_CHOICES; ++k) {
    const uint16_t kk = static_cast<uint16_t>(k);
    // The type's cap byte is used twice: zero bars the choice here, and further down a nonzero one
    // is measured against the pilot's skill.
    const bool flyable = type_byte(p, u16(DFM_AC_SKILL_CAPS + kk)) != 0;
    ds_wr8(at(w, kk), flyable ? u8(static_cast<uint32_t>(int32_t{profile_byte(p, u16(DFM_PP_WEIGHTS + kk))})) : 0);
  }
  auto clear = [&](int16_t k) { ds_wr8(at(w, static_cast<uint16_t>(k)), 0); };
  const int16_t skill = profile(p, DFM_PP_SKILL);
  // Positive when this plane is higher: 5000 against 4300 gives 700, enough for the first filter,
  // and the reverse gives -700, enough for the second.
  const int32_t rise = sub32(rd32(p, OBJ_ALT), rd32(e, OBJ_ALT));
  if ((sub16(rd(e, PLANE_FWD_SPEED), rd(p, PLANE_FWD_SPEED)) > FASTER_BY || rise > ABOVE_BY) && skill_draw() < skill) {
    for (int16_t k = 13; k <= 17; ++k) clear(k);
    clear(DFM_CHOICE_STATE);
  }
  if ((rise < -BELOW_BY || rd32(p, PLANE_TGT_DIST) > FAR_FROM) && skill_draw() < skill) {
    clear(7);
    clear(11);
    clear(12);
  }
  // The pair 18/19 is one choice between the two sides.
  const int16_t bearing_sign = rd(p, PLANE_TGT_BEARING) < 0 ? 1 : 0;
  // With a bearing of 0 or more a passed draw keeps 18 and drops 19, and a negative bearing does
  // the opposite; a failed draw picks the other side.
  const uint16_t s = (skill_draw() < skill ? 1 : 0) == bearing_sign ? 1 : 0;
  const uint16_t keep = at(w, u16(18 + s)), drop = at(w, u16(19 - s));
  // The kept side takes both weights, so settling the side does not lower the pair's total. The
  // sum must fit in a byte, or it wraps.
  ds_wr8(keep, u8(ds_rd8(keep) + ds_rd8(drop)));
  ds_wr8(drop, 0);
  // The skill cut: the product taken whole, then capped at 99.
  int32_t c = (int32_t{skill} * SKILL_CAP) >> 10;
  if (c > SKILL_CAP) c = SKILL_CAP;
  // A skill of 512 gives c = 49, so caps up to 49 are cleared and 50 stays; 1024 gives 99. Choice
  // 20 is left out of this cut.
  for (int16_t k = 0; k < DFM_CHOICE_STATE; ++k)
    if (type_byte(p, u16(DFM_AC_SKILL_CAPS + static_cast<uint16_t>(k))) <= c) clear(k);
  for (int16_t k = 0; k < DFM_CHOICE_STATE; ++k)
    if (ds_rd8(at(w, static_cast<uint16_t>(k))) != 0 && manoeuvre_allowed(k, p) == 0) clear(k);
  if (ds_rd8(at(w, DFM_CHOICE_STATE)) != 0 &&
      static_cast<uint16_t>(codeptr_call(ds_rd32(KV_CHOICE20_TEST), DFM_CHOICE_STATE, p)) == 0)
    clear(DFM_CHOICE_STATE);
}

// ---- regroup ---------------------------------------------------------------------------

bool in_join(uint16_t m) { return state(m) == KV_STATE_JOIN; }

// The plane regroup steers to from now on; 0 when the state was left.
uint16_t regroup_choose(uint16_t p) {
  const uint16_t flight = ptr(p, OBJ_FLIGHT);
  StackMark mark;
  const int16_t room = rd(flight, FLT_MEMBER_COUNT);
  const uint16_t list = dm_zeroed(u16(2u * static_cast<uint16_t>(room > 0 ? room : 0) + 2u));
  const int16_t n = flight_alive_members(flight, list);
  if (n < 2) {
    st_next_task(p);
    return 0;
  }
  const bool leads = plane_in_formation(p) != 0;
  auto member = [&](int16_t i) { return ds_rd16(at(list, u16(2u * static_cast<uint16_t>(i)))); };
  uint16_t nearest = 0;
  int32_t best = 0;
  bool all_join = true;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = member(i);
    if (m == p) continue;
    if (!in_join(m)) all_join = false;
    if ((ds_rd8(at(m, OBJ_FLAGS28)) & OBJ28_ENGAGED) == 0) continue;
    const int32_t d = dist2(p, m);
    if (nearest == 0 || d < best) {
      nearest = m;
      best = d;
    }
  }
  // An engaged mate comes first, whether or not this plane leads. The exception is a leading plane
  // whose mates are all in the join state: it goes on to its next task.
  if (nearest != 0) {
    if (leads && all_join) {
      st_next_task(p);
      return 0;
    }
    return nearest;
  }
  // With nobody engaged, the leading plane heads for the farthest member not yet joining, and goes
  // on to its next task once none is left; the answer is then 0.
  if (leads) {
    uint16_t farthest = 0;
    for (int16_t i = 0; i < n; ++i) {
      const uint16_t m = member(i);
      if (m == p || in_join(m)) continue;
      const int32_t d = dist2(p, m);
      if (farthest == 0 || d > best) {
        farthest = m;
        best = d;
      }
    }
    if (farthest == 0) st_next_task(p);
    return farthest;
  }
  const uint16_t leader = flight_leader(flight);
  // A plane that does not lead flies toward the leader until within REGROUP_JOIN_DIST, then joins;
  // 0 tells the caller that regroup's scratch is no longer in use.
  if (dist2(p, leader) <= REGROUP_JOIN_DIST) {
    dm_enter(p, KV_STATE_JOIN);
    return 0;
  }
  return leader;
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------------

void extend_enter(uint16_t plane, int16_t level) {
  dm_enter(plane, level != 0 ? KV_DF_LEVEL : KV_DF_EXTEND);
  set_extend_timer(plane);
}

void weave_enter(uint16_t plane, uint16_t mate) {
  const uint16_t s = dm_enter(plane, KV_DF_WEAVE);
  wr(s, WEAVE_MATE, mate);
  // The limit matters when the mate is the player, who is only called by radio and not put into
  // the cross state; with a computer mate, that mate's state ends the weave.
  wr32(s, WEAVE_LIMIT, WEAVE_TIME_LIMIT);
}

void cross_enter(uint16_t plane, uint16_t mate, uint16_t target) {
  const uint16_t s = dm_enter(plane, KV_DF_CROSS);
  wr(s, WEAVE_MATE, mate);
  wr32(s, WEAVE_LIMIT, WEAVE_TIME_LIMIT);
  // The helped plane's attacker replaces the old target, because st_cross_steer takes the plane to
  // go after from this field.
  wr(plane, PLANE_TARGET, target);
}

void bank_enter(uint16_t plane, int16_t side) { wr(dm_enter(plane, KV_DF_BANK), BANK_SIDE, side); }

// ---- Queries and steps ------------------------------------------------------------------

uint16_t slot_offset(uint16_t plane, uint16_t partner, uint16_t out) {
  // The shared station is copied first, so that mirroring below changes the caller's copy and not
  // the data.
  dm_copy_bytes(out, KV_PAIR_STATION, SVEC_BYTES);
  const uint16_t bits = at(plane, OBJ_FLAGS26);
  const uint16_t flight = ptr(plane, OBJ_FLIGHT);
  // In a three-plane flight of side 1 the bit is not updated from the partner's bank, so each
  // wingman keeps the side already set for it.
  const bool fixed = rd(flight, FLT_MEMBER_COUNT) == 3 && ds_rd8(at(flight, FLT_SIDE)) == 1;
  if (!fixed) {
    // The station follows the partner's bank, with hysteresis.
    const int16_t roll = rd(partner, OBJ_ROLL);
    if (roll < -STATION_ROLL_HYST) dm_or8(bits, OBJ26_STATION_MIRRORED);
    if (roll > STATION_ROLL_HYST) and8(bits, u8(~static_cast<uint32_t>(OBJ26_STATION_MIRRORED)));
  }
  if ((ds_rd8(bits) & OBJ26_STATION_MIRRORED) != 0) wr(out, 0, neg16(rd(out, 0)));
  return out;
}

int16_t weave(uint16_t plane, int16_t heading, int16_t side) {
  const int16_t aim = side == 1 ? add16(heading, WEAVE_SWING) : sub16(heading, WEAVE_SWING);
  const int16_t err = sub16(aim, rd(plane, OBJ_HEADING));
  steer_heading_nolead(plane, 0, err);
  steer_pitch_to(plane, 0, 0);
  const int16_t sign = err < 0 ? 1 : 0;
  const bool big = err <= -WEAVE_FLIP_ERROR || err >= WEAVE_FLIP_ERROR;
  // Side 1 flips on a large negative error and side 0 on a large positive one, that is, once the
  // nose has swung well past the aim. The new side steers from the next call, so the caller must
  // store the answer.
  if (big && sign == side) return side == 1 ? 0 : 1;
  return side;
}

int16_t target_heading(uint16_t plane) {
  // A defending plane's nose swings from side to side, so the steady heading that its weave is
  // centred on is given instead.
  if (state(plane) == KV_DF_DEFEND) return rd(dm_scratch(plane), DEFEND_HEADING);
  return rd(plane, OBJ_HEADING);
}

// ---- Steer and think routines ---------------------------------------------------------

int16_t st_dogfight_steer(uint16_t plane) {
  const uint16_t s = dm_scratch(plane);
  // The flag limits the extend draw to the first pass; a pilot who fails it fights on and is not
  // asked again on later passes.
  if (rd(s, DOGFIGHT_SEEN) == 0) {
    wr(s, DOGFIGHT_SEEN, 1);
    if (skill_draw() < profile(plane, DFM_PP_EXTEND_CHANCE)) {
      extend_enter(plane, 0);
      return 0;
    }
  }
  const uint16_t e = target_of(plane);
  const uint16_t partner = partner_of(plane);
  const uint16_t f = partner != 0 ? partner : plane;
  if (pair_manoeuvre(e, f)) return 0;
  if (call_for_help(plane, e)) return 0;
  StackMark mark;
  const uint16_t w = dm_zeroed(DFM_CHOICES), values = stk_alloc(DFM_CHOICES);
  for (uint16_t k = 0; k < static_cast<uint16_t>(DFM_CHOICES); ++k) ds_wr8(at(values, k), u8(k));
  choice_weights(plane, e, w);
  const int16_t k = manoeuvre_pick(DFM_CHOICES, values, w);
  // With no choice left, the defensive weave flies this pass without a change of state, keeping
  // its DEFEND_ fields in the dogfight scratch and passing on its answer.
  if (k < 0) return st_defend_steer(plane);
  if (k < DFM_CHOICE_STATE) {
    manoeuvre_enter(k, 1, plane);
  } else if (int32_t{s16(ds_rd16(KV_CHOICE20_ALT))} < rd32(plane, OBJ_ALT)) {
    // At or below KV_CHOICE20_ALT the pick is dropped: the plane stays in this state and chooses
    // again on a later pass.
    dm_enter(plane, ds_rd16(KV_CHOICE20_STATE));
  }
  return 0;
}

int16_t st_defend_steer(uint16_t plane) {
  const uint16_t s = dm_scratch(plane);
  if (rd(s, DEFEND_SEEN) == 0) {
    wr(s, DEFEND_SEEN, 1);
    // Kept from the first pass on as the centre of the weave; taking the current heading each time
    // would move the centre with the swing.
    wr(s, DEFEND_HEADING, rd(plane, OBJ_HEADING));
  }
  const uint16_t e = target_of(plane);
  // Defence is over as soon as the threat has another target, is beyond DEFEND_DIST, or no longer
  // has the plane near its nose.
  if (target_of(e) != plane || rd32(plane, PLANE_TGT_DIST) > DEFEND_DIST ||
      !dm_within(rd(e, PLANE_TGT_BEARING), DEFEND_NOSE_HALF))
    return 1;
  wr(s, DEFEND_SIDE, weave(plane, rd(s, DEFEND_HEADING), rd(s, DEFEND_SIDE)));
  return 0;
}

int16_t st_defend_think(uint16_t plane) {
  dm_enter(plane, partner_of(plane) != 0 ? KV_STATE_JOIN : KV_STATE_WAYPOINTS);
  return 1;
}

int16_t st_weave_steer(uint16_t plane) {
  // A cloud in the way ends the weave with the +223 countdown left as it is, unlike the other
  // endings below, which clear it.
  if (cloud_to_target(plane)) return 1;
  const uint16_t s = dm_scratch(plane);
  const uint16_t mate = ptr(s, WEAVE_MATE), m = target_of(plane);
  dm_cruise(plane);
  const auto from_mate = s16(bearing_between(dm_pos(plane), dm_pos(mate)));
  wr(s, WEAVE_SIDE, weave(plane, from_mate, rd(s, WEAVE_SIDE)));
  if (mate == dm_player()) {
    if (timer32_expired(at(s, WEAVE_LIMIT)) != 0) return end_pair_move(plane);
  } else if (state(mate) != KV_DF_CROSS) {
    return end_pair_move(plane);
  }
  if (target_of(m) != plane || !dm_within(rd(m, PLANE_TGT_BEARING), WEAVE_NOSE_HALF)) return end_pair_move(plane);
  return 0;
}

int16_t st_cross_steer(uint16_t plane) {
  if (cloud_to_target(plane)) return 1;
  const uint16_t s = dm_scratch(plane);
  const uint16_t o = ptr(s, WEAVE_MATE), m = target_of(plane);
  // A player in trouble does not weave: the crossing ends on the time
  // limit that cross_enter set, as a weave with the player does.
  if (o == dm_player()) {
    if (timer32_expired(at(s, WEAVE_LIMIT)) != 0) return end_pair_move(plane);
  } else if (state(o) != KV_DF_WEAVE) {
    return end_pair_move(plane);
  }
  StackMark mark;
  // The plane steers toward the relative angles (+207, 0, +209); the tail
  // test measures the direction to m against both planes' own pitch and
  // heading, so it takes the absolute direction, the plane's angles plus
  // those, as the other states' tail tests do.
  const uint16_t rel = dm_zeroed(ANGLES_BYTES), dir = dm_zeroed(ANGLES_BYTES);
  wr(rel, OBJ_PITCH - OBJ_ANGLES, rd(plane, PLANE_TGT_PITCH));
  wr(rel, OBJ_HEADING - OBJ_ANGLES, rd(plane, PLANE_TGT_BEARING));
  wr(dir, OBJ_PITCH - OBJ_ANGLES, add16(rd(plane, OBJ_PITCH), rd(plane, PLANE_TGT_PITCH)));
  wr(dir, OBJ_HEADING - OBJ_ANGLES, add16(rd(plane, OBJ_HEADING), rd(plane, PLANE_TGT_BEARING)));
  if (on_tail(plane, m, dir) != 0) {
    steer_lead_close(plane, m, rel);
    alert_victim(plane, m);
    set_both(m, u16(OBJ_BITS_LAST + 1), OBJ67_AIM_WORSE);
    return 0;
  }
  // Being nearer the helped plane than the attacker is, or farther by less than the margin, sends
  // the plane across; otherwise it goes for a point beside the attacker.
  if (dist2(plane, o) < add32(dist2(m, o), CROSS_NEARER_MARGIN)) {
    // Across the line toward o, on the side nearer the current heading.
    const int16_t heading = rd(plane, OBJ_HEADING);
    const auto to_o = s16(bearing_between(dm_pos(o), dm_pos(plane)));
    const int16_t right = sub16(add16(to_o, CROSS_SIDE_TURN), heading);
    const int16_t left = sub16(sub16(to_o, CROSS_SIDE_TURN), heading);
    steer_heading_nolead(plane, 0, fmx::mag(right) <= fmx::mag(left) ? right : left);
    // The climb angle is taken as bearing32 takes it: own altitude less the goal's.
    steer_altitude(plane, sub32(rd32(plane, OBJ_ALT), rd32(o, OBJ_ALT)), 0);
    return 0;
  }
  // A point ahead of m and beside its track, intercepted.
  const uint16_t point = stk_alloc(DM_LVEC_BYTES), off = stk_alloc(SVEC_BYTES), res = dm_zeroed(12);
  formation_point(point, m, KV_CROSS_OFFSET);
  lmove_heading(point, ds_rd16(at(m, OBJ_HEADING)), CROSS_AHEAD);
  // The offset is taken from m's position because the intercept is given m and a point relative to
  // it; each difference must fit 16 bits.
  for (uint16_t c = 0; c < 3; ++c) wr(off, u16(2 * c), sub32(rd32(point, u16(4 * c)), rd32(m, u16(OBJ_POS + 4 * c))));
  steer_intercept(plane, m, off, 0, 0, res);
  const auto d = static_cast<int32_t>(ldist2(dm_pos(plane), point));
  if (d > CROSS_CRUISE_DIST)
    dm_cruise(plane);
  else
    steer_speed_match(plane, m, s16(static_cast<uint32_t>(d)), add16(rd(plane, OBJ_HEADING), rd(res, 10)), CROSS_GAP);
  return 0;
}

int16_t st_bank_steer(uint16_t plane) {
  steer_pitch_to(plane, 0, 0);
  const int16_t bank = profile(plane, DFM_PP_BANK);
  steer_roll_to(plane, rd(dm_scratch(plane), BANK_SIDE) != 0 ? neg16(bank) : bank, 0);
  // An expired timer only sets the done bits; the answer stays 0 and the bank goes on being flown
  // until something else changes the state.
  if (rd32(brain(plane), BRAIN_TIMER) == 0) set_both(plane, u16(OBJ_BITS_LAST + 1), OBJ67_BANK_DONE);
  return 0;
}

namespace {

// Steers and measures in one call, so cover and rejoin fly the same way and differ only in which
// answer moves them on. The partner is used without a test, so the plane must have one.
int16_t keep_station(uint16_t plane) {
  StackMark mark;
  const uint16_t partner = partner_of(plane), off = stk_alloc(SVEC_BYTES);
  slot_offset(plane, partner, off);
  set_both(plane, OBJ_BITS_LAST, OBJ66_FULL_POWER);
  return fly_formation_slot(plane, off, partner, PAIR_TOLERANCE, PAIR_TOLERANCE, PAIR_STATION_DIST);
}

}  // namespace

int16_t st_cover_steer(uint16_t plane) {
  // Losing one of the three bits is enough to leave cover, which also takes the plane out of
  // pair_manoeuvre's count until rejoin sees all three again.
  if (keep_station(plane) != 7) dm_enter(plane, KV_DF_REJOIN);
  return 0;
}

int16_t st_rejoin_steer(uint16_t plane) {
  if (keep_station(plane) == 7) dm_enter(plane, KV_DF_COVER);
  return 0;
}

int16_t st_manoeuvre_steer(uint16_t plane) {
  const int16_t done = manoeuvre_step(plane);
  alert_raise(plane, ALERT_MNV_A, 0, 0);
  alert_raise(plane, ALERT_MNV_B, 0, 0);
  return done != 0 ? 1 : 0;
}

int16_t st_manoeuvre_then_extend(uint16_t plane) {
  const int16_t done = manoeuvre_step(plane);
  alert_raise(plane, ALERT_MNV_A, 0, 0);
  alert_raise(plane, ALERT_MNV_B, 0, 0);
  // The state is left here: a nonzero answer would clear the extend
  // time just set.
  if (done != 0) extend_enter(plane, 1);
  return 0;
}

int16_t st_level_steer(uint16_t plane) {
  dm_cruise(plane);
  steer_level(plane);
  const uint16_t ts = state(target_of(plane));
  const bool chased = ts == KV_DF_PURSUE || ts == KV_STATE_TAC_B_PASS || ts == KV_DF_HEADON || ts == KV_DF_GUNS ||
                      ts == KV_DF_CROSS;
  // A plane that is not chased has its remaining time cut to LEVEL_TIMER_CUT; a timer already at
  // or below that is left, so the cut never lengthens the run.
  if (!chased && rd32(brain(plane), BRAIN_TIMER) > LEVEL_TIMER_CUT) wr32(brain(plane), BRAIN_TIMER, LEVEL_TIMER_CUT);
  return 0;
}

int16_t st_extend_steer(uint16_t plane) { return st_level_steer(plane); }

int16_t st_level2_steer(uint16_t plane) {
  wr(plane, PLANE_THROTTLE, sub16(plane_cruise_throttle(plane), LEVEL2_THROTTLE_CUT));
  steer_level(plane);
  return 0;
}

int16_t st_recover_steer(uint16_t plane) {
  dm_cruise(plane);
  bool stay = false;
  if (high_enough_4000(0, plane) != 0) {
    // While high enough the plane stays until its timer runs out; then one draw in two enters the
    // state again and the other picks a manoeuvre. Below that height it picks at once.
    if (rd32(brain(plane), BRAIN_TIMER) != 0) {
      stay = true;
    } else if ((swb_rng() & 1) == 0) {
      dm_enter(plane, KV_DF_RECOVER);
      stay = true;
    }
  }
  if (!stay) {
    StackMark mark;
    const uint16_t w = dm_zeroed(RECOVER_CHOICES);
    for (uint16_t i = 0; i < RECOVER_CHOICES; ++i) {
      const uint8_t k = ds_rd8(at(KV_RECOVER_MNVS, i));
      // A table entry that is out of range, not flyable by the type or not allowed now keeps the
      // weight 0 it got from dm_zeroed.
      if (k > DFM_CHOICE_STATE || type_byte(plane, u16(DFM_AC_SKILL_CAPS + k)) == 0 ||
          manoeuvre_allowed(static_cast<int16_t>(k), plane) == 0)
        continue;
      ds_wr8(at(w, i), ds_rd8(at(plane_pilot(plane), u16(DFM_PP_WEIGHTS + k))));
    }
    const int16_t k = manoeuvre_pick(RECOVER_CHOICES, KV_RECOVER_MNVS, w);
    if (k < 0)
      dm_enter(plane, KV_DF_LEVEL2);
    else
      manoeuvre_enter(k, 1, plane);
  }
  // Roll and pitch are steered on this pass even when a new state was just entered, so the plane
  // is not left without steering for a step.
  steer_roll_to(plane, 0, 0);
  steer_pitch_to(plane, rd(plane_aircraft_rec(plane), DFM_AC_RECOVER_PITCH), 0);
  return 0;
}

int16_t st_regroup_steer(uint16_t plane) {
  dm_cruise(plane);
  const uint16_t s = dm_scratch(plane);
  // The choice is made again only when the count reaches 0; in between, the stored plane is
  // followed to wherever it now is.
  if (timer16_dec(at(s, REGROUP_COUNT)) == 0) {
    wr(s, REGROUP_COUNT, static_cast<int16_t>(REGROUP_REFRESH));
    const uint16_t toward = regroup_choose(plane);
    // 0 means the state was left, so s may no longer hold regroup's fields and must not be
    // written; the count is set before the call for the same reason.
    if (toward == 0) return 0;
    wr(s, REGROUP_TOWARD, toward);
  }
  steer_to_point(plane, dm_pos(ptr(s, REGROUP_TOWARD)));
  return 0;
}
