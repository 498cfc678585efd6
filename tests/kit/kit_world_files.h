// Independent writers of the area's small data files for the 3D world's
// loaders: the macro file (groups of shape placements).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// One member: the 22-byte placement record.
struct MacroMember {
  int16_t word0 = 0;
  int16_t shape = 0;  // -1 (FFFFh): skipped by the loader
  std::array<int32_t, 3> offset{};
  int16_t word16 = 0, word18 = 0;
  int16_t heading = 0;
};
struct MacroGroup {
  std::string name;  // up to 8 bytes, zero-padded
  std::array<int32_t, 3> origin{};
  std::vector<MacroMember> members;
  int announced = -1;  // member count written (default: members.size())
};
// Header byte, group count (default: groups.size()), the groups.
std::string macro_file(const std::vector<MacroGroup>& groups, int announced_groups = -1);

}  // namespace kit
