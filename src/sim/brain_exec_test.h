// Test seam of the brain executive: the table of the routines it calls
// outside the brain module (ai_outside.h). Nothing in the game calls this.
#pragma once

#include "sim/ai_outside.h"

// Installs the table (no member may be null); returns the one replaced.
ai_outside ai_outside_set(const ai_outside& calls);
// The table of the built and stand-in routines.
ai_outside ai_outside_default();
