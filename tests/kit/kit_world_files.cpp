/*
 * Turns groups described in C++ values into the byte strings of a macro file and an area file's
 * target lists. The writers append fields in order to one string, with counts ahead of the entries
 * they cover. An announced count may differ from the number of groups or members really written,
 * so a test can plant a count that disagrees with its data. target_lists_body gives just a chunk's
 * body, which target_area_file wraps behind a header chunk.
 */
#include "kit/kit_world_files.h"

#include "kit/kit_chunk.h"
#include "kit/kit_bytes.h"

namespace kit {

std::string macro_file(const std::vector<MacroGroup>& groups, int announced_groups) {
  std::string s(1, '\x5A');  // the header byte, not read
  // A negative count selects the real size; 0 or more is written as given, cut to 16 bits, while
  // the loop still writes all groups.
  push16(s, static_cast<uint16_t>(announced_groups < 0 ? groups.size() : size_t(announced_groups)));
  for (const MacroGroup& g : groups) {
    // A name of 8 bytes or more fills the field and leaves no closing zero.
    std::string name = g.name.substr(0, 8);
    name.resize(8, '\0');
    s += name;
    push16(s, static_cast<uint16_t>(g.announced < 0 ? g.members.size() : size_t(g.announced)));
    for (int32_t c : g.origin) push32(s, static_cast<uint32_t>(c));
    for (const MacroMember& m : g.members) {
      push16(s, static_cast<uint16_t>(m.word0));
      push16(s, static_cast<uint16_t>(m.shape));
      for (int32_t c : m.offset) push32(s, static_cast<uint32_t>(c));
      push16(s, static_cast<uint16_t>(m.word16));
      push16(s, static_cast<uint16_t>(m.word18));
      push16(s, static_cast<uint16_t>(m.heading));
    }
  }
  return s;
}

std::string target_lists_body(const std::vector<TargetGroup>& groups, int announced_groups) {
  std::string s;
  push16(s, static_cast<uint16_t>(announced_groups < 0 ? groups.size() : size_t(announced_groups)));
  for (const TargetGroup& g : groups) {
    push16(s, g.id);
    push16(s, static_cast<uint16_t>(g.targets.size()));
    // No position count is written: each target needs as many positions as the K in the file's
    // header.
    for (const auto& [key, positions] : g.targets) {
      push16(s, key);
      for (const auto& p : positions)
        for (int32_t c : p) push32(s, static_cast<uint32_t>(c));
    }
    push16(s, static_cast<uint16_t>(g.list1.size()));
    for (const auto& e : g.list1)
      for (uint16_t w : e) push16(s, w);
    for (const auto& list : g.lists234) {
      push16(s, static_cast<uint16_t>(list.size()));
      for (const auto& [key, value] : list) {
        push16(s, key);
        push16(s, value);
      }
    }
  }
  return s;
}

std::string target_area_file(uint16_t k, const std::string& lists_body, const std::string& header_tag,
                             const std::string& lists_tag) {
  std::string kb;
  push16(kb, k);
  std::vector<Chunk> top = {chunk_leaf(header_tag, kb)};
  // With an empty lists_tag the lists_body is dropped.
  if (!lists_tag.empty()) top.push_back(chunk_leaf(lists_tag, lists_body));
  const Bytes b = chunk_file(top);
  return std::string(b.begin(), b.end());
}

}  // namespace kit
