// Parking on carrier decks and airfields, and the flight-model restart
// of a parked plane.
#include "sim/parking.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace {

// +67 and +71 bit 3: the plane stands on the ground or a deck.
constexpr uint8_t ON_GROUND = 0x08;

uint16_t at(uint16_t rec, uint32_t field) { return u16(rec + field); }
int16_t rd(uint16_t rec, uint16_t field) { return static_cast<int16_t>(ds_rd16(at(rec, field))); }

uint16_t fmd_of(uint16_t plane) { return ds_rd16(at(plane, PLANE_FM + FM_FMD)); }
uint16_t base_of(uint16_t plane) { return ds_rd16(at(ds_rd16(at(plane, OBJ_FLIGHT)), FLT_BASE)); }

// Heading and pitch of a parked plane; it stands on the ground or deck.
void settle(uint16_t plane, uint16_t heading) {
  ds_wr16(at(plane, OBJ_HEADING), heading);
  ds_wr16(at(plane, OBJ_PITCH), ds_rd16(at(fmd_of(plane), FMD_STAND_PITCH)));
  ds_wr8(at(plane, OBJ_BITS_LAST + 1), u8(ds_rd8(at(plane, OBJ_BITS_LAST + 1)) | ON_GROUND));
  ds_wr8(at(plane, OBJ_BITS_NOW + 1), u8(ds_rd8(at(plane, OBJ_BITS_NOW + 1)) | ON_GROUND));
}

}  // namespace

void park_on_carrier(uint16_t plane, int16_t spot) {
  const uint16_t carrier = base_of(plane);
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(carrier, OBJ_TYPE))));
  const uint16_t rec = ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
  const uint16_t from = at(rec, static_cast<uint32_t>(spot * SHIP_SPOT_BYTES));
  const uint16_t sp = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  ds_wr16(at(v, SVEC_X), ds_rd16(at(from, SVEC_X)));
  ds_wr16(at(v, SVEC_Y), ds_rd16(at(from, SVEC_Y)));
  ds_wr16(at(v, SVEC_Z), u16(add16(rd(from, SVEC_Z), rd(fmd_of(plane), FMD_GEAR_HEIGHT))));
  obj_to_world(at(plane, OBJ_POS), at(carrier, OBJ_POS), v, ds_rd16(at(carrier, OBJ_ORIENT)));
  dg_sp = sp;
  settle(plane, ds_rd16(at(carrier, OBJ_HEADING)));
}

void park_on_airfield(uint16_t plane, int16_t spot) {
  const uint16_t field = base_of(plane);
  const uint16_t sp = dg_sp;
  const uint16_t p1 = stk_alloc(LVEC_SIZE), p2 = stk_alloc(LVEC_SIZE), angles = stk_alloc(ANGLES3_SIZE);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) {
    ds_wr8(at(p1, i), 0);
    ds_wr8(at(p2, i), 0);
  }
  objtype_names(rd(field, OBJ_SHAPE), p1, p2);
  const uint16_t field_heading = ds_rd16(at(field, OBJ_HEADING));
  lrot_z2(p1, field_heading);
  lrot_z2(p2, field_heading);
  angles_to(angles, p2, p1);
  const uint16_t heading = ds_rd16(at(angles, ANG_HEADING));
  dg_sp = sp;
  const int16_t d = rd(at(KV_FIELD_SPOTS, static_cast<uint32_t>(spot * FIELD_SPOT_BYTES)), FIELD_SPOT_DIST);
  const auto along = u16(heading + 0x4000u);
  const int32_t x = add32(add32(static_cast<int32_t>(ds_rd32(at(field, OBJ_X))), static_cast<int32_t>(ds_rd32(at(p1, LVEC_X)))),
                          imul16x16(d, cos16(along)) >> 14);
  const int32_t y = add32(add32(static_cast<int32_t>(ds_rd32(at(field, OBJ_Y))), static_cast<int32_t>(ds_rd32(at(p1, LVEC_Y)))),
                          imul16x16(d, sin16(along)) >> 14);
  ds_wr32(at(plane, OBJ_X), static_cast<uint32_t>(x));
  ds_wr32(at(plane, OBJ_Y), static_cast<uint32_t>(y));
  ds_wr32(at(plane, OBJ_ALT), static_cast<uint32_t>(int32_t{rd(fmd_of(plane), FMD_GEAR_HEIGHT)}));
  settle(plane, heading);
}

void fm_reinit(uint16_t plane, int16_t throttle) {
  const uint16_t engines = at(plane, PLANE_FM + FM_POWER1);
  const uint16_t e0 = ds_rd16(engines), e1 = ds_rd16(at(engines, 2)), e2 = ds_rd16(at(engines, 4));
  fm_init(at(plane, PLANE_FM), at(plane, OBJ_SHAPE), fmd_of(plane), ds_rd16(at(plane, OBJ_ORIENT)), throttle);
  ds_wr16(engines, e0);
  ds_wr16(at(engines, 2), e1);
  ds_wr16(at(engines, 4), e2);
}
