// Bitmap shapes: the size cap and multiplier, the BMD loader and its
// checks, the frame choice by view angles and state, and the sprite items.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "kit/kit_shape_table.h"
#include "world/bm_shape.h"

namespace {

// Offsets written out here rather than taken from the product's headers.
constexpr uint16_t KV_SIZE_CAP = 0x23BC;

TEST(BmSizeCap, SetAndResetWriteTheFlightProgramsCap) {
  kit::ShapeGame g{{.id = PROG_KV}};
  bm_set_size_cap(300);
  EXPECT_EQ(ds_rd16(KV_SIZE_CAP), 300);
  bm_set_size_cap(-2);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_SIZE_CAP)), -2);
  bm_reset_size_cap();
  EXPECT_EQ(ds_rd16(KV_SIZE_CAP), 512);
}

}  // namespace
