// Stand-ins for the computer-pilot and world routines that the brain
// executive calls before they are built: each stops the game, except the
// threat check, which returns 0 (no alert makes a plane react).
#include "core/host/host.h"
#include "sim/ai_outside.h"

void launch_intercept(uint16_t, uint16_t) { host_fatal("launch_intercept is not ported"); }
void all_gunnery() { host_fatal("all_gunnery is not ported"); }
void player_threat_update(uint16_t) { host_fatal("player_threat_update is not ported"); }
void flight_targets_update(uint16_t) { host_fatal("flight_targets_update is not ported"); }
int16_t brain_threat_check(uint16_t) { return 0; }
void waypoint_advance(uint16_t) { host_fatal("waypoint_advance is not ported"); }
uint16_t wp_current_pos(uint16_t) { host_fatal("wp_current_pos is not ported"); }
int16_t wp_cursor_advance(uint16_t, int16_t) { host_fatal("wp_cursor_advance is not ported"); }
