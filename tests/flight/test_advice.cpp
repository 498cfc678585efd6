// The advice to the player: the set-up at mission start, the rules' order
// with at most one message a step, the warning bits' edges, the landing
// signal and the take-off stages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/advice.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_seam.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"

namespace test_flight_advice {

namespace {

using kit::FlightCallKind;
using kit::ShellCallKind;

// Offsets as the advice block lays them out.
constexpr uint16_t WARN_579E = 0x579E, WARN_57A8 = 0x57A8, WARN_57B2 = 0x57B2, WARN_57BC = 0x57BC;
constexpr uint16_t SHOWN_BIT1 = 0x57C6, SHOWN_BIT0 = 0x57C7, MUTE_BIT1 = 0x57C8, SHOWN_BIT2 = 0x57C9;
constexpr uint16_t MOVING = 0x57CB, AIRBORNE = 0x57CC, GEAR_DONE = 0x57CD, FLAPS_DONE = 0x57CE;
constexpr uint16_t TAKEOFF_OFF = 0x57CF, SHOWN_10 = 0x57D1, SHOWN_7 = 0x57D2;
constexpr uint16_t GEAR_TIME = 0x57D3, FLAPS_TIME = 0x57D7, LSO_LAST = 0x57DB, LSO = 0x57E8;
constexpr uint16_t COND_FIRST = 0x57DD, COND_LAST = 0x57E7;
constexpr uint16_t FEATURES = 0x3FD1, SIM_TIME = 0x4086;
constexpr uint16_t STATE_PARK_CV = 0x03F4, STATE_PARK_FIELD = 0x0408, STATE_OTHER = 0x041C;
// Plane fields read here.
constexpr uint16_t P_BRAIN_STATE = 74, P_SPEED = 108, P_WARN = 170, P_GROUND = 184, P_CONFIG = 186;
constexpr uint16_t P_FMD = 102, FMD_GEAR = 152;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

// One outcome of a step: a message (index of group 1, priority) or a tick.
struct Out {
  char kind;  // 'm' message, 't' warning tick
  int64_t a, b;
  bool operator==(const Out&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Out& o) { return os << o.kind << "(" << o.a << "," << o.b << ")"; }
Out msg(int16_t index, int16_t priority) { return {'m', index, priority}; }
Out tick(uint16_t record) { return {'t', record, 0}; }

struct Advice : ::testing::Test {
  kit::SynthFlight f;
  kit::ShellRecorder shell;
  kit::FlightRecorder flight;
  kit::SeamRecorder seam;
  uint16_t plane = 0;

  Advice() {
    plane = f.plant(std::vector<uint8_t>(PLANE_SIZE));
    const uint16_t fmd = f.plant(std::vector<uint8_t>(FMD_SIZE));
    ds_wr16(at(plane, P_FMD), fmd);
    ds_wr16(at(fmd, FMD_GEAR), 12);
    ds_wr16(KV_PLAYER_PLANE, plane);
  }
  // A mission start with the player in brain state `state`.
  void start(uint16_t state, uint8_t features = 0) {
    ds_wr16(at(plane, P_BRAIN_STATE), state);
    ds_wr8(FEATURES, features);
    advice_init();
    shell.clear();
    flight.clear();
  }
  // One step; what it showed or ticked, in order.
  std::vector<Out> step() {
    shell.clear();
    flight.clear();
    advice_step();
    std::vector<Out> out;
    for (const kit::ShellCall& c : shell.of(ShellCallKind::MsgShow)) {
      int16_t index = -1;
      for (int16_t i = 0; i < 128 && index < 0; ++i)
        if (c.args[0] == kit::ShellRecorder::str_text(1, i)) index = i;
      EXPECT_EQ(c.args[2], 0);
      out.push_back(msg(index, static_cast<int16_t>(c.args[1])));
    }
    for (const kit::FlightCall& c : flight.of(FlightCallKind::WarnTick)) out.push_back(tick(static_cast<uint16_t>(c.args[0])));
    return out;
  }
  void warn_bits(uint8_t f_bits) { ds_wr8(at(plane, P_WARN), f_bits); }
  static void raise(const std::vector<uint16_t>& conds) {
    for (uint16_t c : conds) ds_wr8(c, 1);
  }
};

TEST_F(Advice, InitByTheStartAndTheGear) {
  struct Case {
    const char* what;
    uint16_t state;
    uint8_t features;
    uint32_t gear_time;
    uint8_t gear_done, takeoff_off;
  };
  const Case cases[] = {
      {"parked on deck, retracting gear", STATE_PARK_CV, 0x08, 6400, 0, 0},
      {"parked on a field, fixed gear", STATE_PARK_FIELD, 0xF7, 6400, 1, 0},
      {"in the air", STATE_OTHER, 0x08, 0, 0, 1},
  };
  for (const Case& c : cases) {
    for (uint16_t o = 0x579E; o < 0x57EC; ++o) ds_wr8(o, 0xAA);
    ds_wr16(at(plane, P_BRAIN_STATE), c.state);
    ds_wr8(FEATURES, c.features);
    flight.clear();
    advice_init();
    // The 36 bytes from 57C6h: zero but for what the start sets.
    std::vector<uint8_t> want(36, 0);
    for (int k = 0; k < 4; ++k) want[GEAR_TIME - 0x57C6 + k] = static_cast<uint8_t>(c.gear_time >> (8 * k));
    want[GEAR_DONE - 0x57C6] = c.gear_done;
    want[TAKEOFF_OFF - 0x57C6] = c.takeoff_off;
    for (uint16_t o : {LSO_LAST, static_cast<uint16_t>(LSO_LAST + 1), LSO, static_cast<uint16_t>(LSO + 1)}) want[o - 0x57C6] = 0xFF;
    std::vector<uint8_t> got;
    for (uint16_t o = 0x57C6; o < 0x57EA; ++o) got.push_back(ds_rd8(o));
    EXPECT_EQ(got, want) << c.what;
    // The warning records are warn_init's; the bytes around are not ours.
    EXPECT_EQ(ds_rd8(0x57C5), 0xAA) << c.what;
    EXPECT_EQ(ds_rd8(0x57EA), 0xAA) << c.what;
    const auto inits = flight.of(FlightCallKind::WarnInit);
    ASSERT_EQ(inits.size(), 4u) << c.what;
    const std::vector<std::vector<int64_t>> want_inits = {
        {WARN_579E, 1, 16, 2}, {WARN_57A8, 1, 15, 3}, {WARN_57B2, 1, 8, 3}, {WARN_57BC, 1, 17, 3}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(inits[i].args, want_inits[i]) << c.what;
  }
}

TEST_F(Advice, OneMessageAStepAndEveryConditionCleared) {
  start(STATE_OTHER);
  for (uint16_t c = COND_FIRST; c <= COND_LAST; ++c) ds_wr8(c, 1);
  EXPECT_EQ(step(), (std::vector<Out>{msg(69, 3)}));
  for (uint16_t c = COND_FIRST; c <= COND_LAST; ++c) EXPECT_EQ(ds_rd8(c), 0) << std::hex << c;
  EXPECT_EQ(ds_rd8(SHOWN_7), 0);  // the low-fuel rule never ran
  EXPECT_EQ(step(), std::vector<Out>{});  // the conditions behind the first are lost
  // Conditions are cleared also when no rule matches.
  ds_wr8(SHOWN_10, 1);
  raise({0x57DF});
  EXPECT_EQ(step(), std::vector<Out>{});
  EXPECT_EQ(ds_rd8(0x57DF), 0);
}

// Each row raises the winner and a later rule's condition (with the flags
// given): only the winner acts.
TEST_F(Advice, TheFirstMatchingRuleWins) {
  struct Case {
    const char* what;
    std::vector<uint16_t> raised;
    std::vector<uint16_t> flags;  // set before the step
    Out want;
    uint16_t sets;  // a shown flag the winner sets, 0 none
  };
  const Case cases[] = {
      {"speed limit 2 before heat", {0x57DD, 0x57DE}, {}, tick(WARN_57A8), 0},
      {"heat before low fuel", {0x57DE, 0x57E0}, {}, tick(WARN_57BC), 0},
      {"low fuel once", {0x57E0, 0x57E1}, {}, msg(7, 3), SHOWN_7},
      {"low fuel shown: drop tank", {0x57E0, 0x57E1}, {SHOWN_7}, tick(WARN_57B2), 0},
      {"drop tank before speed limit 1", {0x57E1, 0x57E2}, {}, tick(WARN_57B2), 0},
      {"speed limit 1 before no fuel", {0x57E2, 0x57DF}, {}, tick(WARN_579E), 0},
      {"no fuel once", {0x57DF, 0x57E5}, {}, msg(10, 1), SHOWN_10},
      {"no fuel shown: torpedo", {0x57DF, 0x57E5}, {SHOWN_10}, msg(59, 1), 0},
      {"torpedo 2 before guns", {0x57E6, 0x57E4}, {}, msg(68, 1), 0},
      {"guns before stations", {0x57E4, 0x57E3}, {}, msg(1, 1), 0},
      {"stations", {0x57E3}, {}, msg(0, 1), 0},
  };
  for (const Case& c : cases) {
    start(STATE_OTHER);
    for (uint16_t fl : c.flags) ds_wr8(fl, 1);
    raise(c.raised);
    EXPECT_EQ(step(), std::vector<Out>{c.want}) << c.what;
    if (c.sets) {
      EXPECT_EQ(ds_rd8(c.sets), 1) << c.what;
    }
  }
  // The warning bits come between the drop tank and the landing signal.
  start(STATE_OTHER);
  warn_bits(0x04);
  raise({0x57E1});
  EXPECT_EQ(step(), std::vector<Out>{tick(WARN_57B2)});
  ds_wr16(LSO, 3);
  EXPECT_EQ(step(), std::vector<Out>{msg(13, 3)});
  EXPECT_EQ(step(), std::vector<Out>{msg(63, 2)});
}

TEST_F(Advice, WarningBitsOnTheirRisingEdges) {
  start(STATE_OTHER);
  int clears = 0;
  size_t shows_before_clear = 0;
  seam.on("msg_clear_top", [&] {
    ++clears;
    shows_before_clear = shell.of(ShellCallKind::MsgShow).size();
  });
  struct Step {
    uint8_t f;
    std::vector<Out> want;
  };
  const Step steps[] = {
      {0x04, {msg(13, 3)}},  // held
      {0x04, {}},
      {0x00, {}},
      {0x04, {msg(13, 3)}},  // again after it cleared
      {0x05, {msg(12, 3)}},  // stall
      {0x05, {}},
      {0x07, {msg(11, 3)}},  // near stall while still stalled
      {0x06, {msg(14, 1)}},  // the stall is over: the near-stall message is muted
      {0x06, {}},
      {0x04, {}},            // bit 1 cleared: no longer muted
      {0x06, {msg(11, 3)}},
  };
  int i = 0;
  for (const Step& s : steps) {
    warn_bits(s.f);
    EXPECT_EQ(step(), s.want) << "step " << i;
    ++i;
  }
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(shows_before_clear, 0u);  // the top line is cleared before (1, 14) is shown
  EXPECT_EQ(ds_rd8(SHOWN_BIT1), 1);
  EXPECT_EQ(ds_rd8(SHOWN_BIT0), 0);
  EXPECT_EQ(ds_rd8(MUTE_BIT1), 0);
  EXPECT_EQ(ds_rd8(SHOWN_BIT2), 1);
}

TEST_F(Advice, LandingSignalOncePerChange) {
  start(STATE_OTHER);
  ds_wr16(LSO, 0);
  EXPECT_EQ(step(), std::vector<Out>{msg(60, 2)});
  EXPECT_EQ(step(), std::vector<Out>{});
  ds_wr16(LSO, 5);
  raise({0x57E2});  // the first speed limit comes after it
  EXPECT_EQ(step(), std::vector<Out>{msg(65, 2)});
  EXPECT_EQ(ds_rd16(LSO_LAST), 5);
  // Back to none: nothing shown, and the change takes the step's turn.
  ds_wr16(LSO, 0xFFFF);
  raise({0x57E3});
  EXPECT_EQ(step(), std::vector<Out>{});
  EXPECT_EQ(ds_rd16(LSO_LAST), 0xFFFF);
}

// The stages run alike whether the take-off messages' priority is known:
// without it each message stops "not ported"; with it set, each shows at
// that priority, and the stages move on the same way.
TEST_F(Advice, TakeOffStages) {
  for (const int16_t priority : {int16_t{-1}, int16_t{2}}) {
    SCOPED_TRACE(priority);
    std::optional<kit::ReleaseTakeoffFacts> facts;
    if (priority >= 0) facts.emplace(priority);
    start(STATE_PARK_CV, 0x08);
    const auto at_time = [&](uint32_t t, int16_t speed) {
      ds_wr32(SIM_TIME, t);
      ds_wr16(at(plane, P_SPEED), static_cast<uint16_t>(speed));
    };
    const auto advises = [&](int16_t index) {
      if (priority >= 0) return step() == std::vector<Out>{msg(index, priority)};
      const kit::Stop s = f.run([&] { advice_step(); });
      return s.fatal == "advice_step: take-off message (1, " + std::to_string(index) + ") is not ported";
    };
    ds_wr16(at(plane, P_GROUND), 100);
    ds_wr32(at(plane, OBJ_ALT), 112);  // ground + gear height: standing
    ds_wr8(at(plane, P_CONFIG), 0x12);  // gear down, half flaps

    at_time(6400, 0);
    EXPECT_EQ(step(), std::vector<Out>{});  // the start wait is not over
    EXPECT_EQ(ds_rd8(MOVING), 0);
    at_time(6401, 0);
    EXPECT_TRUE(advises(22));
    EXPECT_TRUE(advises(22));  // again every step until it rolls
    at_time(6401, 80);
    EXPECT_EQ(step(), std::vector<Out>{});  // rolling, not yet fast
    EXPECT_EQ(ds_rd8(MOVING), 1);
    at_time(6401, 81);
    EXPECT_TRUE(advises(23));  // fast and still on the ground
    EXPECT_EQ(ds_rd8(AIRBORNE), 0);
    ds_wr32(at(plane, OBJ_ALT), 113);
    at_time(7000, 81);
    EXPECT_EQ(step(), std::vector<Out>{});
    EXPECT_EQ(ds_rd8(AIRBORNE), 1);
    EXPECT_EQ(ds_rd32(GEAR_TIME), 7000u + 12800);
    EXPECT_EQ(ds_rd32(FLAPS_TIME), 7000u + 19200);
    at_time(7000 + 12800, 200);
    EXPECT_EQ(step(), std::vector<Out>{});
    at_time(7000 + 12801, 200);
    EXPECT_TRUE(advises(24));
    EXPECT_EQ(ds_rd8(GEAR_DONE), 0);
    ds_wr8(at(plane, P_CONFIG), 0x02);  // gear up
    EXPECT_EQ(step(), std::vector<Out>{});
    EXPECT_EQ(ds_rd8(GEAR_DONE), 1);
    at_time(7000 + 19201, 200);
    EXPECT_TRUE(advises(26));
    EXPECT_EQ(ds_rd8(FLAPS_DONE), 0);
    ds_wr8(at(plane, P_CONFIG), 0x00);  // flaps up: the advice is over
    EXPECT_EQ(step(), std::vector<Out>{});
    EXPECT_EQ(ds_rd8(FLAPS_DONE), 1);
    EXPECT_EQ(ds_rd8(TAKEOFF_OFF), 1);
    at_time(900000, 0);
    EXPECT_EQ(step(), std::vector<Out>{});
    EXPECT_EQ(ds_rd8(MOVING), 1);  // no longer followed
  }
  // The facts gone, the priority is unknown again.
  start(STATE_PARK_CV, 0x08);
  ds_wr32(SIM_TIME, 6401);
  ds_wr16(at(plane, P_SPEED), 0);
  EXPECT_EQ(f.run([] { advice_step(); }).fatal, "advice_step: take-off message (1, 22) is not ported");
}

TEST_F(Advice, FixedGearSkipsTheGearStage) {
  start(STATE_PARK_FIELD, 0x00);
  ds_wr16(at(plane, P_GROUND), -20);
  ds_wr32(at(plane, OBJ_ALT), 0);  // above the wheels' height (-8)
  ds_wr8(at(plane, P_CONFIG), 0x10);  // the gear bit does not matter
  ds_wr32(SIM_TIME, 100);
  ds_wr16(at(plane, P_SPEED), 300);
  EXPECT_EQ(step(), std::vector<Out>{});
  EXPECT_EQ(ds_rd8(AIRBORNE), 1);
  ds_wr32(SIM_TIME, 100 + 19201);
  EXPECT_EQ(step(), std::vector<Out>{});
  EXPECT_EQ(ds_rd8(TAKEOFF_OFF), 1);
  // With the take-off advice off from the start nothing of it runs.
  start(STATE_OTHER);
  ds_wr16(at(plane, P_SPEED), 0);
  ds_wr32(SIM_TIME, 1000000);
  EXPECT_EQ(step(), std::vector<Out>{});
  EXPECT_EQ(ds_rd8(MOVING), 0);
}

}  // namespace

}  // namespace test_flight_advice
