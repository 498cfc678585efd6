// The graphics library's vid_cos and vid_sin reach this folder's sine and
// cosine through gfx_trig: the graphics folder sits below this one.
#include "gfx/gfx_sprite.h"
#include "world/fixed_math.h"

namespace {

[[maybe_unused]] const bool world_trig_for_gfx = [] {
  gfx_trig.cos16 = cos16;
  gfx_trig.sin16 = sin16;
  return true;
}();

}  // namespace
