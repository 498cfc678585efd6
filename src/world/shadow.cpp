// shadow_pos, shadow_draw and set_shadow_colour.
#include "world/shadow.h"

#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "world/r3d_state.h"
#include "world/set_light.h"
#include "world/shape_table.h"
#include "world/ts_draw.h"
#include "world/vec_math.h"

// Projects an instance's position along the light onto the ground and draws it there as a shadow.
// shadow_draw asks shadow_pos for the ground point, lends it to the instance during ts_draw, then
// restores the real position. The light comes from the copy that set_light leaves in the data
// segment.
int16_t shadow_pos(uint16_t world, uint16_t out) {
  const uint16_t light = prog_current_id() == PROG_LM ? LM_LIGHT_COPY : KV_LIGHT_COPY;
  const auto lx = static_cast<int16_t>(ds_rd16(light)), ly = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(light + 2)));
  const auto lz = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(light + 4)));
  // This also keeps zero out of the division below.
  if (lz <= 0) return 0;
  const auto z = ds_rd32(static_cast<uint16_t>(world + LVEC_Z));
  // With z 100, lz 256 and lx 128, t is -409600 / 256 = -1600, and x moves by 128 * -1600 >> 12 =
  // -50. The shift leaves the signed range once z reaches 524288.
  const int32_t t = static_cast<int32_t>(0u - (z << SHADOW_T_SHIFT)) / lz;
  const auto along = [&](int16_t l) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(int32_t{l} * static_cast<uint32_t>(t))) >>
                                 SHADOW_T_SHIFT);
  };
  ds_wr32(static_cast<uint16_t>(out + LVEC_X), ds_rd32(static_cast<uint16_t>(world + LVEC_X)) + along(lx));
  ds_wr32(static_cast<uint16_t>(out + LVEC_Y), ds_rd32(static_cast<uint16_t>(world + LVEC_Y)) + along(ly));
  ds_wr32(static_cast<uint16_t>(out + LVEC_Z), 0);
  return 1;
}

void shadow_draw(uint16_t inst, int16_t lod) {
  const auto pos = static_cast<uint16_t>(inst + SINST_POS);
  const uint16_t saved_sp = dg_sp;
  const uint16_t ground = stk_alloc(LVEC_SIZE), keep = stk_alloc(LVEC_SIZE);
  if (shadow_pos(pos, ground) != 0) {
    for (uint16_t k = 0; k < LVEC_SIZE; k += 4) {
      ds_wr32(static_cast<uint16_t>(keep + k), ds_rd32(static_cast<uint16_t>(pos + k)));
      ds_wr32(static_cast<uint16_t>(pos + k), ds_rd32(static_cast<uint16_t>(ground + k)));
    }
    // The mode must be on only around ts_draw, or later draws would count as shadows too.
    ds_wr16(layout_var(G_shadow_mode), 1);
    ds_wr16(layout_var(G_shadow_lod), static_cast<uint16_t>(lod));
    lin_wr16(r3d_state() + R3D_STATE_PTR, ds_rd16(static_cast<uint16_t>(inst + SINST_STATE)));
    ts_draw(inst);
    ds_wr16(layout_var(G_shadow_mode), 0);
    for (uint16_t k = 0; k < LVEC_SIZE; k += 4) ds_wr32(static_cast<uint16_t>(pos + k), ds_rd32(static_cast<uint16_t>(keep + k)));
  }
  dg_sp = saved_sp;
}

void set_shadow_colour(uint8_t colour) { ds_wr8(layout_var(G_shadow_colour), colour); }
