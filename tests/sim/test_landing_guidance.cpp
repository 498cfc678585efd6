// Carrier landing guidance: who may ask, the clearance's wait and message,
// the approach signals, the trap, the held wave-off and the 60000 circle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_carrier.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "sim/landing_guidance.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

namespace test_sim_landing_guidance {

namespace {

using kit::V3;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
// Reads the word as signed, for comparison with the int16_t signals and timers.
int16_t rdi(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// Deck from -400 to 400 along the carrier, 200 wide, 60 high; gear 10.
struct Lso : ::testing::Test {
  // The world is built on f, so f has to be declared before it.
  kit::SynthFlight f;
  kit::ShellRecorder shell;
  kit::CarrierWorld w{f};
  uint16_t p = w.plane();
  // Writes both bytes whole, so bits left by an earlier frame or case, such as the trap's, are
  // gone.
  void flags(uint8_t f28, uint8_t config) {
    ds_wr8(at(p, OBJ_FLAGS28), f28);
    ds_wr8(at(p, PLANE_CONFIG), config);
  }
};

TEST_F(Lso, RequestAllowedOnlyAirborneNearAnActiveCarrier) {
  // Each refused case breaks a single condition. The two range cases lie at height 0, where ground
  // 0 would put the plane on its gear; ground -100 keeps it airborne, so that only the distance
  // decides.
  struct Case {
    const char* what;
    V3 pos;
    uint8_t f28 = 0, carrier27 = 0, base_kind = 1;
    int16_t waveoff = 0;
    int16_t allowed;
    int16_t ground = 0;
  };
  const std::vector<Case> cases = {
      {"at 59999", {0, -59999, 0}, 0, 0, 1, 0, 1, -100},
      {"at 60000", {0, -60000, 0}, 0, 0, 1, 0, 0, -100},
      {"on the gear", {0, -5000, 10}, 0, 0, 1, 0, 0},
      {"asked already", {0, -5000, 500}, PLANE28_LANDING, 0, 1, 0, 0},
      {"carrier out", {0, -5000, 500}, 0, SHIP27_OUT, 1, 0, 0},
      {"based on land", {0, -5000, 500}, 0, 0, 0, 0, 0},
      {"wave-off held", {0, -5000, 500}, 0, 0, 1, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.put(c.pos);
    ds_wr16(at(p, PLANE_GROUND_H), static_cast<uint16_t>(c.ground));
    ds_wr8(at(p, OBJ_FLAGS28), c.f28);
    ds_wr8(at(w.carrier(), OBJ_FLAGS27), c.carrier27);
    ds_wr8(at(w.flight(), FLT_BASE_KIND), c.base_kind);
    // Written for each case, since a hold left above zero would refuse the request by itself.
    ds_wr16(KV_LSO_WAVEOFF, static_cast<uint16_t>(c.waveoff));
    EXPECT_EQ(lso_can_request(), c.allowed);
  }
}

// A frame counts 256, so the wait of 1280 runs out on the fifth. At 30000 behind, the plane is
// still outside the approach cone, and the frames return LSO_NONE throughout.
TEST_F(Lso, ClearanceComesAfter1280WithItsMessage) {
  w.put({0, -30000, 2000});
  lso_request();
  EXPECT_EQ(ds_rd8(at(p, OBJ_FLAGS28)) & PLANE28_LANDING, PLANE28_LANDING);
  for (int frame = 1; frame <= 5; ++frame) {
    EXPECT_EQ(lso_frame(), LSO_NONE);
    // The message must come on the fifth frame, neither earlier nor later.
    EXPECT_EQ(shell.of(kit::ShellCallKind::MsgShow).size(), frame == 5 ? 1u : 0u) << frame;
  }
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<int64_t>{kit::ShellRecorder::str_text(1, 53), 2, 0}));
  EXPECT_EQ(rdi(KV_LSO_SHOWN), LSO_NONE);
}

TEST_F(Lso, ApproachSignals) {
  // Mid-deck is 0; N is the height above deck and gear (70).
  struct Case {
    const char* what;
    V3 pos;
    int16_t heading = 0, v = 1000;
    bool parked = true, stall = false;
    int16_t signal;
  };
  // Heights here include the 70 of deck and gear, so 570 means N = 500. The line-up division drops
  // the fraction: at 386 it is 5000 / 312 = 16, at 387 it is 5000 / 313 = 15, and one unit
  // sideways turns off centre into a wave-off. The pairs at 9000 and 8999 show that only a plane
  // that did not start parked is waved off for being close. At speed 1500 with the stall flag set,
  // too fast wins over near the stall.
  const std::vector<Case> cases = {
      {"on the glide path", {0, -5000, 570}, 0, 1000, true, false, LSO_ON_PATH},
      {"close behind, started airborne", {0, -5000, 570}, 0, 1000, false, false, LSO_WAVE_OFF},
      {"far behind, started airborne", {0, -9000, 570}, 0, 1000, false, false, LSO_ON_PATH},
      {"at -8999, started airborne", {0, -8999, 570}, 0, 1000, false, false, LSO_WAVE_OFF},
      {"at -8999, started parked", {0, -8999, 570}, 0, 1000, true, false, LSO_ON_PATH},
      {"lateral 74", {74, -5000, 570}, 0, 1000, true, false, LSO_ON_PATH},
      {"lateral -74", {-74, -5000, 570}, 0, 1000, true, false, LSO_ON_PATH},
      {"off centre positive", {84, -5000, 570}, 0, 1000, true, false, LSO_OFF_CENTRE_POS},
      {"off centre negative", {-84, -5000, 570}, 0, 1000, true, false, LSO_OFF_CENTRE_NEG},
      {"far off the line", {474, -5000, 570}, 0, 1000, true, false, LSO_WAVE_OFF},
      // Line-up m = 5000 / (|K| - 74): 16 marks off centre, 15 waves off;
      // 1000 is still off centre, 1250 centred.
      {"m = 16", {386, -5000, 570}, 0, 1000, true, false, LSO_OFF_CENTRE_POS},
      {"m = 15", {387, -5000, 570}, 0, 1000, true, false, LSO_WAVE_OFF},
      {"m = 16, the other side", {-386, -5000, 570}, 0, 1000, true, false, LSO_OFF_CENTRE_NEG},
      {"m = 15, the other side", {-387, -5000, 570}, 0, 1000, true, false, LSO_WAVE_OFF},
      {"m = 1000", {79, -5000, 570}, 0, 1000, true, false, LSO_OFF_CENTRE_POS},
      {"m = 1250", {78, -5000, 570}, 0, 1000, true, false, LSO_ON_PATH},
      {"too fast", {0, -5000, 570}, 0, 1500, true, true, LSO_TOO_FAST},
      {"quick", {0, -5000, 570}, 0, 1200, true, false, LSO_TOO_FAST},
      {"near the stall", {0, -5000, 570}, 0, 1000, true, true, LSO_NEAR_STALL},
      {"steep glide too low", {0, -5000, 170}, 0, 1000, true, false, LSO_TOO_LOW},
      {"at the water", {0, -5000, 70}, 0, 1000, true, false, LSO_TOO_LOW},
      {"too high", {0, -5000, 2570}, 0, 1000, true, false, LSO_WAVE_OFF},
      {"over the deck's start", {0, -700, 170}, 0, 1000, true, false, LSO_OVER_DECK},
      {"outside the cone", {0, -26000, 570}, 0, 1000, true, false, LSO_NONE},
      {"wide of the cone", {6000, -5000, 570}, 0, 1000, true, false, LSO_NONE},
      {"heading 3000h off", {0, -5000, 570}, 0x3000, 1000, true, false, LSO_ON_PATH},
      {"heading 3001h off", {0, -5000, 570}, 0x3001, 1000, true, false, LSO_NONE},
      {"above the deck", {0, 0, 90}, 0, 1000, true, false, LSO_WAVE_OFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.put(c.pos, c.heading, c.v);
    // PLANE28_LANDING is set again for each case because some outcomes may end the request, and
    // without it there is no approach to judge.
    flags(PLANE28_LANDING, c.parked ? CONFIG_PARKED : 0);
    ds_wr8(at(p, PLANE_FM + FM_FLAGS), c.stall ? FM_NEAR_STALL : 0);
    // A wave-off from the case before would otherwise still be held and hide this case's signal.
    ds_wr16(KV_LSO_WAVEOFF, 0);
    EXPECT_EQ(lso_frame(), c.signal);
    EXPECT_EQ(rdi(KV_LSO_SHOWN), c.signal);
    // The frame that gives the wave-off loads the full 3840 and does not yet count it down.
    EXPECT_EQ(rdi(KV_LSO_WAVEOFF), c.signal == LSO_WAVE_OFF ? 3840 : 0);
  }
}

// Height 89 is 19 above deck and gear and traps; the signal cases expect a wave-off at 90.
TEST_F(Lso, TrapHoldsTheThrottleAtZero) {
  w.put({0, 0, 89});
  flags(PLANE28_LANDING, CONFIG_PARKED);
  EXPECT_EQ(lso_frame(), LSO_TRAPPED);
  EXPECT_EQ(ds_rd8(at(p, OBJ_FLAGS28)) & PLANE28_TRAPPED, PLANE28_TRAPPED);
  EXPECT_EQ(ds_rd8(at(p, PLANE_CONFIG)) & CONFIG_ON_DECK, CONFIG_ON_DECK);
  // Undoes what the trap set: the throttle is opened and the config byte rewritten without
  // CONFIG_ON_DECK. The next frame has to restore both, which shows that the trap is enforced on
  // each frame and not just once.
  ds_wr16(at(p, PLANE_THROTTLE), 700);
  ds_wr8(at(p, PLANE_CONFIG), CONFIG_PARKED);
  EXPECT_EQ(lso_frame(), LSO_TRAPPED);
  EXPECT_EQ(ds_rd16(at(p, PLANE_THROTTLE)), 0);
  EXPECT_EQ(ds_rd8(at(p, PLANE_CONFIG)) & CONFIG_ON_DECK, CONFIG_ON_DECK);
}

TEST_F(Lso, WaveOffIsHeldThenEndsTheRequest) {
  // 474 to the side gives 5000 / 400 = 12, below the 16 needed for a mere off-centre signal.
  w.put({474, -5000, 570});
  flags(PLANE28_LANDING, CONFIG_PARKED);
  ASSERT_EQ(lso_frame(), LSO_WAVE_OFF);
  // 3840 at 256 a frame: held for 14 more frames, over on the 15th.
  w.put({0, -5000, 570});
  // The plane is back on the glide path, so the hold alone accounts for the wave-off.
  for (int frame = 1; frame < 15; ++frame) {
    EXPECT_EQ(lso_frame(), LSO_WAVE_OFF) << frame;
    EXPECT_EQ(lso_can_request(), 0);
  }
  // 15 * 256 = 3840 uses up the hold. The same frame drops the landing request, so it returns
  // LSO_NONE although the plane is lined up.
  EXPECT_EQ(lso_frame(), LSO_NONE);
  EXPECT_EQ(ds_rd8(at(p, OBJ_FLAGS28)) & PLANE28_LANDING, 0);
  // With both the hold and the request gone, the pilot may ask again.
  EXPECT_EQ(lso_can_request(), 1);
}

// The limit matches the one in lso_can_request: a request ends at the distance where a new one
// would be refused. Both frames return LSO_NONE, so the landing bit is what tells them apart.
TEST_F(Lso, RequestEndsAt60000AndGoesOnAt59999) {
  for (const auto& [y, kept] : std::vector<std::pair<int32_t, bool>>{{-59999, true}, {-60000, false}}) {
    SCOPED_TRACE(y);
    w.put({0, y, 0});
    flags(PLANE28_LANDING, 0);
    ds_wr16(KV_LSO_SIGNAL, 5);
    EXPECT_EQ(lso_frame(), LSO_NONE);
    EXPECT_EQ((ds_rd8(at(p, OBJ_FLAGS28)) & PLANE28_LANDING) != 0, kept);
  }
}

}  // namespace

}  // namespace test_sim_landing_guidance
