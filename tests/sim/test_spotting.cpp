// Spotting and elements: element building and pair roles, the rear
// watchers, the spotted-set split, the spotting pass (looks, watchers,
// range, reports) and forgetting; sun glare, blind zones and body angles.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_spotting.h"
#include "kit/kit_synth.h"
#include "sim/elements.h"
#include "sim/sight.h"

namespace test_sim_spotting {

namespace {

// Checks how planes are grouped into elements and how those elements find, report and forget other
// planes, together with the sight calculations underneath. The tests plant flights in a synthetic
// 16-bit memory, address planes by near offsets, and read results back from record bytes and
// spotted sets, which are bit masks with one bit for a plane. The spotting tests follow one order:
// place planes and set pilots or aircraft, clear the spotted sets where needed, build the
// elements, run a spotting pass, then look at the masks. Sun glare, blind zones and body angles
// are called directly with planted vectors.
constexpr uint16_t LEADER = 221, FLAGS26 = 26, F_FLAGS58 = 58;
// Tests that run a second pass write 700 here, well above one step of 256, so that pass works on
// the elements already built.
constexpr uint16_t REBUILD_COUNTDOWN = 0x47E6;

// Offset sums are computed as int and cut back to 16 bits here, so negative angles also become
// their unsigned words, as -100 becomes FF9Ch.
uint16_t u(int32_t v) { return static_cast<uint16_t>(v); }

// A planted near list of words.
uint16_t words(kit::SynthFlight& f, const std::vector<uint16_t>& w) {
  std::vector<uint8_t> b;
  for (uint16_t x : w) {
    b.push_back(static_cast<uint8_t>(x));
    b.push_back(static_cast<uint8_t>(x >> 8));
  }
  // Eight zero bytes follow the last word, so a read just past the list meets zeros and not
  // another planted block.
  b.resize(b.size() + 8, 0);
  return f.plant(b);
}

struct Spot : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
};

// Besides the count, the rows pin both output words, including those the count leaves out. Two
// planes give count 0 yet the second plane is still written; with the player there the count drops
// once more to -1. When the player is the first of two watchers the other is copied over it, so
// {A, P, C} leaves {C, C} with count 1; when the player is last, only the count drops.
TEST_F(Spot, RearWatchersByElementSize) {
  const uint16_t P = 0x9100, A = 0x9200, B = 0x9300, C = 0x9400;
  ds_wr16(0x3B09, P);
  struct Case {
    const char* what;
    std::vector<uint16_t> members;
    int16_t count;
    std::array<uint16_t, 2> out;
  } cases[] = {
      {"two: none", {A, B}, 0, {B, 0}},
      {"two, the player second: FFFFh", {A, P}, -1, {P, 0}},
      {"three", {A, B, C}, 2, {B, C}},
      {"three, the player second", {A, P, C}, 1, {C, C}},
      {"three, the player third", {A, B, P}, 1, {B, P}},
      {"four: the second and the fourth", {A, B, C, P}, 1, {B, P}},
      {"four", {A, B, P, C}, 2, {B, C}},
      {"one", {A}, 0, {0, 0}},
  };
  // A lone plane has none, even with no player plane (word 0).
  ds_wr16(0x3B09, 0);
  // The output words and the player word are all 0 here, so a match between them must not lower
  // the count to -1.
  EXPECT_EQ(rear_watchers(words(f, {0, 0}), words(f, {A}), 1), 0);
  ds_wr16(0x3B09, P);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are planted anew for every row, so output left by an earlier row cannot satisfy
    // this one.
    const uint16_t list = words(f, c.members), out = words(f, {0, 0});
    EXPECT_EQ(rear_watchers(out, list, static_cast<int16_t>(c.members.size())), c.count);
    EXPECT_EQ(ds_rd16(out), c.out[0]);
    EXPECT_EQ(ds_rd16(u(out + 2)), c.out[1]);
  }
}

TEST_F(Spot, ElementsGroupCloseMembersAndSetPairRoles) {
  kit::SpotWorld w{f, {{.members = 4, .side = 0}}};
  elements_init();
  const uint16_t fl = w.flight(0);
  const uint16_t m0 = w.member(0, 0), m1 = w.member(0, 1), m2 = w.member(0, 2), m3 = w.member(0, 3);
  // m1 joins m0 at 17999; m2 is 18000 from both; m3 is close to m2 only.
  kit::SpotWorld::place(m0, 0, 0);
  kit::SpotWorld::place(m1, 17999, 0);
  // Joining needs a distance below 18000: m2 is 35999 - 17999 = 18000 from m1 and 35999 from m0,
  // so it starts a second element, and m3 joins it at 4001.
  kit::SpotWorld::place(m2, 35999, 0);
  kit::SpotWorld::place(m3, 40000, 0);
  // Stale values go in first, so the later checks prove that the rebuild wrote the leader and
  // cleared the bits, and did not merely find them that way.
  ds_wr16(u(m3 + LEADER), 0x1234);
  ds_wr8(u(m3 + FLAGS26), 0xA0);
  elements_rebuild(fl, 1);
  using E = std::vector<std::vector<uint16_t>>;
  EXPECT_EQ(kit::SpotWorld::elements(), (E{{m0, m1}, {m2, m3}}));
  EXPECT_EQ(ds_rd8(u(fl + F_FLAGS58)) & 0x80, 0) << "two elements";
  EXPECT_EQ(ds_rd16(u(m1 + LEADER)), m0);
  EXPECT_EQ(ds_rd16(u(m2 + LEADER)), 0);
  EXPECT_EQ(ds_rd16(u(m3 + LEADER)), m2);
  EXPECT_EQ(ds_rd8(u(m3 + FLAGS26)), 0) << "bits 5 and 7 cleared";
  // Every member has seen all the others, not itself.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(kit::SpotWorld::spotted(w.member(0, i)), 0xFull & ~w.bit(w.member(0, i))) << i;

  // Rebuilt close together, with m1 down: one element of three; the flight
  // is one element again.
  kit::SpotWorld::place(m2, 1000, 0);
  kit::SpotWorld::place(m3, 2000, 0);
  // Bit 6 of this byte takes m1 out of the grouping, so m2 moves up to second place and changes
  // its leader from 0 to m0, while m3 loses the leader it had.
  ds_wr8(u(m1 + FLAGS26), 0x40);
  elements_rebuild(fl, 1);
  EXPECT_EQ(kit::SpotWorld::elements(), (E{{m0, m2, m3}}));
  EXPECT_NE(ds_rd8(u(fl + F_FLAGS58)) & 0x80, 0);
  EXPECT_EQ(ds_rd16(u(m2 + LEADER)), m0) << "second of its element";
  EXPECT_EQ(ds_rd16(u(m3 + LEADER)), 0) << "third, J = 1";
}

// On side 1 both followers get the first plane as leader, unlike the side 0 element of three
// above, whose third plane ends with leader 0. Bits 7 and 5 tell the second plane from the third.
TEST_F(Spot, ThreePlaneFlightOfSideOneTakesTheThirdAsSecondWingman) {
  kit::SpotWorld w{f, {{.members = 3, .side = 1}}};
  elements_init();
  const uint16_t m0 = w.member(0, 0), m1 = w.member(0, 1), m2 = w.member(0, 2);
  kit::SpotWorld::place(m1, 500, 0);
  kit::SpotWorld::place(m2, 1000, 0);
  elements_rebuild(w.flight(0), 1);
  EXPECT_EQ(ds_rd16(u(m1 + LEADER)), m0);
  EXPECT_EQ(ds_rd16(u(m2 + LEADER)), m0);
  EXPECT_EQ(ds_rd8(u(m1 + FLAGS26)) & 0xA0, 0x80);
  EXPECT_EQ(ds_rd8(u(m2 + FLAGS26)) & 0xA0, 0x20);
}

// With a second argument of 0 the roles are assigned only if the flight was apart before (+58 bit
// 7 clear) and +59 bit 0 is clear. The planted leader 1234h shows whether they were rewritten.
TEST_F(Spot, PairRolesOnlyWhenAskedOrWhenTheFlightComesTogether) {
  kit::SpotWorld w{f, {{.members = 2}}};
  elements_init();
  const uint16_t fl = w.flight(0), m1 = w.member(0, 1);
  kit::SpotWorld::place(m1, 500, 0);
  ds_wr16(u(m1 + LEADER), 0x1234);
  ds_wr8(u(fl + F_FLAGS58), 0x80);  // already one element: roles kept
  elements_rebuild(fl, 0);
  EXPECT_EQ(ds_rd16(u(m1 + LEADER)), 0x1234);
  ds_wr8(u(fl + 59), 0x01);  // apart before, but +59 bit 0 set
  ds_wr8(u(fl + F_FLAGS58), 0);
  elements_rebuild(fl, 0);
  EXPECT_EQ(ds_rd16(u(m1 + LEADER)), 0x1234);
  ds_wr8(u(fl + 59), 0);
  // The rebuild just above found the two planes together and so set bit 7 again; without clearing
  // it the flight would not count as coming together.
  ds_wr8(u(fl + F_FLAGS58), 0);
  elements_rebuild(fl, 0);
  EXPECT_EQ(ds_rd16(u(m1 + LEADER)), w.member(0, 0));
}

// Enemies fill the list upward from the first slot and friends downward from the slot of the last
// spotted plane. With four spotted, plane 3 takes index 3 and plane 4 index 2, hence the reversed
// friends. The two spare words of the buffer do not shift that end.
TEST_F(Spot, SpottedSplitPutsEnemiesFirstAndOthersFromTheBack) {
  kit::SpotWorld w{f, {{.members = 1, .side = 0}, {.members = 2, .side = 1}, {.members = 2, .side = 0}}};
  const auto& p = w.planes();
  kit::SpotWorld::set_spotted(p[0], 0x1E);  // planes 1..4: enemy, enemy, friend, friend
  const uint16_t out = words(f, std::vector<uint16_t>(6, 0)), friends = words(f, {0});
  EXPECT_EQ(spotted_split(out, p[0], friends), 2);
  EXPECT_EQ(ds_rd16(friends), 2);
  const std::vector<uint16_t> want{p[1], p[2], p[4], p[3]};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 2 * i)), want[i]) << i;
  EXPECT_EQ(spotted_split(out, p[0], 0), 2) << "friends absent";
}

// Bit 6 or bit 0 of byte +26, or bit 0 of byte +27, rules a member out. The search does not wrap:
// once member 3 is out, a start at 1 gives -1 although member 0 is still alive.
TEST_F(Spot, FirstAliveFromAStartIndex) {
  kit::SpotWorld w{f, {{.members = 4}}};
  ds_wr8(u(w.member(0, 1) + FLAGS26), 0x40);
  ds_wr8(u(w.member(0, 2) + 27), 0x01);
  EXPECT_EQ(first_alive(w.flight(0), 0), 0);
  EXPECT_EQ(first_alive(w.flight(0), 1), 3);
  ds_wr8(u(w.member(0, 3) + FLAGS26), 0x01);
  EXPECT_EQ(first_alive(w.flight(0), 1), -1);
}

// One looker A at the origin facing +y, an enemy B at (x, y); every
// look of the first pass is due.
struct Look : Spot {
  // The world must be declared before the two planes, because members are initialised in this
  // order and the planes are read from it.
  kit::SpotWorld w{f, {{.members = 1, .side = 0}, {.members = 1, .side = 1}}};
  uint16_t a = w.member(0, 0), b = w.member(1, 0);
  bool sees(int32_t x, int32_t y) {
    kit::SpotWorld::place(b, x, y);
    kit::SpotWorld::set_spotted(a, 0);
    // Rebuilding the elements makes the looks due again; without it a second call would find the
    // countdowns of the first still running.
    elements_free();
    elements_init();
    spotting_update();
    return (kit::SpotWorld::spotted(a) & w.bit(b)) != 0;
  }
};

TEST_F(Look, FrontWithin2999IsSeenAtOnceBeyondThroughTheWatcher) {
  // A blind zone over A's front half: only the at-once rule sees through it.
  w.set_aircraft(a, {.zone1 = {-0x1000, 0x1000, -0x4000, 0x4000}});
  EXPECT_TRUE(sees(0, 2999));
  EXPECT_FALSE(sees(0, 3000));
  // The distance is the longer leg plus 3/8 of the shorter: 2900 + 75 = 2975 here, and 2950 + 75 =
  // 3025 below, either side of the 3000 bound.
  EXPECT_TRUE(sees(-2900, 200)) << "near the edge of the front half, D 2975";
  EXPECT_FALSE(sees(-2950, 200)) << "D 3025";
  w.set_aircraft(a, {});
  EXPECT_TRUE(sees(0, 3000));
  w.set_player(a);
  EXPECT_FALSE(sees(0, 100)) << "the player's plane alone sees nothing";
}

TEST_F(Look, RangeByQuarterClassWeatherAndEyesight) {
  // Radius 0: dist_limit 100000, R = 12500; seen when D >> 3 < range.
  struct Case {
    const char* what;
    int32_t x, y;  // direction of unit length; scaled by D
    uint8_t cls;
    int16_t weather, eyes;
    // This is range x 8 - 1. In the weather row 12500 x 512 >> 10 = 6250, then x 256 >> 10 = 1562;
    // 12495 >> 3 is 1561 and seen, while 8 farther gives 1562 and is not.
    int32_t d_seen;  // the farthest D seen
  } cases[] = {
      {"front", 0, 1, 0, 1024, 256, 24999},           // 3125
      {"rear quarter", 0, -1, 0, 1024, 256, 14647},   // 7324 -> 1831
      {"side", 1, 0, 0, 1024, 256, 9759},             // 4882 -> 1220
      {"other side", -1, 0, 0, 1024, 256, 9759},
      {"class 3", 0, 1, 3, 1024, 256, 36615},         // 18310 -> 4577
      {"weather", 0, 1, 0, 512, 256, 12495},          // 6250 -> 1562
      {"sharp eyes", 0, 1, 0, 1024, 512, 49999},      // 6250: all candidates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The class belongs to the plane being looked at, whereas the eyesight is that of the looking
    // pilot.
    w.set_aircraft(b, {.ai_class = c.cls});
    w.set_weather(2, c.weather);
    w.set_pilot(a, {.eyesight = c.eyes});
    EXPECT_TRUE(sees(c.x * c.d_seen, c.y * c.d_seen));
    // The sharp-eyed row is bounded by the candidate distance and not by range, so the step 8
    // farther does not apply to it.
    if (c.d_seen < 49999) {
      EXPECT_FALSE(sees(c.x * (c.d_seen + 8), c.y * (c.d_seen + 8)));
    }
  }
  w.set_pilot(a, {});
  w.set_weather(0, 1024);
  EXPECT_FALSE(sees(0, 50000)) << "not a candidate";
}

TEST_F(Spot, CountdownsRearmFromLookFactorsDrawingBThenC) {
  kit::SpotWorld w2{f, {{.members = 2}}};
  const uint16_t m0 = w2.member(0, 0), m1 = w2.member(0, 1);
  kit::SpotWorld::place(m1, 100, 0);
  w2.set_pilot(m0, {.look = 300, .rear_watch = 1});
  w2.set_pilot(m1, {.look = 200});
  // The model copies the seeds before the pass draws from them. An extra draw or a swapped order
  // would put the wrong random number into the formulas below.
  kit::RngModel rng{kit::rng_seeds()};
  elements_init();
  spotting_update();
  const int32_t r2 = rng.next() & 0x3FF, r3 = rng.next() & 0x3FF;
  const auto c = kit::SpotWorld::countdowns(0);
  EXPECT_EQ(c[0], 7500);
  // The product is taken before the shift. With r2 = 1023, 200 x 1023 >> 10 = 199 and 199 x 4500
  // >> 10 = 874, giving 8374; the third countdown, from factor 300 and 9000, reaches at most
  // 10127.
  EXPECT_EQ(c[1], static_cast<int16_t>(7500 + (((200 * r2) >> 10) * 4500 >> 10)));
  EXPECT_EQ(c[2], static_cast<int16_t>(7500 + (((300 * r3) >> 10) * 9000 >> 10)));
  // Nothing due on the next pass: the countdowns less the step.
  ds_wr16(REBUILD_COUNTDOWN, 700);
  spotting_update();
  const auto d = kit::SpotWorld::countdowns(0);
  EXPECT_EQ(d[0], 7500 - 256);
  EXPECT_EQ(d[1], c[1] - 256);
  EXPECT_EQ(d[2], c[2] - 256);
}

// A pair [a, b] looking at an enemy 3000 ahead; the blind zone over the
// nose tells who watched.
TEST_F(Spot, WatcherIsTheEntryAtTheSmallestFactorsPositionInTheReversedList) {
  kit::SpotWorld w{f, {{.members = 2, .side = 0}, {.members = 1, .side = 1}}};
  const uint16_t a = w.member(0, 0), b = w.member(0, 1), e = w.member(1, 0);
  kit::SpotWorld::place(b, 100, 0);
  // At 3000 the enemy is just past the at-once distance, so it can be found only by the watcher's
  // look.
  kit::SpotWorld::place(e, 0, 3000);
  // Only a is blind ahead, so a sighting means that b watched. It can be read from a's spotted set
  // because what the watcher finds is shared with its element.
  w.set_aircraft(a, {.zone1 = {-0x1000, 0x1000, -0x1000, 0x1000}});
  auto seen = [&](int16_t look_a, int16_t look_b) {
    w.set_pilot(a, {.look = look_a});
    w.set_pilot(b, {.look = look_b});
    kit::SpotWorld::set_spotted(a, 0);
    elements_free();
    elements_init();
    spotting_update();
    return (kit::SpotWorld::spotted(a) & w.bit(e)) != 0;
  };
  // The reversed list is [b, a]. The smaller factor of b is at position 1, which picks a; in the
  // next line a's is at position 0, which picks b.
  EXPECT_FALSE(seen(500, 400)) << "b smaller: a (blind) watches";
  EXPECT_TRUE(seen(400, 500)) << "a smaller: b watches";
  EXPECT_TRUE(seen(500, 500)) << "a tie: the later position (1), b, watches";
}

TEST_F(Spot, PlayerSecondOfTwoWatchesTheRear) {
  kit::SpotWorld w{f, {{.members = 2, .side = 0}, {.members = 1, .side = 1}}};
  const uint16_t a = w.member(0, 0), pl = w.member(0, 1), e = w.member(1, 0);
  w.set_player(pl);
  kit::SpotWorld::place(pl, 100, 0);
  kit::SpotWorld::place(e, 0, -3000);
  // The heading bounds run from 7000h up through 8000h to -7000h, so the zone wraps around dead
  // astern, where the enemy sits. Swapping them would cover the front instead.
  const kit::BlindZone tail{-0x1000, 0x1000, 0x7000, -0x7000};
  auto seen = [&] {
    kit::SpotWorld::set_spotted(a, 0);
    elements_free();
    elements_init();
    spotting_update();
    return (kit::SpotWorld::spotted(a) & w.bit(e)) != 0;
  };
  w.set_aircraft(a, {.zone1 = tail});
  EXPECT_TRUE(seen()) << "a's blind tail does not matter";
  w.set_aircraft(a, {});
  w.set_aircraft(pl, {.zone1 = tail});
  EXPECT_FALSE(seen()) << "the player watches";
}

TEST_F(Spot, WingmenOfThePlayerReportWithin9999) {
  kit::SpotWorld w{f, {{.members = 2, .side = 0}, {.members = 1, .side = 1}}};
  const uint16_t pl = w.member(0, 0), wing = w.member(0, 1), e = w.member(1, 0);
  w.set_player(pl);
  kit::FlightRecorder rec;
  auto run = [&](int32_t wing_x) {
    kit::SpotWorld::place(wing, wing_x, 0);
    // The enemy moves along with the wingman, 2000 ahead of it, so both runs give a sighting and
    // only the distance from the player decides whether it is reported.
    kit::SpotWorld::place(e, wing_x, 2000, 1500);
    for (uint16_t p : w.planes()) kit::SpotWorld::set_spotted(p, 0);
    rec.clear();
    elements_free();
    elements_init();
    spotting_update();
    return rec.of(kit::FlightCallKind::RadioQueue5);
  };
  const auto far_calls = run(18000);
  EXPECT_TRUE(far_calls.empty()) << "silent beyond 9999";
  EXPECT_NE(kit::SpotWorld::spotted(wing) & w.bit(e), 0u);
  const auto calls = run(9000);
  ASSERT_EQ(calls.size(), 1u) << "the wingman only, once";
  EXPECT_EQ(calls[0].args[0], 1) << "an enemy";
  EXPECT_EQ(calls[0].args[2], 0);
  const std::vector<uint8_t>& r = calls[0].record;
  auto r16 = [&](size_t o) { return static_cast<uint16_t>(r[o] | r[o + 1] << 8); };
  // The high word is widened to unsigned before the shift, so a negative value is put together
  // without overflowing a signed int.
  auto r32 = [&](size_t o) { return static_cast<int32_t>(r16(o) | static_cast<uint32_t>(r16(o + 2)) << 16); };
  // The enemy at (9000, 2000): heading from the player toward -x is
  // positive, so toward +x it is above 8000h.
  EXPECT_GT(r16(0), 0x8000);
  EXPECT_EQ(r32(2), 500);
  EXPECT_EQ(r32(6), 1500);
  EXPECT_EQ(r16(10), ds_rd8(u(e + 25)));
  EXPECT_EQ(r[12], 1);
  // This is the distance from the player over the ground, longer leg plus 3/8 of the shorter:
  // 9750. The enemy's height of 1500 does not enter it.
  EXPECT_EQ(r32(18), 9000 + 2000 * 3 / 8);
  EXPECT_EQ(r16(22), wing);
  // A second pass: the enemy is known, no further report.
  rec.clear();
  // Zeroed countdowns make the looks of both elements due again, so the silence comes from the
  // enemy being known and not from a look that was skipped.
  kit::SpotWorld::set_countdowns(0, {0, 0, 0});
  kit::SpotWorld::set_countdowns(1, {0, 0, 0});
  spotting_update();
  EXPECT_TRUE(rec.of(kit::FlightCallKind::RadioQueue5).empty());
}

TEST_F(Spot, ForgettingSparesTheOwnFlight) {
  kit::SpotWorld w{f, {{.members = 2, .side = 0}, {.members = 2, .side = 1}}};
  const uint16_t a = w.member(0, 0), mate = w.member(0, 1), e1 = w.member(1, 0), e2 = w.member(1, 1);
  // dist_limit(0) + 12000 = 112000 (ldist3).
  kit::SpotWorld::place(mate, 0, 500000);
  // The limit itself is still remembered: e1 at exactly 112000 stays and e2, one unit farther, is
  // dropped. The wingman at 500000 is far outside and stays because it belongs to the same flight.
  kit::SpotWorld::place(e1, 112000, 0);
  kit::SpotWorld::place(e2, -112001, 0);
  elements_init();
  spotting_update();
  ds_wr16(REBUILD_COUNTDOWN, 700);
  // The sets are planted after the first pass, which has used up the looks that were due, so the
  // second pass shows the effect of forgetting alone.
  kit::SpotWorld::set_spotted(a, w.bit(mate) | w.bit(e1) | w.bit(e2));
  kit::SpotWorld::set_spotted(e1, w.bit(a));
  w.set_sim_time(1);  // one forgetting step, by plane 0 (a)
  spotting_update();
  EXPECT_EQ(kit::SpotWorld::spotted(a), w.bit(mate) | w.bit(e1));
  EXPECT_EQ(kit::SpotWorld::spotted(e1), w.bit(a)) << "not its turn";
}

// ---- Sight -------------------------------------------------------------------

TEST_F(Spot, GlareBetween3000And99999AgainstThePilotsThreshold) {
  kit::SpotWorld w{f, {{.members = 2}}};
  const uint16_t v = w.member(0, 0), t = w.member(0, 1);
  // A unit vector scaled to 1024 along +y, exactly the line to the target, so the alignment is
  // 1024. It must exceed the threshold: 1023 dazzles, 1024 does not.
  const uint16_t sun = words(f, {0, 1024, 0});
  struct Case {
    int32_t d;
    int16_t sun_at, threshold, dazzled;
  } cases[] = {{3000, 1, 1000, 0}, {3001, 1, 1000, 1}, {99999, 1, 1000, 1}, {100000, 1, 1000, 0},
               {50000, 1, 1024, 0}, {50000, 1, 1023, 1}, {50000, 0, -1, 0}};
  for (const Case& c : cases) {
    kit::SpotWorld::place(t, 0, c.d);
    w.set_pilot(v, {.glare = c.threshold});
    EXPECT_EQ(kv_sun_glare_583c(u(t + 4), u(v + 4), static_cast<uint32_t>(c.d), static_cast<int16_t>(c.sun_at ? sun : 0), v),
              c.dazzled)
        << c.d << " " << c.threshold;
  }
  // glare_blocks: the sun's direction from the sky, shifted right by 4.
  w.set_sun(false);
  EXPECT_EQ(sun_dir(), 0);
  // The pilot still has the threshold -1 from the last row above, so the 0 here comes from the
  // missing sun, and the 1 further down is reached with that same threshold.
  kit::SpotWorld::place(t, 0, 50000);
  EXPECT_EQ(glare_blocks(v, u(t + 4)), 0);
  // Shifted right by 4 these become -2, 1024 and 1; the 17 shows that the low bits are dropped.
  w.set_sun(true, {-32, 16384, 17});
  EXPECT_EQ(sun_dir(), static_cast<int16_t>(KV_SUN_DIR));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_SUN_DIR)), -2);
  EXPECT_EQ(ds_rd16(KV_SUN_DIR + 2), 1024);
  EXPECT_EQ(ds_rd16(KV_SUN_DIR + 4), 1);
  EXPECT_EQ(glare_blocks(v, u(t + 4)), 1);
  w.set_pilot(v, {.glare = 1024});
  EXPECT_EQ(glare_blocks(v, u(t + 4)), 0);
}

// The lower pitch bound is inside and the upper outside: with -100 and 100, -100 is in and 100 is
// not. When the low heading bound is above the high one the cone wraps through 8000h, so 30000 to
// -30000 holds 32000 and -31000 but not 0.
TEST_F(Spot, InConeBoundsAndWrap) {
  const uint16_t a = words(f, {0, 0, 0});
  struct Case {
    int16_t pa, pb, lo, hi, pitch, heading, in;
  } cases[] = {
      {-100, 100, -50, 50, 0, 0, 1},    {100, -100, -50, 50, 0, 0, 1},   // pitch bounds in either order
      {-100, 100, -50, 50, 100, 0, 0},  {-100, 100, -50, 50, -100, 0, 1},
      {-100, 100, -50, 50, 0, 50, 0},   {-100, 100, -50, 50, 0, -50, 0},  // heading bounds excluded
      {-100, 100, 30000, -30000, 0, 32000, 1}, {-100, 100, 30000, -30000, 0, -31000, 1},
      {-100, 100, 30000, -30000, 0, 0, 0},     {-100, 100, 30000, -30000, 0, 30000, 0},
  };
  for (const Case& c : cases) {
    const uint16_t z = words(f, {u(c.pa), u(c.pb), u(c.lo), u(c.hi)});
    ds_wr16(a, u(c.pitch));
    // Heading is the third word of the angles; the second stays 0 throughout.
    ds_wr16(u(a + 4), u(c.heading));
    EXPECT_EQ(in_cone(a, z), c.in) << c.pa << " " << c.pb << " " << c.lo << " " << c.hi << " " << c.pitch << " " << c.heading;
  }
}

// The bearing is taken relative to the viewer's heading: a target along +y has bearing 0, and 0 -
// 4000h = C000h, 90 degrees to the right.
TEST_F(Spot, BodyAnglesTurnWithTheViewer) {
  kit::SpotWorld w{f, {{.members = 2}}};
  const uint16_t v = w.member(0, 0), t = w.member(0, 1);
  const uint16_t out = words(f, {0, 0, 0});
  struct Case {
    uint16_t heading;
    int32_t x, y, z;
    uint16_t pitch, body_heading;
  } cases[] = {
      {0x0000, 0, 5000, 1000, 0, 0},            // level ahead
      {0x4000, -900000, 0, 1000, 0, 0},         // far ahead after halving, facing -x
      {0x4000, 0, 5000, 1000, 0, 0xC000},       // +y is to the viewer's right
      {0x0000, 0, 5000, 6000, 0x2000, 0},       // 45 degrees up
  };
  for (const Case& c : cases) {
    kit::SpotWorld::place(v, 0, 0, 1000, c.heading);
    kit::SpotWorld::place(t, c.x, c.y, c.z);
    body_angles(out, u(t + 4), u(v + 4), ds_rd16(u(v + 32)));
    // Both sides are compared as signed words, so FFFFh is 1 away from 0 and not 65535. The margin
    // of 16 units is under a tenth of a degree.
    EXPECT_NEAR(static_cast<int16_t>(ds_rd16(out)), static_cast<int16_t>(c.pitch), 16) << c.heading << " " << c.x;
    EXPECT_NEAR(static_cast<int16_t>(ds_rd16(u(out + 4))), static_cast<int16_t>(c.body_heading), 16) << c.heading << " " << c.x;
  }
}

}  // namespace

}  // namespace test_sim_spotting
