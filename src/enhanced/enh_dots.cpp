// Ground dots and horizon speckle of the enhanced view.
//
// Near the ground the game draws one-pixel dots on a 1024-unit grid so that
// height and speed can be judged. When the enhanced view draws them itself,
// they are placed anew at every displayed frame in the renderer's moving
// camera: a grid that grows denser with distance (each level halves the
// spacing), every dot pushed off its grid point by a fixed hash of its cell,
// sized by distance, thinned by rank so that far dots never crowd the
// picture, faded at the range's edge and into the ground colour with
// distance. Beyond the range a faint speckle fixed on the ground goes on to
// the horizon. Every random choice is a hash of a ground cell, so nothing
// moves or flickers as the view moves.
//
// enh_dots_build runs on the main thread inside render; enh_dots_draw runs
// in each band at the dots' place in the primitive order and writes only
// the band's rows. The speckle is worked for nearly every far ground
// sample, so where the processor allows it takes eight or four samples at
// a time, with the same result bit for bit as one at a time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "enhanced/enh_render_state.h"
#include "enhanced/enhanced.h"

namespace {

constexpr uint64_t DOTS_K1 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t DOTS_K2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t DOTS_M1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t DOTS_M2 = 0x94D049BB133111EBull;
constexpr double DOTS_GRID = 1024.0;
constexpr int DOTS_REGION_VERTS = 16;

// floor(v) as a 64-bit integer, saturated; NaN gives 0. Ground points of
// near-horizontal rays reach about 1e16, well inside the range.
int64_t dots_floor64(double v) {
  const double f = std::floor(v);
  if (!(f == f)) return 0;
  if (f >= 9.2e18) return INT64_C(9200000000000000000);
  if (f <= -9.2e18) return -INT64_C(9200000000000000000);
  return static_cast<int64_t>(f);
}

double dots_smooth(double f) {
  if (f <= 0) return 0;
  if (f >= 1) return 1;
  return f * f * (3 - 2 * f);
}

// A convex polygon in ground coordinates relative to the eye.
struct dots_poly {
  double x[DOTS_REGION_VERTS + 4], y[DOTS_REGION_VERTS + 4];
  int n;
};

// Clips p to a x + b y + c >= 0.
void dots_clip(dots_poly* p, double a, double b, double c) {
  dots_poly o;
  o.n = 0;
  for (int i = 0; i < p->n; ++i) {
    const int j = (i + p->n - 1) % p->n;
    const double vj = a * p->x[j] + b * p->y[j] + c, vi = a * p->x[i] + b * p->y[i] + c;
    const bool in_j = vj >= 0, in_i = vi >= 0;
    if (in_i != in_j && o.n < DOTS_REGION_VERTS) {
      const double f = vj / (vj - vi);
      o.x[o.n] = p->x[j] + f * (p->x[i] - p->x[j]);
      o.y[o.n] = p->y[j] + f * (p->y[i] - p->y[j]);
      ++o.n;
    }
    if (in_i && o.n < DOTS_REGION_VERTS) {
      o.x[o.n] = p->x[i];
      o.y[o.n] = p->y[i];
      ++o.n;
    }
  }
  *p = o;
}

// The polygon's x extent over the strip ylo <= y <= yhi; false when it
// does not reach the strip. The extremes lie at vertices inside the strip
// or where an edge crosses one of its two lines; each crossing is worked
// from the edge itself, so that a strip of no height (no scatter) keeps both
// sides of the polygon, which clipping twice at the same line can lose to
// rounding.
bool dots_strip_extent(const dots_poly& p, double ylo, double yhi, double* xlo, double* xhi) {
  bool found = false;
  auto take = [&](double x) {
    if (!found || x < *xlo) *xlo = x;
    if (!found || x > *xhi) *xhi = x;
    found = true;
  };
  for (int i = 0; i < p.n; ++i) {
    const int j = (i + p.n - 1) % p.n;
    if (p.y[i] >= ylo && p.y[i] <= yhi) take(p.x[i]);
    for (const double yb : {ylo, yhi})
      if ((p.y[j] < yb) != (p.y[i] < yb)) take(p.x[j] + (yb - p.y[j]) / (p.y[i] - p.y[j]) * (p.x[i] - p.x[j]));
  }
  return found;
}

void dots_append(double sx, double sy, double r, uint8_t weight, const enh_dot_world& w) {
  enh_render_state& R = enh_rs;
  if (R.ndot == R.dot_cap) {
    const uint64_t need = uint64_t{R.ndot} + 1;
    void* p;
    uint32_t c;
    p = R.du, c = R.dot_cap, enh_render_grow(&p, &c, need, sizeof(double), 1024), R.du = static_cast<double*>(p);
    p = R.dv, c = R.dot_cap, enh_render_grow(&p, &c, need, sizeof(double), 1024), R.dv = static_cast<double*>(p);
    p = R.dh, c = R.dot_cap, enh_render_grow(&p, &c, need, sizeof(double), 1024), R.dh = static_cast<double*>(p);
    p = R.dI, c = R.dot_cap, enh_render_grow(&p, &c, need, 1, 1024), R.dI = static_cast<uint8_t*>(p);
    p = R.dworld, c = R.dot_cap, enh_render_grow(&p, &c, need, sizeof(enh_dot_world), 1024),
    R.dworld = static_cast<enh_dot_world*>(p);
    R.dot_cap = c;
  }
  R.du[R.ndot] = sx;
  R.dv[R.ndot] = sy;
  R.dh[R.ndot] = r;
  R.dI[R.ndot] = weight;
  R.dworld[R.ndot] = w;
  ++R.ndot;
}

}  // namespace

int enh_dots_lanes = 8;

uint64_t enh_dot_key(int64_t c, int64_t r) {
  return static_cast<uint64_t>(c) * DOTS_K1 ^ static_cast<uint64_t>(r) * DOTS_K2;
}

uint64_t enh_dot_mix(uint64_t z) {
  z ^= z >> 31;
  z *= DOTS_M1;
  z ^= z >> 27;
  z *= DOTS_M2;
  z ^= z >> 31;
  return z;
}

double enh_dot_u(uint64_t seed, uint64_t key) {
  return static_cast<double>(enh_dot_mix(seed ^ key) >> 11) * (1.0 / 9007199254740992.0);
}

uint32_t enh_speckle_hash(uint64_t z) {
  z ^= z >> 29;
  z *= DOTS_M1;
  z ^= z >> 32;
  z *= DOTS_M2;
  return static_cast<uint32_t>(z >> 32);
}

void enh_dots_build(const enh_snapshot& s, const double eye[3], const double m[9], double off, int k) {
  enh_render_state& R = enh_rs;
  R.ndot = 0;
  R.dot_cells = 0;
  R.far_on = 0;
  std::memcpy(R.dot_eye, eye, sizeof R.dot_eye);
  R.far_rmax = enh_dots_range * DOTS_GRID;
  R.far_r0 = enh_dots_fade * R.far_rmax / 100;
  R.far_p = enh_dots_speckle / 100.0;
  R.far_i = enh_dots_far_bright * 255 / 100;
  if (!s.dots_present || !(eye[2] <= enh_dots_alt) || R.rx0 >= R.rx1 || R.ry0 >= R.ry1) return;
  R.far_on = (R.far_p > 0 && R.far_i != 0) ? 1 : 0;
  const double Rr = R.far_rmax, r0 = R.far_r0, p = R.far_p;
  const double alt = eye[2];
  const double h = std::max(1.0, alt);
  const double base = enh_dots_size / 100.0 * k / 2;
  const double sc = enh_dots_scatter / 200.0;
  const double cover_cap = enh_dots_cover / 100.0;
  const int aa = std::max(1, enh_aa);
  const int far = std::max(0, enh_dots_far);
  const double F = s.scale, kF = k * F;
  const double near = s.near_dist;

  // 1. The redrawn area's bounding box, widened.
  int by0 = -1, by1 = -1, bx0 = R.rx1, bx1 = R.rx0;
  for (int y = R.ry0; y < R.ry1; ++y) {
    if (R.rlo[y] >= R.rhi[y]) continue;
    if (by0 < 0) by0 = y;
    by1 = y + 1;
    bx0 = std::min(bx0, R.rlo[y]);
    bx1 = std::max(bx1, R.rhi[y]);
  }
  if (by0 < 0) return;
  const double wd = base + 2;
  // The box's edges as slopes x/depth and up/depth of the camera.
  const double xl = ((bx0 - wd) / k - s.centre_x - off) / F, xr = ((bx1 + wd) / k - s.centre_x - off) / F;
  const double zt = (s.centre_y - (by0 - wd) / k) / F, zb = (s.centre_y - (by1 + wd) / k) / F;
  // 2. Half-planes n_cam . v_cam + c >= 0, turned into the world (M n) and
  // cut with the ground (v = (x, y, -alt)).
  const double ncam[5][4] = {{1, -xl, 0, 0}, {-1, xr, 0, 0}, {0, zt, -1, 0}, {0, -zb, 1, 0}, {0, 1, 0, -near}};
  dots_poly region;
  const double half = Rr + sc * DOTS_GRID;
  region.n = 4;
  region.x[0] = -half, region.y[0] = -half;
  region.x[1] = half, region.y[1] = -half;
  region.x[2] = half, region.y[2] = half;
  region.x[3] = -half, region.y[3] = half;
  for (const auto& n : ncam) {
    double nw[3];
    for (int i = 0; i < 3; ++i) nw[i] = m[3 * i] * n[0] + m[3 * i + 1] * n[1] + m[3 * i + 2] * n[2];
    dots_clip(&region, nw[0], nw[1], -nw[2] * alt + n[3]);
  }
  if (region.n < 3) return;

  const double ex = eye[0], ey = eye[1];
  for (int j = 0; j <= far; ++j) {
    const double cell = DOTS_GRID / static_cast<double>(1 << j);
    const uint64_t seed = 5 + 4 * static_cast<uint64_t>(j);
    const double a = sc * cell;
    const double Re = Rr + a;
    double inner = -1, dbound = INFINITY;
    if (j >= 1) {
      inner = (j - 1) * Rr / far - a;
      dbound = 1.5 * a + std::cbrt(h * cover_cap * kF * kF * DOTS_GRID * DOTS_GRID /
                                   (double(aa) * aa * std::pow(4.0, j - 1)));
    }
    const int64_t row0 = dots_floor64((ey - Re) / cell), row1 = -dots_floor64(-(ey + Re) / cell);
    for (int64_t r = row0; r <= row1; ++r) {
      const double Y = static_cast<double>(r) * cell;
      const double dy = Y - ey;
      if (!(std::fabs(dy) <= Re)) continue;
      double xlo, xhi;
      if (!dots_strip_extent(region, dy - a, dy + a, &xlo, &xhi)) continue;
      const double circ = std::sqrt(Re * Re - dy * dy);
      xlo = std::max(xlo - a, -circ);
      xhi = std::min(xhi + a, circ);
      if (j >= 1) {
        // The depth bound along the row: depth is linear in x.
        const double rest = m[4] * dy - m[7] * alt;
        if (m[1] > 1e-12) xhi = std::min(xhi, (dbound - rest) / m[1] + cell);
        else if (m[1] < -1e-12) xlo = std::max(xlo, (dbound - rest) / m[1] - cell);
        else if (rest > dbound) continue;
      }
      if (!(xlo <= xhi)) continue;
      const double in2 = inner > 0 ? inner * inner - dy * dy : -1;
      const int64_t c0 = -dots_floor64(-(ex + xlo) / cell), c1 = dots_floor64((ex + xhi) / cell);
      const bool r_odd = (r & 1) != 0;
      for (int64_t c = c0; c <= c1; ++c) {
        if (j >= 1 && !r_odd && (c & 1) == 0) continue;
        double X = static_cast<double>(c) * cell;
        const double gx = X - ex;
        if (in2 > 0 && gx * gx < in2) continue;
        if (j >= 1) {
          const double depth0 = m[1] * gx + m[4] * dy - m[7] * alt;
          if (depth0 > dbound) continue;
        }
        ++R.dot_cells;
        const uint64_t key = enh_dot_key(c, r);
        double Yj = Y;
        if (a > 0) {
          X += (2 * enh_dot_u(seed - 4, key) - 1) * a;
          Yj += (2 * enh_dot_u(seed - 3, key) - 1) * a;
        }
        const double vx = X - ex, vy = Yj - ey;
        const double d = std::sqrt(vx * vx + vy * vy);
        if (d > Rr) continue;
        if (j >= 1 && !(d >= (j - 1 + enh_dot_u(seed - 2, key)) * Rr / far)) continue;
        double phi = 1;
        if (d > r0) phi = dots_smooth((Rr - d) / (Rr - r0));
        // Densities of the levels at this distance.
        const double t = far > 0 ? far * d / Rr : 0;
        double total = 1, own = j == 0 ? 1 : 0, before = j == 0 ? 0 : 1;
        for (int i = 1; i <= far; ++i) {
          const double term = 3 * std::pow(4.0, i - 1) * std::clamp(t - (i - 1), 0.0, 1.0);
          total += term;
          if (i == j) own = term;
          if (i < j) before += term;
        }
        const double sf = dots_smooth((d - Rr / 4) / (0.75 * Rr));
        const double v[3] = {vx, vy, -alt};
        double cam[3];
        for (int i = 0; i < 3; ++i) cam[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
        const double depth = cam[1];
        if (!(depth >= near)) continue;
        const double dist = std::sqrt(cam[0] * cam[0] + cam[1] * cam[1] + cam[2] * cam[2]);
        const double full = std::max(1, enh_dots_full);
        double hs;
        if (dist < full) {
          hs = base * std::max(enh_dots_near / 100.0, dist / full);
        } else {
          const double Rm = std::sqrt(alt * alt + Rr * Rr);
          const double e = Rm > 1.001 * full ? std::min(1.0, std::log(dist / full) / std::log(Rm / full)) : 1.0;
          hs = base * std::pow(enh_dots_edge / 100.0, e);
        }
        const double rad = std::max(0.5, hs);
        const double w = std::max(double(aa), std::floor(2 * rad + 0.5));
        const double cov = total * depth * depth * depth * w * w / (DOTS_GRID * DOTS_GRID * h * kF * kF);
        if (cov > cover_cap) phi *= cover_cap / cov;
        if (!(before + own * enh_dot_u(seed - 1, key) < phi * total)) continue;
        const double covp = std::min(cov, cover_cap);
        double I;
        if (covp > 0 && p > enh_dot_u(seed, key) * covp)
          I = 1 - (1 - R.far_i / 255.0) * sf;
        else
          I = 1 - sf;
        if (!(I > 1 / 255.0)) continue;
        const double sx = (cam[0] * F / depth + s.centre_x + off) * k;
        const double sy = (s.centre_y - cam[2] * F / depth) * k;
        if (!(sx + rad >= R.rx0 && sx - rad <= R.rx1 && sy + rad >= R.ry0 && sy - rad <= R.ry1)) continue;
        dots_append(sx, sy, rad, static_cast<uint8_t>(static_cast<int>(I * 255 + 0.5)),
                    enh_dot_world{X, Yj, c, r, j});
      }
    }
  }
}

namespace {

// The speckle: no product is fused with a sum (GCC does so by default for
// C++ wherever the target has FMA, as AVX-512 implies; clang within an
// expression, also in the one-sample form inlined into a wide one), so that
// the picture is the same for every way of working it and every build.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif

// The grid level of a speckle axis whose one-sample footprint is f: the
// level and the ground coordinate in that level's cells. u is the axis'
// coordinate, v the other one.
// 2^e for -1022 <= e <= 1023, exactly.
double dots_pow2(int e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

int dots_speckle_level(double f, double u, double v, double* u_scaled) {
  if (!(f > 1)) {
    *u_scaled = u;
    return 0;
  }
  // floor(log2 f) from the exponent bits (f > 1 is finite and normal).
  uint64_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const int E = std::min(static_cast<int>(bits >> 52 & 0x7FF) - 1023, 1000);
  const double q = f * dots_pow2(-E) - 1;
  const double inv = dots_pow2(-(E + 1));
  const uint64_t z = static_cast<uint64_t>(E + 1023 + 0x5AEE) + static_cast<uint64_t>(dots_floor64(u * inv)) * DOTS_K1 +
                     static_cast<uint64_t>(dots_floor64(v * inv)) * DOTS_K2;
  const int L = static_cast<double>(enh_speckle_hash(z)) < q * 4294967296.0 ? E + 1 : E;
  *u_scaled = u * dots_pow2(-L);
  return L;
}

// What a row of the speckle needs of the camera and the settings: the
// sample's ray is row_ray + xc * (m0, m3, m6) for its camera x
// xc = (x + 0.5) / k - off - centre_x.
struct dots_speckle_ctx {
  double k, off, cx;
  bool k_pow2;
  double m0, m3, m6;
  double row_ray[3];
  double ax[3], ay[3];  // ray change per sample step along x and y
  double h, near2, r0, Rr, pfull, ex, ey;
};

// Whether the speckle lights sample x of the row; the one-sample form,
// which the vector form below must match bit for bit.
bool dots_speckle_lit(const dots_speckle_ctx& c, int x) {
  const double xc = (x + 0.5) / c.k - c.off - c.cx;
  const double ray[3] = {c.m0 * xc + c.row_ray[0], c.m3 * xc + c.row_ray[1], c.m6 * xc + c.row_ray[2]};
  if (!(ray[2] < -1e-9)) return false;
  if (ray[0] * ray[0] + ray[1] * ray[1] <= c.near2 * ray[2] * ray[2]) return false;
  const double h = c.h;
  const double t = -h / ray[2];
  const double gx = ray[0] * t, gy = ray[1] * t;
  const double d = std::sqrt(gx * gx + gy * gy);
  if (!(d > c.r0)) return false;
  double P = c.pfull;
  if (d < c.Rr && c.Rr > c.r0) P *= 1 - dots_smooth((c.Rr - d) / (c.Rr - c.r0));
  const double X = c.ex + gx, Y = c.ey + gy;
  // d(ray_u / -ray_z) for a step: (-du rz + ru dz) / rz^2.
  const double rz2 = ray[2] * ray[2];
  auto deriv = [&](const double* dr, int u) { return h * (-dr[u] * ray[2] + ray[u] * dr[2]) / rz2; };
  const double fx = 0.7 * (std::fabs(deriv(c.ax, 0)) + std::fabs(deriv(c.ay, 0)));
  const double fy = 0.7 * (std::fabs(deriv(c.ax, 1)) + std::fabs(deriv(c.ay, 1)));
  if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(X) || !std::isfinite(Y)) return false;
  double Xs, Ys;
  const int Lx = dots_speckle_level(fx, X, Y, &Xs);
  const int Ly = dots_speckle_level(fy, Y, X, &Ys);
  const uint64_t z = static_cast<uint64_t>(dots_floor64(Xs)) * DOTS_K1 +
                     static_cast<uint64_t>(64 * Lx + Ly + 0xD075) + static_cast<uint64_t>(dots_floor64(Ys)) * DOTS_K2;
  return static_cast<double>(enh_speckle_hash(z)) < P;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DOTS_WIDE 1
// The same for four neighbouring samples at once (AVX2), with the same
// result bit for bit. Every value that reaches a floor, a comparison or a
// hash is computed with the same IEEE operations in the same order, lane
// by lane, so it has the same bits; floor to a 64-bit integer goes through
// the 2^52 trick, exact while |v| < 2^50, and the 64-bit products are
// built from 32-bit ones. The one exception is the footprint fx, fy: it
// only chooses the level (its power of two, and its fraction against a
// hash), so it is taken with one reciprocal in place of four divisions,
// which moves it by at most a few units in the last place; a lane whose
// choice lies within a wide margin of such a move, or whose values leave
// the vector floor's range, is decided by the one-sample form instead.
#define DOTS_AVX2 __attribute__((target("avx2"), always_inline))

DOTS_AVX2 inline __m256i dots_mul64(__m256i a, __m256i b) {
  const __m256i lo = _mm256_mul_epu32(a, b);
  const __m256i t1 = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), b);
  const __m256i t2 = _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32));
  return _mm256_add_epi64(lo, _mm256_slli_epi64(_mm256_add_epi64(t1, t2), 32));
}

// enh_speckle_hash of each lane, as a double.
DOTS_AVX2 inline __m256d dots_hash4(__m256i z) {
  z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 29));
  z = dots_mul64(z, _mm256_set1_epi64x(static_cast<long long>(DOTS_M1)));
  z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 32));
  z = dots_mul64(z, _mm256_set1_epi64x(static_cast<long long>(DOTS_M2)));
  z = _mm256_srli_epi64(z, 32);
  const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(z, _mm256_castpd_si256(two52))), two52);
}

// floor(v) as a 64-bit integer for |v| < 2^50.
DOTS_AVX2 inline __m256i dots_floor4(__m256d v) {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);  // 1.5 x 2^52
  return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(_mm256_floor_pd(v), magic)), _mm256_castpd_si256(magic));
}

DOTS_AVX2 inline __m256d dots_abs4(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

// Lanes whose |v| < 2^50 (false for NaN).
DOTS_AVX2 inline __m256d dots_small4(__m256d v) {
  return _mm256_cmp_pd(dots_abs4(v), _mm256_set1_pd(1125899906842624.0), _CMP_LT_OQ);
}

// Lanes that are finite.
DOTS_AVX2 inline __m256d dots_finite4(__m256d v) {
  return _mm256_cmp_pd(dots_abs4(v), _mm256_set1_pd(INFINITY), _CMP_LT_OQ);
}

// |h (-du rz + ru dz)| / rz^2 of the one-sample form's deriv, du and dz
// the step's ray change along the axis and down, with inv2 ~ 1 / rz^2.
DOTS_AVX2 inline __m256d dots_deriv4(__m256d h, double du, double dz, __m256d ru, __m256d rz, __m256d inv2) {
  const __m256d a = _mm256_mul_pd(_mm256_set1_pd(-du), rz), b = _mm256_mul_pd(ru, _mm256_set1_pd(dz));
  return dots_abs4(_mm256_mul_pd(_mm256_mul_pd(h, _mm256_add_pd(a, b)), inv2));
}

// 2^e of each lane for -1022 <= e <= 1023.
DOTS_AVX2 inline __m256d dots_pow2_4(__m256i e) {
  return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(e, _mm256_set1_epi64x(1023)), 52));
}

// dots_speckle_level of each lane for a footprint f within a few units in
// the last place of the exact one; *bad gains the lanes whose level could
// differ from the exact footprint's or that the vector floor cannot take.
DOTS_AVX2 inline __m256i dots_level4(__m256d f, __m256d u, __m256d v, __m256d* u_scaled, __m256d* bad) {
  const __m256d one = _mm256_set1_pd(1.0);
  // The margins: 1e-12 relative, a thousand times the largest move.
  const __m256d tol = _mm256_set1_pd(1e-12);
  const __m256d gt1 = _mm256_cmp_pd(f, one, _CMP_GT_OQ);
  __m256d unsure = _mm256_cmp_pd(dots_abs4(_mm256_sub_pd(f, one)), _mm256_mul_pd(f, tol), _CMP_LE_OQ);
  __m256i E = _mm256_sub_epi64(_mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(f), 52), _mm256_set1_epi64x(0x7FF)),
                               _mm256_set1_epi64x(1023));
  // E is at most 1000 in the one-sample form; such lanes are left to it.
  const __m256i e_cap = _mm256_set1_epi64x(999);
  const __m256i e_big = _mm256_cmpgt_epi64(E, e_cap);
  E = _mm256_blendv_epi8(E, e_cap, e_big);
  const __m256i zero = _mm256_setzero_si256();
  const __m256d mant = _mm256_mul_pd(f, dots_pow2_4(_mm256_sub_epi64(zero, E)));
  const __m256d q = _mm256_sub_pd(mant, one);
  const __m256d near_edge = _mm256_or_pd(_mm256_cmp_pd(q, _mm256_set1_pd(4e-12), _CMP_LT_OQ),
                                         _mm256_cmp_pd(_mm256_sub_pd(_mm256_set1_pd(2.0), mant), _mm256_set1_pd(4e-12), _CMP_LT_OQ));
  const __m256d inv = dots_pow2_4(_mm256_sub_epi64(_mm256_set1_epi64x(-1), E));
  const __m256d uu = _mm256_mul_pd(u, inv), vv = _mm256_mul_pd(v, inv);
  const __m256i z = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_add_epi64(E, _mm256_set1_epi64x(1023 + 0x5AEE)),
                       dots_mul64(dots_floor4(uu), _mm256_set1_epi64x(static_cast<long long>(DOTS_K1)))),
      dots_mul64(dots_floor4(vv), _mm256_set1_epi64x(static_cast<long long>(DOTS_K2))));
  const __m256d hash = dots_hash4(z), q32 = _mm256_mul_pd(q, _mm256_set1_pd(4294967296.0));
  const __m256d take = _mm256_cmp_pd(hash, q32, _CMP_LT_OQ);
  const __m256d close = _mm256_cmp_pd(dots_abs4(_mm256_sub_pd(hash, q32)), _mm256_set1_pd(0.05), _CMP_LE_OQ);
  const __m256d wrong = _mm256_or_pd(_mm256_or_pd(near_edge, close),
                                     _mm256_or_pd(_mm256_castsi256_pd(e_big),
                                                  _mm256_andnot_pd(_mm256_and_pd(dots_small4(uu), dots_small4(vv)),
                                                                   _mm256_castsi256_pd(_mm256_set1_epi64x(-1)))));
  unsure = _mm256_or_pd(unsure, _mm256_and_pd(wrong, gt1));
  *bad = _mm256_or_pd(*bad, unsure);
  __m256i L = _mm256_sub_epi64(E, _mm256_castpd_si256(take));  // the mask is -1
  L = _mm256_and_si256(L, _mm256_castpd_si256(gt1));
  *u_scaled = _mm256_blendv_pd(u, _mm256_mul_pd(u, dots_pow2_4(_mm256_sub_epi64(zero, L))), gt1);
  return L;
}

// Samples x0 .. x0 + 3: bit i of the result is set when sample x0 + i is
// lit, bit i of *slow when the one-sample form must decide it.
__attribute__((target("avx2"))) int dots_speckle_lit4(const dots_speckle_ctx& c, int x0, int* slow) {
  const __m256d xs = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3))),
                                   _mm256_set1_pd(0.5));
  // x / k is x * (1 / k) exactly when k is a power of two.
  const __m256d xk = c.k_pow2 ? _mm256_mul_pd(xs, _mm256_set1_pd(1 / c.k)) : _mm256_div_pd(xs, _mm256_set1_pd(c.k));
  const __m256d xc = _mm256_sub_pd(_mm256_sub_pd(xk, _mm256_set1_pd(c.off)), _mm256_set1_pd(c.cx));
  const __m256d r0 = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c.m0), xc), _mm256_set1_pd(c.row_ray[0]));
  const __m256d r1 = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c.m3), xc), _mm256_set1_pd(c.row_ray[1]));
  const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c.m6), xc), _mm256_set1_pd(c.row_ray[2]));
  __m256d ok = _mm256_cmp_pd(r2, _mm256_set1_pd(-1e-9), _CMP_LT_OQ);
  const __m256d horiz = _mm256_add_pd(_mm256_mul_pd(r0, r0), _mm256_mul_pd(r1, r1));
  const __m256d drop = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(c.near2), r2), r2);
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(horiz, drop, _CMP_NLE_UQ));
  if (_mm256_movemask_pd(ok) == 0) {
    *slow = 0;
    return 0;
  }
  const __m256d h = _mm256_set1_pd(c.h);
  const __m256d t = _mm256_div_pd(_mm256_set1_pd(-c.h), r2);
  const __m256d gx = _mm256_mul_pd(r0, t), gy = _mm256_mul_pd(r1, t);
  const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy)));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(d, _mm256_set1_pd(c.r0), _CMP_GT_OQ));
  __m256d P = _mm256_set1_pd(c.pfull);
  const __m256d fading = _mm256_cmp_pd(d, _mm256_set1_pd(c.Rr), _CMP_LT_OQ);
  if (c.Rr > c.r0 && _mm256_movemask_pd(_mm256_and_pd(ok, fading)) != 0) {
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d f = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(c.Rr), d), _mm256_set1_pd(c.Rr - c.r0));
    __m256d sm = _mm256_mul_pd(_mm256_mul_pd(f, f), _mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(_mm256_set1_pd(2.0), f)));
    sm = _mm256_blendv_pd(sm, one, _mm256_cmp_pd(f, one, _CMP_GE_OQ));
    sm = _mm256_blendv_pd(sm, zero, _mm256_cmp_pd(f, zero, _CMP_LE_OQ));
    P = _mm256_blendv_pd(P, _mm256_mul_pd(P, _mm256_sub_pd(one, sm)), fading);
  }
  const __m256d X = _mm256_add_pd(_mm256_set1_pd(c.ex), gx), Y = _mm256_add_pd(_mm256_set1_pd(c.ey), gy);
  const __m256d inv2 = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(r2, r2));
  const __m256d k07 = _mm256_set1_pd(0.7);
  const __m256d fx = _mm256_mul_pd(k07, _mm256_add_pd(dots_deriv4(h, c.ax[0], c.ax[2], r0, r2, inv2),
                                                      dots_deriv4(h, c.ay[0], c.ay[2], r0, r2, inv2)));
  const __m256d fy = _mm256_mul_pd(k07, _mm256_add_pd(dots_deriv4(h, c.ax[1], c.ax[2], r1, r2, inv2),
                                                      dots_deriv4(h, c.ay[1], c.ay[2], r1, r2, inv2)));
  ok = _mm256_and_pd(ok, _mm256_and_pd(dots_finite4(X), dots_finite4(Y)));
  const int ok_bits = _mm256_movemask_pd(ok);
  if (ok_bits == 0) {
    *slow = 0;
    return 0;
  }
  // Footprints near overflow (or not finite) are the one-sample form's.
  const __m256d huge = _mm256_set1_pd(1e300);
  __m256d bad = _mm256_or_pd(_mm256_cmp_pd(fx, huge, _CMP_NLT_UQ), _mm256_cmp_pd(fy, huge, _CMP_NLT_UQ));
  __m256d Xs, Ys;
  const __m256i Lx = dots_level4(fx, X, Y, &Xs, &bad);
  const __m256i Ly = dots_level4(fy, Y, X, &Ys, &bad);
  bad = _mm256_or_pd(bad, _mm256_andnot_pd(_mm256_and_pd(dots_small4(Xs), dots_small4(Ys)),
                                           _mm256_castsi256_pd(_mm256_set1_epi64x(-1))));
  const __m256i z = _mm256_add_epi64(
      _mm256_add_epi64(dots_mul64(dots_floor4(Xs), _mm256_set1_epi64x(static_cast<long long>(DOTS_K1))),
                       _mm256_add_epi64(_mm256_add_epi64(_mm256_slli_epi64(Lx, 6), Ly), _mm256_set1_epi64x(0xD075))),
      dots_mul64(dots_floor4(Ys), _mm256_set1_epi64x(static_cast<long long>(DOTS_K2))));
  const __m256d lit = _mm256_cmp_pd(dots_hash4(z), P, _CMP_LT_OQ);
  const int bad_bits = _mm256_movemask_pd(bad) & ok_bits;
  *slow = bad_bits;
  return _mm256_movemask_pd(lit) & ok_bits & ~bad_bits;
}

// The same for eight samples (AVX-512 F, DQ): the four-sample form's
// steps and margins lane for lane, with the processor's own 64-bit
// products and conversions.
#define DOTS_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline))
// GCC's AVX-512 intrinsics start some results from an undefined vector,
// which its uninitialised-use warnings take for a fault.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

DOTS_AVX512 inline __m512d dots_abs8(__m512d v) {
  return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFF)));
}

DOTS_AVX512 inline __m512d dots_hash8(__m512i z) {
  z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 29));
  z = _mm512_mullo_epi64(z, _mm512_set1_epi64(static_cast<long long>(DOTS_M1)));
  z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 32));
  z = _mm512_mullo_epi64(z, _mm512_set1_epi64(static_cast<long long>(DOTS_M2)));
  return _mm512_cvtepu64_pd(_mm512_srli_epi64(z, 32));
}

// floor(v) as a 64-bit integer for |v| < 2^50.
DOTS_AVX512 inline __m512i dots_floor8(__m512d v) {
  return _mm512_cvttpd_epi64(_mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

DOTS_AVX512 inline __mmask8 dots_small8(__m512d v) {
  return _mm512_cmp_pd_mask(dots_abs8(v), _mm512_set1_pd(1125899906842624.0), _CMP_LT_OQ);
}

DOTS_AVX512 inline __mmask8 dots_finite8(__m512d v) {
  return _mm512_cmp_pd_mask(dots_abs8(v), _mm512_set1_pd(INFINITY), _CMP_LT_OQ);
}

DOTS_AVX512 inline __m512d dots_deriv8(__m512d h, double du, double dz, __m512d ru, __m512d rz, __m512d inv2) {
  const __m512d a = _mm512_mul_pd(_mm512_set1_pd(-du), rz), b = _mm512_mul_pd(ru, _mm512_set1_pd(dz));
  return dots_abs8(_mm512_mul_pd(_mm512_mul_pd(h, _mm512_add_pd(a, b)), inv2));
}

DOTS_AVX512 inline __m512d dots_pow2_8(__m512i e) {
  return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(e, _mm512_set1_epi64(1023)), 52));
}

DOTS_AVX512 inline __m512i dots_level8(__m512d f, __m512d u, __m512d v, __m512d* u_scaled, __mmask8* bad) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 gt1 = _mm512_cmp_pd_mask(f, one, _CMP_GT_OQ);
  __mmask8 unsure =
      _mm512_cmp_pd_mask(dots_abs8(_mm512_sub_pd(f, one)), _mm512_mul_pd(f, _mm512_set1_pd(1e-12)), _CMP_LE_OQ);
  __m512i E = _mm512_sub_epi64(_mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(f), 52), _mm512_set1_epi64(0x7FF)),
                               _mm512_set1_epi64(1023));
  const __m512i e_cap = _mm512_set1_epi64(999);
  const __mmask8 e_big = _mm512_cmpgt_epi64_mask(E, e_cap);
  E = _mm512_mask_blend_epi64(e_big, E, e_cap);
  const __m512i zero = _mm512_setzero_si512();
  const __m512d mant = _mm512_mul_pd(f, dots_pow2_8(_mm512_sub_epi64(zero, E)));
  const __m512d q = _mm512_sub_pd(mant, one);
  const __mmask8 near_edge = _mm512_cmp_pd_mask(q, _mm512_set1_pd(4e-12), _CMP_LT_OQ) |
                             _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_set1_pd(2.0), mant), _mm512_set1_pd(4e-12), _CMP_LT_OQ);
  const __m512d inv = dots_pow2_8(_mm512_sub_epi64(_mm512_set1_epi64(-1), E));
  const __m512d uu = _mm512_mul_pd(u, inv), vv = _mm512_mul_pd(v, inv);
  const __m512i z = _mm512_add_epi64(
      _mm512_add_epi64(_mm512_add_epi64(E, _mm512_set1_epi64(1023 + 0x5AEE)),
                       _mm512_mullo_epi64(dots_floor8(uu), _mm512_set1_epi64(static_cast<long long>(DOTS_K1)))),
      _mm512_mullo_epi64(dots_floor8(vv), _mm512_set1_epi64(static_cast<long long>(DOTS_K2))));
  const __m512d hash = dots_hash8(z), q32 = _mm512_mul_pd(q, _mm512_set1_pd(4294967296.0));
  const __mmask8 take = _mm512_cmp_pd_mask(hash, q32, _CMP_LT_OQ);
  const __mmask8 close = _mm512_cmp_pd_mask(dots_abs8(_mm512_sub_pd(hash, q32)), _mm512_set1_pd(0.05), _CMP_LE_OQ);
  const __mmask8 wrong = near_edge | close | e_big | static_cast<__mmask8>(~(dots_small8(uu) & dots_small8(vv)));
  unsure = unsure | (wrong & gt1);
  *bad = *bad | unsure;
  const __m512i L = _mm512_maskz_mov_epi64(gt1, _mm512_mask_add_epi64(E, take, E, _mm512_set1_epi64(1)));
  *u_scaled = _mm512_mask_blend_pd(gt1, u, _mm512_mul_pd(u, dots_pow2_8(_mm512_sub_epi64(zero, L))));
  return L;
}

DOTS_AVX512 inline int dots_speckle_lit8(const dots_speckle_ctx& c, int x0, int* slow) {
  const __m512d xs = _mm512_add_pd(
      _mm512_maskz_cvtepi32_pd(0xFF, _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
      _mm512_set1_pd(0.5));
  const __m512d xk = c.k_pow2 ? _mm512_mul_pd(xs, _mm512_set1_pd(1 / c.k)) : _mm512_div_pd(xs, _mm512_set1_pd(c.k));
  const __m512d xc = _mm512_sub_pd(_mm512_sub_pd(xk, _mm512_set1_pd(c.off)), _mm512_set1_pd(c.cx));
  const __m512d r0 = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(c.m0), xc), _mm512_set1_pd(c.row_ray[0]));
  const __m512d r1 = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(c.m3), xc), _mm512_set1_pd(c.row_ray[1]));
  const __m512d r2 = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(c.m6), xc), _mm512_set1_pd(c.row_ray[2]));
  const __m512d horiz = _mm512_add_pd(_mm512_mul_pd(r0, r0), _mm512_mul_pd(r1, r1));
  const __m512d drop = _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(c.near2), r2), r2);
  __mmask8 ok = _mm512_cmp_pd_mask(r2, _mm512_set1_pd(-1e-9), _CMP_LT_OQ) & _mm512_cmp_pd_mask(horiz, drop, _CMP_NLE_UQ);
  *slow = 0;
  if (ok == 0) return 0;
  const __m512d h = _mm512_set1_pd(c.h);
  const __m512d t = _mm512_div_pd(_mm512_set1_pd(-c.h), r2);
  const __m512d gx = _mm512_mul_pd(r0, t), gy = _mm512_mul_pd(r1, t);
  const __m512d d = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(gx, gx), _mm512_mul_pd(gy, gy)));
  ok = static_cast<__mmask8>(ok & _mm512_cmp_pd_mask(d, _mm512_set1_pd(c.r0), _CMP_GT_OQ));
  __m512d P = _mm512_set1_pd(c.pfull);
  const __mmask8 fading = _mm512_cmp_pd_mask(d, _mm512_set1_pd(c.Rr), _CMP_LT_OQ);
  if (c.Rr > c.r0 && (ok & fading) != 0) {
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d f = _mm512_div_pd(_mm512_sub_pd(_mm512_set1_pd(c.Rr), d), _mm512_set1_pd(c.Rr - c.r0));
    __m512d sm = _mm512_mul_pd(_mm512_mul_pd(f, f), _mm512_sub_pd(_mm512_set1_pd(3.0), _mm512_mul_pd(_mm512_set1_pd(2.0), f)));
    sm = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(f, one, _CMP_GE_OQ), sm, one);
    sm = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(f, _mm512_setzero_pd(), _CMP_LE_OQ), sm, _mm512_setzero_pd());
    P = _mm512_mask_blend_pd(fading, P, _mm512_mul_pd(P, _mm512_sub_pd(one, sm)));
  }
  const __m512d X = _mm512_add_pd(_mm512_set1_pd(c.ex), gx), Y = _mm512_add_pd(_mm512_set1_pd(c.ey), gy);
  ok = static_cast<__mmask8>(ok & dots_finite8(X) & dots_finite8(Y));
  if (ok == 0) return 0;
  const __m512d inv2 = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(r2, r2));
  const __m512d k07 = _mm512_set1_pd(0.7);
  const __m512d fx = _mm512_mul_pd(k07, _mm512_add_pd(dots_deriv8(h, c.ax[0], c.ax[2], r0, r2, inv2),
                                                      dots_deriv8(h, c.ay[0], c.ay[2], r0, r2, inv2)));
  const __m512d fy = _mm512_mul_pd(k07, _mm512_add_pd(dots_deriv8(h, c.ax[1], c.ax[2], r1, r2, inv2),
                                                      dots_deriv8(h, c.ay[1], c.ay[2], r1, r2, inv2)));
  const __m512d huge = _mm512_set1_pd(1e300);
  __mmask8 bad = _mm512_cmp_pd_mask(fx, huge, _CMP_NLT_UQ) | _mm512_cmp_pd_mask(fy, huge, _CMP_NLT_UQ);
  __m512d Xs, Ys;
  const __m512i Lx = dots_level8(fx, X, Y, &Xs, &bad);
  const __m512i Ly = dots_level8(fy, Y, X, &Ys, &bad);
  bad = bad | static_cast<__mmask8>(~(dots_small8(Xs) & dots_small8(Ys)));
  const __m512i z = _mm512_add_epi64(
      _mm512_add_epi64(_mm512_mullo_epi64(dots_floor8(Xs), _mm512_set1_epi64(static_cast<long long>(DOTS_K1))),
                       _mm512_add_epi64(_mm512_add_epi64(_mm512_slli_epi64(Lx, 6), Ly), _mm512_set1_epi64(0xD075))),
      _mm512_mullo_epi64(dots_floor8(Ys), _mm512_set1_epi64(static_cast<long long>(DOTS_K2))));
  const __mmask8 lit = _mm512_cmp_pd_mask(dots_hash8(z), P, _CMP_LT_OQ);
  *slow = bad & ok;
  return lit & ok & ~bad;
}

// Sixteen samples as two groups of eight in one go: the long chains of
// products of the one overlap with the other's.
__attribute__((target("avx512f,avx512dq"))) void dots_speckle_lit16(const dots_speckle_ctx& c, int x0, int lit[2],
                                                                    int slow[2]) {
  lit[0] = dots_speckle_lit8(c, x0, &slow[0]);
  lit[1] = dots_speckle_lit8(c, x0 + 8, &slow[1]);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The most samples at a time this processor allows: 8, 4 or 1.
int dots_cpu_lanes() {
  static const int lanes = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return 8;
    return __builtin_cpu_supports("avx2") ? 4 : 1;
  }();
  return lanes;
}
#endif

void dots_speckle_row(const enh_snapshot& s, const double m[9], double off, int k, int y, int lo, int hi) {
  enh_render_state& R = enh_rs;
  const double F = s.scale;
  dots_speckle_ctx c;
  c.k = k, c.off = off, c.cx = s.centre_x;
  c.k_pow2 = k > 0 && (k & (k - 1)) == 0;
  c.m0 = m[0], c.m3 = m[3], c.m6 = m[6];
  c.h = std::max(1.0, R.dot_eye[2]);
  c.r0 = R.far_r0, c.Rr = R.far_rmax;
  c.pfull = R.far_p * 4294967295.0;
  c.ex = R.dot_eye[0], c.ey = R.dot_eye[1];
  const double h = c.h, r0 = c.r0;
  const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw);
  const double zc = s.centre_y - (y + 0.5) / k;
  // Ray change per sample step along x and y, world.
  c.ax[0] = m[0] / k, c.ax[1] = m[3] / k, c.ax[2] = m[6] / k;
  c.ay[0] = -m[2] / k, c.ay[1] = -m[5] / k, c.ay[2] = -m[8] / k;
  c.row_ray[0] = m[1] * F + m[2] * zc, c.row_ray[1] = m[4] * F + m[5] * zc, c.row_ray[2] = m[7] * F + m[8] * zc;
  const double* row_ray = c.row_ray;
  // Most ground samples lie within r0: a test without root or division
  // (horizontal part of the ray x h beyond r0 x its drop, with a margin so
  // that it never turns away a sample the exact test would take) skips them.
  const double near2 = r0 * r0 * (1 - 1e-9) / (h * h);
  c.near2 = near2;
  // Along the row that test is a quadratic in the ray's x: only the
  // samples around where it holds are looked at (a superset, with a margin
  // of two samples and a relative slack; degenerate rows are walked whole).
  int parts[2][2] = {{lo, hi}, {hi, hi}};
  {
    const double A = m[0] * m[0] + m[3] * m[3] - near2 * m[6] * m[6];
    const double B = 2 * (m[0] * row_ray[0] + m[3] * row_ray[1] - near2 * m[6] * row_ray[2]);
    const double C = row_ray[0] * row_ray[0] + row_ray[1] * row_ray[1] - near2 * row_ray[2] * row_ray[2];
    const double disc = B * B - 4 * A * C;
    const double scale = std::fabs(B) + std::fabs(C) + std::fabs(A);
    auto to_x = [&](double xc) { return (xc + off + s.centre_x) * k - 0.5; };
    auto clampx = [&](double v) {
      if (!(v > lo)) return lo;
      if (!(v < hi)) return hi;
      return static_cast<int>(v);
    };
    if (std::fabs(A) > 1e-9 * scale && std::isfinite(disc) && disc > 1e-9 * (B * B + std::fabs(4 * A * C))) {
      const double sq = std::sqrt(disc);
      double r1 = (-B - sq) / (2 * A), r2 = (-B + sq) / (2 * A);
      if (r1 > r2) std::swap(r1, r2);
      const double x1 = to_x(r1), x2 = to_x(r2);
      const double margin = 2 + 1e-6 * (std::fabs(x1) + std::fabs(x2));
      if (A > 0) {
        parts[0][1] = clampx(std::ceil(x1 + margin));
        parts[1][0] = clampx(std::floor(x2 - margin));
      } else {
        parts[0][0] = clampx(std::floor(x1 - margin));
        parts[0][1] = clampx(std::ceil(x2 + margin));
      }
    } else if (A < 0 && std::fabs(A) > 1e-9 * scale && std::isfinite(disc) && disc < -1e-6 * (B * B + std::fabs(4 * A * C))) {
      parts[0][1] = lo;  // never beyond r0 on this row
    }
  }
  const uint8_t colour_i = static_cast<uint8_t>(R.far_i);
  auto light = [&](std::size_t at) {
    R.dbuf[at] = s.dots_colours[R.sbuf[at]];
    R.ibuf[at] = colour_i;
  };
  // Ground samples not hidden by the haze are the speckle's.
  auto open = [&](std::size_t at) { return R.sbuf[at] < ENH_DOT_COLOURS && R.abuf[at] < 251; };
  for (const auto& part : parts) {
    int x = part[0];
#ifdef DOTS_WIDE
    const int lanes = std::min(enh_dots_lanes, dots_cpu_lanes());
    // The lit lanes of n samples from x0 that are open; a lane the vector
    // form leaves (slow) is decided one at a time.
    auto take = [&](int x0, int n, unsigned open_bits, unsigned lit, unsigned slow) {
      unsigned todo = (lit | slow) & open_bits & ((1u << n) - 1);
      while (todo != 0) {
        const int i = __builtin_ctz(todo);
        todo &= todo - 1;
        if ((lit >> i & 1) || dots_speckle_lit(c, x0 + i)) light(row + static_cast<std::size_t>(x0 + i));
      }
    };
    // Which of n <= 16 samples from x0 are open, as bits.
    auto open_mask = [&](int x0, int n) {
      const std::size_t at = row + static_cast<std::size_t>(x0);
      if (n == 16) {
        const __m128i sb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(R.sbuf + at));
        const __m128i ab = _mm_loadu_si128(reinterpret_cast<const __m128i*>(R.abuf + at));
        const __m128i s_ok = _mm_cmpeq_epi8(_mm_min_epu8(sb, _mm_set1_epi8(static_cast<char>(ENH_DOT_COLOURS - 1))), sb);
        const __m128i a_ok = _mm_cmpeq_epi8(_mm_min_epu8(ab, _mm_set1_epi8(static_cast<char>(250))), ab);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(s_ok, a_ok)));
      }
      unsigned bits = 0;
      for (int i = 0; i < n; ++i) bits |= open(at + static_cast<std::size_t>(i)) ? 1u << i : 0u;
      return bits;
    };
    if (lanes >= 8) {
      // Groups of sixteen while eight are left (the lanes past the end are
      // worked but not used).
      while (x + 8 <= part[1]) {
        const int n = std::min(16, part[1] - x);
        const unsigned ob = open_mask(x, n);
        if (ob != 0) {
          int lit[2], slow[2];
          dots_speckle_lit16(c, x, lit, slow);
          take(x, n, ob, static_cast<unsigned>(lit[0] | lit[1] << 8), static_cast<unsigned>(slow[0] | slow[1] << 8));
        }
        x += n;
      }
    }
    if (lanes >= 4) {
      for (; x + 4 <= part[1]; x += 4) {
        const unsigned ob = open_mask(x, 4);
        if (ob == 0) continue;
        int slow = 0;
        const int lit = dots_speckle_lit4(c, x, &slow);
        take(x, 4, ob, static_cast<unsigned>(lit), static_cast<unsigned>(slow));
      }
    }
#endif
    for (; x < part[1]; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x);
      if (open(at) && dots_speckle_lit(c, x)) light(at);
    }
  }
}

#if defined(__clang__)
#pragma clang fp contract(on)  // clang's default for C++ again
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

}  // namespace

void enh_dots_draw(const enh_snapshot& s, const double m[9], double off, int k, int y0, int y1) {
  enh_render_state& R = enh_rs;
  if (R.far_on) {
    for (int y = y0; y < y1; ++y) {
      const int src = y / k;
      if (src >= 200) continue;
      for (int i = 0; i < R.nruns[src]; ++i) dots_speckle_row(s, m, off, k, y, R.runs[src][i][0], R.runs[src][i][1]);
    }
  }
  for (uint32_t i = 0; i < R.ndot; ++i) {
    const double r = R.dh[i];
    const int n = std::max(1, static_cast<int>(2 * r + 0.5));
    const double fy = std::floor(R.dv[i] - r + 0.5), fx = std::floor(R.du[i] - r + 0.5);
    if (!(fy < y1) || !(fy + n > y0)) continue;
    const int sy0 = std::max(y0, static_cast<int>(fy)), sy1 = std::min(y1, static_cast<int>(fy) + n);
    if (!(fx > -1e9 && fx < 1e9)) continue;
    const int sx = static_cast<int>(fx);
    const uint8_t weight = R.dI[i];
    for (int y = sy0; y < sy1; ++y) {
      const int lo = std::max(R.rlo[y], sx), hi = std::min(R.rhi[y], sx + n);
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw);
      for (int x = lo; x < hi; ++x) {
        const std::size_t at = row + static_cast<std::size_t>(x);
        if (R.sbuf[at] >= ENH_DOT_COLOURS) continue;
        R.dbuf[at] = s.dots_colours[R.sbuf[at]];
        R.ibuf[at] = std::max(R.ibuf[at], weight);
      }
    }
  }
}
