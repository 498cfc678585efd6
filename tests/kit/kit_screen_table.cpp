// The screen table file writer.
#include "kit/kit_screen_table.h"

#include <map>

namespace kit {

// Size and count are written without checking them against the offsets or the block, so a test can
// make them disagree.
Bytes screen_table_raw(uint32_t size, uint16_t count, const std::vector<uint16_t>& offsets, const Bytes& block) {
  Bytes b;
  push32(b, size);
  push16(b, count);
  for (uint16_t o : offsets) push16(b, o);
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

Bytes screen_table_file(const std::vector<ScreenNames>& screens) {
  Bytes block;
  std::map<std::string, uint16_t> at;
  // Picture and string names share one pool. Screens {P1, S1} and {P1, ""} give offsets 0, 3, 0,
  // 6: the repeated P1 reuses its place, and the empty name is a lone NUL.
  const auto place = [&](const std::string& name) {
    const auto it = at.find(name);
    if (it != at.end()) return it->second;
    const auto off = static_cast<uint16_t>(block.size());
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    at.emplace(name, off);
    return off;
  };
  std::vector<uint16_t> offsets;
  for (const ScreenNames& s : screens) {
    offsets.push_back(place(s.picture));
    offsets.push_back(place(s.strings));
  }
  return screen_table_raw(static_cast<uint32_t>(block.size()), static_cast<uint16_t>(screens.size()), offsets,
                          block);
}

}  // namespace kit
