// Kit for the clouds: the flight program's image data that the clouds read
// (the kind weights of both weather kinds, the four hashed bytes, the
// random table, the effect shape base) and the mission's weather and
// realism bytes planted from one description, the three kinds' box lists
// put where the loader leaves them; and an independent model of the cell
// rule (hash, kind, place and the random index after a find), written from
// the rule alone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kit {

struct CloudSetup {
  int8_t weather = 1;      // the mission's weather kind (477Ah)
  uint8_t realism = 1;     // the realism weather byte (42C9h)
  std::array<int16_t, 4> weights1 = {16, 8, 8, 0};  // weather kind 1 (0128h)
  std::array<int16_t, 4> weights2 = {0, 0, 0, 4};   // weather kind 2 (0120h)
  std::array<uint8_t, 4> salt = {0x5A, 0x13, 0xC7, 0x2E};  // 3D58h
  // Word i of the random table at linear 3C0D0h.
  std::function<uint16_t(int)> table = [](int i) { return static_cast<uint16_t>(i * 0x9E37 + 0x4C1B); };
  std::array<uint16_t, 3> boxes = {};  // near box lists of kinds 1..3 (3D94h..3D98h), 0 none
  int16_t shape_base = 0;             // the effect shape base (474Dh)
};
// Plants everything the description names (clouds_init is not called).
void plant_clouds(const CloudSetup& s);

// The cell size with clouds (40000h); a cell's cloud by the rule: kind 0
// (none) to 3, the cloud's x and y, and the random index the find leaves.
inline constexpr int32_t CLOUD_CELL = 0x40000;
struct CellCloud {
  int kind = 0;
  int32_t x = 0, y = 0;
  uint16_t cursor = 0;
};
// The cloud of the cell whose corner is (x, y) under the setup's weather
// kind 1 or 2. The weights must scale to 32 exactly (each x 32 divisible
// by their sum).
CellCloud cell_cloud(const CloudSetup& s, int32_t x, int32_t y);

}  // namespace kit
