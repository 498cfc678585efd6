// The mission scan run whole on a synthetic mission: the start-up set-up,
// then the scan's loading steps in order, up to the area.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "kit/kit_area_files.h"
#include "kit/kit_chunk.h"
#include "kit/kit_heap.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_script.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_types.h"
#include "kit/kit_world_files.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/scenario_scan.h"
#include "sim/type_data.h"
#include "sim/weather.h"
#include "sim/attack_data.h"
#include "sim/misc_types.h"
#include "world/area_file.h"
#include "world/flt_classes.h"
#include "world/ground.h"
#include "world/macros.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"

namespace test_sim_scenario_run {

namespace {

using kit::Script;

// The text list of the names prefix + first .. prefix + (first + n - 1).
std::string names(const std::string& prefix, int n, int first = 0) {
  std::vector<std::string> v;
  for (int i = first; i < first + n; ++i) v.push_back(prefix + std::to_string(i));
  return kit::text_list(v);
}

struct ScenarioRun : ::testing::Test {
  kit::MissionGame g;

  ScenarioRun() {
    scenario_table_pool_set(2);
    g.shapes().put_table("BASE.SHP", kit::shape_table(kit::simple_shapes(3)), kit::SHAPE_EMS_TAG);
    g.shapes().put_table("AR4.SHP", kit::shape_table(kit::simple_shapes(2)), kit::SHAPE_EMS_TAG);
    macros_alloc(31, 500);
    kit::MacroGroup group;
    group.members.push_back({});
    g.write("AR4.MAC", kit::macro_file({group}));
    for (int i = 0; i < 4; ++i) g.write(std::string(kit::WEATHER_NAMES[i]) + ".WTH", kit::weather_file(static_cast<uint8_t>(16 * i)));
    g.write("PILOT0.TXT", names("P", 45));
    g.write("P9.PLT", kit::pilot_plt({}));
    g.write("P44.PLT", kit::pilot_plt({}));
    g.write("ACN0.TXT", names("A", 39));
  }
  ~ScenarioRun() override { scenario_table_pool_set(SCAN_POOL_NOT_PORTED); }
};

TEST_F(ScenarioRun, StepsUpToTheAreaInOrder) {
  scenario_module_init();
  ASSERT_EQ(ds_rd16(ts_slot(1) + TSLOT_COUNT), 3);
  Script s;
  s.sections.push_back({0, {kit::header_record({.mode = 1, .area = 9, .weather = 2})}});
  s.sections.push_back({1, {kit::aircraft_record({.type = 5, .pilot = 9}), kit::aircraft_record({.type = 12, .pilot = ',', .rank = 3})}});
  s.sections.push_back({4, {kit::place_record({.x = 1, .y = 2})}});
  const kit::ScriptBytes b = kit::script_bytes(s);
  const far_ptr p = g.put_far(b);
  ds_wr16(KV_AREA_OVERRIDE, 4);
  // The area itself is read by the area loader, whose files this mission
  // does not have: the run stops there or later.
  const kit::Stop stop = g.run([&] { scenario_scan(p, static_cast<uint16_t>(b.size())); });
  EXPECT_TRUE(!stop.fatal.empty() || stop.exit_code.has_value());
  // 1. Slots and counts.
  EXPECT_EQ(ds_rd8(KV_AIRCRAFT_SLOT + 5), 0);
  EXPECT_EQ(ds_rd8(KV_AIRCRAFT_SLOT + 12), 1);
  EXPECT_EQ(ds_rd16(KV_OBJECT_COUNT), 2);
  EXPECT_EQ(ds_rd16(KV_TYPE_SLOTS_USED), 4);
  EXPECT_EQ(ds_rd8(KV_OVERCAST), 0);
  EXPECT_EQ(ds_rd8(KV_WEATHER_INDEX), 2);
  // 2. Weather records and the mode byte.
  EXPECT_EQ(lin_rd8(WEATHER_DEFAULT_LIN + 1), 1);
  EXPECT_EQ(lin_rd8(WEATHER_MISSION_LIN + 1), 33);
  EXPECT_EQ(ds_rd8(KV_MISSION_MODE), 1);
  // 3. Pilots of slots 9 and ','.
  const uint16_t pilots = ds_rd16(KV_PILOT_BLOCK);
  ASSERT_NE(pilots, 0);
  EXPECT_NE(ds_rd16(pilots + 2 * 9), 0);
  EXPECT_NE(ds_rd16(pilots + 2 * ','), 0);
  EXPECT_EQ(ds_rd16(pilots + 2 * 8), 0);
  // 4. The override's area, written back to the header and into the name.
  EXPECT_EQ(ds_rd8(KV_MISSION_HEADER + 2), 4);
  EXPECT_EQ(ds_rd32(KV_AREA_NAME), 0x00345241u);  // "AR4"
  // 5. Aircraft names; 7. the area's shape table in slot 0 and its macros.
  EXPECT_NE(ds_rd16(KV_AIRCRAFT_NAMES), 0);
  EXPECT_EQ(ds_rd16(ts_slot(0) + TSLOT_COUNT), 2);
  EXPECT_EQ(ds_rd16(KV_MACRO_COUNT), 1);
}

// The whole scan of a mission of planes, ships and a place, on an area of
// every file, then its undoing.
struct WholeRun : ScenarioRun {
  // A type of the mission: its number and the shapes of its table.
  struct TypeUse {
    uint8_t type;
    int shapes;
  };
  // Every file of the area and of the types (aircraft type t named A<t>,
  // ship type t S<t>; their gun lists' rounds and first deck spots' x are
  // t + 1); one plane of each aircraft type given, the first the player's,
  // one ship of each ship type. Types above the base name lists (aircraft
  // 38, ship 34) take their names from the eighth module's lists, which the
  // header's module mask then turns on. With `lead` a ship group (kind 1)
  // of the first ship follows, and ship type 0, the groups' leads, has every
  // file, a shape table of lead.shapes shapes too. Returns the script's far
  // copy and its length.
  std::pair<far_ptr, uint16_t> mission(const std::vector<TypeUse>& aircraft = {{5, 2}, {5, 2}},
                                       const std::vector<TypeUse>& ships = {{7, 5}},
                                       std::optional<TypeUse> lead = std::nullopt) {
    area_init();
    scenario_module_init();
    // The area: 4 shapes, the misc types and the ground grid in its shape
    // file; two statics and a group in its world; one detail class.
    g.write("AR4.SHP", kit::chunk_file({kit::chunk_leaf(kit::SHAPE_EMS_TAG, kit::shape_table(kit::simple_shapes(4))),
                                       kit::chunk_leaf(kit::MISC_TAG, kit::misc_type_chunk({{1, 0}, {2, 1}})),
                                       kit::chunk_leaf(kit::GID_PATH, kit::gid_body({kit::GidShape{.half_x = 4, .half_y = 4}}))}));
    kit::WorldFile w;
    w.counts = kit::world_counts(2, 1, 0);
    w.objects[0] = std::vector<kit::WorldObject>{{.id = 0, .pos = {-1000, 0, 0}}, {.id = 1, .pos = {3000, 500, 0}}};
    w.groups = std::vector<kit::WorldGroup>{{.id = 0x8000, .pos = {100, 100, 0}}};
    g.write("AR4.WLD", kit::world_file(w));
    g.write("AR4.DTL", kit::detail_file({{.cls = 2, .threshold = 10}}));
    g.write(kit::area_target_name("AR4"), kit::target_area_file(1, kit::target_lists_body({})));
    g.write("AR4.DAT", kit::misc_data_file("Isle", {{.id = 3}, {.id = 4}}));
    std::vector<std::array<uint8_t, 26>> areas(20);
    areas[3][0] = 0x81;
    areas[3][25] = 0x42;
    g.write("ATTACK.DAT", kit::attack_file(areas, {}));
    // 159 aircraft names: 39 in the base list, 15 in each module's; 115
    // ship names: 35 and 10.
    g.write("SHN0.TXT", names("S", 115 - 80));
    g.write("ACN8.TXT", names("A", 15, 159 - 15));
    g.write("SHN8.TXT", names("S", 10, 115 - 10));
    g.write("FORMS.DAT", kit::formation_file(0, 0));
    const int32_t bands[9] = {0, 5000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
    for (uint16_t i = 0; i < 9; ++i) ds_wr32(static_cast<uint16_t>(0x1442 + 4 * i), static_cast<uint32_t>(bands[i]));
    kit::plant_bullets(g.f(), 4);
    const std::array<int16_t, 9> drag = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    uint8_t modules = 0;
    std::vector<kit::ScriptBytes> planes, boats;
    for (const TypeUse& a : aircraft) {
      const std::string n = "A" + std::to_string(a.type);
      if (a.type > 38) modules = 0x80;
      g.write(n + ".DAT", kit::aircraft_dat());
      g.write(n + ".FMD", kit::fmd_file(300, drag));
      g.write(n + ".GL", kit::gun_list_file(0x0800, {{.rounds = static_cast<uint16_t>(a.type + 1)}}));
      g.write(n + ".DMG", kit::plane_damage_file(0x0101, 5, 0, 0, 0, {{5, 0, 0}}));
      g.write(n + ".BXL", kit::box_list_file(5, {1, 2, 3, 4}, {{5}}));
      g.shapes().put_table(n + ".SHP", kit::shape_table(kit::simple_shapes(a.shapes)), kit::SHAPE_EMS_TAG);
      planes.push_back(planes.empty() ? kit::aircraft_record({.type = a.type, .pilot = ',', .rank = 2})
                                      : kit::aircraft_record({.type = a.type, .pilot = 9}));
    }
    const auto ship_type = [&](const TypeUse& t) {
      const std::string n = "S" + std::to_string(t.type);
      if (t.type > 34) modules = 0x80;
      g.write(n + ".DAT", kit::ship_dat({{static_cast<int16_t>(t.type + 1), 2, 3}}));
      g.write(n + ".GL", kit::ship_gun_list_file(0, {{.kind = 7, .type = 5}}));
      g.write(n + ".DMG", kit::ship_damage_file(0x0201, 7, {{7, 0, 0}}));
      g.write(n + ".BXL", kit::box_list_file(7, {0, 0, 0, 0}, {}));
      g.shapes().put_table(n + ".SHP", kit::shape_table(kit::simple_shapes(t.shapes)), kit::SHAPE_EMS_TAG);
    };
    for (const TypeUse& t : ships) {
      ship_type(t);
      boats.push_back(kit::ship_record({.type = t.type}));
    }
    if (lead) ship_type(*lead);

    Script s;
    s.sections.push_back({0, {kit::header_record({.mode = 1, .area = 4, .weather = 3, .modules = modules})}});
    s.sections.push_back({1, planes});
    s.sections.push_back({2, boats});
    s.sections.push_back({4, {kit::place_record({.x = 100, .y = 100})}});
    if (lead) s.sections.push_back({5, {kit::group_record({.kind = 1, .members = 1, .first = 0})}});
    const kit::ScriptBytes b = kit::script_bytes(s);
    const far_ptr p = g.put_far(b);
    return {p, static_cast<uint16_t>(b.size())};
  }

  // The shape-table slots of the types: first and last aircraft slot,
  // first and last ship slot.
  using Slots = std::array<uint16_t, 4>;
  static Slots type_slots() {
    return {ds_rd16(KV_FIRST_AIRCRAFT_SLOT), ds_rd16(KV_LAST_AIRCRAFT_SLOT), ds_rd16(KV_FIRST_SHIP_SLOT),
            ds_rd16(KV_LAST_SHIP_SLOT)};
  }

  // What a scan takes from: the arena's mark, the near heap's blocks, free
  // DOS memory and the shape tables' pools.
  struct Held {
    uint16_t mark = 0;
    size_t heap = 0;
    uint32_t dos = 0;
    std::vector<uint8_t> pools;
  };
  static Held held() {
    Held h{arena_alloc(0), kit::heap_blocks().size(), dos_alloc(DOS_ALLOC_QUERY, 0, 0), std::vector<uint8_t>(4 * 142)};
    for (uint16_t i = 0; i < h.pools.size(); ++i) h.pools[i] = ds_rd8(static_cast<uint16_t>(0x615C + i));
    return h;
  }
  // Mission unload (the arena back to the mark, macros, ground grid, the
  // scan) gives back everything held since `before`.
  static void unload_gives_back(const Held& before) {
    arena_release(before.mark);
    macros_clear();
    gid_free();
    scenario_unload();
    const Held after = held();
    EXPECT_EQ(after.heap, before.heap);
    EXPECT_EQ(after.dos, before.dos);
    EXPECT_EQ(after.pools, before.pools);
    EXPECT_EQ(after.mark, before.mark);
  }
};

TEST_F(WholeRun, ScanThenUnload) {
  const auto [p, length] = mission();
  const Held before = held();
  scenario_scan(p, length);
  EXPECT_EQ(ds_rd16(KV_PLANE_COUNT), 2);
  EXPECT_EQ(ds_rd16(KV_SHIP_COUNT), 1);
  EXPECT_EQ(ds_rd16(KV_OBJECT_COUNT), 3);
  EXPECT_EQ(ds_rd16(KV_TYPE_SLOTS_USED), 4);
  EXPECT_EQ(player_rec7(), 2);
  const uint16_t pilots = ds_rd16(KV_PILOT_BLOCK);
  EXPECT_NE(ds_rd16(pilots + 2 * 9), 0);
  EXPECT_NE(ds_rd16(pilots + 2 * ','), 0);
  // First shape ids: after the area's 4 and the base table's 3 shapes.
  EXPECT_EQ(ds_rd16(KV_AIRCRAFT_SHAPES + 2 * 5), 7);
  EXPECT_EQ(ds_rd16(KV_SHIP_SHAPES + 2 * 7), 9);
  EXPECT_EQ(ds_rd32(KV_PLAYER_TYPE_NAME_AT), 0x00003541u);  // "A5"
  EXPECT_NE(ds_rd16(ds_rd16(KV_AIRCRAFT_RECS)), 0);
  EXPECT_EQ(ds_rd8(KV_OVERCAST), 1);
  EXPECT_EQ(ds_rd8(KV_WEATHER_INDEX), 3);
  EXPECT_EQ(ds_rd8(KV_MISSION_MODE), 1);
  EXPECT_EQ(lin_rd8(WEATHER_MISSION_LIN), 48);
  EXPECT_EQ(type_slots(), (Slots{2, 2, 3, 3}));
  EXPECT_EQ(ds_rd16(ts_slot(3) + TSLOT_COUNT), 5);
  EXPECT_EQ(ds_rd16(ts_slot(0) + TSLOT_COUNT), 4);
  EXPECT_EQ(ds_rd16(KV_EFFECT_SHAPES_END), 4);
  // The world: two statics, then the group.
  EXPECT_EQ(ds_rd16(KV_OBJ_COUNT), 3);
  EXPECT_EQ(ds_rd16(KV_FIRST_GROUP), 2);
  EXPECT_EQ(ds_rd16(KV_GROUPS_END), 3);
  // The group at the place: its one member is the place's ground target.
  EXPECT_EQ(ds_rd16(KV_PLACE_ITEMS), 1);
  EXPECT_EQ(ds_rd16(KV_GT_COUNT), 1);
  EXPECT_EQ(flt_valid(2), 1);
  EXPECT_NE(ds_rd32(KV_GID_BLOCK), 0u);
  EXPECT_EQ(ds_rd16(KV_MISC_COUNT), 2);
  EXPECT_EQ(objtype_class(1), 2);
  EXPECT_EQ(ds_rd8(KV_ATTACK_AREA), 0x81);
  EXPECT_EQ(ds_rd8(KV_ATTACK_AREA + 25), 0x42);
  EXPECT_NE(ds_rd32(0x2294), 0u);  // the flat directory

  unload_gives_back(before);
}

// The first and the last type of each table: aircraft types 0 and 158,
// ship types 0, 1 and 114. Ship type 0, the groups' leads (used by a ship
// group), gets its slot, record and type files but never a shape table,
// though one is there to load: its used word stays the group count. Every
// other type gets its slot, its record and type files, and its table's
// first shape id, in type order after the area's 4 and the base table's 3
// shapes; the unload gives every one back.
TEST_F(WholeRun, TheFirstAndLastTypeOfEachTableAreLoadedAndFreed) {
  const auto [p, length] = mission({{158, 3}, {0, 2}}, {{114, 5}, {1, 4}}, TypeUse{0, 6});
  const Held before = held();
  scenario_scan(p, length);
  EXPECT_EQ(ds_rd16(KV_SHIP_GROUP_COUNT), 1);
  EXPECT_EQ(ds_rd16(KV_TYPE_SLOTS_USED), 6);
  EXPECT_EQ(type_slots(), (Slots{2, 3, 4, 5}));
  EXPECT_EQ(ds_rd16(KV_AIRCRAFT_SHAPES + 2 * 0), 7);
  EXPECT_EQ(ds_rd16(KV_AIRCRAFT_SHAPES + 2 * 158), 9);
  EXPECT_EQ(ds_rd16(KV_SHIP_SHAPES + 2 * 0), 1);
  EXPECT_EQ(ds_rd16(KV_SHIP_SHAPES + 2 * 1), 12);
  EXPECT_EQ(ds_rd16(KV_SHIP_SHAPES + 2 * 114), 16);
  for (uint16_t slot = 2; slot <= 5; ++slot) EXPECT_EQ(ds_rd16(ts_slot(static_cast<int16_t>(slot)) + TSLOT_COUNT), slot) << slot;
  EXPECT_EQ(ds_rd16(ts_slot(6) + TSLOT_COUNT), 0);
  EXPECT_EQ(ds_rd32(KV_PLAYER_TYPE_NAME_AT), 0x38353141u);  // "A158"
  EXPECT_EQ(ds_rd8(KV_PLAYER_TYPE_NAME_AT + 4), 0);
  // The type files by type slot: aircraft 0 and 158, then ships 0, 1 and 114.
  EXPECT_EQ(ds_rd16(KV_SHIP_SLOTS), 3);
  const uint16_t guns = ds_rd16(KV_GUNLISTS), ships = ds_rd16(KV_SHIP_RECS);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ds_rd16(guns) + 8)), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(guns + 2)) + 8)), 159);
  EXPECT_EQ(ds_rd16(ds_rd16(ships)), 1);
  EXPECT_EQ(ds_rd16(ds_rd16(static_cast<uint16_t>(ships + 2))), 2);
  EXPECT_EQ(ds_rd16(ds_rd16(static_cast<uint16_t>(ships + 4))), 115);
  unload_gives_back(before);
}

TEST_F(WholeRun, MissingAircraftTable) {
  const auto script = mission();
  std::filesystem::remove(g.f().dir().path() / "A5.SHP");
  const kit::Stop stop = g.run([&] { scenario_scan(script.first, script.second); });
  EXPECT_NE(stop.fatal.find("line 695 for A5.SHP (the module name is not ported)"), std::string::npos) << stop.fatal;
}

TEST_F(WholeRun, MissingShipTable) {
  const auto script = mission();
  std::filesystem::remove(g.f().dir().path() / "S7.SHP");
  const kit::Stop stop = g.run([&] { scenario_scan(script.first, script.second); });
  EXPECT_NE(stop.fatal.find("line 723 for S7.SHP (the module name is not ported)"), std::string::npos) << stop.fatal;
}

}  // namespace

}  // namespace test_sim_scenario_run
