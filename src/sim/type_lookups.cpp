// Small per-type lookups of the waypoint module.
#include "sim/type_lookups.h"

#include "core/mem.h"
#include "sim/object_rec.h"
#include "world/shape_table.h"

// Reads words from data-segment tables by type or slot number. The numbers are not range-checked,
// so callers must pass valid ones.
int16_t helpers_nop(int16_t type) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_AIRCRAFT_SHAPES + 2 * type))); }

int16_t ship_shape_of_type(int16_t type) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_SHIP_SHAPES + 2 * type))); }

int16_t effect_frames_sum(int16_t first, int16_t last) {
  const uint16_t slots = ds_rd16(KV_TS_SLOTS);
  // Adds modulo 65536; counts of 3, 1 and 5 in slots 2..4 give 9.
  uint16_t sum = 0;
  for (int16_t i = first; i <= last; ++i)
    sum = static_cast<uint16_t>(sum + ds_rd16(static_cast<uint16_t>(slots + TSLOT_SIZE * i + TSLOT_COUNT)));
  return static_cast<int16_t>(sum);
}
