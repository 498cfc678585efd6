// The scripted mouse of the whole-game runs: a game pixel becomes the
// logical position a platform event carries and the host reads it back as
// that pixel, in every frame the VGA sets up; in the chain, the pointer
// reaches the running program's mouse library in game pixels and a click
// of either button skips the intro through its real skip check.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mains.h"
#include "kit/kit.h"
#include "kit/kit_mains.h"
#include "kit/kit_release_game.h"
#include "kit/kit_shell.h"

namespace test_dos_whole_game_mouse {

namespace {

TEST(WholeGameMouse, EveryGamePixelIsSentAsALogicalPointTheHostReadsBackAsThatPixel) {
  kit::HeadlessHost host;
  // The frames the VGA sets: plain at scales 1 and 3, wide at scale 2
  // (frame, side bar, 4:3 picture width).
  struct Frame {
    int w, h, side, pic_w;
  };
  for (const Frame f : {Frame{320, 200, 0, 320}, Frame{960, 600, 0, 960}, Frame{852, 400, 106, 640}}) {
    SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
    host_set_frame_source(nullptr, f.w, f.h);
    host_set_screen_rect(f.side, 0, f.pic_w, f.h);
    int wrong = 0;
    std::string first;
    auto check = [&](int x, int y) {
      const auto [lx, ly] = kit::mouse_logical_of(x, y);
      host_test_push_mouse_motion(lx, ly);
      host_pump();
      int rx = -1, ry = -1;
      host_mouse_read(&rx, &ry, nullptr);
      if (rx == x && ry == y) return;
      if (++wrong == 1)
        first = std::to_string(x) + "," + std::to_string(y) + " read as " + std::to_string(rx) + "," +
                std::to_string(ry);
    };
    // Every column on two rows, every row on two columns.
    for (int x = 0; x < 320; ++x) {
      check(x, 0);
      check(x, 199 - x % 200);
    }
    for (int y = 0; y < 200; ++y) {
      check(0, y);
      check(319, y);
    }
    EXPECT_EQ(wrong, 0) << "first: " << first;
  }
  EXPECT_THROW(kit::mouse_logical_of(320, 0), std::invalid_argument);
  EXPECT_THROW(kit::mouse_logical_of(0, -1), std::invalid_argument);
}

TEST(WholeGameMouse, ThePointerReachesTheIntroInGamePixelsAndAClickOfEitherButtonSkipsIt) {
  // (button clicked at pump 12 or none, clicked by a kit's samples rather
  // than click_at, scripts the intro loaded).
  struct Case {
    int button;
    bool samples;
    size_t scripts;
  };
  const std::vector<std::pair<int, int>> points = {{0, 0}, {319, 199}, {1, 1}, {217, 133}};
  for (const Case c : {Case{0, false, 5}, Case{1, false, 1}, Case{3, false, 1}, Case{3, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.button) + (c.samples ? " by samples" : ""));
    kit::ReleaseGame g;
    g.plant_intro(true);
    // A point a pump from the fourth on, each read back at the next pump.
    for (size_t i = 0; i < points.size(); ++i)
      g.mouse_at(static_cast<unsigned>(4 + 2 * i), points[i].first, points[i].second);
    if (c.button && c.samples) {
      g.samples_add(std::vector<kit::ShellSample>(11, kit::idle()));
      g.samples_add({kit::mouse_at(100, 50), kit::mouse_at(100, 50, c.button == 1 ? 1 : 2), kit::idle(),
                     kit::idle(), kit::mouse_at(100, 50)});
    } else if (c.button) {
      g.click_at(12, 100, 50, c.button);
    }
    std::vector<std::pair<int, int>> seen;
    g.at_pump = [&seen, &points](unsigned n) {
      if (n < 5 || n > 4 + 2 * points.size() || n % 2 == 0) return;
      seen.emplace_back(ds_rd16(layout_var(G_mouse_x4)) / 4, ds_rd16(layout_var(G_mouse_y4)) / 4);
    };
    int status = -1;
    try {
      status = g.run();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps";
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g.steps(), (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
    EXPECT_EQ(seen, points);
    EXPECT_EQ(g.devices().calls_of("ttm_load").size(), c.scripts);
  }
  kit::ReleaseGame g;
  EXPECT_THROW(g.mouse_at(1, 320, 0), std::invalid_argument);
  EXPECT_THROW(g.button_at(1, 2, true), std::invalid_argument);
}

}  // namespace

}  // namespace test_dos_whole_game_mouse
