// Composition of the enhanced view's output frame: the colour mix, the
// resolve of planted sample planes through every filter against the
// independent model, composition by tags and side bars, the wire lines,
// when a call has nothing to do, the interpolation factor and its display
// clock, and the same frame for any band order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "enhanced/enh_compose.h"
#include "enhanced/enh_compose_test.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_compose.h"
#include "kit/kit_enh_render.h"
#include "kit/kit_pool.h"

namespace test_enhanced_enh_compose {

namespace {

// The sizes enh_frame_size reports, in output pixels. side is the width of the bar left of the
// game picture: game column x starts at side + x * scale.
struct FrameSize {
  int w = 0, h = 0, side = 0, w43 = 0;
};
// The sizes follow the view's current settings, so call this after start().
FrameSize frame_size() {
  FrameSize f;
  enh_frame_size(&f.w, &f.h, &f.side, &f.w43);
  return f;
}

// A small generator for planted bytes (xorshift).
struct Bytes {
  // The state must not be 0: shifts and exclusive ors of 0 give 0 for ever. The seeds built below
  // add a constant for that reason.
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// 256 distinct colours, with a junk alpha byte that must not reach the frame.
std::vector<uint32_t> palette(uint32_t seed) {
  std::vector<uint32_t> p(256);
  Bytes g{seed * 2654435761u + 1};
  // Or-ing in 0x5A leaves the top byte nonzero in every entry, so a leak into the frame cannot
  // pass unnoticed.
  for (uint32_t& c : p) c = g.next() | 0x5A000000u;
  return p;
}

// A 320x200 picture whose every pixel differs.
std::vector<uint32_t> picture() {
  std::vector<uint32_t> p(64000);
  // 263 is odd, so multiplying by it modulo 2^24 is one to one. The pixels stay distinct although
  // the last products pass 2^24: 63999 * 263 + 17 is 16831754, against 16777216.
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = (i * 263u + 17u) % 0x1000000u;
  return p;
}

// Tags 0, 1 and 2 in blocks, most of them 1.
std::vector<uint8_t> mixed_tags(uint32_t seed) {
  std::vector<uint8_t> t(64000);
  Bytes g{seed + 99};
  for (size_t i = 0; i < t.size(); ++i) {
    const uint32_t r = g.next() % 8;
    // Of the eight values of r, five give tag 1, two give tag 2 and one gives tag 0. About 40000
    // of the 64000 pixels are thus open to redrawing.
    t[i] = r < 5 ? 1 : r < 7 ? 2 : 0;
  }
  return t;
}

// The view on at this scale, filter and width, haze off, wire mode 0, the
// bands run in order.
class EnhComposeTest : public ::testing::Test {
 protected:
  // Call this before compose or frame_size. A test that needs haze or another band runner calls
  // enh_init_stage2 or enh_set_parallel again afterwards, since this sets both.
  void start(int scale, int aa, bool wide) {
    kit::enh_start(true, wide, scale);
    enh_init(true, scale, aa, wide);
    enh_init_stage2(3, true, false);
    enh_set_parallel(kit::enh_parallel_serial);
  }
  void TearDown() override { enh_reset(); }

  // Returns what enh_compose returns: 1 when a frame was written, 0 when there was nothing to do.
  // A nonzero changed forces a frame. Resizing to the same size keeps the old contents, so after a
  // 0 out still holds what the caller had in it.
  int compose(const std::vector<uint32_t>& pic, const std::vector<uint8_t>& tags, const std::vector<uint32_t>& pal,
              int changed, std::vector<uint32_t>& out, uint16_t page = 0xA000) {
    const FrameSize f = frame_size();
    out.resize(static_cast<size_t>(f.w) * static_cast<size_t>(f.h));
    return enh_compose(pic.data(), tags.data(), pal.data(), page, changed, out.data());
  }

  static void expect_frames(const std::string& name, const std::vector<uint32_t>& got,
                            const std::vector<uint32_t>& want) {
    // The sizes are checked with ASSERT because the comparison below walks both buffers by w and
    // h. A failure here ends only this helper, not the calling test.
    const FrameSize f = frame_size();
    ASSERT_EQ(got.size(), want.size());
    std::string why;
    EXPECT_TRUE(kit::enh_frames_equal(name, got.data(), want.data(), f.w, f.h, &why)) << why;
  }
};

// ---- mix --------------------------------------------------------------------------

TEST(EnhComposeMix, VectorsAndTheModel) {
  // The weight runs from 0 to 255. At 128 red falls to 255 * 127 / 255 = 127 (7F) and blue rises
  // to 128 (80). In the second vector 12 goes to 12 + 99 * 64 / 255 in hex bytes, which is 38.
  EXPECT_EQ(mix(0x00FF0000u, 0x000000FFu, 128), 0x007F0080u);
  EXPECT_EQ(mix(0x123456u, 0xABCDEFu, 64), 0x385A7Cu);
  Bytes g{7};
  for (int i = 0; i < 2000; ++i) {
    const uint32_t p = g.next() & 0xFFFFFF, q = g.next() & 0xFFFFFF, v = g.next() & 0xFF;
    // The ends must be exact: weight 0 gives p and 255 gives q, with no rounding loss. Fixed-point
    // shortcuts that divide by 256 would miss the second.
    EXPECT_EQ(mix(p, q, 0), p);
    EXPECT_EQ(mix(p, q, 255), q);
    ASSERT_EQ(mix(p, q, v), kit::model_mix(p, q, static_cast<int>(v))) << std::hex << p << " " << q << " " << v;
  }
  // The alpha byte of a palette entry never leaks into the result.
  EXPECT_EQ(mix(0xFF123456u, 0xFF654321u, 0), 0x123456u);
}

// ---- Resolve of planted planes ---------------------------------------------------------

struct ResolveCase {
  int scale, aa;
  bool wide;
  bool flat;  // planes of few values in runs (the colour cache hits), else noise
};

// One full compose makes the planes, which are then overwritten with known samples so that the
// resolve step alone is run on them. The model works out the same frame from the same samples, so
// a mismatch lies in resolving or composing, not in rendering.
TEST_F(EnhComposeTest, ResolvedPlanesMatchTheModelForEveryFilter) {
  const ResolveCase cases[] = {{1, 1, false, false}, {2, 2, false, false}, {1, 3, false, false},
                               {2, 4, true, false},  {3, 2, true, true},   {1, 3, true, true},
                               {2, 1, false, true},  {1, 4, false, true}};
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " aa " << c.aa << " wide " << c.wide << " flat "
                                    << c.flat);
    start(c.scale, c.aa, c.wide);
    const std::vector<uint32_t> pic = picture(), pal = palette(static_cast<uint32_t>(c.scale * 10 + c.aa));
    const std::vector<uint8_t> tags = mixed_tags(static_cast<uint32_t>(c.aa));
    // An empty snapshot is enough: it makes the first compose render, and that creates the planes.
    kit::SnapBuilder().install();
    std::vector<uint32_t> out;
    ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);  // the planes now exist at their size

    const FrameSize f = frame_size();
    // The planes hold aa x aa samples per output pixel. At scale 1, filter 3 and no side bars, 320
    // x 200 output pixels need 960 x 600 samples.
    const int sw = f.w * c.aa, sh = f.h * c.aa;
    ASSERT_EQ(enh_rs.sw, sw);
    ASSERT_EQ(enh_rs.sh, sh);
    const size_t n = static_cast<size_t>(sw) * static_cast<size_t>(sh);
    Bytes g{static_cast<uint32_t>(c.scale * 1000 + c.aa * 10 + c.flat + 1)};
    // The order has to match that of the sample passed to kit::model_sample_colour below, as both
    // sides address the planes by this index.
    uint8_t* planes[5] = {enh_rs.sbuf, enh_rs.ibuf, enh_rs.dbuf, enh_rs.abuf, enh_rs.tbuf};
    for (size_t i = 0; i < n; ++i) {
      if (c.flat) {
        // Runs of 7 samples of one of four looks; half of them without blends.
        const uint32_t r = static_cast<uint32_t>(i / 7 * 2654435761u >> 28) % 4;
        // Runs of 7 share no factor with filters of 2, 3 or 4 samples, so looks also change in the
        // middle of an output pixel and the average has to mix them.
        const uint8_t look[4][5] = {{3, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, {3, 0, 0, 80, 200}, {12, 40, 7, 0, 0}};
        for (int p = 0; p < 5; ++p) planes[p][i] = look[r][p];
      } else {
        for (int p = 0; p < 5; ++p) planes[p][i] = static_cast<uint8_t>(g.next() >> 24);
        // Random bytes alone would leave these planes at zero in only 1 sample of 256. Zeroing
        // them in about a third covers the paths without a blend, and with both, often enough.
        if (g.next() % 3 == 0) planes[1][i] = 0;  // half-way: no dot blend
        if (g.next() % 3 == 0) planes[3][i] = 0;
      }
    }
    // A render rectangle with edges inside the picture and, wide, a bar.
    enh_rs.rx0 = c.wide ? 5 * c.aa : 37;
    enh_rs.rx1 = sw - 11;
    enh_rs.ry0 = 13;
    enh_rs.ry1 = sh - 2 * c.aa - 1;
    // Lines would be drawn over the resolved picture, and the model used here has none.
    enh_rs.nwl = 0;
    enh_rs.dbg.on = 0;
    // Resolves without rendering again; a normal compose could replace the planted samples.
    enh_compose_test_resolve(pic.data(), tags.data(), pal.data(), out.data());

    std::vector<uint32_t> colours(n);
    for (size_t i = 0; i < n; ++i)
      colours[i] = kit::model_sample_colour(pal, {planes[0][i], planes[1][i], planes[2][i], planes[3][i],
                                                  planes[4][i]});
    // Checks single samples first, every 97th to save time. If the colour of a sample is wrong, it
    // fails here rather than as a difference in the averaged frame.
    for (size_t i = 0; i < n; i += 97) ASSERT_EQ(sample(i, pal.data()), colours[i]) << i;
    kit::ModelCompose m;
    m.picture = pic;
    m.tags = tags;
    m.enhanced = kit::model_downsample(colours, sw, sh, c.aa);
    m.active = true;
    m.x0 = enh_rs.rx0 / c.aa;
    m.x1 = enh_rs.rx1 / c.aa;
    m.y0 = enh_rs.ry0 / c.aa;
    m.y1 = enh_rs.ry1 / c.aa;
    m.scale = c.scale;
    m.wide = c.wide;
    expect_frames("enh_compose_resolve", out, kit::model_compose(m));
  }
}

// ---- Wire lines ----------------------------------------------------------------------

// Wire lines planted in the renderer's list for one test, the list put back
// after it.
class PlantedLines {
 public:
  // The members are set before the body runs, so the renderer's own list is saved before it is
  // replaced. The lines are moved into this object, which therefore has to live until the resolve
  // is done.
  explicit PlantedLines(std::vector<enh_wire_line> lines)
      : lines_(std::move(lines)), wl_(enh_rs.wl), nwl_(enh_rs.nwl) {
    enh_rs.wl = lines_.data();
    enh_rs.nwl = static_cast<uint32_t>(lines_.size());
  }
  // Without this the renderer would keep a pointer into a vector that is about to be freed, and
  // enh_reset in TearDown runs after that.
  ~PlantedLines() {
    enh_rs.wl = wl_;
    enh_rs.nwl = nwl_;
  }
  // A copy's destructor would write the saved list back a second time, possibly while the first
  // object's lines are still meant to be in use.
  PlantedLines(const PlantedLines&) = delete;
  PlantedLines& operator=(const PlantedLines&) = delete;

 private:
  std::vector<enh_wire_line> lines_;
  enh_wire_line* wl_;
  uint32_t nwl_;
};

TEST_F(EnhComposeTest, WireLinesNeverCoverKeptPixelsAndKeepToTheRectangle) {
  constexpr uint32_t LINE = 0x00FF00u;
  for (int scale : {3, 4}) {
    // Lines are one pixel thick at scale 3 and two at scale 4, so the two scales cover both
    // thicknesses.
    const int th = scale > 3 ? 2 : 1;
    SCOPED_TRACE(scale);
    start(scale, 1, true);
    const FrameSize f = frame_size();
    const std::vector<uint32_t> pic(64000, 0x101010u), pal(256, 0x202020u);
    // Kept game pixels: columns 100..109 of rows 40..59 (a cockpit strut).
    std::vector<uint8_t> tags(64000, 1);
    for (int y = 40; y < 60; ++y)
      for (int x = 100; x < 110; ++x) tags[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = 2;
    kit::SnapBuilder().install();
    std::vector<uint32_t> out;
    // This compose sets up the planes and the render state. The rectangle and the lines are
    // planted after it because a render would set its own.
    ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
    // The rectangle in output pixels: [10, w - 20) x [8, h - 8).
    enh_rs.rx0 = 10;
    enh_rs.rx1 = f.w - 20;
    enh_rs.ry0 = 8;
    enh_rs.ry1 = f.h - 8;
    // Row 50.7 lies within the strut's rows 40 to 59. It becomes 152.1 at scale 3, drawn on row
    // 152, and 202.8 at scale 4, drawn on rows 202 and 203.
    const double y = 50.7 * scale;  // through the strut
    // The line starts and ends 500 pixels outside the frame, so both of its visible ends come from
    // clipping to the rectangle.
    PlantedLines lines({{-500.0, y, f.w + 500.0, y, LINE}});
    enh_compose_test_resolve(pic.data(), tags.data(), pal.data(), out.data());

    const int row = static_cast<int>(y);
    // Two rows above the line and at least two below it are checked as well, so a line that is too
    // thick or displaced also fails.
    for (int yy = row - 2; yy < row + 4; ++yy)
      for (int x = 0; x < f.w; ++x) {
        // The strut's game columns 100 to 109 in output pixels, moved right by the side bar.
        const bool kept = x >= f.side + 100 * scale && x < f.side + 110 * scale;
        const bool want = yy >= row && yy < row + th && x >= 10 && x < f.w - 20 && !kept;
        ASSERT_EQ(out[static_cast<size_t>(yy) * static_cast<size_t>(f.w) + static_cast<size_t>(x)] == LINE, want)
            << x << "," << yy;
      }
  }
}

TEST_F(EnhComposeTest, AWireLineClippedToOnePointDrawsThatPointOnce) {
  start(4, 1, false);
  const FrameSize f = frame_size();
  // Picture and palette are all black, so any red or green in the frame comes from the two lines.
  const std::vector<uint32_t> pic(64000, 0), pal(256, 0);
  const std::vector<uint8_t> tags(64000, 1);
  kit::SnapBuilder().install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  // The first line ends at x = 100, exactly the rectangle's left edge, so clipping leaves it a
  // single point.
  enh_rs.rx0 = 100;
  enh_rs.rx1 = 900;
  enh_rs.ry0 = 0;
  enh_rs.ry1 = f.h;
  // One line touches the rectangle's left edge only; one has no length.
  PlantedLines lines({{40.0, 30.5, 100.0, 30.5, 0xFF0000u}, {500.25, 600.75, 500.25, 600.75, 0x00FF00u}});
  enh_compose_test_resolve(pic.data(), tags.data(), pal.data(), out.data());
  int red = 0, green = 0;
  for (uint32_t p : out) {
    red += p == 0xFF0000u;
    green += p == 0x00FF00u;
  }
  // At scale 4 a point is a 2 x 2 block, hence four pixels. More would mean that the point was
  // drawn again at another place, none that clipping dropped it.
  EXPECT_EQ(red, 4);  // one 2 x 2 block
  EXPECT_EQ(green, 4);
  EXPECT_EQ(out[30u * static_cast<size_t>(f.w) + 100], 0xFF0000u);
  EXPECT_EQ(out[31u * static_cast<size_t>(f.w) + 101], 0xFF0000u);
  EXPECT_EQ(out[600u * static_cast<size_t>(f.w) + 500], 0x00FF00u);
}

// ---- When there is something to do ----------------------------------------------------------

TEST_F(EnhComposeTest, NoRedrawnPixelShowsTheEnlargedPictureThenNothing) {
  start(2, 2, true);
  const std::vector<uint32_t> pic = picture(), pal = palette(1);
  // Tag 2 everywhere: a snapshot with a sky is there, yet no pixel may be redrawn, so the result
  // is just the enlarged game picture.
  std::vector<uint8_t> tags(64000, 2);
  kit::SnapBuilder().sky(16, 50).install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  expect_frames("enh_compose_no_tag1", out, kit::model_enlarged(pic, 2, true));
  // The enlarged picture is already out, so an unforced call has nothing to add and returns 0.
  EXPECT_EQ(compose(pic, tags, pal, 0, out), 0);
  // Redrawn pixels but no snapshot of the shown page: the same.
  tags.assign(64000, 1);
  ASSERT_EQ(compose(pic, tags, pal, 1, out, 0xA400), 1);
  expect_frames("enh_compose_other_page", out, kit::model_enlarged(pic, 2, true));
  EXPECT_EQ(compose(pic, tags, pal, 0, out, 0xA400), 0);
}

TEST_F(EnhComposeTest, AScaleOfZeroIsNotEnhanced) {
  start(2, 1, false);
  const std::vector<uint32_t> pic = picture(), pal = palette(2);
  const std::vector<uint8_t> tags(64000, 1);
  // A projection scale of 0 gives nothing usable to project with. The view falls back to the
  // enlarged picture, although the tags ask for redrawing and the page has a snapshot.
  kit::SnapBuilder().scale(0).sky(16, 50).install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  expect_frames("enh_compose_scale0", out, kit::model_enlarged(pic, 2, false));
  EXPECT_EQ(compose(pic, tags, pal, 0, out), 0);
}

TEST_F(EnhComposeTest, NothingToRedoReturnsZeroButAWireModeChangeRenders) {
  start(2, 2, false);
  const std::vector<uint32_t> pic = picture(), pal = palette(3);
  const std::vector<uint8_t> tags(64000, 1);
  kit::SnapBox box;
  // The bits of i pick the corner: bit 0 the side in x, bit 1 the near or far y, bit 2 the height.
  // Corner 5 (binary 101) is (50, 800, 40).
  for (int i = 0; i < 8; ++i)
    box.corner[static_cast<size_t>(i)] = {i & 1 ? 50.0 : -50.0, i & 2 ? 900.0 : 800.0, i & 4 ? 40.0 : -40.0};
  kit::SnapBuilder().sky(16, 50).box(box).install();
  std::vector<uint32_t> first, out;
  ASSERT_EQ(compose(pic, tags, pal, 1, first), 1);
  out = first;
  EXPECT_EQ(compose(pic, tags, pal, 0, out), 0);  // same t (1), same wire mode
  // A change of wire mode has to be noticed without the caller saying that something changed, so
  // the next call passes 0 and still expects a frame.
  enh_wire = 1;
  ASSERT_EQ(compose(pic, tags, pal, 0, out), 1);
  EXPECT_NE(out, first);  // the box's edges
  EXPECT_EQ(compose(pic, tags, pal, 0, out), 0);
  enh_wire = 0;
  ASSERT_EQ(compose(pic, tags, pal, 0, out), 1);
  // Going back must give the first frame exactly, with no trace of the edges left in the planes.
  EXPECT_EQ(out, first);
  // A forced call always writes.
  EXPECT_EQ(compose(pic, tags, pal, 1, out), 1);
}

TEST_F(EnhComposeTest, APaletteChangeRecoloursAtOnce) {
  start(2, 2, true);
  const std::vector<uint32_t> pic = picture(), pal1 = palette(4), pal2 = palette(5);
  const std::vector<uint8_t> tags = mixed_tags(4);
  kit::SnapBuilder().sky(16, 50, 4, 2, 20).install();
  std::vector<uint32_t> a, b, fresh;
  ASSERT_EQ(compose(pic, tags, pal1, 1, a), 1);
  ASSERT_EQ(compose(pic, tags, pal2, 1, b), 1);
  EXPECT_NE(a, b);
  // The reset drops what the composer kept from earlier calls. The frame made from scratch must
  // equal the one made right after the palette change, which shows that no colour of the old
  // palette was reused.
  enh_compose_reset();
  ASSERT_EQ(compose(pic, tags, pal2, 1, fresh), 1);
  expect_frames("enh_compose_palette", b, fresh);
}

TEST_F(EnhComposeTest, AaOneScaleOneKeepsTheGamePictureOutsideTagOne) {
  start(1, 1, false);
  const std::vector<uint32_t> pic = picture(), pal = palette(6);
  const std::vector<uint8_t> tags = mixed_tags(6);
  kit::SnapBuilder().sky(16, 50).screen_poly({{40, 40}, {200, 60}, {120, 180}}, 500, 1, 30, 31).install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  // At scale 1 without side bars an output pixel has the same index as its game pixel, so both can
  // be compared directly.
  int redrawn_differ = 0;
  for (size_t i = 0; i < 64000; ++i) {
    if (tags[i] != 1) {
      ASSERT_EQ(out[i], pic[i]) << i;
    }
    redrawn_differ += tags[i] == 1 && out[i] != pic[i];
  }
  // Guards against a pass by doing nothing: about 40000 pixels have tag 1, and most must really
  // have been redrawn.
  EXPECT_GT(redrawn_differ, 30000);
}

TEST_F(EnhComposeTest, TimesGoToTheRenderResolveAndComposeSlots) {
  // The clock moves only when told to, so each measured time is 0.00 ms and the report's text can
  // be compared whole.
  kit::FakeClock clock;
  kit::setenv_for_test("VRNH_ENH_PROF", "1");
  start(1, 1, false);
  kit::StderrCapture err;
  const std::vector<uint32_t> pic = picture(), pal = palette(11);
  const std::vector<uint8_t> all(64000, 1), none(64000, 0);
  kit::SnapBuilder().sky(16, 50).install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, all, pal, 1, out), 1);   // render, resolve, compose
  ASSERT_EQ(compose(pic, none, pal, 1, out), 1);  // not enhanced: no render
  EXPECT_EQ(compose(pic, none, pal, 0, out), 0);  // nothing to do: no times
  // Two seconds make the report due. It is printed during the last call's render, so render counts
  // the first and last calls, while resolve and compose count the first two: the last call has not
  // reached them yet.
  kit::FakeClock::advance(2'000'000'000);
  ASSERT_EQ(compose(pic, all, pal, 1, out), 1);  // the report comes at its render
  EXPECT_EQ(err.text(),
            "[enh prof] scene 0.00ms x0 pass 0.00ms x0 copy 0.00ms x0 render 0.00ms x2 "
            "resolve 0.00ms x2 compose 0.00ms x2\n");
}

// ---- Interpolation factor -------------------------------------------------------------------

struct FactorCase {
  // The factor is the display time divided by the time between the captures, held at 1: 0.15 / 0.3
  // is 0.5, and 0.45 / 0.3 is cut to 1.0. Captures too close or too far apart in time, a large
  // move or turn, or another clip give 1.0, the newest snapshot as it is.
  const char* what;
  double dt_s;          // prev captured this long before snap
  double eye_dx;        // prev's eye moved along x
  double turn_deg;      // prev's heading
  int16_t clip_x2;      // prev's clip x2
  double shown_s;       // display time since snap was first shown
  double want_t;
};

TEST_F(EnhComposeTest, InterpolationFactor) {
  const FactorCase cases[] = {
      {"0.3 s apart, half-way", 0.3, 100, 10, 319, 0.15, 0.5},
      {"0.3 s apart, done", 0.3, 100, 10, 319, 0.45, 1.0},
      {"0.6 s apart jumps", 0.6, 100, 10, 319, 0.1, 1.0},
      {"1 ms apart jumps", 0.001, 100, 10, 319, 0.0, 1.0},
      {"eyes 30000 apart", 0.3, 30000, 0, 319, 0.15, 0.5},
      {"eyes 30001 apart", 0.3, 30001, 0, 319, 0.15, 1.0},
      {"a 40 degree turn", 0.3, 0, 40, 319, 0.0, 0.0},
      {"a 50 degree turn", 0.3, 0, 50, 319, 0.15, 1.0},
      {"another clip", 0.3, 0, 0, 318, 0.15, 1.0},
  };
  kit::FakeClock clock;
  for (const FactorCase& c : cases) {
    SCOPED_TRACE(c.what);
    start(1, 1, false);
    const std::vector<uint32_t> pic = picture(), pal = palette(7);
    const std::vector<uint8_t> tags(64000, 1);
    // Capture times need not agree with the fake clock. Only the difference between two captures
    // counts, and display time is measured from the first showing.
    const uint64_t t0 = 5'000'000'000;
    // The older snapshot is installed first, so that it is the previous one when the second is
    // shown.
    kit::SnapBuilder()
        .time_ns(t0)
        .eye(c.eye_dx, 0, 1000)
        .camera(c.turn_deg)
        .clip(0, c.clip_x2, 0, 199)
        .sky(16, 50)
        .install();
    kit::SnapBuilder().time_ns(t0 + static_cast<uint64_t>(c.dt_s * 1e9)).sky(16, 50).install();
    std::vector<uint32_t> out;
    ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);  // first shown now
    // The first call started the display clock for this snapshot; the second reads the time passed
    // since. A case with shown_s 0 checks the factor of that first call itself.
    if (c.shown_s > 0) {
      kit::FakeClock::advance(static_cast<uint64_t>(c.shown_s * 1e9));
      compose(pic, tags, pal, 1, out);
    }
    EXPECT_DOUBLE_EQ(enh_compose_test_last_t(), c.want_t);
  }
}

TEST_F(EnhComposeTest, NoPreviousSnapshotDrawsAsCaptured) {
  kit::FakeClock clock;
  start(1, 1, false);
  const std::vector<uint32_t> pic = picture(), pal = palette(8);
  const std::vector<uint8_t> tags(64000, 1);
  kit::SnapBuilder().sky(16, 50).install();
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  // With nothing to blend from, the factor is 1 at once, even though no display time has passed.
  EXPECT_EQ(enh_compose_test_last_t(), 1.0);
}

TEST_F(EnhComposeTest, AClockSteppingBackRestartsTheDisplayClock) {
  kit::FakeClock clock;
  start(1, 1, false);
  const std::vector<uint32_t> pic = picture(), pal = palette(9);
  const std::vector<uint8_t> tags(64000, 1);
  // The captures are 0.4 s apart and the eye moves by 200, within the limits for interpolating.
  kit::SnapBuilder().time_ns(1'000'000'000).eye(-200, 0, 1000).sky(16, 50).install();
  kit::SnapBuilder().time_ns(1'400'000'000).sky(16, 50).install();
  kit::FakeClock::set(20'000'000'000);
  std::vector<uint32_t> out;
  ASSERT_EQ(compose(pic, tags, pal, 1, out), 1);
  EXPECT_EQ(enh_compose_test_last_t(), 0.0);
  kit::FakeClock::advance(100'000'000);
  compose(pic, tags, pal, 1, out);
  // 0.1 s of display time over 0.4 s between captures.
  EXPECT_DOUBLE_EQ(enh_compose_test_last_t(), 0.25);
  // Re-based: the clock reads 10 s less. Unsigned, the elapsed time would
  // wrap to a huge value; the display clock restarts instead.
  kit::FakeClock::set(10'100'000'000);
  compose(pic, tags, pal, 1, out);
  EXPECT_EQ(enh_compose_test_last_t(), 0.0);
  kit::FakeClock::advance(200'000'000);
  compose(pic, tags, pal, 1, out);
  // Counted from the restart, not from the first showing: 0.2 / 0.4 is 0.5.
  EXPECT_DOUBLE_EQ(enh_compose_test_last_t(), 0.5);
}

// ---- Band order ---------------------------------------------------------------------------------

struct OrderCase {
  int scale, aa;
  bool wide;
};

TEST_F(EnhComposeTest, TheFrameIsTheSameForAnyBandOrder) {
  // A pool of eight gives bands the chance to run at the same time. The fake clock below stands
  // still, so time cannot make the three frames differ.
  kit::FreshPool pool(8);
  kit::FakeClock clock;
  for (const OrderCase& c : {OrderCase{4, 2, false}, OrderCase{2, 3, false}, OrderCase{3, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.aa << " " << c.wide);
    const std::vector<uint32_t> pic = picture(), pal = palette(10);
    const std::vector<uint8_t> tags = mixed_tags(10);
    std::vector<uint32_t> frames[3];
    // In order, in reverse, and with no test runner set. Bands that read or write each other's
    // rows would give different frames.
    const enh_parallel_fn orders[3] = {kit::enh_parallel_serial, kit::enh_parallel_reverse, nullptr};
    for (int o = 0; o < 3; ++o) {
      start(c.scale, c.aa, c.wide);
      // Repeats the second stage of start() with haze on, so that the haze blend is covered too.
      enh_init_stage2(3, true, true);  // with haze
      enh_set_parallel(orders[o]);
      kit::SnapBuilder b;
      b.sky(16, 50, 6, 2, 24).camera(20, -10, 5);
      for (int i = 0; i < 12; ++i) {
        // Each triangle is 60 wide and 45 high but only 23 and 11 away from the last, so
        // neighbours overlap at different distances and their rows spread over much of the
        // picture.
        const double x = 20 + 23 * i, y = 30 + 11 * i;
        b.screen_poly({{x, y}, {x + 60, y + 7}, {x + 17, y + 45}}, 300 + 40 * i, static_cast<uint8_t>(i % 2),
                      static_cast<uint8_t>(60 + i), static_cast<uint8_t>(80 + i));
      }
      b.install();
      ASSERT_EQ(compose(pic, tags, pal, 1, frames[o]), 1);
    }
    // The frames are compared exactly; even a rounding difference between orders fails.
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[0], frames[2]);
  }
}

}  // namespace

}  // namespace test_enhanced_enh_compose
