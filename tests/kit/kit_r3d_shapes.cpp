// The renderer's test shapes.
#include "kit/kit_r3d_shapes.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kit {

ShapeDef cube_shape(int16_t h, uint8_t shift, const CubeFaces& faces) {
  PartDef part;
  // Each index bit picks the sign of one axis, so corner 5 (binary 101) is (h, -h, h).
  for (int i = 0; i < 8; ++i)
    part.verts.push_back({static_cast<int16_t>(i & 1 ? h : -h), static_cast<int16_t>(i & 2 ? h : -h),
                          static_cast<int16_t>(i & 4 ? h : -h)});
  const int16_t n = 2048;
  const std::array<std::array<int16_t, 3>, 6> normals = {
      {{-n, 0, 0}, {n, 0, 0}, {0, -n, 0}, {0, n, 0}, {0, 0, static_cast<int16_t>(-n)}, {0, 0, n}}};
  // Appended straight after the eight corners, which is why the face list names normals 8 to 13.
  for (const auto& v : normals) part.verts.push_back(v);
  // Face: corner list and normal entry.
  const std::array<std::pair<std::vector<uint8_t>, uint8_t>, 6> list = {{
      {{0, 1, 5, 4}, 10},  // front, -y
      {{2, 3, 7, 6}, 11},  // back
      {{0, 2, 6, 4}, 8},   // left
      {{1, 3, 7, 5}, 9},   // right
      {{0, 1, 3, 2}, 12},  // bottom
      {{4, 5, 7, 6}, 13},  // top
  }};
  DrawDef d;
  for (size_t f = 0; f < 6; ++f) d.polys.push_back(PolyDef{faces.flags[f], faces.colours, list[f].second, list[f].first});
  part.draws.push_back(d);
  ShapeDef s;
  s.shift = shift;
  // 1.75 h lies just above the corner distance of about 1.732 h: for h = 100 that is 175 against
  // 173.2. Above h = 18724 the result no longer fits 16 bits.
  s.radius = static_cast<int16_t>(h * 7 / 4);
  s.box_min = {static_cast<int16_t>(-h), static_cast<int16_t>(-h), static_cast<int16_t>(-h)};
  s.box_max = {h, h, h};
  s.lods = {LodDef{256, {part}}};
  return s;
}

ShapeDef ring_shape(int n, int16_t r, uint8_t shift) {
  ShapeDef s;
  s.shift = shift;
  s.radius = r;
  s.box_min = {static_cast<int16_t>(-r), static_cast<int16_t>(-r), static_cast<int16_t>(-r / 8)};
  s.box_max = {r, r, static_cast<int16_t>(r / 8)};
  s.lods.clear();
  const int16_t limits[] = {10, 40, 256};
  // The coarser two levels never drop below three faces: n = 64 gives 4, 16 and 64, n = 20 gives
  // 3, 5 and 20. The coarsest goes with the smallest limit.
  const int counts[] = {n / 16 < 3 ? 3 : n / 16, n / 4 < 3 ? 3 : n / 4, n};
  constexpr int PER_PART = 40;  // faces per part: 3 x 41 vertex entries at most
  const double turn = 2 * 3.14159265358979;
  for (int l = 0; l < 3; ++l) {
    const int m = counts[l];
    LodDef lod{limits[l], {}};
    // Corner and normal indices are bytes, so a long ring is cut into parts with their own vertex
    // tables: 100 faces become 40, 40 and 20.
    for (int k0 = 0; k0 < m; k0 += PER_PART) {
      const int faces = m - k0 < PER_PART ? m - k0 : PER_PART;
      PartDef part;
      auto point = [&](int k, int16_t z) {
        const double a = turn * k / m;
        return std::array<int16_t, 3>{static_cast<int16_t>(r * std::cos(a)), static_cast<int16_t>(r * std::sin(a)), z};
      };
      // One point more than there are faces, so neighbouring parts each hold their shared edge. In
      // the last part that point lies a full turn on from the first, and no index has to wrap.
      for (int k = 0; k <= faces; ++k) part.verts.push_back(point(k0 + k, static_cast<int16_t>(-r / 8)));
      for (int k = 0; k <= faces; ++k) part.verts.push_back(point(k0 + k, static_cast<int16_t>(r / 8)));
      for (int k = 0; k < faces; ++k) {
        // The half step aims the normal through the middle of the face; with four faces, the first
        // normal is (1448, 1448, 0).
        const double a = turn * (k0 + k + 0.5) / m;
        part.verts.push_back({static_cast<int16_t>(2048 * std::cos(a)), static_cast<int16_t>(2048 * std::sin(a)), 0});
      }
      DrawDef d;
      const int top = faces + 1, normals = 2 * (faces + 1);
      // Goes round the face: along the lower row, then back along the upper one. In a part of 40
      // faces, face 0 has corners 0, 1, 42, 41 and normal 82.
      for (int k = 0; k < faces; ++k)
        d.polys.push_back(PolyDef{0xA1,
                                  {static_cast<uint8_t>(16 + k % 8), static_cast<uint8_t>(32 + k % 8), 3, 4},
                                  static_cast<uint8_t>(normals + k),
                                  {static_cast<uint8_t>(k), static_cast<uint8_t>(k + 1), static_cast<uint8_t>(top + k + 1),
                                   static_cast<uint8_t>(top + k)}});
      part.draws.push_back(d);
      lod.parts.push_back(part);
    }
    s.lods.push_back(lod);
  }
  return s;
}

}  // namespace kit
