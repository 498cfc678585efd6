// Flight task states: entering the `path` state.
#include "sim/flight_tasks.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/brain_exec.h"
#include "sim/object_rec.h"
#include "world/vec_math.h"

void path_enter(uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next_state) {
  const uint16_t scratch = brain_set_state(u16(plane + OBJ_BRAIN), KV_STATE_PATH);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(u16(scratch + PATH_POS + i), ds_rd8(u16(pos + i)));
  for (uint16_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(u16(scratch + PATH_ANGLES + i), ds_rd8(u16(angles + i)));
  ds_wr16(u16(scratch + PATH_NEXT_STATE), next_state);
}
