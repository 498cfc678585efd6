// Kit for the guns and bullets: a bullet table planted from the kit's
// independent bullet-table writer, the per-type tables of rounds and gun
// sounds, an ordnance pool, planes carrying a gun list and gun state, shot
// descriptors, and recorders of the gun sounds and of what a bullet calls
// of the hit tests and impact effects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"

namespace kit {

// The table written by bullet_table_file planted in the data segment, the
// table pointer at its records.
void plant_bullet_table(SynthFlight& f, const std::vector<BulletRec>& recs);
// Rounds used per shot and the gun sound of bullet type `type`.
void set_bullet_use(uint16_t type, int16_t rounds_per_shot, int8_t sound);
// An empty ordnance pool of n items with far storage, its handle planted.
void plant_ordnance_pool(uint16_t n);

// A plane (object record of 263 bytes with an orientation block) at pos
// with heading, carrying the gun list written by gun_list_file and a
// gun state filled by the loader's gun_state_init with shift.
struct GunPlane {
  uint16_t obj, list, state;
};
GunPlane plant_gun_plane(SynthFlight& f, const std::string& list_file, int16_t shift,
                         std::array<int32_t, 3> pos = {0, 0, 1000}, int16_t heading = 0);
// An existing object record (a plane of a hit-test world, say: OBJ_SIZE
// bytes or more with its orientation block) armed the same way.
GunPlane arm_gun_plane(SynthFlight& f, uint16_t obj, const std::string& list_file, int16_t shift);
// A 6-byte shot descriptor: owner, eviction priority, object-test flag.
uint16_t plant_shot(SynthFlight& f, uint16_t owner, int16_t priority, int16_t test);

// Gun sounds requested while alive: (effect, position, velocity, own,
// reserved form).
struct GunSoundCall {
  int16_t effect;
  uint16_t position, velocity;
  int16_t own;
  bool reserved;
};
class GunSoundRecorder {
 public:
  GunSoundRecorder();
  ~GunSoundRecorder();
  GunSoundRecorder(const GunSoundRecorder&) = delete;
  GunSoundRecorder& operator=(const GunSoundRecorder&) = delete;
  const std::vector<GunSoundCall>& calls() const;
};

// What bullets called of the pool, the hit tests and the impact effects
// while alive; the answers are set through the public fields.
struct BulletCall {
  std::string name;
  std::vector<int64_t> args;
};
class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;
  const std::vector<BulletCall>& calls() const;
  std::vector<BulletCall> of(const std::string& name) const;
  void clear();
  // Answers: the ground object hit (far), the object hit (near) with the
  // hit point written, and the ground surface under the bullet (none when
  // has_ground is false).
  far_ptr ground_object = 0;
  uint16_t object = 0;
  std::array<int32_t, 3> hit_point = {0, 0, 0};
  bool has_ground = false;
  int32_t ground_height = 0;
};

}  // namespace kit
