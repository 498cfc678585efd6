/*
 * Sets up two flown planes in one synthetic flight and steers what the dogfight states see of
 * them. The constructor plants the world, the state tables and the manoeuvre tables, then gives
 * each plane its own brain scratch. A test then places the planes with pose and calls look, which
 * derives the attacker's target fields from both positions; look has to be called again after a
 * further pose. Separately, cloud cover can be laid over the same flight to block the view between
 * planes.
 */
#include "kit/kit_df_states.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_clouds.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_hits.h"
#include "kit/kit_manoeuvres.h"
#include "sim/brain_class.h"
#include "sim/clouds.h"
#include "sim/dogfight_states.h"
#include "sim/fm_state.h"
#include "sim/game_rng.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace kit {

namespace {

constexpr uint8_t DFS_ATTACKER_PILOT = 3, DFS_TARGET_PILOT = 4;
constexpr int32_t DFS_ALT = 30000;

}  // namespace

DfDuel::DfDuel() {
  const FlownSetup setup = plant_flown_setup(f_);
  world_ = setup.world;
  plane_ = fm_plane(f_, world_, setup.fmd, DFS_ATTACKER_PILOT, 0, DFS_ALT).plane;
  target_ = fm_plane(f_, world_, setup.fmd, DFS_TARGET_PILOT, 0, DFS_ALT).plane;
  plant_dogfight_states({.period = 1000, .scratch = 8, .act = false, .think = false, .climb_attacking = true, .pullup_exempt = false});
  for (const uint16_t p : {plane_, target_}) {
    // Each plane gets a zeroed block of its own, as long as the class scratch word says, so one
    // brain's notes cannot overwrite the other's.
    const uint16_t s = f_.plant(std::vector<uint8_t>(ds_rd16(KV_CLASS_SCRATCH), 0));
    ds_wr16(static_cast<uint16_t>(p + OBJ_BRAIN + BRAIN_SCRATCH), s);
    ds_wr16(static_cast<uint16_t>(p + OBJ_BRAIN + BRAIN_STATE), KV_DF_PURSUE);
  }
  ds_wr8(static_cast<uint16_t>(target_ + OBJ_SIDE), 1);
  // The attacker is its own pair leader, which fills the field without planting a third plane.
  ds_wr16(static_cast<uint16_t>(plane_ + PLANE_PAIR_LEADER), plane_);
  plant_mnv_rows();
  plant_mnv_limits(mnv_wide_table());
  // The seed words go in first, because the simulation generator is seeded from them.
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
}

uint16_t DfDuel::scratch(uint16_t p) const { return ds_rd16(static_cast<uint16_t>(p + OBJ_BRAIN + BRAIN_SCRATCH)); }

void DfDuel::pose(uint16_t p, int32_t x, int32_t y, int32_t alt, uint16_t heading, int16_t pitch, int16_t roll) {
  ds_wr32(static_cast<uint16_t>(p + OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(p + OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(p + OBJ_ALT), static_cast<uint32_t>(alt));
  ds_wr16(static_cast<uint16_t>(p + OBJ_PITCH), static_cast<uint16_t>(pitch));
  ds_wr16(static_cast<uint16_t>(p + OBJ_ROLL), static_cast<uint16_t>(roll));
  ds_wr16(static_cast<uint16_t>(p + OBJ_HEADING), heading);
  // The matrix is rebuilt last, from the angles just written; its address is read from the plane's
  // flight-model block.
  mat_from_angles(static_cast<uint16_t>(p + OBJ_ANGLES), ds_rd16(static_cast<uint16_t>(p + PLANE_FM + FM_MATRIX)));
}

void DfDuel::look() const {
  StackMark mark;
  const uint16_t dir = stk_alloc(ANGLES3_SIZE);
  const uint32_t d = angles_to(dir, static_cast<uint16_t>(target_ + OBJ_POS), static_cast<uint16_t>(plane_ + OBJ_POS));
  auto rd = [](uint16_t a) { return ds_rd16(a); };
  ds_wr16(static_cast<uint16_t>(plane_ + PLANE_TARGET), target_);
  // Both differences wrap in 16 bits, so they stay right across north: a direction of 1000h less a
  // heading of F000h gives 2000h, a turn to the right size and sign.
  ds_wr16(static_cast<uint16_t>(plane_ + PLANE_TGT_PITCH),
          static_cast<uint16_t>(rd(static_cast<uint16_t>(dir + ANG_PITCH)) - rd(static_cast<uint16_t>(plane_ + OBJ_PITCH))));
  ds_wr16(static_cast<uint16_t>(plane_ + PLANE_TGT_BEARING),
          static_cast<uint16_t>(rd(static_cast<uint16_t>(dir + ANG_HEADING)) -
                                rd(static_cast<uint16_t>(plane_ + OBJ_HEADING))));
  ds_wr32(static_cast<uint16_t>(plane_ + PLANE_TGT_DIST), d);
}

DfDuel::Inputs DfDuel::inputs(uint16_t p) {
  auto rd = [p](uint16_t off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(p + off))); };
  return {rd(PLANE_ROLL_IN), rd(PLANE_PITCH_IN), rd(PLANE_YAW_IN), rd(PLANE_THROTTLE)};
}

void DfDuel::set_inputs(uint16_t p, const Inputs& in) {
  auto wr = [p](uint16_t off, int16_t v) { ds_wr16(static_cast<uint16_t>(p + off), static_cast<uint16_t>(v)); };
  wr(PLANE_ROLL_IN, in.roll);
  wr(PLANE_PITCH_IN, in.pitch);
  wr(PLANE_YAW_IN, in.yaw);
  wr(PLANE_THROTTLE, in.throttle);
}

CloudCover::CloudCover(SynthFlight& f) {
  // Boxes in units of 32: the clouds at 50000 reach 960000 across and
  // 28800 up.
  const uint16_t huge = plant_box_list(f, {5, 100000000, {{{-30000, -30000, -30000}, {30000, 30000, 900}}}});
  CloudSetup s;
  // One kind carries the whole weight and the three box slots name the same list, so the choice of
  // slot makes no difference to the cover.
  s.weights1 = {0, 32, 0, 0};
  s.boxes = {huge, huge, huge};
  plant_clouds(s);
  clouds_init();
}

CloudCover::~CloudCover() { fx_pool_free(); }

}  // namespace kit
