/*
 * Builds the frame a test expects from the enhanced view and compares the real output against.
 * enh_model_frame drives the whole path: it gets palette indices from enh_model_render, turns them
 * into colours, averages them down to output pixels and lets model_compose merge them with the
 * enlarged game picture. The colour mixing functions stand apart from that path and work on plane
 * bytes. Bad sizes throw, so a wrongly built test stops early. enh_scene_polys supplies repeatable
 * random polygons for the builder.
 */
#include "kit/kit_enh_compose.h"
#include "kit/kit_enh_model.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace kit {

// The term v >> 7 stretches 255 to 256, so weight 255 gives q exactly and weight 0 gives p
// exactly. With a = 100, b = 200 and v = 128, w is 129 and the channel is (12700 + 25800 + 128) >>
// 8 = 150. Bits above the three channels are dropped.
uint32_t model_mix(uint32_t p, uint32_t q, int v) {
  const uint32_t w = static_cast<uint32_t>(v + (v >> 7));
  uint32_t out = 0;
  for (int sh : {16, 8, 0}) {
    const uint32_t a = p >> sh & 0xFF, b = q >> sh & 0xFF;
    out |= ((a * (256 - w) + b * w + 128) >> 8) << sh;
  }
  return out;
}

uint32_t model_sample_colour(const std::vector<uint32_t>& palette, const ModelSample& s) {
  // The dot and haze entries are looked up even at weight 0, so each index must lie inside the
  // palette or at() throws.
  const uint32_t base = palette.at(s.base) & 0xFFFFFF;
  const uint32_t dotted = model_mix(base, palette.at(s.dot) & 0xFFFFFF, s.dot_weight);
  return model_mix(dotted, palette.at(s.haze) & 0xFFFFFF, s.haze_weight);
}

std::vector<uint32_t> model_downsample(const std::vector<uint32_t>& samples, int sw, int sh, int aa) {
  // Testing aa here also keeps the divisions below away from zero.
  if (static_cast<size_t>(sw) * static_cast<size_t>(sh) != samples.size() || aa < 1)
    throw std::runtime_error("model_downsample: bad size");
  // When sw or sh is not a multiple of aa, the division drops the leftover columns or rows.
  const int w = sw / aa, h = sh / aa;
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = 0;
      for (int shift : {16, 8, 0}) {
        uint32_t sum = 0;
        for (int j = 0; j < aa; ++j)
          for (int i = 0; i < aa; ++i)
            sum += samples[static_cast<size_t>(y * aa + j) * static_cast<size_t>(sw) +
                           static_cast<size_t>(x * aa + i)] >> shift & 0xFF;
        // The division comes before the shift and truncates: with aa = 2, channel values 10, 10,
        // 10 and 13 sum to 43 and give 10.
        c |= sum / static_cast<uint32_t>(aa * aa) << shift;
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = c;
    }
  return out;
}

// 426 is the 320 game columns plus a bar of 53 on either side.
int model_frame_width(int scale, bool wide) { return (wide ? 426 : 320) * scale; }

std::vector<uint32_t> model_compose(const ModelCompose& m) {
  const int s = m.scale, w = model_frame_width(s, m.wide), h = 200 * s, side = m.wide ? 53 * s : 0;
  // 64000 is 320 x 200. The re-rendering is checked just for an active frame, which lets
  // model_enlarged leave it empty.
  if (m.picture.size() != 64000 || m.tags.size() != 64000) throw std::runtime_error("model_compose: bad picture");
  if (m.active && m.enhanced.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
    throw std::runtime_error("model_compose: bad re-rendering");
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      const bool in_rect = m.active && x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1;
      const bool in43 = x >= side && x < side + 320 * s;
      if (!in43) {
        out[at] = in_rect ? m.enhanced[at] : 0;
        continue;
      }
      // Integer division maps a scale x scale block to one game pixel. At scale 2 and wide, side
      // is 106, so x = 109, y = 5 reads column 1 of row 2, entry 641.
      const size_t src = static_cast<size_t>(y / s) * 320 + static_cast<size_t>((x - side) / s);
      out[at] = in_rect && m.tags[src] == 1 ? m.enhanced[at] : m.picture[src];
    }
  return out;
}

std::vector<uint32_t> model_enlarged(const std::vector<uint32_t>& picture, int scale, bool wide) {
  ModelCompose m;
  m.picture = picture;
  // The tags have no effect while the frame is inactive, but model_compose still demands 64000 of
  // them.
  m.tags.assign(64000, 0);
  m.scale = scale;
  m.wide = wide;
  return model_compose(m);
}

std::vector<uint32_t> enh_model_frame(const SnapBuilder& b, int scale, int aa, bool wide,
                                      const std::vector<uint32_t>& picture, const std::vector<uint8_t>& tags,
                                      const std::vector<uint32_t>& palette) {
  // The tags must already hold 64000 entries, because the renderer indexes them before
  // model_compose checks their size.
  const EnhModelPlanes planes = enh_model_render(b, scale, aa, wide, tags.data());
  std::vector<uint32_t> colours(planes.index.size());
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = planes.index[i] < 0 ? 0 : palette.at(static_cast<size_t>(planes.index[i])) & 0xFFFFFF;
  ModelCompose m;
  m.picture = picture;
  m.tags = tags;
  m.enhanced = model_downsample(colours, planes.sw, planes.sh, aa);
  m.active = true;
  m.scale = scale;
  m.wide = wide;
  // The render rectangle: the clip in output pixels, the whole width for a
  // wide view whose clip spans the picture.
  const int16_t* clip = b.clip_rect();
  const int w = model_frame_width(scale, wide), h = 200 * scale, off = wide ? 53 : 0;
  // This has to match the same test in enh_model_render; otherwise the rectangle would take in
  // samples the renderer left unset.
  const bool full = wide && clip[0] <= 0 && clip[1] >= 319;
  m.x0 = full ? 0 : std::max(0, (clip[0] + off) * scale);
  // The clip includes its last column while the rectangle is half-open, hence the + 1. For a wide
  // view at scale 2 with clip columns 10 to 300, x0 is 63 * 2 = 126 and x1 is 354 * 2 = 708.
  m.x1 = full ? w : std::min(w, (clip[1] + 1 + off) * scale);
  m.y0 = std::max(0, clip[2] * scale);
  m.y1 = std::min(h, (clip[3] + 1) * scale);
  return model_compose(m);
}

void enh_scene_polys(SnapBuilder& b, int n, uint32_t seed, uint8_t first) {
  uint32_t r = seed * 2654435761u + 12345u;
  // Each draw advances r, so adding, removing or reordering calls changes every later polygon of
  // the same seed.
  auto next = [&r](int range) {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return static_cast<int>(r % static_cast<uint32_t>(range));
  };
  // An odd number of 64ths.
  auto odd64 = [](double v) { return (2.0 * std::floor(v * 32) + 1) / 64; };
  for (int i = 0; i < n; ++i) {
    const double cx = 15 + next(290), cy = 12 + next(176);
    std::vector<std::array<double, 2>> v;
    const int nv = 3 + i % 2;
    for (int j = 0; j < nv; ++j) {
      // The jitter stays below 0.9 radians, less than the 1.57 between a quad's corners, so the
      // angles keep rising round the centre.
      const double a = j * 6.283185307179586 / nv + next(90) / 100.0;
      const double rad = 5 + next(28);
      v.push_back({odd64(cx + rad * std::cos(a)), odd64(cy + rad * std::sin(a))});
    }
    // The cast wraps past 255, so with many polygons the colours start again from 0.
    const auto c = static_cast<uint8_t>(first + i);
    b.screen_poly(v, i % 2 ? 512 : 256, 1, c, c);  // powers of two: exact in floats
  }
}

}  // namespace kit
