// The enhanced view's ground dots and horizon speckle: the hashes against
// vectors computed apart, the list's stability (the same camera, a moved
// camera, 60 refreshes of level flight: every cell's dot stays on its world
// point), the levels' inner radii, the size law, the settings' edge cases,
// the thinning's rank order, the coverage cap, the drawing rules (sky and
// objects untouched, polygons after the dots cover them, squares split by
// band borders without a seam), the same planes for any band order, out of
// memory, and two frames reviewed by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/host/host.h"
#include "enhanced/enh_compose.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "enhanced/ground_dots.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_model.h"
#include "kit/kit_enh_render.h"
#include "kit/kit_vga.h"

namespace test_enhanced_enh_dots {

namespace {

// The twelve settings, defaults unless changed.
struct DotSet {
  int v[DOTS_OPTION_COUNT];
  DotSet() {
    for (int i = 0; i < DOTS_OPTION_COUNT; ++i) v[i] = ground_dot_options[i].def;
  }
  DotSet& set(ground_dot_index i, int value) {
    v[i] = value;
    return *this;
  }
  void apply() const {
    enh_init_dots(true, v[DOTS_RANGE], v[DOTS_ALT], v[DOTS_SIZE], v[DOTS_FULL], v[DOTS_NEAR], v[DOTS_SCATTER],
                  v[DOTS_FAR], v[DOTS_FADE], v[DOTS_SPECKLE], v[DOTS_FAR_BRIGHT], v[DOTS_EDGE], v[DOTS_COVER]);
  }
};

DotSet max_dots() {
  return DotSet()
      .set(DOTS_RANGE, 64)
      .set(DOTS_FAR, 3)
      .set(DOTS_SPECKLE, 40)
      .set(DOTS_COVER, 50)
      .set(DOTS_FAR_BRIGHT, 100)
      .set(DOTS_SIZE, 400);
}

// A sea under a sky whose indices are 140 and up (never dotted).
kit::SnapBuilder sea(double x, double y, double alt, double heading, double pitch, double roll = 0) {
  kit::SnapBuilder b;
  b.eye(x, y, alt).camera(heading, pitch, roll).sky(140, 50).dots(0);
  return b;
}

struct DotCopy {
  std::vector<double> u, v, h;
  std::vector<uint8_t> w;
  std::vector<enh_dot_world> world;
};
DotCopy copy_dots() {
  const enh_render_state& R = enh_rs;
  DotCopy c;
  c.u.assign(R.du, R.du + R.ndot);
  c.v.assign(R.dv, R.dv + R.ndot);
  c.h.assign(R.dh, R.dh + R.ndot);
  c.w.assign(R.dI, R.dI + R.ndot);
  c.world.assign(R.dworld, R.dworld + R.ndot);
  return c;
}

using CellKey = std::tuple<int, int64_t, int64_t>;
CellKey cell_of(const enh_dot_world& w) { return {w.level, w.c, w.r}; }

double smooth(double f) { return f <= 0 ? 0 : f >= 1 ? 1 : f * f * (3 - 2 * f); }

// A ground point as the camera of b at scale k sees it, projected apart:
// its depth and its centre in samples.
struct GroundView {
  double depth, sx, sy;
  // Within the picture and at least 40 samples from its edges.
  bool well_inside(double k) const { return sx >= 40 && sx <= 320 * k - 40 && sy >= 40 && sy <= 200 * k - 40; }
  // Beyond 40 samples outside the picture.
  bool well_outside(double k) const { return sx < -40 || sx > 320 * k + 40 || sy < -40 || sy > 200 * k + 40; }
};
GroundView ground_view(const kit::SnapBuilder& b, double x, double y, double k) {
  const kit::Mat9& m = b.cam();
  const kit::Vec3& e = b.eye_pos();
  const double v[3] = {x - e[0], y - e[1], -e[2]};
  double cam[3];
  for (int i = 0; i < 3; ++i) cam[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
  return {cam[1], (cam[0] * 256 / cam[1] + 160) * k, (100 - cam[2] * 256 / cam[1]) * k};
}

class EnhDots : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::catch_fatal_and_exit();
    start(4, 2);
  }
  void TearDown() override { enh_reset(); }
  static void start(int scale, int aa) {
    enh_reset();
    enh_init(true, scale, aa, false);
    enh_init_stage2(3, true, false);
    DotSet().apply();
    enh_set_parallel(kit::enh_parallel_serial);
  }
  static void draw(const enh_snapshot* s) {
    int w = 0, h = 0, side = 0, w43 = 0;
    enh_frame_size(&w, &h, &side, &w43);
    const auto tags = kit::enh_tags_all();
    render(s, nullptr, 1, w, h, side / enh_scale, tags.data());
  }
  static int k() { return enh_rs.run_sai; }
};

// ---- Hashes ------------------------------------------------------------------------

TEST(EnhDotsHash, VectorsComputedApart) {
  EXPECT_EQ(enh_dot_key(3, -2), 0xA03CCEA9CD895D5Dull);
  EXPECT_EQ(enh_dot_mix(1), 0x5692161D100B05E5ull);
  EXPECT_EQ(enh_dot_u(5, enh_dot_key(3, -2)), 0.31950235694591944);
  EXPECT_EQ(enh_speckle_hash(1), 0x93649591u);
  EXPECT_EQ(enh_speckle_hash(0xD075), 0x25D0EF2Au);
}

// ---- The list ------------------------------------------------------------------------

TEST_F(EnhDots, TheSameCameraGivesTheSameListAndAMovedOneTheSameWorldPoints) {
  draw(sea(100, 200, 300, 10, -8).install());
  const DotCopy a = copy_dots();
  ASSERT_GT(a.u.size(), 50u);
  draw(sea(100, 200, 300, 10, -8).install());
  const DotCopy b = copy_dots();
  ASSERT_EQ(a.u.size(), b.u.size());
  EXPECT_EQ(std::memcmp(a.u.data(), b.u.data(), a.u.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.v.data(), b.v.data(), a.v.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.h.data(), b.h.data(), a.h.size() * sizeof(double)), 0);
  EXPECT_EQ(a.w, b.w);

  std::map<CellKey, std::pair<double, double>> where;
  for (const enh_dot_world& w : a.world) where[cell_of(w)] = {w.x, w.y};
  draw(sea(900, 1400, 380, 35, -14, 6).install());
  int shared = 0;
  for (const enh_dot_world& w : copy_dots().world) {
    auto it = where.find(cell_of(w));
    if (it == where.end()) continue;
    ++shared;
    EXPECT_EQ(it->second.first, w.x);
    EXPECT_EQ(it->second.second, w.y);
  }
  EXPECT_GT(shared, 20);
}

TEST_F(EnhDots, FinerLevelsStartNoNearerThanTheirInnerRadius) {
  DotSet().set(DOTS_FAR, 3).set(DOTS_RANGE, 8).set(DOTS_FADE, 100).apply();
  draw(sea(0, 0, 150, 0, -4).install());
  const double R = 8 * 1024.0;
  int per_level[4] = {};
  for (const enh_dot_world& w : copy_dots().world) {
    ++per_level[w.level];
    const double d = std::hypot(w.x, w.y);
    EXPECT_LE(d, R);
    if (w.level >= 1) {
      EXPECT_GE(d, (w.level - 1) * R / 3) << w.level;
      EXPECT_TRUE((w.c & 1) || (w.r & 1));
    }
  }
  for (int j = 0; j < 4; ++j) EXPECT_GT(per_level[j], 0) << j;
}

TEST_F(EnhDots, DotSizesFollowTheSizeLaw) {
  struct Case {
    int full, near, edge, size;
  } cases[] = {{4096, 25, 35, 100}, {0, 25, 35, 100}, {16384, 5, 100, 400}, {2000, 100, 5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "full " << c.full);
    DotSet().set(DOTS_FULL, c.full).set(DOTS_NEAR, c.near).set(DOTS_EDGE, c.edge).set(DOTS_SIZE, c.size).apply();
    const double alt = 250;
    draw(sea(0, 0, alt, 0, -6).install());
    const double base = c.size / 100.0 * k() / 2, R = 12 * 1024.0, full = std::max(1, c.full);
    const double Rm = std::sqrt(alt * alt + R * R);
    int nearer = 0, farther = 0;
    const DotCopy d = copy_dots();
    ASSERT_GT(d.h.size(), 10u);
    for (std::size_t i = 0; i < d.h.size(); ++i) {
      const double dist = std::sqrt(d.world[i].x * d.world[i].x + d.world[i].y * d.world[i].y + alt * alt);
      double half;
      if (dist < full) {
        ++nearer;
        half = base * std::max(c.near / 100.0, dist / full);
      } else {
        ++farther;
        half = base * std::pow(c.edge / 100.0, std::min(1.0, std::log(dist / full) / std::log(Rm / full)));
      }
      EXPECT_NEAR(d.h[i], std::max(0.5, half), 1e-9 * base);
    }
    if (c.full == 4096) {
      EXPECT_TRUE(nearer > 0 && farther > 0);
    }
    if (c.full == 0) {
      EXPECT_EQ(nearer, 0);
    }
  }
}

// ---- Edge cases of the settings -------------------------------------------------------------

TEST_F(EnhDots, AboveTheDotAltitudeThereAreNoDotsAndNoSpeckle) {
  DotSet().set(DOTS_ALT, 299).set(DOTS_SPECKLE, 40).apply();
  draw(sea(0, 0, 300, 0, -8).install());
  EXPECT_EQ(enh_rs.ndot, 0u);
  EXPECT_EQ(enh_rs.far_on, 0);
  for (std::size_t i = 0; i < enh_rs.plane_bytes; ++i) ASSERT_EQ(enh_rs.ibuf[i], 0) << i;
  DotSet().set(DOTS_ALT, 300).set(DOTS_SPECKLE, 40).apply();
  draw(sea(0, 0, 300, 0, -8).install());
  EXPECT_GT(enh_rs.ndot, 0u);
  EXPECT_EQ(enh_rs.far_on, 1);
}

TEST_F(EnhDots, OneLevelAndScatterZeroPutDotsOnTheGrid) {
  struct Case {
    int scatter;
  } cases[] = {{0}, {40}, {100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scatter);
    DotSet().set(DOTS_FAR, 0).set(DOTS_SCATTER, c.scatter).apply();
    draw(sea(37, -91, 200, 20, -7).install());
    const double a = c.scatter / 200.0 * 1024;
    ASSERT_GT(enh_rs.ndot, 10u);
    for (const enh_dot_world& w : copy_dots().world) {
      EXPECT_EQ(w.level, 0);
      if (c.scatter == 0) {
        EXPECT_EQ(w.x, static_cast<double>(w.c) * 1024.0);
        EXPECT_EQ(w.y, static_cast<double>(w.r) * 1024.0);
      } else {
        EXPECT_LE(std::fabs(w.x - static_cast<double>(w.c) * 1024.0), a);
        EXPECT_LE(std::fabs(w.y - static_cast<double>(w.r) * 1024.0), a);
      }
    }
  }
}

// With fade 100 every grid point in view within the range is a dot (phi is
// 1 up to the range, the coverage far under the cap); a smaller fade thins
// the outer part. A steep view and a low one looking out to the range; with
// no scatter each row of grid points meets the visible region along a line.
TEST_F(EnhDots, FadeHundredKeepsEveryDotUpToTheRange) {
  struct Case {
    double alt, pitch;
    int range;
  } cases[] = {{1500, -35, 6}, {300, -10, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alt " << c.alt);
    const double alt = c.alt, R = c.range * 1024.0;
    kit::SnapBuilder b = sea(0, 0, alt, 0, c.pitch);
    DotSet().set(DOTS_FAR, 0).set(DOTS_SCATTER, 0).set(DOTS_FADE, 100).set(DOTS_RANGE, c.range).apply();
    const enh_snapshot* s = b.install();
    draw(s);
    std::map<CellKey, int> listed;
    for (const enh_dot_world& w : copy_dots().world) listed[cell_of(w)] = 1;
    // The grid points in view; those within 40 samples of the picture's
    // edge are left out of the comparison.
    int inside = 0;
    for (int r = -c.range - 2; r <= c.range + 2; ++r)
      for (int col = -c.range - 2; col <= c.range + 2; ++col) {
        const GroundView g = ground_view(b, col * 1024.0, r * 1024.0, k());
        const bool in_range = std::hypot(col * 1024.0, r * 1024.0) <= R && g.depth >= b.near_d();
        const bool found = listed.count(CellKey{0, col, r}) != 0;
        if (in_range && g.well_inside(k())) {
          ++inside;
          EXPECT_TRUE(found) << col << "," << r;
        }
        if (!in_range || g.well_outside(k())) {
          EXPECT_FALSE(found) << col << "," << r;
        }
      }
    ASSERT_GT(inside, 10);
    const uint32_t hard = enh_rs.ndot;
    DotSet().set(DOTS_FAR, 0).set(DOTS_SCATTER, 0).set(DOTS_FADE, 0).set(DOTS_RANGE, c.range).apply();
    draw(s);
    EXPECT_LT(enh_rs.ndot, hard);
  }
}

// Two levels thinned by the fade alone (fade 0: phi falls from the eye to
// the range; the coverage stays under the cap, checked below): a cell of the
// plain grid is kept when U(s - 1) < phi x total, a cell of the finer level
// only when 1 + own x U(s - 1) < phi x total, so that the finer level's
// dots go first and a coarser dot is never thinned before them. Every grid
// point well inside the picture is predicted from the rules and compared
// both ways.
TEST_F(EnhDots, ThinningByRankTakesTheFinerLevelsDotsFirst) {
  const double alt = 300, R = 12 * 1024.0;
  DotSet().set(DOTS_FAR, 1).set(DOTS_SCATTER, 0).set(DOTS_FADE, 0).set(DOTS_SPECKLE, 0).set(DOTS_COVER, 50).apply();
  kit::SnapBuilder b = sea(0, 0, alt, 0, -10);
  draw(b.install());
  // The greatest coverage of a dot: total 4, depth within the range's
  // slant distance, a square of at most 2 x base + 0.5 samples (the near
  // and edge sizes are at most the full size).
  const double base = 100 / 100.0 * k() / 2, kF = k() * 256.0;
  const double w_max = std::max(double(enh_aa), std::floor(2 * base + 0.5));
  const double slant = std::hypot(R, alt);
  ASSERT_LT(4 * slant * slant * slant * w_max * w_max / (1024.0 * 1024.0 * alt * kF * kF), 0.5);

  std::map<CellKey, int> listed;
  for (const enh_dot_world& w : copy_dots().world) listed[cell_of(w)] = 1;
  int compared[2] = {}, kept[2] = {}, thinned_by_rank = 0;
  for (int j = 0; j <= 1; ++j) {
    const double cell = 1024.0 / (1 << j);
    const uint64_t seed = 5 + 4 * static_cast<uint64_t>(j);
    const int n = static_cast<int>(R / cell) + 1;
    for (int r = -n; r <= n; ++r)
      for (int c = -n; c <= n; ++c) {
        if (j == 1 && (c % 2 == 0) && (r % 2 == 0)) continue;  // a coarser level's point
        const GroundView g = ground_view(b, c * cell, r * cell, k());
        if (g.depth < b.near_d() || !g.well_inside(k())) continue;
        const uint64_t key = enh_dot_key(c, r);
        const double d = std::hypot(c * cell, r * cell);
        if (d > R) continue;
        if (j == 1 && !(d >= enh_dot_u(seed - 2, key) * R)) continue;  // the level's own start
        const double phi = d > 0 ? smooth((R - d) / R) : 1;
        const double term = 3 * std::clamp(d / R, 0.0, 1.0);
        const double total = 1 + term, own = j == 0 ? 1 : term, before = j == 0 ? 0 : 1;
        const double sf = smooth((d - R / 4) / (0.75 * R));
        if (!(1 - sf > 1 / 255.0)) continue;  // faded out, kept or not
        const double u = enh_dot_u(seed - 1, key);
        const bool want = before + own * u < phi * total;
        thinned_by_rank += j == 1 && !want && own * u < phi * total;
        ++compared[j];
        kept[j] += want;
        EXPECT_EQ(listed.count(CellKey{j, c, r}) != 0, want) << "level " << j << " cell " << c << "," << r << " at " << d;
      }
  }
  // Both levels have kept and thinned cells, and finer cells that only their
  // rank removes (without it own x U(s - 1) < phi x total would keep them).
  for (int j = 0; j <= 1; ++j) {
    EXPECT_GE(kept[j], 10) << j;
    EXPECT_GE(compared[j] - kept[j], 10) << j;
  }
  EXPECT_GE(thinned_by_rank, 10);
}

TEST_F(EnhDots, WithoutSpeckleOrFarBrightnessDotsFadeIntoTheGround) {
  const ground_dot_index which[] = {DOTS_SPECKLE, DOTS_FAR_BRIGHT};
  for (ground_dot_index i : which) {
    SCOPED_TRACE(ground_dot_options[i].option);
    DotSet().set(i, 0).apply();
    draw(sea(0, 0, 120, 0, -3).install());
    EXPECT_EQ(enh_rs.far_on, 0);
    const DotCopy d = copy_dots();
    ASSERT_GT(d.w.size(), 20u);
    const double R = 12 * 1024.0;
    int faded = 0;
    for (std::size_t n = 0; n < d.w.size(); ++n) {
      const double dist = std::hypot(d.world[n].x, d.world[n].y);
      const double sf = smooth((dist - R / 4) / (0.75 * R));
      EXPECT_EQ(d.w[n], static_cast<int>((1 - sf) * 255 + 0.5));
      faded += sf > 0;
    }
    EXPECT_GT(faded, 0);
  }
}

// ---- Drawing ----------------------------------------------------------------------

TEST_F(EnhDots, DotsAndSpeckleChangeOnlyGroundSamplesThroughTheTable) {
  max_dots().apply();
  std::vector<uint8_t> table(ENH_DOT_COLOURS);
  for (int i = 0; i < ENH_DOT_COLOURS; ++i) table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - i);
  kit::SnapBuilder b = sea(0, 0, 200, 0, -4);
  kit::SnapPoly wall;  // an object colour (>= 136) standing on the sea, before the dots
  wall.world = {{-3000, 4000, 0}, {3000, 4000, 0}, {3000, 4000, 300}, {-3000, 4000, 300}};
  wall.fill_col = wall.line_col = 200;
  b.poly(wall).dots(1).dot_colours(table);
  draw(b.install());
  const enh_render_state& R = enh_rs;
  int dotted = 0, wall_samples = 0;
  for (std::size_t i = 0; i < R.plane_bytes; ++i) {
    if (R.sbuf[i] >= ENH_DOT_COLOURS) {
      wall_samples += R.sbuf[i] == 200;
      ASSERT_EQ(R.ibuf[i], 0) << i;
    } else if (R.ibuf[i]) {
      ++dotted;
      ASSERT_EQ(R.dbuf[i], 255 - R.sbuf[i]) << i;
    }
  }
  EXPECT_GT(wall_samples, 1000);
  EXPECT_GT(dotted, 1000);
}

TEST_F(EnhDots, APolygonPaintedAfterTheDotsCoversThem) {
  DotSet().set(DOTS_SIZE, 400).apply();
  for (uint32_t at : {0u, 1u}) {
    SCOPED_TRACE(at);
    kit::SnapBuilder b = sea(0, 0, 200, 0, -10);
    kit::SnapPoly wall;  // a ground-coloured index, so dots would show on it
    wall.world = {{-800, 1500, 0}, {800, 1500, 0}, {800, 1500, 200}, {-800, 1500, 200}};
    wall.fill_col = wall.line_col = 60;
    b.poly(wall).dots(at);
    draw(b.install());
    int on_wall = 0, elsewhere = 0;
    for (std::size_t i = 0; i < enh_rs.plane_bytes; ++i) {
      if (!enh_rs.ibuf[i]) continue;
      (enh_rs.sbuf[i] == 60 ? on_wall : elsewhere)++;
    }
    EXPECT_GT(elsewhere, 0);
    if (at == 0) {
      EXPECT_EQ(on_wall, 0);
    } else {
      EXPECT_GT(on_wall, 0);
    }
  }
}

TEST_F(EnhDots, BandBordersSplitASquareWithoutASeam) {
  DotSet().set(DOTS_SIZE, 400).set(DOTS_SPECKLE, 0).apply();
  draw(sea(0, 0, 60, 0, -12).install());
  const enh_render_state& R = enh_rs;
  int split = 0;
  for (uint32_t i = 0; i < R.ndot; ++i) {
    const double r = R.dh[i];
    const int n = std::max(1, static_cast<int>(2 * r + 0.5));
    const int x0 = static_cast<int>(std::floor(R.du[i] - r + 0.5)), y0 = static_cast<int>(std::floor(R.dv[i] - r + 0.5));
    if (x0 < R.rx0 || y0 < R.ry0 || x0 + n > R.rx1 || y0 + n > R.ry1) continue;
    if ((y0 - R.ry0) / ENH_BAND_ROWS != (y0 + n - 1 - R.ry0) / ENH_BAND_ROWS) ++split;
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw) + static_cast<std::size_t>(x);
        if (R.sbuf[at] < ENH_DOT_COLOURS) {
          ASSERT_GE(R.ibuf[at], R.dI[i]) << x << "," << y;
        }
      }
  }
  EXPECT_GT(split, 0);
}

TEST_F(EnhDots, ACameraLookingUpBuildsNoDots) {
  draw(sea(0, 0, 300, 0, 60).install());
  EXPECT_EQ(enh_rs.ndot, 0u);
}

// On a grazing view over the sea the share of far samples under a dot
// stays near the cap.
TEST_F(EnhDots, FarDotsStayWithinTheCoverageCap) {
  struct Case {
    int cover, far;
  } cases[] = {{8, 2}, {8, 3}, {20, 3}, {50, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cover << " " << c.far);
    DotSet().set(DOTS_SPECKLE, 0).set(DOTS_RANGE, 64).set(DOTS_FAR, c.far).set(DOTS_COVER, c.cover).apply();
    kit::SnapBuilder b = sea(0, 0, 40, 0, -1);
    draw(b.install());
    const enh_render_state& R = enh_rs;
    const double kk = k(), Rr = 64 * 1024.0;
    long under = 0, total = 0;
    for (int y = R.ry0; y < R.ry1; ++y) {
      const double zc = 100 - (y + 0.5) / kk;
      const kit::Mat9 m = b.cam();
      for (int x = R.rx0; x < R.rx1; ++x) {
        const double xc = (x + 0.5) / kk - 160;
        double ray[3];
        for (int i = 0; i < 3; ++i) ray[i] = m[3 * i] * xc + m[3 * i + 1] * 256 + m[3 * i + 2] * zc;
        if (!(ray[2] < 0)) continue;
        const double t = -40 / ray[2], d = std::hypot(ray[0] * t, ray[1] * t);
        if (d < Rr / 4 || d > Rr * 0.6) continue;  // far, before the fade
        ++total;
        under += R.ibuf[static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw) + static_cast<std::size_t>(x)] != 0;
      }
    }
    ASSERT_GT(total, 1000);
    EXPECT_GT(under, 0);
    EXPECT_LE(static_cast<double>(under) / static_cast<double>(total), c.cover / 100.0 * 1.5);
  }
}

// The speckle: nothing within the fade start, about the speckle's share of
// the ground beyond the range, in between less; on a rolled camera so that
// the distance bounds cross the sample rows at a slant.
TEST_F(EnhDots, TheSpeckleCoversItsShareOfTheFarGround) {
  DotSet().set(DOTS_RANGE, 4).set(DOTS_SPECKLE, 40).apply();
  kit::SnapBuilder b = sea(0, 0, 150, 30, 8, 25);
  draw(b.install());
  const enh_render_state& R = enh_rs;
  ASSERT_EQ(R.far_on, 1);
  std::vector<uint8_t> under_dot(R.plane_bytes, 0);
  for (uint32_t i = 0; i < R.ndot; ++i) {
    const int n = std::max(1, static_cast<int>(2 * R.dh[i] + 0.5));
    const int x0 = static_cast<int>(std::floor(R.du[i] - R.dh[i] + 0.5)), y0 = static_cast<int>(std::floor(R.dv[i] - R.dh[i] + 0.5));
    for (int y = std::max(0, y0); y < std::min(R.sh, y0 + n); ++y)
      for (int x = std::max(0, x0); x < std::min(R.sw, x0 + n); ++x)
        under_dot[static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw) + static_cast<std::size_t>(x)] = 1;
  }
  const double kk = k(), Rr = 4 * 1024.0, r0 = 0.6 * Rr;
  const kit::Mat9 m = b.cam();
  long n_near = 0, hit_near = 0, n_mid = 0, hit_mid = 0, n_far = 0, hit_far = 0;
  for (int y = R.ry0; y < R.ry1; ++y)
    for (int x = R.rx0; x < R.rx1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(R.sw) + static_cast<std::size_t>(x);
      if (under_dot[at] || R.sbuf[at] != 50) continue;
      const double xc = (x + 0.5) / kk - 160, zc = 100 - (y + 0.5) / kk;
      double ray[3];
      for (int i = 0; i < 3; ++i) ray[i] = m[3 * i] * xc + m[3 * i + 1] * 256 + m[3 * i + 2] * zc;
      if (!(ray[2] < -1e-6)) continue;
      const double t = -150 / ray[2], d = std::hypot(ray[0] * t, ray[1] * t);
      const bool hit = R.ibuf[at] != 0;
      if (d < r0 * 0.999) {
        ++n_near, hit_near += hit;
      } else if (d > r0 * 1.001 && d < Rr * 0.999) {
        ++n_mid, hit_mid += hit;
      } else if (d > Rr * 1.001) {
        ++n_far, hit_far += hit;
        if (hit) {
          ASSERT_EQ(R.ibuf[at], 60 * 255 / 100);
        }
      }
    }
  ASSERT_GT(n_near, 1000);
  ASSERT_GT(n_mid, 1000);
  ASSERT_GT(n_far, 10000);
  EXPECT_EQ(hit_near, 0);
  const double far_share = static_cast<double>(hit_far) / static_cast<double>(n_far);
  const double mid_share = static_cast<double>(hit_mid) / static_cast<double>(n_mid);
  EXPECT_NEAR(far_share, 0.4, 0.05);
  EXPECT_GT(mid_share, 0.02);
  EXPECT_LT(mid_share, far_share);
}

// The speckle's four- and eight-samples-at-a-time forms against the
// one-sample form,
// bit for bit: resolutions whose samples per pixel are and are not a power
// of two, low and high eyes, steep and grazing views, rolled cameras, the
// fade at either end, and ground coordinates beyond the vector floor's
// range (those lanes fall back to the one-sample form).
TEST_F(EnhDots, TheSpeckleIsTheSameSeveralSamplesAtATime) {
  struct Case {
    int scale, aa;
    DotSet dots;
    double x, y, alt, heading, pitch, roll;
  } cases[] = {
      {4, 2, DotSet(), 0, 0, 150, 0, -3, 0},
      {4, 2, DotSet(), 500, -900, 3000, 200, -10, 30},
      {4, 2, DotSet().set(DOTS_SPECKLE, 40), 7, 3, 7900, 45, -45, 10},
      {3, 2, max_dots(), 300, 200, 600, 80, -2, -15},
      {4, 1, DotSet().set(DOTS_RANGE, 1).set(DOTS_FADE, 0).set(DOTS_SPECKLE, 40), 0, 0, 40, 300, 0, 5},
      {2, 3, DotSet().set(DOTS_FADE, 100).set(DOTS_SPECKLE, 40), -40, 60, 900, 130, -6, 0},
      {4, 2, DotSet().set(DOTS_SPECKLE, 40), 3e15, -2e15, 500, 10, -1, 3},
      {4, 2, DotSet().set(DOTS_SPECKLE, 20), 1e9, 1e9, 50, 250, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alt " << c.alt << " pitch " << c.pitch << " scale " << c.scale << " aa " << c.aa);
    start(c.scale, c.aa);
    c.dots.apply();
    const enh_snapshot* s = sea(c.x, c.y, c.alt, c.heading, c.pitch, c.roll).install();
    std::vector<uint8_t> want[2];
    long lit = 0;
    for (const int lanes : {1, 4, 8}) {
      SCOPED_TRACE(lanes);
      enh_dots_lanes = lanes;
      std::memset(enh_rs.ibuf, 0, enh_rs.plane_bytes);
      std::memset(enh_rs.dbuf, 0, enh_rs.plane_bytes);
      draw(s);
      ASSERT_EQ(enh_rs.far_on, 1);
      if (lanes == 1) {
        want[0].assign(enh_rs.ibuf, enh_rs.ibuf + enh_rs.plane_bytes);
        want[1].assign(enh_rs.dbuf, enh_rs.dbuf + enh_rs.plane_bytes);
        for (const uint8_t w : want[0]) lit += w == enh_rs.far_i;
        continue;
      }
      EXPECT_TRUE(std::equal(want[0].begin(), want[0].end(), enh_rs.ibuf));
      EXPECT_TRUE(std::equal(want[1].begin(), want[1].end(), enh_rs.dbuf));
    }
    enh_dots_lanes = 8;
    EXPECT_GT(lit, 500);
  }
}

TEST_F(EnhDots, ThePlanesAreTheSameForAnyBandOrder) {
  max_dots().apply();
  const enh_snapshot* s = sea(300, -200, 90, 15, -3, 4).install();
  draw(s);
  ASSERT_GT(enh_rs.ndot, 100u);
  std::vector<std::vector<uint8_t>> first;
  const enh_parallel_fn orders[] = {kit::enh_parallel_serial, kit::enh_parallel_reverse, host_parallel};
  for (enh_parallel_fn order : orders) {
    std::memset(enh_rs.ibuf, 0xEE, enh_rs.plane_bytes);
    std::memset(enh_rs.dbuf, 0xEE, enh_rs.plane_bytes);
    enh_set_parallel(order);
    draw(s);
    std::vector<std::vector<uint8_t>> planes;
    for (const uint8_t* p : {enh_rs.sbuf, enh_rs.ibuf, enh_rs.dbuf, enh_rs.abuf, enh_rs.tbuf})
      planes.emplace_back(p, p + enh_rs.plane_bytes);
    if (first.empty())
      first = planes;
    else
      EXPECT_TRUE(first == planes);
  }
}

TEST_F(EnhDots, AListThatCannotGrowStopsTheGame) {
  // The dot lists given up, so that they grow from nothing (an earlier
  // test may have left them larger than this scene needs).
  const auto drop_lists = [] {
    std::free(enh_rs.du), std::free(enh_rs.dv), std::free(enh_rs.dh), std::free(enh_rs.dI), std::free(enh_rs.dworld);
    enh_rs.du = enh_rs.dv = enh_rs.dh = nullptr;
    enh_rs.dI = nullptr;
    enh_rs.dworld = nullptr;
    enh_rs.dot_cap = 0;
  };
  max_dots().apply();
  const enh_snapshot* s = sea(0, 0, 90, 0, -3).install();
  enh_rs.ndot = 0;
  drop_lists();
  draw(s);  // planes and lists of this size, dots within capacity
  ASSERT_GT(enh_rs.ndot, 0u);
  const uint32_t cap = enh_rs.dot_cap;
  drop_lists();
  enh_test_fail_growth_after(0);
  EXPECT_EQ(kit::fatal_message([&] { draw(s); }), "enhanced view: out of memory");
  enh_test_fail_growth_after(-1);
  draw(s);
  EXPECT_EQ(enh_rs.dot_cap, cap);
}

// ---- The anti-flicker property ------------------------------------------------------------

TEST_F(EnhDots, SixtyRefreshesOfLevelFlightKeepEveryDotOnItsWorldPoint) {
  std::map<CellKey, std::pair<double, double>> where;
  int seen_again = 0;
  for (int f = 0; f < 60; ++f) {
    // 50 units a refresh along a heading of 20 degrees, at 180 up.
    const double s = 50.0 * f;
    draw(sea(s * std::sin(0.349066), s * std::cos(0.349066), 180, 20, -6).install());
    ASSERT_GT(enh_rs.ndot, 20u);
    for (const enh_dot_world& w : copy_dots().world) {
      auto [it, fresh] = where.try_emplace(cell_of(w), w.x, w.y);
      if (fresh) continue;
      ++seen_again;
      ASSERT_EQ(it->second.first, w.x) << f;
      ASSERT_EQ(it->second.second, w.y) << f;
    }
  }
  EXPECT_GT(seen_again, 1000);
}

// ---- By-eye golden frames -------------------------------------------------------------
// The dots and the speckle depend on every rounding of the renderer and
// the composition: these frames were reviewed by eye and are kept to catch
// unintended change (golden/README.md); VRNH_WRITE_GOLDEN=1 writes them anew.

TEST_F(EnhDots, ByEyeLowPassOverTheSea) {
  std::vector<uint32_t> pal(256);
  for (uint32_t i = 0; i < 256; ++i) pal[i] = i * 0x010101u;
  for (uint32_t i = 0; i < 16; ++i) pal[140 + i] = (70 + i * 8) << 16 | (110 + i * 7) << 8 | (190 + i * 4);
  pal[50] = 0x1E3C6E;  // sea
  pal[60] = 0xC8D2DC;  // dots over it
  std::vector<uint8_t> table(ENH_DOT_COLOURS, 60);
  struct Case {
    const char* file;
    DotSet dots;
  } cases[] = {{"enh_dots.png", DotSet()}, {"enh_dots_max.png", max_dots()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kit::enh_start(true, false, 1);
    enh_init(true, 1, 2, false);
    enh_init_stage2(3, true, false);
    enh_set_parallel(kit::enh_parallel_serial);
    c.dots.apply();
    sea(0, 0, 300, 10, -20).dot_colours(table).install();
    std::vector<uint32_t> pic(64000, 0), got(64000);
    ASSERT_EQ(enh_compose(pic.data(), kit::enh_tags_all().data(), pal.data(), 0xA000, 1, got.data()), 1);
    const std::string path = std::string(VRNH_TESTS_DIR) + "/enhanced/golden/" + c.file;
    if (std::getenv("VRNH_WRITE_GOLDEN")) {
      ASSERT_TRUE(kit::golden_write(path, got));
    }
    EXPECT_EQ(kit::golden_diff(path, got, c.file), "");
  }
}

}  // namespace

}  // namespace test_enhanced_enh_dots
