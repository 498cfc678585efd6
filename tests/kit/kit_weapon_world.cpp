/*
 * Plants a rocket table and an armed plane in the flight's data segment, and replaces the outside
 * routines that rockets and torpedoes call. HeavyWorld fills both call tables with functions that
 * note the call and its arguments, then answer from its public fields. They find the object
 * through a global pointer and share one call list, so two HeavyWorlds must not live at once.
 */
#include "kit/kit_weapon_tables.h"
#include "kit/kit_bytes.h"

#include "sim/object_rec.h"
#include "sim/rockets.h"
#include "sim/torpedoes.h"
#include "world/ground.h"
#include "world/orient.h"

namespace kit {

namespace {

HeavyWorld* g_heavy_world = nullptr;
std::vector<HeavyCall> g_weapon_calls;
void note_weapon_call(const char* name, std::vector<int64_t> args) { g_weapon_calls.push_back({name, std::move(args)}); }

uint16_t answer_object(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out) {
  note_weapon_call("hits_object", {prev, item_pos, mode, item, damage, out});
  // The hit point is written only for a hit; on a miss the caller's bytes at out stay as they
  // were.
  if (g_heavy_world->object != 0)
    for (uint16_t i = 0; i < 3; ++i) ds_wr32(near_at(out, 4u * i), static_cast<uint32_t>(g_heavy_world->hit_point[i]));
  return g_heavy_world->object;
}
void record_retire(far_ptr item) { note_weapon_call("retire", {item}); }
uint8_t record_splash(far_ptr pos, int16_t land, int16_t water) {
  note_weapon_call("splash_or_dust", {pos, land, water});
  return g_heavy_world->splash_land;
}

}  // namespace

void plant_rocket_table(SynthFlight& f, const std::vector<RocketRec>& recs) {
  const std::string file = rocket_table_file(recs);
  // The pointer skips the count word and names the first record.
  ds_wr16(KV_ROCKET_TABLE, static_cast<uint16_t>(f.plant(std::vector<uint8_t>(file.begin(), file.end())) + 2));
}

uint16_t plant_armed_plane(SynthFlight& f, std::array<int32_t, 3> pos, std::array<uint16_t, 3> angles, uint8_t side) {
  const uint16_t p = f.plant(std::vector<uint8_t>(PLANE_SIZE, 0));
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr32(near_at(p, OBJ_POS + 4u * i), static_cast<uint32_t>(pos[i]));
    ds_wr16(near_at(p, OBJ_ANGLES + 2u * i), angles[i]);
  }
  ds_wr8(near_at(p, OBJ_SIDE), side);
  const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  // The block is computed from the plane's angles, so these must be written before this call.
  obj_set_angles(block, near_at(p, OBJ_ANGLES));
  ds_wr16(near_at(p, OBJ_ORIENT), block);
  ds_wr16(near_at(p, OBJ_DMG_STATE), f.plant(std::vector<uint8_t>(20, 0)));
  return p;
}

HeavyWorld::HeavyWorld() {
  g_heavy_world = this;
  g_weapon_calls.clear();
  // Entries match the table's fields by position, so a change to the field order must be repeated
  // here.
  rocket_calls = {
      record_retire,
      [](far_ptr new_pos, far_ptr old_pos) {
        note_weapon_call("hits_ground_object", {new_pos, old_pos});
        return g_heavy_world->ground_object;
      },
      answer_object,
      [](uint16_t out, far_ptr point) {
        note_weapon_call("ground_height_at", {out, point});
        // The height is written even when has_ground is false; only the returned byte tells
        // whether there is ground.
        ds_wr32(near_at(out, GQ_HEIGHT), static_cast<uint32_t>(g_heavy_world->ground_height));
        return static_cast<uint8_t>(g_heavy_world->has_ground ? 1 : 0);
      },
      [](uint16_t obj, uint16_t point, int16_t shape) {
        // The point is noted as its three coordinates, not its address, so the record survives
        // later reuse of that memory.
        note_weapon_call("hit_spark", {obj, static_cast<int32_t>(ds_rd32(point)), static_cast<int32_t>(ds_rd32(near_at(point, 4))),
                           static_cast<int32_t>(ds_rd32(near_at(point, 8))), shape});
      },
      [](uint16_t prev, far_ptr item_pos) { note_weapon_call("splash_point", {prev, item_pos}); },
      record_splash,
      [](uint16_t objref, int16_t damage, int16_t power, far_ptr item) {
        // Notes the 32-bit value stored at objref, not the near offset itself.
        note_weapon_call("ground_object_damage", {ds_rd32(objref), damage, power, item});
      },
  };
  // Three recorders are shared with the rockets' table, so of("retire") returns the calls of both
  // weapons.
  torp_calls = {
      record_retire,
      answer_object,
      [](uint16_t point, uint16_t out) {
        note_weapon_call("ship_under", {point});
        if (g_heavy_world->ship != 0) {
          // Copies the first two coordinates (+0 and +4) from point; the third, at +8, becomes
          // deck_alt. Without a ship nothing is written.
          for (uint16_t i = 0; i < 8; i += 4) ds_wr32(near_at(out, i), ds_rd32(near_at(point, i)));
          ds_wr32(near_at(out, 8), static_cast<uint32_t>(g_heavy_world->deck_alt));
        }
        return g_heavy_world->ship;
      },
      [](far_ptr point) {
        note_weapon_call("ground_under", {point});
        return g_heavy_world->land_under;
      },
      record_splash,
      [](uint16_t pos, int16_t life, int16_t shape) {
        note_weapon_call("explosion_spawn", {static_cast<int32_t>(ds_rd32(pos)), static_cast<int32_t>(ds_rd32(near_at(pos, 4))),
                                 static_cast<int32_t>(ds_rd32(near_at(pos, 8))), life, shape});
      },
  };
}

HeavyWorld::~HeavyWorld() {
  // The tables are reset first, so no recorder is reachable once the pointer is null.
  rocket_calls_reset();
  torp_calls_reset();
  g_heavy_world = nullptr;
  g_weapon_calls.clear();
}

// Returns copies in call order, which stay usable after clear().
std::vector<HeavyCall> HeavyWorld::of(const std::string& name) const {
  std::vector<HeavyCall> out;
  for (const HeavyCall& c : g_weapon_calls)
    if (c.name == name) out.push_back(c);
  return out;
}
// Forgets the noted calls but keeps the answers.
void HeavyWorld::clear() { g_weapon_calls.clear(); }

}  // namespace kit
