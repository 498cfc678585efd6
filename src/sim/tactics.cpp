// Tactics: moving a point along a heading, the steady-target test, the
// firing pass's entry and the warning of the victim.
#include "sim/tactics.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/object_rec.h"
#include "world/orient.h"

namespace {

// lmove_heading takes a 16-bit distance.
constexpr int32_t STEP_MAX = 32000;

}  // namespace

void point_ahead(uint16_t point, int16_t heading, int32_t n) {
  // Negative distances step backward the same way.
  while (n > STEP_MAX) {
    lmove_heading(point, u16(heading), STEP_MAX);
    n -= STEP_MAX;
  }
  while (n < -STEP_MAX) {
    lmove_heading(point, u16(heading), -STEP_MAX);
    n += STEP_MAX;
  }
  lmove_heading(point, u16(heading), static_cast<int16_t>(n));
}

int16_t target_vulnerable(uint16_t plane) {
  const uint16_t state = ds_rd16(u16(plane + OBJ_BRAIN + BRAIN_STATE));
  if (state == KV_STATE_DEFEND) return 1;
  if ((ds_rd16(u16(state + SC_FLAGS)) & SC_NOT_FIGHTING) != 0) return 0;
  const uint16_t rate = ds_rd16(u16(plane + PLANE_FM + FM_HEADING_RATE));
  return u16(rate + STEADY_RATE_HALF) <= u16(2 * STEADY_RATE_HALF - 1) ? 1 : 0;
}

void st_b_enter(uint16_t plane) {
  const uint16_t scratch = brain_set_state(u16(plane + OBJ_BRAIN), KV_STATE_TAC_B_PASS);
  ds_wr16(u16(scratch + TAC_B_HEADING), ds_rd16(u16(plane + OBJ_HEADING)));
}

void alert_victim(uint16_t plane, uint16_t victim) {
  if (static_cast<int32_t>(ds_rd32(u16(plane + PLANE_TGT_DIST))) > VICTIM_ALERT_DIST) return;
  if (ds_rd16(u16(plane + PLANE_COUNTDOWN_249)) != 0) return;
  alert_raise(victim, ALERT_UNDER_ATTACK, s16(plane), 0);
  ds_wr16(u16(plane + PLANE_COUNTDOWN_249), u16(VICTIM_ALERT_REPEAT));
}
