// Composition of the output frame.
//
// For now a plain scaler: the game's 320x200 picture, each pixel enlarged to
// an enh_scale x enh_scale block, in the 4:3 rectangle of the frame, with
// black side bars in the wide view. Composition with the re-rendered planes
// replaces it.
#include "enhanced/enhanced.h"

#include <cstddef>

namespace {
// The destination keeps its content between calls; until it is written once
// it holds nothing of ours.
bool compose_written = false;
}  // namespace

int enh_compose(const uint32_t* frame, const uint8_t* /*tags*/, const uint32_t* /*palette*/,
                uint16_t /*page*/, int changed, uint32_t* dest) {
  if (!changed && compose_written) return 0;
  int width = 0, height = 0, side = 0, width43 = 0;
  enh_frame_size(&width, &height, &side, &width43);
  const int s = enh_scale;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = dest + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const uint32_t* src = frame + static_cast<std::size_t>(y / s) * 320;
    for (int x = 0; x < side; ++x) row[x] = 0;
    for (int x = 0; x < width43; ++x) row[side + x] = src[x / s];
    for (int x = side + width43; x < width; ++x) row[x] = 0;
  }
  compose_written = true;
  return 1;
}

void enh_compose_reset() { compose_written = false; }
