// Loading an area: statics and groups into their tables and the object
// list, dating of groups, the nearest-kind fill, ground targets at the
// attack positions, bounds and grid, the detail classes; the checks of the
// world file before anything is allocated, the assertion stops, and the
// clean-up routines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_area_files.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_world_files.h"
#include "world/area_file.h"
#include "world/flt_classes.h"
#include "world/macros.h"

namespace test_world_area_load {

namespace {

using kit::Lvec;
using kit::MacroMember;
using kit::WorldFile;
using kit::WorldGroup;
using kit::WorldObject;

kit::ShapeDef shape(int16_t radius, uint8_t cls, uint8_t layer, uint8_t shift = 0) {
  kit::ShapeDef s = kit::simple_shape(radius, shift, cls);
  s.subclass = layer;
  return s;
}
// 0: layer 1; 1: class 1; 2: plain; 3: class 2 layer 3; 4: layer 2; 5: radius 0.
std::vector<kit::ShapeDef> shapes() {
  return {shape(10, 0, 1), shape(20, 1, 0), shape(5, 0, 0), shape(30, 2, 3), shape(8, 0, 2), shape(0, 0, 0)};
}

MacroMember item(int16_t s, int32_t x, int32_t y, int32_t z = 0) { return {.shape = s, .offset = {x, y, z}}; }

// Macro 0: two plain items, one with layer and class, one plain; macro 1:
// its first item has layer and class; macro 2: three plain items.
std::vector<kit::MacroGroup> macros() {
  return {{"M0", {}, {item(2, 0, 0), item(2, 100, 0), item(3, 0, 50), item(2, 10, 10)}},
          {"M1", {}, {item(3, 0, 0), item(2, 5, 0)}},
          {"M2", {}, {item(2, 0, 0), item(2, 20, 0), item(2, 0, -20)}}};
}

kit::TargetGroup target_at(uint16_t id, int32_t x, int32_t y, uint16_t state, int32_t z = 0) {
  kit::TargetGroup g{.id = id, .targets = {{1, {{x, y, z}}}}};
  g.lists234[1] = {{100, state}};
  return g;
}

struct Area {
  kit::AreaGame g{shapes()};
  Area() {
    g.macros(macros());
    ds_wr16(KV_MISSION_DAY, 150);
  }
};

int32_t s32at(uint32_t lin) { return static_cast<int32_t>(lin_rd32(lin)); }
Lvec lvec_at(uint32_t lin) { return {s32at(lin), s32at(lin + 4), s32at(lin + 8)}; }
Lvec ds_lvec(uint16_t off) { return lvec_at(seg_lin(cur_dgroup, off)); }

// Three statics in chunks 0 and 3; two ordinary groups and a field group.
WorldFile island() {
  WorldFile w;
  w.counts = kit::world_counts(3, 2, 1);
  w.skipped = {1, 2, 3, 4};
  w.objects[0] = {{.id = 0, .pos = {1000, 2000, 30}, .pitch = 5, .roll = 6, .heading = 0},
                  {.id = 1, .pos = {-500, 100, -5}, .roll = 9}};
  w.objects[3] = {{.id = 2, .pos = {0, 0, 0}, .heading = 0x4000}};
  w.groups = {{WorldGroup{.id = 0x8000, .pos = {5000, 5000, 0}},
               WorldGroup{.id = 0x8002, .pos = {-3000, 0, 0}},
               WorldGroup{.id = 0xC002, .pos = {9000, 9000, -7}, .lead_in = {1, 2, -3}, .extent = {4, 5, -6}}}};
  return w;
}

TEST(AreaLoad, PlacesTheWorldAndItsGroundTargets) {
  Area a;
  a.g.world("ISLA", island());
  a.g.targets("ISLA", {target_at(1, 5000, 5000, 0)});
  kit::DetailRecord d{.cls = 3, .threshold = 200, .dist0 = 10, .dist255 = 265, .high255 = 510, .third0 = 7,
                      .third255 = 7, .density0 = 100};
  a.g.write("ISLA.DTL", kit::detail_file({d}));
  const uint32_t copies = a.g.load("ISLA", {{5003, 5004, 0}, {5005, 5000, 0}, {-3000, 0, 5}});

  EXPECT_EQ(ds_rd16(KV_OBJ_COUNT), 6);
  EXPECT_EQ(ds_rd16(KV_STATICS_PLACED), 3);
  EXPECT_EQ(ds_rd16(KV_GROUPS_PLACED), 3);
  EXPECT_EQ(ds_rd16(KV_FIRST_GROUP), 3);
  EXPECT_EQ(ds_rd16(KV_GROUPS_END), 5);
  EXPECT_EQ(ds_rd16(KV_FIRST_LAYER0), 1);
  EXPECT_EQ(ds_rd16(KV_FIRST_CLASS1), 1);

  // Statics in object order; the list points at them, then at the groups.
  const uint32_t st = far_lin(ds_rd32(KV_STATIC_TABLE));
  EXPECT_EQ(a.g.entry(0), ds_rd32(KV_STATIC_TABLE));
  EXPECT_EQ(lin_rd8(st + SI_KIND), 1);
  EXPECT_EQ(lin_rd8(st + SI_FLAGS), 0x08);
  EXPECT_EQ(lin_rd16(st + SI_SHAPE), 0);
  EXPECT_EQ(lvec_at(st + SI_POS), (Lvec{1000, 2000, 30}));
  EXPECT_EQ(lin_rd16(st + SI_PITCH), 5);
  EXPECT_EQ(lin_rd16(st + SI_ROLL), 6);
  EXPECT_EQ(lin_rd8(st + SI_SIZE + SI_FLAGS), 0x48);  // pitch and heading 0
  EXPECT_EQ(lvec_at(st + SI_SIZE + SI_POS), (Lvec{-500, 100, -5}));
  EXPECT_EQ(lin_rd16(st + SI_SIZE + SI_ROLL), 9);
  EXPECT_EQ(lin_rd8(st + 2 * SI_SIZE + SI_FLAGS), 0x08);  // heading only
  EXPECT_EQ(lin_rd16(st + 2 * SI_SIZE + SI_HEADING), 0x4000);
  EXPECT_EQ(far_lin(a.g.entry(2)), st + 2 * SI_SIZE);

  const uint32_t gt = far_lin(ds_rd32(KV_GROUP_TABLE));
  EXPECT_EQ(far_lin(a.g.entry(3)), gt);
  EXPECT_EQ(lin_rd8(gt + GE_KIND), 0x10);  // state 0
  EXPECT_EQ(lin_rd8(gt + GE_FLAGS), 0x12);
  EXPECT_EQ(lin_rd16(gt + GE_ID), 0x8000);
  EXPECT_EQ(lvec_at(gt + GE_POS), (Lvec{5000, 5000, 0}));
  // No target group: kind 0, then the nearest placed group's draw type.
  EXPECT_EQ(lin_rd8(gt + GE_SIZE + GE_KIND), 0x10);
  const uint32_t field = gt + 2 * GE_SIZE;
  EXPECT_EQ(far_lin(a.g.entry(5)), field);
  EXPECT_EQ(lin_rd8(field + GE_KIND), 1);
  EXPECT_EQ(lin_rd8(field + GE_FLAGS), 0x10);
  EXPECT_EQ(lin_rd16(field + GE_ID), 0xC002);
  EXPECT_EQ(lvec_at(field + GE_POS), (Lvec{9000, 9000, -7}));
  EXPECT_EQ(lvec_at(field + GE_LEAD_IN), (Lvec{1, 2, -3}));
  EXPECT_EQ(lvec_at(field + GE_EXTENT), (Lvec{4, 5, -6}));

  // Position 0 takes group 0 (its third item has layer and class), position
  // 1 lies as near but finds it taken, position 2 takes group 1 (all plain).
  EXPECT_EQ(a.g.counts(), (std::vector<int16_t>{2, 0, 3}));
  EXPECT_EQ(ds_rd16(KV_GT_COUNT), 5);
  ASSERT_NE(copies, 0u);
  EXPECT_EQ(copies, ds_rd32(KV_GT_COPIES));
  const Lvec want[] = {{5000, 5000, 0}, {5100, 5000, 0}, {-3000, 0, 0}, {-2980, 0, 0}, {-3000, -20, 0}};
  const far_ptr groups[] = {a.g.entry(3), a.g.entry(3), a.g.entry(4), a.g.entry(4), a.g.entry(4)};
  const int16_t items[] = {0, 1, 0, 1, 2};
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t copy = far_lin(copies) + k * GT_COPY_SIZE;
    EXPECT_EQ(lin_rd16(copy + MITEM_SHAPE), 2) << k;
    EXPECT_EQ(lvec_at(copy + MITEM_X), want[k]) << k;
    EXPECT_EQ(far_lin(lin_rd32(far_lin(ds_rd32(KV_GT_PTRS)) + 4 * k)), copy) << k;
    const uint32_t ref = far_lin(ds_rd32(KV_GT_REFS)) + k * GTREF_SIZE;
    EXPECT_EQ(lin_rd32(ref + GTREF_GROUP), groups[k]) << k;
    EXPECT_EQ(static_cast<int16_t>(lin_rd16(ref + GTREF_ITEM)), items[k]) << k;
  }

  // Bounds: every static and every item of an ordinary group grown by its
  // world radius; the field group adds nothing.
  EXPECT_EQ(ds_lvec(KV_WORLD_LOW), (Lvec{-3005, -25, -30}));
  EXPECT_EQ(ds_lvec(KV_WORLD_HIGH), (Lvec{5105, 5080, 40}));
  // m = 8110: N = (8110 / 62) >> 1 = 65, seven halvings to 0: k = 8.
  EXPECT_EQ(ds_rd16(KV_GRID_SHIFT), 8);
  EXPECT_EQ(ds_rd32(KV_GRID_HALF), 128u);
  EXPECT_EQ(ds_lvec(KV_GRID_ORIGIN), (Lvec{-3005 - 256, -25 - 256, -30}));

  EXPECT_EQ(ds_rd16(KV_DEPTH_CAPACITY), 250);
  EXPECT_EQ(ds_rd16(KV_DEPTH_RESERVE), 100);
  EXPECT_EQ(ds_rd16(KV_REBUILD_DIST), 7500);
  EXPECT_EQ(ds_rd16(KV_WORLD_HEADER), 0);
  EXPECT_NE(ds_rd32(KV_DEPTH_BLOCK), 0u);

  // The detail file's class at detail 128.
  const uint16_t c3 = static_cast<uint16_t>(ds_rd16(KV_CLASS_TABLE) + 3 * VIS_SIZE);
  EXPECT_EQ(flt_valid(3), 1);
  EXPECT_EQ(flt_valid(2), 0);
  EXPECT_EQ(ds_rd8(c3 + VIS_HIDDEN), 1);
  EXPECT_EQ(ds_rd16(c3 + VIS_DIST), 138);
  EXPECT_EQ(ds_rd16(c3 + VIS_HIGH), 256);
  EXPECT_EQ(ds_rd16(c3 + VIS_THIRD), 7);
  EXPECT_EQ(ds_rd16(c3 + VIS_DENSITY), 100);
}

// A group and its target group at a negative z (every byte of the
// position, its sign byte too, is compared) are dropped or kinded like any
// other: the pre-count leaves room for the groups placed, no more.
TEST(AreaLoad, GroupsAreKindedByTheDateStateOfTheirTargetGroup) {
  struct Case {
    int32_t x;
    int state;  // -1: no target group there
    int kind;   // -1: dropped
    int32_t z = 0;
  };
  // The group without a target group lies nearest to the one of state 7.
  const Case cases[] = {{0, 10, -1},      {1000, 3, 2},        {2000, 5, 2},       {3000, 0, 0x10},
                        {4000, 7, 0x11},  {4200, -1, 0x11},    {5000, 1, 2},       {6000, 10, -1, -40},
                        {7000, 3, 2, -40}};
  Area a;
  WorldFile w;
  std::vector<kit::TargetGroup> targets;
  w.groups.emplace();
  for (const Case& c : cases) {
    w.groups->push_back({.id = 0x8002, .pos = {c.x, 0, c.z}});
    if (c.state >= 0) targets.push_back(target_at(uint16_t(c.x), c.x, 0, uint16_t(c.state), c.z));
  }
  w.counts = kit::world_counts(0, 9, 0);
  a.g.world("ISLA", w);
  a.g.targets("ISLA", targets);
  EXPECT_EQ(a.g.load("ISLA"), 0u);
  EXPECT_EQ(ds_rd16(KV_GROUPS_PLACED), 7);
  EXPECT_EQ(ds_rd16(KV_OBJ_COUNT), 7);
  EXPECT_EQ(ds_rd16(KV_FIRST_GROUP), 0);
  EXPECT_EQ(ds_rd16(KV_GROUPS_END), 7);
  uint16_t i = 0;
  for (const Case& c : cases) {
    if (c.kind < 0) continue;
    const far_ptr g = a.g.entry(i++);
    EXPECT_EQ(lvec_at(far_lin(g + GE_POS)), (Lvec{c.x, 0, c.z}));
    EXPECT_EQ(far_rd8(g + GE_KIND), c.kind) << c.x;
  }
}

TEST(AreaLoad, GridSizeFollowsTheLargerExtent) {
  struct Case {
    int32_t dx, dy;
    uint16_t k;
    uint32_t half;
  };
  const Case cases[] = {{0, 0, 1, 1},      {123, 0, 1, 1},    {124, 0, 2, 2},     {0, 124, 2, 2},
                        {247, 100, 2, 2},  {248, 0, 3, 4},    {100, 10000, 8, 128}, {-5000, 0, 7, 64}};
  for (const Case& c : cases) {
    Area a;
    WorldFile w;
    w.counts = kit::world_counts(2, 0, 0);
    w.objects[0] = {{.id = 5, .pos = {7, 9, 11}}, {.id = 5, .pos = {7 + c.dx, 9 + c.dy, 0}}};
    a.g.world("ISLA", w);
    a.g.targets("ISLA", {});
    a.g.load("ISLA");
    EXPECT_EQ(ds_rd16(KV_GRID_SHIFT), c.k) << c.dx << "," << c.dy;
    EXPECT_EQ(ds_rd32(KV_GRID_HALF), c.half) << c.dx << "," << c.dy;
    const int32_t lx = c.dx < 0 ? 7 + c.dx : 7;
    EXPECT_EQ(ds_lvec(KV_GRID_ORIGIN), (Lvec{lx - (1 << c.k), 9 - (1 << c.k), 0}));
  }
}

TEST(AreaLoad, EmptyWorldKeepsTheStartBoundsAndNoGroups) {
  Area a;
  WorldFile w;
  a.g.world("ABC.X", w);  // the target file: TARGET.C
  a.g.targets("ABC.X", {});
  EXPECT_EQ(kit::area_target_name("ABC.X"), "TARGET.C");
  EXPECT_EQ(a.g.load("ABC.X", {{0, 0, 0}}), 0u);
  EXPECT_EQ(ds_rd16(KV_FIRST_GROUP), 0);
  EXPECT_EQ(ds_rd16(KV_GROUPS_END), 0);
  EXPECT_EQ(ds_rd16(KV_FIRST_LAYER0), 0);  // none: the first group's index
  EXPECT_EQ(ds_rd16(KV_FIRST_CLASS1), 0xFFFF);
  EXPECT_EQ(a.g.counts(), (std::vector<int16_t>{0}));
  EXPECT_EQ(ds_lvec(KV_WORLD_LOW), (Lvec{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}));
  EXPECT_EQ(ds_rd16(KV_GRID_SHIFT), 1);  // the extent wraps to 1
}

TEST(AreaLoad, GroupWhoseFirstItemIsATargetShapeGivesNoGroundTargets) {
  Area a;
  WorldFile w;
  w.counts = kit::world_counts(0, 1, 0);
  w.groups = {{WorldGroup{.id = 0x8001, .pos = {100, 100, 0}}}};
  a.g.world("ISLA", w);
  a.g.targets("ISLA", {});
  EXPECT_EQ(a.g.load("ISLA", {{100, 100, 0}}), 0u);
  EXPECT_EQ(a.g.counts(), (std::vector<int16_t>{0}));
  EXPECT_EQ(ds_rd16(KV_GT_COUNT), 0);
  EXPECT_EQ(ds_rd32(KV_GT_PTRS), 0u);
}

// The header announces one static more than the file holds: the group
// range 5130h..512Eh then starts at the second group and reaches the field
// group. Only placed ordinary groups are touched by the fill and by
// area_free.
TEST(AreaLoad, GroupRangeTouchesOnlyPlacedOrdinaryGroups) {
  Area a;
  WorldFile w = island();
  w.counts = kit::world_counts(4, 2, 1);
  a.g.world("ISLA", w);
  a.g.targets("ISLA", {});
  a.g.load("ISLA");
  EXPECT_EQ(ds_rd16(KV_FIRST_GROUP), 4);
  EXPECT_EQ(ds_rd16(KV_GROUPS_END), 6);
  const uint32_t gt = far_lin(ds_rd32(KV_GROUP_TABLE));
  EXPECT_EQ(lin_rd8(gt + GE_KIND), 0);            // outside the range: not filled
  EXPECT_EQ(lin_rd8(gt + GE_SIZE + GE_KIND), 0);  // no other kinded group in range
  EXPECT_EQ(lin_rd8(gt + 2 * GE_SIZE + GE_KIND), 1);
  for (uint32_t g = 0; g < 2; ++g)
    for (uint32_t b = GE_STATE; b < GE_SIZE; ++b) lin_wr8(gt + g * GE_SIZE + b, 0xFF);
  area_free();
  EXPECT_EQ(lin_rd8(gt + GE_STATE), 0xFF);            // list index 3, outside the range
  EXPECT_EQ(lin_rd8(gt + GE_SIZE + GE_SIZE - 1), 0);  // index 4 cleared
  EXPECT_EQ(lvec_at(gt + 2 * GE_SIZE + GE_EXTENT), (Lvec{4, 5, -6}));
}

TEST(AreaLoad, FreeingReturnsEveryBlock) {
  Area a;
  a.g.world("ISLA", island());
  a.g.targets("ISLA", {target_at(1, 5000, 5000, 0)});
  const far_ptr largest = mem_far_new(0xFFFFFFFF, 0);
  a.g.load("ISLA", {{5000, 5000, 0}});
  EXPECT_NE(ds_rd16(KV_GT_COUNT), 0);
  area_free2();
  for (const uint16_t var : {KV_STATIC_TABLE, KV_GROUP_TABLE, KV_OBJ_LIST, KV_DEPTH_BLOCK, KV_GT_REFS, KV_GT_COPIES,
                             KV_GT_PTRS})
    EXPECT_EQ(ds_rd32(var), 0u) << std::hex << var;
  for (const uint16_t var : {KV_DEPTH_COUNT, KV_OBJ_COUNT, KV_GROUPS_PLACED, KV_STATICS_PLACED})
    EXPECT_EQ(ds_rd16(var), 0) << std::hex << var;
  EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), largest);
  EXPECT_EQ(ds_rd16(KV_WORLD_HEADER), 0);
}

// Bad world and detail files stop before the tables are allocated.
TEST(AreaLoad, BadFilesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(WorldFile&)> damage;
    const char* want;
  };
  const Case cases[] = {
      {"more statics", [](WorldFile& w) { w.counts = kit::world_counts(2, 2, 1); },
       "ISLA.WLD: the header announces 2 statics and 3 groups (0 of them dropped by date), the file places 3 statics "
       "and 3 groups"},
      // Within the entries the header announces, but more statics than
      // the static table holds.
      {"more statics, fewer groups",
       [](WorldFile& w) {
         w.counts = kit::world_counts(2, 2, 1);
         w.groups->erase(w.groups->begin() + 1);
       },
       "ISLA.WLD: the header announces 2 statics and 3 groups (0 of them dropped by date), the file places 3 statics "
       "and 2 groups"},
      {"more groups", [](WorldFile& w) { w.counts = kit::world_counts(3, 1, 1); },
       "the file places 3 statics and 3 groups"},
      {"macro index", [](WorldFile& w) { (*w.groups)[1].id = 0x801F; },
       "ISLA.WLD: group chunk record 1: group id 801Fh: macro index 31 is not below the macro table's 31"},
      {"macro index in an object chunk", [](WorldFile& w) { w.objects[5] = std::vector<WorldObject>{WorldObject{.id = 0xC020}}; },
       "object chunk 5 record 0: group id C020h: macro index 32"},
      {"group past its chunk", [](WorldFile& w) { w.announced_groups = 4; },
       "ISLA.WLD: group chunk (pre-count): record 3 of 4 runs past the chunk's"},
      {"field group cut", [](WorldFile& w) { w.group_chunk_cut = 1; },
       "record 2 of 3 (40 bytes) runs past the chunk's"},
      {"no header", [](WorldFile& w) { w.header = false; }, "ISLA.WLD: the world file has no header chunk"},
      {"short header", [](WorldFile& w) { w.header_cut = 1; }, "ISLA.WLD: the header chunk holds 516 bytes, its counts need 517"},
  };
  for (const Case& c : cases) {
    Area a;
    WorldFile w = island();
    c.damage(w);
    a.g.world("ISLA", w);
    a.g.targets("ISLA", {});
    const uint32_t free_before = mem_far_new(0xFFFFFFFF, 0);
    const kit::Stop s = a.g.f().run([&] { a.g.load("ISLA"); });
    EXPECT_NE(s.fatal.find(c.want), std::string::npos) << c.name << ": " << s.fatal;
    EXPECT_EQ(ds_rd32(KV_STATIC_TABLE), 0u) << c.name;
    EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), free_before) << c.name;
  }
}

TEST(AreaLoad, DetailRecordOfAClassBeyondTheTableIsRefused) {
  Area a;
  a.g.world("ISLA", island());
  a.g.targets("ISLA", {});
  a.g.write("ISLA.DTL", kit::detail_file({{.cls = 3}, {.cls = 20}}));
  const kit::Stop s = a.g.f().run([&] { a.g.load("ISLA"); });
  EXPECT_EQ(s.fatal, "ISLA.DTL: detail record 1: class index 20 is not below the class count 20");
  EXPECT_EQ(flt_valid(3), 0);
}

TEST(AreaLoad, MissingWorldFileStopsWithItsPath) {
  Area a;
  a.g.targets("ISLA", {});
  const kit::Stop s = a.g.f().run([&] { a.g.load("ISLA"); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, "WORLD:46 ISLA.WLD\n");
}

TEST(AreaLoad, RefusedClassTableStopsAtLine34) {
  Area a;
  const kit::Stop s = a.g.f().run([] { ob_init(700); });  // 59500 bytes
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, std::string("CLASSES:34 ") + kit::SYNTH_ASSERT_DEFAULT + "\n");
}

}  // namespace

}  // namespace test_world_area_load
