// Stand-ins for the computer-pilot and world routines that the brain
// executive calls before they are built: each stops the game, except the
// threat check, which returns 0 (no alert makes a plane react), and the
// target's name, which is none.
#include "core/host/host.h"
#include "sim/ai_outside.h"
#include "sim/target_name.h"

void flight_targets_update(uint16_t) { host_fatal("flight_targets_update is not ported"); }
int16_t brain_threat_check(uint16_t) { return 0; }
void ai_forget_plane(uint16_t) {}

far_ptr target_name(far_ptr, far_ptr) { return 0; }
