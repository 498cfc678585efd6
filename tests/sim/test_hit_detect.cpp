// Hit detection against the world: ordnance segments against the object
// list (sides, owners, ranges, the hit-box size and the ships' lost
// enlargement), against the near list's ground objects, the deck under a
// point, the land and ground objects under a point, and the small helpers.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/mem.h"
#include "enhanced/enhanced.h"
#include "kit/kit_area_files.h"
#include "kit/kit_enh.h"
#include "kit/kit_hits.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shape_table_file.h"
#include "sim/hit_boxes.h"
#include "sim/hit_detect.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/area_file.h"
#include "world/ground.h"

namespace test_sim_hit_detect {

namespace {

using kit::V3;

V3 add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The enhanced view on, before the program starts: the hit-box size is
// the command line's.
struct EnhOn {
  EnhOn() { kit::enh_start(); }
  ~EnhOn() { enh_reset(); }
};

struct Objects : ::testing::Test {
  EnhOn enh;
  kit::SynthFlight f;
  uint16_t cube(int16_t half, uint32_t radius) {
    return kit::plant_box_list(f, {0, radius, {{{neg(half), neg(half), neg(half)}, {half, half, half}}}});
  }
  static int16_t neg(int16_t v) { return static_cast<int16_t>(-v); }
  // The segment from at + a to at + b for an item of owner; the object
  // hit (0 none), with the item's position and out checked against each
  // other and dg_sp against its start.
  uint16_t fire(uint16_t owner, V3 at, V3 a, V3 b, int16_t mode = HIT_ALL, std::optional<V3>* point = nullptr) {
    const uint16_t prev = kit::plant_lvec(f, add(at, a));
    const far_ptr item = kit::plant_item(f, add(at, b), owner);
    const uint16_t out = kit::plant_lvec(f, {7, 7, 7});
    const uint16_t sp = dg_sp;
    const uint16_t o = segment_hits_object(prev, item + ORD_POS, mode, item, 0, out);
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(hit_aircraft_flag, 0);
    const V3 item_pos = kit::get_lvec(static_cast<uint16_t>(far_off(item) + ORD_POS));
    if (o != 0) {
      EXPECT_EQ(kit::get_lvec(out), item_pos);
      if (point) *point = item_pos;
    } else {
      EXPECT_EQ(kit::get_lvec(out), (V3{7, 7, 7}));
      EXPECT_EQ(item_pos, add(at, b));
    }
    return o;
  }
};

constexpr V3 PLAYER = {0, 0, 1000}, FRIEND = {5000, 0, 1000}, ENEMY = {10000, 0, 1000}, SHOOTER = {20000, 0, 1000},
             DEAD = {30000, 0, 1000}, SHIP = {0, 5000, 0};
constexpr V3 THROUGH_A = {-200, 0, 0}, THROUGH_B = {200, 0, 0};

TEST_F(Objects, SidesOwnersAndTheLiving) {
  const uint16_t boxes = cube(100, 300);
  const kit::HitWorld w(f,
                        {{PLAYER, {}, 0, boxes}, {FRIEND, {}, 0, boxes}, {ENEMY, {}, 1, boxes},
                         {SHOOTER, {}, 0, boxes}, {DEAD, {}, 1, boxes, false}},
                        {{SHIP, {}, 1, cube(200, 500)}}, 0);
  const uint16_t ours = w.plane(3), theirs = w.plane(2);
  struct Case {
    const char* what;
    uint16_t owner;
    V3 at;
    int16_t mode;
    uint16_t want;
  };
  const Case cases[] = {
      {"the player is not hit by its own side", ours, PLAYER, HIT_ALL, 0},
      {"the player is hit by the other side", theirs, PLAYER, HIT_ALL, w.plane(0)},
      {"a friend is hit by its own side", ours, FRIEND, HIT_ALL, w.plane(1)},
      {"an enemy", ours, ENEMY, HIT_ALL, w.plane(2)},
      {"the owner is never hit", theirs, ENEMY, HIT_ALL, 0},
      {"the dead are not hit", ours, DEAD, HIT_ALL, 0},
      {"planes only: the ship is not tried", ours, SHIP, HIT_PLANES, 0},
      {"ships only", ours, SHIP, HIT_SHIPS, w.ship(0)},
      {"ships only: the planes are not tried", theirs, FRIEND, HIT_SHIPS, 0},
      {"everything", ours, SHIP, HIT_ALL, w.ship(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<V3> point;
    EXPECT_EQ(fire(c.owner, c.at, THROUGH_A, THROUGH_B, c.mode, &point), c.want);
    if (c.want != 0) {
      const int32_t face = c.want == w.ship(0) ? -200 : -100;
      EXPECT_EQ(point, add(c.at, {face, 0, 0}));
    }
  }
}

// A hit with a damage queues an event naming the item, the object and the
// amount; a full queue drops the damage, not the hit.
TEST_F(Objects, HitsQueueDamageEvents) {
  const kit::OrdnanceMission m(f, {}, 0);  // room for two events
  const kit::HitWorld w(f, {{PLAYER, {}, 1, cube(100, 300)}});
  const uint16_t prev = kit::plant_lvec(f, add(PLAYER, THROUGH_A)), out = kit::plant_lvec(f, {});
  std::vector<far_ptr> items;
  for (const int16_t damage : {int16_t{25}, int16_t{0}, int16_t{-7}, int16_t{9}}) {
    SCOPED_TRACE(damage);
    const far_ptr item = kit::plant_item(f, add(PLAYER, THROUGH_B), 0);
    items.push_back(item);
    EXPECT_EQ(segment_hits_object(prev, item + ORD_POS, HIT_ALL, item, damage, out), w.plane(0));
  }
  ASSERT_EQ(ds_rd16(KV_DMG_USED), 2);
  const uint16_t ev = ds_rd16(KV_DMG_EVENTS);
  const struct {
    far_ptr item;
    int16_t amount;
  } want[] = {{items[0], 25}, {items[2], -7}};
  for (int i = 0; i < 2; ++i) {
    const auto e = static_cast<uint16_t>(ev + DMG_EVENT_SIZE * i);
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(e + DMG_ITEM)), want[i].item);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(e + DMG_OBJECT)), w.plane(0));
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(e + DMG_AMOUNT))), want[i].amount);
  }
}

TEST_F(Objects, AnObjectWithoutBoxesCountsAsHitWhereTheItemIs) {
  const kit::HitWorld w(f, {{SHOOTER, {}, 1, 0}, {{900000, 0, 0}, {}, 0, 0}});
  std::optional<V3> point;
  EXPECT_EQ(fire(w.plane(0), PLAYER, THROUGH_A, THROUGH_B, HIT_ALL, &point), w.plane(1));
  EXPECT_EQ(point, add(PLAYER, THROUGH_B));
}

// Bullets enlarge plane boxes only: the level is cleared when the scan
// reaches the ships, also when no plane's sphere took it.
TEST_F(Objects, TheShipsLoseTheEnlargement) {
  const kit::HitWorld w(f, {{SHOOTER, {}, 1, cube(100, 300)}}, {{SHIP, {}, 1, cube(200, 500)}});
  for (const int16_t mode : {HIT_SHIPS, HIT_ALL}) {
    SCOPED_TRACE(mode);
    hitbox_set_enlarge(2);
    EXPECT_EQ(fire(0, SHIP, {300, 0, 0}, {350, 0, 0}, mode), 0);
    EXPECT_EQ(ds_rd16(KV_HIT_ENLARGE), 0);
    EXPECT_EQ(fire(0, SHIP, {150, 0, 0}, {350, 0, 0}, mode), w.ship(0));
  }
  // A plane keeps it: +-200 holds 150.
  hitbox_set_enlarge(2);
  EXPECT_EQ(fire(0, SHOOTER, {150, 0, 0}, {200, 0, 0}, HIT_PLANES), w.plane(0));
}

// The hit-box size scales plane boxes: below 100 the radius stays, above
// it grows too. Boxes +-100, radius 60; a 5-long segment starting at x
// passes its sphere while x <= 60 + 2 (the radius scaled above 100).
TEST_F(Objects, TheHitBoxSizeScalesPlanesOnly) {
  const uint16_t boxes = cube(100, 60);
  const kit::HitWorld w(f, {{PLAYER, {}, 1, boxes}}, {{SHIP, {}, 1, boxes}});
  struct Case {
    int size;
    int32_t x;
    bool plane_hit, ship_hit;
  };
  const Case cases[] = {
      {100, 40, true, true},     {100, 60, true, true},   {100, 110, false, false},
      {50, 40, true, true},      // boxes +-50, the radius kept at 60
      {50, 60, false, true},     // outside +-50
      {200, 110, true, false},   // boxes +-200, radius 120; the ship's stays 60
      {200, 250, false, false},  // beyond +-200
      {10, 9, true, true},       {10, 11, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " at " << c.x);
    enh_init_planes(100, c.size);
    EXPECT_EQ(fire(0, PLAYER, {c.x, 0, 0}, {c.x + 5, 0, 0}), c.plane_hit ? w.plane(0) : 0);
    EXPECT_EQ(fire(0, SHIP, {c.x, 0, 0}, {c.x + 5, 0, 0}), c.ship_hit ? w.ship(0) : 0);
  }
}

TEST_F(Objects, ShipUnder) {
  // Ship 0: decks at z 50 over +-300; ship 1: +-6000 wide, 4999 to 5000
  // away; ship 2: not real.
  const uint16_t deck = kit::plant_box_list(f, {0, 2000, {{{-300, -300, -100}, {300, 300, 50}}}});
  const uint16_t wide = kit::plant_box_list(f, {0, 9000, {{{-6000, -300, -100}, {6000, 300, 50}}}});
  const kit::HitWorld w(f, {}, {{{10000, 10000, 0}, {}, 0, deck}, {{30000, 10000, 0}, {}, 0, wide},
                               {{50000, 10000, 0}, {}, 0, deck, false}});
  struct Case {
    const char* what;
    V3 p;
    int ship;  // -1 none
  };
  const Case cases[] = {
      {"above the deck", {10100, 10000, 1000}, 0},
      {"below the deck: raised to 1800 first", {10100, 10000, 10}, 0},
      {"at 1800", {10100, 10000, 1800}, 0},
      {"above 1800", {10100, 10000, 1801}, -1},
      {"beside the deck", {10400, 10000, 1000}, -1},
      {"4999 away", {34999, 10000, 1000}, 1},
      {"5000 away", {35000, 10000, 1000}, -1},
      {"over a ship that is not real", {50000, 10000, 1000}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t p = kit::plant_lvec(f, c.p), out = kit::plant_lvec(f, {7, 7, 7});
    const uint16_t sp = dg_sp;
    EXPECT_EQ(ship_under(p, out), c.ship < 0 ? 0 : w.ship(static_cast<size_t>(c.ship)));
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(kit::get_lvec(p), c.p);
    EXPECT_EQ(kit::get_lvec(out), (c.ship < 0 ? V3{7, 7, 7} : V3{c.p[0], c.p[1], 50}));
  }
  ds_wr16(KV_SHIP_COUNT, 0);
  EXPECT_EQ(ship_under(kit::plant_lvec(f, {10100, 10000, 1000}), kit::plant_lvec(f, {})), 0);
}

TEST_F(Objects, CollectNear) {
  // Planes at x = 0, 100, -100, 101 and one at y = 100; range 100.
  const kit::HitWorld w(
      f, {{{1000, 0, 0}}, {{1100, 0, 5000}}, {{900, 0, 0}}, {{1101, 0, 0}}, {{1000, 100, 0}}, {{1000, -101, 0}}});
  const uint16_t list = ds_rd16(KV_OBJECT_LIST), point = kit::plant_lvec(f, {1000, 0, 77});
  const uint16_t out = f.plant(std::vector<uint8_t>(16, 0));
  EXPECT_EQ(collect_planes_near(list, 6, point, out, 8, 100), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 2 * i)), w.plane(std::vector<size_t>{0, 1, 2, 4}[i]));
  EXPECT_EQ(collect_planes_near(list, 6, point, out, 2, 100), 2);
  EXPECT_EQ(collect_planes_near(list, 0, point, out, 2, 100), 0);

  // The same as ground objects in a far list.
  const uint16_t far_list = f.plant(std::vector<uint8_t>(24, 0));
  for (int i = 0; i < 6; ++i)
    ds_wr32(static_cast<uint16_t>(far_list + 4 * i), make_far(cur_dgroup, w.plane(static_cast<size_t>(i))));
  const uint16_t far_out = f.plant(std::vector<uint8_t>(32, 0));
  EXPECT_EQ(collect_objects_near(make_far(cur_dgroup, far_list), 6, make_far(cur_dgroup, point), far_out, 3, 100), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(far_out + 4 * i)), make_far(cur_dgroup, w.plane(static_cast<size_t>(i))));
}

TEST(HitHelpers, Outcode) {
  kit::SynthFlight f;
  const uint16_t lo = f.plant(std::vector<uint8_t>(6, 0)), hi = f.plant(std::vector<uint8_t>(6, 0));
  kit::put_svec(lo, {-10, -20, -32768});
  kit::put_svec(hi, {10, 20, 32767});
  struct Case {
    V3 p;
    uint16_t bits;
  };
  const Case cases[] = {{{0, 0, 0}, 0},          {{-11, 0, 0}, 1},       {{11, 0, 0}, 2},
                        {{0, -21, 0}, 4},         {{0, 21, 0}, 8},        {{0, 0, -32769}, 0x10},
                        {{0, 0, 70000}, 0x20},    {{-10, 20, 32767}, 0},  {{99, -99, 0}, 6}};
  for (const Case& c : cases) EXPECT_EQ(outcode(kit::plant_lvec(f, c.p), lo, hi), c.bits) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

// ---- Ground objects, land and ground heights ------------------------------------

// Shapes: 0 a box long in y (x +-10, y +-100, z 0..100); 1 a cube shape of
// radius 100; 2 tall (z 0..2000). The ground grid: shape 3 stands on a
// whole box +-20 at height 55.
kit::ShapeDef shape(int16_t radius, uint8_t flags, std::array<int16_t, 3> lo, std::array<int16_t, 3> hi) {
  kit::ShapeDef s = kit::simple_shape(radius, 0, 0);
  s.flags = flags;
  s.box_min = lo;
  s.box_max = hi;
  return s;
}

struct GroundHits : ::testing::Test {
  kit::AreaGame g{{shape(10, 0, {-10, -100, 0}, {10, 100, 100}), shape(100, SHAPE_CUBE_BOX, {1, 2, 3}, {4, 5, 6}),
                   shape(10, 0, {-10, -10, 0}, {10, 10, 2000}), shape(10, 0, {}, {})}};
  GroundHits() {
    g.write("ISLA.GID", kit::gid_file(kit::gid_body(
                            {{}, {}, {}, {.half_x = 20, .half_y = 20, .flags = 1, .regions = {{.height = 55}}}})));
    gid_load(g.f().str("ISLA.GID"));
  }
  // A ground object: class word, shape, position, heading at +20.
  far_ptr object(uint16_t id, V3 pos, uint16_t heading = 0) {
    const uint16_t o = g.f().plant(std::vector<uint8_t>(24, 0));
    ds_wr16(o, 0);
    ds_wr16(static_cast<uint16_t>(o + 2), id);
    kit::put_lvec(static_cast<uint16_t>(o + 4), pos);
    ds_wr16(static_cast<uint16_t>(o + 20), heading);
    return make_far(cur_dgroup, o);
  }
  far_ptr seg(V3 now, V3 before) {
    const far_ptr a = make_far(cur_dgroup, kit::plant_lvec(g.f(), now));
    const far_ptr b = make_far(cur_dgroup, kit::plant_lvec(g.f(), before));
    const uint16_t sp = dg_sp;
    const far_ptr r = segment_hits_ground_object(a, b);
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(kit::get_lvec(static_cast<uint16_t>(far_off(a))), now);
    return r;
  }
};

TEST_F(GroundHits, ShapeBoxes) {
  const uint16_t lo = g.f().plant(std::vector<uint8_t>(6, 0)), hi = g.f().plant(std::vector<uint8_t>(6, 0));
  EXPECT_EQ(kv_shape_box(1, lo, hi), 57);  // 100 x 148 >> 8
  EXPECT_EQ(kit::get_svec(lo), (V3{-57, -57, -57}));
  EXPECT_EQ(kit::get_svec(hi), (V3{57, 57, 57}));
  kv_shape_box(0, lo, hi);
  EXPECT_EQ(kit::get_svec(lo), (V3{-10, -100, 0}));
  EXPECT_EQ(kit::get_svec(hi), (V3{10, 100, 100}));
  kv_shape_box(2, 0, hi);
  EXPECT_EQ(kit::get_svec(lo), (V3{-10, -100, 0}));
  EXPECT_EQ(kit::get_svec(hi), (V3{10, 10, 2000}));
}

TEST_F(GroundHits, AltitudeRangeAndCount) {
  const far_ptr tall = object(2, {0, 0, 0});
  kit::plant_near_list(g.f(), {tall}, 1);
  EXPECT_EQ(seg({0, 0, 875}, {0, 0, 900}), tall);
  EXPECT_EQ(seg({0, 0, 876}, {0, 0, 900}), 0u);
  // Within the segment's length of the new end only.
  EXPECT_EQ(seg({30, 0, 500}, {0, 0, 500}), tall);
  EXPECT_EQ(seg({31, 0, 500}, {61, 0, 500}), 0u);

  // Twelve under the point: the first ten are collected and walked from
  // the last; with the first far away, entries 1 to 10.
  std::vector<far_ptr> all;
  for (int i = 0; i < 12; ++i) all.push_back(object(2, {0, 0, 0}));
  kit::plant_near_list(g.f(), all, 12);
  EXPECT_EQ(seg({0, 0, 10}, {0, 0, 20}), all[9]);
  all[0] = object(2, {5000, 0, 0});
  kit::plant_near_list(g.f(), all, 12);
  EXPECT_EQ(seg({0, 0, 10}, {0, 0, 20}), all[10]);
}

// The new end is turned with the object's heading, the old end is not.
TEST_F(GroundHits, TheOldEndIsNotTurned) {
  for (const auto& [heading, hit] : {std::pair{uint16_t{0}, false}, std::pair{uint16_t{0x4000}, true}}) {
    SCOPED_TRACE(heading);
    const far_ptr o = object(0, {1000, 1000, 0}, heading);
    kit::plant_near_list(g.f(), {o}, 1);
    // Both ends beyond y = 100: a miss; turned, the new end lies beyond an
    // x face, which the unturned old end does not share.
    EXPECT_EQ(seg({1000, 1300, 10}, {1000, 1700, 10}), hit ? o : 0u);
  }
  // Turned, a new end along the turned box's length is inside at once;
  // unturned, both ends lie beyond the same x face.
  const far_ptr o = object(0, {1000, 1000, 0}, 0x4000);
  kit::plant_near_list(g.f(), {o}, 1);
  EXPECT_EQ(seg({1050, 1000, 10}, {1100, 1000, 10}), o);
}

TEST_F(GroundHits, LandAndGroundObjectsUnderAPoint) {
  const far_ptr a = object(3, {1000, 1000, 0}), b = object(3, {3000, 1000, 0}), c = object(3, {5000, 1000, 0});
  // The area list: entries 1 and 2 are the land.
  const uint16_t list = g.f().plant(std::vector<uint8_t>(12, 0));
  for (int i = 0; i < 3; ++i) ds_wr32(static_cast<uint16_t>(list + 4 * i), std::vector<far_ptr>{a, b, c}[i]);
  ds_wr32(KV_OBJ_LIST, make_far(cur_dgroup, list));
  ds_wr16(KV_FIRST_CLASS1, 1);
  ds_wr16(KV_FIRST_LAYER0, 3);
  auto at = [&](V3 p) { return make_far(cur_dgroup, kit::plant_lvec(g.f(), p)); };
  EXPECT_EQ(ground_under(at({1000, 1000, 0})), 0);
  EXPECT_NE(ground_under(at({3005, 1000, 0})), 0);
  EXPECT_NE(ground_under(at({5000, 990, 0})), 0);
  EXPECT_EQ(ground_under(at({4000, 1000, 0})), 0);

  // The near list's first two entries carry ground.
  kit::plant_near_list(g.f(), {a, b, c}, 2);
  const uint16_t out = g.f().plant(std::vector<uint8_t>(GQ_SIZE, 0));
  EXPECT_NE(ground_height_at(out, at({3005, 1000, 55040})), 0);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + GQ_OBJECT)), b);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + GQ_HEIGHT)), 55u);
  EXPECT_EQ(ground_height_at(out, at({3005, 1000, 55041})), 0);
  EXPECT_EQ(ground_height_at(out, at({5000, 1000, 0})), 0);
  EXPECT_NE(ground_height_at(out, at({1000, 1000, 0})), 0);
}

}  // namespace

}  // namespace test_sim_hit_detect
