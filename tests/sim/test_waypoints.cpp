// Waypoints: cursors, the rotating position buffers, the leader's and a
// ship group's advance, a flight's home, the message texts and the
// bounding centre, on synthetic flights and routes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_waypoints.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/recorder_services.h"
#include "sim/waypoints.h"

namespace test_sim_waypoints {

namespace {

// Record fields and variables by their offsets.
constexpr uint16_t POS = 4, FLAGS28 = 28, BRAIN_STATE = 74;
// Offsets within a flight record. The cursor at 22 is part of the record itself, so its address is
// the flight's address plus 22.
constexpr uint16_t F_TASK = 2, F_BASE_KIND = 3, F_BASE = 4, F_HOME = 10, F_CURSOR = 22, F_ESCORTED = 62;
constexpr uint16_t PLAYER_FLIGHT = 0x3B07, JUMP = 0x3F04, TIME_SKIP = 0x069C, MISSION_KIND = 0x477C;
// These areas follow one another: four 12-byte buffers end at 0x5C1A, four pointers end at 0x5C22,
// then come the next-buffer index and the started flag. Together they are 0x3C bytes.
constexpr uint16_t BUFFERS = 0x5BEA, BUFFER_PTRS = 0x5C1A, NEXT = 0x5C22, STARTED = 0x5C24, MODULE_WORD = 0x0BDC;

uint16_t at(uint16_t b, uint16_t o) { return static_cast<uint16_t>(b + o); }
// The first word of a cursor is its index, read as signed because -1 is a possible value.
int16_t index_of(uint16_t cursor) { return static_cast<int16_t>(ds_rd16(cursor)); }
// A position is three signed 32-bit values in a row, at offsets 0, 4 and 8.
std::array<int32_t, 3> lvec(uint16_t p) {
  return {static_cast<int32_t>(ds_rd32(p)), static_cast<int32_t>(ds_rd32(at(p, 4))), static_cast<int32_t>(ds_rd32(at(p, 8)))};
}

struct Waypoints : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  // Tests start with the buffers set up. A fixture that overrides SetUp has to call this one, as
  // Advance does.
  void SetUp() override { kit::wp_buffers_ready(); }
};

// ---- Cursors ---------------------------------------------------------------------

TEST_F(Waypoints, CursorLooksAroundItsIndex) {
  const uint16_t cur = f.plant(std::vector<uint8_t>(6, 0));
  const std::vector<uint16_t> r = {kit::plant_wp_fixed(f, 1, 2, 3), kit::plant_wp_fixed(f, 4, 5, 6), kit::plant_wp_fixed(f, 7, 8, 9)};
  kit::set_route(f, cur, r, 1);
  // From index 1 in a route of three, -2 leads to -1 and +2 to 3. Both are off the route and give
  // 0.
  const struct {
    int16_t delta;
    uint16_t rec;
  } cases[] = {{-2, 0}, {-1, r[0]}, {0, r[1]}, {1, r[2]}, {2, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(wp_cursor_get(cur, c.delta), c.rec) << c.delta;
    // The position sits 2 bytes into the record. With no record the result must be a plain 0, not
    // 0 + 2.
    EXPECT_EQ(wp_cursor_pos(cur, c.delta), c.rec == 0 ? 0 : at(c.rec, 2)) << c.delta;
  }
  EXPECT_EQ(wp_current_pos(cur), at(r[1], 2));
  ds_wr16(cur, static_cast<uint16_t>(-1));
  EXPECT_EQ(wp_current_pos(cur), 0) << "a negative index is a finished route";
}

TEST_F(Waypoints, AdvancePastEitherEndParksAtTheCount) {
  const uint16_t cur = f.plant(std::vector<uint8_t>(6, 0));
  const std::vector<uint16_t> r = {kit::plant_wp_fixed(f, 1, 2, 3), kit::plant_wp_fixed(f, 4, 5, 6), kit::plant_wp_fixed(f, 7, 8, 9)};
  // The result is 1 when the new index lies on the route. Otherwise it is 0 and the index becomes
  // 3, the count, even when stepping back off the front: 0 + -1 parks at 3, not at 0.
  const struct {
    int16_t from, n, result, to;
  } cases[] = {{0, 1, 1, 1}, {0, 2, 1, 2}, {2, 1, 0, 3}, {1, 5, 0, 3}, {0, -1, 0, 3}, {2, -2, 1, 0}, {3, 1, 0, 3}, {1, 0, 1, 1}};
  for (const auto& c : cases) {
    kit::set_route(f, cur, r, c.from);
    EXPECT_EQ(wp_cursor_advance(cur, c.n), c.result) << c.from << " + " << c.n;
    EXPECT_EQ(index_of(cur), c.to) << c.from << " + " << c.n;
  }
  kit::set_route(f, cur, r, 2);
  wp_cursor_advance(cur, 1);
  EXPECT_EQ(wp_current_pos(cur), 0);
  // Parking leaves an ordinary index, so 3 - 1 = 2 is the last waypoint again.
  EXPECT_EQ(wp_cursor_advance(cur, -1), 1) << "a parked cursor can step back onto the route";
}

// ---- Positions ------------------------------------------------------------------

TEST_F(Waypoints, ReferenceKindsTakeTheirSourceAndTheRecordsAltitude) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 2}});
  kit::BrainWorld::place(w.member(0, 0), -100, 200, 7000);
  // The second member stands in as the ship. Its altitude of 999 differs from the record's, so a
  // result that copied it would fail.
  kit::BrainWorld::place(w.member(0, 1), 999, 999, 999);
  const uint16_t ship = w.member(0, 1);
  // Gives the low 12 bytes a known pattern, so that x is 0x13121110 and y is 0x17161514 and
  // neither can be taken for a real source's position.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(i, static_cast<uint8_t>(0x10 + i));  // DGROUP 0000h
  const std::array<int32_t, 3> low = lvec(0);
  const struct {
    uint8_t kind;
    uint16_t source;
    int32_t x, y;
  } cases[] = {
      {1, w.flight(0), -100, 200},  // the flight's first member
      {2, ship, 999, 999},          {3, ship, 999, 999}, {5, ship, 999, 999},
      {4, ship, low[0], low[1]},    // no source rule: the 12 bytes at DGROUP 0000h
      {6, ship, low[0], low[1]},
  };
  for (const auto& c : cases) {
    const uint16_t rec = kit::plant_wp_ref(f, c.kind, c.source, -4321);
    const uint16_t p = waypoint_pos(rec);
    // x and y come from the source, but the altitude is the record's -4321 for all these kinds,
    // including those that fall back to DGROUP 0000h.
    EXPECT_EQ(lvec(p), (std::array<int32_t, 3>{c.x, c.y, -4321})) << int{c.kind};
  }
  const uint16_t fixed = kit::plant_wp_fixed(f, 5, 6, 7);
  const uint16_t next = ds_rd16(NEXT);
  // The returned address points into the waypoint record itself, so writing through it would
  // change the route.
  EXPECT_EQ(waypoint_pos(fixed), at(fixed, 2)) << "kind 0 is its own position";
  EXPECT_EQ(ds_rd16(NEXT), next) << "and takes no buffer";
}

// A returned position holds until four more buffered positions have been asked for. Code that
// keeps one longer has to copy it.
TEST_F(Waypoints, TheFifthPositionReusesTheFirstBuffer) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  std::vector<uint16_t> got;
  for (int i = 0; i < 5; ++i) {
    // Moving the member before each call gives every buffer different contents, which shows that
    // the position is copied at the time of the call.
    kit::BrainWorld::place(w.member(0, 0), i, 10 * i, 0);
    got.push_back(waypoint_pos(kit::plant_wp_ref(f, 2, w.member(0, 0), 100 * i)));
  }
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], at(BUFFERS, static_cast<uint16_t>(12 * i)));
  EXPECT_EQ(got[4], got[0]);
  EXPECT_EQ(lvec(got[0]), (std::array<int32_t, 3>{4, 40, 400}));
  EXPECT_EQ(lvec(got[3]), (std::array<int32_t, 3>{3, 30, 300})) << "the others still hold theirs";
  // Five calls over four buffers leave the index at 5 - 4 = 1.
  EXPECT_EQ(ds_rd16(NEXT), 1);
}

TEST_F(Waypoints, BeforeMissionStartThePositionAsksTheRecorderAndChangesNothing) {
  // The argument 0 leaves the started flag clear, the state before a mission begins.
  kit::wp_buffers_ready(0);
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  // A marker value: the word would become 0 if it were read through module_flags(0), which clears
  // it.
  ds_wr16(MODULE_WORD, 0x1234);
  const uint16_t p = waypoint_pos(kit::plant_wp_ref(f, 2, w.member(0, 0), 5));
  EXPECT_EQ(p, BUFFERS);
  EXPECT_EQ(ds_rd16(MODULE_WORD), 0x1234);
  EXPECT_EQ(ds_rd16(STARTED), 0);
}

TEST(ModuleFlags, ReadsWithAFlagAndClearsWithZero) {
  kit::SynthFlight f;
  ds_wr16(MODULE_WORD, 0x0120);
  // The flag is merged into the returned value only: 0x0120 | 0x0003 = 0x0123, while the stored
  // word keeps 0x0120.
  EXPECT_EQ(module_flags(0x0003), 0x0123);
  EXPECT_EQ(ds_rd16(MODULE_WORD), 0x0120);
  // Zero returns the old word and then clears it, so a second call with zero finds nothing left.
  EXPECT_EQ(module_flags(0), 0x0120);
  EXPECT_EQ(ds_rd16(MODULE_WORD), 0);
  EXPECT_EQ(module_flags(0), 0);
}

TEST_F(Waypoints, InitSetsTheBuffersAndMissionStartTheFlag) {
  // Fills the buffers, pointers, index and flag with 0xAA first, so each zero checked below must
  // have been written by wp_init.
  for (uint16_t i = 0; i < 0x3C; ++i) ds_wr8(at(BUFFERS, i), 0xAA);
  wp_init();
  for (uint16_t i = 0; i < 48; ++i) ASSERT_EQ(ds_rd8(at(BUFFERS, i)), 0) << i;
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ds_rd16(at(BUFFER_PTRS, static_cast<uint16_t>(2 * i))), BUFFERS + 12 * i);
  EXPECT_EQ(ds_rd16(NEXT), 0);
  EXPECT_EQ(ds_rd16(STARTED), 0);
  wp_flag_set();
  EXPECT_EQ(ds_rd16(STARTED), 1);
  // Both values are set to something other than zero, so the checks show that wp_buffers_init
  // resets the index and the started flag too.
  ds_wr16(NEXT, 3);
  wp_buffers_init();
  EXPECT_EQ(ds_rd16(NEXT), 0);
  EXPECT_EQ(ds_rd16(STARTED), 0);
}

// ---- The leader's advance ----------------------------------------------------------

struct Advance : Waypoints {
  // Members are initialised in the order they are declared, so the world must come before the
  // leader, flight and cursor taken from it. Flight 1 serves as the other flight: the player's,
  // the escorted one or the carrier's.
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}, {.kind = 0, .members = 1}}};
  uint16_t leader = w.member(0, 0), flight = w.flight(0), cursor = at(flight, F_CURSOR);
  // The waypoints lie along x at the leader's own altitude, so the distance to one is simply the
  // difference in x.
  std::vector<uint16_t> route = {kit::plant_wp_fixed(f, 0, 0, 1000), kit::plant_wp_fixed(f, 50000, 0, 1000),
                                 kit::plant_wp_fixed(f, 90000, 0, 1000)};
  void SetUp() override {
    Waypoints::SetUp();
    kit::set_route(f, cursor, route, 1);
    // By default the player has the other flight, so the leader follows the rules for a flight
    // that is not the player's.
    ds_wr16(PLAYER_FLIGHT, w.flight(1));
  }
  // The leader dist units short of the current waypoint (along x).
  void short_by(int32_t dist) { kit::BrainWorld::place(leader, 50000 - dist, 0, 1000); }
};

TEST_F(Advance, LeaderRules) {
  // Defaults let a row name just the settings it changes. The limits are strict: 4999 advances and
  // 5000 does not. In mission kind 5 the cursor goes from 1 to 0 instead of 2, unless the flight
  // is the player's.
  struct Case {
    const char* what;
    int32_t dist;
    uint8_t task = 0;
    bool players = false, jump = false, skip = false, bit2 = false;
    uint8_t mission = 0;
    int16_t index;
    bool arrived = false;
  } cases[] = {
      {.what = "within 5000 advances", .dist = 4999, .index = 2},
      {.what = "5000 is not within", .dist = 5000, .index = 1},
      {.what = "task kind 6: within 10000", .dist = 9999, .task = 6, .index = 2},
      {.what = "task kind 6: 10000 is not", .dist = 10000, .task = 6, .index = 1},
      {.what = "other tasks keep 5000", .dist = 9999, .task = 5, .index = 1},
      {.what = "a jump with bit 2: within 99", .dist = 98, .jump = true, .bit2 = true, .index = 2, .arrived = true},
      {.what = "a jump with bit 2: 99 is not within", .dist = 99, .jump = true, .bit2 = true, .index = 1},
      {.what = "a jump without bit 2 keeps 5000", .dist = 4999, .jump = true, .index = 2},
      {.what = "player's flight", .dist = 4999, .players = true, .index = 2},
      {.what = "player's flight during a jump", .dist = 50, .players = true, .jump = true, .bit2 = true, .index = 1},
      {.what = "player's flight while time is skipped", .dist = 4999, .players = true, .skip = true, .index = 1},
      {.what = "mission kind 5: the route repeats", .dist = 4999, .mission = 5, .index = 0},
      {.what = "mission kind 5 after a jump arrival", .dist = 98, .jump = true, .bit2 = true, .mission = 5, .index = 0, .arrived = true},
      {.what = "mission kind 5: the player's flight only advances", .dist = 4999, .players = true, .mission = 5, .index = 2},
  };
  // Each row sets every input anew, because the call moves the cursor and may set a flag that
  // would carry over into the next row.
  for (const Case& c : cases) {
    kit::set_route(f, cursor, route, 1);
    short_by(c.dist);
    ds_wr8(at(flight, F_TASK), c.task);
    ds_wr16(PLAYER_FLIGHT, c.players ? flight : w.flight(1));
    ds_wr16(JUMP, c.jump ? 1 : 0);
    ds_wr16(TIME_SKIP, c.skip ? 1 : 0);
    ds_wr8(MISSION_KIND, c.mission);
    ds_wr8(at(leader, FLAGS28), c.bit2 ? 0x04 : 0);
    waypoint_advance(leader);
    EXPECT_EQ(index_of(cursor), c.index) << c.what;
    // Arrival during a jump adds 0x02 and leaves bit 2 in place, giving 0x06. An ordinary advance
    // leaves the flags alone.
    EXPECT_EQ(ds_rd8(at(leader, FLAGS28)), (c.bit2 ? 0x04 : 0) | (c.arrived ? 0x02 : 0)) << c.what;
  }
}

TEST_F(Advance, NothingWithoutARouteToFollow) {
  // The leader stands right on the waypoint, so distance cannot be the reason that nothing moves.
  short_by(0);
  ds_wr16(at(flight, F_ESCORTED), w.flight(1));
  waypoint_advance(leader);
  EXPECT_EQ(index_of(cursor), 1) << "an escort follows its escorted flight";
  ds_wr16(at(flight, F_ESCORTED), 0);
  ds_wr16(cursor, 3);
  waypoint_advance(leader);
  EXPECT_EQ(index_of(cursor), 3) << "a finished route stays finished";
  // With an empty route the count is 0, so index 0 already means finished.
  kit::set_route(f, cursor, {}, 0);
  waypoint_advance(leader);
  EXPECT_EQ(index_of(cursor), 0);
}

TEST_F(Advance, ShipGroupStopsWhenItsRouteEnds) {
  kit::BrainWorld ships(f, {{.kind = 1, .members = 1}});
  const uint16_t ship = ships.member(0, 0);
  kit::plant_state(KV_SHIP_STOP_STATE, {.period = 100});
  // A second state to start from, so that a change to the stop state can be seen in the ship's
  // state pointer.
  const uint16_t other = f.plant(std::vector<uint8_t>(20, 0));
  kit::plant_state(other, {.period = 100});
  const struct {
    const char* what;
    int32_t dist;
    int16_t from, index;
    bool stops;
  } cases[] = {
      {"500 away: nothing", 500, 1, 1, false},
      {"499 away: the next waypoint", 499, 1, 2, false},
      {"at the last waypoint: stop", 0, 2, 3, true},
      {"finished route: stop", 0, 3, 3, true},
  };
  for (const auto& c : cases) {
    kit::set_route(f, cursor, route, c.from);
    // The ship is at height 0 and the waypoints at 1000, yet 499 away counts as within 500: height
    // plays no part in the distance.
    kit::BrainWorld::place(ship, (c.from == 2 ? 90000 : 50000) - c.dist, 0, 0);
    class_reset();
    // Puts the ship back in the starting state for each row; after a stop, the next row would
    // otherwise begin in the stop state.
    brain_set_state(at(ship, BRAIN_STATE), other);
    // The ship's advance takes its cursor as an argument, which lets this test use the flight's
    // own cursor and route.
    ship_waypoint_advance(ship, cursor);
    EXPECT_EQ(index_of(cursor), c.index) << c.what;
    EXPECT_EQ(ds_rd16(at(ship, BRAIN_STATE)), c.stops ? KV_SHIP_STOP_STATE : other) << c.what;
  }
}

// ---- Home -------------------------------------------------------------------------

TEST_F(Advance, FlightHome) {
  const uint16_t carrier = w.member(1, 0);
  const uint16_t place = f.plant(std::vector<uint8_t>(32, 0));
  const uint16_t home = kit::plant_wp_fixed(f, 1, 2, 3);
  // The base kind decides how the base field is read and which source comes first. A carrier goes
  // before the home waypoint, while a place is used just when there is no home waypoint.
  const struct {
    const char* what;
    uint8_t carrier_base;
    uint16_t base, home;
    uint16_t want;
  } cases[] = {
      {"carrier base: the carrier, before the home waypoint", 1, carrier, home, at(carrier, POS)},
      {"carrier base without a carrier: the home waypoint", 1, 0, home, at(home, 2)},
      {"and without either: none", 1, 0, 0, 0},
      {"place base: the home waypoint first", 0, place, home, at(home, 2)},
      {"place base without one: the place", 0, place, 0, at(place, 4)},
  };
  for (const auto& c : cases) {
    ds_wr8(at(flight, F_BASE_KIND), c.carrier_base);
    ds_wr16(at(flight, F_BASE), c.base);
    ds_wr16(at(flight, F_HOME), c.home);
    EXPECT_EQ(flight_home(flight), c.want) << c.what;
  }
}

// ---- Messages ---------------------------------------------------------------------

TEST_F(Advance, MessagesOfTheCurrentWaypoint) {
  const std::vector<far_ptr> texts = kit::plant_messages(f, {"Take off|a", "Turn left||b", "Land"});
  EXPECT_EQ(message_text(0), texts[0]);
  EXPECT_EQ(message_text(2), texts[2]);
  // The last argument is the message number. 0x82 has bit 7 set over number 2, which does exist,
  // so an empty result comes from the bit and not from a missing text.
  kit::set_route(f, cursor, {kit::plant_wp_fixed(f, 0, 0, 0, 1), kit::plant_wp_fixed(f, 0, 0, 0, 0x82)}, 0);
  EXPECT_EQ(waypoint_message(flight), texts[1]);
  wp_cursor_advance(cursor, 1);
  EXPECT_EQ(waypoint_message(flight), 0u) << "bit 7: no message";
  // Stepping past the second and last waypoint parks the cursor at 2, where both the message and
  // the position are 0.
  wp_cursor_advance(cursor, 1);
  EXPECT_EQ(waypoint_message(flight), 0u) << "no waypoint";
  EXPECT_EQ(flight_wp_pos(flight), 0);
}

// ---- Bounding centre ----------------------------------------------------------------

TEST_F(Waypoints, BoundingCentreShiftsArithmetically) {
  // The third point is in the middle for x and y but lowest for z, so the extremes have to be
  // found for each axis on its own.
  const std::vector<uint16_t> pts = {kit::plant_wp_fixed(f, -7, 0x7FFFFFF0, -1), kit::plant_wp_fixed(f, -3, 0x7FFFFFFF, -2),
                                     kit::plant_wp_fixed(f, -5, 0x7FFFFFF8, -6)};
  std::vector<uint8_t> list;
  // The list holds near pointers to the positions, which start 2 bytes into each record, low byte
  // first.
  for (uint16_t p : pts) {
    list.push_back(static_cast<uint8_t>(p + 2));
    list.push_back(static_cast<uint8_t>((p + 2) >> 8));
  }
  const uint16_t l = f.plant(list);
  // x: (-7 + -3) >> 1 = -5; y: the sum wraps to -17, >> 1 = -9; z: (-6 + -1) >> 1 = -4.
  EXPECT_EQ(bounding_centre(l, 3), 0x522A);
  EXPECT_EQ(lvec(0x522A), (std::array<int32_t, 3>{-5, -9, -4}));
  // A single point is still added to itself and halved. Its y of 0x7FFFFFF0 doubles to -32 after
  // wrapping and comes out as -16, not as the point's own y.
  EXPECT_EQ(bounding_centre(l, 1), 0x522A);
  EXPECT_EQ(lvec(0x522A), (std::array<int32_t, 3>{-7, -16, -1}));
  // The result goes to the same fixed address as before, so each call overwrites the last one.
  // Here z is (-1 + -2) >> 1 = -2, rounded down.
  EXPECT_EQ(midpoint(at(pts[0], 2), at(pts[1], 2)), 0x522A);
  EXPECT_EQ(lvec(0x522A), (std::array<int32_t, 3>{-5, -9, -2}));
}

// ---- Weather ---------------------------------------------------------------------

TEST_F(Waypoints, WeatherRefreshesOnlyWhenTheOptionChanged) {
  constexpr uint16_t OPTION = 0x42C9, WHICH = 0x4743, ACTIVE = 0x027C;
  // The byte 0xFF widens with its sign to 0xFFFF and so equals the stored word. Widened without
  // the sign it would be 0x00FF and count as a change.
  ds_wr8(OPTION, 0xFF);
  ds_wr16(WHICH, 0xFFFF);
  // A marker value that must still be there after a refresh that does nothing.
  ds_wr8(ACTIVE, 0x5A);
  weather_refresh();
  EXPECT_EQ(ds_rd8(ACTIVE), 0x5A) << "the same option, sign-extended: nothing";
  ds_wr8(OPTION, 1);
  weather_refresh();
  EXPECT_EQ(ds_rd16(WHICH), 1) << "wind_apply took the option";
  spawn_nop();
}

}  // namespace

}  // namespace test_sim_waypoints
