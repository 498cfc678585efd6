// An independent model of the enhanced view's re-rendering, written from the
// rules alone and never calling the code under test: which palette index
// every sample of the planes should carry for a snapshot drawn as captured,
// without haze, dots or outlines. Samples are tested by their centres: a
// polygon covers a centre by the even-odd rule, polygons paint in the order
// given, under them lie the flat sky, its bands and the ground, or a viewer
// frame's page copy.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_enh_render.h"

namespace kit {

struct EnhModelPlanes {
  int sw = 0, sh = 0, k = 0, off = 0;
  // Base palette index of each sample; -1 where the composition never
  // looks (kept pixels, outside the clip, the bars of a narrower view).
  std::vector<int> index;
  int at(int x, int y) const { return index[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + x]; }
};

// The planes for a snapshot built by b, at this scale, aa and wide setting,
// with the displayed page's 64000 tags. Polygons must be in front of the
// near plane, large enough to hold a sample centre and either without fill
// or with line colour = fill colour (the model draws no outlines).
EnhModelPlanes enh_model_render(const SnapBuilder& b, int scale, int aa, bool wide, const uint8_t* tags);

// Tags of a full 3D view: 1 everywhere.
std::vector<uint8_t> enh_tags_all(uint8_t tag = 1);

}  // namespace kit
