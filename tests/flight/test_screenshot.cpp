// The flight program's screenshot: the file's sizes, header and colours,
// its pixels through the kit's independent ILBM reader (normal and double
// size), the big-endian writer and the bit doubling, the next free name,
// and a shot that cannot be written leaving no file and a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/rtl_stdio.h"
#include "dos/vga.h"
#include "flight/screenshot.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_cockpit.h"
#include "kit/kit_ilbm.h"
#include "kit/kit_pages.h"
#include "kit/kit_player_files.h"
#include "kit/kit_sim_runtime.h"
#include "sim/shell_calls.h"

namespace test_flight_screenshot {

namespace {

using namespace kit;

constexpr uint16_t FRONT = 0xA000, BACK = 0xA400;

std::vector<std::string> g_shot_msgs;
void shot_msg_log(far_ptr text, int16_t, far_ptr) {
  std::string s;
  for (uint16_t i = 0; far_rd8(text + i) != 0; ++i) s.push_back(static_cast<char>(far_rd8(text + i)));
  g_shot_msgs.push_back(s);
}

struct Shot : ::testing::Test {
  CockpitGame g;
  Shot() {
    plant_kv_shot_texts(f().prog());
    paint_page(g.model, FRONT, [](int x, int y) { return static_cast<uint8_t>(x == 0 && y == 0 ? 0x81 : x * 7 + y * 3); });
    paint_page(g.model, BACK, [](int, int) { return uint8_t{5}; });
    for (int i = 0; i < 256; ++i)
      vga_dac_set(static_cast<uint8_t>(i), static_cast<uint8_t>(63 - (i & 63)), static_cast<uint8_t>(i >> 2),
                  static_cast<uint8_t>(i & 63));
    drv_wr8(DRV_DAC_FLAG, 1);
    drv_wr16(DRV_PAGE_READ, BACK);
    g_shot_msgs.clear();
    shell_calls().msg_show = shot_msg_log;
  }
  ~Shot() override { shell_calls_reset(); }
  SynthFlight& f() { return g.f(); }
};

uint32_t be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The 20 header bytes for a picture of w x h, field by field: size,
// origin (0, 0), 8 planes, no masking, no compression, a pad byte, the
// transparent colour 0, aspect 1:1 and a page of 320 x 200, big-endian.
std::string bmhd(int w, int h) {
  const int bytes[20] = {w >> 8, w & 0xFF, h >> 8, h & 0xFF, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 1, 0x01, 0x40, 0x00, 0xC8};
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST_F(Shot, WritesTheFrontPageWithTheDacColours) {
  iff_write(g.str("SHOT.LBM"));
  const std::string file = g.file("SHOT.LBM");
  ASSERT_EQ(file.size(), 64824u);
  EXPECT_EQ(file.substr(0, 4), "FORM");
  EXPECT_EQ(be32(file, 4), 64816u);
  EXPECT_EQ(be32(file, 4), file.size() - 8);
  EXPECT_EQ(file.substr(40, 4), "CMAP");
  EXPECT_EQ(static_cast<uint8_t>(file[48]), 252);  // colour 0's red: 63 -> 252
  EXPECT_EQ(file.substr(816, 4), "BODY");
  EXPECT_EQ(be32(file, 820), 64000u);
  EXPECT_EQ(file.substr(8, 12), std::string("ILBMBMHD\0\0\0\x14", 12));
  EXPECT_EQ(file.substr(20, 20), bmhd(320, 200));
  // Colour 81h at x 0 of row 0: bit 7 of the first byte of planes 0 and 7.
  for (int p = 0; p < 8; ++p)
    EXPECT_EQ((static_cast<uint8_t>(file[824 + 40 * p]) & 0x80) != 0, p == 0 || p == 7) << "plane " << p;
  const Ilbm img = ilbm_read(file);
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 200);
  EXPECT_EQ(img.indices, page_pixels(FRONT));
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = dac_at(i);
    EXPECT_EQ(img.colours[static_cast<size_t>(i)][2], c[2] * 4) << i;
  }
  EXPECT_EQ(drv_rd16(DRV_PAGE_READ), FRONT);
  EXPECT_TRUE(g_shot_msgs.empty());
}

TEST_F(Shot, WithoutTheDacTheColourMapIsZero) {
  drv_wr8(DRV_DAC_FLAG, 0);
  iff_write(g.str("SHOT.LBM"));
  const std::string file = g.file("SHOT.LBM");
  ASSERT_EQ(file.size(), 64824u);
  EXPECT_EQ(file.substr(48, 768), std::string(768, '\0'));
}

TEST_F(Shot, DoubleSizeDoublesEveryPixel) {
  const uint8_t kept = drv_rd8(DRV_YSHIFT);
  drv_wr8(DRV_YSHIFT, 1);
  iff_write(g.str("BIG.LBM"));
  drv_wr8(DRV_YSHIFT, kept);
  const std::string file = g.file("BIG.LBM");
  ASSERT_EQ(file.size(), 824u + 256000u);
  EXPECT_EQ(be32(file, 4), 256816u);
  EXPECT_EQ(file.substr(20, 20), bmhd(640, 400));  // the page stays 320 x 200
  const Ilbm img = ilbm_read(file);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  const std::vector<uint8_t> page = page_pixels(FRONT);
  for (int y : {0, 1, 199, 398, 399})
    for (int x : {0, 1, 2, 319, 638, 639})
      EXPECT_EQ(img.index(x, y), page[static_cast<size_t>(y / 2 * 320 + x / 2)]) << x << "," << y;
}

TEST_F(Shot, BigEndianItemsAndBitDoubling) {
  const uint16_t src = f().plant({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  struct Case {
    uint16_t count, size;
    std::string want;
    uint16_t written;
  };
  const Case cases[] = {{2, 1, "\x12\x34", 2},
                        {3, 2, "\x34\x12\x78\x56\xBC\x9A", 3},
                        {1, 4, "\x78\x56\x34\x12", 1},
                        {0, 4, "", 0},
                        {2, 3, "", 0}};
  for (const Case& c : cases) {
    const uint16_t fp = rtl_fopen(g.str("BE.BIN"), g.str("wb"));
    ASSERT_NE(fp, 0);
    EXPECT_EQ(be_write(src, c.count, c.size, fp), c.written);
    rtl_fclose(fp);
    EXPECT_EQ(g.file("BE.BIN"), c.want) << c.count << " x " << c.size;
  }
  const uint16_t bits = f().plant({0x81, 0xA5, 0xFF});
  const uint16_t out = f().plant(std::vector<uint8_t>(6, 0xEE));
  byterun1(bits, 3, out);
  const uint8_t want[6] = {0xC0, 0x03, 0xCC, 0x33, 0xFF, 0xFF};
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + i)), want[i]) << i;
}

TEST_F(Shot, AFileThatCannotBeCreatedLeavesNothingAndSaysSo) {
  f().prog().put_str(KV_DATA_PREFIX, "NO\\SUCH\\");
  iff_write(g.str("SHOT.LBM"));
  EXPECT_FALSE(g.has_file("SHOT.LBM"));
  EXPECT_EQ(g_shot_msgs, std::vector<std::string>{SHOT_MSG_FAILED});
  g_shot_msgs.clear();
  iff_write(0);  // no name: no shot
  EXPECT_TRUE(g_shot_msgs.empty());
}

// A disk that fills up anywhere in the file (in the header, the colours,
// the pixels, or only at the last flush when the file is closed) leaves
// no partial file behind, and the message line says so.
TEST_F(Shot, AWriteErrorRemovesThePartialFileAndSaysSo) {
  for (const int64_t room : {0, 30, 500, 1000, 40000, 64823}) {
    SCOPED_TRACE(room);
    g_shot_msgs.clear();
    {
      const kit::FailWritesAfter full(room);
      iff_write(g.str("SHOT.LBM"));
    }
    EXPECT_FALSE(g.has_file("SHOT.LBM"));
    EXPECT_EQ(g_shot_msgs, std::vector<std::string>{SHOT_MSG_FAILED});
  }
  // With room for all of it the shot is written.
  g_shot_msgs.clear();
  {
    const kit::FailWritesAfter full(64824);
    iff_write(g.str("SHOT.LBM"));
  }
  EXPECT_EQ(g.file("SHOT.LBM").size(), 64824u);
  EXPECT_TRUE(g_shot_msgs.empty());
}

TEST_F(Shot, TheNameIsCutAircraftNumberAndSuffixSkippingTakenNumbers) {
  uint16_t name = screenshot_name();
  ASSERT_EQ(name, KV_SHOT_NAME);
  EXPECT_EQ(f().prog().str_at(name), "HELL7.LBM");
  EXPECT_EQ(ds_rd16(KV_SHOT_NUMBER), 8);
  g.put_file("HELL8.LBM", "x");
  EXPECT_EQ(f().prog().str_at(screenshot_name()), "HELL9.LBM");
  // A short name takes the 3-byte text after it; the 12 bytes are never
  // passed: a four-digit number takes a character of the aircraft part.
  for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(g.aircraft + 10 + i), 0);
  f().prog().put_str(static_cast<uint16_t>(g.aircraft + 10), "F4");
  ds_wr16(KV_SHOT_NUMBER, 1234);
  EXPECT_EQ(f().prog().str_at(screenshot_name()), "F4S1234.LBM");
  // Past 9999 no shot is taken.
  ds_wr16(KV_SHOT_NUMBER, 9999);
  g.put_file("F4S9999.LBM", "x");
  EXPECT_EQ(screenshot_name(), 0);
  EXPECT_EQ(g_shot_msgs, std::vector<std::string>{SHOT_MSG_FULL});
}

}  // namespace

}  // namespace test_flight_screenshot
