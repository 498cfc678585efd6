// Table files of 12-byte records: into the arena by slot, into the near
// heap, and refused when the hit test could not hold them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_types.h"
#include "sim/bxl.h"

namespace test_sim_bxl {

namespace {

// Checks that box list files load either into the arena, with the header's offset stored in a
// numbered slot, or into the near heap, with a far pointer returned. The fixture makes the slot
// table first, since slot loads store into it. The tests call arena_alloc(0) to read the arena's
// top without taking anything, and compare it to see how much a load took.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }

// The bytes count up from the seed, so a single byte identifies its record: byte 11 of rec(50) is
// 61.
std::array<uint8_t, 12> rec(uint8_t seed) {
  std::array<uint8_t, 12> r{};
  for (uint8_t i = 0; i < 12; ++i) r[i] = static_cast<uint8_t>(seed + i);
  return r;
}

struct Bxl : ::testing::Test {
  kit::TypesGame g;
  Bxl() { bxl_table(3); }
};

TEST_F(Bxl, SlotTablesInTheArena) {
  const uint16_t slots = ds_rd16(KV_BXL_SLOTS);
  // The table takes 8 bytes per slot, 24 here, while the slot words themselves lie 2 bytes apart.
  EXPECT_EQ(arena_alloc(0), slots + 3 * 8);
  g.write("A.BXL", kit::box_list_file(0x77, {1, 2, 3, 4}, {rec(10), rec(50)}));
  bxl_load_slot(1, g.f().str("A.BXL"));
  const uint16_t h = ds_rd16(at(slots, 2));
  EXPECT_EQ(h, slots + 24);
  EXPECT_EQ(ds_rd8(h), 2);
  EXPECT_EQ(ds_rd8(at(h, 1)), 0x77);
  EXPECT_EQ(ds_rd32(at(h, 2)), 0x04030201u);
  const uint16_t r = ds_rd16(at(h, 6));
  // The header is 8 bytes: count, shift, a 4-byte value and the records' offset at +6. The records
  // follow directly.
  EXPECT_EQ(r, h + 8);
  EXPECT_EQ(ds_rd8(at(r, 12 + 11)), 61);
  EXPECT_EQ(arena_alloc(0), r + 24);
  const uint16_t out = g.f().plant(std::vector<uint8_t>(2, 0xEE));
  bxl_get(1, out);
  EXPECT_EQ(ds_rd16(out), h);
  // A file that does not open leaves the slot as it was.
  bxl_load_slot(2, g.f().str("NONE.BXL"));
  EXPECT_EQ(ds_rd16(at(slots, 4)), 0);
  EXPECT_EQ(arena_alloc(0), r + 24);
}

TEST_F(Bxl, IntoTheNearHeap) {
  g.write("A.BXL", kit::box_list_file(1, {9, 9, 9, 9}, {rec(1)}));
  const far_ptr p = bxl_load(g.f().str("A.BXL"));
  ASSERT_NE(p, 0u);
  EXPECT_EQ(far_seg(p), cur_dgroup);
  const uint16_t h = far_off(p);
  EXPECT_EQ(ds_rd8(h), 1);
  EXPECT_EQ(ds_rd8(at(ds_rd16(at(h, 6)), 11)), 12);
  // A file that does not open gives a null far pointer, not a stop.
  EXPECT_EQ(bxl_load(g.f().str("NONE.BXL")), 0u);
}

TEST_F(Bxl, BadTablesAreRefusedBeforeAnythingIsTaken) {
  std::vector<std::array<uint8_t, 12>> recs22(22, rec(0)), recs23(23, rec(0));
  // The second file claims two records but holds one; the third ends inside its header.
  struct Case {
    std::string file;
    const char* want;
  } cases[] = {
      {kit::box_list_file(0, {}, recs23), "more than 22 records"},
      {kit::box_list_file(0, {}, {rec(0)}, 2), "fewer records than its count"},
      {std::string(5, '\0'), "shorter than its header"},
  };
  for (const Case& c : cases) {
    g.write("B.BXL", c.file);
    const uint16_t mark = arena_alloc(0);
    const kit::Stop s = g.f().run([&] { bxl_load_slot(0, g.f().str("B.BXL")); });
    EXPECT_EQ(s.fatal, std::string("bxl_load_slot: B.BXL: ") + c.want);
    // An unmoved top shows that the checks run before any arena space is taken.
    EXPECT_EQ(arena_alloc(0), mark);
  }
  // 22 records is the largest count accepted, and slot 0 still loads after the refusals.
  g.write("B.BXL", kit::box_list_file(0, {}, recs22));
  bxl_load_slot(0, g.f().str("B.BXL"));
  EXPECT_EQ(ds_rd8(ds_rd16(ds_rd16(KV_BXL_SLOTS))), 22);
}

}  // namespace

}  // namespace test_sim_bxl
