#include "kit/kit_world_files.h"

#include "kit/kit_chunk.h"

namespace kit {

namespace {

void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v));
  put16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string macro_file(const std::vector<MacroGroup>& groups, int announced_groups) {
  std::string s(1, '\x5A');  // the header byte, not read
  put16(s, static_cast<uint16_t>(announced_groups < 0 ? groups.size() : size_t(announced_groups)));
  for (const MacroGroup& g : groups) {
    std::string name = g.name.substr(0, 8);
    name.resize(8, '\0');
    s += name;
    put16(s, static_cast<uint16_t>(g.announced < 0 ? g.members.size() : size_t(g.announced)));
    for (int32_t c : g.origin) put32(s, static_cast<uint32_t>(c));
    for (const MacroMember& m : g.members) {
      put16(s, static_cast<uint16_t>(m.word0));
      put16(s, static_cast<uint16_t>(m.shape));
      for (int32_t c : m.offset) put32(s, static_cast<uint32_t>(c));
      put16(s, static_cast<uint16_t>(m.word16));
      put16(s, static_cast<uint16_t>(m.word18));
      put16(s, static_cast<uint16_t>(m.heading));
    }
  }
  return s;
}

std::string target_lists_body(const std::vector<TargetGroup>& groups, int announced_groups) {
  std::string s;
  put16(s, static_cast<uint16_t>(announced_groups < 0 ? groups.size() : size_t(announced_groups)));
  for (const TargetGroup& g : groups) {
    put16(s, g.id);
    put16(s, static_cast<uint16_t>(g.targets.size()));
    for (const auto& [key, positions] : g.targets) {
      put16(s, key);
      for (const auto& p : positions)
        for (int32_t c : p) put32(s, static_cast<uint32_t>(c));
    }
    put16(s, static_cast<uint16_t>(g.list1.size()));
    for (const auto& e : g.list1)
      for (uint16_t w : e) put16(s, w);
    for (const auto& list : g.lists234) {
      put16(s, static_cast<uint16_t>(list.size()));
      for (const auto& [key, value] : list) {
        put16(s, key);
        put16(s, value);
      }
    }
  }
  return s;
}

std::string target_area_file(uint16_t k, const std::string& lists_body, const std::string& header_tag,
                             const std::string& lists_tag) {
  std::string kb;
  put16(kb, k);
  std::vector<Chunk> top = {chunk_leaf(header_tag, kb)};
  if (!lists_tag.empty()) top.push_back(chunk_leaf(lists_tag, lists_body));
  const Bytes b = chunk_file(top);
  return std::string(b.begin(), b.end());
}

}  // namespace kit
