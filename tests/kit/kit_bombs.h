// Kit for the bombs: the bomb table (written by kit_weapon_tables, the
// self-test's BOMBS.MEC too) planted in the data segment, a
// bomber plane with its orientation block and world velocity, a bomb list
// and release record, and a recorder of what a bomb calls of the sound
// manager, the hit tests and the impact effects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "kit/kit_weapon_tables.h"

namespace kit {

// The file planted in the data segment, the table pointer at its records.
void plant_bomb_table(SynthFlight& f, const std::vector<BombRec>& recs);

// A plane record of 264 bytes at pos with the angles (pitch, roll,
// heading), an orientation block pointing at them, and the world velocity
// per frame at +112.
uint16_t plant_bomber(SynthFlight& f, std::array<int32_t, 3> pos, std::array<int16_t, 3> angles,
                      std::array<int16_t, 3> velocity);
// A bomb list: the count, then the types.
uint16_t plant_bomb_list(SynthFlight& f, const std::vector<uint8_t>& types);
// A release record: plane, aim point (altitude 0), forward speed, mount.
uint16_t plant_release(SynthFlight& f, uint16_t plane, std::array<int32_t, 2> aim = {0, 0}, int16_t speed = 0,
                       std::array<int16_t, 3> mount = {0, 0, 0});

// What bombs called while alive, with the answers set through the public
// fields: the object a segment hits (near, 0 none) and the land byte under
// an exploding bomb (0 water).
struct BombCall {
  std::string name;
  std::vector<int64_t> args;
};
class BombWorld {
 public:
  BombWorld();
  ~BombWorld();
  BombWorld(const BombWorld&) = delete;
  BombWorld& operator=(const BombWorld&) = delete;
  const std::vector<BombCall>& calls() const;
  std::vector<BombCall> of(const std::string& name) const;
  void clear();
  uint16_t object = 0;
  uint8_t land = 1;
};

}  // namespace kit
