// The enhanced view's second pass: no trace in the machine after it, when
// it runs, the audio lock it holds, its timing and EMS reports, stops
// inside it, and a whole frame of the renderer with the real hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ems.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/vga.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_capture.h"
#include "kit/kit_ems.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"
#include "world/render_scene.h"

namespace test_enhanced_enh_pass {

namespace {

constexpr uint16_t EMS_PAGES = 4;

class EnhPass : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::enh_capture_machine(PROG_KV);
    b_.eye_matrix(kit::MAT16_IDENTITY, 3);
    b_.object_view(kit::MAT16_IDENTITY, 3);
    b_.model(0x6000, 0, 0, 0);
  }
  void TearDown() override { enh_reset(); }
  // A plain scene of n polygons.
  void scene(int n) const {
    enh_scene_begin();
    for (int i = 0; i < n; ++i) {
      b_.vertex16(0, static_cast<int16_t>(10 * i), 300, 5);
      kit::enh_draw_poly(b_, {0});
    }
    enh_scene_end();
  }
  kit::EnhStateBlock b_;
};

uint8_t seq_reg(uint8_t index) {
  vga_out(0x3C4, index);
  return vga_in(0x3C5);
}

TEST_F(EnhPass, LeavesNoTraceInTheMachine) {
  uint16_t h = 0;
  ASSERT_EQ(ems_alloc(EMS_PAGES, &h), 0);
  ASSERT_EQ(ems_map(0, 2, h), 0);
  std::memset(mem_range(EMS_FRAME_LIN, 16), 0x5A, 16);  // not yet written back
  vga_out(0x3C4, 2);
  vga_out(0x3C5, 0x0F);

  std::vector<uint8_t> mem_after, vram_after, tags_after;
  uint16_t sp_after = 0;
  int max_pass_seen = 0;
  const bool ran = kit::enh_drive_scene([&] {
    if (enh_pass == 0) {
      scene(2);
      mem_after.assign(mem, mem + MEM_SIZE);
      vram_after.assign(vga_vram(), vga_vram() + VGA_VRAM_BYTES);
      tags_after.assign(enh_vtag, enh_vtag + ENH_VTAG_BYTES);
      sp_after = dg_sp;
    } else {
      max_pass_seen = enh_pass;
      kit::enh_scribbling_body(b_, h, 0xC3);
    }
  });
  ASSERT_TRUE(ran);
  EXPECT_EQ(max_pass_seen, 1);
  EXPECT_EQ(enh_pass, 0);
  EXPECT_EQ(dg_sp, sp_after);
  EXPECT_TRUE(std::equal(mem_after.begin(), mem_after.end(), mem)) << "memory";
  EXPECT_TRUE(std::equal(vram_after.begin(), vram_after.end(), vga_vram())) << "video memory";
  EXPECT_TRUE(std::equal(tags_after.begin(), tags_after.end(), enh_vtag)) << "tags";
  EXPECT_EQ(enh_vclass, 0);
  EXPECT_EQ(seq_reg(2), 0x0F);
  // EMS: the pages as before, window 0 on page 2 again (its bytes go there).
  ems_sync();
  for (uint16_t p = 0; p < EMS_PAGES; ++p) EXPECT_EQ(kit::ems_byte(h, p * EMS_PAGE_BYTES), p == 2 ? 0x5A : 0) << p;
  // The main pass's slot and sequence, the pass's polygons.
  const enh_snapshot& s = enh_snaps[1];
  EXPECT_EQ(s.sequence, 1u);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.polys.count, 1u);
  EXPECT_EQ(enh_snap_last_main, nullptr);
  EXPECT_EQ(enh_pass_begin(), 0);  // at most once per main pass
}

TEST_F(EnhPass, WhenThePassRuns) {
  struct Case {
    const char* what;
    int view_dist;
    bool lod;
    bool opens;
    bool runs;
  } cases[] = {
      {"view distance 3, detail", 3, true, true, true},
      {"view distance 1, detail", 1, true, true, true},
      {"view distance 2, no detail", 2, false, true, true},
      {"--view-dist 1 --no-lod-enh", 1, false, true, false},
      {"no main snapshot", 3, true, false, false},
  };
  for (const Case& c : cases) {
    kit::enh_capture_machine(PROG_KV);
    enh_init_stage2(c.view_dist, c.lod, true);
    int seen = 0;
    bool finest = false;
    const bool ran = kit::enh_drive_scene([&] {
      seen = seen > enh_pass ? seen : enh_pass;
      finest = finest || enh_lod_finest();
      if (c.opens) scene(1);
    });
    EXPECT_EQ(ran, c.runs) << c.what;
    EXPECT_EQ(seen, c.runs ? 1 : 0) << c.what;
    EXPECT_EQ(finest, c.runs && c.lod) << c.what;
  }
}

TEST_F(EnhPass, AnotherThreadsAudioLockWaitsForTheEnd) {
  std::atomic<bool> locked{false};
  std::thread other;
  kit::enh_drive_scene([&] {
    scene(1);
    if (enh_pass == 0) return;
    other = std::thread([&locked] {
      host_audio_lock();
      locked = true;
      host_audio_unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked.load());
  });
  other.join();
  EXPECT_TRUE(locked.load());
}

TEST_F(EnhPass, TimingSlotsAndTheEmsMessageOnce) {
  kit::setenv_for_test("VRNH_ENH_PROF", "1");
  kit::FakeClock clock;
  kit::StderrCapture err;
  enh_reset();
  kit::enh_capture_machine(PROG_KV);
  uint16_t before = 0;
  ems_handle_count(&before);
  for (int frame = 0; frame < 2; ++frame)
    kit::enh_drive_scene([&] {
      scene(1);
      uint16_t h = 0;
      if (enh_pass) ems_alloc(1, &h);  // the pass allocates EMS
    });
  uint16_t after = 0;
  ems_handle_count(&after);
  EXPECT_EQ(after, before + 2);  // kept
  kit::FakeClock::advance(3'000'000'000);
  enh_prof(ENH_PROF_RENDER, 0);
  const std::string text = err.text();
  const std::string message = "enhanced view: EMS allocation changed during the enhanced pass\n";
  EXPECT_EQ(text.find(message), 0u) << text;
  EXPECT_EQ(text.find(message, 1), std::string::npos) << text;
  EXPECT_NE(text.find("[enh prof] scene 0.00ms x2 pass 0.00ms x2 copy 0.00ms x4 render 0.00ms x1"), std::string::npos)
      << text;
}

// A stop inside the pass, which holds the audio lock, ends the process
// with status 3 instead of hanging in the audio device's close.
void stop_inside_the_pass(void (*arm)()) {
  kit::die_after(10);
  kit::HeadlessHost host;
  if (!host_test_audio_open()) {
    std::fprintf(stderr, "no audio device\n");
    std::_Exit(1);
  }
  kit::enh_capture_machine(PROG_KV);
  host_test_set_fatal_sink(nullptr);
  host_test_set_exit_sink(nullptr);
  kit::EnhStateBlock b;
  uint16_t h = 0;
  ems_alloc(2, &h);
  kit::enh_drive_scene([&] {
    if (enh_pass) arm();
    kit::enh_scribbling_body(b, h, 1);
  });
  std::fprintf(stderr, "the pass returned\n");
}

TEST(EnhPassDeath, FailedGrowthInsideThePass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The slot's arrays hold 256 vertices from the main pass: the pass needs more.
  EXPECT_EXIT(stop_inside_the_pass([] {
                enh_test_fail_growth_after(0);
                enh_scene_begin();
                kit::EnhStateBlock b;
                for (int i = 0; i < 100; ++i) kit::enh_draw_poly(b, {0, 2, 4});
              }),
              ::testing::ExitedWithCode(3),
              "^fatal: enhanced view: out of memory\n$");
}

TEST(EnhPassDeath, FailedEmsJournalCopyInsideThePass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stop_inside_the_pass([] { ems_test_fail_host_alloc_after(0); }), ::testing::ExitedWithCode(3),
              "^fatal: out of memory \\(EMS journal\\)\n$");
}

// Debug builds stop a host pump inside the pass: its ticks and input would
// be lost with the pass's machine state.
TEST(EnhPassDeath, NoPumpInsideThePass) {
#ifdef NDEBUG
  GTEST_SKIP() << "a debug check";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::die_after(10);
        kit::HeadlessHost host;
        kit::enh_capture_machine(PROG_KV);
        host_test_set_fatal_sink(nullptr);
        host_test_set_exit_sink(nullptr);
        kit::enh_drive_scene([] {
          enh_scene_begin();
          enh_scene_end();
          if (enh_pass) host_pump();
        });
      },
      ::testing::ExitedWithCode(3), "fatal: host_pump during the enhanced view's second pass\n$");
#endif
}

// ---- A whole frame of the renderer with the real hooks ---------------------------

kit::SceneWorld pass_world() {
  kit::SceneWorld w;
  w.shapes = {kit::scene_shape(10), kit::scene_shape(300)};
  w.misc_types = {{0, 2}};
  return w;
}

void view_on(int view_dist) {
  enh_reset();
  enh_init(true, 2, 1, false);
  enh_init_stage2(view_dist, true, true);
  enh_init_planes(100, 100);
}

TEST(EnhPassFrame, RealHooksCaptureAndRestoreAsTheFakePass) {
  kit::FrameGame g{pass_world()};
  g.set_eye({0, 0, 1000});
  g.add_plane({0, 2000, 1000}, 0);
  g.add_plane({300, 3000, 1100}, 0);
  g.add_ship({3000, 9000, 0}, 1);
  g.publish_lists();
  view_on(3);
  const std::vector<uint8_t> start(mem, mem + MEM_SIZE);
  const std::vector<uint8_t> vram_start(vga_vram(), vga_vram() + VGA_VRAM_BYTES);
  std::vector<uint8_t> mem_fake;
  {
    kit::FakeSecondPass fake;
    render_scene();
    mem_fake.assign(mem, mem + MEM_SIZE);
  }
  std::memcpy(mem, start.data(), MEM_SIZE);
  std::memcpy(vga_vram(), vram_start.data(), VGA_VRAM_BYTES);
  view_on(3);
  render_scene();
  EXPECT_TRUE(std::equal(mem_fake.begin(), mem_fake.end(), mem)) << "memory after the real pass";

  // The snapshot of the frame: ready, polygon records within their arrays.
  ASSERT_EQ(enh_snap_counter, 1u);
  const enh_snapshot& s = enh_snaps[1];
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.sky_present, 1);
  EXPECT_GT(s.polys.count, 0u);
  EXPECT_LE(s.polys.count, s.objects.count);  // one polygon a shape at most
  for (uint32_t i = 0; i < s.polys.count; ++i) {
    const enh_poly_rec& p = s.polys.data[i];
    EXPECT_LE(p.first_vertex + p.count, s.vertices.count);
    EXPECT_LT(p.object, static_cast<int16_t>(s.objects.count));
  }
  // Tags of the drawn page: the sky and the polygons redrawn (1), nothing
  // else of the scene kept but what the game drew around them (2).
  int redrawn = 0;
  for (uint32_t i = 0; i < ENH_VTAG_BYTES; ++i) redrawn += enh_vtag[i] == 1;
  EXPECT_GT(redrawn, 0);
  enh_reset();
}

}  // namespace

}  // namespace test_enhanced_enh_pass
