// Fixed-point scalar maths: sine and cosine from the running program's
// quarter-wave table.
#include "world/fixed_math.h"

#include "core/mem.h"
#include "core/prog.h"

namespace {

// Entry i of the running program's cosine table; the offset is formed in
// 16 bits and wraps within the module's segment.
int16_t cos_entry(uint32_t i) {
  uint32_t base = KV_MATHS_BASE;
  uint16_t table = KV_COS_TABLE;
  switch (prog_current_id()) {
    case PROG_LM:
      base = LM_MATHS_BASE;
      table = LM_COS_TABLE;
      break;
    case PROG_INTRO:
      base = INTRO_MATHS_BASE;
      table = INTRO_COS_TABLE;
      break;
    default:
      break;
  }
  return static_cast<int16_t>(lin_rd16(base + static_cast<uint16_t>(table + 2 * i)));
}

}  // namespace

int16_t cos16(uint16_t angle) {
  const int32_t shifted = static_cast<int16_t>(angle) >> 4;
  const auto i = static_cast<uint32_t>(shifted < 0 ? -shifted : shifted);
  if (i < 1024) return cos_entry(i);
  return static_cast<int16_t>(-cos_entry(2048 - i));
}

int16_t sin16(uint16_t angle) { return cos16(static_cast<uint16_t>(angle - 0x4000)); }
