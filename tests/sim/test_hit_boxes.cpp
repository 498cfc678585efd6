// Hit boxes: the segment test's slab entry, its sphere, its shifts for
// long segments, the enlargement levels and the hit-box size; the point
// test; and the scene's depth arbitration by sight lines through boxes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/mem.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh.h"
#include "kit/kit_hits.h"
#include "kit/kit_scene.h"
#include "sim/hit_boxes.h"
#include "world/scene.h"
#include "world/sort_tree.h"

namespace test_sim_hit_boxes {

namespace {

using kit::V3;

V3 add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

constexpr V3 P = {50000, -20000, 3000};  // the object's position
const kit::HitBox CUBE100 = {{-100, -100, -100}, {100, 100, 100}};

struct BoxTest : ::testing::Test {
  kit::SynthFlight f;
  uint16_t orient = kit::plant_orient(f);
  uint16_t pos = kit::plant_lvec(f, P);
  // Runs the box test from P + a to P + b; the hit point relative to P,
  // or nothing. dg_sp must come back.
  std::optional<V3> run(V3 a, V3 b, uint16_t list, uint16_t block = 0) {
    const uint16_t sa = kit::plant_lvec(f, add(P, a)), sb = kit::plant_lvec(f, add(P, b));
    const uint16_t sp = dg_sp;
    const uint16_t r = segment_hits_boxes(sa, sb, block ? block : orient, pos, list);
    EXPECT_EQ(dg_sp, sp);
    if (r == 0) return std::nullopt;
    EXPECT_EQ(r, KV_HIT_POINT);
    const V3 h = kit::get_lvec(r);
    return V3{h[0] - P[0], h[1] - P[1], h[2] - P[2]};
  }
};

TEST_F(BoxTest, SlabEntryAndItsRules) {
  struct Case {
    const char* what;
    int8_t shift;
    std::vector<kit::HitBox> boxes;
    V3 a, b;
    std::optional<V3> hit;
  };
  const kit::HitBox THIN = {{-100, -10, -10}, {100, 10, 10}};
  const Case cases[] = {
      {"starting inside: the start", 0, {CUBE100}, {10, -20, 30}, {500, 0, 0}, V3{10, -20, 30}},
      {"starting inside, shift 2: the start", 2, {CUBE100}, {40, -80, 120}, {2000, 0, 0}, V3{40, -80, 120}},
      {"through the x face", 0, {CUBE100}, {-300, 0, 0}, {300, 0, 0}, V3{-100, 0, 0}},
      {"from above, through the z face", 0, {CUBE100}, {5, 7, 400}, {5, 7, -400}, V3{5, 7, 100}},
      {"ending short of the box", 0, {CUBE100}, {-300, 0, 0}, {-150, 0, 0}, std::nullopt},
      {"both ends beyond one face", 0, {CUBE100}, {-300, 150, 0}, {300, 150, 0}, std::nullopt},
      // Parallel to the y faces and between them: only x is used.
      {"parallel, between the faces", 0, {CUBE100}, {-300, 60, 0}, {300, 60, 0}, V3{-100, 60, 0}},
      {"passing beside a corner", 0, {CUBE100}, {-300, 300, 0}, {300, 50, 0}, std::nullopt},
      // Only the axes outside at the start are checked: y starts between
      // its faces, so the point at y = 199 counts.
      {"an axis inside at the start is not checked", 0, {CUBE100}, {-300, 0, 0}, {0, 300, 0}, V3{-100, 199, 0}},
      // Equal entry parameters: x over y, y over z, x over z. The other
      // axis is computed and lands one unit beyond its face.
      {"tie x over y", 0, {CUBE100}, {-400, -400, 0}, {101, 101, 0}, V3{-100, -101, 0}},
      {"tie y over z", 0, {CUBE100}, {0, -400, -400}, {0, 101, 101}, V3{0, -100, -101}},
      {"tie x over z", 0, {CUBE100}, {-400, 0, -400}, {101, 0, 101}, V3{-100, 0, -101}},
      {"the first box hit ends the search", 0, {THIN, CUBE100}, {-300, 0, 0}, {300, 0, 0}, V3{-100, 0, 0}},
      {"a later box", 0, {THIN, CUBE100}, {-300, 50, 0}, {300, 50, 0}, V3{-100, 50, 0}},
      // 40000 long: two bits more (45000 needs 15), boxes +-25, entry at
      // -25 and the point back up by two.
      {"a long segment shifted down", 0, {CUBE100}, {-20000, 0, 0}, {20000, 0, 0}, V3{-100, 0, 0}},
      {"no boxes", 0, {}, {0, 0, 0}, {10, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t list = kit::plant_box_list(f, {c.shift, 100000, c.boxes});
    EXPECT_EQ(run(c.a, c.b, list), c.hit);
  }
  EXPECT_EQ(segment_hits_boxes(kit::plant_lvec(f, P), kit::plant_lvec(f, P), orient, pos, 0), 0);
}

// The sphere: half the segment plus the radius against the distance from
// the segment's middle (ldist3: 100 + 0 for the middle of +-100 in x).
TEST_F(BoxTest, TheSphereRejectsBeforeTheBoxes) {
  // Middle at (0, 400, 0): 400 from P; half the segment 100.
  for (const auto& [radius, hit] : {std::pair{299u, false}, std::pair{300u, true}}) {
    SCOPED_TRACE(radius);
    const uint16_t list = kit::plant_box_list(f, {0, radius, {{{-500, 300, -10}, {500, 500, 10}}}});
    EXPECT_EQ(run({-100, 400, 0}, {100, 400, 0}, list).has_value(), hit);
  }
}

TEST_F(BoxTest, TurnsTheSegmentIntoTheObjectsFrame) {
  // A box long in the object's x: a world segment along y at x = 50
  // crosses it unturned and passes beside it turned a quarter.
  const uint16_t list = kit::plant_box_list(f, {0, 100000, {{{-100, -10, -10}, {100, 10, 10}}}});
  EXPECT_EQ(run({50, -300, 0}, {50, 300, 0}, list), (V3{50, -10, 0}));
  const uint16_t turned = kit::plant_orient(f, {0, 0, 0x4000});
  EXPECT_EQ(run({50, -300, 0}, {50, 300, 0}, list, turned), std::nullopt);
  // Along y at x = 5 it meets the turned box's end face, about 100 out.
  const std::optional<V3> h = run({5, -300, 0}, {5, 300, 0}, list, turned);
  ASSERT_TRUE(h.has_value());
  EXPECT_NEAR((*h)[0], 5, 1);
  EXPECT_NEAR((*h)[1], -100, 1);
  EXPECT_NEAR((*h)[2], 0, 1);
}

TEST_F(BoxTest, EnlargementLevelsAndTheirHitPoints) {
  struct Case {
    int16_t level;
    int32_t edge;  // the enlarged half side
    int shift;     // the point's shift back toward the centre
  };
  // 100 x 1.5, x 2, x 4; another value leaves the boxes alone.
  const Case cases[] = {{1, 150, 1}, {2, 200, 2}, {3, 400, 3}, {7, 100, 7}, {0, 100, 0}};
  const uint16_t list = kit::plant_box_list(f, {0, 100000, {CUBE100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    for (const int32_t x : {c.edge - 1, c.edge + 1}) {
      hitbox_set_enlarge(c.level);
      const std::optional<V3> h = run({x, 0, 0}, {x + 50, 0, 0}, list);
      if (x < c.edge) {
        EXPECT_EQ(h, (V3{x >> c.shift, 0, 0}));
      } else {
        EXPECT_EQ(h, std::nullopt);
      }
      EXPECT_EQ(ds_rd16(KV_HIT_ENLARGE), 0);
    }
  }
  // With the list's shift above the level the point goes up by the rest.
  const uint16_t shifted = kit::plant_box_list(f, {3, 100000, {CUBE100}});
  hitbox_set_enlarge(1);
  EXPECT_EQ(run({8 * 149, 0, 0}, {8 * 149 + 50, 0, 0}, shifted), (V3{4 * 149, 0, 0}));
}

// A long segment is shifted down further (extra: 2 for 40000, whose
// length plus an eighth needs 15 bits; 1 for 20000): the boxes are shifted
// by extra before they are enlarged, the entry is found in those units,
// and the point goes back up by (shift + extra) - level or, when the level
// is larger, down by extra + level - shift.
TEST_F(BoxTest, ALongSegmentWithAnEnlargementLevel) {
  struct Case {
    int8_t shift;
    int16_t level;
    int32_t half;  // the segment runs from -half to +half along x
    int32_t x;     // the hit point relative to P
  };
  const Case cases[] = {
      // Boxes +-25 after extra 2; level 1: -25 + (-25 >> 1) = -38, up by 1.
      {0, 1, 20000, -76},
      // Level 2: -25 << 1 = -50, up by 0.
      {0, 2, 20000, -50},
      // Level 3: -25 << 2 = -100, down by 2 + 3 - 0 = 5: -100 >> 5.
      {0, 3, 20000, -4},
      // Extra 1: boxes +-50, level 3: -200, down by 1 + 3 - 1 = 3.
      {1, 3, 10000, -25},
      // Shift 2, extra 2, level 3: -100, up by 4 - 3 = 1.
      {2, 3, 20000, -200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << int{c.shift} << ", level " << c.level);
    const uint16_t list = kit::plant_box_list(f, {c.shift, 100000, {CUBE100}});
    hitbox_set_enlarge(c.level);
    EXPECT_EQ(run({-c.half, 0, 0}, {c.half, 0, 0}, list), (V3{c.x, 0, 0}));
    EXPECT_EQ(ds_rd16(KV_HIT_ENLARGE), 0);
  }
}

TEST_F(BoxTest, EnlargementIsKeptByATestItsSphereRejects) {
  const uint16_t list = kit::plant_box_list(f, {0, 200, {CUBE100}});
  hitbox_set_enlarge(2);
  EXPECT_EQ(run({5000, 0, 0}, {5100, 0, 0}, list), std::nullopt);
  EXPECT_EQ(ds_rd16(KV_HIT_ENLARGE), 2);
  EXPECT_EQ(run({150, 0, 0}, {200, 0, 0}, list), (V3{150 >> 2, 0, 0}));
  EXPECT_EQ(ds_rd16(KV_HIT_ENLARGE), 0);
}

// Lists longer than the scratch's 22 boxes: used whole as they are, but a
// copy (enlarged, shifted or scaled) holds only the first 22.
TEST_F(BoxTest, ACopyHoldsAtMost22Boxes) {
  std::vector<kit::HitBox> boxes(24, kit::HitBox{{-5, -5, -5}, {-4, -4, -4}});
  boxes[23] = CUBE100;
  const uint16_t list = kit::plant_box_list(f, {0, 100000, boxes});
  EXPECT_EQ(run({10, 0, 0}, {60, 0, 0}, list), (V3{10, 0, 0}));
  hitbox_set_enlarge(7);
  EXPECT_EQ(run({10, 0, 0}, {60, 0, 0}, list), std::nullopt);
}

TEST_F(BoxTest, PointInBoxes) {
  const uint16_t list = kit::plant_box_list(f, {2, 0, {{{-5, -5, -5}, {-4, -4, -4}}, {{-100, -20, 0}, {100, 20, 10}}}});
  const uint16_t turned = kit::plant_orient(f, {0, 0, 0x4000});
  struct Case {
    const char* what;
    V3 p;
    bool in;
    bool turn = false;
  };
  const Case cases[] = {
      {"the minimum is inside", {-400, -80, 0}, true},
      {"just below the maximum", {396, 79, 39}, true},
      {"x at the maximum", {400, 0, 4}, false},
      {"z at the maximum", {0, 0, 40}, false},
      {"below the minimum", {0, 0, -1}, false},
      {"the first box", {-20, -20, -20}, true},
      // 65536 out narrows to 0, inside, were it not refused first.
      {"too far to narrow", {65536 * 4, 0, 4}, false},
      {"unturned along x", {300, 0, 4}, true},
      {"turned, along x", {300, 0, 4}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t pt = kit::plant_lvec(f, add(P, c.p));
    const uint16_t sp = dg_sp;
    EXPECT_EQ(point_in_boxes(list, pos, c.turn ? turned : orient, pt), c.in ? 1 : 0);
    EXPECT_EQ(dg_sp, sp);
  }
}

// The scene's arbitration between a ship or plane and what lies close to
// it: the eye's sight line through the hit boxes decides.
TEST(SortCompareBoxes, SightLinesThroughHitBoxes) {
  kit::SceneGame s({.shapes = {kit::scene_shape(100)}});
  auto with_boxes = [&](uint16_t type, V3 pos) {
    const far_ptr o = s.mover(type, 0, pos);
    const uint16_t list = kit::plant_box_list(s.f(), {0, 100000, {{{-200, -200, -400}, {200, 200, 400}}}});
    ds_wr16(static_cast<uint16_t>(far_off(o) + 32), kit::plant_orient(s.f()));
    ds_wr16(static_cast<uint16_t>(far_off(o) + 36), list);
    return o;
  };
  s.eye_at({0, 0, 500});
  const far_ptr ship = with_boxes(DT_SHIP, {1000, 1000, 0});
  const far_ptr plane = with_boxes(DT_PLANE, {1000, 1000, 800});
  struct Case {
    const char* what;
    uint16_t t, u;
    far_ptr a;
    V3 b_pos;
    int16_t want;
  };
  // The line to (2000, 2000, 0) meets x = 800 at z = 300, inside the
  // ship's boxes; the line to (2000, 0, 0) stays beside them in y.
  const Case cases[] = {
      {"ship newcomer, node behind its boxes", DT_SHIP, DT_PLANE, ship, {2000, 2000, 0}, 0},
      {"ship newcomer, node beside", DT_SHIP, DT_PLANE, ship, {2000, 0, 0}, 1},
      {"plane node against a ship: newcomer behind", DT_PLANE, DT_SHIP, 0, {2000, 2000, 0}, 0},
      {"plane node against a ship: newcomer beside", DT_PLANE, DT_SHIP, 0, {2000, 0, 0}, 1},
      // The line to (2000, 2000, 1100) meets x = 800 at z = 740: inside
      // the plane's boxes.
      {"plane newcomer, smoke behind it", DT_PLANE, DT_SMOKE, plane, {2000, 2000, 1100}, 1},
      {"plane newcomer, smoke beside", DT_PLANE, DT_SMOKE, plane, {2000, 0, 1100}, 0},
      {"smoke newcomer behind a plane", DT_SMOKE, DT_PLANE, 0, {2000, 2000, 1100}, 0},
      {"smoke newcomer beside a plane", DT_SMOKE, DT_PLANE, 0, {2000, 0, 1100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const far_ptr other = s.mover(c.a ? c.u : c.t, 0, c.b_pos);
    const far_ptr boxed = c.a ? c.a : (c.u == DT_SHIP ? ship : plane);
    const sort_arbitration rec =
        c.a ? sort_arbitration{c.t, c.u, 5, boxed, other} : sort_arbitration{c.t, c.u, 5, other, boxed};
    EXPECT_EQ(sort_compare(&rec), c.want);
  }
}

}  // namespace

}  // namespace test_sim_hit_boxes
