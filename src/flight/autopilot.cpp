// The autopilot's decisions and messages: whether it may fly, what it
// says when it refuses, disengages or arrives, where it flies to, and the
// danger tests of an escort mission.
#include "flight/autopilot.h"

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "sim/fields.h"
#include "sim/flight_tasks.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"

using namespace fields;
using namespace autopilot_detail;

namespace {

constexpr uint16_t AP_MSG_BYTES = 200;   // the message buffer
constexpr uint16_t AP_WP_BYTES = 1000;   // the working copy of a waypoint message
// Altitudes are whole numbers, so these limits are the first values that pass: 1100 is refused in
// any attitude, 1101 to 2500 only when the pitch is below -1820 (about 10 degrees nose down), and
// 2501 passes the test.
constexpr int32_t AP_LOW_ALT = 1101;
constexpr int32_t AP_DIVE_ALT = 2501;
constexpr int16_t AP_DIVE_PITCH = -1820;
constexpr int32_t AP_HIT_RANGE = 41600;
constexpr int32_t AP_ESCORT_NEAR = 30000;
constexpr int32_t AP_CHARGE_TARGETS = 50000;
constexpr int32_t AP_FIGHTER_NEAR = 30000;
constexpr int32_t AP_TARGET_TEST = 10000;
constexpr uint8_t AP_TASK_ESCORT = 6;

uint16_t ap_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t ap_player_flight() { return ds_rd16(KV_PLAYER_FLIGHT); }

// Appends the NUL-terminated far text to the buffer of `room` bytes, cut so
// that the terminator always fits; returns the new length.
uint16_t ap_append(uint16_t buf, uint16_t len, uint16_t room, far_ptr text) {
  // A null text returns before the terminator is written, so the buffer must already hold a
  // terminated string, as autopilot_msg ensures by zeroing its first byte.
  if (text == 0) return len;
  // With room 200 the last character goes to index 198 and the loop ends at len 199, which leaves
  // the final byte for the terminator.
  for (uint16_t i = 0; len + 1 < room; ++i) {
    const uint8_t c = far_rd8(far_add(text, i));
    if (c == 0) break;
    ds_wr8(at(buf, len++), c);
  }
  ds_wr8(at(buf, len), 0);
  return len;
}

far_ptr ds_text(uint16_t off) { return make_far(cur_dgroup, off); }

void ap_show(far_ptr text) { kv_seam().msg_show(text, 1, 0); }

}  // namespace

// ---- Helpers shared by the autopilot's files ---------------------------------------
namespace autopilot_detail {

// A null flight counts as empty, so loops over the flight a player covers need no separate test
// when there is none.
int16_t ap_members(uint16_t flight) { return flight == 0 ? int16_t{0} : rd(flight, FLT_MEMBER_COUNT); }
uint16_t ap_member(uint16_t flight, int16_t i) { return rdu(rdu(flight, FLT_MEMBERS), 2u * static_cast<uint16_t>(i)); }
uint16_t ap_leader_of(uint16_t flight) { return flight == 0 ? uint16_t{0} : first_alive_of(flight); }
bool ap_bit(uint16_t obj, uint16_t byte, uint8_t mask) { return (ds_rd8(at(obj, byte)) & mask) != 0; }
void ap_set_bit(uint16_t obj, uint16_t byte, uint8_t mask, bool on) {
  const uint8_t v = ds_rd8(at(obj, byte));
  ds_wr8(at(obj, byte), static_cast<uint8_t>(on ? (v | mask) : (v & ~mask)));
}
// An object is stopped through its own bit or its flight's, so stopping one plane with stop_flight
// holds its whole flight.
bool ap_obj_stopped(uint16_t obj) {
  const uint16_t fl = rdu(obj, OBJ_FLIGHT);
  return ap_bit(obj, OBJ_FLAGS28, AP28_STOPPED) || (fl != 0 && ap_bit(fl, FLT_FLAGS58, APF58_STOPPED));
}
void ap_level(uint16_t obj, uint16_t heading) {
  wr(obj, OBJ_PITCH, 0);
  wr(obj, OBJ_ROLL, 0);
  wr(obj, OBJ_HEADING, heading);
  // The cached orientation follows the new angles.
  const uint16_t block = rdu(obj, OBJ_ORIENT);
  if (block != 0) ds_wr8(at(block, 38), 0);
}
void ap_copy_lvec(uint16_t dst, uint16_t src) {
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(at(dst, i), ds_rd32(at(src, i)));
}

}  // namespace autopilot_detail

// ---- The autopilot ---------------------------------------------------------------------

void autopilot_init() {}

int16_t dogfight_mission() {
  const uint8_t t = ds_rd8(KV_AP_MISSION_TYPE);
  return t == 0 || t == 1 ? int16_t{1} : int16_t{0};
}

// A map target takes precedence over the flight's waypoint, in the same order as the tests at the
// end of autopilot_check.
uint16_t destination() {
  const uint16_t target = kv_seam().map_target();
  if (target != 0) return target;
  const uint16_t fl = ap_player_flight();
  return fl == 0 ? uint16_t{0} : kv_seam().wp_cursor_pos(at(fl, FLT_WP_INDEX), 0);
}

// The first reason that applies is returned and hides the later ones, so the order of the tests
// decides which message the player sees. The call also has a side effect: friends_in_danger clears
// the charge marks.
int16_t autopilot_check() {
  const uint16_t p = ap_player();
  if (dogfight_mission()) return AP_DUEL;
  if (friends_in_danger()) return AP_FRIENDS;
  const int32_t alt = rd32(p, OBJ_ALT);
  if (alt < AP_LOW_ALT || (alt < AP_DIVE_ALT && rd(p, OBJ_PITCH) < AP_DIVE_PITCH)) return AP_LOW;
  if (kv_seam().range_left(p) < AP_FUEL_RESERVE) return AP_FUEL;
  // With end 0 the search is a plain range test around the plane's present position, and with
  // all_objects 0 it covers the planes alone. No crossing point is wanted, so out is 0.
  if (approach_hit(0, p, 0, AP_HIT_RANGE, 0) != 0) return AP_ENEMY;
  if (kv_seam().plane_in_trouble(p)) return AP_TROUBLE;
  // A map target is a destination in itself, so the waypoint is not required then.
  if (kv_seam().map_target() != 0) return AP_OK;
  const uint16_t fl = ap_player_flight();
  if (fl == 0 || kv_seam().wp_cursor_pos(at(fl, FLT_WP_INDEX), 0) == 0) return AP_NO_WAYPOINT;
  return AP_OK;
}

// The reason selects the text by offset: AP_LOW (3) shows entry 43, followed by the separator and
// entry 40 when engaged or 39 when not. AP_DUEL shows its own text alone.
void autopilot_msg(int16_t reason, int16_t engaged) {
  StackMark mark;
  const uint16_t buf = stk_alloc(AP_MSG_BYTES);
  ds_wr8(buf, 0);
  uint16_t len = ap_append(buf, 0, AP_MSG_BYTES, kv_seam().str(AP_STR_GROUP, static_cast<int16_t>(AP_STR_DISENGAGED + reason)));
  if (reason != AP_DUEL) {
    len = ap_append(buf, len, AP_MSG_BYTES, ds_text(KV_AP_TEXT_SEPARATOR));
    ap_append(buf, len, AP_MSG_BYTES, kv_seam().str(AP_STR_GROUP, engaged ? AP_STR_DISENGAGED : AP_STR_REFUSED));
  }
  ap_show(ds_text(buf));
}

// Fields count from 0: in "a|b|c" field 2 starts at c and field 3 gives 0. An empty field still
// has a non-zero start. The result is not terminated at the next bar; it runs on to the end of the
// text.
uint16_t field(uint16_t text, int16_t n) {
  uint16_t p = text;
  for (int16_t i = 0; i < n; ++i) {
    for (;;) {
      const uint8_t c = ds_rd8(p);
      if (c == 0) return 0;
      p = at(p, 1);
      if (c == '|') break;
    }
  }
  return p;
}

void waypoint_text(int16_t n) {
  const uint16_t fl = ap_player_flight();
  const far_ptr msg = fl == 0 ? far_ptr{0} : kv_seam().waypoint_message(fl);
  if (msg == 0) {
    ap_show(ds_text(KV_AP_TEXT_NO_WAYPOINT));
    return;
  }
  StackMark mark;
  const uint16_t copy = stk_alloc(AP_WP_BYTES);
  // The work is done on a near copy because field walks near offsets and the cut below writes into
  // the text. A message longer than 999 bytes is truncated here.
  ap_append(copy, 0, AP_WP_BYTES, msg);
  const uint16_t start = field(copy, n);
  if (start == 0) return;
  // The start of the following field lies one past the closing bar. The last field has no follower
  // and already ends at the text's terminator.
  const uint16_t end = field(start, 1);
  if (end != 0) ds_wr8(static_cast<uint16_t>(end - 1), 0);  // the "|" becomes the terminator
  ap_show(ds_text(start));
}

void autopilot_announce() {
  if (kv_seam().map_target() != 0) {
    ap_show(kv_seam().str(AP_STR_GROUP, AP_STR_TO_MAP));
    return;
  }
  waypoint_text(2);
}

// ---- Escort danger ---------------------------------------------------------------------

int16_t charge_in_danger(uint16_t plane) {
  if (kv_seam().plane_gone(plane) != 0 || ap_bit(plane, OBJ_FLAGS29, AP29_DONE)) return 0;
  if (kv_seam().near_targets(plane, AP_CHARGE_TARGETS) != 0) return 1;
  StackMark mark;
  const auto n = static_cast<uint16_t>(rd(KV_PLANE_COUNT));
  const uint16_t list = stk_alloc(2u * (n + 1u));
  ds_wr16(list, 0);
  // Side 0 faces side 1; any other side value faces side 0.
  const int16_t other = ds_rd8(at(plane, OBJ_SIDE)) == 0 ? int16_t{1} : int16_t{0};
  const int16_t count = kv_seam().pure_fighters_of_side(list, other);
  const uint16_t dist = stk_alloc(4);
  // The count is clamped to 0..n, the entries the list was allocated for. With no fighters,
  // nearest stores AP_NONE_NEAR, which fails the range test below and gives 0.
  nearest(dist, at(plane, OBJ_POS), list, count < 0 ? int16_t{0} : (count > static_cast<int16_t>(n) ? static_cast<int16_t>(n) : count));
  return rd32(dist) < AP_FIGHTER_NEAR ? int16_t{1} : int16_t{0};
}

// This sets marks and clears none, so a caller has to remove them after reading, as
// friends_in_danger does.
void mark_charges() {
  const uint16_t fl = ap_player_flight();
  const uint16_t charges = fl == 0 ? uint16_t{0} : rdu(fl, FLT_COVER);
  for (int16_t i = 0; i < ap_members(charges); ++i) {
    const uint16_t c = ap_member(charges, i);
    if (charge_in_danger(c)) ap_set_bit(c, OBJ_FLAGS31, AP31_CHARGE, true);
  }
}

int16_t friends_in_danger() {
  const uint16_t fl = ap_player_flight();
  if (fl == 0 || ds_rd8(at(fl, FLT_TASK)) != AP_TASK_ESCORT) return 0;
  mark_charges();
  const uint16_t charges = rdu(fl, FLT_COVER);
  bool any = false;
  for (int16_t i = 0; i < ap_members(charges); ++i) {
    // Each mark is read and cleared in the same pass, so one call's result does not leak into the
    // next.
    const uint16_t c = ap_member(charges, i);
    if (ap_bit(c, OBJ_FLAGS31, AP31_CHARGE)) any = true;
    ap_set_bit(c, OBJ_FLAGS31, AP31_CHARGE, false);
  }
  int16_t answer = 0;
  if (any) {
    StackMark mark;
    const uint16_t dist = stk_alloc(4);
    // The distance is to the closest of all the charges, not specifically to a marked one. Exactly
    // 30000 still counts as near here, whereas a fighter at exactly 30000 does not endanger a
    // charge.
    nearest(dist, at(ap_player(), OBJ_POS), rdu(charges, FLT_MEMBERS), ap_members(charges));
    answer = rd32(dist) <= AP_ESCORT_NEAR ? int16_t{1} : int16_t{0};
  }
  const int16_t n = rd(KV_PLANE_COUNT);
  for (int16_t i = 0; i < n; ++i)
    ap_set_bit(rdu(ds_rd16(KV_PLANE_LIST), 2u * static_cast<uint16_t>(i)), OBJ_FLAGS31, AP31_CHARGE, false);
  return answer;
}

// The question is answered by moving a real object to the point at altitude 0, asking near_targets
// from there and putting the object back. Type 6 uses the leader of the covered flight, types 8
// and 9 the player's plane; other types answer 0.
int16_t dest_is_target(uint16_t point) {
  uint16_t obj = 0;
  const uint8_t t = ds_rd8(KV_AP_MISSION_TYPE);
  if (t == 6) {
    const uint16_t fl = ap_player_flight();
    obj = fl == 0 ? uint16_t{0} : ap_leader_of(rdu(fl, FLT_COVER));
    if (obj == 0) {
      kv_seam().module_flags(1);
      return 0;
    }
  } else if (t == 8 || t == 9) {
    obj = ap_player();
  } else {
    return 0;
  }
  StackMark mark;
  const uint16_t saved = stk_alloc(12);
  ap_copy_lvec(saved, at(obj, OBJ_POS));
  ap_copy_lvec(at(obj, OBJ_POS), point);
  wr32(obj, OBJ_ALT, 0);
  const int16_t near = kv_seam().near_targets(obj, AP_TARGET_TEST);
  // The position must be restored before any return, or the object would stay at the tested point.
  ap_copy_lvec(at(obj, OBJ_POS), saved);
  return near != 0 ? int16_t{1} : int16_t{0};
}
