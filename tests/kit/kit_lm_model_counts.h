// Kit: what a generated mission's model implies for the flight program's
// scan of the script written from it (planes, groups of flights and ship
// groups, ship groups, places, waypoints of both).
#pragma once

#include <cstdint>
#include <ostream>

namespace kit {

struct ModelCounts {
  uint16_t planes = 0, groups = 0, ship_groups = 0, places = 0, waypoints = 0;
  bool operator==(const ModelCounts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ModelCounts& c);
// Counts the model in the shell's data segment as it stands.
ModelCounts lm_model_counts();

}  // namespace kit
