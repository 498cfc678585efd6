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
  // The flight-model record, per type in the game: a planted one shared
  // by many planes, or 0 for a zeroed record of the plane's own.
  uint16_t fmd = 0;
};

class DamageGame {
 public:
  // A model table of slots entries, the frame step at 256, the plane list
  // empty with room for 48 planes, no player; the program as set up.
  explicit DamageGame(uint16_t slots = 4, const FlightSpec& setup = {});
  TypesGame& types() { return g_; }
  SynthFlight& f() { return g_.f(); }
  // The model of the file loaded into slot; the model.
  uint16_t model(int16_t slot, const std::string& file, bool ship = false);
  // A new plane as described, last in the plane list.
  uint16_t plane(const DamagePlane& p);
  // A ship of type (nonzero) with the damage model of slot, its side and
  // its +30 flags, an orientation block of the angles and a brain without
  // scratch; not in any list.
  uint16_t ship(int16_t slot, uint8_t type, uint8_t side = 0, uint8_t flags30 = 0,
                std::array<uint16_t, 3> angles = {});
  // The plane's type becomes one whose aircraft record has AI class c.
  void set_ai_class(uint16_t plane, uint8_t c);
  // A near svec planted in the data segment.
  uint16_t svec(std::array<int16_t, 3> v);

 private:
  TypesGame g_;
  uint16_t list_ = 0;
  uint16_t aircraft_recs_ = 0;
};

// The plane's damage state, its zone word z, its level.
uint16_t damage_state(uint16_t plane);
int16_t zone_word(uint16_t plane, int z);
int16_t damage_level(uint16_t plane);

}  // namespace kit
