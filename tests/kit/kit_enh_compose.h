// The independent model of the enhanced view's composition, written from
// its rules and never calling the code under test: a sample's colour from
// its plane bytes (per-channel mix), the per-channel floor average of the
// aa x aa samples of an output pixel, and the output frame put together by
// the tags and the side bars. The rendering half of the model (what the
// samples hold) sits beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_enh_render.h"

namespace kit {

// Per channel (a(256 - W) + bW + 128) >> 8 with W = v + (v >> 7).
uint32_t model_mix(uint32_t p, uint32_t q, int v);

// The bytes of one sample in the five planes.
struct ModelSample {
  uint8_t base = 0, dot_weight = 0, dot = 0, haze_weight = 0, haze = 0;
};
// Its colour: base toward dot by dot_weight, then toward haze by haze_weight.
uint32_t model_sample_colour(const std::vector<uint32_t>& palette, const ModelSample& s);

// Colours of sw x sh samples averaged per channel (floor) over aa x aa
// blocks: (sw / aa) x (sh / aa) pixels.
std::vector<uint32_t> model_downsample(const std::vector<uint32_t>& samples, int sw, int sh, int aa);

// One output frame as the composition builds it.
struct ModelCompose {
  std::vector<uint32_t> picture;  // 320 x 200, 00RRGGBBh
  std::vector<uint8_t> tags;      // 320 x 200
  std::vector<uint32_t> enhanced; // width x height: the resolved re-rendering (may be empty when !active)
  bool active = false;            // the frame is enhanced
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the render rectangle in output pixels, half-open
  int scale = 1;
  bool wide = false;
};
// width x height pixels: the game's pixel enlarged to scale x scale blocks
// in the 4:3 part, the re-rendering where a tag-1 pixel lies inside the
// rectangle, the bars black but where the rectangle reaches into them.
std::vector<uint32_t> model_compose(const ModelCompose& m);
int model_frame_width(int scale, bool wide);

// The game's picture enlarged, black bars: the frame without enhancement.
std::vector<uint32_t> model_enlarged(const std::vector<uint32_t>& picture, int scale, bool wide);

// The whole output frame the model expects when the snapshot built by b is
// composed as captured, without haze, dots or outlines (the rendering
// half's limits), at this scale, aa and width, over the game's picture with
// its tags and palette.
std::vector<uint32_t> enh_model_frame(const SnapBuilder& b, int scale, int aa, bool wide,
                                      const std::vector<uint32_t>& picture, const std::vector<uint8_t>& tags,
                                      const std::vector<uint32_t>& palette);

// n filled triangles and quads in front of the default camera (depth 256 or
// 512, so that the float vertices project back exactly), vertices on
// 1/64 fractions with odd numerators (never on a sample centre up to 16
// samples a game pixel), colours from first on, line colour = fill colour.
void enh_scene_polys(SnapBuilder& b, int n, uint32_t seed, uint8_t first = 20);

}  // namespace kit
