// Temporary stand-ins for the attack planning routines that the attack
// states call before they are built: the aim point and the aim jitter as
// their rules give them, the target choice and the rocket release doing
// nothing, and re-planning through the set-ups (climb when they find
// nothing).
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "world/vec_math.h"

void attack_point(uint16_t scratch, uint16_t out) {
  const far_ptr chosen = ds_rd32(u16(scratch + ATK_SUBTARGET));
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) {
    const uint8_t b = chosen != 0 ? far_rd8(chosen + OBJ_POS + i)
                                  : ds_rd8(u16(ds_rd16(u16(scratch + ATK_TARGET)) + OBJ_POS + i));
    ds_wr8(u16(out + i), b);
  }
}

void aim_jitter(uint16_t plane, uint16_t scratch, uint16_t point) {
  const uint16_t flags = u16(scratch + ATK_FLAGS);
  if ((ds_rd16(flags) & 0x0002) == 0) {
    const int16_t spread = s16(ds_rd16(u16(plane_pilot(plane) + PP_10)));
    ds_wr16(u16(scratch + ATK_JITTER_X), u16(sub16(swb_rng_range(mul16(2, spread)), spread)));
    ds_wr16(u16(scratch + ATK_JITTER_Y), u16(sub16(swb_rng_range(mul16(2, spread)), spread)));
    ds_wr16(flags, u16(ds_rd16(flags) | 0x0002));
  }
  for (uint16_t k = 0; k < 2; ++k) {
    const uint16_t c = u16(point + 4 * k);
    const int32_t j = s16(ds_rd16(u16(scratch + ATK_JITTER_X + 2 * k)));
    ds_wr32(c, static_cast<uint32_t>(add32(s32(ds_rd32(c)), j)));
  }
}

void pick_subtarget(uint16_t, int16_t) {}

void attack_reenter(uint16_t plane) {
  const uint16_t scratch = ds_rd16(u16(plane + OBJ_BRAIN + BRAIN_SCRATCH));
  const uint16_t target = ds_rd16(u16(scratch + ATK_TARGET));
  const int16_t r = ds_rd16(u16(scratch + ATK_IS_SHIP)) != 0 ? ship_attack_setup(plane, target) : place_attack_setup(plane, target);
  if (r == 0) brain_set_state(u16(plane + OBJ_BRAIN), KV_DF_CLIMB);
}

void rocket_release(uint16_t) {}
