// Tactics: the fight choice and its cached energy verdict, the choice of
// a pair or an energy tactic, the member in front, the hold state's
// timing, the zoom climb's exits and the registration of the states and
// routines.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_brains.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/game_rng.h"
#include "sim/plane_fly.h"
#include "sim/tactics.h"

namespace test_sim_tactics_choice {

namespace {

constexpr uint16_t ALT = 12, PITCH = 16, ROLL = 18, HEADING = 20, TYPE = 25, FLAGS26 = 26, FLAGS31 = 31, SIDE = 38;
// The three target words overlap the gunnery solution at AIM: 207 is AIM + 4, 209 is AIM + 6 and
// 211 is AIM + 8. Writing the bearing or distance therefore replaces what Fight::aim stored, and
// the later write wins.
constexpr uint16_t FLAGS68 = 68, HEADING_RATE = 142, TGT_PITCH = 207, TGT_BEARING = 209, TGT_DIST = 211;
constexpr uint16_t TARGET = 215, PAIR = 221, CD223 = 223, AIM = 203, SCRATCH = 74 + 10, BRAIN_STATE = 74;
constexpr uint16_t AC_TACTICS = 56, AC_SIDE1 = 84, AC_RATING = 89, AC_PITCH = 87;
constexpr uint16_t PP_PRESS = 20, PP_ROW = 40, PP_SPREAD = 42;
constexpr uint16_t SPREAD = 0x12F2, BRACKET = 0x1306, PAIR_PURSUE = 0x12DE, PAIR_ATTACK = 0x131A;
constexpr uint16_t PAIR_BREAK = 0x132E, TAC_A = 0x1560, TAC_B = 0x1574, TAC_C = 0x1588, TAC_D = 0x159C;
constexpr uint16_t TAC_E = 0x15B0, HOLD = 0x15F6, IDLE_MARK = 0x0777, PURSUE = 0x16C9;
// Every state a test may enter needs a planted descriptor. IDLE_MARK is only a marker: a plane
// still in it after a call shows that no tactic was entered.
constexpr uint16_t STATES[] = {SPREAD, BRACKET, PAIR_PURSUE, PAIR_ATTACK, PAIR_BREAK, TAC_A,
                               TAC_B,  TAC_C,   TAC_D,       TAC_E,       HOLD,       IDLE_MARK};
constexpr uint16_t CLASS_SCRATCH = 0x47F4;

int16_t rd(uint16_t base, uint16_t off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(base + off))); }
int32_t rd32(uint16_t base, uint16_t off) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(base + off))); }
// Follows the pointer in the plane's brain at 74 + 10. The states share this one block and each
// lays it out its own way, so its words must be read according to the state the plane is in now.
uint16_t scratch_of(uint16_t p) { return static_cast<uint16_t>(rd(p, SCRATCH)); }

// Scratch blocks of 16 bytes for the planes made after it.
struct ScratchSize {
  ScratchSize() { ds_wr16(CLASS_SCRATCH, 16); }
};

// Two flights: ours (two planes, type 0, pilot 0) against three enemies of
// type 1 (pilot 1), every plane a pure fighter (type records zeroed), the
// tactic states planted, our plane in a marker state with the first enemy
// as its target.
struct Fight {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  // Members are built in the order they are declared. The size must be written after f has set up
  // the memory and before w makes the planes; moving this line would give the planes blocks of
  // another size.
  ScratchSize size;
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}, {.kind = 0, .members = 3, .side = 1}}};
  kit::PilotDesk d{f};
  uint16_t p = w.member(0, 0), e = w.member(1, 0);
  Fight() {
    for (uint16_t s : STATES) kit::plant_state(s, {});
    // Fixed seeds make the random draws repeatable from case to case. The cases also use chances
    // of 0 and 1024, the two ends, so their results do not hang on a particular draw.
    kit::plant_rng_seeds();
    kv_rng_seed(KV_RNG_SIM);
    for (int i = 0; i < 3; ++i) {
      // With the enemies on type 1 and pilot 1, a case can change type 0 or pilot 0 for our side
      // alone, and the two ratings can differ.
      kit::PilotDesk::set_type(w.member(1, i), 1);
      kit::PilotDesk::set_pilot(w.member(1, i), 1);
    }
    kit::put_state(p, IDLE_MARK);
    kit::put16(p, TARGET, e);
  }
  // Our plane's cached gunnery solution: lead heading and distance.
  void aim(int16_t heading, int32_t dist) const {
    // The bit is added by OR so that the other flags in the byte, such as the down bit used
    // further on, keep their values.
    kit::put8(p, FLAGS26, static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(p + FLAGS26)) | 0x10));
    kit::put16(p, AIM + 6, heading);
    kit::put32(p, AIM + 8, dist);
  }
};

// ---- Fight choice ---------------------------------------------------------------------

TEST(TacticsFightChoose, KeepsFightingOrEntersATacticByPartnerTypeSideAndEnergy) {
  // A result of 0 keeps the plane in its present state and 1 means a tactic was entered.
  // timer_after tells which rule decided: it stays 0 when the partner, the type or side 1 settles
  // the matter, and becomes 56000 when the ratings are compared and the verdict is cached in bit
  // 10h of byte 31.
  struct Case {
    const char* what;
    bool partner = false, bomber_target = false;
    uint8_t tactics_type = 0, side = 0, side1_byte = 0;
    int8_t own_rating = 0, their_rating = 0;
    int16_t press_on = 0;
    int32_t timer = 0;
    bool bit = false;
    int16_t want;
    uint16_t state;
    int32_t timer_after;
    bool bit_after;
  } cases[] = {
      {.what = "partner against a fighter", .partner = true, .own_rating = 1, .their_rating = 9,
       .want = 0, .state = IDLE_MARK, .timer_after = 0, .bit_after = false},
      {.what = "partner against a bomber", .partner = true, .bomber_target = true, .want = 1, .state = TAC_C,
       .timer_after = 0, .bit_after = false},
      {.what = "type always takes tactics", .tactics_type = 2, .own_rating = 9, .want = 1, .state = BRACKET,
       .timer_after = 0, .bit_after = false},
      {.what = "side 1, byte 84 zero", .side = 1, .their_rating = 9, .want = 0, .state = IDLE_MARK,
       .timer_after = 0, .bit_after = false},
      {.what = "side 1, byte 84 set", .side = 1, .side1_byte = 1, .their_rating = 9, .want = 1,
       .state = TAC_C, .timer_after = 56000, .bit_after = false},
      {.what = "worse energy, never presses on", .own_rating = -3, .their_rating = 2, .press_on = 0, .want = 1,
       .state = TAC_C, .timer_after = 56000, .bit_after = false},
      {.what = "worse energy, always presses on", .own_rating = -3, .their_rating = 2, .press_on = 1024,
       .want = 0, .state = IDLE_MARK, .timer_after = 56000, .bit_after = true},
      {.what = "equal energy", .own_rating = 5, .their_rating = 5, .want = 0, .state = IDLE_MARK,
       .timer_after = 56000, .bit_after = true},
      {.what = "signed ratings", .own_rating = -128, .their_rating = 127, .want = 1, .state = TAC_C,
       .timer_after = 56000, .bit_after = false},
      {.what = "verdict running, may fight", .own_rating = -3, .their_rating = 2, .timer = 1, .bit = true,
       .want = 0, .state = IDLE_MARK, .timer_after = 1, .bit_after = true},
      {.what = "verdict running, may not", .own_rating = 9, .their_rating = 2, .press_on = 1024, .timer = 1,
       .want = 1, .state = TAC_C, .timer_after = 1, .bit_after = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, because the call itself changes the state, the timer and the
    // verdict bit that the next case would start from.
    Fight t;
    t.aim(0x2000, 5000);  // no firing pass, no lag pursuit: tac_C_extend
    t.d.aircraft_u8(0, AC_TACTICS, c.tactics_type);
    t.d.aircraft_u8(0, AC_SIDE1, c.side1_byte);
    // The ratings are signed bytes. -128 is stored as 80h; read as unsigned it would be 128 and
    // beat 127, while the signed reading makes it the worse one and sends the plane to TAC_C.
    // Equal ratings count as good enough to fight.
    t.d.aircraft_u8(0, AC_RATING, static_cast<uint8_t>(c.own_rating));
    t.d.aircraft_u8(1, AC_RATING, static_cast<uint8_t>(c.their_rating));
    t.d.aircraft_u8(1, AC_TACTICS, c.bomber_target ? 3 : 0);
    t.d.pilot_i16(0, PP_PRESS, c.press_on);
    t.d.pilot_i16(0, PP_ROW, 1);
    // A steady target opens the way to the pair tactics, which is why the type that takes tactics
    // regardless ends in BRACKET. The energy path ignores this and ends in TAC_C, since the lead
    // heading of 2000h lies outside the limits of the other two tactics.
    kit::put16(t.e, HEADING_RATE, 0);  // steady
    kit::put8(t.p, SIDE, c.side);
    kit::put16(t.p, PAIR, c.partner ? t.w.member(0, 1) : 0);
    // Any timer but zero makes the cached bit final. In the last case the rating of 9 against 2
    // and a certain press-on would both allow the fight, yet the clear bit still gives a tactic.
    kit::put32(t.p, CD223, c.timer);
    kit::put8(t.p, FLAGS31, c.bit ? 0x10 : 0);
    EXPECT_EQ(fight_choose(t.p, t.e), c.want);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    EXPECT_EQ(kit::get32(t.p, CD223), c.timer_after);
    EXPECT_EQ((ds_rd8(static_cast<uint16_t>(t.p + FLAGS31)) & 0x10) != 0, c.bit_after);
  }
}

TEST(TacticsFightChoose, TheVerdictHoldsUntilTheTimerRunsOut) {
  Fight t;
  t.aim(0x2000, 5000);
  t.d.aircraft_u8(0, AC_RATING, 1);
  t.d.aircraft_u8(1, AC_RATING, 2);
  t.d.pilot_i16(0, PP_PRESS, 1024);
  EXPECT_EQ(fight_choose(t.p, t.e), 0);  // presses on
  EXPECT_EQ(energy_advantage(t.p, t.e), 1);
  t.d.pilot_i16(0, PP_PRESS, 0);  // a faint heart now, but the verdict stands
  // Neither routine counts the timer down, so the remaining time is written by hand. Down to 1 the
  // bit from the first draw holds, although the pilot would no longer press on.
  for (int32_t left : {56000, 1000, 1}) {
    kit::put32(t.p, CD223, left);
    EXPECT_EQ(fight_choose(t.p, t.e), 0);
    EXPECT_EQ(energy_advantage(t.p, t.e), 1);
  }
  kit::put32(t.p, CD223, 0);
  // At 0 the ratings 1 against 2 are compared again, and with a press-on of 0 the answer is no.
  // That answer is cached with a fresh 56000, so the fight_choose below reads it instead of
  // drawing once more.
  EXPECT_EQ(energy_advantage(t.p, t.e), 0);  // drawn again: no advantage, cached
  EXPECT_EQ(kit::get32(t.p, CD223), 56000);
  EXPECT_EQ(fight_choose(t.p, t.e), 1);
  EXPECT_EQ(kit::state_of(t.p), TAC_C);
}

TEST(TacticsFightChoose, EnergyAdvantageNeedsAFighterTarget) {
  Fight t;
  t.d.aircraft_u8(1, AC_TACTICS, 3);  // a bomber's type
  // The cached verdict says yes and its timer is still running, but a target that is no fighter is
  // refused before the cache counts.
  kit::put8(t.p, FLAGS31, 0x10);
  kit::put32(t.p, CD223, 100);
  EXPECT_EQ(energy_advantage(t.p, t.e), 0);
  t.d.aircraft_u8(1, AC_TACTICS, 0);
  kit::put8(t.p, SIDE, 1);  // side 1 with byte 84 clear: always
  kit::put8(t.p, FLAGS31, 0);
  EXPECT_EQ(energy_advantage(t.p, t.e), 1);
  // The side 1 answer bypasses the cache: it is yes with the bit clear, and the timer keeps its
  // 100.
  EXPECT_EQ(kit::get32(t.p, CD223), 100);
}

// ---- Tactic choice ---------------------------------------------------------------------

TEST(TacticsChoose, EnergyTacticByTheGunSolution) {
  // Angles are 16-bit, 10000h to a full turn, so 1500 is about 8 degrees and 3000 about 16. Up to
  // 12000 away a heading from -1500 to 1499 gives TAC_B; beyond that -3000 to 2999 gives TAC_A;
  // the rest is TAC_C. -32768 is there because its 16-bit absolute value stays negative and would
  // look like a small angle.
  struct Case {
    int16_t heading;
    int32_t dist;
    uint16_t state;
  } cases[] = {
      {0, 12000, TAC_B},      {-1500, 12000, TAC_B},  {1499, 0, TAC_B},      {1500, 12000, TAC_C},
      {-1501, 100, TAC_C},    {0, 12001, TAC_A},      {-3000, 12001, TAC_A}, {2999, 99999, TAC_A},
      {3000, 12001, TAC_C},   {-3001, 50000, TAC_C},  {-32768, 12001, TAC_C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " " << c.dist);
    Fight t;
    kit::put16(t.p, HEADING, -777);
    kit::put32(t.p, ALT, 9000);
    kit::put32(t.e, ALT, 9500);
    t.aim(c.heading, c.dist);
    tactic_energy(t.p, t.e);
    ASSERT_EQ(kit::state_of(t.p), c.state);
    // Each state starts its scratch block differently: TAC_B keeps the plane's heading at entry,
    // TAC_A a 32-bit altitude difference (9000 - 9500 = -500) followed by a word of 1, and TAC_C
    // its phase, 4.
    const uint16_t s = scratch_of(t.p);
    if (c.state == TAC_B) {
      EXPECT_EQ(rd(s, 0), -777);
    }
    if (c.state == TAC_A) {
      EXPECT_EQ(rd32(s, 0), -500);  // own altitude less the target's
      EXPECT_EQ(rd(s, 4), 1);
    }
    if (c.state == TAC_C) {
      EXPECT_EQ(rd(s, 0), 4);
    }
  }
}

TEST(TacticsChoose, PairTacticAgainstASteadyTargetAndSpreadOnAHeadOnPass) {
  // The defaults describe a pass that meets every spread condition but the row, the flag and the
  // height. Each later case then changes one thing, so a failure points at one limit.
  struct Case {
    const char* what;
    int16_t rate = 0, row = 1, spread_flag = 0;
    int32_t above = 0;
    int16_t bearing = 0, elevation = -3000, their_heading = -0x8000;
    uint16_t state;
  } cases[] = {
      {.what = "manoeuvring target", .rate = 50, .bearing = 0x2000, .state = TAC_C},  // +209 is the aim's lead heading
      {.what = "row 4 spreads", .row = 4, .state = SPREAD},
      {.what = "row 2 brackets", .row = 2, .state = BRACKET},
      {.what = "head-on spread", .row = 2, .spread_flag = 1, .above = 2501, .state = SPREAD},
      // Own heading less theirs within 7000h..8FFFh.
      {.what = "headings 7000h apart", .row = 2, .spread_flag = 1, .above = 2501, .their_heading = -0x7000,
       .state = SPREAD},
      {.what = "headings 8FFFh apart", .row = 2, .spread_flag = 1, .above = 2501, .their_heading = 0x7001,
       .state = SPREAD},
      {.what = "headings 6FFFh apart", .row = 2, .spread_flag = 1, .above = 2501, .their_heading = -0x6FFF,
       .state = BRACKET},
      {.what = "headings 9000h apart", .row = 2, .spread_flag = 1, .above = 2501, .their_heading = 0x7000,
       .state = BRACKET},
      {.what = "only 2500 above", .row = 2, .spread_flag = 1, .above = 2500, .state = BRACKET},
      {.what = "off the nose", .row = 2, .spread_flag = 1, .above = 5000, .bearing = 8192, .state = BRACKET},
      {.what = "too far below the nose", .row = 2, .spread_flag = 1, .above = 5000, .elevation = -16001,
       .state = BRACKET},
      {.what = "16000 below the nose", .row = 2, .spread_flag = 1, .above = 5000, .elevation = -16000,
       .state = SPREAD},
      {.what = "without the profile's flag", .row = 2, .above = 5000, .state = BRACKET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fight t;
    t.aim(0x2000, 5000);
    t.d.pilot_i16(0, PP_ROW, c.row);
    t.d.pilot_i16(0, PP_SPREAD, c.spread_flag);
    kit::put16(t.e, HEADING_RATE, c.rate);
    kit::put32(t.e, ALT, 3000);
    kit::put32(t.p, ALT, 3000 + c.above);
    // This must follow aim(), since +209 is the same word as the lead heading stored there. The
    // manoeuvring case writes 2000h back, because without it the energy choice would see a heading
    // of 0 at 5000 and give TAC_B.
    kit::put16(t.p, TGT_BEARING, c.bearing);
    kit::put16(t.p, TGT_PITCH, c.elevation);
    kit::put16(t.p, HEADING, 0);
    // The difference is taken in 16 bits and wraps: own heading 0 less 7001h is 8FFFh, still
    // head-on, while 0 less 7000h is 9000h and falls outside.
    kit::put16(t.e, HEADING, c.their_heading);
    tactic_choose(t.p);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    if (c.state == BRACKET) {
      EXPECT_EQ(rd(scratch_of(t.p), 0), c.row);
    }
  }
}

TEST(TacticsChoose, OtherInFrontIsTheLastLiveMemberAheadWithin7999) {
  // Members are examined in list order and a later match replaces an earlier one, so the nearer
  // plane does not win: with m1 at 3000 and m2 at about 6000 the answer is m2.
  Fight t;
  kit::BrainWorld::place(t.p, 0, 0, 5000);
  kit::put16(t.p, HEADING, 0);  // facing +y
  const uint16_t m1 = t.w.member(1, 1), m2 = t.w.member(1, 2);
  struct Case {
    const char* what;
    int32_t x1, y1, alt1, x2, y2, alt2;
    bool down2;
    uint16_t want;
  } cases[] = {
      {"both ahead: the last", 0, 3000, 5000, 500, 6000, 5000, false, m2},
      {"the last is down", 0, 3000, 5000, 500, 6000, 5000, true, m1},
      {"one beyond 7999", 0, 3000, 5000, 0, 8100, 5000, false, m1},
      {"one off the nose", 0, 3000, 5000, -5000, 3000, 5000, false, m1},
      {"one far above the nose", 0, 3000, 5000, 0, 3000, 7000, false, m1},
      {"none", 0, -3000, 5000, 9000, 0, 5000, false, 0},
  };
  // The target is nearer than either of the others and straight ahead. In the last case nobody
  // else qualifies, and the result of 0 shows that the target is passed over.
  kit::BrainWorld::place(t.e, 0, 2000, 5000);  // the target itself ahead: never chosen
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::BrainWorld::place(m1, c.x1, c.y1, c.alt1);
    kit::BrainWorld::place(m2, c.x2, c.y2, c.alt2);
    // Written in every case, including the 0, so that the down bit set in the second case does not
    // carry over to the third.
    kit::put8(m2, FLAGS26, c.down2 ? 1 : 0);
    EXPECT_EQ(other_in_front(t.p), c.want);
  }
}

// ---- Hold, zoom climb, pair break -------------------------------------------------------

// A flown plane (the manoeuvre kit's) with a 16-byte scratch block, the
// tactic states planted and a target planted 263 bytes of zeroes.
// The target is alone in its flight and a pure fighter (type 0).
struct Flown {
  // Declared first because the members after it are taken from its memory while the object is
  // being built. The plane it gives stands at the origin at altitude 20000, which the distances
  // and heights below rely on.
  kit::MnvFlight m;
  uint16_t p = m.plane();
  uint16_t target = m.f().plant(std::vector<uint8_t>(263, 0));
  uint16_t flight = m.f().plant(std::vector<uint8_t>(86, 0));
  uint16_t list = m.f().plant(std::vector<uint8_t>(2, 0));
  uint16_t profile = plane_pilot(p);
  uint16_t type = plane_aircraft_rec(p);
  Flown() {
    ds_wr16(CLASS_SCRATCH, 16);
    ds_wr16(static_cast<uint16_t>(p + SCRATCH), m.f().plant(std::vector<uint8_t>(16, 0)));
    for (uint16_t s : STATES) kit::plant_state(s, {.period = 1000});
    kit::plant_state(PURSUE, {.period = 1000});
    kit::put16(p, TARGET, target);
    // The target needs a flight with a member list of its own. The count of 1 and the list holding
    // just the target mean that a search for other members finds nobody.
    kit::put16(target, 52, flight);
    kit::put16(flight, 6, 1);
    kit::put16(flight, 8, list);
    ds_wr16(list, target);
    kit::put32(target, ALT, 20000);
  }
  uint16_t scratch() const { return scratch_of(p); }
  // Writes the state word directly, so no entry routine runs. A test using it must fill the
  // scratch words the state expects; otherwise they are zero.
  void in_state(uint16_t st) const { ds_wr16(static_cast<uint16_t>(p + BRAIN_STATE), st); }
};

TEST(TacticsHold, ThirtyFivePassesByTheFrameStepThenThreeMoreThenOut) {
  Flown t;
  // The pass counts below depend on this frame step: 8960 is 35 * 256, so another step would
  // change them all.
  ASSERT_EQ(static_cast<int16_t>(ds_rd16(0x711E)), 256);
  st_hold_enter(t.p, IDLE_MARK);
  const uint16_t s = scratch_of(t.p);
  EXPECT_EQ(rd(s, 0), 1);
  EXPECT_EQ(rd(s, 2), 8960);
  EXPECT_EQ(rd(s, 4), IDLE_MARK);
  int passes = 0;
  // The limit of 100 ends the loop if the state is never left, and the count check afterwards then
  // fails instead of the test hanging.
  while (kit::state_of(t.p) == HOLD && passes < 100) {
    ++passes;
    const int32_t y = rd32(t.p, 8);
    st_hold_act(t.p);
    // The 35th pass uses up the countdown and turns word 0 from 1 to 0. The state is not left at
    // that point but three passes later, on the 38th, for the state saved in word 4.
    if (passes == 35) {
      EXPECT_EQ(rd(s, 0), 0);
    }
    if (passes == 34) {
      EXPECT_EQ(rd(s, 0), 1);
    }
    if (kit::state_of(t.p) == HOLD) {
      EXPECT_NE(rd32(t.p, 8), y);  // it flew on
    }
  }
  EXPECT_EQ(passes, 38);
  EXPECT_EQ(kit::state_of(t.p), IDLE_MARK);
  // Moved out of the world, then flown one more step from there.
  EXPECT_NEAR(rd32(t.p, 4), 1000000000, 2000);
  // The tolerance of 2000 leaves room for the distance flown in the step that follows the move.
  EXPECT_NEAR(rd32(t.p, 8), 1000000000, 2000);
  EXPECT_NEAR(rd32(t.p, 12), 500000000, 2000);
}

TEST(TacticsZoom, LeavesForLagPursuitHighEnoughOrFallingBelowItsBest) {
  // More than 1200 above leaves at once. Otherwise the best height difference matters only when
  // the countdown is at 0: a fall below it leaves, unless the plane is 500 or more below the
  // target, and a gain is recorded as the new best. While the countdown runs the best is left
  // alone, as with -9000 against 1200.
  struct Case {
    const char* what;
    int16_t countdown;
    int32_t best, above;
    bool to_lag;
    int32_t best_after;
  } cases[] = {
      {"countdown, 1201 above", 256, -9000, 1201, true, 0},
      {"countdown, 1200 above", 512, -9000, 1200, false, -9000},
      {"countdown, below the best", 512, 500, -300, false, 500},
      {"after it, far below", 0, -400, -500, false, -400},
      {"after it, -499 is below the best", 0, -400, -499, true, 0},
      {"after it, equal to the best", 0, -400, -400, false, -400},
      {"after it, better", 0, -400, 800, false, 800},
      {"after it, high", 0, -400, 1201, true, 0},
      {"after it, below the best", 0, 900, 899, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    kit::put32(t.target, ALT, 20000 - c.above);
    // 40000 lies between the two distances, 30000 and 50000, at which the turn word changes, so
    // the exits are tested without it moving.
    kit::put32(t.p, TGT_DIST, 40000);
    ds_wr16(static_cast<uint16_t>(t.p + BRAIN_STATE), TAC_D);
    const uint16_t s = scratch_of(t.p);
    kit::put16(s, 0, c.countdown);
    kit::put32(s, 2, c.best);
    kit::put16(s, 6, 0);
    st_d_steer(t.p);
    if (c.to_lag) {
      EXPECT_EQ(kit::state_of(t.p), TAC_A);
      EXPECT_EQ(rd32(s, 0), c.above);
      EXPECT_EQ(rd(s, 4), 1);
      // The checks below do not apply after the exit: TAC_A has laid the block out anew, and its
      // 32-bit height covers the old countdown and half of the old best.
      continue;
    }
    EXPECT_EQ(kit::state_of(t.p), TAC_D);
    EXPECT_EQ(rd32(s, 2), c.best_after);
    // The frame step of 256 is taken off and the result stops at 0: 512 leaves 256, and 0 stays 0
    // instead of going negative.
    EXPECT_EQ(rd(s, 0), c.countdown > 256 ? c.countdown - 256 : 0);
  }
}

TEST(TacticsZoom, TurnsTowardInside30000AndAwayBeyond50000) {
  // Between the two distances the word keeps its value, and both limits themselves belong to that
  // gap: 30000 leaves a 1 and 50000 leaves a 0. The gap stops the turn from flipping back and
  // forth around a single distance.
  struct Case {
    int16_t toward;
    int32_t dist;
    int16_t after;
  } cases[] = {{1, 30000, 1}, {1, 29999, 0}, {0, 50000, 0}, {0, 50001, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.toward << " " << c.dist);
    Flown t;
    kit::put32(t.target, ALT, 30000);  // well above: no exit
    ds_wr16(static_cast<uint16_t>(t.p + BRAIN_STATE), TAC_D);
    const uint16_t s = scratch_of(t.p);
    kit::put16(s, 6, c.toward);
    // The plane is 20000 - 30000 = -10000 against the target, which is better than this best, so
    // the exit for falling below the best cannot cut the case short.
    kit::put32(s, 2, -50000);
    kit::put32(t.p, TGT_DIST, c.dist);
    st_d_steer(t.p);
    EXPECT_EQ(rd(s, 6), c.after);
  }
}

TEST(TacticsPairBreak, PullsUpUntilTheCountdownRunsOutThenPursuesOnTheRow) {
  Flown t;
  ds_wr16(static_cast<uint16_t>(t.p + BRAIN_STATE), PAIR_BREAK);
  const uint16_t s = scratch_of(t.p);
  kit::put16(s, 0, 2);
  // Word 2 is the countdown here but the chosen side in PAIR_PURSUE, so it has to be 0 on leaving
  // or the leftover would be taken for a side. Eleven passes leave 3000 - 2816 = 184, and the
  // twelfth ends it.
  kit::put16(s, 2, 3000);
  int passes = 0;
  while (kit::state_of(t.p) == PAIR_BREAK && passes < 50) {
    ++passes;
    st_pair_break_steer(t.p);
  }
  EXPECT_EQ(passes, 12);  // 3000 by 256 a pass
  EXPECT_EQ(kit::state_of(t.p), PAIR_PURSUE);
  EXPECT_EQ(rd(s, 0), 2);
  EXPECT_EQ(rd(s, 2), 0);  // side unset
}

TEST(TacticsFiringPass, KeepsOnUntilRolledOverTurnedAwayOrCloseThenChoosesWhatNext) {
  // The pass ends on any one of its limits, and only then does the partner matter: with one the
  // call returns 1 and leaves the state as it is for the caller. The bearing limits are uneven,
  // since 4000h ends the pass and -4000h does not.
  struct Case {
    const char* what;
    int16_t roll = 0, turned = 0, bearing = 0;
    int32_t dist = 5000;
    bool partner = false, side1 = false;
    int16_t want;
    uint16_t state;
  } cases[] = {
      {.what = "steady pass", .want = 0, .state = TAC_B},
      {.what = "turn and roll at the limit", .roll = 0x3000, .turned = 0x3000, .want = 0, .state = TAC_B},
      {.what = "turn and roll past it", .roll = 0x3000, .turned = 0x3002, .want = 0, .state = TAC_C},
      {.what = "inverted", .roll = -0x8000, .want = 0, .state = TAC_C},
      {.what = "target at 4000h", .bearing = 0x4000, .want = 0, .state = TAC_C},
      {.what = "target at -4000h", .bearing = -0x4000, .want = 0, .state = TAC_B},
      {.what = "1000 away", .dist = 1000, .want = 0, .state = TAC_B},
      {.what = "999 away", .dist = 999, .want = 0, .state = TAC_C},
      {.what = "with a partner", .dist = 999, .partner = true, .want = 1, .state = TAC_B},
      {.what = "energy advantage: pursue", .dist = 999, .side1 = true, .want = 0, .state = PURSUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    t.in_state(TAC_B);
    kit::put16(t.scratch(), 0, 0x1000);
    // The heading at entry is 1000h in scratch word 0, so the turn is measured from there and not
    // from north. With a roll of 3000h a turn of 3000h is still allowed and 3002h is not.
    kit::put16(t.p, HEADING, 0x1000 + c.turned);
    kit::put16(t.p, ROLL, c.roll);
    kit::put16(t.p, TGT_BEARING, c.bearing);
    kit::put32(t.p, TGT_DIST, c.dist);
    kit::put16(t.p, PAIR, c.partner ? t.target : 0);
    kit::put8(t.p, SIDE, c.side1 ? 1 : 0);
    kit::put32(t.p, CD223, 0);
    // A manoeuvring bomber gives no energy fight: tac_C_extend; against a
    // fighter (type 0) a side-1 plane of a type with byte 84 clear pursues.
    kit::put8(t.target, TYPE, c.side1 ? 0 : 1);
    kit::put16(t.target, HEADING_RATE, c.side1 ? 0 : 50);
    EXPECT_EQ(st_b_steer(t.p), c.want);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    EXPECT_NE(kit::get16(t.p, 193) & 8, 0);  // level flight held
    if (c.state == PURSUE) {
      // The timer was set to 0 above and side 1 gets its energy answer without drawing a verdict,
      // so this 56000 comes with the change to PURSUE.
      EXPECT_EQ(kit::get32(t.p, CD223), 56000);
    }
    if (c.state == TAC_C) {
      EXPECT_EQ(rd(t.scratch(), 0), 4);
    }
  }
}

TEST(TacticsExtend, EvadesAThreatByTheTypesPhasesAndReturnsWhenItIsGone) {
  constexpr uint16_t SPEED = 148, ALERT = 44, THREAT = 50;
  // An evasion starts at alert 3 when the plane is less than 120 faster than the attacker. Once
  // started it runs on its countdown: with 600 left one pass gives 600 - 256 = 344 even though the
  // threat has gone. Only when the countdown runs out is the threat looked at again, and then the
  // word returns to 5000 either way.
  struct Case {
    const char* what;
    int8_t alert;
    int16_t gap, skill, evading, countdown;
    int16_t phase, evading_after, countdown_after;
  } cases[] = {
      {"threat, skilled", 3, 119, 1024, 0, 0, 7, 1, 5000},
      {"threat, unskilled", 3, -400, 0, 0, 0, 8, 1, 5000},
      {"faster by 120", 3, 120, 1024, 0, 0, 4, 0, 0},
      {"alert 2", 2, 0, 1024, 0, 0, 4, 0, 0},
      {"evading, countdown runs", 3, 500, 0, 1, 600, 4, 1, 344},
      {"evading ends, threat gone", 3, 500, 0, 1, 256, 4, 0, 5000},
      {"evading goes on under threat", 3, 0, 0, 1, 200, 4, 1, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    t.in_state(TAC_C);
    const uint16_t s = t.scratch();
    kit::put16(s, 0, 4);
    kit::put16(s, 2, c.evading);
    kit::put16(s, 4, c.countdown);
    // Two different values, so the resulting phase shows which byte was used: 7 for the pilot
    // whose chance is 1024, 8 for the one with 0.
    ds_wr8(static_cast<uint16_t>(t.type + 60), 7);
    ds_wr8(static_cast<uint16_t>(t.type + 61), 8);
    kit::put16(t.profile, 32, c.skill);
    const uint16_t attacker = t.m.f().plant(std::vector<uint8_t>(263, 0));
    kit::put8(t.p, ALERT, static_cast<uint8_t>(c.alert));
    kit::put16(t.p, THREAT, attacker);
    kit::put16(t.p, SPEED, 300);
    kit::put16(attacker, SPEED, 300 - c.gap);
    // Near enough to keep the far-away rules out, which begin beyond 15000 and could change the
    // state.
    kit::put32(t.p, TGT_DIST, 5000);
    EXPECT_EQ(st_c_steer(t.p), 0);
    EXPECT_EQ(kit::state_of(t.p), TAC_C);
    EXPECT_EQ(rd(s, 0), c.phase);
    EXPECT_EQ(rd(s, 2), c.evading_after);
    EXPECT_EQ(rd(s, 4), c.countdown_after);
  }
}

TEST(TacticsExtend, TooLowClimbsAndFarAwayLoopsOrZooms) {
  // Too low: ground base -3000 (ground height 0), limit 4000 above the
  // base's 3000: below 4000.
  {
    // The altitude of 3999 is one below the limit, and the phase must go from 1 to the climb's 3.
    Flown t;
    t.in_state(TAC_C);
    kit::put16(t.scratch(), 0, 1);
    kit::put32(t.p, ALT, 3999);
    kit::put32(t.target, ALT, 3999);
    kit::put16(t.p, 110, -1);
    kit::put32(t.p, TGT_DIST, 5000);
    st_c_steer(t.p);
    EXPECT_EQ(rd(t.scratch(), 0), 3);
    EXPECT_EQ(kit::get16(t.p, 174), 256);  // full pitch up while sinking
  }
  // Two distances matter. Beyond 15000 the target's alert byte becomes 2 and the state stays;
  // beyond 20000, with the target less than 1000 above, the plane leaves for the loop or, if
  // chance or the limits refuse it, for the zoom climb.
  struct Case {
    const char* what;
    int32_t dist, target_above;
    int16_t loop_chance;
    bool loop_allowed;
    uint16_t state;
    int8_t alert_on_target;
  } cases[] = {
      {"15000 away", 15000, 0, 0, true, TAC_C, 0},
      {"15001 away", 15001, 0, 0, true, TAC_C, 2},
      {"20000 away", 20000, 0, 1024, true, TAC_C, 2},
      {"far, target 1000 above", 20001, 1000, 1024, true, TAC_C, 2},
      {"far, target 999 above, no loop", 20001, 999, 0, true, TAC_D, 2},
      {"far, loop", 20001, 999, 1024, true, TAC_E, 2},
      {"far, loop not allowed", 20001, -5000, 1024, false, TAC_D, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    t.in_state(TAC_C);
    kit::put16(t.scratch(), 0, 4);
    kit::put32(t.p, TGT_DIST, c.dist);
    kit::put32(t.target, ALT, 20000 + c.target_above);
    kit::put16(t.profile, 66, c.loop_chance);
    // Manoeuvre 6 is the loop, as the scratch check below shows. With its limits emptied it is
    // refused even at a chance of 1024.
    if (!c.loop_allowed) kit::plant_mnv_limits(6, {});
    st_c_steer(t.p);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(t.target + 44))), c.alert_on_target);
    if (c.state == TAC_D) {
      // The words the zoom climb starts from: its countdown, then its best height difference, own
      // less the target's. A target 999 above gives -999, and one 5000 below gives 5000.
      EXPECT_EQ(rd(t.scratch(), 0), 20000);
      EXPECT_EQ(rd32(t.scratch(), 2), -c.target_above);
    }
    if (c.state == TAC_E) {
      EXPECT_EQ(static_cast<int8_t>(ds_rd8(t.scratch())), 6);  // the loop started
    }
  }
}

TEST(TacticsPairPursue, ChoosesItsSideOnceAndAttacksInside1000) {
  // Ahead means a bearing from -4000h up to but not including 4000h, and there its sign picks the
  // side, 0 counting as side 1. Behind, the sign of own heading less theirs decides: -1000h gives
  // 2 and 1000h gives 1.
  struct Case {
    const char* what;
    int16_t bearing, own_heading, their_heading;
    int16_t side;
  } cases[] = {
      {"ahead, target to the left", 100, 0, 0, 2},
      {"ahead, target to the right", -100, 0, 0, 1},
      {"ahead, dead on", 0, 0, 0, 1},
      {"behind, heading right of theirs", 0x5000, -0x1000, 0, 2},
      {"behind, heading left of theirs", 0x5000, 0x1000, 0, 1},
      {"at -4000h counts as ahead", -0x4000, 0x1000, 0, 1},
      {"at 4000h counts as behind", 0x4000, -0x1000, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    t.in_state(PAIR_PURSUE);
    kit::put16(t.scratch(), 0, 1);
    kit::put16(t.p, TGT_BEARING, c.bearing);
    kit::put16(t.p, HEADING, c.own_heading);
    kit::put16(t.target, HEADING, c.their_heading);
    kit::BrainWorld::place(t.target, 0, 50000, 20000);
    st_pair_pursue_steer(t.p);
    EXPECT_EQ(kit::state_of(t.p), PAIR_PURSUE);
    EXPECT_EQ(rd(t.scratch(), 2), c.side);
    // Reversing the bearing would change a fresh choice: 100 gave side 2 and -100 would give side
    // 1. The side must still be 2, because a side other than 0 is kept.
    kit::put16(t.p, TGT_BEARING, static_cast<int16_t>(-c.bearing));  // chosen once
    st_pair_pursue_steer(t.p);
    EXPECT_EQ(rd(t.scratch(), 2), c.side);
  }
  // The row's offset (planted), mirrored for side 1: the intercept point
  // 999 from the plane enters pair_attack with the row, 1000 does not.
  for (int32_t gap : {1000, 999}) {
    Flown t;
    t.in_state(PAIR_PURSUE);
    kit::put16(t.scratch(), 0, 1);
    kit::put16(t.scratch(), 2, 1);
    // Rows are six bytes from 12B6h, three signed words each, so row 1 starts 6 bytes in.
    ds_wr16(0x12B6 + 6, static_cast<uint16_t>(-300));  // row 1: x -300, y -2000, z 0
    ds_wr16(0x12B6 + 8, static_cast<uint16_t>(-2000));
    ds_wr16(0x12B6 + 10, 0);
    // Side 1 turns the row's x from -300 to 300. Added to the target at (-300, 2000 + gap) this
    // gives x = 0 and y = 2000 + gap - 2000 = gap, so the distance from the plane at the origin is
    // the gap itself.
    kit::BrainWorld::place(t.target, -300, 2000 + gap, 20000);  // the point lies at (0, gap)
    st_pair_pursue_steer(t.p);
    EXPECT_EQ(kit::state_of(t.p), gap < 1000 ? PAIR_ATTACK : PAIR_PURSUE) << gap;
    if (gap < 1000) {
      EXPECT_EQ(rd(t.scratch(), 0), 1);
      EXPECT_EQ(rd(t.scratch(), 2), 0);
    }
  }
}

TEST(TacticsPairAttack, WaitsForTheAimThenKeepsOnBeyondRangeThenBreaksOrChooses) {
  // The aimed word is set once the bearing is inside the window, where -2000 counts and 2000 does
  // not. After that the attack goes on while the target is beyond the row's range and near the
  // nose. When it ends, a partner gives 1 and no change, rows 1 and 2 break away, and row 3
  // chooses a new tactic. Being hit too often overrides range and partner alike.
  struct Case {
    const char* what;
    int16_t row, aimed, bearing;
    int32_t dist;
    bool partner, hit_often;
    int16_t want;
    uint16_t state;
    int16_t aimed_after;
  } cases[] = {
      {"not yet aimed", 1, 0, 2000, 100, false, false, 0, PAIR_ATTACK, 0},
      {"aimed now, beyond range", 1, 0, -2000, 3001, false, false, 0, PAIR_ATTACK, 1},
      {"in range, row 1 breaks", 1, 1, 0, 3000, false, false, 0, PAIR_BREAK, -1},
      {"off the nose, row 2 breaks", 2, 1, 8192, 9000, false, false, 0, PAIR_BREAK, -1},
      {"in range with a partner", 1, 1, 0, 100, true, false, 1, PAIR_ATTACK, 1},
      {"in range, row 3 chooses again", 3, 1, 0, 100, false, false, 0, BRACKET, -1},
      {"hit too often", 1, 1, 0, 9000, true, true, 0, BRACKET, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flown t;
    t.in_state(PAIR_ATTACK);
    // The range is looked up by row, one word each, so all five rows get the same 3000 and the row
    // in a case affects only what follows the attack.
    for (int16_t r = 0; r < 5; ++r) ds_wr16(static_cast<uint16_t>(0x12AC + 2 * r), 3000);
    kit::put16(t.scratch(), 0, c.row);
    kit::put16(t.scratch(), 2, c.aimed);
    kit::put16(t.p, TGT_BEARING, c.bearing);
    kit::put32(t.p, TGT_DIST, c.dist);
    kit::put16(t.p, PAIR, c.partner ? t.target : 0);
    kit::put8(t.p, FLAGS68, c.hit_often ? 2 : 0);
    kit::put16(t.profile, PP_ROW, 3);  // tactic_choose: bracket on row 3 (steady target)
    EXPECT_EQ(st_pair_attack_steer(t.p), c.want);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    // -1 marks the cases where another state has taken over the scratch block, so word 2 no longer
    // holds the aimed flag.
    if (c.aimed_after >= 0) {
      EXPECT_EQ(rd(t.scratch(), 2), c.aimed_after);
    }
    if (c.state == PAIR_BREAK) {
      EXPECT_EQ(rd(t.scratch(), 0), c.row);
      // The same word is now the break's countdown, starting at the 3000 that takes twelve passes
      // to run out.
      EXPECT_EQ(rd(t.scratch(), 2), 3000);
    }
  }
}

TEST(TacticsSpreadBracket, EnterTheirPairStatesNearTheTargetOrTheAimPoint) {
  // spread: within the spread distance (12D0h) of the target, pair_attack
  // on row 4.
  for (int32_t y : {3000, 3001}) {
    Flown t;
    t.in_state(SPREAD);
    // The distance itself still counts as near: a target at 3000 starts the attack and one at 3001
    // does not.
    ds_wr16(0x12D0, 3000);
    ds_wr16(0x12D2, 500);
    kit::BrainWorld::place(t.target, 0, y, 20000);
    EXPECT_EQ(st_spread_steer(t.p), 0);
    EXPECT_EQ(kit::state_of(t.p), y == 3000 ? PAIR_ATTACK : SPREAD) << y;
    if (y == 3000) {
      EXPECT_EQ(rd(t.scratch(), 0), 4);
    }
  }
  // bracket: the point 12000 behind the target raised by the row's z word
  // (12BAh + 6 row); within 4999 of it and less than 2500 below it.
  struct Case {
    int32_t target_y;
    int16_t z;
    uint16_t state;
  } cases[] = {{16999, 1500, PAIR_PURSUE}, {17000, 1500, BRACKET}, {16999, 2499, PAIR_PURSUE},
               {16999, 2500, BRACKET},      {16999, -800, PAIR_PURSUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target_y << " " << c.z);
    Flown t;
    t.in_state(BRACKET);
    kit::put16(t.scratch(), 0, 1);
    ds_wr16(0x12BA + 6, static_cast<uint16_t>(c.z));
    kit::put16(t.target, HEADING, 0);
    // The target heads along +y, so the point behind it is at target_y - 12000: 16999 gives 4999
    // and 17000 gives 5000, one too far. Plane and target share one altitude, so z alone is the
    // height still to climb, and 2500 is already too much.
    kit::BrainWorld::place(t.target, 0, c.target_y, 20000);
    st_bracket_steer(t.p);
    EXPECT_EQ(kit::state_of(t.p), c.state);
    if (c.state == PAIR_PURSUE) {
      EXPECT_EQ(rd(t.scratch(), 0), 1);
      // Side 0 means not chosen yet, so PAIR_PURSUE picks one on its first pass.
      EXPECT_EQ(rd(t.scratch(), 2), 0);
    }
  }
}

TEST(TacticsLag, FiringPassInside12000AndLagPursuitAfterTheLoop) {
  for (int32_t dist : {11999, 12000}) {
    Flown t;
    t.in_state(TAC_A);
    kit::put16(t.p, HEADING, 0x0123);
    kit::BrainWorld::place(t.target, 40000, 0, 20000);  // a quarter turn off the nose
    // The state goes by this stored distance and not by the positions: the target stands 40000
    // away, and yet 11999 here starts the firing pass.
    kit::put32(t.p, TGT_DIST, dist);
    st_a_steer(t.p);
    EXPECT_EQ(kit::state_of(t.p), dist < 12000 ? TAC_B : TAC_A) << dist;
    if (dist < 12000) {
      EXPECT_EQ(rd(t.scratch(), 0), 0x0123);
    }
  }
  // The loop's scratch without a manoeuvre: done at once, lag pursuit
  // with the altitude advantage.
  Flown t;
  t.in_state(TAC_E);
  ds_wr8(t.scratch(), 0xFF);
  // The height difference is own less the target's, 20000 - 21234 = -1234, the same sign as on the
  // other ways into TAC_A.
  kit::put32(t.target, ALT, 21234);
  st_e_steer(t.p);
  EXPECT_EQ(kit::state_of(t.p), TAC_A);
  EXPECT_EQ(rd32(t.scratch(), 0), -1234);
  EXPECT_EQ(rd(t.scratch(), 4), 1);
}

// ---- Small routines and registration -----------------------------------------------------

TEST(TacticsRegistry, ListsAndRoutinesAreRegistered) {
  kit::SynthFlight f;
  // Both words are running totals, the number of states and the largest scratch size, so they must
  // start at 0 for the sums below to hold.
  ds_wr16(0x47F2, 0);
  ds_wr16(CLASS_SCRATCH, 0);
  // Descriptors with scratch sizes, listed at the three lists' places.
  const uint16_t second_hold = 0x2100;
  const uint16_t pair[] = {PAIR_PURSUE, SPREAD, BRACKET, PAIR_ATTACK, PAIR_BREAK};
  const uint16_t set[] = {TAC_A, TAC_B, TAC_C, TAC_D, TAC_E};
  const uint16_t hold[] = {HOLD, second_hold};
  // The sizes run 2 to 6 over the pair states and 7 to 11 over the second set. The largest is thus
  // 6 after the first call and 11 at the end; the hold states' 3 must not lower it. The count goes
  // from 5 to 5 + 5 + 2 = 12.
  uint16_t size = 2;
  for (uint16_t s : pair) kit::plant_state(s, {.scratch = size++});
  for (uint16_t s : set) kit::plant_state(s, {.scratch = size++});
  for (uint16_t s : hold) kit::plant_state(s, {.scratch = 3});
  for (int i = 0; i < 5; ++i) {
    ds_wr16(static_cast<uint16_t>(0x12D4 + 2 * i), pair[i]);
    ds_wr16(static_cast<uint16_t>(0x15C4 + 2 * i), set[i]);
  }
  ds_wr16(0x161E, HOLD);
  ds_wr16(0x1620, second_hold);
  tactics_register();
  EXPECT_EQ(ds_rd16(0x47F2), 5);
  EXPECT_EQ(ds_rd16(CLASS_SCRATCH), 6);
  tactic1027_register();
  hold_register();
  EXPECT_EQ(ds_rd16(0x47F2), 12);
  EXPECT_EQ(ds_rd16(CLASS_SCRATCH), 11);
  // Bit 8000h in the word at +6 marks a descriptor that has been registered. The first and last of
  // each list are checked, which would show a list cut short.
  for (uint16_t s : {PAIR_PURSUE, PAIR_BREAK, TAC_A, TAC_E, HOLD, second_hold})
    EXPECT_NE(ds_rd16(static_cast<uint16_t>(s + 6)) & 0x8000, 0) << s;

  struct Addr {
    uint16_t seg, off;
  } addrs[] = {{0x0619, 0x01DC}, {0x0619, 0x0304}, {0x0619, 0x04A2}, {0x0619, 0x05A8}, {0x0619, 0x0602},
               {0x1027, 0x02D3}, {0x1027, 0x046B}, {0x1027, 0x0680}, {0x1027, 0x0822}, {0x1027, 0x0845},
               {0x1027, 0x0956}, {0x1133, 0x003A}, {0x1133, 0x00CE}};
  for (const Addr& a : addrs) EXPECT_NE(codeptr_lookup_near(a.seg, a.off), nullptr) << a.seg << ":" << a.off;
  const codeptr_fn nz = codeptr_lookup_near(0x1133, 0x00CE);
  // The routine gives exactly 1 for any word but 0. 8000h has an empty low byte and FFFFh is
  // negative when signed, so a test of one byte or of the sign would fail here.
  for (uint16_t v : std::initializer_list<uint16_t>{0, 1, 0x8000, 0xFFFF}) EXPECT_EQ(nz(&v, 1), v != 0 ? 1u : 0u) << v;
}

TEST(TacticsRegistry, SkipHookTurnsTheTakeOffAdviceOff) {
  kit::SynthFlight f;
  ds_wr8(0x57CF, 0);
  // The neighbouring byte holds a pattern that must survive, which shows that only one byte is
  // written and not a word.
  ds_wr8(0x57D0, 0x5A);
  skip_hook();
  EXPECT_EQ(ds_rd8(0x57CF), 1);
  EXPECT_EQ(ds_rd8(0x57D0), 0x5A);
}

TEST(TacticsRegistry, ElevationToIsTheBearingOfTheClimbOverTheGround) {
  kit::SynthFlight f;
  // The first point is later set away from the origin, so the cases hold only if differences
  // between the points are used and not their plain coordinates.
  const uint16_t a = f.plant(std::vector<uint8_t>(12, 0)), b = f.plant(std::vector<uint8_t>(12, 0));
  auto put = [](uint16_t v, int32_t x, int32_t y, int32_t z) {
    ds_wr32(v, static_cast<uint32_t>(x));
    ds_wr32(static_cast<uint16_t>(v + 4), static_cast<uint32_t>(y));
    ds_wr32(static_cast<uint16_t>(v + 8), static_cast<uint32_t>(z));
  };
  // bearing32 (dz, ground distance): 0 along the ground, 4000h per quarter
  // turn toward negative dz.
  struct Case {
    // A climb of 10000 over 10000 is an eighth of a turn upward, E000h or -2000h; the same descent
    // is 2000h. In the last case the ground distance is 0, and straight down must come out as
    // 4000h.
    int32_t bx, by, bz;
    uint16_t want;
  } cases[] = {{0, 10000, 0, 0}, {0, 10000, 10000, 0xE000}, {10000, 0, -10000, 0x2000}, {0, 0, -500, 0x4000}};
  for (const Case& c : cases) {
    put(a, 100, 200, 300);
    put(b, 100 + c.bx, 200 + c.by, 300 + c.bz);
    EXPECT_EQ(static_cast<uint16_t>(elevation_to(a, b)), c.want) << c.bx << " " << c.by << " " << c.bz;
  }
}

}  // namespace

}  // namespace test_sim_tactics_choice
