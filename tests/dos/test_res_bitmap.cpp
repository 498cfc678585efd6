// Counting and freeing bitmap sets, and the cache reset that frees a set's
// table after its pixels moved into the off-screen cache.
#include <gtest/gtest.h>

#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "dos/res_bitmap.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"

namespace test_dos_res_bitmap {

namespace {

using namespace kit;

TEST(BmpSet, CountAndFree) {
  GfxGame g;
  const uint32_t dos_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const uint16_t brk_before = ds_rd16(HEAP_BRK_OFF);
  const uint16_t set = make_set({{4, 4, Bytes(16, 1), 0}, {4, 4, Bytes(16, 2), 0}, {8, 2, Bytes(16, 3), 0}});
  EXPECT_EQ(bmp_count(set), 3);
  EXPECT_EQ(kv_bmp_count(set), 3);
  EXPECT_EQ(bmp_count(0), 0);
  const uint16_t empty = g.prog().plant_words({0});
  EXPECT_EQ(intro_bmp_count(empty), 0);
  EXPECT_EQ(lm_bmp_count(empty), 0);
  bmp_free(set);
  bmp_free(0);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_before);
  EXPECT_EQ(ds_rd16(HEAP_BRK_OFF), brk_before);
}

TEST(BmpSet, CacheResetFreesTheTableOnly) {
  GfxGame g;
  const uint16_t brk_before = ds_rd16(HEAP_BRK_OFF);
  const uint32_t dos_before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const uint16_t set = make_set({{16, 16, Bytes(256, 7), 0}});
  gfx_cache_reset(set);  // the cache emptied, then the set's table freed
  EXPECT_EQ(fp_rd16(drv_image_seg(), IMG_CACHE_TOP), 0);
  EXPECT_EQ(ds_rd16(HEAP_BRK_OFF), brk_before);
  EXPECT_LT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_before);  // the pixels stay
}

}  // namespace

}  // namespace test_dos_res_bitmap
