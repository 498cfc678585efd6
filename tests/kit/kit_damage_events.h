// Kit for the damage-event queue of the ordnance module without a pool: a
// planted queue of a chosen room, and the events queued, read from the
// record layout.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"

namespace kit {

// An empty queue with room for n events (array, used count, capacity).
void plant_damage_queue(SynthFlight& f, uint16_t n);

struct DamageEventSeen {
  far_ptr item;
  uint16_t object;
  int16_t amount;
};
// Appends an event to the planted queue (nothing when it is full).
void queue_damage_event(far_ptr item, uint16_t object, int16_t amount);
// A bare ordnance item planted in the data segment: its class word, owner
// and position; its far pointer.
far_ptr plant_damage_item(SynthFlight& f, uint16_t class_word, uint16_t owner, std::array<int32_t, 3> pos);

// The events used so far, in queue order.
std::vector<DamageEventSeen> damage_events();

}  // namespace kit
