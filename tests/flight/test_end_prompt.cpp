// The end of the flight: the first end request wins and a mission start
// clears it; the danger test's order of checks; the player-in-trouble test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/alerts.h"
#include "flight/flight_loop.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/flight_calls.h"

namespace test_flight_end_prompt {

namespace {

constexpr uint16_t PLANE_BYTES = 200, FMD_BYTES = 160;

// A synthetic flight program with a player plane and its flight-model
// record, everything else zero.
class EndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fmd_ = f_.plant(std::vector<uint8_t>(FMD_BYTES));
    plane_ = new_plane();
    ds_wr16(KV_END_PLAYER, plane_);
    ds_wr8(KV_END_STATE, 0);
    ds_wr8(KV_END_REALISM_CRASH, 0);
    ds_wr8(KV_END_REALISM_FUEL, 0);
    for (uint16_t i = 0; i < END_DAMAGE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_END_DAMAGE + i), 0);
  }
  uint16_t new_plane() {
    const uint16_t p = f_.plant(std::vector<uint8_t>(PLANE_BYTES));
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_FMD), fmd_);
    ds_wr32(static_cast<uint16_t>(p + END_PLANE_ALT), 10000);
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_POWER_1), 1024);
    ds_wr16(static_cast<uint16_t>(p + END_PLANE_POWER_2), 1024);
    return p;
  }
  void w8(uint16_t obj, uint16_t off, uint8_t v) { ds_wr8(static_cast<uint16_t>(obj + off), v); }
  void w16(uint16_t obj, uint16_t off, int v) { ds_wr16(static_cast<uint16_t>(obj + off), static_cast<uint16_t>(v)); }

  kit::SynthFlight f_;
  uint16_t fmd_ = 0, plane_ = 0;
};

TEST_F(EndTest, EndRequestKeepsTheFirstReasonUntilReset) {
  end_init();
  end_request(END_COMMAND);
  end_request(END_CRASH);
  EXPECT_EQ(ds_rd8(KV_END_STATE), END_COMMAND);
  end_reset();
  EXPECT_EQ(ds_rd8(KV_END_STATE), 0);
  // The simulation's requests reach it.
  flight_calls_reset();
  flight_calls().end_request(END_HOME);
  flight_calls().end_request(END_CARRIER);
  EXPECT_EQ(ds_rd8(KV_END_STATE), END_HOME);
}

TEST_F(EndTest, PlaneInTrouble) {
  struct Case {
    const char* what;
    uint8_t realism;
    uint16_t field;  // plane byte set to value (0: none)
    uint8_t value;
    int damage;  // damage byte index set to 1, -1 none
    int engines;
    int power1, power2;  // of the plane given
    int player_power;    // the player's +164
    int16_t expect;
  };
  const Case cases[] = {
      {"realism off", 0, END_PLANE_FM_FLAGS, 0x10, 0, 1, 0, 0, 0, 0},
      {"flight-model flag", 1, END_PLANE_FM_FLAGS, 0x10, -1, 1, 1024, 1024, 1024, 1},
      {"other flag bits", 1, END_PLANE_FM_FLAGS, 0xEF, -1, 1, 1024, 1024, 1024, 0},
      {"damage byte 0", 1, 0, 0, 0, 1, 1024, 1024, 1024, 1},
      {"damage byte 4", 1, 0, 0, 4, 1, 1024, 1024, 1024, 1},
      {"flag 26 bit 6", 1, END_OBJ_FLAGS26, 0x40, -1, 1, 1024, 1024, 1024, 1},
      // One engine: the player's power decides, not the given plane's.
      {"one engine, player low", 1, 0, 0, -1, 1, 1024, 1024, 49, 1},
      {"one engine, player at 50", 1, 0, 0, -1, 1, 0, 0, 50, 0},
      // Two engines: the mean of the given plane's, shifted.
      {"two engines, mean 49", 1, 0, 0, -1, 2, 0, 99, 1024, 1},
      {"two engines, mean 50", 1, 0, 0, -1, 2, 0, 100, 0, 0},
      {"two engines, negative", 1, 0, 0, -1, 2, -3, 0, 1024, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint16_t other = new_plane();
    ds_wr8(KV_END_REALISM_CRASH, c.realism);
    if (c.field != 0) w8(other, c.field, c.value);
    if (c.damage >= 0) ds_wr8(static_cast<uint16_t>(KV_END_DAMAGE + c.damage), 1);
    w16(fmd_, END_FMD_ENGINES, c.engines);
    w16(other, END_PLANE_POWER_1, c.power1);
    w16(other, END_PLANE_POWER_2, c.power2);
    w16(plane_, END_PLANE_POWER_1, c.player_power);
    EXPECT_EQ(plane_in_trouble(other), c.expect) << c.what;
  }
}

TEST_F(EndTest, EndDangerChecksInOrder) {
  struct Case {
    const char* what;
    uint8_t state, crash, fuel;
    int trouble;  // plane_in_trouble's answer
    uint8_t contact;
    int32_t alt;
    int pitch;
    int home;  // can_reach_home's answer
    int16_t expect;
    bool asks_trouble, asks_home;
  };
  const int16_t T = KV_END_DANGER_TROUBLE, C = KV_END_DANGER_CONTACT, L = KV_END_DANGER_LOW,
                F = KV_END_DANGER_FUEL;
  const Case cases[] = {
      {"stopped on a carrier", END_CARRIER, 1, 1, 1, 1, 0, -5000, 0, 0, false, false},
      {"in trouble", 0, 1, 1, 1, 1, 0, -5000, 0, T, true, false},
      {"no crash realism", 0, 0, 0, 1, 0, 10000, 0, 1, 0, false, false},
      {"in contact", 0, 1, 0, 0, 1, 0, -5000, 0, C, true, false},
      {"low and diving", END_HOME, 0, 1, 0, 0, 3999, -1821, 0, L, false, false},
      {"low, level", 0, 0, 0, 0, 0, 3999, -1820, 0, 0, false, false},
      {"diving, high", 0, 0, 0, 0, 0, 4000, -1821, 0, 0, false, false},
      {"cannot reach home", 0, 0, 1, 0, 0, 10000, 0, 0, F, false, true},
      {"can reach home", 0, 0, 1, 0, 0, 10000, 0, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    kit::SeamRecorder rec;
    rec.result("plane_in_trouble", c.trouble);
    rec.result("can_reach_home", c.home);
    ds_wr8(KV_END_STATE, c.state);
    ds_wr8(KV_END_REALISM_CRASH, c.crash);
    ds_wr8(KV_END_REALISM_FUEL, c.fuel);
    w8(plane_, END_OBJ_FLAGS31, c.contact);
    ds_wr32(static_cast<uint16_t>(plane_ + END_PLANE_ALT), static_cast<uint32_t>(c.alt));
    w16(plane_, END_PLANE_PITCH, c.pitch);
    EXPECT_EQ(end_danger(plane_), c.expect) << c.what;
    EXPECT_EQ(rec.find("plane_in_trouble " + std::to_string(plane_)) >= 0, c.asks_trouble) << c.what;
    EXPECT_EQ(rec.find("can_reach_home " + std::to_string(plane_)) >= 0, c.asks_home) << c.what;
  }
}

TEST_F(EndTest, ObjectTests) {
  kit::SeamRecorder rec;
  rec.result("plane_is_down", 1);
  const uint16_t ship = new_plane();
  w8(ship, END_OBJ_KIND, 1);
  EXPECT_EQ(object_lost(ship), 0);
  w8(ship, END_OBJ_FLAGS27, 0x02);
  EXPECT_EQ(object_lost(ship), 1);
  EXPECT_EQ(rec.find("plane_is_down"), -1);
  EXPECT_EQ(object_lost(plane_), 1);
  EXPECT_EQ(rec.of("plane_is_down"), std::vector<std::string>{"plane_is_down " + std::to_string(plane_)});
  EXPECT_EQ(in_contact(plane_), 0);
  w8(plane_, END_OBJ_FLAGS31, 0xFF);
  EXPECT_EQ(in_contact(plane_), 1);
  EXPECT_EQ(low_and_diving(plane_), 0);
  ds_wr32(static_cast<uint16_t>(plane_ + END_PLANE_ALT), static_cast<uint32_t>(-10));
  w16(plane_, END_PLANE_PITCH, -4000);
  EXPECT_EQ(low_and_diving(plane_), 1);
}

}  // namespace

}  // namespace test_flight_end_prompt
