// Attack notice and radio sighting calls: the notice test with its free
// notice, wingman and roll; the notice roll's chance; the bandit calls;
// the radio menu's contact report.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_spotting.h"
#include "kit/kit_synth.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/game_rng.h"
#include "sim/notice.h"

namespace test_sim_notice {

namespace {

// Sets up small flights on two sides in a synthetic program, calls the notice, wingman and radio
// functions, and checks the sighted bits, the random draws and the recorded radio calls. A
// sighting test places planes and sets pilot, sun and target first, because one call to
// ai_spot_reaction settles the result, the bits of plane and wingman, and the player's radio call.
// Random outcomes are compared with a model started from the same seeds, and a hook counts draws
// to prove that some paths never roll.
constexpr uint16_t FIRED66 = 66, SHOT67 = 67, TARGET = 215, TGT_BEARING = 209, TGT_DIST = 211, LEADER = 221;
constexpr uint16_t FLAGS26 = 26;

// Keeps the low 16 bits, which serves both addresses and angles: a negative bearing wraps, so
// -21760 becomes 43776.
uint16_t u(int32_t v) { return static_cast<uint16_t>(v); }

// Global because the hook is a lambda without captures and can reach nothing else.
int g_draws = 0;

// P and its wingman W (side 0), the attacker A and a second enemy A2
// (side 1); P at the origin facing +y, A 20000 ahead.
struct Notice : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  // Declaration order matters: the world is built in f, and the plane addresses below are taken
  // from the world.
  kit::SpotWorld w{f, {{.members = 2, .side = 0}, {.members = 2, .side = 1}}};
  uint16_t p = w.member(0, 0), wing = w.member(0, 1), a = w.member(1, 0), a2 = w.member(1, 1);
  kit::FlightRecorder rec;
  Notice() {
    // This link makes W the wingman of P; my_wingman finds it through the same field.
    ds_wr16(u(wing + LEADER), p);
    kit::SpotWorld::place(wing, 20000, 0);
    kit::SpotWorld::place(a, 0, 20000);
    kit::SpotWorld::place(a2, 0, 40000);
    g_draws = 0;
    swb_rng_hook = [](uint16_t, int16_t, int16_t) { ++g_draws; };
  }
  // The hook outlives the fixture, so it is removed to keep later tests from counting into
  // g_draws.
  ~Notice() override { swb_rng_hook = nullptr; }
};

TEST_F(Notice, ShotAtNoticesAndChangesNothing) {
  ds_wr8(u(p + SHOT67), 0x02);
  w.set_player(p);
  // A is behind P, unseen and without a wingman's help; being shot at is enough for a result of 1.
  // The sighted bits, the radio and the generator must all stay untouched on this path.
  kit::SpotWorld::place(a, 0, -20000);
  EXPECT_EQ(ai_spot_reaction(p, a), 1);
  EXPECT_EQ(kit::SpotWorld::spotted(p), 0u);
  EXPECT_EQ(kit::SpotWorld::spotted(wing), 0u);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(g_draws, 0);
}

TEST_F(Notice, FreeNoticeWingmanOrRoll) {
  // A notice of 0 can never win a roll and 1024 always does, since a roll is a 10 bit number from
  // 0 to 1023. That takes chance out of every case.
  struct Case {
    const char* what;
    uint8_t cls;
    bool dazzled;
    int16_t notice;
    int32_t wing_x;
    bool wing_targets, known;
    int16_t result;
    bool wing_gets_bit;
  } cases[] = {
      {"class 0, no chance", 0, false, 0, 20000, true, false, 0, false},
      {"class 0, a sure roll", 0, false, 1024, 20000, false, false, 1, true},
      {"class 0, the wingman within 9999 targets A", 0, false, 0, 9999, true, false, 1, true},
      {"class 0, the wingman at 10000 does not count", 0, false, 0, 10000, true, false, 0, false},
      {"class 0, A already seen", 0, false, 0, 20000, false, true, 1, true},
      {"class 1: free", 1, false, 0, 20000, false, false, 1, true},
      {"class 1 dazzled falls back on the roll", 1, true, 0, 20000, false, false, 0, false},
      {"class 1 dazzled, the wingman sees", 1, true, 0, 5000, true, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.set_aircraft(p, {.ai_class = c.cls});
    w.set_pilot(p, {.notice = c.notice, .glare = static_cast<int16_t>(c.dazzled ? 0 : 0x7FFF)});
    // The sun stands along +y, exactly where A is, and with a glare limit of 0 P is dazzled when
    // it looks there.
    w.set_sun(c.dazzled, {0, 16384, 0});
    kit::SpotWorld::place(wing, c.wing_x, 0);
    ds_wr16(u(wing + TARGET), c.wing_targets ? a : 0);
    // All sighted bits are set anew, because a successful case leaves them on both P and its
    // wingman.
    kit::SpotWorld::set_spotted(p, c.known ? w.bit(a) : 0);
    kit::SpotWorld::set_spotted(wing, 0);
    EXPECT_EQ(ai_spot_reaction(p, a), c.result);
    EXPECT_EQ((kit::SpotWorld::spotted(p) & w.bit(a)) != 0, c.result == 1);
    EXPECT_EQ((kit::SpotWorld::spotted(wing) & w.bit(a)) != 0, c.wing_gets_bit);
  }
  EXPECT_TRUE(rec.calls().empty()) << "P is not the player";
}

TEST_F(Notice, ThePlayersWingmanCallsTheBandit) {
  w.set_player(p);
  // Behind the player, since a bandit ahead is not called.
  kit::SpotWorld::place(a, 0, -20000);  // behind the player
  kit::SpotWorld::place(wing, 5000, 0);
  ds_wr16(u(wing + TARGET), a);
  EXPECT_EQ(ai_spot_reaction(p, a), 1);
  const auto calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 28);
  EXPECT_EQ(calls[0].record[12], 1);
  // Bytes 22 and 23 form a little endian word with the wingman's address; it names the plane that
  // makes the call.
  EXPECT_EQ(calls[0].record[22] | calls[0].record[23] << 8, wing);
}

TEST_F(Notice, MyWingmanIsTheFirstLiveMemberPairedWithThePlane) {
  EXPECT_EQ(my_wingman(p), wing);
  // No plane has W as its leader, so the pairing works in one direction only.
  EXPECT_EQ(my_wingman(wing), 0);
  ds_wr8(u(wing + FLAGS26), 0x40);
  EXPECT_EQ(my_wingman(p), 0);
}

TEST_F(Notice, RollChanceNearAndAheadOfTheOwnTarget) {
  w.set_pilot(p, {.notice = 700, .notice_near = 300});
  struct Case {
    const char* what;
    uint16_t target;
    int16_t bearing;
    int32_t dist;
    int32_t m;
  } cases[] = {
      {"no target", 0, 0, 9000, 700},
      {"target ahead", 1, 0x1FFF, 8000, 400 * 700 >> 10},
      {"target ahead within 7999", 1, -0x2000, 7999, 200 * ((1024 - 300) * 700 >> 10) >> 10},
      {"target off the nose", 1, 0x2000, 7999, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(u(p + TARGET), c.target ? a2 : 0);
    ds_wr16(u(p + TGT_BEARING), u(c.bearing));
    ds_wr32(u(p + TGT_DIST), static_cast<uint32_t>(c.dist));
    // The notice rolls follow the generator's model draw for draw.
    kv_rng_seed(KV_RNG_SIM);
    kit::RngModel model{kit::rng_seeds()};
    int want = 0, got = 0;
    for (int k = 0; k < 64; ++k) {
      want += (model.next() & 0x3FF) < c.m ? 1 : 0;
      got += can_see(p, a);
    }
    EXPECT_EQ(got, want);
  }
  // A blind zone over the nose: no roll at all.
  w.set_aircraft(p, {.zone1 = {-0x1000, 0x1000, -0x1000, 0x1000}});
  g_draws = 0;
  EXPECT_EQ(can_see(p, a), 0);
  EXPECT_EQ(g_draws, 0);
}

TEST_F(Notice, BanditCalledOnlyFromBehind) {
  w.set_player(p);
  // A dead ahead on the map (bearing 0): L = -the player's heading.
  struct Case {
    int32_t l;
    bool called;
  } cases[] = {{-21760, false}, {21759, false}, {-21761, true}, {21760, true}, {-32768, true}};
  for (const Case& c : cases) {
    rec.clear();
    // The negation is done in 32 bits, so even -32768 gives a valid heading, 8000h.
    kit::SpotWorld::place(p, 0, 0, 1000, u(-c.l));
    radio_bandit_call(a, 0);
    EXPECT_EQ(rec.of(kit::FlightCallKind::RadioQueue7).size(), c.called ? 1u : 0u) << c.l;
  }
}

TEST_F(Notice, BanditCallCountsThePlanesOnThePlayersTail) {
  kit::SpotWorld w2{f, {{.members = 1, .side = 1}, {.members = 3, .side = 0}}};
  const uint16_t pl = w2.member(0, 0), b = w2.member(1, 0), c2 = w2.member(1, 1), d = w2.member(1, 2);
  w2.set_player(pl);
  kit::SpotWorld::place(pl, 0, 0, 1000, 0);
  kit::SpotWorld::place(b, 0, -5000, 3000);
  ds_wr8(u(b + FIRED66), 0x20);
  // c2 targets the player, 9999 away, its nose 11007 off the player's
  // heading: player heading - (0x1000 + bearing) = 11007; d the same at
  // 10000.
  const uint16_t bearing_in = u(-0x1000 - 11007);
  for (uint16_t q : {c2, d}) {
    ds_wr16(u(q + TARGET), pl);
    kit::SpotWorld::place(q, 0, -6000, 1000, 0x1000);
    ds_wr16(u(q + TGT_BEARING), bearing_in);
  }
  ds_wr32(u(c2 + TGT_DIST), 9999);
  ds_wr32(u(d + TGT_DIST), 10000);
  auto call = [&] {
    rec.clear();
    radio_bandit_call(b, 0);
    const auto calls = rec.of(kit::FlightCallKind::RadioQueue7);
    // An empty record stands for no call or several, so the check for three arguments fails before
    // any field is read.
    return calls.size() == 1 ? calls[0] : kit::FlightCall{};
  };
  // Lone (c2 looks away): message 30 even though b fired.
  ds_wr16(u(c2 + TGT_BEARING), 0x4000);
  kit::FlightCall one = call();
  ASSERT_EQ(one.args.size(), 3u);
  EXPECT_EQ(one.args[0], 30);
  EXPECT_EQ(one.record[12], 1);
  auto r16 = [](const kit::FlightCall& k, size_t o) { return static_cast<uint16_t>(k.record[o] | k.record[o + 1] << 8); };
  auto r32 = [&](const kit::FlightCall& k, size_t o) { return static_cast<int32_t>(r16(k, o) | static_cast<uint32_t>(r16(k, o + 2)) << 16); };
  EXPECT_EQ(r16(one, 0), 0x8000);
  // The height difference: 3000 for the bandit less 1000 for the player. The next field holds the
  // bandit's own height.
  EXPECT_EQ(r32(one, 2), 2000);
  EXPECT_EQ(r32(one, 6), 3000);
  EXPECT_EQ(r16(one, 10), ds_rd8(u(b + 25)));
  EXPECT_EQ(r32(one, 18), 0);
  EXPECT_EQ(r16(one, 22), pl);
  // c2 pointing at the player: two, one of them fired: 31 + side 1.
  ds_wr16(u(c2 + TGT_BEARING), bearing_in);
  kit::FlightCall two = call();
  ASSERT_EQ(two.args.size(), 3u);
  EXPECT_EQ(two.args[0], 32);
  // The count includes the bandit itself and c2. The third plane points the same way but is 10000
  // from its target, one too far.
  EXPECT_EQ(two.record[12], 2);
  // One plane past the pointing span: back to one.
  ds_wr16(u(c2 + TGT_BEARING), u(bearing_in - 1));
  EXPECT_EQ(call().record[12], 1);
  // Nobody fired: 30 with two.
  ds_wr16(u(c2 + TGT_BEARING), bearing_in);
  ds_wr8(u(b + FIRED66), 0);
  kit::FlightCall quiet = call();
  EXPECT_EQ(quiet.args[0], 30);
  EXPECT_EQ(quiet.record[12], 2);
}

TEST_F(Notice, ContactReportIsSilentAndTakesTheSector) {
  kit::SpotWorld w2{f, {{.members = 2, .side = 0}, {.members = 1, .side = 1}, {.members = 1, .side = 0}}};
  const uint16_t pl = w2.member(0, 0), mate = w2.member(0, 1), e = w2.member(1, 0), fr = w2.member(2, 0);
  w2.set_player(pl);
  kit::SpotWorld::place(mate, 500, 0);
  kit::SpotWorld::place(e, 0, 20000, 4000);
  kit::SpotWorld::place(fr, 0, 60000);
  // The report works on elements, so they are set up and rebuilt for each flight after the planes
  // have been placed.
  elements_init();
  for (int i = 0; i < 3; ++i) elements_rebuild(w2.flight(i), 0);
  // Room for a bearing word and three 4 byte coordinates. The EEh filler shows whether a report
  // wrote anything.
  const uint16_t out = f.plant(std::vector<uint8_t>(14, 0xEE));
  auto report = [&](int16_t rel) {
    kit::SpotWorld::set_spotted(pl, 0);
    kit::SpotWorld::set_spotted(mate, 0);
    return player_contact_report(rel, out, u(out + 2));
  };
  // The bearing of both is 0: reported when 0 - (heading + rel) lies in
  // -11000..10999.
  EXPECT_EQ(report(-11000), 0);
  EXPECT_EQ(kit::SpotWorld::spotted(mate), 0u);
  EXPECT_EQ(ds_rd16(out), 0xEEEE) << "outputs untouched";
  // The result is a set of bits: 1 for enemies and 2 for friends, here both.
  EXPECT_EQ(report(11000), 3);
  EXPECT_EQ(ds_rd16(out), 0) << "the enemy's bearing less the player's heading";
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(u(out + 2 + 4))), 20000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(u(out + 2 + 8))), 4000);
  EXPECT_EQ(kit::SpotWorld::spotted(mate), w2.bit(e) | w2.bit(fr));
  EXPECT_EQ(kit::SpotWorld::spotted(pl), w2.bit(e) | w2.bit(fr));
  EXPECT_TRUE(rec.calls().empty()) << "silent, though the mate is close";
  // Beyond dist_limit (100000 for radius 0) nothing is reported.
  kit::SpotWorld::place(e, 0, 100000);
  kit::SpotWorld::place(fr, 0, 99999);
  EXPECT_EQ(report(0), 2);
  EXPECT_EQ(player_contact_report(0, 0, 0), 2) << "both outputs absent";
}

TEST(NoticeMany, ContactReportSightsTheFirstSixteenAndCountsThemAll) {
  kit::SynthFlight f{{.arena_bytes = 0x4000, .heap_at = 0xD000}};
  std::vector<kit::FlightPlan> plans{{.members = 1, .side = 0}};
  for (int k = 0; k < 18; ++k) plans.push_back({.members = 1, .side = 1});
  kit::SpotWorld w2{f, plans};
  const uint16_t pl = w2.member(0, 0);
  w2.set_player(pl);
  // The enemies stand in one line ahead at 20000 to 37000, all within range, so distance cannot
  // explain why two of them stay unsighted.
  for (int k = 0; k < 18; ++k) kit::SpotWorld::place(w2.member(k + 1, 0), 0, 20000 + 1000 * k);
  elements_init();
  for (int k = 0; k < 19; ++k) elements_rebuild(w2.flight(k), 0);
  kit::SpotWorld::set_spotted(pl, 0);
  EXPECT_EQ(player_contact_report(0, 0, 0), 1);
  uint64_t first16 = 0;
  // Only the first sixteen enemies get a bit; comparing the whole mask also proves that the
  // seventeenth and eighteenth have none.
  for (int k = 0; k < 16; ++k) first16 |= w2.bit(w2.member(k + 1, 0));
  EXPECT_EQ(kit::SpotWorld::spotted(pl), first16);
}

}  // namespace

}  // namespace test_sim_notice
