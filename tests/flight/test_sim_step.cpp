// The simulation step: its fixed order of calls, the simulation generator's
// lock, the autopilot's time skip and its end on a changed map target, the
// stick, throttle and landing stop, the command table, the debug time
// limit, the gear animation and the guns' jam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/sim_step.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_player_plane.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/game_rng.h"

namespace test_flight_sim_step {

namespace {

// Offsets as the step's variables lay them out.
constexpr uint16_t STEP_COUNT = 0x06A5, AP_STATE = 0x069C, AP_OVERRIDE = 0x069D, AP_VIEW_CMDS = 0x069E;
constexpr uint16_t AP_BLOCK = 0x06A9, AP_TIMER = 0x4382, AP_TARGET = 0x4346, AP_COPY = 0x433A;
constexpr uint16_t GEAR_MOTION = 0x06B5, FLAP_SOUND = 0x435C, BRAKE_SOUND = 0x435E;
constexpr uint16_t UNJAM_CHANCE = 0x4360, JAM_TIMER = 0x4362, JAM_A = 0x4364, JAM_B = 0x4366;
constexpr uint16_t LIMIT_SLOT = 0x4334, LIMIT_ON = 0x053A, LIMIT_SECONDS = 0x053C;
constexpr uint16_t MENU_SHOWN = 0x1206, ORDERS_ITEMS = 0x434C, ORDERS_COUNT = 0x434A, ORDERS_REBUILT = 0x4348;
constexpr uint16_t RNG_SIM = 0x4454, LOCK_BYTE = 0x44C5;
constexpr uint16_t VIEW_FLAG = 0x19F2, G_BLOCK = 0x579A, G_LEVEL = 0x5798, G_WORD = 0x579B;
constexpr uint16_t OPT7 = 0x42CF, OPT9 = 0x42D1, OPT11 = 0x42D3, FEATURES = 0x3FD1;
constexpr uint16_t DT = 0x711E;
constexpr uint16_t FLIGHT_ENDED = 0x5C8F, CARRIER_LANDING = 0x5C97, HOME_LANDING = 0x5C98;
// Plane fields.
constexpr uint16_t P_X = 4, P_ALT = 12, P_FLAGS26 = 26, P_FLAGS28 = 28, P_VEL = 112;
constexpr uint16_t P_ROLL_IN = 172, P_PITCH_IN = 174, P_YAW_IN = 176, P_THROTTLE = 178, P_GUNS = 94;
constexpr uint8_t GEAR = 0x10;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int32_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

std::vector<std::string> names(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log) out.push_back(l.substr(0, l.find(' ')));
  return out;
}

struct SimStep : ::testing::Test {
  kit::SynthFlight f;
  kit::PlayerPlane pp{f};
  kit::SeamRecorder seam;
  uint16_t controls = 0;
  std::string P;  // the player plane's offset as the log prints it

  SimStep() {
    kit::catch_fatal_and_exit();
    controls = f.plant(std::vector<uint8_t>(20));
    ds_wr8(at(controls, 8), 255);
    seam.result("map_target", 0);
    seam.result("autopilot_check", 0);
    seam.result("radio_menu_key", -1);
    seam.result("shape_nvariants", 4);  // gear frames 0..3
    seam.result("near_grid_update", 0);
    seam.result("str", 0);
    wr(DT, 256);
    P = std::to_string(pp.plane);
  }
  void command(int16_t c) { wr(at(controls, 16), c); }
  int16_t step() {
    seam.clear();
    return sim_step(controls);
  }
  // The messages shown, as "index/priority", in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    std::string index;
    for (const std::string& l : seam.log()) {
      if (l.rfind("str 1 ", 0) == 0) index = l.substr(6);
      if (l.rfind("msg_show ", 0) == 0) {
        const size_t a = l.find(' ', 9);
        out.push_back(index + "/" + l.substr(a + 1, l.find(' ', a + 1) - a - 1));
      }
    }
    return out;
  }
  std::string stop_of(int16_t c) {
    command(c);
    try {
      step();
    } catch (const kit::Fatal& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(SimStep, OneStepCallsInTheFixedOrderAndLocksTheGenerator) {
  pp.airborne();
  seam.result("near_grid_update", 1);
  wr(at(controls, 14), 1);  // fire
  ds_wr32(STEP_COUNT, 41);
  ds_wr32(0x4086, 70000);  // sim_time
  bool unlocked_inside = false;
  seam.on("fx_run", [&] { unlocked_inside = (ds_rd8(LOCK_BYTE) & 0x80) == 0; });
  EXPECT_EQ(step(), 0);
  const std::vector<std::string> want = {
      "vcr_poll_panel", "sx_clear_continuous", "fx_run", "gauges_update", "world_ai_update", "vcr_poll_panel",
      "camera_follow", "clouds_nop2", "sky_update", "realism_timer", "msg_tick", "flak_fire_all",
      "spotting_update", "g_load_update", "vcr_poll_panel", "near_grid_update", "near_objects_build", "gun_fire",
      "ordnance_update", "proximity_update", "impacts_update", "vcr_poll_panel", "goal_update", "damage_apply",
      "lso_frame", "clock_tick", "radio_tick", "advice_step", "midair_grace_tick", "trail_record"};
  EXPECT_EQ(names(seam.log()), want);
  EXPECT_EQ(seam.of("camera_follow"), std::vector<std::string>{"camera_follow " + P});
  EXPECT_EQ(seam.of("trail_record"), std::vector<std::string>{"trail_record " + P});
  // The player's guns: selector 0, the plane's angles, the shot record {player, 15, 1}.
  ASSERT_EQ(seam.of("gun_fire").size(), 1u);
  EXPECT_EQ(seam.of("gun_fire")[0].rfind("gun_fire 0 " + P + " " + std::to_string(pp.plane + 16) + " ", 0), 0u);
  EXPECT_EQ(ds_rd8(at(pp.plane, 68)) & 1, 1);
  EXPECT_EQ(ds_rd8(at(pp.plane, 72)) & 1, 1);
  EXPECT_TRUE(unlocked_inside);
  EXPECT_EQ(ds_rd8(LOCK_BYTE) & 0x80, 0x80);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(STEP_COUNT)), 42);
  EXPECT_EQ(ds_rd32(0x4086), 70000u + 256u);  // plus dt

  // Outside the step a draw gets the locked value and leaves the state alone.
  std::vector<uint8_t> before(118);
  for (uint16_t i = 0; i < 118; ++i) before[i] = ds_rd8(at(RNG_SIM, i));
  EXPECT_EQ(kv_rng_next(RNG_SIM), 0xFFFF);
  for (uint16_t i = 0; i < 118; ++i) EXPECT_EQ(ds_rd8(at(RNG_SIM, i)), before[i]) << i;
}

TEST_F(SimStep, SkippedUpdatesAndAPlayerDown) {
  // Mission type 5 has no flak; option 7 keeps +171; a player down fires
  // nothing, gets no advice and the step returns 2.
  pp.airborne();
  ds_wr8(0x477C, 5);
  ds_wr8(OPT7, 1);
  ds_wr8(at(pp.plane, 171), 9);
  ds_wr8(at(pp.plane, P_FLAGS26), 1);
  wr(at(controls, 14), 1);
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(seam.find("flak_fire_all"), -1);
  EXPECT_EQ(seam.find("gun_fire"), -1);
  EXPECT_EQ(seam.find("advice_step"), -1);
  EXPECT_EQ(ds_rd8(at(pp.plane, 171)), 9);
  ds_wr8(OPT7, 0);
  ds_wr8(0x477C, 0);
  wr(0x4791, 47);
  step();
  EXPECT_EQ(seam.find("flak_fire_all"), -1);
  EXPECT_EQ(ds_rd8(at(pp.plane, 171)), 0);
}

TEST_F(SimStep, ADueTimeSkipIsTheWholeStep) {
  pp.airborne();
  ds_wr8(AP_STATE, 2);
  command(13);  // not read
  wr(at(controls, 14), 1);
  ds_wr32(STEP_COUNT, 7);
  ds_wr8(at(pp.plane, P_FLAGS26), 1);  // even with the player down: 0
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(seam.log(), (std::vector<std::string>{"vcr_poll_panel", "map_target", "autopilot_jump",
                                                   "view_force_cmd 28", "redraw_all", "camera_follow " + P}));
  EXPECT_EQ(ds_rd8(AP_STATE), 0);
  EXPECT_EQ(rd(AP_BLOCK), 3);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(STEP_COUNT)), 8);
  EXPECT_EQ(ds_rd8(LOCK_BYTE) & 0x80, 0x80);
}

TEST_F(SimStep, AChangedMapTargetLeavesTheAutopilot) {
  const uint16_t a = f.plant(std::vector<uint8_t>(12, 0x11)), b = f.plant(std::vector<uint8_t>(12, 0x11));
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(AP_COPY, i), 0x11);
  struct Case {
    uint16_t kept, now;
    uint16_t poke;  // a byte of the map target made to differ (12: none)
    bool changed;
  };
  const Case cases[] = {
      {a, a, 12, false}, {a, b, 12, false},  // the same 8 bytes at another place
      {a, b, 8, false},                      // only bytes past the eighth differ
      {a, b, 7, true},  {a, 0, 12, true}, {0, a, 12, true}, {0, 0, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kept << " " << c.now << " " << c.poke);
    pp.airborne();
    ds_wr8(at(b, 7), 0x11);
    ds_wr8(at(b, 8), 0x11);
    if (c.poke < 12) ds_wr8(at(b, c.poke), 0x22);
    ds_wr8(AP_STATE, 1);
    ds_wr8(AP_VIEW_CMDS, 0);
    wr(AP_TIMER, 30000);
    wr(AP_BLOCK, 0);
    wr(AP_TARGET, c.kept);
    seam.result("map_target", c.now);
    step();
    EXPECT_EQ(ds_rd8(AP_STATE), c.changed ? 0 : 1);
    if (c.changed) {
      EXPECT_EQ(messages(), std::vector<std::string>{"52/1"});
      // Both set to 2 and 3, less this step's counts.
      EXPECT_EQ(ds_rd8(AP_OVERRIDE), 1);
      EXPECT_EQ(rd(AP_BLOCK), 2);
      EXPECT_LT(seam.find("view_force_cmd 28"), seam.find("redraw_all"));
      EXPECT_EQ(seam.find("autopilot_check"), -1);
    } else {
      EXPECT_EQ(seam.of("autopilot_check").size(), 1u);
    }
  }
  // The autopilot command is ignored in the changing step and the next; the
  // third step takes it.
  ds_wr8(AP_STATE, 1);
  wr(AP_TARGET, a);
  seam.result("map_target", 0);
  seam.result("autopilot_check", 5);
  command(3);
  for (int k = 0; k < 2; ++k) {
    step();
    EXPECT_EQ(seam.find("autopilot_check"), -1) << k;
  }
  step();
  EXPECT_EQ(seam.of("autopilot_msg"), std::vector<std::string>{"autopilot_msg 5 0"});
}

TEST_F(SimStep, EngagingCountsDownToTheTimeSkip) {
  pp.airborne();
  const uint16_t target = f.plant({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  seam.result("map_target", target);
  command(3);
  step();
  EXPECT_EQ(names(seam.log()).at(2), "autopilot_check");
  EXPECT_EQ(seam.log().at(3), "view_override_set 1");
  EXPECT_EQ(seam.of("view_force_cmd"), std::vector<std::string>{"view_force_cmd 33"});
  EXPECT_EQ(seam.of("midair_grace_set"), std::vector<std::string>{"midair_grace_set 4000"});
  EXPECT_EQ(ds_rd8(AP_STATE), 1);
  EXPECT_EQ(ds_rd16(AP_TARGET), target);
  EXPECT_EQ(ds_rd8(at(AP_COPY, 11)), 12);
  EXPECT_EQ(rd(AP_TIMER), 3000);
  // Two forced view commands 40, one a step; then the timer; a refusal ends it.
  command(0);
  step();
  step();
  step();
  EXPECT_EQ(seam.of("view_force_cmd").size(), 0u);
  EXPECT_EQ(ds_rd8(AP_VIEW_CMDS), 0);
  wr(AP_TIMER, 1);
  step();
  EXPECT_EQ(ds_rd8(AP_STATE), 2);
  ds_wr8(AP_STATE, 1);
  seam.result("autopilot_check", 4);
  step();
  EXPECT_EQ(ds_rd8(AP_STATE), 0);
  EXPECT_EQ(seam.of("autopilot_msg"), std::vector<std::string>{"autopilot_msg 4 1"});
}

TEST_F(SimStep, WaypointRefusalEngagesWhenTheWaypointIsFar) {
  pp.airborne();
  const uint16_t wp = f.plant(std::vector<uint8_t>(12));
  seam.result("autopilot_check", 8);
  seam.result("wp_cursor_pos", wp);
  command(3);
  struct Case {
    int32_t wp_x;
    int64_t advanced;
    bool engaged;
  };
  for (const Case& c : {Case{50000 + 50000, 1, false}, Case{50000 + 60000, 1, true}, Case{50000 + 60000, 0, false}}) {
    ds_wr8(AP_STATE, 0);
    ds_wr32(at(wp, 0), static_cast<uint32_t>(c.wp_x));
    ds_wr32(at(wp, 4), 60000);
    ds_wr32(at(wp, 8), 20000);
    seam.result("wp_cursor_advance", c.advanced);
    step();
    EXPECT_EQ(ds_rd8(AP_STATE), c.engaged ? 1 : 0) << c.wp_x << " " << c.advanced;
    EXPECT_EQ(seam.of("autopilot_msg").size(), c.engaged ? 0u : 1u);
  }
}

TEST_F(SimStep, StickRudderAndThrottle) {
  pp.airborne();
  struct Case {
    int16_t stick, rudder, roll_in, yaw_in;
  };
  // s = stick x 8; sign(s) x s^2 / 240.
  const Case cases[] = {{31, 15, 256, 240}, {-31, -15, -256, -240}, {1, 1, 0, 16}, {2, 0, 1, 0}, {-10, 0, -26, 0}};
  for (const Case& c : cases) {
    wr(at(controls, 0), c.stick);
    wr(at(controls, 2), -c.stick);
    wr(at(controls, 4), c.rudder);
    step();
    EXPECT_EQ(rd(at(pp.plane, P_ROLL_IN)), c.roll_in) << c.stick;
    EXPECT_EQ(rd(at(pp.plane, P_PITCH_IN)), -c.roll_in) << c.stick;
    EXPECT_EQ(rd(at(pp.plane, P_YAW_IN)), c.yaw_in) << c.stick;
  }
  // The second button holds roll and pitch; the G load blocks all three.
  wr(at(controls, 4), -15);
  wr(at(controls, 14), 2);
  step();
  EXPECT_EQ(rd(at(pp.plane, P_ROLL_IN)), 0);
  EXPECT_EQ(rd(at(pp.plane, P_YAW_IN)), -240);
  ds_wr8(G_BLOCK, 1);
  step();
  EXPECT_EQ(rd(at(pp.plane, P_YAW_IN)), 0);
  ds_wr8(G_BLOCK, 0);

  // Throttle: an absolute value x 4; a step limited to 0..255.
  ds_wr8(at(controls, 8), 40);
  step();
  EXPECT_EQ(rd(at(pp.plane, P_THROTTLE)), 160);
  ds_wr8(at(controls, 8), 255);
  wr(0x06AB, 100);
  ds_wr8(at(controls, 9), 7);
  wr(at(pp.plane, P_THROTTLE), 250);
  step();
  EXPECT_EQ(rd(at(pp.plane, P_THROTTLE)), 255);
  ds_wr8(at(controls, 9), static_cast<uint8_t>(-7));
  wr(at(pp.plane, P_THROTTLE), 5);
  step();
  EXPECT_EQ(rd(at(pp.plane, P_THROTTLE)), 0);
}

TEST(SimStepLanding, StopsAtHomeOrOnACarrier) {
  kit::catch_fatal_and_exit();
  struct Case {
    bool carrier;
    int32_t dx;
    uint8_t flags28;
    int64_t end;      // end_request reason, -1 none
    uint8_t landing;  // home_landing or carrier_landing
  };
  const Case cases[] = {
      {false, 17000, 0, 3, 1}, {false, 17001, 0, -1, 0}, {true, 0, 0x08, 2, 2},
      {true, 0, 0x18, 2, 1},   {true, 0, 0x10, 2, 1},    {true, 0, 0x00, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.carrier << " " << c.dx << " " << int{c.flags28});
    kit::SynthFlight f;
    kit::PlayerPlane pp(f, {.carrier = c.carrier});
    kit::SeamRecorder seam;
    seam.result("map_target", 0);
    seam.result("autopilot_check", 0);
    seam.result("radio_menu_key", -1);
    seam.result("near_grid_update", 0);
    const uint16_t controls = f.plant(std::vector<uint8_t>(20));
    ds_wr8(at(controls, 8), 255);
    ds_wr32(at(pp.plane, P_X), static_cast<uint32_t>(50000 + c.dx));
    ds_wr8(at(pp.plane, P_FLAGS28), c.flags28);
    sim_step(controls);
    const std::vector<std::string> ends = seam.of("end_request");
    if (c.end < 0) {
      EXPECT_TRUE(ends.empty());
    } else {
      EXPECT_EQ(ends, std::vector<std::string>{"end_request " + std::to_string(c.end)});
    }
    EXPECT_EQ(ds_rd8(c.carrier ? CARRIER_LANDING : HOME_LANDING), c.landing);
    if (c.carrier) {
      EXPECT_LT(seam.find("carrier_rel_save"), seam.find("end_request"));
    }
  }
}

TEST_F(SimStep, NoLandingStopWhileMovingRolledOrInAnotherState) {
  for (int k = 0; k < 4; ++k) {
    kit::PlayerPlane q(f);
    if (k == 0) wr(at(q.plane, P_VEL + 4), 1);
    if (k == 1) wr(at(q.plane, 18), 5);
    if (k == 2) wr(at(q.plane, 74), 0x0459);
    if (k == 3) ds_wr32(at(q.plane, P_ALT), 113);  // one above ground + gear
    step();
    EXPECT_EQ(seam.find("end_request"), -1) << k;
  }
}

TEST_F(SimStep, GearCommandAndAnimation) {
  ds_wr8(OPT9, 0);
  wr(VIEW_FLAG, 1);
  // On the ground with the gear down: nothing.
  command(4);
  step();
  EXPECT_EQ(pp.ctrl(), GEAR);
  EXPECT_EQ(rd(GEAR_MOTION), 0);
  // In the air: up, the frames run from 3 down to 0 with the motor, then (1, 33).
  pp.airborne();
  ds_wr8(at(pp.block, 1), 3);
  step();
  EXPECT_EQ(pp.ctrl(), 0);
  EXPECT_EQ(pp.gear_frame(), 2);
  EXPECT_EQ(seam.of("sx_play"), std::vector<std::string>{"sx_play 13 " + std::to_string(pp.plane + 4) + " " +
                                                          std::to_string(pp.plane + 112) + " 1"});
  command(4);  // ignored while the gear moves
  step();
  EXPECT_EQ(pp.ctrl(), 0);
  command(0);
  step();
  EXPECT_EQ(pp.gear_frame(), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"33/1"});
  EXPECT_EQ(seam.of("sx_play").size(), 1u);
  EXPECT_EQ(seam.of("sx_play")[0].rfind("sx_play 14 ", 0), 0u);
  EXPECT_EQ(rd(GEAR_MOTION), 0);
  // Down again: frame 1, 2, then 3 ends with (1, 32); no sounds with the view flag clear.
  wr(VIEW_FLAG, 0);
  command(4);
  step();
  command(0);
  step();
  step();
  EXPECT_EQ(pp.gear_frame(), 3);
  EXPECT_EQ(messages(), std::vector<std::string>{"32/1"});
  EXPECT_EQ(seam.find("sx_play"), -1);
  EXPECT_EQ(pp.ctrl(), GEAR);

  // Fixed gear: never.
  kit::PlayerPlane fixed(f, {.fixed_gear = 1});
  fixed.airborne();
  command(4);
  step();
  EXPECT_EQ(fixed.ctrl(), GEAR);
  fixed.set_ctrl(0);
  step();
  EXPECT_EQ(fixed.ctrl(), 0);
}

TEST_F(SimStep, GearComesDownOnTouchDown) {
  struct Case {
    uint8_t opt11, opt7, damage;
    bool set;
  };
  for (const Case& c : {Case{0, 0, 0, true}, Case{1, 0, 0, true}, Case{0, 1, 0, true}, Case{1, 1, 0, false},
                        Case{0, 0, 1, false}}) {
    pp.set_ctrl(0);
    ds_wr8(at(pp.block, 1), 0);
    ds_wr8(OPT11, c.opt11);
    ds_wr8(OPT7, c.opt7);
    ds_wr8(0x0FEC, c.damage);
    wr(at(pp.plane, P_VEL), 5);  // rolling: no landing stop
    step();
    EXPECT_EQ(pp.ctrl(), c.set ? GEAR : 0);
    EXPECT_EQ(pp.gear_frame(), c.set ? 3 : 0);
    EXPECT_EQ(messages(), c.set ? std::vector<std::string>{"32/1"} : std::vector<std::string>{});
  }
}

TEST_F(SimStep, FlapsBrakesAndToggles) {
  pp.airborne();
  ds_wr8(OPT9, 1);
  wr(VIEW_FLAG, 1);
  struct Case {
    int16_t cmd;
    uint8_t before, after;
  };
  const Case cases[] = {{5, 0, 1}, {5, 1, 2}, {5, 2, 0}, {97, 1, 2}, {96, 1, 0}, {97, 2, 2}, {96, 0, 0}};
  for (const Case& c : cases) {
    pp.set_ctrl(c.before);
    wr(FLAP_SOUND, 0);
    command(c.cmd);
    step();
    EXPECT_EQ(pp.ctrl(), c.after) << c.cmd << " " << int{c.before};
    const bool moved = c.cmd == 5 || c.before != c.after;
    // The motor plays this step already and counts down 4 -> 3.
    EXPECT_EQ(rd(FLAP_SOUND), moved ? 3 : 0) << c.cmd;
    EXPECT_EQ(seam.of("sx_play").size(), moved ? 1u : 0u);
    EXPECT_TRUE(messages().empty());
  }
  // Dive brakes only with the feature bit.
  pp.set_ctrl(0);
  command(6);
  step();
  EXPECT_EQ(pp.ctrl(), 0);
  ds_wr8(FEATURES, 0x02);
  step();
  EXPECT_EQ(pp.ctrl(), 0x04);
  EXPECT_EQ(rd(BRAKE_SOUND), 3);
  // Command 7 toggles bit 3 with (1, 30 + bit) whatever option 9.
  command(7);
  step();
  EXPECT_EQ(pp.ctrl(), 0x0C);
  EXPECT_EQ(messages(), std::vector<std::string>{"31/1"});
  step();
  EXPECT_EQ(messages(), std::vector<std::string>{"30/1"});
  // Drop tank, station.
  command(8);
  step();
  EXPECT_EQ(seam.find("drop_tank_release"), -1);
  ds_wr8(at(pp.plane, P_FLAGS26), 0x04);
  step();
  EXPECT_EQ(messages(), std::vector<std::string>{"9/2"});
  EXPECT_EQ(seam.of("drop_tank_release"), std::vector<std::string>{"drop_tank_release " + P});
  command(10);
  step();
  EXPECT_EQ(seam.of("station_cycle"), std::vector<std::string>{"station_cycle " + std::to_string(pp.plane + P_GUNS)});
}

TEST_F(SimStep, UnknownCommandsDoNothing) {
  pp.airborne();
  step();
  const std::vector<std::string> plain = seam.log();
  for (int c : {1, 14, 23, 24, 31, 95, 98, 127}) {
    command(static_cast<int16_t>(c));
    step();
    EXPECT_EQ(seam.log(), plain) << c;
  }
}

TEST_F(SimStep, Unjam) {
  pp.airborne();
  command(2);
  // No jam: no draw.
  step();
  EXPECT_TRUE(messages().empty());
  // A copy of the generator, unlocked, tells the step's draw.
  const uint16_t copy = f.plant(std::vector<uint8_t>(118));
  auto next_draw = [&] {
    for (uint16_t i = 0; i < 118; ++i) ds_wr8(at(copy, i), ds_rd8(at(RNG_SIM, i)));
    ds_wr8(at(copy, 0x71), static_cast<uint8_t>(ds_rd8(at(copy, 0x71)) & 0x7F));
    return static_cast<uint16_t>(kv_rng_next(copy) & 0x1023);
  };
  for (uint16_t i = 0; i < 56; ++i) ds_wr16(at(RNG_SIM, 2u * i), static_cast<uint16_t>(0x9E37u * (i + 1)));
  ds_wr8(at(RNG_SIM, 0x70), 55);
  ds_wr8(at(RNG_SIM, 0x71), 24);
  wr(JAM_B, 1);
  wr(UNJAM_CHANCE, 0);
  const uint16_t r = next_draw();
  step();  // r < 0 never: fails
  EXPECT_EQ(messages(), std::vector<std::string>{"4/5"});
  EXPECT_EQ(rd(UNJAM_CHANCE), 25);
  EXPECT_NE(next_draw(), r);  // the draw was made
  EXPECT_EQ(rd(JAM_TIMER), 4000);  // set after this step's countdown
  // While the timer runs: nothing, no draw.
  const uint16_t r2 = next_draw();
  step();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(next_draw(), r2);
  EXPECT_EQ(rd(UNJAM_CHANCE), 25);
  // Timer out, chance above the draw: cleared.
  wr(JAM_TIMER, 0);
  wr(UNJAM_CHANCE, static_cast<int16_t>(next_draw() + 1));
  step();
  EXPECT_EQ(messages(), std::vector<std::string>{"3/5"});
  EXPECT_EQ(rd(JAM_A), 0);
  EXPECT_EQ(rd(JAM_B), 0);
  // Chance equal to the draw: fails.
  wr(JAM_A, 1);
  const uint16_t r3 = next_draw();
  wr(UNJAM_CHANCE, r3);
  step();
  EXPECT_EQ(messages(), std::vector<std::string>{"4/5"});
  EXPECT_EQ(rd(UNJAM_CHANCE), r3 + 25);
}

TEST_F(SimStep, GunsJammed) {
  wr(UNJAM_CHANCE, 300);
  guns_jammed();
  EXPECT_EQ(messages(), std::vector<std::string>{"2/1"});
  EXPECT_EQ(rd(UNJAM_CHANCE), 0);
  EXPECT_EQ(rd(JAM_TIMER), 4000);
}

TEST_F(SimStep, BailOut) {
  pp.airborne();
  command(13);
  wr(G_WORD, 639);
  wr(G_LEVEL, 0x3000);
  step();  // G above 2FFFh: nothing
  EXPECT_EQ(seam.find("end_request"), -1);
  EXPECT_EQ(seam.find("str"), -1);
  wr(G_LEVEL, 0x2FFF);
  step();
  EXPECT_EQ(seam.of("end_request"), std::vector<std::string>{"end_request 4"});
  EXPECT_EQ(ds_rd8(FLIGHT_ENDED), 1);
  // Too low, or a G word of 640: the messages (1, 58) and (1, 71), whose
  // priority the image does not give.
  wr(G_WORD, 640);
  EXPECT_EQ(stop_of(13), "the priority of message (1, 71) is not ported");
  ds_wr32(at(pp.plane, P_ALT), 5999);
  EXPECT_EQ(stop_of(13), "the priority of message (1, 58) is not ported");
  ds_wr32(at(pp.plane, P_ALT), 6000);
  wr(G_WORD, 0);
  EXPECT_EQ(stop_of(13), "");
}

TEST_F(SimStep, RadioMenu) {
  pp.airborne();
  // Closed, command 9: the orders and the menu built from them.
  seam.result("orders_items", 3);
  command(9);
  wr(ORDERS_REBUILT, 1);
  step();
  EXPECT_EQ(seam.of("orders_items"), std::vector<std::string>{"orders_items " + std::to_string(ORDERS_ITEMS) + " 8"});
  EXPECT_EQ(seam.of("radio_menu_build"), 
            std::vector<std::string>{"radio_menu_build 3 " + std::to_string(ORDERS_ITEMS)});
  EXPECT_EQ(rd(ORDERS_COUNT), 3);
  EXPECT_EQ(rd(ORDERS_REBUILT), 0);
  // Shown: the orders asked into the step's temporary; the same ones keep
  // the menu, and the key 2 becomes command 26, which sends item 2.
  ds_wr8(MENU_SHOWN, 1);
  for (uint16_t i = 0; i < 3; ++i) wr(at(ORDERS_ITEMS, 2u * i), 100 + i);
  std::vector<uint16_t> answer = {100, 101, 102};
  seam.on("orders_items", [&] {
    const std::string& l = seam.log().back();
    const uint16_t temp = static_cast<uint16_t>(std::stoi(l.substr(13)));
    for (uint16_t i = 0; i < answer.size(); ++i) ds_wr16(at(temp, 2u * i), answer[i]);
  });
  seam.result("radio_menu_key", 2);
  seam.result("order_send", 1);
  command(50);
  step();
  EXPECT_EQ(seam.find("radio_menu_build"), -1);
  EXPECT_EQ(seam.of("radio_menu_key"), std::vector<std::string>{"radio_menu_key 50"});
  EXPECT_EQ(seam.of("order_send"), std::vector<std::string>{"order_send 102 2"});
  EXPECT_EQ(rd(ORDERS_REBUILT), 1);
  // Asked again (the flag back at 0), other items rebuild the menu.
  step();
  EXPECT_EQ(seam.find("orders_items"), -1);
  wr(ORDERS_REBUILT, 0);
  wr(0x4090, 0);
  answer = {100, 101, 7};
  seam.result("radio_menu_key", -1);
  step();
  EXPECT_EQ(seam.of("radio_menu_build"), 
            std::vector<std::string>{"radio_menu_build 3 " + std::to_string(ORDERS_ITEMS)});
  EXPECT_LT(seam.find("vcr_redraw_all"), seam.find("redraw_all"));
  EXPECT_EQ(rd(at(ORDERS_ITEMS, 4)), 7);
  EXPECT_EQ(rd(0x4090), 2);
  // An item past the count does nothing.
  seam.result("radio_menu_key", 5);
  step();
  EXPECT_EQ(seam.find("order_send"), -1);
  // The G load keeps the shown menu from mapping the command.
  ds_wr8(G_BLOCK, 1);
  seam.result("radio_menu_key", 2);
  step();
  EXPECT_EQ(seam.find("radio_menu_key"), -1);
  EXPECT_EQ(seam.find("order_send"), -1);
}

TEST_F(SimStep, TimeLimitRunsOutInThreeExpiries) {
  pp.airborne();
  ds_wr8(layout_var(G_timer_installed), 1);
  wr(LIMIT_ON, 1);
  wr(LIMIT_SECONDS, 150);
  timeout_start(LIMIT_SLOT, 10000);
  step();
  EXPECT_EQ(rd(LIMIT_SECONDS), 150);
  timeout_expire(LIMIT_SLOT);
  step();
  EXPECT_EQ(rd(LIMIT_SECONDS), 50);
  EXPECT_EQ(ds_rd16(at(LIMIT_SLOT, 4)), 23600);
  timeout_expire(LIMIT_SLOT);
  step();
  EXPECT_EQ(rd(LIMIT_SECONDS), 0);
  EXPECT_EQ(ds_rd16(at(LIMIT_SLOT, 4)), 11800);
  EXPECT_EQ(seam.find("sim_exit"), -1);
  timeout_expire(LIMIT_SLOT);
  step();
  EXPECT_EQ(seam.of("sim_exit"), std::vector<std::string>{"sim_exit 1 0"});
}

TEST_F(SimStep, EndFlags) {
  EXPECT_EQ(player_ended(), 0);
  ds_wr8(at(pp.plane, P_FLAGS26), 0x05);
  EXPECT_EQ(player_ended(), 1);
  EXPECT_EQ(player_flight_flag(), 0);
  ds_wr8(at(pp.flight, 59), 0x03);
  EXPECT_EQ(player_flight_flag(), 1);
  skip_cancel();
  EXPECT_EQ(seam.log(), (std::vector<std::string>{"view_force_cmd 28", "redraw_all", "camera_follow " + P}));
  EXPECT_EQ(rd(AP_BLOCK), 3);
}

// The step with every built update for real, on a fighting world of 40
// planes whose first is the player's, stick and throttle moving.
TEST(SimStepWorld, TwoHundredStepsOfAFortyPlaneMission) {
  kit::catch_fatal_and_exit();
  kit::PilotsWorld w({.flights = 10, .members = 4, .gap = 6000, .spacing = 20000});
  kit::arm_dogfight(w);
  kit::plant_effect_stubs();
  kit::StepStandIns quiet;
  const uint16_t player = w.planes().at(0);
  ds_wr16(0x3B09, player);
  const uint16_t controls = w.f().plant(std::vector<uint8_t>(20));
  int steps = 0, unlocked_between = 0;
  const kit::Stop st = w.f().run([&] {
    for (; steps < 200; ++steps) {
      wr(at(controls, 0), (steps % 63) - 31);
      wr(at(controls, 2), 10 - steps % 21);
      wr(at(controls, 4), steps % 31 - 15);
      ds_wr8(at(controls, 8), steps % 50 == 0 ? 60 : 255);
      ds_wr8(at(controls, 9), static_cast<uint8_t>(steps % 3 - 1));
      wr(at(controls, 14), steps % 4 == 0 ? 1 : 0);
      sim_step(controls);
      if ((ds_rd8(LOCK_BYTE) & 0x80) == 0) ++unlocked_between;
    }
  });
  EXPECT_EQ(st.fatal, "");
  EXPECT_EQ(st.exit_code, std::nullopt);
  EXPECT_EQ(steps, 200);
  EXPECT_EQ(unlocked_between, 0);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(STEP_COUNT)), 200);
}

}  // namespace

}  // namespace test_flight_sim_step
