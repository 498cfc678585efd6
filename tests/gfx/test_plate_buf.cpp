// The mission shell's plate buffer through the shell's service table: a far
// block the size of the driver's 10 x 10 rectangle in DS:6000h, given back
// when freed; short DOS memory leaves a null pointer that freeing passes
// over.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/plate_buf.h"
#include "kit/kit_gfx.h"

namespace test_gfx_plate_buf {

namespace {

// Paragraphs of the DOS memory block at segment seg (its arena header).
uint16_t block_paragraphs(uint16_t seg) { return lin_rd16(seg_lin(static_cast<uint16_t>(seg - 1), 3)); }

TEST(PlateBuf, AllocatesTheDriversTenByTenRectangleAndFreesIt) {
  kit::GfxSpec setup;
  setup.id = PROG_LM;
  kit::GfxGame g(setup);
  const uint32_t rect = gfx_rect_size(PLATE_BUF_SIDE, PLATE_BUF_SIDE);
  ASSERT_GT(rect, 0u);
  ds_wr32(LM_PLATE_BUF, 0);
  const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);

  plate_buf_alloc();
  const far_ptr p = ds_rd32(LM_PLATE_BUF);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(far_off(p), 0);
  EXPECT_EQ(block_paragraphs(far_seg(p)), (rect + 15) / 16);
  EXPECT_LT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), largest);

  plate_buf_free();
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), largest);
}

TEST(PlateBuf, ShortMemoryLeavesANullPointerThatFreeingPassesOver) {
  kit::GfxSpec setup;
  setup.id = PROG_LM;
  kit::GfxGame g(setup);
  // Everything but a block too small for the rectangle is taken.
  const uint32_t rect = gfx_rect_size(PLATE_BUF_SIDE, PLATE_BUF_SIDE);
  const uint32_t largest = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  ASSERT_GT(largest, rect + 32);
  ASSERT_NE(dos_alloc(largest - 32, 0, 0), 0u);
  const uint32_t left = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  ASSERT_LT(left, rect);
  ds_wr32(LM_PLATE_BUF, 0xFFFFFFFF);

  plate_buf_alloc();
  EXPECT_EQ(ds_rd32(LM_PLATE_BUF), 0u);
  plate_buf_free();
  EXPECT_EQ(ds_rd32(LM_PLATE_BUF), 0u);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), left);
}

}  // namespace

}  // namespace test_gfx_plate_buf
