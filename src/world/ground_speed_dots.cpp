// The ground-speed dots: a 9 x 9 grid of points on the 1024-unit ground
// grid around the point below a low eye, each recoloured through the dots'
// colour table where it lands on the picture, so that the ground shows
// its motion.
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_prim.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/palfx.h"
#include "world/r3d_state.h"
#include "world/scene_effects.h"
#include "world/sky_draw.h"
#include "world/vec_math.h"

namespace {


struct sv {
  int16_t x, y, z;
};

sv rd_sv(uint16_t off) {
  return {s16(ds_rd16(off)), s16(ds_rd16(u16(off + 2))), s16(ds_rd16(u16(off + 4)))};
}
void wr_sv(uint16_t off, sv v) {
  ds_wr16(off, u16(v.x));
  ds_wr16(u16(off + 2), u16(v.y));
  ds_wr16(u16(off + 4), u16(v.z));
}
sv sub(sv a, sv b) { return {s16(a.x - b.x), s16(a.y - b.y), s16(a.z - b.z)}; }
sv add(sv a, sv b) { return {s16(a.x + b.x), s16(a.y + b.y), s16(a.z + b.z)}; }
sv neg(sv a) { return {s16(-a.x), s16(-a.y), s16(-a.z)}; }

// v rotated by the renderer's eye matrix (through the data-segment stack).
sv to_eye(sv v, uint16_t tmp) {
  wr_sv(tmp, v);
  vec_rotate_n(near_lin(tmp), r3d_state() + R3D_EYE_MAT, near_lin(u16(tmp + SVEC_SIZE)));
  return rd_sv(u16(tmp + SVEC_SIZE));
}

}  // namespace

void ground_speed_dots() {
  const int16_t dots = enh_ground_dots(FXS_DOT_COLOURS);
  const uint16_t view = ds_rd16(KV_VIEW);
  const uint16_t eye = ds_rd16(u16(view + VIEW_EYE));
  if (static_cast<int32_t>(ds_rd32(u16(eye + EYE_ALTITUDE))) > DOTS_MAX_ALT) return;
  const uint8_t kept_class = enh_vclass;
  if (dots != 0) enh_vclass = 1;
  const uint16_t saved = dg_sp;
  const uint16_t win = stk_alloc(8);
  const uint16_t tmp = stk_alloc(2 * SVEC_SIZE);
  const int16_t c = cockpit_view_window(win);
  const int16_t x0 = s16(ds_rd16(win)), y0 = s16(ds_rd16(u16(win + 2)));
  const int16_t w = s16(ds_rd16(u16(win + 4))), h = s16(ds_rd16(u16(win + 6)));
  const uint16_t back = ds_rd16(layout_var(G_drv_page_back));
  ds_wr16(layout_var(G_drv_page_read), back);
  ds_wr16(layout_var(G_drv_page_write), back);

  // The grid corner at or below the eye in x and y, relative to the eye.
  const sv p0 = {s16(-static_cast<int32_t>(ds_rd32(u16(eye + 2)) & GRID_MASK)),
                 s16(-static_cast<int32_t>(ds_rd32(u16(eye + 6)) & GRID_MASK)),
                 s16(-static_cast<int32_t>(ds_rd32(u16(eye + EYE_ALTITUDE))))};
  const sv p = to_eye(p0, tmp);
  sv dx = sub(to_eye(add(p0, {1024, 0, 0}), tmp), p);
  sv dy = sub(to_eye(add(p0, {0, 1024, 0}), tmp), p);
  if (dx.y > 0) dx = neg(dx);
  if (dy.y > 0) dy = neg(dy);
  const sv both = add(dx, dy);
  sv row = sub(p, {s16(4 * both.x), s16(4 * both.y), s16(4 * both.z)});

  const auto s = static_cast<uint16_t>(ds_rd16(view) & 31u);
  const int32_t near = int32_t{1} << (s & 15u);
  for (int r = 0; r < DOTS_GRID; ++r) {
    sv q = row;
    for (int k = 0; k < DOTS_GRID; ++k) {
      if (q.y > near) {
        const int16_t x = s16(w / 2 + ldiv_sat(static_cast<int32_t>(static_cast<uint32_t>(int32_t{q.x}) << s), q.y));
        const int16_t y = s16(c - ldiv_sat(static_cast<int32_t>(static_cast<uint32_t>(int32_t{q.z}) << s), q.y));
        if (x0 < x && x < x0 + w && y0 < y && y < y0 + h) {
          const uint16_t old = gfx_get_pixel(x, y);
          if (old <= DOTS_LAST_COLOUR) gfx_put_pixel(x, y, ds_rd8(u16(FXS_DOT_COLOURS + old)));
        }
      }
      q = add(q, dy);
    }
    row = add(row, dx);
  }
  dg_sp = saved;
  enh_vclass = kept_class;
}

namespace {

// The scene calls the dots through the far pointer at 36D0h.
[[maybe_unused]] const bool effects_codeptrs = [] {
  codeptr_register(PROG_KV, KV_GROUND_SPEED_DOTS, codeptr_thunk<ground_speed_dots>);
  return true;
}();

}  // namespace
