// Attack notice, bandit calls and the contact report.
#include "sim/notice.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/array_utils.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/sight.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "world/draw_object.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/shape_attr.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Decides whether a plane under attack notices its attacker, and turns sightings into radio calls
// and contact bits for the player. ai_spot_reaction combines glare, the wingman's view and
// can_see, then records the result in the spotted marks that its next call reads.
// radio_bandit_call builds its message from the player's position and the plane list.
// player_contact_report works on the element table instead, through near copies of its far
// records.
uint16_t noti_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint8_t noti_ai_class(uint16_t p) { return ds_rd8(at(plane_aircraft_rec(p), AC_CLASS)); }

// Only the offset advances, in 16 bits, so the whole element table has to lie within one segment.
far_ptr noti_record(int16_t i) {
  const far_ptr b = ds_rd32(KV_ELEMENTS);
  return make_far(far_seg(b), u16(far_off(b) + ELEM_SIZE * static_cast<uint32_t>(i)));
}
void copy_record(uint16_t dst, far_ptr r) {
  for (uint16_t k = 0; k < ELEM_SIZE; ++k) ds_wr8(at(dst, k), far_rd8(far_at(r, k)));
}

}  // namespace

int16_t ai_spot_reaction(uint16_t p, uint16_t a) {
  // A plane shot at in the last frame reacts without any sight test. This exit also skips the
  // spotted marks, the flight alert and the radio call.
  if ((ds_rd8(at(p, OBJ_BITS_LAST + 1u)) & OBJ67_SHOT_AT) != 0) return 1;
  const bool is_player = p == noti_player();
  bool g = false;
  // Class 0 leaves g false, so such a plane needs its wingman or can_see to notice a new attacker;
  // for other classes the absence of glare is enough.
  if (noti_ai_class(p) != 0) {
    g = glare_blocks(p, at(a, OBJ_POS)) == 0;
    if (g && is_player) radio_bandit_call(a, 0);
  }
  const uint16_t w = my_wingman(p);
  const uint16_t target = ds_rd16(at(p, PLANE_TARGET));
  // A spotted mark counts only while p has no target; a plane busy with another target must notice
  // the attacker afresh.
  const bool known = (target == 0 && spotted_has(p, a) != 0) || target == a;
  if (!known) {
    // The wingman is asked first, and p's own can_see runs only if that fails. Each can_see that
    // gets past glare and blind zone uses up a random number, so reordering these tests changes
    // the random sequence.
    if (w != 0 && ldist2(at(w, OBJ_POS), at(p, OBJ_POS)) <= static_cast<uint32_t>(WINGMAN_RANGE) &&
        (ds_rd16(at(w, PLANE_TARGET)) == a || can_see(w, a) != 0)) {
      if (is_player) radio_bandit_call(a, w);
    } else if (!g && can_see(p, a) == 0) {
      return 0;
    }
  }
  spotted_add(p, a);
  if (w != 0) {
    spotted_add(w, a);
    alert_flight(w);
  }
  return 1;
}

// Glare and the blind zone rule sight out; otherwise the pilot's notice value is a chance in 1024.
// It shrinks while the viewer has a target within an eighth of a turn of its nose. With a value of
// 512, a far target leaves 400 * 512 / 1024 = 200; a near one, with PP_NOTICE_NEAR 256, leaves 384
// and then 75.
int16_t can_see(uint16_t v, uint16_t t) {
  const uint16_t tp = at(t, OBJ_POS);
  if (glare_blocks(v, tp) != 0) return 0;
  if (in_blind_zone(v, tp) != 0) return 0;
  const uint16_t pilot = plane_pilot(v);
  int16_t m = rd(at(pilot, PP_NOTICE));
  const int16_t rel = rd(at(v, PLANE_TGT_BEARING));
  if (ds_rd16(at(v, PLANE_TARGET)) != 0 && rel >= -0x2000 && rel <= 0x1FFF) {
    if (rd32(at(v, PLANE_TGT_DIST)) <= NOTICE_NEAR_TARGET) {
      const int16_t k = s16(static_cast<uint32_t>(sar32(imul16x16(sub16(1024, rd(at(pilot, PP_NOTICE_NEAR))), m), 10)));
      m = s16(static_cast<uint32_t>(sar32(imul16x16(200, k), 10)));
    } else {
      m = s16(static_cast<uint32_t>(sar32(imul16x16(400, m), 10)));
    }
  }
  // The draw is 0 to 1023, so m of 0 or less never sees and 1024 or more always does.
  return static_cast<int16_t>(swb_rng() & 0x3FF) < m ? 1 : 0;
}

// Returns the first member of p's flight that is not down and has p as pair leader, or 0 if there
// is none.
uint16_t my_wingman(uint16_t p) {
  const uint16_t flight = ds_rd16(at(p, OBJ_FLIGHT));
  const int16_t n = rd(at(flight, FLT_MEMBER_COUNT));
  const uint16_t list = ds_rd16(at(flight, FLT_MEMBERS));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (plane_is_down(m) == 0 && ds_rd16(at(m, PLANE_PAIR_LEADER)) == p) return m;
  }
  return 0;
}

void radio_bandit_call(uint16_t a, uint16_t caller) {
  StackMark mark;
  const uint16_t pl = noti_player();
  const uint16_t ang = stk_alloc(ANGLES3_SIZE);
  angles_to(ang, at(a, OBJ_POS), at(pl, OBJ_POS));
  // The 16-bit wrap keeps the result signed across north: bearing 0x0100 with heading 0xFF00 gives
  // 0x0200.
  const int16_t rel = sub16(ds_rd16(at(ang, ANG_HEADING)), ds_rd16(at(pl, OBJ_HEADING)));
  if (rel >= BEHIND_LOW && rel <= BEHIND_HIGH) return;
  const uint16_t msg = stk_alloc(RMSG_REC_SIZE);
  for (uint16_t k = 0; k < RMSG_REC_SIZE; ++k) ds_wr8(at(msg, k), 0);
  const int32_t alt = rd32(at(a, OBJ_ALT));
  ds_wr16(at(msg, RMSG_TYPE), ds_rd8(at(a, OBJ_TYPE)));
  ds_wr16(at(msg, RMSG_BEARING), u16(rel));
  ds_wr32(at(msg, RMSG_ALT), static_cast<uint32_t>(alt));
  ds_wr32(at(msg, RMSG_ALT_DIFF), static_cast<uint32_t>(sub32(alt, rd32(at(pl, OBJ_ALT)))));
  ds_wr16(at(msg, RMSG_SPEAKER), caller != 0 ? caller : pl);
  int16_t message = MSG_BANDIT_SEEN;
  if (caller != 0) {
    ds_wr8(at(msg, RMSG_COUNT), 1);
  } else {
    int16_t count = 0;
    bool fired = false;
    const int16_t n = rd(KV_PLANE_COUNT);
    const uint16_t list = ds_rd16(KV_PLANE_LIST);
    const uint16_t ph = ds_rd16(at(pl, OBJ_HEADING));
    for (int16_t i = 0; i < n; ++i) {
      const uint16_t q = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
      bool counted = q == a;
      if (!counted && ds_rd16(at(q, PLANE_TARGET)) == pl && rd32(at(q, PLANE_TGT_DIST)) <= POINTING_RANGE) {
        // Heading plus target bearing is the direction from q to the player, so 0 means that the
        // player is flying straight away from q.
        const int16_t off = sub16(ph, ds_rd16(at(q, OBJ_HEADING)) + ds_rd16(at(q, PLANE_TGT_BEARING)));
        counted = off >= POINTING_LOW && off <= POINTING_HIGH;
      }
      if (!counted) continue;
      ++count;
      if ((ds_rd8(at(q, OBJ_BITS_LAST)) & OBJ66_FIRED) != 0) fired = true;
    }
    ds_wr8(at(msg, RMSG_COUNT), u8(count));
    // The firing message needs at least two counted planes, and its number is offset by the
    // player's side.
    message = fired && count > 1 ? add16(MSG_BANDITS_FIRING, ds_rd8(at(pl, OBJ_SIDE))) : MSG_BANDIT;
  }
  flight_calls().radio_queue7(message, msg, 0);
}

// Returns bit 0 for an opposing element and bit 1 for a friendly one near the direction rel from
// the player's heading. Either output offset may be 0.
int16_t player_contact_report(int16_t rel, uint16_t out_bearing, uint16_t out_pos) {
  StackMark mark;
  const uint16_t pl = noti_player();
  const uint16_t ppos = at(pl, OBJ_POS);
  const uint16_t ph = ds_rd16(at(pl, OBJ_HEADING));
  const uint16_t dir = u16(ph + static_cast<uint16_t>(rel));
  const uint16_t looking = stk_alloc(ELEM_SIZE), centre = stk_alloc(LVEC_SIZE);
  for (uint16_t k = 0; k < ELEM_SIZE; ++k) ds_wr8(at(looking, k), 0);
  int16_t kept[CONTACT_ELEMENTS];
  int16_t nkept = 0;
  int16_t bits = 0;
  const int16_t n = rd(KV_ELEMENT_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr r = noti_record(i);
    if (far_rd8(far_at(r, ELEM_IN_USE)) == 0) continue;
    StackMark inner;
    const uint16_t tmp = stk_alloc(ELEM_SIZE);
    copy_record(tmp, r);
    const int16_t count = ds_rd8(at(tmp, ELEM_COUNT));
    // The player's own element becomes the looking record and is never reported as a contact.
    if (find_int(at(tmp, ELEM_MEMBERS), static_cast<int16_t>(pl), count) >= 0) {
      copy_record(looking, r);
      continue;
    }
    int16_t radius = 0;
    for (int16_t k = 0; k < count; ++k) {
      const int16_t m = shape_radius_cached(ds_rd16(at(ds_rd16(at(tmp, ELEM_MEMBERS + 2u * static_cast<uint16_t>(k))), OBJ_SHAPE)));
      // The largest member sets the range at which the whole element can be reported.
      if (k == 0 || m > radius) radius = m;
    }
    element_centre(centre, r);
    if (ldist2(centre, ppos) >= static_cast<uint32_t>(dist_limit(radius))) continue;
    const uint16_t first = ds_rd16(at(tmp, ELEM_MEMBERS));
    const uint16_t bearing = bearing_between(at(first, OBJ_POS), ppos);
    const int16_t off = sub16(bearing, dir);
    if (off < CONTACT_LOW || off > CONTACT_HIGH) continue;
    // Elements beyond the array's room still affect the bits and outputs; they are just not marked
    // seen.
    if (nkept < CONTACT_ELEMENTS) kept[nkept++] = i;
    if (ds_rd8(at(first, OBJ_SIDE)) == ds_rd8(at(pl, OBJ_SIDE))) {
      bits = static_cast<int16_t>(bits | 2);
    } else if ((bits & 1) == 0) {
      // The outputs describe the first opposing element in table order, not the nearest.
      bits = static_cast<int16_t>(bits | 1);
      if (out_pos != 0)
        for (uint16_t k = 0; k < LVEC_SIZE; ++k) ds_wr8(at(out_pos, k), ds_rd8(at(centre, k)));
      // Relative to the heading, not to the direction looked in: bearing 0x5000, heading 0x4000
      // and rel 0x0800 give 0x1000 here, while off is 0x0800.
      if (out_bearing != 0) ds_wr16(out_bearing, u16(bearing - ph));
    }
  }
  ds_wr16(KV_LOOKING_ELEMENT, looking);
  for (int16_t k = 0; k < nkept; ++k) {
    StackMark inner;
    const uint16_t e = stk_alloc(ELEM_SIZE);
    copy_record(e, noti_record(kept[k]));
    element_mark_seen(e, 1);
  }
  return bits;
}
