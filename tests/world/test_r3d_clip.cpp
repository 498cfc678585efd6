// Clipping of the polygon being built: the near plane (16-bit and both
// 32-bit forms) and the clip rectangle (16-bit and 32-bit), centring, and
// the 20-entry limit of the polygon arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_r3d.h"
#include "world/r3d_camera.h"
#include "world/r3d_clip.h"
#include "world/vec_math.h"

namespace test_world_r3d_clip {

namespace {

// Offsets of r3d_state, written out.
constexpr uint32_t N = 0xA4F, REFS = 0xA51, VST = 0xA79, PX = 0xC77, PY = 0xC9F, CY = 0xCEF;
constexpr uint32_t EX = 0xD17, EY = 0xF15, EZ = 0x1113, QX = 0x1311, QY = 0x150F;
constexpr uint32_t PXH = 0x170D, PYH = 0x1735, EXH = 0x17AD, EYH = 0x19AB, EZH = 0x1BA9, QXH = 0x1DA7, QYH = 0x1FA5;

struct Pt {
  int32_t x, y;
  bool operator==(const Pt&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pt& p) { return o << "(" << p.x << "," << p.y << ")"; }

struct Clip : ::testing::TestWithParam<int> {
  kit::R3dScene sc{{.id = GetParam()}};
  uint32_t s = sc.st();
  void w16(uint32_t arr, int i, int32_t v) { lin_wr16(s + arr + 2u * i, static_cast<uint16_t>(v)); }
  int16_t r16(uint32_t arr, int i) { return static_cast<int16_t>(lin_rd16(s + arr + 2u * i)); }
  void w32(uint32_t lo, uint32_t hi, int i, int32_t v) {
    w16(lo, i, static_cast<int16_t>(v & 0xFFFF));
    w16(hi, i, static_cast<int16_t>(static_cast<uint32_t>(v) >> 16));
  }
  int32_t r32(uint32_t lo, uint32_t hi, int i) {
    return static_cast<int32_t>(uint32_t{lin_rd16(s + lo + 2u * i)} | uint32_t{lin_rd16(s + hi + 2u * i)} << 16);
  }
  // The screen polygon (16-bit arrays).
  void screen(const std::vector<Pt>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      w16(PX, static_cast<int>(i), p[i].x);
      w16(PY, static_cast<int>(i), p[i].y);
    }
    lin_wr16(s + N, static_cast<uint16_t>(p.size()));
  }
  void screen32(const std::vector<Pt>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      w32(PX, PXH, static_cast<int>(i), p[i].x);
      w32(PY, PYH, static_cast<int>(i), p[i].y);
    }
    lin_wr16(s + N, static_cast<uint16_t>(p.size()));
  }
  std::vector<Pt> result() {
    std::vector<Pt> r;
    for (int i = 0; i < static_cast<int16_t>(lin_rd16(s + N)); ++i) r.push_back({r16(PX, i), r16(PY, i)});
    return r;
  }
  std::vector<Pt> result32() {
    std::vector<Pt> r;
    for (int i = 0; i < static_cast<int16_t>(lin_rd16(s + N)); ++i) r.push_back({r32(PX, PXH, i), r32(PY, PYH, i)});
    return r;
  }
  // Vertex e in eye space, its state and its projection.
  void vertex(int e, int32_t x, int32_t y, int32_t z, uint8_t state, int32_t px = 0, int32_t py = 0) {
    w32(EX, EXH, e, x);
    w32(EY, EYH, e, y);
    w32(EZ, EZH, e, z);
    w32(QX, QXH, e, px);
    w32(QY, QYH, e, py);
    lin_wr16(s + VST + 2u * e, state);
  }
  void refs(const std::vector<int>& es) {
    for (size_t i = 0; i < es.size(); ++i) lin_wr16(s + REFS + 2u * static_cast<uint32_t>(i), static_cast<uint16_t>(2 * es[i]));
    lin_wr16(s + N, static_cast<uint16_t>(es.size()));
  }
};
INSTANTIATE_TEST_SUITE_P(Programs, Clip, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

// ---- Near plane ----------------------------------------------------------------------

// Behind (-100, 28, 0) to in front (100, 228, 50) with the near plane at
// 128: the crossing is halfway, (0, 25); moved to 32 (shift 2) it is
// 4/200 of the way, (-96, 1), shifted left by 2.
TEST_P(Clip, NearIntersection16) {
  vertex(0, -100, 28, 0, 3);
  vertex(1, 100, 228, 50, 2);
  near_isect16(s, 0, 2);
  EXPECT_EQ(r16(QX, 0), 0);
  EXPECT_EQ(r16(QY, 0), 25);
  set_near(5);
  near_isect16(s, 0, 2);
  EXPECT_EQ(r16(QX, 0), -384);
  EXPECT_EQ(r16(QY, 0), 4);
  // Equal depths: the start values.
  vertex(1, 100, 28, 50, 2);
  near_isect16(s, 0, 2);
  EXPECT_EQ(r16(QX, 0), -400);
  EXPECT_EQ(r16(QY, 0), 0);
}

TEST_P(Clip, NearClipOfATriangle) {
  // One vertex behind: a quadrilateral. Vertex 1 is behind, between 0 and 2.
  vertex(0, -100, 228, 0, 2, -56, 0);
  vertex(1, 0, 28, 0, 3);
  vertex(2, 100, 228, 50, 2, 56, 28);
  refs({0, 1, 2});
  near_clip16();
  // Edge 0-1 crosses at (-50, 0); edge 1-2 at (50, 25).
  EXPECT_EQ(result(), (std::vector<Pt>{{-56, 0}, {-50, 0}, {50, 25}, {56, 28}}));
  // All behind: empty.
  for (int e = 0; e < 3; ++e) lin_wr16(s + VST + 2u * e, 3);
  refs({0, 1, 2});
  near_clip16();
  EXPECT_EQ(lin_rd16(s + N), 0);
  // A count of 8000h leaves 0.
  lin_wr16(s + N, 0x8000);
  near_clip16();
  EXPECT_EQ(lin_rd16(s + N), 0);
}

// The 32-bit forms: mode 1 interpolates the low words in 16 bits and adds
// to the full value; mode 2 uses the full values. The mission shell uses
// the view's default near distance and no shift.
TEST_P(Clip, NearIntersection32) {
  const bool lm = GetParam() == PROG_LM;
  set_near(5);  // near 32, shift 2 in the flight program
  const int32_t near = lm ? 128 : 32;
  const int shift = lm ? 0 : 2;
  vertex(0, 70000, 28, -70000, 3);
  vertex(1, 70400, 228, -69800, 2);
  near_isect32a(s, 0, 2);
  const int32_t m = near - 28;
  EXPECT_EQ(r32(QX, QXH, 0), (70000 + m * 400 / 200) * (1 << shift));
  EXPECT_EQ(r32(QY, QYH, 0), (-70000 + m * 200 / 200) * (1 << shift));
  vertex(0, -100000, 28, 0, 3);
  vertex(1, 300000, 100028, 1000000, 2);
  near_isect32b(s, 0, 2);
  int32_t want_x = static_cast<int32_t>(int64_t{m} * 400000 / 100000), want_z = static_cast<int32_t>(int64_t{m} * 1000000 / 100000);
  if (lm) {
    const uint32_t t = near_lin(stk_alloc(8));
    lin_wr32(t, 400000);
    lin_wr32(t + 4, 1000000);
    r3d_proj32(t, t + 4, 100000, m);
    want_x = static_cast<int32_t>(lin_rd32(t));
    want_z = static_cast<int32_t>(lin_rd32(t + 4));
  }
  EXPECT_EQ(r32(QX, QXH, 0), (-100000 + want_x) * (1 << shift));
  EXPECT_EQ(r32(QY, QYH, 0), want_z * (1 << shift));
}

TEST_P(Clip, NearClip32CopiesBothWords) {
  vertex(0, 0, 500, 0, 2, 100000, -5);
  vertex(1, 0, 500, 0, 2, -7, 200000);
  vertex(2, 0, 500, 0, 2, 3, 4);
  refs({0, 1, 2});
  near_clip32b();
  EXPECT_EQ(result32(), (std::vector<Pt>{{100000, -5}, {-7, 200000}, {3, 4}}));
}

// ---- Centring -----------------------------------------------------------------------

TEST_P(Clip, CentringFlipsY) {
  screen({{-10, 20}, {0, 0}});
  poly_add_centre16();
  EXPECT_EQ(result(), (std::vector<Pt>{{150, 80}, {160, 100}}));
  screen32({{-100000, 100000}, {5, -5}});
  poly_add_centre32();
  EXPECT_EQ(result32(), (std::vector<Pt>{{-99840, -99900}, {165, 105}}));
}

// ---- 2D clip -----------------------------------------------------------------------

TEST_P(Clip, Clip2dCases) {
  struct Case {
    const char* name;
    std::vector<Pt> in, out;
  };
  const Case cases[] = {
      {"inside", {{10, 10}, {300, 10}, {150, 190}}, {{10, 10}, {300, 10}, {150, 190}}},
      {"left of the rectangle", {{-30, 10}, {-1, 10}, {-20, 100}}, {}},
      // One vertex left and one above: a vertex gained per crossed edge.
      {"corner", {{-10, 50}, {50, -10}, {100, 100}}, {{0, 54}, {0, 40}, {40, 0}, {54, 0}, {100, 100}}},
      // From beyond the left edge straight to beyond the right edge.
      {"across", {{-100, 10}, {500, 10}, {200, 100}}, {{0, 40}, {0, 10}, {319, 10}, {319, 64}, {200, 100}}},
      {"below", {{10, 150}, {100, 250}, {10, 250}}, {{10, 199}, {10, 150}, {55, 199}}},
      // The edges are inside: a vertex on each stays as it is.
      {"on the edges", {{0, 50}, {160, 0}, {319, 100}, {160, 199}}, {{0, 50}, {160, 0}, {319, 100}, {160, 199}}},
  };
  for (const Case& c : cases) {
    screen(c.in);
    clip2d16();
    EXPECT_EQ(result(), c.out) << c.name;
  }
  // Fewer than two vertices: untouched.
  screen({{-50, -50}});
  clip2d16();
  EXPECT_EQ(result(), (std::vector<Pt>{{-50, -50}}));
}

TEST_P(Clip, Clip2d32Cases) {
  struct Case {
    const char* name;
    int16_t interp;
    std::vector<Pt> in, out;
  };
  const Case cases[] = {
      {"corner, 16-bit steps", 0, {{-10, 50}, {50, -10}, {100, 100}}, {{0, 54}, {0, 40}, {40, 0}, {54, 0}, {100, 100}}},
      {"corner, 64-bit steps", 1, {{-10, 50}, {50, -10}, {100, 100}}, {{0, 54}, {0, 40}, {40, 0}, {54, 0}, {100, 100}}},
      {"on the edges", 0, {{0, 50}, {160, 0}, {319, 100}, {160, 199}}, {{0, 50}, {160, 0}, {319, 100}, {160, 199}}},
      // Far left (negative high word) and far right (a positive high word,
      // then a low word above the edge compared unsigned).
      {"wide", 1, {{-300000, 100}, {300000, 100}, {100, 150}}, {{0, 149}, {0, 100}, {319, 100}, {319, 149}, {100, 150}}},
      {"unsigned low word", 1, {{0xF000, 10}, {100, 10}, {100, 20}}, {{319, 19}, {319, 10}, {100, 10}, {100, 20}}},
  };
  // The mission shell takes the 64-bit steps' ratio from the scaling
  // routine: the crossings of the corner case by that rule.
  const bool lm = GetParam() == PROG_LM;
  auto scaled = [&](int32_t c, int32_t dc, int32_t dd, int32_t de) {
    const uint32_t t = near_lin(stk_alloc(8));
    lin_wr32(t, static_cast<uint32_t>(dc));
    lin_wr32(t + 4, 0);
    r3d_proj32(t, t + 4, dd, de);
    return c + static_cast<int32_t>(lin_rd32(t));
  };
  for (const Case& c : cases) {
    if (lm && c.interp == 1 && std::string(c.name) != "corner, 64-bit steps") continue;
    std::vector<Pt> want = c.out;
    if (lm && c.interp == 1) {
      const int32_t y0 = scaled(50, 50, 110, 10), y1 = scaled(50, -60, 60, 10);
      want = {{0, y0}, {0, y1}, {scaled(50, -50, y1 + 10, 10), 0}, {scaled(50, 50, 110, 10), 0}, {100, 100}};
    }
    screen32(c.in);
    clip2d32(c.interp);
    EXPECT_EQ(result32(), want) << c.name;
  }
}

// ---- The 20-entry arrays ----------------------------------------------------------

// Twenty vertices, one of them cut by a clip: twenty-one would not fit, so
// nothing is drawn and nothing past the arrays is written, by every near
// and 2D clip.
TEST_P(Clip, ClipsNeverWritePastTwentyEntries) {
  kit::GfxCapture cap;
  std::vector<Pt> ring;
  for (int i = 0; i < 20; ++i) ring.push_back({i == 0 ? -20 : 10 + i, i == 0 ? 100 : (i % 2 ? 20 : 180)});
  const uint32_t after_clip_y = s + CY + 40, after_poly_y = s + PY + 40;
  lin_wr16(after_clip_y, 0xBEEF);
  screen(ring);
  clip2d16();
  EXPECT_EQ(lin_rd16(s + N), 0);
  EXPECT_EQ(lin_rd16(after_clip_y), 0xBEEF);
  poly_fill();
  EXPECT_TRUE(cap.calls().empty());
  screen32(ring);
  clip2d32(1);
  EXPECT_EQ(lin_rd16(s + N), 0);
  screen32(ring);
  clip2d32(0);
  EXPECT_EQ(lin_rd16(s + N), 0);
  // The near clips: twenty vertices, one behind between two in front;
  // with two neighbours behind twenty stays twenty and is kept.
  std::vector<int> es;
  for (int e = 0; e < 20; ++e) es.push_back(e);
  const auto twenty = [&](bool two_behind) {
    for (int e = 0; e < 20; ++e) {
      const bool behind = e == 5 || (two_behind && e == 6);
      vertex(e, 10 * e, behind ? 28 : 400, 0, behind ? 3 : 2, e, e);
    }
    refs(es);
  };
  const uint32_t after_poly_y_hi = s + PYH + 40;
  lin_wr16(after_poly_y, 0xBEEF);
  lin_wr16(after_poly_y_hi, 0xBEEF);
  for (void (*clip)() : {near_clip16, near_clip32a, near_clip32b}) {
    twenty(false);
    clip();
    EXPECT_EQ(lin_rd16(s + N), 0);
    twenty(true);
    clip();
    EXPECT_EQ(lin_rd16(s + N), 20);
    EXPECT_EQ(lin_rd16(after_poly_y), 0xBEEF);
    EXPECT_EQ(lin_rd16(after_poly_y_hi), 0xBEEF);
  }
}

}  // namespace

}  // namespace test_world_r3d_clip
