// Moving a point along a heading in bounded steps; the steady-target
// test, the firing pass's entry and the victim's warning.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/tactics.h"
#include "world/fixed_math.h"

namespace test_sim_tactics {

namespace {

int32_t rd32(uint16_t b, uint16_t o) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(b + o))); }

// The expected point is built by replaying the same steps as the routine under test. Each step
// drops its fraction in the shift by 14, so 100000 done as 32000, 32000, 32000 and 4000 can end a
// unit or so away from a single long move.
TEST(Tactics, PointAheadStepsAtMost32000AtATime) {
  kit::SynthFlight f;
  const uint16_t p = f.plant(std::vector<uint8_t>(12, 0));
  // One step of d along heading h: x -= d sin h >> 14, y += d cos h >> 14.
  auto step = [](int32_t& x, int32_t& y, uint16_t h, int32_t d) {
    // With a sine of at most 16384 the product reaches 32000 * 16384 = 524288000, which fits a
    // signed 32-bit word; an unsplit 1000000 would overflow it.
    x -= (d * sin16(h)) >> 14;
    y += (d * cos16(h)) >> 14;
  };
  struct Case {
    uint16_t heading;
    int32_t n;
    std::vector<int32_t> steps;
  } cases[] = {
      {0, 0, {0}},
      {0, 1000, {1000}},
      {0, 32000, {32000}},
      {0x4000, 32001, {32000, 1}},
      {0x2345, 100000, {32000, 32000, 32000, 4000}},
      {0x9000, 64000, {32000, 32000}},
      {0x2345, -70000, {-32000, -32000, -6000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ds_wr32(p, static_cast<uint32_t>(-5000));
    ds_wr32(static_cast<uint16_t>(p + 4), 7000);
    ds_wr32(static_cast<uint16_t>(p + 8), 333);
    int32_t x = -5000, y = 7000;
    for (int32_t d : c.steps) step(x, y, c.heading, d);
    point_ahead(p, static_cast<int16_t>(c.heading), c.n);
    EXPECT_EQ(rd32(p, 0), x);
    EXPECT_EQ(rd32(p, 4), y);
    EXPECT_EQ(rd32(p, 8), 333);
  }
  // Quarter turns move by the whole distance.
  ds_wr32(p, 0);
  ds_wr32(static_cast<uint16_t>(p + 4), 0);
  // 1000000 is 31 steps of 32000 and one of 8000. At a quarter turn the sine is full scale, so no
  // step loses a fraction and the sum is exact.
  point_ahead(p, 0x4000, 1000000);
  EXPECT_EQ(rd32(p, 0), -1000000);
  EXPECT_EQ(rd32(p, 4), 0);
}

constexpr uint16_t HEADING = 20, ALERT = 44, THREAT = 50, HEADING_RATE = 142, DIST = 211, REPEAT = 249;
constexpr uint16_t DEFEND = 0x1769, TAC_B = 0x1574, FLYING = 0x1600;

// Steady means a heading rate from -50 to 49, so the two ends differ. -32768 is included because
// its 16-bit absolute value does not exist: negated it stays negative and would pass as a small
// rate.
TEST(Tactics, TargetVulnerableInDefendOrFlyingSteady) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  struct Case {
    uint16_t state, flags;
    int16_t rate, want;
  } cases[] = {
      {FLYING, 0x0000, 0, 1},     {FLYING, 0x0000, -50, 1},  {FLYING, 0x0000, 49, 1},
      {FLYING, 0x0000, 50, 0},    {FLYING, 0x0000, -51, 0},  {FLYING, 0x0000, -32768, 0},
      {FLYING, 0x0010, 0, 0},     {FLYING, 0xFFEF, 0, 1},
      {DEFEND, 0x0010, 900, 1},  // defend counts whatever its flags and turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.flags << " " << c.rate);
    // The flags belong to the state's descriptor and not to the plane, so the descriptor is
    // planted again for each case.
    kit::plant_state(c.state, {.flags = c.flags});
    kit::put_state(p, c.state);
    kit::put16(p, HEADING_RATE, c.rate);
    EXPECT_EQ(target_vulnerable(p), c.want);
  }
}

TEST(Tactics, FiringPassEntryKeepsTheHeading) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  kit::plant_state(TAC_B, {.period = 300});
  kit::put16(p, HEADING, -12345);
  st_b_enter(p);
  EXPECT_EQ(kit::state_of(p), TAC_B);
  const uint16_t scratch = ds_rd16(static_cast<uint16_t>(p + 74 + 10));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(scratch)), -12345);
  EXPECT_GE(kit::get32(p, 74 + 2), 300);  // the state's timer started
}

TEST(Tactics, AlertVictimWithin6999OnceTheRepeatCountdownRanOut) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}, {.kind = 0, .members = 1, .side = 1}}};
  const uint16_t p = w.member(0, 0), v = w.member(1, 0);
  struct Case {
    int32_t dist;
    int16_t repeat;
    bool warned;
  } cases[] = {{6999, 0, true}, {0, 0, true}, {-5, 0, true}, {7000, 0, false}, {6999, 1, false}, {100, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dist << " " << c.repeat);
    // Clears bytes 44 to 51, which cover the alert byte and the threat word at 50, so a warning
    // from an earlier case cannot show up in the next one.
    for (uint16_t i = 0; i < 8; ++i) kit::put8(v, static_cast<uint16_t>(ALERT + i), 0);
    kit::put32(p, DIST, c.dist);
    kit::put16(p, REPEAT, c.repeat);
    alert_victim(p, v);
    // A warning writes three things together: alert 6 and the threat on the victim, and 2500 in
    // the attacker's own repeat countdown. The countdown must be exactly 0 beforehand; -1 blocks
    // the warning just as 1 does.
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(v + ALERT)), c.warned ? 6 : 0);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(v, THREAT)), c.warned ? p : 0);
    EXPECT_EQ(kit::get16(p, REPEAT), c.warned ? 2500 : c.repeat);
  }
}

}  // namespace

}  // namespace test_sim_tactics
