// High-resolution renderer of the enhanced view.
//
// Draws one captured snapshot again at enh_scale x enh_aa samples per game
// pixel and axis, in floating point, into per-sample byte planes of palette
// indices and blend weights (enh_render_state.h); the composition resolves
// them through the palette of the moment. Only the game pixels tagged
// redrawn are touched, plus the side bars of a full-width wide view. The
// camera and every matched object move smoothly between the previous and
// this snapshot; the sky and ground background (with optional haze) comes
// first, then the captured polygons in their captured painter's order.
// render() prepares everything on the main thread; draw_band() paints bands
// of 32 sample rows on the parallel-for, each band writing only its rows.
#include "enhanced/enh_render_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/host/host.h"
#include "enhanced/enhanced.h"

enh_render_state enh_rs{};
thread_local enh_thread_scratch enh_tls{};
enh_parallel_fn enh_parallel = host_parallel;

void enh_set_parallel(enh_parallel_fn fn) { enh_parallel = fn ? fn : host_parallel; }

namespace {

constexpr uint32_t RND_NO_DOTS = 0xFFFFFFFFu;
constexpr int RND_CLIP_VERTS = 2 * ENH_POLY_MAX_VERTS;  // a clipped polygon
constexpr double RND_MATCH_DIST = 30000.0;

// What every band reads.
struct rnd_band_args {
  const enh_snapshot* snap;
  double m[9];  // camera to world
  double off;
  int k;
  double alt;  // camera altitude
};
rnd_band_args rnd_args;

// A double (already floored or ceiled) as an int in [lo, hi]; NaN gives lo.
int rnd_clampi(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

// Storage that grows by doubling from first; a failure stops the game.
void rnd_grow(void** data, uint32_t* capacity, uint64_t need, std::size_t elem, uint32_t first) {
  if (need <= *capacity) return;
  uint64_t c = *capacity == 0 ? first : *capacity;
  while (c < need) c *= 2;
  void* p = (c > 0x40000000u || enh_growth_fails()) ? nullptr : std::realloc(*data, static_cast<std::size_t>(c) * elem);
  if (!p) host_fatal("enhanced view: out of memory");
  *data = p;
  *capacity = static_cast<uint32_t>(c);
}
template <class T>
void rnd_grow_t(T** data, uint32_t* capacity, uint64_t need, uint32_t first) {
  void* d = *data;
  uint32_t c = *capacity;
  rnd_grow(&d, &c, need, sizeof(T), first);
  *data = static_cast<T*>(d);
  *capacity = c;
}

// Planes of sw x sh samples, reallocated when their size changes.
void rnd_planes(int sw, int sh) {
  enh_render_state& R = enh_rs;
  const std::size_t bytes = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh);
  R.sw = sw;
  R.sh = sh;
  if (bytes == R.plane_bytes && R.sbuf) return;
  uint8_t** planes[5] = {&R.sbuf, &R.ibuf, &R.dbuf, &R.abuf, &R.tbuf};
  for (uint8_t** p : planes) {
    std::free(*p);
    *p = nullptr;
  }
  R.plane_bytes = 0;
  for (uint8_t** p : planes) {
    *p = enh_growth_fails() ? nullptr : static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!*p) host_fatal("enhanced view: out of memory");
  }
  R.plane_bytes = bytes;
}

// ---- Small matrix helpers (row-major 3x3) ----------------------------------------------

// out = m transposed x v
void rnd_mul_t(const double m[9], const double v[3], double out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = m[j] * v[0] + m[3 + j] * v[1] + m[6 + j] * v[2];
}
void rnd_mat_mul(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// Camera-space point of a snapshot vertex through transform xf (9 rotation,
// 3 translation): rotation transposed x v + translation.
void rnd_apply(const double* xf, double vx, double vy, double vz, double out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = xf[j] * vx + xf[3 + j] * vy + xf[6 + j] * vz + xf[9 + j];
}

// ---- Primitive list --------------------------------------------------------------------

uint32_t rnd_vert_slots(uint32_t n) {
  enh_render_state& R = enh_rs;
  const uint64_t need = uint64_t{R.nvert} + n;
  if (need > R.vert_cap) {
    uint32_t c1 = R.vert_cap, c2 = R.vert_cap, c3 = R.vert_cap;
    rnd_grow_t(&R.pu, &c1, need, 1024);
    rnd_grow_t(&R.pv, &c2, need, 1024);
    rnd_grow_t(&R.pa, &c3, need, 1024);
    R.vert_cap = c1;
  }
  const uint32_t first = R.nvert;
  R.nvert += n;
  return first;
}

void rnd_add_prim(uint32_t first, int count, uint8_t colour) {
  enh_render_state& R = enh_rs;
  rnd_grow_t(&R.prim, &R.prim_cap, uint64_t{R.nprim} + 1, 1024);
  R.prim[R.nprim++] = enh_prim{first, static_cast<int16_t>(count), colour};
}

}  // namespace

// A filled polygon (n <= 128 vertices, in samples) into the primitive list:
// rejected outside the render rectangle, a single sample at its vertex
// average when no sample centre can lie inside it.
void prim_fill(const double* xs, const double* ys, int n, uint8_t colour, const double* ws) {
  const enh_render_state& R = enh_rs;
  if (n < 1) return;
  double xmin = xs[0], xmax = xs[0], ymin = ys[0], ymax = ys[0];
  for (int i = 1; i < n; ++i) {
    xmin = std::min(xmin, xs[i]);
    xmax = std::max(xmax, xs[i]);
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
  }
  if (ymax < R.ry0 || ymin > R.ry1 || xmax < R.rx0 || xmin > R.rx1) return;
  if (std::ceil(ymin - 0.5) > std::floor(ymax - 0.5) || std::ceil(xmin - 0.5) > std::floor(xmax - 0.5)) {
    double sx = 0, sy = 0, sw = 0;
    for (int i = 0; i < n; ++i) {
      sx += xs[i];
      sy += ys[i];
      sw += ws[i];
    }
    const uint32_t f = rnd_vert_slots(1);
    enh_rs.pu[f] = sx / n;
    enh_rs.pv[f] = sy / n;
    enh_rs.pa[f] = sw / n;
    rnd_add_prim(f, 1, colour);
    return;
  }
  const uint32_t f = rnd_vert_slots(static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    enh_rs.pu[f + static_cast<uint32_t>(i)] = xs[i];
    enh_rs.pv[f + static_cast<uint32_t>(i)] = ys[i];
    enh_rs.pa[f + static_cast<uint32_t>(i)] = ws[i];
  }
  rnd_add_prim(f, n, colour);
}

// A segment of the given width (samples) as a rectangle extended by half
// the width beyond both ends; a segment shorter than 1e-9 as a square of the
// width around its point.
void stroke(double x0, double y0, double x1, double y1, double w0, double w1, uint8_t colour, double width) {
  const double h = width / 2;
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = std::sqrt(dx * dx + dy * dy);
  double xs[4], ys[4];
  const double ws[4] = {w0, w0, w1, w1};
  if (!(len >= 1e-9)) {
    xs[0] = x0 - h, ys[0] = y0 - h;
    xs[1] = x0 - h, ys[1] = y0 + h;
    xs[2] = x0 + h, ys[2] = y0 + h;
    xs[3] = x0 + h, ys[3] = y0 - h;
  } else {
    const double ux = dx / len * h, uy = dy / len * h;  // along
    const double nx = -uy, ny = ux;                     // side
    xs[0] = x0 - ux + nx, ys[0] = y0 - uy + ny;
    xs[1] = x0 - ux - nx, ys[1] = y0 - uy - ny;
    xs[2] = x1 + ux - nx, ys[2] = y1 + uy - ny;
    xs[3] = x1 + ux + nx, ys[3] = y1 + uy + ny;
  }
  prim_fill(xs, ys, 4, colour, ws);
}

uint8_t enh_haze_weight(double w, int x, int y) {
  const enh_render_state& R = enh_rs;
  if (!(w > 0)) return 255;
  const double dy = (R.hz_cy - (y + 0.5)) / R.hz_F;
  const double i = std::sqrt(1 + R.hz_col[x] + dy * dy) / w * R.fog_k * 256;
  if (!(i < 2048)) return 255;
  return R.hz_lut[static_cast<int>(i + 0.5)];
}

void enh_haze_span(uint8_t* abuf_row, int x0, int x1, enh_haze_weight_fn weight, void* ctx) {
  int x = x0;
  int ws = weight(x, ctx);
  while (x < x1) {
    int len = std::min(32, x1 - x);
    int we = weight(x + len, ctx);
    if (len > 8 && std::abs(we - ws) > 3) {
      len = 8;
      we = weight(x + len, ctx);
    }
    int v = ws * 256 + 128;
    const int slope = (we - ws) * 256 / len;
    for (int i = 0; i < len; ++i, v += slope) abuf_row[x + i] = static_cast<uint8_t>(std::clamp(v >> 8, 0, 255));
    x += len;
    ws = we;
  }
}

// Even-odd scanline fill of one primitive on sample centres, limited to the
// band's rows and each row's redrawn area.
void fill_poly(const double* xs, const double* ys, int n, uint8_t colour, const double* ws) {
  enh_render_state& R = enh_rs;
  const int by0 = enh_tls.band_y0, by1 = enh_tls.band_y1;
  double ymin = ys[0], ymax = ys[0];
  for (int i = 1; i < n; ++i) {
    ymin = std::min(ymin, ys[i]);
    ymax = std::max(ymax, ys[i]);
  }
  const int y0 = std::max(by0, rnd_clampi(std::ceil(ymin - 0.5), by0, by1));
  const int y1 = std::min(by1 - 1, rnd_clampi(std::floor(ymax - 0.5), by0 - 1, by1));
  double cx[ENH_CROSSINGS], cw[ENH_CROSSINGS];
  for (int y = y0; y <= y1; ++y) {
    const int lo = R.rlo[y], hi = R.rhi[y];
    if (lo >= hi) continue;
    const double yc = y + 0.5;
    int nc = 0;
    for (int i = 0, j = n - 1; i < n && nc < ENH_CROSSINGS; j = i++) {
      const double ay = ys[j], by = ys[i];
      if ((ay <= yc && yc < by) || (by <= yc && yc < ay)) {
        const double f = (yc - ay) / (by - ay);
        double x = xs[j] + f * (xs[i] - xs[j]);
        double w = ws[j] + f * (ws[i] - ws[j]);
        int p = nc++;
        while (p > 0 && cx[p - 1] > x) {
          cx[p] = cx[p - 1];
          cw[p] = cw[p - 1];
          --p;
        }
        cx[p] = x;
        cw[p] = w;
      }
    }
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw);
    for (int c = 0; c + 1 < nc; c += 2) {
      const double xa = cx[c], xb = cx[c + 1];
      const int s = std::max(rnd_clampi(std::ceil(xa - 0.5), lo, hi), lo);
      const int e = std::min(rnd_clampi(std::ceil(xb - 0.5), lo, hi), hi);
      if (s >= e) continue;
      std::memset(R.sbuf + row + s, colour, static_cast<std::size_t>(e - s));
      std::memset(R.tbuf + row + s, R.fog_col, static_cast<std::size_t>(e - s));
      std::memset(R.ibuf + row + s, 0, static_cast<std::size_t>(e - s));
      if (!R.fog_on) {
        std::memset(R.abuf + row + s, 0, static_cast<std::size_t>(e - s));
        continue;
      }
      // The haze weight of enh_haze_weight, with the row's terms hoisted.
      const double dw = xb > xa ? (cw[c + 1] - cw[c]) / (xb - xa) : 0;
      const double dy = (R.hz_cy - yc) / R.hz_F;
      const double row_term = 1 + dy * dy, scale256 = R.fog_k * 256;
      uint8_t* ab = R.abuf + row;
      for (int x = s; x < e; ++x) {
        const double w = cw[c] + dw * (x + 0.5 - xa);
        const double i = std::sqrt(row_term + R.hz_col[x]) / w * scale256;
        ab[x] = (w > 0 && i < 2048) ? R.hz_lut[static_cast<int>(i + 0.5)] : 255;
      }
    }
  }
}

namespace {

// The ground dots at their place in the primitive order.
void rnd_draw_dots() {
  const rnd_band_args& a = rnd_args;
  enh_dots_draw(*a.snap, a.m, a.off, a.k, enh_tls.band_y0, enh_tls.band_y1);
}

// Background colour index at height h above the horizon line, no haze,
// and the heights [lo, hi) over which it stays the same.
uint8_t rnd_background(const enh_snapshot& s, double h, double* lo, double* hi) {
  if (h < 0) {
    *lo = -INFINITY;
    *hi = 0;
    return s.ground_colour;
  }
  const bool bands = s.sky_bands && s.band_count > 0 && s.band_height > 0;
  if (bands) {
    const double band = std::floor(h / s.band_height);
    if (band < s.band_count) {
      *lo = band * s.band_height;
      *hi = *lo + s.band_height;
      if (!(h >= *lo && h < *hi)) *lo = 1, *hi = 0;  // rounding at the edge: ask again
      return static_cast<uint8_t>(s.sky_colour + static_cast<int>(band) * s.band_step + s.band_step / 2);
    }
  }
  *lo = bands ? double(s.band_count) * s.band_height : 0;
  *hi = INFINITY;
  if (!(h >= *lo)) *lo = 1, *hi = 0;
  return static_cast<uint8_t>(s.sky_colour + 15);
}

struct rnd_ray_ctx {
  double x0, dx;  // game-pixel x of the ray relative to the centre: x0 + dx * sample
  double z, f;    // its up coordinate, the projection scale
  double m6, m7, m8, alt;
};
int rnd_ground_weight(int x, void* ctx) {
  const rnd_ray_ctx& c = *static_cast<const rnd_ray_ctx*>(ctx);
  const double xr = c.x0 + c.dx * x;
  const double rz = c.m6 * xr + c.m7 * c.f + c.m8 * c.z;
  if (!(rz < 0)) return 255;
  const double d = std::sqrt(xr * xr + c.f * c.f + c.z * c.z) * c.alt / -rz;
  const double v = (1 - std::exp(-d * enh_rs.fog_k)) * 255 + 0.5;
  return rnd_clampi(v, 0, 255);
}

// Background of one span of sample row y: sky and ground.
void rnd_sky_span(const enh_snapshot& s, int y, int lo, int hi) {
  enh_render_state& R = enh_rs;
  const rnd_band_args& a = rnd_args;
  const double k = a.k;
  const double m6 = a.m[6], m7 = a.m[7], m8 = a.m[8];
  const double norm = std::sqrt(m6 * m6 + m8 * m8);
  const double F = s.scale;
  const double zr = s.centre_y - (y + 0.5) / k;
  const double base = zr * m8 + F * m7;
  // h is linear along the row: numerator num0 + x dnum over norm.
  const double num0 = base + (0.5 / k - a.off - s.centre_x) * m6, dnum = m6 / k;
  const bool flat = norm <= 1e-9;
  auto height = [&](int x) {
    const double num = base + ((x + 0.5) / k - a.off - s.centre_x) * m6;
    if (flat) return num < 0 ? -1e30 : 1e30;
    return num / norm;
  };
  const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw);
  uint8_t* sb = R.sbuf + row;
  if (!R.fog_on) {
    double h_lo = 1, h_hi = 0;  // heights of the current colour
    uint8_t colour = 0;
    for (int x = lo; x < hi; ++x) {
      const double h = height(x);
      if (!(h >= h_lo && h < h_hi)) colour = rnd_background(s, h, &h_lo, &h_hi);
      sb[x] = colour;
    }
    return;
  }
  // With haze: sky part shaded between two indices, ground part hazed.
  uint8_t* ab = R.abuf + row;
  uint8_t* tb = R.tbuf + row;
  const bool bands = s.sky_bands && s.band_count > 0 && s.band_height > 0;
  // Shade per unit of the numerator.
  const double shade_k = bands && !flat ? s.band_step / (s.band_height * norm) : 0;
  const double shade_min = s.band_step / 2.0;
  int x = lo;
  while (x < hi) {
    // The sign of h changes at most once along the row: start from where
    // the numerator crosses zero and settle on the first sample past x
    // whose side differs.
    auto is_ground = [&](int i) { return num0 + i * dnum < 0; };
    const bool ground = is_ground(x);
    int e = hi;
    if (dnum != 0) {
      e = rnd_clampi(std::ceil(-num0 / dnum), x + 1, hi);
      while (e > x + 1 && is_ground(e - 1) != ground) --e;
      while (e < hi && is_ground(e) == ground) ++e;
    }
    if (ground) {
      std::memset(sb + x, s.ground_colour, static_cast<std::size_t>(e - x));
      std::memset(tb + x, R.fog_col, static_cast<std::size_t>(e - x));
      rnd_ray_ctx c{0.5 / k - a.off - s.centre_x, 1 / k, zr, F, m6, m7, m8, a.alt};
      enh_haze_span(ab, x, e, rnd_ground_weight, &c);
    } else {
      for (int i = x; i < e; ++i) {
        double sh = 15.0;
        if (bands) sh = flat ? 15.0 : std::max(shade_min, (num0 + i * dnum) * shade_k);
        if (sh < 15) {
          const int fl = static_cast<int>(sh);  // sh >= 0
          sb[i] = static_cast<uint8_t>(s.sky_colour + fl);
          tb[i] = static_cast<uint8_t>(sb[i] + 1);
          ab[i] = static_cast<uint8_t>(static_cast<int>((sh - fl) * 255 + 0.5));
        } else {
          sb[i] = static_cast<uint8_t>(s.sky_colour + 15);
          ab[i] = 0;
        }
      }
    }
    x = e;
  }
}

}  // namespace

// One band of 32 sample rows: background, then the primitives in order.
void draw_band(int band, void* /*ctx*/) {
  enh_render_state& R = enh_rs;
  const rnd_band_args& a = rnd_args;
  const enh_snapshot& s = *a.snap;
  const int y0 = R.ry0 + ENH_BAND_ROWS * band;
  const int y1 = std::min(R.ry1, y0 + ENH_BAND_ROWS);
  enh_tls.band_y0 = y0;
  enh_tls.band_y1 = y1;
  const int k = a.k;
  const bool page = !s.sky_present && s.viewer && s.page_copy;
  for (int y = y0; y < y1; ++y) {
    const int src = y / k;
    if (src >= 200) continue;
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw);
    for (int r = 0; r < R.nruns[src]; ++r) {
      const int lo = R.runs[src][r][0], hi = R.runs[src][r][1];
      const std::size_t n = static_cast<std::size_t>(hi - lo);
      std::memset(R.ibuf + row + lo, 0, n);
      if (!s.sky_present) {
        if (page) {
          for (int x = lo; x < hi; ++x) {
            const int gx = x / k - static_cast<int>(a.off);
            R.sbuf[row + static_cast<std::size_t>(x)] = (gx >= 0 && gx < 320) ? s.page_copy[src * 320 + gx] : 0;
          }
        } else {
          std::memset(R.sbuf + row + lo, 0, n);
        }
      }
      if (!(s.sky_present && R.fog_on)) std::memset(R.abuf + row + lo, 0, n);
      if (s.sky_present) rnd_sky_span(s, y, lo, hi);
    }
  }
  for (uint32_t i = 0; i < R.nprim; ++i) {
    if (i == R.dots_at) rnd_draw_dots();
    const enh_prim& p = R.prim[i];
    const double* xs = R.pu + p.first;
    const double* ys = R.pv + p.first;
    const double* ws = R.pa + p.first;
    if (p.count == 1) {
      const double fx = std::floor(xs[0]), fy = std::floor(ys[0]);
      if (!(fy >= y0 && fy < y1)) continue;
      const int y = static_cast<int>(fy);
      if (!(fx >= R.rlo[y] && fx < R.rhi[y])) continue;
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw) + static_cast<std::size_t>(fx);
      R.sbuf[at] = p.colour;
      R.tbuf[at] = R.fog_col;
      R.ibuf[at] = 0;
      R.abuf[at] = R.fog_on ? enh_haze_weight(ws[0], static_cast<int>(fx), y) : 0;
      continue;
    }
    fill_poly(xs, ys, p.count, p.colour, ws);
  }
  if (R.dots_at == R.nprim) rnd_draw_dots();
}

namespace {

// Polygon clipping against depth >= near (Sutherland-Hodgman); in and out
// hold camera-space points; returns the count out.
int rnd_clip_near(const double (*in)[3], int n, double near, double (*out)[3]) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const double* a = in[(i + n - 1) % n];
    const double* b = in[i];
    const bool ain = a[1] >= near, bin = b[1] >= near;
    if (ain != bin && m < RND_CLIP_VERTS) {
      const double f = (near - a[1]) / (b[1] - a[1]);
      for (int j = 0; j < 3; ++j) out[m][j] = a[j] + f * (b[j] - a[j]);
      out[m][1] = near;
      ++m;
    }
    if (bin && m < RND_CLIP_VERTS) {
      for (int j = 0; j < 3; ++j) out[m][j] = b[j];
      ++m;
    }
  }
  return m;
}

struct rnd_proj {
  double f, cx, cy, off, k;
};
// Sample coordinates and inverse depth of a camera-space point.
void rnd_project(const rnd_proj& p, const double c[3], double* sx, double* sy, double* w) {
  *sx = (c[0] * p.f / c[1] + p.cx + p.off) * p.k;
  *sy = (p.cy - c[2] * p.f / c[1]) * p.k;
  *w = 1 / c[1];
}

void rnd_wire_box(const enh_box_rec& b, const double* xf, double near, const rnd_proj& p) {
  enh_render_state& R = enh_rs;
  double c[8][3];
  for (int i = 0; i < 8; ++i) rnd_apply(xf, b.corner[i][0], b.corner[i][1], b.corner[i][2], c[i]);
  const uint32_t colour = b.friendly ? 0x00FF00u : 0xFF0000u;
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit <= 4; bit <<= 1) {
      if (i & bit) continue;
      double a[3], e[3];
      std::memcpy(a, c[i], sizeof a);
      std::memcpy(e, c[i | bit], sizeof e);
      if (!(a[1] >= near) && !(e[1] >= near)) continue;
      if (!(a[1] >= near) || !(e[1] >= near)) {
        double* in = a[1] >= near ? e : a;
        const double* ok = a[1] >= near ? a : e;
        const double f = (near - ok[1]) / (in[1] - ok[1]);
        for (int j = 0; j < 3; ++j) in[j] = ok[j] + f * (in[j] - ok[j]);
        in[1] = near;
      }
      double x0, y0, x1, y1, w;
      rnd_project(p, a, &x0, &y0, &w);
      rnd_project(p, e, &x1, &y1, &w);
      if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
      rnd_grow_t(&R.wl, &R.wl_cap, uint64_t{R.nwl} + 1, 1024);
      R.wl[R.nwl++] = enh_wire_line{x0, y0, x1, y1, colour};
    }
}

// Object transforms of step 7 into xf (12 doubles an object); the default
// transform follows them at index objects.count.
void rnd_object_transforms(const enh_snapshot& s, const enh_snapshot* prev, double t, const double eye[3],
                           const double m[9]) {
  enh_render_state& R = enh_rs;
  const uint32_t n = s.objects.count;
  if (uint64_t{n} + 1 > R.xf_cap) {
    void* d = R.xf;
    uint32_t c = 0;
    rnd_grow(&d, &c, uint64_t{n} + 64, 12 * sizeof(double), n + 64);
    R.xf = static_cast<double*>(d);
    R.xf_cap = c;
  }
  double* def = R.xf + 12 * std::size_t{n};
  double se[3] = {s.eye[0] - eye[0], s.eye[1] - eye[1], s.eye[2] - eye[2]};
  std::memcpy(def, m, 9 * sizeof(double));
  rnd_mul_t(m, se, def + 9);
  for (uint32_t i = 0; i < n; ++i) {
    const enh_object_rec& o = s.objects.data[i];
    double* xf = R.xf + 12 * std::size_t{i};
    std::memcpy(xf, def, 12 * sizeof(double));
    if (o.tracer) {
      const double st = prev ? 1 - t : 0;
      double v[3];
      for (int j = 0; j < 3; ++j) v[j] = o.tracer_step[j] * st + se[j];
      rnd_mul_t(m, v, xf + 9);
      continue;
    }
    if (!prev) continue;
    const enh_object_rec* p = nullptr;
    for (uint32_t j = 0; j < prev->objects.count; ++j) {
      const enh_object_rec& q = prev->objects.data[j];
      if (q.key == o.key && q.occurrence == o.occurrence) {
        p = &q;
        break;
      }
    }
    if (!p) continue;
    double d2 = 0;
    for (int j = 0; j < 3; ++j) d2 += (o.position[j] - p->position[j]) * (o.position[j] - p->position[j]);
    if (!(d2 <= RND_MATCH_DIST * RND_MATCH_DIST)) continue;
    double P[3];
    for (int j = 0; j < 3; ++j) P[j] = p->position[j] + (o.position[j] - p->position[j]) * t;
    if (o.shadow) {
      double v[3];
      for (int j = 0; j < 3; ++j) v[j] = P[j] - o.position[j] + se[j];
      rnd_mul_t(m, v, xf + 9);
      continue;
    }
    double ri[9];
    double dot = 0;
    for (int j = 0; j < 9; ++j) dot += o.r[j] * p->r[j];
    if (dot <= 1.0) {
      std::memcpy(ri, o.r, sizeof ri);
    } else {
      for (int j = 0; j < 9; ++j) ri[j] = p->r[j] + (o.r[j] - p->r[j]) * t;
      enh_orthonormalize(ri);
    }
    double ort[9], d[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) ort[3 * r + c] = o.r[3 * c + r];
    rnd_mat_mul(ort, ri, d);
    rnd_mat_mul(d, m, xf);
    double rel[3], drel[3], v[3];
    for (int j = 0; j < 3; ++j) rel[j] = o.position[j] - s.eye[j];
    rnd_mul_t(d, rel, drel);
    for (int j = 0; j < 3; ++j) v[j] = P[j] - eye[j] - drel[j];
    rnd_mul_t(m, v, xf + 9);
  }
}

// Steps 3 and 4: row limits and background spans from the tags.
void rnd_region_rows(const uint8_t* tags, bool wide_full) {
  enh_render_state& R = enh_rs;
  const int k = R.run_sai;
  const int off = R.off;
  int first[200], last[200];
  for (int r = 0; r < 200; ++r) {
    first[r] = -1;
    last[r] = -1;
    if (!tags) continue;
    const uint8_t* t = tags + 320 * r;
    for (int x = 0; x < 320; ++x)
      if (t[x] == 1) {
        if (first[r] < 0) first[r] = x;
        last[r] = x;
      }
  }
  for (int y = R.ry0; y < R.ry1; ++y) {
    const int src = y / k;
    int lo = 0, hi = 0;
    if (src < 200) {
      if (wide_full) {
        lo = R.rx0;
        hi = R.rx1;
      } else if (first[src] >= 0) {
        lo = std::max(R.rx0, (first[src] + off) * k);
        hi = std::min(R.rx1, (last[src] + 1 + off) * k);
      }
    }
    if (lo >= hi) lo = hi = 0;
    R.rlo[y] = lo;
    R.rhi[y] = hi;
  }
  const int gap = 2 * k;
  for (int r = 0; r < 200; ++r) {
    R.nruns[r] = 0;
    if (!(r * k < R.ry1 && (r + 1) * k > R.ry0)) continue;
    int n = 0;
    auto add = [&](int lo, int hi) {
      lo = std::max(lo, R.rx0);
      hi = std::min(hi, R.rx1);
      if (lo >= hi) return;
      if (n > 0 && lo < R.runs[r][n - 1][1] + gap) {
        R.runs[r][n - 1][1] = std::max(R.runs[r][n - 1][1], hi);
      } else if (n == ENH_ROW_SPANS) {
        R.runs[r][n - 1][1] = std::max(R.runs[r][n - 1][1], hi);
      } else {
        R.runs[r][n][0] = lo;
        R.runs[r][n][1] = hi;
        ++n;
      }
    };
    if (wide_full) add(R.rx0, off * k);
    if (tags && first[r] >= 0) {
      const uint8_t* t = tags + 320 * r;
      int collected = 0;
      for (int x = first[r]; x <= last[r] && collected < ENH_ROW_RUNS;) {
        if (t[x] != 1) {
          ++x;
          continue;
        }
        int b = x;
        while (b + 1 <= last[r] && t[b + 1] == 1) ++b;
        add((x + off) * k, (b + 1 + off) * k);
        ++collected;
        x = b + 1;
      }
    }
    if (wide_full) add((off + 320) * k, R.rx1);
    R.nruns[r] = static_cast<uint8_t>(n);
  }
}

void rnd_region_empty() {
  enh_render_state& R = enh_rs;
  R.rx0 = R.rx1 = R.ry0 = R.ry1 = 0;
  std::memset(R.nruns, 0, sizeof R.nruns);
}

bool rnd_finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

void render(const enh_snapshot* snap, const enh_snapshot* prev, double t, int width, int height, int off,
            const uint8_t* tags) {
  enh_render_state& R = enh_rs;
  const enh_snapshot& s = *snap;
  R.nwl = 0;
  R.nprim = 0;
  R.nvert = 0;
  R.dots_at = RND_NO_DOTS;
  R.dbg.on = 0;
  R.ndot = 0;
  R.far_on = 0;
  const int aa = std::max(1, enh_aa);
  const int k = std::max(1, enh_scale) * aa;
  R.run_sai = k;
  R.off = off;
  // 1. Planes.
  const int sw = width * aa, sh = std::max(height * aa, 200 * k);
  rnd_planes(sw, sh);
  if (static_cast<uint32_t>(sh) > R.rows_cap) {
    uint32_t c_lo = R.rows_cap, c_hi = R.rows_cap;
    rnd_grow_t(&R.rlo, &c_lo, static_cast<uint64_t>(sh), 1024);
    rnd_grow_t(&R.rhi, &c_hi, static_cast<uint64_t>(sh), 1024);
    R.rows_cap = c_lo;
  }
  for (int y = 0; y < sh; ++y) R.rlo[y] = R.rhi[y] = 0;
  rnd_region_empty();
  // A snapshot without a usable projection (scale 0 as captured) is not
  // enhanced: the empty region leaves the game's picture everywhere.
  const double F = s.scale;
  if (!(F > 0) || !std::isfinite(F) || !std::isfinite(s.centre_x) || !std::isfinite(s.centre_y) ||
      !rnd_finite(s.eye, 3) || !rnd_finite(s.eye_matrix, 9) || !std::isfinite(s.near_dist))
    return;
  // 2. Region.
  const bool wide_full = enh_wide && s.clip[0] <= 0 && s.clip[1] >= 319;
  R.rx0 = (s.clip[0] + off) * k;
  R.rx1 = (s.clip[1] + 1 + off) * k;
  R.ry0 = s.clip[2] * k;
  R.ry1 = (s.clip[3] + 1) * k;
  if (wide_full) {
    R.rx0 = 0;
    R.rx1 = sw;
  } else {
    R.rx0 = std::max(R.rx0, 0);
    R.rx1 = std::min(R.rx1, sw);
  }
  R.ry0 = std::max(R.ry0, 0);
  R.ry1 = std::min(R.ry1, sh);
  if (R.rx0 >= R.rx1 || R.ry0 >= R.ry1) {
    rnd_region_empty();
    return;
  }
  // 3, 4. Row limits and spans.
  rnd_region_rows(tags, wide_full);
  // 5. Camera.
  if (!(t < 1) || (prev && !(rnd_finite(prev->eye, 3) && rnd_finite(prev->eye_matrix, 9)))) prev = nullptr;
  if (!(t >= 0)) t = 0;
  double eye[3], m[9];
  if (prev) {
    for (int i = 0; i < 3; ++i) eye[i] = prev->eye[i] + (s.eye[i] - prev->eye[i]) * t;
    for (int i = 0; i < 9; ++i) m[i] = prev->eye_matrix[i] + (s.eye_matrix[i] - prev->eye_matrix[i]) * t;
    enh_orthonormalize(m);
  } else {
    std::memcpy(eye, s.eye, sizeof eye);
    std::memcpy(m, s.eye_matrix, sizeof m);
  }
  // 6. Haze.
  R.fog_on = (enh_haze && s.sky_present) ? 1 : 0;
  R.fog_col = static_cast<uint8_t>(s.sky_bands ? s.sky_colour + s.band_step / 2 : s.sky_colour + 15);
  R.fog_k = 1.0 / (std::max(1, enh_view_dist) * 250000.0);
  rnd_grow_t(&R.hz_col, &R.hz_col_cap, static_cast<uint64_t>(sw) + 1, 1024);
  for (int x = 0; x < sw; ++x) {
    const double v = (x + 0.5 - (s.centre_x + off) * k) / (F * k);
    R.hz_col[x] = v * v;
  }
  R.hz_cy = s.centre_y * k;
  R.hz_F = F * k;
  if (R.fog_k != R.hz_lut_k) {
    for (int i = 0; i < ENH_HZ_LUT; ++i)
      R.hz_lut[i] = static_cast<uint8_t>(std::lround((1 - std::exp(-i / 256.0)) * 255));
    R.hz_lut_k = R.fog_k;
  }
  // 7. Object transforms.
  rnd_object_transforms(s, prev, t, eye, m);
  const double* def_xf = R.xf + 12 * std::size_t{s.objects.count};
  auto xf_of = [&](int16_t obj) {
    return (obj >= 0 && static_cast<uint32_t>(obj) < s.objects.count) ? R.xf + 12 * std::size_t(obj) : def_xf;
  };
  // 8. Ground dots: the list and the speckle set-up.
  enh_dots_build(s, eye, m, off, k);
  const rnd_proj pk{F, s.centre_x, s.centre_y, double(off), double(k)};
  // 9. Wire mode 1: hit-box edges in output pixels.
  if (enh_wire == 1) {
    const rnd_proj po{F, s.centre_x, s.centre_y, double(off), double(std::max(1, enh_scale))};
    for (uint32_t i = 0; i < s.boxes.count; ++i)
      rnd_wire_box(s.boxes.data[i], xf_of(s.boxes.data[i].object), s.near_dist, po);
  }
  // 10. Debug record of wire mode 2.
  R.dbg.on = enh_wire == 2 ? 1 : 0;
  std::memcpy(R.dbg.eye, eye, sizeof eye);
  std::memcpy(R.dbg.cam, m, sizeof m);
  R.dbg.off = off;
  R.dbg.cx = s.centre_x;
  R.dbg.cy = s.centre_y;
  R.dbg.scale = F;
  R.dbg.range_radius = enh_dots_range * 1024.0;
  R.dbg.fade_radius = enh_dots_fade * R.dbg.range_radius / 100;
  // 11. Polygons in captured order.
  // Outline width: half the samples of a game pixel (integer halving), at
  // least one.
  const double width_s = std::max(1, k / 2);
  double cam[ENH_POLY_MAX_VERTS][3], clipped[RND_CLIP_VERTS][3];
  double xs[RND_CLIP_VERTS], ys[RND_CLIP_VERTS], ws[RND_CLIP_VERTS];
  for (uint32_t pi = 0; pi < s.polys.count; ++pi) {
    if (s.dots_present && pi == s.dots_position) R.dots_at = R.nprim;
    const enh_poly_rec& pr = s.polys.data[pi];
    const int n = std::min<int>(pr.count, ENH_POLY_MAX_VERTS);
    if (n < 1 || uint64_t{pr.first_vertex} + static_cast<uint64_t>(n) > s.vertices.count) continue;
    const double* xf = xf_of(pr.object);
    const bool tracer = pr.object >= 0 && static_cast<uint32_t>(pr.object) < s.objects.count &&
                        s.objects.data[pr.object].tracer;
    const double near = tracer ? s.near_dist / 2 : s.near_dist;
    for (int i = 0; i < n; ++i) {
      const enh_vertex& v = s.vertices.data[pr.first_vertex + static_cast<uint32_t>(i)];
      rnd_apply(xf, v.x, v.y, v.z, cam[i]);
    }
    if (n == 1) {
      // The game's pixel of a single vertex carries tag 1: a dot of the
      // line width keeps it from vanishing.
      if (!(cam[0][1] >= near)) continue;
      rnd_project(pk, cam[0], &xs[0], &ys[0], &ws[0]);
      if (!std::isfinite(xs[0]) || !std::isfinite(ys[0])) continue;
      stroke(xs[0], ys[0], xs[0], ys[0], ws[0], ws[0], pr.fill_on ? pr.fill_col : pr.line_col, width_s);
      continue;
    }
    const int m_n = rnd_clip_near(cam, n, near, clipped);
    bool ok = true;
    for (int i = 0; i < m_n; ++i) {
      rnd_project(pk, clipped[i], &xs[i], &ys[i], &ws[i]);
      ok = ok && std::isfinite(xs[i]) && std::isfinite(ys[i]) && std::isfinite(ws[i]);
    }
    if (!ok) continue;
    if (n == 2) {
      if (m_n >= 2)
        stroke(xs[m_n - 1], ys[m_n - 1], xs[0], ys[0], ws[m_n - 1], ws[0], pr.line_col, width_s);
      continue;
    }
    if (pr.fill_on && m_n >= 3) prim_fill(xs, ys, m_n, pr.fill_col, ws);
    if (pr.fill_on && pr.line_col == pr.fill_col) continue;
    if (m_n < 2) continue;
    for (int i = 0; i < m_n; ++i) {
      const int j = (i + m_n - 1) % m_n;
      stroke(xs[j], ys[j], xs[i], ys[i], ws[j], ws[i], pr.line_col, width_s);
    }
  }
  if (s.dots_present && s.dots_position >= s.polys.count) R.dots_at = R.nprim;
  // 12. The bands.
  rnd_args.snap = snap;
  std::memcpy(rnd_args.m, m, sizeof m);
  rnd_args.off = off;
  rnd_args.k = k;
  rnd_args.alt = std::max(1.0, eye[2]);
  enh_parallel((R.ry1 - R.ry0 + ENH_BAND_ROWS - 1) / ENH_BAND_ROWS, draw_band, nullptr);
}

void enh_render_grow(void** data, uint32_t* capacity, uint64_t need, std::size_t elem, uint32_t first) {
  rnd_grow(data, capacity, need, elem, first);
}

void enh_render_reset() {
  enh_render_state& R = enh_rs;
  R.ndot = 0;
  R.far_on = 0;
  enh_dots_lanes = 8;
  R.nwl = 0;
  R.nprim = 0;
  R.nvert = 0;
  R.dots_at = RND_NO_DOTS;
  R.dbg.on = 0;
  R.hz_lut_k = 0;
  rnd_region_empty();
  enh_parallel = host_parallel;
}
