// The video self-tests: the pictures of a report's bitmaps and screens laid
// out on sheets, and the frames of a TTM script, read back with the
// platform's PNG library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/video_test.h"
#include "kit/kit.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"

namespace test_gfx_video_test {

namespace {

using namespace kit;

// The colour expected wherever a sheet has no picture. It is the one non-grey colour on the grey
// sheet, so a stray picture pixel can't pass for it.
constexpr uint8_t FILL[3] = {80, 0, 80};

struct VideoTest : ::testing::Test {
  TtmGame g;  // the intro, with the driver started
  TempDir out;
  // Only the report's path is set here. The file exists once a test calls report(), and the
  // missing-report test relies on that.
  void SetUp() override {
    setenv_for_test("VRNH_OUT", out.str().c_str());
    setenv_for_test("VRNH_IMG_REPORT", (out.path() / "report.txt").string().c_str());
  }
  void report(const std::string& lines) const { out.write("report.txt", lines); }
  void file(const std::string& name, const Bytes& b) { g.game().put_file(name, b); }
  // Returns the self-test's own result. Each call replaces both *stdout_text and err, so check
  // them before running again. The captures are locals and end with the call.
  int run(const char* test, std::string* stdout_text) {
    setenv_for_test("VRNH_TEST", test);
    StdoutCapture out_cap;
    StderrCapture err_cap;
    const int r = video_dev_test();
    *stdout_text = out_cap.text();
    err = err_cap.text();
    return r;
  }
  std::string err;
};

// Values run from 1 to 15, never 0, and repeat every 15 pixels. With seed 1 the first two are 1 +
// 1 = 2 and 1 + 8 = 9, so a shifted or swapped frame shows up.
Bytes frame_pixels(int w, int h, int seed) {
  Bytes px(static_cast<size_t>(w * h));
  for (int i = 0; i < w * h; ++i) px[static_cast<size_t>(i)] = static_cast<uint8_t>(1 + (i * 7 + seed) % 15);
  return px;
}

// Pixels are three bytes each in rows without padding: (0, 8) on a 202-wide sheet starts at byte 8
// * 202 * 3 = 4848. Nothing checks the bounds, so assert the image's size first.
void expect_rgb(const Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(img.w) + static_cast<size_t>(x)) * 3;
  EXPECT_EQ(img.rgb[at], r) << x << "," << y;
  EXPECT_EQ(img.rgb[at + 1], g) << x << "," << y;
  EXPECT_EQ(img.rgb[at + 2], b) << x << "," << y;
}

TEST_F(VideoTest, FramesTooWideForOneRowGoOnASheetOfTheFirstRowsWidth) {
  // 200 + 2 + 148 passes 320: the second frame starts the second row.
  const Bytes f1 = frame_pixels(200, 6, 1), f2 = frame_pixels(148, 5, 2);
  file("TWO.BMP", bmp_plane_file({{200, 6}, {148, 5}}, frames_pixels({f1, f2}), HiPlane::None));
  // The same name twice gives one picture.
  report("a TWO.BMP bmp x\nb TWO.BMP bmp y\nshort line\nc OTHER.DAT txt z\n");
  std::string text;
  ASSERT_EQ(run("pictures", &text), 0) << err;
  // The short line and the .DAT entry count neither as pictures nor as failures.
  EXPECT_EQ(text, "VRNH_TEST=pictures: 1 BMP (2 frames), 0 SCR drawn, 0 failed -> " + out.str() + "\n");

  const Image img = png_read((out.path() / "TWO_BMP.png").string());
  // 200 + 2 wide; rows 6 + 2 and 5 + 2 tall.
  ASSERT_EQ(img.w, 202);
  ASSERT_EQ(img.h, 15);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 200; x += 37) {
      const uint8_t v = f1[static_cast<size_t>(y * 200 + x)];
      expect_rgb(img, x, y, v, v, v);  // the grey palette
    }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 148; x += 29) {
      const uint8_t v = f2[static_cast<size_t>(y * 148 + x)];
      // The second row starts at y = 8, below 6 pixel rows and the 2-row gap.
      expect_rgb(img, x, 8 + y, v, v, v);
    }
  // In turn: the two columns right of the first frame, the gap rows under it, the first pixel
  // right of the second frame, the sheet's last corner and the gap under the second frame.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 0}, {201, 5}, {0, 6}, {100, 7}, {148, 8}, {201, 14}, {0, 13}})
    expect_rgb(img, x, y, FILL[0], FILL[1], FILL[2]);
  // The indices, frame after frame.
  const std::string idx = out.read("TWO_BMP.idx");
  // The index file holds no gaps or fill, just 200 * 6 + 148 * 5 = 1940 bytes.
  Bytes want = f1;
  want.insert(want.end(), f2.begin(), f2.end());
  EXPECT_EQ(idx, std::string(want.begin(), want.end()));
}

TEST_F(VideoTest, AScreenFillsTheTopLeftOfA322By202PictureThroughItsPalette) {
  g.gfx().plant_palette_tables();
  Bytes vga(768);
  for (size_t i = 0; i < vga.size(); ++i) vga[i] = static_cast<uint8_t>((i * 5) % 64);
  file("COL.PAL", pal_file(vga, {}));
  Bytes px(64000);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i % 320 + i / 320) % 16);
  file("SKY.SCR", scr_plane_file(320, 200, px, HiPlane::None));
  // MISSING.BMP is never put in the game, so one report covers a drawn screen and a failed bitmap.
  // The result is then 4, yet the screen's files are still written.
  report("1 SKY.SCR scr 2 pal COL.PAL\n1 MISSING.BMP bmp 2\n");
  std::string text;
  ASSERT_EQ(run("pictures", &text), 4);
  EXPECT_EQ(err, "pictures: MISSING.BMP: bmp_load failed\n");
  EXPECT_EQ(text, "VRNH_TEST=pictures: 0 BMP (0 frames), 1 SCR drawn, 1 failed -> " + out.str() + "\n");
  const Image img = png_read((out.path() / "SKY_SCR.png").string());
  ASSERT_EQ(img.w, 322);
  ASSERT_EQ(img.h, 202);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {7, 3}, {319, 199}, {100, 150}}) {
    const uint8_t v = px[static_cast<size_t>(y * 320 + x)];
    // Palette levels 0 to 63 scale to 0 to 255, rounding down. Entry 1 holds 15, 20, 25 and gives
    // 60, 80, 101.
    expect_rgb(img, x, y, static_cast<uint8_t>(vga[v * 3u] * 255 / 63), static_cast<uint8_t>(vga[v * 3u + 1] * 255 / 63),
               static_cast<uint8_t>(vga[v * 3u + 2] * 255 / 63));
  }
  expect_rgb(img, 320, 0, FILL[0], FILL[1], FILL[2]);
  expect_rgb(img, 0, 201, FILL[0], FILL[1], FILL[2]);
  EXPECT_EQ(out.read("SKY_SCR.idx"), std::string(px.begin(), px.end()));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "MISSING_BMP.png"));
}

TEST_F(VideoTest, AMissingReportFailsWithItsLine) {
  std::string text;
  EXPECT_EQ(run("pictures", &text), 4);
  EXPECT_EQ(err, "VRNH_TEST=pictures: " + (out.path() / "report.txt").string() +
                     " not found (run python tools/ksvimg.py all)\n");
}

TEST_F(VideoTest, AScriptOfThreeFramesWritesThreePicturesOfTheShownPage) {
  // Red and blue together differ for every index, so a wrong index gives a wrong colour: entry 70
  // is 6, 57, 17.
  for (int i = 0; i < 256; ++i)
    vga_dac_set(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64),
                static_cast<uint8_t>(i / 4));
  const auto pattern = [](int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5) % 256); };
  // Both pages get the same pattern, so the picture has known content whichever of them is shown.
  paint_page(g.gfx().model, 0xA000, pattern);
  paint_page(g.gfx().model, 0xA400, pattern);
  TtmScript s;
  s.end_frame().end_frame().end_frame();
  file("A.TTM", ttm_file(s));
  setenv_for_test("VRNH_TTM", "A.TTM");
  std::string text;
  ASSERT_EQ(run("ttm", &text), 0) << err;
  EXPECT_EQ(text, "VRNH_TEST=ttm: A.TTM: 3 frames -> " + out.str() + "/ttm_*.png\n");
  for (const char* name : {"ttm_000.png", "ttm_001.png"}) EXPECT_TRUE(std::filesystem::exists(out.path() / name));
  // Numbering starts at 000, so a missing 003 proves that no fourth frame was written.
  EXPECT_FALSE(std::filesystem::exists(out.path() / "ttm_003.png"));
  const Image img = png_read((out.path() / "ttm_002.png").string());
  ASSERT_EQ(img.w, 320);
  ASSERT_EQ(img.h, 200);
  const std::vector<uint8_t> shown = page_pixels(vga_shown_seg());
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {319, 199}, {123, 45}}) {
    uint8_t r = 0, gr = 0, b = 0;
    // The expected colour comes from the DAC as the run left it, not from the loop above.
    vga_dac_get(shown[static_cast<size_t>(y * 320 + x)], &r, &gr, &b);
    expect_rgb(img, x, y, static_cast<uint8_t>(r * 255 / 63), static_cast<uint8_t>(gr * 255 / 63),
               static_cast<uint8_t>(b * 255 / 63));
  }
}

TEST_F(VideoTest, AScriptThatDoesNotLoadFailsWithItsLine) {
  setenv_for_test("VRNH_TTM", "NONE.TTM");
  std::string text;
  EXPECT_EQ(run("ttm", &text), 4);
  // Finding the text at position 0 makes this a prefix test; the load's result code after it is
  // left open.
  EXPECT_EQ(err.rfind("VRNH_TEST=ttm: ttm_load(NONE.TTM) = ", 0), 0u) << err;
}

TEST_F(VideoTest, OtherTestNamesAreNotThisTest) {
  std::string text;
  EXPECT_EQ(run("volumes", &text), -1);
  // Test names are case-sensitive: "ttm" runs, "TTM" gives -1, which is distinct from the 4 of a
  // failed run.
  EXPECT_EQ(run("TTM", &text), -1);
  EXPECT_EQ(text, "");
}

TEST(VideoOutName, ReportNamesBecomeLettersDigitsUnderscoresAndDashes) {
  EXPECT_EQ(video_out_name("F4U-1.BMP"), "F4U-1_BMP");
  // Dots, slashes, the backslash, the colon and the space each become one underscore, so a name
  // can't lead out of the output directory.
  EXPECT_EQ(video_out_name("../A B\\C:D.SCR"), "___A_B_C_D_SCR");
  EXPECT_EQ(video_out_name(std::string(50, 'x')), std::string(39, 'x'));
}

}  // namespace

}  // namespace test_gfx_video_test
