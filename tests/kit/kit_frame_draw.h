// Kit for the flight program's frame drawing and camera: a flight program
// whose timer counts the simulation ticks as the host pumps (for the
// present pacing, with kit::FrameScript), a plane with its orientation and
// its type's pilot's-eye offset, and a main view that names a given
// object reference (for code that asks where the camera is).
#pragma once

#include <array>
#include <cstdint>

#include "kit/kit.h"
#include "kit/kit_maths.h"
#include "kit/kit_synth.h"

namespace kit {

// Points the main view at a planted view record whose object reference
// (camera_obj_ref) is pos.
void point_camera(SynthFlight& f, uint16_t pos);

// A plane object at pos with angles (pitch, roll, heading) kept at its
// +16 and an orientation block over them; its type (slot 0) has the eye
// offset eye.
uint16_t plant_eye_plane(SynthFlight& f, V3 pos, std::array<uint16_t, 3> angles, std::array<int16_t, 3> eye);

// The flight program on the fake clock with the host attached and the
// timer installed: the simulation tick callback runs at every timer tick,
// so each scripted pump's ticks reach the simulation tick counter.
class DrawGame {
 public:
  DrawGame();
  ~DrawGame();
  SynthFlight& flight() { return f_; }
  // The simulation tick counter.
  static uint32_t sim_ticks();
  DrawGame(const DrawGame&) = delete;
  DrawGame& operator=(const DrawGame&) = delete;

 private:
  FakeClock clock_;
  HeadlessHost host_;
  SynthFlight f_;
};

// The layers of the flight shell that are not built yet (cockpit, messages,
// landing signals, radio menu, window mask, quit check) draw nothing, and
// the view is the cockpit's: kv_draw_frame runs on the real renderer alone.
// The seam is put back at the next test (kv_seam_reset).
void quiet_shell_layers();

}  // namespace kit
