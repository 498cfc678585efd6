// The flight loop flying a mission for real: 200 frames of a 40-plane
// fighting world, the frame's input scripted in its raw record, the
// controls, the view input and the simulation step the game's own, the
// drawing recorded; rng_sim stays locked between the steps.
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "flight/flight_loop.h"
#include "flight/input_records.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_flight_loop.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_player_plane.h"
#include "kit/kit_seam.h"
#include "sim/object_rec.h"

namespace test_flight_flight_run {

namespace {

constexpr uint16_t SIM_LOCK_BYTE = 0x44C5, STEP_COUNT_AT = 0x06A5;
constexpr int FRAMES = 200;

void put16(uint16_t raw, uint16_t off, int16_t v) { ds_wr16(static_cast<uint16_t>(raw + off), static_cast<uint16_t>(v)); }

}  // namespace

TEST(FlightRun, TwoHundredFramesOfAFortyPlaneMission) {
  kit::catch_fatal_and_exit();
  kit::PilotsWorld w({.flights = 10, .members = 4, .gap = 6000, .spacing = 20000});
  kit::arm_dogfight(w);
  kit::plant_effect_stubs();
  kit::LoopRig rig(w.f());
  kit::SeamRecorder& rec = rig.rec();
  rec.pass_built();
  rec.fake("input_poll");     // the rig scripts the raw record
  rec.fake("kv_draw_frame");  // drawn frames are recorded, not drawn
  rec.fake("vcr_put");        // the tape is captured, not written
  rec.fake("vcr_put_data");
  // Quiet answers of the routines not built yet that the step asks.
  rec.result("map_target", 0);
  rec.result("autopilot_check", 0);
  rec.result("orders_items", 0);
  rec.result("radio_menu_key", -1);
  rec.result("str", 0);
  rec.result("view_get", 1);
  ds_wr16(KV_PLAYER_PLANE, w.planes().at(0));

  int unlocked_between = 0;
  rig.on_poll = [&](int frame, uint16_t raw) {
    if (frame > 1 && (ds_rd8(SIM_LOCK_BYTE) & 0x80) == 0) ++unlocked_between;  // after each step
    if (frame > FRAMES) {
      ds_wr8(KV_END_STATE, 1);  // the flight ends before the next step
      return;
    }
    // The keyboard stick sweeping gently and a rudder key every third frame.
    ds_wr8(static_cast<uint16_t>(raw + RAW_FLAGS33), 0x02 | (frame % 3 == 0 ? 0x08 : 0));
    put16(raw, RAW_KEY_STICK_X, static_cast<int16_t>((frame * 13) % 81 - 40));
    put16(raw, RAW_KEY_STICK_Y, static_cast<int16_t>((frame * 7) % 41 - 20));
  };
  const kit::Stop st = w.f().run([&] { EXPECT_EQ(rig.run(16, FRAMES + 10), 1); });
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, std::nullopt);
  EXPECT_EQ(rig.frames(), FRAMES + 1);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(STEP_COUNT_AT)), FRAMES);
  EXPECT_EQ(rec.of("sim_step").size(), static_cast<size_t>(FRAMES));
  EXPECT_EQ(rec.of("kv_draw_frame").size(), static_cast<size_t>(FRAMES));
  EXPECT_EQ(unlocked_between, 0);
  // One end record, at the end.
  EXPECT_EQ(rig.tape().of_type(TAPE_END).size(), 1u);
}

}  // namespace test_flight_flight_run
