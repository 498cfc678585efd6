// Collision avoidance: one step away from a plane that came too close.
#include "core/mem.h"
#include "sim/plane_fly.h"

namespace {

constexpr uint8_t AVOID_CLIMB = 0x80, AVOID_DIVE = 0x40, AVOID_TURN_A = 0x10, AVOID_TURN_B = 0x20;
constexpr int16_t AVOID_ANGLE = 8000;

}  // namespace

void plane_avoid_collision(uint16_t p) {
  const auto bits = [&] { return ds_rd8(static_cast<uint16_t>(p + PLANE_AVOID)); };
  if (bits() & AVOID_CLIMB) steer_climb(p, 0, AVOID_ANGLE, 0);
  else if (bits() & AVOID_DIVE) steer_climb(p, 0, -AVOID_ANGLE, 0);
  if (bits() & AVOID_TURN_A) steer_heading_nolead(p, 0, -AVOID_ANGLE);
  else if (bits() & AVOID_TURN_B) steer_heading_nolead(p, 0, AVOID_ANGLE);
  plane_fly(p);
}
