// The model of the enhanced view's re-rendering: sample-centre coverage in
// painter's order over a flat background.
#include "kit/kit_enh_model.h"

#include <cmath>
#include <stdexcept>

namespace kit {

namespace {

struct EnhModelPt {
  double x, y;
};

// Even-odd rule: a centre is inside when an odd number of edges cross its
// row strictly to its right (an edge counts on [lower y, upper y)).
bool enh_model_inside(const std::vector<EnhModelPt>& p, double px, double py) {
  // An empty polygon holds nothing: the loop does not run, and the wrapped value of j goes unused.
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const EnhModelPt& a = p[j];
    const EnhModelPt& b = p[i];
    // Skipping edges with both ends on the same side also drops horizontal ones, so the division
    // below has a nonzero divisor. A vertex exactly on the row is counted consistently by its two
    // edges.
    if ((a.y <= py) == (b.y <= py)) continue;
    const double xc = a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x);
    if (px < xc) in = !in;
  }
  return in;
}

// Sky or ground index at a sample, h being the height above the horizon.
int enh_model_background(int sky, int ground, int bands, int step, int band_h, double h) {
  if (h < 0) return ground;
  if (bands > 0 && band_h > 0) {
    const int band = static_cast<int>(std::floor(h / band_h));
    if (band < bands) return (sky + band * step + step / 2) & 0xFF;
  }
  return (sky + 15) & 0xFF;
}

}  // namespace

std::vector<uint8_t> enh_tags_all(uint8_t tag) { return std::vector<uint8_t>(64000, tag); }

EnhModelPlanes enh_model_render(const SnapBuilder& b, int scale, int aa, bool wide, const uint8_t* tags) {
  EnhModelPlanes m;
  // k is the number of samples along one side of a game pixel, while off stays in game pixels and
  // is added before multiplying by k.
  m.k = scale * aa;
  m.off = wide ? 53 : 0;
  m.sw = (wide ? 426 : 320) * scale * aa;
  m.sh = 200 * m.k;
  // Samples skipped below keep this -1.
  m.index.assign(static_cast<std::size_t>(m.sw) * static_cast<std::size_t>(m.sh), -1);
  const int16_t* clip = b.clip_rect();
  const bool full = wide && clip[0] <= 0 && clip[1] >= 319;
  // Project every polygon once.
  struct Poly {
    std::vector<EnhModelPt> pts;
    int colour;
  };
  std::vector<Poly> polys;
  const Mat9& M = b.cam();
  const Vec3& e = b.eye_pos();
  for (const SnapPoly& p : b.polys()) {
    // This test comes first so that an unfilled polygon may carry any line colour without tripping
    // the outline check.
    if (!p.fill_on) continue;
    if (p.line_col != p.fill_col) throw std::logic_error("the model draws no outlines");
    Poly q;
    q.colour = p.fill_col;
    for (const Vec3& w : p.world) {
      const double d[3] = {w[0] - e[0], w[1] - e[1], w[2] - e[2]};
      double c[3];
      // The columns of M are right, forward and up, so multiplying by its transpose takes the
      // world offset into camera space, with c[1] as the depth.
      for (int j = 0; j < 3; ++j) c[j] = M[j] * d[0] + M[3 + j] * d[1] + M[6 + j] * d[2];
      // Nothing is clipped here, so a vertex nearer than the near distance is refused before the
      // division by its depth.
      if (c[1] < b.near_d()) throw std::logic_error("the model draws no polygon behind the near plane");
      // Points are stored in sample units. With the default view, c[0] = 64 at depth 512 lies 64 *
      // 256 / 512 = 32 pixels right of centre, at x = 192, or 384 samples when k is 2.
      q.pts.push_back({(c[0] * b.scale_f() / c[1] + b.centre_x() + m.off) * m.k,
                       (b.centre_y() - c[2] * b.scale_f() / c[1]) * m.k});
    }
    polys.push_back(q);
  }
  const double norm = std::hypot(M[6], M[8]);
  for (int sy = 0; sy < m.sh; ++sy) {
    const int gy = sy / m.k;
    if (gy < clip[2] || gy > clip[3]) continue;
    for (int sx = 0; sx < m.sw; ++sx) {
      const int gx = static_cast<int>(std::floor((sx + 0.5) / m.k)) - m.off;
      const bool bar = gx < 0 || gx >= 320;
      // Bar samples count just when the view fills the full width. The bar test also guards the
      // tag lookup, as gx lies outside 0 to 319 there.
      if (bar ? !full : (tags[gy * 320 + gx] != 1 || (!full && (gx < clip[0] || gx > clip[1])))) continue;
      int v = 0;
      if (b.has_sky()) {
        // num is the upward part of the ray through the sample centre, and dividing by norm turns
        // it into a distance from the horizon in game pixels. A level camera has M[8] = 1 and M[6]
        // = M[7] = 0, so with k = 1 row 40 gives h = 100 - 40.5 = 59.5.
        const double num = (b.centre_y() - (sy + 0.5) / m.k) * M[8] + b.scale_f() * M[7] +
                           ((sx + 0.5) / m.k - m.off - b.centre_x()) * M[6];
        const double h = norm <= 1e-9 ? (num < 0 ? -1e30 : 1e30) : num / norm;
        v = enh_model_background(b.sky_colour(), b.ground_colour(), b.band_count(), b.band_step(),
                                 b.band_height(), h);
      } else if (b.page_copy()) {
        // The page copy covers the 320 game columns alone, so bar samples take index 0.
        v = bar ? 0 : (*b.page_copy())[static_cast<std::size_t>(gy * 320 + gx)];
      }
      // The last polygon that covers the centre wins; depth plays no part in the order.
      for (const Poly& p : polys)
        if (enh_model_inside(p.pts, sx + 0.5, sy + 0.5)) v = p.colour;
      m.index[static_cast<std::size_t>(sy) * static_cast<std::size_t>(m.sw) + sx] = v;
    }
  }
  return m;
}

}  // namespace kit
