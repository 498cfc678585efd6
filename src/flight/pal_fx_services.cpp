// The palette effects of the graphics folder reach the frame-step scaling
// of this folder, the maths library's clamp and the shell's timeout start
// through pal_fx_svc: the graphics folder sits below the first two.
#include "dos/kv_shell_services.h"
#include "flight/frame_time.h"
#include "gfx/pal_fx.h"
#include "world/orient.h"

namespace {

[[maybe_unused]] const bool flight_services_for_pal_fx = [] {
  pal_fx_svc.dt_scale = dt_scale;
  pal_fx_svc.clamp = clamp;
  pal_fx_svc.timeout_start = timeout_start;
  return true;
}();

}  // namespace
