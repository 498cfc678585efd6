// One drawn frame, the closing picture, and the frame machinery's reset
// and stop.
#include "flight/frame_draw.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/flight_camera.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "gfx/gfx_driver.h"
#include "gfx/pal_fx.h"

namespace {

// The previous present started the timeout with 3 ticks: it expires on the
// fourth, so presents are at least 4 ticks apart.
void wait_present_timeout() {
  while (timeout_expired(KV_FRAME_TIMEOUT) == 0) host_pump();
}

}  // namespace

int16_t kv_draw_frame(int16_t redraw, int16_t present) {
  kv_seam_t& k = kv_seam();
  k.quit_check();
  if (static_cast<int32_t>(ds_rd32(KV_STEP_COUNT)) < 0) return 0;
  k.read_back();
  k.write_back();
  wait_present_timeout();
  k.fx_update_ref(camera_obj_ref());
  if (k.overcast() == 0) k.shadows_spawn();
  k.gun_flashes();
  k.cockpit_frame_bg(redraw);
  k.msg_erase();
  k.lso_erase();
  const int16_t view = k.view_get();
  if (view >= 0 && view <= LAST_COCKPIT_VIEW) {
    k.mask_on();
    k.render_scene();
    k.mask_off();
  } else {
    k.render_scene();
  }
  k.cockpit_frame_fg(redraw);
  k.msg_draw(redraw);
  k.lso_draw();
  if (ds_rd8(KV_RADIO_MENU_SHOWN) != 0) k.radio_menu_draw(redraw);
  if (ds_rd16(KV_PAL_PENDING) == 0) k.palfx_frame();
  k.frame_present(present);
  return 1;
}

void end_screen() {
  kv_seam_t& k = kv_seam();
  // The clip rectangle as the program sets it: 0..320 by 0..200.
  drv_wr16(DRV_CLIP_X1, 0);
  drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(END_SCREEN_W));
  drv_wr16(DRV_CLIP_Y1, 0);
  drv_wr16(DRV_CLIP_Y2, static_cast<uint16_t>(END_SCREEN_H));
  k.write_front();
  drv_wr8(DRV_FILL_COL, 0);
  drv_wr8(DRV_DRAW_COL, 0);
  k.gfx_rect(0, 0, END_SCREEN_W, END_SCREEN_H);
  k.read_front();
  k.write_back();
  // Width and height one short of the screen, as the program passes them.
  k.gfx_copy_rect(0, 0, END_SCREEN_W - 1, END_SCREEN_H - 1);
  k.scr_load_planes(k.res_name(KV_END_PIC_NAME, KV_END_PIC_KIND));
  wait_present_timeout();
  k.pal_set(ds_rd32(KV_END_PALETTE));
  k.wipe_in(END_WIPE_DELAY);
  k.pal_fx_show_base();
}

void frame_reset() {
  ds_wr32(KV_STEP_COUNT, 0);
  ds_wr8(KV_AUTOPILOT_STATE, 0);
  ds_wr8(KV_VIEW_OVERRIDE_COUNT, 0);
  ds_wr32(KV_FRAME_RESET_4380, 0);
  ds_wr8(KV_RADIO_MENU_SHOWN, 0);
  ds_wr32(KV_PAL_PENDING, 0);  // with the first colour index
  ds_wr16(KV_PAL_PENDING_COUNT, 0);
  ds_wr16(KV_AUTOPILOT_BLOCK, 0);
}

void frames_stop() { ds_wr32(KV_STEP_COUNT, 0xFFFF'FFFFu); }
