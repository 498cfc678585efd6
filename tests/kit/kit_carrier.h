// Kit for the carrier landing guidance: the player's plane in a flight
// based on a carrier (ship type 1 in slot 0) whose ship_type_rec carries
// deck fields, the carrier at the origin heading north (its axes the
// world's), the plane's flight model with its gear height.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "kit/kit_maths.h"
#include "kit/kit_synth.h"

namespace kit {

struct DeckSpec {
  int16_t height = 60, start = -400, length = 800, width = 200;
  int16_t gear = 10;
};

class CarrierWorld {
 public:
  explicit CarrierWorld(SynthFlight& f, const DeckSpec& d = {});
  uint16_t plane() const { return plane_; }
  uint16_t carrier() const { return carrier_; }
  uint16_t flight() const { return flight_; }
  // The plane at the carrier-axes point (lateral, longitudinal, height
  // above sea), heading h, forward body velocity v.
  void put(V3 pos, int16_t heading = 0, int16_t v = 1000) const;

 private:
  uint16_t plane_ = 0, carrier_ = 0, flight_ = 0;
};

}  // namespace kit
