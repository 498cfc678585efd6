#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "kit/kit.h"
#include "kit/kit_heap.h"

namespace test_dos_far_heap {

namespace {

class FarHeap : public ::testing::Test {
 protected:
  void SetUp() override { kit::catch_fatal_and_exit(); }
  kit::SynthProgram prog{kit::rtl_spec()};

  // The synthetic program's block ends at its data segment's end; the rest
  // of the arena up to 9FFFh is one free block behind a control paragraph.
  uint16_t arena_free_paragraphs() const { return static_cast<uint16_t>(SEG_ARENA_END - prog.dgroup() - 0x1000); }
  static uint16_t block_paragraphs(far_ptr p) { return lin_rd16((far_seg(p) - 1u) * 16 + MCB_SIZE); }
  static void pattern(uint32_t lin, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) lin_wr8(lin + i, static_cast<uint8_t>(i * 7 + i / 251));
  }
  static uint8_t pattern_at(uint32_t i) { return static_cast<uint8_t>(i * 7 + i / 251); }
};

}  // namespace

TEST_F(FarHeap, AllocationRoundsUpToParagraphsAndZeroesOnRequest) {
  struct Case {
    uint32_t count;
    uint16_t paragraphs;
  };
  for (const Case& c : {Case{1, 1}, Case{16, 1}, Case{17, 2}, Case{0x12345, 0x1235}}) {
    const far_ptr p = dos_alloc(c.count, 0, 0);
    ASSERT_NE(p, 0u) << c.count;
    EXPECT_EQ(far_off(p), 0);
    EXPECT_EQ(block_paragraphs(p), c.paragraphs) << c.count;
  }

  // Bit 0 of the flags zeroes exactly count bytes.
  const far_ptr probe = dos_alloc(48, 0, 0);
  std::memset(mem_range(far_lin(probe), 48), 0xAA, 48);
  ASSERT_EQ(dos_free(probe), 1);
  const far_ptr z = dos_alloc(17, 0xBEEF, DOS_ALLOC_ZERO);
  ASSERT_EQ(z, probe);  // first fit: the same place
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(lin_rd8(far_lin(z) + i), 0) << i;
  EXPECT_EQ(lin_rd8(far_lin(z) + 17), 0xAA);
  const far_ptr plain = dos_alloc(16, 0, 0);
  std::memset(mem_range(far_lin(plain), 16), 0xAA, 16);
  ASSERT_EQ(dos_free(plain), 1);
  EXPECT_EQ(dos_alloc(16, 0, 2), plain);  // other flag bits do not zero
  EXPECT_EQ(lin_rd8(far_lin(plain)), 0xAA);
}

TEST_F(FarHeap, TheLargestBlockQueryAndOversizedRequests) {
  const uint32_t free_paras = arena_free_paragraphs();
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), free_paras * 16);
  // Leave exactly 7FFFh paragraphs free (the block and its control paragraph).
  ASSERT_NE(dos_alloc((free_paras - 0x7FFF - 1) * 16, 0, 0), 0u);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 1), 0x0007FFF0u);

  // Counts beyond FFFFh paragraphs are refused, not wrapped to a small block.
  for (const uint32_t count : {0x000FFFF1u, 0x00100000u, 0x00100010u, 0xFFFFFFF0u, 0xFFFFFFFEu}) {
    EXPECT_EQ(dos_alloc(count, 0, 1), 0u) << std::hex << count;
    EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), 0x0007FFF0u) << std::hex << count;
  }
  EXPECT_EQ(dos_alloc(0x000FFFF0u, 0, 0), 0u);                               // FFFFh paragraphs: no room
  EXPECT_EQ(far_seg(dos_alloc(0x7FFF0, 0, 0)), SEG_ARENA_END + 1 - 0x7FFF);  // the rest fits
  EXPECT_EQ(dos_alloc(1, 0, 0), 0u);                                         // now nothing does
}

TEST_F(FarHeap, FreeReportsWhetherTheArenaTookTheSegment) {
  const far_ptr p = dos_alloc(100, 0, 0);
  EXPECT_EQ(dos_free(p), 1);
  EXPECT_EQ(dos_free(make_far(0x5000, 0)), 0);  // no control block before it
}

TEST_F(FarHeap, HugePointerArithmetic) {
  struct Case {
    const char* what;
    far_ptr got, want;
  };
  const Case cases[] = {
      {"norm", huge_norm(make_far(0x1234, 0x5678)), make_far(0x179B, 0x0008)},
      {"norm_far_fp", huge_norm_far_fp(make_far(0x1234, 0x000F)), make_far(0x1234, 0x000F)},
      {"norm_far", huge_norm_far(0xFFFF, 0x0000), make_far(0x0FFF, 0x000F)},
      {"add carry", huge_add(make_far(0x1234, 0xFFF0), 0x20), make_far(0x2234, 0x0010)},
      {"add 64K+", huge_add(make_far(0x1234, 0x0000), 0x12345), make_far(0x2234, 0x2345)},
      {"add unnormalized", huge_add(make_far(0x1234, 0x8000), 0x18000), make_far(0x3234, 0x0000)},
      {"sub 0", huge_sub(make_far(0x1000, 0x0010), 0), make_far(0x1001, 0x0000)},
      {"sub", huge_sub(make_far(0x1000, 0x0010), 0x20), make_far(0x0FFF, 0x0000)},
      {"sub 64K", huge_sub(make_far(0x3000, 0x0005), 0x10000), make_far(0x2000, 0x0005)},
      {"top low", huge_norm_top(make_far(0x0100, 0x0234)), make_far(0x0000, 0x1234)},
      {"top", huge_norm_top(make_far(0x1234, 0x5678)), make_far(0x079C, 0xFFF8)},
      {"top end", huge_norm_top(make_far(0xFFFF, 0xFFFF)), make_far(0xFFFF, 0xFFFF)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << std::hex << " got " << c.got;

  EXPECT_EQ(huge_cmp(make_far(0x1000, 0x0010), make_far(0x1001, 0x0000)), 0);
  EXPECT_EQ(huge_cmp(make_far(0x1000, 0x0011), make_far(0x1001, 0x0000)), 1);
  EXPECT_EQ(huge_cmp(make_far(0x0FFF, 0x001F), make_far(0x1001, 0x0000)), -1);
  EXPECT_EQ(huge_cmp(make_far(0xFFFF, 0x0010), make_far(0x0000, 0x0000)), 1);  // above 1 MiB is above
}

TEST_F(FarHeap, BlockOperationsStopAtTheEndOfMemoryAndTheVideoWindow) {
  const auto stop = [](auto f) { return kit::fatal_message(f); };
  const far_ptr below_vga = make_far(0x9FF0, 0x0000);  // 9FF00h
  const far_ptr near_end = make_far(0xFFFF, 0xFF10);   // 10FF00h
  const far_ptr vga = make_far(0xA000, 0x0000);
  const far_ptr ok = make_far(0x3000, 0x0000);

  EXPECT_EQ(stop([&] { huge_memset_fp(below_vga, 1, 0x200); }), "huge access to video memory at 9FF00");
  EXPECT_EQ(stop([&] { huge_memset_fp(near_end, 1, 0x200); }), "huge access beyond memory (10FF00 + 200)");
  EXPECT_EQ(stop([&] { huge_memset(0x0000, 0xAFFF, 1, 0x10, 0); }), "huge access to video memory at AFFF0");
  EXPECT_EQ(stop([&] { huge_memset_fp(ok, 1, 0x10000000); }), "huge access beyond memory (30000 + 10000000)");
  // Ranges that end at the window or at the end of memory, or lie above the window.
  EXPECT_EQ(stop([&] { huge_memset_fp(below_vga, 1, 0x100); }), "(no fatal)");
  EXPECT_EQ(stop([&] { huge_memset_fp(near_end, 1, 0xF0); }), "(no fatal)");
  EXPECT_EQ(stop([&] { huge_memset_fp(make_far(0xB000, 0), 1, 0x10); }), "(no fatal)");
  EXPECT_EQ(lin_rd8(0x10FFEF), 1);

  // Which range is tested first: the destination for the forward copy, the source for memmove.
  EXPECT_EQ(stop([&] { huge_memcpy_fp(vga, near_end, 0x200); }), "huge access to video memory at A0000");
  EXPECT_EQ(stop([&] { far_memmove_fp(vga, near_end, 0x200); }), "huge access beyond memory (10FF00 + 200)");
  EXPECT_EQ(stop([&] { huge_memcpy(0, 0x3000, 0, 0xA000, 4); }), "huge access to video memory at A0000");
  EXPECT_EQ(stop([&] { far_memmove(0, 0x3000, 0xFF10, 0xFFFF, 0x0000, 0x0001); }),
            "huge access beyond memory (10FF00 + 10000)");

  // No count, no test; the same address copies nothing at all.
  EXPECT_EQ(stop([&] { huge_memset_fp(vga, 1, 0); }), "(no fatal)");
  EXPECT_EQ(stop([&] { huge_memcpy_fp(vga, vga, 0x10000); }), "(no fatal)");  // only the low 16 bits count
  EXPECT_EQ(stop([&] { far_memmove_fp(vga, make_far(0x9FFF, 0x0010), 0x100); }), "(no fatal)");
}

TEST_F(FarHeap, CopiesRunOnPastTheSegmentAsHugeRanges) {
  // far_memmove over more than 64 KiB with overlap, both ways.
  constexpr uint32_t base = 0x20000, n = 0x18000;
  pattern(base, n);
  EXPECT_EQ(far_memmove(0x0003, 0x2000, 0x0000, 0x2000, static_cast<uint16_t>(n), n >> 16), make_far(0x2000, 0x0003));
  for (uint32_t i = 0; i < n; i += 0x3FF) ASSERT_EQ(lin_rd8(base + 3 + i), pattern_at(i)) << i;
  EXPECT_EQ(lin_rd8(base + 3 + n - 1), pattern_at(n - 1));
  pattern(base, n + 3);
  far_memmove_fp(make_far(0x2000, 0x0000), make_far(0x2000, 0x0003), n);
  for (uint32_t i = 0; i < n; i += 0x3FF) ASSERT_EQ(lin_rd8(base + i), pattern_at(i + 3)) << i;

  // The forward copy goes past offset FFFFh into the next 64 KiB, not back to 0.
  pattern(0x4FFF8, 0x20);
  huge_memcpy_fp(make_far(0x6000, 0xFFF0), make_far(0x4000, 0xFFF8), 0x10020);  // 20h bytes
  for (uint32_t i = 0; i < 0x20; ++i) EXPECT_EQ(lin_rd8(0x6FFF0 + i), pattern_at(i)) << i;
  EXPECT_EQ(lin_rd8(0x60000), 0);
  EXPECT_EQ(lin_rd8(0x70010), 0);

  // Odd destination offsets and odd counts: every byte in place, none beyond.
  for (const uint16_t dst_off : {uint16_t{1}, uint16_t{2}}) {
    for (const uint16_t count : {uint16_t{1}, uint16_t{6}, uint16_t{7}}) {
      std::memset(mem_range(0x31000, 0x20), 0xEE, 0x20);
      pattern(0x38000, count);
      huge_memcpy(dst_off, 0x3100, 0x8000, 0x3000, count);
      for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(lin_rd8(0x31000 + dst_off + i), pattern_at(i));
      EXPECT_EQ(lin_rd8(0x31000 + dst_off - 1u), 0xEE);
      EXPECT_EQ(lin_rd8(0x31000 + dst_off + count), 0xEE);
    }
  }

  EXPECT_EQ(huge_memset_fp(make_far(0x3000, 0xFFFE), 0x5A, 4), make_far(0x3000, 0xFFFE));
  EXPECT_EQ(lin_rd32(0x3FFFE), 0x5A5A5A5Au);
}

}  // namespace test_dos_far_heap
