// Kit for the dogfight's manoeuvring, defence and pair states: a fight
// world of BrainWorld flights whose planes fly (flight-model data of the
// task kit), each with a pilot profile and an aircraft record of its own,
// the dogfight and tactic descriptors (period 1000, scratch 8) and the
// flight states planted without handlers, the manoeuvre limits wide open and the
// routine rows naming the 20 manoeuvres, the simulation generator seeded
// and no player's plane.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_brains.h"
#include "kit/kit_synth.h"

namespace kit {

class DfmWorld {
 public:
  explicit DfmWorld(const std::vector<FlightPlan>& plans);
  SynthFlight f{{.arena_bytes = 0x4000}};
  BrainWorld w;
  uint16_t plane(int flight, int i) const { return w.member(flight, i); }
  // The plane's pilot_profile and aircraft_rec (pilot slot and type are
  // the plane's index in plane order).
  uint16_t profile(uint16_t plane) const;
  uint16_t aircraft(uint16_t plane) const;
  void profile16(uint16_t plane, uint16_t off, int32_t v) const;
  // Manoeuvre choice k made possible for the plane: its weight byte
  // (profile +44+k) and the type's skill cap byte (+62+k).
  void choice(uint16_t plane, int k, int8_t weight, int8_t cap = 100) const;
  // The plane's state entered (timer, scratch and flags as an entry leaves
  // them); its scratch block.
  static uint16_t enter(uint16_t plane, uint16_t state);
  static uint16_t scratch(uint16_t plane);
};

}  // namespace kit
