// The flight program's memory helpers on the synthetic flight program:
// zeroed near and far blocks, the null-block assertion, the allocation-log
// stop and the mission arena's two ends.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/kv_memory.h"
#include "kit/kit_heap.h"
#include "kit/kit_synth.h"

namespace test_dos_kv_memory {

namespace {

TEST(KvMemory, MemNewZeroesAndTakesZeroAsOne) {
  kit::SynthFlight f;
  const uint16_t a = mem_new(0, 0, 0, 0);
  ASSERT_NE(a, 0);
  // Dirty the block, free it, and take it again: zeroed.
  for (uint16_t i = 0; i < 6; ++i) ds_wr8(static_cast<uint16_t>(a + i), 0xAA);
  mem_delete(a, 0, 0, 0);
  const uint16_t b = mem_new(6, 0, 0, 0);
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(b + i)), 0) << i;
  EXPECT_EQ(mem_new(0xFFFF, 0, 0, 0), 0);
  EXPECT_EQ(kit::heap_check(), "");
}

TEST(KvMemory, MemDeleteOfNullIsTheCallersAssertion) {
  kit::SynthFlight f;
  const far_ptr module = kit::put_far_str(make_far(0x3D31, 0x0000), "C:\\SRC\\WORLD.C");
  const kit::Stop s = f.run([&] { mem_delete(0, 0, module, 41); });
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.console, "WORLD:104 " + std::string(kit::SYNTH_ASSERT_DEFAULT) + "\n");
}

TEST(KvMemory, AllocationLogIsNotModelled) {
  kit::SynthFlight f;
  ds_wr16(KV_MEM_LOG_SWITCH, 1);
  const char* want = "mem.c: the allocation log is not modelled";
  EXPECT_EQ(f.run([] { mem_new(4, 0, 0, 0); }).fatal, want);
  EXPECT_EQ(f.run([] { mem_delete(2, 0, 0, 0); }).fatal, want);
  EXPECT_EQ(f.run([] { mem_far_new(16, 0); }).fatal, want);
  EXPECT_EQ(f.run([] { mem_far_delete(0); }).fatal, want);
  EXPECT_EQ(f.run([] { mem_log_reset(); }).fatal, want);
  EXPECT_EQ(f.run([] { mem_calloc(4); }).fatal, "");  // no log check
}

TEST(KvMemory, FarBlocksAreZeroedAndQueryGivesTheLargest) {
  kit::SynthFlight f;
  const far_ptr probe = mem_far_new(64, 0);
  ASSERT_NE(probe, 0);
  EXPECT_EQ(far_off(probe), 0);
  EXPECT_GT(seg_lin(far_seg(probe), 0), 0x56000u);  // above the program block
  for (uint32_t i = 0; i < 64; ++i) lin_wr8(far_lin(probe) + i, 0x55);
  mem_far_delete(probe);
  const far_ptr again = mem_far_new(64, 0);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(lin_rd8(far_lin(again) + i), 0) << i;
  const uint32_t largest = mem_far_new(DOS_ALLOC_QUERY, 0);
  EXPECT_GT(largest, 0x10000u);
  mem_far_delete(again);
  mem_far_delete(0);  // ignored
}

TEST(KvMemory, ArenaTakesEvenZeroedBlocksAndReturnsToAMark) {
  kit::SynthFlight f;
  arena_init(101);
  const uint16_t base = ds_rd16(KV_ARENA_BASE);
  EXPECT_EQ(ds_rd16(KV_ARENA_SIZE), 102);
  EXPECT_EQ(ds_rd16(KV_ARENA_TOP), 102);
  for (uint16_t i = 0; i < 102; ++i) ds_wr8(static_cast<uint16_t>(base + i), 0xEE);
  EXPECT_EQ(arena_alloc(3), base);
  EXPECT_EQ(arena_alloc(3), base + 4);
  const uint16_t mark = arena_alloc(0);
  EXPECT_EQ(mark, base + 8);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(base + i)), 0) << i;
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(base + 8)), 0xEE);  // nothing past the blocks
  arena_alloc(10);
  arena_release(mark);
  EXPECT_EQ(arena_alloc(2), mark);
  // The top end, unused by the game: downward from the top.
  EXPECT_EQ(arena_alloc_top(5), base + 96);
  arena_release_top(static_cast<uint16_t>(base + 100));
  EXPECT_EQ(ds_rd16(KV_ARENA_TOP), 100);
  arena_reset_top();
  kv_arena_reset_24d3();
  EXPECT_EQ(ds_rd16(KV_ARENA_TOP), 102);
  EXPECT_EQ(ds_rd16(KV_ARENA_BOTTOM), 0);
  arena_done();
  EXPECT_EQ(ds_rd16(KV_ARENA_BASE), 0);
  EXPECT_EQ(ds_rd16(KV_ARENA_TOP), 0xFFFF);
  EXPECT_EQ(kit::heap_check(), "");
}

// An arena the near heap refuses stops the flight program, where a base
// of 0 would have put the mission's blocks on the data segment's first
// bytes; the arena it had stays.
TEST(KvMemory, AnArenaTheNearHeapRefusesStopsTheFlight) {
  kit::SynthFlight f;
  const uint16_t base = ds_rd16(KV_ARENA_BASE), size = ds_rd16(KV_ARENA_SIZE);
  EXPECT_EQ(f.run([] { arena_init(0xC001); }).fatal, "arena_init: no room on the near heap for the mission arena of 49154 bytes");
  EXPECT_EQ(ds_rd16(KV_ARENA_BASE), base);
  EXPECT_EQ(ds_rd16(KV_ARENA_SIZE), size);
  EXPECT_EQ(kit::heap_check(), "");
}

}  // namespace

}  // namespace test_dos_kv_memory
