// The mission shell's ILBM screenshot: the file's bytes from the format's
// table, its pixels and colours through the kit's independent reader, the
// driver state put back, and no file without the file or the row buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/mem.h"
#include "dos/near_heap.h"
#include "dos/rtl_stdio.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/snap_ilbm.h"
#include "kit/kit_enh.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ilbm.h"
#include "kit/kit_pages.h"
#include "kit/kit_player_files.h"

namespace test_gfx_snap_ilbm {

namespace {

using namespace kit;

// The page the snapshot reads. It differs from the write page A000h, so a picture taken from the
// wrong page would not match.
constexpr uint16_t BACK = 0xA400;

// Gives each test a painted read page, a full palette, and a write page and clip rectangle that
// the snapshot has to put back afterwards.
struct Snap : ::testing::Test {
  GfxGame g{{.id = PROG_LM}};
  Snap() {
    plant_lm_snap_texts(g.prog());
    paint_page(g.model, BACK, [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 5 + (x * y) % 7); });
    // DAC values have 6 bits. Red holds the low six bits of i and green the high six, so no two
    // entries are alike: entry 70 is 6, 17, 57.
    for (int i = 0; i < 256; ++i)
      vga_dac_set(static_cast<uint8_t>(i), static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) & 63),
                  static_cast<uint8_t>(63 - (i & 63)));
    set_blk16(DRV_PAGE_READ, BACK);
    set_blk16(DRV_PAGE_WRITE, 0xA000);
    set_clip(10, 10, 20, 20);  // the whole page is taken all the same
  }
  std::string file(const std::string& name) { return g.game().dir().read(name); }
};

// Appends the low n bytes of v, most significant first, as IFF files store numbers: be(s, 320, 2)
// adds 01 40.
void be(std::string& s, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}

TEST_F(Snap, WritesTheFileOfTheFormatTable) {
  snap_save(g.str("SNAP.LBM"));
  const std::string f = file("SNAP.LBM");
  ASSERT_EQ(f.size(), 64824u);
  std::string want = "FORM";
  // The FORM size leaves out its own 8-byte header: 4 for the type, 28 for BMHD, 776 for CMAP and
  // 64008 for BODY give 64816.
  be(want, 64816, 4);
  want += "ILBMBMHD";
  be(want, 20, 4);
  // The 20 bytes of BMHD: size, origin, 8 planes, no mask, no compression, padding, transparent
  // colour 0, aspect 1:1 and page size.
  for (auto [v, n] : {std::pair{320u, 2}, {200u, 2}, {0u, 2}, {0u, 2}, {8u, 1}, {0u, 1}, {0u, 1}, {0u, 1},
                      {0u, 2}, {1u, 1}, {1u, 1}, {320u, 2}, {200u, 2}})
    be(want, v, n);
  want += "CMAP";
  be(want, 768, 4);
  // The file holds 8-bit colours, so each 6-bit DAC value is shifted up by two: 63 becomes 252.
  for (int i = 0; i < 256; ++i) {
    be(want, static_cast<uint32_t>((i & 63) << 2), 1);
    be(want, static_cast<uint32_t>(((i >> 2) & 63) << 2), 1);
    be(want, static_cast<uint32_t>((63 - (i & 63)) << 2), 1);
  }
  want += "BODY";
  be(want, 64000, 4);
  ASSERT_EQ(want.size(), 824u);
  EXPECT_EQ(f.substr(0, 824), want);

  // The body is planar, so it is compared as decoded pixels: 8 planes of 40 bytes make 320 bytes a
  // row, 64000 in all.
  const Ilbm img = ilbm_read(f);
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 200);
  EXPECT_EQ(img.planes, 8);
  EXPECT_EQ(img.indices, page_pixels(BACK));
  ASSERT_EQ(img.colours.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = dac_at(i);
    EXPECT_EQ(img.colours[static_cast<size_t>(i)],
              (std::array<uint8_t, 3>{static_cast<uint8_t>(c[0] * 4), static_cast<uint8_t>(c[1] * 4),
                                      static_cast<uint8_t>(c[2] * 4)}));
  }
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA000);
  EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
}

TEST_F(Snap, PutBe32WritesMostSignificantFirst) {
  const uint16_t fp = rtl_fopen(g.str("BE.BIN"), g.str("wb"));
  ASSERT_NE(fp, 0);
  // The call must leave the emulated stack pointer where it found it.
  const uint16_t sp = dg_sp;
  put_be32(0x12345678, fp);
  EXPECT_EQ(dg_sp, sp);
  rtl_fclose(fp);
  EXPECT_EQ(file("BE.BIN"), std::string("\x12\x34\x56\x78"));
}

// Without the file or the row buffer there is no picture, and standard
// error says why.
TEST_F(Snap, NoFileWithoutTheFileOrTheRowBuffer) {
  {
    StderrCapture err;
    snap_save(g.str("NO/SUCH/DIR/SNAP.LBM"));  // cannot be opened
    EXPECT_EQ(err.text(), "The snapshot NO/SUCH/DIR/SNAP.LBM could not be saved (the file did not open)\n");
  }
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA000);
  EXPECT_EQ(blk8(DRV_CLIP_ON), 1);

  std::vector<uint16_t> taken;
  // Fills the near heap by taking blocks of each size until one is refused, then halving the size,
  // down to 2 bytes, so that small gaps are used up too.
  for (uint16_t n = 0x4000; n >= 2; n = static_cast<uint16_t>(n / 2))
    while (const uint16_t p = rtl_malloc(n)) taken.push_back(p);
  // Shows that the heap really is short before the second case relies on it.
  ASSERT_EQ(rtl_malloc(640), 0);
  {
    StderrCapture err;
    snap_save(g.str("SNAP.LBM"));
    EXPECT_EQ(err.text(), "The snapshot SNAP.LBM could not be saved (no memory for its row buffer)\n");
  }
  // The missing row buffer must not leave an empty or partial file either.
  EXPECT_FALSE(std::filesystem::exists(g.game().dir().path() / "SNAP.LBM"));
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0xA000);
  EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
  for (uint16_t p : taken) rtl_free(p);
}

}  // namespace

}  // namespace test_gfx_snap_ilbm
