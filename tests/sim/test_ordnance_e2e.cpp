// A scripted engagement through the real routines: a computer plane fires
// its guns at an enemy plane and then at a ground object, step after step;
// its bullets fly, are tested against the planes and the near list's ground
// object, spark, splash and damage, and the next ordnance step drains their
// damage events. Two runs from the same start end with the same memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_frame.h"
#include "kit/kit_guns.h"
#include "kit/kit_hits.h"
#include "kit/kit_maths.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_types.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/damage_load.h"
#include "sim/guns.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/scene_effects.h"

namespace test_sim_ordnance_e2e {

namespace {

using kit::V3;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

constexpr int STEPS = 500;
constexpr int AT_PLANE_UNTIL = 200;  // then at the ground object
constexpr int CEASE_FIRE = 400;      // every bullet is gone 13 steps later
constexpr uint16_t STEP_TIME = 256;  // one nominal frame

// The shooter at 600 looks along +y; the enemy plane 1500 ahead weaves
// across its line (its boxes hit only near it); the ground object (misc type 2, damageable) lies 1200
// ahead on the water, 26.6 degrees below the line.
constexpr V3 SHOOTER = {0, 0, 600}, ENEMY = {0, 1500, 600}, GROUND = {0, 1200, 0};
constexpr uint16_t AIM_DOWN = static_cast<uint16_t>(-4836);
constexpr uint16_t GROUND_TYPE = GROUND_DAMAGEABLE | 2;

// Effect shapes 0..40 (the bullet's, the sparks', the splashes' and the
// explosions'); shape 2 is also the ground object's, a box 200 wide and
// 150 high. Misc types 0..3 of class 2.
kit::SceneWorld engagement_world() {
  kit::SceneWorld w;
  for (int i = 0; i <= 40; ++i) {
    kit::ShapeDef s = kit::scene_shape(static_cast<int16_t>(50 + i));
    s.variant_counts = {4};
    if (i == 2) {
      s.box_min = {-100, -100, 0};
      s.box_max = {100, 100, 150};
    }
    w.shapes.push_back(s);
  }
  for (uint16_t t = 0; t < 4; ++t) w.misc_types.push_back({2, t});
  return w;
}

// The impacts' sound requests go nowhere while it lives.
struct QuietImpacts {
  QuietImpacts() { impact_calls.play = [](int16_t, uint16_t, uint16_t, int16_t) -> int16_t { return 0; }; }
  ~QuietImpacts() { impact_calls_reset(); }
  QuietImpacts(const QuietImpacts&) = delete;
  QuietImpacts& operator=(const QuietImpacts&) = delete;
};

// What a run saw and where it ended.
struct Outcome {
  std::vector<uint8_t> memory;
  int plane_hits = 0;       // damage events naming the enemy plane
  int other_hits = 0;       // naming anything else
  int shots = 0;            // bullets that left the guns
  int most_live = 0;        // the pool's peak
  uint8_t ground_state = 0; // the ground object's state byte at the end
  int live_at_end = -1, events_at_end = -1;
  uint16_t rounds_left = 0;
  int effects = 0;          // effects in the pool at the end
};

Outcome engage() {
  Outcome out;
  kit::FrameGame g{engagement_world()};
  kit::SynthFlight& f = g.f();
  kit::ShellRecorder shell;
  kit::GunSoundRecorder gun_sounds;
  const QuietImpacts quiet;

  // Bullet type 0: speed 300 per step, refire every second step, life 12
  // steps, damage 5.
  kit::plant_bullet_table(f, {{.evict = 1, .damage = 5, .refire = 512, .speed = 300, .life = 12 * 256,
                               .range = 3600}});
  kit::set_bullet_use(0, 1, 7);
  ds_wr16(KV_DT, STEP_TIME);
  ds_wr32(KV_SIM_TIME, 100000);
  ds_wr16(FXS_EFFECT_BASE, 0);
  ds_wr16(KV_FX_SHAPE_BASE, 0);
  ds_wr16(KV_HIT_VIEW_MODE, 0);
  // Ground-object class 2: explosion life 30, least power 0, damage x 1.
  for (uint16_t r = 0; r < GROUND_DAMAGE_ROWS; ++r)
    for (uint16_t w = 0; w < 4; ++w) ds_wr16(at(KV_GROUND_DAMAGE, 8u * r + 2u * w), 0);
  ds_wr16(at(KV_GROUND_DAMAGE, 8u * 2 + GDMG_LIFE), 30);
  ds_wr16(at(KV_GROUND_DAMAGE, 8u * 2 + GDMG_MULTIPLIER), 1024);

  const uint16_t boxes = kit::plant_box_list(f, {0, 120, {{{-40, -40, -40}, {40, 40, 40}}}});
  const kit::HitWorld world(f, {{SHOOTER, {}, 0, boxes}, {ENEMY, {}, 1, boxes}});
  const uint16_t shooter = world.plane(0), enemy = world.plane(1);
  const kit::GunPlane guns =
      kit::arm_gun_plane(f, shooter, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 400, .muzzle = {8, 10, 0}}}), 0);
  const uint16_t shot = kit::plant_shot(f, shooter, SHOT_EVICT_AI, 1);
  const kit::GroundTarget ground = kit::plant_ground_target(f, GROUND_TYPE, GROUND);
  kit::plant_near_list(f, {ground.obj}, 1);
  const uint16_t aim = f.plant(std::vector<uint8_t>(6, 0));

  // The effects are made near the shooter, the viewer.
  fx_update_ref(kit::plant_lvec(f, SHOOTER));

  // The bullet class first, as the loaders register them at program start
  // (bullets, bombs, torpedoes, rockets, then the flak bursts).
  kit::OrdnanceMission mission{f, {}};
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  ds_wr16(KV_BOMB_CLASS, 1);
  ds_wr16(KV_TORP_CLASS, 2);
  ds_wr16(KV_ROCKET_CLASS, 3);
  ds_wr8(KV_FLAK_CLASS, 4);

  for (int step = 0; step < STEPS; ++step) {
    // The enemy weaves 450 across the line and back.
    const int32_t phase = step % 60;
    ds_wr32(at(enemy, OBJ_X), static_cast<uint32_t>((phase < 30 ? phase : 60 - phase) * 30 - 450));
    if (step < CEASE_FIRE) {
      ds_wr16(at(aim, 0), step < AT_PLANE_UNTIL ? 0 : AIM_DOWN);  // pitch; roll and heading 0
      out.shots += gun_fire(FIRE_A, shooter, aim, shot);
    }
    ordnance_update();
    // This step's hits, drained by the next step.
    const uint16_t events = ds_rd16(KV_DMG_EVENTS);
    for (uint16_t e = 0; e < ds_rd16(KV_DMG_USED); ++e)
      (ds_rd16(at(events, DMG_EVENT_SIZE * e + DMG_OBJECT)) == enemy ? out.plane_hits : out.other_hits) += 1;
    out.most_live = std::max(out.most_live, static_cast<int>(mission.live().size()));
    ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + STEP_TIME);
  }
  out.ground_state = far_rd8(ground.state());
  out.live_at_end = static_cast<int>(mission.live().size());
  out.events_at_end = static_cast<int16_t>(ds_rd16(KV_DMG_USED));
  out.rounds_left = ds_rd16(at(guns.state, GST_ROUNDS));
  out.effects = static_cast<int>(g.effects().size());
  out.memory.assign(mem, mem + MEM_SIZE);  // all of it, the VGA window too
  return out;
}

TEST(OrdnanceEngagement, FiveHundredStepsEndAlikeWithTheirHitsRecordedAndThePoolEmpty) {
  const Outcome a = engage();
  const Outcome b = engage();
  // The guns fired every second step until the cease-fire, one round each.
  EXPECT_EQ(a.shots, CEASE_FIRE / 2);
  EXPECT_EQ(a.rounds_left, 400 - CEASE_FIRE / 2);
  // Hits on the enemy plane, none on the shooter; the ground object took
  // enough of the bullets that reached it to be destroyed.
  EXPECT_GT(a.plane_hits, 0);
  EXPECT_LT(a.plane_hits, AT_PLANE_UNTIL / 2);  // at most one a shot; the weave makes some miss
  EXPECT_EQ(a.other_hits, 0);
  EXPECT_EQ(a.ground_state, GROUND_DESTROYED);  // 5 a hit: 51 hits of 100 shots
  // Several bullets in flight at once, all gone at the end with their
  // events drained.
  EXPECT_GT(a.most_live, 3);
  EXPECT_EQ(a.live_at_end, 0);
  EXPECT_EQ(a.events_at_end, 0);
  EXPECT_GT(a.effects, 0);

  EXPECT_EQ(a.plane_hits, b.plane_hits);
  EXPECT_EQ(a.ground_state, b.ground_state);
  ASSERT_EQ(a.memory.size(), b.memory.size());
  size_t first_diff = a.memory.size();
  for (size_t i = 0; i < a.memory.size(); ++i)
    if (a.memory[i] != b.memory[i]) {
      first_diff = i;
      break;
    }
  EXPECT_EQ(first_diff, a.memory.size()) << "memory differs first at linear " << std::hex << first_diff;
}

}  // namespace

}  // namespace test_sim_ordnance_e2e
