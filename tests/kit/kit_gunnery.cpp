/*
 * Builds a small gun-fight world in the emulated data segment: the constructor plants the tables
 * and empty lists and stores their addresses at the fixed places the simulation reads. plane()
 * then adds a record that finds its AI class through those tables and joins the lists, while
 * flight(), make_player() and pilot() link or repoint what is already planted. plant_rng_draws()
 * needs no world and overwrites the generator's table and cursors, so that a test chooses the next
 * draws.
 */
#include "kit/kit_gunnery.h"

#include "kit/kit_bytes.h"

#include <stdexcept>

#include "core/mem.h"
#include "kit/kit_types.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/game_rng.h"
#include "sim/goal_state.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/orient.h"
#include "world/scene_effects.h"

namespace kit {

namespace {


// Layout facts, written here from the records' descriptions.
constexpr uint16_t PLANE_BYTES = 264;
constexpr uint16_t ORIENT_BYTES = 42;
constexpr uint16_t GW_FLIGHT_BYTES = 86;
constexpr uint16_t GW_AIRCRAFT_BYTES = 160;
constexpr uint16_t AI_CLASS_AT = 56;
constexpr uint16_t GW_PROFILE_BYTES = 112;
constexpr uint16_t SLOTS = 194;
constexpr uint16_t ROOM = 32;
constexpr uint8_t CLASSES = 4;
// DGROUP places.
constexpr uint16_t GW_PLANE_LIST = 0x475B, GW_PLANE_COUNT = 0x4776, PLAYER = 0x3B09, MISSION_KIND = 0x477C;
constexpr uint16_t SIDE1_LIST = KV_SIDE1_PLANES, SIDE0_LIST = KV_SIDE0_PLANES, SIDE1_COUNT = KV_SIDE1_PLANE_COUNT,
                   SIDE0_COUNT = KV_SIDE0_PLANE_COUNT;
constexpr uint16_t GW_AIRCRAFT_RECS = 0x55D2, GW_AIRCRAFT_SLOT = 0x54BC, GW_PILOT_INDEX = 0x55CE;
constexpr uint32_t START_TIME = 100000;

// list and count are the addresses of the pointer word and the count word, not their values. With
// the count at 32 the call throws before it writes anything.
void append(uint16_t list, uint16_t count, uint16_t obj) {
  const uint16_t n = ds_rd16(count);
  if (n >= ROOM) throw std::out_of_range("gunnery world: list full");
  ds_wr16(near_at(ds_rd16(list), 2u * n), obj);
  ds_wr16(count, static_cast<uint16_t>(n + 1));
}

}  // namespace

GunneryWorld::GunneryWorld(SynthFlight& f, int16_t speed) : f_(f) {
  plant_bullet_table(f, {{.damage = 1, .refire = 1, .speed = speed, .life = 100, .range = 20000}});
  set_bullet_use(0, 1, 0);
  plant_ordnance_pool(64);
  ds_wr16(KV_BULLET_CLASS, 0);
  ds_wr16(FXS_EFFECT_BASE, 0);
  ds_wr32(KV_SIM_TIME, START_TIME);
  const uint16_t recs = f.plant(std::vector<uint8_t>(2u * CLASSES, 0));
  for (uint8_t c = 0; c < CLASSES; ++c) {
    std::vector<uint8_t> rec(GW_AIRCRAFT_BYTES, 0);
    rec[AI_CLASS_AT] = c;
    ds_wr16(near_at(recs, 2u * c), f.plant(rec));
    // Type 1 + c maps to slot c, matching the type plane() writes: AI class 2 gives type 3, whose
    // slot byte at 54BFh is 2, and record 2 holds 2 at +56. A Gunner's ai_class must therefore
    // stay below 4.
    ds_wr8(near_at(GW_AIRCRAFT_SLOT, 1u + c), c);
  }
  ds_wr16(GW_AIRCRAFT_RECS, recs);
  pilots_ = f.plant(std::vector<uint8_t>(2u * SLOTS, 0));
  const uint16_t blank = f.plant(std::vector<uint8_t>(GW_PROFILE_BYTES, 0));
  // Every slot starts on the same zeroed profile, so a write through one slot's pointer would show
  // in all of them. pilot() plants a separate record for that reason.
  for (uint16_t i = 0; i < SLOTS; ++i) ds_wr16(near_at(pilots_, 2u * i), blank);
  ds_wr16(GW_PILOT_INDEX, pilots_);
  planes_ = f.plant(std::vector<uint8_t>(2u * ROOM, 0));
  side0_ = f.plant(std::vector<uint8_t>(2u * ROOM, 0));
  side1_ = f.plant(std::vector<uint8_t>(2u * ROOM, 0));
  ds_wr16(GW_PLANE_LIST, planes_);
  ds_wr16(SIDE0_LIST, side0_);
  ds_wr16(SIDE1_LIST, side1_);
  for (const uint16_t c : {GW_PLANE_COUNT, SIDE0_COUNT, SIDE1_COUNT}) ds_wr16(c, 0);
  ds_wr16(PLAYER, 0);
  ds_wr8(MISSION_KIND, 0);
}

uint16_t GunneryWorld::plane(const Gunner& g) {
  const uint16_t p = f_.plant(std::vector<uint8_t>(PLANE_BYTES, 0));
  ds_wr8(near_at(p, OBJ_KIND), KIND_PLANE);
  ds_wr8(near_at(p, OBJ_TYPE), static_cast<uint8_t>(1 + g.ai_class));
  ds_wr8(near_at(p, OBJ_SIDE), g.side);
  ds_wr8(near_at(p, PLANE_PILOT), g.pilot);
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr32(near_at(p, OBJ_POS + 4u * i), static_cast<uint32_t>(g.pos[i]));
    ds_wr16(near_at(p, OBJ_ANGLES + 2u * i), static_cast<uint16_t>(g.angles[i]));
    ds_wr16(near_at(p, PLANE_FM + FM_WORLD_DISP + 2u * i), static_cast<uint16_t>(g.vel[i]));
  }
  const uint16_t block = f_.plant(std::vector<uint8_t>(ORIENT_BYTES, 0));
  // The block is derived from the angles in the record, so they have to be stored first.
  obj_set_angles(block, near_at(p, OBJ_ANGLES));
  ds_wr16(near_at(p, OBJ_ORIENT), block);
  // arm_gun_plane reads the gun count from the list's first word, so a Gunner without guns still
  // needs a list file, not an empty string.
  arm_gun_plane(f_, p, g.guns.empty() ? gun_list_file(0, {}) : g.guns, g.shift);
  // This list takes the planes of both sides, so the 33rd plane throws here, before a side list
  // changes.
  append(GW_PLANE_LIST, GW_PLANE_COUNT, p);
  // Any side other than 0 goes into the side-1 list.
  if (g.side == 0)
    append(SIDE0_LIST, SIDE0_COUNT, p);
  else
    append(SIDE1_LIST, SIDE1_COUNT, p);
  return p;
}

void GunneryWorld::make_player(uint16_t plane) {
  ds_wr16(PLAYER, plane);
  ds_wr8(near_at(plane, PLANE_PILOT), PILOT_PLAYER);
}

// Replaces the whole profile: a second call for a slot starts again from zeros and keeps nothing
// of the first. The slot must be below 194, the length of the pointer table.
void GunneryWorld::pilot(uint8_t slot, int16_t accuracy, int16_t least, int16_t tolerance) {
  std::vector<uint8_t> prof(GW_PROFILE_BYTES, 0);
  auto put = [&](size_t off, int16_t v) {
    // Low byte first: 300 is stored as 2Ch, 01h.
    prof[off] = static_cast<uint8_t>(v);
    prof[off + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  put(8, accuracy);
  put(18, least);
  put(80, tolerance);
  ds_wr16(near_at(pilots_, 2u * slot), f_.plant(prof));
}

uint16_t GunneryWorld::flight(const std::vector<uint16_t>& members) {
  const uint16_t fl = f_.plant(std::vector<uint8_t>(GW_FLIGHT_BYTES, 0));
  // The extra word leaves a zero after the last member and gives an empty flight a list too.
  const uint16_t list = f_.plant(std::vector<uint8_t>(2u * members.size() + 2u, 0));
  for (size_t i = 0; i < members.size(); ++i) {
    ds_wr16(near_at(list, 2u * static_cast<uint32_t>(i)), members[i]);
    // A plane put into two flights names the later one, though the earlier list still holds it.
    ds_wr16(near_at(members[i], OBJ_FLIGHT), fl);
  }
  ds_wr16(near_at(fl, FLT_MEMBER_COUNT), static_cast<uint16_t>(members.size()));
  ds_wr16(near_at(fl, FLT_MEMBERS), list);
  return fl;
}

int GunneryWorld::bullets() const { return pool_misc(ds_rd16(KV_ORD_POOL)); }

void GunneryWorld::later(uint32_t dt) { ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + dt); }

// Draw 0 adds lag[55] and lag[24], draw i >= 1 lag[i - 1] and lag[24 + i]
// (k and j step on together from 55 and 24): for the first 25 draws the
// two sets of places do not meet, so the first holds the values and the
// second zeros.
void plant_rng_draws(const std::vector<uint16_t>& values) {
  // A 26th value would land in lag[24], which draw 0 adds to lag[55], and so would spoil the first
  // draw.
  if (values.size() > 25) throw std::out_of_range("plant_rng_draws: at most 25 draws");
  for (uint16_t i = 0; i < RNG_LAGS; ++i) ds_wr16(near_at(KV_RNG_SIM, 2u * i), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    // For the values 7 and 9, lag[55] becomes 7 and lag[0] becomes 9; draw 1 then adds lag[0] and
    // lag[25], 9 + 0.
    const uint32_t k = i == 0 ? 55 : static_cast<uint32_t>(i - 1);
    ds_wr16(near_at(KV_RNG_SIM, 2u * k), values[i]);
  }
  // Both cursors go back to their start, since the planted places only fit a sequence that begins
  // there.
  ds_wr8(near_at(KV_RNG_SIM, RNG_K), RNG_K_START);
  ds_wr8(near_at(KV_RNG_SIM, RNG_J), RNG_J_START);
}

}  // namespace kit
