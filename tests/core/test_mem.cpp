#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/wrap.h"
#include "kit/kit.h"

namespace test_core_mem {

namespace {

struct Mcb {
  uint8_t type;
  uint16_t owner, size;
};
Mcb mcb_at(uint16_t seg) {
  return {lin_rd8(seg * 16u), lin_rd16(seg * 16u + 1), lin_rd16(seg * 16u + 3)};
}

class Arena : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::catch_fatal_and_exit();
    mem_init_machine();
    dos_arena_reset(SEG_PSP, SEG_ARENA_END, "KV");
  }
};

}  // namespace

TEST(Machine, FixedMapAfterInit) {
  std::memset(mem, 0xAA, MEM_SIZE);
  mem_init_machine();
  for (uint32_t v = 0; v < 256; ++v) {
    ASSERT_EQ(lin_rd16(v * 4), 0xFF53u);
    ASSERT_EQ(lin_rd16(v * 4 + 2), 0xF000u);
  }
  EXPECT_EQ(lin_rd16(0x410), 0x0021);
  EXPECT_EQ(lin_rd16(0x413), 640);
  EXPECT_EQ(lin_rd8(0x417), 0);
  EXPECT_EQ(lin_rd16(0x41A), 0x1E);
  EXPECT_EQ(lin_rd16(0x41C), 0x1E);
  EXPECT_EQ(lin_rd8(0x449), 3);
  EXPECT_EQ(lin_rd16(0x44A), 80);
  EXPECT_EQ(lin_rd16(0x463), 0x3D4);
  EXPECT_EQ(lin_rd16(0x480), 0x1E);
  EXPECT_EQ(lin_rd16(0x482), 0x3E);
  EXPECT_EQ(lin_rd8(0xFFF53), 0xCF);
  EXPECT_EQ(lin_rd8(0xFFFFE), 0xFC);
  EXPECT_EQ(lin_rd8(0x500), 0);  // everything else is zero
  EXPECT_EQ(lin_rd8(0x10FFFF), 0);
}

TEST(Accessors, RangesOutsideMemStop) {
  kit::catch_fatal_and_exit();
  mem_init_machine();
  const struct {
    uint32_t lin, n;
    bool ok;
  } cases[] = {
      {0xB0000, MEM_SIZE - 0xB0000, true},  // up to the last byte
      {0xB0000, MEM_SIZE - 0xB0000 + 1, false},
      {MEM_SIZE - 1, 1, true},
      {MEM_SIZE, 0, true},  // an empty range at the end
      {MEM_SIZE, 1, false},
      {MEM_SIZE - 2, 4, false},
      // Lengths beyond the size of mem must not wrap the check.
      {0x10, 0x200000, false},
      {0x10, 0xFFFFFFF0, false},
      {0, 0xFFFFFFFF, false},
      {0xFFFFFFFF, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lin << " " << c.n);
    char want[96] = "(no fatal)";
    if (!c.ok) std::snprintf(want, sizeof want, "emulated memory access of %u bytes at %06X lies outside the machine", c.n, c.lin);
    EXPECT_EQ(kit::fatal_message([&] { mem_range(c.lin, c.n); }), want);
  }
#ifndef NDEBUG
  // Debug builds also stop for any access reaching the VGA window.
  EXPECT_EQ(kit::fatal_message([] { lin_rd16(0x9FFFF); }),
            "emulated memory access of 2 bytes at 09FFFF reaches into the VGA window");
  EXPECT_EQ(kit::fatal_message([] { lin_rd8(0xB0000); }), "(no fatal)");
#endif
}

TEST(Accessors, LittleEndianAndSegmentWrap) {
  mem_init_machine();
  fp_wr32(0x1234, 0x0010, 0x11223344);
  EXPECT_EQ(lin_rd8(0x12350), 0x44);
  EXPECT_EQ(lin_rd8(0x12353), 0x11);
  EXPECT_EQ(fp_rd16(0x1234, 0x0012), 0x1122);
  EXPECT_EQ(far_rd32(make_far(0x1235, 0)), 0x11223344u);

  // A word at offset FFFFh takes its high byte from offset 0 of the same segment.
  fp_wr16(0x3000, 0xFFFF, 0xBEEF);
  EXPECT_EQ(lin_rd8(0x3FFFF), 0xEF);
  EXPECT_EQ(lin_rd8(0x30000), 0xBE);
  EXPECT_EQ(lin_rd8(0x40000), 0x00);
  EXPECT_EQ(fp_rd16(0x3000, 0xFFFF), 0xBEEF);
  fp_wr32(0x3000, 0xFFFE, 0xA1B2C3D4);
  EXPECT_EQ(fp_rd16(0x3000, 0xFFFE), 0xC3D4);
  EXPECT_EQ(fp_rd16(0x3000, 0x0000), 0xA1B2);
  EXPECT_EQ(fp_rd32(0x3000, 0xFFFE), 0xA1B2C3D4u);

  // The top segment reaches into the 64 KiB above 1 MiB without leaving mem.
  fp_wr16(0xFFFF, 0xFFFE, 0x5566);
  EXPECT_EQ(lin_rd16(0x10FFEE), 0x5566);

  const kit::Keep<uint16_t> dgroup(cur_dgroup, 0x2345);
  ds_wr16(0x0100, 0x7788);
  EXPECT_EQ(lin_rd16(0x23450 + 0x100), 0x7788);
  EXPECT_EQ(ds_rd8(0x0101), 0x77);
}

TEST(Accessors, LinearAccessOutsideTheMachineStops) {
  kit::catch_fatal_and_exit();
  EXPECT_THROW(lin_rd16(MEM_SIZE - 1), kit::Fatal);
  EXPECT_THROW(lin_wr32(MEM_SIZE - 3, 0), kit::Fatal);
  EXPECT_NO_THROW(lin_rd32(MEM_SIZE - 4));
}

TEST_F(Arena, ResetBuildsThreeBlocks) {
  Mcb env = mcb_at(0x01CF), prog = mcb_at(0x01EF), last = mcb_at(0x9FFF);
  EXPECT_EQ(env.type, 'M');
  EXPECT_EQ(env.owner, 0x01F0);
  EXPECT_EQ(env.size, 0x1F);
  EXPECT_EQ(0, std::memcmp(mem_range(0x01CF * 16 + 8, 8), "ENV\0\0\0\0\0", 8));
  EXPECT_EQ(prog.type, 'M');
  EXPECT_EQ(prog.owner, 0x01F0);
  EXPECT_EQ(prog.size, 0x9FFF - 0x01F0);
  EXPECT_EQ(0, std::memcmp(mem_range(0x01EF * 16 + 8, 8), "KV\0\0\0\0\0\0", 8));
  EXPECT_EQ(last.type, 'Z');
  EXPECT_EQ(last.owner, 0);
  EXPECT_EQ(last.size, 0);
}

TEST_F(Arena, ShrunkProgramBlockLeavesFreeTailAsLastBlock) {
  const uint16_t t = 0x3000;
  ASSERT_TRUE(dos_mem_resize(SEG_PSP, t - SEG_PSP, nullptr));
  EXPECT_EQ(mcb_at(0x01EF).size, t - SEG_PSP);
  EXPECT_EQ(mcb_at(0x01EF).type, 'M');
  EXPECT_EQ(dos_mem_largest(), 0x9FFF - t);
  // The free tail took in the empty last block and its control paragraph.
  Mcb tail = mcb_at(t);
  EXPECT_EQ(tail.type, 'Z');
  EXPECT_EQ(tail.owner, 0);
  EXPECT_EQ(tail.size, 0x9FFF - t);
}

TEST_F(Arena, AllocationIsFirstFitAndSplits) {
  ASSERT_TRUE(dos_mem_resize(SEG_PSP, 0x1000, nullptr));
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(dos_mem_alloc(0x10, &a));
  ASSERT_TRUE(dos_mem_alloc(0x20, &b));
  EXPECT_EQ(a, SEG_PSP + 0x1000 + 1);
  EXPECT_EQ(b, a + 0x10 + 1);
  EXPECT_EQ(mcb_at(a - 1).owner, SEG_PSP);
  EXPECT_EQ(mcb_at(a - 1).type, 'M');
  // Freeing both adjacent blocks and asking for their combined size + 1
  // succeeds in the first of them: the free blocks merge lazily.
  EXPECT_EQ(dos_mem_free(a), 1);
  EXPECT_EQ(dos_mem_free(b), 1);
  ASSERT_TRUE(dos_mem_alloc(0x10 + 0x20 + 1, &c));
  EXPECT_EQ(c, a);
  // Too large a request reports the largest free block.
  uint16_t largest = 0;
  EXPECT_FALSE(dos_mem_alloc(0xFFFF, &largest));
  EXPECT_EQ(largest, dos_mem_largest());
}

TEST_F(Arena, ResizeCases) {
  ASSERT_TRUE(dos_mem_resize(SEG_PSP, 0x1000, nullptr));
  uint16_t a = 0, b = 0, c = 0, out = 0;
  ASSERT_TRUE(dos_mem_alloc(0x10, &a));
  ASSERT_TRUE(dos_mem_alloc(0x10, &b));
  ASSERT_TRUE(dos_mem_alloc(0x10, &c));  // bounds b's free space once it is freed

  // Same size: succeeds without writing a control block after the block.
  std::memset(mem_range((a + 0x10) * 16u + 5, 3), 0x77, 3);
  EXPECT_TRUE(dos_mem_resize(a, 0x10, &out));
  EXPECT_EQ(lin_rd8((a + 0x10) * 16u + 5), 0x77);

  // Growing into an owned neighbour fails and reports the current size.
  EXPECT_FALSE(dos_mem_resize(a, 0x11, &out));
  EXPECT_EQ(out, 0x10);

  // Growing into a free neighbour absorbs it as far as needed.
  ASSERT_EQ(dos_mem_free(b), 1);
  EXPECT_FALSE(dos_mem_resize(a, 0x22, &out));
  EXPECT_EQ(out, 0x21);
  EXPECT_TRUE(dos_mem_resize(a, 0x18, &out));
  EXPECT_EQ(mcb_at(a - 1).size, 0x18);
  EXPECT_EQ(mcb_at(a + 0x18).owner, 0);
  EXPECT_EQ(mcb_at(a + 0x18).size, 0x21 - 0x18 - 1);

  // The last block cannot grow.
  uint16_t last = 0x01CF;
  while (mcb_at(last).type != 'Z') last = static_cast<uint16_t>(last + mcb_at(last).size + 1);
  uint16_t last_size = mcb_at(last).size;
  lin_wr16(last * 16u + 1, SEG_PSP);
  EXPECT_FALSE(dos_mem_resize(static_cast<uint16_t>(last + 1), static_cast<uint16_t>(last_size + 1), &out));
  EXPECT_EQ(out, last_size);

  // A bad control block.
  EXPECT_FALSE(dos_mem_resize(0x0500, 1, &out));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dos_mem_free(0x0500), 0);
}

TEST_F(Arena, CorruptChainStopsWithItsSegment) {
  uint16_t out;
  lin_wr8(0x01EF * 16, 'X');
  EXPECT_EQ(kit::fatal_message([&] { dos_mem_alloc(1, &out); }), "DOS memory arena corrupt at 01EF");
  lin_wr8(0x01CF * 16, 0);
  EXPECT_EQ(kit::fatal_message([] { dos_mem_largest(); }), "DOS memory arena corrupt at 01CF");
}

// A chain that leads into the VGA window stops with the arena's own message
// in every build: the window is never read as a control block.
TEST_F(Arena, ChainIntoTheVideoWindowIsCorrupt) {
  const struct {
    uint16_t next;  // where the program block's size leads
    const char* msg;
  } cases[] = {
      {0xA000, "DOS memory arena corrupt at A000"},
      {0xA800, "DOS memory arena corrupt at A800"},
      {0xAFFF, "DOS memory arena corrupt at AFFF"},
      {0xB000, "(no fatal)"},  // a 'Z' planted above the window
  };
  for (const auto& c : cases) {
    mem_init_machine();
    dos_arena_reset(SEG_PSP, SEG_ARENA_END, "KV");
    lin_wr16(0x01EF * 16u + 3, static_cast<uint16_t>(c.next - 0x01EF - 1));
    if (c.next == 0xB000) {
      lin_wr8(0xB0000, 'Z');
      lin_wr16(0xB0001, SEG_PSP);
    }
    uint16_t out = 0;
    EXPECT_EQ(kit::fatal_message([&] { dos_mem_alloc(1, &out); }), c.msg);
    EXPECT_EQ(kit::fatal_message([&] { dos_mem_resize(SEG_PSP, 1, &out); }), c.msg);
  }
  // A block whose control block would lie in the window is no block.
  uint16_t out = 1;
  for (uint16_t seg : {uint16_t{0xA001}, uint16_t{0xB000}}) {
    EXPECT_EQ(dos_mem_free(seg), 0) << std::hex << seg;
    EXPECT_FALSE(dos_mem_resize(seg, 1, &out)) << std::hex << seg;
    EXPECT_EQ(out, 0);
  }
}

TEST_F(Arena, LargestCanNeverBeSatisfied) {
  // A free block of FFFFh paragraphs would mean the arena is broken.
  lin_wr16(0x01CF * 16 + 1, 0);
  lin_wr16(0x01CF * 16 + 3, 0xFFFF);
  lin_wr8(0x01CF * 16, 'Z');
  EXPECT_EQ(kit::fatal_message([] { dos_mem_largest(); }), "DOS arena: 0FFFFh paragraphs allocated?");
}

TEST(StackModel, AllocatesEvenSizesAndStopsBelow256Bytes) {
  kit::catch_fatal_and_exit();
  constexpr int STOP = -1;
  const struct {
    uint16_t sp;  // dg_sp before (0: a full 64 KiB data segment)
    uint32_t n;
    int top;  // the new dg_sp, or STOP
  } cases[] = {
      {0x1000, 3, 0x0FFC},
      {0, 5, 0xFFFA},
      {0x0200, 0x100, 0x0100},  // exactly 256 bytes remain
      {0x0200, 0x101, STOP},
      {0x0200, 0xFF, 0x0100},  // rounded up to 100h
      {0, 0xFF00, 0x0100},
      {0, 0xFF01, STOP},
      {0, 0x10000, STOP},
      {0x1000, 0x10000, STOP},
      // Sizes near 4 GiB must not wrap around to small ones.
      {0, 0xFFFFFFFF, STOP},
      {0, 0xFFFFFFFE, STOP},
      {0x8000, 0xFFFFFF01, STOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.sp << " " << c.n);
    dg_sp = c.sp;
    if (c.top == STOP) {
      EXPECT_EQ(kit::fatal_message([&] { stk_alloc(c.n); }), "DGROUP stack model overflow");
      EXPECT_EQ(dg_sp, c.sp);
    } else {
      EXPECT_EQ(stk_alloc(c.n), c.top);
      EXPECT_EQ(dg_sp, c.top);
    }
  }
}

TEST(Wrap, SixteenBitSemantics) {
  EXPECT_EQ(add16(0x7FFF, 1), -32768);
  EXPECT_EQ(sub16(-32768, 1), 32767);
  EXPECT_EQ(mul16(300, 300), static_cast<int16_t>(90000 & 0xFFFF));
  EXPECT_EQ(neg16(-32768), -32768);
  EXPECT_EQ(sar16(-5, 1), -3);
  EXPECT_EQ(sar16(-1, 40), -1);
  EXPECT_EQ(shl16(0x4001, 1), static_cast<int16_t>(0x8002));
  EXPECT_EQ(sat16(40000), 32767);
  EXPECT_EQ(sat16(-40000), -32768);
  EXPECT_EQ(add32(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(idiv16(-7, 2), -3);
  EXPECT_EQ(imod16(-7, 2), -1);
  EXPECT_EQ(idiv16(-32768, -1), -32768);  // wraps instead of trapping
  EXPECT_EQ(idiv32(INT32_MIN, -1), INT32_MIN);
}

TEST(Wrap, DivisionByZeroYieldsZero) {
  EXPECT_EQ(idiv16(5, 0), 0);
  EXPECT_EQ(imod16(5, 0), 0);
  EXPECT_EQ(div16u(5, 0), 0);
  EXPECT_EQ(idiv32(5, 0), 0);
  EXPECT_EQ(ldiv32(5, 0), 0);
  EXPECT_EQ(lmod32(5, 0), 0);
  EXPECT_EQ(div_unreachable("divzero_isr: a hardware divide trap (not modelled)"), 0);
}

}  // namespace test_core_mem
