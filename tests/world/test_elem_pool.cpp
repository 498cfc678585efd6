// Element pools: the list order of allocation, release and walks, the
// zero fill, sizes and the failures of creation; near and far pools alike.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "world/elem_pool.h"
#include "kit/kit_heap.h"
#include "kit/kit_synth.h"

namespace test_world_elem_pool {

namespace {

// Near and far pools seen through one interface: handles as linear
// addresses of the user part.
struct Pool {
  bool far;
  uint16_t h = 0;
  uint32_t alloc() {
    if (far) {
      const far_ptr p = pool_alloc_zero(h);
      return p == 0 ? 0 : far_lin(p);
    }
    const uint16_t p = pool_alloc_zero_near(h);
    return p == 0 ? 0 : seg_lin(cur_dgroup, p);
  }
  uint32_t storage() const { return seg_lin(ds_rd16(static_cast<uint16_t>(h + 6)), ds_rd16(static_cast<uint16_t>(h + 8))); }
  void free(uint32_t lin) {
    const uint16_t seg = ds_rd16(static_cast<uint16_t>(h + 6));
    if (far)
      kv_pool_free_3546(h, make_far(seg, static_cast<uint16_t>(lin - seg_lin(seg, 0))));
    else
      pool_free2(h, static_cast<uint16_t>(lin - seg_lin(cur_dgroup, 0)));
  }
  std::vector<uint32_t> walk() const {
    std::vector<uint32_t> out;
    if (far) {
      for (far_ptr p = pool_next(h, 0); p != 0 && out.size() < 100; p = pool_next(h, p)) out.push_back(far_lin(p));
    } else {
      for (uint16_t p = pool_next_near(h, 0); p != 0 && out.size() < 100; p = pool_next_near(h, p))
        out.push_back(seg_lin(cur_dgroup, p));
    }
    return out;
  }
};

class ElemPool : public ::testing::TestWithParam<bool> {};

TEST_P(ElemPool, ThreeElementsInOrderReleasedOneComesBackFirst) {
  kit::SynthFlight f;
  Pool p{GetParam()};
  p.h = GetParam() ? kv_pool_create(3, 7) : pool_create_near(3, 7);
  ASSERT_NE(p.h, 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p.h + 4)), 8);  // size 7 stored as 8
  const uint32_t s = p.storage();
  const uint32_t e0 = p.alloc(), e1 = p.alloc(), e2 = p.alloc();
  EXPECT_EQ(e0, s + 4);
  EXPECT_EQ(e1, s + 4 + 12);  // stride 12
  EXPECT_EQ(e2, s + 4 + 24);
  EXPECT_EQ(p.walk(), (std::vector<uint32_t>{e2, e1, e0}));
  EXPECT_EQ(pool_field0(p.h), 0);
  EXPECT_EQ(pool_misc(p.h), 3);
  // Full: 0 and nothing changes.
  const kit::DsCanary canary;
  EXPECT_EQ(p.alloc(), 0u);
  EXPECT_TRUE(canary.changed().empty());
  p.free(e1);
  EXPECT_EQ(p.walk(), (std::vector<uint32_t>{e2, e0}));
  EXPECT_EQ(pool_field0(p.h), 1);
  EXPECT_EQ(p.alloc(), e1);
  EXPECT_EQ(p.walk(), (std::vector<uint32_t>{e1, e2, e0}));
  // Release all, newest first, then the free list hands them out newest-released first.
  p.free(e0);
  p.free(e2);
  p.free(e1);
  EXPECT_TRUE(p.walk().empty());
  EXPECT_EQ(p.alloc(), e1);
  EXPECT_EQ(p.alloc(), e2);
  EXPECT_EQ(p.alloc(), e0);
  if (GetParam())
    pool_destroy(p.h);
  else
    pool_destroy_near(p.h);
  EXPECT_EQ(kit::heap_check(), "");
}

TEST_P(ElemPool, ZeroFillClearsTheUserBytesNotTheLink) {
  kit::SynthFlight f;
  Pool p{GetParam()};
  p.h = GetParam() ? kv_pool_create(2, 6) : pool_create_near(2, 6);
  const uint32_t e = p.alloc();
  for (uint32_t i = 0; i < 6; ++i) lin_wr8(e + i, 0x77);
  lin_wr8(e + 6, 0x99);  // the next element's link
  p.free(e);
  EXPECT_EQ(p.alloc(), e);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(lin_rd8(e + i), 0) << i;
  EXPECT_EQ(lin_rd8(e + 6), 0x99);
}

INSTANTIATE_TEST_SUITE_P(NearAndFar, ElemPool, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Far" : "Near"; });

TEST(ElemPoolInit, ChainsTheFreeListInStorageOrder) {
  kit::SynthFlight f;
  const uint16_t h = f.plant(std::vector<uint8_t>(14, 0xCC));
  const uint16_t st = f.plant(std::vector<uint8_t>(3 * 8, 0xCC));
  pool_init(h, st, cur_dgroup, 3, 4);
  const uint16_t want_hdr[7] = {3, 0, 4, cur_dgroup, st, st, 0xFFFF};
  for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(h + 2 * i)), want_hdr[i]) << i;
  const uint16_t links[3][2] = {{static_cast<uint16_t>(st + 8), 0xFFFF},
                                {static_cast<uint16_t>(st + 16), st},
                                {0xFFFF, static_cast<uint16_t>(st + 8)}};
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + 8 * i)), links[i][0]) << i;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + 8 * i + 2)), links[i][1]) << i;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + 8 * i + 4)), 0xCCCC) << i;  // user bytes untouched
  }
}

// The far form renormalises a pointer whose segment differs from the storage's.
TEST(ElemPoolFree, FarHandleWithAnotherSegmentIsRenormalised) {
  kit::SynthFlight f;
  const uint16_t h = kv_pool_create(4, 12);
  const far_ptr a = pool_alloc_zero(h);
  const far_ptr b = pool_alloc_zero(h);
  const far_ptr b_moved = make_far(static_cast<uint16_t>(far_seg(b) + 1), static_cast<uint16_t>(far_off(b) - 16));
  kv_pool_free_3546(h, b_moved);
  EXPECT_EQ(pool_next(h, 0), a);
  EXPECT_EQ(pool_alloc2(h), b);
  pool_destroy(h);
}

// The byte count of the storage was formed in 16 bits: a pool whose storage
// passes FFFFh bytes is refused, with nothing left allocated.
TEST(ElemPoolCreate, StoragePastFFFFhFailsAndLeavesNothing) {
  kit::SynthFlight f;
  const std::vector<kit::HeapBlock> before = kit::heap_blocks();
  const uint32_t largest = mem_far_new(0xFFFFFFFF, 0);
  EXPECT_EQ(kv_pool_create(0x1000, 12), 0);  // 4096 x 16 = 10000h
  EXPECT_EQ(pool_create_near(0x1000, 12), 0);
  EXPECT_EQ(kit::heap_blocks(), before);
  EXPECT_EQ(mem_far_new(0xFFFFFFFF, 0), largest);
  EXPECT_NE(kv_pool_create(0x0FFF, 12), 0);  // FFF0h fits
  // Near storage that the heap cannot hold: the header is given back.
  const std::vector<kit::HeapBlock> now = kit::heap_blocks();
  EXPECT_EQ(pool_create_near(0x0F00, 12), 0);
  EXPECT_EQ(kit::heap_blocks(), now);
}

#ifndef NDEBUG
TEST(ElemPoolFree, DebugBuildsStopOnAHandleNotInUse) {
  kit::SynthFlight f;
  const uint16_t h = pool_create_near(2, 4);
  const uint16_t e = pool_alloc_zero_near(h);
  pool_free2(h, e);
  const kit::Stop s = f.run([&] { pool_free2(h, e); });
  EXPECT_NE(s.fatal.find("is not on the used list"), std::string::npos) << s.fatal;
}
#endif

}  // namespace

}  // namespace test_world_elem_pool
