// Temporary stand-ins for routines of the computer pilots' gunnery that the
// anti-aircraft fire calls before they are built; this file goes when they
// come.
#include "core/mem.h"
#include "sim/brain_exec.h"
#include "sim/gunnery.h"
#include "world/fixed_math.h"

namespace {
// A signed error byte's magnitude; 80h counts as 128.
uint32_t err_mag(uint8_t b) {
  const int v = static_cast<int8_t>(b);
  return static_cast<uint32_t>(v < 0 ? -v : v);
}
}  // namespace

int16_t shot_quality(uint16_t solution, int16_t accuracy, int16_t least) {
  const uint32_t m = ldist2v(err_mag(ds_rd8(static_cast<uint16_t>(solution + 2))),
                             err_mag(ds_rd8(static_cast<uint16_t>(solution + 3))));
  const auto d = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(solution + 8)));
  if (m >= 256 || d > 5999) return 0;
  const int32_t e = int32_t{accuracy} - ((d >> 4) + 4 * static_cast<int32_t>(m));
  if (e < least) return 0;
  return static_cast<int32_t>(swb_rng() & 0xFF) < e ? 1 : 2;
}
