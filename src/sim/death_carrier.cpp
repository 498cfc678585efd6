// The player's plane stopped on its carrier: its place and heading in the
// carrier's frame, kept while the carrier moves on.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/death.h"
#include "sim/object_rec.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

// Moves the player's plane between world coordinates and the frame of the ship below it. Saving
// enters the carrier-relative state first, because entering returns the scratch that holds the
// rotated offset and heading difference; the handler turns these back into a world position and
// heading with the ship's current orientation.
void carrier_rel_save() {
  const uint16_t p = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t c = ds_rd16(u16(p + PLANE_SHIP_BELOW));
  const uint16_t s = brain_set_state(u16(p + OBJ_BRAIN), KV_STATE_CARRIER_REL);
  StackMark mark;
  const uint16_t d = stk_alloc(LVEC_SIZE);
  const uint16_t v = stk_alloc(SVEC_SIZE);
  lsub3(u16(p + OBJ_POS), u16(c + OBJ_POS), d);
  l2v(v, d);
  vec_rotate(v, obj_matrix_t(ds_rd16(u16(c + OBJ_ORIENT))), u16(s + CREL_POS));
  // The difference wraps at 16 bits: plane 0x1000 and ship 0xF000 give 0x2000, and adding 0xF000
  // back gives 0x1000.
  ds_wr16(u16(s + CREL_HEADING), u16(ds_rd16(u16(p + OBJ_HEADING)) - ds_rd16(u16(c + OBJ_HEADING))));
}

int16_t carrier_rel_restore(uint16_t p) {
  const uint16_t c = ds_rd16(u16(p + PLANE_SHIP_BELOW));
  const uint16_t s = ds_rd16(u16(p + OBJ_BRAIN + BRAIN_SCRATCH));
  StackMark mark;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  vec_rotate(u16(s + CREL_POS), obj_matrix(ds_rd16(u16(c + OBJ_ORIENT))), v);
  ladd3_v(u16(c + OBJ_POS), v, u16(p + OBJ_POS));
  ds_wr16(u16(p + OBJ_HEADING), u16(ds_rd16(u16(s + CREL_HEADING)) + ds_rd16(u16(c + OBJ_HEADING))));
  ds_wr16(u16(p + PLANE_THROTTLE), 0);
  return 0;
}
