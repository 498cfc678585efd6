// Shape tables: slots and the default light, loading and relocation into
// DOS memory and EMS pools, lookups by the slot walk and the flat
// directory, the header accessors, the chunk reader's buffers, sprite
// slots and the view record. Failures and refused tables are in
// test_shape_failures.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "kit/kit_ems.h"
#include "kit/kit_heap.h"
#include "kit/kit_shape_table.h"
#include "world/render_view.h"
#include "world/set_light.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/shape_table_test.h"
#include "world/sprite_set.h"

namespace test_world_shape_table {

namespace {

using kit::Bytes;

// Offsets the tests read, written out here rather than taken from the
// product's headers.
struct Places {
  // These are 16-bit data segment offsets. The words at slots and sprites hold the address of an
  // array, while the counts, file_state and the light fields are read in place.
  uint16_t slots, slot_count, sprites, sprite_count, file_state, light_flag, light_copy;
  // Linear addresses, read with lin_rd16, because these two lie outside the data segment.
  uint32_t shape_table_word, near_light;
};
constexpr Places KV = {0x647C, 0x6480, 0x6498, 0x649A, 0x2408, 0x24B4, 0x6492, 0x297A0 + 0xA25, 0x297A0 + 8};
constexpr Places LM = {0x76D2, 0x76D6, 0x76CE, 0x76D0, 0x3B58, 0x3BBC, 0x76E8, 0x42946 + 0xA25, 0x41830 + 8};

// Two reads are needed, as the word at p.slots only points to the slot array. Slots are 12 bytes
// and field is a byte offset, so slot 1, field 4 is read at base + 16. Fields 0 and 2 hold the
// table's pointer or pool handle, field 4 its shape count.
uint16_t slot_word(const Places& p, int i, int field) {
  return ds_rd16(static_cast<uint16_t>(ds_rd16(p.slots) + 12 * i + field));
}

// A snapshot of the three memory sources a table can draw on. A test takes one before ts_init and
// compares after ts_done, so a block, a near-heap buffer or an EMS page left behind shows up as a
// difference.
struct Levels {
  uint32_t dos;
  uint16_t brk;
  uint16_t ems_pages;
};
Levels levels() {
  // Only the flight program is asked for EMS pages. The shell reports 0 both times, so that
  // comparison holds trivially there.
  return {dos_alloc(DOS_ALLOC_QUERY, 0, 0), kit::heap_brk(), prog_current_id() == PROG_KV ? kit::ems_free_pages() : uint16_t{0}};
}
void expect_levels(const Levels& a) {
  const Levels b = levels();
  EXPECT_EQ(b.dos, a.dos);
  EXPECT_EQ(b.brk, a.brk);
  EXPECT_EQ(b.ems_pages, a.ems_pages);
}

// The far pointer that the writer's place of shape k becomes in a block.
far_ptr expected_ptr(far_ptr block, const kit::ShapePlace& s) {
  // The place's segment is a byte position in the table, so dividing by 16 turns it into
  // paragraphs: 11000h bytes add 1100h to the block's segment. The block's own offset is ignored,
  // so this is right only for blocks that start at offset 0.
  return make_far(static_cast<uint16_t>(far_seg(block) + s.segment / 16), static_cast<uint16_t>(s.header - s.segment));
}

struct ShapeTableBoth : ::testing::TestWithParam<int> {
  // A small mission arena: the near heap has room for the largest buffer.
  kit::ShapeGame g{{.id = GetParam(), .arena_bytes = 0x100}};
  const Places& p = GetParam() == PROG_KV ? KV : LM;
};
INSTANTIATE_TEST_SUITE_P(Programs, ShapeTableBoth, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& param_info) { return param_info.param == PROG_KV ? "Flight" : "Shell"; });

TEST_P(ShapeTableBoth, InitGivesOneSlotOfEachAndSetsTheDefaultLightOnce) {
  // Counts of zero and below are both raised to one slot.
  ts_init(0, -3);
  EXPECT_EQ(ds_rd16(p.slot_count), 1);
  EXPECT_EQ(ds_rd16(p.sprite_count), 1);
  // The whole 12-byte slot as six words: pointer and shape count zero, then 0, 256 written twice
  // and -1 as the fresh values.
  const int16_t want[] = {0, 0, 0, 256, 256, -1};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(static_cast<int16_t>(slot_word(p, 0, 2 * f)), want[f]) << f;
  EXPECT_EQ(ds_rd32(ds_rd16(p.sprites)), 0u);
  EXPECT_EQ(ds_rd8(p.light_flag), 0);
  // The default light: the copy in the data segment is the renderer's vector.
  for (uint16_t k = 0; k < 6; k += 2) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p.light_copy + k)), lin_rd16(p.near_light + k));
  // Kept so the copy can be changed by one below. If a second ts_init set the light again, it
  // would write x back and the test would see it.
  const uint16_t x = ds_rd16(p.light_copy);
  ts_done();
  EXPECT_EQ(ds_rd16(p.slot_count), 0);
  EXPECT_EQ(ds_rd16(p.sprite_count), 0);
  // A second start leaves the light alone.
  ds_wr16(p.light_copy, static_cast<uint16_t>(x + 1));
  ts_init(3, 2);
  EXPECT_EQ(ds_rd16(p.light_copy), static_cast<uint16_t>(x + 1));
  ts_done();
}

TEST_P(ShapeTableBoth, SetLightTurnsTheForwardVector) {
  // Heading 4000h: the forward row is (-4000h, 0, 0), so (0, 512, 0) turns
  // to (-512, 0, 0); angles 0 leave it.
  const struct {
    uint16_t pitch, heading;
    int16_t x, y, z;
  } cases[] = {{0, 0, 0, 512, 0}, {0, 0x4000, -512, 0, 0}};
  for (const auto& c : cases) {
    set_light(c.pitch, c.heading);
    // The words are stored unsigned, so the cast is needed to compare negatives: -512 is held as
    // FE00h.
    const int16_t got[] = {static_cast<int16_t>(lin_rd16(p.near_light)), static_cast<int16_t>(lin_rd16(p.near_light + 2)),
                           static_cast<int16_t>(lin_rd16(p.near_light + 4))};
    EXPECT_EQ(got[0], c.x);
    EXPECT_EQ(got[1], c.y);
    EXPECT_EQ(got[2], c.z);
    // set_light has to update both places, the renderer's vector and the data segment copy, or the
    // two would drift apart.
    for (uint16_t k = 0; k < 3; ++k) EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(p.light_copy + 2 * k))), got[k]);
  }
}

// Shape ids run on across the slots in order: slot 0 holds ids 0 to 4 and slot 1 ids 5 to 11. Id 6
// is therefore shape 1 of SEVEN.TBL, and id 12 is the first one past the end.
TEST_P(ShapeTableBoth, TablesOfFiveAndSevenShapes) {
  kit::TablePlaces five, seven;
  g.put_table("FIVE.TBL", kit::shape_table(kit::simple_shapes(5, 100), &five));
  g.put_table("SEVEN.TBL", kit::shape_table(kit::simple_shapes(7, 200), &seven));
  // Taken before ts_init so that the slot arrays are part of the balance, not just the tables.
  const Levels start = levels();
  ts_init(2, 1);
  const far_ptr a = ts_load_table_far(0, g.str("FIVE.TBL"));
  const far_ptr b = ts_load_table(1, g.str("SEVEN.TBL"));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(far_off(a), 0);
  EXPECT_EQ(slot_word(p, 0, 4), 5);
  EXPECT_EQ(slot_word(p, 1, 4), 7);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(p.file_state)), -1);
  EXPECT_EQ(shape_ptr(6), expected_ptr(b, seven.shapes[1]));
  // A lookup also leaves the number of the slot it found in this word, so it changes with each id
  // that lands in another table.
  EXPECT_EQ(lin_rd16(p.shape_table_word), 1);
  EXPECT_EQ(shape_ptr(3), expected_ptr(a, five.shapes[3]));
  EXPECT_EQ(lin_rd16(p.shape_table_word), 0);
  EXPECT_EQ(shape_ptr(12), 0u);
  EXPECT_EQ(shape_ptr(-1), 0u);
  EXPECT_EQ(shape_count(), 12);
  for (int16_t id = 0; id < 12; ++id) EXPECT_EQ(shape_radius(id), id < 5 ? 100 + id : 200 + id - 5) << id;
  if (GetParam() == PROG_KV) {
    std::vector<far_ptr> before;
    // Id 12 is included on purpose: the directory must give the same null for an id past the end
    // as the slot walk does.
    for (int16_t id = 0; id < 13; ++id) before.push_back(shape_ptr(id));
    shape_cache_build();
    EXPECT_NE(ds_rd32(0x2294), 0u);
    EXPECT_EQ(shape_count(), 12);
    for (int16_t id = 0; id < 13; ++id) EXPECT_EQ(shape_ptr(id), before[static_cast<size_t>(id)]) << id;
    // 9 is no valid slot here. The directory lookup must still store the slot number, as the walk
    // does, so the 9 has to be replaced by 1.
    lin_wr16(p.shape_table_word, 9);
    shape_ptr(6);
    EXPECT_EQ(lin_rd16(p.shape_table_word), 1);
    // shape_set_ptr writes the directory once it exists.
    shape_set_ptr(2, 0x12345678);
    EXPECT_EQ(shape_ptr(2), 0x12345678u);
    shape_cache_free();
    EXPECT_EQ(ds_rd32(0x2294), 0u);
    EXPECT_EQ(ds_rd32(0x2298), 0u);
    // The value set above went to the directory alone. Once that is freed, the slot walk finds the
    // table's untouched entry again.
    EXPECT_EQ(shape_ptr(2), expected_ptr(a, five.shapes[2]));
  }
  // Into the offset table: ids past every table are ignored.
  shape_set_ptr(8, 0x0BAD0BAD);
  // Without a directory the write lands in the table itself: id 8 is entry 3 of slot 1.
  EXPECT_EQ(shape_ptr(8), 0x0BAD0BADu);
  shape_set_ptr(40, 0x0BAD0BAD);
  EXPECT_EQ(shape_count(), 12);
  ts_free_table(0);
  ts_free_table(1);
  // Freeing clears pointer and count together. A count left behind would keep the slot's ids in
  // the lookup.
  EXPECT_EQ(slot_word(p, 1, 0), 0);
  EXPECT_EQ(slot_word(p, 1, 2), 0);
  EXPECT_EQ(slot_word(p, 1, 4), 0);
  ts_done();
  expect_levels(start);
}

TEST_P(ShapeTableBoth, AnEmptyTableAndMissingChunksLoadNothing) {
  g.put_table("EMPTY.TBL", kit::shape_table({}));
  g.put_table("TWO.TBL", kit::shape_table(kit::simple_shapes(2, 50)));
  // The same table bytes under another tag, so the load below fails on the tag and not on the
  // contents.
  g.put_table("OTHER.TBL", kit::shape_table(kit::simple_shapes(2, 50)), "XYZ:");
  ts_init(3, 1);
  // A table without shapes still counts as loaded: the pointer is not null although the slot's
  // count stays 0.
  EXPECT_NE(ts_load_table_far(0, g.str("EMPTY.TBL")), 0u);
  EXPECT_EQ(slot_word(p, 0, 4), 0);
  EXPECT_NE(ts_load_table_far(1, g.str("TWO.TBL")), 0u);
  EXPECT_EQ(shape_radius(0), 50);  // id 0 is the next slot's first shape
  EXPECT_EQ(lin_rd16(p.shape_table_word), 1);
  EXPECT_EQ(ts_load_table_far(2, g.str("NONE.TBL")), 0u);
  EXPECT_EQ(ts_load_table_far(2, g.str("OTHER.TBL")), 0u);
  EXPECT_EQ(slot_word(p, 2, 4), 0);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(p.file_state)), -1);
  EXPECT_EQ(shape_count(), 2);
  // Slot 2 never received a table, so the loop also covers freeing an empty slot.
  for (int i = 0; i < 3; ++i) ts_free_table(static_cast<int16_t>(i));
  ts_done();
}

TEST_P(ShapeTableBoth, HeaderAccessors) {
  std::vector<kit::ShapeDef> shapes = {kit::simple_shape(100, 3), kit::simple_shape(100, 40), kit::simple_shape(-5, 2),
                                       kit::rich_shape(), kit::simple_shape(0x7FFF, 31)};
  g.put_table("ACC.TBL", kit::shape_table(shapes));
  ts_init(1, 1);
  ASSERT_NE(ts_load_table_far(0, g.str("ACC.TBL")), 0u);
  // World radius is the radius shifted left by the shape's shift: 100 << 3 = 800 and -5 << 2 =
  // -20. A shift of 40 gives 0; a count taken modulo 32 would give 100 << 8 = 25600 instead.
  EXPECT_EQ(shape_radius_world(0), 800);
  EXPECT_EQ(shape_radius_world(1), 0);
  EXPECT_EQ(shape_radius_world(2), -20);
  EXPECT_EQ(shape_radius_world(4), static_cast<int32_t>(0x80000000u));  // 7FFFh << 31 keeps the low 32 bits
  EXPECT_EQ(shape_flags(3), 0x60);
  EXPECT_EQ(shape_class(3), 7);
  EXPECT_EQ(shape_subclass(3), 3);
  EXPECT_EQ(shape_shift(3), 2);
  EXPECT_EQ(shape_nslots(3), 2);
  EXPECT_EQ(shape_nvariants(3, 0), 3);
  EXPECT_EQ(shape_nvariants(3, 1), 2);
  EXPECT_EQ(shape_radius(3), 300);
  shape_set_class(3, 9);
  shape_set_radius(3, -7);
  EXPECT_EQ(shape_class(3), 9);
  EXPECT_EQ(shape_radius(3), -7);
  // Twelve characters reserve room for two vectors of three words, the minimum at box and the
  // maximum at box + 6.
  const uint16_t box = g.str(std::string(12, 'x'));
  shape_box(3, box, static_cast<uint16_t>(box + 6));
  // The minimum is the negated maximum. The x extent is still 300 although the radius was just set
  // to -7, so the box does not come from the radius field.
  const int16_t want[] = {-300, -2, -3, 300, 2, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(box + 2 * k))), want[k]);
  ds_wr16(box, 0x5555);
  shape_box(0, 0, static_cast<uint16_t>(box + 6));  // no min: the first svec untouched
  EXPECT_EQ(ds_rd16(box), 0x5555);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(box + 6))), 100);
  ts_free_table(0);
  ts_done();
}

TEST_P(ShapeTableBoth, ATableOverSixtyFourKilobytes) {
  // Shape 1 begins beyond 64 KiB: its entry carries paragraphs.
  std::vector<kit::ShapeDef> shapes = kit::simple_shapes(3, 10);
  // 11000h is 69632 bytes, more than one 64 KiB segment can span, so shape 1 cannot be reached by
  // an offset from the start of the block.
  shapes[0].pad = 0x11000;
  shapes[1].lead = 10;
  kit::TablePlaces pl;
  const Bytes t = kit::shape_table(shapes, &pl);
  ASSERT_GT(pl.shapes[1].segment, 0x10000u);
  g.put_table("BIG.TBL", t);
  const Levels start = levels();
  ts_init(1, 1);
  const far_ptr a = ts_load_table_far(0, g.str("BIG.TBL"));
  ASSERT_NE(a, 0u);
  // Every byte arrived, beyond 64 KiB too.
  EXPECT_EQ(kit::ChunkGame::far_bytes(make_far(static_cast<uint16_t>(far_seg(a) + 0x1000), 0), 64),
            Bytes(t.begin() + 0x10000, t.begin() + 0x10040));
  for (int16_t id = 0; id < 3; ++id) {
    EXPECT_EQ(shape_ptr(id), expected_ptr(a, pl.shapes[static_cast<size_t>(id)]));
    EXPECT_EQ(shape_radius(id), 10 + id);
  }
  ts_free_table(0);
  ts_done();
  expect_levels(start);
}

TEST_P(ShapeTableBoth, ReadsThroughEveryBufferSize) {
  const Bytes body = kit::sample_bytes(20000, 7);
  g.put_file("RAW.DAT", kit::chunk_file({kit::chunk_leaf("RAW:", body)}));
  const far_ptr dst = dos_alloc(20000, 0, 0);
  ASSERT_NE(dst, 0u);
  const uint16_t tag = g.str("RAW:");
  const uint16_t name = g.str("RAW.DAT");
  // The largest block the heap gives now.
  const auto largest = [] {
    uint16_t lo = 0, hi = 0xFFF0;
    while (lo < hi) {
      // The + 1 rounds up. With lo = 4 and hi = 5 a rounded-down middle would be 4 again, and the
      // loop would never end.
      const auto mid = static_cast<uint16_t>((lo + hi + 1) / 2);
      const uint16_t b = rtl_malloc(mid);
      if (b != 0) {
        rtl_free(b);
        lo = mid;
      } else {
        hi = static_cast<uint16_t>(mid - 1);
      }
    }
    return lo;
  };
  const uint16_t sizes[] = {16384, 8192, 4096, 2048, 1792, 1536, 1280, 1024, 768, 512, 256, 0};
  for (const uint16_t s : sizes) {
    SCOPED_TRACE(s);
    // The file is open (its stream buffer taken) before a hog leaves room
    // for a block of s bytes but not the next larger one.
    const uint16_t h = ts_open(name, tag);
    ASSERT_NE(h, 0);
    const uint16_t room = largest();
    // The hog takes all but s + 16 bytes of the largest block. When the room is within 64 bytes of
    // s already, none is needed, and the later rtl_free is skipped.
    const uint16_t hog = room > s + 64 ? rtl_malloc(static_cast<uint16_t>(room - s - 16)) : 0;
    const uint16_t left = largest();
    ASSERT_GE(left, s);
    // The buffer sizes from 2048 down are 256 apart, so less than s + 256 keeps the next larger
    // one out of reach. For s = 0 not even the 256-byte buffer fits, and ts_read has to manage
    // without one.
    ASSERT_LT(left, s == 16384 ? 0xFFFF : (s == 0 ? 256 : s + 256));
    // Cleared for every size, since the bytes of the previous pass would otherwise satisfy the
    // comparison.
    for (uint32_t k = 0; k < 20000; ++k) lin_wr8(far_lin(dst) + k, 0);
    const uint16_t sp = dg_sp;
    ts_read(dst, 20000, h);
    EXPECT_EQ(largest(), left);  // the buffer went back
    ts_close(h);
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(kit::ChunkGame::far_bytes(dst, 20000), body);
    if (hog) rtl_free(hog);
  }
  dos_free(dst);
}

TEST_P(ShapeTableBoth, OpenAndCloseKeepTheCallersFile) {
  g.put_table("T.TBL", kit::shape_table(kit::simple_shapes(1)));
  const uint16_t h = chunk_open(g.str("T.TBL"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(ts_open(h, g.str(kit::SHAPE_TAG)), h);
  // The file state records who owns the open file: 0 for a handle the caller had open, 1 for a
  // file ts_open opened by name, -1 for none. ts_close leaves the caller's file open.
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(p.file_state)), 0);
  ts_close(h);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(p.file_state)), -1);
  EXPECT_EQ(chunk_is_open(h), 1);
  // A chunk loaded from the caller's handle leaves it open too.
  chunk_find(h, g.str("HDR:"), 1);
  const far_ptr c = ts_load_chunk(h, g.str(kit::SHAPE_TAG));
  EXPECT_NE(c, 0u);
  EXPECT_EQ(chunk_is_open(h), 1);
  dos_free(c);
  chunk_close(h);
  const uint16_t name = g.str("T.TBL");
  EXPECT_NE(ts_open(name, g.str(kit::SHAPE_TAG)), 0);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(p.file_state)), 1);
}

TEST_P(ShapeTableBoth, SpriteSlotsAndViews) {
  const uint16_t brk = kit::heap_brk();
  ts_init(1, 3);
  const uint16_t sprites = ds_rd16(p.sprites);
  // Sprite slots are 4 bytes, a set pointer and then a count. This writes the pointer of slot 1;
  // the next two lines write the counts of slots 1 and 2, so the total is 0 + 5 + 7 = 12.
  ds_wr16(static_cast<uint16_t>(sprites + 4), 0x1234);
  ds_wr16(static_cast<uint16_t>(sprites + 6), 5);
  ds_wr16(static_cast<uint16_t>(sprites + 10), 7);
  EXPECT_EQ(sprite_count(), 12);
  // A missing set leaves the slot and the counts.
  EXPECT_EQ(sprite_set_load(1, g.str("NONE.BMP")), 0);
  EXPECT_EQ(sprite_set_load2(1, g.str("NONE.BMP")), 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(sprites + 4)), 0x1234);
  EXPECT_EQ(sprite_count(), 12);
  ds_wr16(static_cast<uint16_t>(sprites + 4), 0);  // a null set frees as nothing
  sprite_set_free2(1);
  // Freeing slot 1 takes its 5 frames off the total and leaves the 7 of slot 2.
  EXPECT_EQ(sprite_count(), 7);

  const uint16_t v = view_new(0x4321);
  ASSERT_NE(v, 0);
  // The eleven words of a new view: the argument lands in the second, and 320 and 200 in the
  // eighth and ninth.
  const int16_t want[] = {7, 0x4321, 0, 0, 0, 0, 0, 320, 200, 0, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(v + 2 * k))), want[k]) << k;
  view_free(v);
  ts_done();
  EXPECT_EQ(kit::heap_brk(), brk);
}

// ---- EMS-held tables (flight program) -------------------------------------------

struct ShapeTableEms : ::testing::Test {
  kit::ShapeGame g;
  // An armed map failure that was not used up would otherwise hit the next test.
  void TearDown() override { ts_test_fail_map(0); }
};

TEST_F(ShapeTableEms, LoadedRelocatedLookedUpReplacedAndFreed) {
  kit::TablePlaces pl;
  g.put_table("E.TBL", kit::shape_table(kit::simple_shapes(4, 30), &pl), kit::SHAPE_EMS_TAG);
  g.put_table("D.TBL", kit::shape_table(kit::simple_shapes(2, 60)), kit::SHAPE_EMS_TAG);
  const Levels start = levels();
  ts_init(2, 1);
  ASSERT_EQ(ts_load_table_h(0, g.str("D.TBL"), 0), 1);
  ASSERT_EQ(ts_load_table_h(1, g.str("E.TBL"), 1), 1);
  EXPECT_EQ(slot_word(KV, 1, 2), 0);               // held in a pool
  EXPECT_EQ(slot_word(KV, 1, 0), 0x0101);          // pool 1, entry 1
  EXPECT_EQ(slot_word(KV, 1, 4), 4);
  EXPECT_NE(kit::pool_view(1).handle, 0);
  // Each lookup maps the table's pool, whatever was mapped before.
  for (int16_t id = 2; id < 6; ++id) {
    // Another pool is filled and mapped first, so a lookup that relied on the table still being
    // mapped would read the wrong memory.
    kv_pool_alloc_1d32(3, 16);
    pool_map(0x0301);
    const far_ptr s = shape_ptr(id);
    // D.TBL's two shapes take ids 0 and 1, so id 2 is the first shape of E.TBL.
    EXPECT_EQ(s, expected_ptr(pool_map(0x0101), pl.shapes[static_cast<size_t>(id - 2)]));
    EXPECT_GE(far_lin(s), 0xE0000u);
    EXPECT_EQ(shape_radius(id), 30 + id - 2);
    kv_pool_free_1d32(0x0301);
  }
  EXPECT_EQ(shape_radius(1), 61);
  shape_cache_build();
  EXPECT_EQ(shape_radius(4), 32);
  EXPECT_EQ(lin_rd16(KV.shape_table_word), 1);
  shape_set_ptr(5, 0x00AB0000);
  EXPECT_EQ(shape_ptr(5), 0x00AB0000u);
  shape_cache_free();
  // With the directory gone, the write goes to the table's entry in EMS, and the next lookup must
  // read it back from there.
  shape_set_ptr(3, 0x00CD0000);
  EXPECT_EQ(shape_ptr(3), 0x00CD0000u);
  ts_free_table(1);
  EXPECT_EQ(kit::pool_view(1).handle, 0);
  ts_free_table(0);
  ts_done();
  expect_levels(start);
}

TEST_F(ShapeTableEms, WithoutEmsOrWhenTheMapFailsTheTableGoesToDosMemory) {
  g.put_table("E.TBL", kit::shape_table(kit::simple_shapes(3, 30)), kit::SHAPE_EMS_TAG);
  const Levels start = levels();
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how);
    ts_init(1, 1);
    if (how == 0) ds_wr8(0x1FEC, 0);
    if (how == 1) ts_test_fail_map(1);  // the new entry cannot be mapped once
    ASSERT_EQ(ts_load_table_h(0, g.str("E.TBL"), 2), 1);
    // A nonzero second word marks a far pointer. For a table in a pool it is 0 and the first word
    // holds the handle.
    EXPECT_NE(slot_word(KV, 0, 2), 0);
    EXPECT_EQ(kit::pool_view(2).bits, 0u);  // no entry left behind
    EXPECT_EQ(shape_radius(2), 32);
    ts_free_table(0);
    ts_done();
    // Set back before the second pass, which must fail through the map alone.
    ds_wr8(0x1FEC, 1);
    expect_levels(start);
  }
  // The chunk loader alone: a pool handle, sign-extended, or a far pointer.
  const int32_t hnd = ts_load_chunk_h(g.str("E.TBL"), g.str(kit::SHAPE_EMS_TAG), 2);
  EXPECT_EQ(hnd, 0x0201);
  kv_pool_free_1d32(0x0201);
  ts_test_fail_map(1);
  const int32_t fp = ts_load_chunk_h(g.str("E.TBL"), g.str(kit::SHAPE_EMS_TAG), 2);
  // The same return value carries either form: a handle such as 0201h has a zero upper half, a far
  // pointer has its segment there.
  EXPECT_NE(far_seg(static_cast<far_ptr>(fp)), 0);
  dos_free(static_cast<far_ptr>(fp));
  expect_levels(start);
}

}  // namespace

}  // namespace test_world_shape_table
