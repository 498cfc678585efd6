// The shell's far heap: pools of 16-byte cells in arena blocks, large
// blocks from the arena, a pool given back when wholly free, and its stops.
#include <gtest/gtest.h>

#include <string>

#include "campaign/shell_far_heap.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "kit/kit_lm.h"

namespace test_campaign_shell_far_heap {

namespace {

using kit::lm_stop_text;

far_ptr pool_block(int k) { return ds_rd32(static_cast<uint16_t>(LM_POOL_BLOCK + 4 * k)); }
far_ptr pool_head(int k) { return ds_rd32(static_cast<uint16_t>(LM_POOL_HEAD + 4 * k)); }
uint16_t pool_free(int k) { return ds_rd16(static_cast<uint16_t>(LM_POOL_FREE + 2 * k)); }
uint32_t arena_room() { return dos_alloc(DOS_ALLOC_QUERY, 0, 0); }

std::string farquick(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

TEST(ShellFarHeap, PoolCreateLinksCellsInAddressOrder) {
  kit::LmGame g;
  const far_ptr first = lm_pool_create(10, 5);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t next = far_lin(far_rd32(far_ptr(first + 10 * i)));
    EXPECT_EQ(next, i < 4 ? far_lin(first) + 10 * (i + 1) : 0u) << "cell " << i;
  }
}

TEST(ShellFarHeap, SixteenBytesFromAPoolSeventeenFromTheArena) {
  kit::LmGame g;
  const far_ptr a = xfarmalloc(16);
  ASSERT_NE(pool_block(0), 0u);
  EXPECT_EQ(far_lin(a), far_lin(pool_block(0)));
  EXPECT_EQ(pool_free(0), 255);
  const far_ptr b = far_alloc(1);
  EXPECT_EQ(far_lin(b), far_lin(a) + 16);
  EXPECT_EQ(pool_free(0), 254);

  const far_ptr big = far_alloc(17);
  EXPECT_TRUE(far_lin(big) + 17 <= far_lin(pool_block(0)) ||
              far_lin(big) >= far_lin(pool_block(0)) + LM_POOL_BLOCK_BYTES);
  EXPECT_EQ(pool_free(0), 254);
  for (int k = 1; k < LM_POOL_COUNT; ++k) EXPECT_EQ(pool_block(k), 0u);
  const uint32_t room = arena_room();
  xfarfree(big);
  EXPECT_GT(arena_room(), room);

  // Freed cells are pushed on the free list and taken again last-in first.
  far_free(a);
  EXPECT_EQ(pool_head(0), a);
  EXPECT_EQ(far_lin(far_rd32(a)), far_lin(b) + 16);
  EXPECT_EQ(pool_free(0), 255);
  EXPECT_EQ(far_alloc(8), a);
}

TEST(ShellFarHeap, APoolWhollyFreeGoesBackToTheArena) {
  kit::LmGame g;
  const uint32_t room = arena_room();
  const far_ptr a = far_alloc(4), b = far_alloc(4);
  EXPECT_LT(arena_room(), room);
  far_free(b);
  EXPECT_NE(pool_block(0), 0u);
  far_free(a);
  EXPECT_EQ(pool_block(0), 0u);
  EXPECT_EQ(pool_head(0), 0u);
  EXPECT_EQ(pool_free(0), 0);
  EXPECT_EQ(arena_room(), room);
  // The next small block makes a pool again.
  far_alloc(2);
  EXPECT_NE(pool_block(0), 0u);
  EXPECT_EQ(pool_free(0), 255);
}

TEST(ShellFarHeap, TenFullPoolsStopAtLine52) {
  kit::LmGame g;
  far_ptr in_pool3 = 0;
  for (int i = 0; i < LM_POOL_COUNT * LM_POOL_CELLS; ++i) {
    const far_ptr p = far_alloc(16);
    if (i == 3 * LM_POOL_CELLS + 7) in_pool3 = p;
  }
  for (int k = 0; k < LM_POOL_COUNT; ++k) {
    EXPECT_NE(pool_block(k), 0u) << k;
    EXPECT_EQ(pool_free(k), 0) << k;
    EXPECT_EQ(pool_head(k), 0u) << k;
  }
  EXPECT_EQ(lm_stop_text([] { far_alloc(1); }), farquick("far_alloc", 52));
  // Large blocks do not need a pool; a freed cell is found again.
  EXPECT_EQ(lm_stop_text([] { far_alloc(17); }), "(no stop)");
  far_free(in_pool3);
  EXPECT_EQ(pool_free(3), 1);
  EXPECT_EQ(far_alloc(1), in_pool3);
}

TEST(ShellFarHeap, AnArenaWithoutRoomStops) {
  kit::LmGame g;
  EXPECT_EQ(lm_stop_text([] { far_alloc(0xF0000); }), farquick("far_alloc", 63));
  // Take the whole arena: a new pool has no block.
  for (int i = 0; i < 8 && arena_room() != 0; ++i) dos_alloc(arena_room(), 0, 0);
  ASSERT_EQ(arena_room(), 0u);
  EXPECT_EQ(lm_stop_text([] { far_alloc(16); }), farquick("lm_pool_create", 21));
  EXPECT_EQ(pool_block(0), 0u);
}

}  // namespace

}  // namespace test_campaign_shell_far_heap
