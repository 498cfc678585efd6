// Kit for the flight map and the briefing: ready-made missions' waypoint
// messages written as the mission file's sections 8 (offsets) and 9
// (texts) leave them in the far heap, with the player's message numbers;
// and a reader of the map block's symbol list for expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"

namespace kit {

// The lines (each with its NUL, offsets in order) as the loaded copies of
// sections 8 and 9, and message number `numbers[i]` for the player's
// waypoint i (-1 none).
void plant_ready_messages(const std::vector<std::string>& lines, const std::vector<int16_t>& numbers);

// A symbol of the map block's list as read back.
struct FmapSymbol {
  uint8_t kind = 0, heading = 0;
  int32_t x = 0, y = 0, height = 0;
  uint16_t what = 0;
  bool operator==(const FmapSymbol&) const = default;
};
std::vector<FmapSymbol> fmap_symbols(uint16_t block);
std::string to_string(const FmapSymbol& s);
// The waypoint texts of the map block ("" for none, "<null>" absent).
std::vector<std::string> fmap_texts(uint16_t block);

}  // namespace kit
