// Spotting and elements: the element records, the spotting pass, the
// spotted sets and the flight lead queries.
#include "sim/elements.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "sim/brain_exec.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/scenario_scan.h"
#include "sim/sight.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "sim/waypoints.h"
#include "world/draw_object.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/scene_outside.h"
#include "world/shape_attr.h"
#include "world/vec_math.h"

using namespace fields;

namespace {


// Groups the planes of a flight into elements, lets them look around on countdowns, and records
// what they find as bits in per-plane spotted sets. spotting_update drives it: it rebuilds the
// elements of a flight, clears spotted bits of distant planes, then calls element_look for the
// records in use. element_look works on a near copy, publishes its offset in KV_LOOKING_ELEMENT
// and passes candidates to look_at, whose successes go through element_mark_seen into the spotted
// sets and the radio. elements_init must run before the first pass, and elements_build expects
// elements_clear to have released the flight's old records.
uint16_t elem_player() { return ds_rd16(KV_PLAYER_PLANE); }
int16_t plane_count() { return rd(KV_PLANE_COUNT); }
uint16_t plane_at(int16_t i) { return ds_rd16(at(ds_rd16(KV_PLANE_LIST), 2u * static_cast<uint16_t>(i))); }
uint16_t flight_member(uint16_t flight, int16_t i) {
  return ds_rd16(at(ds_rd16(at(flight, FLT_MEMBERS)), 2u * static_cast<uint16_t>(i)));
}
int16_t elem_member_count(uint16_t flight) { return rd(at(flight, FLT_MEMBER_COUNT)); }
bool alive_not_down(uint16_t p) { return obj_alive(p) != 0 && (ds_rd8(at(p, OBJ_FLAGS26)) & ELEM26_DOWN) == 0; }
// A sum of 1 is possible only for sides 0 and 1 facing each other; two planes of one side, or a
// side value of 2 or more, never count as enemies.
bool enemies(uint16_t a, uint16_t b) { return ds_rd8(at(a, OBJ_SIDE)) + ds_rd8(at(b, OBJ_SIDE)) == 1; }
uint8_t elem_ai_class(uint16_t p) { return ds_rd8(at(plane_aircraft_rec(p), AC_CLASS)); }
int16_t look_factor(uint16_t p) { return rd(at(plane_pilot(p), PP_LOOK)); }

// Element records in the far block.
far_ptr record(int16_t i) {
  // The index is not checked and the offset is 16-bit arithmetic within one segment: record 3 lies
  // 48 bytes past the base.
  const far_ptr b = ds_rd32(KV_ELEMENTS);
  return make_far(far_seg(b), u16(far_off(b) + ELEM_SIZE * static_cast<uint32_t>(i)));
}
int16_t record_count() { return rd(KV_ELEMENT_COUNT); }
// A near record as a far pointer, for the routines that take records.
far_ptr near_far(uint16_t off) { return make_far(cur_dgroup, off); }
uint16_t rec_member(far_ptr r, int16_t i) { return far_rd16(far_at(r, u16(ELEM_MEMBERS + 2 * i))); }

// A near copy of a record on the data-segment stack.
uint16_t near_copy(far_ptr r) {
  // No StackMark here, because the copy has to outlive the call; the caller holds the mark.
  const uint16_t c = stk_alloc(ELEM_SIZE);
  for (uint16_t k = 0; k < ELEM_SIZE; ++k) ds_wr8(at(c, k), far_rd8(far_at(r, k)));
  return c;
}
// Overwrites the whole record, in-use byte and members included, so a change made to the far
// record after near_copy would be lost.
void write_back(far_ptr r, uint16_t c) {
  for (uint16_t k = 0; k < ELEM_SIZE; ++k) far_wr8(far_at(r, k), ds_rd8(at(c, k)));
}
int16_t copy_count(uint16_t c) { return ds_rd8(at(c, ELEM_COUNT)); }
uint16_t copy_member(uint16_t c, int16_t i) { return ds_rd16(at(c, ELEM_MEMBERS + 2u * static_cast<uint16_t>(i))); }

// The largest shape radius among an element's members.
int16_t largest_radius(uint16_t c) {
  int16_t r = 0;
  for (int16_t i = 0; i < copy_count(c); ++i) {
    const int16_t m = shape_radius_cached(ds_rd16(at(copy_member(c, i), OBJ_SHAPE)));
    if (i == 0 || m > r) r = m;
  }
  return r;
}

// The smallest look factor among the first n planes of a near list other
// than the player, 7FFFh when there is none.
int16_t smallest_look(uint16_t list, int16_t n) {
  int16_t s = 0x7FFF;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (p == elem_player()) continue;
    const int16_t f = look_factor(p);
    if (f < s) s = f;
  }
  return s;
}

// 7500 + (((f x r) >> 10) x spread >> 10), kept to 16 bits.
int16_t elem_rearm(int16_t f, int16_t spread) {
  // The random r is 0 to 1023, so a smaller factor gives a shorter wait. With f 1024, r 512 and
  // spread 4500: 512, then 2250, so the countdown becomes 9750.
  const auto r = static_cast<int16_t>(swb_rng() & 0x3FF);
  const int32_t a = sar32(imul16x16(f, r), 10);
  return add16(LOOK_REARM, sar32(lmul(a, spread), 10));
}

// A near list of n words that spans the rear watchers' or members' list.
int16_t watcher_count(int16_t n) { return n == -1 ? 1 : n; }

// The list entry at the position of the smallest look factor among the
// entries gathered from the last to the first, the player skipped.
uint16_t pick_watcher(uint16_t list, int16_t n, bool reversed_count) {
  // With the -1 answer the sole entry is the player, whom the loop below would skip, so it is
  // returned directly.
  if (reversed_count || n <= 0) return ds_rd16(list);
  int16_t best_pos = 0, pos = 0, best = 0;
  for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
    const uint16_t p = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    if (p == elem_player()) continue;
    const int16_t f = look_factor(p);
    if (pos == 0 || f <= best) {
      best = f;
      best_pos = pos;
    }
    ++pos;
  }
  return ds_rd16(at(list, 2u * static_cast<uint16_t>(best_pos)));
}

// One element within range of the looking one, measured once in element_look and shared by the
// looks of that pass. index is a record number, so look_at makes its own near copy.
struct Candidate {
  int16_t index;
  uint16_t bearing;
  uint32_t dist;
};

// Step f-h of a look at one candidate from the looking element c.
void look_at(uint16_t c, const Candidate& cand, uint16_t heading) {
  StackMark mark;
  const uint16_t f = near_copy(record(cand.index));
  // Relative bearing as a 16-bit angle that wraps, 0 being dead ahead. The test for front accepts
  // C000h through 3FFFh, a quarter turn to either hand; 4000h itself is already outside.
  const uint16_t x = u16(cand.bearing - heading);
  const bool front = s16(x - 0x4000u) < 0;
  // So close and in front, the element is seen without any test of cloud, blind zone, weather or
  // eyesight.
  if (front && cand.dist <= SEEN_AT_ONCE) {
    element_mark_seen(f, 0);
    return;
  }
  const int16_t n = copy_count(c);
  const uint16_t members = at(c, ELEM_MEMBERS);
  const uint16_t rear = stk_alloc(2 * ELEM_MAX_MEMBERS);
  // rear_watchers expects a zeroed list; an entry it leaves alone then reads as 0 and is caught by
  // the watcher test below.
  for (uint16_t k = 0; k < 2 * ELEM_MAX_MEMBERS; ++k) ds_wr8(at(rear, k), 0);
  int16_t rn = 0;
  // True for x from 4000h through BFFFh, exactly the half that front excludes. At x = 8000h the
  // sum is C000h and its top bit is set.
  if ((u16(x + 0x4000u) & 0x8000u) != 0) rn = rear_watchers(rear, members, n);
  uint16_t watcher = 0;
  if (rn != 0) {
    watcher = pick_watcher(rear, watcher_count(rn), rn == -1);
  } else {
    const uint16_t others = stk_alloc(2 * ELEM_MAX_MEMBERS);
    int16_t k = 0;
    // In the front half, or when no rear watcher was counted, the watcher comes from all members
    // but the player, who does his own looking.
    for (int16_t i = 0; i < n; ++i)
      if (copy_member(c, i) != elem_player()) ds_wr16(at(others, 2u * static_cast<uint16_t>(k++)), copy_member(c, i));
    if (k == 0) return;
    watcher = pick_watcher(others, k, false);
  }
  if (watcher == 0) return;
  const uint16_t centre = stk_alloc(LVEC_SIZE);
  // element_centre takes a far record, so the near copy is handed over with the current data
  // segment.
  element_centre(centre, near_far(f));
  const uint16_t eye = at(watcher, OBJ_POS);
  if (cloud_blocks_segment(centre, eye) != 0) return;
  if (in_blind_zone(watcher, centre) != 0) return;
  // Visual range: the other element's size, the quarter it is seen in, its
  // class, the weather and the watcher's eyes.
  int32_t r = sar32(dist_limit(largest_radius(f)), 3);
  // Outside E000h to 1FFFh, an eighth of a turn either side of ahead, the range shrinks: by
  // 600/1024 for x from 6000h to 9FFFh, by 400/1024 for the rest. A range of 1000 becomes 585 or
  // 390.
  if (u16(x + 0x2000u) > 0x3FFFu) r = sar32(lmul(r, u16(x + 0x6000u) > 0xBFFFu ? 600 : 400), 10);
  // The first member's class stands for the whole element; class 3 is visible about 1.46 times as
  // far.
  if (elem_ai_class(copy_member(f, 0)) == 3) r = sar32(lmul(r, 1500), 10);
  const int16_t w = rd(at(KV_VISIBILITY, 2u * static_cast<uint16_t>(s8(ds_rd8(KV_WEATHER_INDEX)))));
  const int16_t e = rd(at(plane_pilot(watcher), PP_EYESIGHT));
  // Weather and eyesight are factors with 1024 as unity, and each product is cut to 16 bits. A
  // range of 2000 in weather 512 gives 1000, which eyesight 1024 leaves alone.
  int16_t range = s16(static_cast<uint32_t>(sar32(imul16x16(e, s16(static_cast<uint32_t>(sar32(lmul(r, w), 10)))), 10)));
  // A range of 0 cannot pass the strict comparison below, even at distance 0.
  if (glare_blocks(watcher, centre) != 0) range = 0;
  // The range was divided by 8 to fit 16 bits, so the distance is brought to the same unit before
  // comparing.
  if (static_cast<int32_t>(cand.dist >> 3) < range) element_mark_seen(f, 0);
}

// Step 3 of the spotting pass for record i.
void element_look(int16_t i) {
  StackMark mark;
  const far_ptr rec = record(i);
  const uint16_t c = near_copy(rec);
  const int16_t n = copy_count(c);
  const uint16_t members = at(c, ELEM_MEMBERS);
  bool look1 = false, look2 = false, look3 = false;
  // The countdowns belong to the record, not to its members: elements_clear and elements_build
  // leave them alone, so an element that takes over a freed record continues its timing.
  if (timer16_dec(at(c, ELEM_LOOK1)) == 0) {
    ds_wr16(at(c, ELEM_LOOK1), u16(LOOK_REARM));
    look1 = true;
  }
  if (timer16_dec(at(c, ELEM_LOOK2)) == 0) {
    // The member with the smallest look factor, the player excepted, sets the pace for the whole
    // element.
    ds_wr16(at(c, ELEM_LOOK2), u16(elem_rearm(smallest_look(members, n), LOOK2_SPREAD)));
    look2 = true;
  }
  if (timer16_dec(at(c, ELEM_LOOK3)) == 0) {
    // Stands when there are no rear watchers. With 1024 the new countdown lies between 7500 and
    // 16491.
    int16_t t = 1024;
    const uint16_t rear = stk_alloc(2 * ELEM_MAX_MEMBERS);
    for (uint16_t k = 0; k < 2 * ELEM_MAX_MEMBERS; ++k) ds_wr8(at(rear, k), 0);
    const int16_t rn = rear_watchers(rear, members, n);
    if (rn != 0) t = smallest_look(rear, watcher_count(rn));
    // Members whose pilot has the rear-watch byte set may shorten the wait further, whatever their
    // place in the element.
    for (int16_t k = 0; k < n; ++k) {
      const uint16_t m = copy_member(c, k);
      if (ds_rd8(at(plane_pilot(m), PP_REAR_WATCH)) != 0 && look_factor(m) < t) t = look_factor(m);
    }
    ds_wr16(at(c, ELEM_LOOK3), u16(elem_rearm(t, LOOK3_SPREAD)));
    look3 = true;
  }
  if (look1 || look2 || look3) {
    const uint16_t centre = stk_alloc(LVEC_SIZE), other = stk_alloc(LVEC_SIZE);
    element_centre(centre, rec);
    Candidate cands[CANDIDATES];
    int16_t nc = 0;
    // The loop stops at a full array, so elements with higher record numbers are then left out of
    // this look.
    for (int16_t j = 0; j < record_count() && nc < CANDIDATES; ++j) {
      if (j == i || far_rd8(far_at(record(j), ELEM_IN_USE)) == 0) continue;
      element_centre(other, record(j));
      if (rd32(at(other, LVEC_Z)) > CANDIDATE_MAX_ALT) continue;
      const uint32_t d = ldist2(centre, other);
      if (d > static_cast<uint32_t>(CANDIDATE_RANGE)) continue;
      cands[nc++] = Candidate{j, bearing_between(other, centre), d};
    }
    if (nc > 0) {
      // Must be set before look_at, as element_mark_seen finds the looking members through it. It
      // points at the copy on this call's stack and means nothing once element_look has returned.
      ds_wr16(KV_LOOKING_ELEMENT, c);
      const uint16_t heading = ds_rd16(at(copy_member(c, 0), OBJ_HEADING));
      ds_wr16(KV_LOOK_HEADING, heading);
      // The sectors of d = bearing - heading - 2000h, in look order.
      uint16_t sectors[4];
      // The four sector values differ and the mask keeps just the top two bits of the angle, so a
      // candidate is tried at most once per pass even when all three looks fall due together.
      int16_t ns = 0;
      if (look1) sectors[ns++] = 0x0000;
      if (look2) {
        sectors[ns++] = 0xC000;
        sectors[ns++] = 0x4000;
      }
      if (look3) sectors[ns++] = 0x8000;
      // An element made of the player alone keeps its countdowns running but does no looking.
      const bool player_alone = n == 1 && copy_member(c, 0) == elem_player();
      for (int16_t s = 0; s < ns && !player_alone; ++s)
        for (int16_t k = 0; k < nc; ++k)
          if ((u16(cands[k].bearing - heading - 0x2000u) & 0xC000u) == sectors[s]) look_at(c, cands[k], heading);
    }
  }
  // Reached on every path, since the countdowns changed in the copy even when no look was due.
  write_back(rec, c);
}

// One forgetting step of plane p.
void forget(uint16_t p) {
  StackMark mark;
  const uint16_t list = stk_alloc(2 * SPOTTED_BITS), friends = stk_alloc(2);
  ds_wr16(friends, 0);
  const int16_t ne = spotted_split(list, p, friends);
  // spotted_split packs enemies and others without a gap, so their sum covers the whole list: 3
  // enemies and 2 others fill entries 0 to 4.
  const int16_t total = add16(ne, rd(friends));
  for (int16_t i = 0; i < total; ++i) {
    const uint16_t q = ds_rd16(at(list, 2u * static_cast<uint16_t>(i)));
    // Flight mates stay spotted at any distance, matching elements_build, which sets those bits.
    if (ds_rd16(at(q, OBJ_FLIGHT)) == ds_rd16(at(p, OBJ_FLIGHT))) continue;
    // The limit grows with the plane's size; the margin keeps a plane near the edge of view from
    // being dropped at once. A size limit of 30000 forgets beyond 42000.
    const int32_t limit = add32(dist_limit(shape_radius_cached(ds_rd16(at(q, OBJ_SHAPE)))), FORGET_MARGIN);
    if (ldist3(at(p, OBJ_POS), at(q, OBJ_POS)) > static_cast<uint32_t>(limit)) {
      const uint8_t seq = ds_rd8(at(q, PLANE_SEQ));
      if (seq >= SPOTTED_BITS) continue;
      const uint16_t b = at(p, PLANE_SPOTTED + seq / 8u);
      ds_wr8(b, u8(ds_rd8(b) & ~(1u << (seq % 8u))));
    }
  }
}

}  // namespace

// Tests the bit chosen by the other plane's sequence number: 13 is bit 5 of byte 1. Numbers from
// 48 up have no bit and always read as not spotted.
int16_t spotted_has(uint16_t plane, uint16_t other) {
  const uint8_t seq = ds_rd8(at(other, PLANE_SEQ));
  if (seq >= SPOTTED_BITS) return 0;
  return (ds_rd8(at(plane, PLANE_SPOTTED + seq / 8u)) >> (seq % 8u)) & 1;
}

// A plane numbered 48 or higher is silently ignored, which keeps the write inside the six-byte
// set.
void spotted_add(uint16_t plane, uint16_t other) {
  const uint8_t seq = ds_rd8(at(other, PLANE_SEQ));
  if (seq >= SPOTTED_BITS) return;
  const uint16_t b = at(plane, PLANE_SPOTTED + seq / 8u);
  ds_wr8(b, u8(ds_rd8(b) | (1u << (seq % 8u))));
}

// Zeroing also drops the old block pointer without freeing it, so elements_free has to come first
// when a block exists. It clears the started flag too, which makes the next spotting_update build
// all plane flights.
void elements_init() {
  for (uint16_t k = KV_ELEMENT_COUNT; k < KV_ELEMENT_VARS_END; ++k) ds_wr8(k, 0);
  const int16_t n = plane_count();
  ds_wr16(KV_ELEMENT_COUNT, u16(n));
  // One record per plane is enough even if every plane flies alone.
  ds_wr32(KV_ELEMENTS, mem_far_new(ELEM_SIZE * static_cast<uint32_t>(n > 0 ? n : 0), 0));
}

// The record count keeps its value, so no spotting pass may run between this call and the next
// elements_init.
void elements_free() {
  mem_far_delete(ds_rd32(KV_ELEMENTS));
  ds_wr32(KV_ELEMENTS, 0);
}

int16_t spotting_update() {
  // The first pass builds every plane flight at once so that the looks below have elements to work
  // on; no forgetting is done in that call.
  if (rd(KV_SPOTTING_STARTED) == 0) {
    ds_wr16(KV_SPOTTING_STARTED, 1);
    const int16_t ships = rd(KV_SHIP_GROUPS);
    // Ship groups come first in the order list and are skipped: with 2 of them and 5 plane
    // flights, entries 6 down to 2 are built.
    for (int16_t i = sub16(rd(KV_PLANE_FLIGHTS), 1); i >= 0; --i)
      elements_rebuild(ds_rd16(at(ds_rd16(KV_FLIGHT_ORDER), 2u * static_cast<uint16_t>(add16(ships, i)))), 0);
  } else {
    // Later passes rebuild one flight per expired countdown, going down through the flights and
    // wrapping: with 5 of them the order is 0, 4, 3, 2, 1, 0.
    if (timer16_dec(KV_REBUILD_COUNTDOWN) == 0) {
      ds_wr16(KV_REBUILD_COUNTDOWN, u16(REBUILD_PERIOD));
      const int16_t k = add16(rd(KV_SHIP_GROUPS), rd(KV_REBUILD_NEXT));
      elements_rebuild(ds_rd16(at(ds_rd16(KV_FLIGHT_ORDER), 2u * static_cast<uint16_t>(k))), 0);
      int16_t next = sub16(rd(KV_REBUILD_NEXT), 1);
      if (next < 0) next = sub16(rd(KV_PLANE_FLIGHTS), 1);
      ds_wr16(KV_REBUILD_NEXT, u16(next));
    }
    // Catches up with the simulation clock, one plane per 128 units. A due time of 0 at clock 300
    // gives three steps, at 0, 128 and 256. The count test keeps an empty plane list from being
    // indexed.
    while (plane_count() > 0 && ds_rd32(KV_FORGET_TIME) < ds_rd32(KV_SIM_TIME)) {
      ds_wr32(KV_FORGET_TIME, ds_rd32(KV_FORGET_TIME) + FORGET_STEP);
      int16_t i = rd(KV_FORGET_NEXT);
      // The saved entry may lie past the end if the list has become shorter, so it is brought back
      // to the last plane.
      if (i < 0 || i >= plane_count()) i = sub16(plane_count(), 1);
      forget(plane_at(i));
      i = sub16(i, 1);
      if (i < 0) i = sub16(plane_count(), 1);
      ds_wr16(KV_FORGET_NEXT, u16(i));
    }
  }
  for (int16_t i = 0; i < record_count(); ++i)
    if (far_rd8(far_at(record(i), ELEM_IN_USE)) != 0) element_look(i);
  return record_count();
}

// Building without clearing would claim fresh records while the flight's old ones stayed in use,
// and both would go on looking.
void elements_rebuild(uint16_t flight, int16_t reassign) {
  elements_clear(flight);
  elements_build(flight, reassign);
}

// Testing the first member is enough because an element holds planes of a single flight. Only the
// in-use byte changes; members, count and countdowns stay behind in the freed record.
void elements_clear(uint16_t flight) {
  const int16_t n = plane_count();
  for (int16_t i = 0; i < n && i < record_count(); ++i) {
    const far_ptr r = record(i);
    if (ds_rd16(at(rec_member(r, 0), OBJ_FLIGHT)) == flight) far_wr8(far_at(r, ELEM_IN_USE), 0);
  }
}

void elements_build(uint16_t flight, int16_t reassign) {
  const int16_t n = elem_member_count(flight);
  // Records claimed in this call; joining and pair roles consider these alone.
  far_ptr made[FLIGHT_ELEMENTS];
  int16_t nmade = 0;
  // 1: every live member joins the closest element of the flight.
  for (int16_t k = 0; k < n; ++k) {
    const uint16_t cm = flight_member(flight, k);
    if (!alive_not_down(cm)) continue;
    int32_t best = 0x7FFFFFFF;
    int16_t choice = -1;
    for (int16_t e = 0; e < nmade; ++e) {
      const int16_t count = far_rd8(far_at(made[e], ELEM_COUNT));
      // A full element takes no more, so a fifth plane flying close by has to start another one.
      if (count >= ELEM_MAX_MEMBERS) continue;
      int32_t largest = 0;
      bool close = false;
      for (int16_t j = static_cast<int16_t>(count - 1); j >= 0; --j) {
        const auto d = static_cast<int32_t>(ldist2(at(rec_member(made[e], j), OBJ_POS), at(cm, OBJ_POS)));
        // One member within the joining distance is enough; the others may be farther away.
        if (d <= ELEMENT_JOIN) close = true;
        if (d > largest) {
          largest = d;
          if (d > best) break;
        }
      }
      if (close) {
        choice = e;
        best = largest;
      }
    }
    if (choice >= 0) {
      const far_ptr r = made[choice];
      const uint8_t count = far_rd8(far_at(r, ELEM_COUNT));
      far_wr16(far_at(r, u16(ELEM_MEMBERS + 2u * count)), cm);
      far_wr8(far_at(r, ELEM_COUNT), u8(count + 1u));
      continue;
    }
    // With nothing to join, the plane starts its own element in the first free record. If none is
    // free it belongs to no element.
    for (int16_t i = 0; i < record_count(); ++i) {
      const far_ptr r = record(i);
      if (far_rd8(far_at(r, ELEM_IN_USE)) != 0) continue;
      far_wr8(far_at(r, ELEM_IN_USE), 1);
      far_wr8(far_at(r, ELEM_COUNT), 1);
      far_wr16(far_at(r, ELEM_MEMBERS), cm);
      if (nmade < FLIGHT_ELEMENTS) made[nmade++] = r;
      break;
    }
  }
  // 2: the flight's members see one another.
  for (int16_t a = 0; a < n; ++a)
    for (int16_t b = 0; b < n; ++b)
      if (a != b) spotted_add(flight_member(flight, a), flight_member(flight, b));
  // 3 and 4: one element or several; pair roles.
  const uint16_t f58 = at(flight, FLT_FLAGS58);
  // The old state is read before the bit is overwritten, because the test below looks for the
  // change from several elements to one.
  const bool was_one = (ds_rd8(f58) & FLT58_ONE_ELEMENT) != 0;
  // Set on trial; finding a second element with a live member takes it back.
  ds_wr8(f58, u8(ds_rd8(f58) | FLT58_ONE_ELEMENT));
  bool live_seen = false;
  const bool three_side1 = n == 3 && ds_rd8(at(flight, FLT_SIDE)) == 1;
  for (int16_t e = 0; e < nmade; ++e) {
    const far_ptr r = made[e];
    const int16_t count = far_rd8(far_at(r, ELEM_COUNT));
    bool live = false;
    for (int16_t j = 0; j < count; ++j)
      if (plane_is_down(rec_member(r, j)) == 0) live = true;
    if (live) {
      if (live_seen) ds_wr8(f58, u8(ds_rd8(f58) & ~FLT58_ONE_ELEMENT));
      live_seen = true;
    }
    // The bit is tested as it stands after the elements handled so far, and once raised, reassign
    // stays 1 for the remaining ones.
    if (reassign == 0 && !was_one && (ds_rd8(f58) & FLT58_ONE_ELEMENT) != 0 &&
        (ds_rd8(at(flight, FLT_FLAGS59)) & 0x01) == 0)
      reassign = 1;
    if (reassign == 0) continue;
    // Clears before it sets, and leaves bits named in neither mask as they were.
    auto roles = [&](int16_t j, uint16_t leader, uint8_t clear, uint8_t set) {
      const uint16_t m = rec_member(r, j);
      ds_wr16(at(m, PLANE_PAIR_LEADER), leader);
      ds_wr8(at(m, OBJ_FLAGS26), u8((ds_rd8(at(m, OBJ_FLAGS26)) & ~clear) | set));
    };
    // Member order decides the roles. For A, B, C, D the pair leaders become none, A, none, C: two
    // pairs, each led by its earlier member.
    const uint16_t m0 = rec_member(r, 0);
    roles(0, 0, ELEM26_PAIR5, 0);
    if (count >= 2) roles(1, m0, ELEM26_PAIR5 | ELEM26_PAIR7, 0);
    if (count >= 3) {
      // A side 1 flight of three, all in this element, keeps one leader: the second and third
      // members both follow the first, told apart by bit 7 on the second and bit 5 on the third.
      if (three_side1) {
        roles(2, m0, 0, ELEM26_PAIR5);
        const uint16_t m1 = at(rec_member(r, 1), OBJ_FLAGS26);
        ds_wr8(m1, u8(ds_rd8(m1) | ELEM26_PAIR7));
      } else {
        roles(2, 0, ELEM26_PAIR5, 0);
        if (count >= 4) roles(3, rec_member(r, 2), ELEM26_PAIR5 | ELEM26_PAIR7, 0);
      }
    }
  }
}

// Accepts a record in the far block or a near copy wrapped by near_far. bounding_centre gets a
// list of addresses of the members' positions, and its result is copied to out.
void element_centre(uint16_t out, far_ptr element) {
  StackMark mark;
  const int16_t n = far_rd8(far_at(element, ELEM_COUNT));
  const uint16_t list = stk_alloc(2 * ELEM_MAX_MEMBERS);
  for (int16_t i = 0; i < n && i < ELEM_MAX_MEMBERS; ++i)
    ds_wr16(at(list, 2u * static_cast<uint16_t>(i)), at(rec_member(element, i), OBJ_POS));
  const uint16_t c = bounding_centre(list, n);
  for (uint16_t k = 0; k < LVEC_SIZE; ++k) ds_wr8(at(out, k), ds_rd8(at(c, k)));
}

// Merges the seen element's members into the spotted set of each looking member, after deciding
// whether that member should report by radio. element is a near copy, as is the looking element.
void element_mark_seen(uint16_t element, int16_t quiet) {
  const uint16_t looking = ds_rd16(KV_LOOKING_ELEMENT);
  const int16_t nf = copy_count(element);
  uint8_t seen[SPOTTED_BITS / 8] = {};
  for (int16_t i = 0; i < nf; ++i) {
    const uint8_t seq = ds_rd8(at(copy_member(element, i), PLANE_SEQ));
    if (seq < SPOTTED_BITS) seen[seq / 8] = u8(seen[seq / 8] | (1u << (seq % 8u)));
  }
  const uint16_t f0 = copy_member(element, 0);
  const uint16_t pl = elem_player();
  for (int16_t i = 0; i < copy_count(looking); ++i) {
    const uint16_t b = copy_member(looking, i);
    // Knowing even one plane of the element counts as having seen it, which suppresses the report.
    // This must be tested before the bits are merged, or no sighting would ever be new.
    bool shared = false;
    for (uint16_t k = 0; k < SPOTTED_BITS / 8; ++k)
      if ((ds_rd8(at(b, PLANE_SPOTTED + k)) & seen[k]) != 0) shared = true;
    // Only a flight mate near the player speaks, and never the player himself. Several members
    // that qualify each queue their own message.
    if (!shared && b != pl && ds_rd16(at(b, OBJ_FLIGHT)) == ds_rd16(at(pl, OBJ_FLIGHT)) && quiet == 0 &&
        ldist2(at(b, OBJ_POS), at(pl, OBJ_POS)) <= static_cast<uint32_t>(REPORT_RANGE)) {
      StackMark mark;
      const uint16_t centre = stk_alloc(LVEC_SIZE), msg = stk_alloc(RMSG_REC_SIZE);
      for (uint16_t k = 0; k < RMSG_REC_SIZE; ++k) ds_wr8(at(msg, k), 0);
      const far_ptr fe = near_far(element);
      element_centre(centre, fe);
      const uint16_t ppos = at(pl, OBJ_POS);
      // The subtraction wraps in 16 bits: bearing 1000h with heading F000h gives 2000h.
      ds_wr16(at(msg, RMSG_BEARING), u16(bearing_between(centre, ppos) - ds_rd16(at(pl, OBJ_HEADING))));
      const int32_t alt = rd32(at(centre, LVEC_Z));
      ds_wr32(at(msg, RMSG_ALT_DIFF), static_cast<uint32_t>(sub32(alt, rd32(at(pl, OBJ_ALT)))));
      ds_wr32(at(msg, RMSG_ALT), static_cast<uint32_t>(alt));
      ds_wr16(at(msg, RMSG_TYPE), ds_rd8(at(f0, OBJ_TYPE)));
      ds_wr8(at(msg, RMSG_COUNT), u8(nf));
      ds_wr32(at(msg, RMSG_DIST), ldist2(centre, ppos));
      ds_wr16(at(msg, RMSG_SPEAKER), b);
      // Enmity is tested first, so a class 3 plane of the enemy is reported as an enemy.
      const int16_t m = enemies(b, f0) ? MSG_SIGHT_ENEMY : elem_ai_class(f0) == 3 ? MSG_SIGHT_CLASS3 : MSG_SIGHT_OTHER;
      flight_calls().radio_queue5(m, msg, 0);
    }
    for (uint16_t k = 0; k < SPOTTED_BITS / 8; ++k) {
      const uint16_t s = at(b, PLANE_SPOTTED + k);
      ds_wr8(s, u8(ds_rd8(s) | seen[k]));
    }
    // Independent of quiet and of earlier knowledge: an enemy seen again alerts the flight again.
    if (enemies(b, f0)) alert_flight(b);
  }
}

int16_t rear_watchers(uint16_t out, uint16_t members, int16_t n) {
  auto m = [&](uint16_t i) { return ds_rd16(at(members, 2u * i)); };
  const uint16_t pl = elem_player();
  if (n == 2) {
    ds_wr16(out, m(1));
    return m(1) == pl ? -1 : 0;
  }
  // Takes members 1 and 2 of three, or 1 and 3 of four. The player is kept out of the counted
  // part: if he is first, the other entry moves forward; if second, a count of 1 leaves him beyond
  // the end.
  if (n == 3 || n == 4) {
    ds_wr16(out, m(1));
    ds_wr16(at(out, 2), m(n == 3 ? 2 : 3));
    if (m(1) == pl) {
      ds_wr16(out, ds_rd16(at(out, 2)));
      return 1;
    }
    return ds_rd16(at(out, 2)) == pl ? 1 : 2;
  }
  // A lone plane has no rear watcher, whatever the player plane word holds.
  if (n == 1) return 0;
  const int16_t r = s16(static_cast<uint32_t>(n - 1) & ~1u);
  return ds_rd16(at(out, 2)) == pl ? sub16(r, 1) : r;
}

// Reads bit i as entry i of the plane list, while spotted_add picks the bit by PLANE_SEQ, so the
// two numberings must agree. out needs room for up to 48 words.
int16_t spotted_split(uint16_t out, uint16_t plane, uint16_t friends) {
  const int16_t n = plane_count() < SPOTTED_BITS ? plane_count() : SPOTTED_BITS;
  int16_t total = 0;
  for (int16_t i = 0; i < n; ++i)
    if ((ds_rd8(at(plane, PLANE_SPOTTED + static_cast<uint16_t>(i) / 8u)) >> (i % 8)) & 1) ++total;
  // The first loop supplied the total that fixes where the back begins. With 3 enemies among 5,
  // enemies fill 0, 1, 2 and the others 4, then 3, so the others end up in reverse order.
  int16_t front = 0, back = sub16(total, 1);
  for (int16_t i = 0; i < n; ++i) {
    if (((ds_rd8(at(plane, PLANE_SPOTTED + static_cast<uint16_t>(i) / 8u)) >> (i % 8)) & 1) == 0) continue;
    const uint16_t q = plane_at(i);
    if (enemies(plane, q))
      ds_wr16(at(out, 2u * static_cast<uint16_t>(front++)), q);
    else
      ds_wr16(at(out, 2u * static_cast<uint16_t>(back--)), q);
  }
  if (friends != 0) ds_wr16(friends, u16(total - front));
  return front;
}

// A start at or past the member count gives -1, so a caller can continue from the last result plus
// one.
int16_t first_alive(uint16_t flight, int16_t start) {
  for (int16_t i = start; i < elem_member_count(flight); ++i)
    if (alive_not_down(flight_member(flight, i))) return i;
  return -1;
}

void spotting_nop() {}
void swb_elements_unused() {}

// The lead is not stored but found anew at each call, so it passes to the next member in the list
// as soon as the earlier ones are dead or down.
uint16_t flight_leader(uint16_t flight) {
  const int16_t n = elem_member_count(flight);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = flight_member(flight, i);
    if (alive_not_down(m)) return m;
  }
  return 0;
}

// A plane that is dead or down never qualifies, since flight_leader passes over it; a flight with
// no live member gives 0 for all its planes.
int16_t plane_in_formation(uint16_t plane) {
  const uint16_t leader = flight_leader(ds_rd16(at(plane, OBJ_FLIGHT)));
  return leader != 0 && leader == plane ? 1 : 0;
}
