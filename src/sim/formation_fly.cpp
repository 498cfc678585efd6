// Formation slot offsets and the world points of the slots.
#include "sim/formation_fly.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/formations.h"
#include "sim/object_rec.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace {

uint16_t at(uint16_t rec, uint32_t field) { return u16(rec + field); }

// Bytes of a formation type's row: 4 slots of one svec.
constexpr uint32_t FORM_ROW_BYTES = 4 * SVEC_SIZE;

}  // namespace

uint16_t formation_offset(int16_t type, int16_t slot) {
  const far_ptr table = ds_rd32(KV_FORM_PLANES);
  const uint16_t off = u16(far_off(table) + static_cast<uint32_t>(type) * FORM_ROW_BYTES + static_cast<uint32_t>(slot) * SVEC_SIZE);
  for (uint16_t i = 0; i < SVEC_SIZE; ++i) ds_wr8(at(KV_FORM_OFFSET, i), fp_rd8(far_seg(table), u16(off + i)));
  return KV_FORM_OFFSET;
}

uint16_t formation_offset_of(uint16_t plane, int16_t slot) {
  const uint16_t flight = ds_rd16(at(plane, OBJ_FLIGHT));
  return formation_offset(ds_rd8(at(flight, FLT_FORMATION)), slot);
}

uint16_t my_formation_offset(uint16_t plane) { return formation_offset_of(plane, ds_rd8(at(plane, PLANE_FLIGHT_POS))); }

uint16_t formation_point(uint16_t out, uint16_t plane, uint16_t offset) {
  // Turned in 32 bits: a slot far to the side and ahead cannot wrap.
  const uint16_t sp = dg_sp;
  const uint16_t v = v2l(stk_alloc(LVEC_SIZE), offset);
  lrot_z2(v, ds_rd16(at(plane, OBJ_HEADING)));
  ladd3(at(plane, OBJ_POS), v, out);
  dg_sp = sp;
  return out;
}
