// The mission scan's check of SCRIPT.DAT: every refusal names the record
// and field; edges just inside the limits pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/kit_script.h"
#include "kit/kit_synth.h"
#include "sim/script_check.h"

namespace test_sim_scenario_check {

namespace {

using kit::Script;
using kit::ScriptBytes;
using kit::ScriptSection;

// Two planes (the player first), one ship, one place, a flight of the two
// planes based at the place with two waypoints, a ship group, a fixed
// waypoint and one that names the flight.
Script base_script() {
  // Refusals and rec() use a section's position in this list, not its type. Types 0, 1, 2, 4, 5
  // and 7 sit at positions 0 to 5, so groups (type 5) are section 4, waypoints (type 7) are
  // section 5, and a section appended by a test becomes section 6. Reordering these pushes breaks
  // the expected texts.
  Script s;
  s.sections.push_back({0, {kit::header_record({})}});
  s.sections.push_back({1, {kit::aircraft_record({.type = 5, .pilot = ','}), kit::aircraft_record({.type = 5, .pilot = 7})}});
  s.sections.push_back({2, {kit::ship_record({.type = 3})}});
  s.sections.push_back({4, {kit::place_record({.x = 100, .y = 200})}});
  // The flight's ranges end exactly at their limits: members 0 + 2 of 2 planes, waypoints 0 + 2 of
  // 2. Raising either start by one is therefore enough to cause a refusal.
  s.sections.push_back({5,
                        {kit::group_record({.base = 0, .members = 2, .first = 0, .home_wp = 0, .wp_count = 2, .wp_first = 0}),
                         kit::group_record({.kind = 1, .members = 1, .first = 0})}});
  s.sections.push_back({7, {kit::waypoint_record({.kind = 0}), kit::waypoint_record({.kind = 1, .index = 0})}});
  return s;
}

// Returns the refusal text, or an empty string when the script is accepted; the counts are
// optional.
std::string check(const Script& s, script_counts* c = nullptr) {
  return script_fault(kit::script_bytes(s), kit::SCRIPT_SIZES, c);
}

// The reference lets a case patch raw bytes in place. Section and record are positions and must
// exist, as nothing here checks them.
ScriptBytes& rec(Script& s, size_t section, size_t record) { return s.sections[section].records[record]; }

struct Case {
  const char* name;
  std::function<void(Script&)> change;
  // Part of the expected text, matched anywhere in the refusal.
  const char* refusal;  // "" accepted
};

TEST(ScriptCheck, BaseScriptIsAcceptedAndCounted) {
  script_counts c;
  // An assertion, so that the counts are not compared after a refusal.
  ASSERT_EQ(check(base_script(), &c), "");
  EXPECT_EQ(c.planes, 2);
  EXPECT_EQ(c.ships, 1);
  EXPECT_EQ(c.places, 1);
  EXPECT_EQ(c.groups, 2);
  EXPECT_EQ(c.group_kinds[1], 1);
  EXPECT_EQ(c.waypoints, 2);
  // The two waypoint records differ in length, 14 and 8 bytes, so the total of 22 cannot be had
  // from the count alone.
  EXPECT_EQ(c.waypoint_bytes, 14 + 8);
}

TEST(ScriptCheck, RefusalsNameRecordAndField) {
  // Limits are tested in pairs, the last accepted value and the first refused. Pilot slot 194 is
  // reported as a signed byte, 194 - 256 = -62, while 193 still passes. Rockets at +13 are limited
  // when +12 is 0, so 17 passes with +12 left as the base record has it. The tail {8, 0, 1} holds
  // a whole type word and half a count, which is refused; a single byte is too short for a type
  // word and is accepted.
  const Case cases[] = {
      {"section count 0", [](Script& s) { s.sections.push_back({8, {}, 0}); }, "section 6 (message offsets), count 0"},
      {"type above 9", [](Script& s) { s.sections.push_back({10, {ScriptBytes(4)}}); }, "section 6, type 10 above 9"},
      {"aircraft type 159", [](Script& s) { rec(s, 1, 1)[0] = 159; }, "section 1 record 1 (aircraft), +0 type: 159 above 158"},
      {"aircraft type 158", [](Script& s) { rec(s, 1, 1)[0] = 158; }, ""},
      {"ship type 115", [](Script& s) { rec(s, 2, 0)[0] = 115; }, "section 2 record 0 (ship), +0 type: 115 above 114"},
      {"pilot slot 194", [](Script& s) { rec(s, 1, 1)[2] = 194; }, "(aircraft), +2 pilot slot: -62 outside 0..193"},
      {"pilot slot 193", [](Script& s) { rec(s, 1, 1)[2] = 193; }, ""},
      {"group kind 4", [](Script& s) { rec(s, 4, 1)[0] = 4; }, "section 4 record 1 (group), +0 kind: 4 above 3"},
      {"rockets 17 fitted", [](Script& s) { rec(s, 1, 0)[12] = 0, rec(s, 1, 0)[13] = 17; }, "+13 rockets: 17 above 16"},
      {"rockets 16 fitted", [](Script& s) { rec(s, 1, 0)[12] = 0, rec(s, 1, 0)[13] = 16; }, ""},
      {"rockets 17 not fitted", [](Script& s) { rec(s, 1, 0)[13] = 17; }, ""},
      {"group rockets 17", [](Script& s) { rec(s, 4, 0)[49] = 17; }, "(group), +49 rockets: 17 above 16"},
      {"weather 4", [](Script& s) { rec(s, 0, 0)[4] = 4; }, "(header), +4 weather: 4 above 3"},
      {"record cut off", [](Script& s) { rec(s, 5, 1).pop_back(); }, "section 5 record 1 (waypoint), record: 6 bytes, cut off"},
      {"section head cut off", [](Script& s) { s.tail = {8, 0, 1}; }, "section 6: its count is cut off"},
      {"one stray byte", [](Script& s) { s.tail = {8}; }, ""},
  };
  for (const Case& c : cases) {
    // A fresh script for each case keeps one change from leaking into the next.
    Script s = base_script();
    c.change(s);
    const std::string got = check(s);
    // Acceptance needs an exact comparison, because searching for an empty string succeeds in any
    // text.
    if (*c.refusal == 0) {
      EXPECT_EQ(got, "") << c.name;
    } else {
      EXPECT_NE(got.find(c.refusal), std::string::npos) << c.name << ": " << got;
      // rfind from position 0 matches at the start alone, so this is a prefix test.
      EXPECT_EQ(got.rfind("SCRIPT.DAT: ", 0), 0u) << c.name;
    }
  }
}

TEST(ScriptCheck, GroupAndWaypointIndexes) {
  // An index equal to its table's count is the first one refused. The byte at +5 selects what the
  // base at +8 indexes: 0 places, 1 ships. The cover kind at +6 does the same for the words from
  // +20, and the count at +18 says how many are checked: with a count of 1, the 9 at +22 is
  // ignored. Cover kind 4 and waypoint kinds 4 and 6 accept 99, so their index is not checked.
  // Word fields get both bytes where the high byte matters, as in 0xFF, 0xFF for -1.
  const Case cases[] = {
      {"flight of 5", [](Script& s) { rec(s, 4, 0) = kit::group_record({.base = 0, .members = 5}); }, "+10 members: a flight of 5 planes"},
      {"base place 1 of 1", [](Script& s) { rec(s, 4, 0)[8] = 1; }, "(group), +8 base: 1 outside the 1 places"},
      {"base carrier 1 of 1", [](Script& s) { rec(s, 4, 0)[5] = 1, rec(s, 4, 0)[8] = 1; }, "+8 base: 1 outside the 1 ships"},
      {"base carrier 0", [](Script& s) { rec(s, 4, 0)[5] = 1, rec(s, 4, 0)[8] = 0; }, ""},
      {"members past the planes", [](Script& s) { rec(s, 4, 0)[12] = 1; }, "+12 first member: 1 + 2 outside the 2 planes"},
      {"ship members past the ships", [](Script& s) { rec(s, 4, 1)[10] = 2; }, "+12 first member: 0 + 2 outside the 1 ships"},
      {"negative member count", [](Script& s) { rec(s, 4, 1)[10] = 0xFF, rec(s, 4, 1)[11] = 0xFF; }, "count -1 negative"},
      {"home waypoint 2 of 2", [](Script& s) { rec(s, 4, 0)[14] = 2; }, "+14 home waypoint: 2 outside the 2 waypoints"},
      {"waypoints past the end", [](Script& s) { rec(s, 4, 0)[28] = 1; }, "+28 first waypoint: 1 + 2 outside the 2 waypoints"},
      {"escorted group 2 of 2", [](Script& s) { rec(s, 4, 0)[46] = 2, rec(s, 4, 0)[47] = 0; }, "+46 escorted group: 2 outside the 2 groups"},
      {"escorted group 1", [](Script& s) { rec(s, 4, 0)[46] = 1, rec(s, 4, 0)[47] = 0; }, ""},
      {"cover count 4", [](Script& s) { rec(s, 4, 0)[18] = 4; }, "+18 cover count: 4 above 3"},
      {"cover place 1 of 1", [](Script& s) { rec(s, 4, 0)[6] = 1, rec(s, 4, 0)[18] = 2, rec(s, 4, 0)[22] = 1; }, "+22 cover: 1 outside the 1 places"},
      {"cover beyond its count", [](Script& s) { rec(s, 4, 0)[6] = 1, rec(s, 4, 0)[18] = 1, rec(s, 4, 0)[22] = 9; }, ""},
      {"cover plane 2 of 2", [](Script& s) { rec(s, 4, 0)[6] = 3, rec(s, 4, 0)[18] = 1, rec(s, 4, 0)[20] = 2; }, "+20 cover: 2 outside the 2 planes"},
      {"cover of kind 4", [](Script& s) { rec(s, 4, 0)[6] = 4, rec(s, 4, 0)[18] = 3, rec(s, 4, 0)[20] = 99; }, ""},
      {"waypoint group 2", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 1, .index = 2}); }, "(waypoint), +2 index: 2 outside the 2 groups"},
      {"waypoint plane 2", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 2, .index = 2}); }, "2 outside the 2 planes"},
      {"waypoint ship -1", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 3, .index = -1}); }, "-1 outside the 1 ships"},
      {"waypoint place 1", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 5, .index = 1}); }, "1 outside the 1 places"},
      {"waypoint kind 4", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 4, .index = 99}); }, ""},
      {"waypoint kind 6", [](Script& s) { rec(s, 5, 1) = kit::waypoint_record({.kind = 6, .index = 99}); }, ""},
  };
  for (const Case& c : cases) {
    Script s = base_script();
    c.change(s);
    const std::string got = check(s);
    if (*c.refusal == 0)
      EXPECT_EQ(got, "") << c.name;
    else
      EXPECT_NE(got.find(c.refusal), std::string::npos) << c.name << ": " << got;
  }
}

TEST(ScriptCheck, TenPlacesAndFortyMovers) {
  Script s = base_script();
  // The base script has one place, so nine more make ten, the most accepted; the next one is
  // record 10.
  for (int i = 1; i < 10; ++i) s.sections[3].records.push_back(kit::place_record({.x = i}));
  EXPECT_EQ(check(s), "");
  s.sections[3].records.push_back(kit::place_record({}));
  EXPECT_NE(check(s).find("section 3 record 10 (place), record: more than 10 places"), std::string::npos);

  // 2 planes + 38 real ships fill the movers; ships of type 0 are not movers.
  s = base_script();
  // With the base script's one ship this makes 38, and 2 + 38 = 40.
  for (int i = 1; i < 38; ++i) s.sections[2].records.push_back(kit::ship_record({.type = 1}));
  s.sections[2].records.push_back(kit::ship_record({.type = 0}));
  EXPECT_EQ(check(s), "");
  // The 40th ship record but the 39th that counts, since the type 0 ship is left out: 2 + 39 = 41.
  s.sections[2].records.push_back(kit::ship_record({.type = 2}));
  EXPECT_NE(check(s).find("2 planes and 39 ships, more than the 40 movers"), std::string::npos);
}

TEST(ScriptCheck, SkippedSectionsTakeTheirTableSize) {
  // A type-3 record (6 bytes in the planted table) between the aircraft and
  // the groups: read as taking no bytes, the groups would be misread.
  Script s = base_script();
  // The insertion moves ships, places, groups and waypoints up one position, so the positions used
  // with rec() elsewhere do not hold here.
  s.sections.insert(s.sections.begin() + 2, ScriptSection{3, {ScriptBytes(6, 0xEE), ScriptBytes(6, 0xEE)}});
  // Stays last, so that back() finds it for the cut below.
  s.sections.push_back({6, {ScriptBytes(4, 0xEE)}});
  script_counts c;
  ASSERT_EQ(check(s, &c), "");
  EXPECT_EQ(c.type3, 2);
  EXPECT_EQ(c.groups, 2);
  // One byte short of the table's size is a cut record.
  s.sections.back().records[0].pop_back();
  // The message gives the size the record needs, 4 bytes, not the 3 that remain.
  EXPECT_NE(check(s).find("(type 6), record: 4 bytes, cut off"), std::string::npos);
}

TEST(ScriptCheck, ShortAndLongScripts) {
  // One byte cannot hold the version word; two bytes are a complete script with no sections.
  EXPECT_EQ(script_fault({1}, kit::SCRIPT_SIZES), "SCRIPT.DAT: no version word");
  EXPECT_EQ(script_fault({1, 0}, kit::SCRIPT_SIZES), "");
  // Built from nothing rather than from the base script, so the length can be worked out from this
  // one section.
  Script s;
  s.sections.push_back({9, {ScriptBytes(20)}});
  // The tail is 32767 - 4 - 20 + 1 = 32744 bytes; with the 4 and the 20-byte record that makes
  // 32768, one over the limit.
  s.tail.assign(0x7FFF - 4 - 20 + 1, 0);  // one byte more than the reader's count holds
  EXPECT_NE(check(s).find("more than 32767"), std::string::npos);
}

}  // namespace

}  // namespace test_sim_scenario_check
