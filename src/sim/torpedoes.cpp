// Torpedo table queries.
#include "sim/torpedoes.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"

int16_t torp_speed_limit(int16_t side) {
  // Side 0 carries row 1, side 1 row 0.
  const uint16_t row = u16(ds_rd16(KV_TORP_TABLE) + static_cast<uint32_t>(1 - side) * TORP_REC_SIZE);
  return static_cast<int16_t>(ds_rd16(u16(row + TORP_WEIGHT)));
}

void torps_load(uint16_t) { host_fatal("torps_load is not ported"); }
const char* torps_fault(const std::vector<uint8_t>&, uint32_t) { host_fatal("torps_fault is not ported"); }
int16_t torp_drop(uint16_t, int16_t, uint16_t, uint16_t) { host_fatal("torp_drop is not ported"); }
void torp_update(far_ptr) { host_fatal("torp_update is not ported"); }
int16_t torp_draw(far_ptr) { host_fatal("torp_draw is not ported"); }
