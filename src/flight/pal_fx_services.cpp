// The palette effects of the graphics folder reach the frame-step scaling
// of this folder, the maths library's clamp, the shell's timeout start and
// the recorder banner's text through pal_fx_svc: the graphics folder sits
// below them.
#include "dos/kv_shell_services.h"
#include "flight/dialog_engine.h"
#include "flight/frame_time.h"
#include "gfx/pal_fx.h"
#include "world/orient.h"

namespace {

[[maybe_unused]] const bool flight_services_for_pal_fx = [] {
  pal_fx_svc.dt_scale = dt_scale;
  pal_fx_svc.clamp = clamp;
  pal_fx_svc.timeout_start = timeout_start;
  pal_fx_svc.banner_text = banner_text;
  return true;
}();

}  // namespace
