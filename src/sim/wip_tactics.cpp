// Temporary stand-ins for routines whose own files are written elsewhere.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/dogfight_geom.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/dogfight_states.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/orient.h"

// Steers a plane by handing heading and climb errors to the shared steering routines. steer_lead
// passes on the lead angles already stored in the plane record, while steer_toward works the
// errors out from a point.
void steer_lead(uint16_t plane, uint16_t target) {
  steer_heading_lead(plane, target, s16(ds_rd16(u16(plane + PLANE_LEAD_HEADING))));
  steer_climb(plane, target, s16(ds_rd16(u16(plane + PLANE_LEAD_PITCH))), 1);
}

int32_t steer_toward(uint16_t plane, uint16_t target, uint16_t point) {
  const uint16_t pos = u16(plane + OBJ_POS);
  const int16_t h = s16(u16(bearing_between(point, pos) - ds_rd16(u16(plane + OBJ_HEADING))));
  // The height gap is paired with a fixed 1000, not the real distance, so the wanted pitch depends
  // on height alone.
  const int32_t dz = sub32(s32(ds_rd32(u16(point + 8))), s32(ds_rd32(u16(plane + OBJ_ALT))));
  const int16_t c = s16(u16(bearing32(sub32(0, dz), 1000) - ds_rd16(u16(plane + OBJ_PITCH))));
  steer_heading(plane, target, h, 0);
  steer_climb(plane, target, c, 1);
  // Heading error goes in the high word, climb error in the low; u16(c) stops a negative c from
  // spreading its sign over the heading.
  return static_cast<int32_t>(uint32_t{u16(h)} << 16 | u16(c));
}
