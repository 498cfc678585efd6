/*
 * Builds a game whose damage models come from files and whose planes and ships get their damage
 * state from dmg_state_create. The constructor allocates the model table and plants the plane
 * list; model() then loads a slot, and plane() or ship() names that slot to attach a state. The
 * free functions read the state back through the near pointer kept in the object. Objects are
 * handled by their 16-bit data-segment offsets.
 */
#include "kit/kit_damage_models.h"

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_hits.h"
#include "kit/kit_bytes.h"
#include "sim/damage_load.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"
#include "world/flight_services.h"

namespace kit {

namespace {

constexpr uint16_t LIST_ROOM = 48;

}  // namespace

DamageGame::DamageGame(uint16_t slots, const FlightSpec& setup) : g_(setup) {
  damage_tables_alloc(slots);
  ds_wr16(KV_DT, 256);
  list_ = g_.f().plant(std::vector<uint8_t>(2u * LIST_ROOM, 0));
  ds_wr16(KV_PLANE_LIST, list_);
  ds_wr16(KV_PLANE_COUNT, 0);
  ds_wr16(KV_PLAYER_PLANE, 0);
}

uint16_t DamageGame::model(int16_t slot, const std::string& file, bool ship) {
  g_.write("KIT.DMG", file);
  dmg_load(slot, g_.f().str("KIT.DMG"), ship ? 1 : 0);
  // The table holds one near pointer of 2 bytes per slot, so slot 3 is read at offset 6.
  return ds_rd16(near_at(ds_rd16(KV_DAMAGE_MODELS), 2u * static_cast<uint16_t>(slot)));
}

uint16_t DamageGame::plane(const DamagePlane& p) {
  const uint16_t plane = g_.f().plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  ds_wr8(near_at(plane, OBJ_KIND), KIND_PLANE);
  ds_wr16(near_at(plane, OBJ_ORIENT), plant_orient(g_.f(), p.angles));
  ds_wr16(near_at(plane, PLANE_FM + FM_FMD), p.fmd != 0 ? p.fmd : g_.f().plant(std::vector<uint8_t>(FMD_SIZE, 0)));
  ds_wr16(near_at(plane, PLANE_FM + FM_POWER1), static_cast<uint16_t>(p.power1));
  ds_wr16(near_at(plane, PLANE_FM + FM_POWER2), static_cast<uint16_t>(p.power2));
  ds_wr16(near_at(plane, PLANE_THROTTLE), static_cast<uint16_t>(p.throttle));
  uint16_t rec = 0;
  if (p.tank_flag != 0 || p.fuel != 0) rec = g_.f().plant(aircraft_record({.tank = p.tank_flag, .fuel = p.fuel}));
  dmg_state_create(p.slot, near_at(plane, OBJ_DMG_MODEL), near_at(plane, OBJ_DMG_STATE), plane, rec);
  const uint16_t n = ds_rd16(KV_PLANE_COUNT);
  // A 49th plane is planted and given its state but not listed, and the 0 returned tells the
  // caller so.
  if (n >= LIST_ROOM) return 0;
  ds_wr16(near_at(list_, 2u * n), plane);
  ds_wr16(KV_PLANE_COUNT, static_cast<uint16_t>(n + 1));
  if (p.player) ds_wr16(KV_PLAYER_PLANE, plane);
  return plane;
}

uint16_t DamageGame::ship(int16_t slot, uint8_t type, uint8_t side, uint8_t flags30, std::array<uint16_t, 3> angles) {
  const uint16_t ship = g_.f().plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  ds_wr8(near_at(ship, OBJ_KIND), KIND_SHIP);
  ds_wr8(near_at(ship, OBJ_TYPE), type);
  ds_wr8(near_at(ship, OBJ_SIDE), side);
  ds_wr8(near_at(ship, OBJ_FLAGS30), flags30);
  ds_wr16(near_at(ship, OBJ_ORIENT), plant_orient(g_.f(), angles));
  dmg_state_create(slot, near_at(ship, OBJ_DMG_MODEL), near_at(ship, OBJ_DMG_STATE), ship, 0);
  return ship;
}

void DamageGame::set_ai_class(uint16_t plane, uint8_t c) {
  constexpr uint8_t CLASSES = 8;
  // The eight records are planted once, on the first call, and aircraft_recs_ remembers them.
  if (aircraft_recs_ == 0) {
    aircraft_recs_ = g_.f().plant(std::vector<uint8_t>(2u * CLASSES, 0));
    for (uint8_t k = 0; k < CLASSES; ++k) {
      std::vector<uint8_t> rec(AIRCRAFT_REC_SIZE, 0);
      rec[AIRCRAFT_AI_CLASS] = k;
      ds_wr16(near_at(aircraft_recs_, 2u * k), g_.f().plant(rec));
      ds_wr8(near_at(KV_AIRCRAFT_SLOT, 1u + k), k);  // type 1 + k uses slot k
    }
  }
  // Written on every call, so the table is in force again even if the word was changed in between.
  ds_wr16(KV_AIRCRAFT_RECS, aircraft_recs_);
  // Class 3 gives type 4, whose slot byte is 3 and whose record holds class 3. c must be below 8,
  // the number of records planted.
  ds_wr8(near_at(plane, OBJ_TYPE), static_cast<uint8_t>(1 + c));
}

uint16_t DamageGame::svec(std::array<int16_t, 3> v) {
  std::vector<uint8_t> b(6);
  for (size_t k = 0; k < 3; ++k) {
    b[2 * k] = static_cast<uint8_t>(v[k] & 0xFF);
    // Low byte first: -2 is FFFEh and is stored as FEh FFh.
    b[2 * k + 1] = static_cast<uint8_t>((v[k] >> 8) & 0xFF);
  }
  return g_.f().plant(b);
}

uint16_t damage_state(uint16_t plane) { return ds_rd16(near_at(plane, OBJ_DMG_STATE)); }

int16_t zone_word(uint16_t plane, int z) {
  // Goes from the plane to its state, then to the zone array, then 2 bytes per zone: zone 3 is at
  // offset 6.
  return static_cast<int16_t>(ds_rd16(near_at(ds_rd16(near_at(damage_state(plane), DS_ZONE_WORDS)), 2u * static_cast<uint32_t>(z))));
}

int16_t damage_level(uint16_t plane) { return static_cast<int16_t>(ds_rd16(near_at(damage_state(plane), DS_LEVEL))); }

}  // namespace kit
