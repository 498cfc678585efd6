// Plane surface impacts: contact on the previous step's surface (a hard
// touchdown, or the sea at gear height) crashes the plane by the kind of
// surface; the player's crash switch spares the player's plane but keeps
// its surface current; the search finds the sea above 1800 when there is
// nothing else; a plane crashing onto a ship damages it, one event each.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "sim/brain_class.h"
#include "sim/death.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/surface_impacts.h"
#include "world/area_file.h"
#include "world/fx_pool.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_hits.h"
#include "kit/kit_synth.h"

namespace test_sim_surface_impacts {

namespace {

constexpr int16_t GEAR = 60;
constexpr uint16_t SCRATCH_BYTES = 24;

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t rd32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
void wr32(uint16_t off, int32_t v) { ds_wr32(off, static_cast<uint32_t>(v)); }

struct Sound {
  int16_t type;
  int16_t own;
};
std::vector<Sound> g_sounds;
int16_t rec_play(int16_t type, uint16_t, uint16_t, int16_t own) {
  g_sounds.push_back({type, own});
  return 0;
}

struct SurfaceImpacts : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000, .scratch_bytes = SCRATCH_BYTES}};
  kit::FlightRecorder calls;
  uint16_t fmd = 0, model = 0, ship = 0;
  std::vector<uint16_t> planes;

  void SetUp() override {
    g_sounds.clear();
    impacts_sound.play = rec_play;
    fmd = f.plant(std::vector<uint8_t>(214, 0));
    ds_wr16(u16(fmd + FMD_GEAR_HEIGHT), u16(GEAR));
    model = f.plant(std::vector<uint8_t>(16, 0));
    for (uint16_t d : {KV_STATE_PLANE_DEAD}) kit::plant_state(d, {.scratch = 12});
    fx_pool_create();
    for (uint16_t k = 0; k < 3; ++k) ds_wr32(u16(KV_FX_REF + 4 * k), 0);
    // Nothing on the ground: no land areas, an empty near list, no ships.
    ds_wr16(KV_FIRST_CLASS1, 0);
    ds_wr16(KV_FIRST_LAYER0, 0);
    ds_wr32(KV_OBJ_LIST, make_far(cur_dgroup, f.plant(std::vector<uint8_t>(8, 0))));
    kit::plant_near_list(f, {}, 0);
    ds_wr16(KV_SHIP_COUNT, 0);
    ship = f.plant(std::vector<uint8_t>(SHIP_SIZE, 0));
    ds_wr8(u16(ship + OBJ_KIND), KIND_SHIP);
    ds_wr8(u16(ship + OBJ_TYPE), 1);
    events(8);
    ds_wr8(KV_CRASH_SWITCH, 1);
  }
  void TearDown() override {
    fx_pool_free();
    impacts_sound_reset();
  }
  // The damage-event queue with room for n.
  void events(uint16_t n) { kit::plant_damage_queue(f, n); }
  // Planes at the altitudes, the plane list and count; the first is the player's.
  void make_planes(const std::vector<int32_t>& alts) {
    planes.clear();
    for (int32_t z : alts) {
      const uint16_t p = f.plant(std::vector<uint8_t>(PLANE_SIZE + 1, 0));
      ds_wr8(u16(p + OBJ_KIND), KIND_PLANE);
      ds_wr16(u16(p + OBJ_CLASS), 0x0003);
      ds_wr16(u16(p + OBJ_SHAPE), 7);
      wr32(u16(p + OBJ_ALT), z);
      ds_wr16(u16(p + PLANE_FM + FM_FMD), fmd);
      ds_wr16(u16(p + OBJ_DMG_MODEL), model);
      ds_wr16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH), f.plant(std::vector<uint8_t>(SCRATCH_BYTES, 0)));
      planes.push_back(p);
    }
    const uint16_t list = f.plant(std::vector<uint8_t>(2 * planes.size() + 2, 0));
    for (size_t i = 0; i < planes.size(); ++i) ds_wr16(static_cast<uint16_t>(list + 2 * i), planes[i]);
    ds_wr16(KV_PLANE_LIST, list);
    ds_wr16(KV_PLANE_COUNT, static_cast<uint16_t>(planes.size()));
    ds_wr16(KV_PLAYER_PLANE, planes.empty() ? 0 : planes[0]);
  }
  static bool crashed(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_STATE)) == KV_STATE_PLANE_DEAD; }
  static bool vanished(uint16_t p) { return (ds_rd16(u16(p + OBJ_CLASS)) & 0x2000) != 0; }
};

TEST_F(SurfaceImpacts, ContactCrashesByTheSurfaceOfThePreviousStep) {
  struct Case {
    int16_t g;
    int32_t z;
    uint8_t touchdown;
    bool crash;
    int16_t sound;  // 0 none
    bool vanish;
  } cases[] = {
      {-1, GEAR - 1, 0, true, SND_CRASH_SEA, true},  // on the water at gear height: sinks
      {-1, GEAR, 0, false, 0, false},                // above it: no contact
      {0, GEAR - 1, 0, false, 0, false},             // only the sea counts without a touchdown
      {0, 3000, 2, true, SND_CRASH, false},          // a hard touchdown on land leaves a wreck
      {-1, 3000, 1, true, SND_CRASH_SEA, true},
      {400, 3000, 3, true, 0, true},                 // on a deck with no ship named: no event, no sound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.g << " " << c.z << " " << int{c.touchdown});
    g_sounds.clear();
    make_planes({30000, c.z});
    const uint16_t p = planes[1];
    ds_wr16(u16(p + PLANE_GROUND_H), u16(c.g));
    ds_wr8(u16(p + PLANE_FM + FM_TOUCHDOWN), c.touchdown);
    impacts_update();
    EXPECT_EQ(crashed(p), c.crash);
    if (!c.crash) continue;
    EXPECT_EQ(rd32(u16(p + OBJ_ALT)), c.g + 1);
    EXPECT_EQ(vanished(p), c.vanish);
    ASSERT_EQ(g_sounds.size(), c.sound != 0 ? 1u : 0u);
    if (c.sound != 0) {
      EXPECT_EQ(g_sounds[0].type, c.sound);
      EXPECT_EQ(g_sounds[0].own, 0);
    }
    EXPECT_EQ(rd(u16(p + PLANE_GROUND_H)), c.g);  // a crashed plane's surface is not searched again
  }
}

TEST_F(SurfaceImpacts, WithTheCrashSwitchOffThePlayerNeverCrashesButItsSurfaceIsKept) {
  ds_wr8(KV_CRASH_SWITCH, 0);
  make_planes({GEAR - 1, GEAR - 1});
  for (uint16_t p : planes) {
    ds_wr16(u16(p + PLANE_GROUND_H), 0xFFFF);
    ds_wr8(u16(p + PLANE_FM + FM_TOUCHDOWN), 3);
  }
  ds_wr16(u16(planes[0] + PLANE_GROUND_H), 1234);  // a stale surface: found anew
  impacts_update();
  EXPECT_FALSE(crashed(planes[0]));
  EXPECT_EQ(rd(u16(planes[0] + PLANE_GROUND_H)), -1);
  EXPECT_TRUE(crashed(planes[1]));  // the switch is the player's alone
  // Below the surface found: still spared.
  wr32(u16(planes[0] + OBJ_ALT), -500);
  impacts_update();
  EXPECT_FALSE(crashed(planes[0]));
  EXPECT_EQ(rd(u16(planes[0] + PLANE_GROUND_H)), -1);
  ds_wr8(KV_CRASH_SWITCH, 1);
  impacts_update();
  EXPECT_TRUE(crashed(planes[0]));
  ASSERT_FALSE(g_sounds.empty());
  EXPECT_EQ(g_sounds.back().own, 1);
}

TEST_F(SurfaceImpacts, OverNothingTheSurfaceIsTheSeaInEveryBand) {
  make_planes({30000, 60000, 20000, 1801, 900, 875, 100});
  for (uint16_t p : planes) ds_wr16(u16(p + PLANE_GROUND_H), 777);
  impacts_update();
  for (uint16_t p : planes) {
    SCOPED_TRACE(rd32(u16(p + OBJ_ALT)));
    EXPECT_EQ(rd(u16(p + PLANE_GROUND_H)), -1);
    EXPECT_EQ(rd(u16(p + PLANE_SHIP_BELOW)), 0);
    EXPECT_FALSE(crashed(p));
  }
}

TEST_F(SurfaceImpacts, TwoPlanesCrashingOnOneShipGiveTwoEventsAndAFullQueueDropsTheRest) {
  for (int room : {8, 1}) {
    SCOPED_TRACE(room);
    g_sounds.clear();
    events(u16(room));
    make_planes({30000, 600, 700});
    for (size_t i = 1; i < planes.size(); ++i) {
      ds_wr16(u16(planes[i] + PLANE_GROUND_H), 500);
      ds_wr16(u16(planes[i] + PLANE_SHIP_BELOW), ship);
      ds_wr8(u16(planes[i] + PLANE_FM + FM_TOUCHDOWN), 1);
    }
    impacts_update();
    const int want = room >= 2 ? 2 : 1;
    const auto seen = kit::damage_events();
    ASSERT_EQ(seen.size(), static_cast<size_t>(want));
    EXPECT_EQ(g_sounds.size(), static_cast<size_t>(want));
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].item, 0u);
      EXPECT_EQ(seen[i].object, ship);
      EXPECT_EQ(seen[i].amount, CRASH_SHIP_DAMAGE);
      EXPECT_EQ(g_sounds[i].type, SND_CRASH);
    }
    EXPECT_TRUE(crashed(planes[1]) && crashed(planes[2]));
    EXPECT_TRUE(vanished(planes[1]) && vanished(planes[2]));
  }
}

TEST_F(SurfaceImpacts, DeadPlanesAreSkipped) {
  make_planes({30000, GEAR - 1});
  ds_wr16(u16(planes[1] + PLANE_GROUND_H), 0xFFFF);
  ds_wr8(u16(planes[1] + OBJ_FLAGS26), OBJ26_OUT);
  impacts_update();
  EXPECT_FALSE(crashed(planes[1]));
  EXPECT_TRUE(g_sounds.empty());
}

}  // namespace

}  // namespace test_sim_surface_impacts
