// Shared helpers of the renderer's files.
#include "world/r3d_internal.h"

#include "world/vec_math.h"

namespace r3d {

// Reads the near plane from its state block and runs the pairwise r3d_proj32 on a single value.
int16_t near_dist() { return rd16(r3d_near_light(), R3D_NEAR_DIST); }
int16_t near_shift() { return rd16(r3d_near_light(), R3D_NEAR_SHIFT); }

int32_t proj32_one(int32_t v, int32_t a, int32_t b) {
  const uint16_t saved = dg_sp;
  const uint16_t t = stk_alloc(8);
  ds_wr32(t, static_cast<uint32_t>(v));
  // The second value of the pair is not needed, so it is 0.
  ds_wr32(static_cast<uint16_t>(t + 4), 0);
  r3d_proj32(near_lin(t), near_lin(static_cast<uint16_t>(t + 4)), a, b);
  const int32_t r = s32(ds_rd32(t));
  dg_sp = saved;
  return r;
}

}  // namespace r3d
