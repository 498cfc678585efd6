// Tactics: moving a point along a heading.
#include "sim/tactics.h"

#include "core/wrap.h"
#include "world/orient.h"

namespace {

// lmove_heading takes a 16-bit distance.
constexpr int32_t STEP_MAX = 32000;

}  // namespace

void point_ahead(uint16_t point, int16_t heading, int32_t n) {
  // Negative distances step backward the same way.
  while (n > STEP_MAX) {
    lmove_heading(point, u16(heading), STEP_MAX);
    n -= STEP_MAX;
  }
  while (n < -STEP_MAX) {
    lmove_heading(point, u16(heading), -STEP_MAX);
    n += STEP_MAX;
  }
  lmove_heading(point, u16(heading), static_cast<int16_t>(n));
}
