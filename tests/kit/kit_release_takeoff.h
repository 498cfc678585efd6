// Kit for a flight that starts parked: the facts of the flight program's
// image that a take-off needs and the release leaves open, given
// synthetic values while a ReleaseTakeoffFacts lives.
#pragma once

#include <cstdint>

namespace kit {

// The priority of the take-off advice's messages: 2, below the stall and
// fuel messages (3), above the weapon notices (1), so that a take-off
// message never hides a warning that matters more.
inline constexpr int16_t RT_TAKEOFF_PRIORITY = 2;

class ReleaseTakeoffFacts {
 public:
  explicit ReleaseTakeoffFacts(int16_t priority = RT_TAKEOFF_PRIORITY);
  ~ReleaseTakeoffFacts();
  ReleaseTakeoffFacts(const ReleaseTakeoffFacts&) = delete;
  ReleaseTakeoffFacts& operator=(const ReleaseTakeoffFacts&) = delete;
};

}  // namespace kit
