// The pilots' sight: sun glare, blind zones and body angles.
#include "sim/sight.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/sky_clock.h"
#include "world/vec_math.h"

// Judges what a pilot can see by reducing the line to the target to one number or two angles. For
// glare, the sun vector is scaled into one shared slot of the data segment, and the line of sight
// projected on it is compared with the pilot's own threshold. For blind zones, the line is turned
// into the plane's body frame and its pitch and heading are tested against two zones of the
// aircraft record. A sun that is down gives 0 here, which the glare test takes as no glare.
int16_t sun_dir() {
  const uint16_t v = sun_vector_if_up();
  if (v == 0) return 0;
  for (uint16_t c = 0; c < SVEC_SIZE; c += 2)
    ds_wr16(u16(KV_SUN_DIR + c), u16(sar16(s16(ds_rd16(u16(v + c))), 4)));
  return static_cast<int16_t>(KV_SUN_DIR);
}

int16_t kv_sun_glare_583c(uint16_t pos, uint16_t eye, uint32_t dist, int16_t sun, uint16_t viewer) {
  if (dist <= static_cast<uint32_t>(GLARE_NEAR) || dist > static_cast<uint32_t>(GLARE_FAR) || sun == 0) return 0;
  StackMark mark;
  const uint16_t d = stk_alloc(LVEC_SIZE), v = stk_alloc(SVEC_SIZE);
  lsub3(pos, eye, d);
  l2v_sar(v, d, 3);
  // Offset and distance are both divided by 8, so the quotient depends on the angle to the sun and
  // not on range. The limits above keep the divisor from 375 to 12499, never zero and within 16
  // bits.
  const int16_t g = ldiv_sat(vdot(v, static_cast<uint16_t>(sun)), static_cast<int16_t>(dist >> 3));
  return s16(ds_rd16(u16(plane_pilot(viewer) + PP_SUN_GLARE))) < g ? 1 : 0;
}

int16_t glare_blocks(uint16_t viewer, uint16_t target_pos) {
  const uint16_t eye = u16(viewer + OBJ_POS);
  return kv_sun_glare_583c(target_pos, eye, ldist2(eye, target_pos), sun_dir(), viewer);
}

int16_t in_cone(uint16_t a, uint16_t z) {
  const int16_t pa = s16(ds_rd16(u16(z + ZONE_PITCH_A))), pb = s16(ds_rd16(u16(z + ZONE_PITCH_B)));
  const int16_t low = pa < pb ? pa : pb, high = pa < pb ? pb : pa;
  const int16_t pitch = s16(ds_rd16(u16(a + ANG_PITCH)));
  // One unsigned comparison tests both ends: low is inside, high is outside. With low -1000 and
  // high 2000, pitch -1000 gives 0 against 3000 and passes, while -1001 wraps to 65535 and fails.
  if (u16(static_cast<uint32_t>(pitch) - static_cast<uint32_t>(low)) >= u16(static_cast<uint32_t>(high) - static_cast<uint32_t>(low)))
    return 0;
  const int16_t lo = s16(ds_rd16(u16(z + ZONE_HEADING_LO))), hi = s16(ds_rd16(u16(z + ZONE_HEADING_HI)));
  const int16_t h = s16(ds_rd16(u16(a + ANG_HEADING)));
  // A zone across the 8000h seam has hi below lo: with lo 28000 and hi -28000, heading 30000 is
  // inside and 0 is not. Both edges are excluded, so equal edges hold nothing.
  if (hi < lo) return h > lo || h < hi ? 1 : 0;
  return lo < h && h < hi ? 1 : 0;
}

uint16_t body_angles(uint16_t out, uint16_t target_pos, uint16_t viewer_pos, uint16_t orient) {
  StackMark mark;
  const uint16_t d = stk_alloc(LVEC_SIZE), s = stk_alloc(SVEC_SIZE), r = stk_alloc(SVEC_SIZE);
  const uint16_t body = stk_alloc(LVEC_SIZE), origin = stk_alloc(LVEC_SIZE);
  lsub3(target_pos, viewer_pos, d);
  while (linbox(d, BODY_BOX) == 0) lvsar(d, 1);
  // The halving shifts all three components together, so the direction survives while the offset
  // shrinks to fit 16-bit words.
  l2v(s, d);
  vec_rotate(s, obj_matrix_t(orient), r);
  v2l(body, r);
  // angles_to works between two positions, so the rotated offset is measured from a zero origin.
  for (uint16_t k = 0; k < LVEC_SIZE; ++k) ds_wr8(u16(origin + k), 0);
  angles_to(out, body, origin);
  return out;
}

int16_t in_blind_zone(uint16_t viewer, uint16_t target_pos) {
  StackMark mark;
  const uint16_t a = stk_alloc(ANGLES3_SIZE);
  body_angles(a, target_pos, u16(viewer + OBJ_POS), ds_rd16(u16(viewer + OBJ_ORIENT)));
  const uint16_t rec = plane_aircraft_rec(viewer);
  return in_cone(a, u16(rec + AC_BLIND_ZONE1)) != 0 || in_cone(a, u16(rec + AC_BLIND_ZONE2)) != 0 ? 1 : 0;
}
