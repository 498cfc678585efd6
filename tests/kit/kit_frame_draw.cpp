/*
 * Builds what the flight program's frame drawing needs around it: a camera reference, a plane to
 * look from, a running tick counter and silent shell layers. The planting functions write records
 * into a SynthFlight's data segment and link them by offset, so that program must outlive their
 * use. DrawGame brings its own flight program and connects the timer to the simulation tick
 * counter.
 */
#include "kit/kit_frame_draw.h"

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "flight/flight_camera.h"
#include "flight/kv_seam.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sound/sx_manager.h"
#include "world/orient.h"
#include "world/render_view.h"

namespace kit {

namespace {
constexpr uint8_t FD_EYE_SLOT = 0;
}  // namespace

void point_camera(SynthFlight& f, uint16_t pos) {
  const uint16_t view = f.plant(std::vector<uint8_t>(RENDER_VIEW_SIZE, 0));
  // The view holds the start of an eye instance, whose position lies 2 bytes in, hence the
  // subtraction.
  ds_wr16(static_cast<uint16_t>(view + VIEW_EYE), static_cast<uint16_t>(pos - 2));
  ds_wr16(KV_MAIN_VIEW, view);
}

uint16_t plant_eye_plane(SynthFlight& f, V3 pos, std::array<uint16_t, 3> angles, std::array<int16_t, 3> eye) {
  const uint16_t p = f.plant(std::vector<uint8_t>(OBJ_SIZE, 0));
  put_lvec(static_cast<uint16_t>(p + OBJ_POS), pos);
  put_angles(static_cast<uint16_t>(p + OBJ_ANGLES), angles[0], angles[1], angles[2]);
  const uint16_t block = f.plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
  // The block is given the address of the plane's own angles, so they are written first.
  obj_set_angles(block, static_cast<uint16_t>(p + OBJ_ANGLES));
  ds_wr16(static_cast<uint16_t>(p + OBJ_ORIENT), block);
  f.set_aircraft_type(0, 0, FD_EYE_SLOT);
  f.set_aircraft_guns_jam(FD_EYE_SLOT, 0);  // builds the slot's type record
  const uint16_t rec = plane_aircraft_rec(p);
  for (uint16_t i = 0; i < 3; ++i)
    ds_wr16(static_cast<uint16_t>(rec + AC_EYE_OFFSET + 2 * i), static_cast<uint16_t>(eye[i]));
  return p;
}

DrawGame::DrawGame() {
  platform_init();
  platform_prog_start();
  timer_install(TIMER_RATE);
  timer_add(codeptr_far(KV_SIM_TICK_CB), 1);
  // Cleared after the callback is added, so counting starts from 0 for each DrawGame.
  ds_wr32(KV_SIM_TICKS, 0);
}

DrawGame::~DrawGame() { platform_prog_start(); }

uint32_t DrawGame::sim_ticks() { return ds_rd32(KV_SIM_TICKS); }

// Replaces only the entries named here; the rest of the seam keeps what it had.
void quiet_shell_layers() {
  kv_seam_t& k = kv_seam();
  k.quit_check = [] {};
  k.cockpit_frame_bg = [](int16_t) {};
  k.msg_erase = [] {};
  k.lso_erase = [] {};
  k.view_get = []() -> int16_t { return 0; };
  k.mask_on = [] {};
  k.mask_off = [] {};
  k.cockpit_frame_fg = [](int16_t) {};
  k.msg_draw = [](int16_t) {};
  k.lso_draw = [] {};
  k.radio_menu_draw = [](int16_t) {};
}

}  // namespace kit
