// The player's cockpit picture and the landing-signal officer's picture as
// the mission scan loads and frees them. Until the cockpit is built these
// do nothing.
#pragma once

#include <cstdint>

#include "core/mem.h"

// name: far pointer of the player's aircraft type name.
void cockpit_load(far_ptr name);
void cockpit_unload();
void lso_load();
void lso_free();
// The cockpit's state at mission start (the flight's run time,
// flight/sim_runtime.cpp) and its leaving at mission end.
void cockpit_reset();
void cockpit_leave();
