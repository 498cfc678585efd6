// The flight program's services to its recorder: frame number, sound
// frame and the pointer over the recorder panel. The simulation reaches
// the frame number and the graphics present reaches the panel pointer
// through their tables, filled here.
#include "flight/vcr_frame.h"

#include "core/mem.h"
#include "flight/flight_camera.h"
#include "flight/kv_seam.h"
#include "flight/vcr_session.h"
#include "gfx/pal_fx.h"
#include "sim/flight_calls.h"
#include "sim/plane_fly.h"
#include "world/render_view.h"

namespace {

constexpr uint8_t LAUNCH_PLAYER = 2;

[[maybe_unused]] const bool vcr_frame_services = [] {
  flight_calls_default_vcr_frame(vcr_frame);
  pal_fx_svc.vcr_panel_mouse_show = vcr_panel_mouse_show;
  pal_fx_svc.vcr_panel_mouse_hide = vcr_panel_mouse_hide;
  return true;
}();

}  // namespace

int32_t vcr_frame() {
  const uint16_t counter = ds_rd8(KV_VCR_SESSION_MODE) == LAUNCH_PLAYER ? KV_VCR_PLAY_FRAMES : KV_VCR_REC_FRAMES;
  return static_cast<int32_t>(ds_rd32(counter));
}

void vcr_sound_frame(int16_t flag) {
  const auto listener =
      static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(ds_rd16(KV_MAIN_VIEW_COPY) + VIEW_EYE)) + 2);
  const int16_t substitute = (flag != 0 && ds_rd16(KV_VIEW_MODE) == 0) ? 1 : 0;
  kv_seam().sx_update(listener, substitute);
}

int16_t vcr_panel_mouse_show() {
  if (ds_rd8(KV_VCR_PANEL_SHOWN) == 0) return 0;
  kv_seam_t& k = kv_seam();
  k.write_back();
  k.vcr_clip_full();
  k.mouse_show_over();
  return 1;
}

void vcr_panel_mouse_hide() {
  if (ds_rd8(KV_VCR_PANEL_SHOWN) == 0) return;
  kv_seam_t& k = kv_seam();
  k.write_back();
  k.mouse_over_panel();
}
