// Scene capture of the enhanced view: the snapshot's frame values, object
// orientations and keys, polygon vertices with the model snap, the view
// classes the hooks switch, the ring, the shell's viewer, and the stops.
#include <gtest/gtest.h>

#include <vector>

#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_sky_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enh_tracer.h"
#include "enhanced/enh_viewer.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_capture.h"
#include "kit/kit_layout.h"

namespace test_enhanced_enh_capture {

namespace {

using kit::Mat16;
using kit::MAT16_IDENTITY;

constexpr uint16_t SHADOW_FLAG = 0x2403;  // the flight program's shadow word
// Where the fixture places the model's vertices. Tests that must not have a vertex replaced by the
// model's point the model at segment 0x6000 instead.
constexpr uint16_t MODEL_SEG = 0x5000, MODEL_OFF = 0x0100;

// Each test starts from the flight program with identity matrices, all marked 3 (fully valid), so
// a test sets just the value it is about. With an identity eye matrix an object's R is simply its
// L, and camera-space vertices keep their axes.
class EnhCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::enh_capture_machine(PROG_KV);
    b_.eye_matrix(MAT16_IDENTITY, 3);
    b_.object_view(MAT16_IDENTITY, 3);
    b_.object_matrix(MAT16_IDENTITY, 3);
    b_.projection(128, 160, 100);
    b_.model(MODEL_SEG, MODEL_OFF, 0, 0);
  }
  void TearDown() override { enh_reset(); }
  // Dereferences the open snapshot without a check, so it may be called only after a begin hook
  // has opened one. Once a scene has ended, the tests read enh_snap_last_main instead.
  static enh_snapshot& cur() { return *enh_snap_cur; }
  kit::EnhStateBlock b_;
};

// Copies the nine values into a vector, so that one EXPECT_EQ compares the whole matrix and prints
// both sides when they differ.
std::vector<double> mat(const double* m) { return {m, m + 9}; }
std::vector<float> vert(const enh_vertex& v) { return {v.x, v.y, v.z}; }

TEST_F(EnhCapture, SceneBeginReadsTheFrame) {
  // A quarter turn about the vertical: camera right = world y.
  const Mat16 turn = {0, -16384, 0, 16384, 0, 0, 0, 0, 16384};
  // The valid byte decides whether the matrix is used at all: 3 and 1 take it, 0 and -1 give the
  // identity. Entries are fixed point with 16384 for 1.0, so -16384 in the turn is expected as -1.
  struct Case {
    int8_t valid;
    std::vector<double> eye_matrix;
  } cases[] = {{3, {0, -1, 0, 1, 0, 0, 0, 0, 1}}, {1, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
               {0, {1, 0, 0, 0, 1, 0, 0, 0, 1}}, {-1, {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
  for (const Case& c : cases) {
    // Page, clip, eye and projection all differ from the fixture's values, so a field left at a
    // default would show.
    kit::enh_drawing({.page = 0xA400, .clip = {8, 300, 4, 150}});
    b_.eye(1000, -2000, 300);
    b_.eye_matrix(turn, c.valid);
    b_.projection(256, 161, 99);
    enh_scene_begin();
    ASSERT_NE(enh_snap_cur, nullptr);
    EXPECT_EQ(mat(cur().eye_matrix), c.eye_matrix) << int{c.valid};
    EXPECT_EQ(std::vector<double>(cur().eye, cur().eye + 3), (std::vector<double>{1000, -2000, 300}));
    EXPECT_EQ(cur().page, 0xA400);
    EXPECT_EQ(std::vector<int16_t>(cur().clip, cur().clip + 4), (std::vector<int16_t>{8, 300, 4, 150}));
    EXPECT_EQ(cur().centre_x, 161);
    EXPECT_EQ(cur().centre_y, 99);
    EXPECT_EQ(cur().scale, 256);
    EXPECT_EQ(cur().near_dist, 32);
    // The snapshot counts as ready only after the scene has ended: 0 here, 1 below once
    // enh_scene_end has returned 1 and published it as the last main one.
    EXPECT_EQ(cur().ready, 0);
    EXPECT_EQ(enh_vclass, 2);
    EXPECT_EQ(enh_scene_end(), 1);
    EXPECT_EQ(enh_snap_last_main->ready, 1);
    EXPECT_EQ(enh_vclass, 0);
  }
}

// The object's orientation R: L x (eye matrix) transposed, snapped to the
// transposed A when within 0.01; A by the kind byte of the object matrix.
TEST_F(EnhCapture, ObjectOrientationByKindAndSnap) {
  // The garbage stands in the third row and column. Kind 1 must read just entries 0, 1, 3 and 4,
  // and kinds 0 and below none of them; a stray read would put 999 / 16384, about 0.06, into the
  // result.
  const int16_t G = 999;  // values the kind says to ignore
  const Mat16 heading_garbage = {0, 16384, G, -16384, 0, G, G, G, G};
  const Mat16 about_x = {16384, 0, 0, 0, 0, 16384, 0, -16384, 0};
  struct Case {
    const char* what;
    Mat16 a16;
    int8_t kind;
    std::vector<double> at;  // A transposed
  } cases[] = {
      {"kind 0: identity", heading_garbage, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"kind -3: identity", heading_garbage, -3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"kind 1: horizontal only", heading_garbage, 1, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"full", about_x, 2, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Offsets are in 1/16384 units: 82 / 16384 is 0.005, inside the 0.01 limit, and 820 / 16384 is
    // 0.05, outside it.
    for (int off : {0, 82, 820}) {  // 0.005 snaps, 0.05 does not
      Mat16 l;
      // L starts as A transposed. As the eye matrix is the identity, R would equal A transposed
      // exactly without the tilt added below.
      for (int i = 0; i < 9; ++i) l[i] = static_cast<int16_t>(c.at[i] * 16384);
      // Tilt the middle column (the first the orthonormalisation keeps).
      const int k = c.at[1] == 0 ? 1 : 4;
      // The tilted entry has to be a zero of the middle column. Changing the entry that holds 1 or
      // -1 would alter only the column's length, which normalising removes again, and the 0.05
      // case would then still snap.
      l[k] = static_cast<int16_t>(l[k] + off);
      b_.object_matrix(c.a16, c.kind);
      b_.object_view(l, 3);
      enh_scene_begin();
      enh_object(0x1234, 0);
      enh_ts_object(0);
      ASSERT_EQ(cur().objects.count, 1u);
      // Within the limit the result must be bit for bit A transposed, hence the exact comparison.
      // Outside it the orthonormalised tilted matrix stays, and the test asks only that it
      // differs.
      if (off < 800)
        EXPECT_EQ(mat(cur().objects.data[0].r), c.at) << off;
      else
        EXPECT_NE(mat(cur().objects.data[0].r), c.at) << off;
      enh_scene_end();
    }
  }
}

// The calls follow the order a scene makes them: enh_object names the key, the shadow word and
// tracer state are set, and enh_ts_object then writes the record from whatever is current.
TEST_F(EnhCapture, KeysOccurrencesAndTracer) {
  enh_scene_begin();
  enh_object(0x1234, 0);
  ds_wr16(SHADOW_FLAG, 1);
  enh_ts_object(0);
  ds_wr16(SHADOW_FLAG, 0);
  enh_tracer(1, 3, -4, 5);
  enh_ts_object(0);
  enh_tracer(0, 0, 0, 0);
  enh_object(0x5678, 0);
  // Two records under one key, with no new enh_object between them, are told apart by occurrence 0
  // and 1.
  enh_ts_object(0);
  enh_ts_object(0);
  enh_object(0, 0);
  enh_ts_object(0);  // no key: no record
  ASSERT_EQ(cur().objects.count, 4u);
  // The shadow's key has its top bit set, 0x1234 becoming 0x80001234. It is therefore counted
  // apart, and the object drawn after its shadow still gets occurrence 0.
  struct Want {
    uint32_t key;
    uint16_t occurrence;
    uint8_t shadow, tracer;
  } want[] = {{0x80001234, 0, 1, 0}, {0x1234, 0, 0, 1}, {0x5678, 0, 0, 0}, {0x5678, 1, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const enh_object_rec& o = cur().objects.data[i];
    EXPECT_EQ(o.key, want[i].key) << i;
    EXPECT_EQ(o.occurrence, want[i].occurrence) << i;
    EXPECT_EQ(o.shadow, want[i].shadow) << i;
    EXPECT_EQ(o.tracer, want[i].tracer) << i;
  }
  EXPECT_EQ(std::vector<double>(cur().objects.data[1].tracer_step, cur().objects.data[1].tracer_step + 3),
            (std::vector<double>{3, -4, 5}));
}

// Vertex = eye matrix x camera-space vertex x eye scale, replaced by the
// model's vertex (A x model x vertex scale + relative position) when every
// coordinate is within t = 0.002 |v| + 4 eye scale + 8.
TEST_F(EnhCapture, PolygonVerticesAndTheModelSnap) {
  b_.object_rel(1000, 2000, 0);
  b_.model_vertex(0, 10, 20, 30);  // c = (1010, 2020, 30); |v| about 2258, t about 16.5
  // At 16 units off the vertex is within t (0.002 x 2258 + 4 + 8 = 16.5) and takes the model's
  // 1010; at 17 it keeps its own value. A shadow is never snapped, so 1010 + 16 stays 1026.
  struct Case {
    int16_t dx;
    bool shadow;
    float x;
  } cases[] = {{16, false, 1010}, {-16, false, 1010}, {17, false, 1027}, {-17, false, 993}, {16, true, 1026}};
  for (const Case& c : cases) {
    enh_scene_begin();
    enh_object(0x42, 0);
    // The word is set before enh_ts_object because the object's record takes the shadow state at
    // that call.
    ds_wr16(SHADOW_FLAG, c.shadow ? 1 : 0);
    enh_ts_object(0);
    b_.vertex16(0, static_cast<int16_t>(1010 + c.dx), 2020, 30);
    kit::enh_draw_poly(b_, {0});
    ASSERT_EQ(cur().polys.count, 1u);
    EXPECT_EQ(cur().vertices.data[0].x, c.x) << c.dx << " " << c.shadow;
    enh_scene_end();
  }
  // The last case left the word at 1. A shadow is not snapped, so the scaled check below would
  // fail without this.
  ds_wr16(SHADOW_FLAG, 0);

  // Eye scale 2^shift and vertex scale 2^(a + b) on both sides.
  b_.model(MODEL_SEG, MODEL_OFF, 1, 2);
  // Each coordinate differs by 8 after scaling, well within t. The snapped result proves that both
  // scales were applied: without the factor 8 the model's vertex would be (1010, 2020, 30), too
  // far from (1088, 2152, 248) to match.
  enh_scene_begin();
  enh_object(0x42, 0);
  enh_ts_object(2);
  b_.vertex16(0, 272, 538, 62);  // x 4 = (1088, 2152, 248); model x 8 + rel = (1080, 2160, 240), t about 29
  kit::enh_draw_poly(b_, {0});
  EXPECT_EQ(vert(cur().vertices.data[0]), (std::vector<float>{1080, 2160, 240}));
  enh_scene_end();
}

TEST_F(EnhCapture, WideVerticesAndVertexCounts) {
  b_.model(0x6000, 0, 0, 0);  // model vertices far from the camera's
  enh_scene_begin();
  // These coordinates do not fit in 16 bits, so they come back whole only if the 32-bit vertex is
  // read. No object was announced in this scene, which is why the record's object is -1.
  b_.vertex32(2, 100000, -200000, 70000);
  kit::enh_draw_poly(b_, {2}, true);
  ASSERT_EQ(cur().polys.count, 1u);
  EXPECT_EQ(vert(cur().vertices.data[0]), (std::vector<float>{100000, -200000, 70000}));
  const enh_poly_rec p = cur().polys.data[0];
  EXPECT_EQ(p.object, -1);
  EXPECT_EQ(p.fill_on, 1);
  EXPECT_EQ(p.fill_col, 40);
  EXPECT_EQ(p.line_col, 41);

  // 64 vertices is the largest polygon captured. Its first vertex is 1, as the polygon before it
  // used one entry of the shared vertex list.
  kit::enh_draw_poly(b_, std::vector<uint16_t>(64, 2));
  EXPECT_EQ(cur().polys.count, 2u);
  EXPECT_EQ(cur().polys.data[1].count, 64);
  EXPECT_EQ(cur().polys.data[1].first_vertex, 1u);
  // One vertex over the limit: no record is made, but the fill still switches the view class to 1.
  b_.polygon(std::vector<uint16_t>(65, 2));
  enh_poly(0);
  enh_poly_fill();
  EXPECT_EQ(enh_vclass, 1);  // not captured, still redrawn
  enh_poly_done();
  b_.poly_count(0);
  enh_poly(0);
  enh_poly_fill();
  // Neither the 65-vertex polygon nor the empty one left anything behind: two polygons, and 1 + 64
  // = 65 vertices.
  EXPECT_EQ(cur().polys.count, 2u);
  EXPECT_EQ(cur().vertices.count, 65u);
  EXPECT_EQ(cur().vertices.capacity, 256u);
  enh_scene_end();
}

// With a plane size of 50 percent, an aircraft's vertex moves half-way to the object's relative
// position (1000, 0, 0): x becomes 1000 + 100 / 2 = 1050, and 40 and -60 become 20 and -30. The
// same vertex of an object not flagged as aircraft stays put.
TEST_F(EnhCapture, PlaneSizeMovesAircraftVerticesTowardTheCentre) {
  enh_init_planes(50, 100);
  b_.model(0x6000, 0, 0, 0);
  b_.eye(500, 0, 0);
  b_.object_rel(1000, 0, 0);
  b_.vertex16(0, 1100, 40, -60);
  for (int aircraft : {1, 0}) {
    enh_scene_begin();
    enh_object(0x99, static_cast<int16_t>(aircraft));
    enh_ts_object(0);
    kit::enh_draw_poly(b_, {0});
    EXPECT_EQ(cur().polys.data[0].object, 0);
    EXPECT_EQ(vert(cur().vertices.data[0]),
              aircraft ? (std::vector<float>{1050, 20, -30}) : (std::vector<float>{1100, 40, -60}));
    enh_scene_end();
  }
}

TEST_F(EnhCapture, ViewClassesOfAScene) {
  // The count of 40 is cut to 15, and of the step word 0x0302 only the low byte, 2, is kept.
  ds_wr16(0x031A, 12);  // sky bands: height, count (clamped), step, switch
  ds_wr16(0x031C, 40);
  ds_wr16(0x031E, 0x0302);
  ds_wr16(0x0320, 1);
  ds_wr8(0x102E, 7);
  // The rows depend on each other: each gives the class after its hook, starting from the state
  // the rows above left. The last one shows that a fill outside a scene must not change the class.
  struct Step {
    const char* hook;
    void (*call)();
    uint8_t vclass;
  } steps[] = {
      {"before", [] {}, 0},
      {"scene_begin", [] { enh_scene_begin(); }, 2},
      {"sky", [] { enh_sky(33, 44); }, 1},
      {"sky_callback 1", [] { enh_sky_callback(1); }, 2},
      {"sky_callback 0", [] { enh_sky_callback(0); }, 1},
      {"sky_end", [] { enh_sky_end(); }, 2},
      {"poly_fill", [] { enh_poly_fill(); }, 1},
      {"poly_done", [] { enh_poly_done(); }, 2},
      {"far_dot 1", [] { enh_far_dot(1); }, 1},
      {"far_dot 0", [] { enh_far_dot(0); }, 2},
      {"ground_dots", [] { EXPECT_EQ(enh_ground_dots(0x102E), 1); }, 2},
      {"scene_end", [] { enh_scene_end(); }, 0},
      {"poly_fill outside", [] { enh_poly_fill(); }, 0},
  };
  for (const Step& s : steps) {
    s.call();
    EXPECT_EQ(enh_vclass, s.vclass) << s.hook;
  }
  const enh_snapshot& s = *enh_snap_last_main;
  EXPECT_EQ(s.sky_present, 1);
  EXPECT_EQ(s.sky_colour, 33);
  EXPECT_EQ(s.ground_colour, 44);
  EXPECT_EQ(s.band_height, 12);
  EXPECT_EQ(s.band_count, 15);
  EXPECT_EQ(s.band_step, 2);
  EXPECT_EQ(s.sky_bands, 1);
  EXPECT_EQ(s.dots_present, 1);
  EXPECT_EQ(s.dots_colours[0], 7);
}

TEST_F(EnhCapture, RingAndWhoCaptures) {
  // The ring moves on before it opens a slot, so the first scene lands in slot 1 and the fourth
  // wraps to slot 0. Slot 0 therefore ends with sequence 4 and slot 3 with sequence 3.
  for (uint32_t slot : {1u, 2u, 3u, 0u}) {
    enh_scene_begin();
    EXPECT_EQ(enh_snap_cur, &enh_snaps[slot]);
    enh_scene_end();
  }
  EXPECT_EQ(enh_snaps[0].sequence, 4u);
  EXPECT_EQ(enh_snaps[3].sequence, 3u);

  // --classic: nothing opens, no tag is written.
  kit::enh_capture_machine(PROG_KV, false);
  enh_scene_begin();
  EXPECT_EQ(enh_snap_cur, nullptr);
  EXPECT_EQ(enh_vtag, nullptr);
  EXPECT_EQ(enh_vclass, 0);
  EXPECT_EQ(enh_pass_begin(), 0);

  // The shell outside its viewer opens nothing either.
  kit::enh_capture_machine(PROG_LM);
  enh_scene_begin();
  EXPECT_EQ(enh_snap_cur, nullptr);
  EXPECT_EQ(enh_vclass, 0);
}

TEST_F(EnhCapture, ViewerCopiesThePageAndTagsTheClip) {
  for (uint16_t page : {uint16_t{0xA000}, uint16_t{0xA400}}) {
    kit::enh_capture_machine(PROG_LM);
    uint8_t* vram = vga_vram();
    // i * 31 alone repeats every 256 bytes. Adding i >> 10 shifts the values by 64 between the two
    // pages, 0x10000 bytes apart, so a copy from the wrong page cannot match.
    for (uint32_t i = 0; i < VGA_VRAM_BYTES; ++i) vram[i] = static_cast<uint8_t>(i * 31 + (i >> 10));
    // The clip reaches past the screen on all sides and must be cut to 320 x 200, giving the 64000
    // tags counted below.
    kit::enh_drawing({.page = page, .clip = {-5, 400, -5, 400}});
    enh_viewer_begin();
    ASSERT_NE(enh_snap_cur, nullptr);
    EXPECT_EQ(cur().viewer, 1);
    const uint32_t base = page == 0xA000 ? 0 : 0x10000;  // ((page + 6000h) mod 10000h) x 16 x 4
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // Four pixels share an address, one per plane, and a row is 80 addresses. Pixel (5, 1) is
        // at (80 + 1) x 4 + 1 = 325 from the page's base.
        const uint32_t i = base + (80u * y + x / 4) * 4 + x % 4;
        wrong += cur().page_copy[320 * y + x] != vram[i];
      }
    EXPECT_EQ(wrong, 0) << std::hex << page;
    enh_viewer_end();
    int tagged = 0, tagged_inside = 0;
    // Counting over the whole tag buffer as well as inside the page shows that no tag fell outside
    // it: both counts must be 64000.
    for (uint32_t i = 0; i < ENH_VTAG_BYTES; ++i) {
      tagged += enh_vtag[i] == 1;
      tagged_inside += enh_vtag[i] == 1 && i >= base && i < base + 64000;
    }
    EXPECT_EQ(tagged, 64000);
    EXPECT_EQ(tagged_inside, 64000);
    EXPECT_EQ(enh_snap_last_main->ready, 1);
    EXPECT_EQ(enh_pass_begin(), 0);  // the shell never gets a second pass
  }
}

TEST(EnhCaptureStops, UnknownOrAbsentDrawingVariable) {
  struct Case {
    int index;
    bool absent;
    const char* message;
  } cases[] = {
      {G_drv_clip_x1, false, "shared global drv_clip_x1 of synth is not ported (its offset is unknown)"},
      {G_drv_page_write, true, "shared global drv_page_write is not part of synth (symbols_layout)"},
      {G_drv_fill_col, false, "shared global drv_fill_col of synth is not ported (its offset is unknown)"},
  };
  // Each case builds a layout in which one drawing variable is unknown or absent. The shadow word
  // keeps its place, so it is not what stops the run.
  for (const Case& c : cases) {
    kit::enh_capture_machine(PROG_KV);
    kit::LayoutSpec wanted;
    (c.absent ? wanted.absent_vars : wanted.unknown_vars).push_back(c.index);
    wanted.var_at = {{G_shadow_mode, 0x2403}};
    const auto table = kit::make_layout(wanted);
    kit::UseLayout use(table.get());
    // Runs the hooks from scene begin to a fill and keeps the fatal message. The test fixes the
    // message, not which of the hooks raises it.
    const std::string got = kit::fatal_message([] {
      enh_scene_begin();
      kit::EnhStateBlock b;
      b.poly_count(1);
      enh_poly(0);
      enh_poly_fill();
    });
    EXPECT_EQ(got, c.message);
    // These tests have no fixture to reset the view, and the stop may have left a scene open for
    // the next case.
    enh_reset();
  }
}

TEST(EnhCaptureDeath, FailedGrowthStopsTheGame) {
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // plain fork, so threads of the parent process do not matter.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::die_after(10);
        kit::enh_capture_machine(PROG_KV);
        host_test_set_fatal_sink(nullptr);
        enh_test_fail_growth_after(1);  // the vertices grow, the polygons do not
        enh_scene_begin();
        kit::EnhStateBlock b;
        kit::enh_draw_poly(b, {0});
      },
      ::testing::ExitedWithCode(3), "^fatal: enhanced view: out of memory\n$");
}

}  // namespace

}  // namespace test_enhanced_enh_capture
