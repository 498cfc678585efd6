// The depth-sort tree: the arbitration table row by row, insertion
// farthest first with later entries first on equal keys, the walks, and
// the 256-node bound on random lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kit/kit_scene.h"
#include "world/macros.h"
#include "world/scene.h"
#include "world/sort_tree.h"

namespace test_world_sort_tree {

namespace {

using kit::SceneGame;

// Shapes: 0 radius 100, 1 radius 10.
kit::SceneWorld world() { return {.shapes = {kit::scene_shape(100), kit::scene_shape(10)}}; }

struct Row {
  const char* what;
  uint16_t t, u;
  int32_t eye_z, new_z, node_z, r;
  int16_t want;
};

TEST(SortCompare, TriesItsRowsFromTheTop) {
  SceneGame s(world());
  // Without hit boxes every sight line misses.
  const Row rows[] = {
      {"plane vs effect at altitude 0", 3, 14, 0, 500, 0, 5, 1},
      {"plane vs smoke at altitude 1", 3, 12, 0, 500, 1, -5, 0},
      {"plane vs effect in the air: no hit", 3, 14, 0, 500, 700, -5, 0},
      {"effect at altitude 0 vs plane", 14, 3, 0, 0, 500, -5, 0},
      {"smoke at altitude 1 vs plane", 12, 3, 0, 1, 500, 5, 1},
      {"effect in the air vs plane: no hit", 14, 3, 0, 700, 500, 5, 1},
      {"ship, eye above 1000", 4, 3, 1001, 0, 0, -5, 0},
      {"ship, eye at 1000: no hit", 13, 1, 1000, 0, 0, 5, 1},
      {"ship vs shadow, eye above 1000", 4, 11, 2000, 0, 0, -5, 0},
      {"shadow vs ship", 11, 4, 500, 0, 0, -5, 0},
      {"shadow vs anything", 11, 1, 0, 0, 0, -5, 0},
      {"effect vs ship", 14, 4, 2000, 0, 0, 5, 1},
      {"smoke vs anything", 12, 1, 0, 0, 0, 5, 1},
      {"other vs ship, eye above 1000", 1, 4, 1001, 0, 0, 5, 1},
      {"other vs ship, eye low: no hit", 2, 13, 0, 0, 0, 5, 1},
      {"other vs shadow", 1, 11, 0, 0, 0, -5, 0},
      {"plane vs ground item: plain keys", 3, 16, 0, 0, 0, -5, 1},
      {"other vs smoke", 1, 12, 0, 0, 0, -5, 0},
      {"other vs other, nearer", 1, 2, 0, 0, 0, -1, 1},
      {"other vs other, tie", 1, 2, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    s.eye_at({0, 0, row.eye_z});
    const far_ptr a = s.mover(row.t, 0, {10, 0, row.new_z});
    const far_ptr b = s.mover(row.u, 0, {20, 0, row.node_z});
    const sort_arbitration rec{row.t, row.u, row.r, a, b};
    EXPECT_EQ(sort_compare(&rec), row.want);
  }
}

// Flattens n entries of the list at first into the block at out; the
// object pointers in walk order (the walk's cursor checked against it).
std::vector<far_ptr> flatten(far_ptr out, far_ptr first, int16_t n) {
  static sort_tree tree;
  std::memset(tree, 0, sizeof tree);
  tree_build(n, first, tree);
  tree_entries_to_objects(tree, n);
  const int m = std::min<int>(n, SORT_TREE_NODES) + 1;
  for (int i = 0; i < 8 * m; ++i) far_wr8(out + static_cast<uint32_t>(i), 0xEE);
  ds_wr32(KV_SCENE_FLAT_CURSOR, out);
  tree_flatten(tree);
  std::vector<far_ptr> order;
  for (int i = 0; i < m; ++i) {
    const far_ptr p = far_rd32(out + 8u * static_cast<uint32_t>(i));
    if (p == 0xEEEEEEEE) break;
    order.push_back(p);
  }
  EXPECT_EQ(ds_rd32(KV_SCENE_FLAT_CURSOR), out + 8u * static_cast<uint32_t>(order.size()));
  return order;
}
std::vector<far_ptr> flatten(kit::SynthFlight& f, far_ptr first, int16_t n) {
  return flatten(make_far(cur_dgroup, f.plant(std::vector<uint8_t>(8u * static_cast<unsigned>(n) + 8, 0))), first, n);
}

TEST(TreeBuild, DrawsFarthestFirstAndTheLaterOfEqualKeysFirst) {
  SceneGame s(world());
  const std::vector<int32_t> keys = {500, 12000, 3, 900000, 12000, 77, 450000, 1, 65536, 800};
  std::vector<std::pair<far_ptr, int32_t>> entries;
  for (int32_t k : keys) entries.emplace_back(s.mover(1, 0, {k, 0, 0}), k);
  const std::vector<far_ptr> order = flatten(s.f(), kit::plant_entries(s.f(), entries), 10);
  const std::vector<int> want = {3, 6, 8, 4, 1, 9, 0, 5, 2, 7};  // entry 4 before entry 1
  ASSERT_EQ(order.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(order[i], entries[static_cast<size_t>(want[i])].first) << i;
}

TEST(TreeBuild, ArbitratesOnlyCloseObjectsOfDifferentKindsWithinTheirRadii) {
  SceneGame s(world());
  s.eye_at({0, 0, 2000});  // ships go first
  struct Case {
    const char* what;
    uint16_t ship_shape;
    int32_t plane_key, ship_key;
    bool ship_first;
  };
  // The plane is farther: by plain keys it is drawn first.
  const Case cases[] = {
      {"close, radii cover the gap", 0, 5050, 5000, true},
      {"gap above the radius sum", 1, 5050, 5000, false},  // 10 + 10 < 50
      {"gap above 9999", 0, 20000, 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const far_ptr plane = s.mover(DT_PLANE, c.ship_shape, {0, 0, 0});
    const far_ptr ship = s.mover(DT_SHIP, c.ship_shape, {0, 0, 0});
    for (bool ship_in_first : {false, true}) {
      std::vector<std::pair<far_ptr, int32_t>> e = {{plane, c.plane_key}, {ship, c.ship_key}};
      if (ship_in_first) std::swap(e[0], e[1]);
      const std::vector<far_ptr> order = flatten(s.f(), kit::plant_entries(s.f(), e), 2);
      ASSERT_EQ(order.size(), 2u);
      EXPECT_EQ(order[0], c.ship_first ? ship : plane) << "ship inserted first: " << ship_in_first;
    }
  }
}

// Random lists of one draw type flatten to non-increasing keys, and
// entries past the 256th are not in the tree.
TEST(TreeBuild, RandomListsFlattenFarthestFirstAndStopAt256Nodes) {
  SceneGame s(world());
  std::mt19937 rng(24);
  constexpr int MAX = 320;
  // In the record arena's block (unused here): one 4-byte object (class
  // word, shape) per entry, so that the walk's order names the entries,
  // the list and the output block.
  const far_ptr objs = ds_rd32(KV_RECORD_ARENA);
  const far_ptr list = objs + 4 * MAX;
  const far_ptr out = list + 8 * MAX;
  ASSERT_LE(4 * MAX + 8 * MAX + 8 * (SORT_TREE_NODES + 1), ds_rd16(KV_ARENA30_MARK));
  for (uint32_t i = 0; i < MAX; ++i) far_wr16(objs + 4 * i, 1);
  for (int round = 0; round < 60; ++round) {
    const int n = 1 + static_cast<int>(rng() % MAX);
    std::vector<int32_t> keys;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
      // Many ties among small keys, wide spread otherwise, some negative.
      const auto k = static_cast<uint32_t>(rng() % 4 == 0 ? rng() % 8 : rng());
      keys.push_back(static_cast<int32_t>(k % 4000000) - (rng() % 16 == 0 ? 1000 : 0));
      far_wr32(list + 8 * i, objs + 4 * i);
      far_wr32(list + 8 * i + 4, static_cast<uint32_t>(keys.back()));
    }
    const std::vector<far_ptr> order = flatten(out, list, static_cast<int16_t>(n));
    const int in_tree = std::min(n, SORT_TREE_NODES);
    ASSERT_EQ(order.size(), static_cast<size_t>(in_tree));
    int32_t last = INT32_MAX;
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (far_ptr o : order) {
      const int i = (far_off(o) - far_off(objs)) / 4;
      ASSERT_LT(i, in_tree) << "an entry past node 256 was walked";
      ASSERT_FALSE(seen[static_cast<size_t>(i)]);
      seen[static_cast<size_t>(i)] = true;
      EXPECT_LE(keys[static_cast<size_t>(i)], last);
      last = keys[static_cast<size_t>(i)];
    }
  }
}

}  // namespace

}  // namespace test_world_sort_tree
