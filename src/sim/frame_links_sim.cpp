// The simulation's routines that the scene effects and the frame rendering
// reach from beneath this folder.
#include "sim/game_rng.h"
#include "sim/objects.h"
#include "sim/plane_fly.h"
#include "world/frame_links.h"

namespace {
struct fill_frame_sim {
  fill_frame_sim() {
    frame_sim.camera_obj_ref = camera_obj_ref;
    frame_sim.obj_alive = obj_alive;
    frame_sim.rng_next = kv_rng_next;
    frame_sim.plane_aircraft_rec = plane_aircraft_rec;
  }
} g_fill;
}  // namespace
