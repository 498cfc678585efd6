// The release mission's views drawn for real at a fixed frame: the outside
// view that a view key selects through the image's key table (the player's
// plane and wingman seen from the orbit camera), and the enhanced view as
// the game starts it at its defaults, composed from the flight's own
// frame; both compared pixel for pixel with goldens reviewed by eye. In
// the outside view, wire mode 1 draws the planes' hit boxes where the
// capture's and the renderer's rules put them. The cockpit as it is flown
// (panel, gauges, a message line, the window mask, another aircraft in
// view), checked against the cockpit's rules and, in the game's picture
// and the enhanced view, against goldens reviewed by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/vga.h"
#include "dos/vga_card.h"
#include "enhanced/enhanced.h"
#include "enhanced/enh_compose.h"
#include "enhanced/enh_compose_test.h"
#include "enhanced/enh_snapshot.h"
#include "flight/vcr_views.h"
#include "gfx/gfx_driver.h"
#include "gfx/pal.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
#include "kit/kit_vga.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_mission_files.h"
#include "kit/kit_release_cockpit.h"
#include "kit/kit_release_shot.h"
#include "flight/sim_step.h"
#include "world/matrix.h"

namespace test_flight_flight_release_views {

namespace {

constexpr int FRAMES = 40;
constexpr int KEY_FRAME = 10;
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr int16_t VIEW_ORBIT = 7;


// The enhanced view put back to its defaults (off) when a test ends.
struct RvEnhOff {
  ~RvEnhOff() { enh_reset(); }
};

// The output frame the host's frame source composes now, at the enhanced
// view's size, through the kit palette (planted in the running program
// and loaded into the DAC); `written` false when nothing was composed.
struct RvComposed {
  std::vector<uint32_t> px;
  int w = 0, h = 0, side = 0;
  bool written = false;
};
RvComposed rv_compose(kit::ReleaseMission& m) {
  RvComposed c;
  int w43 = 0;
  enh_frame_size(&c.w, &c.h, &c.side, &w43);
  dac_write(m.f().plant(kit::distinct_palette()), 0, 256);
  c.px.assign(static_cast<size_t>(c.w) * static_cast<size_t>(c.h), 0);
  vga_compose_reset();
  c.written = compose(c.px.data());
  return c;
}

std::string rv_golden(const std::string& file) { return std::string(VRNH_TESTS_DIR) + "/flight/golden/" + file; }

// The outside view: F2 pressed in frame 10 selects the orbit view 7 (the
// key table's inside row), whose preset looks down on the player's plane
// from behind its left side.
kit::ReleaseViews rv_outside_table() {
  kit::ReleaseViews v;
  v.presets[VIEW_ORBIT - 6].pitch = -0x1000;
  v.presets[VIEW_ORBIT - 6].heading = 0x1000;
  return v;
}
kit::ReleaseViews rv_outside() {
  kit::ReleaseViews v = rv_outside_table();
  v.key_frame = KEY_FRAME;
  v.key_scan = SCAN_F2;
  return v;
}

// The views the flight was in, frame by frame.
struct RvFlown {
  kit::Stop stop;
  std::vector<int16_t> views;
  std::vector<uint8_t> page;  // the last frame's page
};

}  // namespace

TEST(FlightReleaseViews, AViewKeySelectsTheOutsideViewWhoseFrameMatchesItsGolden) {
  kit::ReleaseMissionSpec setup;
  setup.frames = FRAMES;
  setup.draw = true;
  kit::ReleaseMission m(setup);
  kit::release_views(m, rv_outside());
  kit::release_plane_shapes(m);
  RvFlown out;
  m.rec().on("sim_step", [&out] { out.views.push_back(static_cast<int16_t>(ds_rd16(KV_CUR_VIEW))); });
  m.rec().on("end_prompt", [&out] { out.page = kit::page_pixels(kit::blk16(DRV_PAGE_BACK)); });
  out.stop = m.run();
  ASSERT_EQ(out.stop.fatal, "") << out.stop.console;
  EXPECT_EQ(out.stop.exit_code, 2);
  // The front view until the key's frame, the orbit view from its update
  // on (the update follows the frame's step).
  ASSERT_EQ(out.views.size(), static_cast<size_t>(FRAMES));
  for (int i = 0; i < FRAMES; ++i)
    EXPECT_EQ(out.views[static_cast<size_t>(i)], i < KEY_FRAME ? 0 : VIEW_ORBIT) << "frame " << i + 1;
  ASSERT_EQ(out.page.size(), 320u * 200u);
  EXPECT_EQ(kit::golden_check(rv_golden("release_outside_view.png"),
                              kit::frame_through_palette(out.page, kit::distinct_palette())),
            "");

  // The key's view record is on the tape after the frame's controls, and
  // the tape's playback takes the same views frame by frame.
  const kit::Bytes tape = m.file(kit::RMS_TAPE).value_or(kit::Bytes{});
  ASSERT_FALSE(tape.empty());
  const kit::TapeRead t = kit::read_tape(std::string(tape.begin(), tape.end()));
  const auto first_view = std::find_if(t.tape.records.begin(), t.tape.records.end(),
                                       [](const kit::TapeRecord& r) { return r.type == 1; });
  ASSERT_NE(first_view, t.tape.records.end());
  EXPECT_EQ(first_view - t.tape.records.begin(), KEY_FRAME);
  EXPECT_EQ(first_view->view.command, SCAN_F2 - 38);

  kit::ReleaseMissionSpec play;
  play.launch = 0;
  play.files = {{kit::RMS_TAPE, tape}};
  kit::ReleaseMission p(play);
  kit::release_views(p, rv_outside_table());
  std::vector<int16_t> played;
  p.rec().on("sim_step", [&played] { played.push_back(static_cast<int16_t>(ds_rd16(KV_CUR_VIEW))); });
  const kit::Stop ps = p.run();
  ASSERT_EQ(ps.fatal, "") << ps.console;
  EXPECT_EQ(played, out.views);
}

// The enhanced view at the defaults of the command line (scale 4, aa 2,
// 4:3), set up as the game sets it up before the chain starts: the front
// view out of the cockpit at frame 40 (the cockpit golden's scene), the
// flight's own frame drawn with its scenes captured and composed by the
// host's frame source into the 1280 x 800 output frame, through the kit
// palette.
TEST(FlightReleaseViews, TheEnhancedViewAtItsDefaultsMatchesItsGolden) {
  const RvEnhOff reset_after{};
  kit::ReleaseMissionSpec setup;
  setup.frames = FRAMES;
  setup.draw = true;
  setup.before = [] { kit::enh_start_in_place(true); };
  kit::ReleaseMission m(setup);
  RvComposed out;
  m.rec().on("end_prompt", [&] {
    ASSERT_TRUE(enh_enabled());
    out = rv_compose(m);
  });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  ASSERT_TRUE(out.written);
  EXPECT_EQ(out.w, 1280);
  EXPECT_EQ(out.h, 800);
  EXPECT_EQ(out.side, 0);
  EXPECT_EQ(kit::golden_check(rv_golden("release_enhanced_view.png"), out.px, out.w), "");
}

// The golden helpers at another width: a frame written and read back, and
// a difference saving the frame, the golden and the mask of the differing
// pixels beside the test.
TEST(FlightReleaseViews, AGoldenDifferenceSavesGotWantAndAMask) {
  kit::TempDir dir;
  const std::string golden = (dir.path() / "g.png").string();
  const std::vector<uint32_t> want = {0x000000, 0x112233, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808080};
  ASSERT_TRUE(kit::golden_write(golden, want, 3));
  EXPECT_EQ(kit::golden_read(golden), want);
  EXPECT_EQ(kit::golden_diff(golden, want, "rv_same", 3), "");
  std::vector<uint32_t> got = want;
  got[4] = 0x0000FE;
  const std::string diff = kit::golden_diff(golden, got, "rv_kit_golden", 3);
  EXPECT_EQ(diff.rfind("1 pixels differ, first (1,1): 000000FE != 000000FF", 0), 0u) << diff;
  const std::string base = ::testing::TempDir() + "rv_kit_golden";
  EXPECT_EQ(kit::golden_read(base + "_got.png"), got);
  EXPECT_EQ(kit::golden_read(base + "_want.png"), want);
  EXPECT_EQ(kit::golden_read(base + "_mask.png"), (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFF, 0}));
  EXPECT_FALSE(kit::golden_write(golden, got, 4));  // not a whole number of rows
}

// ---- Hit boxes in wire mode 1 --------------------------------------------------

// The places of the flight program's world that the box capture reads
// (object list, aircraft count, player, realism byte; object, orientation
// block and hit-box record fields), as the capture's rules give them.
constexpr uint16_t RV_OBJECTS = 0x475D, RV_OBJECT_COUNT = 0x4778, RV_AIRCRAFT = 0x4776, RV_PLAYER = 0x3B09,
                   RV_REALISM = 0x42D2;
constexpr uint16_t RV_OB_POS = 4, RV_OB_ORIENT = 32, RV_OB_HITBOX = 36, RV_OB_SIDE = 38;
constexpr uint16_t RV_OR_VALID = 18, RV_OR_FLAGS = 38, RV_OR_ANGLES = 40;
constexpr uint32_t RV_GREEN = 0x00FF00, RV_RED = 0xFF0000;
// The frames of the head-on flight: the view key in frame 10 and the
// other flight still ahead of the player's at the end.
constexpr int BOX_FRAMES = 16;

// One box as the model places it: its eight corners (world offset from the
// eye, corner i taking x, y, z from the maximum by its bits 0, 1, 2) and
// its colour.
struct RvBox {
  double corner[8][3];
  uint32_t colour;
};

// An object's orientation as the capture reads it: its matrix when bit 0
// of the block's flags is set (identity when the valid byte is not
// positive), else one made from its angles by the renderer's conversion.
std::array<double, 9> rv_matrix(uint16_t orient) {
  uint16_t mat = orient;
  const uint16_t sp = dg_sp;
  if ((ds_rd8(static_cast<uint16_t>(orient + RV_OR_FLAGS)) & 1) == 0) {
    mat = stk_alloc(20);
    r3d_mat_from_angles(seg_lin(cur_dgroup, ds_rd16(static_cast<uint16_t>(orient + RV_OR_ANGLES))),
                        seg_lin(cur_dgroup, mat));
  }
  std::array<double, 9> m{};
  for (size_t i = 0; i < 9; ++i)
    m[i] = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(mat + RV_OR_VALID))) <= 0
               ? (i % 4 == 0 ? 1.0 : 0.0)
               : static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mat + 2 * i))) / 16384.0;
  dg_sp = sp;
  return m;
}

// The boxes of the release mission's planes, seen from `eye`: each box of
// the kit's list times 2 to its shift; an aircraft's also times 4 when it
// is on the player's side, else by the realism byte's level (2 minus the
// byte: 1 gives 1.5, 2 gives 2, 3 gives 4, anything else 1), times the
// hit-box size of 100 percent; turned by the transposed matrix and placed
// at the plane's position. Green for the player's side, red for the rest.
std::vector<RvBox> rv_model_boxes(const double eye[3]) {
  std::vector<RvBox> out;
  const uint16_t list = ds_rd16(RV_OBJECTS);
  const uint8_t side = ds_rd8(static_cast<uint16_t>(ds_rd16(RV_PLAYER) + RV_OB_SIDE));
  const int level = 2 - static_cast<int8_t>(ds_rd8(RV_REALISM));
  const double enemy = level == 1 ? 1.5 : level == 2 ? 2.0 : level == 3 ? 4.0 : 1.0;
  for (int i = 0; i < static_cast<int16_t>(ds_rd16(RV_OBJECT_COUNT)); ++i) {
    const auto o = ds_rd16(static_cast<uint16_t>(list + 2 * i));
    if (ds_rd16(static_cast<uint16_t>(o + RV_OB_HITBOX)) == 0) continue;
    const bool friendly = ds_rd8(static_cast<uint16_t>(o + RV_OB_SIDE)) == side;
    double scale = std::ldexp(1.0, kit::RMS_HIT_BOXES.shift);
    if (i < static_cast<int16_t>(ds_rd16(RV_AIRCRAFT))) scale *= friendly ? 4.0 : enemy;
    const std::array<double, 9> m = rv_matrix(ds_rd16(static_cast<uint16_t>(o + RV_OB_ORIENT)));
    double pos[3];
    for (uint16_t k = 0; k < 3; ++k)
      pos[k] = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(o + RV_OB_POS + 4 * k)));
    for (const kit::HitBox& b : kit::RMS_HIT_BOXES.boxes) {
      RvBox r{};
      r.colour = friendly ? RV_GREEN : RV_RED;
      for (int c = 0; c < 8; ++c) {
        double v[3];
        for (size_t k = 0; k < 3; ++k) v[k] = ((c >> k) & 1 ? b.max[k] : b.min[k]) * scale;
        for (size_t k = 0; k < 3; ++k) r.corner[c][k] = pos[k] - eye[k] + m[k] * v[0] + m[3 + k] * v[1] + m[6 + k] * v[2];
      }
      out.push_back(r);
    }
  }
  return out;
}

// A world offset from the eye projected into the output frame: camera
// space by the transposed camera matrix (columns right, forward, up),
// x = (right F / d + cx) scale, y = (cy - up F / d) scale, d the forward
// component; false behind the near distance.
bool rv_project(const enh_snapshot& s, const double v[3], int scale, double* x, double* y) {
  const double* m = s.eye_matrix;
  const double right = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
  const double d = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
  const double up = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
  if (d < s.near_dist) return false;
  *x = (right * s.scale / d + s.centre_x) * scale;
  *y = (s.centre_y - up * s.scale / d) * scale;
  return true;
}

// Wire mode 1, reached with the wireframes key action (Ctrl+Alt+G), in the
// outside view of the head-on mission: the planes' hit boxes (the kit's
// box-list files, read by the type loading) are drawn over the enhanced
// view, the player's flight in green and the other flight in red, where
// the capture's and the renderer's rules put them.
TEST(FlightReleaseViews, WireModeOneDrawsTheFriendlyAndHostileHitBoxesWhereTheirPlanesFly) {
  const RvEnhOff reset_after{};
  // The host's clock stands still but for the flight's own waits: the
  // snapshots' times, and so the composition's interpolation, do not
  // hang on how fast the machine runs the flight.
  const kit::FakeClock clock;
  kit::ReleaseMissionSpec setup;
  setup.frames = BOX_FRAMES;
  setup.draw = true;
  setup.script = kit::release_head_on_script();
  setup.before = [] {
    kit::enh_start_in_place(true);
    constexpr int SCAN_G = 0x22;
    EXPECT_EQ(kit::key_event(SCAN_G, true, 0, 1, 1), kit::key_swallowed());
    EXPECT_EQ(kit::key_event(SCAN_G, false, 0, 1, 1), kit::key_swallowed());
    EXPECT_EQ(enh_wire, 1);
  };
  kit::ReleaseMission m(setup);
  kit::release_views(m, rv_outside());
  kit::release_plane_shapes(m);
  RvComposed out;
  std::vector<RvBox> model;
  enh_snapshot shown{};
  m.rec().on("end_prompt", [&] {
    out = rv_compose(m);
    ASSERT_TRUE(out.written);
    // Drawn as captured (no camera or object movement between snapshots).
    ASSERT_EQ(enh_compose_test_last_t(), 1.0);
    const enh_snapshot* s = enh_snap_for_page(vga_shown_seg());
    ASSERT_NE(s, nullptr);
    std::memcpy(static_cast<void*>(&shown), s, sizeof shown);
    model = rv_model_boxes(s->eye);
  });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  ASSERT_EQ(out.w, 1280);
  const int w = out.w, h = out.h, scale = w / 320, th = scale > 3 ? 2 : 1;
  const std::vector<uint32_t>& frame = out.px;
  // Each box's edges (corners i and i + bit where i lacks the bit): where
  // an edge's middle lies in the frame, the line's colour is at it.
  int seen_green = 0, seen_red = 0;
  std::vector<std::array<double, 4>> areas;  // the boxes' projected extents
  std::vector<uint32_t> colours;
  for (const RvBox& b : model) {
    double p[8][2];
    bool all = true;
    for (int c = 0; c < 8; ++c) all = rv_project(shown, b.corner[c], scale, &p[c][0], &p[c][1]) && all;
    if (!all) continue;
    std::array<double, 4> area = {1e9, 1e9, -1e9, -1e9};
    for (const auto& q : p) area = {std::min(area[0], q[0]), std::min(area[1], q[1]), std::max(area[2], q[0]), std::max(area[3], q[1])};
    areas.push_back(area);
    colours.push_back(b.colour);
    for (int c = 0; c < 8; ++c)
      for (int bit : {1, 2, 4}) {
        if (c & bit) continue;
        const double mx = (p[c][0] + p[c | bit][0]) / 2, my = (p[c][1] + p[c | bit][1]) / 2;
        if (mx < 1 || my < 1 || mx > w - th - 2 || my > h - th - 2) continue;
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            found = found || frame[static_cast<size_t>((static_cast<int>(my) + dy) * w + static_cast<int>(mx) + dx)] == b.colour;
        EXPECT_TRUE(found) << std::hex << b.colour << std::dec << " edge of corner " << c << " at " << mx << "," << my;
        (b.colour == RV_GREEN ? seen_green : seen_red) += found ? 1 : 0;
      }
  }
  EXPECT_GT(seen_green, 0);
  EXPECT_GT(seen_red, 0);
  // And the lines' colours nowhere else than over the boxes of that colour.
  size_t stray = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = frame[static_cast<size_t>(y * w + x)];
      if (c != RV_GREEN && c != RV_RED) continue;
      bool inside = false;
      for (size_t k = 0; k < areas.size() && !inside; ++k)
        inside = colours[k] == c && x >= areas[k][0] - 2 && x <= areas[k][2] + th + 1 && y >= areas[k][1] - 2 &&
                 y <= areas[k][3] + th + 1;
      stray += inside ? 0 : 1;
    }
  EXPECT_EQ(stray, 0u);
}

// ---- The cockpit as it is flown ------------------------------------------------

// The head-on mission flown from the cockpit (kit_release_cockpit.h) for
// 28 frames: the other flight's leader is then a few hundred units ahead
// of the player's, just below the sight; the guns jam in frame 20 and the
// flight shows the string pool's (1, 2) in the top message line.
constexpr int CK_FRAMES = 28, CK_JAM_FRAME = 20;
const char* const CK_JAMMED = "GUNS JAMMED";
// The message text's colour at priority 1.
constexpr uint8_t CK_TEXT = 255;

// The cockpit as it is flown: the player's cockpit loaded with the
// mission's types and drawn around the 3D scene in the front view, its
// gauges following the plane, a message line, and the other flight's
// leader in view; in the game's picture and, composed by the enhanced
// view at its defaults, in the output frame. The cockpit's layers agree
// with the rules; the frames with goldens reviewed by eye.
TEST(FlightReleaseViews, TheCockpitAsItIsFlownWithAnotherAircraftInViewMatchesItsGoldens) {
  const RvEnhOff reset_after{};
  const kit::FakeClock clock;  // as in the wire-mode test: no interpolation by the machine's speed
  kit::ReleaseMissionSpec setup;
  setup.frames = CK_FRAMES;
  setup.cockpit = true;
  setup.script = kit::release_head_on_script();
  setup.before = [] { kit::enh_start_in_place(true); };
  kit::ReleaseMission m(setup);
  kit::release_plane_shapes(m);
  m.game().write(kit::SP_POOL_FILE, kit::str_pool_file(kit::str_pool_bytes({{"a"}, {"b", "c", CK_JAMMED}})));
  // The gun code's report of a jam.
  int steps = 0;
  m.rec().on("sim_step", [&steps] {
    if (++steps == CK_JAM_FRAME) guns_jammed();
  });
  std::vector<uint8_t> page;
  RvComposed out;
  bool leader_drawn = false;
  m.rec().on("end_prompt", [&] {
    page = kit::page_pixels(vga_shown_seg());  // the page the host shows
    out = rv_compose(m);
    ASSERT_TRUE(out.written);
    // The scene captured for the shown page holds the other flight's
    // leader (the third plane of the list), keyed by its linear address.
    const enh_snapshot* s = enh_snap_for_page(vga_shown_seg());
    ASSERT_NE(s, nullptr);
    const uint16_t leader = ds_rd16(static_cast<uint16_t>(ds_rd16(RV_OBJECTS) + 2 * 2));
    for (uint32_t i = 0; i < s->objects.count; ++i) leader_drawn = leader_drawn || s->objects.data[i].key == seg_lin(cur_dgroup, leader);
  });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  ASSERT_EQ(page.size(), 320u * 200u);
  EXPECT_EQ(kit::release_cockpit_differences(kit::release_page_colour_at(page), kit::ReleaseMessageBox{{CK_JAMMED}, CK_TEXT}),
            "");
  EXPECT_TRUE(leader_drawn);
  ASSERT_EQ(out.w, 1280);
  EXPECT_EQ(kit::golden_check(rv_golden("release_cockpit_flown.png"), kit::frame_through_palette(page, kit::distinct_palette())),
            "");
  EXPECT_EQ(kit::golden_check(rv_golden("release_cockpit_flown_enhanced.png"), out.px, out.w), "");
}

}  // namespace test_flight_flight_release_views
