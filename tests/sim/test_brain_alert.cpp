// Alerts: raising, refusing, lockouts and the countdown of act passes.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/alert.h"

namespace test_sim_brain_alert {

namespace {

constexpr uint16_t LEVEL = 44, COUNT = 45, LOCK7 = 46, LOCK8 = 47, LOCK9 = 48, SPARE = 49, THREAT = 50;
// Addresses in the data segment itself, not offsets into a record, so they are read without at().
constexpr uint16_t LAST_OBJ = 0x5824, LAST_TYPE = 0x5826;

// The alert fields, compared as one value. The level is signed because the cases feed it -3 and
// -1. The byte at SPARE is left out, so TickClearGet checks it apart.
struct Block {
  int8_t level;
  uint8_t count, lock7, lock8, lock9;
  uint16_t threat;
  bool operator==(const Block&) const = default;
};
// The casts to int make the byte-wide fields print as numbers; a stream would write them as
// characters.
std::ostream& operator<<(std::ostream& os, const Block& b) {
  return os << "{" << int{b.level} << ", " << int{b.count} << ", " << int{b.lock7} << ", " << int{b.lock8} << ", "
            << int{b.lock9} << ", " << b.threat << "}";
}

struct Alerts : ::testing::Test {
  kit::SynthFlight f;
  // Needs f, which must stay declared above it: members are initialised in declaration order.
  uint16_t obj = f.plant(std::vector<uint8_t>(263, 0));
  uint16_t at(uint16_t o) const { return static_cast<uint16_t>(obj + o); }
  void set(const Block& b) {
    ds_wr8(at(LEVEL), static_cast<uint8_t>(b.level));
    ds_wr8(at(COUNT), b.count);
    ds_wr8(at(LOCK7), b.lock7);
    ds_wr8(at(LOCK8), b.lock8);
    ds_wr8(at(LOCK9), b.lock9);
    ds_wr16(at(THREAT), b.threat);
  }
  Block get() const {
    return {static_cast<int8_t>(ds_rd8(at(LEVEL))), ds_rd8(at(COUNT)), ds_rd8(at(LOCK7)), ds_rd8(at(LOCK8)),
            ds_rd8(at(LOCK9)), ds_rd16(at(THREAT))};
  }
};

// Only type 9 takes the countdown passed in (40 stays 40); the other raises store 2 although they
// are given 9. Types 10, 11 and 12 put 2 in the lockout of 7, 8 or 9 instead, and 10 and 12 drop
// the level they lock to 0.
TEST_F(Alerts, Raise) {
  struct Case {
    const char* what;
    Block before;
    int16_t type, threat, countdown;
    Block after;
  } cases[] = {
      {"1 on none keeps the threat", {0, 0, 0, 0, 0, 0}, 1, 0x700, 9, {1, 2, 0, 0, 0, 0x700}},
      {"2 keeps the old threat", {0, 0, 0, 0, 0, 0x123}, 2, 0x700, 9, {2, 2, 0, 0, 0, 0x123}},
      {"3 and 4 keep it too", {2, 1, 0, 0, 0, 0x123}, 4, 0x700, 9, {4, 2, 0, 0, 0, 0x123}},
      {"6 stores it", {3, 1, 0, 0, 0, 0x123}, 6, 0x700, 9, {6, 2, 0, 0, 0, 0x700}},
      {"not above the level", {6, 1, 0, 0, 0, 0x123}, 6, 0x700, 9, {6, 1, 0, 0, 0, 0x123}},
      {"below the level", {6, 1, 0, 0, 0, 0x123}, 2, 0x700, 9, {6, 1, 0, 0, 0, 0x123}},
      {"9 takes its countdown", {0, 0, 0, 0, 0, 0}, 9, 0x700, 40, {9, 40, 0, 0, 0, 0x700}},
      {"7 locked out", {0, 0, 1, 0, 0, 0}, 7, 0x700, 9, {0, 0, 1, 0, 0, 0}},
      {"8 not locked by 7's lockout", {0, 0, 1, 0, 0, 0}, 8, 0x700, 9, {8, 2, 1, 0, 0, 0x700}},
      {"9 locked out", {0, 0, 0, 0, 3, 0}, 9, 0x700, 40, {0, 0, 0, 0, 3, 0}},
      {"10 locks 7 and clears it", {7, 2, 0, 0, 0, 0x55}, 10, 0x700, 9, {0, 2, 2, 0, 0, 0x55}},
      {"11 locks 8, level 7 stays", {7, 2, 0, 0, 0, 0x55}, 11, 0x700, 9, {7, 2, 0, 2, 0, 0x55}},
      {"12 locks 9 and clears it", {9, 5, 0, 0, 0, 0x55}, 12, 0x700, 9, {0, 5, 0, 0, 2, 0x55}},
      {"a refusal mends a negative level", {-3, 7, 0, 1, 0, 0x55}, 8, 0x700, 9, {0, 2, 0, 1, 0, 0x55}},
      {"so does a lockout", {-1, 7, 0, 0, 0, 0x55}, 10, 0x700, 9, {0, 2, 2, 0, 0, 0x55}},
      {"a raise lifts a negative level", {-1, 7, 0, 0, 0, 0x55}, 2, 0x700, 9, {2, 2, 0, 0, 0, 0x55}},
  };
  for (const Case& c : cases) {
    set(c.before);
    // Zeroed so that a refused raise must write the object too; the value from the case before
    // would hide a missing write.
    ds_wr16(LAST_OBJ, 0);
    alert_raise(obj, c.type, c.threat, c.countdown);
    EXPECT_EQ(get(), c.after) << c.what;
    EXPECT_EQ(ds_rd16(LAST_OBJ), obj) << c.what;
    EXPECT_EQ(ds_rd8(LAST_TYPE), c.type) << c.what;
  }
}

// The count drops first and is then tested as a signed byte: 2 leaves 1 and the level stands, 1
// leaves 0 and the level goes, 0 stays 0 instead of wrapping. The lockouts run down by the same
// rule.
TEST_F(Alerts, TickClearGet) {
  struct Case {
    Block before, after;
  } cases[] = {
      {{3, 2, 0, 0, 0, 9}, {3, 1, 0, 0, 0, 9}},
      {{3, 1, 0, 0, 0, 9}, {0, 0, 0, 0, 0, 9}},
      {{3, 0, 0, 0, 0, 9}, {0, 0, 0, 0, 0, 9}},
      {{9, 0x90, 0, 0, 0, 9}, {0, 0, 0, 0, 0, 9}},  // 8Fh is negative as a signed byte
      {{9, 0x81, 0, 0, 0, 9}, {0, 0, 0, 0, 0, 9}},  // and 80h
      {{9, 0x7F, 0, 0, 0, 9}, {9, 0x7E, 0, 0, 0, 9}},
      {{0, 0, 2, 1, 0, 9}, {0, 0, 1, 0, 0, 9}},
      {{0, 0, 0x90, 0x81, 0x7F, 9}, {0, 0, 0, 0, 0x7E, 9}},
  };
  for (const Case& c : cases) {
    set(c.before);
    alert_tick(obj);
    EXPECT_EQ(get(), c.after) << c.before;
  }
  // Raised in one frame: seen through the next frame, gone after the act
  // pass of the frame after.
  set({0, 0, 0, 0, 0, 0});
  alert_raise(obj, 6, 0x321, 0);
  // Level in the high word, threat in the low one. The countdown of 0 was ignored and the count
  // began at 2, so the level outlives the first tick.
  EXPECT_EQ(alert_get(obj), 0x60321);
  alert_tick(obj);
  EXPECT_EQ(alert_get(obj), 0x60321);
  alert_tick(obj);
  EXPECT_EQ(alert_get(obj), 0x321);
  set({-2, 1, 1, 1, 1, 0x8001});
  // The level is sign-extended: -2 gives FFFEh in the high word.
  EXPECT_EQ(alert_get(obj), static_cast<int32_t>(0xFFFE8001u));
  ds_wr8(at(SPARE), 5);
  // Offset 52 lies just past the threat word. Clearing covers 44 to 51, the spare byte included,
  // and must stop there.
  ds_wr8(at(THREAT + 2), 0x77);
  alert_clear(obj);
  EXPECT_EQ(get(), (Block{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ds_rd8(at(SPARE)), 0);
  EXPECT_EQ(ds_rd8(at(THREAT + 2)), 0x77);
}

}  // namespace

}  // namespace test_sim_brain_alert
