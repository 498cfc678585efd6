// The orbit camera's servos, its ground clamp, the trail ring's delay and
// the free camera, on a small synthetic world.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "flight/frame_time.h"
#include "flight/vcr_views.h"
#include "flight/views.h"
#include "kit/kit_synth.h"
#include "kit/kit_views.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"

namespace test_flight_view_servos {

namespace {

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
uint16_t at(uint16_t base, uint32_t n) { return static_cast<uint16_t>(base + n); }

TEST(ViewServos, InitLimitsSnapAndStep) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  const uint16_t s = f.plant(std::vector<uint8_t>(SERVO_BYTES, 0));
  struct Case {
    const char* what;
    int16_t speed;
    uint8_t shift;
    int16_t value, target, vel, acc, dt;
    int16_t limit, step;
    uint16_t snap;
    int16_t new_vel, new_acc, new_value;
  };
  const Case cases[] = {
      // Near the target: velocity d >> shift, acceleration reset, scaled by dt.
      {"snap", 1000, 2, 0, 1000, 0, 7, 256, 250, 62, 4000, 250, 0, 250},
      {"snap dt 512", 1000, 2, 0, 1000, 0, 7, 512, 250, 62, 4000, 250, 0, 500},
      {"snap dt 128", 1000, 2, 0, 1000, 0, 7, 128, 250, 62, 4000, 250, 0, 125},
      // Far: the acceleration builds by its step toward its limit.
      {"far", 100, 1, 0, 10000, 0, 0, 256, 50, 25, 200, 25, 25, 25},
      {"far at limit", 100, 1, 0, 10000, 95, 50, 256, 50, 25, 200, 100, 50, 100},  // max speed
      {"far below", 100, 1, 0, -10000, 0, 0, 256, 50, 25, 200, -25, 25, -25},
      // Moving away from a near target: not snapped, turned round.
      {"away", 100, 1, 0, 100, -50, 0, 256, 50, 25, 200, -25, 25, -25},
      // The snap distance wraps at 16 bits: the remaining distance bounds.
      {"remaining", 20000, 2, 0, 15000, 14000, 0, 256, 5000, 1250, 14464, 15000, 1250, 15000},
      // Angles: the difference wraps.
      {"wrap", 1000, 2, 32000, -32000, 0, 0, 256, 250, 62, 4000, 384, 0, 32384},
      // Tiny speeds keep limits of 1.
      {"tiny", 1, 3, 0, 0, 0, 0, 256, 1, 1, 8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ds_wr16(KV_DT, static_cast<uint16_t>(c.dt));
    wr(at(s, SERVO_SPEED), c.speed);
    ds_wr8(at(s, SERVO_SHIFT), c.shift);
    servo_init(s);
    EXPECT_EQ(rd(at(s, SERVO_ACC_LIMIT)), c.limit) << c.what;
    EXPECT_EQ(rd(at(s, SERVO_ACC_STEP)), c.step) << c.what;
    EXPECT_EQ(ds_rd16(at(s, SERVO_SNAP)), c.snap) << c.what;
    wr(at(s, SERVO_VALUE), c.value);
    wr(at(s, SERVO_TARGET), c.target);
    wr(at(s, SERVO_VEL), c.vel);
    wr(at(s, SERVO_ACC), c.acc);
    EXPECT_EQ(servo_step(s), c.new_value) << c.what;
    EXPECT_EQ(rd(at(s, SERVO_VALUE)), c.new_value) << c.what;
    EXPECT_EQ(rd(at(s, SERVO_VEL)), c.new_vel) << c.what;
    EXPECT_EQ(rd(at(s, SERVO_ACC)), c.new_acc) << c.what;
  }
}

TEST(ViewServos, SnapSetsEveryServoToItsTarget) {
  kit::SynthFlight f;
  for (uint16_t s = VW_SERVO_DIST; s < VW_FIRST_EVENT; s = at(s, SERVO_BYTES)) {
    wr(at(s, SERVO_VALUE), 1);
    wr(at(s, SERVO_TARGET), static_cast<int32_t>(s));
    wr(at(s, SERVO_VEL), 5);
    wr(at(s, SERVO_ACC), 6);
  }
  servos_snap();
  for (uint16_t s = VW_SERVO_DIST; s < VW_FIRST_EVENT; s = at(s, SERVO_BYTES)) {
    EXPECT_EQ(ds_rd16(at(s, SERVO_VALUE)), s);
    EXPECT_EQ(rd(at(s, SERVO_VEL)), 0);
    EXPECT_EQ(rd(at(s, SERVO_ACC)), 0);
  }
}

TEST(ViewServos, GroundClampKeepsLimitsOrFloors) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  const uint16_t plane = w.add({});
  const uint16_t ship = w.add({.kind = KIND_SHIP, .type = 2, .pilot = 0});
  const uint16_t fmd = f.plant(std::vector<uint8_t>(FMD_GEAR_HEIGHT + 2, 0));
  wr(at(fmd, FMD_GEAR_HEIGHT), 12);
  ds_wr16(at(plane, PLANE_FM + FM_FMD), fmd);
  wr(at(plane, PLANE_GROUND_H), 50);
  const auto asin_of = [](int32_t h, int16_t d) { return static_cast<int16_t>(asin16(ldiv_sat(h * 16384, d))); };
  struct Case {
    const char* what;
    uint16_t obj;
    int32_t alt;
    int16_t pitch, dist, want;
  };
  const Case cases[] = {
      {"high enough", ship, 600, -8000, 400, -8000},
      {"far below", ship, -1000, 3000, 1000, -16000},
      {"limited", ship, 600, 8000, 1000, asin_of(500, 1000)},
      {"under the limit", ship, 600, -3000, 1000, -3000},
      {"plane standing", plane, 62, 5000, 400, 0},  // its own ground level (50 + 12)
      {"plane airborne", plane, 70, 5000, 400, asin_of(-30, 400)},
  };
  for (const Case& c : cases) {
    ds_wr16(KV_VIEW_TARGET, c.obj);
    ds_wr32(at(c.obj, OBJ_ALT), static_cast<uint32_t>(c.alt));
    EXPECT_EQ(orbit_ground_clamp(c.pitch, c.dist), c.want) << c.what;
  }
}

TEST(ViewServos, TrailReplaysAtItsDelay) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  const uint16_t player = w.add({});
  w.lists();
  views_init();
  EXPECT_EQ(rd(VW_TRAIL_DELAY), 24);  // 24 steps at a frame step of 256
  for (int32_t k = 1; k <= 30; ++k) {
    ds_wr32(at(player, OBJ_X), static_cast<uint32_t>(k));
    trail_record(player);
  }
  EXPECT_EQ(rd(VW_TRAIL_WRITE), 30);
  EXPECT_EQ(rd(VW_TRAIL_REPLAY), 6);
  trail_frame();
  EXPECT_EQ(ds_rd32(VW_CAM_POS), 6u);
  // A shorter delay is caught up two entries a step.
  wr(VW_TRAIL_DELAY, 10);
  trail_record(player);
  EXPECT_EQ(rd(VW_TRAIL_REPLAY), 8);
  // Before 24 entries the replay stays at the start: entry 0 is the
  // player's position at mission start.
  ds_wr32(at(player, OBJ_X), 77);
  views_init();
  trail_record(player);
  EXPECT_EQ(rd(VW_TRAIL_REPLAY), 0);
  trail_frame();
  EXPECT_EQ(ds_rd32(VW_CAM_POS), 77u);
  // The delay is at most 98 frames.
  ds_wr16(KV_DT, 16);
  views_init();
  EXPECT_EQ(rd(VW_TRAIL_DELAY), 98);
}

TEST(ViewServos, FreeCameraStaysAtAltitude100) {
  kit::SynthFlight f;
  kit::ViewWorld w(f);
  ds_wr32(VW_CAM_POS + 8, 150);
  wr(VW_CAM_ROLL, 99);
  ds_wr32(VW_MOTION, 10);
  ds_wr32(VW_MOTION + 8, static_cast<uint32_t>(-200));
  freecam_frame();
  EXPECT_EQ(ds_rd32(VW_CAM_POS), 10u);
  EXPECT_EQ(ds_rd32(VW_CAM_POS + 8), 100u);
  EXPECT_EQ(rd(VW_CAM_ROLL), 0);
}

}  // namespace

}  // namespace test_flight_view_servos
