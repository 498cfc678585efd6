// The player's cockpit picture and the landing-signal officer's picture as
// the mission scan loads and frees them, the cockpit's state at mission
// start and its leaving at mission end. The cockpit itself is built in the
// flight program's shell (flight/cockpit.h).
#pragma once

#include <cstdint>

#include "core/mem.h"

// name: far pointer of the player's aircraft type name (0: no cockpit).
void cockpit_load(far_ptr name);
void cockpit_unload();
void lso_load();
void lso_free();
// The cockpit's state at mission start (the flight's run time,
// flight/sim_runtime.cpp) and its leaving at mission end.
void cockpit_reset();
void cockpit_leave();
