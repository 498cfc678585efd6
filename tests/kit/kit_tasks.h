// Kit for the flight task, parking and formation states: the flight
// program's 15 flight-state descriptors (and the wreck state they lead
// to) planted with null handlers, a flight's home, the results module's
// side lists, and the planes of a BrainWorld made flyable (type, pilot,
// flight-model data).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"

namespace kit {

// The 15 descriptors at 03B8h..04D0h (scratch 20 bytes, no handlers, no
// flags), their near-pointer list at 04E4h, and wreck_on_deck at 1384h.
void plant_flight_states();

// The flight's home: a carrier base (kind 1) whose object stands at
// (x, y, alt); returns the base object.
uint16_t set_home(SynthFlight& f, uint16_t flight, int32_t x, int32_t y, int32_t alt);

// The side lists of the results module (5CCCh side-1 planes, 5CD0h
// side-0 planes, their counts) from the planes' side bytes.
void plant_side_lists(SynthFlight& f, const std::vector<uint16_t>& planes);

// (The brain's state of an object: state_of, kit_targets.h.)

// The flight step's tables and types (plant_fly_tables, plant_fly_world),
// and every given plane with pilot slot 0, type 0 and a planted fmd_rec
// (gear height `gear`), its orientation block pointed at its angles.
void make_flyable(SynthFlight& f, const std::vector<uint16_t>& planes, int16_t gear = 8);

}  // namespace kit
