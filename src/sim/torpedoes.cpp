// Torpedo table queries.
#include "sim/torpedoes.h"

#include "core/mem.h"
#include "core/wrap.h"

int16_t torp_speed_limit(int16_t side) {
  // Side 0 carries row 1, side 1 row 0.
  const uint16_t row = u16(ds_rd16(KV_TORP_TABLE) + static_cast<uint32_t>(1 - side) * TORP_REC_SIZE);
  return static_cast<int16_t>(ds_rd16(u16(row + TORP_WEIGHT)));
}
