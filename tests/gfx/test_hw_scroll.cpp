// The hardware scroll: the fallbacks, the display steps seen at every timer
// tick (start address, CRTC offset, panning), the final front page taken
// from the virtual screen for two and three screens, the pages left behind,
// and the checked, tagged latch copy.
#include <gtest/gtest.h>

#include <vector>

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/timer.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/hw_scroll.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"

namespace test_gfx_hw_scroll {

namespace {

using namespace kit;

constexpr uint16_t FRONT = 0xA000, BACK = 0xA400, BG = 0xA800;
constexpr int OLD = 2, NEW = 1, BGP = 0;  // pictures on front, back, background

uint8_t crtc_reg(uint8_t i) {
  vga_out(0x3D4, i);
  return vga_in(0x3D5);
}
uint8_t pan_reg() {
  vga_in(0x3DA);
  vga_out(0x3C0, 0x33);
  const uint8_t v = vga_in(0x3C1);
  vga_in(0x3DA);
  return v;
}

struct Shown {
  uint16_t start;
  uint8_t offset, pan;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << std::hex << s.start << " off " << std::dec << int{s.offset} << " pan " << int{s.pan} << "}";
}

struct Scroll : ::testing::Test {
  GfxGame g{{.id = PROG_LM}};
  std::vector<Shown> shown;  // each change seen at a timer tick
  Scroll() {
    timer_unhook();
    probes_reset();
    host_set_tick_handler(timer_host_tick);
    paint_page(g.model, BG, [](int x, int y) { return row_marker(x, y, BGP); });
    paint_page(g.model, BACK, [](int x, int y) { return row_marker(x, y, NEW); });
    paint_page(g.model, FRONT, [](int x, int y) { return row_marker(x, y, OLD); });
    crtc_reg(0);
    vga_out(0x3D4, 0x13);
    vga_out(0x3D5, 40);
    shown.push_back(now());
    EXPECT_EQ(timer_install(TIMER_RATE), 1);
    probe_action(0, [this] {
      const Shown s = now();
      if (shown.empty() || !(shown.back() == s)) shown.push_back(s);
    });
    EXPECT_EQ(timer_add(probe_far(0), 1), 1);
  }
  ~Scroll() override { timer_unhook(); }
  // The row offset seen first together with a start address (-1: never).
  int offset_at(uint16_t start) const {
    for (const Shown& s : shown)
      if (s.start == start) return s.offset;
    return -1;
  }
  static Shown now() { return {vga_start(), crtc_reg(0x13), pan_reg()}; }
  // The starts seen, the first sample (the display before) left out.
  std::vector<uint16_t> starts() const {
    std::vector<uint16_t> out;
    for (size_t i = 1; i < shown.size(); ++i)
      if (out.empty() || out.back() != shown[i].start) out.push_back(shown[i].start);
    return out;
  }
  // The picture whose pixel (x, y) is pixel n (row n / 320, column n mod
  // 320) of test picture p, {p, n} being from(x, y).
  static std::vector<uint8_t> compose(const std::function<std::pair<int, int>(int x, int y)>& from) {
    std::vector<uint8_t> out(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const auto [p, xy] = from(x, y);
        out[static_cast<size_t>(y * 320 + x)] = row_marker(xy % 320, xy / 320, p);
      }
    return out;
  }
  static std::vector<uint8_t> picture(int p) {
    return compose([p](int x, int y) { return std::pair{p, y * 320 + x}; });
  }
};

TEST_F(Scroll, NoStepsShowsTheNewPictureAtOnce) {
  ttm_scroll(0, 0, 100);
  EXPECT_EQ(page_pixels(FRONT), picture(NEW));
  EXPECT_EQ(page_pixels(BACK), picture(NEW));
  EXPECT_EQ(page_pixels(BG), picture(BGP));
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), BACK);
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  EXPECT_TRUE(starts().empty()) << "no display step";
  EXPECT_EQ(vga_start(), 0);
}

TEST_F(Scroll, FallbacksOfTheLongDistanceShowTheBackground) {
  ttm_scroll(4, 3, 400);  // no such type
  EXPECT_EQ(page_pixels(FRONT), picture(BGP));
  EXPECT_EQ(page_pixels(BACK), picture(BGP));
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), BACK);
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  EXPECT_TRUE(starts().empty());
}

TEST_F(Scroll, VerticalTwoScreensStepByStep) {
  ttm_scroll(0, 10, 100);
  std::vector<uint16_t> want;
  for (int y = 0; y <= 100; y += 10) want.push_back(static_cast<uint16_t>(0x8050 + 80 * y));
  want.push_back(0);  // the front page again
  EXPECT_EQ(starts(), want);
  // Rows 100-299 of the virtual screen: the old picture's lower half, then
  // the new picture's upper half.
  const auto view = compose([](int x, int y) {
    return y < 100 ? std::pair{OLD, (y + 100) * 320 + x} : std::pair{NEW, (y - 100) * 320 + x};
  });
  EXPECT_EQ(page_pixels(FRONT), view);
  EXPECT_EQ(page_pixels(BACK), view);
  EXPECT_EQ(page_pixels(BG), picture(BGP));
  EXPECT_EQ(now(), (Shown{0, 40, 0}));
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), BACK);
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  EXPECT_EQ(ds_rd16(LM_VSCR_K), 2);
  EXPECT_EQ(ds_rd16(LM_VSCR_SEG), 0xA800);
  EXPECT_EQ(ds_rd16(LM_VSCR_START), 80);
  EXPECT_EQ(ds_rd16(LM_VSCR_DISPLAY), 0x8050);
}

TEST_F(Scroll, UnevenStepsEndWithTheRest) {
  ttm_scroll(1, 2, 7);  // up: from y = 200 by 3, 3, 1
  const std::vector<uint16_t> want = {0x8050 + 80 * 200, 0x8050 + 80 * 197, 0x8050 + 80 * 194, 0x8050 + 80 * 193, 0};
  EXPECT_EQ(starts(), want);
  // Type 1 puts the new picture first: rows 193-392 are new 193-199, old 0-192.
  const auto view = compose([](int x, int y) {
    return y < 7 ? std::pair{NEW, (y + 193) * 320 + x} : std::pair{OLD, (y - 7) * 320 + x};
  });
  EXPECT_EQ(page_pixels(FRONT), view);
}

TEST_F(Scroll, HorizontalTwoScreensPanAndRowOffset) {
  ttm_scroll(2, 4, 102);  // left by 25, 25, 25, 25, 2
  ASSERT_GE(shown.size(), 3u);
  // Samples fall between a step's start and its panning: the offset of the
  // first step shows with the second step's start.
  EXPECT_EQ(offset_at(0x8050 + 6), 80) << "the first step programs the offset";
  EXPECT_EQ(shown[shown.size() - 2], (Shown{0x8050 + 25, 80, 4})) << "x = 102: address 25, pan 2 pixels";
  const std::vector<uint16_t> want = {0x8050, 0x8050 + 6, 0x8050 + 12, 0x8050 + 18, 0x8050 + 25, 0};
  EXPECT_EQ(starts(), want);
  EXPECT_EQ(now(), (Shown{0, 40, 0})) << "normal offset and no panning at the end";
  // The final copy is by whole addresses: from x = 100.
  const auto view = compose([](int x, int y) {
    return x < 220 ? std::pair{OLD, y * 320 + x + 100} : std::pair{NEW, y * 320 + x - 220};
  });
  EXPECT_EQ(page_pixels(FRONT), view);
}

TEST_F(Scroll, ThreeScreensSideBySide) {
  ttm_scroll(2, 8, 400);  // old, new, background; from x = 0 to 400
  EXPECT_EQ(offset_at(0x4480 + 12), 120);
  EXPECT_EQ(starts().front(), 0x4480);
  EXPECT_EQ(starts()[starts().size() - 2], 0x4480 + 100);
  const auto view = compose([](int x, int y) {
    return x < 240 ? std::pair{NEW, y * 320 + x + 80} : std::pair{BGP, y * 320 + x - 240};
  });
  EXPECT_EQ(page_pixels(FRONT), view);
  EXPECT_EQ(page_pixels(BACK), view);
  EXPECT_EQ(page_pixels(BG), view);
  EXPECT_EQ(ds_rd16(LM_VSCR_K), 3);
  EXPECT_EQ(ds_rd16(LM_VSCR_SEG), 0xA000);
  EXPECT_EQ(ds_rd16(LM_VSCR_START), 0x4480);
}

TEST_F(Scroll, ThreeScreensRightEndOnTheBackground) {
  ttm_scroll(3, 4, 700);  // background, new, old; from x = 640 by at most 640
  EXPECT_EQ(starts().front(), 0x4480 + 160);
  EXPECT_EQ(page_pixels(FRONT), picture(BGP));
}

TEST_F(Scroll, ThreeScreensUpward) {
  ttm_scroll(1, 5, 350);  // background, new, old one above the other; y from 400 to 50
  EXPECT_EQ(starts().front(), 0x4480 + 80 * 400);
  const auto view = compose([](int x, int y) {
    return y < 150 ? std::pair{BGP, (y + 50) * 320 + x} : std::pair{NEW, (y - 150) * 320 + x};
  });
  EXPECT_EQ(page_pixels(FRONT), view);
}

TEST(Latch, ChecksBothAddressesAndTagsWhatItWrites) {
  GfxGame g{{.enhanced = true}};
  enh_vclass = 5;
  uint8_t* v = vga_vram();
  for (int p = 0; p < 4; ++p) v[0x100 * 4 + p] = static_cast<uint8_t>(10 + p);
  latch(make_far(0xA000, 0x200), make_far(0xA000, 0x100));
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(v[0x200 * 4 + p], 10 + p);
    EXPECT_EQ(enh_vtag[0x200 * 4 + p], 5);
  }
  latch(make_far(0xA000, 0x200), make_far(0xB000, 0x100));  // no video memory: zeros
  for (int p = 0; p < 4; ++p) EXPECT_EQ(v[0x200 * 4 + p], 0);
  const std::vector<uint8_t> before(v, v + VGA_VRAM_BYTES);
  latch(make_far(0xA800, 0x8000), make_far(0xA000, 0x100));  // past FFFFh of the window
  latch(make_far(0xB800, 0x0000), make_far(0xA000, 0x100));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), v));
  enh_vclass = 0;
}

}  // namespace

}  // namespace test_gfx_hw_scroll
