#include "kit/kit_world_files.h"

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

}  // namespace kit
