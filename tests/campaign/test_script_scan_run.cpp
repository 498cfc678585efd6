// Writer to mission scan, end to end: SCRIPT.DAT written by the shell from
// a hand-built mission is accepted by the flight program's check with the
// counts the mission implies, and runs through the flight program's
// start-up set-up and whole mission scan on the kit's area and type data.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit/kit_area_files.h"
#include "kit/kit_bombs.h"
#include "kit/kit_chunk.h"
#include "kit/kit_lm_sw_model.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_script.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_types.h"
#include "kit/kit_world_files.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/scenario_scan.h"
#include "sim/script_check.h"
#include "world/area_file.h"
#include "world/macros.h"
#include "world/shape_table.h"

namespace test_campaign_script_scan_run {

namespace {

using kit::Bytes;

// The flight program's record sizes; section 9 counts bytes.
constexpr std::array<uint16_t, 10> SSR_SIZES = {90, 22, 16, 6, 10, 58, 4, 0, 2, 1};

Bytes written(kit::SwModel m) {
  kit::SwWriterGame w;
  kit::plant_sw_model(w.g(), m);
  return w.write();
}

kit::SwModel no_ships() {
  kit::SwModel m;
  m.type = 2;
  m.flights = {{.side = 0, .service = 3, .skills = {1, 4}, .type = 1, .planes = 2, .waypoints = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
               {.side = 1, .service = 1, .skills = {2}, .type = 2, .planes = 1, .waypoints = {{0, 0, 0}}}};
  m.places = {{.kind = 2, .service = 3, .pos = {5, 6, 0}}};  // the player's base
  return m;
}

TEST(ScriptScanRun, TheFlightProgramsCheckAcceptsWithTheModelsCounts) {
  struct Case {
    const char* what;
    kit::SwModel model;
    uint16_t planes, ships, places, groups, waypoints, flights, ship_groups;
  } cases[] = {
      {"escort", kit::sw_escort(), 9, 3, 3, 6, 10, 4, 2},
      {"no ships, one place", no_ships(), 3, 0, 1, 2, 4, 2, 0},
  };
  for (const Case& c : cases) {
    const Bytes b = written(c.model);
    script_counts n;
    EXPECT_EQ(script_fault(b, SSR_SIZES, &n), "") << c.what;
    EXPECT_EQ(n.planes, c.planes) << c.what;
    EXPECT_EQ(n.ships, c.ships) << c.what;
    EXPECT_EQ(n.real_ships, c.ships) << c.what;
    EXPECT_EQ(n.places, c.places) << c.what;
    EXPECT_EQ(n.groups, c.groups) << c.what;
    EXPECT_EQ(n.group_kinds[0], c.flights) << c.what;
    EXPECT_EQ(n.group_kinds[1], c.ship_groups) << c.what;
    EXPECT_EQ(n.waypoints, c.waypoints) << c.what;
    EXPECT_EQ(n.waypoint_bytes, 14 * c.waypoints) << c.what;
  }
}

std::string ssr_names(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  return kit::text_list(v);
}

// The escort in area 4 scanned whole: every file of the area, of aircraft
// types 0-2 and ship classes 0 (the groups' lead ships), 4, 5 and 7, and
// the pilots of every pilot code the writer gives.
TEST(ScriptScanRun, EscortScansWhole) {
  kit::SwModel m = kit::sw_escort();
  m.area = 4;
  const Bytes b = written(m);
  ASSERT_FALSE(b.empty());

  kit::MissionGame g;
  scenario_table_pool_set(2);
  kit::plant_section_sizes(SSR_SIZES);
  g.shapes().put_table("BASE.SHP", kit::shape_table(kit::simple_shapes(3)), kit::SHAPE_EMS_TAG);
  macros_alloc(31, 500);
  kit::MacroGroup group;
  group.members.push_back({});
  g.write("AR4.MAC", kit::macro_file({group}));
  for (int i = 0; i < 4; ++i) g.write(std::string(kit::WEATHER_NAMES[i]) + ".WTH", kit::weather_file(static_cast<uint8_t>(16 * i)));
  g.write("PILOT0.TXT", ssr_names("P", 194));
  for (int code : {4, 5, 12, 13, 14, 15, 44, 57}) g.write("P" + std::to_string(code) + ".PLT", kit::pilot_plt({}));
  g.write("ACN0.TXT", ssr_names("A", 39));
  area_init();
  scenario_module_init();
  g.write("AR4.SHP", kit::chunk_file({kit::chunk_leaf(kit::SHAPE_EMS_TAG, kit::shape_table(kit::simple_shapes(4))),
                                     kit::chunk_leaf(kit::MISC_TAG, kit::misc_type_chunk({{1, 0}, {2, 1}})),
                                     kit::chunk_leaf(kit::GID_PATH, kit::gid_body({kit::GidShape{.half_x = 4, .half_y = 4}}))}));
  kit::WorldFile w;
  w.counts = kit::world_counts(2, 1, 0);
  w.objects[0] = std::vector<kit::WorldObject>{{.id = 0, .pos = {-1000, 0, 0}}, {.id = 1, .pos = {3000, 500, 0}}};
  w.groups = std::vector<kit::WorldGroup>{{.id = 0x8000, .pos = {100, -200, 0}}};
  g.write("AR4.WLD", kit::world_file(w));
  g.write("AR4.DTL", kit::detail_file({{.cls = 2, .threshold = 10}}));
  g.write(kit::area_target_name("AR4"), kit::target_area_file(1, kit::target_lists_body({})));
  g.write("AR4.DAT", kit::misc_data_file("Isle", {{.id = 3}, {.id = 4}}));
  std::vector<std::array<uint8_t, 26>> areas(20);
  g.write("ATTACK.DAT", kit::attack_file(areas, {}));
  g.write("SHN0.TXT", ssr_names("S", 115 - 80));
  g.write("FORMS.DAT", kit::formation_file(0, 0));
  const int32_t bands[9] = {0, 5000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
  for (uint16_t i = 0; i < 9; ++i) ds_wr32(static_cast<uint16_t>(0x1442 + 4 * i), static_cast<uint32_t>(bands[i]));
  kit::plant_bullets(g.f(), 4);
  const std::array<int16_t, 9> drag = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  for (int t = 0; t < 3; ++t) {
    const std::string a = "A" + std::to_string(t);
    g.write(a + ".DAT", kit::aircraft_dat());
    g.write(a + ".FMD", kit::fmd_file(300, drag));
    g.write(a + ".GL", kit::gun_list_file(0x0800, {{.rounds = 5}}));
    g.write(a + ".DMG", kit::plane_damage_file(0x0101, static_cast<uint8_t>(t), 0, 0, 0, {{static_cast<uint8_t>(t), 0, 0}}));
    g.write(a + ".BXL", kit::box_list_file(static_cast<uint8_t>(t), {1, 2, 3, 4}, {{static_cast<uint8_t>(t)}}));
    g.shapes().put_table(a + ".SHP", kit::shape_table(kit::simple_shapes(2)), kit::SHAPE_EMS_TAG);
  }
  for (int t : {0, 4, 5, 7}) {
    const std::string s = "S" + std::to_string(t);
    const auto u = static_cast<uint8_t>(t);
    g.write(s + ".DAT", kit::ship_dat({{u, 2, 3}}));
    g.write(s + ".GL", kit::ship_gun_list_file(0, {{.kind = 7, .type = 0}}));
    g.write(s + ".DMG", kit::ship_damage_file(0x0201, u, {{u, 0, 0}}));
    g.write(s + ".BXL", kit::box_list_file(u, {0, 0, 0, 0}, {}));
    g.shapes().put_table(s + ".SHP", kit::shape_table(kit::simple_shapes(5)), kit::SHAPE_EMS_TAG);
  }

  const far_ptr p = g.put_far(b);
  const kit::Stop stop = g.run([&] { scenario_scan(p, static_cast<uint16_t>(b.size())); });
  ASSERT_TRUE(stop.fatal.empty()) << stop.fatal;
  EXPECT_EQ(ds_rd16(KV_PLANE_COUNT), 9);
  EXPECT_EQ(ds_rd16(KV_FLIGHT_COUNT), 6);  // every group, flights and ship groups
  EXPECT_EQ(ds_rd16(KV_SHIP_GROUP_COUNT), 2);
  EXPECT_EQ(ds_rd16(KV_PLACE_COUNT), 3);
  EXPECT_EQ(ds_rd16(KV_WAYPOINT_COUNT), 10);
  // Aircraft 0-2 and ship classes 4, 5, 7 in the type slots after 2 (the
  // groups' lead ships of class 0 are marked, not counted).
  EXPECT_EQ(ds_rd16(KV_TYPE_SLOTS_USED), 2 + 3 + 3);
  // The player's record is the one with pilot code 44: its rank is the
  // last rank of service 3 in a quick mission.
  EXPECT_EQ(player_rec7(), kit::SW_LAST_RANK_3);
  const uint16_t pilots = ds_rd16(KV_PILOT_BLOCK);
  ASSERT_NE(pilots, 0);
  for (int code : {4, 5, 12, 13, 14, 15, 44, 57}) EXPECT_NE(ds_rd16(static_cast<uint16_t>(pilots + 2 * code)), 0) << code;
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(pilots + 2 * 16)), 0);
  EXPECT_NE(ds_rd32(KV_MSG_OFFSETS), 0u);
  EXPECT_NE(ds_rd32(KV_MSG_TEXTS), 0u);
  scenario_table_pool_set(SCAN_POOL_NOT_PORTED);
}

}  // namespace

}  // namespace test_campaign_script_scan_run
