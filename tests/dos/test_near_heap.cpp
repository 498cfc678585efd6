/*
 * Drives the near heap through rtl_malloc, rtl_free, rtl_realloc, rtl_calloc and the break calls,
 * then reads the block headers, links and heap variables straight from the data segment. A block
 * is a header of HEAP_HDR bytes followed by its data; blocks lie end to end from the first one up
 * to the break, and the free ones are also linked in a ring entered at the rover. The tests share
 * one state, namely those variables, the break, dg_sp as the limit above and the error number, so
 * heap_reset comes before each new scene. The cases go from sizes and limits through merging,
 * splitting and refusals to a damaged ring and long random runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "kit/kit.h"
#include "kit/kit_heap.h"

namespace test_dos_near_heap {

namespace {

using kit::HeapBlock;

// prog is built before SetUp runs, so heap_reset finds its layout and data segment. Fatal stops
// are caught, which lets a test read their message instead of ending the process.
class NearHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::catch_fatal_and_exit();
    kit::heap_reset();
  }
  kit::SynthProgram prog{kit::rtl_spec()};

  // These three hold offsets of block headers, not of data. first and last are 0 in an empty heap,
  // and rover is 0 when no block is free.
  static uint16_t first() { return ds_rd16(layout_var(G_UUfirst)); }
  static uint16_t last() { return ds_rd16(layout_var(G_UUlast)); }
  static uint16_t rover() { return ds_rd16(layout_var(G_UUrover)); }
  // From the pointer a caller holds back to the start of its block, where the size word with the
  // HEAP_USED mark stands.
  static uint16_t block(uint16_t p) { return static_cast<uint16_t>(p - HEAP_HDR); }
  static uint16_t header(uint16_t p) { return ds_rd16(block(p)); }
  static void expect_sound() { EXPECT_EQ(kit::heap_check(), ""); }
};

constexpr uint16_t START = kit::RTL_HEAP_START;

}  // namespace

// The block is the request plus 4 header bytes, rounded up to even, and at least 8: 1 + 4 = 5
// becomes 8, 5 + 4 = 9 becomes 10, 101 + 4 = 105 becomes 106.
TEST_F(NearHeap, RequestSizesBecomeEvenBlocksOfAtLeastEightBytes) {
  struct Case {
    uint16_t n, block;
  };
  const Case cases[] = {{1, 8}, {3, 8}, {4, 8}, {5, 10}, {6, 10}, {100, 104}, {101, 106}};
  // Follows where the next block must start. With nothing freed each block begins where the one
  // before ended, and the break is always the end of the newest.
  uint16_t at = START;
  for (const Case& c : cases) {
    const uint16_t p = rtl_malloc(c.n);
    EXPECT_EQ(p, at + HEAP_HDR) << c.n;
    EXPECT_EQ(header(p), c.block | HEAP_USED) << c.n;
    at = static_cast<uint16_t>(at + c.block);
    EXPECT_EQ(kit::heap_brk(), at);
  }
  EXPECT_EQ(first(), START);
  EXPECT_EQ(last(), at - 106);
  expect_sound();

  const uint16_t brk = kit::heap_brk();
  EXPECT_EQ(rtl_malloc(0), 0);
  // 65531 + 4 = 65535 would round up to 65536, which is 0 in 16 bits. Such sizes are refused
  // before the break is touched.
  EXPECT_EQ(rtl_malloc(65531), 0);
  EXPECT_EQ(rtl_malloc(65535), 0);
  EXPECT_EQ(kit::heap_brk(), brk);
  EXPECT_EQ(kit::ds_errno(), 0);  // refused sizes are not a lack of room
}

TEST_F(NearHeap, AnOddBreakIsMovedUpByOneFirst) {
  // The skipped byte belongs to no block: the heap starts at START + 2 and the 8-byte block
  // follows it.
  kit::heap_reset(START + 1);
  EXPECT_EQ(rtl_malloc(1), START + 2 + HEAP_HDR);
  EXPECT_EQ(kit::heap_brk(), START + 2 + 8);
  EXPECT_EQ(first(), START + 2);

  // Even the single byte needs room below the stack.
  kit::heap_reset(START + 1);
  // Moving the break to START + 2 would bring it exactly HEAP_STACK_GAP below dg_sp, and it must
  // stay lower than that. The refusal leaves the break odd and the heap empty.
  dg_sp = START + 2 + HEAP_STACK_GAP;
  EXPECT_EQ(rtl_malloc(1), 0);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(kit::heap_brk(), START + 1);
  EXPECT_EQ(first(), 0);
}

// A new break plus 512 must be below dg_sp. Sizes count with their header: 256 becomes 260, or
// 104h, and 7D00h + 104h = 7E04h. In the last case dg_sp - 512 would wrap round to FF00h and seem
// to leave plenty of room.
TEST_F(NearHeap, TheBreakStaysBelowTheStackAndTheSegmentEnd) {
  struct Case {
    uint16_t dg_sp, brk, n;
    bool ok;
  };
  const Case cases[] = {
      {0x8000, 0x7D00, 256, false},    // 7E04h + 512 is not below 8000h
      {0x8000, 0x7D00, 250, true},     // 7DFEh + 512 is
      {0x0000, 0xFC00, 0x1F0, true},   // dg_sp 0 is the top of a full segment
      {0x0000, 0xFC00, 0x1FB, false},  // FE00h + 512 would pass FFFFh
      {0x0100, 0x0010, 1, false},      // a stack top below the gap itself
  };
  for (const Case& c : cases) {
    dg_sp = c.dg_sp;
    kit::heap_reset(c.brk);
    const uint16_t p = rtl_malloc(c.n);
    EXPECT_EQ(p != 0, c.ok) << std::hex << c.dg_sp << " " << c.brk << " " << c.n;
    EXPECT_EQ(kit::ds_errno(), c.ok ? 0 : HEAP_ENOMEM);
    if (!c.ok) {
      EXPECT_EQ(kit::heap_brk(), c.brk);
      EXPECT_EQ(first(), 0);
    }
  }

  // The same test for a block at the top of a heap that is not empty.
  dg_sp = 0x8000;
  kit::heap_reset(0x7C00);
  // Takes 104h bytes and moves the break to 7D04h. A second such block would end at 7E08h, and
  // 7E08h + 200h = 8008h is past the stack.
  ASSERT_NE(rtl_malloc(0x100), 0);
  const auto before = kit::heap_blocks();
  EXPECT_EQ(rtl_malloc(0x100), 0);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(kit::heap_blocks(), before);
  EXPECT_EQ(kit::heap_brk(), 0x7D04);
}

TEST_F(NearHeap, FreeingEverythingInAnyOrderEmptiesTheHeap) {
  // next_permutation visits all 24 orders only when it starts from the sorted one. Between them
  // they free a block with free neighbours on neither side, on one side and on both, and as the
  // last block.
  std::vector<int> order = {0, 1, 2, 3};
  do {
    kit::heap_reset();
    uint16_t p[4];
    const uint16_t sizes[4] = {10, 30, 20, 40};
    for (int i = 0; i < 4; ++i) p[i] = rtl_malloc(sizes[i]);
    for (int i : order) {
      rtl_free(p[i]);
      ASSERT_EQ(kit::heap_check(), "") << "order " << order[0] << order[1] << order[2] << order[3];
    }
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(rover(), 0);
    EXPECT_EQ(kit::heap_brk(), START);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(NearHeap, FreeingMergesNeighboursAndLowersTheBreak) {
  // Blocks of 16, 24, 32 and 8 bytes. d stays in use at the top, so the frees before it merge
  // blocks without lowering the break.
  const uint16_t a = rtl_malloc(12), b = rtl_malloc(20), c = rtl_malloc(28), d = rtl_malloc(4);
  rtl_free(b);
  rtl_free(c);  // merges into b
  EXPECT_EQ(kit::heap_ring(), std::vector<uint16_t>{block(b)});
  EXPECT_EQ(header(b), 24 + 32);
  // d's link to the block before it must follow the merge. If it still pointed at c, freeing d
  // would start from a header that is now inside b's free block.
  EXPECT_EQ(ds_rd16(block(d) + HEAP_OFF_PREV), block(b));
  expect_sound();

  rtl_free(a);  // merges with the free block after it
  EXPECT_EQ(kit::heap_ring(), std::vector<uint16_t>{block(a)});
  EXPECT_EQ(header(a), 16 + 24 + 32);
  expect_sound();

  // Freeing the last block takes the free block before it along.
  rtl_free(d);
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(kit::heap_brk(), START);

  // Freeing null pointers does nothing.
  const uint16_t e = rtl_malloc(8);
  rtl_free(0);
  // A pointer below HEAP_HDR cannot belong to a block: 3 - 4 would wrap to FFFFh. It is treated
  // like null.
  rtl_free(3);
  EXPECT_EQ(header(e), 12 | HEAP_USED);
  expect_sound();
}

// A remainder of 6 is below the smallest block of 8, so the caller gets all 64 bytes. A remainder
// of 8 can stand alone: the lower 8 bytes stay free and the upper 56 are handed out.
TEST_F(NearHeap, AFreeBlockIsTakenWholeBelowSplitSizeAndSplitFromItsTop) {
  for (const uint16_t slack : {uint16_t{6}, uint16_t{8}}) {
    kit::heap_reset();
    const uint16_t x = rtl_malloc(60);  // 64-byte block
    // Keeps x from being the last block. Otherwise freeing it would lower the break and leave
    // nothing to split.
    const uint16_t guard = rtl_malloc(2);
    rtl_free(x);
    const uint16_t want = static_cast<uint16_t>(64 - slack);
    const uint16_t p = rtl_malloc(static_cast<uint16_t>(want - 4));
    if (slack == 6) {
      EXPECT_EQ(p, x);
      EXPECT_EQ(header(p), 64 | HEAP_USED);
      EXPECT_EQ(rover(), 0);
    } else {
      EXPECT_EQ(block(p), block(x) + slack);  // cut from the upper end
      EXPECT_EQ(header(p), want | HEAP_USED);
      EXPECT_EQ(header(x), slack);
      EXPECT_EQ(kit::heap_ring(), std::vector<uint16_t>{block(x)});
      EXPECT_EQ(ds_rd16(block(p) + HEAP_OFF_PREV), block(x));
      // The block above the split now follows p and not x, so its back link has to change too.
      EXPECT_EQ(ds_rd16(block(guard) + HEAP_OFF_PREV), block(p));
    }
    expect_sound();
  }
}

TEST_F(NearHeap, FirstFitStartsAtTheRover) {
  const uint16_t a = rtl_malloc(40);
  // A small used block between a and b keeps them from merging, and the one after b keeps b off
  // the top.
  rtl_malloc(2);
  const uint16_t b = rtl_malloc(40);
  rtl_malloc(2);
  rtl_free(a);  // the rover
  rtl_free(b);  // joins after it
  EXPECT_EQ(rover(), block(a));
  EXPECT_EQ(rtl_malloc(40), a);  // whole: the rover moves on to b
  EXPECT_EQ(rover(), block(b));
  EXPECT_EQ(rtl_malloc(40), b);
  EXPECT_EQ(rover(), 0);
  expect_sound();
}

TEST_F(NearHeap, Realloc) {
  // Same size and shrinks by less than 8 bytes keep everything.
  const uint16_t a = rtl_malloc(40);  // 44-byte block
  const uint16_t b = rtl_malloc(40);
  // 39 + 4 rounds up to the same 44 bytes. 36 + 4 is 40, and the 4 bytes over are too few to form
  // a block, so in both cases the header stays as it was.
  EXPECT_EQ(rtl_realloc(a, 39), a);
  EXPECT_EQ(rtl_realloc(a, 36), a);  // 42 bytes: 2 less
  EXPECT_EQ(header(a), 44 | HEAP_USED);

  // The last block shrinks and lowers the break.
  EXPECT_EQ(rtl_realloc(b, 10), b);
  EXPECT_EQ(header(b), 14 | HEAP_USED);
  EXPECT_EQ(kit::heap_brk(), block(b) + 14);
  expect_sound();

  // An inner block shrinks; its tail is freed and merged with a free successor.
  const uint16_t c = rtl_malloc(40);
  rtl_free(b);
  EXPECT_EQ(rtl_realloc(a, 8), a);
  EXPECT_EQ(header(a), 12 | HEAP_USED);
  EXPECT_EQ(kit::heap_ring(), std::vector<uint16_t>{static_cast<uint16_t>(block(a) + 12)});
  EXPECT_EQ(ds_rd16(block(a) + 12), 32 + 14);
  EXPECT_EQ(ds_rd16(block(c) + HEAP_OFF_PREV), block(a) + 12);
  expect_sound();

  // Growth moves the data (the old block's whole data area) and frees the old block.
  for (uint16_t i = 0; i < 8; ++i) ds_wr8(static_cast<uint16_t>(a + i), static_cast<uint8_t>(0xA0 + i));
  // 104 bytes do not fit in the free 46, so the data moves to a new block above c. The bytes must
  // arrive there before the old block is given up.
  const uint16_t grown = rtl_realloc(a, 100);
  ASSERT_NE(grown, 0);
  EXPECT_NE(grown, a);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(grown + i)), 0xA0 + i);
  EXPECT_EQ(header(a) & HEAP_USED, 0);
  expect_sound();

  // Growth that finds no room leaves the block; n = 0 frees; p = 0 allocates.
  dg_sp = static_cast<uint16_t>(kit::heap_brk() + HEAP_STACK_GAP + 0x40);
  EXPECT_EQ(rtl_realloc(grown, 400), 0);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(header(grown), 104 | HEAP_USED);
  EXPECT_EQ(rtl_realloc(grown, 65531), 0);
  dg_sp = 0;
  EXPECT_EQ(rtl_realloc(grown, 0), 0);
  EXPECT_EQ(rtl_realloc(c, 0), 0);
  EXPECT_EQ(first(), 0);
  const uint16_t fresh = rtl_realloc(0, 20);
  EXPECT_EQ(fresh, START + HEAP_HDR);
  expect_sound();
}

TEST_F(NearHeap, CallocZeroesAndRefusesProductsAbove65530) {
  // Dirties the area first, so that zeros found later must come from rtl_calloc and not from fresh
  // memory.
  for (uint16_t i = 0; i < 64; ++i) ds_wr8(static_cast<uint16_t>(START + i), 0xEE);
  const uint16_t p = rtl_calloc(5, 7);
  ASSERT_EQ(p, START + HEAP_HDR);
  for (uint16_t i = 0; i < 35; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + i)), 0) << i;
  EXPECT_EQ(rtl_calloc(300, 300), 0);
  // 256 * 257 = 65792. Cut to 16 bits that is 256, and the caller would get a block far smaller
  // than asked for.
  EXPECT_EQ(rtl_calloc(256, 257), 0);  // 16-bit product 256: the full product counts
  EXPECT_EQ(rtl_calloc(0, 5), 0);
  EXPECT_EQ(rtl_calloc(5, 0), 0);
  EXPECT_EQ(kit::heap_brk(), START + 40);
}

TEST_F(NearHeap, BrkAndSbrk) {
  dg_sp = 0x9000;
  // Like the usual sbrk, the call returns the break from before the change, so a positive step
  // returns the start of the new room.
  EXPECT_EQ(rtl_sbrk(0x10), START);
  EXPECT_EQ(kit::heap_brk(), START + 0x10);
  EXPECT_EQ(rtl_sbrk(-0x10), START + 0x10);
  EXPECT_EQ(rtl___sbrk(0x0DFF), START);  // 8DFFh + 512 is below 9000h
  EXPECT_EQ(rtl___sbrk(1), 0xFFFF);      // 8E00h + 512 is not
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  // The step is wider than 16 bits. Cut to 16 it would be 0 and seem to succeed.
  EXPECT_EQ(rtl___sbrk(-0x10000), 0xFFFF);  // below offset 0
  EXPECT_EQ(kit::heap_brk(), 0x8DFF);

  // Clears the error left by rtl___sbrk, so that the HEAP_ENOMEM below can only come from
  // rtl___brk.
  kit::set_ds_errno(0);
  EXPECT_EQ(rtl_brk(0x8DFF), 0);
  EXPECT_EQ(rtl___brk(0x8E00), -1);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(kit::heap_brk(), 0x8DFF);
  // With dg_sp 0 the limit is the end of the segment: FDFFh + 200h = FFFFh still fits, FE00h +
  // 200h does not.
  dg_sp = 0;
  EXPECT_EQ(rtl_brk(0xFDFF), 0);
  EXPECT_EQ(rtl_brk(0xFE00), -1);
}

// The software stack may come down to the heap between an allocation and
// its release: a break that cannot be lowered leaves the heap as it was.
TEST_F(NearHeap, ABreakThatCannotComeDownLeavesTheHeapIntact) {
  const uint16_t a = rtl_malloc(20);
  const uint16_t b = rtl_malloc(100);
  const uint16_t c = rtl_malloc(100);
  rtl_free(b);
  // Blocks of 24, 104 and 104 bytes, with b free. Freeing c would take b along and put the break
  // at b's start, so a refusal that came after b was unlinked would show up against this copy.
  const auto before = kit::heap_blocks();
  const uint16_t brk = kit::heap_brk();
  dg_sp = static_cast<uint16_t>(block(b) + HEAP_STACK_GAP);  // lowering to b is not below dg_sp - 512
  rtl_free(c);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(kit::heap_blocks(), before);
  EXPECT_EQ(kit::heap_brk(), brk);
  kit::set_ds_errno(0);
  // Shrinking the last block lowers the break as well. When that is refused realloc still returns
  // the same pointer, and the block keeps its full 104 bytes.
  EXPECT_EQ(rtl_realloc(c, 10), c);
  EXPECT_EQ(kit::ds_errno(), HEAP_ENOMEM);
  EXPECT_EQ(kit::heap_blocks(), before);
  expect_sound();

  dg_sp = 0;
  // The same free works once the stack is out of the way, which also shows that the refused one
  // left c in use.
  rtl_free(c);
  EXPECT_EQ(last(), block(a));
  EXPECT_EQ(kit::heap_brk(), block(b));
  expect_sound();
}

// From the rover a, a link from b to itself would keep the search on b for ever, and a link to
// guard would lead it into a block that is in use. Both must end in a fatal message with the
// offset of the bad link.
TEST_F(NearHeap, ACorruptFreeRingStopsTheGameInsteadOfLooping) {
  struct Case {
    const char* what;
    int target;  // the block the corrupt link points at: 0 a, 1 guard, 2 b
  };
  for (const Case& k : {Case{"a ring that runs round without the rover", 2}, Case{"a link to a block in use", 1}}) {
    kit::heap_reset();
    const uint16_t a = rtl_malloc(40);
    const uint16_t guard = rtl_malloc(2);
    const uint16_t b = rtl_malloc(40);
    rtl_malloc(2);
    rtl_free(a);
    rtl_free(b);  // ring: a -> b -> a
    const uint16_t targets[] = {block(a), block(guard), block(b)};
    const uint16_t bad = targets[k.target];
    ds_wr16(static_cast<uint16_t>(block(b) + HEAP_OFF_NEXT_FREE), bad);
    char want[64];
    std::snprintf(want, sizeof want, "near heap corrupt at DS:%04X", bad);
    // 200 bytes fit in neither free block of 44, so the search cannot stop early and has to follow
    // the damaged link.
    EXPECT_EQ(kit::fatal_message([] { rtl_malloc(200); }), want) << k.what;
  }
}

// Random malloc/realloc/free sequences: after every step the heap keeps its
// format and every live block its contents.
TEST_F(NearHeap, RandomSequencesKeepTheHeapSound) {
  for (const uint32_t seed : {1u, 7u, 42u, 1994u, 65521u}) {
    kit::heap_reset();
    // A seed fixes the generator's draws, but uniform_int_distribution and shuffle are left to the
    // standard library, so a failing step may differ between toolchains.
    std::mt19937 rng(seed);  // 32-bit draws
    // What the test knows of a block: the size asked for and the byte it was filled with. Each new
    // stamp takes the next value, so data overwritten by another block is noticed unless the
    // values have wrapped round to the same one.
    struct Live {
      uint16_t n;
      uint8_t fill;
    };
    std::map<uint16_t, Live> live;
    uint8_t next_fill = 1;
    // Needs at least one live block, as size() - 1 would wrap on an empty map. The step loop sees
    // to that by allocating whenever live is empty.
    auto pick = [&]() {
      auto it = live.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng));
      return it;
    };
    // Mostly small sizes, to split and reuse free blocks, with a few large ones that can use up
    // the room and reach the failure branches.
    auto size = [&]() -> uint16_t {
      const auto r = rng() % 100;
      if (r < 70) return static_cast<uint16_t>(1 + rng() % 64);
      if (r < 95) return static_cast<uint16_t>(1 + rng() % 1024);
      return static_cast<uint16_t>(1 + rng() % 12000);
    };
    auto stamp = [](uint16_t p, const Live& l) {
      for (uint16_t i = 0; i < l.n; ++i) ds_wr8(static_cast<uint16_t>(p + i), l.fill);
    };
    auto holds = [](uint16_t p, uint16_t n, uint8_t fill) {
      for (uint16_t i = 0; i < n; ++i)
        if (ds_rd8(static_cast<uint16_t>(p + i)) != fill) return false;
      return true;
    };
    for (int step = 0; step < 1500; ++step) {
      const auto op = rng() % 10;
      const auto blocks_before = kit::heap_blocks();
      if (op < 5 || live.empty()) {
        const uint16_t n = size();
        const uint16_t p = rtl_malloc(n);
        if (p == 0) {
          ASSERT_EQ(kit::heap_blocks(), blocks_before) << "failed malloc changed the heap, seed " << seed;
        } else {
          ASSERT_FALSE(live.count(p));
          live[p] = {n, next_fill++};
          stamp(p, live[p]);
        }
      } else if (op < 8) {
        auto it = pick();
        rtl_free(it->first);
        live.erase(it);
      } else {
        auto it = pick();
        const uint16_t p = it->first;
        // Copied because live.erase(p) below destroys the entry the iterator points at.
        const Live old = it->second;
        const uint16_t n = size();
        const uint16_t q = rtl_realloc(p, n);
        if (q == 0) {
          ASSERT_EQ(kit::heap_blocks(), blocks_before) << "failed realloc changed the heap, seed " << seed;
        } else {
          live.erase(p);
          // Only the part common to both sizes has to survive. The new size is then stamped in
          // full, since the bytes gained by growth have no set content.
          ASSERT_TRUE(holds(q, std::min(old.n, n), old.fill)) << "realloc lost data, seed " << seed;
          live[q] = {n, next_fill++};
          stamp(q, live[q]);
        }
      }
      ASSERT_EQ(kit::heap_check(), "") << "seed " << seed << " step " << step;
      for (const auto& [p, l] : live) {
        const uint16_t h = header(p);
        ASSERT_TRUE(h & HEAP_USED);
        // At least, not exactly: rounding, the 8-byte minimum and remainders too small to split
        // can make a block bigger than its request needs.
        ASSERT_GE(h & ~HEAP_USED, l.n + HEAP_HDR);
        ASSERT_TRUE(holds(p, l.n, l.fill)) << "block " << p << " lost data, seed " << seed << " step " << step;
      }
    }
    std::vector<uint16_t> rest;
    for (const auto& [p, l] : live) rest.push_back(p);
    // Releases what is left in random order. However broken up the heap was, it must end empty
    // with the break back at START.
    std::shuffle(rest.begin(), rest.end(), rng);
    for (uint16_t p : rest) {
      rtl_free(p);
      ASSERT_EQ(kit::heap_check(), "") << "seed " << seed;
    }
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(kit::heap_brk(), START);
  }
}

}  // namespace test_dos_near_heap
