// The release mission's views drawn for real at a fixed frame: the outside
// view that a view key selects through the image's key table (the player's
// plane and wingman seen from the orbit camera), and the enhanced view as
// the game starts it at its defaults, composed from the flight's own
// frame; both compared pixel for pixel with goldens reviewed by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/vga.h"
#include "dos/vga_card.h"
#include "enhanced/enhanced.h"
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

namespace test_flight_flight_release_views {

namespace {

constexpr int FRAMES = 40;
constexpr int KEY_FRAME = 10;
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr int16_t VIEW_ORBIT = 7;

// The same kit palette as the cockpit view's golden: 256 distinct colours.
std::vector<uint8_t> rv_palette() {
  std::vector<uint8_t> pal(768);
  for (size_t i = 0; i < 256; ++i) {
    pal[3 * i] = static_cast<uint8_t>((i * 23) % 64);
    pal[3 * i + 1] = static_cast<uint8_t>((i * 41) % 64);
    pal[3 * i + 2] = static_cast<uint8_t>((i * 59) % 64);
  }
  return pal;
}

std::string rv_golden(const std::string& file) { return std::string(VRNH_TESTS_DIR) + "/flight/golden/" + file; }

// Compares with the golden; VRNH_WRITE_GOLDEN=1 writes it anew (review it
// by eye before committing it, golden/README.md).
void rv_expect_golden(const std::string& file, const std::vector<uint32_t>& frame, int width) {
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    ASSERT_TRUE(kit::golden_write(rv_golden(file), frame, width));
  }
  EXPECT_EQ(kit::golden_diff(rv_golden(file), frame, file.substr(0, file.size() - 4), width), "");
}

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
  rv_expect_golden("release_outside_view.png", kit::frame_through_palette(out.page, rv_palette()), 320);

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
  struct RvEnhOff {
    ~RvEnhOff() { enh_reset(); }
  } reset_after;
  kit::ReleaseMissionSpec setup;
  setup.frames = FRAMES;
  setup.draw = true;
  setup.before = [] { kit::enh_start_in_place(true); };
  kit::ReleaseMission m(setup);
  int w = 0, h = 0, side = 0, w43 = 0;
  std::vector<uint32_t> frame;
  bool written = false;
  m.rec().on("end_prompt", [&] {
    ASSERT_TRUE(enh_enabled());
    enh_frame_size(&w, &h, &side, &w43);
    const std::vector<uint8_t> pal = rv_palette();
    const uint16_t buf = m.f().plant(pal);
    dac_write(buf, 0, 256);
    frame.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    vga_compose_reset();
    written = compose(frame.data());
  });
  const kit::Stop st = m.run();
  ASSERT_EQ(st.fatal, "") << st.console;
  EXPECT_EQ(st.exit_code, 2);
  ASSERT_TRUE(written);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 800);
  EXPECT_EQ(side, 0);
  rv_expect_golden("release_enhanced_view.png", frame, w);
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

}  // namespace test_flight_flight_release_views
