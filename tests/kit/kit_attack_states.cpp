/*
 * Plants the attack constants and state descriptors, and builds a plane with a ship and a place to
 * attack. The AttackFlight constructor makes the world and plane first, since later blocks are
 * hung on the plane's record. A test then calls attack() to enter a state and fill its scratch,
 * and frame() to steer and fly one step. The accessors for scratch, state and phase read the data
 * segment on each call, so they show what the simulation last wrote.
 */
#include "kit/kit_attack_states.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_bytes.h"
#include "kit/kit_targets.h"
#include "sim/attack_plan.h"
#include "sim/attack_states.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/fm_state.h"
#include "sim/game_rng.h"
#include "sim/landing_guidance.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"

namespace kit {

namespace {

constexpr uint8_t ATS_PILOT = 3;
constexpr uint16_t ATS_ATTACK_LIST = 0x1531;
constexpr uint16_t ATS_SCRATCH_BYTES = 24;

// Lays a pair out as two adjacent words: the default run_end puts 1500 at KV_ATK_RUN_END and 1200
// two bytes higher.
void ats_pair(uint16_t at, const std::array<int16_t, 2>& v) {
  ds_wr16(at, static_cast<uint16_t>(v[0]));
  ds_wr16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(v[1]));
}

}  // namespace

void plant_attack_consts(const AttackConsts& c) {
  ds_wr16(KV_ATK_GLIDE_PITCH, static_cast<uint16_t>(c.glide_pitch));
  ds_wr16(KV_ATK_LOW_PITCH, static_cast<uint16_t>(c.low_pitch));
  ats_pair(KV_ATK_STRAFE_HEIGHT, c.strafe_height);
  ats_pair(KV_ATK_RUNIN_END, c.runin_end);
  ats_pair(KV_ATK_ROCKET_RANGE, c.rocket_range);
  ats_pair(KV_ATK_GUN_RANGE, c.gun_range);
  ats_pair(KV_ATK_ROCKET_PITCH, c.rocket_pitch);
  ats_pair(KV_ATK_GUN_PITCH, c.gun_pitch);
  ats_pair(KV_ATK_RUN_END, c.run_end);
  ats_pair(KV_ATK_TORP_SPEED, c.torp_speed);
  ats_pair(KV_ATK_TORP_ALT, c.torp_alt);
  ats_pair(KV_ATK_DIVE_ALT, c.dive_alt);
  ats_pair(KV_ATK_DIVE_RELEASE, c.dive_release);
}

void plant_attack_states() {
  const uint16_t states[] = {KV_ATK_DIVEBOMB, KV_ATK_TORPEDO, KV_ATK_GLIDE, KV_ATK_LOW,
                             KV_ATK_BOMBER,   KV_ATK_ROCKET,  KV_ATK_STRAFE};
  // The array's order is the order of the near-pointer list: the torpedo state lands at 1531h + 2
  // = 1533h and the strafe state, the seventh, at 1531h + 12 = 153Dh. The bound 7 must match the
  // array.
  for (size_t i = 0; i < 7; ++i) {
    plant_state(states[i], {.period = 1000, .scratch = ATK_SCRATCH});
    ds_wr16(static_cast<uint16_t>(ATS_ATTACK_LIST + 2 * i), states[i]);
  }
  // Planted like the attacks but kept out of their list.
  plant_state(KV_DF_CLIMB, {.period = 1000, .scratch = ATK_SCRATCH});
}

AttackFlight::AttackFlight(int32_t alt, const AttackConsts& c) {
  const FlownSetup setup = plant_flown_setup(f_);
  plane_ = fm_plane(f_, setup.world, setup.fmd, ATS_PILOT, 0, alt).plane;
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_FLIGHT), f_.plant(Bytes(FLT_SIZE, 0)));
  // This pointer is what scratch() follows, so it must be set before attack() or phase() is used.
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_BRAIN + BRAIN_SCRATCH), f_.plant(Bytes(ATS_SCRATCH_BYTES, 0)));
  ds_wr16(KV_CLASS_SCRATCH, ATK_SCRATCH);
  // A gun list without guns and an empty gun state: firing spawns nothing.
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_GUN_LIST), f_.plant(Bytes(16, 0)));
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_GUN_STATE), f_.plant(Bytes(32, 0)));

  // The ship records are a list of near pointers indexed by type. The record is planted first
  // because its address is the list's only entry, that of type 0.
  Bytes ship_type(SHIP_TYPE_REC_SIZE, 0);
  put16(ship_type, SHIP_DECK_HEIGHT, static_cast<uint32_t>(DECK));
  Bytes recs;
  push16(recs, f_.plant(ship_type));
  ds_wr16(KV_SHIP_RECS, f_.plant(recs));
  ds_wr8(KV_SHIP_SLOT, 0);
  // The zero fill already gives type, position and speed 0, so only the kind byte needs writing.
  ship_ = f_.plant(Bytes(SHIP_SIZE, 0));
  ds_wr8(static_cast<uint16_t>(ship_ + OBJ_KIND), KIND_SHIP);
  place_ = plant_places(f_, 1);

  plant_attack_consts(c);
  plant_attack_states();
  plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
}

uint16_t AttackFlight::scratch() const { return ds_rd16(static_cast<uint16_t>(plane_ + OBJ_BRAIN + BRAIN_SCRATCH)); }
uint16_t AttackFlight::state() const { return ds_rd16(static_cast<uint16_t>(plane_ + OBJ_BRAIN)); }
int16_t AttackFlight::phase() const { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(scratch() + ATK_PHASE))); }

// brain_set_state comes first because it returns the scratch block to fill, and because writing
// afterwards makes these values stand whatever entering the state did to the block. The same
// block's address is returned, so a test can set further fields.
uint16_t AttackFlight::attack(uint16_t state, bool ship, int16_t phase, int16_t side) {
  const uint16_t s = brain_set_state(static_cast<uint16_t>(plane_ + OBJ_BRAIN), state);
  ds_wr16(static_cast<uint16_t>(s + ATK_IS_SHIP), ship ? 1 : 0);
  ds_wr16(static_cast<uint16_t>(s + ATK_TARGET), ship ? ship_ : place_);
  ds_wr16(static_cast<uint16_t>(s + ATK_SIDE), static_cast<uint16_t>(side));
  ds_wr16(static_cast<uint16_t>(s + ATK_PHASE), static_cast<uint16_t>(phase));
  return s;
}

// Changes position and attitude only; speed and the brain's state carry over from earlier frames.
void AttackFlight::put_plane(int32_t x, int32_t y, int32_t alt, uint16_t heading) {
  put(plane_, x, y, alt);
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_PITCH), 0);
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_ROLL), 0);
  ds_wr16(static_cast<uint16_t>(plane_ + OBJ_HEADING), heading);
  // The orientation block's matrices are stale now.
  ds_wr8(static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(plane_ + OBJ_ORIENT)) + 38), 0);
}

void AttackFlight::put(uint16_t obj, int32_t x, int32_t y, int32_t alt) {
  ds_wr32(static_cast<uint16_t>(obj + OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(obj + OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(obj + OBJ_ALT), static_cast<uint32_t>(alt));
}

// The order matters: inputs are made neutral so that a control the routine leaves alone does not
// keep its value from the frame before, then the routine sets its inputs, and plane_fly moves the
// plane by them. A state the routine enters is therefore visible through state() only after the
// frame has flown.
int16_t AttackFlight::frame(int16_t (*steer)(uint16_t)) {
  controls_neutral(static_cast<uint16_t>(plane_ + PLANE_ROLL_IN));
  const int16_t r = steer(plane_);
  plane_fly(plane_);
  return r;
}

}  // namespace kit
