// Kit for the ship brains: ship type records with chosen turn rates,
// cruise speeds and accelerations in their slots, ships whose orientation
// blocks follow their own angles, and the three ship state descriptors
// planted at their data-segment places with the ship routines' far
// addresses.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "kit/kit_synth.h"

namespace kit {

struct ShipTypeSpec {
  int16_t turn_rate = 0, cruise = 0, accel = 0;
};

// The ship_type_rec pointer table (DGROUP 55D0h) of up to 16 slots; set()
// gives a type the next slot and a 154-byte record with the given words.
class ShipTypes {
 public:
  explicit ShipTypes(SynthFlight& f);
  uint16_t set(uint8_t type, const ShipTypeSpec& s);  // the record

 private:
  SynthFlight& f_;
  uint16_t table_ = 0;
  uint8_t next_ = 0;
};

// The ship's orientation block follows the ship's angles (+16), both
// matrices stale.
void ship_orient(uint16_t ship);
// Position, heading and i32 speed (1/65536 units) of a ship.
void ship_put(uint16_t ship, int32_t x, int32_t y, int16_t heading, int32_t speed);

// The handler slot each ship descriptor names its routine in.
enum class ShipSlot { steer, act, think };
// The three ship descriptors at DGROUP 065Ah (keep station), 066Eh (follow
// the route) and 0682h (stop), each naming its routine's far address
// (5410h:01E7h, 018Ch, 016Eh) in the chosen slot, and the list of the three
// at DGROUP 0696h. Period, scratch size and flags as given.
void plant_ship_states(ShipSlot slot, int32_t period = 0, uint16_t scratch = 0, uint16_t flags = 0);

}  // namespace kit
