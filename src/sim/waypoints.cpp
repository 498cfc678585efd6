// Waypoint cursors, positions, advance, home, messages and bounding centre.
#include "sim/waypoints.h"

#include "core/mem.h"
#include "sim/brain_exec.h"
#include "sim/fields.h"
#include "sim/recorder_services.h"
#include "sim/weather.h"
#include "world/fixed_math.h"

using namespace fields;

namespace {


// Where a waypoint of a reference kind takes its x and y from.
uint16_t source_pos(uint16_t rec) {
  const uint16_t source = ds_rd16(at(rec, WP_SOURCE));
  switch (ds_rd8(at(rec, WP_KIND))) {
    case WP_KIND_FLIGHT:
      // A flight has no position of its own here: the first object in its member list stands for
      // it.
      return at(ds_rd16(ds_rd16(at(source, FLT_MEMBERS))), OBJ_POS);
    case WP_KIND_OBJECT2:
    case WP_KIND_OBJECT3:
    case WP_KIND_OBJECT5:
      return at(source, OBJ_POS);
    default:
      return KV_WP_NO_SOURCE;
  }
}

// With may_repeat in a repeating mission, the index is set to 0 whatever the advance gave, parked
// or not.
void advance_route(uint16_t cursor, bool may_repeat) {
  wp_cursor_advance(cursor, 1);
  if (may_repeat && ds_rd8(KV_MISSION_KIND) == MISSION_KIND_REPEAT) ds_wr16(at(cursor, CUR_INDEX), 0);
}

// (a + b) >> 1 with the 32-bit sum wrapping, as the DOS code adds.
int32_t half_sum(int32_t a, int32_t b) {
  // The shift rounds down, not towards zero: a sum of -3 gives -2.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}

}  // namespace

uint16_t waypoint_pos(uint16_t rec) {
  // A fixed waypoint returns a pointer into the record itself, so writing through it would move
  // the route.
  if (ds_rd8(at(rec, WP_KIND)) == WP_KIND_FIXED) return at(rec, WP_POS);
  const uint16_t src = source_pos(rec);
  if (ds_rd16(KV_WP_STARTED) == 0) module_flags(1);
  const uint16_t next = ds_rd16(KV_WP_NEXT);
  const uint16_t buf = ds_rd16(at(KV_WP_BUFFER_PTRS, 2u * next));
  ds_wr16(KV_WP_NEXT, static_cast<uint16_t>((next + 1) % WP_BUFFER_COUNT));
  // This is a snapshot: it does not follow the source when that moves on. Only x and y come from
  // the source; the height is the waypoint's own.
  ds_wr32(at(buf, 0), ds_rd32(at(src, 0)));
  ds_wr32(at(buf, 4), ds_rd32(at(src, 4)));
  ds_wr32(at(buf, 8), ds_rd32(at(rec, WP_ALT)));
  return buf;
}

// On a finished route the index is parked at the count. With a count of 5, delta 0 then gives 0,
// while delta -1 still gives the last record.
uint16_t wp_cursor_get(uint16_t cursor, int16_t delta) {
  const auto i = static_cast<int16_t>(rd(at(cursor, CUR_INDEX)) + delta);
  if (i < 0 || i >= rd(at(cursor, CUR_COUNT))) return 0;
  return ds_rd16(at(ds_rd16(at(cursor, CUR_LIST)), 2u * static_cast<uint32_t>(i)));
}

uint16_t wp_cursor_pos(uint16_t cursor, int16_t delta) {
  const uint16_t rec = wp_cursor_get(cursor, delta);
  return rec != 0 ? waypoint_pos(rec) : 0;
}

uint16_t wp_current_pos(uint16_t cursor) { return wp_cursor_pos(cursor, 0); }

// The cursor is embedded in the flight record, so the address of its index field is the cursor's
// address.
uint16_t flight_wp_pos(uint16_t flight) { return wp_current_pos(at(flight, FLT_WP_INDEX)); }

// Leaving the list at either end parks the index at the count: from index 0 with a count of 4, n =
// -1 gives 4 and not -1. A parked cursor therefore reads as a finished route everywhere.
int16_t wp_cursor_advance(uint16_t cursor, int16_t n) {
  const auto i = static_cast<int16_t>(rd(at(cursor, CUR_INDEX)) + n);
  const int16_t count = rd(at(cursor, CUR_COUNT));
  if (i < 0 || i >= count) {
    ds_wr16(at(cursor, CUR_INDEX), static_cast<uint16_t>(count));
    return 0;
  }
  ds_wr16(at(cursor, CUR_INDEX), static_cast<uint16_t>(i));
  return 1;
}

// Moves a flight on to its next waypoint once the leader is near the current one. Nothing happens
// while the flight's escorted word is set, without a route, or after its end, when the current
// position is 0.
void waypoint_advance(uint16_t leader) {
  const uint16_t flight = ds_rd16(at(leader, OBJ_FLIGHT));
  if (ds_rd16(at(flight, FLT_ESCORTED)) != 0 || ds_rd16(at(flight, FLT_WP_COUNT)) == 0) return;
  const uint16_t cursor = at(flight, FLT_WP_INDEX);
  const uint16_t pos = wp_current_pos(cursor);
  if (pos == 0) return;
  const uint32_t d = ldist2(at(leader, OBJ_POS), pos);
  const bool jump = ds_rd16(KV_AUTOPILOT_JUMP) != 0;
  const bool players = flight == ds_rd16(KV_PLAYER_FLIGHT);
  const uint8_t flags28 = ds_rd8(at(leader, OBJ_FLAGS28));
  // During an autopilot jump a marked leader outside the player's flight must come much closer,
  // below 99 instead of 5000 or 10000, and its arrival is flagged. The branch returns either way,
  // so the normal limits never apply to it.
  if (jump && (flags28 & OBJ28_WP_JUMP) != 0 && !players) {
    if (d < WP_JUMP_DIST) {
      advance_route(cursor, true);
      ds_wr8(at(leader, OBJ_FLAGS28), static_cast<uint8_t>(ds_rd8(at(leader, OBJ_FLAGS28)) | OBJ28_WP_ARRIVED));
    }
    return;
  }
  const uint32_t limit = ds_rd8(at(flight, FLT_TASK)) == FLT_TASK_COVER ? WP_COVER_DIST : WP_NEAR_DIST;
  if (d >= limit) return;
  if (players) {
    // The player's flight holds its waypoint during a jump or a time skip, and its route does not
    // start over in a repeating mission.
    if (!jump && ds_rd16(KV_TIME_SKIP) == 0) advance_route(cursor, false);
    return;
  }
  advance_route(cursor, true);
}

// Returns early while the ship is still under way or has a next waypoint. An empty or finished
// route has no position, so the stop state is then set again on each call.
void ship_waypoint_advance(uint16_t ship, uint16_t cursor) {
  const uint16_t pos = wp_current_pos(cursor);
  if (pos != 0) {
    if (ldist2(at(ship, OBJ_POS), pos) >= SHIP_WP_NEAR_DIST) return;
    if (wp_cursor_advance(cursor, 1) != 0) return;
  }
  brain_set_state(at(ship, OBJ_BRAIN), KV_SHIP_STOP_STATE);
}

uint16_t flight_home(uint16_t flight) {
  const uint16_t base = ds_rd16(at(flight, FLT_BASE));
  const uint16_t home = ds_rd16(at(flight, FLT_HOME_WP));
  // The base kind decides how the base word is read: nonzero means an object, whose position wins
  // over the home waypoint; zero means a place, used only when there is no home waypoint.
  if (ds_rd8(at(flight, FLT_BASE_KIND)) != 0) {
    if (base != 0) return at(base, OBJ_POS);
    return home != 0 ? waypoint_pos(home) : 0;
  }
  return home != 0 ? waypoint_pos(home) : at(base, HOME_PLACE_POS);
}

far_ptr waypoint_message(uint16_t flight) {
  const uint16_t rec = wp_cursor_get(at(flight, FLT_WP_INDEX), 0);
  if (rec == 0) return 0;
  const uint8_t n = ds_rd8(at(rec, WP_MESSAGE));
  if ((n & WP_MESSAGE_NONE) != 0) return 0;
  return message_text(n);
}

// The table holds offsets relative to the start of the texts: message 3 reads the word at byte 6
// and adds it to the texts' offset.
far_ptr message_text(int16_t n) {
  const far_ptr table = make_far(ds_rd16(KV_MSG_TABLE_SEG), ds_rd16(KV_MSG_TABLE_OFF));
  const uint16_t offset = far_rd16(table + static_cast<uint16_t>(2 * n));
  return make_far(ds_rd16(KV_MSG_TEXTS_SEG), static_cast<uint16_t>(ds_rd16(KV_MSG_TEXTS_OFF) + offset));
}

// The box starts from the first position, so n is at least 1.
uint16_t bounding_centre(uint16_t list, int16_t n) {
  // Uses only the extremes on each axis, not the average: x values of 0, 10 and 100 give 50.
  int32_t lo[3], hi[3];
  const uint16_t first = ds_rd16(list);
  for (uint16_t c = 0; c < 3; ++c) lo[c] = hi[c] = rd32(at(first, 4u * c));
  for (int16_t i = 1; i < n; ++i) {
    const uint16_t p = ds_rd16(at(list, 2u * static_cast<uint32_t>(i)));
    for (uint16_t c = 0; c < 3; ++c) {
      const int32_t v = rd32(at(p, 4u * c));
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  }
  for (uint16_t c = 0; c < 3; ++c) ds_wr32(at(KV_WP_RESULT, 4u * c), static_cast<uint32_t>(half_sum(lo[c], hi[c])));
  return KV_WP_RESULT;
}

// Shares its result place with bounding_centre, so a caller must use or copy one result before
// asking for the next. Each axis is read before it is written, so an earlier result may be passed
// in as a or b.
uint16_t midpoint(uint16_t a, uint16_t b) {
  for (uint16_t c = 0; c < 3; ++c)
    ds_wr32(at(KV_WP_RESULT, 4u * c), static_cast<uint32_t>(half_sum(rd32(at(a, 4u * c)), rd32(at(b, 4u * c)))));
  return KV_WP_RESULT;
}

void wp_init() {
  for (uint16_t i = 0; i < WP_BUFFER_COUNT * WP_BUFFER_SIZE; ++i) ds_wr8(at(KV_WP_BUFFERS, i), 0);
  // waypoint_pos reaches the buffers only through these pointers. Buffer 2 lies at 5BEAh + 2 x 12
  // = 5C02h.
  for (uint16_t i = 0; i < WP_BUFFER_COUNT; ++i) ds_wr16(at(KV_WP_BUFFER_PTRS, 2u * i), at(KV_WP_BUFFERS, 1u * WP_BUFFER_SIZE * i));
  ds_wr16(KV_WP_NEXT, 0);
  ds_wr16(KV_WP_STARTED, 0);
}

void wp_buffers_init() { wp_init(); }

void wp_flag_set() { ds_wr16(KV_WP_STARTED, 1); }

void weather_refresh() {
  // The realism byte is sign-extended before the comparison, so 255 matches a stored -1.
  if (static_cast<int16_t>(static_cast<int8_t>(ds_rd8(KV_REALISM_WEATHER))) != rd(KV_WEATHER_WHICH)) wind_apply();
}

void spawn_nop() {}
