// Placement of an object relative to the eye: eye-axis position and depth,
// the 16-bit frame, the nearest box depth, apparent size, point projection
// and the lvec box operations.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "kit/kit_r3d.h"
#include "world/matrix.h"
#include "world/r3d_camera.h"
#include "world/r3d_place.h"
#include "world/vec_math.h"

namespace test_world_r3d_place {

namespace {

int16_t rd16(uint32_t a) { return static_cast<int16_t>(lin_rd16(a)); }
int32_t rd32(uint32_t a) { return static_cast<int32_t>(lin_rd32(a)); }

struct Place : ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Programs, Place, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

TEST_P(Place, PositionIsEyeRelativeWithTheDepthKeptBeyondTheNearPlane) {
  kit::R3dScene sc({.id = GetParam(), .eye_pos = {1000, 2000, 3000}});
  const uint32_t s = sc.st();
  struct Case {
    int32_t y;
    int32_t depth;
  };
  for (const Case c : {Case{5000, 5000}, Case{50, 128}, Case{-70000, 128}, Case{0x12345, 0x12345}}) {
    const uint16_t inst = sc.instance(0, {1100, 2000 + c.y, 2970}, {1, 2, 3});
    const int16_t hi = obj_set_position(inst);
    EXPECT_EQ(hi, static_cast<int16_t>(static_cast<uint32_t>(c.y) >> 16)) << c.y;
    EXPECT_EQ(rd32(s + 0x9EF), 100);
    EXPECT_EQ(rd32(s + 0x9F3), c.y);
    EXPECT_EQ(rd32(s + 0x9F7), -30);
    // The eye looks along +y unturned: eye axes are world axes.
    EXPECT_EQ(rd32(s + 0x9FB), 100);
    EXPECT_EQ(rd32(s + 0x9FF), c.y);
    EXPECT_EQ(rd32(s + 0xA03), -30);
    EXPECT_EQ(rd32(s + 0xA41), c.depth) << c.y;
    EXPECT_EQ(lin_rd16(s + 0x21B6), 1);
    EXPECT_EQ(lin_rd16(s + 0x21BA), 3);
  }
}

// The frame: the object's largest eye-axis coordinate plus its radius,
// shifted by its size shift, must be at most 16299; else the smallest k
// that brings it there.
TEST_P(Place, FrameShiftIsTheSmallestThatFits) {
  struct Case {
    int32_t y, radius;
    int16_t size_shift, g, vshift;
  };
  const Case cases[] = {
      {100000, 5000, 0, 3, -3},  // 105000 >> 3 = 13125
      {16000, 299, 0, 0, 0},     // 16299 fits
      {16000, 300, 0, 1, -1},    // 16300 needs one more
      {60000, 5200, 2, 3, -1},   // 65200 >> 2 = 16300
      {60000, 5196, 2, 2, 0},    // 65196 >> 2 = 16299
      {32000, 598, 0, 1, -1},    // 32598 >> 1 = 16299 fits
      {32000, 600, 0, 2, -2},    // 32600 >> 1 = 16300 needs two
  };
  for (const Case& c : cases) {
    kit::R3dScene sc({.id = GetParam()});
    const uint32_t s = sc.st();
    const uint16_t inst = sc.instance(0, {-40, c.y, 24});
    lin_wr16(s + 0x9AA, static_cast<uint16_t>(c.size_shift));
    lin_wr32(s + 0xA2D, static_cast<uint32_t>(c.radius));
    obj_set_position(inst);
    obj_set_orientation();
    EXPECT_EQ(rd32(s + 0xA31), c.y);
    EXPECT_EQ(rd16(s + 0x9AE), c.g) << c.y << " " << c.radius;
    EXPECT_EQ(rd16(s + 0x9AC), c.vshift) << c.y << " " << c.radius;
    EXPECT_EQ(rd16(s + 0xA45), c.y >> c.g);
    EXPECT_EQ(rd16(s + 0xA0D), -40 >> c.g);
    EXPECT_EQ(rd16(s + 0xA0F), c.y >> c.g);
    EXPECT_EQ(rd16(s + 0xA11), 24 >> c.g);
  }
}

// Object axes: the object's matrix times the eye's is object to eye; its
// transpose takes the eye-relative position and the light into object axes.
TEST_P(Place, OrientationTurnsPositionAndLightIntoObjectAxes) {
  kit::R3dScene sc({.id = GetParam(), .eye_angles = {0, 0, 0x1000}});
  const uint32_t s = sc.st();
  lin_wr16(sc.nl() + 8, 100);
  lin_wr16(sc.nl() + 10, 500);
  lin_wr16(sc.nl() + 12, static_cast<uint16_t>(-50));
  const uint16_t inst = sc.instance(0, {300, 4000, -200}, {0x0400, 0, 0x2000});
  obj_set_position(inst);
  obj_set_orientation();
  // Reference: the matrix routines on copies.
  const uint32_t m = near_lin(stk_alloc(0x100));
  lin_wr16(m + 0xC0, 0x0400);
  lin_wr16(m + 0xC2, 0);
  lin_wr16(m + 0xC4, 0x2000);
  r3d_mat_from_angles(m + 0xC0, m);              // object
  r3d_mat_mul(m, s + 0x9B6, m + 0x20);           // object to eye
  r3d_mat_transpose(m);                          // world to object
  for (uint32_t k = 0; k < 18; k += 2) {
    EXPECT_EQ(lin_rd16(s + 0x9C9 + k), lin_rd16(m + 0x20 + k)) << k;
    EXPECT_EQ(lin_rd16(s + 0x9DC + k), lin_rd16(m + k)) << k;
  }
  // 4200 is the largest coordinate: frame shift 0.
  lin_wr16(m + 0x40, 300);
  lin_wr16(m + 0x42, 4000);
  lin_wr16(m + 0x44, static_cast<uint16_t>(-200));
  vec_rotate_n(m + 0x40, m, m + 0x50);
  vec_rotate_n(sc.nl() + 8, m, m + 0x60);
  for (uint32_t k = 0; k < 6; k += 2) {
    EXPECT_EQ(lin_rd16(s + 0xA07 + k), lin_rd16(m + 0x50 + k)) << k;
    EXPECT_EQ(lin_rd16(s + 0xA3B + k), lin_rd16(m + 0x60 + k)) << k;
  }
}

TEST_P(Place, NearDepthFromRadiusOrBox) {
  kit::ShapeDef box = kit::simple_shape(40, 2);
  box.box_min = {-5, -7, -3};
  box.box_max = {6, 9, 4};
  kit::ShapeDef round = box;
  round.flags = 0x20;
  kit::R3dScene sc({.id = GetParam(), .shapes = {box, round}});
  const uint32_t s = sc.st();
  for (int16_t id : {int16_t{0}, int16_t{1}}) {
    const uint16_t inst = sc.instance(id, {0, 3000, 0});
    lin_wr32(s + 0xA27, sc.shape(id));
    lin_wr16(s + 0x9AA, 2);
    lin_wr32(s + 0xA2D, 160);
    obj_set_position(inst);
    obj_set_orientation();
    // Unturned: the depth axis picks the box's y range; min(-7, 9) << 2.
    const int32_t want = id == 1 ? 3000 - 160 : 3000 - 28;
    EXPECT_EQ(obj_near_depth(), want) << id;
    EXPECT_EQ(rd32(s + 0xA35), want) << id;
  }
}

TEST_P(Place, ApparentSizeAndPointProjection) {
  kit::R3dScene sc({.id = GetParam()});
  const uint16_t pt = sc.game().flight().plant(std::vector<uint8_t>(12, 0));
  const uint16_t out = sc.game().flight().plant(std::vector<uint8_t>(8, 0));
  auto put = [&](int32_t x, int32_t y, int32_t z) {
    ds_wr32(pt, static_cast<uint32_t>(x));
    ds_wr32(static_cast<uint16_t>(pt + 4), static_cast<uint32_t>(y));
    ds_wr32(static_cast<uint16_t>(pt + 8), static_cast<uint32_t>(z));
  };
  // The quotient as each program forms it: a division in the flight
  // program, the scaling routine in the mission shell.
  auto want = [&](int32_t v, int32_t y) -> int32_t {
    if (y == 0) return 0;
    if (GetParam() == PROG_KV) {
      const int64_t q = int64_t{v} * 128 / y;
      return q > INT32_MAX || q < INT32_MIN ? 0 : static_cast<int32_t>(q);
    }
    const uint32_t t = near_lin(stk_alloc(8));
    lin_wr32(t, static_cast<uint32_t>(v));
    lin_wr32(t + 4, 0);
    r3d_proj32(t, t + 4, y, 128);
    return static_cast<int32_t>(lin_rd32(t));
  };
  struct Case {
    int32_t x, y, z;
  };
  for (const Case c : {Case{100, 400, -50}, Case{1000, 2000, 7}, Case{-9000, 300000, 123456}, Case{5, 0, 5},
                       Case{0x7FFFFFFF, 129, 1}}) {
    put(c.x, c.y, c.z);
    const uint16_t saved = dg_sp;
    EXPECT_EQ(apparent_size(pt), want(c.x, c.y)) << c.x << "," << c.y;
    pt_project(pt, out);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), want(c.x, c.y));
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), want(c.z, c.y));
    dg_sp = saved;
  }
  // The worked case: (100, 400, -50) at zoom 7 is (32, -16) in the flight
  // program, centred (192, 116); the mission shell's scaling, centred alike.
  put(100, 400, -50);
  const uint16_t saved = dg_sp;
  const int32_t cx = 160 + want(100, 400), cy = 100 - want(-50, 400);
  dg_sp = saved;
  if (GetParam() == PROG_KV) {
    EXPECT_EQ(cx, 192);
    EXPECT_EQ(cy, 116);
  }
  pt_project(pt, out);
  pt_add_centre(out);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), cx);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), cy);
  // The flight program's overflow: 7FFFFFFFh x 128 / 1 is beyond 32 bits.
  if (GetParam() == PROG_KV) {
    put(0x7FFFFFFF, 1, 0);
    EXPECT_EQ(apparent_size(pt), 0);
  }
}

TEST(LBox, OrderAndOverlap) {
  kit::R3dScene sc;
  auto lvec = [&](int32_t x, int32_t y, int32_t z) {
    std::vector<uint8_t> b(12);
    const int32_t v[] = {x, y, z};
    for (size_t c = 0; c < 3; ++c)
      for (size_t k = 0; k < 4; ++k) b[4 * c + k] = static_cast<uint8_t>(static_cast<uint32_t>(v[c]) >> (8 * k));
    return sc.game().flight().plant(b);
  };
  auto at = [](uint16_t v, int c) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(v + 4 * c))); };
  const uint16_t a = lvec(5, -1, 7), b = lvec(-5, 3, 7);
  lbox_order(a, b);
  EXPECT_EQ(at(a, 0), -5);
  EXPECT_EQ(at(b, 0), 5);
  EXPECT_EQ(at(a, 1), -1);
  EXPECT_EQ(at(b, 1), 3);
  EXPECT_EQ(at(a, 2), 7);
  EXPECT_EQ(at(b, 2), 7);
  const uint16_t amin = lvec(0, 0, 0), amax = lvec(10, 10, 10);
  struct Case {
    int32_t lo[3], hi[3];
    int16_t overlap;
  };
  const Case cases[] = {
      {{10, 0, 0}, {20, 10, 10}, 1},     // touching in a face
      {{11, 0, 0}, {20, 10, 10}, 0},     // one apart
      {{-5, -5, -5}, {-1, 5, 5}, 0},
      {{2, 2, 2}, {3, 3, 3}, 1},         // inside
      {{0, 0, 10}, {10, 10, 10}, 1},     // a flat box on the top face
      {{0, 0, -3}, {10, 10, -1}, 0},
  };
  for (const Case& c : cases) {
    const uint16_t bmin = lvec(c.lo[0], c.lo[1], c.lo[2]), bmax = lvec(c.hi[0], c.hi[1], c.hi[2]);
    EXPECT_EQ(lbox_overlap(amin, amax, bmin, bmax), c.overlap) << c.lo[0] << "," << c.lo[2];
    EXPECT_EQ(lbox_overlap(bmin, bmax, amin, amax), c.overlap);
  }
}

}  // namespace

}  // namespace test_world_r3d_place
