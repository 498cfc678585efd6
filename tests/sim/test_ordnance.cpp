// The ordnance pool: the mission's pool and queue, the class table and its
// bound, the step's event drain, update walk, weapon camera and removal
// list, the eviction by priority and the drawing of one item.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_scene.h"
#include "kit/kit_synth.h"
#include "sim/bullet_fly.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/scene_outside.h"

namespace test_sim_ordnance {

namespace {

using kit::OrdnanceMission;

// Class numbers of the fixture: 0 bullets, 1 bombs, 2 flak bursts, 3 a
// class without routines, 4 a class that only draws.
constexpr uint16_t BULLET = 0, BOMB = 1, FLAK = 2, INERT = 3, DRAWER = 4;
constexpr uint32_t NOW = 100000;

struct Ordnance : ::testing::Test {
  kit::SynthFlight f;
  OrdnanceMission m{f, {{}, {}, {}, {.update = false}, {.update = false, .draw = true}}};
  void SetUp() override {
    kit::catch_fatal_and_exit();
    ds_wr16(KV_BULLET_CLASS, BULLET);
    ds_wr16(KV_BOMB_CLASS, BOMB);
    ds_wr8(KV_FLAK_CLASS, FLAK);
    ds_wr32(KV_SIM_TIME, NOW);
  }
  static bool is_live(const std::vector<far_ptr>& live, far_ptr item) {
    for (far_ptr p : live)
      if (p == item) return true;
    return false;
  }
  // 42 items: the given kinds (class, priority) from the oldest to the newest.
  std::vector<far_ptr> fill(const std::vector<std::pair<uint16_t, uint8_t>>& kinds) {
    std::vector<far_ptr> items;
    for (auto [cls, prio] : kinds) items.push_back(m.spawn(cls, prio));
    return items;
  }
};

TEST_F(Ordnance, MissionStartAndEnd) {
  EXPECT_EQ(pool_field0(ds_rd16(KV_ORD_POOL)), 42);
  EXPECT_EQ(ds_rd16(KV_DMG_CAPACITY), 42);
  EXPECT_EQ(ds_rd16(KV_DMG_USED), 0);
  EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), 5);
  // Every event of the step is the array's next; the 43rd gets 0.
  const uint16_t events = ds_rd16(KV_DMG_EVENTS);
  for (int i = 0; i < 42; ++i) EXPECT_EQ(dmg_event_alloc(), events + 8 * i);
  EXPECT_EQ(dmg_event_alloc(), 0);
  EXPECT_EQ(ds_rd16(KV_DMG_USED), 42);

  // A new mission: the rows stay, their count starts again at 0.
  ds_wr32(KV_WCAM_RELEASE_TIME, 77);
  const far_ptr row0 = ds_rd32(KV_ORD_CLASS_UPDATE);
  weapons_free();
  EXPECT_EQ(ds_rd16(KV_ORD_POOL), 0);
  EXPECT_EQ(ds_rd16(KV_DMG_EVENTS), 0);
  EXPECT_EQ(ds_rd16(KV_DMG_USED), 0);
  EXPECT_EQ(ds_rd16(KV_DMG_CAPACITY), 0);
  weapons_init(5);
  EXPECT_EQ(pool_field0(ds_rd16(KV_ORD_POOL)), 7);
  EXPECT_EQ(ds_rd16(KV_DMG_CAPACITY), 7);
  EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), 0);
  EXPECT_EQ(ds_rd32(KV_WCAM_RELEASE_TIME), 0u);
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_UPDATE), row0);
}

TEST_F(Ordnance, ClassRowsAndTheSeventeenthStops) {
  weapons_free();
  weapons_init(40);  // the count back to 0
  for (uint16_t i = 0; i < 16; ++i) {
    EXPECT_EQ(weapon_class_register(0x0900'0000u + i, 0x0A00'0000u + i), i);
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_ORD_CLASS_UPDATE + 4 * i)), 0x0900'0000u + i);
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_ORD_CLASS_DRAW + 4 * i)), 0x0A00'0000u + i);
  }
  const std::string msg = kit::fatal_message([] { weapon_class_register(0x0B00'0000, 0x0C00'0000); });
  EXPECT_NE(msg.find("weapon_class_register"), std::string::npos) << msg;
  EXPECT_NE(msg.find("16"), std::string::npos) << msg;
  // What lies after the table is untouched.
  EXPECT_EQ(ds_rd16(KV_DMG_CAPACITY), 42);
  EXPECT_EQ(ds_rd16(KV_ORD_CLASS_COUNT), 16);
}

TEST_F(Ordnance, UpdatesNewestFirstAndSkipsAClassWithoutUpdate) {
  const far_ptr a = m.spawn(BULLET, 1), b = m.spawn(INERT, 1), c = m.spawn(BOMB, 15);
  const uint16_t sp = dg_sp;
  ordnance_update();
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(OrdnanceMission::updated(), (std::vector<far_ptr>{c, a}));
  EXPECT_EQ(m.live(), (std::vector<far_ptr>{c, b, a}));
}

TEST_F(Ordnance, AHitBulletStaysForTheStepAndGoesWhenTheNextBegins) {
  const far_ptr bullet = m.spawn(BULLET, 1), other = m.spawn(BULLET, 1);
  ordnance_update();
  m.event(bullet, 0x1234, 9);  // the hit test of this step
  EXPECT_TRUE(is_live(m.live(), bullet));  // the damage model reads it
  OrdnanceMission::updated().clear();
  ordnance_update();
  EXPECT_EQ(m.live(), std::vector<far_ptr>{other});
  EXPECT_EQ(OrdnanceMission::updated(), std::vector<far_ptr>{other});  // freed before the walk
  EXPECT_EQ(ds_rd16(KV_DMG_USED), 0);
}

TEST_F(Ordnance, FlakBurstsAndBombsNamedByEventsStay) {
  const far_ptr burst = m.spawn(FLAK, 0), bomb = m.spawn(BOMB, 15), bullet = m.spawn(BULLET, 1);
  m.event(bomb);
  m.event(burst);
  m.event(bomb);
  m.event(0);  // a collision: no item
  m.event(bullet);
  ordnance_update();
  EXPECT_EQ(m.live(), (std::vector<far_ptr>{bomb, burst}));
  EXPECT_EQ(OrdnanceMission::updated(), (std::vector<far_ptr>{bomb, burst}));
  // The bomb leaves through the removal list once its update has run.
  OrdnanceMission::retire().insert(bomb);
  ordnance_update();
  EXPECT_EQ(m.live(), std::vector<far_ptr>{burst});
}

TEST_F(Ordnance, EventsAreDrainedLastToFirst) {
  const far_ptr a = m.spawn(BULLET, 1), b = m.spawn(BULLET, 1);
  ds_wr32(KV_WCAM_LAST_WEAPON, b);
  m.event(a);
  m.event(b);
  ordnance_update();
  EXPECT_EQ(ds_rd32(KV_WCAM_LAST_WEAPON), 0u);
  // a, freed last, heads the free list.
  EXPECT_EQ(m.spawn(BULLET, 1), a);
}

TEST_F(Ordnance, RetiredItemsAreFreedAfterEveryUpdateLastFirst) {
  const far_ptr a = m.spawn(BULLET, 1), b = m.spawn(BULLET, 1), c = m.spawn(BULLET, 1);
  OrdnanceMission::retire() = {a, c};
  ds_wr32(KV_WCAM_LAST_WEAPON, a);
  const uint16_t sp = dg_sp;
  ordnance_update();
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(OrdnanceMission::updated(), (std::vector<far_ptr>{c, b, a}));  // c retired, b still walked
  EXPECT_EQ(m.live(), std::vector<far_ptr>{b});
  EXPECT_EQ(ds_rd16(KV_ORD_REMOVAL_COUNT), 0);
  EXPECT_EQ(ds_rd32(KV_WCAM_LAST_WEAPON), 0u);
  // Retired c first, then a: c was listed first, so it is freed last.
  EXPECT_EQ(m.spawn(BULLET, 1), c);
}

TEST_F(Ordnance, AFollowedWeaponEndsAndTheViewReturns8000Later) {
  ds_wr8(0x5E3C, 1);  // the weapon view is active
  const far_ptr weapon = m.spawn(BULLET, 15);
  far_wr16(weapon + ORD_CLASS, static_cast<uint16_t>(BULLET | ORD_CLASS_FOLLOWED));
  for (uint16_t k = 0; k < 12; ++k) far_wr8(weapon + ORD_POS + k, static_cast<uint8_t>(0x40 + k));
  ds_wr32(KV_WCAM_FOLLOWED, weapon);
  ordnance_update();
  for (uint16_t k = 0; k < 12; ++k) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(KV_WCAM_POS + k)), 0x40 + k);

  m.event(weapon);
  ordnance_update();
  const uint16_t rec = m.view_rec();
  EXPECT_EQ(ds_rd32(KV_WCAM_FOLLOWED), 0u);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec + WVIEW_ENDED)), 1);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rec + WVIEW_LEAVE_TIME)), NOW + 8000);
  EXPECT_EQ(ds_rd8(KV_WCAM_ENDED_BYTE), 1);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), VIEW_CHANGE_WEAPON_ENDED);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE_NEXT), VIEW_CHANGE_WEAPON_ENDED);

  // Each step keeps of 3CB0h what 3CB4h still has, and clears 3CB4h.
  ds_wr32(KV_SIM_TIME, NOW + 8000);  // not yet past the return time
  ordnance_update();
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), VIEW_CHANGE_WEAPON_ENDED);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE_NEXT), 0u);
  ordnance_update();
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), 0u);
  ds_wr32(KV_SIM_TIME, NOW + 8001);
  ordnance_update();
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), VIEW_CHANGE_LEAVE_WEAPON);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE_NEXT), VIEW_CHANGE_LEAVE_WEAPON);
}

TEST_F(Ordnance, AFollowedWeaponRetiredByItsUpdateEndsTheViewToo) {
  const far_ptr rocket = m.spawn(BULLET, 1);
  far_wr16(rocket + ORD_CLASS, static_cast<uint16_t>(BULLET | ORD_CLASS_FOLLOWED));
  ds_wr32(KV_WCAM_FOLLOWED, rocket);
  OrdnanceMission::retire().insert(rocket);
  ds_wr32(KV_SIM_TIME, 0xFFFF'F000);  // the return time wraps
  ordnance_update();
  const uint16_t rec = m.view_rec();
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec + WVIEW_ENDED)), 1);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rec + WVIEW_LEAVE_TIME)), 0xFFFF'F000u + 8000);
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), VIEW_CHANGE_WEAPON_ENDED);
  // The removal list leaves the followed pointer and 1AFEh to the view.
  EXPECT_EQ(ds_rd32(KV_WCAM_FOLLOWED), rocket);
  EXPECT_EQ(ds_rd8(KV_WCAM_ENDED_BYTE), 0);
  // The weapon view off: nothing is followed or raised.
  ds_wr32(KV_SIM_TIME, 0x0000'2000);
  ordnance_update();
  ordnance_update();
  EXPECT_EQ(ds_rd32(KV_VIEW_CHANGE), 0u);
}

// ordnance_make_room on a full pool of 42: the kinds from the oldest to the
// newest, n, and which items (by age, 0 the oldest) are freed.
struct RoomCase {
  const char* name;
  std::vector<std::pair<uint16_t, uint8_t>> kinds;
  int16_t n;
  std::vector<int> freed;
};

std::vector<std::pair<uint16_t, uint8_t>> bullets(int k, uint8_t prio = 1) {
  return std::vector<std::pair<uint16_t, uint8_t>>(static_cast<size_t>(k), {BULLET, prio});
}
std::vector<std::pair<uint16_t, uint8_t>> operator+(std::vector<std::pair<uint16_t, uint8_t>> a,
                                                     const std::vector<std::pair<uint16_t, uint8_t>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Ordnance, MakeRoomChoosesExactly) {
  const std::vector<RoomCase> cases = {
      {"42 bullets: the newest goes", bullets(42), 1, {41}},
      {"the player's 42: the newest goes", bullets(42, 15), 1, {41}},
      {"the only item of the lowest priority is kept", bullets(41, 15) + bullets(1, 1), 1, {40}},
      {"one burst, the newest, among 41 bullets", bullets(41) + std::vector<std::pair<uint16_t, uint8_t>>{{FLAK, 0}},
       1, {40}},
      {"two bursts: the newest goes whatever its kind",
       std::vector<std::pair<uint16_t, uint8_t>>{{FLAK, 0}} + bullets(40) +
           std::vector<std::pair<uint16_t, uint8_t>>{{FLAK, 0}},
       1, {41}},
      {"three places: the newest of the higher priorities", bullets(39, 15) + bullets(3, 1), 3, {38, 37, 36}},
      {"a byte above 15 counts by its low bits", bullets(41, 1) + bullets(1, 0x10), 1, {40}},
      {"a bomb's 1Fh is priority 15", bullets(41, 0x1F) + bullets(1, 15), 1, {41}},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    weapons_free();
    weapons_init(40);
    const std::vector<far_ptr> items = fill(c.kinds);
    ASSERT_EQ(pool_field0(ds_rd16(KV_ORD_POOL)), 0);
    ordnance_make_room(c.n);
    const std::vector<far_ptr> live = m.live();
    std::vector<int> freed;
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
      if (!is_live(live, items[static_cast<size_t>(i)])) freed.push_back(i);
    EXPECT_EQ(freed, c.freed);
  }
}

TEST_F(Ordnance, MakeRoomWithLessThanNLiveFreesNothingItCannotCount) {
  // 3 live, 39 free: n = 41 asks for 2, but the walk is left 38 short and
  // takes them off: nothing is freed.
  fill(bullets(3));
  ordnance_make_room(41);
  EXPECT_EQ(m.live().size(), 3u);
  // Enough free already: nothing goes.
  ordnance_make_room(5);
  EXPECT_EQ(m.live().size(), 3u);
}

TEST_F(Ordnance, DrawThroughTheClassOrAsAPlainShape) {
  const far_ptr own = m.spawn(DRAWER, 1, 77), plain = m.spawn(INERT, 1, 88);
  for (uint16_t k = 0; k < 12; ++k) far_wr8(own + ORD_POS + k, static_cast<uint8_t>(k + 1));
  for (uint16_t k = 0; k < 6; ++k) far_wr8(own + ORD_ANGLES + k, static_cast<uint8_t>(k + 0x21));
  kit::DrawRecorder rec;
  const uint16_t sp = dg_sp;

  ordnance_draw(own);  // answers 0: drawn by the class
  EXPECT_EQ(OrdnanceMission::drawn(), std::vector<far_ptr>{own});
  EXPECT_TRUE(rec.calls().empty());

  OrdnanceMission::draw_answer() = 0x01;  // asks for the plain shape
  ordnance_draw(own);
  ASSERT_EQ(rec.calls().size(), 1u);
  const kit::DrawCall& c = rec.calls()[0];
  EXPECT_EQ(c.shape, 77);
  EXPECT_EQ(c.pos[0], 0x04030201);
  EXPECT_EQ(c.pos[2], 0x0C0B0A09);
  EXPECT_EQ(c.angles[2], 0x2625);
  EXPECT_EQ(c.state_ptr, 0);

  far_wr16(own + ORD_FLAGS, ORD_FLAG_PLAIN);  // plain without asking the class
  ordnance_draw(own);
  ordnance_draw(plain);
  EXPECT_EQ(OrdnanceMission::drawn().size(), 2u);
  EXPECT_EQ(rec.shapes(), (std::vector<uint16_t>{77, 77, 88}));
  EXPECT_EQ(dg_sp, sp);
}

}  // namespace

}  // namespace test_sim_ordnance
