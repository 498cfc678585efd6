/*
 * Sets up the memory a bomb works on and records the outside calls it makes. The plant functions
 * write the table, plane, list and release record into a SynthFlight's data segment and, apart
 * from the table's, return near addresses to pass on. BombWorld replaces the bomb_calls table for
 * its lifetime; its lambdas log into a shared file-level list and answer from the object's public
 * fields. Keep one BombWorld alive at a time, since log and pointer are shared.
 */
#include "kit/kit_bombs.h"
#include "kit/kit_bytes.h"

#include "sim/bombs.h"
#include "sim/object_rec.h"
#include "world/orient.h"

namespace kit {

namespace {

BombWorld* g_bomb_world = nullptr;
std::vector<BombCall> g_bomb_calls;
void note_bomb_call(const char* name, std::vector<int64_t> args) { g_bomb_calls.push_back({name, std::move(args)}); }
// Reads the k-th 32-bit component with its sign, so negative coordinates are logged as negative
// numbers.
int64_t lvec_at(uint16_t p, uint16_t k) { return static_cast<int32_t>(ds_rd32(near_at(p, 4u * k))); }

}  // namespace

void plant_bomb_table(SynthFlight& f, const std::vector<BombRec>& recs) {
  const std::string file = bomb_table_file(recs);
  // The pointer skips the file's first 2 bytes to land on the first record.
  ds_wr16(KV_BOMB_TABLE, static_cast<uint16_t>(f.plant(std::vector<uint8_t>(file.begin(), file.end())) + 2));
}

uint16_t plant_bomber(SynthFlight& f, std::array<int32_t, 3> pos, std::array<int16_t, 3> angles,
                      std::array<int16_t, 3> velocity) {
  const uint16_t p = f.plant(std::vector<uint8_t>(264, 0));
  for (uint16_t i = 0; i < 3; ++i) {
    ds_wr32(near_at(p, OBJ_POS + 4u * i), static_cast<uint32_t>(pos[i]));
    ds_wr16(near_at(p, OBJ_ANGLES + 2u * i), static_cast<uint16_t>(angles[i]));
    ds_wr16(near_at(p, PLANE_FM + FM_WORLD_DISP + 2u * i), static_cast<uint16_t>(velocity[i]));
  }
  const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  // The angles must already be in the record when its address is handed to the block.
  obj_set_angles(block, near_at(p, OBJ_ANGLES));
  ds_wr16(near_at(p, OBJ_ORIENT), block);
  return p;
}

uint16_t plant_bomb_list(SynthFlight& f, const std::vector<uint8_t>& types) {
  // The count is one byte, so a list can hold at most 255 types.
  std::vector<uint8_t> b{static_cast<uint8_t>(types.size())};
  b.insert(b.end(), types.begin(), types.end());
  return f.plant(b);
}

uint16_t plant_release(SynthFlight& f, uint16_t plane, std::array<int32_t, 2> aim, int16_t speed,
                       std::array<int16_t, 3> mount) {
  const uint16_t r = f.plant(std::vector<uint8_t>(REL_SIZE, 0));
  // The record starts zeroed, and fields not written here stay 0.
  ds_wr16(near_at(r, REL_PLANE), plane);
  ds_wr32(near_at(r, REL_AIM), static_cast<uint32_t>(aim[0]));
  ds_wr32(near_at(r, REL_AIM + 4), static_cast<uint32_t>(aim[1]));
  ds_wr16(near_at(r, REL_SPEED), static_cast<uint16_t>(speed));
  for (uint16_t i = 0; i < 3; ++i) ds_wr16(near_at(r, REL_MOUNT + 2u * i), static_cast<uint16_t>(mount[i]));
  return r;
}

BombWorld::BombWorld() {
  g_bomb_world = this;
  g_bomb_calls.clear();
  // The lambdas capture nothing and reach the world through g_bomb_world. Positions of sounds and
  // explosions are logged by value, because the memory behind the pointer may change later; the
  // other calls log the addresses themselves.
  bomb_calls = {
      [](int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
        note_bomb_call("sx_play", {type, lvec_at(position, 0), lvec_at(position, 1), lvec_at(position, 2),
                         static_cast<int16_t>(ds_rd16(velocity)), own});
        return int16_t{0};
      },
      [](uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage, uint16_t out) {
        note_bomb_call("hits_object", {prev, item_pos, mode, item, damage, out});
        // The answer is read at the time of the call, so a test can change it between steps.
        return g_bomb_world->object;
      },
      [](far_ptr pos, int16_t land_shape, int16_t water) {
        note_bomb_call("splash_or_dust", {pos, land_shape, water});
        return g_bomb_world->land;
      },
      [](uint16_t pos, int16_t life, int16_t shape) {
        note_bomb_call("explosion_spawn", {lvec_at(pos, 0), lvec_at(pos, 1), lvec_at(pos, 2), life, shape});
      },
      [](far_ptr block, far_ptr obj, int16_t index, far_ptr item, int16_t level) {
        note_bomb_call("ground_credit", {block, obj, index, item, level});
      },
      [](far_ptr item, uint16_t obj) { note_bomb_call("hit_sound", {item, obj}); },
  };
}
BombWorld::~BombWorld() {
  // The real table goes back before the pointer is cleared, so no fake is left installed that
  // would use a null world.
  bomb_calls_reset();
  g_bomb_world = nullptr;
  g_bomb_calls.clear();
}
const std::vector<BombCall>& BombWorld::calls() const { return g_bomb_calls; }
// Returns copies that survive clear(), unlike the reference from calls(), which follows the live
// log.
std::vector<BombCall> BombWorld::of(const std::string& name) const {
  std::vector<BombCall> out;
  for (const auto& c : g_bomb_calls)
    if (c.name == name) out.push_back(c);
  return out;
}
void BombWorld::clear() { g_bomb_calls.clear(); }

}  // namespace kit
