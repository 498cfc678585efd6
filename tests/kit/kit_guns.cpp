/*
 * Plants what a firing gun needs (bullet records, per-type use, an ordnance pool, armed planes,
 * shot descriptors) and swaps the simulation's outgoing calls for recording functions. Those
 * functions capture nothing, so they reach their logs and answers through file-level variables
 * that all recorders of a kind share. A GunSoundRecorder or BulletWorld installs its functions
 * when constructed and resets the calls when destroyed, so only one of each kind should be alive
 * at a time.
 */
#include "kit/kit_guns.h"
#include "kit/kit_bytes.h"

#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/ground.h"
#include "world/orient.h"

namespace kit {

namespace {

std::vector<GunSoundCall> g_sounds;
int16_t rec_gun_play(int16_t effect, uint16_t position, uint16_t velocity, int16_t own) {
  g_sounds.push_back({effect, position, velocity, own, false});
  return 0;
}
int16_t rec_play_rsv(int16_t effect, uint16_t position, uint16_t velocity, int16_t own) {
  g_sounds.push_back({effect, position, velocity, own, true});
  return 0;
}

// Set while a BulletWorld lives and null afterwards. The functions read the answers through it at
// each call, so a test may change the public fields between shots.
BulletWorld* g_bullet_world = nullptr;
std::vector<BulletCall> g_gun_calls;
void note_gun_call(const char* name, std::vector<int64_t> args) { g_gun_calls.push_back({name, std::move(args)}); }

}  // namespace

void plant_bullet_table(SynthFlight& f, const std::vector<BulletRec>& recs) {
  const std::string file = bullet_table_file(recs);
  // The pointer skips the two bytes that stand before the first record in the file.
  ds_wr16(KV_BULLET_TABLE, static_cast<uint16_t>(f.plant(std::vector<uint8_t>(file.begin(), file.end())) + 2));
}

void set_bullet_use(uint16_t type, int16_t rounds_per_shot, int8_t sound) {
  // Rounds are words and sounds are bytes, so type 3 lies at +6 in the first table and at +3 in
  // the second.
  ds_wr16(near_at(KV_ROUNDS_PER_SHOT, 2u * type), static_cast<uint16_t>(rounds_per_shot));
  ds_wr8(near_at(KV_GUN_SOUND, type), static_cast<uint8_t>(sound));
}

void plant_ordnance_pool(uint16_t n) { ds_wr16(KV_ORD_POOL, kv_pool_create(n, ORD_SIZE)); }

GunPlane plant_gun_plane(SynthFlight& f, const std::string& list_file, int16_t shift, std::array<int32_t, 3> pos,
                         int16_t heading) {
  GunPlane p{};
  p.obj = f.plant(std::vector<uint8_t>(263, 0));
  for (uint16_t i = 0; i < 3; ++i) ds_wr32(near_at(p.obj, OBJ_POS + 4u * i), static_cast<uint32_t>(pos[i]));
  ds_wr16(near_at(p.obj, OBJ_HEADING), static_cast<uint16_t>(heading));
  const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  // Position and heading are in the record by now; pitch and roll stay 0 from the zeroed bytes, so
  // the block describes a level plane.
  obj_set_angles(block, near_at(p.obj, OBJ_ANGLES));
  ds_wr16(near_at(p.obj, OBJ_ORIENT), block);
  const GunPlane armed = arm_gun_plane(f, p.obj, list_file, shift);
  p.list = armed.list;
  p.state = armed.state;
  return p;
}

GunPlane arm_gun_plane(SynthFlight& f, uint16_t obj, const std::string& list_file, int16_t shift) {
  GunPlane p{obj, 0, 0};
  p.list = f.plant(std::vector<uint8_t>(list_file.begin(), list_file.end()));
  // The list's first word is its number of guns, so list_file must hold at least that word.
  const uint16_t n = ds_rd16(p.list);
  // One state entry for each gun, plus two bytes so that a list without guns still gets a block.
  p.state = f.plant(std::vector<uint8_t>(n * GST_SIZE + 2u, 0));
  ds_wr16(near_at(p.obj, OBJ_GUN_LIST), p.list);
  ds_wr16(near_at(p.obj, OBJ_GUN_STATE), p.state);
  // The routine is handed the address of the object's list field, not the list itself, so the
  // pointers have to be in the object before this call.
  gun_state_init(near_at(p.obj, OBJ_GUN_LIST), shift);
  return p;
}

uint16_t plant_shot(SynthFlight& f, uint16_t owner, int16_t priority, int16_t test) {
  const uint16_t d = f.plant(std::vector<uint8_t>(SHOT_SIZE, 0));
  ds_wr16(near_at(d, SHOT_OWNER), owner);
  ds_wr16(near_at(d, SHOT_EVICT), static_cast<uint16_t>(priority));
  ds_wr16(near_at(d, SHOT_TEST), static_cast<uint16_t>(test));
  return d;
}

GunSoundRecorder::GunSoundRecorder() {
  // Drops whatever an earlier recorder left, so calls() starts empty. GunneryWorld owns a
  // recorder, and constructing another beside it would empty the log they share.
  g_sounds.clear();
  gun_sound_calls = {rec_gun_play, rec_play_rsv};
}
GunSoundRecorder::~GunSoundRecorder() {
  gun_sound_reset();
  g_sounds.clear();
}
const std::vector<GunSoundCall>& GunSoundRecorder::calls() const { return g_sounds; }

BulletWorld::BulletWorld() {
  g_bullet_world = this;
  g_gun_calls.clear();
  // The functions are matched to the members of bullet_calls by position, so their order here must
  // follow that structure.
  bullet_calls = {
      [](far_ptr item) { note_gun_call("retire", {item}); },
      [](far_ptr new_pos, far_ptr old_pos) {
        note_gun_call("hits_ground_object", {new_pos, old_pos});
        return g_bullet_world->ground_object;
      },
      [](uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out) {
        note_gun_call("hits_object", {prev, item_pos, mode, item, damage, out});
        // The hit point is written only for a hit, as three dwords at out +0, +4 and +8; with
        // object at 0 the caller's buffer stays as it was.
        if (g_bullet_world->object != 0)
          for (uint16_t i = 0; i < 3; ++i) ds_wr32(near_at(out, 4u * i), static_cast<uint32_t>(g_bullet_world->hit_point[i]));
        return g_bullet_world->object;
      },
      [](int16_t level) { note_gun_call("set_enlarge", {level}); },
      [](uint16_t out, far_ptr point) {
        note_gun_call("ground_height_at", {out, point});
        // The height is written even when has_ground is false; only the returned 1 or 0 tells
        // whether there is ground.
        ds_wr32(near_at(out, GQ_HEIGHT), static_cast<uint32_t>(g_bullet_world->ground_height));
        return static_cast<uint8_t>(g_bullet_world->has_ground ? 1 : 0);
      },
      [](uint16_t obj, uint16_t point, int16_t shape) {
        // The coordinates are read now, because the memory at point may change before the test
        // looks at the log. The signed cast keeps negative ones: FFFFFFFFh is logged as -1.
        note_gun_call("hit_spark", {obj, static_cast<int32_t>(ds_rd32(point)), static_cast<int32_t>(ds_rd32(near_at(point, 4))),
                           static_cast<int32_t>(ds_rd32(near_at(point, 8))), shape});
      },
      [](uint16_t prev, far_ptr item_pos) { note_gun_call("splash_point", {prev, item_pos}); },
      [](far_ptr pos, int16_t land, int16_t water) {
        note_gun_call("splash_or_dust", {pos, land, water});
        return uint8_t{0};
      },
      [](uint16_t objref, int16_t damage, int16_t power, far_ptr item) {
        // Logs the dword stored at objref, not the address objref itself.
        note_gun_call("ground_object_damage", {ds_rd32(objref), damage, power, item});
      },
      [](uint16_t obj) { note_gun_call("ai_was_hit", {obj}); },
  };
}
BulletWorld::~BulletWorld() {
  // The calls are reset before the pointer becomes null, since the recording functions would read
  // their answers through it.
  bullet_calls_reset();
  g_bullet_world = nullptr;
  g_gun_calls.clear();
}
const std::vector<BulletCall>& BulletWorld::calls() const { return g_gun_calls; }
// Returns copies in call order, which outlast clear(), whereas calls() refers to the live log.
std::vector<BulletCall> BulletWorld::of(const std::string& name) const {
  std::vector<BulletCall> out;
  for (const BulletCall& c : g_gun_calls)
    if (c.name == name) out.push_back(c);
  return out;
}
// Empties the log only; the answers set in the public fields stay in force.
void BulletWorld::clear() { g_gun_calls.clear(); }

}  // namespace kit
