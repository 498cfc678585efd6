// World building from the mission script.
#include "sim/scenario_build.h"

#include <cassert>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/kv_memory.h"
#include "dos/rtl_stdlib.h"
#include "sim/ai_outside.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/cockpit_calls.h"
#include "sim/fields.h"
#include "sim/fm_state.h"
#include "sim/formation_fly.h"
#include "sim/formations.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/parking.h"
#include "sim/scenario_scan.h"
#include "sim/script_reader.h"
#include "sim/script_rec.h"
#include "sim/ship_brains.h"
#include "sim/torpedoes.h"
#include "sim/type_data.h"
#include "sim/waypoints.h"
#include "sim/weather.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Turns the mission script into the running world. Tables are sized from the mission scan's
// counts, then three passes over the script create the objects and places, the waypoints and the
// flights. Script records name each other by index, and these become near addresses; that works
// because the tables get their final place before the passes begin. The flight pointers are then
// sorted, and each plane flight or ship group is linked to its related flights and has its members
// placed. The player's group, the wind and a held carrier group come last, as they need placed
// objects.
int8_t rd8s(uint16_t off) { return static_cast<int8_t>(ds_rd8(off)); }
void sb_or8(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }
uint16_t sb_word_at(uint16_t list, int32_t i) { return ds_rd16(at(list, 2 * i)); }
void sb_copy_bytes(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) ds_wr8(at(dst, i), ds_rd8(at(src, i)));
}

constexpr scenario_outside REAL_CALLS = {
    park_on_carrier, park_on_airfield, formation_offset_of, torp_speed_limit,
    waypoint_pos, flight_home, launch_intercept, ship_brain_init,
};
// The routines called for parking, formations, waypoints and ship brains go through this copy,
// which scenario_calls exposes for changing and scenario_calls_reset restores.
scenario_outside sb_g_calls = REAL_CALLS;

uint16_t flights_base() { return ds_rd16(layout_var(G_flights)); }
uint16_t places_base() { return ds_rd16(layout_var(G_places)); }
uint16_t ship_list() { return ds_rd16(layout_var(G_ship_list)); }
uint16_t flight_at(int32_t i) { return at(flights_base(), FLT_SIZE * i); }
int16_t sb_flight_count() { return rd(KV_FLIGHT_COUNT); }

// Two lookups: the plane's type picks a slot byte, and the slot picks a pointer in the list of
// aircraft records.
uint16_t aircraft_rec_of(uint16_t plane) {
  const uint8_t slot = ds_rd8(at(KV_AIRCRAFT_SLOT, ds_rd8(at(plane, OBJ_TYPE))));
  return sb_word_at(ds_rd16(KV_AIRCRAFT_RECS), slot);
}

// Debug builds check what the mission scan's check guarantees.
[[maybe_unused]] bool index_ok(int16_t i, int16_t count) { return i >= 0 && i < count; }

// Call it only once the object has its position: the current position is copied to the previous
// one, so the first step does not start from a stale point. The room in the table is checked by
// the assertion alone.
void mover_add(uint16_t obj) {
  const int16_t n = rd(KV_MOVER_COUNT);
  assert(n < MOVERS_ROOM);
  ds_wr16(at(ds_rd16(KV_MOVERS), 2 * int32_t{n}), obj);
  ds_wr16(KV_MOVER_COUNT, static_cast<uint16_t>(n + 1));
  sb_copy_bytes(at(obj, OBJ_PREV_POS), at(obj, OBJ_POS), 12);
}

// The object-to-world matrix of an object, rebuilt from its angles.
uint16_t fresh_matrix(uint16_t obj) {
  const uint16_t block = ds_rd16(at(obj, OBJ_ORIENT));
  nop_3662(block);
  return at(obj_matrix(block), ORIENT_MAT);
}

// ---- Allocations and the passes over the script ----------------------------------

// Returns the block of the waypoint records.
uint16_t allocate() {
  // 0 means no player. scenario_build reads the player's plane back after placement and skips the
  // steps for the player's group when it is still 0.
  ds_wr16(KV_PLAYER_FLIGHT, 0);
  ds_wr16(KV_PLAYER_PLANE, 0);
  const uint16_t planes = ds_rd16(KV_PLANE_COUNT);
  const uint16_t groups = ds_rd16(KV_SHIP_GROUP_COUNT);
  plane_pool_create(planes);
  // Each ship group also gets a lead made by flight_from_group, so five ships in two groups need
  // room for seven.
  ship_pool_create(static_cast<uint16_t>(ds_rd16(KV_SHIP_COUNT) + groups));
  // One list serves planes and ships: planes first, ships straight after. With three planes the
  // ship list begins 6 bytes in. Indexes into either part follow script order.
  const uint16_t list = arena_alloc(static_cast<uint16_t>(2 * (ds_rd16(KV_OBJECT_COUNT) + groups)));
  ds_wr16(KV_PLANE_LIST, list);
  ds_wr16(KV_OBJECT_LIST, list);
  ds_wr16(layout_var(G_ship_list), at(list, 2 * planes));
  // The scan counted 14 bytes for a point and 8 for a reference. pass_waypoints packs its records
  // by the same sizes, so the two must change together.
  const uint16_t wp_block = arena_alloc(ds_rd16(KV_WAYPOINT_BYTES));
  ds_wr16(KV_WAYPOINT_LIST, arena_alloc(static_cast<uint16_t>(2 * ds_rd16(KV_WAYPOINT_COUNT))));
  const int16_t nf = sb_flight_count();
  ds_wr16(layout_var(G_flights), arena_alloc(static_cast<uint16_t>(FLT_SIZE * nf)));
  const uint16_t order = arena_alloc(static_cast<uint16_t>(2 * nf));
  ds_wr16(KV_FLIGHT_ORDER, order);
  // The order holds pointers, so sorting it later leaves the flight records where they are and the
  // script's flight indexes stay valid.
  for (int16_t i = 0; i < nf; ++i) ds_wr16(at(order, 2 * i), flight_at(i));
  ds_wr16(layout_var(G_places), arena_alloc(static_cast<uint16_t>(PLACE_SIZE * ds_rd16(KV_PLACE_COUNT))));
  movers_alloc(static_cast<uint16_t>(MOVERS_ROOM));
  cockpit_reset();
  fm_reset_globals();
  ds_wr8(KV_OVERCAST, ds_rd8(at(KV_MISSION_HEADER, HDR_WEATHER)) == 3 ? 1 : 0);
  ds_wr8(KV_MISSION_MODE, ds_rd8(at(KV_MISSION_HEADER, HDR_MODE)) == 1 ? 1 : 0);
  return wp_block;
}

// Pass 1: ships, places and planes in script order.
void pass_objects(uint16_t buf) {
  script_rewind();
  uint16_t next_ship = ship_list();
  uint16_t next_plane = ds_rd16(KV_PLANE_LIST);
  uint16_t next_place = places_base();
  for (;;) {
    const int16_t type = script_next(buf);
    if (type < 0) break;
    switch (type) {
      case SEC_SHIP:
        if (rd_read(buf, SCR_SHIP_SIZE) == 0) break;
        // A ship's place in the list is its index in the script, which waypoints, bases and covers
        // use to name it. A record that cannot be read takes no entry.
        ds_wr16(next_ship, ship_create(buf));
        next_ship = at(next_ship, 2);
        break;
      case SEC_PLACE:
        if (rd_read(buf, SCR_PLACE_SIZE) == 0) break;
        ds_wr32(at(next_place, PLACE_POS), ds_rd32(at(buf, SCR_PLACE_X)));
        ds_wr32(at(next_place, PLACE_POS + 4), ds_rd32(at(buf, SCR_PLACE_Y)));
        // The script gives only x and y. places_from_area may later replace all three coordinates.
        ds_wr32(at(next_place, PLACE_POS + 8), 0);
        ds_wr8(at(next_place, PLACE_KIND), ds_rd8(at(buf, SCR_PLACE_KIND)));
        ds_wr8(at(next_place, PLACE_COUNTRY), ds_rd8(at(buf, SCR_PLACE_COUNTRY)));
        next_place = at(next_place, PLACE_SIZE);
        break;
      case SEC_AIRCRAFT:
        if (rd_read(buf, SCR_AC_SIZE) == 0) break;
        ds_wr16(next_plane, plane_create(buf));
        next_plane = at(next_plane, 2);
        break;
      // Records of other sections must still be stepped over, or the reader would not stand at the
      // next header.
      default: script_skip_record(); break;
    }
  }
}

// Each place takes the area object group found there, through the area's
// item list.
void places_from_area() {
  // Running index of the next place's first item. Item counts of 2, 0 and 3 give first items 0, 0
  // and 2.
  int16_t g = 0;
  const int16_t n = rd(KV_PLACE_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t place = at(places_base(), PLACE_SIZE * i);
    const int16_t count = rd(at(KV_PLACE_ITEMS, 2 * i));
    ds_wr16(at(place, PLACE_FIRST_ITEM), static_cast<uint16_t>(g));
    ds_wr16(at(place, PLACE_ITEMS), static_cast<uint16_t>(count));
    // A place without items keeps the position read from the script, and the running index does
    // not move.
    if (count == 0) {
      ds_wr16(at(place, PLACE_FIRST_ITEM), 0);
      continue;
    }
    const far_ptr items = ds_rd32(KV_GT_REFS);
    // The item list has 6-byte entries that begin with a far pointer. The place takes its group
    // from its first entry, so a first item of 2 is read 12 bytes in.
    const far_ptr group = far_rd32(make_far(far_seg(items), static_cast<uint16_t>(far_off(items) + 6 * g)));
    auto grp = [group](uint16_t off) { return make_far(far_seg(group), static_cast<uint16_t>(far_off(group) + off)); };
    ds_wr16(at(place, PLACE_GROUP_ID), far_rd16(grp(2)));
    // Overwrites the script's position with the group's own, height included.
    for (uint16_t k = 0; k < 12; ++k) ds_wr8(at(place, PLACE_POS + k), far_rd8(grp(static_cast<uint16_t>(4 + k))));
    ds_wr16(at(place, PLACE_HEADING), far_rd16(grp(16)));
    g = static_cast<int16_t>(g + count);
  }
}

// The object, flight or place a reference waypoint names.
uint16_t waypoint_target(uint8_t kind, int16_t index) {
  // Only addresses are formed here. Flight records are still unfilled during this pass, but their
  // addresses are final, so a waypoint may name any flight of the script.
  switch (kind) {
    case 1: return flight_at(index);
    case 2: return sb_word_at(ds_rd16(KV_PLANE_LIST), index);
    case 3: return sb_word_at(ship_list(), index);
    case 4: return sb_word_at(ds_rd16(KV_KIND4_LIST), index);
    case 5: return at(places_base(), PLACE_SIZE * int32_t{index});
    default: return 0;
  }
}

// Pass 2: the waypoint records, packed in one block.
void pass_waypoints(uint16_t buf, uint16_t block) {
  script_rewind();
  uint16_t rec = block;
  uint16_t list = ds_rd16(KV_WAYPOINT_LIST);
  for (;;) {
    const int16_t type = script_next(buf);
    if (type < 0) break;
    if (type != SEC_WAYPOINT) {
      script_skip_record();
      continue;
    }
    // A waypoint is read in two parts, as its first byte decides how much follows.
    if (rd_read(buf, SCR_WP_HEAD) == 0) continue;
    const uint8_t kind = ds_rd8(buf);
    ds_wr8(rec, kind);
    ds_wr8(at(rec, 1), ds_rd8(at(buf, 1)));
    if (kind == 0) {
      if (rd_read(at(buf, 2), SCR_WP_POINT) != 0) sb_copy_bytes(at(rec, 2), at(buf, 2), SCR_WP_POINT);
    } else {
      rd_read(at(buf, 2), SCR_WP_REF);
      const int16_t index = rd(at(buf, 2));
      // The script's index is replaced by the near address of what it names, or by 0 for an
      // unknown kind.
      ds_wr16(at(rec, 2), waypoint_target(kind, index));
      // Widened before multiplying, so 20000 becomes 80000 instead of wrapping at 16 bits.
      ds_wr32(at(rec, 4), uint32_t{ds_rd16(at(buf, 4))} * 4u);
    }
    ds_wr16(list, rec);
    list = at(list, 2);
    // A reference takes 2 bytes of head, 2 of target and 4 for the scaled value, 8 in all.
    rec = at(rec, kind == 0 ? 14 : 8);
  }
}

// The object a cover index names by the cover kind.
uint16_t cover_target(uint8_t kind, int16_t index) {
  // The kinds are numbered differently from those of waypoint_target: here 0 is a flight, 1 a
  // place, 2 a ship and 3 a plane.
  switch (kind) {
    case 0: return flight_at(index);
    case 1: return at(places_base(), PLACE_SIZE * int32_t{index});
    case 2: return sb_word_at(ship_list(), index);
    case 3: return sb_word_at(ds_rd16(KV_PLANE_LIST), index);
    default: return 0;
  }
}

// One flight record from a group record (buf) read at script position pos.
void flight_from_group(uint16_t f, uint16_t buf, far_ptr pos) {
  // f is a cleared scratch record that pass_flights copies into the table afterwards, so its own
  // address must not be stored anywhere. Fields left unwritten here stay 0, which later code reads
  // as none.
  auto b8 = [buf](uint16_t off) { return ds_rd8(at(buf, off)); };
  auto b16 = [buf](uint16_t off) { return rd(at(buf, off)); };
  // 1. Its place in the script, and the patch of the reference value.
  ds_wr32(at(f, FLT_SCRIPT_GROUP), pos);
  const uint16_t ref = ds_rd16(KV_PATCH_REF);
  bool same = true;
  // The patch is made only when all six bytes match the reference.
  for (uint16_t k = 0; k < 6; ++k) same = same && b8(static_cast<uint16_t>(SCR_GRP_PATCH + k)) == ds_rd8(at(ref, k));
  if (same) {
    const far_ptr patch = make_far(far_seg(pos), static_cast<uint16_t>(far_off(pos) + SCR_GRP_PATCH));
    // Three words are written into the script itself. buf was filled before, so the rest of this
    // routine still sees the old values.
    for (uint16_t k = 0; k < 3; ++k)
      far_wr16(make_far(far_seg(patch), static_cast<uint16_t>(far_off(patch) + 2 * k)),
               static_cast<uint16_t>(GROUP_PATCH[k]));
  }
  // 2. Kind, formation, task, heading.
  const uint8_t kind = b8(SCR_GRP_KIND);
  ds_wr8(at(f, FLT_FORMATION), b8(SCR_GRP_FORMATION));
  ds_wr8(at(f, FLT_TASK), b8(SCR_GRP_TASK));
  // The signed byte becomes the high byte of the heading: 64 gives 16384 and -64 gives -16384.
  ds_wr16(at(f, FLT_HEADING), static_cast<uint16_t>(int16_t{static_cast<int8_t>(b8(SCR_GRP_HEADING))} * 256));
  ds_wr8(at(f, FLT_SCRIPT33), b8(33));
  ds_wr8(at(f, FLT_KIND), kind);
  // A negative index means that no flight is escorted. The escorted flight may stand later in the
  // script, since only its address is needed.
  if (b16(SCR_GRP_ESCORTED) >= 0) {
    assert(index_ok(b16(SCR_GRP_ESCORTED), sb_flight_count()));
    ds_wr16(at(f, FLT_ESCORTED), flight_at(b16(SCR_GRP_ESCORTED)));
  }
  // 3. Base and start altitude of a plane flight.
  if (kind == 0) {
    const int16_t base = b16(SCR_GRP_BASE);
    if (base >= 0) {
      const uint8_t base_kind = b8(SCR_GRP_BASE_KIND);
      assert(index_ok(base, rd(base_kind == 0 ? KV_PLACE_COUNT : KV_SHIP_COUNT)));
      ds_wr8(at(f, FLT_BASE_KIND), base_kind);
      // Base kind 0 stores the address of a place record, any other kind that of a ship.
      ds_wr16(at(f, FLT_BASE), base_kind == 0 ? at(places_base(), PLACE_SIZE * int32_t{base}) : sb_word_at(ship_list(), base));
    }
    const int8_t cls = static_cast<int8_t>(b8(SCR_GRP_ALT_CLASS));
    // A class of 0 or less leaves the start altitude at 0, and place_plane_flight takes 0 to mean
    // that the flight begins parked.
    if (cls > 0) ds_wr32(at(f, FLT_START_ALT), lin_rd32(ALT_CLASS_LIN + ALT_CLASS_ROW * uint32_t(cls)));
  }
  // 4. Members.
  const int16_t members = b16(SCR_GRP_MEMBERS);
  const int16_t first = b16(SCR_GRP_FIRST);
  ds_wr16(at(f, FLT_MEMBER_COUNT), static_cast<uint16_t>(members));
  // Both counts begin equal; this one keeps the strength at the start.
  ds_wr16(at(f, FLT_START_MEMBERS), static_cast<uint16_t>(members));
  if (kind == 0) {
    // The scan checks a run of members only when it has any: an empty
    // flight's first member may be anything.
    assert(members == 0 || (members > 0 && first >= 0 && first + members <= rd(KV_PLANE_COUNT)));
    const uint16_t list = arena_alloc(static_cast<uint16_t>(2 * members));
    // A plane flight has its own list of member pointers, so a change to it leaves the common
    // plane list alone. Other kinds point straight into a shared list.
    for (int16_t i = 0; i < members; ++i) ds_wr16(at(list, 2 * i), sb_word_at(ds_rd16(KV_PLANE_LIST), first + i));
    ds_wr16(at(f, FLT_MEMBERS), list);
  } else {
    // Two steps of indirection: the table gives, by kind, the address of a variable, and that
    // variable holds the start of the list.
    const uint16_t base_var = ds_rd16(at(KV_MEMBER_LISTS, 2 * kind));
    ds_wr16(at(f, FLT_MEMBERS), at(ds_rd16(base_var), 2 * int32_t{first}));
  }
  // 5. The ship group's lead, the side.
  const uint16_t first_member = ds_rd16(ds_rd16(at(f, FLT_MEMBERS)));
  if (kind == 1) {
    // The lead is an extra ship made from a template, not one from the script. It takes its side
    // from the first member here; place_ship_group gives it a flight, a brain and a position.
    const uint16_t lead = ship_create(KV_SHIP_LEAD_TEMPLATE);
    ds_wr8(at(lead, OBJ_SIDE), ds_rd8(at(first_member, OBJ_SIDE)));
    ds_wr16(at(f, FLT_LEAD), lead);
  }
  ds_wr8(at(f, FLT_SIDE), ds_rd8(at(first_member, OBJ_SIDE)));
  // 6. Waypoints.
  const int16_t wps = b16(SCR_GRP_WP_COUNT);
  const uint16_t wp_list = ds_rd16(KV_WAYPOINT_LIST);
  if (wps != 0) {
    const int16_t wp_first = b16(SCR_GRP_WP_FIRST);
    assert(wp_first >= 0 && wps > 0 && wp_first + wps <= rd(KV_WAYPOINT_COUNT));
    if (kind == 2) {
      // Kind 2 uses its run of the common waypoint list in place.
      ds_wr16(at(f, FLT_WP_LIST), at(wp_list, 2 * int32_t{wp_first}));
    } else {
      const int16_t room = rd8s(at(f, FLT_WP_ROOM));
      // The other kinds get a copy, with spare entries behind the script's waypoints as set by the
      // record's room byte.
      const uint16_t copy = arena_alloc(static_cast<uint16_t>(2 * (wps + room)));
      for (int16_t i = 0; i < wps; ++i) ds_wr16(at(copy, 2 * i), sb_word_at(wp_list, wp_first + i));
      ds_wr16(at(f, FLT_WP_LIST), copy);
    }
    ds_wr16(at(f, FLT_WP_COUNT), static_cast<uint16_t>(wps));
  }
  assert(b16(SCR_GRP_HOME_WP) < rd(KV_WAYPOINT_COUNT));
  // Without a home waypoint the field stays 0, and place_plane_flight falls back on flight_home.
  if (b16(SCR_GRP_HOME_WP) >= 0) ds_wr16(at(f, FLT_HOME_WP), sb_word_at(wp_list, b16(SCR_GRP_HOME_WP)));
  // 7. The cover list.
  ds_wr8(at(f, FLT_COVER_COUNT), b8(SCR_GRP_COVER_COUNT));
  const uint8_t cover_kind = b8(SCR_GRP_COVER_KIND);
  ds_wr8(at(f, FLT_COVER_KIND), cover_kind);
  // All three cover fields are filled whatever the count says. flight_covers stops at the count,
  // while covers_flight looks at all three.
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr16(at(f, FLT_COVER + 2 * k), cover_target(cover_kind, b16(static_cast<uint16_t>(SCR_GRP_COVER + 2 * k))));
  // 8. Held at its base.
  if (b8(SCR_GRP_LAUNCH) != 0) sb_or8(at(f, FLT_FLAGS59), FLT59_HELD);
}

// Pass 3: the flights.
void pass_flights(uint16_t buf) {
  script_rewind();
  int16_t n = 0;
  // Taken from the near stack and given back when scenario_build restores dg_sp.
  const uint16_t rec = stk_alloc(FLT_SIZE);
  for (;;) {
    const int16_t type = script_next(buf);
    if (type < 0) break;
    if (type != SEC_GROUP) {
      script_skip_record();
      continue;
    }
    // Taken before the read, which moves the cursor past the record. The flight keeps this
    // position so that plane_stores can read the group's defaults later.
    const far_ptr pos = ds_rd32(KV_READ_CURSOR);
    if (rd_read(buf, SCR_GROUP_SIZE) == 0) continue;
    // Cleared for each group so that nothing from the previous flight remains in fields this one
    // does not set.
    for (uint16_t k = 0; k < FLT_SIZE; ++k) ds_wr8(at(rec, k), 0);
    flight_from_group(rec, buf, pos);
    sb_copy_bytes(flight_at(n), rec, FLT_SIZE);
    ++n;
  }
}

// ---- Placing the members -----------------------------------------------------------

// Stores from the group record's defaults, then the mass factor.
void plane_stores(uint16_t p, far_ptr group) {
  auto g8 = [group](uint16_t off) { return far_rd8(make_far(far_seg(group), static_cast<uint16_t>(far_off(group) + off))); };
  // A negative byte in the plane's own record means that the group's value applies; 0 or more is
  // the plane's own load and is kept.
  if (rd8s(at(p, PLANE_ROCKET_STATIONS)) < 0) {
    const uint8_t r = g8(SCR_GRP_ROCKETS);
    ds_wr8(at(p, PLANE_ROCKETS), r);
    ds_wr8(at(p, PLANE_ROCKET_STATIONS), r);
    // One low bit per rocket station: six give 3Fh. The count is cut to 5 bits to keep the shift
    // in range.
    ds_wr16(at(p, PLANE_ROCKET_MASK), static_cast<uint16_t>((1u << (r & 31)) - 1));
  }
  if (rd8s(at(p, PLANE_TORPEDO)) < 0) ds_wr8(at(p, PLANE_TORPEDO), g8(SCR_GRP_TORPEDO) != 0 ? 1 : 0);
  if (ds_rd8(at(p, PLANE_TORPEDO)) != 0) sb_or8(at(p, OBJ_FLAGS27), PLANE27_STORES);
  for (uint16_t k = 0; k < 3; ++k) {
    // A station is two bytes, the store kind and then the number carried.
    const uint16_t station = at(p, PLANE_STORES + 2 * k);
    if (rd8s(station) < 0) {
      // Kind and number are taken over together; a negative kind means that neither is the plane's
      // own.
      ds_wr8(station, g8(static_cast<uint16_t>(SCR_GRP_STORES + 2 * k)));
      ds_wr8(at(station, 1), g8(static_cast<uint16_t>(SCR_GRP_STORES + 2 * k + 1)));
    }
    if (ds_rd8(at(station, 1)) != 0) sb_or8(at(p, OBJ_FLAGS27), PLANE27_STORES);
  }
  // Mass factor.
  int16_t load = 0;
  // Runs after the defaults are filled in, as a kind still negative would index before the weight
  // table.
  for (uint16_t k = 0; k < 3; ++k) {
    const uint16_t station = at(p, PLANE_STORES + 2 * k);
    const int16_t weight = rd(at(KV_STORE_WEIGHTS, 2 * int32_t{rd8s(station)}));
    load = static_cast<int16_t>(load + static_cast<int16_t>(rd8s(at(station, 1)) * weight));
  }
  // Whatever the name says, the result is used here as the weight of a torpedo for this side.
  const int16_t torp = sb_g_calls.torp_speed_limit(ds_rd8(at(p, OBJ_SIDE)));
  load = static_cast<int16_t>(load + static_cast<int16_t>(rd8s(at(p, PLANE_TORPEDO)) * torp));
  const uint16_t ac = aircraft_rec_of(p);
  const int16_t unit = rd(at(ac, AC_MASS_UNIT));
  int16_t q = 0;
  if (load != 0 && unit != 0) {
    // The load is scaled by a power of two and divided by the aircraft's mass unit. A load of 500
    // with a load shift of 2 and a unit of 4000 gives 500 * 256 / 4000 = 32.
    const int64_t dividend = static_cast<int64_t>(static_cast<int32_t>(
        static_cast<uint32_t>(int32_t{load}) << ((10 - ds_rd8(at(ac, AC_LOAD_SHIFT))) & 31)));
    const int64_t quotient = dividend / unit;
    // A quotient that does not fit in 16 bits is dropped and q stays 0.
    if (quotient >= INT16_MIN && quotient <= INT16_MAX) q = static_cast<int16_t>(quotient);
  }
  // Adds to the value already in the plane, so running this twice for one plane would count its
  // load twice.
  ds_wr16(at(p, PLANE_MASS), static_cast<uint16_t>(rd(at(p, PLANE_MASS)) + q + MASS_ONE));
  if (ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_DROP_TANK)
    ds_wr16(at(p, PLANE_MASS), static_cast<uint16_t>(rd(at(p, PLANE_MASS)) + rd(at(ac, AC_TANK_MASS))));
}

// Members are placed in list order because the others are set relative to member 0. Each one needs
// its position and heading before its matrix, and the matrix before its flight model.
void place_plane_flight(uint16_t f) {
  flight_link(f);
  const uint16_t members = ds_rd16(at(f, FLT_MEMBERS));
  const int16_t n = rd(at(f, FLT_MEMBER_COUNT));
  const far_ptr group = ds_rd32(at(f, FLT_SCRIPT_GROUP));
  uint16_t lead = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = sb_word_at(members, i);
    // 1. Flight, slot, flight model.
    ds_wr16(at(p, OBJ_FLIGHT), f);
    ds_wr8(at(p, PLANE_FLIGHT_POS), static_cast<uint8_t>(i));
    const uint16_t ac = aircraft_rec_of(p);
    const uint16_t fmd = ds_rd16(at(ac, AC_FMD));
    ds_wr16(at(p, PLANE_FM + FM_FMD), fmd);
    ds_wr8(at(f, FLT_SIDE), ds_rd8(at(p, OBJ_SIDE)));
    const uint16_t block = ds_rd16(at(p, OBJ_BLOCK));
    const int16_t shape = rd(at(p, OBJ_SHAPE));
    uint16_t state = 0;
    int16_t throttle = 0;
    // No start altitude means that the flight stands at its base.
    const bool parked = ds_rd32(at(f, FLT_START_ALT)) == 0;
    if (parked) {
      // 2. Parked at its base.
      if (ds_rd8(at(f, FLT_BASE_KIND)) == 0) {
        sb_g_calls.park_on_airfield(p, i);
        state = KV_FIRST_STATE_PARK_FIELD;
      } else {
        sb_g_calls.park_on_carrier(p, i);
        state = KV_FIRST_STATE_PARK_CV;
      }
      ds_wr8(at(block, 1), ds_rd8(at(ac, AC_PARKED_VARIANT)) == 0
                               ? static_cast<uint8_t>(shape_nvariants(shape, 1) - 1)
                               : 0);
      // The last variant is chosen: with five variants this writes 4.
      ds_wr8(block, static_cast<uint8_t>(shape_nvariants(shape, 0) - 1));
      sb_or8(at(p, PLANE_CONFIG), PLANE_CONFIG_GEAR);
    } else {
      // 3. In the air.
      ds_wr16(at(p, OBJ_HEADING), ds_rd16(at(f, FLT_HEADING)));
      if (i == 0) {
        const uint16_t home_wp = ds_rd16(at(f, FLT_HOME_WP));
        const uint16_t home = home_wp != 0 ? sb_g_calls.waypoint_pos(home_wp) : sb_g_calls.flight_home(f);
        sb_copy_bytes(at(p, OBJ_POS), home, 12);
        // A start point with an altitude of its own keeps it; at 0 or below the flight's start
        // altitude is used.
        if (static_cast<int32_t>(ds_rd32(at(p, OBJ_ALT))) < 1) ds_wr32(at(p, OBJ_ALT), ds_rd32(at(f, FLT_START_ALT)));
        state = KV_FIRST_STATE_WAYPOINTS;
      } else {
        const uint16_t offset = sb_g_calls.formation_offset_of(p, i);
        // The offset is turned by the lead's orientation, which is up to date because the lead has
        // gone through the whole loop body first.
        obj_to_world(at(p, OBJ_POS), at(lead, OBJ_POS), offset, ds_rd16(at(lead, OBJ_ORIENT)));
        state = KV_FIRST_STATE_JOIN;
      }
      throttle = THROTTLE_AIRBORNE;
      ds_wr8(at(block, 1), 0);
    }
    // 4. The flight's cruise altitude from its lead.
    if (i == 0) {
      lead = p;
      const auto alt = static_cast<int32_t>(ds_rd32(at(p, OBJ_ALT)));
      // A lead that is low, as one parked near sea level is, would give a useless cruise altitude,
      // so the default stands in.
      ds_wr32(at(f, FLT_CRUISE_ALT), static_cast<uint32_t>(alt < CRUISE_ALT_LOW ? CRUISE_ALT_DEFAULT : alt));
    }
    // 5. The player's plane in the air.
    if (!parked && ds_rd8(at(p, PLANE_PILOT)) == PILOT_PLAYER) state = KV_FIRST_STATE_CLIMB_OUT;
    // 6. Throttle, matrix, flight model, first state.
    ds_wr16(at(p, PLANE_THROTTLE), static_cast<uint16_t>(throttle));
    // Rebuilt after the heading and position are set, as fm_init receives the matrix.
    const uint16_t matrix = fresh_matrix(p);
    fm_init(at(p, PLANE_FM), at(p, OBJ_SHAPE), fmd, matrix, throttle);
    brain_set_state(at(p, OBJ_BRAIN), state);
    // 7. A mover.
    mover_add(p);
    // 8, 9. Stores and mass.
    plane_stores(p, group);
  }
}

void place_ship_group(uint16_t g) {
  flight_link(g);
  const uint16_t lead = ds_rd16(at(g, FLT_LEAD));
  // The lead is set up apart from the loop, since it is not in the member list. It is not added to
  // the movers here.
  sb_g_calls.ship_brain_init(lead);
  ds_wr16(at(lead, OBJ_FLIGHT), g);
  // Ship formations are numbered from 17, so formation 17 uses row 0 of the table.
  const int32_t row = int32_t{ds_rd8(at(g, FLT_FORMATION))} - 17;
  const far_ptr table = ds_rd32(KV_FORM_SHIPS);
  const uint16_t members = ds_rd16(at(g, FLT_MEMBERS));
  const int16_t n = rd(at(g, FLT_MEMBER_COUNT));
  const uint16_t saved = dg_sp;
  const uint16_t offset = stk_alloc(12);
  const uint16_t turned = stk_alloc(12);
  uint16_t ship0 = 0;
  for (int16_t j = 0; j < n; ++j) {
    const uint16_t s = sb_word_at(members, j);
    ds_wr16(at(s, OBJ_FLIGHT), g);
    ds_wr16(at(s, OBJ_HEADING), ds_rd16(at(g, FLT_HEADING)));
    if (j == 0) {
      ship0 = s;
      // The first ship is the origin of the formation, so its offset is 0.
      for (uint16_t k = 0; k < 12; ++k) ds_wr8(at(s, SHIP_FORM_X + k), 0);
      sb_copy_bytes(at(s, OBJ_POS), sb_g_calls.waypoint_pos(ds_rd16(at(g, FLT_HOME_WP))), 12);
      // Called for the rebuild alone. The other ships turn their offsets by this ship's matrix.
      fresh_matrix(s);
      sb_copy_bytes(at(lead, OBJ_POS), at(s, OBJ_POS), 12);
      sb_copy_bytes(at(lead, OBJ_ANGLES), at(s, OBJ_ANGLES), 6);
    } else {
      // An offset with both x and y between -1 and 1 counts as not given and is taken from the
      // formation table. Any larger one is the ship's own and is kept.
      auto small = [](int32_t v) { return v > -2 && v < 2; };
      if (small(static_cast<int32_t>(ds_rd32(at(s, SHIP_FORM_X)))) &&
          small(static_cast<int32_t>(ds_rd32(at(s, SHIP_FORM_Y))))) {
        // A row is 56 bytes, seven pairs of 32-bit x and y, with no pair for the first ship.
        // Formation 18 and j = 3 give 56 + 16 = 72.
        const uint32_t entry = uint32_t(row * 56 + (j - 1) * 8);
        ds_wr32(at(s, SHIP_FORM_X), far_rd32(make_far(far_seg(table), static_cast<uint16_t>(far_off(table) + entry))));
        ds_wr32(at(s, SHIP_FORM_Y),
                far_rd32(make_far(far_seg(table), static_cast<uint16_t>(far_off(table) + entry + 4))));
      }
      ds_wr32(offset, ds_rd32(at(s, SHIP_FORM_X)));
      ds_wr32(at(offset, 4), ds_rd32(at(s, SHIP_FORM_Y)));
      ds_wr32(at(offset, 8), 0);
      // The offset is held in the formation's own axes and turned to the first ship's heading
      // before it is added to that ship's position.
      lrotate(offset, at(obj_matrix(ds_rd16(at(ship0, OBJ_ORIENT))), ORIENT_MAT), turned);
      ladd3(at(ship0, OBJ_POS), turned, at(s, OBJ_POS));
    }
    // Ships that fail this test get a brain but are not moved as objects.
    if (ship_is_real(s)) mover_add(s);
    sb_g_calls.ship_brain_init(s);
  }
  dg_sp = saved;
}

// ---- flight_link ------------------------------------------------------------------------

bool covers_flight(uint16_t m, uint16_t g) {
  // The cover kind need not be looked at: the fields hold addresses, and only a flight's entry can
  // equal g.
  if (ds_rd8(at(m, FLT_TASK)) != FLT_TASK_COVER) return false;
  for (uint16_t k = 0; k < 3; ++k)
    if (ds_rd16(at(m, FLT_COVER + 2 * k)) == g) return true;
  return false;
}

bool related(uint16_t g, uint16_t m) {
  // Sides 0 and 1 add up to 1, so flights of these opposing sides are not related whatever their
  // orders say.
  if (ds_rd8(at(g, FLT_SIDE)) + ds_rd8(at(m, FLT_SIDE)) == 1) return false;
  // Each link is tested in both directions, so the order of the arguments does not matter.
  return ds_rd16(at(m, FLT_ESCORTED)) == g || ds_rd16(at(g, FLT_ESCORTED)) == m || covers_flight(m, g) ||
         covers_flight(g, m) || flight_covers(m, g) != 0 || flight_covers(g, m) != 0;
}

[[noreturn]] void too_many_related(uint16_t f) {
  host_fatal("flight_link: flight %d is related to more than %d flights; a mission script must stay within them",
             (f - flights_base()) / FLT_SIZE, RELATED_ROOM);
}

// rtl_qsort receives its compare routine as a code address, so flight_cmp must be registered under
// that address before scenario_build sorts.
const bool flight_cmp_registered = [] {
  codeptr_register(PROG_KV, FLIGHT_CMP_ADDR, codeptr_thunk<flight_cmp>);
  return true;
}();

}  // namespace

scenario_outside& scenario_calls() { return sb_g_calls; }
void scenario_calls_reset() { sb_g_calls = REAL_CALLS; }

// a and b are the addresses of two list entries, not of flights. Priority by kind decides first,
// and flights of equal priority compare as equal unless fa is a plane flight.
int16_t flight_cmp(uint16_t a, uint16_t b) {
  const uint16_t fa = ds_rd16(a);
  const uint16_t fb = ds_rd16(b);
  const uint8_t kind = ds_rd8(at(fa, FLT_KIND));
  const int16_t pa = ds_rd8(at(KV_FLIGHT_PRIORITY, kind));
  const int16_t pb = ds_rd8(at(KV_FLIGHT_PRIORITY, ds_rd8(at(fb, FLT_KIND))));
  if (pa != pb || kind != 0) return static_cast<int16_t>(pa - pb);
  // Between plane flights, 1 asks for fa to come after fb because it escorts or covers it;
  // otherwise the answer is -1.
  if (ds_rd8(at(fa, FLT_TASK)) != FLT_TASK_COVER) return ds_rd16(at(fa, FLT_ESCORTED)) == fb ? 1 : -1;
  return covers_flight(fa, fb) ? 1 : -1;
}

// Differs from covers_flight by its task and by heeding the cover kind. Only flights (0) and ships
// (2) can match; a cover list of places or planes relates no flights.
int16_t flight_covers(uint16_t a, uint16_t b) {
  if (ds_rd8(at(a, FLT_TASK)) != FLT_TASK_ESCORT_COVER) return 0;
  const int n = ds_rd8(at(a, FLT_COVER_COUNT));
  auto listed = [a, n](uint16_t x) {
    for (int k = 0; k < n; ++k)
      if (ds_rd16(at(a, FLT_COVER + 2 * k)) == x) return true;
    return false;
  };
  switch (ds_rd8(at(a, FLT_COVER_KIND))) {
    case 0: return listed(b) ? 1 : 0;
    case 2: {
      const int16_t members = rd(at(b, FLT_MEMBER_COUNT));
      const uint16_t list = ds_rd16(at(b, FLT_MEMBERS));
      // Covering a single ship of b is enough.
      for (int16_t i = 0; i < members; ++i)
        if (listed(sb_word_at(list, i))) return 1;
      return 0;
    }
    default: return 0;
  }
}

// Collects all flights tied to f, directly or through others, then gives the plane flights among
// them a common slow distance. Only f gets the list of related flights. Every flight record must
// be complete before the first call.
void flight_link(uint16_t f) {
  uint16_t list[LINK_LIST_ROOM];
  int len = 0;
  list[len++] = f;
  const int16_t nf = sb_flight_count();
  // Repeats until a pass adds nothing, because a new flight may tie in one already passed over. If
  // flight 2 is related to 1 and 1 to 0, starting from 2 the first pass adds 1 and the second adds
  // 0.
  for (bool added = true; added;) {
    added = false;
    for (int16_t i = 0; i < nf; ++i) {
      const uint16_t g = flight_at(i);
      bool in = false;
      for (int k = 0; k < len && !in; ++k) in = list[k] == g;
      if (in) continue;
      for (int k = 0; k < len; ++k) {
        if (!related(g, list[k])) continue;
        // This limit guards the local array; the one further down guards the room in the flight
        // record.
        if (len == LINK_LIST_ROOM) too_many_related(f);
        list[len++] = g;
        added = true;
        break;
      }
    }
  }
  // The slowest plane's distance for every plane flight of the relation.
  int16_t d = SLOW_DIST_DEFAULT;
  for (int k = 0; k < len; ++k) {
    const uint16_t g = list[k];
    // Only plane flights have members with an aircraft record.
    if (ds_rd8(at(g, FLT_KIND)) != 0) continue;
    const int16_t n = rd(at(g, FLT_MEMBER_COUNT));
    for (int16_t i = 0; i < n; ++i) {
      const int16_t v = rd(at(aircraft_rec_of(sb_word_at(ds_rd16(at(g, FLT_MEMBERS)), i)), AC_CRUISE_STEP));
      if (v < d) d = v;
    }
  }
  for (int k = 0; k < len; ++k)
    if (ds_rd8(at(list[k], FLT_KIND)) == 0) ds_wr16(at(list[k], FLT_SLOW_DIST), static_cast<uint16_t>(d));
  if (len > 1) {
    if (len - 1 > RELATED_ROOM) too_many_related(f);
    ds_wr16(at(f, FLT_RELATED_COUNT), static_cast<uint16_t>(len - 1));
    // Entry 0 is f itself and is left out, so the count is one less than the length.
    for (int k = 1; k < len; ++k) ds_wr16(at(f, FLT_RELATED + 2 * (k - 1)), list[k]);
  }
}

void scenario_build() {
  const uint16_t wp_block = allocate();
  const uint16_t saved = dg_sp;
  // One buffer serves all three passes, each reading its records over those of the last.
  const uint16_t buf = stk_alloc(SCR_GROUP_SIZE + 2);
  pass_objects(buf);
  // Must follow the first pass, which writes the positions that this step replaces.
  places_from_area();
  pass_waypoints(buf, wp_block);
  pass_flights(buf);
  dg_sp = saved;
  // 6. The flight order.
  const int16_t nf = sb_flight_count();
  const uint16_t order = ds_rd16(KV_FLIGHT_ORDER);
  // Sorts 2-byte pointers; flight_cmp reads the flights through them.
  rtl_qsort(order, static_cast<uint16_t>(nf), 2, codeptr_far(FLIGHT_CMP_ADDR));
  // The word at +2 is the number of ship groups, so with two groups this points 4 bytes into the
  // order.
  ds_wr16(KV_FLIGHT_ORDER_SHIPS, at(order, 2 * rd(at(KV_GROUP_KIND_COUNTS, 2))));
  // 7. Members placed, flight by flight in that order.
  for (int16_t i = 0; i < nf; ++i) {
    const uint16_t f = sb_word_at(order, i);
    switch (ds_rd8(at(f, FLT_KIND))) {
      case 0: place_plane_flight(f); break;
      case 1: place_ship_group(f); break;
      default: break;
    }
  }
  // 8. The player's group.
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t pf = player != 0 ? ds_rd16(at(player, OBJ_FLIGHT)) : 0;
  ds_wr16(KV_PLAYER_FLIGHT, pf);
  const uint16_t objects = ds_rd16(KV_OBJECT_LIST);
  // The list was allocated with an extra word for each ship group, and the walk covers those too.
  const int32_t n = int32_t{rd(KV_OBJECT_COUNT)} + rd(KV_SHIP_GROUP_COUNT);
  for (int32_t i = 0; i < n && pf != 0; ++i) {
    const uint16_t obj = sb_word_at(objects, i);
    // An empty entry has no flight to look up.
    if (obj == 0) continue;
    const uint16_t of = ds_rd16(at(obj, OBJ_FLIGHT));
    bool mark = of == pf;
    const int16_t nr = rd(at(of, FLT_RELATED_COUNT));
    // An object is also marked when its flight lists the player's flight among its related ones.
    for (int16_t k = 0; k < nr && !mark; ++k) mark = sb_word_at(at(of, FLT_RELATED), k) == pf;
    if (mark) sb_or8(at(obj, OBJ_FLAGS28), OBJ28_PLAYER_GROUP);
  }
  // 9. Weather.
  wind_apply();
  // 10. The held carrier group beside the player.
  if (pf != 0 && ds_rd8(at(pf, FLT_BASE_KIND)) != 0) {
    // A base kind other than 0 means that the base field holds a ship, whose own flight is the
    // group that may be held.
    const uint16_t carrier = ds_rd16(at(pf, FLT_BASE));
    const uint16_t group = ds_rd16(at(carrier, OBJ_FLIGHT));
    if ((ds_rd8(at(group, FLT_FLAGS59)) & FLT59_HELD) != 0 &&
        ldist2(at(carrier, OBJ_POS), at(player, OBJ_POS)) < CARRIER_LAUNCH_DIST)
      sb_g_calls.launch_intercept(group, 0);
  }
}

void scenario_free() {
  cockpit_calls().cockpit_leave();
  ship_pool_destroy();
  plane_pool_destroy();
  // The pools are gone by now, so the old list would name planes that no longer exist.
  ds_wr16(KV_PLANE_LIST, 0);
}
