// Hit-box capture of the enhanced view: which aircraft, ships and ground
// targets get boxes, their sizes and colours, and their corners.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh_capture.h"

namespace test_enhanced_enh_boxes {

namespace {

using kit::EnhHitWorld;
using kit::EnhWorldObject;

class EnhBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::enh_capture_machine(PROG_KV);
    b_.eye_matrix(kit::MAT16_IDENTITY, 3);
    b_.object_view(kit::MAT16_IDENTITY, 3);
    b_.eye(100, 100, 0);
    enh_wire = 1;
  }
  void TearDown() override { enh_reset(); }

  // A scene whose objects listed in `drawn` (near offsets) have records.
  const enh_snapshot& capture(const std::vector<uint16_t>& drawn = {}) {
    enh_scene_begin();
    for (uint16_t o : drawn) {
      enh_object(seg_lin(cur_dgroup, o), 1);
      enh_ts_object(0);
    }
    enh_scene_end();
    return *enh_snap_last_main;
  }
  kit::EnhStateBlock b_;
};

std::vector<float> corner(const enh_box_rec& b, int i) { return {b.corner[i][0], b.corner[i][1], b.corner[i][2]}; }
float width_x(const enh_box_rec& b) { return b.corner[1][0] - b.corner[0][0]; }

EnhWorldObject aircraft(uint8_t side) {
  EnhWorldObject o;
  o.kind = 0;
  o.side = side;
  o.pos[0] = 5000;
  o.boxes = {{{-10, -10, -10}, {10, 10, 10}}};
  return o;
}

TEST_F(EnhBoxes, OwnAircraftOnlyWhenSeenFromOutside) {
  EnhHitWorld w;
  w.objects = {aircraft(0), aircraft(1)};
  w.aircraft = 2;
  w.player = 0;
  const std::vector<uint16_t> objs = kit::enh_plant_hit_world(w);
  const enh_snapshot& cockpit = capture();
  ASSERT_EQ(cockpit.boxes.count, 1u);
  EXPECT_EQ(cockpit.boxes.data[0].friendly, 0);
  EXPECT_EQ(cockpit.boxes.data[0].object, -1);
  const enh_snapshot& outside = capture({objs[0]});
  ASSERT_EQ(outside.boxes.count, 2u);
  EXPECT_EQ(outside.boxes.data[0].friendly, 1);
  EXPECT_EQ(outside.boxes.data[0].object, 0);
  // Not in wire mode 1: no boxes.
  enh_wire = 0;
  EXPECT_EQ(capture({objs[0]}).boxes.count, 0u);
}

// Aircraft boxes: friendly x 4, enemies by the realism level, both times
// --hitbox-size / 100; ships and ground targets keep their size.
TEST_F(EnhBoxes, AircraftEnlargement) {
  struct Case {
    uint8_t realism;
    int hitbox_size;
    float enemy, friendly, ship, target;
  } cases[] = {
      {0, 100, 40, 80, 20, 20}, {1, 100, 30, 80, 20, 20}, {2, 100, 20, 80, 20, 20},
      {0xFF, 100, 80, 80, 20, 20}, {3, 100, 20, 80, 20, 20}, {0, 200, 80, 160, 20, 20},
  };
  for (const Case& c : cases) {
    kit::enh_capture_machine(PROG_KV);
    b_.eye_matrix(kit::MAT16_IDENTITY, 3);
    enh_wire = 1;
    enh_init_planes(100, c.hitbox_size);
    EnhHitWorld w;
    EnhWorldObject ship = aircraft(1);
    ship.kind = 1;
    w.objects = {aircraft(1), aircraft(0), ship};
    w.aircraft = 2;
    w.realism = c.realism;
    w.types = {{.min = {-10, -10, -10}, .max = {10, 10, 10}}};
    w.targets = {{.type_word = 0}};
    kit::enh_plant_hit_world(w);
    const enh_snapshot& s = capture();
    ASSERT_EQ(s.boxes.count, 4u);
    EXPECT_EQ(width_x(s.boxes.data[0]), c.enemy) << int{c.realism} << " " << c.hitbox_size;
    EXPECT_EQ(width_x(s.boxes.data[1]), c.friendly);
    EXPECT_EQ(width_x(s.boxes.data[2]), c.ship);
    EXPECT_EQ(width_x(s.boxes.data[3]), c.target);
  }
}

TEST_F(EnhBoxes, WhatIsSkipped) {
  EnhHitWorld w;
  EnhWorldObject sunk = aircraft(1), ship = aircraft(1), out26 = aircraft(1), out27 = aircraft(1), other = aircraft(1),
                 bare = aircraft(1);
  sunk.kind = ship.kind = 1;
  sunk.flags25 = 0;
  out26.flags26 = 1;
  out27.flags27 = 1;
  other.kind = 2;
  bare.no_hitbox = true;
  w.objects = {out26, out27, bare, aircraft(1), ship, sunk, other};
  w.aircraft = 4;
  w.types = {{.min = {-1, -1, -1}, .max = {1, 1, 1}},
             {.min = {-2, -2, -2}, .max = {2, 2, 2}, .ems = 1},
             {.min = {-3, -3, -3}, .max = {3, 3, 3}, .ems = 2},
             {.min = {-4, -4, -4}, .max = {4, 4, 4}}};
  w.type_count = 3;  // the last type lies beyond the count
  w.targets = {{.type_word = 0}, {.type_word = 1}, {.type_word = 2}, {.type_word = 3}, {.type_word = 0x2000}};
  kit::enh_plant_hit_world(w);
  const enh_snapshot& s = capture();
  std::vector<float> widths;
  for (uint32_t i = 0; i < s.boxes.count; ++i) widths.push_back(width_x(s.boxes.data[i]));
  // The live aircraft (x 2 at realism 0), the ship, the DOS and the EMS
  // target, and the type word's bit 13 is not part of the type.
  EXPECT_EQ(widths, (std::vector<float>{40, 20, 2, 4, 2}));
}

TEST_F(EnhBoxes, CornersAgainstHandComputedValues) {
  EnhHitWorld w;
  EnhWorldObject ship = aircraft(1);
  ship.kind = 1;
  ship.pos[0] = 1000;
  ship.pos[1] = 2000;
  ship.pos[2] = 300;
  ship.box_shift = 1;
  ship.boxes = {{{-10, -20, -5}, {10, 20, 5}}};
  ship.matrix = {0, 16384, 0, -16384, 0, 0, 0, 0, 16384};  // right = world y, forward = -x
  EnhWorldObject level = ship;                           // no valid matrix: from its angles (level)
  level.matrix_flag = false;
  level.matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  w.objects = {ship, level};
  w.types = {{.flags = 0x20, .shift = 1, .radius = 100}, {.min = {-10, -20, -5}, .max = {10, 20, 5}}};
  w.targets = {{.cls = 2, .type_word = 0, .pos = {10, 20, 0}},
               {.cls = 16, .type_word = 0x8001, .pos = {0, 0, 0}, .heading = 0x4000, .owner_class = 2}};
  kit::enh_plant_hit_world(w);
  const uint16_t sp = dg_sp;
  const enh_snapshot& s = capture();
  EXPECT_EQ(dg_sp, sp);
  ASSERT_EQ(s.boxes.count, 4u);
  // corner 0 = (-20, -40, -10) turned: (40, -20, -10) + (900, 1900, 300).
  EXPECT_EQ(corner(s.boxes.data[0], 0), (std::vector<float>{940, 1880, 290}));
  EXPECT_EQ(corner(s.boxes.data[0], 7), (std::vector<float>{860, 1920, 310}));
  EXPECT_EQ(corner(s.boxes.data[1], 0), (std::vector<float>{880, 1860, 290}));
  // Cube of h = 100 x 148 >> 8 = 57, times 2, at (10, 20, 0) x 2, eye (100, 100, 0).
  EXPECT_EQ(corner(s.boxes.data[2], 0), (std::vector<float>{-194, -174, -114}));
  EXPECT_EQ(corner(s.boxes.data[2], 7), (std::vector<float>{34, 54, 114}));
  EXPECT_EQ(s.boxes.data[2].friendly, 1);  // class 2, player on side 0
  EXPECT_EQ(s.boxes.data[2].object, -1);
  // A quarter turn: x' = y, y' = -x; corner 1 = (10, -20, -5) -> (-20, -10, -5).
  EXPECT_EQ(corner(s.boxes.data[3], 1), (std::vector<float>{-120, -110, -5}));
  EXPECT_EQ(s.boxes.data[3].friendly, 1);  // class from the owner (bit 15)
}

}  // namespace

}  // namespace test_enhanced_enh_boxes
