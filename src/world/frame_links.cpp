// The frame's calls above this folder, through the tables their owners
// fill.
#include "world/frame_links.h"

#include "core/host/host.h"

// The owners of the shell and the simulation assign these hooks. Each must be set before the
// matching fr_ function is first called.
frame_shell_hooks frame_shell;
frame_sim_hooks frame_sim;

namespace {
template <typename F>
F need(F f, const char* name) {
  // The hook is tested at every call, so an unset one is reported by name when it is first needed
  // and not at start-up.
  if (!f) host_fatal("%s is not ported", name);
  return f;
}
}  // namespace

void fr_limit_window(uint16_t view) { need(frame_shell.limit_window, "limit_window")(view); }
int16_t fr_fullscreen_view() { return need(frame_shell.fullscreen_view, "fullscreen_view")(); }
int16_t fr_view_get() { return need(frame_shell.view_get, "view_get")(); }
uint16_t fr_view_outside_target() { return need(frame_shell.view_outside_target, "view_outside_target")(); }
uint16_t fr_camera_obj_ref() { return need(frame_sim.camera_obj_ref, "camera_obj_ref")(); }
int16_t fr_obj_alive(uint16_t obj) { return need(frame_sim.obj_alive, "obj_alive")(obj); }
// The name passed here appears only in the error message.
uint16_t fr_rng_next(uint16_t state) { return need(frame_sim.rng_next, "kv_rng_next")(state); }
uint16_t fr_plane_aircraft_rec(uint16_t plane) {
  return need(frame_sim.plane_aircraft_rec, "plane_aircraft_rec")(plane);
}
