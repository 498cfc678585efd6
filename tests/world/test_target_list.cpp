// Area target lists: loading into the mission arena (file order of groups,
// ascending keys with equal keys in file order), the lookup by position and
// day, freeing to the mark, and the refusals of bad chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/kv_memory.h"
#include "kit/kit_chunk_prog.h"
#include "kit/kit_maths.h"
#include "kit/kit_stdlib.h"
#include "kit/kit_synth.h"
#include "kit/kit_world_files.h"
#include "world/target_list.h"

namespace test_world_target_list {

namespace {

using kit::TargetGroup;

struct Targets {
  kit::SynthFlight f;
  kit::ChunkVars chunks{f.prog()};
  uint16_t start = 0;
  Targets() {
    kit::put_far_str(make_far(cur_dgroup, KV_TGT_HEADER_TAG), "THD:");
    kit::put_far_str(make_far(cur_dgroup, KV_TGT_LISTS_TAG), "TGL:");
    start = arena_alloc(0);
  }
  void load(const std::string& file) {
    f.dir().write("AREA.WLD", file);
    target_load(f.str("AREA.WLD"));
  }
  int16_t at(int32_t x, int32_t y, int32_t z, uint16_t day) {
    const uint16_t p = f.plant(std::vector<uint8_t>(12, 0));
    kit::put_lvec(p, {x, y, z});
    return target_at_date(p, day);
  }
};

bool no_chunk_open() {
  for (int i = 0; i < CHUNK_SLOTS; ++i)
    if (ds_rd16(static_cast<uint16_t>(layout_var(G_chunk_slots) + i * CHUNK_SLOT_BYTES)) != 0) return false;
  return true;
}

// Days 100, 200, 200 in file order a, b, c (states 1, 2, 3) for a group at
// (1000, 1000, 0); a second group at (1005, 995, 0) with day 50 (state 9).
std::vector<TargetGroup> two_groups() {
  TargetGroup g1{.id = 7, .targets = {{5, {{1000, 1000, 0}, {0, 0, 0}}}}};
  g1.lists234[1] = {{200, 2}, {100, 1}, {200, 3}};
  g1.list1 = {{4, 0x1111, 0x2222}};
  g1.lists234[0] = {{9, 90}, {3, 30}};
  TargetGroup g2{.id = 8, .targets = {{6, {{1005, 995, 0}, {1, 1, 1}}}}};
  g2.lists234[1] = {{50, 9}};
  return {g1, g2};
}

TEST(TargetLists, LoadKeepsFileOrderAndSortsKeysStably) {
  Targets t;
  t.load(kit::target_area_file(2, kit::target_lists_body(two_groups())));
  EXPECT_EQ(ds_rd16(KV_TGT_POSITIONS), 2);
  EXPECT_EQ(ds_rd16(KV_TGT_GROUP_CUR), 0);
  EXPECT_EQ(ds_rd16(KV_TGT_ENTRY_CUR), 0);
  EXPECT_TRUE(no_chunk_open());
  const uint16_t g1 = ds_rd16(KV_TGT_FIRST);
  ASSERT_NE(g1, 0);
  EXPECT_EQ(ds_rd16(g1 + TGROUP_ID), 7);
  const uint16_t g2 = ds_rd16(g1 + TGROUP_NEXT);
  EXPECT_EQ(ds_rd16(g2 + TGROUP_ID), 8);
  EXPECT_EQ(ds_rd16(g2 + TGROUP_NEXT), 0);
  // List 3: keys 100, 200 (b), 200 (c); list 2: 3 before 9.
  std::vector<std::pair<uint16_t, uint16_t>> states;
  for (uint16_t e = ds_rd16(g1 + TGROUP_LISTS + 6); e != 0; e = ds_rd16(e + TNODE_NEXT))
    states.push_back({ds_rd16(e + TNODE_KEY), ds_rd16(e + TNODE_VALUE)});
  EXPECT_EQ(states, (std::vector<std::pair<uint16_t, uint16_t>>{{100, 1}, {200, 2}, {200, 3}}));
  const uint16_t l2 = ds_rd16(g1 + TGROUP_LISTS + 4);
  EXPECT_EQ(ds_rd16(l2 + TNODE_KEY), 3);
  EXPECT_EQ(ds_rd16(l2 + TNODE_VALUE), 30);
  const uint16_t l1 = ds_rd16(g1 + TGROUP_LISTS + 2);
  EXPECT_EQ(ds_rd32(l1 + TNODE_VALUE), 0x22221111u);
  const uint16_t l0 = ds_rd16(g1 + TGROUP_LISTS);
  EXPECT_EQ(ds_rd16(l0 + TNODE_KEY), 5);
  EXPECT_EQ(kit::get_lvec(ds_rd16(l0 + TNODE_VALUE)), (kit::V3{1000, 1000, 0}));

  target_free();
  EXPECT_EQ(arena_alloc(0), t.start);
  EXPECT_EQ(ds_rd16(KV_TGT_FIRST), 0);
  EXPECT_EQ(t.at(1000, 1000, 0, 250), -1);
}

TEST(TargetLists, StateByPositionAndDay) {
  Targets t;
  t.load(kit::target_area_file(2, kit::target_lists_body(two_groups())));
  struct Case {
    int32_t x, y, z;
    uint16_t day;
    int16_t state;
  };
  const Case cases[] = {
      {1000, 1000, 0, 250, 3},   // the last of the equal days
      {1000, 1000, 0, 200, 3},   //
      {1000, 1000, 0, 150, 1},   // the day-100 entry
      {1000, 1000, 0, 99, 9},    // none in the first group: the second, 5 units away, has day 50
      {1000, 1000, 0, 49, -1},   // none in either
      {1010, 990, 10, 150, 1},   // exactly 10 away on each axis from the first
      {990, 1010, -10, 49, -1},  //
      {1011, 1000, 0, 150, 9},   // 11 away from the first, 6 from the second
      {1016, 1000, 0, 150, -1},  // too far from both
  };
  for (const Case& c : cases) EXPECT_EQ(t.at(c.x, c.y, c.z, c.day), c.state) << c.x << "," << c.y << " day " << c.day;
}

TEST(TargetLists, NoListChunkDefinesNoGroupAndFreesTheSlot) {
  Targets t;
  t.load(kit::target_area_file(3, "", "THD:", ""));
  EXPECT_EQ(ds_rd16(KV_TGT_POSITIONS), 3);
  EXPECT_EQ(ds_rd16(KV_TGT_FIRST), 0);
  EXPECT_TRUE(no_chunk_open());
  EXPECT_EQ(t.at(0, 0, 0, 0), -1);
}

TEST(TargetLists, BadChunksAreRefusedBeforeTheArenaIsAsked) {
  TargetGroup cut{.id = 1, .targets = {{5, {{1, 2, 3}}}}};
  std::string short_positions = kit::target_lists_body({cut});
  struct Case {
    std::string file, fatal;
  };
  const Case cases[] = {
      // K = 2 but each target carries one position.
      {kit::target_area_file(2, short_positions), "target group 0: list 0 announces 1 entries"},
      {kit::target_area_file(1, kit::target_lists_body({cut}, 2)), "target group 1 of 2: the id is missing"},
      {kit::target_area_file(1, kit::target_lists_body({}).substr(0, 1)), "the group count is missing"},
      {kit::target_area_file(1, "", "XXX:", "TGL:"), "header chunk is missing"},
  };
  for (const Case& c : cases) {
    Targets t;
    const kit::Stop s = t.f.run([&] { t.load(c.file); });
    EXPECT_NE(s.fatal.find(c.fatal), std::string::npos) << s.fatal;
    EXPECT_EQ(ds_rd16(KV_TGT_FIRST), 0);
    EXPECT_EQ(arena_alloc(0), t.start);
    EXPECT_TRUE(no_chunk_open());
  }
  Targets t;
  const kit::Stop s = t.f.run([&] { target_load(t.f.str("NONE.WLD")); });
  EXPECT_NE(s.fatal.find("line 339 for NONE.WLD"), std::string::npos) << s.fatal;
}

}  // namespace

}  // namespace test_world_target_list
