// Temporary: the slider value until the slider records are built. The
// target position (+24) mapped from [0, range (+22)] to [lo (+18), hi
// (+20)] of the record at 073Ch + 32 i; exact when the two ranges are equal.
#include "core/mem.h"
#include "flight/sliders.h"
#include "world/fixed_math.h"

int16_t slider_value(int16_t slider) {
  const auto rec = static_cast<uint16_t>(0x073C + 32 * slider);
  auto rd = [rec](uint16_t f) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + f))); };
  return lerp_map(rd(24), 0, rd(22), rd(18), rd(20));
}
