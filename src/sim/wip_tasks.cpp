// Temporary stand-ins for the flight-task routines that target choice
// calls, until they are merged: leaving combat sends a wingman to `join`
// (a leader keeps its state: its next task is not here), and the combat
// think leaves combat when target choice finds nothing.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/flight_tasks.h"
#include "sim/object_rec.h"
#include "sim/scenario_build.h"
#include "sim/targets.h"

void ai_leave_combat(uint16_t plane) {
  if (plane_in_formation(plane) != 0) return;
  brain_set_state(u16(plane + OBJ_BRAIN), KV_FIRST_STATE_JOIN);
}

int16_t st_think_combat(uint16_t plane) {
  if (plane == ds_rd16(KV_PLAYER_PLANE)) return 0;
  if (ai_think_target(plane) == 0) ai_leave_combat(plane);
  return 0;
}
