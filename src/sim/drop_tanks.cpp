// The drop tank's release and fall.
#include "sim/drop_tanks.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/type_data.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/orient.h"

using namespace fields;

// Turns a plane's drop tank into a free effect and moves it as it falls. The release builds an
// effect record from a template with the plane's position, angles and speed, takes the tank off
// the plane's flags, tank state and mass, and spawns the record. The update then flies it along
// the direction fixed at release, slowing it and dropping it faster on each call. Release once per
// tank, since the mass is subtracted without a check.
void drop_tank_release(uint16_t plane) {
  StackMark mark;
  const uint16_t fx = stk_alloc(FX_REC_SIZE);
  for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(at(fx, i), ds_rd8(at(KV_DROP_TANK_TEMPLATE, i)));
  const int16_t offset = ds_rd8(at(plane, OBJ_SIDE)) == 0 ? DTANK_SHAPE_SIDE0 : DTANK_SHAPE_OTHER;
  ds_wr16(at(fx, FX_SHAPE), static_cast<uint16_t>(s16(ds_rd16(KV_FX_SHAPE_BASE)) + offset));
  for (uint16_t i = 0; i < 12; i += 4) ds_wr32(at(fx, FX_POS + i), ds_rd32(at(plane, OBJ_POS + i)));
  for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(fx, FX_ANGLES + i), ds_rd16(at(plane, OBJ_ANGLES + i)));
  dir_from_angles_far(make_far(cur_dgroup, at(fx, DTANK_DIR)), make_far(cur_dgroup, at(plane, OBJ_ANGLES)));
  ds_wr16(at(fx, DTANK_SPEED), ds_rd16(at(plane, PLANE_FM + FM_BODY_DISP + 2)));
  ds_wr16(at(fx, DTANK_FALL), 0);
  ds_wr8(at(plane, OBJ_FLAGS26), static_cast<uint8_t>(ds_rd8(at(plane, OBJ_FLAGS26)) & ~OBJ26_DROP_TANK));
  ds_wr32(at(ds_rd16(at(plane, OBJ_DMG_STATE)), DS_TANK2), 0);
  const int16_t tank_mass = s16(ds_rd16(at(plane_aircraft_rec(plane), AC_TANK_MASS)));
  ds_wr16(at(plane, PLANE_MASS), static_cast<uint16_t>(s16(ds_rd16(at(plane, PLANE_MASS))) - tank_mass));
  fx_spawn(fx);
}

int16_t drop_tank_update(far_ptr effect) {
  const int16_t speed = s16(far_rd16(effect + DTANK_SPEED));
  const int32_t c = dt_scale(speed);
  int16_t fall = s16(far_rd16(effect + DTANK_FALL));
  // Counts calls and stops at 7FFFh, so it cannot wrap to a negative, rising fall.
  if (fall < 0x7FFF) ++fall;
  far_wr16(effect + DTANK_FALL, static_cast<uint16_t>(fall));
  for (uint16_t i = 0; i < 3; ++i) {
    const int32_t dir = s16(far_rd16(effect + DTANK_DIR + 2u * i));
    // 4000h stands for a full component: 2000h with c = 100 moves 50. The shift rounds down, also
    // for negatives.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(dir) * static_cast<uint32_t>(c)) >> 14;
    far_wr32(effect + FX_POS + 4u * i, far_rd32(effect + FX_POS + 4u * i) + static_cast<uint32_t>(d));
  }
  // Drops of 1, 2, then 3 steps add up to 6 after three calls.
  const uint32_t altitude = far_rd32(effect + FX_POS_Z) - static_cast<uint32_t>(int32_t{fall} * DTANK_FALL_STEP);
  far_wr32(effect + FX_POS_Z, altitude);
  // Loses an eighth per call, 800 to 700 to 613. Below 8 the shift gives 0 and the speed stays.
  const auto slower = static_cast<int16_t>(speed - (speed >> 3));
  far_wr16(effect + DTANK_SPEED, static_cast<uint16_t>(slower < 0 ? 0 : slower));
  // Only the low 16 bits are returned: 70000 comes back as 4464.
  return static_cast<int16_t>(altitude);
}
