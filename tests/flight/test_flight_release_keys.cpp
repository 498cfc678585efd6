// The release mission flown with its player on scripted keys (VRNH_KEYS):
// the host passes each key to the flight program's keyboard handler, the
// input poll and the controls step read it through the image's tables,
// and the tape records what was keyed in the frame it was keyed for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_release_keys.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_results.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_trace.h"

namespace test_flight_flight_release_keys {

namespace {

constexpr uint16_t SC_ESC = 0x01, SC_EQUALS = 0x0D, SC_4 = 0x05, SC_UP = 0x48, SC_SPACE = 0x39, SC_F2 = 0x3C,
                   SC_RIGHT = 0x4D;
constexpr uint16_t RETURN_GATE = 0x5246;
// Esc's frame opens the end prompt: the frames before it are flown.
constexpr int ESC_FRAME = 50, FLOWN = ESC_FRAME - 1;
constexpr int16_t STICK_FULL_BACK = -31;  // the cursor table's -127, shaped
constexpr uint16_t CMD_F2 = 25;           // an unbound F2: the radio's second command
constexpr uint16_t VIEW_F2 = 22;          // F2 as a view command

// The player: a throttle step (=), an absolute throttle (4), the stick
// held back (Up) over ten frames, a gun burst (Space) over five, a view
// key (F2), then Esc; in the end prompt (unless the mouse answers it) the
// click key Right puts the focus on End and Space presses it.
std::vector<kit::FlightKey> rk_keys(bool end_by_keys = true) {
  std::vector<kit::FlightKey> keys = {
      {5, SC_EQUALS, true}, {6, SC_EQUALS, false}, {8, SC_4, true},      {9, SC_4, false},
      {10, SC_UP, true},    {20, SC_UP, false},    {25, SC_SPACE, true}, {30, SC_SPACE, false},
      {35, SC_F2, true},    {36, SC_F2, false},    {ESC_FRAME, SC_ESC, true}, {ESC_FRAME + 1, SC_ESC, false},
  };
  if (end_by_keys)
    for (const kit::FlightKey& k : {kit::FlightKey{ESC_FRAME + 3, SC_RIGHT, true}, {ESC_FRAME + 4, SC_RIGHT, false},
                                    {ESC_FRAME + 5, SC_SPACE, true}, {ESC_FRAME + 6, SC_SPACE, false}})
      keys.push_back(k);
  return keys;
}

// The tape's records as the keys make them: a controls record a frame
// (paced: 16 ticks, 4 in the record's units), F2's view record after its
// frame's controls; the end.
std::vector<kit::TapeRecord> rk_expected() {
  std::vector<kit::TapeRecord> out;
  for (int f = 1; f <= FLOWN; ++f) {
    kit::TapeControls c;
    c.frame_len = 4;
    if (f == 5) c.throttle_step = 8;
    if (f == 8) c.throttle_abs = 64;
    if (f >= 10 && f < 20) c.stick_y = STICK_FULL_BACK;
    if (f >= 25 && f < 30) c.buttons = 1;
    if (f == 35) c.command = CMD_F2;
    out.push_back(kit::rec_controls(c));
    if (f == 35) out.push_back(kit::rec_view({.command = VIEW_F2}));
  }
  out.push_back(kit::rec_end());
  return out;
}

// A record as a line, for a readable difference.
std::string rk_text(const kit::TapeRecord& r) {
  const kit::TapeControls& c = r.controls;
  const kit::TapeView& v = r.view;
  if (r.type == 1)
    return "view " + std::to_string(v.command) + " " + std::to_string(v.look_mode) + " " + std::to_string(v.axis_x) +
           " " + std::to_string(v.axis_y);
  return "type " + std::to_string(r.type) + " stick " + std::to_string(c.stick_x) + " " + std::to_string(c.stick_y) +
         " rudder " + std::to_string(c.rudder) + " throttle " + std::to_string(c.throttle_abs) + " " +
         std::to_string(c.throttle_step) + " buttons " + std::to_string(c.buttons) + " command " +
         std::to_string(c.command) + " frame " + std::to_string(c.frame_len);
}

struct RkFlown {
  kit::Stop stop;
  std::string keys;
  std::vector<uint64_t> ticks;
  uint64_t probed_tick = 0;
  int polls = 0;
  uint16_t gate = 0;
  kit::Bytes result, tape;
};

RkFlown rk_fly(const std::string& trace = "", bool end_by_mouse = false) {
  kit::ReleaseKeysSpec setup;
  setup.keys = rk_keys(!end_by_mouse);
  setup.end_by_mouse = end_by_mouse;
  setup.mission.trace = trace;
  kit::ReleaseKeys k(setup);
  RkFlown out;
  out.stop = k.run();
  out.keys = k.keys_text();
  out.ticks = k.frame_ticks();
  out.probed_tick = k.clock().first_poll_tick;
  out.polls = k.polls();
  out.gate = lin_rd16(MM_GATE);
  out.result = k.mission().file(kit::RSK_FILE).value_or(kit::Bytes{});
  out.tape = k.mission().file(kit::RMS_TAPE).value_or(kit::Bytes{});
  return out;
}

}  // namespace

// The text of VRNH_KEYS: each event half a frame before its frame's poll,
// in seconds of the host clock to the nanosecond, p for a press and r for
// a release, in the events' order.
TEST(FlightReleaseKeys, TheKeysTextPutsEachEventHalfAFrameBeforeItsFramesPoll) {
  const kit::FlightClock c{.first_poll_tick = 100, .frame_ticks = 16};
  struct Case {
    kit::FlightKey key;
    uint64_t tick;
  };
  const Case cases[] = {
      {{1, 0x01, true}, 92},  {{2, 0x01, false}, 108}, {{10, 0xE048, true}, 236},
      {{0, 0x39, true}, 76},  {{-10, 0x39, true}, 0},   // before the clock's start: at once
  };
  for (const Case& cs : cases) EXPECT_EQ(kit::flight_key_tick(cs.key, c), cs.tick) << cs.key.frame;
  // 1193182 ticks make 5041 seconds; a tick's nanoseconds are rounded
  // down, as the host's clock rounds them.
  EXPECT_EQ(kit::host_tick_ns(1193182), 5041'000'000'000u);
  EXPECT_EQ(kit::host_tick_ns(0), 0u);
  EXPECT_EQ(kit::host_tick_ns(92), 388'685'045u);
  const kit::FlightClock at_10_pit_seconds{.first_poll_tick = 11931828, .frame_ticks = 16};
  EXPECT_EQ(kit::vrnh_keys_text({{1, 0x39, true}, {1, 0xE048, false}, {2, 0x01, true}}, at_10_pit_seconds),
            "50410.000000000:39p,50410.000000000:E048r,50410.067597399:1p");
  EXPECT_EQ(kit::vrnh_keys_text({}, c), "");
}

TEST(FlightReleaseKeys, TheKeyedInputsReachTheTapeInTheFramesTheyWereKeyedFor) {
  const RkFlown a = rk_fly();
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  EXPECT_EQ(a.stop.exit_code, 2);
  EXPECT_EQ(a.gate, RETURN_GATE);
  // Paced frames: the loop polls every 16 ticks from the tick the probe
  // found, Esc's poll the last of them.
  ASSERT_EQ(a.ticks.size(), static_cast<size_t>(ESC_FRAME));
  EXPECT_EQ(a.ticks.front(), a.probed_tick);
  for (size_t i = 1; i < a.ticks.size(); ++i) EXPECT_EQ(a.ticks[i] - a.ticks[i - 1], 16u) << i;

  ASSERT_FALSE(a.tape.empty());
  const kit::TapeRead t = kit::read_tape(std::string(a.tape.begin(), a.tape.end()));
  EXPECT_EQ(t.tape.header.frames, static_cast<uint32_t>(FLOWN));
  const std::vector<kit::TapeRecord> want = rk_expected();
  ASSERT_EQ(t.tape.records.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rk_text(t.tape.records[i]), rk_text(want[i])) << "record " << i;
  ASSERT_EQ(a.result.size(), 36u);
  EXPECT_EQ(kit::read_sim_out(a.result).aircraft_lost, 0);

  // A second run leaves the same keys, polls, tape and result, byte for
  // byte; a run whose end prompt the mouse answers (its press and release
  // of End, two polls) leaves the same tape and result.
  const RkFlown b = rk_fly();
  ASSERT_EQ(b.stop.fatal, "") << b.stop.console;
  EXPECT_EQ(b.keys, a.keys);
  EXPECT_EQ(b.polls, a.polls);
  EXPECT_EQ(b.tape, a.tape);
  EXPECT_EQ(b.result, a.result);
  const RkFlown c = rk_fly("", true);
  ASSERT_EQ(c.stop.fatal, "") << c.stop.console;
  EXPECT_EQ(c.stop.exit_code, 2);
  EXPECT_EQ(c.polls, ESC_FRAME + 2);
  EXPECT_EQ(c.tape, a.tape);
  EXPECT_EQ(c.result, a.result);
}

TEST(FlightReleaseKeys, TheKeyedFlightsTapePlaysBackWithTheRecordingsTraceLines) {
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string();
  const RkFlown a = rk_fly(rec_log);
  ASSERT_EQ(a.stop.fatal, "") << a.stop.console;
  ASSERT_FALSE(a.tape.empty());

  EXPECT_EQ(kit::release_replay_differences({}, a.tape, rec_log, FLOWN), std::vector<std::string>{});
}

}  // namespace test_flight_flight_release_keys
