// Engine power, remaining range and the reach of home, on synthetic
// planes with planted damage models, damage states and flight models.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "kit/kit_waypoints.h"
#include "sim/fm_band.h"
#include "sim/fmd_rec.h"
#include "sim/range.h"

namespace test_sim_range {

namespace {

// Fields and variables by their offsets.
constexpr uint16_t DMG_MODEL = 40, DMG_STATE = 42, FMD = 102, POWER1 = 164, POWER2 = 166;
constexpr uint16_t DM_FLAGS = 0, DM_USE1 = 10, DM_USE2 = 12, DS_TANK1 = 12, DS_TANK2 = 16;
constexpr uint16_t F_BASE = 4, F_HOME = 10;
constexpr uint16_t PLAYER_PLANE = 0x3B09, FUEL_REALISM = 0x42CE, SPEED_FACTOR = 0x3F22;
constexpr int16_t THRUST = 600, DRAG = 100;

uint16_t at(uint16_t b, uint16_t o) { return static_cast<uint16_t>(b + o); }

// Both planes point at the same damage model, damage state and flight model, so a write to one of
// those records changes both; the power words are kept per plane. The members are built in
// declaration order: w needs f, and the plane addresses need w.
struct Range : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}}};
  uint16_t player = w.member(0, 0), other = w.member(0, 1);
  uint16_t model = f.plant(std::vector<uint8_t>(20, 0)), state = f.plant(std::vector<uint8_t>(20, 0));
  void SetUp() override {
    kit::wp_buffers_ready();
    kit::plant_alt_limits();
    const uint16_t fmd = f.plant(std::vector<uint8_t>(FMD_SIZE, 0));
    ds_wr16(at(fmd, FMD_THRUST), static_cast<uint16_t>(THRUST));
    // The same drag goes into each band's row, so the altitude a caller asks for does not change
    // the cruise speed.
    for (uint16_t b = 0; b < FMD_BANDS; ++b) ds_wr16(at(fmd, static_cast<uint16_t>(FMD_DRAG_FORWARD + FMD_DRAG_ROW_BYTES * b)), DRAG);
    ds_wr16(SPEED_FACTOR, 70);
    ds_wr16(PLAYER_PLANE, player);
    for (uint16_t p : {player, other}) {
      ds_wr16(at(p, DMG_MODEL), model);
      ds_wr16(at(p, DMG_STATE), state);
      ds_wr16(at(p, FMD), fmd);
      ds_wr16(at(p, POWER1), 1024);
      ds_wr16(at(p, POWER2), 1024);
    }
  }
  // Writes the shared state and model records, so one call sets up both planes. Each tank is a
  // 32-bit amount with a 16-bit divisor: 5000 with 5 counts as 1000 frames of flight.
  void tanks(int32_t t1, int16_t use1, int32_t t2, int16_t use2) {
    ds_wr32(at(state, DS_TANK1), static_cast<uint32_t>(t1));
    ds_wr32(at(state, DS_TANK2), static_cast<uint32_t>(t2));
    ds_wr16(at(model, DM_USE1), static_cast<uint16_t>(use1));
    ds_wr16(at(model, DM_USE2), static_cast<uint16_t>(use2));
  }
};

TEST_F(Range, EnginePower) {
  const struct {
    const char* what;
    bool players;
    uint16_t flags;
    int16_t p1, p2, want;
  } cases[] = {
      {"another plane: the first engine", false, 0x0200, 700, 100, 700},
      {"the player with one engine", true, 0x0100, 700, 100, 700},
      {"the player's twin: the mean", true, 0x0200, 700, 101, 400},
      {"other bits of the byte do not count", true, 0x1200, 700, 101, 400},
      {"three engines are not a twin", true, 0x0300, 700, 101, 700},
      {"1024 is full power", false, 0, 1024, 0, 1024},
      {"1025 gives 0", false, 0, 1025, 0, 0},
      {"negative is a large unsigned value", false, 0, -1, 0, 0},
      {"a twin's mean of 1025 gives 0", true, 0x0200, 1024, 1026, 0},
  };
  // The mean is truncated, (700 + 101) / 2 = 400, and the limit of 1024 is tested on the result:
  // powers of 1024 and 1026 average 1025 and give 0. Flags 0x1200 still mean two engines, so the
  // count sits in the low bits of the high byte.
  for (const auto& c : cases) {
    const uint16_t p = c.players ? player : other;
    ds_wr16(at(model, DM_FLAGS), c.flags);
    ds_wr16(at(p, POWER1), static_cast<uint16_t>(c.p1));
    ds_wr16(at(p, POWER2), static_cast<uint16_t>(c.p2));
    EXPECT_EQ(engine_power_of(p), c.want) << c.what;
  }
}

TEST_F(Range, RangeFromBothTanks) {
  // The figures below rest on 600 x 1024 / 100 = 6144. With another cruise speed the wanted ranges
  // would be off for a reason that has nothing to do with fuel.
  ASSERT_EQ(fm_cruise_speed(ds_rd16(at(other, FMD)), 10), THRUST * 1024 / DRAG);
  // Speed per frame: (6144 x 70) >> 10 = 420; at full power (420 x 1024 + 1023) >> 10 = 420.
  constexpr int32_t SPEED = 420;
  const struct {
    const char* what;
    int32_t t1;
    int16_t use1;
    int32_t t2;
    int16_t use2;
    int16_t power;
    int32_t want;
  } cases[] = {
      {"both tanks", 5000, 5, 10000, 10, 1024, 2000 * SPEED},
      {"quotients truncate toward zero", 5004, 5, 10009, 10, 1024, 2000 * SPEED},
      {"an empty tank adds nothing, whatever its word", 0, 0, 10000, 10, 1024, 1000 * SPEED},
      {"a zero consumption word: that quotient is 0", 5000, 5, 10000, 0, 1024, 1000 * SPEED},
      {"and for the first tank", 5000, 0, 10000, 10, 1024, 1000 * SPEED},
      {"a negative second tank counts 0", 5000, 5, -100, 10, 1024, 1000 * SPEED},
      {"a negative first quotient is not added", -5000, 5, 10000, 10, 1024, 1000 * SPEED},
      {"a negative word makes it negative too", 5000, -5, 10000, 10, 1024, 1000 * SPEED},
      {"half power rounds up", 5000, 5, 10000, 10, 512, 2000 * ((SPEED * 512 + 1023) >> 10)},
      {"no power: 0", 5000, 5, 10000, 10, 1025, 0},
      {"the product wraps at 32 bits", 0x7FFFFFFF, 1, 0, 0, 1024, static_cast<int32_t>(0x7FFFFFFFu * 420u)},
  };
  for (const auto& c : cases) {
    // At half power the speed is (420 x 512 + 1023) >> 10 = 210, so 2000 frames give 420000. The
    // wrapping case is 0x7FFFFFFF x 420 modulo 2^32, which reads as -420; its expected value is
    // multiplied unsigned because signed overflow is undefined.
    tanks(c.t1, c.use1, c.t2, c.use2);
    ds_wr16(at(other, POWER1), static_cast<uint16_t>(c.power));
    EXPECT_EQ(range_left(other), c.want) << c.what;
  }
}

TEST_F(Range, ThePlayersFuelCountsOnlyWithTheRealismOption) {
  tanks(5000, 5, 0, 0);
  ds_wr8(FUEL_REALISM, 0);
  // With the option off the player gets this constant, although the tanks hold 1000 frames of
  // fuel.
  EXPECT_EQ(range_left(player), 1000000000);
  EXPECT_EQ(range_left(other), 1000 * 420) << "other planes always use fuel";
  ds_wr8(FUEL_REALISM, 1);
  EXPECT_EQ(range_left(player), 1000 * 420);
}

TEST_F(Range, CanReachHomeWithinTheMargin) {
  tanks(5000, 5, 0, 0);  // 420000
  const uint16_t place = f.plant(std::vector<uint8_t>(32, 0));
  ds_wr16(at(w.flight(0), F_BASE), place);
  kit::BrainWorld::place(other, 0, 0, 0);
  const struct {
    int32_t dist;
    int16_t want;
  } cases[] = {{420000, 1}, {420000 + 19999, 1}, {420000 + 20000, 0}};
  for (const auto& c : cases) {
    // The limit is strict: 19999 beyond the range of 420000 still counts as reached, 20000 does
    // not. Each pass plants a new waypoint and points the flight's home at it.
    ds_wr16(at(w.flight(0), F_HOME), kit::plant_wp_fixed(f, 0, c.dist, 5000));
    EXPECT_EQ(can_reach_home(other), c.want) << c.dist;
  }
}

}  // namespace

}  // namespace test_sim_range
