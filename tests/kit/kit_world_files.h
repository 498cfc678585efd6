// Independent writers of the area's small data files for the 3D world's
// loaders: the macro file (groups of shape placements) and the target
// lists of an area file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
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

// One target group: list 0 entries (key and K positions), list 1 entries
// (key and two words), lists 2-4 (key and one word; list 3 keys are days).
struct TargetGroup {
  uint16_t id = 0;
  std::vector<std::pair<uint16_t, std::vector<std::array<int32_t, 3>>>> targets = {};
  std::vector<std::array<uint16_t, 3>> list1 = {};
  std::array<std::vector<std::pair<uint16_t, uint16_t>>, 3> lists234 = {};
};
// The target-list chunk's body: group count (default groups.size()), groups.
std::string target_lists_body(const std::vector<TargetGroup>& groups, int announced_groups = -1);
// An area file of two chunks: the header (K) under header_tag and, unless
// lists_tag is empty, the target lists under lists_tag.
std::string target_area_file(uint16_t k, const std::string& lists_body, const std::string& header_tag = "THD:",
                             const std::string& lists_tag = "TGL:");

}  // namespace kit
