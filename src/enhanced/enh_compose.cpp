// Composition of the output frame: the game's 320x200 picture enlarged to
// enh_scale x enh_scale blocks, with every redrawn pixel (tag 1) taken from
// the high-resolution renderer's sample planes instead, resolved through the
// palette of the moment and filtered down from enh_aa x enh_aa samples.
//
// Each refresh picks the newest snapshot drawn into the shown page and a
// factor between the snapshot before it and this one, so that the camera
// keeps moving at the display's rate between two captures. After the
// resolve come the hit-box lines of wire mode 1; wire mode 2 passes every
// resolved colour through the terrain overlay.
//
// Main thread; the resolve runs in bands of 32 output rows on the
// enhanced view's parallel-for, each band writing only its own rows.
#include "enhanced/enh_compose.h"
#include "enhanced/enh_compose_test.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/host/host.h"

// ---- Colours of the sample planes -----------------------------------------------

uint32_t mix(uint32_t p, uint32_t q, uint32_t v) {
  const uint32_t w = v + (v >> 7);  // 0..256
  const uint32_t rb = ((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w + 0x00800080u) >> 8 & 0x00FF00FFu;
  const uint32_t g = ((((p & 0x0000FF00u) * (256 - w) + (q & 0x0000FF00u) * w) >> 8) + 0x80u) & 0x0000FF00u;
  return rb | g;
}

namespace {

// The planes and palette of one resolve, with a one-entry colour cache per
// sample row of an output pixel (the rows of a block differ in their haze
// weights; each row's neighbours mostly agree): held in a local object so
// that the hot loop keeps the pointers and keys in registers. Key 0 is never
// a real key (real ones carry bit 24 or 25), so a zeroed cache is empty.
struct cmp_sampler {
  const uint8_t *sb, *ib, *db, *ab, *tb;
  const uint32_t* pal;
  uint32_t key[4], colour[4];

  uint32_t at(std::size_t i, int slot = 0) {
    const uint32_t b = sb[i], e = ib[i], a = ab[i];
    if (e > 0) {
      uint32_t c = mix(pal[b], pal[db[i]], e);
      if (a > 0) c = mix(c, pal[tb[i]], a);
      return c;
    }
    const uint32_t t = a ? uint32_t{tb[i]} : 0;
    const uint32_t k = a == 0 ? (b | 0x2000000u) : (a << 16 | t << 8 | b | 0x1000000u);
    if (k == key[slot]) return colour[slot];
    key[slot] = k;
    colour[slot] = a == 0 ? (pal[b] & 0xFFFFFFu) : mix(pal[b], pal[t], a);
    return colour[slot];
  }
};

cmp_sampler cmp_sampler_for(const uint32_t* pal, const enh_thread_scratch& cache) {
  const enh_render_state& r = enh_rs;
  return {r.sbuf, r.ibuf, r.dbuf, r.abuf, r.tbuf, pal, {cache.cache_key, 0, 0, 0}, {cache.cache_colour, 0, 0, 0}};
}

}  // namespace

uint32_t sample(std::size_t index, const uint32_t* palette) {
  enh_thread_scratch& tls = enh_tls;
  cmp_sampler sm = cmp_sampler_for(palette, tls);
  const uint32_t c = sm.at(index);
  tls.cache_key = sm.key[0];
  tls.cache_colour = sm.colour[0];
  return c;
}

namespace {

// ---- The resolve filters ---------------------------------------------------------

// Output pixel (x, y) from its aa x aa samples (per channel, the floor of the
// average), plane width sw.
template <int AA>
inline uint32_t cmp_resolve(cmp_sampler& sm, int x, int y, std::size_t sw) {
  const std::size_t i0 = static_cast<std::size_t>(y) * AA * sw + static_cast<std::size_t>(x) * AA;
  if constexpr (AA == 1) {
    return sm.at(i0);
  } else {
    uint32_t rb = 0, g = 0;
    for (int j = 0; j < AA; ++j) {
      const std::size_t row = i0 + static_cast<std::size_t>(j) * sw;
      if constexpr (AA == 2 || AA == 4) {
        // A row of samples without a dot blend whose base, weight and
        // target agree is one colour: one look-up, read a word per plane.
        using word = std::conditional_t<AA == 2, uint16_t, uint32_t>;
        constexpr auto ONES = static_cast<word>(AA == 2 ? 0x0101u : 0x01010101u);
        auto uniform = [](word w) { return w == static_cast<word>((w & 0xFFu) * ONES); };
        word sbw, iw, aw, tw;
        std::memcpy(&sbw, sm.sb + row, sizeof sbw);
        std::memcpy(&iw, sm.ib + row, sizeof iw);
        std::memcpy(&aw, sm.ab + row, sizeof aw);
        std::memcpy(&tw, sm.tb + row, sizeof tw);
        if (iw == 0 && uniform(sbw) && uniform(aw) && (aw == 0 || uniform(tw))) {
          const uint32_t c = sm.at(row, j);
          rb += (c & 0x00FF00FFu) * AA;
          g += (c & 0x0000FF00u) * AA;
          continue;
        }
      }
      for (int i = 0; i < AA; ++i) {
        const uint32_t c = sm.at(row + static_cast<std::size_t>(i), j);
        rb += c & 0x00FF00FFu;
        g += c & 0x0000FF00u;
      }
    }
    if constexpr (AA == 2) return (rb >> 2 & 0x00FF00FFu) | (g >> 2 & 0x0000FF00u);
    if constexpr (AA == 4) return (rb >> 4 & 0x00FF00FFu) | (g >> 4 & 0x0000FF00u);
    // 3 x 3: each channel divided by 9 on its own.
    const uint32_t r = (rb >> 16) / 9, b = (rb & 0xFFFFu) / 9, gg = (g >> 8) / 9;
    return r << 16 | gg << 8 | b;
  }
}

// ---- Terrain overlay (wire mode 2) ------------------------------------------------

constexpr uint32_t CMP_RED = 0xFF0000u, CMP_GREEN = 0x00FF00u, CMP_YELLOW = 0xFFFF00u, CMP_CYAN = 0x00FFFFu;

// Where the ray through an output pixel centre meets the ground (z = 0):
// false when it does not go down.
struct cmp_ground_hit {
  double x, y, d;  // world position and horizontal distance from the eye
};
bool cmp_ray_ground(const enh_debug_rec& v, double px, double py, cmp_ground_hit* out) {
  const double s = enh_scale;
  const double gx = px / s - v.off - v.cx, gy = py / s - v.cy;
  // World ray: right x gx + forward x F + up x (-gy).
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = v.cam[3 * i + 0] * gx + v.cam[3 * i + 1] * v.scale - v.cam[3 * i + 2] * gy;
  if (!(r[2] < 0)) return false;
  const double k = std::max(1.0, v.eye[2]) / -r[2];
  out->x = v.eye[0] + r[0] * k;
  out->y = v.eye[1] + r[1] * k;
  out->d = std::hypot(r[0], r[1]) * k;
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->d);
}

// Distance of a to the nearest multiple of step.
double cmp_grid_dist(double a, double step) { return std::fabs(a - std::nearbyint(a / step) * step); }

uint32_t cmp_overlay(const enh_debug_rec& v, int x, int y, uint32_t c) {
  const double s = enh_scale;
  // Line half-width: 0.6 game pixels at the small scales, else growing slowly
  // with the scale in output pixels.
  const double half = s < 3 ? 0.6 * s : 0.25 * s + 0.1;
  const double px = x + 0.5, py = y + 0.5;
  // Horizon: the ray's upward component is linear in the pixel position.
  const double gx = px / s - v.off - v.cx, gy = py / s - v.cy;
  const double up = v.cam[6] * gx + v.cam[7] * v.scale - v.cam[8] * gy;
  const double grad = std::hypot(v.cam[6], v.cam[8]) / s;  // per output pixel
  if (grad > 1e-12 && std::fabs(up) / grad < 1.5 * half) return CMP_RED;
  cmp_ground_hit h{}, hx{}, hy{};
  if (!cmp_ray_ground(v, px, py, &h)) return c;
  // Gradients per output pixel from the neighbours; none across the horizon.
  if (!cmp_ray_ground(v, px + 1, py, &hx) || !cmp_ray_ground(v, px, py + 1, &hy)) return c;
  const double gd = std::hypot(hx.d - h.d, hy.d - h.d);
  if (gd > 1e-12 && (std::fabs(h.d - v.fade_radius) / gd < half || std::fabs(h.d - v.range_radius) / gd < half)) return CMP_CYAN;
  if (h.d > v.range_radius) return c;
  const double gxw = std::hypot(hx.x - h.x, hy.x - h.x), gyw = std::hypot(hx.y - h.y, hy.y - h.y);
  const double foot = std::max(gxw, gyw);
  double step = 1024;
  for (int i = 0; i < 30 && 3 * foot > step; ++i) step *= 2;
  // The forward axis decides which family is green.
  const bool x_along = std::fabs(v.cam[1]) >= std::fabs(v.cam[4]);
  if (gxw > 1e-12 && cmp_grid_dist(h.x, step) / gxw < half) return x_along ? CMP_GREEN : CMP_YELLOW;
  if (gyw > 1e-12 && cmp_grid_dist(h.y, step) / gyw < half) return x_along ? CMP_YELLOW : CMP_GREEN;
  return c;
}

// ---- The resolve bands -----------------------------------------------------------

struct cmp_band_args {
  const uint32_t* picture;
  const uint8_t* tags;
  const uint32_t* palette;
  uint32_t* out;
  int width, height, side, width43;
  bool enhanced;
  int rx0, rx1, ry0, ry1;  // the render rectangle in output pixels
};

template <int AA>
void cmp_band_rows(const cmp_band_args& a, int y0, int y1) {
  const int s = enh_scale;
  const std::size_t sw = static_cast<std::size_t>(a.width) * AA;
  const bool overlay = enh_rs.dbg.on != 0;  // wire mode 2 at the last render
  // Each band starts with an empty colour cache; this thread's cache is
  // left as the band ends.
  enh_thread_scratch& tls = enh_tls;
  tls.cache_key = 0;
  cmp_sampler sm = cmp_sampler_for(a.palette, tls);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = a.out + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    const int src_row = std::min(y / s, 199);
    const uint32_t* pic = a.picture + static_cast<std::size_t>(src_row) * 320;
    const uint8_t* tag = a.tags + static_cast<std::size_t>(src_row) * 320;
    const bool inside = a.enhanced && y >= a.ry0 && y < a.ry1;
    auto resolved = [&](int x) {
      const uint32_t c = cmp_resolve<AA>(sm, x, y, sw);
      return overlay ? cmp_overlay(enh_rs.dbg, x, y, c) : c;
    };
    // Side bars: the enhanced picture where the render rectangle reaches them.
    auto bar = [&](int from, int to) {
      for (int x = from; x < to; ++x) row[x] = inside && x >= a.rx0 && x < a.rx1 ? resolved(x) : 0;
    };
    bar(0, a.side);
    for (int j = 0; j < 320; ++j) {
      const int x0 = a.side + j * s;
      if (inside && tag[j] == 1) {
        for (int x = x0; x < x0 + s; ++x) row[x] = x >= a.rx0 && x < a.rx1 ? resolved(x) : pic[j];
      } else {
        for (int x = x0; x < x0 + s; ++x) row[x] = pic[j];
      }
    }
    bar(a.side + a.width43, a.width);
  }
  tls.cache_key = sm.key[0];
  tls.cache_colour = sm.colour[0];
}

}  // namespace

void compose_band(int band, void* args) {
  const cmp_band_args& a = *static_cast<const cmp_band_args*>(args);
  const int y0 = band * 32, y1 = std::min(a.height, band * 32 + 32);
  switch (enh_aa) {
    case 1: cmp_band_rows<1>(a, y0, y1); break;
    case 2: cmp_band_rows<2>(a, y0, y1); break;
    case 3: cmp_band_rows<3>(a, y0, y1); break;
    default: cmp_band_rows<4>(a, y0, y1); break;
  }
}

namespace {

// ---- Wire lines --------------------------------------------------------------------

// Liang-Barsky: clips the segment to [xmin, xmax] x [ymin, ymax]; false when
// nothing is left.
bool cmp_clip_line(double& x0, double& y0, double& x1, double& y1, double xmin, double xmax, double ymin,
                   double ymax) {
  const double dx = x1 - x0, dy = y1 - y0;
  double u0 = 0, u1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double u = q[i] / p[i];
    if (p[i] < 0) {
      if (u > u1) return false;
      u0 = std::max(u0, u);
    } else {
      if (u < u0) return false;
      u1 = std::min(u1, u);
    }
  }
  const double nx0 = x0 + u0 * dx, ny0 = y0 + u0 * dy, nx1 = x0 + u1 * dx, ny1 = y0 + u1 * dy;
  if (!std::isfinite(nx0) || !std::isfinite(ny0) || !std::isfinite(nx1) || !std::isfinite(ny1)) return false;
  x0 = std::clamp(nx0, xmin, xmax);
  y0 = std::clamp(ny0, ymin, ymax);
  x1 = std::clamp(nx1, xmin, xmax);
  y1 = std::clamp(ny1, ymin, ymax);
  return true;
}

void cmp_draw_lines(const cmp_band_args& a) {
  const int th = enh_scale > 3 ? 2 : 1;
  const int s = enh_scale;
  const double xmin = a.rx0, xmax = a.rx1 - th, ymin = a.ry0, ymax = a.ry1 - th;
  if (xmax < xmin || ymax < ymin) return;
  for (uint32_t l = 0; l < enh_rs.nwl; ++l) {
    const enh_wire_line& w = enh_rs.wl[l];
    double x0 = w.x0, y0 = w.y0, x1 = w.x1, y1 = w.y1;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    if (!cmp_clip_line(x0, y0, x1, y1, xmin, xmax, ymin, ymax)) continue;
    const double dx = x1 - x0, dy = y1 - y0;
    // A line clipped to one point is that point, drawn once.
    const int n = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    for (int i = 0; i <= n; ++i) {
      // dx i / n in this order: exact where the step is whole.
      const int px = n ? static_cast<int>(x0 + dx * i / n) : static_cast<int>(x0);
      const int py = n ? static_cast<int>(y0 + dy * i / n) : static_cast<int>(y0);
      for (int y = py; y < py + th; ++y) {
        uint32_t* row = a.out + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
        const uint8_t* tag = a.tags + static_cast<std::size_t>(std::min(y / s, 199)) * 320;
        for (int x = px; x < px + th; ++x) {
          // Never over a kept pixel of the 4:3 picture.
          if (x >= a.side && x < a.side + a.width43 && tag[(x - a.side) / s] != 1) continue;
          row[x] = w.colour;
        }
      }
    }
  }
}

// Steps 6 and 7: the resolve bands, then the wire lines of an enhanced frame.
void cmp_resolve_frame(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette, uint32_t* dest,
                       bool enhanced) {
  int width = 0, height = 0, side = 0, width43 = 0;
  enh_frame_size(&width, &height, &side, &width43);
  // The render rectangle in output pixels, kept inside the frame.
  const int aa = enh_aa;
  const int x0 = std::clamp(enh_rs.rx0 / aa, 0, width), x1 = std::clamp(enh_rs.rx1 / aa, 0, width);
  const int y0 = std::clamp(enh_rs.ry0 / aa, 0, height), y1 = std::clamp(enh_rs.ry1 / aa, 0, height);
  cmp_band_args args{frame, tags, palette, dest, width, height, side, width43, enhanced, x0, x1, y0, y1};
  enh_parallel((height + 31) / 32, compose_band, &args);
  if (enhanced) cmp_draw_lines(args);
}

// ---- Display state ------------------------------------------------------------------

struct cmp_display_state {
  uint32_t shown_seq = 0;
  uint64_t shown_since = 0;
  double last_x = -1;
  bool last_active = false;
  int wire_last = -1;
  bool written = false;  // the destination holds a frame of ours
};
cmp_display_state cmp_state;

bool cmp_any_redrawn(const uint8_t* tags) { return std::memchr(tags, 1, 64000) != nullptr; }

double cmp_dist3(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether prev may be interpolated towards snap at all.
bool cmp_prev_usable(const enh_snapshot& s, const enh_snapshot& p) {
  for (int i = 0; i < 4; ++i)
    if (s.clip[i] != p.clip[i]) return false;
  if (s.centre_x != p.centre_x || s.centre_y != p.centre_y || s.scale != p.scale) return false;
  if (!(cmp_dist3(s.eye, p.eye) <= 30000)) return false;
  for (int c = 0; c < 3; ++c) {
    const double dot = s.eye_matrix[c] * p.eye_matrix[c] + s.eye_matrix[3 + c] * p.eye_matrix[3 + c] +
                       s.eye_matrix[6 + c] * p.eye_matrix[6 + c];
    if (!(dot >= 0.7)) return false;
  }
  return true;
}

// A snapshot the renderer can draw: a positive, finite projection scale.
bool cmp_drawable(const enh_snapshot& s) { return s.scale > 0 && std::isfinite(s.scale); }

}  // namespace

enh_snapshot* enh_snap_for_page(uint16_t page) {
  enh_snapshot* best = nullptr;
  for (enh_snapshot& s : enh_snaps)
    if (s.ready && s.page == page && (!best || s.sequence > best->sequence)) best = &s;
  return best;
}

enh_snapshot* enh_snap_before(const enh_snapshot* snap) {
  for (enh_snapshot& s : enh_snaps)
    if (s.ready && s.sequence == snap->sequence - 1 && &s != snap) return &s;
  return nullptr;
}

int enh_compose(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette, uint16_t page, int changed,
                uint32_t* dest) {
  const uint64_t start = host_ns();
  int width = 0, height = 0, side = 0, width43 = 0;
  enh_frame_size(&width, &height, &side, &width43);
  cmp_display_state& st = cmp_state;
  // A destination we never wrote holds nothing of ours: it must be written.
  const bool force = changed != 0 || !st.written;

  enh_snapshot* snap = enh_snap_for_page(page);
  // A snapshot with no usable projection is not enhanced: the game's picture.
  const bool enhanced = snap && cmp_drawable(*snap) && cmp_any_redrawn(tags);
  double t = 1;
  if (!enhanced) {
    if (!force && !st.last_active) return 0;
  } else {
    const uint64_t now = host_ns();
    if (snap->sequence != st.shown_seq) {
      st.shown_seq = snap->sequence;
      st.shown_since = now;
    }
    // The host clock may step back when it is re-based: the display clock of
    // this snapshot then restarts at now.
    auto shown_ns = static_cast<int64_t>(now - st.shown_since);
    if (shown_ns < 0) {
      st.shown_since = now;
      shown_ns = 0;
    }
    const enh_snapshot* prev = enh_snap_before(snap);
    if (prev && cmp_prev_usable(*snap, *prev)) {
      const double dt = static_cast<double>(static_cast<int64_t>(snap->time - prev->time)) / 1e9;
      if (dt > 0.001 && dt < 0.5) t = std::clamp(static_cast<double>(shown_ns) / 1e9 / dt, 0.0, 1.0);
    }
    if (enh_wire == st.wire_last) {
      if (!force && st.last_active && t == st.last_x) return 0;
    } else {
      st.wire_last = enh_wire;
    }
    const uint64_t r0 = host_ns();
    render(snap, t < 1 ? prev : nullptr, t, width, height, side / enh_scale, tags);
    enh_prof(ENH_PROF_RENDER, host_ns() - r0);
  }

  st.last_x = t;
  st.last_active = enhanced;
  const uint64_t resolve_start = host_ns();
  cmp_resolve_frame(frame, tags, palette, dest, enhanced);
  const uint64_t end = host_ns();
  enh_prof(ENH_PROF_RESOLVE, end - resolve_start);
  enh_prof(ENH_PROF_COMPOSE, end - start);
  st.written = true;
  return 1;
}

void enh_compose_reset() { cmp_state = cmp_display_state{}; }

double enh_compose_test_last_t() { return cmp_state.last_x; }

void enh_compose_test_resolve(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette, uint32_t* dest) {
  cmp_resolve_frame(frame, tags, palette, dest, true);
}
