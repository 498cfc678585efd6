// The palette effects of the graphics folder reach the frame-step scaling
// of this folder and the maths library's clamp through pal_fx_svc: the
// graphics folder sits below both.
#include "flight/frame_time.h"
#include "gfx/pal_fx.h"
#include "world/orient.h"

namespace {

[[maybe_unused]] const bool flight_services_for_pal_fx = [] {
  pal_fx_svc.dt_scale = dt_scale;
  pal_fx_svc.clamp = clamp;
  return true;
}();

}  // namespace
