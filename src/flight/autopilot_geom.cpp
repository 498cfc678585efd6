// The time skip's geometry and searches, in exact integer arithmetic
// through the distance routines: where a path meets an object's circle,
// points along a segment, the nearest objects, the stop rules between
// opposing objects, the player's ship cluster and the length of a step.
#include <algorithm>

#include "core/mem.h"
#include "flight/autopilot.h"
#include "flight/kv_seam.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/vec_math.h"

using namespace fields;
using namespace autopilot_detail;

namespace {

constexpr int32_t APG_BISECT_TOLERANCE = 4;
// Thirteen halvings shrink the interval to 1/8192 of its length, so a segment of 32768 units comes
// down to the 4-unit tolerance.
constexpr int APG_BISECT_MIDPOINTS = 13;
// One unit short of a right angle (0x4000), so an exactly perpendicular direction fails the test.
constexpr uint16_t APG_QUARTER = 0x3FFF;
constexpr int16_t APG_RELATED_ROOM = 4;  // flight +70 holds up to four related flights

int32_t apg_dist(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(a, b)); }

uint16_t apg_angle(int32_t dx, int32_t dy) {
  return atan2_32(static_cast<uint16_t>(dx), static_cast<uint16_t>(static_cast<uint32_t>(dx) >> 16),
                  static_cast<uint16_t>(dy), static_cast<uint16_t>(static_cast<uint32_t>(dy) >> 16));
}
// Direction from a to b in the horizontal plane.
uint16_t apg_dir(uint16_t a, uint16_t b) {
  return apg_angle(rd32(b, 0) - rd32(a, 0), rd32(b, 4) - rd32(a, 4));
}
// The subtraction wraps in 16 bits, so angles on either side of zero compare correctly: 0x0010 and
// 0xFFF0 differ by 0x20. Widening before the negation keeps -32768 representable.
bool apg_within_quarter(uint16_t x, uint16_t y) {
  const auto d = static_cast<int16_t>(static_cast<uint16_t>(x - y));
  return (d < 0 ? -int32_t{d} : int32_t{d}) <= APG_QUARTER;
}

uint16_t apg_obj(int16_t i) { return rdu(ds_rd16(KV_OBJECT_LIST), 2u * static_cast<uint16_t>(i)); }
uint8_t apg_side(uint16_t obj) { return ds_rd8(at(obj, OBJ_SIDE)); }

}  // namespace

// For a segment of length 1000 and d 300, out lies 30% of the way to b and the result is 700. When
// d reaches the length, out is b and the result 0; the same branch keeps a zero length away from
// the division.
int32_t advance_point(uint16_t out, uint16_t a, uint16_t b, int32_t d) {
  const int32_t len = apg_dist(a, b);
  if (d >= len || len <= 0) {
    ap_copy_lvec(out, b);
    return 0;
  }
  // The product is formed in 64 bits because delta times d can exceed 32. Each component is read
  // before it is written, so out may be the same record as a or b.
  for (uint16_t i = 0; i < 12; i += 4) {
    const int64_t from = rd32(a, i);
    const int64_t delta = int64_t{rd32(b, i)} - from;
    wr32(out, i, static_cast<int32_t>(from + delta * d / len));
  }
  return len - d;
}

// The end nearer the centre is kept as inner and the other as outer, whichever order they come in.
// On a line from the centre to distance 1000 with radius 300, the midpoints lie at 500, 250, 375,
// then near 312, 281 and 296, where the tolerance ends the search.
uint16_t bisect_radius(uint16_t out, uint16_t centre, int32_t radius, uint16_t a, uint16_t b) {
  StackMark mark;
  const uint16_t inner = stk_alloc(12), outer = stk_alloc(12);
  const bool a_inner = apg_dist(a, centre) <= apg_dist(b, centre);
  ap_copy_lvec(inner, a_inner ? a : b);
  ap_copy_lvec(outer, a_inner ? b : a);
  for (int n = 0; n < APG_BISECT_MIDPOINTS; ++n) {
    ap_copy_lvec(out, lmid(inner, outer));
    const int32_t d = apg_dist(out, centre);
    if (std::abs(d - radius) <= APG_BISECT_TOLERANCE) break;
    ap_copy_lvec(d > radius ? outer : inner, out);
  }
  return out;
}

uint16_t segment_circle(uint16_t out, uint16_t centre, int32_t radius, uint16_t a, uint16_t b) {
  const int32_t da = apg_dist(a, centre), db = apg_dist(b, centre);
  if (da >= radius && db >= radius) {
    const uint16_t dir = apg_dir(a, b);
    const uint16_t to_centre = apg_dir(a, centre);
    // With both ends outside, the path can cross only if the centre lies ahead of a and b lies
    // beyond the centre.
    if (!apg_within_quarter(apg_dir(centre, b), dir) || !apg_within_quarter(to_centre, dir)) return 0;
    StackMark mark;
    const uint16_t shift_at = stk_alloc(2);
    ds_wr16(shift_at, 0);
    // The distance is scaled down to 16 bits for the sine and cosine products. The radius is
    // shifted by the same amount so that both sides of the comparison share a scale; a path that
    // just touches the circle counts as a miss.
    const int16_t da_n = lnorm(da, shift_at);
    const uint16_t shift = ds_rd16(shift_at);
    const auto off = static_cast<uint16_t>(to_centre - dir);
    const int16_t perp = mul_sin(da_n, off);
    const int32_t perp_abs = perp < 0 ? -int32_t{perp} : int32_t{perp};
    if (perp_abs >= lsar(radius, shift)) return 0;
    // The foot of the perpendicular, at a's altitude.
    const int16_t along = mul_cos(da_n, off);
    const uint16_t foot = stk_alloc(12);
    wr32(foot, 0, rd32(a, 0) + static_cast<int32_t>(static_cast<uint32_t>(int32_t{mul_cos(along, dir)}) << shift));
    wr32(foot, 4, rd32(a, 4) + static_cast<int32_t>(static_cast<uint32_t>(int32_t{mul_sin(along, dir)}) << shift));
    wr32(foot, 8, rd32(a, 8));
    // Searching from a to the foot, not to b, finds the crossing where the path enters the circle
    // and not the one where it leaves.
    return bisect_radius(out, centre, radius, a, foot);
  }
  if (da < radius && db < radius) {
    // A segment wholly inside has no crossing; its end farther from the centre stands in, b on a
    // tie.
    ap_copy_lvec(out, da > db ? a : b);
    return out;
  }
  return bisect_radius(out, centre, radius, a, b);
}

// Finds the nearest object whose circle the plane is in (end 0) or would meet on the way to end.
// Opposing objects count, and on the plane's own side just the held flight that its flight covers.
// Without a hit the result is 0 and out is untouched.
uint16_t approach_hit(uint16_t out, uint16_t plane, uint16_t end, int32_t radius, int16_t all_objects) {
  const int16_t n = rd(all_objects ? KV_OBJECT_COUNT : KV_PLANE_COUNT);
  const uint16_t own_flight = rdu(plane, OBJ_FLIGHT);
  const uint16_t first_target = own_flight == 0 ? uint16_t{0} : rdu(own_flight, FLT_COVER);
  StackMark mark;
  const uint16_t point = stk_alloc(12);
  uint16_t found = 0;
  int32_t best = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t obj = apg_obj(i);
    if (ap_bit(obj, OBJ_FLAGS31, AP31_CLUSTER)) continue;
    const uint16_t fl = rdu(obj, OBJ_FLIGHT);
    const bool held = fl != 0 && ap_bit(fl, FLT_FLAGS59, FLT59_HELD);
    int32_t r = radius;
    if (apg_side(obj) != apg_side(plane)) {
      if (kv_seam().plane_gone(obj) != 0) continue;
      // A held flight has its own radius, which replaces the caller's even when that is smaller.
      if (held) r = AP_HELD_RADIUS;
    } else {
      if (!held || fl != first_target || kv_seam().plane_gone(obj) != 0) continue;
      r = AP_HELD_RADIUS;
    }
    int32_t d;
    if (end == 0) {
      d = apg_dist(at(plane, OBJ_POS), at(obj, OBJ_POS));
      if (d >= r) continue;
    } else {
      if (segment_circle(point, at(obj, OBJ_POS), r, at(plane, OBJ_POS), end) == 0) continue;
      d = apg_dist(at(plane, OBJ_POS), point);
    }
    // The first hit is taken whatever its distance, so best needs no starting maximum. On equal
    // distances the earlier list entry stays.
    if (found == 0 || d < best) {
      found = obj;
      best = d;
      if (end != 0 && out != 0) ap_copy_lvec(out, point);
    }
  }
  return found;
}

// Marking the flight stops all its members through ap_obj_stopped. Related flights are marked one
// level deep; their own related flights are not followed.
void stop_flight(uint16_t plane) {
  ap_set_bit(plane, OBJ_FLAGS28, AP28_STOPPED, true);
  const uint16_t fl = rdu(plane, OBJ_FLIGHT);
  if (fl == 0) return;
  ap_set_bit(fl, FLT_FLAGS58, APF58_STOPPED, true);
  const int16_t n = std::min<int16_t>(rd(fl, FLT_RELATED_COUNT), APG_RELATED_ROOM);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t r = rdu(fl, FLT_RELATED + 2u * static_cast<uint16_t>(i));
    if (r != 0) ap_set_bit(r, FLT_FLAGS58, APF58_STOPPED, true);
  }
}

// Returns the smallest distance between opposing pairs that are still apart by d or more, or that
// are closer with an unstoppable partner. Closer pairs are stopped, except for an unstoppable
// member. With d 23000, ordinary pairs at 30000 and 5000 give 30000 and stop the second pair.
int32_t engage_scan(int32_t d) {
  const int16_t n = static_cast<int16_t>(rd(KV_OBJECT_COUNT) + rd(KV_SHIP_GROUP_COUNT));
  int32_t result = AP_NO_DISTANCE;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t x = apg_obj(i);
    for (int16_t j = static_cast<int16_t>(i + 1); j < n; ++j) {
      const uint16_t y = apg_obj(j);
      // A pair is skipped when both are stopped; with one still free the gap can change, so it is
      // measured.
      if (apg_side(x) == apg_side(y) || (ap_obj_stopped(x) && ap_obj_stopped(y))) continue;
      const int32_t r = apg_dist(at(x, OBJ_POS), at(y, OBJ_POS));
      if (r >= d) {
        result = std::min(result, r);
      } else if (ap_bit(x, OBJ_FLAGS28, AP28_UNSTOPPABLE)) {
        result = std::min(result, r);
        if (!ap_bit(y, OBJ_FLAGS28, AP28_UNSTOPPABLE)) stop_flight(y);
      } else {
        stop_flight(x);
        if (ap_bit(y, OBJ_FLAGS28, AP28_UNSTOPPABLE))
          result = std::min(result, r);
        else
          stop_flight(y);
      }
    }
  }
  return result;
}

// Keeps the shortest step offered so far, where 0 frames means none yet. Distance 21000 at speed
// 70 is 300 frames: it replaces a stored 400 but not a stored 200. The result is 1 when the step
// was taken.
int16_t limit_time(uint16_t frames_at, uint16_t distance_at, int32_t distance, int16_t speed) {
  const int16_t set = rd(frames_at);
  int16_t frames = ldiv_sat(distance, speed);
  // A quotient at the 16-bit limit cannot shorten a stored step. As the first one it is stored
  // with the distance covered in 32767 frames, not the full distance asked for.
  if (frames == 0x7FFF) {
    if (set != 0) return 0;
    wr(frames_at, frames);
    wr32(distance_at, static_cast<int32_t>(static_cast<uint32_t>(speed) * 0x7FFFu));
    return 1;
  }
  // A step of no frames would leave the world where it is: one frame at least.
  frames = std::max<int16_t>(frames, 1);
  if (set != 0 && frames >= set) return 0;
  wr(frames_at, frames);
  wr32(distance_at, distance);
  return 1;
}

// Marks the objects near position, then those near a marked one. With distance 100 and objects in
// line at 80, 170 and 400, the first is marked directly, the second through the first, and the
// third stays out.
void mark_cluster(uint16_t position, uint16_t list, int16_t count, int16_t bit_no, int32_t distance) {
  const auto byte = static_cast<uint16_t>(OBJ_FLAGS26 + bit_no / 8);  // bit 41: byte +31 bit 1
  const auto mask = static_cast<uint8_t>(1u << (bit_no % 8));
  auto obj = [&](int16_t i) { return rdu(list, 2u * static_cast<uint16_t>(i)); };
  for (int16_t i = 0; i < count; ++i)
    if (apg_dist(at(obj(i), OBJ_POS), position) <= distance) ap_set_bit(obj(i), byte, mask, true);
  // Chains: every unmarked object within the distance of a marked one,
  // until nothing changes; the work mark keeps the objects already spread.
  for (bool changed = true; changed;) {
    changed = false;
    for (int16_t i = 0; i < count; ++i) {
      const uint16_t m = obj(i);
      if (!ap_bit(m, byte, mask) || ap_bit(m, OBJ_FLAGS31, AP31_WORK)) continue;
      ap_set_bit(m, OBJ_FLAGS31, AP31_WORK, true);
      for (int16_t j = 0; j < count; ++j) {
        const uint16_t o = obj(j);
        if (ap_bit(o, byte, mask) || apg_dist(at(o, OBJ_POS), at(m, OBJ_POS)) > distance) continue;
        ap_set_bit(o, byte, mask, true);
        // The new mark may belong to an entry the outer loop has already passed, so another pass
        // is needed.
        changed = true;
      }
    }
  }
  for (int16_t i = 0; i < count; ++i) ap_set_bit(obj(i), OBJ_FLAGS31, AP31_WORK, false);
}

// Objects in the player's cluster are ignored along with those that are gone. With no enemy left
// the result is 0 and out receives AP_NONE_NEAR.
uint16_t kv_nearest_enemy_496a(uint16_t plane, uint16_t out) {
  const int16_t n = rd(KV_OBJECT_COUNT);
  uint16_t found = 0;
  int32_t best = AP_NONE_NEAR;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t obj = apg_obj(i);
    if (apg_side(obj) == apg_side(plane) || ap_bit(obj, OBJ_FLAGS31, AP31_CLUSTER) || kv_seam().plane_gone(obj) != 0)
      continue;
    const int32_t d = apg_dist(at(plane, OBJ_POS), at(obj, OBJ_POS));
    if (d < best) {
      best = d;
      found = obj;
    }
  }
  wr32(out, best);
  return found;
}

// Neither side nor state is tested, so the caller's list must already hold just the wanted
// objects; null entries are skipped. An empty list gives 0 and stores AP_NONE_NEAR, so callers can
// compare the distance without checking the result.
uint16_t nearest(uint16_t out, uint16_t position, uint16_t list, int16_t n) {
  uint16_t found = 0;
  int32_t best = AP_NONE_NEAR;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t obj = rdu(list, 2u * static_cast<uint16_t>(i));
    if (obj == 0) continue;
    const int32_t d = apg_dist(position, at(obj, OBJ_POS));
    if (d < best) {
      best = d;
      found = obj;
    }
  }
  wr32(out, best);
  return found;
}
