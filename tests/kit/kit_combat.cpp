/*
 * Sets up a battle in the flight program's memory and drives it one step at a time. The
 * constructor silences outer services, plants the rules, opens the pools, registers the weapon
 * classes and then creates planes and ships, which use the damage models loaded before them. A
 * test calls fire to add bullets and heavy weapons to the pool, then step to move them and apply
 * the damage. The service hooks are global, so the destructor resets them.
 */
#include "kit/kit_combat.h"

#include "kit/kit_bytes.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "kit/kit_bombs.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_guns.h"
#include "kit/kit_hits.h"
#include "kit/kit_pilots.h"
#include "kit/kit_types.h"
#include "sim/bombs.h"
#include "sim/brain_class.h"
#include "sim/bullet_fly.h"
#include "sim/damage_apply.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/engines.h"
#include "sim/fmd_rec.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/impact_effects.h"
#include "sim/near_grid.h"
#include "sim/objects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/surface_impacts.h"
#include "sim/torpedoes.h"
#include "sim/waypoints.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/orient.h"

namespace kit {

namespace {


constexpr uint16_t STEP_TIME = 256;
// Room for a brain's scratch data on each plane; it must be no smaller than the 12 bytes planted
// for the states of plant_fight_rules.
constexpr uint16_t SCRATCH_BYTES = 24;
constexpr int16_t GEAR = 60;
constexpr int32_t ALT = 3000;
constexpr int32_t PAIR_GAP = 800;      // fighters of a pair, nose to nose
constexpr int32_t PAIR_SPACING = 3000;  // between pairs, beyond the planes' proximity
constexpr int32_t SHIP_X = -20000;      // ships west of the fight, 4000 apart
constexpr uint8_t AI_CLASS = 4;         // a plain computer pilot

int16_t quiet(int16_t, uint16_t, uint16_t, int16_t) { return 0; }
void no_pal_fx(uint16_t, uint8_t, int16_t) {}
void nothing() {}
// Answers 0 for every point, whatever its position, so no land has to be planted.
uint8_t open_sea(far_ptr) { return 0; }

void put_pos(uint16_t obj, int32_t x, int32_t y, int32_t alt) {
  ds_wr32(near_at(obj, OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(near_at(obj, OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(near_at(obj, OBJ_ALT), static_cast<uint32_t>(alt));
}

// The object's orientation block made over its own angles.
void own_angles(uint16_t obj, uint16_t heading) {
  // The heading goes in first because the orientation is computed from the angles. The object's
  // orientation pointer must already be set.
  ds_wr16(near_at(obj, OBJ_HEADING), heading);
  obj_set_angles(ds_rd16(near_at(obj, OBJ_ORIENT)), near_at(obj, OBJ_ANGLES));
}

}  // namespace

// The replacements are global and stay until the matching reset functions run, as in ~CombatGame;
// another caller has to reset them itself.
void silence_step_services() {
  damage_calls.play = quiet;
  death_sound.play = quiet;
  engine_calls = {quiet, no_pal_fx, nothing};
  gun_sound_calls.play = quiet;
  gun_sound_calls.play_rsv = quiet;
  impact_calls = {quiet, open_sea};
  impacts_sound.play = quiet;
}

void plant_fight_rules(uint16_t step_time) {
  // Seeds are planted before the simulation generator is started, so that each fight begins from
  // the same random state.
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  ds_wr16(KV_DT, step_time);
  ds_wr32(KV_SIM_TIME, 100000);
  ds_wr16(KV_FX_SHAPE_BASE, 0);
  ds_wr8(KV_MISSION_KIND, 0);
  ds_wr8(KV_REALISM_DAMAGE, 1);
  ds_wr8(KV_REALISM_FUEL, 1);
  ds_wr8(KV_REALISM_MIDAIR, 1);
  ds_wr8(KV_CRASH_SWITCH, 1);
  // Clears one run of bytes from the first band to the eighth byte of the computer pilots'
  // chances, which relies on the bands lying before the chances in memory.
  for (uint16_t b = KV_CRIT_BANDS_AI0; b < KV_CRIT_CHANCE_AI + 8; ++b) ds_wr8(b, 0);  // no critical hits
  damage_reset();
  // States that damage and death can switch a brain to; they have to exist before the first hit.
  for (uint16_t st : {KV_STATE_GOING_DOWN, KV_STATE_WRECK_ON_DECK, KV_STATE_PLANE_DEAD, KV_STATE_CARRIER_REL,
                      KV_HOLD_LIST_SECOND})
    plant_state(st, {.scratch = 12});
}

void plant_open_sea(SynthFlight& fl) {
  ds_wr16(KV_FIRST_CLASS1, 0);
  ds_wr16(KV_FIRST_LAYER0, 0);
  ds_wr32(KV_OBJ_LIST, make_far(cur_dgroup, fl.plant(std::vector<uint8_t>(8, 0))));
  plant_near_list(fl, {}, 0);
}

std::unique_ptr<OrdnanceMission> open_ordnance_and_effects(SynthFlight& fl) {
  auto m = std::make_unique<OrdnanceMission>(fl, std::vector<TestOrdnanceClass>{});
  fx_pool_create();
  // Three far pointers, 4 bytes apart, are cleared so that none refers to an effect outside the
  // new pool.
  for (uint16_t k = 0; k < 3; ++k) ds_wr32(near_at(KV_FX_REF, 4u * k), 0);
  return m;
}

CombatGame::CombatGame(const CombatSpec& s) : spec_(s) {
  d_ = std::make_unique<DamageGame>(
      4, FlightSpec{.arena_bytes = SYNTH_BUSY_ARENA, .scratch_bytes = SCRATCH_BYTES, .heap_at = SYNTH_BUSY_HEAP_AT});
  SynthFlight& fl = f();
  // No sound, no palette, open sea under every point: the outer services
  // the step reaches; and the heavy weapons' own.
  silence_step_services();
  bomb_calls.sx_play = quiet;
  torp_calls.ground_under = open_sea;
  prox_sound.play = quiet;

  // Resets the damage module, so it has to come before the models are loaded further down.
  plant_fight_rules(STEP_TIME);
  ds_wr8(KV_TORP_DUD, 0);
  ds_wr8(KV_TORP_BAD_DROP, 0);
  plant_state(KV_STATE_SHIP_SINKING, {});
  plant_open_sea(fl);

  // The pool, the damage queue and the effects; the bullet, bomb and
  // torpedo classes registered in the loaders' order.
  m_ = open_ordnance_and_effects(fl);
  plant_bullet_table(fl, {{.evict = 1, .damage = s.bullet_damage, .refire = 512, .speed = 300, .life = 6 * 256,
                           .range = 3600}});
  set_bullet_use(0, 1, 7);
  // The number returned by the registration is stored where the simulation looks up its bullet
  // class; bombs and torpedoes follow the same pattern.
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  plant_bomb_table(fl, {{.shape = 2, .weight = 0x30, .damage = 400, .blast = 100, .radius = 500}});
  ds_wr16(KV_BOMB_CLASS_NUM, weapon_class_register(codeptr_far(BOMB_UPDATE_FN), 0));
  plant_torp_table(fl, {{.shape = 3, .evict = 1, .damage = 500, .drop_speed = 20, .drop_alt = 400, .run_speed = 40,
                         .arm_dist = 100, .run_time = 40}});
  ds_wr16(KV_TORP_CLASS, weapon_class_register(codeptr_far(TORP_UPDATE_FN), codeptr_far(TORP_DRAW_FN)));
  // Rockets and flak are not registered here. Their class numbers get two distinct values far from
  // the small ones in use, so that no bullet, bomb or torpedo is taken for one.
  ds_wr16(KV_CLASS_ROCKET, 0x7FFF);
  ds_wr16(KV_CLASS_FLAK, 0x7FFE);

  // Slot 0: twin-engine planes, four zones at multiplier 1024, fuel use
  // 1 per zone step: the engines out on the wings, the nose and the tail
  // close to the centre, where the bullets' hit points (in the target's
  // frame) land, so that hits raise the damage level; slot 1: ships of
  // three parts, armour 1, size class 1.
  d_->model(0, plane_damage_file(0x0204, 1024, 1024, 1, 1, {{-200, 0, 0}, {200, 0, 0}, {0, 40, 0}, {0, -40, 0}}));
  d_->model(1, ship_damage_file(0x0113, 1024, {{0, 300, 0}, {0, 0, 0}, {0, -300, 0}}), true);
  ds_wr16(near_at(KV_SINK_LIFE, 8), 2000);

  // One FMD block and one box list serve all planes; the ships share a list of their own.
  const uint16_t fmd = fl.plant(std::vector<uint8_t>(FMD_SIZE, 0));
  ds_wr16(near_at(fmd, FMD_GEAR_HEIGHT), static_cast<uint16_t>(GEAR));
  const uint16_t boxes = plant_box_list(fl, {0, 120, {{{-40, -40, -40}, {40, 40, 40}}}});
  const uint16_t ship_boxes = plant_box_list(fl, {0, 400, {{{-60, -350, 0}, {60, 350, 150}}}});
  const std::string guns = gun_list_file(GUNS_A_PAIR, {{.rounds = 2000, .muzzle = {8, 10, 0}}});
  const uint16_t flights[2] = {fl.plant(std::vector<uint8_t>(FLT_SIZE, 0)), fl.plant(std::vector<uint8_t>(FLT_SIZE, 0))};

  // Creates a plane and appends it to planes_. The side also indexes flights, so it must be 0 or
  // 1. Call order matters: fighters first, so that shots_[i] belongs to planes_[i], and the player
  // last.
  auto plane = [&](uint8_t side, int32_t x, int32_t y, int32_t alt, uint16_t heading, bool armed) {
    const uint16_t p = d_->plane({.slot = 0, .tank_flag = 1, .fuel = 200, .fmd = fmd});
    ds_wr8(near_at(p, OBJ_SIDE), side);
    ds_wr16(near_at(p, OBJ_CLASS), 0x0003);
    ds_wr16(near_at(p, OBJ_FLIGHT), flights[side]);
    ds_wr16(near_at(p, OBJ_HITBOX), boxes);
    ds_wr8(near_at(p, PLANE_PILOT), 10);
    put_pos(p, x, y, alt);
    own_angles(p, heading);
    // Separate for each plane, since brains keep their own state in it.
    ds_wr16(near_at(p, OBJ_BRAIN + BRAIN_SCRATCH), fl.plant(std::vector<uint8_t>(SCRATCH_BYTES, 0)));
    d_->set_ai_class(p, AI_CLASS);
    if (armed) {
      arm_gun_plane(fl, p, guns, 0);
    } else {
      // Unarmed planes get zeroed blocks, so both gun pointers lead to valid, empty memory instead
      // of address 0.
      ds_wr16(near_at(p, OBJ_GUN_LIST), fl.plant(std::vector<uint8_t>(16, 0)));
      ds_wr16(near_at(p, OBJ_GUN_STATE), fl.plant(std::vector<uint8_t>(16, 0)));
    }
    planes_.push_back(p);
    return p;
  };
  // Pair 2 stands at x 6000: plane 4 at y 0 with heading 0, plane 5 at y 800 with heading 8000h,
  // half a turn, so each looks at the other.
  for (int k = 0; k < s.pairs; ++k) {
    const int32_t x = PAIR_SPACING * k;
    shots_.push_back(plant_shot(fl, plane(0, x, 0, ALT, 0, true), SHOT_EVICT_AI, 1));
    shots_.push_back(plant_shot(fl, plane(1, x, PAIR_GAP, ALT, 0x8000, true), SHOT_EVICT_AI, 1));
  }
  for (int k = 0; k < s.ships; ++k) {
    const uint16_t ship = d_->ship(1, 1, 0, 0);
    put_pos(ship, SHIP_X - 4000 * k, 0, 0);
    own_angles(ship, 0);
    ds_wr16(near_at(ship, OBJ_HITBOX), ship_boxes);
    ds_wr16(near_at(ship, OBJ_FLIGHT), flights[0]);
    ships_.push_back(ship);
  }
  // The bomber 1500 over the first ship; the torpedo plane low, 1500 south
  // of the second ship and heading at it; the player's plane far away.
  bomber_ = plane(1, SHIP_X, 0, 1500, 0, false);
  bomb_list_ = plant_bomb_list(fl, {0});
  release_ = plant_release(fl, bomber_, {SHIP_X, 0});
  torp_plane_ = plane(1, SHIP_X - 4000, -1500, 300, 0, false);
  // Body velocity and world displacement get the same value in their second word because heading 0
  // keeps the body axes in line with the world's.
  ds_wr16(near_at(torp_plane_, PLANE_FM + FM_BODY_VEL + 2), 240);
  ds_wr16(near_at(torp_plane_, PLANE_FM + FM_WORLD_DISP + 2), 240);
  torp_desc_ = fl.plant(std::vector<uint8_t>(TDESC_SIZE, 0));
  ds_wr16(near_at(torp_desc_, TDESC_PLANE), torp_plane_);
  ds_wr16(near_at(torp_desc_, TDESC_TYPE), 0);
  ds_wr16(near_at(torp_desc_, TDESC_SPEED), 210);
  // Created last because player() returns the final entry of planes_.
  const uint16_t me = plane(0, 0, -60000, 8000, 0, false);
  ds_wr16(KV_PLAYER_PLANE, me);

  // The object list (planes, then ships) for the hit tests.
  std::vector<uint16_t> all = planes_;
  all.insert(all.end(), ships_.begin(), ships_.end());
  // One word more than there are objects, left zero after the last entry; the counts below don't
  // include it.
  const uint16_t list = fl.plant(std::vector<uint8_t>(2 * all.size() + 2, 0));
  for (size_t i = 0; i < all.size(); ++i) ds_wr16(near_at(list, 2u * static_cast<uint32_t>(i)), all[i]);
  ds_wr16(KV_OBJECT_LIST, list);
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(all.size()));
  ds_wr16(KV_SHIP_COUNT, static_cast<uint16_t>(ships_.size()));
  // The ship list is the tail of the same array, not a copy. With 19 pairs there are 41 planes, so
  // it starts 82 bytes in; planes must therefore stay ahead of ships.
  ds_wr16(layout_var(G_ship_list), near_at(list, 2u * static_cast<uint32_t>(planes_.size())));

  ahead_ = fl.plant(std::vector<uint8_t>(6, 0));
  behind_ = fl.plant(std::vector<uint8_t>(6, 0));
  // The third word is the heading: half a turn for odd-numbered fighters, while ahead_ stays all
  // zero.
  ds_wr16(near_at(behind_, 4), 0x8000);
}

CombatGame::~CombatGame() {
  // The ordnance goes first, then the effect pool, both while d_ still holds the flight program's
  // memory. The resets after them cover the hooks set by silence_step_services and by the
  // constructor.
  m_.reset();
  fx_pool_free();
  bomb_calls_reset();
  damage_calls_reset();
  death_sound_reset();
  engine_calls_reset();
  gun_sound_reset();
  impact_calls_reset();
  torp_calls_reset();
  prox_sound_reset();
  impacts_sound_reset();
}

int CombatGame::fire(int step) {
  int shots = 0;
  for (size_t i = 0; i < shots_.size(); ++i) {
    const uint16_t p = planes_[i];
    if (obj_alive(p) == 0) continue;
    // Even indexes are side 0 and aim along heading 0, odd ones aim back. Dead fighters are
    // skipped without shifting the pairing of planes and shots.
    shots += gun_fire(FIRE_A, p, i % 2 == 0 ? ahead_ : behind_, shots_[i]);
  }
  // Step 0 counts as a multiple, so with 150 the drops come at steps 0, 150, 300. They are not
  // part of the returned number.
  if (spec_.heavy_every > 0 && step % spec_.heavy_every == 0) {
    bomb_release(bomb_list_, near_at(bomber_, OBJ_POS), ds_rd16(near_at(bomber_, OBJ_ORIENT)), release_);
    torp_drop(near_at(torp_plane_, OBJ_POS), TRP_DROP_OFFSET, near_at(torp_plane_, OBJ_ANGLES), torp_desc_);
  }
  return shots;
}

void CombatGame::step() {
  // Damage is applied after the three updates that can cause it, so a hit counts in the same step.
  // The clock moves last, so all four routines see the same time.
  ordnance_update();
  proximity_update();
  impacts_update();
  damage_apply();
  ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + STEP_TIME);
}

std::vector<far_ptr> CombatGame::effects() {
  std::vector<far_ptr> out;
  const uint16_t h = ds_rd16(KV_FX_POOL);
  // The size limit ends the walk even if the list loops: at most FX_POOL_EFFECTS + 1 entries come
  // back, and that extra one shows a test that the chain is broken.
  for (far_ptr e = pool_next(h, 0); e != 0 && out.size() <= FX_POOL_EFFECTS; e = pool_next(h, e)) out.push_back(e);
  return out;
}

}  // namespace kit
