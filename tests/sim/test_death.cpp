// Going down and death: the shoot-down and its crash at once, bail-outs
// above 8000 (the aces without the first wait, none in mission kind 5),
// the dead state and the wreck-on-deck state with their timers, the
// parachutist's fall and canopy, the debris fall, the carrier-relative
// state, and the parachutist's drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/damage_load.h"
#include "sim/death.h"
#include "sim/debris.h"
#include "sim/fm_state.h"
#include "sim/game_rng.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/parachutes.h"
#include "sim/plane_fly.h"
#include "sim/waypoints.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/orient.h"
#include "world/shape_table.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_hits.h"
#include "kit/kit_pilots.h"
#include "kit/kit_synth.h"

namespace test_sim_death {

namespace {

// Drives planes from being shot down to removal, along with the parachutists and debris they
// release, and checks the state each step leaves in simulated memory. The fixture builds a flight
// world, an effect pool and a player in a flight of its own; tests then call the state handlers
// one pass at a time, each taking 256 off a timer. A plane's progress is read from its brain state
// and scratch block, effects from the pool, and calls to outside services from a recorder. The
// planted tables, seeds and states must be in place before the first plane is made.
constexpr int16_t GEAR = 90;
constexpr int16_t FX_BASE = 100;  // synthetic effect shape base
constexpr uint16_t SCRATCH_BYTES = 24;
constexpr uint8_t AI_PILOT = 10;
constexpr uint8_t ACE_PILOT = 45;
constexpr int16_t DT = 256;
// Rounds up: 8000 / 256 = 31.25, so the timer is still running after 31 passes and ends on the
// 32nd.
constexpr int PASSES_8000 = (DEAD_LIFE + DT - 1) / DT;  // steps until a timer of 8000 runs out

// Offsets are sums of ints; the cast brings them back to 16 bits, as the data segment needs.
uint16_t u16(int v) { return static_cast<uint16_t>(v); }
int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t rd32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
void wr32(uint16_t off, int32_t v) { ds_wr32(off, static_cast<uint32_t>(v)); }
// Moves only the offset, which wraps at 16 bits; the segment stays as it is.
far_ptr fat(far_ptr p, int f) { return make_far(far_seg(p), u16(far_off(p) + f)); }
int16_t frd(far_ptr p, int f) { return static_cast<int16_t>(far_rd16(fat(p, f))); }
void fwr(far_ptr p, int f, int v) { far_wr16(fat(p, f), u16(v)); }

struct Death : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000, .scratch_bytes = SCRATCH_BYTES}};
  kit::FlyWorld world;
  kit::SxRecorder engine_sounds;
  kit::FlightRecorder calls;
  uint16_t fmd = 0;
  uint16_t player = 0;
  uint16_t player_flight = 0;

  void SetUp() override {
    kit::plant_alt_limits();
    kit::plant_fly_tables();
    fm_reset_globals();
    fly_module_init();
    world = kit::plant_fly_world(f);
    kit::FmdType t = kit::fmd_types()[0];
    // Overrides the type's own gear height, so that the crash altitudes below can be worked out
    // from GEAR.
    t.gear_height = GEAR;
    fmd = f.plant(kit::fmd_bytes(t));
    ds_wr16(KV_VIEW_MODE, 0);
    kit::point_camera(f, f.plant(std::vector<uint8_t>(12, 0)));
    // The seeds must be planted before the generator is seeded from them, since the bail-out waits
    // draw random numbers.
    kit::plant_rng_seeds();
    kv_rng_seed(KV_RNG_SIM);
    for (uint16_t d : {KV_STATE_GOING_DOWN, KV_STATE_WRECK_ON_DECK, KV_STATE_PLANE_DEAD, KV_STATE_CARRIER_REL,
                       KV_HOLD_LIST_SECOND})
      kit::plant_state(d, {.scratch = 12});
    ds_wr16(KV_FX_SHAPE_BASE, FX_BASE);
    ds_wr8(KV_MISSION_KIND, 0);
    // Synthetic templates: draw type, range 200 x 1024, a marker byte.
    for (uint16_t t0 : {KV_PARA_TEMPLATE, KV_DEBRIS_TEMPLATE}) {
      for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(u16(t0 + i), 0);
      ds_wr16(u16(t0 + FX_RANGE), 200);
    }
    ds_wr16(KV_PARA_TEMPLATE + FX_CLASS, 15);
    ds_wr16(KV_DEBRIS_TEMPLATE + FX_CLASS, 14);
    fx_pool_create();
    // Clears the three effect references so that nothing from before the new pool is still
    // referred to.
    for (uint16_t k = 0; k < 3; ++k) ds_wr32(u16(KV_FX_REF + 4 * k), 0);
    // The player flies another plane of another flight unless a test says so.
    player_flight = f.plant(std::vector<uint8_t>(FLT_SIZE, 0));
    player = plane(AI_PILOT, 30000);
    // Replaces the flight that plane() just gave the player, so that tests can put other planes in
    // the player's flight or keep them out of it.
    ds_wr16(u16(player + OBJ_FLIGHT), player_flight);
    ds_wr16(KV_PLAYER_PLANE, player);
  }
  // Pairs with fx_pool_create in SetUp, so each test starts with an empty pool.
  void TearDown() override { fx_pool_free(); }

  // A flying plane at (0, 0, alt) with its scratch block, its own flight
  // and a gun list without stations.
  uint16_t plane(uint8_t pilot, int32_t alt) {
    // Every plane gets its own zeroed scratch block and flight, so two planes in one test do not
    // share a timer, a state word or a flight task.
    const uint16_t p = kit::fm_plane(f, world, fmd, pilot, 0, alt).plane;
    ds_wr16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH), f.plant(std::vector<uint8_t>(SCRATCH_BYTES, 0)));
    ds_wr16(u16(p + OBJ_FLIGHT), f.plant(std::vector<uint8_t>(FLT_SIZE, 0)));
    ds_wr16(u16(p + OBJ_GUN_LIST), f.plant(std::vector<uint8_t>(16, 0)));
    ds_wr16(u16(p + OBJ_GUN_STATE), f.plant(std::vector<uint8_t>(16, 0)));
    return p;
  }
  static uint16_t brain_set_state_for_test(uint16_t p) {
    return brain_set_state(u16(p + OBJ_BRAIN), KV_STATE_WRECK_ON_DECK);
  }
  static uint16_t scratch(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH)); }
  static uint16_t state(uint16_t p) { return ds_rd16(u16(p + OBJ_BRAIN + BRAIN_STATE)); }
  // The first scratch word of a plane going down holds the men left in its low byte, 0x2000 for a
  // bail-out pending and 0x1000 once the jumping has begun.
  static uint16_t word(uint16_t p) { return ds_rd16(scratch(p)); }
  static int32_t timer(uint16_t p) { return rd32(u16(scratch(p) + GD_TIMER)); }
  // A going-down pass at altitude alt (the flight model moves the plane;
  // the pass reads the altitude it is given).
  static void pass(uint16_t p, int32_t alt) {
    wr32(u16(p + OBJ_ALT), alt);
    state_going_down(p);
  }
  // The parachutists in the effect pool.
  static int parachutists() {
    // Tells parachutists from other effects by their handler address. The walk starts from 0 and
    // ends when pool_next returns 0.
    int n = 0;
    const far_ptr want = codeptr_far(PARA_UPDATE_FN);
    for (far_ptr e = pool_next(ds_rd16(KV_FX_POOL), 0); e != 0; e = pool_next(ds_rd16(KV_FX_POOL), e))
      n += far_rd32(fat(e, FX_HANDLER)) == want ? 1 : 0;
    return n;
  }
};

TEST_F(Death, ShootDownCrashesAtOnceAtOrBelowGearHeightPlusTen) {
  // The limit is included: over ground 0 with gear 90, a plane at 100 crashes at once and one at
  // 101 goes down. Only crashes over ground height 0 leave a wreck here; heights 300 and -1 do
  // not.
  struct Case {
    int16_t ground;
    int32_t above;  // altitude - ground - gear
    bool crash;
    bool wreck;
    bool player = false;
  } cases[] = {{0, 10, true, true},        {0, 11, false, false},       {0, -5, true, true},
               {300, 10, true, false},     {-1, 10, true, false},
               // The player's plane is marked shot down (its engine model
               // stops) whether it crashes at once or goes down.
               {0, 10, true, true, true},  {0, 11, false, false, true}, {-1, 10, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ground << " " << c.above << (c.player ? " player" : ""));
    const uint16_t p = plane(AI_PILOT, c.ground + GEAR + c.above);
    ds_wr16(u16(p + PLANE_GROUND_H), u16(c.ground));
    // Sets bit 0x2000 beforehand, so that a wreck clearing it and the other crash keeping it can
    // both be seen.
    ds_wr16(u16(p + OBJ_CLASS), 0x2003);
    ds_wr16(KV_PLAYER_PLANE, c.player ? p : player);
    // The flags outlive a case, so they are cleared before each one.
    ds_wr8(KV_PLAYER_DOWN, 0);
    ds_wr8(KV_PLAYER_DOWN_SHELL, 0);
    plane_shoot_down(p, 0);
    EXPECT_NE(ds_rd8(u16(p + OBJ_FLAGS26)) & 0x40, 0);  // marked down either way
    EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN), c.player ? 1 : 0);
    EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN_SHELL), c.player ? 1 : 0);
    if (!c.crash) {
      EXPECT_EQ(state(p), KV_STATE_GOING_DOWN);
      continue;
    }
    EXPECT_EQ(state(p), KV_STATE_PLANE_DEAD);
    EXPECT_EQ(rd32(scratch(p)), DEAD_LIFE);
    // The plane is set down on the ground itself, without the gear height.
    EXPECT_EQ(rd32(u16(p + OBJ_ALT)), c.ground);
    EXPECT_NE(ds_rd8(u16(p + OBJ_FLAGS26)) & OBJ26_OUT, 0);
    if (c.wreck) {
      EXPECT_EQ(rd(u16(p + OBJ_SHAPE)), FX_BASE + SHAPE_PLANE_WRECK);
      EXPECT_EQ(ds_rd16(u16(p + OBJ_CLASS)) & 0x2000, 0);
    } else {
      EXPECT_EQ(ds_rd16(u16(p + OBJ_CLASS)) & 0x2000, 0x2000);
      // Without a wreck the plane loses its damage model.
      EXPECT_EQ(ds_rd16(u16(p + OBJ_DMG_MODEL)), 0);
    }
  }
}

TEST_F(Death, BailOutsWaitAboveEightThousandAndAcesSkipTheFirstWait) {
  const uint16_t ai = plane(AI_PILOT, 20000);
  const uint16_t ace = plane(ACE_PILOT, 20000);
  plane_shoot_down(ai, 2);
  plane_shoot_down(ace, 2);
  // 0x2000 marks the bail-out as pending and the low byte is the two men asked for. The ace's word
  // also has 0x1000, so its first man needs no draw.
  EXPECT_EQ(word(ai), 0x2002);
  EXPECT_EQ(timer(ai), BAIL_FIRST_WAIT);
  EXPECT_EQ(word(ace), 0x3002);
  EXPECT_EQ(timer(ace), 0);
  EXPECT_EQ(rd(u16(ai + PLANE_PITCH_IN)), -255);  // dive at full throttle
  EXPECT_EQ(rd(u16(ai + PLANE_THROTTLE)), 255);

  // The ace's first man jumps at the first pass, the next one 3840 later.
  pass(ace, 20000);
  EXPECT_EQ(parachutists(), 1);
  // One man gone: the count drops from 2 to 1 and the wait for the next begins.
  EXPECT_EQ(word(ace), 0x3001);
  EXPECT_EQ(timer(ace), BAIL_NEXT_WAIT);
  // 3840 / 256 = 15 passes, the last of which releases the second man.
  for (int i = 0; i < BAIL_NEXT_WAIT / DT; ++i) pass(ace, 20000);
  EXPECT_EQ(parachutists(), 2);
  EXPECT_EQ(word(ace) & 0x20FF, 0);  // nobody left: no bail-out pending

  // The others wait 6400 before the first draw, which starts the bail-out
  // or waits again.
  for (int i = 0; i < BAIL_FIRST_WAIT / DT - 1; ++i) pass(ai, 20000);
  EXPECT_EQ(word(ai), 0x2002);
  EXPECT_EQ(timer(ai), DT);
  pass(ai, 20000);
  // The 25th pass draws a random number, so both outcomes are accepted: jumping begins, or the
  // full wait starts again.
  EXPECT_TRUE(word(ai) == 0x3002 || timer(ai) == BAIL_FIRST_WAIT) << word(ai) << " " << timer(ai);
  // Still the ace's two; even a successful draw releases nobody in the same pass.
  EXPECT_EQ(parachutists(), 2);
}

TEST_F(Death, NoBailOutBelowEightThousandAndAPendingOneIsCancelledThroughIt) {
  const uint16_t low = plane(ACE_PILOT, 7999);
  plane_shoot_down(low, 3);
  // Shooting down does not look at the altitude: the bail-out is set up even at 7999, and the next
  // pass drops it.
  EXPECT_EQ(word(low), 0x3003);
  pass(low, 7999);
  EXPECT_EQ(word(low) & 0x2000, 0);
  EXPECT_EQ(parachutists(), 0);

  const uint16_t p = plane(AI_PILOT, 9000);
  plane_shoot_down(p, 1);
  // 8000 itself is still high enough, so the wait goes on; one unit lower cancels it.
  pass(p, 8000);
  EXPECT_EQ(word(p), 0x2001);
  EXPECT_EQ(timer(p), BAIL_FIRST_WAIT - DT);
  pass(p, 7999);
  // Only the pending bit goes; the man stays in the count.
  EXPECT_EQ(word(p), 0x0001);
  // 40 passes make 10240, well past the first wait of 6400, so a bail-out that was still pending
  // would have had its draw.
  for (int i = 0; i < 40; ++i) pass(p, 20000);  // back up high: nothing is pending any more
  EXPECT_EQ(parachutists(), 0);
}

TEST_F(Death, NobodyBailsOutInMissionKindFive) {
  ds_wr8(KV_MISSION_KIND, MISSION_KIND_NO_BAIL);
  const uint16_t p = plane(ACE_PILOT, 20000);
  plane_shoot_down(p, 4);
  // The four men asked for are dropped at once, so the word has neither a count nor a pending bit.
  EXPECT_EQ(word(p), 0);
  for (int i = 0; i < 10; ++i) pass(p, 20000);
  EXPECT_EQ(parachutists(), 0);
}

TEST_F(Death, LevelFlightFirstHoldsUntilTheAttitudeLeavesTheBand) {
  const uint16_t p = plane(AI_PILOT, 20000);
  // Bit 0x8000 selects the level start: throttle 0 and pitch input 200, in place of the
  // full-throttle dive.
  plane_shoot_down(p, 0x8000);
  EXPECT_EQ(word(p), 0x8000);
  EXPECT_EQ(rd(u16(p + PLANE_THROTTLE)), 0);
  EXPECT_EQ(rd(u16(p + PLANE_PITCH_IN)), 200);
  // The band is uneven in roll: -2000 is still inside while 2000 is already outside. Pitch 8000 is
  // the last value kept.
  struct Case {
    int16_t pitch, roll;
    bool kept;
  } cases[] = {{8000, 0, true}, {8001, 0, false}, {0, 1999, true}, {0, 2000, false}, {0, -2000, true},
               {0, -2001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll);
    // Set again for each case, because a pass outside the band changes the word and would spoil
    // the next one.
    ds_wr16(scratch(p), 0x8000);
    ds_wr16(u16(p + OBJ_PITCH), u16(c.pitch));
    ds_wr16(u16(p + OBJ_ROLL), u16(c.roll));
    ds_wr8(u16(p + PLANE_FM + FM_FLAGS), 0);
    wr32(u16(p + OBJ_ALT), 20000);
    state_going_down(p);
    EXPECT_EQ(word(p) == 0x8000, c.kept);
  }
}

TEST_F(Death, AMateGoingDownIsCalledOnTheRadioAndThePlayerSetsTheDownFlags) {
  const uint16_t mate = plane(AI_PILOT, 20000);
  // Sharing the player's flight is what makes this plane a mate; the other plane below keeps the
  // flight it was made with.
  ds_wr16(u16(mate + OBJ_FLIGHT), player_flight);
  plane_mark_down(mate);
  plane_mark_down(plane(AI_PILOT, 20000));  // another flight: no call
  plane_mark_down(player);                 // the player: no call
  const auto radio = calls.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(radio.size(), 1u);
  EXPECT_EQ(radio[0].args[0], RADIO_PLANE_DOWN);
  EXPECT_EQ(radio[0].args[2], 0);
  std::vector<uint8_t> want(24, 0);
  // The 24-byte record is zero but for its last word, which holds the mate's offset with the low
  // byte first.
  want[22] = static_cast<uint8_t>(mate);
  want[23] = static_cast<uint8_t>(mate >> 8);
  EXPECT_EQ(radio[0].record, want);

  ds_wr8(KV_PLAYER_DOWN, 0);
  ds_wr8(KV_PLAYER_DOWN_SHELL, 0);
  wr32(u16(player + OBJ_ALT), 20000);
  plane_shoot_down(player, 1);  // the player's own count loses one: nobody left
  EXPECT_EQ(word(player), 0);
  EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN), 1);
  EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN_SHELL), 1);
}

TEST_F(Death, ThePlayersDeathTellsTheShellAndTheDeadStateEndsTheFlight) {
  ds_wr16(KV_VIEW_MODE, 1);
  // Two bits are set so the test shows that death clears only 0x08 and leaves 0x04.
  ds_wr8(u16(player + OBJ_FLAGS28), 0x0C);
  // An altitude that is neither 0 nor the removal altitude, so any later move of the plane would
  // show.
  wr32(u16(player + OBJ_ALT), 2);
  plane_die(player, 1);
  EXPECT_EQ(ds_rd8(KV_VIEW_LOST), 1);
  EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN_SHELL), 1);
  EXPECT_EQ(rd(KV_PLAYER_END_523B), -1);
  EXPECT_EQ(rd(KV_CARRIER_LANDING), 3);
  EXPECT_EQ(ds_rd8(u16(player + OBJ_FLAGS28)), 0x04);
  // 31 passes use 7936 of the 8000, so the request to end the flight may come only with the next
  // one.
  for (int i = 0; i < PASSES_8000 - 1; ++i) wreck_update(player);
  EXPECT_TRUE(calls.of(kit::FlightCallKind::EndRequest).empty());
  wreck_update(player);
  const auto end = calls.of(kit::FlightCallKind::EndRequest);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].args[0], 1);
  EXPECT_EQ(rd32(u16(player + OBJ_ALT)), 2);  // the player's plane stays where it died
  wreck_update(player);                       // the timer at 0: nothing more
  EXPECT_EQ(calls.of(kit::FlightCallKind::EndRequest).size(), 1u);
}

TEST_F(Death, AnotherPlanesWreckIsRemovedToTheHoldState8000Later) {
  const uint16_t p = plane(AI_PILOT, 0);
  // Makes this plane the target of the outside view, which is why its death must report the view
  // as lost.
  calls.set_outside_target(p);
  plane_die(p, 0);
  EXPECT_EQ(ds_rd8(KV_VIEW_LOST), 1);
  // The end marker belongs to the player's death and must stay untouched here.
  EXPECT_EQ(rd(KV_PLAYER_END_523B), 0);
  for (int i = 0; i < PASSES_8000 - 1; ++i) wreck_update(p);
  EXPECT_EQ(rd32(u16(p + OBJ_ALT)), 0);
  wreck_update(p);
  // When the timer ends the wreck is moved out of the world and its brain is put in the hold
  // state. Compare the player's plane, which stays where it died.
  EXPECT_EQ(rd32(u16(p + OBJ_ALT)), REMOVED_ALT);
  EXPECT_EQ(state(p), KV_HOLD_LIST_SECOND);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_BITS_LAST)) & 4, 4);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_BITS_NOW)) & 4, 4);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_FLAGS27)) & 1, 1);
  EXPECT_EQ(ds_rd16(u16(p + OBJ_CLASS)) & 0x2000, 0x2000);
  EXPECT_TRUE(calls.of(kit::FlightCallKind::EndRequest).empty());
}

TEST_F(Death, WreckShapesByKind) {
  const uint16_t p = plane(AI_PILOT, 0);
  EXPECT_EQ(wreck_shape(p), FX_BASE + 41);
  ds_wr8(u16(p + OBJ_KIND), KIND_SHIP);
  EXPECT_EQ(wreck_shape(p), FX_BASE + 43);
}

TEST_F(Death, OnFireTheEngineBurnsAndThePlaneGoesDownWithOneChute) {
  // Static, because the function put in death_sound.play captures nothing and can reach only
  // static data. The reset below is needed as the value outlives the test.
  static int16_t played = 0;
  played = 0;
  death_sound.play = [](int16_t type, uint16_t, uint16_t, int16_t) -> int16_t {
    played = type;
    return 0;
  };
  const uint16_t p = plane(AI_PILOT, 20000);
  const uint16_t zones = f.plant(std::vector<uint8_t>(4, 0));
  const uint16_t st = f.plant(std::vector<uint8_t>(DS_PLANE_SIZE, 0));
  ds_wr16(u16(st + DS_ZONE_WORDS), zones);
  plane_fire(p, st, 3);
  EXPECT_EQ(played, SND_ON_FIRE);
  // Put back before the remaining checks, so the replacement sound function does not stay in place
  // for later tests.
  death_sound_reset();
  const uint16_t block = ds_rd16(u16(p + OBJ_BLOCK));
  // With 3 as the last argument the second engine burns: the byte at +4 and zone word 1 are set,
  // while the byte at +3 and zone word 0 stay 0.
  EXPECT_EQ(ds_rd8(u16(block + 4)), 1);
  EXPECT_EQ(ds_rd8(u16(block + 3)), 0);
  // The overall level goes to 1024 along with the zone, as for a destroyed plane.
  EXPECT_EQ(rd(st), 1024);
  EXPECT_EQ(rd(u16(zones + 2)), 1024);
  EXPECT_EQ(rd(zones), 0);
  EXPECT_EQ(state(p), KV_STATE_GOING_DOWN);
  // One man with a bail-out pending; this pilot is no ace, so the first wait applies.
  EXPECT_EQ(word(p), 0x2001);
}

// A parachutist effect planted in the data segment (the handlers take any
// far pointer).
struct Chute {
  far_ptr e;
  explicit Chute(kit::SynthFlight& f) : e(make_far(cur_dgroup, f.plant(std::vector<uint8_t>(FX_REC_SIZE, 0)))) {
    // High enough that no test reaches the landing height of 999 by falling; those that need it
    // set the altitude themselves.
    far_wr32(fat(e, FX_POS_Z), 20000);
  }
  int frame() const { return far_rd8(fat(e, PARA_FRAME)); }
  int16_t vz() const { return frd(e, PARA_VZ); }
};

TEST_F(Death, TheCanopyOpensInFiveFramesHalvedAtFourAndTenAtFive) {
  Chute c(f);
  // -300 is already fast enough, so the canopy starts to open on the first step instead of after a
  // free fall.
  fwr(c.e, PARA_VZ, -300);
  fwr(c.e, PARA_ACCEL, -100);
  // Steps 1 to 3 keep the speed, step 4 halves it to -150 and step 5 sets it to -10, where it
  // stays.
  const int16_t want[] = {-300, -300, -300, -150, -10, -10, -10};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parachute_update(c.e), 1);
    EXPECT_EQ(c.frame(), i < 5 ? i + 1 : 5);
    EXPECT_EQ(c.vz(), want[i]);
    EXPECT_EQ(far_rd8(fat(c.e, PARA_FLAGS)) & PARA_OPENING, PARA_OPENING);
  }
  EXPECT_EQ(frd(c.e, PARA_ACCEL), -100);  // untouched while the canopy opens
  // Each step moves by the speed it has just set: 900 + 150 + 30 = 1080 down, which leaves 18920.
  EXPECT_EQ(static_cast<int32_t>(far_rd32(fat(c.e, FX_POS_Z))), 20000 - 3 * 300 - 150 - 3 * 10);
}

TEST_F(Death, AParachutistFallsFreeUntilFastEnoughAndLandsAt999) {
  Chute c(f);
  fwr(c.e, PARA_VZ, 8);
  fwr(c.e, PARA_ACCEL, -20);
  parachute_update(c.e);
  EXPECT_EQ(c.vz(), 1);  // rising: 8 >> 3
  parachute_update(c.e);
  EXPECT_EQ(c.vz(), 0);
  // Free fall: the speed takes the acceleration, which grows by 20 each step.
  const int16_t want[] = {-20, -60, -120, -200, -200};
  for (int i = 0; i < 5; ++i) {
    parachute_update(c.e);
    EXPECT_EQ(c.vz(), want[i]) << i;
  }
  EXPECT_EQ(c.frame(), 1);  // -200 opened the canopy at the fifth step
  // The altitude is tested before the fall: at 1000 with speed -200 the step still returns 1,
  // though it ends below 999.
  far_wr32(fat(c.e, FX_POS_Z), 1000);
  EXPECT_EQ(parachute_update(c.e), 1);
  far_wr32(fat(c.e, FX_POS_Z), 999);
  EXPECT_EQ(parachute_update(c.e), 0);
}

TEST_F(Death, AParachutistsDriftSlowsAboveTen) {
  struct Case {
    int16_t v, after;
  } cases[] = {{11, 2}, {10, 10}, {-10, -10}, {-11, -3}, {-32768, -8192}, {400, 100}, {0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.v);
    Chute c(f);
    // A rising man stays clear of the canopy and free-fall branches, so only the drift is at work.
    fwr(c.e, PARA_VZ, 5);
    fwr(c.e, PARA_VX, k.v);
    fwr(c.e, PARA_VY, k.v);
    far_wr32(fat(c.e, PARA_POS), 1000);
    parachute_update(c.e);
    EXPECT_EQ(frd(c.e, PARA_VX), k.after);
    EXPECT_EQ(frd(c.e, PARA_VY), k.after);
    // The position moves by the drift after it was slowed, not before.
    EXPECT_EQ(static_cast<int32_t>(far_rd32(fat(c.e, PARA_POS))), 1000 + k.after);
  }
}

TEST_F(Death, ParachutistsCarryThePlanesDriftAndNoneComeFromTaskTwoFlights) {
  const uint16_t p = plane(AI_PILOT, 12000);
  // The plane's own displacement per step becomes the man's starting drift, while his upward speed
  // of 8 is fixed.
  ds_wr16(u16(p + PLANE_FM + FM_WORLD_DISP), u16(-30));
  ds_wr16(u16(p + PLANE_FM + FM_WORLD_DISP + 2), 44);
  ds_wr16(u16(p + OBJ_HEADING), 0x1234);
  ds_wr8(u16(p + OBJ_SIDE), 1);
  parachute_spawn(p);
  ASSERT_EQ(parachutists(), 1);
  const far_ptr e = pool_next(ds_rd16(KV_FX_POOL), 0);
  EXPECT_EQ(frd(e, PARA_SHAPE), FX_BASE + SHAPE_PARA_OTHER);
  EXPECT_EQ(frd(e, PARA_VX), -30);
  EXPECT_EQ(frd(e, PARA_VY), 44);
  EXPECT_EQ(frd(e, PARA_VZ), 8);
  EXPECT_EQ(frd(e, PARA_ACCEL), -20);
  EXPECT_EQ(far_rd16(fat(e, PARA_HEADING)), 0x1234);
  EXPECT_EQ(static_cast<int32_t>(far_rd32(fat(e, FX_POS_Z))), 12000);
  // The count below must stay at 1: a flight with this task adds no second parachutist.
  ds_wr8(u16(ds_rd16(u16(p + OBJ_FLIGHT)) + FLT_TASK), FLT_TASK_NO_CHUTES);
  parachute_spawn(p);
  EXPECT_EQ(parachutists(), 1);
}

TEST_F(Death, AParachutistIsDrawnHangingWithItsCanopyFrame) {
  struct Drawn {
    int16_t shape;
    std::array<uint16_t, 3> angles;
    int32_t z;
    uint8_t state;
  };
  // Static so that the draw function, which captures nothing, can fill it; cleared because it
  // outlives the test.
  static std::vector<Drawn> drawn;
  drawn.clear();
  scene_draw_fn.ts_draw = [](uint16_t inst) -> int16_t {
    // Values are copied while the call runs, including the state byte behind its pointer, so the
    // checks do not depend on the instance lasting.
    drawn.push_back({rd(inst),
                     {ds_rd16(u16(inst + SINST_ANGLES)), ds_rd16(u16(inst + SINST_ANGLES + 2)),
                      ds_rd16(u16(inst + SINST_ANGLES + 4))},
                     rd32(u16(inst + SINST_POS + 8)),
                     ds_rd8(ds_rd16(u16(inst + SINST_STATE)))});
    return 0;
  };
  Chute c(f);
  far_wr8(fat(c.e, PARA_FRAME), 3);
  fwr(c.e, PARA_HEADING, 0x4000);
  parachute_draw(c.e);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].shape, FX_BASE + SHAPE_PARACHUTIST);
  // The heading 0x4000 is drawn as 0xC000, while the other two angles stay 0 so that the figure
  // hangs upright.
  EXPECT_EQ(drawn[0].angles, (std::array<uint16_t, 3>{0xC000, 0, 0}));
  EXPECT_EQ(drawn[0].z, 20000);
  EXPECT_EQ(drawn[0].state, 3);
}

TEST_F(Death, DebrisSlowsSidewaysAndFallsFasterUntilMinus300) {
  const far_ptr e = make_far(cur_dgroup, f.plant(std::vector<uint8_t>(FX_REC_SIZE, 0)));
  far_wr32(fat(e, FX_POS_Z), 30000);
  fwr(e, DEB_VX, 7);
  fwr(e, DEB_VY, -3);
  fwr(e, DEB_VZ, 0);
  fwr(e, DEB_ACCEL, -260);
  debris_update(e);
  EXPECT_EQ(frd(e, DEB_VX), 2);
  EXPECT_EQ(frd(e, DEB_VY), 2);  // moved 5 toward 0, across it
  // Unlike the parachutist's, this acceleration grows before it is added: -260 - 20 = -280, which
  // is then the speed after one step.
  EXPECT_EQ(frd(e, DEB_ACCEL), -280);
  EXPECT_EQ(frd(e, DEB_VZ), -280);
  debris_update(e);
  debris_update(e);
  EXPECT_EQ(frd(e, DEB_ACCEL), -300);
  // -280 - 300 - 300 = -880: the limit of -300 holds the acceleration, while the speed keeps
  // growing.
  EXPECT_EQ(frd(e, DEB_VZ), -880);
  EXPECT_EQ(frd(e, DEB_VX), 2);  // 2, -3, 2: five toward 0 each step
  far_wr32(fat(e, FX_POS_Z), 500);
  // As with the parachutist, the altitude is tested before the move; the speed is far beyond 500
  // by now, yet 500 still counts as flying.
  EXPECT_EQ(debris_update(e), 1);
  far_wr32(fat(e, FX_POS_Z), 499);
  EXPECT_EQ(debris_update(e), 0);
}

TEST_F(Death, DebrisFliesOffTheZoneAwayFromTheCentreLine) {
  const uint16_t p = plane(AI_PILOT, 20000);
  // A 16-byte header and two zones of 10 bytes; zone 1 therefore starts 10 bytes into the zone
  // table.
  const uint16_t model = f.plant(std::vector<uint8_t>(16 + 2 * 10, 0));
  ds_wr16(u16(model + DM_PLANE_ZONES + 10), u16(-100));  // zone 1 centre (-100, 50, 0)
  ds_wr16(u16(model + DM_PLANE_ZONES + 12), 50);
  ds_wr16(u16(p + OBJ_DMG_MODEL), model);
  ds_wr16(KV_DEBRIS_EJECT, 40);
  ds_wr16(KV_DEBRIS_EJECT + 2, 0);
  ds_wr16(KV_DEBRIS_EJECT + 4, 30);
  ds_wr16(u16(p + PLANE_FM + FM_WORLD_DISP), 5);
  ds_wr16(u16(p + PLANE_FM + FM_WORLD_DISP + 2), 0);
  ds_wr16(u16(p + PLANE_FM + FM_WORLD_DISP + 4), 0);
  // Level at heading 0: the plane's axes are the world's.
  for (uint16_t k = 0; k < 3; ++k) ds_wr16(u16(p + OBJ_ANGLES + 2 * k), 0);
  // The orientation is built from the angles, so it has to be redone after they are changed by
  // hand.
  obj_set_angles(ds_rd16(u16(p + OBJ_ORIENT)), u16(p + OBJ_ANGLES));
  debris_spawn(p, 1);
  const far_ptr e = pool_next(ds_rd16(KV_FX_POOL), 0);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(far_rd32(fat(e, FX_HANDLER)), codeptr_far(DEBRIS_UPDATE_FN));
  EXPECT_EQ(frd(e, DEB_SHAPE), FX_BASE + SHAPE_DEBRIS);
  EXPECT_NEAR(static_cast<int32_t>(far_rd32(fat(e, DEB_POS))), -100, 1);
  EXPECT_NEAR(static_cast<int32_t>(far_rd32(fat(e, DEB_POS + 4))), 50, 1);
  EXPECT_EQ(static_cast<int32_t>(far_rd32(fat(e, DEB_POS + 8))), 20000);
  // The zone lies at x = -100, so the sideways push of 40 turns to -40; the plane's own drift of 5
  // is then added, giving -35.
  EXPECT_NEAR(frd(e, DEB_VX), -40 + 5, 1);
  EXPECT_NEAR(frd(e, DEB_VZ), 30, 1);
  EXPECT_EQ(frd(e, DEB_ACCEL), -20);
}

TEST_F(Death, TheCarrierRelativeStateMovesThePlayerWithTheCarrier) {
  const uint16_t c = plane(AI_PILOT, 500);
  wr32(u16(c + OBJ_X), 10000);
  wr32(u16(c + OBJ_Y), 20000);
  ds_wr16(u16(c + OBJ_HEADING), 0x4000);
  // The carrier's orientation has to match its new heading before the save, which turns the
  // player's offset into the carrier's axes.
  obj_set_angles(ds_rd16(u16(c + OBJ_ORIENT)), u16(c + OBJ_ANGLES));
  for (uint16_t k = 0; k < 3; ++k) ds_wr16(u16(player + OBJ_ANGLES + 2 * k), 0);
  wr32(u16(player + OBJ_X), 10000 + 300);
  wr32(u16(player + OBJ_Y), 20000 - 100);
  wr32(u16(player + OBJ_ALT), 560);
  ds_wr16(u16(player + OBJ_HEADING), 0x4100);
  ds_wr16(u16(player + PLANE_SHIP_BELOW), c);
  carrier_rel_save();
  EXPECT_EQ(state(player), KV_STATE_CARRIER_REL);
  // Only the difference is kept: 0x4100 - 0x4000 = 0x100. The restore adds it to the carrier's new
  // heading.
  EXPECT_EQ(rd(u16(scratch(player) + CREL_HEADING)), 0x100);
  // The carrier moves on and turns a quarter back: the plane keeps its place on deck.
  wr32(u16(c + OBJ_X), 15000);
  ds_wr16(u16(c + OBJ_HEADING), 0);
  obj_set_angles(ds_rd16(u16(c + OBJ_ORIENT)), u16(c + OBJ_ANGLES));
  ds_wr16(u16(player + PLANE_THROTTLE), 200);
  EXPECT_EQ(carrier_rel_restore(player), 0);
  EXPECT_EQ(ds_rd16(u16(player + OBJ_HEADING)), 0x100);
  // The throttle set to 200 above must be cut, or the plane would try to move by itself on deck.
  EXPECT_EQ(rd(u16(player + PLANE_THROTTLE)), 0);
  // Turned back by a quarter: the offset (300, -100) becomes (-100, -300)
  // or (100, 300) by the heading's sense; its length stays.
  const int32_t dx = rd32(u16(player + OBJ_X)) - 15000, dy = rd32(u16(player + OBJ_Y)) - 20000;
  // 300 x 300 + 100 x 100 = 100000; the tolerance allows for rounding in the two rotations.
  EXPECT_NEAR(dx * dx + dy * dy, 100000, 400);
  EXPECT_NEAR(std::abs(dx), 100, 2);
  EXPECT_NEAR(rd32(u16(player + OBJ_ALT)), 560, 1);
}

TEST_F(Death, AWreckOnDeckExplodesWhenItsTimerRunsOutAndIsRemoved8000Later) {
  const uint16_t carrier = plane(AI_PILOT, 0);
  ds_wr8(u16(carrier + OBJ_KIND), KIND_SHIP);
  ds_wr8(u16(carrier + OBJ_TYPE), 5);
  // The spots belong to ship type 5, the type just given to the carrier. Flight position 1 below
  // picks the second one, (400, -2000, 600).
  kit::plant_deck_spots(f, 5, 2, {{0, -3000, 600}, {400, -2000, 600}});
  const uint16_t p = plane(AI_PILOT, 0);
  ds_wr8(u16(ds_rd16(u16(p + OBJ_FLIGHT)) + FLT_BASE_KIND), 1);
  ds_wr16(u16(ds_rd16(u16(p + OBJ_FLIGHT)) + FLT_BASE), carrier);
  ds_wr8(u16(p + PLANE_FLIGHT_POS), 1);
  calls.set_outside_target(p);
  const uint16_t s = brain_set_state_for_test(p);
  // Replaces the timer chosen on entering the state, so the explosion falls exactly on the third
  // pass.
  wr32(u16(s + WOD_EXPLODE_TIMER), 3 * DT);
  state_wreck_on_deck(p);
  // Deck height 600 plus the gear height of 90 gives 690.
  EXPECT_EQ(rd32(u16(p + OBJ_ALT)), 600 + GEAR);  // kept on its spot
  EXPECT_EQ(rd32(u16(p + OBJ_X)), 400);
  state_wreck_on_deck(p);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_FLAGS26)) & OBJ26_OUT, 0);
  state_wreck_on_deck(p);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_FLAGS26)) & OBJ26_OUT, OBJ26_OUT);
  EXPECT_EQ(ds_rd8(KV_VIEW_LOST), 1);
  // The removal timer is started by the pass that explodes but not yet reduced by it, so a full 32
  // passes follow.
  EXPECT_EQ(rd32(u16(s + WOD_REMOVE_TIMER)), DEAD_LIFE);
  EXPECT_EQ(ds_rd16(u16(p + OBJ_CLASS)) & 0x2000, 0x2000);
  EXPECT_EQ(pool_misc(ds_rd16(KV_FX_POOL)), 1);  // the explosion
  for (int i = 0; i < PASSES_8000 - 1; ++i) state_wreck_on_deck(p);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_FLAGS27)) & 1, 0);
  state_wreck_on_deck(p);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_FLAGS27)) & 1, 1);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_BITS_LAST)) & 4, 4);
  EXPECT_EQ(ds_rd8(u16(p + OBJ_BITS_NOW)) & 4, 4);
  // Neither the explosion nor the removal of another plane may end the player's flight.
  EXPECT_TRUE(calls.of(kit::FlightCallKind::EndRequest).empty());
}

TEST_F(Death, ThePlayersWreckOnDeckEndsTheFlightWhenItExplodes) {
  const uint16_t carrier = plane(AI_PILOT, 0);
  ds_wr8(u16(carrier + OBJ_KIND), KIND_SHIP);
  ds_wr8(u16(carrier + OBJ_TYPE), 5);
  kit::plant_deck_spots(f, 5, 2, {{0, -3000, 600}});
  ds_wr8(u16(player_flight + FLT_BASE_KIND), 1);
  ds_wr16(u16(player_flight + FLT_BASE), carrier);
  ds_wr8(u16(player + PLANE_FLIGHT_POS), 0);
  const uint16_t s = brain_set_state_for_test(player);
  // Two steps: the first pass must leave the flight running and the second brings the explosion
  // and the request.
  wr32(u16(s + WOD_EXPLODE_TIMER), 2 * DT);
  state_wreck_on_deck(player);
  EXPECT_TRUE(calls.of(kit::FlightCallKind::EndRequest).empty());
  state_wreck_on_deck(player);
  const auto end = calls.of(kit::FlightCallKind::EndRequest);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].args[0], 1);
  EXPECT_EQ(ds_rd8(u16(player + OBJ_FLAGS26)) & OBJ26_OUT, OBJ26_OUT);
  EXPECT_EQ(ds_rd8(KV_VIEW_LOST), 0);  // the outside view is the other planes' concern
  // The request comes with the explosion itself, not after this timer as in the plain dead state.
  EXPECT_EQ(rd32(u16(s + WOD_REMOVE_TIMER)), DEAD_LIFE);
  // The removal timer runs on without asking again.
  state_wreck_on_deck(player);
  EXPECT_EQ(calls.of(kit::FlightCallKind::EndRequest).size(), 1u);
}

// The carrier turned beyond a quarter turn, at the save and at the
// restore: the plane's place on deck and its heading relative to the
// carrier are kept. Sense-free checks: the same heading gives the same
// place back, a half turn mirrors the offset through the carrier.
TEST_F(Death, TheCarrierRelativeStateHoldsBeyondAQuarterTurn) {
  struct Case {
    uint16_t saved, restored;
    int sign;  // the offset's sign after the turn
  } cases[] = {{0x5000, 0x5000, 1}, {0xB000, 0xB000, 1}, {0x5000, 0xD000, -1}, {0xB000, 0x3000, -1}};
  const uint16_t c = plane(AI_PILOT, 500);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.saved << " -> " << k.restored);
    // The restore moves both objects' data, so the carrier and the player are placed afresh for
    // each case.
    wr32(u16(c + OBJ_X), 10000);
    wr32(u16(c + OBJ_Y), 20000);
    ds_wr16(u16(c + OBJ_HEADING), k.saved);
    obj_set_angles(ds_rd16(u16(c + OBJ_ORIENT)), u16(c + OBJ_ANGLES));
    for (uint16_t i = 0; i < 3; ++i) ds_wr16(u16(player + OBJ_ANGLES + 2 * i), 0);
    wr32(u16(player + OBJ_X), 10000 + 300);
    wr32(u16(player + OBJ_Y), 20000 - 100);
    wr32(u16(player + OBJ_ALT), 560);
    // The sum is cut to 16 bits like any heading, and the offset of 0x100 must come back whatever
    // the carrier's heading is.
    ds_wr16(u16(player + OBJ_HEADING), u16(k.saved + 0x0100));
    ds_wr16(u16(player + PLANE_SHIP_BELOW), c);
    carrier_rel_save();
    EXPECT_EQ(rd(u16(scratch(player) + CREL_HEADING)), 0x100);
    // The carrier moves on by (5000, -2000) and turns.
    wr32(u16(c + OBJ_X), 15000);
    wr32(u16(c + OBJ_Y), 18000);
    ds_wr16(u16(c + OBJ_HEADING), k.restored);
    obj_set_angles(ds_rd16(u16(c + OBJ_ORIENT)), u16(c + OBJ_ANGLES));
    EXPECT_EQ(carrier_rel_restore(player), 0);
    EXPECT_EQ(ds_rd16(u16(player + OBJ_HEADING)), u16(k.restored + 0x0100));
    // With sign -1 the offset (300, -100) has to return as (-300, 100) from the carrier's new
    // position.
    EXPECT_NEAR(rd32(u16(player + OBJ_X)) - 15000, k.sign * 300, 3);
    EXPECT_NEAR(rd32(u16(player + OBJ_Y)) - 18000, k.sign * -100, 3);
    EXPECT_NEAR(rd32(u16(player + OBJ_ALT)), 560, 1);
  }
}

TEST_F(Death, TheStatesAreRegisteredAndTheHandlersReachable) {
  // Counted first because other states may already be registered; the two new ones must follow
  // them in this order.
  const auto before = static_cast<int16_t>(ds_rd16(KV_CLASS_COUNT));
  death_classes_register();
  ASSERT_EQ(static_cast<int16_t>(ds_rd16(KV_CLASS_COUNT)), before + 2);
  EXPECT_EQ(ds_rd16(u16(KV_CLASS_LIST + 2 * before)), KV_STATE_PLANE_DEAD);
  EXPECT_EQ(ds_rd16(u16(KV_CLASS_LIST + 2 * before + 2)), KV_STATE_CARRIER_REL);
  EXPECT_NE(ds_rd16(KV_STATE_PLANE_DEAD + SC_FLAGS) & SC_REGISTERED, 0);
  // Handlers are stored as addresses and called through them, so an address without an entry could
  // not be run by a brain or an effect.
  for (uint32_t fn : {DEATH_GOING_DOWN_FN, DEATH_WRECK_ON_DECK_FN, DEATH_WRECK_UPDATE_FN, DEATH_CARRIER_REL_FN,
                      PARA_UPDATE_FN, DEBRIS_UPDATE_FN})
    EXPECT_TRUE(codeptr_known(codeptr_far(fn))) << std::hex << fn;
  // A going-down plane's handler reached through its address.
  const uint16_t p = plane(AI_PILOT, 20000);
  plane_shoot_down(p, 0);
  codeptr_call(codeptr_far(DEATH_GOING_DOWN_FN), p);
  EXPECT_EQ(state(p), KV_STATE_GOING_DOWN);
}

}  // namespace

}  // namespace test_sim_death
