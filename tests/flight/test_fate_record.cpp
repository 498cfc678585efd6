// The player's fate at the end of a flight: every fate code from a small
// world, the fate bits and the lost flag it leaves, the "Random" branch's
// draws from the run-time library's generator, and the record it fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/rtl_stdlib.h"
#include "flight/fate_record.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"

namespace test_flight_fate_record {

namespace {

using kit::RsPlane;

// Offsets in the data segment. FateRun writes the flags straight into these cells before the call,
// and fate() reads PLAYER_LOST_AT back after it, so the checks depend on this layout.
constexpr uint16_t FLIGHT_ENDED_AT = 0x5C8F, CARRIER_LANDING_AT = 0x5C97, HOME_LANDING_AT = 0x5C98;
constexpr uint16_t VICTOR_NAME_AT = 0x5C99, PLAYER_LOST_AT = 0x5C9D, SHOT_DOWN_AT = 0x5C9E;
constexpr uint16_t HURT_AT = 0x0FEB;
constexpr int32_t FLYING = 1000, LANDED = 5;  // altitudes above ground 0 and gear height 10

// The player's plane, flight and surroundings of one case.
struct Case {
  const char* what;
  int8_t state = 0;
  int32_t alt = LANDED;
  uint8_t hurt = 0, other_damage = 0;
  bool shot = false, ended = false, ace_name = false;
  bool enemy_near = false;  // an enemy ground object nearest: the capture test holds
  uint8_t mission_type = 0, carrier_landing = 0, home_landing = 0;
  uint8_t flags28 = 0, flags31 = 0, flags26 = 0;
  bool carrier_home = false, carrier_gone = false;
  int16_t power = 1024, reach_home = 1, crash = 0;
  // Both seed the same generator and the rand_mod10 seeding runs second, so a row setting both
  // would keep just that one. The branch decides which fits: the random rows with hurt = 2 use 4,
  // the others 10.
  int rand_mod4 = -1, rand_mod10 = -1;  // the first draw's remainder wanted, -1: any
};

// What a call leaves, gathered from three places: the first word of the filled record, the fate
// byte of the simulation's output and the lost flag in the data segment.
struct Result {
  int16_t code;
  uint8_t bits, lost;
};

// One case's world, built whole by the constructor; fate() then makes the call. The tests make a
// fresh one for each case, since a call can use up the chosen random draw and changes the lost
// flag.
struct FateRun {
  kit::ResultsWorld w;
  kit::SeamRecorder rec;
  uint16_t player = 0, carrier = 0, name = 0;
  explicit FateRun(const Case& c) {
    w.aircraft_type(1, {0, "Hellion", 1, 10});
    w.ship_type(1, {1, 100});
    player = w.plane(RsPlane{.pos = {0, 0, c.alt}});
    carrier = w.ship(kit::RsShip{.side = 0, .pos = {500000, 0, 0}});
    w.player(player, w.flight({player}, c.carrier_home ? 1 : 0, c.carrier_home ? carrier : 0));
    if (c.carrier_gone) w.or8(carrier, 27, 0x02);
    // A ground object exists in both variants and at the same place; just its flag word differs. A
    // row without enemy_near thus tests the kind of object nearby, not an empty map.
    w.ground({{c.enemy_near ? uint16_t{0x10} : uint16_t{0x02}, {100, 0, 0}}});
    w.set8(player, 171, static_cast<uint8_t>(c.state));
    w.set8(player, 26, c.flags26);
    w.set8(player, 28, c.flags28);
    w.set8(player, 31, c.flags31);
    ds_wr16(static_cast<uint16_t>(player + 164), static_cast<uint16_t>(c.power));
    ds_wr8(HURT_AT, c.hurt);
    ds_wr8(0x0FE9, c.other_damage);
    ds_wr8(kit::RSK_MISSION_TYPE_AT, c.mission_type);
    ds_wr8(SHOT_DOWN_AT, c.shot ? 1 : 0);
    ds_wr8(FLIGHT_ENDED_AT, c.ended ? 1 : 0);
    ds_wr8(CARRIER_LANDING_AT, c.carrier_landing);
    ds_wr8(HOME_LANDING_AT, c.home_landing);
    // Without a named ace, name stays 0 and a null offset is written to the victor's name cell.
    if (c.ace_name) name = w.f().str("Baron");
    ds_wr16(VICTOR_NAME_AT, name);
    rec.pass("plane_is_down");
    rec.result("can_reach_home", c.reach_home);
    rec.result("crash_imminent", c.crash);
    // Seeding comes last, so nothing built above can use up the chosen draw. With rand_mod4 = 2
    // the seed is picked so that the first value r gives (r & 3) == 2. This covers the first draw
    // alone: an extra draw ahead of it in fate_record would upset these rows.
    if (c.rand_mod4 >= 0) rtl_srand(kit::rtl_seed_for([&](uint16_t r) { return (r & 3) == c.rand_mod4; }));
    if (c.rand_mod10 >= 0) rtl_srand(kit::rtl_seed_for([&](uint16_t r) { return r % 10 == c.rand_mod10; }));
  }
  Result fate(uint16_t rec_at) {
    fate_record(rec_at);
    return {static_cast<int16_t>(ds_rd16(rec_at)), kit::sim_out_in_ds().fate, ds_rd8(PLAYER_LOST_AT)};
  }
};

}  // namespace

TEST(FateRecord, EveryCodeFromASmallWorld) {
  // Some rows set several causes to pin which one wins. Ended beats shot (99, not 1), and shot
  // beats a home landing while flying (1, not 116). Mission type 5 rules out capture, so near the
  // enemy state 2 gives 82 instead of 66, and state 1 gives 98.
  struct Row {
    Case c;
    Result want;
  };
  // In hex the expected codes split into two digits. The low one tells how the flight ended: 1
  // shot down, 2 lost, 3 ended, 4 landed, and the lost flag is 0 just for 4. The high one is the
  // fate and goes with the bits: 0 to 3 give 0x01, 4 gives 0x02, 5 gives 0x04, 6 to 8 give none.
  // So 67 is 0x43: captured after an ended flight, bits 0x02, lost 1.
  const std::vector<Row> rows = {
      {{.what = "state 3, killed", .state = 3}, {34, 0x01, 1}},
      {{.what = "pilot hurt to the end, killed", .hurt = 2}, {34, 0x01, 1}},
      {{.what = "shot down", .state = 3, .shot = true}, {1, 0x01, 1}},
      {{.what = "shot down by a named ace", .state = 2, .shot = true, .ace_name = true}, {17, 0x01, 1}},
      {{.what = "ended, hurt, random kill", .hurt = 2, .ended = true, .rand_mod4 = 1}, {35, 0x01, 1}},
      {{.what = "ended, hurt, random capture", .hurt = 2, .ended = true, .enemy_near = true, .rand_mod4 = 2},
       {67, 0x02, 1}},
      {{.what = "ended, hurt, random missing", .hurt = 2, .ended = true, .rand_mod4 = 0}, {83, 0x04, 1}},
      {{.what = "ended, random kill", .state = 2, .ended = true, .rand_mod10 = 1}, {51, 0x01, 1}},
      {{.what = "ended, random capture", .state = 2, .ended = true, .enemy_near = true, .rand_mod10 = 3},
       {67, 0x02, 1}},
      {{.what = "ended, random nothing", .state = 2, .ended = true, .rand_mod10 = 0}, {99, 0, 1}},
      {{.what = "ended, random, no capture in type 5", .state = 2, .ended = true, .enemy_near = true,
        .mission_type = 5, .rand_mod10 = 0},
       {99, 0, 1}},
      {{.what = "shot and ended", .state = 2, .shot = true, .ended = true, .rand_mod10 = 0}, {99, 0, 1}},
      {{.what = "state 2, lost near the enemy", .state = 2, .enemy_near = true}, {66, 0x02, 1}},
      {{.what = "state 2, lost", .state = 2}, {82, 0x04, 1}},
      {{.what = "lost in type 5", .state = 2, .enemy_near = true, .mission_type = 5}, {82, 0x04, 1}},
      {{.what = "down", .flags26 = 0x40}, {82, 0x04, 1}},
      {{.what = "near an enemy", .flags31 = 0x01}, {82, 0x04, 1}},
      {{.what = "free and crashing", .alt = FLYING, .crash = 1}, {82, 0x04, 1}},
      {{.what = "free and hurt", .alt = FLYING, .hurt = 1}, {82, 0x04, 1}},
      {{.what = "state 1", .state = 1}, {98, 0, 1}},
      {{.what = "state 1 near the enemy", .state = 1, .enemy_near = true}, {66, 0x02, 1}},
      {{.what = "state 1 near the enemy, type 5", .state = 1, .enemy_near = true, .mission_type = 5},
       {98, 0, 1}},
      {{.what = "free, low power", .alt = FLYING, .power = 511}, {98, 0, 1}},
      {{.what = "free, low power near the enemy", .alt = FLYING, .enemy_near = true, .power = 511},
       {66, 0x02, 1}},
      {{.what = "free, damaged", .alt = FLYING, .other_damage = 1}, {98, 0, 1}},
      {{.what = "free, cannot reach home", .alt = FLYING, .reach_home = 0}, {98, 0, 1}},
      {{.what = "home carrier gone", .alt = FLYING, .flags28 = 0x10, .carrier_home = true, .carrier_gone = true},
       {98, 0, 1}},
      {{.what = "flying on, shot", .alt = FLYING, .shot = true, .home_landing = 1}, {1, 0x01, 1}},
      {{.what = "landed near the enemy", .enemy_near = true}, {68, 0x02, 0}},
      {{.what = "landed in type 5 near the enemy", .hurt = 1, .enemy_near = true, .mission_type = 5},
       {84, 0x04, 0}},
      {{.what = "landed hurt", .hurt = 1}, {84, 0x04, 0}},
      {{.what = "landed at home", .home_landing = 1}, {116, 0, 0}},
      {{.what = "flying over home, enemy near", .alt = FLYING, .enemy_near = true, .home_landing = 1},
       {68, 0x02, 0}},
      {{.what = "flying, not landed: no capture", .alt = FLYING, .enemy_near = true, .flags28 = 0x00,
        .power = 1024, .reach_home = 1},
       {116, 0, 0}},
      {{.what = "landed away from the carrier", .carrier_home = true}, {132, 0, 0}},
      {{.what = "landed on the carrier", .home_landing = 1, .carrier_home = true}, {116, 0, 0}},
  };
  for (const Row& r : rows) {
    FateRun run(r.c);
    const uint16_t at = run.w.f().plant(kit::Bytes(10, 0xEE));
    const Result got = run.fate(at);
    EXPECT_EQ(got.code, r.want.code) << r.c.what;
    EXPECT_EQ(got.bits, r.want.bits) << r.c.what;
    EXPECT_EQ(got.lost, r.want.lost) << r.c.what;
  }
}

TEST(FateRecord, FillsTheCodeAndTheTwoNamePointers) {
  // Reads the C string behind a far pointer through linear addresses, so it works for whatever
  // segment the pointer names. The walk stops at the first zero byte.
  const auto text = [](uint32_t far) {
    std::string s;
    for (uint32_t a = far_lin(far); lin_rd8(a) != 0; ++a) s += static_cast<char>(lin_rd8(a));
    return s;
  };
  for (bool ace : {true, false}) {
    FateRun run({.what = "", .state = 3, .shot = true, .ace_name = ace});
    // The ten bytes hold the code at 0 and far pointers at 2 and 6. The 0xEE filling gives the
    // null pointer check below its force: a field left unwritten would read 0xEEEEEEEE, not 0.
    const uint16_t at = run.w.f().plant(kit::Bytes(10, 0xEE));
    EXPECT_EQ(fate_record(at), at);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(at)), ace ? 17 : 1);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(at + 4)), cur_dgroup);
    EXPECT_EQ(text(ds_rd32(static_cast<uint16_t>(at + 2))), "Hellion");
    if (ace) {
      EXPECT_EQ(ds_rd32(static_cast<uint16_t>(at + 6)), make_far(cur_dgroup, run.name));
      EXPECT_EQ(text(ds_rd32(static_cast<uint16_t>(at + 6))), "Baron");
    } else {
      EXPECT_EQ(ds_rd32(static_cast<uint16_t>(at + 6)), 0u);
    }
  }
  // A victor's name is passed on only when the player was killed.
  FateRun run({.what = "", .state = 2, .ace_name = true});
  const uint16_t at = run.w.f().plant(kit::Bytes(10, 0xEE));
  fate_record(at);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at)), 82);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(at + 6)), 0u);
}

}  // namespace test_flight_fate_record
