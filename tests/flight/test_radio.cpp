// Radio texts and the radio slots: every placeholder selector, nested and
// self-producing placeholders, the 150-byte bound, showing at once,
// queueing in two slots with eviction, the delay counted by the frame step,
// the record's text travelling with its slot, group 7 while the player is
// down, and the start-up that takes the escape and quote characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/radio.h"
#include "kit/kit_radio.h"
#include "sim/flight_calls.h"

namespace test_flight_radio {

namespace {

constexpr uint16_t SLOT_A = 0x5C26, SLOT_B = 0x5C58;
constexpr uint16_t RANK = 0x44F8, RANK_BYTES = 0x1912, NUMBER_TAIL = 0x1924, SPEAKER_TAIL = 0x192B;

struct Radio : ::testing::Test {
  kit::RadioWorld w{{{{7, 78}, "lieutenant"}, {{7, 40}, "~t x~#"}}};
  uint16_t player = 0, partner = 0, mate = 0, mate2 = 0, mate3 = 0;
  void SetUp() override {
    w.aircraft_type(5, 0, 0, "Zero");
    w.aircraft_type(6, 1, 0, "Wildcats");
    // The player P leads; A is his partner (P +221 = A); B's partner is A
    // (his own pair); C's partner D has the sequence byte 3, D has none.
    partner = w.plane({.seq = 4});
    player = w.plane({.seq = 5, .partner = partner});
    mate = w.plane({.seq = 6, .partner = partner});
    mate3 = w.plane({.seq = 3});
    mate2 = w.plane({.seq = 7, .partner = mate3});
    w.flight({player, partner, mate, mate2, mate3}, 0);
    w.player(player);
    w.f().prog().put_str(NUMBER_TAIL, "ft");
    w.f().prog().put_str(SPEAKER_TAIL, ": ");
    ds_wr16(RANK, 2);
    ds_wr8(RANK_BYTES + 2, 3);
  }
  std::string expand(const std::string& text, uint16_t rec) {
    const uint16_t t = w.text_buffer(text);
    radio_expand_all(t, rec);
    return w.near_text(t);
  }
};

struct Rec {
  int16_t bearing = 0;
  int32_t alt_diff = 0, alt = 0;
  uint16_t plane = 0;
  uint8_t count = 0;
  std::string text{};
  int32_t number = 0;
  uint16_t speaker = 0;
};

uint16_t plant_rec(kit::RadioWorld& w, const Rec& r) {
  const uint16_t rec = w.record();
  ds_wr16(rec, static_cast<uint16_t>(r.bearing));
  ds_wr32(rec + 2, static_cast<uint32_t>(r.alt_diff));
  ds_wr32(rec + 6, static_cast<uint32_t>(r.alt));
  ds_wr16(rec + 10, r.plane);
  ds_wr8(rec + 12, r.count);
  if (!r.text.empty()) ds_wr32(rec + 14, make_far(cur_dgroup, w.f().str(r.text)));
  ds_wr32(rec + 18, static_cast<uint32_t>(r.number));
  ds_wr16(rec + 22, r.speaker);
  return rec;
}

TEST_F(Radio, EverySelectorAsItsTableGivesIt) {
  const uint16_t zero_plane = w.plane({.type = 5});
  const uint16_t cats_plane = w.plane({.type = 6});
  struct Case {
    std::string text;
    Rec rec;
    std::string want;
  } cases[] = {
      {"n=~#", {.count = 3}, "n=g4.3"},
      {"n=~#", {.count = 11}, "n=11"},
      {"~a", {.alt = 52000}, "13"},
      {"~a", {.alt = 48000}, "g4.12"},
      {"[~a]", {.alt = -8000}, "[]"},  // a negative altitude names no number
      {"~B", {.alt_diff = -1}, "g7.33"},
      {"~B", {.alt_diff = 0}, "g7.34"},
      {"~b", {.bearing = 0}, "g7.34"},
      {"~b", {.bearing = 5}, "g7.33"},
      {"~d", {.number = -42}, "-42ft"},
      {"~E", {}, "g7.1"},
      {"a~eb", {.alt_diff = 4001}, "a g5.26b"},
      {"a~eb", {.alt_diff = -4001}, "a g5.25b"},
      {"a~eb", {.alt_diff = 4000}, "ab"},
      {"~n", {.bearing = 0}, "g4.12"},
      {"~n", {.bearing = -16384}, "g4.3"},
      {"~n", {.bearing = 16384}, "g4.9"},
      {"~o", {}, "g5.28"},
      {"~#~p", {.plane = zero_plane, .count = 1}, "g4.1Zero"},
      {"~#~p", {.plane = zero_plane, .count = 3}, "g4.3Zeros"},
      {"~#~p", {.plane = cats_plane, .count = 2}, "g4.2Wildcats'"},
      {"~p", {.plane = zero_plane, .count = 3}, "Zero"},  // no count written before
      {"~r", {}, "lieutenant"},
      {"~R", {}, "Lieutenant"},
      {"~t!", {.text = "Kate"}, "Kate!"},
      {"~w", {.speaker = player}, "g7.39: "},
      {"~w", {.speaker = partner}, "g7.36: "},
      {"~w", {.speaker = mate}, "g7.35: "},
      {"~w", {.speaker = mate2}, "g7.37: "},  // its partner's byte 3 is below A's 4
      {"~w", {.speaker = mate3}, "g7.37: "},  // no partner: its own byte 3
      {"[~w]", {}, "[]"},
      {"~z~~x", {}, "x"},  // unknown selectors give nothing, an escape selects
      {"say ^hi^", {}, "say \"hi\""},
      {"end~", {}, "end"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text, plant_rec(w, c.rec)), c.want) << c.text;
  // A mate without a partner whose own byte is above the reference's.
  const uint16_t senior = w.plane({.seq = 9});
  EXPECT_EQ(expand("~w", plant_rec(w, {.speaker = senior})), "g7.38: ");
  // Side 1 names the other side's entry; a number's tail is at most 7 bytes.
  ds_wr8(player + 38, 1);
  EXPECT_EQ(expand("~E", plant_rec(w, {})), "g7.0");
  w.f().prog().put_str(NUMBER_TAIL, "abcdefghij");
  EXPECT_EQ(expand("~d", plant_rec(w, {.number = 7})), "7abcdefg");
  // Without a record every field reads 0.
  EXPECT_EQ(expand("~#|~a|~n|~t|~w", 0), "g4.0|g4.0|g4.12||");
}

TEST_F(Radio, NestedPlaceholdersAreExpandedAndASelfProducingTextEnds) {
  const uint16_t rec = plant_rec(w, {.count = 2, .text = "~#"});
  const uint16_t t = w.text_buffer("x~t");
  EXPECT_TRUE(radio_expand(t, rec));
  EXPECT_EQ(w.near_text(t), "x~#");
  EXPECT_FALSE(radio_expand(t, rec));
  EXPECT_EQ(w.near_text(t), "xg4.2");
  // A quote produced by a placeholder also asks for another pass.
  const uint16_t q = w.text_buffer("~t");
  EXPECT_TRUE(radio_expand(q, plant_rec(w, {.text = "^"})));
  // A text that yields itself: the passes stop.
  const uint16_t self = plant_rec(w, {.text = "~t"});
  EXPECT_EQ(expand("~t", self), "~t");
}

TEST_F(Radio, ExpansionStaysWithinTheBuffer) {
  const uint16_t t = w.text_buffer(std::string(140, 'a') + "~t~t~t");
  const uint16_t rec = plant_rec(w, {.text = "0123456789"});
  const uint8_t after = ds_rd8(t + 150);  // the byte past the buffer
  EXPECT_FALSE(radio_expand(t, rec));
  EXPECT_EQ(w.near_text(t), std::string(140, 'a') + "012345678");
  EXPECT_EQ(ds_rd8(t + 149), 0);
  EXPECT_EQ(ds_rd8(t + 150), after);
}

TEST_F(Radio, ShownAtOnceOrQueuedWithTheOldestSentFirst) {
  radio_queue(7, 3, 0, 0);
  EXPECT_EQ(w.bottom_text(), "g7.3");
  radio_queue(5, 10, 0, 1);
  EXPECT_EQ(ds_rd16(SLOT_A + 26), 2000);
  radio_tick();  // dt 256
  EXPECT_EQ(ds_rd16(SLOT_A + 26), 2000 - 256);
  radio_queue(7, 11, 0, 1);
  EXPECT_EQ(ds_rd16(SLOT_B + 24), 11);
  EXPECT_EQ(ds_rd8(SLOT_B + 28), 7);
  EXPECT_EQ(w.bottom_text(), "g7.3");
  // A third: slot A, the closer to its time, goes out now and is reused.
  radio_queue(7, 12, 0, 1);
  EXPECT_EQ(w.bottom_text(), "g5.10");
  EXPECT_EQ(ds_rd16(SLOT_A + 24), 12);
  EXPECT_EQ(ds_rd16(SLOT_A + 26), 2000);
  // Equal delays: slot A goes.
  radio_queue(7, 13, 0, 1);
  EXPECT_EQ(w.bottom_text(), "g7.12");
  EXPECT_EQ(ds_rd16(SLOT_A + 24), 13);
  // Both at 2000: shown on the eighth step, A then B.
  for (int k = 0; k < 7; ++k) radio_tick();
  EXPECT_EQ(w.bottom_text(), "g7.12");
  EXPECT_EQ(ds_rd16(SLOT_B + 26), 2000 - 7 * 256);
  radio_tick();
  EXPECT_EQ(w.bottom_text(), "g7.11");
  EXPECT_EQ(ds_rd16(SLOT_A + 26), 0);
  EXPECT_EQ(ds_rd16(SLOT_B + 26), 0);
  // A slot still waiting is shown only when its time is up.
  radio_queue(7, 14, 0, 1);
  radio_tick();
  radio_queue(7, 15, 0, 1);
  for (int k = 0; k < 7; ++k) radio_tick();
  EXPECT_EQ(w.bottom_text(), "g7.14");
  radio_tick();
  EXPECT_EQ(w.bottom_text(), "g7.15");
}

TEST_F(Radio, AQueuedRecordKeepsItsOwnCopyOfTheText) {
  const uint16_t name = w.f().str("Nakajima B5N2 Kate torpedo bomber");
  const uint16_t rec = plant_rec(w, {.count = 4});
  ds_wr32(rec + 14, make_far(cur_dgroup, name));
  radio_queue(7, 40, rec, 1);
  EXPECT_EQ(ds_rd8(SLOT_A + 29), 1);
  EXPECT_EQ(ds_rd8(SLOT_A + 12), 4);
  EXPECT_EQ(ds_rd32(SLOT_A + 14), make_far(cur_dgroup, SLOT_A + 30));
  EXPECT_EQ(w.near_text(SLOT_A + 30), "Nakajima B5N2 Kate ");  // 19 characters
  // The caller's record and text go away; the slot still has them.
  for (uint16_t i = 0; i < 26; ++i) ds_wr8(static_cast<uint16_t>(rec + i), 0xEE);
  ds_wr8(name, 0);
  for (int k = 0; k < 8; ++k) radio_tick();
  EXPECT_EQ(w.bottom_text(), "Nakajima B5N2 Kate  xg4.4");
  // A record without a text keeps none.
  const uint16_t bare = plant_rec(w, {.count = 1});
  radio_queue(7, 40, bare, 1);
  EXPECT_EQ(ds_rd32(SLOT_A + 14), 0u);
  EXPECT_EQ(ds_rd8(SLOT_A + 30), 0);
}

TEST_F(Radio, Group7IsDroppedWhileThePlayerIsDown) {
  ds_wr8(player + 26, 0x01);
  radio_queue7(3, 0, 0);
  radio_queue7(4, 0, 1);
  EXPECT_EQ(w.bottom_text(), "");
  EXPECT_EQ(ds_rd16(SLOT_A + 26), 0);
  radio_queue5(6, 0, 0);
  EXPECT_EQ(w.bottom_text(), "g5.6");
  ds_wr8(player + 26, 0);
  radio_queue7(3, 0, 0);
  EXPECT_EQ(w.bottom_text(), "g7.3");
}

TEST_F(Radio, StartUpTakesTheCharactersAndTheSimulationsCalls) {
  EXPECT_EQ(ds_rd8(0x5C8C), '~');
  EXPECT_EQ(ds_rd8(0x5C8A), '^');
  EXPECT_EQ(flight_calls().radio_queue7, &radio_queue7);
  EXPECT_EQ(flight_calls().radio_queue5, &radio_queue5);
  flight_calls().radio_queue5(8, 0, 0);
  EXPECT_EQ(w.bottom_text(), "g5.8");
}

}  // namespace

}  // namespace test_flight_radio
