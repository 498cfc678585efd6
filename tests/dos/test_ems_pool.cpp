// The flight program's EMS-backed pools: entries placed one after another
// in a handle that grows and shrinks with them, any order of frees, the
// mapping helpers and the peek of the enhanced view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/ems.h"
#include "core/mem.h"
#include "dos/ems_lib.h"
#include "dos/ems_pool.h"
#include "kit/kit_ems.h"

namespace test_dos_ems_pool {

namespace {

using kit::pool_view;

struct EmsPool : ::testing::Test {
  kit::EmsProgram p;
  void SetUp() override {
    ASSERT_EQ(lib_ems_detect(), 1);
    emm_pools_clear();
    ds_wr16(0x207E, 0xFFFF);
  }
  // Live entries never overlap one another or reach past the used count,
  // and the capacity is the used count rounded up to 16 KiB pages, which
  // the board holds.
  static void expect_sound(int pool) {
    const kit::PoolView v = pool_view(pool);
    std::vector<std::pair<uint32_t, uint32_t>> live;
    for (int i = 1; i <= 32; ++i)
      if (v.bits & (1u << (i - 1))) live.emplace_back(uint32_t{v.ofs[i]} * 16, uint32_t{v.ofs[i]} * 16 + v.size[i]);
    std::sort(live.begin(), live.end());
    for (size_t k = 0; k + 1 < live.size(); ++k) EXPECT_LE(live[k].second, live[k + 1].first);
    if (!live.empty()) {
      EXPECT_LE(live.back().second, static_cast<uint32_t>(v.used));
    }
    if (v.used == 0) {
      EXPECT_EQ(v.handle, 0);
      EXPECT_EQ(v.capacity, 0);
    } else {
      EXPECT_EQ(v.capacity, (v.used + 0x3FFF) / 0x4000 * 0x4000);
      EXPECT_EQ(kit::ems_pages_of(v.handle), v.capacity / 0x4000);
    }
  }
};

TEST_F(EmsPool, TenBytesTakeEntryOneOfOnePageUntilFreed) {
  const uint16_t id = kv_pool_alloc_1d32(0, 10);
  EXPECT_EQ(id, 0x0001);
  kit::PoolView v = pool_view(0);
  EXPECT_EQ(v.ofs[1], 0);
  EXPECT_EQ(v.size[1], 16);
  EXPECT_EQ(v.used, 16);
  EXPECT_EQ(v.bits, 1u);
  EXPECT_EQ(v.capacity, 0x4000);
  ASSERT_NE(v.handle, 0);
  EXPECT_EQ(kit::ems_pages_of(v.handle), 1);
  EXPECT_EQ(p.entry(0), v.handle);
  EXPECT_EQ(pool_view(1).handle, 0);  // the other pools untouched

  kv_pool_free_1d32(id);
  const uint16_t old = v.handle;
  v = pool_view(0);
  EXPECT_EQ(v.handle, 0);
  EXPECT_EQ(v.capacity, 0);
  EXPECT_EQ(v.used, 0);
  EXPECT_EQ(v.bits, 0u);
  EXPECT_EQ(kit::ems_pages_of(old), -1);  // released on the board
  EXPECT_EQ(p.entry(0), 0);
  EXPECT_EQ(kit::ems_free_pages(), EMS_TOTAL_PAGES);
}

TEST_F(EmsPool, ReverseFreesShrinkThePoolPageByPage) {
  // 3000h, 2000h and 10h bytes in pool 2: the handle grows to two pages.
  const uint16_t a = kv_pool_alloc_1d32(2, 0x3000);
  const uint16_t b = kv_pool_alloc_1d32(2, 0x1FF1);
  const uint16_t c = kv_pool_alloc_1d32(2, 1);
  EXPECT_EQ(a, 0x0201);
  EXPECT_EQ(b, 0x0202);
  EXPECT_EQ(c, 0x0203);
  kit::PoolView v = pool_view(2);
  EXPECT_EQ(v.ofs[1], 0);
  EXPECT_EQ(v.ofs[2], 0x300);
  EXPECT_EQ(v.ofs[3], 0x500);
  EXPECT_EQ(v.size[2], 0x2000);
  EXPECT_EQ(v.used, 0x5010);
  EXPECT_EQ(v.capacity, 0x8000);
  EXPECT_EQ(kit::ems_pages_of(v.handle), 2);

  struct Step {
    uint16_t id;
    int32_t used, capacity;
  } steps[] = {{c, 0x5000, 0x8000}, {b, 0x3000, 0x4000}, {a, 0, 0}};
  for (const Step& s : steps) {
    kv_pool_free_1d32(s.id);
    v = pool_view(2);
    EXPECT_EQ(v.used, s.used) << std::hex << s.id;
    EXPECT_EQ(v.capacity, s.capacity);
    expect_sound(2);
  }
  EXPECT_EQ(v.bits, 0u);
  EXPECT_EQ(kit::ems_free_pages(), EMS_TOTAL_PAGES);
}

TEST_F(EmsPool, AFullPoolRefusesAndAFreedEntryIsReusedBeyondTheLiveOnes) {
  for (int i = 1; i <= 32; ++i) ASSERT_EQ(kv_pool_alloc_1d32(1, 16), pool_entry_id(1, i));
  const kit::PoolView full = pool_view(1);
  EXPECT_EQ(full.bits, 0xFFFFFFFFu);
  EXPECT_EQ(kv_pool_alloc_1d32(1, 16), 0);
  EXPECT_EQ(pool_view(1), full);

  // Entry 5 goes while entries 1-4 live: its id comes back, its bytes do
  // not, as entries 6-32 still lie above them.
  kv_pool_free_1d32(pool_entry_id(1, 5));
  EXPECT_EQ(pool_view(1).used, 32 * 16);
  EXPECT_EQ(kv_pool_alloc_1d32(1, 40), pool_entry_id(1, 5));
  EXPECT_EQ(pool_view(1).ofs[5], 32);
  expect_sound(1);
}

// Freeing entry 1 while 2 and 3 live must not put the next entry over 3;
// every order of frees ends with the pool empty and its handle released.
TEST_F(EmsPool, AnyOrderOfFreesKeepsEntriesApartAndEndsEmpty) {
  std::array<int, 3> order{1, 2, 3};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(kv_pool_alloc_1d32(3, 0x2000), pool_entry_id(3, i));
    // The first freed entry is taken again, with another size.
    kv_pool_free_1d32(pool_entry_id(3, order[0]));
    ASSERT_EQ(kv_pool_alloc_1d32(3, 0x100), pool_entry_id(3, order[0]));
    expect_sound(3);
    for (int e : order) {
      kv_pool_free_1d32(pool_entry_id(3, e));
      expect_sound(3);
    }
    EXPECT_EQ(pool_view(3).used, 0);
    EXPECT_EQ(kit::ems_free_pages(), EMS_TOTAL_PAGES);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(EmsPool, ARefusedHandleLeavesThePoolAsItWas) {
  ASSERT_NE(kv_pool_alloc_1d32(0, 0x100), 0);
  const kit::PoolView before = pool_view(0);
  // All but the pool's page taken by others: growing is refused.
  kit::ems_alloc_pages(kit::ems_free_pages());
  EXPECT_EQ(kv_pool_alloc_1d32(0, 0x4000), 0);
  EXPECT_EQ(pool_view(0), before);
  // A new pool gets no handle at all.
  EXPECT_EQ(kv_pool_alloc_1d32(1, 1), 0);
  EXPECT_EQ(pool_view(1).handle, 0);
  EXPECT_EQ(pool_view(1).bits, 0u);
  // Room inside the capacity needs no EMS.
  EXPECT_EQ(kv_pool_alloc_1d32(0, 0x100), 0x0002);
  // Ids outside the pools.
  EXPECT_EQ(kv_pool_alloc_1d32(4, 1), 0);
  EXPECT_EQ(pool_map(0x0400), 0u);
  EXPECT_EQ(pool_map(0x0021), 0u);
}

TEST_F(EmsPool, MapGivesTheEntryInTheFrameAndSavedMapsComeBack) {
  const uint16_t a1 = kv_pool_alloc_1d32(0, 0x20);
  const uint16_t a2 = kv_pool_alloc_1d32(0, 0x10);
  const uint16_t b1 = kv_pool_alloc_1d32(1, 0x10);
  const far_ptr pa = pool_map(a2);
  EXPECT_EQ(pa, make_far(0xE002, 0));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(0x207E)), 0);
  EXPECT_EQ(ds_rd32(0x6158), make_far(0xE000, 0));
  far_wr8(pa, 0xA2);
  EXPECT_EQ(pool_map(a1), make_far(0xE000, 0));  // the same pool: nothing mapped anew

  // Another pool takes the frame; the bytes written stay in pool 0.
  const far_ptr pb = pool_map(b1);
  EXPECT_EQ(pb, make_far(0xE000, 0));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(0x207E)), 1);
  far_wr8(pb, 0xB1);
  EXPECT_EQ(kit::ems_byte(pool_view(0).handle, 0x20), 0xA2);

  // The saving pair shows pool 0 and puts pool 1 back; the mapped word stays.
  const far_ptr saved = pool_map_save(a2);
  EXPECT_EQ(saved, make_far(0xE002, 0));
  EXPECT_EQ(far_rd8(saved), 0xA2);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(0x207E)), 1);
  pool_unmap(a2);
  EXPECT_EQ(far_rd8(pb), 0xB1);

  // A change to the mapped pool makes pool_map map it again.
  kv_pool_alloc_1d32(1, 0x10);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(0x207E)), -1);
  pool_map(a1);
  EXPECT_EQ(far_rd8(pa), 0xA2);
}

TEST_F(EmsPool, PeekReadsThePoolsBoardInsideTheFrame) {
  const uint16_t a = kv_pool_alloc_1d32(0, 0x40);
  const uint16_t b = kv_pool_alloc_1d32(1, 0x40);
  far_wr8(pool_map(a) + 0x21, 0xAA);
  pool_map(b);  // pool 1 shown in the frame, pool 0's byte written back
  lin_wr8(0x20000, 0x77);
  lin_wr8(0x10FFEF, 0x66);

  struct Case {
    uint16_t id;
    far_ptr addr;
    uint32_t n;
    int ok;
    uint8_t first;
  } cases[] = {
      {a, make_far(0xE000, 0x21), 1, 1, 0xAA},     // the pool's own bytes, not the frame's
      {b, make_far(0xE000, 0x21), 1, 1, 0x00},
      {0x0201, make_far(0xE000, 0x21), 1, 0, 0},   // a pool without a handle
      {a, make_far(0x2000, 0), 1, 1, 0x77},        // conventional memory
      {a, make_far(0xFFFF, 0xFFFF), 1, 1, 0x66},   // the last byte
      {a, make_far(0xFFFF, 0xFFFF), 17, 1, 0x66},  // up to the end
      {a, make_far(0xFFFF, 0xFFFF), 18, 0, 0},     // beyond it
  };
  for (const Case& c : cases) {
    uint8_t buf[32] = {0xEE};
    EXPECT_EQ(pool_peek(c.id, c.addr, buf, c.n), c.ok) << std::hex << c.addr;
    if (c.ok) {
      EXPECT_EQ(buf[0], c.first) << std::hex << c.addr;
    }
  }
}

TEST_F(EmsPool, ClearZeroesTheFourRecordsOnly) {
  for (uint32_t k = 0; k < 4 * 142 + 2; ++k) ds_wr8(static_cast<uint16_t>(0x615C + k), 0xAB);
  emm_pools_clear();
  for (uint32_t k = 0; k < 4 * 142; ++k) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(0x615C + k)), 0) << k;
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(0x615C + 4 * 142)), 0xABAB);
}

}  // namespace

}  // namespace test_dos_ems_pool
