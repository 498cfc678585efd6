// The player's cockpit picture and the landing-signal officer's picture as
// the mission scan loads and frees them, and the cockpit's leaving when the
// mission world is freed. The cockpit is built in the flight program's
// shell (flight/cockpit.h); the simulation reaches it through one table,
// which tests of the mission world replace and cockpit_calls_reset puts
// back.
#pragma once

#include <cstdint>

#include "core/mem.h"

struct cockpit_calls_t {
  // name: far pointer of the player's aircraft type name (0: no cockpit).
  void (*cockpit_load)(far_ptr name);
  void (*cockpit_unload)();
  void (*lso_load)();
  void (*lso_free)();
  void (*cockpit_leave)();
};

// The table in use; the shell's routines after cockpit_calls_reset.
cockpit_calls_t& cockpit_calls();
void cockpit_calls_reset();
// The shell's own routines, filled in by the shell's folder.
extern const cockpit_calls_t cockpit_calls_default;

// The cockpit's state at mission start (the flight's run time,
// flight/sim_runtime.cpp).
void cockpit_reset();
