// Bitmap sets moved into EMS: the frames' handle and offset words, the
// pixels on the board, the sets that stay in DOS memory, freeing, and the
// draws that map a frame around the drawing routine.
#include <gtest/gtest.h>

#include "core/ems.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "gfx/bmp_ems.h"
#include "gfx/gfx_driver.h"
#include "gfx/vga_drv.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dev.h"
#include "kit/kit_ems.h"
#include "kit/kit_vqt_prog.h"

namespace test_gfx_bmp_ems {

namespace {

using namespace kit;

constexpr uint16_t BACK = 0xA400;

Picture tell_tale(int w, int h, int salt = 0) {
  return picture(w, h, [salt](int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 31 + salt) % 250); });
}

struct BmpEms : ::testing::Test {
  BitmapGame g;
  uint32_t dos_before = 0;
  uint16_t brk_before = 0;
  void SetUp() override {
    vqt_install();
    ems_install();
    set_blk16(DRV_PAGE_WRITE, BACK);
    clip_off();
    dos_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
    brk_before = ds_rd16(HEAP_BRK_OFF);
  }
  static uint16_t seg_word(uint16_t frame) { return ds_rd16(static_cast<uint16_t>(frame + BMF_SEG)); }
  static uint16_t off_word(uint16_t frame) { return ds_rd16(static_cast<uint16_t>(frame + BMF_OFF)); }
  static Bytes board_bytes(uint16_t handle, uint32_t at, uint32_t n) {
    Bytes b(n);
    EXPECT_TRUE(ems_peek(handle, at, b.data(), n));
    return b;
  }
  void expect_clean() {
    EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_before);
    EXPECT_EQ(ds_rd16(HEAP_BRK_OFF), brk_before);
    EXPECT_EQ(ems_free_pages(), EMS_TOTAL_PAGES);
  }
};

TEST_F(BmpEms, TwoFramesMoveWithOffsetsZeroAndHundred) {
  const Picture a = tell_tale(10, 10), b = tell_tale(10, 10, 99);
  const uint16_t set = plant_raw_set({a, b});
  EXPECT_EQ(bmp_to_ems(set), set);
  const uint16_t f0 = frame_of(set, 0), f1 = frame_of(set, 1);
  const uint16_t handle = seg_word(f0);
  EXPECT_NE(handle, 0);
  EXPECT_LT(handle, BMP_EMS_HANDLE_LIMIT);
  EXPECT_EQ(seg_word(f1), handle);
  EXPECT_EQ(off_word(f0), 0);
  EXPECT_EQ(off_word(f1), 100);
  EXPECT_EQ(ems_pages_of(handle), 1);
  EXPECT_EQ(board_bytes(handle, 0, 100), a.px);
  EXPECT_EQ(board_bytes(handle, 100, 100), b.px);
  // Freed: the handle goes back, and so do the DOS pixels and the table.
  bmp_free_ems(set);
  expect_clean();
}

TEST_F(BmpEms, SetsThatStayInDosMemory) {
  enum class Why { NoEms, EmsFull, Big };
  for (Why why : {Why::NoEms, Why::EmsFull, Why::Big}) {
    SCOPED_TRACE(static_cast<int>(why));
    // 64 KiB: a 16-bit copy would lose every pixel.
    const std::vector<Picture> frames =
        why == Why::Big ? std::vector<Picture>{tell_tale(256, 128), tell_tale(256, 128, 5)}
                        : std::vector<Picture>{tell_tale(12, 3)};
    const uint16_t set = plant_raw_set(frames);
    const uint16_t f_last = frame_of(set, static_cast<int>(frames.size()) - 1);
    const uint16_t seg = seg_word(f_last), off = off_word(f_last);
    uint16_t hog = 0;
    if (why == Why::NoEms) ds_wr8(layout_var(G_ems_present), 0);
    if (why == Why::EmsFull) hog = ems_alloc_pages(ems_free_pages());
    const uint16_t free_pages = ems_free_pages();
    EXPECT_EQ(bmp_to_ems(set), set);
    EXPECT_EQ(seg_word(f_last), seg);
    EXPECT_EQ(off_word(f_last), off);
    EXPECT_EQ(frame_bytes(f_last, static_cast<uint32_t>(frames.back().px.size())), frames.back().px);
    EXPECT_EQ(ems_free_pages(), free_pages);
    bmp_free_ems(set);
    ds_wr8(layout_var(G_ems_present), 1);
    if (hog) ems_dealloc(hog);
    expect_clean();
  }
  // Just below 64 KiB the set moves: four pages, its last byte on the board.
  const Picture p = tell_tale(256, 128), q = tell_tale(256, 127, 3);
  const uint16_t set = plant_raw_set({p, q});
  bmp_to_ems(set);
  const uint16_t handle = seg_word(frame_of(set, 0));
  ASSERT_LT(handle, BMP_EMS_HANDLE_LIMIT);
  EXPECT_EQ(ems_pages_of(handle), 4);
  EXPECT_EQ(off_word(frame_of(set, 1)), 256 * 128);
  EXPECT_EQ(board_bytes(handle, 256 * 128 + 256 * 126, 256), Bytes(q.px.end() - 256, q.px.end()));
  bmp_free_ems(set);
  expect_clean();
}

TEST_F(BmpEms, DrawsMapTheFrameAndPutEverythingBack) {
  // The driver's frames draw in whole 4-pixel columns: widths of 4n.
  const Picture a = tell_tale(9, 7), b = tell_tale(12, 6, 40);
  const uint16_t set = plant_raw_set({a, b});
  bmp_to_ems(set);
  const uint16_t f0 = frame_of(set, 0), f1 = frame_of(set, 1);
  const uint16_t handle = seg_word(f0);
  // Another handle's page shown in window 0 before each draw.
  const uint16_t other = ems_alloc_pages(1);
  ASSERT_EQ(ems_map(0, 0, other), 0);
  ems_fill_window(0, 0x33);

  bmp_draw_ems_flip(f1, 20, 30, SPRITE_HFLIP);
  expect_sprite(g.gfx.model, BACK, b, 20, 30, {}, true, false);
  bmp_draw_ems_scaled(f0, 100, 50, 0, 18, 14);
  expect_sprite(g.gfx.model, BACK, scaled_picture(a, 18, 14, false, false), 100, 50);
  EXPECT_EQ(vram_diff(g.gfx.model), "");
  EXPECT_EQ(seg_word(f0), handle);
  EXPECT_EQ(seg_word(f1), handle);
  EXPECT_EQ(off_word(f1), 63);
  EXPECT_EQ(lin_rd8(ems_window(0, 5)), 0x33);

  // The rotated draw goes through the program's pointer: during the call
  // the frame names the page frame and its pixels are there.
  probes_reset();
  uint16_t seen_seg = 0;
  Bytes seen;
  ds_wr32(layout_var(G_rot_fn), probe_far(5));
  probe_action(5, [&] {
    seen_seg = seg_word(f1);
    seen = frame_bytes(f1, 72);
  });
  bmp_draw_ems_rotated(f1, 1, 2, 3, 4, 5, 6, 7);
  ASSERT_EQ(probe_calls().size(), 1u);
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{f1, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(seen_seg, EMS_FRAME_SEG);
  EXPECT_EQ(seen, b.px);
  EXPECT_EQ(seg_word(f1), handle);
  EXPECT_EQ(lin_rd8(ems_window(0, 5)), 0x33);
  probes_reset();

  // A frame in DOS memory is drawn as it is.
  const Picture c = tell_tale(8, 4, 7);
  const uint16_t fc = frame_of(plant_raw_set({c}), 0);
  const uint16_t seg_c = seg_word(fc);
  bmp_draw_ems_flip(fc, 200, 100, 0);
  expect_sprite(g.gfx.model, BACK, c, 200, 100);
  EXPECT_EQ(vram_diff(g.gfx.model), "");
  EXPECT_EQ(seg_word(fc), seg_c);
}

TEST_F(BmpEms, LoadedPlanesGoToEms) {
  const std::vector<Size> sizes = {{6, 4}, {10, 3}};
  Bytes px(54);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + 11) % 16);
  g.gfx.game().put_file("P.BMP", bmp_plane_file(sizes, px, HiPlane::None));
  const uint16_t set = bmp_load_ems(g.gfx.str("P.BMP"));
  ASSERT_NE(set, 0);
  const uint16_t handle = seg_word(frame_of(set, 0));
  ASSERT_LT(handle, BMP_EMS_HANDLE_LIMIT);
  EXPECT_EQ(seg_word(frame_of(set, 1)), handle);
  EXPECT_EQ(off_word(frame_of(set, 1)), 24);
  EXPECT_EQ(board_bytes(handle, 0, 54), px);
  bmp_free_ems(set);
  EXPECT_EQ(bmp_load_ems(g.gfx.str("NONE.BMP")), 0);
  bmp_free_ems(0);
  expect_clean();
}

}  // namespace

}  // namespace test_gfx_bmp_ems
