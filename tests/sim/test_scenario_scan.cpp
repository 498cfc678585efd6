// The mission scan: its walk over the script (counts, used types, pilot
// flags, place points, header, message positions, skipped sections), the
// weather records and the active copy, the slot lookups, the start-up
// set-up, and a script refused before anything is written.
#include <gtest/gtest.h>

#include "kit/kit_bombs.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_script.h"
#include "kit/kit_shape_table.h"
#include "sim/object_rec.h"
#include "sim/scan_walk.h"
#include "sim/scenario_scan.h"
#include "sim/script_reader.h"
#include "sim/type_lookups.h"
#include "sim/weather.h"
#include "world/shape_table.h"

namespace test_sim_scenario_scan {

namespace {

using kit::Script;
using kit::ScriptBytes;
using kit::ScriptSection;

// Drives the scan over small scripts built in memory and checks what it leaves in the data
// segment. The fixture owns the flag, place and record buffers the scan writes to, and walk() lays
// a script out in far memory, clears the old results and runs scan_walk over it. Most tests then
// read the results by offset. Tests of the reader, weather and start-up call those routines
// directly, and tests of refusals run them under g.run, which hands back the fatal message.
struct ScanWalk : ::testing::Test {
  kit::MissionGame g;
  uint16_t flags = g.f().plant(std::vector<uint8_t>(194, 0));
  // Filled with 0xCC, not zero, so that a zero read back later must have been written by the scan.
  uint16_t places = g.f().plant(std::vector<uint8_t>(120, 0xCC));
  uint16_t buf = g.f().plant(std::vector<uint8_t>(90, 0));
  int16_t distinct = -1;
  far_ptr script = 0;

  int16_t walk(const Script& s) {
    const ScriptBytes b = kit::script_bytes(s);
    // Kept in the fixture because the message positions are far addresses into this script and are
    // checked against it.
    script = g.put_far(b);
    scan_results_clear();
    return scan_walk(script, static_cast<uint16_t>(b.size()), flags, places, buf, &distinct);
  }
  int16_t w(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
};

// Later tests pick sections by their place in the vector, not by tag: sections[1] is the aircraft
// and sections[5] the groups. A section inserted earlier would shift them.
Script mission() {
  Script s;
  s.sections.push_back({0, {kit::header_record({.mode = 1, .area = 4, .weather = 3, .modules = 2})}});
  // The pilot ',' marks the player's aircraft, so the walk returns that record's type, 12, and
  // takes its rank.
  s.sections.push_back({1,
                        {kit::aircraft_record({.type = 5, .pilot = 9}), kit::aircraft_record({.type = 12, .pilot = ',', .rank = 0xFE}),
                         kit::aircraft_record({.type = 5, .pilot = 193})}});
  // Between the aircraft and the groups: a type-3 section (6 bytes a
  // record), whose records read as the head of an aircraft section when
  // taken as holding no bytes.
  const ScriptBytes type3 = {1, 0, 1, 0, 5, 5};
  s.sections.push_back({3, {type3, type3}});
  s.sections.push_back({2, {kit::ship_record({.type = 7}), kit::ship_record({.type = 7})}});
  s.sections.push_back({4, {kit::place_record({.x = -5, .y = 70000}), kit::place_record({.x = 3, .y = 4})}});
  s.sections.push_back({5,
                        {kit::group_record({.base = 0, .members = 3, .wp_count = 1}), kit::group_record({.kind = 1, .members = 2}),
                         kit::group_record({.kind = 3, .members = 0})}});
  s.sections.push_back({6, {ScriptBytes(4, 6)}});
  // Waypoint records vary in size by kind: 14 bytes for kind 0, and 8 for kinds 5 and 1.
  s.sections.push_back({7, {kit::waypoint_record({.kind = 0}), kit::waypoint_record({.kind = 5, .index = 1}),
                            kit::waypoint_record({.kind = 1, .index = 0})}});
  s.sections.push_back({8, {ScriptBytes(2, 8), ScriptBytes(2, 8)}});
  s.sections.push_back({9, {ScriptBytes(20, 9)}});
  return s;
}

TEST_F(ScanWalk, CountsEverySection) {
  EXPECT_EQ(walk(mission()), 12);
  EXPECT_EQ(w(KV_PLANE_COUNT), 3);
  EXPECT_EQ(w(KV_SHIP_COUNT), 2);
  EXPECT_EQ(w(KV_TYPE3_COUNT), 2);
  EXPECT_EQ(w(KV_PLACE_COUNT), 2);
  // The ship group counts here as well, so three groups give 3 although one of them is also in the
  // ship group count.
  EXPECT_EQ(w(KV_FLIGHT_COUNT), 3);
  EXPECT_EQ(w(KV_SHIP_GROUP_COUNT), 1);
  // One word per group kind: kind 1 is at +2 and kind 3 at +6.
  EXPECT_EQ(w(KV_GROUP_KIND_COUNTS), 1);
  EXPECT_EQ(w(KV_GROUP_KIND_COUNTS + 2), 1);
  EXPECT_EQ(w(KV_GROUP_KIND_COUNTS + 6), 1);
  EXPECT_EQ(w(KV_WAYPOINT_COUNT), 3);
  EXPECT_EQ(w(KV_WAYPOINT_BYTES), 14 + 8 + 8);
  // Types: aircraft 5 twice and 12, ship 7 twice; ship 0 marked by the group.
  EXPECT_EQ(distinct, 3);
  // The tables hold one word per type, so type 5 is at +10, type 12 at +24 and ship type 7 at +14.
  EXPECT_EQ(w(KV_AIRCRAFT_SHAPES + 10), 2);
  EXPECT_EQ(w(KV_AIRCRAFT_SHAPES + 24), 1);
  EXPECT_EQ(w(KV_SHIP_SHAPES + 14), 2);
  EXPECT_EQ(w(KV_SHIP_SHAPES), 1);
  EXPECT_EQ(ds_rd8(flags + 9), 1);
  EXPECT_EQ(ds_rd8(flags + ','), 1);
  EXPECT_EQ(ds_rd8(flags + 193), 1);
  EXPECT_EQ(ds_rd8(flags + 8), 0);
  // The rank byte 0xFE is sign-extended to -2.
  EXPECT_EQ(w(KV_PLAYER_RANK), -2);
  EXPECT_EQ(player_rec7(), -2);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(places)), -5);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(places + 4)), 70000);
  // A place takes 12 bytes, three 32-bit values; the third is cleared by the scan, and the next
  // place starts at +12.
  EXPECT_EQ(ds_rd32(places + 8), 0u);
  EXPECT_EQ(ds_rd32(places + 12), 3u);
  EXPECT_EQ(ds_rd8(KV_MISSION_HEADER + 2), 4);
  EXPECT_EQ(ds_rd8(KV_MISSION_HEADER + 6), 2);
  // The message positions: the first record of each section.
  const ScriptBytes b = kit::script_bytes(mission());
  // Counted back from the end: 20 bytes of section 9, then its 4-byte header, then the two 2-byte
  // records of section 8.
  const size_t texts = b.size() - 20, offsets = texts - 4 - 4;
  EXPECT_EQ(far_lin(ds_rd32(KV_MSG_OFFSETS)), far_lin(script) + offsets);
  EXPECT_EQ(far_lin(ds_rd32(KV_MSG_TEXTS)), far_lin(script) + texts);
}

TEST_F(ScanWalk, ResultsAreClearedFirstAndNoPlayerIsMinusOne) {
  walk(mission());
  Script s;
  s.sections.push_back({1, {kit::aircraft_record({.type = 1, .pilot = 3})}});
  EXPECT_EQ(walk(s), -1);
  EXPECT_EQ(w(KV_PLANE_COUNT), 1);
  // Type 5 was used twice by the first mission; its count must not survive into the second walk.
  EXPECT_EQ(w(KV_AIRCRAFT_SHAPES + 10), 0);
  EXPECT_EQ(w(KV_SHIP_COUNT), 0);
  EXPECT_EQ(w(KV_TYPE3_COUNT), 0);
  EXPECT_EQ(ds_rd32(KV_MSG_TEXTS), 0u);
  EXPECT_EQ(ds_rd8(KV_MISSION_HEADER + 2), 0);
  EXPECT_EQ(distinct, 1);
}

TEST_F(ScanWalk, ReaderSkipsByKindAndSize) {
  Script s;
  s.sections.push_back({7, {kit::waypoint_record({.kind = 0}), kit::waypoint_record({.kind = 3})}});
  // Section 9 counts its 2 bytes: two records of 1 byte.
  s.sections.push_back({9, {ScriptBytes(2, 9)}});
  const ScriptBytes b = kit::script_bytes(s);
  const far_ptr p = g.put_far(b);
  // The first section starts 2 bytes into the script, so the length and the start both leave those
  // bytes out. Both are set before script_rewind.
  ds_wr16(KV_SCRIPT_BYTES, static_cast<uint16_t>(b.size() - 2));
  ds_wr32(KV_SCRIPT_FIRST, p + 2);
  script_rewind();
  // The script is 32 bytes long, so the bytes left run 12, 6, 1, 0: a kind-3 waypoint takes 6, and
  // the third step takes a 4-byte header and one byte.
  const int16_t expect_left[] = {static_cast<int16_t>(b.size() - 2 - 4 - 14),
                                 static_cast<int16_t>(b.size() - 2 - 4 - 14 - 6), 1, 0};
  for (int16_t left : expect_left) {
    ASSERT_GE(script_next(buf), 0);
    script_skip_record();
    EXPECT_EQ(w(KV_READ_LEFT), left);
  }
  EXPECT_EQ(script_next(buf), -1);
  // rd_read takes nothing when fewer bytes are left.
  ds_wr16(KV_READ_LEFT, 1);
  EXPECT_EQ(rd_read(buf, 2), 0);
  EXPECT_EQ(w(KV_READ_LEFT), 1);
}

TEST_F(ScanWalk, WeatherRecordsAndWindApply) {
  // File i starts at 16 * i and its bytes count up from there, so a byte shows both its file and
  // its offset.
  for (int i = 0; i < 4; ++i) g.write(std::string(kit::WEATHER_NAMES[i]) + ".WTH", kit::weather_file(static_cast<uint8_t>(16 * i)));
  weather_records_load(2);
  EXPECT_EQ(lin_rd8(WEATHER_DEFAULT_LIN + 73), 73);
  EXPECT_EQ(lin_rd8(WEATHER_MISSION_LIN), 32);
  // Zero selects the default record and nonzero the mission's; the selector is stored
  // sign-extended, so 0xFF becomes -1.
  for (const auto& [realism, from, which] : {std::tuple<uint8_t, uint32_t, int16_t>{0, WEATHER_DEFAULT_LIN, 0},
                                             {1, WEATHER_MISSION_LIN, 1}, {0xFF, WEATHER_MISSION_LIN, -1}}) {
    ds_wr8(KV_REALISM_WEATHER, realism);
    wind_apply();
    EXPECT_EQ(w(KV_WEATHER_WHICH), which);
    for (uint16_t i = 0; i < WEATHER_REC_SIZE; ++i) ASSERT_EQ(ds_rd8(KV_WEATHER_ACTIVE + i), lin_rd8(from + i));
  }
  g.write("WXB.WTH", kit::weather_file(0, 73));
  kit::Stop s = g.run([] { weather_records_load(1); });
  EXPECT_NE(s.fatal.find("WXB.WTH is shorter than 74 bytes"), std::string::npos) << s.fatal;
  // Not flat: the kind is the folder, the extension stays.
  ds_wr16(0x06F8, 0);
  s = g.run([] { weather_records_load(3); });
  EXPECT_NE(s.fatal.find("WK\\WXA.WTH is missing"), std::string::npos) << s.fatal;
}

TEST_F(ScanWalk, TypeLookups) {
  ds_wr16(KV_AIRCRAFT_SHAPES + 2 * 158, 77);
  ds_wr16(KV_SHIP_SHAPES + 2 * 3, 99);
  // Despite its name, helpers_nop returns the aircraft table's word for a type; 158 is the highest
  // type the scan accepts.
  EXPECT_EQ(helpers_nop(158), 77);
  EXPECT_EQ(ship_shape_of_type(3), 99);
  // Three slots of 12 bytes with the count at +4.
  std::vector<uint8_t> slots(36, 0);
  slots[4] = 5;
  slots[16] = 7;
  slots[28] = 11;
  ds_wr16(KV_TS_SLOTS, g.f().plant(slots));
  // The range includes both ends: slots 1 to 2 give 7 + 11 = 18, and a first slot above the last
  // gives 0.
  EXPECT_EQ(effect_frames_sum(0, 0), 5);
  EXPECT_EQ(effect_frames_sum(0, 1), 12);
  EXPECT_EQ(effect_frames_sum(1, 2), 18);
  EXPECT_EQ(effect_frames_sum(2, 1), 0);
}

TEST_F(ScanWalk, ModuleInit) {
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
  kit::Stop s = g.run([] { scenario_module_init(); });
  EXPECT_NE(s.fatal.find("the EMS pool of the shape tables is not ported"), std::string::npos) << s.fatal;
  scenario_table_pool_set(2);
  s = g.run([] { scenario_module_init(); });
  EXPECT_NE(s.fatal.find("line 268 for BASE.SHP"), std::string::npos) << s.fatal;
  // Closes the table system left open by the stopped run before it is started again.
  ts_done();
  g.shapes().put_table("BASE.SHP", kit::shape_table(kit::simple_shapes(3)), kit::SHAPE_EMS_TAG);
  // A nonzero fill, so the zeros checked below prove that the template was written.
  for (uint16_t i = 0; i < 16; ++i) ds_wr8(KV_SHIP_LEAD_TEMPLATE + i, 0x77);
  scenario_module_init();
  EXPECT_EQ(ds_rd16(KV_TS_SLOT_COUNT), 60);
  EXPECT_EQ(ds_rd16(KV_SPRITE_SLOT_COUNT), 40);
  EXPECT_EQ(ds_rd16(ts_slot(1) + TSLOT_COUNT), 3);
  EXPECT_EQ(ds_rd16(KV_SHIP_LEAD_TEMPLATE), 0);
  EXPECT_EQ(ds_rd16(KV_SHIP_LEAD_TEMPLATE + 4), 0xFFFF);
  EXPECT_EQ(ds_rd16(KV_SHIP_LEAD_TEMPLATE + 14), 0);
  EXPECT_EQ(ds_rd16(KV_VELOCITY_FACTOR1), 70);
  EXPECT_EQ(ds_rd16(KV_VELOCITY_FACTOR2), 66);
  ts_free_table(1);
  ts_done();
  // The pool choice lives outside the fixture, so it is put back for the tests that follow.
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
}

TEST_F(ScanWalk, RefusedScriptWritesNothing) {
  scenario_table_pool_set(2);
  Script s = mission();
  // The first byte of an aircraft record is its type.
  s.sections[1].records[0][0] = 200;
  const ScriptBytes b = kit::script_bytes(s);
  const far_ptr p = g.put_far(b);
  // Taken after the script is in place, so only changes made by the scan would show.
  const kit::DsCanary canary;
  const kit::Stop stop = g.run([&] { scenario_scan(p, static_cast<uint16_t>(b.size())); });
  EXPECT_NE(stop.fatal.find("scenario_scan: SCRIPT.DAT: section 1 record 0 (aircraft), +0 type: 200 above 158"),
            std::string::npos)
      << stop.fatal;
  EXPECT_TRUE(canary.changed().empty());
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
}

// With the bomb table loaded, a loaded station of a kind at or beyond the
// bomb count is refused; an empty station, an aircraft's "group default"
// kind and a script walked before the table is loaded are not.
TEST_F(ScanWalk, StoreKindsBeyondTheBombTableAreRefused) {
  // Stores are three pairs of kind and count. The replaced aircraft keeps pilot 9, so the player
  // is still the type-12 one.
  auto with_stores = [](std::array<uint8_t, 6> ac, std::array<uint8_t, 6> grp) {
    Script s = mission();
    kit::AircraftRec a{.type = 5, .pilot = 9};
    a.stores = ac;
    s.sections[1].records[0] = kit::aircraft_record(a);
    for (size_t i = 0; i < 6; ++i) s.sections[5].records[1][SCR_GRP_STORES + i] = grp[i];
    return s;
  };
  const std::array<uint8_t, 6> none = {255, 0, 255, 0, 255, 0};
  EXPECT_EQ(walk(with_stores({9, 1, 255, 0, 255, 0}, none)), 12);  // no table yet
  // Two bombs, so kinds 0 and 1 are valid and 2 is the first one refused.
  kit::plant_bomb_table(g.f(), {{}, {}});
  // Kind 255 with a count passes on an aircraft but is refused on a group. Kind 9 with count 0
  // passes because the station is empty.
  struct Case {
    std::array<uint8_t, 6> ac, grp;
    const char* fault;  // nullptr: accepted
  } cases[] = {
      {{1, 4, 9, 0, 255, 3}, {0, 1, 1, 0, 7, 0}, nullptr},
      {{0, 1, 255, 0, 2, 1}, none, "scenario_scan: SCRIPT.DAT: aircraft record 0, +20 store kind: 2 at or beyond the 2 bomb types"},
      {none, {1, 1, 255, 2, 0, 0}, "scenario_scan: SCRIPT.DAT: group record 1, +54 store kind: 255 at or beyond the 2 bomb types"},
  };
  for (const Case& c : cases) {
    const Script s = with_stores(c.ac, c.grp);
    // Neither a type nor the -1 for no player, so a walk that never returned cannot look like a
    // result.
    int16_t player = -2;
    const kit::Stop stop = g.run([&] { player = walk(s); });
    EXPECT_EQ(stop.fatal, c.fault ? c.fault : "");
    if (!c.fault) {
      EXPECT_EQ(player, 12);
    }
  }
}

}  // namespace

}  // namespace test_sim_scenario_scan
