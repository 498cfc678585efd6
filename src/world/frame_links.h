// What the scene effects and the frame rendering call above this folder:
// the flight program shell's view and window services and a few routines
// of the simulation. Each folder that builds one of them fills its entry
// from a static initialiser; an entry still null stops the game with
// "... is not ported" when called. Tests put fakes in the same way.
#pragma once

#include <cstdint>

struct frame_shell_hooks {
  void (*limit_window)(uint16_t view) = nullptr;  // keeps the view's window on the screen
  int16_t (*fullscreen_view)() = nullptr;         // nonzero when the 3D view fills the screen
  int16_t (*view_get)() = nullptr;                // the current view number
  uint16_t (*view_outside_target)() = nullptr;    // the object the outside view looks at, 0 none
};
extern frame_shell_hooks frame_shell;

struct frame_sim_hooks {
  uint16_t (*camera_obj_ref)() = nullptr;            // position of the object the camera is on
  int16_t (*obj_alive)(uint16_t obj) = nullptr;
  uint16_t (*rng_next)(uint16_t state) = nullptr;    // kv_rng_next
  uint16_t (*plane_aircraft_rec)(uint16_t plane) = nullptr;
};
extern frame_sim_hooks frame_sim;

void fr_limit_window(uint16_t view);
int16_t fr_fullscreen_view();
int16_t fr_view_get();
uint16_t fr_view_outside_target();
uint16_t fr_camera_obj_ref();
int16_t fr_obj_alive(uint16_t obj);
uint16_t fr_rng_next(uint16_t state);
uint16_t fr_plane_aircraft_rec(uint16_t plane);
