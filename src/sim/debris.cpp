// Debris thrown off a hit zone of a plane: made from the flight program's
// template at the zone, flung sideways away from the plane's centre line,
// then falling with its horizontal speed dying away.
#include "sim/debris.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Builds the effect in a stack copy of the template, hands it to the pool, then writes velocity,
// acceleration, angles and handler into the record the pool returned. From then on debris_update
// moves that record step by step and answers 0 once it is low enough. The starting velocity is the
// plane's own world displacement plus the rotated ejection, so both must be in the same per-step
// units.
constexpr uint16_t PLANE_WORLD_V = PLANE_FM + FM_WORLD_DISP;
constexpr uint16_t ZONE_CENTRE = 0;  // damage-model zone: svec centre in the plane's frame
constexpr int16_t DEBRIS_START_ACCEL = -20;

void debr_copy_far(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_at(dst, k), far_rd8(far_at(src, k)));
}
far_ptr debr_ds_far(uint16_t off) { return make_far(cur_dgroup, off); }

// Runs during static initialisation, so the address that debris_spawn stores as the handler is
// already tied to debris_update.
[[maybe_unused]] const bool debris_codeptrs_register = [] {
  codeptr_register(PROG_KV, DEBRIS_UPDATE_FN, codeptr_thunk<debris_update>);
  return true;
}();

}  // namespace

void debris_spawn(uint16_t p, int16_t zone) {
  StackMark mark;
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  debr_copy_far(debr_ds_far(t), debr_ds_far(KV_DEBRIS_TEMPLATE), FX_REC_SIZE);
  ds_wr16(u16(t + DEB_SHAPE), u16(add16(rd(KV_FX_SHAPE_BASE), SHAPE_DEBRIS)));
  const uint16_t model = ds_rd16(u16(p + OBJ_DMG_MODEL));
  const auto centre = u16(model + DM_PLANE_ZONES + DM_PLANE_ZONE_BYTES * zone + ZONE_CENTRE);
  const uint16_t r = stk_alloc(SVEC_SIZE);
  vec_rotate(centre, obj_matrix(ds_rd16(u16(p + OBJ_ORIENT))), r);
  ladd3_v(u16(p + OBJ_POS), r, u16(t + DEB_POS));
  const far_ptr e = fx_spawn(t);
  // A null result ends the spawn here, since the writes below go through e.
  if (e == 0) return;
  const uint16_t ej = stk_alloc(SVEC_SIZE);
  debr_copy_far(debr_ds_far(ej), debr_ds_far(KV_DEBRIS_EJECT), SVEC_SIZE);
  const int16_t cx = rd(u16(centre + SVEC_X));
  // A zone with negative x flips the ejection's x, one with positive x keeps it, and one at 0 gets
  // none: a template x of 30 becomes -30, 30 or 0.
  const int16_t sign = cx > 0 ? 1 : cx < 0 ? -1 : 0;
  ds_wr16(u16(ej + SVEC_X), u16(mul16(rd(u16(ej + SVEC_X)), sign)));
  const uint16_t v = stk_alloc(SVEC_SIZE);
  vec_rotate(ej, obj_matrix(ds_rd16(u16(p + OBJ_ORIENT))), v);
  for (uint16_t k = 0; k < 3; ++k)
    fwr(e, u16(DEB_VX + 2 * k), add16(rd(u16(v + 2 * k)), rd(u16(p + PLANE_WORLD_V + 2 * k))));
  fwr(e, DEB_ACCEL, DEBRIS_START_ACCEL);
  debr_copy_far(far_at(e, DEB_ANGLES), debr_ds_far(u16(p + OBJ_ANGLES)), ANGLES3_SIZE);
  far_wr32(far_at(e, FX_HANDLER), codeptr_far(DEBRIS_UPDATE_FN));
}

int16_t debris_update(far_ptr e) {
  if (s32(far_rd32(far_at(e, FX_POS_Z))) <= DEBRIS_END_ALT) return 0;
  // Starting from -20, the first step lowers this to -40 and the fourteenth to -300, where it
  // stays; the vertical speed takes the lowered value in the same step.
  const int16_t a = frd(e, DEB_ACCEL);
  if (a > DEBRIS_ACCEL_MIN) fwr(e, DEB_ACCEL, sub16(a, DEBRIS_ACCEL_STEP));
  for (uint16_t k = 0; k < 2; ++k) {
    const auto f = u16(DEB_VX + 2 * k);
    const int16_t h = frd(e, f);
    if (h > 0) fwr(e, f, sub16(h, DEBRIS_DRAG));
    else if (h < 0) fwr(e, f, add16(h, DEBRIS_DRAG));
  }
  fwr(e, DEB_VZ, add16(frd(e, DEB_VZ), frd(e, DEB_ACCEL)));
  for (uint16_t k = 0; k < 3; ++k) {
    const far_ptr c = far_at(e, u16(DEB_POS + 4 * k));
    far_wr32(c, static_cast<uint32_t>(add32(s32(far_rd32(c)), frd(e, u16(DEB_VX + 2 * k)))));
  }
  return 1;
}
