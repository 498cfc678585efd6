// Anti-aircraft fire: visibility ranges, idle guns, target keeping and
// sharing, the envelopes, heavy guns' bursts, light guns' shots, the
// burst's animation and damage, the ships' gun entries.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_flak.h"
#include "kit/kit_synth.h"
#include "sim/flak.h"
#include "sim/guns_load.h"
#include "sim/game_rng.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/pilots.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"

namespace test_sim_flak {

namespace {

using kit::V3;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
far_ptr fat(far_ptr p, uint32_t o) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + o)); }
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }
far_ptr slot(far_ptr entry, uint16_t i) { return fat(entry, FGUN_SLOT0 + uint32_t{i} * FSLOT_SIZE); }

TEST(FlakRange, DetailSliderGivesBothRangesFrom1000To11000) {
  kit::SynthFlight f;
  for (const auto& [detail, range] : std::vector<std::pair<int16_t, int32_t>>{{0, 1000}, {85, 1000}, {256, 11000}}) {
    SCOPED_TRACE(detail);
    flak_set_range(detail);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(KV_FLAK_RANGE_PLAYER)), range);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(KV_FLAK_RANGE_OTHER)), range);
  }
  ds_wr8(KV_FLAK_STAGGER, 9);
  flak_reset();
  EXPECT_EQ(ds_rd8(KV_FLAK_STAGGER), 0);
  EXPECT_EQ(ds_rd16(KV_FLAK_HOLD), 16);
  EXPECT_EQ(ds_rd32(KV_FLAK_AHEAD_ALT), 0xFA0A1F00u);
}

// Heavy kinds: ceiling 10000, horizontal reach 20000; row leads 10, 20, 30;
// light guns rated from base 300, least 0; burst damage 40.
kit::FlakTables tables() {
  kit::FlakTables t;
  t.ceiling = {10000, 10000, 10000, 10000};
  t.reach = {20000, 20000, 20000, 20000};
  t.lead = {10, 20, 30};
  t.damage = 40;
  t.light_base = {300, 300, 300};
  return t;
}

struct Flak : ::testing::Test {
  kit::FlakWorld w{tables()};
  // The current gun: the site's slots, side 0, kind, position.
  void current(far_ptr site, uint8_t kind, V3 pos, int16_t slots = 3) {
    ds_wr16(KV_FLAK_SLOTS, static_cast<uint16_t>(slots));
    ds_wr32(KV_FLAK_GROUP, fat(site, FGUN_SLOT0));
    ds_wr8(KV_FLAK_SIDE, 0);
    ds_wr8(KV_FLAK_KIND, kind);
    kit::put_lvec(KV_FLAK_POS, pos);
  }
  // Frees every item of the pool.
  static void clear_pool() {
    const uint16_t pool = ds_rd16(KV_ORD_POOL);
    while (far_ptr e = pool_next(pool, 0)) kv_pool_free_3546(pool, e);
  }
  std::vector<far_ptr> items() const {
    std::vector<far_ptr> v;
    const uint16_t pool = ds_rd16(KV_ORD_POOL);
    for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, e)) v.push_back(e);
    return v;
  }
};

TEST_F(Flak, GunsWithoutTargetWait1200PlusAStaggerThatGrows) {
  w.publish();
  w.sites({{}, {}});
  flak_fire_all();
  // The first slot finds nothing; the rest of its site waits for the
  // next step.
  EXPECT_EQ(fi16(fat(slot(w.site(0), 0), FSLOT_TIMER)), 1200);
  EXPECT_EQ(fi16(fat(slot(w.site(0), 1), FSLOT_TIMER)), 0);
  EXPECT_EQ(fi16(fat(slot(w.site(1), 0), FSLOT_TIMER)), 1201);
  EXPECT_EQ(ds_rd8(KV_FLAK_STAGGER), 2);
  flak_fire_all();
  EXPECT_EQ(fi16(fat(slot(w.site(0), 0), FSLOT_TIMER)), 1200 - 256);
  EXPECT_EQ(fi16(fat(slot(w.site(0), 1), FSLOT_TIMER)), 1202);
  EXPECT_EQ(fi16(fat(slot(w.site(0), 2), FSLOT_TIMER)), 0);
  EXPECT_EQ(ds_rd8(KV_FLAK_STAGGER), 4);
}

TEST_F(Flak, AGunKeepsItsTargetForFiveMoreShotsThenLooksAgain) {
  const uint16_t p = w.plane({.pos = {1000, 0, 2700}});
  w.publish();
  w.sites({{}});
  for (uint8_t kind : std::vector<uint8_t>{0, 2, 4, 7}) {
    SCOPED_TRACE(kind);
    current(w.site(0), kind, {0, 0, 0});
    const far_ptr s = slot(w.site(0), 0);
    for (int shot = 0; shot <= 5; ++shot) {
      EXPECT_EQ(flak_pick_target(s), p) << shot;
      EXPECT_EQ(fi16(fat(s, FSLOT_SHOTS)), shot);
    }
    EXPECT_EQ(flak_pick_target(s), 0);
    EXPECT_EQ(far_rd16(fat(s, FSLOT_TARGET)), 0);
  }
}

TEST_F(Flak, OwnSideDeadAndOutOfRangePlanesAreNotTaken) {
  const uint16_t own = w.plane({.pos = {0, 0, 2700}, .side = 0});
  const uint16_t dead = w.plane({.pos = {0, 0, 2700}});
  ds_wr8(at(dead, OBJ_FLAGS26), OBJ26_OUT);
  w.plane({.pos = {0, 30000, 2700}});
  w.publish();
  w.sites({{}});
  current(w.site(0), 0, {0, 0, 0});
  EXPECT_EQ(flak_pick_target(slot(w.site(0), 0)), 0);
  (void)own;
  // A held target that leaves the envelope is dropped.
  far_wr16(fat(slot(w.site(0), 0), FSLOT_TARGET), dead);
  far_wr16(fat(slot(w.site(0), 0), FSLOT_SHOTS), 2);
  ds_wr32(at(dead, OBJ_ALT), 20000);
  EXPECT_EQ(flak_pick_target(slot(w.site(0), 0)), 0);
  EXPECT_EQ(fi16(fat(slot(w.site(0), 0), FSLOT_SHOTS)), 0);
}

TEST_F(Flak, EnvelopesOfHeavyAndLightGuns) {
  const uint16_t p = w.plane({});
  w.publish();
  w.sites({{}});
  struct Case {
    uint8_t kind;
    V3 gun, plane;
    int16_t in;
  };
  const std::vector<Case> cases = {
      // Heavy: above 2500, below the ceiling, ldist2 below the reach.
      {0, {0, 0, 0}, {0, 0, 2500}, 0},
      {0, {0, 0, 0}, {0, 0, 2501}, 1},
      {0, {0, 0, 0}, {0, 0, 9999}, 1},
      {0, {0, 0, 0}, {0, 0, 10000}, 0},
      {3, {0, 0, 0}, {19999, 0, 5000}, 1},
      {3, {0, 0, 0}, {20000, 0, 5000}, 0},
      // Light: 101 to 2999, ldist3 at most 11999.
      {4, {0, 0, 0}, {0, 0, 100}, 0},
      {4, {0, 0, 0}, {0, 0, 101}, 1},
      {4, {0, 0, 0}, {0, 0, 2999}, 1},
      {4, {0, 0, 0}, {0, 0, 3000}, 0},
      {5, {0, 0, 1000}, {11999, 0, 1000}, 1},
      {5, {0, 0, 1000}, {12000, 0, 1000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.plane[0] << " " << c.plane[2]);
    current(w.site(0), c.kind, c.gun);
    kit::put_lvec(at(p, OBJ_POS), c.plane);
    EXPECT_EQ(flak_in_range(p), c.in);
  }
}

TEST_F(Flak, SlotsOfASiteShareTargetsAndResetEachOthersCounts) {
  const uint16_t p = w.plane({.pos = {1000, 0, 2700}});
  w.publish();
  w.sites({{}});
  current(w.site(0), 0, {0, 0, 0});
  const far_ptr a = slot(w.site(0), 0), b = slot(w.site(0), 1);
  ASSERT_EQ(flak_pick_target(a), p);
  ASSERT_EQ(flak_pick_target(a), p);  // count 1
  // b finds p taken by a: its only candidate, drawn without a draw.
  const std::vector<uint8_t> rng_before = [] {
    std::vector<uint8_t> v;
    for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) v.push_back(ds_rd8(at(KV_RNG_SIM, i)));
    return v;
  }();
  EXPECT_EQ(flak_pick_target(b), p);
  for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) ASSERT_EQ(ds_rd8(at(KV_RNG_SIM, i)), rng_before[i]);
  EXPECT_EQ(fi16(fat(b, FSLOT_SHOTS)), 0);
  EXPECT_EQ(flak_pick_target(b), p);  // count 1
  // a's count passes 1: every other slot on p starts again.
  EXPECT_EQ(flak_pick_target(a), p);
  EXPECT_EQ(fi16(fat(a, FSLOT_SHOTS)), 2);
  EXPECT_EQ(fi16(fat(b, FSLOT_SHOTS)), 0);
}

TEST_F(Flak, HeavyShotThrowsABurstAheadOfTheTargetWithDrawsInOrder) {
  // Target 1000 north, 3000 up, flying north at 100 a frame: ldist3 3343,
  // so w = 5; the burst's fuse is 5 x 256.
  kit::FlakTables t = tables();
  t.spread = {50, 0, 0};
  kit::plant_flak_tables(t);
  const uint16_t p = w.plane({.pos = {0, 1000, 3000}, .forward = 100});
  ds_wr16(at(w.profile(1), PP_FLAK_MARK), 512);
  w.publish();
  w.sites({{.slots = 1}});
  kit::RngModel m(kit::rng_seeds());
  flak_fire_all();
  const uint16_t v_timer = m.next(), v_x = m.next(), v_z = m.next(), v_shape = m.next(), v_mark = m.next();
  EXPECT_EQ(fi16(fat(slot(w.site(0), 0), FSLOT_TIMER)), (v_timer & 0x0FFF) + 0x0C00);
  const std::vector<far_ptr> got = items();
  ASSERT_EQ(got.size(), 1u);
  const far_ptr b = got[0];
  EXPECT_EQ(fi32(fat(b, ORD_X)), (v_x & 0x7FFF) % 100 - 50);
  EXPECT_EQ(fi32(fat(b, ORD_Y)), 1000 + 100 * 5 + 10);
  EXPECT_EQ(fi32(fat(b, ORD_ALT)), 3000 + (v_z & 0x7FFF) % 100 - 50);
  EXPECT_EQ(far_rd16(fat(b, ORD_FLAGS)), 0x2805);
  EXPECT_EQ(fi16(fat(b, ORD_SHAPE)), 12 + (v_shape & 3));
  EXPECT_EQ(far_rd16(fat(b, ORD_CLASS)), ds_rd8(KV_FLAK_CLASS) | ((v_mark & 0x3FF) < 512 ? 0x4000 : 0));
  EXPECT_EQ(far_rd16(fat(b, FB_TARGET)), p);
  EXPECT_EQ(fi16(fat(b, FB_TIMER)), 5 * 256);
  EXPECT_EQ(far_rd8(fat(b, FB_STATE)), 254);
}

TEST_F(Flak, BurstLeadRowFollowsTheShotsUnlessTheTargetDivesOrWatchesItsTail) {
  const uint16_t p = w.plane({.pos = {0, 1000, 3000}, .forward = 100});
  w.publish();
  w.sites({{.slots = 1}});
  current(w.site(0), 0, {0, 0, 0});
  struct Case {
    int16_t held;  // -1: no target yet, else the count held
    int16_t pitch;
    uint8_t rear;
    int32_t lead;
  };
  for (const Case& c : std::vector<Case>{{-1, 0, 0, 10},
                                         {0, 0, 0, 20},
                                         {3, 0, 0, 30},
                                         {3, -8192, 0, 30},
                                         {3, -8193, 0, 10},
                                         {3, 0, 1, 10}}) {
    SCOPED_TRACE(testing::Message() << c.held << " " << c.pitch << " " << int{c.rear});
    const far_ptr s = slot(w.site(0), 0);
    far_wr16(fat(s, FSLOT_TARGET), c.held < 0 ? 0 : p);
    far_wr16(fat(s, FSLOT_SHOTS), static_cast<uint16_t>(c.held < 0 ? 0 : c.held));
    ds_wr16(at(p, OBJ_PITCH), static_cast<uint16_t>(c.pitch));
    ds_wr8(at(w.profile(1), PP_REAR_WATCH), c.rear);
    ASSERT_EQ(flak_fire(s, 0), 0);
    const std::vector<far_ptr> got = items();
    ASSERT_FALSE(got.empty());
    // The offset (0, 500 + lead, 0) turns with the target: its length
    // tells the row.
    const double dy = fi32(fat(got[0], ORD_Y)) - 1000, dz = fi32(fat(got[0], ORD_ALT)) - 3000;
    EXPECT_NEAR(std::sqrt(dy * dy + dz * dz), 500 + c.lead, 2.0);
    if (c.pitch == 0) {
      EXPECT_EQ(dy, 500 + c.lead);
    }
    clear_pool();
  }
}

TEST(FlakLight, GunsAimFromTheLeadPointTowardTheGun) {
  // Gun at 1000 up; target 1000 north at the same height. With the target
  // flying south at 2000 a frame and a muzzle speed of 1000, the lead
  // point lies 1000 south of the gun: the aim from it toward the gun
  // points at the target, and the shot is rated. A target standing still
  // is aimed at from behind: the error is too big to shoot.
  struct Case {
    int16_t vy, least;
    size_t bullets;
  };
  for (const Case& c : std::vector<Case>{{-2000, 0, 1}, {-2000, 239, 0}, {0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.vy << " " << c.least);
    kit::FlakWorld fw{[&] {
      kit::FlakTables t = tables();
      t.light_least = {c.least, c.least, c.least};
      return t;
    }()};
    fw.plane({.pos = {0, 1000, 1000}, .velocity = {0, c.vy, 0}});
    fw.publish();
    fw.sites({{.pos = {0, 0, 1000}, .slots = 1, .kind = 4}});
    ds_wr16(KV_FLAK_AIM_ANGLES, fw.f().plant(std::vector<uint8_t>(6, 0)));
    kit::RngModel m(kit::rng_seeds());
    flak_fire_all();
    const uint16_t v = m.next();
    EXPECT_EQ(fi16(fat(slot(fw.site(0), 0), FSLOT_TIMER)), (v & 0x3FF) <= 99 ? 10000 : 512 * 125 / 64);
    std::vector<far_ptr> got;
    const uint16_t pool = ds_rd16(KV_ORD_POOL);
    for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, e)) got.push_back(e);
    ASSERT_EQ(got.size(), c.bullets);
    if (c.bullets == 1) {
      EXPECT_EQ(fi32(fat(got[0], ORD_ALT)), 1000);
      EXPECT_EQ(fi16(fat(got[0], ORD_HEADING)), 0);
      EXPECT_EQ(fi16(fat(got[0], ORD_PITCH)), 0);
    }
  }
}

// The hit sounds go nowhere while it lives.
struct QuietHits {
  QuietHits() { impact_calls.play = [](int16_t, uint16_t, uint16_t, int16_t) -> int16_t { return 0; }; }
  ~QuietHits() { impact_calls_reset(); }
  QuietHits(const QuietHits&) = delete;
  QuietHits& operator=(const QuietHits&) = delete;
};

TEST_F(Flak, BurstsDamageOnlyThePlayerOncePerAnimationStepWithin399) {
  const QuietHits quiet;
  const uint16_t player = w.plane({.pos = {0, 0, 5000}});
  const uint16_t ai = w.plane({.pos = {0, 0, 5000}});
  w.publish();
  ds_wr16(KV_PLAYER_PLANE, player);
  ds_wr8(KV_FLAK_REALISM7, 1);
  struct Case {
    uint16_t target;
    int32_t dz;
    uint8_t opt10;
    int events;
    int16_t amount;
  };
  for (const Case& c : std::vector<Case>{{player, 399, 2, 5, 40},
                                         {player, 399, 1, 5, 20},
                                         {player, 400, 2, 0, 0},
                                         {player, 399, 0, 0, 0},
                                         {ai, 0, 2, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.dz << " " << int{c.opt10});
    ds_wr8(KV_FLAK_REALISM10, c.opt10);
    ds_wr16(KV_DMG_USED, 0);
    ds_wr16(KV_DT, 256);
    const uint16_t point = w.f().plant(std::vector<uint8_t>(12, 0));
    kit::put_lvec(point, {0, 0, 5000 + c.dz});
    const far_ptr b = flak_burst_spawn(point, 1, c.target);
    ASSERT_NE(b, 0u);
    flak_burst_update(b);  // the fuse runs out
    EXPECT_EQ(far_rd8(fat(b, FB_STATE)), 255);
    EXPECT_EQ(far_rd16(fat(b, ORD_FLAGS)) & ORD_FLAG_PLAIN, 0);
    EXPECT_EQ(fi16(fat(b, FB_TIMER)), 5500);
    EXPECT_EQ(fi16(fat(b, FB_HIT_STEP)), -1);
    // Half steps: each animation step k spans two updates.
    ds_wr16(KV_DT, 128);
    for (int i = 0; i < 10; ++i) flak_burst_update(b);
    EXPECT_EQ(ds_rd16(KV_DMG_USED), c.events);
    for (int e = 0; e < c.events; ++e) {
      const uint16_t ev = at(ds_rd16(KV_DMG_EVENTS), uint32_t(e) * DMG_EVENT_SIZE);
      EXPECT_EQ(ds_rd32(at(ev, DMG_ITEM)), b);
      EXPECT_EQ(ds_rd16(at(ev, DMG_OBJECT)), player);
      EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(ev, DMG_AMOUNT))), c.amount);
    }
    clear_pool();
  }
}

TEST_F(Flak, BurstAnimatesHoldsItsMiddleFrameAndLeavesThroughTheClassTable) {
  const QuietHits quiet;
  const uint16_t p = w.plane({.pos = {0, 0, 5000}});
  w.publish();
  const uint16_t point = w.f().plant(std::vector<uint8_t>(12, 0));
  kit::put_lvec(point, {0, 0, 5000});
  ASSERT_NE(flak_burst_spawn(point, 1, p), 0u);
  ordnance_update();  // the burst
  // k = 0..4 shows frames 0..4, 4 is held to k = 16 (the hold), then
  // k - 12 up to the last of the 10 variants at k = 21, when the 5500
  // timer runs out; the next step retires it.
  std::vector<int> want;
  for (int k = 0; k <= 21; ++k) want.push_back(k <= 4 ? k : (k <= 16 ? 4 : k - 12));
  std::vector<int> seen;
  for (int i = 0; i < 40 && !items().empty(); ++i) {
    ordnance_update();
    if (!items().empty()) seen.push_back(far_rd8(fat(items()[0], FB_STATE)));
  }
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(items().empty());
}

TEST_F(Flak, ThePlayersBurstsAreSeenFartherNearThePointAhead) {
  const uint16_t player = w.plane({.pos = {0, 0, 1000}});
  w.publish();
  ds_wr16(KV_PLAYER_PLANE, player);
  flak_reset();
  // The point 1024 ahead along +y; c is the distance from it.
  const uint16_t point = w.f().plant(std::vector<uint8_t>(12, 0));
  for (const auto& [c, scale] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 8000}, {1023, 8000}, {1024, 8000}, {1536, 4000}, {2047, 7}, {2048, 0}, {2049, 1000}}) {
    SCOPED_TRACE(c);
    kit::put_lvec(point, {0, 1024 + c, 1000});
    EXPECT_EQ(flak_player_scale(1000, point), scale);
  }
  EXPECT_EQ(kit::get_lvec(KV_FLAK_AHEAD), (V3{0, 1024, 1000}));
}

TEST_F(Flak, ShipGunsWalkAtMostFiveSlotsAndShipsOutOfActionOrWithoutGunsStayIdle) {
  // Entry 0's count word is 7 (the loader allows at most 5): only its five
  // slots count down; its side and kind bytes and the next entry stay.
  const uint16_t s = w.ship({0, 0, 0}, 0, {{.kind = 0, .type = 7}, {.kind = 1, .type = 2}});
  const uint16_t out = w.ship({0, 0, 0}, 0, {{.kind = 0, .type = 1}});
  ds_wr8(at(out, OBJ_FLAGS27), 0x02);
  const uint16_t bare = w.ship({0, 0, 0}, 0, {{.kind = 0, .type = 1}});
  w.ships();
  w.publish();
  // A ship without a gun list has no guns: nothing is read or counted down
  // where a list at offset 0 would lie (one entry of one slot, planted).
  ds_wr16(at(bare, OBJ_GUN_LIST), 0);
  ds_wr16(at(bare, OBJ_GUN_STATE), 0);
  std::vector<uint8_t> low(FGUN_SLOT0 + FSLOT_SIZE);
  for (uint16_t i = 0; i < low.size(); ++i) low[i] = ds_rd8(i);
  ds_wr16(GUNS_COUNT, 1);
  ds_wr16(FGUN_SLOTS, 1);
  ds_wr16(FGUN_SLOT0 + FSLOT_TIMER, 1000);
  const uint16_t e0 = kit::FlakWorld::ship_entry(s, 0), e1 = kit::FlakWorld::ship_entry(s, 1);
  for (uint16_t e : {e0, e1, kit::FlakWorld::ship_entry(out, 0)})
    for (uint16_t j = 0; j < FLAK_SLOTS_MAX; ++j) ds_wr16(at(e, FGUN_SLOT0 + j * FSLOT_SIZE + FSLOT_TIMER), 1000);
  const uint32_t carrier1 = ds_rd32(at(e1, FGUN_CARRIER));
  flak_fire_all();
  for (uint16_t j = 0; j < FLAK_SLOTS_MAX; ++j)
    EXPECT_EQ(ds_rd16(at(e0, FGUN_SLOT0 + j * FSLOT_SIZE + FSLOT_TIMER)), 1000 - 256) << j;
  EXPECT_EQ(ds_rd8(at(e0, FGUN_SIDE)), 0);
  EXPECT_EQ(ds_rd8(at(e0, FGUN_KIND)), 0);
  EXPECT_EQ(ds_rd32(at(e1, FGUN_CARRIER)), carrier1);
  EXPECT_EQ(ds_rd16(at(e1, FGUN_SLOT0 + FSLOT_TIMER)), 1000 - 256);
  EXPECT_EQ(ds_rd16(at(e1, FGUN_SLOT0 + 2 * FSLOT_SIZE + FSLOT_TIMER)), 1000);
  EXPECT_EQ(ds_rd16(at(kit::FlakWorld::ship_entry(out, 0), FGUN_SLOT0 + FSLOT_TIMER)), 1000);
  EXPECT_EQ(ds_rd16(FGUN_SLOT0 + FSLOT_TIMER), 1000);
  for (uint16_t i = 0; i < low.size(); ++i) ds_wr8(i, low[i]);
}

}  // namespace

}  // namespace test_sim_flak
