// End to end on one synthetic mission: the in-flight map opened as the
// flight loop opens it, D with the pointer inside the square sets the map
// target, the route button plays the planned route (a scripted key ends
// the first box's wait early), Esc leaves; then the player's autopilot
// command goes through the simulation step, the step counts the engage
// timer down and runs the time skip, which flies the world to the map
// target, shows the arrival text and clears the target. The map, the map
// target, the route, the autopilot and the step run for real; the
// simulation's other answers come from the seam recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "flight/flight_map.h"
#include "flight/kv_seam.h"
#include "flight/sim_step.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_flight_map.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_pages.h"
#include "kit/kit_seam.h"
#include "kit/kit_waypoints.h"

namespace test_flight_autopilot_map_e2e {

namespace {

// The data as the flight program lays it out.
constexpr uint16_t APE_TARGET_X = 0x521C, APE_TARGET_Y = 0x5220, APE_TARGET_ALT = 0x5224;
constexpr uint16_t APE_SKIP_STEP = 0x3F02, APE_SKIP_PHASE = 0x3F04;
constexpr uint16_t APE_AP_STATE = 0x069C, APE_AP_BLOCK = 0x06A9, APE_DT = 0x711E;
constexpr uint16_t APE_FUEL_OPTION = 0x42CE, APE_DISTANCE_FACTOR = 0x3F22, APE_MISSION_TYPE = 0x477C;
constexpr uint16_t APE_BRAIN = 74, APE_FLIGHT_CURSOR = 22;
constexpr uint16_t APE_STATE_FLY = 0x0458;
constexpr uint16_t APE_CTL_THROTTLE_ABS = 8, APE_CTL_COMMAND = 16, APE_CMD_AUTOPILOT = 3;
constexpr uint8_t APE_ROUTE_COLOUR = 163;
constexpr uint16_t APE_BOX_TICKS = 1420;
constexpr int32_t APE_ARRIVAL_RADIUS = 20000;
constexpr int16_t APE_PLAYER_SPEED = 100, APE_OTHER_SPEED = 80;
constexpr int32_t APE_ALT = 5000;

int32_t ape_x(uint16_t obj) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 4))); }
int32_t ape_y(uint16_t obj) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 8))); }
int32_t ape_rd32(uint16_t at) { return static_cast<int32_t>(ds_rd32(at)); }

std::string ape_far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; i < 200; ++i) {
    const uint8_t c = far_rd8(far_add(p, i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

// One mission both halves see: the map kit's game (files, texts, dialog,
// scripted input) with the goal world built on its SynthFlight, which
// takes over the tables the map reads (flights 4753h, places, the player
// 3B09h) and adds the autopilot's lists. The player (side 0) leads a pair
// at the map's centre; a friendly flight to the north-west and an enemy
// flight far south each fly toward a waypoint of their own; every flight
// is far from every other, so the skip meets no one.
struct AutopilotMapE2e : ::testing::Test {
  kit::FlightMapGame m{kit::FlightSpec{.heap_at = kit::FM_WORLD_HEAP_AT}};
  kit::SynthFlight& f = m.f();
  kit::GoalWorld w{f, kit::GoalRoom{.flights = 4, .places = 1, .planes = 6, .ships = 1, .members = 4}};
  kit::SeamRecorder& rec = m.rec();
  uint16_t mine = w.flight({.task = 3, .side = 0});
  uint16_t friends = w.flight({.task = 3, .side = 0});
  uint16_t theirs = w.flight({.task = 3, .side = 1});
  uint16_t me = 0, wing = 0, friend_lead = 0, foe = 0;
  uint16_t slot = f.plant({0, 0, 0x0C, 0xFE, 0, 0});  // formation offset (0, -500, 0)
  uint16_t controls = f.plant(std::vector<uint8_t>(20));
  // Shown messages as "text/priority".
  std::vector<std::string> shown;
  // The player's waypoint on the map, beyond the target.
  const int16_t wp_mx = 130, wp_my = 60;
  const int32_t friend_wp_y = 2000000, foe_wp_x = 1500000;

  AutopilotMapE2e() {
    kit::catch_fatal_and_exit();
    ds_wr8(APE_MISSION_TYPE, 2);
    ds_wr8(APE_FUEL_OPTION, 0);
    ds_wr16(APE_DISTANCE_FACTOR, 70);
    ds_wr16(APE_DT, 256);
    ds_wr8(static_cast<uint16_t>(controls + APE_CTL_THROTTLE_ABS), 255);

    me = plane(mine, 0, 0, 0);
    w.player(me);
    ds_wr16(static_cast<uint16_t>(me + APE_BRAIN), APE_STATE_FLY);
    w.flight_model(me, 1, 0);  // airborne: the gear is far above the ground
    wing = plane(mine, 0, 0, -500);
    friend_lead = plane(friends, 0, -100000, 200000);
    foe = plane(theirs, 1, 400000, -600000);
    w.object_lists();
    kit::GoalWorld::speed(mine, APE_PLAYER_SPEED);
    kit::GoalWorld::speed(friends, APE_OTHER_SPEED);
    kit::GoalWorld::speed(theirs, APE_OTHER_SPEED);
    kit::wp_buffers_ready();
    route(mine, map_to_world_x(wp_mx), map_to_world_y(wp_my));
    route(friends, -100000, friend_wp_y);
    route(theirs, foe_wp_x, -600000);

    // Real: the map and its target, the waypoint cursor, the autopilot.
    for (const char* name : {"fltmap", "map_target", "map_set_target", "wp_cursor_pos", "wp_cursor_advance",
                             "autopilot_check", "autopilot_msg", "autopilot_announce", "autopilot_jump",
                             "formation_point"})
      rec.pass(name);
    // The simulation's answers: a quiet flight with fuel to spare, every
    // flight following its waypoints, nobody down or in trouble.
    for (const char* name : {"plane_gone", "near_targets", "pure_fighters_of_side", "plane_in_trouble",
                             "waypoint_message", "flight_home", "near_grid_update"})
      rec.result(name, 0);
    rec.result("range_left", 1000000000);
    rec.result("flight_next_task", 3);
    rec.result("my_formation_offset", slot);
    rec.result("radio_menu_key", -1);
    // Texts: the route's two string-pool texts as the map kit plants them,
    // group 1 entries as "T1.n".
    kit::answer_by_args(rec, "str", [this](const std::vector<int64_t>& a) -> int64_t {
      if (a[0] == 0 && a[1] == 174) return static_cast<int64_t>(m.player_text());
      if (a[0] == 0 && a[1] == 175) return static_cast<int64_t>(m.target_text());
      if (a[0] != 1) return 0;
      return static_cast<int64_t>(make_far(cur_dgroup, f.str("T1." + std::to_string(a[1]))));
    });
    rec.on("msg_show", [this] {
      const std::vector<int64_t> a = rec.last_args();
      shown.push_back(ape_far_text(static_cast<far_ptr>(a[0])) + "/" + std::to_string(a[1]));
    });
    map_set_target(0);
    m.g().reset_page();
  }
  uint16_t plane(uint16_t flight, uint8_t side, int32_t x, int32_t y) {
    const uint16_t p = w.plane(flight, {.side = side, .x = x, .y = y, .alt = APE_ALT});
    kit::GoalWorld::orient(f, p);
    return p;
  }
  void route(uint16_t flight, int32_t x, int32_t y) {
    kit::set_route(f, static_cast<uint16_t>(flight + APE_FLIGHT_CURSOR), {kit::plant_wp_fixed(f, x, y, APE_ALT)});
  }
};

TEST_F(AutopilotMapE2e, MapTargetSetThenTheAutopilotSkipsThere) {
  // ---- The map ----
  // The pointer 5 pixels east of the centre: about 40 miles east.
  const int16_t tx = 104, ty = 89;
  const int16_t bx = 180 + 5 + 29, by = 10 + 40 + 7;  // the route button
  const size_t key_poll = 7;                           // box 0's first poll
  std::vector<kit::MapPoll> polls = {{0}, {32, tx, ty}, {0}, {0, bx, by, false}, {0, bx, by, true}, {0, bx, by, false},
                                     {0, bx, by, false}, {57}};
  ASSERT_EQ(polls.size(), key_poll + 1);
  polls.resize(polls.size() + 200);  // quiet: the route plays through
  polls.push_back({1});              // Esc
  m.countdown_step = 100;            // a box's wait is 15 polls, a dot's one
  m.after_script.scan = 1;
  m.script(polls);
  // Per poll: the countdown as the poll finds it, and whether the route's
  // first dot (the player's pixel) is on the front page.
  std::vector<int> countdown;
  std::vector<bool> first_dot;
  m.on_poll = [&] {
    countdown.push_back(ds_rd16(layout_var(G_timer_countdown)));
    const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    first_dot.push_back(front[static_cast<size_t>(89 * 320 + 99)] == APE_ROUTE_COLOUR);
  };
  kv_seam().fltmap();
  m.on_poll = nullptr;

  // The map was left on the scripted Esc: no wait of the route took it.
  EXPECT_EQ(m.polls_done(), static_cast<int>(polls.size()));
  // D set the target under the pointer; its altitude is the player's
  // (above the 2500 floor).
  ASSERT_NE(map_target(), 0);
  const int32_t target_x = map_to_world_x(tx);
  EXPECT_EQ(ape_rd32(APE_TARGET_X), target_x);
  EXPECT_EQ(ape_rd32(APE_TARGET_Y), map_to_world_y(ty));
  EXPECT_EQ(ape_rd32(APE_TARGET_ALT), APE_ALT);
  ASSERT_GT(target_x, 39 * MAP_UNITS_PER_MILE);
  // The key came while box 0 waited (its countdown just set), and the first
  // leg began within three polls: the box's own wait is fifteen.
  ASSERT_GT(countdown.size(), key_poll + 3);
  EXPECT_EQ(countdown[key_poll], APE_BOX_TICKS);
  EXPECT_FALSE(first_dot[key_poll]);
  EXPECT_TRUE(first_dot[key_poll + 3]);
  // The whole route was dotted: the player to the target's pixel along
  // row 89, and the last leg reached the player's waypoint's pixel.
  const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
  const int target_mx = world_to_map_x(target_x);
  EXPECT_GT(target_mx, 100);
  for (int x = 99; x <= target_mx; ++x) EXPECT_EQ(front[static_cast<size_t>(89 * 320 + x)], APE_ROUTE_COLOUR) << x;
  const int wx = world_to_map_x(map_to_world_x(wp_mx)), wy = world_to_map_y(map_to_world_y(wp_my));
  EXPECT_EQ(front[static_cast<size_t>(wy * 320 + wx)], APE_ROUTE_COLOUR);

  // ---- The autopilot through the step ----
  const int32_t friend_y0 = ape_y(friend_lead), foe_x0 = ape_x(foe);
  rec.clear();
  shown.clear();
  // The player's command engages it: checked, announced (the map target).
  ds_wr16(static_cast<uint16_t>(controls + APE_CTL_COMMAND), APE_CMD_AUTOPILOT);
  EXPECT_EQ(sim_step(controls), 0);
  EXPECT_EQ(ds_rd8(APE_AP_STATE), 1);
  ds_wr16(static_cast<uint16_t>(controls + APE_CTL_COMMAND), 0);
  // Then steps until the engage timer runs out and the skip is the step.
  int steps = 0;
  while (rec.of("autopilot_jump").empty() && steps < 40) {
    EXPECT_EQ(sim_step(controls), 0);
    ++steps;
  }
  ASSERT_EQ(rec.of("autopilot_jump").size(), 1u) << "no skip after " << steps << " steps";
  EXPECT_EQ(steps, (3000 + 255) / 256 + 1) << "the timer counts 3000 down by dt 256, then the skip's step";
  EXPECT_TRUE(rec.of("autopilot_msg").empty()) << "never refused nor disengaged";

  // The skip flew the player's flight to the target: arrived within the
  // radius, short of the point, and every frame of it moved the player
  // its flight's distance a frame (the sky advanced by the same frames).
  int32_t frames = 0;
  for (const std::string& l : rec.of("sky_advance")) frames += std::atoi(l.c_str() + 12);
  ASSERT_GT(frames, 0);
  const int32_t left = target_x - ape_x(me);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, APE_ARRIVAL_RADIUS);
  EXPECT_EQ(ape_y(me), 0);
  EXPECT_EQ(ape_x(me), frames * APE_PLAYER_SPEED);
  // The wing kept its formation slot 500 behind the leader, turned to the
  // leader's new heading (east).
  EXPECT_EQ(ape_x(wing), ape_x(me) - 500);
  EXPECT_EQ(ape_y(wing), ape_y(me));
  // The other flights (the friendly one in the first phase of each pass,
  // the enemy in the second) flew toward their own waypoints for the same
  // frames at their own speed, short of them.
  EXPECT_EQ(ape_y(friend_lead) - friend_y0, frames * APE_OTHER_SPEED);
  EXPECT_EQ(ape_x(foe) - foe_x0, frames * APE_OTHER_SPEED);
  EXPECT_LT(ape_y(friend_lead), friend_wp_y);
  EXPECT_LT(ape_x(foe), foe_wp_x);

  // Arrival: the map target cleared, text (1, 50) at priority 1 after the
  // announcement (1, 51), no skip state left, the autopilot off.
  EXPECT_EQ(rec.of("map_set_target"), (std::vector<std::string>{"map_set_target 0"}));
  EXPECT_EQ(map_target(), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.51/1", "T1.50/1"}));
  EXPECT_EQ(ds_rd16(APE_SKIP_STEP), 0);
  EXPECT_EQ(ds_rd8(APE_SKIP_PHASE), 0);
  EXPECT_EQ(ds_rd8(APE_AP_STATE), 0);
  EXPECT_EQ(ds_rd16(APE_AP_BLOCK), 3);
}

}  // namespace

}  // namespace test_flight_autopilot_map_e2e
