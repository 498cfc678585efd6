// The mission scan run whole on a synthetic mission: the start-up set-up,
// then the scan's loading steps in order, up to the area.
#include <gtest/gtest.h>

#include "kit/kit_mission_files.h"
#include "kit/kit_script.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_types.h"
#include "kit/kit_world_files.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/scenario_scan.h"
#include "sim/type_data.h"
#include "sim/weather.h"
#include "world/macros.h"
#include "world/shape_table.h"

namespace {

using kit::Script;

std::string names(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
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

}  // namespace
