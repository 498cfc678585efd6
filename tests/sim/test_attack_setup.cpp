// Attack planning: the targets inside a place (values, names, damage,
// ranking and the choice among attackers), the attack state chosen against
// ships and places, the bomber split, the release of torpedoes, bombs and
// rockets, and the land check of the ships.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_attack.h"
#include "kit/kit_brains.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/attack_plan.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"

namespace test_sim_attack_setup {

namespace {

// The attack states and climb (descriptors of the flight program's data).
constexpr uint16_t DIVEBOMB = 0x14A5, TORPEDO = 0x14B9, GLIDE = 0x14CD, LOW = 0x14E1, BOMBER = 0x14F5,
                   ROCKET = 0x1509, STRAFE = 0x151D, CLIMB = 0x16B5, UNSET = 0;  // a state word the set-up leaves alone
constexpr uint16_t FLAGS26 = 26, FLAGS27 = 27, FLAGS28 = 28, FLAGS30 = 30, SIDE = 38, TASK = 2, HEADING = 20;
constexpr uint16_t SPEED = 108, MASS = 182, ROCKETS = 235, TORPEDO_BYTE = 241, STORES = 243;
constexpr uint16_t AC_STRAFE = 9, AC_CLASS = 56, AC_MOUNT = 109, AC_TANK = 127, SHIP_STRAFE = 109;
constexpr uint16_t PLAYER = 0x3B09, REALISM_AMMO = 0x42CD, CHECK_VECTOR = 0x1496, PLAYER_TORPEDO = 0x1498,
                   RELEASE_SOUND = 0x19F2, LEAST_GUN = 0x5A87;

uint16_t scratch(uint16_t q) { return static_cast<uint16_t>(kit::get16(q, 74 + 10)); }
uint16_t rd(uint16_t a, uint16_t off) { return ds_rd16(static_cast<uint16_t>(a + off)); }

// A world of planes and one ship, with the records they read, the attack
// states planted (flag bit 11: an attack) and the target tables: ground
// type 1 uses table 0 (class 1 worth its value in the name), type 2 no
// target.
struct AttackWorld {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w;
  kit::PilotDesk d{f};
  uint16_t place = 0;

  explicit AttackWorld(int planes = 4)
      : w{f, {{.kind = 0, .members = planes}, {.kind = 0, .members = 2}, {.kind = 1, .members = 1}}} {
    for (uint16_t s : {DIVEBOMB, TORPEDO, GLIDE, LOW, BOMBER, ROCKET, STRAFE}) kit::plant_state(s, {.flags = 0x0800});
    kit::plant_state(CLIMB, {});
    std::array<uint8_t, 26> area{};
    area[1] = 0;
    area[2] = 0x80;
    kit::plant_attack_tables(f, area, {{{{.cls = 1, .name = 40, .value = 100}, {.cls = 2, .name = 41, .value = 7}}}});
    // Misc types 0..3: class 1, 1, 2, 3.
    kit::plant_misc_classes(f, {1, 1, 2, 3});
    place = kit::plant_places(f, 1);
    ds_wr16(PLAYER, 0);
    ds_wr8(REALISM_AMMO, 1);
    for (int i = 0; i < planes; ++i) kit::PilotDesk::set_type(p(i), 1);
  }
  uint16_t p(int i) const { return w.member(0, i); }
  uint16_t flight() const { return w.flight(0); }
  uint16_t ship() const { return w.member(2, 0); }
  // The place's targets: i of value values[i] (misc type 0 or 1: class 1),
  // destroyed where the state is 255.
  std::vector<far_ptr> targets(const std::vector<kit::GroundTargetSpec>& specs, int first = 0) {
    const std::vector<far_ptr> t = kit::plant_ground_targets(f, specs);
    kit::put16(place, 24, first);
    kit::put16(place, 26, static_cast<int32_t>(specs.size()) - first);
    return t;
  }
  // A plane attacking the place's target t.
  void attacking(uint16_t q, far_ptr t, uint16_t state = BOMBER) {
    const uint16_t s = brain_set_state(static_cast<uint16_t>(q + 74), state);
    ds_wr16(static_cast<uint16_t>(s + 4), place);
    ds_wr32(static_cast<uint16_t>(s + 12), t);
  }
};

// A target of ground type 1 (table 0): misc types 0 and 1 are worth 100,
// 2 is worth 7, 3 has no entry; at (x, 2x, 30).
kit::GroundTargetSpec tgt(uint16_t misc, uint8_t state = 0, int32_t x = 0) {
  return {.obj_type = 1, .misc = misc, .state = state, .x = x, .y = 2 * x, .alt = 30};
}

TEST(AttackTargets, ValueNameAndDamageRatioOfAPlace) {
  AttackWorld g;
  kit::ShellRecorder shell;
  // Values 100 intact, 100 half destroyed (128), 7 destroyed, and a ground
  // type that is no target (value 0).
  const std::vector<far_ptr> t = g.targets({tgt(0), tgt(1, 128), tgt(2, 255), {.obj_type = 2, .misc = 0}});
  const far_ptr refs = ds_rd32(0x5142);
  auto ref = [&](int i) { return make_far(far_seg(refs), static_cast<uint16_t>(far_off(refs) + 6 * i)); };
  EXPECT_EQ(target_value(t[0], ref(0)), 100);
  EXPECT_EQ(target_value(t[2], ref(2)), 7);
  EXPECT_EQ(target_value(t[3], ref(3)), 0);
  EXPECT_EQ(target_name(t[2], ref(2)), kit::ShellRecorder::str_text(6, 41));
  EXPECT_EQ(target_name(t[3], ref(3)), 0u);
  // (0 + 100 x 128 >> 8 + 7) << 10 / 207.
  EXPECT_EQ(place_damage_ratio(g.place), (57 << 10) / 207);
  // The count reaching past the world's targets is cut at them.
  kit::put16(g.place, 26, 9);
  EXPECT_EQ(place_damage_ratio(g.place), (57 << 10) / 207);
  // All destroyed: 1024; no targets, or targets worth nothing: 0.
  for (int i = 0; i < 3; ++i) kit::set_target_state(i, 255);
  EXPECT_EQ(place_damage_ratio(g.place), 1024);
  kit::put16(g.place, 24, 3);
  kit::put16(g.place, 26, 1);
  EXPECT_EQ(place_damage_ratio(g.place), 0);
  kit::put16(g.place, 26, 0);
  EXPECT_EQ(place_damage_ratio(g.place), 0);
}

TEST(AttackTargets, AttackPointAndAimJitter) {
  AttackWorld g;
  const std::vector<far_ptr> t = g.targets({tgt(0, 0, 1000)});
  kit::BrainWorld::place(g.place, 5, 6, 7);
  const uint16_t s = g.f.plant(std::vector<uint8_t>(20, 0)), out = g.f.plant(std::vector<uint8_t>(12, 0));
  ds_wr16(static_cast<uint16_t>(s + 4), g.place);
  attack_point(s, out);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), 5);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 8))), 7);
  ds_wr32(static_cast<uint16_t>(s + 12), t[0]);
  attack_point(s, out);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), 1000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 2000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 8))), 30);

  // Spread 100: two draws in 0..199 on the first call, less 100; later
  // calls add the same jitter without drawing.
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  static std::vector<std::pair<uint16_t, int16_t>> draws;
  draws.clear();
  const kit::Keep<swb_rng_hook_fn> hook(swb_rng_hook,
                                        [](uint16_t v, int16_t, int16_t range) { draws.emplace_back(v, range); });
  g.d.pilot_i16(0, 10, 100);
  kit::PilotDesk::set_pilot(g.p(0), 0);
  aim_jitter(g.p(0), s, out);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].second, 200);
  const int32_t jx = draws[0].first - 100, jy = draws[1].first - 100;
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), 1000 + jx);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 2000 + jy);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 8))), 30);
  EXPECT_EQ(rd(s, 10) & 2, 2);
  aim_jitter(g.p(0), s, out);
  EXPECT_EQ(draws.size(), 2u);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out)), 1000 + 2 * jx);
}

TEST(AttackTargets, PickSubtargetRanksFourAndTakesTheOneFewestAttack) {
  AttackWorld g(6);
  // Values: class 1 = 100, class 2 = 7, class 3 = none (0). A destroyed
  // class-1 target; one before the place's first.
  const std::vector<far_ptr> t =
      g.targets({tgt(0), tgt(2), tgt(0, 255), tgt(3), tgt(2), tgt(1, 200), tgt(3)}, 1);
  // Ranked: t[5] (100), t[1] (7), t[4] (7), t[3] (0); t[6] (0) is the fifth.
  const uint16_t s = g.f.plant(std::vector<uint8_t>(20, 0));
  auto pick = [&](int16_t least_gun) {
    ds_wr32(static_cast<uint16_t>(s + 12), 0);
    ds_wr16(static_cast<uint16_t>(s + 4), g.place);
    pick_subtarget(s, least_gun);
    return ds_rd32(static_cast<uint16_t>(s + 12));
  };
  EXPECT_EQ(pick(-1), t[5]);
  // Two attack t[5], one t[1]; a down plane, a plane of another state and
  // one on another place do not count: t[4] has none.
  g.attacking(g.p(1), t[5]);
  g.attacking(g.p(2), t[5], CLIMB);
  g.attacking(g.p(3), t[1]);
  g.attacking(g.p(4), t[4]);
  kit::put8(g.p(4), FLAGS26, 0x01);
  g.attacking(g.p(5), t[4]);
  ds_wr16(static_cast<uint16_t>(scratch(g.p(5)) + 4), static_cast<uint16_t>(g.place + 1));
  EXPECT_EQ(pick(-1), t[4]);
  // Gun limit: class 2 needs gun type 6: least gun 5 leaves out t[1] and
  // t[4], so t[6] fills the list, not attacked; 6 does not.
  ds_wr8(static_cast<uint16_t>(LEAST_GUN + 8 * 2), 6);
  EXPECT_EQ(pick(5), t[3]);
  g.attacking(g.p(4), t[3]);
  kit::put8(g.p(4), FLAGS26, 0x00);
  EXPECT_EQ(pick(5), t[6]);
  EXPECT_EQ(pick(6), t[4]);
  // A ship attack, or a target chosen already: nothing changes.
  ds_wr16(static_cast<uint16_t>(s + 2), 1);
  ds_wr32(static_cast<uint16_t>(s + 12), 0);
  pick_subtarget(s, -1);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(s + 12)), 0u);
  ds_wr16(static_cast<uint16_t>(s + 2), 0);
  ds_wr32(static_cast<uint16_t>(s + 12), 0x12345678);
  pick_subtarget(s, -1);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(s + 12)), 0x12345678u);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.place + 30)), 0);
  // All destroyed: the place is finished.
  for (int i = 1; i < 7; ++i) kit::set_target_state(i, 255);
  EXPECT_EQ(pick(-1), 0u);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.place + 30)), 0x04);
}

TEST(AttackTargets, TwoTargetsFillTheListFourAttackersSplitAndTopTargetsRanks) {
  AttackWorld g;
  const std::vector<far_ptr> t = g.targets({tgt(2), tgt(0, 255), tgt(0)});
  const uint16_t s = g.f.plant(std::vector<uint8_t>(20, 0));
  // The list is t[2], t[0], t[2], t[0]: with t[2] attacked once, t[0].
  g.attacking(g.p(1), t[2]);
  ds_wr16(static_cast<uint16_t>(s + 4), g.place);
  pick_subtarget(s, -1);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(s + 12)), t[0]);
  // Four dive bombers set up one after another split two and two.
  ds_wr8(static_cast<uint16_t>(g.flight() + TASK), 0);
  g.d.aircraft_u8(1, AC_CLASS, 1);
  int on_t2 = 0, on_t0 = 0;
  for (int i = 0; i < 4; ++i) {
    kit::put8(g.p(i), FLAGS27, 0x40);
    ASSERT_EQ(place_attack_setup(g.p(i), g.place), 1);
    pick_subtarget(scratch(g.p(i)), -1);
    const far_ptr chosen = ds_rd32(static_cast<uint16_t>(scratch(g.p(i)) + 12));
    on_t2 += chosen == t[2] ? 1 : 0;
    on_t0 += chosen == t[0] ? 1 : 0;
  }
  EXPECT_EQ(on_t2, 2);
  EXPECT_EQ(on_t0, 2);
  const uint16_t out = g.f.plant(std::vector<uint8_t>(16, 0));
  EXPECT_EQ(top_targets(g.place, 4, out, -1), 2);
  EXPECT_EQ(ds_rd32(out), t[2]);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 4)), t[0]);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(out + 8)), 0u);
  EXPECT_EQ(top_targets(g.place, 1, out, -1), 1);
}

TEST(AttackSetup, BombersSplitTwoAndTwoOverTwoTargets) {
  AttackWorld g(6);
  const std::vector<far_ptr> t = g.targets({tgt(2), tgt(0, 255), tgt(0)});
  // Six members: one down, one without ordnance (its share is lost).
  for (int i = 0; i < 6; ++i) kit::put8(g.p(i), FLAGS27, 0x40);
  kit::put8(g.p(2), FLAGS26, 0x40);
  kit::put8(g.p(4), FLAGS27, 0x00);
  EXPECT_EQ(bombers_assign(g.flight(), g.place), 2);
  // Live members p0, p1, p3, p4, p5 take t[2], t[0], t[2], t[0], t[2].
  const struct {
    int i;
    far_ptr target;
  } sent[] = {{0, t[2]}, {1, t[0]}, {3, t[2]}, {5, t[2]}};
  for (const auto& c : sent) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(kit::state_of(g.p(c.i)), BOMBER);
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(scratch(g.p(c.i)) + 12)), c.target);
    // The ship flag and the place stay 0 (the bomber's destroyed test
    // then reads offset 0, as the flight program does).
    EXPECT_EQ(rd(scratch(g.p(c.i)), 2), 0);
    EXPECT_EQ(rd(scratch(g.p(c.i)), 4), 0);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p(c.i) + FLAGS28)) & 1, 1);
  }
  for (int i : {2, 4}) {
    EXPECT_EQ(kit::state_of(g.p(i)), g.w.idle());
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p(i) + FLAGS28)), 0);
  }
  // Nothing left: no bomber sent, the place not marked here.
  for (int i = 0; i < 3; ++i) kit::set_target_state(i, 255);
  kit::put_state(g.p(0), g.w.idle());
  EXPECT_EQ(bombers_assign(g.flight(), g.place), 0);
  EXPECT_EQ(kit::state_of(g.p(0)), g.w.idle());
}

TEST(AttackSetup, TheStateForAShipAndForAPlace) {
  AttackWorld g;
  const uint16_t p = g.p(0), ship = g.ship();
  kit::PilotDesk::set_type(ship, 1);
  struct Case {
    const char* what;
    uint8_t task, cls, b27, torpedo, rockets, can_strafe, ship_strafe;
    uint16_t vs_ship, vs_place;  // 0: nothing entered, answer 0
  } cases[] = {
      {"task kind 2 attacks low, armed or not", 2, 0, 0x00, 0, 0, 0, 0, LOW, LOW},
      {"a torpedo", 0, 3, 0x40, 1, 4, 1, 1, TORPEDO, ROCKET},
      {"a torpedo without ordnance bit", 0, 3, 0x00, 1, 0, 0, 0, 0, 0},
      {"a dive bomber", 0, 2, 0x40, 0, 0, 0, 0, GLIDE, GLIDE},
      {"bombs of a level bomber", 0, 3, 0x40, 0, 0, 0, 0, DIVEBOMB, BOMBER},
      {"bombs of a fighter", 0, 0, 0x40, 0, 3, 0, 0, DIVEBOMB, DIVEBOMB},
      {"rockets", 0, 0, 0x00, 0, 2, 1, 1, ROCKET, ROCKET},
      {"guns against a ship worth strafing", 0, 0, 0x00, 0, 0, 1, 1, STRAFE, STRAFE},
      {"guns against a ship not worth it", 0, 0, 0x00, 0, 0, 1, 0, 0, STRAFE},
      {"no more strafing", 0, 0, 0x20, 0, 0, 1, 1, 0, 0},
      {"nothing", 0, 0, 0x00, 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(static_cast<uint16_t>(g.flight() + TASK), c.task);
    g.d.aircraft_u8(1, AC_CLASS, c.cls);
    g.d.aircraft_u8(1, AC_STRAFE, c.can_strafe);
    g.d.ship_u8(1, SHIP_STRAFE, c.ship_strafe);
    g.d.give_guns(p, 0x2000, 7, 50, 0);
    kit::put8(p, FLAGS27, c.b27);
    kit::put8(p, TORPEDO_BYTE, c.torpedo);
    kit::put8(p, ROCKETS, c.rockets);
    kit::put8(p, FLAGS30, 0x08);  // side 1 for a torpedo
    kit::put_state(p, UNSET);
    EXPECT_EQ(ship_attack_setup(p, ship), c.vs_ship != 0 ? 1 : 0);
    EXPECT_EQ(kit::state_of(p), c.vs_ship);
    if (c.vs_ship != 0) {
      EXPECT_EQ(rd(scratch(p), 2), 1);
      EXPECT_EQ(rd(scratch(p), 4), ship);
      EXPECT_EQ(rd(scratch(p), 6), c.vs_ship == TORPEDO ? 1 : 0);
    }
    kit::put_state(p, UNSET);
    EXPECT_EQ(place_attack_setup(p, g.place), c.vs_place != 0 ? 1 : 0);
    EXPECT_EQ(kit::state_of(p), c.vs_place);
    if (c.vs_place != 0) {
      EXPECT_EQ(rd(scratch(p), 2), 0);
      EXPECT_EQ(rd(scratch(p), 4), g.place);
    }
  }
}

TEST(AttackSetup, TorpedoSide) {
  AttackWorld g;
  const uint16_t p = g.p(0), mate = g.p(1), ship = g.ship();
  ds_wr8(static_cast<uint16_t>(g.flight() + TASK), 0);
  g.d.aircraft_u8(1, AC_CLASS, 3);
  auto side = [&]() {
    kit::put8(p, FLAGS27, 0x40);
    kit::put8(p, TORPEDO_BYTE, 1);
    EXPECT_EQ(ship_attack_setup(p, ship), 1);
    EXPECT_EQ(kit::state_of(p), TORPEDO);
    return static_cast<int>(rd(scratch(p), 6));
  };
  // A stopped ship heading 0 at the origin: the plane on the -x side lies
  // at bearing 4000h (side 0), on the +x side at C000h (side 1).
  kit::BrainWorld::place(ship, 0, 0);
  kit::put16(ship, HEADING, 0);
  struct Case {
    const char* what;
    uint8_t plane30, ship30;
    int32_t x;
    int want;
  } cases[] = {
      {"stopped, plane to -x", 0x00, 0x00, -5000, 0},
      {"stopped, plane to +x", 0x00, 0x00, 5000, 1},
      {"plane's bit 3", 0x08, 0x00, -5000, 1},
      {"plane's bit 4", 0x10, 0x00, 5000, 0},
      {"land toward heading - 4000h", 0x00, 0x80, -5000, 1},
      {"land toward heading + 4000h", 0x00, 0x40, 5000, 0},
      {"land on both sides: side 1", 0x00, 0xC0, -5000, 1},
      {"the ship's bit 7 before the plane's bit 4", 0x10, 0x80, 5000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::put8(p, FLAGS30, c.plane30);
    kit::put8(ship, FLAGS30, c.ship30);
    kit::BrainWorld::place(p, c.x, 0, 500);
    EXPECT_EQ(side(), c.want);
  }
  // Moving: the side with fewer torpedo planes of the flight on this ship;
  // the player and planes on another ship do not count.
  kit::put8(p, FLAGS30, 0);
  kit::put8(ship, FLAGS30, 0);
  kit::put32(ship, 116, 0x10000);
  auto torpedo_on = [&](uint16_t q, uint16_t target, int16_t s) {
    const uint16_t sc = brain_set_state(static_cast<uint16_t>(q + 74), TORPEDO);
    ds_wr16(static_cast<uint16_t>(sc + 4), target);
    ds_wr16(static_cast<uint16_t>(sc + 6), static_cast<uint16_t>(s));
  };
  torpedo_on(mate, ship, 1);
  torpedo_on(g.p(2), static_cast<uint16_t>(ship + 2), 0);
  torpedo_on(g.p(3), ship, 0);
  ds_wr16(PLAYER, g.p(3));
  EXPECT_EQ(side(), 0);
  torpedo_on(mate, ship, 0);
  EXPECT_EQ(side(), 1);
  // A tie: one draw of 0..1.
  static std::vector<int16_t> ranges;
  ranges.clear();
  const kit::Keep<swb_rng_hook_fn> hook(swb_rng_hook, [](uint16_t, int16_t, int16_t range) { ranges.push_back(range); });
  ds_wr16(PLAYER, 0);
  torpedo_on(g.p(3), ship, 1);
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  const int s = side();
  EXPECT_TRUE(s == 0 || s == 1);
  EXPECT_EQ(ranges, std::vector<int16_t>{2});
}

TEST(AttackSetup, ReenterRepeatsTheSetUpOrClimbs) {
  AttackWorld g;
  const uint16_t p = g.p(0);
  ds_wr8(static_cast<uint16_t>(g.flight() + TASK), 0);
  g.d.aircraft_u8(1, AC_CLASS, 1);
  kit::put8(p, FLAGS27, 0x40);
  ASSERT_EQ(place_attack_setup(p, g.place), 1);
  ds_wr16(static_cast<uint16_t>(scratch(p) + 0), 3);
  EXPECT_EQ(attack_reenter(p), 1);
  EXPECT_EQ(kit::state_of(p), DIVEBOMB);
  EXPECT_EQ(rd(scratch(p), 0), 0);
  EXPECT_EQ(rd(scratch(p), 4), g.place);
  kit::put8(p, FLAGS27, 0x00);
  EXPECT_EQ(attack_reenter(p), 0);
  EXPECT_EQ(kit::state_of(p), CLIMB);
}

struct AttackRelease : ::testing::Test, AttackWorld {
  kit::AttackRecorder rec;
  kit::ShellRecorder shell;
  uint16_t point = 0;
  AttackRelease() {
    point = f.plant(std::vector<uint8_t>(12, 0));
    kit::put32(point, 0, 7000);
    kit::put32(point, 4, -8000);
    kit::put32(point, 8, 900);
    // Mount (-300, 50, 40); a drop tank of 200.
    for (const auto& [off, v] : {std::pair{0, -300}, std::pair{2, 50}, std::pair{4, 40}})
      ds_wr16(static_cast<uint16_t>(d.aircraft(1) + AC_MOUNT + off), static_cast<uint16_t>(v));
    ds_wr16(static_cast<uint16_t>(d.aircraft(1) + AC_TANK), 200);
    kit::put16(p(0), SPEED, 321);
    kit::put16(p(0), MASS, 1500);
  }
  // The check vector lies in place at 1496h; its z word is 149Ah.
  void check_vector_z(int16_t z) {
    ds_wr16(static_cast<uint16_t>(CHECK_VECTOR + 4), static_cast<uint16_t>(z));
  }
  std::vector<int64_t> messages() const {
    std::vector<int64_t> m;
    for (const kit::ShellCall& c : shell.of(kit::ShellCallKind::MsgShow)) m.push_back(c.args[0]);
    return m;
  }
};

TEST_F(AttackRelease, AComputerPilotsBombsAndTorpedo) {
  const uint16_t p = this->p(0);
  // Bombs: stations (3 x 2), (5 x 0), (9 x 1); a negative count is none.
  const uint8_t stations[] = {3, 2, 5, 0, 9, 1};
  for (uint16_t i = 0; i < 6; ++i) kit::put8(p, static_cast<uint16_t>(STORES + i), stations[i]);
  kit::put8(p, FLAGS27, 0x41);
  kit::put8(p, FLAGS26, 0x04);
  release_ordnance(p, point);
  auto bombs = rec.of(kit::AttackCallKind::BombRelease);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0].list, (std::vector<uint8_t>{3, 3, 3, 9}));
  EXPECT_EQ(bombs[0].position, p + 4);
  EXPECT_EQ(bombs[0].orient, static_cast<uint16_t>(kit::get16(p, 32)));
  const std::vector<uint8_t>& r = bombs[0].record;
  EXPECT_EQ(kit::recu16(r, 0), p);
  EXPECT_EQ(kit::rec32(r, 2), 7000);
  EXPECT_EQ(kit::rec32(r, 6), -8000);
  EXPECT_EQ(kit::rec32(r, 10), 0);  // aimed at altitude 0
  EXPECT_EQ(kit::rec16(r, 14), 321);
  EXPECT_EQ(kit::rec16(r, 16), -100);  // -300 x 85 / 256, rounded down
  EXPECT_EQ(kit::rec16(r, 18), 50);
  EXPECT_EQ(kit::rec16(r, 20), 15);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS27)), 0x01);
  EXPECT_EQ(kit::get16(p, MASS), 1024 + 200);
  EXPECT_TRUE(rec.of(kit::AttackCallKind::Sound).empty());
  EXPECT_TRUE(messages().empty());
  // Without a target the aim is all zero; without a tank the mass is 1024.
  rec.clear();
  kit::put8(p, STORES + 3, 0xFF);
  kit::put8(p, FLAGS26, 0x00);
  release_ordnance(p, 0);
  bombs = rec.of(kit::AttackCallKind::BombRelease);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0].list, (std::vector<uint8_t>{3, 3, 3, 9}));
  EXPECT_EQ(kit::rec32(bombs[0].record, 2), 0);
  EXPECT_EQ(kit::rec32(bombs[0].record, 6), 0);
  EXPECT_EQ(kit::get16(p, MASS), 1024);
  // A torpedo of a side-1 plane: type 0; side 0: type 1; no setting word.
  for (int side : {1, 0}) {
    rec.clear();
    kit::put8(p, FLAGS27, 0x40);
    kit::put8(p, TORPEDO_BYTE, 2);
    kit::put8(p, SIDE, static_cast<uint8_t>(side));
    ds_wr16(PLAYER_TORPEDO, 77);
    release_ordnance(p, point);
    const auto drops = rec.of(kit::AttackCallKind::TorpDrop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_TRUE(rec.of(kit::AttackCallKind::BombRelease).empty());
    EXPECT_EQ(drops[0].position, p + 4);
    EXPECT_EQ(drops[0].orient, p + 16);
    EXPECT_EQ(drops[0].number, -25);
    EXPECT_EQ(drops[0].record, (std::vector<uint8_t>{static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                                     static_cast<uint8_t>(side == 0 ? 1 : 0), 0, 0, 0, 0x41, 0x01}));
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS27)), 0x00);
  }
}

TEST_F(AttackRelease, ThePlayersReleases) {
  const uint16_t p = this->p(0);
  ds_wr16(PLAYER, p);
  kit::put8(p, STORES, 4);
  kit::put8(p, STORES + 1, 1);
  kit::put8(p, FLAGS27, 0x40);
  kit::put8(p, TORPEDO_BYTE, 0);
  // Level flight: the check vector turned by the plane's matrix keeps its
  // sign; pointing down, the release is refused with message 56.
  check_vector_z(-100);
  release_ordnance(p, 0);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(messages(), std::vector<int64_t>{static_cast<int64_t>(kit::ShellRecorder::str_text(1, 56))});
  EXPECT_EQ(kit::get16(p, MASS), 1500);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS27)), 0x40);
  struct Case {
    const char* what;
    uint8_t realism, torpedo;
    int16_t sound;
    uint8_t b27_after;
    int16_t message;
  } cases[] = {
      {"bombs, ordnance used up", 1, 0, 0, 0x00, 18},
      {"bombs, realism 0 keeps the ordnance bit", 0, 0, 1, 0x40, 18},
      {"torpedo, realism 0", 0, 1, 1, 0x40, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.clear();
    shell.clear();
    check_vector_z(0);
    ds_wr8(REALISM_AMMO, c.realism);
    ds_wr16(RELEASE_SOUND, static_cast<uint16_t>(c.sound));
    ds_wr16(PLAYER_TORPEDO, 77);
    kit::put8(p, FLAGS27, 0x40);
    kit::put8(p, TORPEDO_BYTE, c.torpedo);
    release_ordnance(p, 0);
    const auto sounds = rec.of(kit::AttackCallKind::Sound);
    ASSERT_EQ(sounds.size(), c.sound != 0 ? 1u : 0u);
    if (c.sound != 0) {
      EXPECT_EQ(sounds[0].number, 0);
      EXPECT_EQ(sounds[0].position, p + 4);
      EXPECT_EQ(sounds[0].velocity, p + 112);
      EXPECT_EQ(sounds[0].own, 1);
      EXPECT_EQ(rec.calls()[0].kind, kit::AttackCallKind::Sound);  // before the release
    }
    if (c.torpedo != 0) {
      const auto drops = rec.of(kit::AttackCallKind::TorpDrop);
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(kit::rec16(drops[0].record, 4), 77);
    }
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS27)), c.b27_after);
    EXPECT_EQ(messages(), std::vector<int64_t>{static_cast<int64_t>(kit::ShellRecorder::str_text(1, c.message))});
  }
  // Nothing in the stations, or a torpedo that did not leave: no message.
  for (int torpedo : {0, 1}) {
    shell.clear();
    rec.set_answer(0);
    kit::put8(p, STORES + 1, 0);
    kit::put8(p, TORPEDO_BYTE, static_cast<uint8_t>(torpedo));
    kit::put8(p, FLAGS27, 0x40);
    release_ordnance(p, 0);
    EXPECT_TRUE(messages().empty()) << torpedo;
  }
}

TEST_F(AttackRelease, Rockets) {
  const uint16_t p = this->p(0);
  const uint8_t fitted[] = {6, 4, 0x0F, 0x00};
  for (uint16_t i = 0; i < 4; ++i) kit::put8(p, static_cast<uint16_t>(ROCKETS + i), fitted[i]);
  rocket_release(p);
  auto fired = rec.of(kit::AttackCallKind::RocketFire);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].stations, p + ROCKETS);
  EXPECT_EQ(fired[0].position, p + 4);
  EXPECT_EQ(fired[0].orient, static_cast<uint16_t>(kit::get16(p, 32)));
  const std::vector<uint8_t>& r = fired[0].record;
  EXPECT_EQ(kit::recu16(r, 0), p);
  EXPECT_EQ(kit::rec16(r, 2), 15);
  EXPECT_EQ(kit::rec16(r, 4), 321);
  EXPECT_EQ(kit::rec16(r, 6), -300);  // the mount as it stands
  EXPECT_EQ(kit::rec16(r, 8), 50);
  EXPECT_EQ(kit::rec16(r, 10), 40);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + ROCKETS)), 5);
  // The player with realism 0: the four bytes are put back.
  ds_wr16(PLAYER, p);
  ds_wr8(REALISM_AMMO, 0);
  rocket_release(p);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + ROCKETS)), 5);
  ds_wr8(REALISM_AMMO, 1);
  rocket_release(p);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + ROCKETS)), 4);
}

TEST(AttackLand, ShipsAtTheEndOrHomeOfTheirRouteProbeBothSides) {
  AttackWorld g;
  kit::AttackRecorder rec;
  const uint16_t ship = g.ship(), group = g.w.flight(2);
  const uint16_t list = g.f.plant({static_cast<uint8_t>(ship), static_cast<uint8_t>(ship >> 8)});
  ds_wr16(layout_var(G_ship_list), list);
  ds_wr16(0x4774, 1);
  // A route of two waypoints; home is the second.
  const uint16_t wp0 = g.f.plant(std::vector<uint8_t>(16, 0)), wp1 = g.f.plant(std::vector<uint8_t>(16, 0));
  const uint16_t wps = g.f.plant({static_cast<uint8_t>(wp0), static_cast<uint8_t>(wp0 >> 8), static_cast<uint8_t>(wp1),
                                  static_cast<uint8_t>(wp1 >> 8)});
  kit::put16(group, 24, 2);
  kit::put16(group, 26, wps);
  kit::put16(group, 10, wp1);
  kit::BrainWorld::place(ship, 1000, 2000);
  kit::put16(ship, HEADING, 0);
  struct Case {
    const char* what;
    int16_t cursor;
    int32_t land_x;  // land east of this x (heading - 4000h points to +x), or west of -land_x
    bool east;
    uint8_t want;
    size_t probes;
  } cases[] = {
      {"mid-route: not checked", 0, 0, true, 0x00, 0},
      {"at home, land 9900 east", 1, 1000 + 9900, true, 0x80, 200},
      {"route ended, land 9901 east: too far", 2, 1000 + 9901, true, 0x00, 200},
      {"cursor before the route, land west", -1, -50, false, 0x40, 100 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.clear();
    kit::put8(ship, FLAGS30, 0);
    kit::put16(group, 22, c.cursor);
    rec.set_land([c](int32_t x, int32_t y) {
      EXPECT_EQ(y, 2000);
      return c.east ? x >= c.land_x : x <= c.land_x;
    });
    ships_land_check();
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(ship + FLAGS30)), c.want);
    EXPECT_EQ(rec.probes().size(), c.probes);
    if (c.probes == 200) {
      EXPECT_EQ(rec.probes()[0].first, 1000);
      EXPECT_EQ(rec.probes()[99].first, 1000 + 9900);
      EXPECT_EQ(rec.probes()[199].first, 1000 - 9900);
    }
  }
}

}  // namespace

}  // namespace test_sim_attack_setup
