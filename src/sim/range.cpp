// Engine power, remaining range and the reach of home.
#include "sim/range.h"

#include <algorithm>
#include <climits>

#include "core/mem.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/object_rec.h"
#include "sim/waypoints.h"
#include "world/fixed_math.h"

using namespace fields;

namespace {


// fuel / consumption, truncated toward zero; 0 for a zero consumption word,
// where the DOS division would have faulted.
int32_t tank_frames(uint16_t state, uint16_t tank, uint16_t model, uint16_t use) {
  const auto fuel = static_cast<int32_t>(ds_rd32(at(state, tank)));
  const auto per = static_cast<int16_t>(ds_rd16(at(model, use)));
  if (per == 0) return 0;
  // This quotient, 2^31, does not fit in an int32_t, and the division would be undefined.
  if (fuel == INT32_MIN && per == -1) return 0;
  return fuel / per;
}

}  // namespace

int16_t engine_power_of(uint16_t plane) {
  const uint16_t model = ds_rd16(at(plane, OBJ_DMG_MODEL));
  auto power = static_cast<int16_t>(ds_rd16(at(plane, PLANE_POWER1)));
  // Only the player's plane on a two-engine model averages both engines; otherwise the first
  // engine's power stands alone.
  if (plane == ds_rd16(KV_PLAYER_PLANE) && (ds_rd16(at(model, DM_FLAGS)) & DM_ENGINES_MASK) == DM_ENGINES_TWO) {
    const auto sum = static_cast<int16_t>(power + static_cast<int16_t>(ds_rd16(at(plane, PLANE_POWER2))));
    power = static_cast<int16_t>(sum / 2);
  }
  // The unsigned comparison catches negative values too: -1 reads as 65535, so whatever lies
  // outside 0..1024 becomes 0.
  return static_cast<uint16_t>(power) >= 1025 ? int16_t{0} : power;
}

// Multiplies the frames of fuel left in both tanks by the distance flown per frame at cruise speed
// and present engine power. Without power the range is therefore 0, however much fuel remains.
int32_t range_left(uint16_t plane) {
  if (plane == ds_rd16(KV_PLAYER_PLANE) && ds_rd8(KV_FUEL_REALISM) == 0) return RANGE_UNLIMITED;
  const uint16_t state = ds_rd16(at(plane, OBJ_DMG_STATE));
  const uint16_t model = ds_rd16(at(plane, OBJ_DMG_MODEL));
  int32_t t = 0;
  if (ds_rd32(at(state, DS_TANK2)) != 0) t = std::max(tank_frames(state, DS_TANK2, model, DM_FUEL2), 0);
  if (ds_rd32(at(state, DS_TANK1)) != 0) {
    const int32_t q = tank_frames(state, DS_TANK1, model, DM_FUEL1);
    // A negative time from this tank is ignored, leaving the second tank's share as it was.
    if (q >= 0) t = static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(q));
  }
  const int16_t cruise = fm_cruise_speed(ds_rd16(at(plane, PLANE_FM + FM_FMD)), CRUISE_SPEED_ALT);
  const auto speed = static_cast<int16_t>((int32_t{cruise} * static_cast<int16_t>(ds_rd16(KV_VEL_FACTOR))) >> 10);
  // Adding 1023 rounds a fraction up: speed 301 at power 512 is 150.5 and becomes 151.
  const int32_t per_frame = (int32_t{speed} * engine_power_of(plane) + 1023) >> 10;
  return static_cast<int32_t>(static_cast<uint32_t>(t) * static_cast<uint32_t>(per_frame));
}

int16_t can_reach_home(uint16_t plane) {
  const uint16_t home = flight_home(ds_rd16(at(plane, OBJ_FLIGHT)));
  // The sum is compared as a signed value, so RANGE_UNLIMITED plus HOME_MARGIN must stay within
  // INT32_MAX, or an unlimited range would turn negative.
  const auto reach = static_cast<int32_t>(static_cast<uint32_t>(range_left(plane)) + HOME_MARGIN);
  return reach >= static_cast<int32_t>(ldist2(at(plane, OBJ_POS), home)) ? int16_t{1} : int16_t{0};
}
