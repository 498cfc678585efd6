// Kit for the bombs, rockets, torpedoes and drop tanks: independent
// writers of the bomb, rocket and torpedo table files, a plane that carries them, and a
// recorder that takes the place of what rockets and torpedoes call of the
// hit tests and impact effects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_pilots.h"
#include "kit/kit_synth.h"

namespace kit {

// u16 count, then 10-byte records: shape offset, weight word, direct-hit
// damage, blast damage, blast radius.
struct BombRec {
  int16_t shape = 0;
  uint16_t weight = 0;
  int16_t damage = 0, blast = 0, radius = 0;
};
std::string bomb_table_file(const std::vector<BombRec>& recs);
// u16 count (the records' number unless count is given), 10-byte records:
// shape, eviction word, damage, top speed, motor time.
struct RocketRec {
  int16_t shape = 0;
  uint16_t evict = 0;
  int16_t damage = 0, top_speed = 0, motor = 0;
};
std::string rocket_table_file(const std::vector<RocketRec>& recs, int count = -1);
// u16 count, 18-byte records in TorpRow's order.
std::string torp_table_file(const std::vector<TorpRow>& rows, int count = -1);
// The rocket table written by rocket_table_file planted with its pointer
// at 1938h.
void plant_rocket_table(SynthFlight& f, const std::vector<RocketRec>& recs);

// A zeroed plane_object (263 bytes) with its orientation block over its
// own angles, at pos with (pitch, roll, heading) and side; a damage state
// of 20 bytes at +42.
uint16_t plant_armed_plane(SynthFlight& f, std::array<int32_t, 3> pos, std::array<uint16_t, 3> angles = {},
                           uint8_t side = 0);

// What rockets and torpedoes called while alive; the answers are set
// through the public fields.
struct HeavyCall {
  std::string name;
  std::vector<int64_t> args;
};
class HeavyWorld {
 public:
  HeavyWorld();
  ~HeavyWorld();
  HeavyWorld(const HeavyWorld&) = delete;
  HeavyWorld& operator=(const HeavyWorld&) = delete;
  std::vector<HeavyCall> of(const std::string& name) const;
  void clear();
  // Answers: the ground object hit (far); the object hit (near, with the
  // hit point written); the ground surface under a rocket; the ship under
  // a falling torpedo with its deck altitude; the land byte of a splash;
  // land under a running torpedo.
  far_ptr ground_object = 0;
  uint16_t object = 0;
  std::array<int32_t, 3> hit_point = {0, 0, 0};
  bool has_ground = false;
  int32_t ground_height = 0;
  uint16_t ship = 0;
  int32_t deck_alt = 0;
  uint8_t splash_land = 0;
  uint8_t land_under = 0;
};

}  // namespace kit
