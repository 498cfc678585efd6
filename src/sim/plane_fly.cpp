// A plane's flight step, its engine sounds and the flight module's hooks.
#include "sim/plane_fly.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/fm_common.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sound/sx_manager.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

using namespace fmx;
using namespace fields;

// Runs one flight step for a plane: the control inputs are limited, the flight-model mode and
// engine power are chosen from the realism settings, the pilot's profile and the request bits,
// then the model runs and the engine sounds are requested. A computer pilot's plane only sounds
// its own engine, while the player's step also handles the touchdown and the nearest other engine.
// The touchdown logic keeps its countdown and on-ground latch in shared variables, which
// fly_module_init sets up before the first step. Effects go through a pair of replaceable function
// pointers.
FlySound fly_sound = {sx_play, sx_play_ex};

void fly_sound_reset() { fly_sound = {sx_play, sx_play_ex}; }

namespace {

constexpr int16_t INPUT_LIMIT = 256;
constexpr int16_t PF_FULL_POWER = 1024;
constexpr int16_t AI_POWER_BASE = 950;
// The hold request is honoured only while the roll lies in this range, both ends included.
constexpr int16_t HOLD_ROLL_LO = -5001, HOLD_ROLL_HI = 5000;
constexpr uint32_t NEAR_ENGINE_START = 100000, NEAR_ENGINE_RANGE = 5000;
constexpr uint8_t LOUD_CLASSES = 2;
constexpr uint8_t PF_OBJ66_FULL_POWER = 0x10;

bool pf_is_player(uint16_t p) { return ds_rd8(at(p, PLANE_PILOT)) == PILOT_PLAYER; }

uint8_t sound_class(uint16_t p) { return ds_rd8(at(plane_aircraft_rec(p), AIRCRAFT_ENGINE_SOUND)); }

// Pitch rises linearly with engine speed o, by a slope that depends on the sound class. At o =
// 1024, class 0 gives 5040 + 10400 = 15440 and class 2 gives 1400 + 14600 = 16000; classes without
// a case get a fixed pitch.
int16_t player_pitch(uint8_t cls, int16_t o) {
  switch (cls) {
    case 0: return add16(sar32(imul16x16(o, 315), 6), 10400);
    case 1:
    case 5: return add16(sar32(imul16x16(o, 3578), 10), 10400);
    case 2: return add16(sar32(imul16x16(o, 175), 7), 14600);
    default: return 8192;
  }
}

}  // namespace

// Two lookups: the object type selects a slot byte, and the slot selects a near pointer in the
// record table.
uint16_t plane_aircraft_rec(uint16_t p) {
  const uint8_t slot = ds_rd8(static_cast<uint16_t>(KV_AIRCRAFT_SLOT + ds_rd8(at(p, OBJ_TYPE))));
  return ds_rd16(static_cast<uint16_t>(ds_rd16(KV_AIRCRAFT_RECS) + 2 * slot));
}

uint16_t plane_pilot(uint16_t p) {
  return ds_rd16(static_cast<uint16_t>(ds_rd16(KV_PILOT_INDEX) + 2 * ds_rd8(at(p, PLANE_PILOT))));
}

void plane_fly(uint16_t p) {
  const auto block = static_cast<uint16_t>(rd(p, OBJ_BLOCK));
  ds_wr8(block, static_cast<uint8_t>(ds_rd8(block) ^ 1));
  int16_t mode = FM_MODE_SIMPLE;
  if (pf_is_player(p)) {
    mode = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_FM_MODES + 2 * static_cast<int8_t>(ds_rd8(KV_REALISM_FM)))));
  } else {
    // Only computer pilots' inputs are converted. The clamp comes afterwards, so no converted
    // input reaches the model beyond 256 either way.
    for (uint16_t in : {PLANE_YAW_IN, PLANE_ROLL_IN, PLANE_PITCH_IN}) wr(p, in, steps_to_frames(rd(p, in)));
  }
  for (uint16_t in : {PLANE_YAW_IN, PLANE_ROLL_IN, PLANE_PITCH_IN}) wr(p, in, kv_clamp_sym_0b01(rd(p, in), INPUT_LIMIT));
  const auto req = static_cast<uint16_t>(rd(p, PLANE_FM_REQ));
  int16_t power = PF_FULL_POWER;
  if (mode == FM_MODE_SIMPLE) {
    // Outside the simple mode the power stays at full. Within it, a no-power request wins over a
    // full-power one.
    if (req & FMREQ_NO_POWER) {
      power = 0;
    } else if (!(req & FMREQ_FULL_POWER)) {
      const auto scale = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_AI_POWER + 2 * static_cast<int8_t>(ds_rd8(KV_REALISM_AI)))));
      // The realism entry scales only the profile's distance from 950. A profile power of 1400
      // with scale 512 gives (450 * 512 >> 10) + 950 = 1175; scale 1024 leaves 1400 and scale 0
      // gives 950.
      power = add16(sar32(imul16x16(sub16(rd(plane_pilot(p), PILOT_POWER), AI_POWER_BASE), scale), 10), AI_POWER_BASE);
    }
  }
  // This comes after the power choice, so a plane switched from the simple to the easy mode keeps
  // the power worked out above.
  if (req & FMREQ_EASY) mode = FM_MODE_EASY;
  const int16_t roll = rd(p, OBJ_ROLL);
  const int16_t hold = (req & FMREQ_HOLD) && roll >= HOLD_ROLL_LO && roll <= HOLD_ROLL_HI ? 1 : 0;
  obj_matrix(static_cast<uint16_t>(rd(p, OBJ_ORIENT)));
  fm_step(at(p, PLANE_FM), at(p, PLANE_ROLL_IN), mode, power, 0, hold);
  // Requests last for one step, so whoever wants one must set it again before each call.
  wr(p, PLANE_FM_REQ, 0);
  plane_engine_sound(p);
}

void plane_engine_sound(uint16_t p) {
  const uint8_t cls = sound_class(p);
  const uint16_t disp = at(p, static_cast<uint16_t>(PLANE_FM + FM_WORLD_DISP));
  if (!pf_is_player(p)) {
    fly_sound.play(ds_rd8(static_cast<uint16_t>(KV_ENGINE_FX + cls)), at(p, OBJ_POS), disp, 0);
    return;
  }
  const auto fmd = static_cast<uint16_t>(rd(p, PLANE_FM + FM_FMD));
  int16_t o = static_cast<int16_t>(ds_rd16(KV_ENGINE_POWER1));
  // With more than one engine the pitch follows the mean of the first two: 800 and 1000 give 900.
  if (rd(fmd, FMD_ENGINES) > 1)
    o = static_cast<int16_t>(sar32(int32_t{o} + static_cast<int16_t>(ds_rd16(KV_ENGINE_POWER2)), 1));
  fly_sound.play_ex(ds_rd8(static_cast<uint16_t>(KV_OWN_ENGINE_FX + cls)), at(p, OBJ_POS), player_pitch(cls, o), disp, 0, 1);

  // The countdown delays the ground check. Starting from 4, four steps only count down and the
  // fifth is the first to compare heights.
  const auto arm = static_cast<int16_t>(ds_rd16(KV_TOUCH_ARM));
  if (arm > 0) {
    ds_wr16(KV_TOUCH_ARM, static_cast<uint16_t>(arm - 1));
  } else {
    const bool airborne = add16(rd(p, PLANE_GROUND_H), rd(fmd, FMD_GEAR_HEIGHT)) < rd32(p, OBJ_ALT);
    if (airborne) ds_wr8(KV_ON_GROUND, 0);
    // The latch limits the sound to the step in which the plane comes down. It is set even with
    // the gear bit clear, in which case the landing stays silent.
    if (ds_rd8(KV_ON_GROUND) == 0 && !airborne) {
      ds_wr8(KV_ON_GROUND, 1);
      if (ds_rd8(at(p, PLANE_CONFIG)) & CFG_GEAR) fly_sound.play(FX_TOUCHDOWN, at(p, OBJ_POS), disp, 1);
    }
  }

  if (ds_rd16(KV_VIEW_MODE) != 0) return;
  const uint16_t cam = camera_obj_ref();
  // The starting value also acts as a cutoff, since a plane at 100000 or more is never picked. The
  // nearest one must then be closer than 5000 to be heard.
  uint32_t best = NEAR_ENGINE_START;
  uint16_t nearest = 0;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const auto count = static_cast<int16_t>(ds_rd16(KV_PLANE_COUNT));
  for (int16_t i = 0; i < count; ++i) {
    const uint16_t q = ds_rd16(static_cast<uint16_t>(list + 2 * i));
    if (sound_class(q) > LOUD_CLASSES || rd(q, PLANE_THROTTLE) == 0) continue;
    const uint32_t d = ldist3(at(q, OBJ_POS), cam);
    if (d < best) {
      best = d;
      nearest = q;
    }
  }
  if (nearest != 0 && best < NEAR_ENGINE_RANGE)
    fly_sound.play(FX_NEAR_ENGINE, at(nearest, OBJ_POS), at(nearest, static_cast<uint16_t>(PLANE_FM + FM_WORLD_DISP)), 0);
}

void fly_module_init() {
  ds_wr16(KV_TOUCH_ARM, 4);
  // Starting on the ground keeps a parked plane from sounding a touchdown when the check first
  // runs.
  ds_wr8(KV_ON_GROUND, 1);
}

void fly_module_end() {}

int16_t fly_player_is_ai() { return 0; }

void controls_neutral(uint16_t ctl) {
  wr(ctl, 0, 0);
  wr(ctl, 2, 0);
  wr(ctl, 4, 0);
  // ctl points at the roll input inside a plane record, so the configuration byte is reached by
  // the distance between the two fields. Its low four bits are cleared and the upper four kept;
  // the throttle is not touched.
  const auto cfg = static_cast<uint16_t>(ctl + (PLANE_CONFIG - PLANE_ROLL_IN));
  ds_wr8(cfg, static_cast<uint8_t>(ds_rd8(cfg) & 0xF0));
}

int16_t plane_cruise_throttle(uint16_t p) {
  // The state bit overrides the pilot's profile and gives the full throttle of 256.
  if (ds_rd8(at(p, OBJ_BITS_LAST)) & PF_OBJ66_FULL_POWER) return 256;
  return rd(plane_pilot(p), PILOT_CRUISE);
}
