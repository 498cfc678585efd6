// Kit for damage on planes: a game whose damage models are loaded from
// files written by the kit's type writers, and planes carrying them (each
// with its damage state, orientation block, a zeroed flight-model record
// and full engine power) entered in the plane list, one of them the
// player's if asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_types.h"

namespace kit {

struct DamagePlane {
  int16_t slot = 0;
  bool player = false;
  // Script record bytes +3 and +4; with neither set the plane is made
  // without a record (empty tanks).
  uint8_t tank_flag = 0, fuel = 0;
  int16_t power1 = 1024, power2 = 1024, throttle = 0;
  std::array<uint16_t, 3> angles{};  // pitch, roll, heading
};

class DamageGame {
 public:
  // A model table of slots entries, the frame step at 256, the plane list
  // empty with room for 32 planes, no player.
  explicit DamageGame(uint16_t slots = 4);
  TypesGame& types() { return g_; }
  SynthFlight& f() { return g_.f(); }
  // The model of the file loaded into slot; the model.
  uint16_t model(int16_t slot, const std::string& file, bool ship = false);
  // A new plane as described, last in the plane list.
  uint16_t plane(const DamagePlane& p);
  // A near svec planted in the data segment.
  uint16_t svec(std::array<int16_t, 3> v);

 private:
  TypesGame g_;
  uint16_t list_ = 0;
};

// The plane's damage state, its zone word z, its level.
uint16_t damage_state(uint16_t plane);
int16_t zone_word(uint16_t plane, int z);
int16_t damage_level(uint16_t plane);

}  // namespace kit
