// Ready-made missions: the kit's sample file loaded and parsed into the
// loaded-mission and generated-mission models (every field derived by hand
// from the sample's description), the waypoint references resolved, the
// loader's refusals and the mended stops, the copy as the mission script,
// and the mini campaign's files reached by their built names.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ready_missions.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_sim_runtime.h"

namespace test_campaign_ready_missions {

namespace {

using kit::Bytes;

constexpr char FILE_NAME[] = "RM.DAT";

struct Ready {
  kit::LmGame g;
  uint16_t name = 0;
  Ready() {
    kit::plant_lm_ready();
    name = g.str(FILE_NAME);
  }
  void put(const Bytes& b) const { kit::put_file(g.dir(), FILE_NAME, b); }
  std::string load(const kit::ReadyMission& m, int16_t parse = 1) {
    put(kit::ready_bytes(m));
    return kit::lm_stop_text([&] { lm_mission_load(name, parse); });
  }
};

struct Pos {
  int32_t x, y, alt;
  bool operator==(const Pos&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pos& p) { return o << "(" << p.x << "," << p.y << "," << p.alt << ")"; }

Pos pos_at(uint16_t p) {
  return {static_cast<int32_t>(ds_rd32(p)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + 4))),
          static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + 8)))};
}
std::vector<Pos> waypoints_of(uint16_t ptr, int n) {
  std::vector<Pos> v;
  for (int i = 0; i < n; ++i) v.push_back(pos_at(static_cast<uint16_t>(ptr + 12 * i)));
  return v;
}
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
uint16_t at(uint16_t base, int k) { return static_cast<uint16_t>(base + k); }

// What a flight slot of the generated model holds.
struct Flight {
  int service, formation, heading, base_ship, loadout, type, planes, base;
  std::vector<int> skills, aces;
  std::vector<Pos> wps;
};
void expect_flight(int side, int slot, const Flight& f) {
  const uint16_t s = mm_flight(side, slot);
  SCOPED_TRACE("side " + std::to_string(side) + " slot " + std::to_string(slot));
  EXPECT_EQ(ds_rd8(at(s, FS_SERVICE)), f.service);
  EXPECT_EQ(ds_rd8(at(s, FS_FORMATION)), f.formation);
  EXPECT_EQ(ds_rd8(at(s, FS_HEADING)), f.heading);
  EXPECT_EQ(ds_rd8(at(s, FS_BASE_SHIP)), f.base_ship);
  EXPECT_EQ(ds_rd8(at(s, FS_LOADOUT)), f.loadout);
  EXPECT_EQ(i16(at(s, FS_TYPE)), f.type);
  ASSERT_EQ(i16(at(s, FS_PLANES)), f.planes);
  EXPECT_EQ(i16(at(s, FS_BASE)), f.base);
  for (int i = 0; i < f.planes; ++i) {
    EXPECT_EQ(ds_rd8(at(s, FS_SKILLS + i)), f.skills[static_cast<size_t>(i)]) << "plane " << i;
    EXPECT_EQ(i16(at(s, FS_ACES + 2 * i)), f.aces[static_cast<size_t>(i)]) << "plane " << i;
  }
  ASSERT_EQ(i16(at(s, FS_WAYPOINTS)), static_cast<int>(f.wps.size()));
  EXPECT_EQ(waypoints_of(ds_rd16(at(s, FS_WP_PTR)), static_cast<int>(f.wps.size())), f.wps);
}

const Pos W0{100, 200, 3000}, W3{4000, 5000, 6000}, W6{-3000, 8000, 9000}, W7{-6000, 1000, 0}, PLACE0{1000, 2000, 0};

TEST(LmMissionLoad, SampleFillsTheLoadedAndTheGeneratedModel) {
  Ready r;
  const kit::ReadyMission m = kit::ready_sample();
  ASSERT_EQ(r.load(m), "(no stop)");

  // First pass: aircraft types 11, 20, 12, 10 and ship classes 5, 114:
  // 2 + 4 + 2; the ship group's lead marks class 0 without counting it.
  EXPECT_EQ(ds_rd16(LM_RM_DISTINCT), 8);
  EXPECT_EQ(ds_rd16(LM_RM_PER_CLASS), 1);
  EXPECT_EQ(ds_rd16(LM_RM_N_AIRCRAFT), 7);
  EXPECT_EQ(ds_rd16(LM_RM_N_SHIPS), 3) << "two ships and the group's lead ship";
  EXPECT_EQ(ds_rd16(LM_RM_N_PLACES), 2);
  EXPECT_EQ(ds_rd16(LM_RM_N_GROUPS), 5);
  EXPECT_EQ(ds_rd16(LM_RM_N_OBJ3), 0);
  EXPECT_EQ(ds_rd16(at(LM_RM_PER_TYPE, 2 * 10)), 3);
  EXPECT_EQ(ds_rd16(at(LM_RM_PER_TYPE, 2 * 20)), 2);
  EXPECT_EQ(ds_rd16(at(LM_RM_PER_CLASS, 2 * 114)), 1);
  EXPECT_EQ(ds_rd16(LM_RM_WP_COUNT), 9);
  EXPECT_EQ(ds_rd16(LM_RM_WP_BYTES), 5 * 14 + 4 * 4);
  for (int i = 0; i < 90; ++i) {
    EXPECT_EQ(ds_rd8(at(LM_RM_HEADER_COPY, i)), m.header[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(ds_rd8(at(LM_MISSION_HEADER, i)), m.header[static_cast<size_t>(i)]) << i;
  }
  // The loaded arrays, the player's record and the far copies.
  EXPECT_EQ(ds_rd16(LM_RM_AIRCRAFT_N), 7);
  EXPECT_EQ(ds_rd16(LM_RM_SHIP_N), 2);
  EXPECT_EQ(ds_rd16(LM_RM_WP_N), 9);
  EXPECT_EQ(ds_rd16(LM_RM_GROUP_N), 5);
  EXPECT_EQ(i16(LM_RM_PLAYER_REC), 5);
  EXPECT_EQ(ds_rd8(LM_RM_PLAYER_SERVICE), 3);
  EXPECT_EQ(ds_rd16(LM_RM_NAME), r.name);
  const far_ptr offs = ds_rd32(LM_RM_TEXT_OFFSETS), texts = ds_rd32(LM_RM_TEXTS);
  ASSERT_NE(offs, 0u);
  ASSERT_NE(texts, 0u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(far_rd16(far_add(offs, 2u * k)), 5 * k);
  EXPECT_EQ(kit::far_cstr(far_add(texts, 15)), "SHIPS");

  // Places: flag 1, object -1, on the ground; the enemy's base loses its
  // flag, the player's keeps it.
  ASSERT_EQ(i16(LM_PLACE_COUNT), 2);
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_KIND)), 2);
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_SERVICE)), 3);
  EXPECT_EQ(ds_rd8(at(mm_place(0), PL_FLAG)), 1);
  EXPECT_EQ(i16(at(mm_place(0), PL_OBJECT)), -1);
  EXPECT_EQ(pos_at(at(mm_place(0), PL_POS)), PLACE0);
  EXPECT_EQ(ds_rd8(at(mm_place(1), PL_FLAG)), 0);
  EXPECT_EQ(pos_at(at(mm_place(1), PL_POS)), (Pos{-5000, 7000, 0}));

  // Flights: the player's, listed third of side 0, is slot 0; A and B
  // follow in file order. Headings gain a quarter turn (C0h wraps to 0),
  // loadouts one.
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS), 3);
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 2), 1);
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), 0);
  expect_flight(0, 0, {3, 7, 0x00, 0, 1, 10, 3, 0, {1, 4, 2}, {-1, -1, -1}, {PLACE0, W3, W6, W7}});
  expect_flight(0, 1, {3, 3, 0x50, 0, 1, 11, 1, 0, {2}, {-1}, {W0}});
  expect_flight(0, 2, {3, 6, 0x80, 1, 1, 12, 1, 0, {0}, {-1}, {W0}});
  expect_flight(1, 0, {1, 4, 0x60, 0, 3, 20, 2, 1, {3, 255}, {-1, 2}, {W6, W6}});

  // The ship group.
  ASSERT_EQ(i16(LM_SHIP_GROUP_COUNT), 1);
  const uint16_t sg = mm_ship_group(0);
  EXPECT_EQ(ds_rd8(at(sg, SG_SERVICE)), 1);
  EXPECT_EQ(ds_rd8(at(sg, SG_HEADING)), 0x30);
  EXPECT_EQ(i16(at(sg, SG_SHIPS)), 2);
  EXPECT_EQ(ds_rd8(at(sg, SG_CLASSES)), 5);
  EXPECT_EQ(ds_rd8(at(sg, SG_CLASSES + 1)), 114);
  ASSERT_EQ(i16(at(sg, SG_WAYPOINTS)), 1);
  EXPECT_EQ(pos_at(ds_rd16(at(sg, SG_WP_PTR))), W7);

  // The player's messages: home, then the route; 255 reads as none.
  EXPECT_EQ(wp_message(0), 1);
  EXPECT_EQ(wp_message(1), 2);
  EXPECT_EQ(wp_message(2), 3);
  EXPECT_LT(wp_message(3), 0);

  load_free();
  lm_mission_free_1f06();
  EXPECT_EQ(ds_rd16(LM_RM_AIRCRAFT_PTR), 0);
  EXPECT_EQ(ds_rd16(LM_RM_FILE_PTR), 0);
}

// Loading again counts from zero: the arrays are sized by this file alone,
// so loads one after another (a career, the self-test) keep the near heap's
// use flat. Each load also starts both far copies of the flight-plan lines
// afresh: a career's ready-made mission leaves them in place, and the next
// one's map shows its own lines, not the last mission's.
TEST(LmMissionLoad, EveryLoadCountsItsOwnRecords) {
  Ready r;
  kit::ReadyMission other = kit::ready_sample();
  other.texts = {"NORTH", "CLIMB", "TURN", "CARRIER"};
  const std::array<kit::ReadyMission, 2> missions = {kit::ready_sample(), other};
  for (int round = 0; round < 60; ++round) {
    const kit::ReadyMission& m = missions[static_cast<size_t>(round % 2)];
    r.put(kit::ready_bytes(m));
    ASSERT_EQ(kit::lm_stop_text([&] { lm_mission_load(r.name, 1); }), "(no stop)") << "load " << round;
    ASSERT_EQ(ds_rd16(LM_RM_N_AIRCRAFT), 7) << "load " << round;
    ASSERT_EQ(ds_rd16(LM_RM_N_SHIPS), 3);
    ASSERT_EQ(ds_rd16(LM_RM_N_PLACES), 2);
    ASSERT_EQ(ds_rd16(LM_RM_N_GROUPS), 5);
    // The last line, reached through its offset: the last of each copy.
    const far_ptr offs = ds_rd32(LM_RM_TEXT_OFFSETS), texts = ds_rd32(LM_RM_TEXTS);
    ASSERT_NE(offs, 0u);
    ASSERT_NE(texts, 0u);
    uint16_t last = 0;
    for (size_t k = 0; k + 1 < m.texts.size(); ++k) last = static_cast<uint16_t>(last + m.texts[k].size() + 1);
    ASSERT_EQ(far_rd16(far_add(offs, 2u * 3)), last) << "load " << round;
    ASSERT_EQ(kit::far_cstr(far_add(texts, last)), m.texts.back()) << "load " << round;
    lm_mission_free_3164();
    load_free();
    lm_mission_free_1f06();
  }
}

// Every reference kind through resolve_wp (as a home waypoint), and its
// index checks.
TEST(ResolveWp, EveryKindAndItsChecks) {
  Ready r;
  ASSERT_EQ(r.load(kit::ready_sample()), "(no stop)");
  StackMark mark;
  const uint16_t out = stk_alloc(12);
  const std::array<Pos, 9> want = {W0, Pos{1, 2, 3}, PLACE0, W3, W6, W7, W6, W7, W0};
  for (int16_t k = 0; k < 9; ++k) {
    resolve_wp(out, 0, 0, k);
    EXPECT_EQ(pos_at(out), want[static_cast<size_t>(k)]) << "waypoint " << k;
  }
  // A route waypoint: first route + i - 1.
  resolve_wp(out, 2, 2, 0);
  EXPECT_EQ(pos_at(out), W3);
  EXPECT_EQ(find_group(2, 0), 6);
  EXPECT_EQ(find_group(1, 1), 7);
  EXPECT_EQ(find_group(6, 0), 2);
  struct Case {
    int16_t i, first, home;
    uint16_t line;
  } cases[] = {{0, 0, -1, RM_LINE_WP_NEGATIVE}, {0, 0, 9, RM_LINE_BAD_WP}, {1, -1, 0, RM_LINE_WP_NEGATIVE}};
  for (const Case& c : cases)
    EXPECT_NE(kit::lm_stop_text([&] { resolve_wp(out, c.i, c.first, c.home); })
                  .find("resolve_wp: assertion at line " + std::to_string(c.line)),
              std::string::npos)
        << c.line;
  EXPECT_NE(kit::lm_stop_text([] { find_group(7, 0); }).find("line 2414"), std::string::npos);
  EXPECT_NE(kit::lm_stop_text([] { find_group(0, 2); }).find("line 2414"), std::string::npos);
}

// The loader's refusals and limits: each case changes the sample.
TEST(LmMissionLoad, RefusesWhatTheFormatOrTheModelCannotHold) {
  using M = kit::ReadyMission;
  const auto wp_ref = [](uint8_t kind, int16_t index) { return kit::WaypointRec{.kind = kind, .message = 255, .index = index}; };
  struct Case {
    const char* what;
    std::function<void(M&)> change;
    std::string stop;  // a part of the stop's text; empty: accepted
  } cases[] = {
      {"version 3", [](M& m) { m.version = 3; }, "line 259"},
      {"aircraft type 158", [](M& m) { m.planes[1].type = 158; }, ""},
      {"aircraft type 159", [](M& m) { m.planes[1].type = 159; }, "line 316"},
      {"ship class 115", [](M& m) { m.ships[0].cls = 115; }, "line 333"},
      {"group kind 2", [](M& m) { m.groups[2].kind = 2; }, "line 358"},
      {"waypoint kind 6", [&](M& m) { m.waypoints[1] = wp_ref(6, 0); }, "line 302"},
      {"waypoint kind 5 of a missing place", [&](M& m) { m.waypoints[2] = wp_ref(5, 2); }, "line 2467"},
      {"waypoint of a missing plane", [&](M& m) { m.waypoints[4] = wp_ref(2, 7); }, "line 2440"},
      {"waypoint of a missing ship", [&](M& m) { m.waypoints[8] = wp_ref(3, 2); }, "line 2449"},
      {"waypoint of a missing group", [&](M& m) { m.waypoints[5] = wp_ref(1, 5); }, "line 2433"},
      {"waypoint of a missing section-3 object", [&](M& m) { m.waypoints[5] = wp_ref(4, 0); }, "line 2458"},
      {"a ship's own waypoint beyond the count", [](M& m) { m.ships[1].own_wp = 9; }, "line 2479"},
      {"no player", [](M& m) { m.planes[5].pilot = 3; }, "line 2655"},
      {"no groups", [](M& m) { m.order = {0, 7, 1, 2, 4}; }, "line 2655"},
      {"player's route of 11", [](M& m) { m.groups[4].route = 11; m.groups[4].route_first = 0; m.waypoints.resize(11, m.waypoints[0]); }, "line 2603"},
      {"a fifth flight of side 0",
       [](M& m) {
         for (int k = 0; k < 2; ++k) m.groups.push_back(m.groups[0]);
       },
       "more than 4 flights on side 0"},
      {"a fourth ship group",
       [](M& m) {
         for (int k = 0; k < 3; ++k) m.groups.push_back(m.groups[2]);
       },
       "more than 3 ship groups"},
      {"a ninth ship",
       [](M& m) {
         m.ships.resize(9, m.ships[0]);
         m.groups[2].members = 9;
       },
       "group 2 has 9 ships"},
      {"a seventh place", [](M& m) { m.places.resize(7, m.places[1]); }, "7 places"},
      {"a player's flight led by another service", [](M& m) { m.planes[4].service = 1; }, "led by a plane of another service"},
      {"a base place beyond the places", [](M& m) { m.groups[0].base = 2; }, "base place 2 of 2"},
  };
  for (const Case& c : cases) {
    Ready r;
    M m = kit::ready_sample();
    c.change(m);
    const std::string got = r.load(m);
    if (c.stop.empty())
      EXPECT_EQ(got, "(no stop)") << c.what;
    else
      EXPECT_NE(got.find(c.stop), std::string::npos) << c.what << ": " << got;
  }
}

// Section types 6 and above 9 with a record, and damaged section heads and
// records, written as raw bytes after the sample.
TEST(LmMissionLoad, RefusesBadSectionsAndRecordsCutOff) {
  const Bytes sample = kit::ready_bytes(kit::ready_sample());
  const auto with_tail = [&](const Bytes& tail) {
    Bytes b = sample;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::string stop;
  } cases[] = {
      {"section 6 with a record", with_tail({6, 0, 1, 0, 0, 0, 0, 0}), "lm_mission_load: assertion at line 380"},
      {"section 10 with a record", with_tail({10, 0, 1, 0, 0, 0}), "line 380"},
      {"section 6 without records", with_tail({6, 0, 0, 0}), "(no stop)"},
      {"a type word without its count", with_tail({8, 0, 1}), "line 134"},
      {"a lone byte after the sections", with_tail({8}), "(no stop)"},
      {"a place cut off", with_tail({4, 0, 1, 0, 1, 2, 3}), "record 0 of section 4 is cut off"},
      {"a waypoint cut off", with_tail({7, 0, 2, 0, 1, 255, 0, 0, 0, 0, 5}), "record 1 of section 7 is cut off"},
      {"one byte", Bytes{4}, "line 259"},
  };
  for (const Case& c : cases) {
    Ready r;
    r.put(c.file);
    const std::string got = kit::lm_stop_text([&] { lm_mission_load(r.name, 1); });
    EXPECT_NE(got.find(c.stop), std::string::npos) << c.what << ": " << got;
  }
}

// A player's route of ten waypoints: the tenth's message is kept although
// the DOS shell's message list ran into the section-3 array's pointer.
TEST(WpMessage, TenthRouteWaypointKeepsTheModelsPointer) {
  Ready r;
  kit::ReadyMission m = kit::ready_sample();
  m.obj3_wps = {0};
  for (int k = 0; k < 10; ++k)
    m.waypoints.push_back({.kind = 0, .message = static_cast<uint8_t>(20 + k), .point = {k, k, k}});
  m.groups[4].route = 10;
  m.groups[4].route_first = 9;
  ASSERT_EQ(r.load(m), "(no stop)");
  const uint16_t obj3 = ds_rd16(LM_RM_OBJ3_PTR);
  EXPECT_NE(obj3, 0);
  EXPECT_EQ(wp_message(0), 1);
  for (int16_t k = 1; k <= 10; ++k) EXPECT_EQ(wp_message(k), 19 + k);
  EXPECT_EQ(ds_rd16(LM_RM_OBJ3_PTR), obj3);
  load_free();
}

TEST(LmMissionLoad, WithoutParsingOnlyReadsTheBytes) {
  Ready r;
  ds_wr8(mm_header(MH_TYPE), 0x77);
  const Bytes bytes = kit::ready_bytes(kit::ready_sample());
  r.put(bytes);
  ASSERT_EQ(kit::lm_stop_text([&] { lm_mission_load(r.name, 0); }), "(no stop)");
  EXPECT_EQ(ds_rd16(LM_RM_FILE_SIZE), bytes.size());
  const uint16_t p = ds_rd16(LM_RM_FILE_PTR);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(p + i)), bytes[i]) << i;
  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), 0x77);
  EXPECT_EQ(ds_rd16(LM_RM_N_GROUPS), 0);
  lm_mission_free_1f06();
  EXPECT_EQ(kit::lm_stop_text([&] { lm_mission_load(r.g.str("NONE.DAT"), 0); }),
            "lm_mission_load: NONE.DAT: assertion at line 192 (the module name is not ported)");
}

// The copy as the mission script: byte for byte when it goes whole. A copy
// that does not go whole (the disk full at its first byte, inside it or at
// its last byte; the flush to the disk failing; the rename into place
// refused) stops the shell, its cause on standard error, and keeps the
// previous mission's script byte for byte with no temporary left; a
// temporary that cannot be made stops at the routine's line.
TEST(MissionWriteScript, CopiesByteForByteAndKeepsThePreviousScriptOnAFailedCopy) {
  Ready r;
  kit::ReadyMission m = kit::ready_sample();
  m.order.push_back(3);  // a section the writer of the shell never makes
  m.obj3_wps = {-1};
  const Bytes bytes = kit::ready_bytes(m);
  r.put(bytes);
  ASSERT_EQ(kit::lm_stop_text([&] { lm_mission_load(r.name, 0); }), "(no stop)");
  ASSERT_EQ(kit::lm_stop_text([] { mission_write_script(); }), "(no stop)");
  EXPECT_EQ(kit::file_bytes(r.g.dir(), kit::LMR_SCRIPT), bytes);
  EXPECT_FALSE(kit::has_file(r.g.dir(), kit::LMR_SCRIPT_TEMP));

  const Bytes previous = {'O', 'L', 'D'};
  struct Case {
    const char* what;
    kit::DiskFault fault;
    const char* cause;  // as standard error tells it
  } cases[] = {
      {"the disk full at once", kit::DiskFault::full_after(0), "a write failed"},
      {"the disk full inside the copy", kit::DiskFault::full_after(40), "a write failed"},
      {"the disk full at the last byte", kit::DiskFault::full_after(static_cast<int64_t>(bytes.size()) - 1),
       "a write failed"},
      {"the flush failing", kit::DiskFault::flush_failing(), "the flush to the disk failed"},
      {"the rename refused", kit::DiskFault::rename_refused(), "the rename failed"},
  };
  for (const Case& c : cases) {
    kit::put_file(r.g.dir(), kit::LMR_SCRIPT, previous);
    kit::LmStop stop;
    {
      kit::DiskFaultOn on(c.fault);
      stop = kit::lm_stop([] { mission_write_script(); });
    }
    EXPECT_EQ(stop.fatal, "mission_write_script: SCRIPT.DAT could not be saved; the old file is kept") << c.what;
    EXPECT_NE(stop.err.find(std::string("SCRIPT.DAT could not be saved (") + c.cause + "); the old file is kept"),
              std::string::npos)
        << c.what << ": " << stop.err;
    EXPECT_EQ(kit::file_bytes(r.g.dir(), kit::LMR_SCRIPT), previous) << c.what;
    EXPECT_FALSE(kit::has_file(r.g.dir(), kit::LMR_SCRIPT_TEMP)) << c.what;
  }
  // The next copy that goes whole replaces it.
  ASSERT_EQ(kit::lm_stop_text([] { mission_write_script(); }), "(no stop)");
  EXPECT_EQ(kit::file_bytes(r.g.dir(), kit::LMR_SCRIPT), bytes);

  kit::put_file(r.g.dir(), kit::LMR_SCRIPT, previous);
  std::filesystem::create_directory(r.g.dir().path() / kit::LMR_SCRIPT_TEMP);
  EXPECT_EQ(kit::lm_stop_text([] { mission_write_script(); }),
            "mission_write_script: SCRIPT.DAT: assertion at line 230 (the module name is not ported)");
  EXPECT_EQ(kit::file_bytes(r.g.dir(), kit::LMR_SCRIPT), previous);
  lm_mission_free_1f06();
}

// The mini campaign's ready-made files by the name the shell builds.
TEST(LmMissionLoad, MiniCampaignFilesByTheirBuiltNames) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::add_ready_missions(mc);
  mc.install(g);
  ASSERT_EQ(kit::lm_stop_text([] { lm_mission_load(make_name(LM_READY_BASE, 1, LM_READY_EXT), 1); }), "(no stop)");
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS), 3);
  EXPECT_EQ(i16(at(mm_flight(0, 0), FS_TYPE)), 10);
  load_free();
  lm_mission_free_1f06();
  EXPECT_EQ(kit::lm_stop_text([] { lm_mission_load(make_name(LM_READY_BASE, 2, LM_READY_EXT), 1); }),
            "lm_mission_load: KDT\\KRM2.KDT: record 3 of section 5 is cut off by the end of the file");
}

}  // namespace

}  // namespace test_campaign_ready_missions
