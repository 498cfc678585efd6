// The computer pilots' run world: flights on the damage kit's planes.
#include "kit/kit_pilots_world.h"

#include <stdexcept>
#include <string>

#include "core/codeptr.h"
#include "core/layout.h"
#include "dos/kv_memory.h"
#include "kit/kit_bombs.h"
#include "kit/kit_brains.h"
#include "kit/kit_combat.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_fmd.h"
#include "kit/kit_guns.h"
#include "kit/kit_hits.h"
#include "kit/kit_pilots.h"
#include "kit/kit_targets.h"
#include "kit/kit_tasks.h"
#include "kit/kit_types.h"
#include "sim/bombs.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/bullet_fly.h"
#include "sim/damage_apply.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/dogfight_states.h"
#include "sim/elements.h"
#include "sim/engines.h"
#include "sim/flight_tasks.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/game_rng.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/impact_effects.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "sim/surface_impacts.h"
#include "sim/tactics.h"
#include "sim/torpedoes.h"
#include "sim/waypoints.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/orient.h"

namespace kit {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

constexpr uint16_t PW_STEP_TIME = 256;
constexpr uint16_t PW_SCRATCH_BYTES = 24;
constexpr int32_t MEMBER_SPACING = 400;  // line abreast: one element per flight

// Data-segment places of spotting's inputs, from their definitions.
constexpr uint16_t PW_PLANE_FLIGHTS = 0x4763, PW_SHIP_GROUPS = 0x4765;
constexpr uint16_t PW_VISIBILITY = 0x0858, PW_WEATHER = 0x477A;
constexpr uint16_t PW_SKY_SUN_HOUR = 0x1120, PW_SKY_SUNSET = 0x113A, PW_SKY_SUNRISE = 0x1142;
constexpr uint16_t PW_ATTR_RADIUS = 0x370C, PW_ATTR_ON = 0x3710, PW_DIR_COUNT = 0x647E;
constexpr uint16_t PILOT_INDEX = 0x55CE;
constexpr int16_t SHAPE_RADIUS = 40;
constexpr uint16_t SPOTTED = 195;



// A flight task descriptor with its routines (file-relative addresses).
constexpr uint16_t NO_ROUTINE = 0xFFFF;
void plant_task(uint16_t d, uint16_t steer_off, uint16_t act_off) {
  auto code = [](uint16_t off) {
    return off == NO_ROUTINE ? far_ptr{0} : codeptr_far(uint32_t{FLIGHT_CODE_SEG} << 16 | off);
  };
  plant_state(d, {.period = 512, .scratch = PW_SCRATCH_BYTES, .steer = code(steer_off), .act = code(act_off)});
}

}  // namespace

PilotsWorld::PilotsWorld(const PilotsSpec& s) : members_(s.members) {
  if (s.members < 1 || s.members > 4 || s.flights < 1) throw std::invalid_argument("PilotsWorld: 1..4 members");
  d_ = std::make_unique<DamageGame>(
      4, FlightSpec{.arena_bytes = SYNTH_BUSY_ARENA, .scratch_bytes = PW_SCRATCH_BYTES, .heap_at = SYNTH_BUSY_HEAP_AT});
  SynthFlight& fl = f();
  sounds_ = std::make_unique<SxRecorder>();
  // No sound, no palette, open sea; the rules of a fight.
  silence_step_services();
  plant_fight_rules(PW_STEP_TIME);
  plant_open_sea(fl);

  // The pool with the real bullet class, the damage queue, the effects.
  m_ = open_ordnance_and_effects(fl);
  plant_bullet_table(fl, {{.evict = 1, .damage = 40, .refire = 512, .speed = 300, .life = 8 * 256, .range = 3600}});
  set_bullet_use(0, 1, 7);
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  ds_wr16(KV_BOMB_CLASS_NUM, 0x7FFD);
  ds_wr16(KV_TORP_CLASS, 0x7FFC);
  ds_wr16(KV_CLASS_ROCKET, 0x7FFF);
  ds_wr16(KV_CLASS_FLAK, 0x7FFE);
  // Slot 0: twin-engine planes, zones near the centre where hits land.
  d_->model(0, plane_damage_file(0x0204, 1024, 1024, 1, 1, {{-200, 0, 0}, {200, 0, 0}, {0, 40, 0}, {0, -40, 0}}));

  // The states: the flight task states with their routines (flying ones
  // act through st_act_fly), the dogfight and tactics states bare; all
  // registered, so that every scratch block holds the largest.
  class_reset();
  plant_flight_states();
  plant_task(KV_STATE_WAYPOINTS, ST_WAYPOINTS_STEER_OFF, ST_ACT_FLY_OFF);
  plant_task(KV_STATE_ORBIT_HOME, ST_ORBIT_HOME_STEER_OFF, ST_ACT_FLY_OFF);
  plant_task(KV_STATE_ORBIT_WP, ST_ORBIT_WAYPOINT_STEER_OFF, ST_ACT_FLY_OFF);
  plant_task(KV_STATE_RETURN, ST_RETURN_STEER_OFF, ST_ACT_FLY_OFF);
  plant_task(KV_STATE_GOTO_TARGET, ST_GOTO_TARGET_STEER_OFF, ST_ACT_FLY_OFF);
  plant_task(KV_STATE_PATH, NO_ROUTINE, ST_PATH_ACT_OFF);
  flight_states_register();
  const FightPlant bare{.period = 512, .scratch = PW_SCRATCH_BYTES, .steer = false, .act = false, .think = false, .flags = false};
  plant_dogfight_states(bare);
  plant_tactic_states(bare);
  class_register_n(DF_STATE_COUNT, KV_DF_LIST);
  for (uint16_t d : {KV_STATE_PAIR_ATTACK, KV_STATE_TAC_B_PASS}) class_register(d);
  plant_target_tables(fl);

  // The planes, flight after flight; then flyable (type 0, pilot slot 0).
  const uint16_t boxes = plant_box_list(fl, {0, 120, {{{-40, -40, -40}, {40, 40, 40}}}});
  const std::string guns = gun_list_file(
      GUNS_A_PAIR, {{.rounds = ROUNDS, .muzzle = {8, 10, 0}, .arc_pitch = 0x3000, .arc_heading = 0x3000}});
  // One flight-model record for all until make_flyable plants theirs.
  const uint16_t fmd = fl.plant(std::vector<uint8_t>(FMD_SIZE, 0));
  const uint16_t array = fl.plant(std::vector<uint8_t>(FLT_SIZE * static_cast<size_t>(s.flights), 0));
  for (int k = 0; k < s.flights; ++k) {
    const auto flight = at(array, uint32_t{FLT_SIZE} * static_cast<uint32_t>(k));
    const auto side = static_cast<uint8_t>(k % 2);
    const int pair = k / 2;
    // Engaging: the flights of a pair face each other across the gap and
    // each orbits the other's start. Cruising: each flight orbits its own
    // start, the flights 40000 apart.
    const int32_t x = s.engage ? s.spacing * pair : 40000 * k;
    const int32_t y = s.engage && side == 1 ? s.gap : 0;
    const uint16_t heading = s.engage && side == 1 ? 0x8000 : 0;
    ds_wr8(at(flight, FLT_SIDE), side);
    set_home(fl, flight, x, s.engage ? s.gap - y : y, s.alt);
    std::vector<uint8_t> list;
    for (int i = 0; i < s.members; ++i) {
      const uint16_t p = d_->plane({.slot = 0, .tank_flag = 1, .fuel = 200, .fmd = fmd});
      if (p == 0) throw std::out_of_range("PilotsWorld: plane list full");
      ds_wr8(at(p, OBJ_SIDE), side);
      ds_wr16(at(p, OBJ_CLASS), 0x0003);
      ds_wr16(at(p, OBJ_FLIGHT), flight);
      ds_wr16(at(p, OBJ_HITBOX), boxes);
      ds_wr16(at(p, OBJ_BLOCK), fl.plant(std::vector<uint8_t>(8, 0)));
      ds_wr16(at(p, OBJ_SHAPE), 0);
      ds_wr8(at(p, PLANE_SEQ), static_cast<uint8_t>(planes_.size()));
      ds_wr32(at(p, OBJ_X), static_cast<uint32_t>(x + MEMBER_SPACING * i));
      ds_wr32(at(p, OBJ_Y), static_cast<uint32_t>(y));
      ds_wr32(at(p, OBJ_ALT), static_cast<uint32_t>(s.alt));
      ds_wr16(at(p, OBJ_HEADING), heading);
      arm_gun_plane(fl, p, guns, 0);
      list.push_back(static_cast<uint8_t>(p));
      list.push_back(static_cast<uint8_t>(p >> 8));
      planes_.push_back(p);
    }
    ds_wr16(at(flight, FLT_MEMBER_COUNT), static_cast<uint16_t>(s.members));
    ds_wr16(at(flight, FLT_MEMBERS), fl.plant(list));
    flights_.push_back(flight);
  }
  make_flyable(fl, planes_);
  for (uint16_t p : planes_) {
    // Cruising at throttle 230, full throttle, mass 1024.
    fm_init(at(p, PLANE_FM), at(p, OBJ_SHAPE), ds_rd16(at(p, PLANE_FM + FM_FMD)), ds_rd16(at(p, OBJ_ORIENT)), 230);
    ds_wr16(at(p, PLANE_THROTTLE), 256);
    ds_wr16(at(p, PLANE_MASS), 1024);
    if (class_alloc(p) == 0) throw std::runtime_error("PilotsWorld: no scratch block");
    brain_set_state(at(p, OBJ_BRAIN), KV_STATE_ORBIT_HOME);
  }
  // One pilot for all: keen eyes, looks often, a steady gunner.
  const uint16_t pilot = ds_rd16(ds_rd16(PILOT_INDEX));
  ds_wr16(at(pilot, 0), static_cast<uint16_t>(s.eyesight));
  ds_wr16(at(pilot, 2), 512);     // look factor
  ds_wr16(at(pilot, 8), 900);     // gun accuracy
  ds_wr16(at(pilot, 18), 100);    // least shot rating
  ds_wr16(at(pilot, 72), 0x7FFF); // never dazzled
  ds_wr16(at(pilot, 80), 20);     // hit tolerance

  // The lists: planes (the damage kit's), flights, their order, sides,
  // the object list for the hit tests.
  std::vector<uint8_t> order;
  for (uint16_t fl16 : flights_) {
    order.push_back(static_cast<uint8_t>(fl16));
    order.push_back(static_cast<uint8_t>(fl16 >> 8));
  }
  ds_wr16(layout_var(G_flights), array);
  ds_wr16(KV_FLIGHT_ORDER, fl.plant(order));
  ds_wr16(KV_FLIGHT_COUNT, static_cast<uint16_t>(s.flights));
  ds_wr16(PW_PLANE_FLIGHTS, static_cast<uint16_t>(s.flights));
  ds_wr16(PW_SHIP_GROUPS, 0);
  plant_side_lists(fl, planes_);
  const uint16_t objects = fl.plant(std::vector<uint8_t>(2 * planes_.size() + 2, 0));
  for (size_t i = 0; i < planes_.size(); ++i) ds_wr16(at(objects, 2u * static_cast<uint32_t>(i)), planes_[i]);
  ds_wr16(KV_OBJECT_LIST, objects);
  ds_wr16(KV_OBJECT_COUNT, static_cast<uint16_t>(planes_.size()));
  ds_wr16(KV_SHIP_COUNT, 0);
  ds_wr16(layout_var(G_ship_list), at(objects, 2u * static_cast<uint32_t>(planes_.size())));
  ds_wr16(KV_PLAYER_PLANE, 0);

  plant_clear_sight();
  elements_init();
}

void plant_clear_sight() {
  const far_ptr radii = mem_far_new(2, 0);
  if (radii == 0) throw std::runtime_error("plant_clear_sight: no DOS memory");
  far_wr16(radii, static_cast<uint16_t>(SHAPE_RADIUS));
  ds_wr32(PW_ATTR_RADIUS, radii);
  ds_wr16(PW_DIR_COUNT, 1);
  ds_wr8(PW_ATTR_ON, 1);
  ds_wr8(PW_WEATHER, 0);
  ds_wr16(PW_VISIBILITY, 1024);
  ds_wr16(PW_SKY_SUN_HOUR, 0x1000);
  ds_wr16(PW_SKY_SUNRISE, 0x1000);
  ds_wr16(PW_SKY_SUNSET, 0x1800);
}

PilotsWorld::~PilotsWorld() {
  elements_free();
  m_.reset();
  fx_pool_free();
  damage_calls_reset();
  death_sound_reset();
  engine_calls_reset();
  gun_sound_reset();
  impact_calls_reset();
  impacts_sound_reset();
}

std::vector<uint16_t> PilotsWorld::members(int i) const {
  const auto b = planes_.begin() + static_cast<std::ptrdiff_t>(i) * members_;
  return {b, b + members_};
}

uint64_t PilotsWorld::spotted(uint16_t plane) {
  uint64_t b = 0;
  for (uint16_t k = 0; k < 6; ++k) b |= uint64_t{ds_rd8(at(plane, SPOTTED + k))} << (8 * k);
  return b;
}

void PilotsWorld::frame() {
  world_ai_update();
  spotting_update();
  ordnance_update();
  damage_apply();
  ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + PW_STEP_TIME);
}

}  // namespace kit
