// The recorder end to end: a seeded script flies the fake world through the
// real flight loop onto a tape, the real player replays it unpaced, and the
// two traces must agree frame by frame (clock, position, attitude, the
// simulation generator, end state), the END line matching the tape header's
// frame count and clock; a damaged tape must make them part at the damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_tape.h"
#include "kit/kit_vcr_harness.h"
#include "kit/kit_vcr_trace.h"
#include "kit/kit_vcr_world.h"

namespace test_flight_vcr_determinism {

namespace {

constexpr uint32_t SEED_A = 0x1234567u, SEED_B = 0xBADC0DEu;
constexpr int FRAMES = 160;

uint32_t header_u32(const std::string& tape, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(tape.at(at))) |
         static_cast<uint32_t>(static_cast<uint8_t>(tape.at(at + 1))) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(tape.at(at + 2))) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(tape.at(at + 3))) << 24;
}

// The replay agrees with the recording line by line, and its END line with
// the tape's header (+22 frames, +26 clock).
void expect_same_flight(const std::vector<kit::TraceLine>& rec, const kit::VcrReplay& play, const std::string& tape) {
  ASSERT_GT(rec.size(), 20u);
  const int diff = kit::trace_first_difference(rec, play.trace);
  EXPECT_EQ(diff, -1) << "recorded: " << (diff >= 0 && static_cast<size_t>(diff) < rec.size() ? rec[diff].text : "")
                      << "\nplayed:   "
                      << (diff >= 0 && static_cast<size_t>(diff) < play.trace.size() ? play.trace[diff].text : "");
  ASSERT_TRUE(play.end.has_value());
  EXPECT_EQ(play.end->frames, rec.size());
  EXPECT_EQ(play.end->frames, play.end->header_frames);
  EXPECT_EQ(play.end->header_frames, header_u32(tape, 22));
  EXPECT_EQ(static_cast<uint32_t>(play.end->header_clock), header_u32(tape, 26));
  EXPECT_EQ(play.end->clock, play.end->header_clock);
  EXPECT_EQ(static_cast<uint32_t>(play.end->clock), static_cast<uint32_t>(rec.back().clk));
  EXPECT_EQ(play.end->end_state, rec.back().end);
}

// From index `at` on, every line of b differs from a's.
void expect_parted_at(const std::vector<kit::TraceLine>& a, const std::vector<kit::TraceLine>& b, size_t at) {
  EXPECT_EQ(kit::trace_first_difference(a, b), static_cast<int>(at));
  size_t same_after = 0;
  for (size_t i = at; i < std::min(a.size(), b.size()); ++i) same_after += kit::trace_same_frame(a[i], b[i]) ? 1 : 0;
  EXPECT_EQ(same_after, 0u);
}

}  // namespace

TEST(VcrDeterminism, ReplaysAgreeWithTheRecordingTwiceAndWhenReRecorded) {
  kit::VcrHarness h;
  const std::vector<kit::TraceLine> rec = h.record("A.TAP", kit::vcr_input_script(SEED_A, FRAMES));
  // The flight reached every kind of input and ended on the end command.
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec.back().end, 4u);
  EXPECT_NE(rec.front().rng_sim, rec.back().rng_sim);
  EXPECT_GT(rec.back().clk, 0);
  const std::string tape = h.tape_bytes("A.TAP");
  // The tape carries every kind of record the script makes.
  const kit::TapeRead read = kit::read_tape(tape);
  std::vector<int> subtypes;
  bool view = false, absolute = false, step = false, longest = false;
  for (const kit::TapeRecord& r : read.tape.records) {
    if (r.type == 2) subtypes.push_back(r.subtype);
    view = view || r.type == 1;
    absolute = absolute || (r.type == 0 && r.controls.throttle_abs != 255);
    step = step || (r.type == 0 && r.controls.throttle_step != 0);
    longest = longest || (r.type == 0 && r.controls.frame_len == 127);
  }
  EXPECT_EQ(subtypes, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_TRUE(view && absolute && step && longest);

  const kit::VcrReplay first = h.replay("A.TAP", "B.TAP");
  expect_same_flight(rec, first, tape);
  const kit::VcrReplay second = h.replay("A.TAP");
  expect_same_flight(rec, second, tape);
  // The copy made while playing flies the same flight.
  const kit::VcrReplay copy = h.replay("B.TAP");
  expect_same_flight(rec, copy, tape);
}

TEST(VcrDeterminism, LockedDrawsWhileDrawingChangeNothing) {
  kit::VcrHarness h;
  const std::vector<kit::TraceLine> plain = h.record("A.TAP", kit::vcr_input_script(SEED_A, FRAMES));
  h.world().draw_rng_sim = true;
  const std::vector<kit::TraceLine> drawn = h.record("D.TAP", kit::vcr_input_script(SEED_A, FRAMES));
  EXPECT_EQ(kit::trace_first_difference(plain, drawn), -1);
  expect_same_flight(drawn, h.replay("D.TAP"), h.tape_bytes("D.TAP"));
}

TEST(VcrDeterminism, TwoMissionsInARow) {
  kit::VcrHarness h;
  const std::vector<kit::TraceLine> a = h.record("A.TAP", kit::vcr_input_script(SEED_A, FRAMES));
  const std::vector<kit::TraceLine> b = h.record("B.TAP", kit::vcr_input_script(SEED_B, FRAMES + 37));
  EXPECT_NE(kit::trace_first_difference(a, b), -1);
  expect_same_flight(a, h.replay("A.TAP"), h.tape_bytes("A.TAP"));
  expect_same_flight(b, h.replay("B.TAP"), h.tape_bytes("B.TAP"));
  expect_same_flight(a, h.replay("A.TAP"), h.tape_bytes("A.TAP"));
}

TEST(VcrDeterminism, DamageMakesTheTracesPartFromItsFrame) {
  kit::VcrHarness h;
  const std::vector<kit::TraceLine> rec = h.record("A.TAP", kit::vcr_input_script(SEED_A, FRAMES));
  const kit::TapeRead read = kit::read_tape(h.tape_bytes("A.TAP"));
  ASSERT_FALSE(read.ended_by_data);

  // Frame numbers of the records: controls record k is frame k's.
  auto frame_of = [&](size_t index) {
    size_t frame = 1;
    for (size_t i = 0; i < index; ++i) frame += read.tape.records[i].type == 0 ? 1 : 0;
    return frame;
  };

  {  // One bit of frame 30's stick flipped.
    kit::Tape t = read.tape;
    size_t k = 0, controls = 0;
    for (; k < t.records.size(); ++k)
      if (t.records[k].type == 0 && ++controls == 30) break;
    ASSERT_LT(k, t.records.size());
    t.records[k].controls.stick_x = static_cast<int16_t>(t.records[k].controls.stick_x ^ 1);
    h.write_tape("F.TAP", kit::tape_file(t));
    expect_parted_at(rec, h.replay("F.TAP").trace, 29);
  }
  {  // The realism change dropped.
    kit::Tape t = read.tape;
    size_t k = 0;
    for (; k < t.records.size(); ++k)
      if (t.records[k].type == 2 && t.records[k].subtype == 0) break;
    ASSERT_LT(k, t.records.size());
    const size_t frame = frame_of(k);
    t.records.erase(t.records.begin() + static_cast<std::ptrdiff_t>(k));
    h.write_tape("G.TAP", kit::tape_file(t));
    expect_parted_at(rec, h.replay("G.TAP").trace, frame - 1);
  }
}

TEST(VcrDeterminism, TraceLinesParse) {
  const auto lines = kit::trace_parse(
      "R 7 clk=12 pos=-5,100000,3000 att=65535,1,16384 rng=811c9dc5,e40c292c end=4\n"
      "P 8 (no player)\n"
      "something else\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind, 'R');
  EXPECT_EQ(lines[0].frame, 7u);
  EXPECT_EQ(lines[0].x, -5);
  EXPECT_EQ(lines[0].pitch, 65535);
  EXPECT_EQ(lines[0].rng_sim, 0x811C9DC5u);
  EXPECT_EQ(lines[0].rng_general, 0xE40C292Cu);
  EXPECT_EQ(lines[0].end, 4u);
  EXPECT_FALSE(lines[1].player);
  const auto end = kit::trace_end("x\n[vcr] END of A: B.TAP: frames 10/11 clock -1/7 end_state 4 player_ended 1\n");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->tape, "A: B.TAP");
  EXPECT_EQ(end->frames, 10u);
  EXPECT_EQ(end->header_frames, 11u);
  EXPECT_EQ(end->clock, -1);
  EXPECT_EQ(end->player_ended, 1);
}

}  // namespace test_flight_vcr_determinism
