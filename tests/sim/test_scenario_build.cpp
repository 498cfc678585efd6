// World building from synthetic mission scripts: every start kind, the
// flight order as the library's quicksort makes it, the relations between
// flights, stores and mass; and the array utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_script.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_build.h"
#include "sim/array_utils.h"
#include "sim/brain_class.h"
#include "sim/object_rec.h"
#include "sim/scenario_build.h"

namespace test_sim_scenario_build {

namespace {

using kit::GroupRec;
using kit::ScriptSection;

// The sum is cut to 16 bits, as offsets in the data segment are; f may also be a difference of two
// offsets.
uint16_t at(uint16_t o, int32_t f) { return static_cast<uint16_t>(o + f); }
int32_t i32(uint16_t o, int32_t f) { return static_cast<int32_t>(ds_rd32(at(o, f))); }
int16_t i16(uint16_t o, int32_t f) { return static_cast<int16_t>(ds_rd16(at(o, f))); }
// Reads three 32-bit coordinates at offsets 4, 8 and 12. Given an address moved by OBJ_PREV_POS -
// OBJ_POS, it reads the previous position instead.
std::array<int32_t, 3> pos(uint16_t obj) { return {i32(obj, 4), i32(obj, 8), i32(obj, 12)}; }
uint16_t state_of(uint16_t obj) { return ds_rd16(at(obj, 74)); }
// Compares whole entries, so the event's name and its arguments must both match.
bool logged(const std::vector<std::string>& log, const std::string& e) {
  return std::find(log.begin(), log.end(), e) != log.end();
}

// The number in front is the section's kind in the script: 1 here, 2 for ships, 4 for places, 5
// for groups and 7 for waypoints. Groups refer to records by their index in these sections, so the
// order of recs matters.
ScriptSection planes(const std::vector<kit::AircraftRec>& recs) {
  ScriptSection s{1, {}};
  for (const auto& r : recs) s.records.push_back(kit::aircraft_record(r));
  return s;
}
ScriptSection ships(const std::vector<kit::ShipRec>& recs) {
  ScriptSection s{2, {}};
  for (const auto& r : recs) s.records.push_back(kit::ship_record(r));
  return s;
}
ScriptSection groups(const std::vector<GroupRec>& recs) {
  ScriptSection s{5, {}};
  for (const auto& r : recs) s.records.push_back(kit::group_record(r));
  return s;
}
// Kind 0 is a waypoint with its own coordinates; the other kinds refer to a flight, plane, ship or
// place by index.
ScriptSection points(const std::vector<std::array<int32_t, 3>>& pts) {
  ScriptSection s{7, {}};
  for (const auto& p : pts) s.records.push_back(kit::waypoint_record({.kind = 0, .message = 0x80, .point = p}));
  return s;
}

// The carrier: ship group 0 (ship 0, type 1) on its home point; a parked
// plane flight of two on it, the player leading.
kit::Script carrier_start(uint8_t launch) {
  // The pilot value ',' marks the player's plane. Base kind 1 makes base a ship index, here ship
  // 0, and launch 1 is what marks the carrier's group as held.
  return kit::build_script({
      ships({{.type = 1, .country = 0}}),
      planes({{.type = 1, .country = 0, .pilot = ','}, {.type = 2, .country = 0, .pilot = 9}}),
      points({{30000, 40000, 0}}),
      groups({{.kind = 1, .formation = 17, .members = 1, .first = 0, .home_wp = 0, .launch = launch},
              {.kind = 0, .alt_class = 0, .base_kind = 1, .base = 0, .members = 2, .first = 0}}),
  });
}

TEST(ScenarioBuild, CarrierStartParksOnTheDeckAndReleasesTheHeldGroupBesideThePlayer) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  const kit::Stop stop = g.build(carrier_start(1));
  ASSERT_EQ(stop.fatal, "");
  ASSERT_FALSE(stop.exit_code.has_value()) << stop.console;
  // Flights are numbered in the script's group order, so 0 is the ship group and 1 the plane
  // flight.
  const uint16_t group = g.flight(0), flight = g.flight(1);
  const uint16_t carrier = g.ship(0);
  EXPECT_EQ(ds_rd8(at(flight, FLT_BASE_KIND)), 1);
  EXPECT_EQ(ds_rd16(at(flight, FLT_BASE)), carrier);
  EXPECT_EQ(pos(carrier), (std::array<int32_t, 3>{30000, 40000, 0}));
  for (int i = 0; i < 2; ++i) {
    const uint16_t p = g.plane(i);
    EXPECT_TRUE(logged(fakes.log, kit::ev("park_cv", p, static_cast<uint32_t>(i))));
    EXPECT_EQ(state_of(p), KV_FIRST_STATE_PARK_CV) << i;
    EXPECT_EQ(i16(p, PLANE_THROTTLE), 0);
    // Bit 0x10 is set for a parked plane and clear for an airborne one, as the airborne test
    // checks.
    EXPECT_EQ(ds_rd8(at(p, PLANE_CONFIG)) & 0x10, 0x10);
    EXPECT_EQ(ds_rd16(at(p, OBJ_FLIGHT)), flight);
    EXPECT_EQ(ds_rd8(at(p, PLANE_FLIGHT_POS)), i);
    EXPECT_EQ(ds_rd16(at(p, PLANE_FM + FM_FMD)), g.fmd(1 + i));
    // Object block: the last variant of state slot 0, and of slot 1 while
    // the type's parked-variant byte is 0 (type t has 3 + t and 5 + t).
    const uint16_t block = ds_rd16(at(p, OBJ_BLOCK));
    // The last variant is the count less one: plane 0 is of type 1, so its slots have 4 and 6
    // variants and hold 3 and 5.
    EXPECT_EQ(ds_rd8(block), 3 + (1 + i) - 1);
    EXPECT_EQ(ds_rd8(at(block, 1)), 5 + (1 + i) - 1);
    EXPECT_EQ(ds_rd8(at(p, OBJ_FLAGS28)) & 4, 4);  // the player's flight
    // The previous position starts equal to the current one, so a plane does not appear to have
    // moved before its first step.
    EXPECT_EQ(pos(p), pos(at(p, OBJ_PREV_POS - OBJ_POS)));
  }
  // A parked lead is below 101: cruise altitude 10000.
  EXPECT_EQ(i32(flight, FLT_CRUISE_ALT), 10000);
  EXPECT_EQ(ds_rd16(KV_PLAYER_FLIGHT), flight);
  EXPECT_EQ(ds_rd8(at(carrier, OBJ_FLAGS28)) & 4, 0);
  EXPECT_TRUE(logged(fakes.log, kit::ev("launch", group, 0)));
  // Ship groups (priority 1) before plane flights (5); 474Fh past them.
  EXPECT_EQ(ds_rd16(ds_rd16(KV_FLIGHT_ORDER)), group);
  // Entries of the order are 2-byte flight addresses. With one ship group the boundary lies one
  // entry past the start.
  EXPECT_EQ(ds_rd16(KV_FLIGHT_ORDER_SHIPS), ds_rd16(KV_FLIGHT_ORDER) + 2);
  // Movers: the carrier, then the planes.
  EXPECT_EQ(ds_rd16(KV_MOVER_COUNT), 3);
  EXPECT_EQ(ds_rd16(ds_rd16(KV_MOVERS)), carrier);
}

TEST(ScenarioBuild, CarrierGroupNotHeldIsNotLaunched) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  ASSERT_EQ(g.build(carrier_start(0)).fatal, "");
  // The search from position 0 matches entries that begin with "launch", so it covers a launch of
  // any group with any argument.
  for (const auto& e : fakes.log) EXPECT_EQ(e.rfind("launch", 0), std::string::npos) << e;
}

TEST(ScenarioBuild, AirfieldStartAndPlaces) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  // Each entry holds an id, a point and a heading, and a place that finds its entry takes all of
  // them over from the script's own values.
  g.plant_area_groups({{77, 1, 2, 3, 0x1234}, {88, 4, 5, 6, 0x2000}, {99, 7, 8, -9, 0x3000}});
  kit::Script s = kit::build_script({
      planes({{.type = 0, .pilot = 9}}),
      {4, {kit::place_record({.kind = 13, .country = 2, .x = 5000, .y = 6000}),
           kit::place_record({.kind = 3, .country = 1, .x = 7000, .y = 8000}),
           kit::place_record({.kind = 4, .country = 0, .x = 9000, .y = 9500})}},
      groups({{.kind = 0, .alt_class = 0, .base_kind = 0, .base = 1, .members = 1, .first = 0}}),
  });
  // The list gives the number of area items found for each place: 0, 2 and 1. First items are
  // running sums of these, so place 1 starts at item 0 and place 2 at item 2, which is the entry
  // with id 99.
  ASSERT_EQ(g.build(s, {0, 2, 1}).fatal, "");
  // Place 0 found no group: its script point; places 1 and 2 take items 0
  // and 2 of the area's list.
  EXPECT_EQ(pos(g.place(0)), (std::array<int32_t, 3>{5000, 6000, 0}));
  EXPECT_EQ(i16(g.place(0), PLACE_FIRST_ITEM), 0);
  EXPECT_EQ(i16(g.place(0), PLACE_ITEMS), 0);
  EXPECT_EQ(ds_rd8(at(g.place(0), PLACE_KIND)), 13);
  EXPECT_EQ(ds_rd8(at(g.place(0), PLACE_COUNTRY)), 2);
  EXPECT_EQ(i16(g.place(1), PLACE_GROUP_ID), 77);
  EXPECT_EQ(pos(g.place(1)), (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(i16(g.place(1), PLACE_HEADING), 0x1234);
  EXPECT_EQ(i16(g.place(1), PLACE_ITEMS), 2);
  EXPECT_EQ(i16(g.place(2), PLACE_FIRST_ITEM), 2);
  EXPECT_EQ(i16(g.place(2), PLACE_GROUP_ID), 99);
  EXPECT_EQ(pos(g.place(2)), (std::array<int32_t, 3>{7, 8, -9}));  // every byte, the sign's too
  const uint16_t p = g.plane(0);
  EXPECT_EQ(ds_rd16(at(g.flight(0), FLT_BASE)), g.place(1));
  EXPECT_EQ(fakes.log, (std::vector<std::string>{kit::ev("park_field", p, 0)}));
  EXPECT_EQ(state_of(p), KV_FIRST_STATE_PARK_FIELD);
  // The plane stands 1000 and 2000 away from place 1's area point (1, 2), and not from the
  // script's point (7000, 8000), so places must be resolved before planes are parked.
  EXPECT_EQ(pos(p), (std::array<int32_t, 3>{1 + 1000, 2 + 2000, 0}));
  EXPECT_EQ(ds_rd16(KV_PLAYER_FLIGHT), 0);  // no player in this mission
}

// An airborne flight of three, altitude class 2 (6500), heading byte given.
kit::Script airborne(int16_t home_wp, uint8_t heading, uint8_t lead_pilot) {
  // The player flies second in this flight, so the lead, the player and an ordinary wingman each
  // get a different first state.
  return kit::build_script({
      planes({{.type = 0, .pilot = lead_pilot}, {.type = 0, .pilot = ','}, {.type = 3, .pilot = 9}}),
      points({{100, 200, 0}, {300, 400, 20000}}),
      groups({{.kind = 0, .alt_class = 2, .heading = heading, .members = 3, .first = 0, .home_wp = home_wp}}),
  });
}

TEST(ScenarioBuild, AirborneFlightWithHomeWaypoint) {
  struct Case {
    int16_t home_wp;
    std::array<int32_t, 3> lead;  // the lead's expected start
  };
  // Point 0 is at altitude 0: the lead takes the class altitude; point 1
  // keeps its own.
  for (const Case& c : {Case{0, {100, 200, 6500}}, Case{1, {300, 400, 20000}}}) {
    // A new game for each case gives both builds the same fresh start.
    kit::BuildGame g;
    kit::BuildFakes fakes;
    ASSERT_EQ(g.build(airborne(c.home_wp, 0, 9)).fatal, "");
    const uint16_t lead = g.plane(0), player = g.plane(1), third = g.plane(2);
    EXPECT_EQ(pos(lead), c.lead);
    EXPECT_EQ(i32(g.flight(0), FLT_START_ALT), 6500);
    // The start altitude keeps the class value of 6500 in both cases, while the cruise altitude
    // follows the lead's real height: 6500 for point 0 and 20000 for point 1.
    EXPECT_EQ(i32(g.flight(0), FLT_CRUISE_ALT), c.lead[2]);
    EXPECT_EQ(state_of(lead), KV_FIRST_STATE_WAYPOINTS);
    EXPECT_EQ(state_of(player), KV_FIRST_STATE_CLIMB_OUT);  // the player in the air
    EXPECT_EQ(state_of(third), KV_FIRST_STATE_JOIN);
    // Heading 0: the formation offset of slot i, (100i, -50i, 10i), unturned.
    EXPECT_EQ(pos(third), (std::array<int32_t, 3>{c.lead[0] + 200, c.lead[1] - 100, c.lead[2] + 20}));
    for (uint16_t p : {lead, player, third}) {
      // An airborne start has the throttle at 230, where a parked one has 0.
      EXPECT_EQ(i16(p, PLANE_THROTTLE), 230);
      EXPECT_EQ(ds_rd8(at(p, PLANE_CONFIG)) & 0x10, 0);
      EXPECT_EQ(ds_rd8(at(ds_rd16(at(p, OBJ_BLOCK)), 1)), 0);
    }
  }
}

TEST(ScenarioBuild, AirborneFlightWithoutHomeTurnsTheFormationWithTheLead) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  fakes.home = {-500, 600, 0};
  // Home waypoint -1 means none, so the start point comes from the home call, which the fake
  // answers with fakes.home. Its altitude of 0 is replaced by the class altitude, as with a
  // waypoint at 0.
  ASSERT_EQ(g.build(airborne(-1, 0x80, 9)).fatal, "");
  const uint16_t lead = g.plane(0);
  EXPECT_TRUE(logged(fakes.log, kit::ev("home", g.flight(0))));
  EXPECT_EQ(pos(lead), (std::array<int32_t, 3>{-500, 600, 6500}));
  // The script's heading byte becomes the high byte of the heading word: 0x80 gives 0x8000.
  EXPECT_EQ(static_cast<uint16_t>(i16(lead, OBJ_HEADING)), 0x8000);
  // Heading 8000h turns the offset half round about the vertical.
  const auto p = pos(g.plane(2));
  // Half a turn changes the sign of x and y, so (200, -100, 20) becomes (-200, 100, 20). One unit
  // of tolerance allows for integer rounding in the rotation; the height is not turned and must be
  // exact.
  EXPECT_NEAR(p[0], -500 - 200, 1);
  EXPECT_NEAR(p[1], 600 + 100, 1);
  EXPECT_EQ(p[2], 6500 + 20);
}

TEST(ScenarioBuild, ShipGroupOffsets) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  // Ship 1: (0, 0) takes row entry 0; ship 2: (1, -1) takes entry 1;
  // ship 3: (2, 0) keeps its own; ship 4: (-1, 1) takes entry 3.
  kit::Script s = kit::build_script({
      ships({{.type = 1},
             {.type = 2},
             {.type = 2, .form_x = 1, .form_y = -1},
             {.type = 3, .form_x = 2, .form_y = 0},
             {.type = 0, .form_x = -1, .form_y = 1}}),
      points({{10000, 20000, 0}}),
      groups({{.kind = 1, .formation = 18, .members = 5, .first = 0, .home_wp = 0}}),
  });
  ASSERT_EQ(g.build(s).fatal, "");
  const uint16_t group = g.flight(0);
  // The group's lead is an object of its own, not ship 0. It is set up before the ships and then
  // has ship 0's position and side.
  const uint16_t lead = ds_rd16(at(group, FLT_LEAD));
  // The planted table entry e is (1001 + 100e, -(1002 + 100e)), for example (1301, -1302) for
  // entry 3. Such values cannot be mistaken for the small numbers in the script.
  auto row = [](int e) { return std::array<int32_t, 2>{1000 * 1 + 100 * e + 1, -(1000 * 1 + 100 * e + 2)}; };
  // Ship j uses entry j - 1. Script offsets of -1, 0 or 1 on both axes are replaced from the
  // table, while (2, 0) is taken as a real offset and kept.
  const std::array<std::array<int32_t, 2>, 5> offsets = {
      std::array<int32_t, 2>{0, 0}, row(0), row(1), std::array<int32_t, 2>{2, 0}, row(3)};
  for (int j = 0; j < 5; ++j) {
    const uint16_t sh = g.ship(j);
    EXPECT_EQ(ds_rd16(at(sh, OBJ_FLIGHT)), group);
    EXPECT_EQ(i32(sh, SHIP_FORM_X), offsets[static_cast<size_t>(j)][0]) << j;
    EXPECT_EQ(i32(sh, SHIP_FORM_Y), offsets[static_cast<size_t>(j)][1]) << j;
    const auto p = pos(sh);
    // The stored offsets are exact, but the positions derived from them may differ by one unit
    // after the turn by the group's heading.
    EXPECT_NEAR(p[0], 10000 + offsets[static_cast<size_t>(j)][0], 1) << j;
    EXPECT_NEAR(p[1], 20000 + offsets[static_cast<size_t>(j)][1], 1) << j;
    EXPECT_TRUE(logged(fakes.log, kit::ev("ship_init", sh)));
  }
  EXPECT_EQ(pos(lead), pos(g.ship(0)));
  EXPECT_EQ(ds_rd16(at(lead, OBJ_FLIGHT)), group);
  EXPECT_EQ(ds_rd8(at(lead, OBJ_SIDE)), ds_rd8(at(g.ship(0), OBJ_SIDE)));
  EXPECT_EQ(fakes.log.at(0), kit::ev("ship_init", lead));
  // The type-0 ship moves with nobody: four movers.
  EXPECT_EQ(ds_rd16(KV_MOVER_COUNT), 4);
}

TEST(ScenarioBuild, GroupPatchAndFlightFields) {
  kit::BuildGame g;  // reference value (1234h, -2, 777)
  kit::BuildFakes fakes;
  kit::Script s = kit::build_script({
      planes({{.type = 0}, {.type = 0}}),
      points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
      groups({{.kind = 0, .formation = 2, .alt_class = 1, .task = 4, .heading = 0xFF, .members = 1, .first = 0,
               .wp_count = 2, .wp_first = 1, .byte33 = 9, .words40 = {0x1234, -2, 777}},
              {.kind = 0, .alt_class = 1, .members = 1, .first = 1, .launch = 2, .words40 = {0x1234, -2, 778},
               .escorted = 0}}),
  });
  ASSERT_EQ(g.build(s).fatal, "");
  const uint16_t f0 = g.flight(0), f1 = g.flight(1);
  // The script itself is patched where the reference matched.
  const far_ptr grp0 = ds_rd32(at(f0, FLT_SCRIPT_GROUP));
  const far_ptr grp1 = ds_rd32(at(f1, FLT_SCRIPT_GROUP));
  EXPECT_EQ(far_rd8(grp0), 0);
  auto w = [](far_ptr p, int k) { return static_cast<int16_t>(far_rd16(p + 40 + 2 * static_cast<uint32_t>(k))); };
  using W3 = std::array<int16_t, 3>;
  EXPECT_EQ((W3{w(grp0, 0), w(grp0, 1), w(grp0, 2)}), (W3{-6000, 9000, 1500}));
  // All three words must equal the reference. The second group differs in the last one, 778
  // against 777, and is left as it was.
  EXPECT_EQ((W3{w(grp1, 0), w(grp1, 1), w(grp1, 2)}), (W3{0x1234, -2, 778}));
  EXPECT_EQ(ds_rd8(at(f0, FLT_FORMATION)), 2);
  EXPECT_EQ(ds_rd8(at(f0, FLT_TASK)), 4);
  // The heading byte 0xFF becomes 0xFF00, which is -256 as a signed word.
  EXPECT_EQ(i16(f0, FLT_HEADING), -256);
  EXPECT_EQ(ds_rd8(at(f0, FLT_SCRIPT33)), 9);
  EXPECT_EQ(i16(f0, FLT_MEMBER_COUNT), 1);
  EXPECT_EQ(i16(f0, FLT_START_MEMBERS), 1);
  EXPECT_EQ(i16(f0, FLT_WP_COUNT), 2);
  const uint16_t wl = ds_rd16(KV_WAYPOINT_LIST);
  // The flight's own list holds wp_count = 2 entries starting at wp_first = 1, so its first two
  // words must equal entries 1 and 2 of the mission's list. The records they point to are shared.
  const uint16_t copy = ds_rd16(at(f0, FLT_WP_LIST));
  EXPECT_NE(copy, at(wl, 2));  // an arena copy
  EXPECT_EQ(ds_rd16(copy), ds_rd16(at(wl, 2)));
  EXPECT_EQ(ds_rd16(at(copy, 2)), ds_rd16(at(wl, 4)));
  // The script names the escorted flight by index; after the build the field holds that flight's
  // address.
  EXPECT_EQ(ds_rd16(at(f1, FLT_ESCORTED)), f0);
  // Launch value 2 sets the held bit, and the first group, without a launch value, stays clear of
  // it.
  EXPECT_EQ(ds_rd8(at(f1, FLT_FLAGS59)) & FLT59_HELD, FLT59_HELD);
  EXPECT_EQ(ds_rd8(at(f0, FLT_FLAGS59)) & FLT59_HELD, 0);
  EXPECT_EQ(i32(f0, FLT_START_ALT), 3000);
  // Waypoint records packed: kind 0 takes 14 bytes.
  EXPECT_EQ(ds_rd16(at(wl, 2)), ds_rd16(wl) + 14);
  EXPECT_EQ(i32(ds_rd16(at(wl, 2)), 2 + 8), 6);
}

TEST(ScenarioBuild, ReferenceWaypointsResolveByKind) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  ScriptSection wps{7, {}};
  // Index 1 is used throughout, with two objects of each sort in the script, so that taking the
  // first object by mistake would show.
  for (int kind : {1, 2, 3, 5, 6})
    wps.records.push_back(kit::waypoint_record({.kind = static_cast<uint8_t>(kind), .message = 3, .index = 1, .alt4 = 250}));
  kit::Script s = kit::build_script({
      planes({{.type = 0}, {.type = 0}}),
      ships({{.type = 1}, {.type = 1}}),
      {4, {kit::place_record({}), kit::place_record({})}},
      wps,
      groups({{.kind = 0, .alt_class = 1, .members = 1, .first = 0},
              {.kind = 0, .alt_class = 1, .members = 1, .first = 1}}),
  });
  ASSERT_EQ(g.build(s, {0, 0}).fatal, "");
  const uint16_t wl = ds_rd16(KV_WAYPOINT_LIST);
  // Kinds 1, 2, 3 and 5 resolve to the address of a flight, plane, ship and place in that order;
  // kind 6 gets 0 because it refers to none.
  const uint16_t expected[] = {g.flight(1), g.plane(1), g.ship(1), g.place(1), 0};
  for (int k = 0; k < 5; ++k) {
    const uint16_t rec = ds_rd16(at(wl, 2 * k));
    // A reference record is 8 bytes: kind, message, a 16-bit address and a 32-bit altitude. That
    // is shorter than the 14 of kind 0, so records must be reached through the list and not by a
    // fixed step.
    EXPECT_EQ(rec, ds_rd16(wl) + 8 * k);
    EXPECT_EQ(ds_rd8(at(rec, 1)), 3);
    EXPECT_EQ(ds_rd16(at(rec, 2)), expected[k]) << k;
    // The script stores the altitude in units of four: 250 becomes 1000.
    EXPECT_EQ(i32(rec, 4), 1000) << k;
  }
}

TEST(ScenarioBuild, StoresDefaultAndMassFactor) {
  // Type 1: mass unit 300, load shift 8 (x 4), tank 55; type 0: no load.
  std::array<kit::BuildAircraft, kit::BUILD_AIRCRAFT_TYPES> types{};
  types[1] = {.mass_unit = 300, .load_shift = 8, .tank_mass = 55};
  types[2] = {.mass_unit = 0, .load_shift = 10};
  kit::BuildGame g({}, types);
  kit::BuildFakes fakes;
  // The torpedo's weight comes through a call that the fake answers, and it enters the mass sum
  // below as 60.
  fakes.torpedo_weight = 60;
  // The value 255 in a plane's record means that the group's setting is used. Stores are pairs of
  // kind and number for three stations, so a plane can take two stations from its group and keep
  // its own for the third.
  kit::Script s = kit::build_script({
      planes({{.type = 0},
              {.type = 1, .tank = 1, .rockets_fitted = 255, .torpedo_flag = 255,
               .stores = {255, 0, 2, 3, 255, 0}},
              {.type = 2, .rockets_fitted = 1, .rockets = 2, .torpedo_flag = 0, .torpedoes = 0,
               .stores = {1, 4, 0, 0, 0, 0}}}),
      groups({{.kind = 0, .alt_class = 1, .members = 1, .first = 0},
              {.kind = 0, .alt_class = 1, .members = 2, .first = 1, .rockets = 3, .torpedo = 1,
               .stores = {4, 2, 6, 6, 5, 1}}}),
  });
  ASSERT_EQ(g.build(s).fatal, "");
  // No load, no tank: exactly 1024.
  EXPECT_EQ(i16(g.plane(0), PLANE_MASS), 1024);
  // Bit 0x40 tells whether the plane carries a load; this one has no rockets, torpedo or stores.
  EXPECT_EQ(ds_rd8(at(g.plane(0), OBJ_FLAGS27)) & 0x40, 0);
  // Plane 1 takes the group's rockets (3, mask 7), torpedo 1, stations 0
  // and 2 from the group: (4, 2), (2, 3), (5, 1).
  const uint16_t p1 = g.plane(1);
  EXPECT_EQ(ds_rd8(at(p1, PLANE_ROCKETS)), 3);
  // The station count is taken from the number of rockets, and the mask has one bit for each: 3
  // gives (1 << 3) - 1 = 7.
  EXPECT_EQ(ds_rd8(at(p1, PLANE_ROCKET_STATIONS)), 3);
  EXPECT_EQ(i16(p1, PLANE_ROCKET_MASK), 7);
  EXPECT_EQ(ds_rd8(at(p1, PLANE_TORPEDO)), 1);
  // Stations 0 and 2 were 255 in the plane's record and come from the group; station 1 keeps its
  // own 2 and 3, although the group offers 6 and 6.
  const uint8_t st[6] = {4, 2, 2, 3, 5, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ds_rd8(at(p1, PLANE_STORES + k)), st[k]) << k;
  EXPECT_EQ(ds_rd8(at(p1, OBJ_FLAGS27)) & 0x40, 0x40);
  // load = 2 x 500 + 3 x 250 + 1 x 75 + 1 x 60 = 1885; (1885 << 2) / 300 = 25;
  // 1024 + 25 + the tank's 55.
  EXPECT_EQ(i16(p1, PLANE_MASS), 1024 + 25 + 55);
  // Plane 2 keeps its own; a zero mass unit gives no quotient.
  const uint16_t p2 = g.plane(2);
  EXPECT_EQ(ds_rd8(at(p2, PLANE_ROCKETS)), 2);
  EXPECT_EQ(ds_rd8(at(p2, PLANE_TORPEDO)), 0);
  EXPECT_EQ(ds_rd8(at(p2, PLANE_STORES)), 1);
  // The load is divided by the mass unit, so a unit of 0 must skip the division. The mass stays at
  // 1024, yet the load bit below is set, because it depends on what is carried and not on the
  // mass.
  EXPECT_EQ(i16(p2, PLANE_MASS), 1024);
  EXPECT_EQ(ds_rd8(at(p2, OBJ_FLAGS27)) & 0x40, 0x40);
}

// ---- Flight order ---------------------------------------------------------------

TEST(ScenarioBuild, FlightOrderIsTheLibraryQuicksortOfTheComparator) {
  // Priorities by kind: 0 -> 2, 1 -> 2, 2 -> 0, 3 -> 2. Kind-0 flights of
  // equal priority compare by escort (task not 6) or cover (task 6): the
  // comparator is no strict order.
  kit::BuildData d;
  // Kinds 0, 1 and 3 share a priority, so kind-0 flights are compared with each other by their
  // relations, and the result depends on more than the priority.
  d.priority = {2, 2, 0, 2};
  kit::BuildGame g(d);
  kit::BuildFakes fakes;
  struct F {
    uint8_t kind, task;
    int16_t escorted;
    std::array<int16_t, 3> cover;
  };
  const std::vector<F> fl = {
      {0, 0, 3, {0, 0, 0}}, {0, 6, -1, {0, 4, 0}}, {2, 0, -1, {0, 0, 0}}, {0, 0, -1, {0, 0, 0}},
      {0, 0, 1, {0, 0, 0}}, {1, 0, -1, {0, 0, 0}}, {0, 6, -1, {3, 0, 0}}, {0, 0, -1, {0, 0, 0}},
  };
  std::vector<kit::AircraftRec> pl;
  std::vector<kit::ShipRec> sh;
  std::vector<GroupRec> gr;
  for (size_t i = 0; i < fl.size(); ++i) {
    GroupRec r{.kind = fl[i].kind, .alt_class = 1, .task = fl[i].task, .members = 1, .home_wp = 0};
    r.escorted = fl[i].escorted;
    r.cover = fl[i].cover;
    // With a count of 3 the zeros in cover are real entries too, and they name flight 0.
    r.cover_count = 3;
    if (fl[i].kind == 0) {
      // The index is taken before the push, so each group owns the one record added for it: an
      // aircraft for kind 0 and a ship for the others.
      r.first = static_cast<int16_t>(pl.size());
      pl.push_back({.type = 0, .country = 0});
    } else {
      r.first = static_cast<int16_t>(sh.size());
      r.formation = 17;
      sh.push_back({.type = 1});
    }
    gr.push_back(r);
  }
  ASSERT_EQ(g.build(kit::build_script({planes(pl), ships(sh), points({{0, 0, 1}}), groups(gr)})).fatal, "");
  // The comparator from its definition, on flight indexes.
  auto cmp = [&](int a, int b) {
    // Between plane flights of equal priority the answer is 1 or -1 and never 0. For flights 3 and
    // 7, which do not escort each other, it is -1 in both directions.
    const int pa = d.priority[fl[static_cast<size_t>(a)].kind], pb = d.priority[fl[static_cast<size_t>(b)].kind];
    const F& fa = fl[static_cast<size_t>(a)];
    if (pa != pb || fa.kind != 0) return pa - pb;
    if (fa.task != 6) return fa.escorted == b ? 1 : -1;
    return std::find(fa.cover.begin(), fa.cover.end(), b) != fa.cover.end() ? 1 : -1;
  };
  std::vector<int> expected(fl.size());
  for (size_t i = 0; i < fl.size(); ++i) expected[i] = static_cast<int>(i);
  // Because the comparator contradicts itself, the result depends on which pairs are compared and
  // in what order. The model repeats the library's steps; std::sort would have undefined behaviour
  // here.
  kit::qsort_model(expected, cmp);
  std::vector<int> got;
  // The order list holds addresses. Flights lie one after another, so the distance from flight 0
  // divided by FLT_SIZE gives back the script index.
  for (size_t i = 0; i < fl.size(); ++i)
    got.push_back((ds_rd16(at(ds_rd16(KV_FLIGHT_ORDER), 2 * static_cast<int32_t>(i))) - g.flight(0)) / FLT_SIZE);
  EXPECT_EQ(got, expected);
}

TEST(ScenarioBuild, QuicksortModelMatchesTheLibraryOnPlainKeys) {
  // The model itself, against the definition's example: 3, 1, 2 -> 1, 2, 3.
  std::vector<int> v = {3, 1, 2};
  // With a consistent comparator the result does not depend on the steps taken, so this checks
  // that the model sorts at all before the test above relies on it.
  kit::qsort_model(v, [](int a, int b) { return a - b; });
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));
}

// ---- Relations ----------------------------------------------------------------------

TEST(ScenarioBuild, RelatedFlightsAndSlowestPlane) {
  // Cruise steps: type 0 8000, type 1 6000, type 2 12000.
  std::array<kit::BuildAircraft, kit::BUILD_AIRCRAFT_TYPES> types{};
  // The three values lie on both sides of 10000, the start value of the search for the slowest
  // plane, so the test can tell a found minimum from the start value.
  types[0].cruise_step = 8000;
  types[1].cruise_step = 6000;
  types[2].cruise_step = 12000;
  kit::BuildGame g({}, types);
  kit::BuildFakes fakes;
  // F0 (side 0); F1 (side 0) escorts F0; F2 (side 1) escorts F0: never
  // related; F3 (side 0, task 5, cover kind 0) covers F0; F4 (side 1)
  // alone with type 2.
  kit::Script s = kit::build_script({
      planes({{.type = 0, .country = 0}, {.type = 1, .country = 2}, {.type = 0, .country = 1},
              {.type = 0, .country = 0}, {.type = 2, .country = 1}}),
      groups({{.kind = 0, .alt_class = 1, .members = 1, .first = 0},
              {.kind = 0, .alt_class = 1, .members = 1, .first = 1, .escorted = 0},
              {.kind = 0, .alt_class = 1, .members = 1, .first = 2, .escorted = 0},
              {.kind = 0, .alt_class = 1, .task = 5, .cover_kind = 0, .members = 1, .first = 3, .cover_count = 1},
              {.kind = 0, .alt_class = 1, .members = 1, .first = 4}}),
  });
  ASSERT_EQ(g.build(s).fatal, "");
  // Reads the flight's counted list of addresses in stored order, so the comparisons below check
  // the order as well as the content.
  auto related = [&](int f) {
    std::vector<uint16_t> r;
    for (int k = 0; k < i16(g.flight(f), FLT_RELATED_COUNT); ++k) r.push_back(ds_rd16(at(g.flight(f), FLT_RELATED + 2 * k)));
    return r;
  };
  // Found in passes over the flights in array order.
  EXPECT_EQ(related(0), (std::vector<uint16_t>{g.flight(1), g.flight(3)}));
  // Flight 1 has no direct tie to flight 3. It gets it through flight 0, which both of them serve,
  // so the relation spreads over later passes.
  EXPECT_EQ(related(1), (std::vector<uint16_t>{g.flight(0), g.flight(3)}));
  EXPECT_EQ(related(3), (std::vector<uint16_t>{g.flight(0), g.flight(1)}));
  EXPECT_TRUE(related(2).empty());
  EXPECT_TRUE(related(4).empty());
  // Related flights share the slowest step among them: flights 0 and 3 have 8000 of their own but
  // take 6000 from flight 1.
  for (int f : {0, 1, 3}) EXPECT_EQ(i16(g.flight(f), FLT_SLOW_DIST), 6000) << f;
  // Being on the other side keeps flight 2 out of the relation although it names flight 0 as
  // escorted, so its own 8000 stands.
  EXPECT_EQ(i16(g.flight(2), FLT_SLOW_DIST), 8000);
  EXPECT_EQ(i16(g.flight(4), FLT_SLOW_DIST), 10000);  // 12000 is above the start value
}

TEST(ScenarioBuild, FlightCoversByCoverKind) {
  // No mission is built here: flight_covers reads just the two flight records and the member list
  // planted below.
  kit::SynthFlight f;
  const uint16_t a = f.plant(std::vector<uint8_t>(86, 0));
  const uint16_t b = f.plant(std::vector<uint8_t>(86, 0));
  // These bytes read as the member words 0x1111 and 0x2222.
  const uint16_t members = f.plant({0x11, 0x11, 0x22, 0x22});
  ds_wr16(at(b, FLT_MEMBERS), members);
  struct Case {
    uint8_t task, kind, count;
    uint16_t entry;
    int16_t b_members;
    int16_t want;
  };
  const Case cases[] = {
      {5, 0, 2, b, 2, 1},       {5, 0, 1, 0, 2, 0},       {4, 0, 2, b, 2, 0},  // task 5 only
      {5, 2, 2, 0x2222, 2, 1}, {5, 2, 2, 0x2222, 1, 0}, {5, 2, 2, 0x1111, 0, 0},
      {5, 2, 2, 0x1111, -1, 0}, {5, 1, 2, b, 2, 0},      {5, 3, 2, 0x1111, 2, 0},
  };
  for (const Case& c : cases) {
    ds_wr8(at(a, FLT_TASK), c.task);
    ds_wr8(at(a, FLT_COVER_KIND), c.kind);
    ds_wr8(at(a, FLT_COVER_COUNT), c.count);
    // The first cover entry matches nothing, so a hit has to come from the second one, and a count
    // of 1 must not reach it.
    ds_wr16(at(a, FLT_COVER), 0x7777);
    ds_wr16(at(a, FLT_COVER + 2), c.entry);
    ds_wr16(at(b, FLT_MEMBER_COUNT), static_cast<uint16_t>(c.b_members));
    // For cover kind 0 the entry is the address of the flight itself; for kind 2 it is looked up
    // among the first b_members words of the member list. So 0x2222 is found with two members and
    // not with one, and a count of 0 or -1 finds nothing. Kinds 1 and 3 do not match.
    EXPECT_EQ(flight_covers(a, b), c.want) << int(c.task) << " " << int(c.kind) << " " << c.b_members;
  }
}

TEST(ScenarioBuild, NinthRelatedFlightStopsNamingTheFlight) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  std::vector<kit::AircraftRec> pl(10, kit::AircraftRec{.type = 0});
  std::vector<GroupRec> gr;
  // Flights 1 to 9 all escort flight 0, which then has nine related flights, one more than its
  // list of 8 can hold.
  for (int16_t i = 0; i < 10; ++i)
    gr.push_back({.kind = 0, .alt_class = 1, .members = 1, .first = i, .escorted = static_cast<int16_t>(i == 0 ? -1 : 0)});
  const kit::Stop stop = g.build(kit::build_script({planes(pl), groups(gr)}));
  EXPECT_NE(stop.fatal.find("flight_link: flight "), std::string::npos) << stop.fatal;
  EXPECT_NE(stop.fatal.find("more than 8"), std::string::npos) << stop.fatal;
  // Eight related flights are within the list.
  kit::BuildGame g8;
  kit::BuildFakes fakes8;
  // Without the last flight, flight 0 has exactly eight related flights, which fills the list
  // without passing its end.
  pl.resize(9);
  gr.resize(9);
  EXPECT_EQ(g8.build(kit::build_script({planes(pl), groups(gr)})).fatal, "");
  EXPECT_EQ(i16(g8.flight(0), FLT_RELATED_COUNT), 8);
}

// The scan checks a flight's run of members only when it has members: an
// empty plane flight whose first member lies outside the planes is built.
TEST(ScenarioBuild, EmptyPlaneFlightWithAnyFirstMemberIsBuilt) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  const kit::Script s = kit::build_script(
      {planes({{.type = 0}}), groups({{.kind = 0, .alt_class = 1, .members = 1, .first = 0},
                                      {.kind = 0, .alt_class = 1, .members = 0, .first = -1}})});
  const kit::Stop stop = g.build(s);
  ASSERT_EQ(stop.fatal, "");
  ASSERT_FALSE(stop.exit_code.has_value()) << stop.console;
  EXPECT_EQ(i16(g.flight(1), FLT_MEMBER_COUNT), 0);
  EXPECT_EQ(i16(g.flight(0), FLT_MEMBER_COUNT), 1);
  // The empty flight must not disturb its neighbour: flight 0's member list still begins with
  // plane 0.
  EXPECT_EQ(ds_rd16(ds_rd16(at(g.flight(0), FLT_MEMBERS))), g.plane(0));
}

TEST(ScenarioBuild, FreeDestroysThePools) {
  kit::BuildGame g;
  kit::BuildFakes fakes;
  ASSERT_EQ(g.build(carrier_start(0)).fatal, "");
  // Shows that the pool existed, so the zero after the call is the work of scenario_free and not
  // the start value.
  EXPECT_NE(ds_rd16(KV_PLANE_POOL), 0);
  EXPECT_EQ(g.f().run([] { scenario_free(); }).fatal, "");
  EXPECT_EQ(ds_rd16(KV_PLANE_POOL), 0);
  EXPECT_EQ(ds_rd16(KV_SHIP_POOL), 0);
  EXPECT_EQ(ds_rd16(KV_PLANE_LIST), 0);
}

// ---- Array utilities -------------------------------------------------------------------

TEST(ArrayUtils, WordAndByteArrays) {
  kit::SynthFlight f;
  // The 0xEE filler makes a write past the requested count visible; the fifth word must still read
  // 0xEEEE.
  const uint16_t out = f.plant(std::vector<uint8_t>(32, 0xEE));
  auto word = [out](int k) { return i16(out, 2 * k); };
  // The arguments are start, step and count: 5, 2, -1, -4.
  fill_seq(out, 5, -3, 4);
  EXPECT_EQ(std::vector<int16_t>({word(0), word(1), word(2), word(3), word(4)}),
            (std::vector<int16_t>{5, 2, -1, -4, static_cast<int16_t>(0xEEEE)}));
  fill_int(out, 9, 2);
  EXPECT_EQ(word(1), 9);
  EXPECT_EQ(word(2), -1);
  // Counts of 0 and below write nothing, so word 0 keeps the 9 from the call before.
  fill_seq(out, 1, 1, 0);
  fill_int(out, 1, -2);
  EXPECT_EQ(word(0), 9);
  // The result is the index of the first match, here 2. The value 9 stands in words 0 and 1 and
  // gives 0, and -1 is returned when nothing matches or the count is 0.
  EXPECT_EQ(find_int(out, -1, 4), 2);
  EXPECT_EQ(find_int(out, 9, 4), 0);
  EXPECT_EQ(find_int(out, 77, 4), -1);
  EXPECT_EQ(find_int(out, 9, 0), -1);

  const uint16_t bits = f.plant({0x81, 0x00, 0x06, 0xFF});
  const uint16_t list = f.plant(std::vector<uint8_t>(40, 0));
  // Bits are numbered from the lowest bit of the first byte: 0x81 gives 0 and 7, and 0x06 in the
  // third byte gives 17 and 18. Asking for 17 bits still yields both, so the list must have room
  // for up to the next multiple of 8.
  EXPECT_EQ(bits_to_list(list, bits, 17), 4);  // three bytes read, the last whole
  EXPECT_EQ(std::vector<int16_t>({i16(list, 0), i16(list, 2), i16(list, 4), i16(list, 6)}),
            (std::vector<int16_t>{0, 7, 17, 18}));
  EXPECT_EQ(bits_to_list(list, bits, 0), 0);

  const uint16_t a = f.plant({0x0F, 0xF0, 0x55});
  const uint16_t b = f.plant({0x3C, 0x3C, 0xAA});
  // The fourth byte, 0x99, is a guard: both calls work on 3 bytes and must leave it alone.
  const uint16_t o = f.plant({0, 0, 0, 0x99});
  bytes_or(o, a, b, 3);
  EXPECT_EQ(std::vector<int>({ds_rd8(o), ds_rd8(at(o, 1)), ds_rd8(at(o, 2)), ds_rd8(at(o, 3))}),
            (std::vector<int>{0x3F, 0xFC, 0xFF, 0x99}));
  bytes_and(o, a, b, 3);
  EXPECT_EQ(std::vector<int>({ds_rd8(o), ds_rd8(at(o, 1)), ds_rd8(at(o, 2)), ds_rd8(at(o, 3))}),
            (std::vector<int>{0x0C, 0x30, 0x00, 0x99}));
  // The third byte is 0 because 0x55 and 0xAA have no bit in common, while the first two are not,
  // so the answer changes with the range. An empty or negative range counts as all zero.
  EXPECT_EQ(all_zero(at(o, 2), 1), 1);
  EXPECT_EQ(all_zero(o, 3), 0);
  EXPECT_EQ(all_zero(o, 0), 1);
  EXPECT_EQ(all_zero(o, -5), 1);

  const uint16_t table = f.plant({10, 0, 20, 0, 30, 0, 40, 0});
  const uint16_t idx = f.plant({3, 0, 0, 0, 2, 0});
  // Each index picks a word of the table, not a byte: indexes 3, 0 and 2 give 40, 10 and 30.
  gather(list, table, idx, 3);
  EXPECT_EQ(std::vector<int16_t>({i16(list, 0), i16(list, 2), i16(list, 4)}), (std::vector<int16_t>{40, 10, 30}));
}

}  // namespace

}  // namespace test_sim_scenario_build
