// set_light: the light direction from two angles.
#include "world/set_light.h"

#include "core/mem.h"
#include "core/prog.h"
#include "world/matrix.h"
#include "world/r3d_state.h"
#include "world/vec_math.h"

// Turns a fixed forward vector by the matrix of the two angles, working on temporary near-stack
// records, and leaves the result both in the renderer's near-light block and in the data segment,
// where shadow_pos reads it.
void set_light(uint16_t pitch, uint16_t heading) {
  const uint16_t saved = dg_sp;
  const uint16_t angles = stk_alloc(ANGLES3_SIZE);
  ds_wr16(static_cast<uint16_t>(angles + ANG_PITCH), pitch);
  ds_wr16(static_cast<uint16_t>(angles + ANG_ROLL), 0);
  ds_wr16(static_cast<uint16_t>(angles + ANG_HEADING), heading);
  const uint16_t v = stk_alloc(SVEC_SIZE);
  ds_wr16(static_cast<uint16_t>(v + SVEC_X), 0);
  ds_wr16(static_cast<uint16_t>(v + SVEC_Y), static_cast<uint16_t>(LIGHT_LENGTH));
  ds_wr16(static_cast<uint16_t>(v + SVEC_Z), 0);
  const uint32_t mat = r3d_state() + R3D_LIGHT_MAT;
  const uint32_t light = r3d_near_light() + R3D_LIGHT_VEC;
  r3d_mat_from_angles(near_lin(angles), mat);
  vec_rotate_n(near_lin(v), mat, light);
  dg_sp = saved;
  // shadow_pos picks its address by this same test, so the two must change together.
  const uint16_t copy = prog_current_id() == PROG_LM ? LM_LIGHT_COPY : KV_LIGHT_COPY;
  for (uint16_t k = 0; k < 3; ++k) ds_wr16(static_cast<uint16_t>(copy + 2 * k), lin_rd16(light + 2u * k));
}
