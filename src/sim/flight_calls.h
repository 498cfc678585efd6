// What the simulation calls of the flight program's shell for radio calls,
// the end of the flight, the repeating cockpit warnings and the outside
// camera. The shell's routines are not built yet: the defaults
// (src/flight/flight_calls_stand_ins.cpp) do nothing and watch nothing.
// The simulation reaches them through one table, which tests replace with
// recorders and flight_calls_reset puts back.
#pragma once

#include <cstdint>

struct flight_calls_t {
  // Queues radio message index of group 7 with the near radio record
  // (flag 1: the wingman orders' queue); nothing while the player is down.
  void (*radio_queue7)(int16_t index, uint16_t record, int16_t flag);
  // Asks the flight loop to end the flight; the first request wins.
  void (*end_request)(uint8_t reason);
  // Sets up the 10-byte repeating warning at the near record: message
  // (group, index) at priority, due now.
  void (*warn_init)(uint16_t record, int16_t group, int16_t index, int16_t priority);
  // Shows the warning again once its interval has passed.
  void (*warn_tick)(uint16_t record);
  // The object the outside camera watches; 0 in cockpit views.
  uint16_t (*view_outside_target)();
};

// The table in use; the shell's routines after flight_calls_reset.
flight_calls_t& flight_calls();
void flight_calls_reset();
// The shell's own routines, filled in by the shell's folder.
extern flight_calls_t flight_calls_default;
