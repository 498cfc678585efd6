// Temporary stand-in for the gunnery's nearest-enemy query, until its own
// file arrives: the rule walked over the results module's side lists.
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/gunnery.h"
#include "sim/targets.h"
#include "world/fixed_math.h"

uint16_t nearest_in_list(uint16_t pos, int16_t side, uint16_t out) {
  // Side-1 planes (list 5CCCh, count 5CD4h) for side 0, else side-0 planes.
  const uint16_t list = ds_rd16(side == 0 ? 0x5CCC : 0x5CD0);
  const auto n = static_cast<int16_t>(ds_rd16(side == 0 ? 0x5CD4 : 0x5CD8));
  uint16_t best = 0;
  uint32_t best_d = 0x7FFFFFFF;
  for (int16_t i = 0; list != 0 && i < n; ++i) {
    const uint16_t p = ds_rd16(u16(list + 2u * static_cast<uint16_t>(i)));
    if (plane_is_down(p) != 0) continue;
    const uint32_t d = ldist2(pos, u16(p + 4));
    if (d < best_d) {
      best_d = d;
      best = p;
    }
  }
  if (out != 0) ds_wr32(out, best_d);
  return best;
}
