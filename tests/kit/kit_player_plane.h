// Kit for the flight program's simulation step: the player's plane on a
// SynthFlight with all the records the step reads around it: its aircraft
// type record (found through the slot byte and the type table), its
// flight-model data (gear height), its flight (base kind, base, waypoint
// cursor), a home base object, a carrier it can stand on and its shape
// state block (the gear frame). The plane starts parked at its base (the
// same position): on the ground,
// stopped, roll 0, in the landed state, gear down, not down.
#pragma once

#include <cstdint>

#include "kit/kit_synth.h"

namespace kit {

struct PlayerPlaneSpec {
  uint8_t type = 7;          // aircraft type byte (+25)
  uint8_t slot = 3;          // its slot (byte 54BCh + type)
  uint8_t fixed_gear = 0;    // aircraft record +118
  int16_t eye[3] = {0, 0, 0};  // aircraft record +119
  int16_t gear_height = 12;  // flight-model data +152
  int16_t ground = 100;      // +184; the altitude is ground + gear height
  bool carrier = false;      // flight +3
};

class PlayerPlane {
 public:
  explicit PlayerPlane(SynthFlight& f, const PlayerPlaneSpec& setup = {});
  uint16_t plane = 0, aircraft = 0, fmd = 0, flight = 0, base = 0, ship = 0, block = 0;

  // Puts the plane in the air (altitude well above the ground).
  void airborne() const;
  // The gear frame (byte +1 of the shape state block).
  uint8_t gear_frame() const;
  uint8_t ctrl() const;
  void set_ctrl(uint8_t v) const;
};

}  // namespace kit

namespace kit {

// The image's far-jump stubs of the effect handlers that hits and damage
// put into the effect pool, leading to the handlers' registered addresses
// (a world whose effects fx_run moves needs them).
void plant_effect_stubs();

// While it lives, the routines of the step's seam that are not built yet
// answer quietly (nothing, 0, no text, no map target, the radio menu's key
// -1) and every built routine runs for real: the step on a real world.
class StepStandIns {
 public:
  StepStandIns();
  ~StepStandIns();  // puts the game's table back
  StepStandIns(const StepStandIns&) = delete;
  StepStandIns& operator=(const StepStandIns&) = delete;
};

}  // namespace kit
