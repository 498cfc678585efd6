// The release mission's views drawn for real at a fixed frame: the outside
// view that a view key selects through the image's key table (the player's
// plane and wingman seen from the orbit camera), and the enhanced view as
// the game starts it at its defaults, composed from the flight's own
// frame; both compared pixel for pixel with goldens reviewed by eye.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/vga.h"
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
kit::ReleaseViews rv_outside() {
  kit::ReleaseViews v;
  v.presets[VIEW_ORBIT - 6].pitch = -0x1000;
  v.presets[VIEW_ORBIT - 6].heading = 0x1000;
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
  kit::ReleaseMissionSpec spec;
  spec.frames = FRAMES;
  spec.draw = true;
  kit::ReleaseMission m(spec);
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
}

}  // namespace test_flight_flight_release_views
