// The enhanced view's high-resolution renderer: its planes against the
// independent model for synthetic snapshots at several scales, the region
// and span tables, the polygon rules, the haze tables, the movement between
// two snapshots, the same planes for any band order, and its bad-data and
// out-of-memory behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "core/prog.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_capture.h"
#include "kit/kit_enh_model.h"
#include "kit/kit_enh_render.h"

namespace test_enhanced_enh_render {

namespace {

class EnhRender : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::catch_fatal_and_exit();
    start(4, 2);
  }
  void TearDown() override { enh_reset(); }
  // The view on at this scale and aa, haze as told, bands in order.
  static void start(int scale, int aa, bool wide = false, bool haze = false) {
    enh_reset();
    enh_init(true, scale, aa, wide);
    enh_init_stage2(3, true, haze);
    enh_set_parallel(kit::enh_parallel_serial);
  }
  static void draw(const enh_snapshot* s, const enh_snapshot* prev, double t, const uint8_t* tags) {
    int w = 0, h = 0, side = 0, w43 = 0;
    enh_frame_size(&w, &h, &side, &w43);
    render(s, prev, t, w, h, side / enh_scale, tags);
  }
  // Every sample the model has a say in carries its index, without blends.
  static ::testing::AssertionResult planes_match(const std::string& name, const kit::EnhModelPlanes& m) {
    const enh_render_state& R = enh_rs;
    if (R.sw != m.sw || R.sh != m.sh)
      return ::testing::AssertionFailure() << "planes " << R.sw << "x" << R.sh << ", model " << m.sw << "x" << m.sh;
    const std::size_t n = static_cast<std::size_t>(m.sw) * static_cast<std::size_t>(m.sh);
    std::vector<uint32_t> got(n), want(n);
    auto colour = [](int i) { return static_cast<uint32_t>(i) * 0x9E3779u & 0xFFFFFFu; };
    for (std::size_t i = 0; i < n; ++i) {
      const bool blended = R.abuf[i] != 0 || R.ibuf[i] != 0;
      got[i] = colour(R.sbuf[i]) ^ (blended ? 0x808080u : 0u);
      want[i] = m.index[i] < 0 ? got[i] : colour(m.index[i]);
    }
    std::string why;
    if (kit::enh_frames_equal(name, got.data(), want.data(), m.sw, m.sh, &why))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
  }
};

// A quad with vertices on binary fractions in front of the default camera.
kit::SnapBuilder& quad(kit::SnapBuilder& b, uint8_t colour = 40) {
  return b.screen_poly({{40.25, 30.5}, {250.75, 50.25}, {200.5, 170.75}, {60.125, 140.25}}, 256, 1, colour, colour);
}

// A deterministic scatter of n triangles and quads on 1/16 fractions.
void scatter(kit::SnapBuilder& b, int n, uint32_t seed) {
  uint32_t r = seed;
  auto next = [&r](int range) {
    r = r * 1664525u + 1013904223u;
    return static_cast<int>((r >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < n; ++i) {
    const double cx = 10 + next(300), cy = 10 + next(180);
    std::vector<std::array<double, 2>> v;
    const int nv = 3 + i % 2;
    for (int j = 0; j < nv; ++j) {
      const double a = (j * 6.283185307179586) / nv + next(100) / 100.0;
      const double rad = 6 + next(30);
      v.push_back({std::floor((cx + rad * std::cos(a)) * 16) / 16, std::floor((cy + rad * std::sin(a)) * 16) / 16});
    }
    const auto c = static_cast<uint8_t>(20 + i);
    b.screen_poly(v, 256, 1, c, c);
  }
}

}  // namespace

// ---- Golden planes against the model -------------------------------------------------

TEST_F(EnhRender, OneQuadAtEachScaleAndAaMatchesTheModel) {
  const int cases[][2] = {{1, 1}, {2, 1}, {1, 3}, {4, 2}, {3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c[0] << " aa " << c[1]);
    start(c[0], c[1]);
    kit::SnapBuilder b;
    quad(b);
    const auto tags = kit::enh_tags_all();
    draw(b.install(), nullptr, 1, tags.data());
    EXPECT_TRUE(planes_match("enh_quad_" + std::to_string(c[0]) + "_" + std::to_string(c[1]),
                             kit::enh_model_render(b, c[0], c[1], false, tags.data())));
  }
}

TEST_F(EnhRender, SkyBandsGroundAndThirtyPolygonsMatchTheModel) {
  kit::SnapBuilder b;
  b.sky(100, 50, 6, 2, 12);
  scatter(b, 30, 7);
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_TRUE(planes_match("enh_scene30", kit::enh_model_render(b, 4, 2, false, tags.data())));
}

TEST_F(EnhRender, ATiltedHorizonWithAndWithoutBandsMatchesTheModel) {
  for (int bands : {0, 5}) {
    kit::SnapBuilder b;
    b.camera(20, 7.5, 23).sky(64, 30, static_cast<uint8_t>(bands), 3, 9);
    const auto tags = kit::enh_tags_all();
    draw(b.install(), nullptr, 1, tags.data());
    EXPECT_TRUE(planes_match("enh_horizon" + std::to_string(bands), kit::enh_model_render(b, 4, 2, false, tags.data())));
  }
}

TEST_F(EnhRender, ACockpitMaskKeepsItsPixels) {
  start(2, 2);
  auto tags = kit::enh_tags_all();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (y >= 130 || (x >= 150 && x < 170) || (y == 40 && x % 7 == 3)) tags[y * 320 + x] = 2;
  kit::SnapBuilder b;
  b.sky(100, 50, 4, 2, 20);
  scatter(b, 12, 3);
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_TRUE(planes_match("enh_cockpit", kit::enh_model_render(b, 2, 2, false, tags.data())));
}

TEST_F(EnhRender, AFullWidthWideViewPaintsTheBarsANarrowerOneLeavesThem) {
  start(2, 1, true);
  const auto tags = kit::enh_tags_all();
  kit::SnapBuilder b;
  b.sky(100, 50, 3, 4, 15).screen_poly({{-40.5, 20.25}, {360.75, 60.5}, {100.25, 180.5}}, 256, 1, 9, 9);
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.rx0, 0);
  EXPECT_EQ(enh_rs.rx1, 426 * 2);
  EXPECT_TRUE(planes_match("enh_wide_full", kit::enh_model_render(b, 2, 1, true, tags.data())));

  kit::SnapBuilder n;
  n.clip(20, 299, 10, 189).sky(100, 50).screen_poly({{30.5, 20.25}, {290.75, 60.5}, {100.25, 180.5}}, 256, 1, 9, 9);
  draw(n.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.rx0, (20 + 53) * 2);
  EXPECT_EQ(enh_rs.rx1, (300 + 53) * 2);
  EXPECT_EQ(enh_rs.ry0, 20);
  EXPECT_EQ(enh_rs.ry1, 380);
  EXPECT_TRUE(planes_match("enh_wide_narrow", kit::enh_model_render(n, 2, 1, true, tags.data())));
}

TEST_F(EnhRender, AViewerFrameDrawsOverItsPageCopy) {
  start(2, 2);
  std::vector<uint8_t> page(64000);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
  std::vector<uint8_t> tags(64000, 0);
  for (int y = 30; y < 170; ++y)
    for (int x = 40; x < 280; ++x) tags[y * 320 + x] = 1;
  kit::SnapBuilder b;
  b.clip(40, 279, 30, 169).viewer(page).screen_poly({{80.25, 50.5}, {200.75, 60.125}, {150.5, 150.25}}, 256, 1, 77, 77);
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_TRUE(planes_match("enh_viewer", kit::enh_model_render(b, 2, 2, false, tags.data())));
}

// ---- Region and spans ---------------------------------------------------------------

TEST_F(EnhRender, SpansMergeShortGapsAndStopAtTwentyFour) {
  start(1, 1);
  std::vector<uint8_t> tags(64000, 0);
  tags[10 * 320 + 100] = 1;  // row 10: 1 0 1
  tags[10 * 320 + 102] = 1;
  for (int i = 0; i < 30; ++i) tags[20 * 320 + 10 * i] = 1;  // row 20: 30 runs 9 apart
  kit::SnapBuilder b;
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.nruns[10], 1);
  EXPECT_EQ(enh_rs.runs[10][0][0], 100);
  EXPECT_EQ(enh_rs.runs[10][0][1], 103);
  EXPECT_EQ(enh_rs.nruns[20], 24);
  EXPECT_EQ(enh_rs.runs[20][23][0], 230);
  EXPECT_EQ(enh_rs.runs[20][23][1], 291);
  EXPECT_EQ(enh_rs.rlo[20], 0);
  EXPECT_EQ(enh_rs.rhi[20], 291);
  EXPECT_EQ(enh_rs.nruns[0], 0);
  EXPECT_EQ(enh_rs.rlo[0], enh_rs.rhi[0]);
}

// ---- Polygon rules --------------------------------------------------------------------

TEST_F(EnhRender, OutlinesFollowTheFillAndLineColours) {
  struct Case {
    uint8_t fill_on, fill, line;
    uint32_t prims;
    uint8_t last;
  };
  const Case cases[] = {{1, 12, 12, 1, 12}, {1, 12, 15, 5, 15}, {0, 12, 15, 4, 15}};
  const auto tags = kit::enh_tags_all();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.fill_on} << " " << int{c.fill} << "/" << int{c.line});
    kit::SnapBuilder b;
    b.screen_poly({{40, 30}, {250, 50}, {200, 170}, {60, 140}}, 256, c.fill_on, c.fill, c.line);
    draw(b.install(), nullptr, 1, tags.data());
    ASSERT_EQ(enh_rs.nprim, c.prims);
    EXPECT_EQ(enh_rs.prim[c.prims - 1].colour, c.last);
    EXPECT_EQ(enh_rs.prim[0].colour, c.fill_on ? c.fill : c.line);
  }
}

TEST_F(EnhRender, APolygonOfTwoHundredVerticesIsDrawnWithItsFirstSixtyFour) {
  std::vector<std::array<double, 2>> v;
  for (int i = 0; i < 200; ++i) {
    const double a = 6.283185307179586 * i / 64;  // the first 64 close a circle
    v.push_back({160 + (i < 64 ? 50 : 150) * std::cos(a), 100 + (i < 64 ? 50 : 90) * std::sin(a)});
  }
  kit::SnapBuilder b;
  b.screen_poly(v, 256, 1, 33, 33);
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  ASSERT_EQ(enh_rs.nprim, 1u);
  EXPECT_EQ(enh_rs.prim[0].count, 64);
  const int k = enh_rs.run_sai;
  EXPECT_EQ(enh_rs.sbuf[static_cast<std::size_t>(100 * k) * enh_rs.sw + 160 * k], 33);
  EXPECT_NE(enh_rs.sbuf[static_cast<std::size_t>(100 * k) * enh_rs.sw + 280 * k], 33);  // only in the later vertices
}

TEST_F(EnhRender, AFarPolygonSmallerThanASampleStillSetsOneSample) {
  start(1, 1);
  kit::SnapBuilder b;
  b.screen_poly({{100.0625, 50.0625}, {100.25, 50.125}, {100.125, 50.375}}, 256, 1, 21, 21);
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  ASSERT_EQ(enh_rs.nprim, 1u);
  EXPECT_EQ(enh_rs.prim[0].count, 1);
  EXPECT_EQ(enh_rs.sbuf[50 * enh_rs.sw + 100], 21);
}

TEST_F(EnhRender, PolygonsAreClippedAtTheNearPlaneHalvedForTracers) {
  // A triangle with one vertex at depth 20: in front of a tracer's near (16),
  // behind the plain near (32).
  auto tri = [](int16_t object) {
    kit::SnapPoly p;
    p.world = {{-100, 200, 1000}, {100, 200, 1000}, {0, 20, 1010}};
    p.fill_col = p.line_col = 5;
    p.object = object;
    return p;
  };
  kit::SnapObject tracer;
  tracer.tracer = 1;
  tracer.key = 9;
  kit::SnapBuilder b;
  b.object(tracer).poly(tri(-1)).poly(tri(0));
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  ASSERT_EQ(enh_rs.nprim, 2u);
  EXPECT_EQ(enh_rs.prim[0].count, 4);  // clipped to a quad
  EXPECT_EQ(enh_rs.prim[1].count, 3);  // whole
  for (int i = 0; i < 4; ++i) EXPECT_LE(enh_rs.pa[enh_rs.prim[0].first + static_cast<uint32_t>(i)], 1.0 / 32 + 1e-12);
}

TEST_F(EnhRender, ASingleVertexPolygonIsASquareOfTheLineWidth) {
  const auto tags = kit::enh_tags_all();
  for (uint8_t fill_on : {uint8_t{1}, uint8_t{0}}) {
    kit::SnapBuilder b;
    b.screen_poly({{100.5, 60.5}}, 256, fill_on, 70, 71);
    draw(b.install(), nullptr, 1, tags.data());
    ASSERT_EQ(enh_rs.nprim, 1u);
    const int k = enh_rs.run_sai;  // 8: a square of 4 samples around the centre
    const std::size_t at = static_cast<std::size_t>(60 * k + k / 2) * enh_rs.sw + 100 * k + k / 2;
    EXPECT_EQ(enh_rs.sbuf[at], fill_on ? 70 : 71);
    EXPECT_EQ(enh_rs.sbuf[at + 1], fill_on ? 70 : 71);
    EXPECT_NE(enh_rs.sbuf[at + 3], fill_on ? 70 : 71);
  }
}

TEST_F(EnhRender, AProjectionScaleOfZeroIsNotEnhanced) {
  kit::SnapBuilder b;
  quad(b).scale(0);
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_GE(enh_rs.rx0, enh_rs.rx1);
  EXPECT_EQ(enh_rs.nprim, 0u);
}

// ---- Haze -----------------------------------------------------------------------------

TEST_F(EnhRender, TheHazeTableFollowsTheDistance) {
  start(4, 2, false, true);
  kit::SnapBuilder b;
  b.sky(100, 50);
  const auto tags = kit::enh_tags_all();
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.fog_on, 1);
  EXPECT_EQ(enh_rs.fog_col, 115);
  EXPECT_EQ(enh_rs.hz_lut[0], 0);
  EXPECT_EQ(enh_rs.hz_lut[128], 100);
  EXPECT_EQ(enh_rs.hz_lut[256], 161);
  EXPECT_EQ(enh_rs.hz_lut[2049], 255);
  EXPECT_EQ(enh_haze_weight(0, 0, 0), 255);
  EXPECT_EQ(enh_haze_weight(-1, 0, 0), 255);
  // Built once per view distance.
  enh_rs.hz_lut[5] = 99;
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.hz_lut[5], 99);
  enh_init_stage2(4, true, true);
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.hz_lut[5], 5);  // round((1 - e^(-5/256)) x 255)
  EXPECT_DOUBLE_EQ(enh_rs.fog_k, 1.0 / (4 * 250000.0));
}

namespace {
struct HazeSteps {
  std::vector<int> asked;
  int jump_at;
};
int haze_steps_weight(int x, void* ctx) {
  auto& h = *static_cast<HazeSteps*>(ctx);
  h.asked.push_back(x);
  return x < h.jump_at ? x / 16 : 100;  // slow rise, then a jump
}
}  // namespace

TEST_F(EnhRender, AHazeStepWithAJumpIsCutToEight) {
  struct Case {
    int jump_at;
    std::vector<int> asked;
  };
  const Case cases[] = {{1000, {0, 32, 64, 70}},          // smooth: steps of 32, the last to the end
                        {40, {0, 32, 64, 40, 70}}};       // the step over the jump: 8 samples
  for (const Case& c : cases) {
    HazeSteps h{{}, c.jump_at};
    uint8_t row[80] = {};
    enh_haze_span(row, 0, 70, haze_steps_weight, &h);
    EXPECT_EQ(h.asked, c.asked) << "jump at " << c.jump_at;
    EXPECT_EQ(row[0], 0);
    if (c.jump_at == 40) {
      EXPECT_EQ(row[40], 100);  // exact at a step end
      EXPECT_EQ(row[39], (2 * 256 + 128 + 7 * (98 * 256 / 8)) >> 8);
    }
  }
}

// ---- Movement between snapshots -------------------------------------------------------

namespace {
const kit::Mat9 IDENT{1, 0, 0, 0, 1, 0, 0, 0, 1};
const kit::Mat9 ROT180{-1, 0, 0, 0, -1, 0, 0, 0, 1};
constexpr double PI_DEG = 3.141592653589793 / 180;  // radians a degree
// World to object for a turn about the view axis (world y).
kit::Mat9 turn_about_y(double deg) {
  const double c = std::cos(deg * PI_DEG), s = std::sin(deg * PI_DEG);
  return {c, 0, -s, 0, 1, 0, s, 0, c};
}
// A square around an object at (x, 256, 1000) seen by the default camera,
// with the object's record; its corners turned about the centre by drawn
// (centre + drawn transposed x offset), where the renderer puts the corners
// of an unturned object that it draws with the orientation drawn.
void object_square(kit::SnapBuilder& b, double x, const kit::Mat9& r, uint32_t key, uint8_t shadow = 0,
                   kit::Vec3 tracer_step = {}, const kit::Mat9& drawn = IDENT) {
  kit::SnapObject o;
  o.key = key;
  o.position = {x, 256, 1000};
  o.r = r;
  o.shadow = shadow;
  o.tracer = (tracer_step[0] != 0) ? 1 : 0;
  o.tracer_step = tracer_step;
  b.object(o);
  kit::SnapPoly p;
  const kit::Vec3 offsets[4] = {{-20.5, 0, 10.25}, {30.5, 0, 10.25}, {30.5, 0, -9.75}, {-20.5, 0, -9.75}};
  for (const kit::Vec3& v : offsets) {
    kit::Vec3 w = o.position;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) w[i] += drawn[3 * j + i] * v[j];
    p.world.push_back(w);
  }
  p.fill_col = p.line_col = 60;
  p.object = 0;
  b.poly(p);
}
}  // namespace

TEST_F(EnhRender, WithoutMovementTheSnapshotIsDrawnAsCaptured) {
  kit::SnapBuilder prev_b, b;
  prev_b.eye(50, -30, 900).camera(30);
  object_square(prev_b, 0, IDENT, 1);
  const enh_snapshot* prev = prev_b.install();
  object_square(b, 64, IDENT, 1);
  const enh_snapshot* snap = b.install();
  const auto tags = kit::enh_tags_all();
  for (double t : {1.0, 2.0}) {
    draw(snap, prev, t, tags.data());
    EXPECT_TRUE(planes_match("enh_as_captured", kit::enh_model_render(b, 4, 2, false, tags.data())));
  }
  draw(snap, nullptr, 0.5, tags.data());
  EXPECT_TRUE(planes_match("enh_no_prev", kit::enh_model_render(b, 4, 2, false, tags.data())));
}

// The object is drawn at its place and orientation between the two
// snapshots, from the earlier one at t = 0 to the later one at t = 1. The
// square stands unturned in the later snapshot at x = 64; the earlier one
// has it at prev_x with the orientation prev_r.
TEST_F(EnhRender, ObjectsMoveAndTurnByTheFactorAndTurnsOverNinetyDegreesJump) {
  struct Case {
    const char* name;
    double prev_x;
    kit::Mat9 prev_r;
    uint32_t prev_key;
    uint8_t shadow;
    double t;
    kit::Mat9 r;          // the object's orientation in both snapshots' records
    double want_x;        // where the square is drawn
    kit::Mat9 want_turn;  // and how it is turned
  };
  // 80 degrees at t = 0.25: 3/4 R80 + 1/4 I is a turn about y scaled, by
  // atan2(3 sin 80, 1 + 3 cos 80) = 62.76 degrees (from the later
  // orientation's end, 3/4 I + 1/4 R80, it would be 17.24).
  const double turn_quarter = std::atan2(3 * std::sin(80 * PI_DEG), 1 + 3 * std::cos(80 * PI_DEG)) / PI_DEG;
  const kit::Mat9 R30 = turn_about_y(30);
  const Case cases[] = {
      {"turned", 0, ROT180, 1, 0, 0.5, IDENT, 32, IDENT},    // orientation jumps to the new one, position halfway
      // 80 degrees: (R80 + I) / 2 is R40 scaled by cos 40, orthonormalised R40.
      {"turned_80", 0, turn_about_y(80), 1, 0, 0.5, IDENT, 32, turn_about_y(40)},
      {"turned_80_quarter", 0, turn_about_y(80), 1, 0, 0.25, IDENT, 16, turn_about_y(turn_quarter)},
      // 100 degrees: the nine products sum to 1 + 2 cos 100 = 0.65, at most 1: a jump.
      {"turned_100", 0, turn_about_y(100), 1, 0, 0.5, IDENT, 32, IDENT},
      // Turned 30 degrees in both: Ri = R30, D = R30 transposed x R30 = I,
      // drawn as captured, only moved.
      {"same_30", 0, R30, 1, 0, 0.5, R30, 32, IDENT},
      {"shadow", 0, ROT180, 1, 1, 0.5, IDENT, 32, IDENT},    // a shadow only moves
      {"unmatched", 0, IDENT, 2, 0, 0.5, IDENT, 64, IDENT},  // another key: drawn as captured
      {"far", -40000, IDENT, 1, 0, 0.5, IDENT, 64, IDENT},   // more than 30000 apart: as captured
  };
  const auto tags = kit::enh_tags_all();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SnapBuilder pb, b, want;
    object_square(pb, c.prev_x, c.prev_r, c.prev_key, c.shadow);
    const enh_snapshot* prev = pb.install();
    object_square(b, 64, c.r, 1, c.shadow);
    const enh_snapshot* snap = b.install();
    draw(snap, prev, c.t, tags.data());
    object_square(want, c.want_x, IDENT, 1, 0, {}, c.want_turn);
    EXPECT_TRUE(planes_match(std::string("enh_move_") + c.name, kit::enh_model_render(want, 4, 2, false, tags.data())));
  }
}

TEST_F(EnhRender, ATracerTrailsItsStepUntilTheSnapshotsPose) {
  kit::SnapBuilder pb, b, want;
  object_square(pb, 0, IDENT, 5);
  const enh_snapshot* prev = pb.install();
  object_square(b, 64, IDENT, 5, 0, {-32, 0, 0});
  const enh_snapshot* snap = b.install();
  const auto tags = kit::enh_tags_all();
  draw(snap, prev, 0.25, tags.data());  // s = 0.75: 24 units back
  object_square(want, 40, IDENT, 1);
  EXPECT_TRUE(planes_match("enh_tracer", kit::enh_model_render(want, 4, 2, false, tags.data())));
}

// ---- Band order ----------------------------------------------------------------------

TEST_F(EnhRender, ThePlanesAreTheSameForAnyBandOrder) {
  struct Setting {
    int scale, aa;
    bool wide;
  };
  const Setting settings[] = {{4, 2, false}, {4, 3, false}, {4, 2, true}};
  const enh_parallel_fn orders[] = {kit::enh_parallel_serial, kit::enh_parallel_reverse, host_parallel};
  for (const Setting& st : settings) {
    SCOPED_TRACE(testing::Message() << st.scale << " " << st.aa << " " << st.wide);
    start(st.scale, st.aa, st.wide, true);
    kit::SnapBuilder pb, b;
    pb.sky(100, 50, 5, 2, 14).camera(3, 2, 5);
    b.sky(100, 50, 5, 2, 14).camera(5, 4, 8).eye(30, 40, 1020);
    scatter(pb, 40, 11);
    scatter(b, 40, 11);
    b.screen_poly({{10, 10}, {300, 20}, {200, 190}}, 256, 0, 3, 4);
    const enh_snapshot* prev = pb.install();
    const enh_snapshot* snap = b.install();
    auto tags = kit::enh_tags_all();
    for (int x = 0; x < 320; ++x) tags[150 * 320 + x] = 2;
    draw(snap, prev, 0.4, tags.data());  // planes of this size
    std::vector<std::vector<uint8_t>> first;
    for (enh_parallel_fn order : orders) {
      std::memset(enh_rs.sbuf, 0xEE, enh_rs.plane_bytes);
      enh_set_parallel(order);
      draw(snap, prev, 0.4, tags.data());
      std::vector<std::vector<uint8_t>> planes;
      for (const uint8_t* p : {enh_rs.sbuf, enh_rs.ibuf, enh_rs.dbuf, enh_rs.abuf, enh_rs.tbuf})
        planes.emplace_back(p, p + enh_rs.plane_bytes);
      if (first.empty())
        first = planes;
      else
        EXPECT_TRUE(first == planes);
    }
  }
}

// ---- Wire lines, debug record, the dots' place ------------------------------------------

TEST_F(EnhRender, WireModeOneOutlinesTheBoxesClippedAtTheNearPlane) {
  auto box = [](double y_min, double y_max, uint8_t friendly) {
    kit::SnapBox b;
    for (int i = 0; i < 8; ++i) b.corner[static_cast<std::size_t>(i)] = {(i & 1) ? 50.0 : -50.0, (i & 2) ? y_max : y_min, (i & 4) ? 50.0 : -50.0};
    b.friendly = friendly;
    b.object = 40;  // out of range: the default transform
    return b;
  };
  const auto tags = kit::enh_tags_all();
  enh_wire = 1;
  kit::SnapBuilder b;
  b.box(box(200, 300, 1)).box(box(-100, 100, 0));
  draw(b.install(), nullptr, 1, tags.data());
  ASSERT_EQ(enh_rs.nwl, 12u + 8u);  // the second box: four edges behind, four cut
  const enh_wire_line& first = enh_rs.wl[0];
  EXPECT_EQ(first.x0, 384);
  EXPECT_EQ(first.y0, 656);
  EXPECT_EQ(first.x1, 896);
  EXPECT_EQ(first.y1, 656);
  EXPECT_EQ(first.colour, 0x00FF00u);
  EXPECT_EQ(enh_rs.wl[12].colour, 0xFF0000u);
  for (uint32_t i = 12; i < enh_rs.nwl; ++i) {
    // Cut edges end on the near plane (depth 32): 50 units off the axis
    // lie 400 game pixels out, 1600 output pixels at scale 4.
    const double far = std::max(std::abs(enh_rs.wl[i].x0 - 640), std::abs(enh_rs.wl[i].x1 - 640));
    EXPECT_LE(far, 1600 + 1e-9);
  }
  EXPECT_EQ(enh_rs.dbg.on, 0);

  enh_wire = 2;
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.nwl, 0u);
  EXPECT_EQ(enh_rs.dbg.on, 1);
  EXPECT_EQ(enh_rs.dbg.scale, 256);
  EXPECT_EQ(enh_rs.dbg.eye[2], 1000);
  EXPECT_EQ(enh_rs.dbg.range_radius, enh_dots_range * 1024.0);
}

TEST_F(EnhRender, TheDotsPlaceInThePrimitiveOrderIsNoted) {
  struct Case {
    uint32_t position;
    uint32_t at;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {9, 2}};
  const auto tags = kit::enh_tags_all();
  for (const Case& c : cases) {
    kit::SnapBuilder b;
    b.screen_poly({{10, 10}, {50, 10}, {50, 50}}, 256, 1, 3, 3).screen_poly({{60, 10}, {90, 10}, {90, 50}}, 256, 1, 4, 4);
    b.dots(c.position);
    draw(b.install(), nullptr, 1, tags.data());
    EXPECT_EQ(enh_rs.dots_at, c.at) << c.position;
  }
}

// ---- Bad data and memory ----------------------------------------------------------------

TEST_F(EnhRender, BadSnapshotsDrawNothingOutsideThePlanes) {
  const double nan = std::nan(""), inf = INFINITY;
  const auto tags = kit::enh_tags_all();
  kit::SnapBuilder b;
  b.clip(300, 20, 250, -40).sky(1, 2, 3, 4, 5);
  kit::SnapPoly huge;
  huge.world = {{-1e30, 1e30, 0}, {nan, 5, 5}, {inf, -inf, 3}, {1e20, 1e-20, 1e20}};
  huge.object = 77;
  huge.fill_col = 3;
  huge.line_col = 4;
  b.poly(huge);
  draw(b.install(), nullptr, 1, tags.data());
  EXPECT_GE(enh_rs.ry0, enh_rs.ry1);

  kit::SnapBuilder c;
  c.clip(-500, 900, -100, 900).centre(nan, 1e300).sky(1, 2);
  draw(c.install(), nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.nprim, 0u);

  kit::SnapBuilder d;
  d.clip(-500, 900, -100, 900).camera_matrix({1e300, 0, 0, 0, 0, 0, 0, 0, -1e300}).poly(huge);
  draw(d.install(), nullptr, 1, tags.data());
  EXPECT_LE(enh_rs.rx1, enh_rs.sw);
  EXPECT_LE(enh_rs.ry1, enh_rs.sh);
}

TEST_F(EnhRender, APlaneThatCannotBeHadStopsTheGame) {
  kit::SnapBuilder b;
  quad(b);
  const auto tags = kit::enh_tags_all();
  start(5, 1);
  draw(b.install(), nullptr, 1, tags.data());
  start(6, 1);  // other planes
  const enh_snapshot* s = b.install();
  enh_test_fail_growth_after(0);
  EXPECT_EQ(kit::fatal_message([&] { draw(s, nullptr, 1, tags.data()); }), "enhanced view: out of memory");
  enh_test_fail_growth_after(-1);
  draw(s, nullptr, 1, tags.data());
  EXPECT_EQ(enh_rs.nprim, 1u);
}

}  // namespace test_enhanced_enh_render

namespace test_enhanced_enh_render {

// A scene drawn through the capture hooks from the renderer's state block,
// re-rendered, against the model of the same polygons placed by hand.
TEST(EnhRenderCaptured, AHookCapturedSceneMatchesTheModel) {
  kit::enh_capture_machine(PROG_KV);
  enh_set_parallel(kit::enh_parallel_serial);
  kit::EnhStateBlock st;
  st.eye(0, 0, 1000);
  st.eye_matrix(kit::MAT16_IDENTITY, 3);
  st.object_view(kit::MAT16_IDENTITY, 3);
  st.projection(256, 160, 100);
  const std::vector<std::vector<std::array<int16_t, 2>>> polys = {
      {{-120, 80}, {100, 60}, {60, -90}, {-100, -70}},
      {{-20, 30}, {130, -10}, {10, -95}},
      {{-150, -20}, {-60, 95}, {-30, 0}, {-90, -60}, {-140, -40}}};
  kit::SnapBuilder want;
  enh_scene_begin();
  for (std::size_t p = 0; p < polys.size(); ++p) {
    const auto colour = static_cast<uint8_t>(30 + 10 * p);
    kit::enh_drawing({.fill_on = 1, .fill_col = colour, .line_col = colour});
    std::vector<uint16_t> refs;
    std::vector<std::array<double, 2>> screen;
    for (std::size_t v = 0; v < polys[p].size(); ++v) {
      const auto ref = static_cast<uint16_t>(2 * v);
      st.vertex16(ref, polys[p][v][0], 256, polys[p][v][1]);
      refs.push_back(ref);
      screen.push_back({160.0 + polys[p][v][0], 100.0 - polys[p][v][1]});
    }
    kit::enh_draw_poly(st, refs);
    want.screen_poly(screen, 256, 1, colour, colour);
  }
  enh_scene_end();
  ASSERT_NE(enh_snap_last_main, nullptr);
  ASSERT_EQ(enh_snap_last_main->polys.count, 3u);
  const auto tags = kit::enh_tags_all();
  int w = 0, h = 0, side = 0, w43 = 0;
  enh_frame_size(&w, &h, &side, &w43);
  render(enh_snap_last_main, nullptr, 1, w, h, 0, tags.data());
  const kit::EnhModelPlanes m = kit::enh_model_render(want, enh_scale, enh_aa, false, tags.data());
  std::size_t differ = 0, checked = 0;
  for (std::size_t i = 0; i < m.index.size(); ++i)
    if (m.index[i] >= 0) {
      ++checked;
      if (enh_rs.sbuf[i] != m.index[i]) ++differ;
    }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(checked, m.index.size());
  enh_reset();
}

}  // namespace test_enhanced_enh_render
