// The area module's small routines: the interpolation tables, the
// visibility classes at a detail level, the little-endian file routines,
// the sorted near lists and the bit length, and the shape attribute cache.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit_area_files.h"
#include "kit/kit_shape_table_file.h"
#include "world/area_file.h"
#include "world/area_lists.h"
#include "world/flt_classes.h"
#include "world/fread_words.h"
#include "world/lerp.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"

namespace test_world_area_tables {

namespace {

struct Tables {
  kit::AreaGame g{{kit::simple_shape(10, 1, 3), kit::simple_shape(-7, 4, 0)}};
  uint16_t rec = g.f().plant(std::vector<uint8_t>(LERP_SIZE, 0xEE));
};

TEST(Lerp, SetupAndEvaluation) {
  struct Case {
    int16_t x0, y0, x1, y1;
    int16_t at_x0;
    std::vector<std::pair<int16_t, int16_t>> evals;  // x, y (in this order)
  };
  const Case cases[] = {
      // Step 1.0: fraction word 0.
      {0, 10, 255, 265, 10, {{128, 138}, {300, 265}, {-5, 10}, {1, 11}}},
      // Equal x: the first point, step and fraction 0.
      {5, 42, 5, 99, 42, {{0, 42}, {5, 42}, {9, 42}}},
      // Given high end first: the low end is (0, 100); step 237206, its low
      // word 9E96h the fraction.
      {255, 1023, 0, 100, 1023, {{0, 100}, {128, 563}, {254, 1019}}},
      // Falling: step -655360, fraction 0.
      {0, 100, 10, 0, 100, {{5, 50}, {10, 0}, {3, 70}}},
      // Step 655 below 8000h: the fraction starts at 8000h (half a unit).
      {0, 0, 100, 1, 0, {{50, 0}, {51, 1}, {100, 1}}},
  };
  for (const Case& c : cases) {
    Tables t;
    EXPECT_EQ(lerp_setup(t.rec, c.x0, c.y0, c.x1, c.y1), c.at_x0) << c.x0 << "," << c.y0;
    for (const auto& [x, y] : c.evals) EXPECT_EQ(lerp_eval(t.rec, x), y) << c.x0 << "," << c.y0 << " at " << x;
  }
  Tables t;
  lerp_setup(t.rec, 5, 42, 5, 99);
  EXPECT_EQ(ds_rd32(t.rec + LERP_STEP), 0u);
  EXPECT_EQ(ds_rd16(t.rec + LERP_ACC), 0);
  lerp_setup(t.rec, 0, 0, 100, 1);
  EXPECT_EQ(ds_rd32(t.rec + LERP_STEP), 655u);
  EXPECT_EQ(ds_rd16(t.rec + LERP_ACC), 0x8000);
}

TEST(Lerp, CopyFormsWorkOnAFarTable) {
  Tables t;
  const far_ptr far_rec = make_far(cur_dgroup, t.rec);
  const uint16_t sp = dg_sp;
  EXPECT_EQ(lerp_setup_copy(far_rec, 0, 10, 255, 265), 10);
  EXPECT_EQ(lerp_eval_copy(far_rec, 128), 138);
  EXPECT_EQ(ds_rd16(t.rec + LERP_X), 128);  // the copy is written back
  EXPECT_EQ(lerp_eval(t.rec, 130), 140);
  EXPECT_EQ(dg_sp, sp);
}

TEST(VisibilityClasses, DetailLevelSetsHiddenKeyAndDensity) {
  Tables t;
  const uint16_t r = t.g.f().plant(kit::detail_file({{.cls = 4, .threshold = 100, .mode = 1, .key0 = 40, .key255 = 295,
                                                       .density0 = 100}}));
  flt_record(r);
  const uint16_t e = static_cast<uint16_t>(ds_rd16(KV_CLASS_TABLE) + 4 * VIS_SIZE);
  struct Case {
    int16_t detail;
    uint8_t hidden;
    int16_t key, density;
  };
  // Density stays at its detail-0 value up to 128 (b = 2d - 256).
  const Case cases[] = {{-10, 1, 40, 100}, {99, 1, 139, 100}, {100, 0, 140, 100},
                        {128, 0, 168, 100}, {192, 0, 232, 563}, {255, 0, 295, 1019}, {400, 0, 295, 1023}};
  for (const Case& c : cases) {
    flt_set_detail(c.detail);
    EXPECT_EQ(ds_rd8(e + VIS_HIDDEN), c.hidden) << c.detail;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(e + VIS_KEY)), c.key) << c.detail;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(e + VIS_DENSITY)), c.density) << c.detail;
    EXPECT_EQ(ds_rd16(e + VIS_DIST), 0) << c.detail;  // mode nonzero: distance tables unused
  }
  EXPECT_EQ(flt_valid(4), 1);
  EXPECT_EQ(flt_valid(5), 0);
  EXPECT_EQ(flt_valid(20), 0);  // outside the table
  ob_done();
  EXPECT_EQ(ds_rd16(KV_VIS_CLASS_COUNT), 0);
  EXPECT_EQ(ds_rd16(KV_CLASS_TABLE), 0);
}

TEST(FileWords, ReadLittleEndianAndMinusOnePastTheEnd) {
  Tables t;
  std::string bytes = "\x34\x12\x78\x56\x34\x12" "ab";
  bytes += '\0';
  bytes += '\0';  // an empty string
  bytes += std::string(300, 'x');
  bytes += '\0';
  bytes += "cd";
  bytes += '\0';
  bytes += "\x7F";
  t.g.write("W.BIN", bytes);
  const uint16_t h = my_fopen(t.g.f().str("W.BIN"), t.g.f().str("rb"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(fread_word(h), 0x1234);
  EXPECT_EQ(fread_long(h), 0x12345678);
  EXPECT_EQ(fread_str(h), KV_FREAD_STR_BUF);
  EXPECT_EQ(t.g.f().prog().str_at(KV_FREAD_STR_BUF), "ab");
  EXPECT_EQ(fread_str(h), 0);  // empty
  // A longer string keeps its first 255 characters; the read goes on to its end.
  EXPECT_EQ(fread_str(h), KV_FREAD_STR_BUF);
  EXPECT_EQ(t.g.f().prog().str_at(KV_FREAD_STR_BUF), std::string(255, 'x'));
  EXPECT_EQ(fread_str(h), KV_FREAD_STR_BUF);
  EXPECT_EQ(t.g.f().prog().str_at(KV_FREAD_STR_BUF), "cd");
  EXPECT_EQ(fread_word(h), 0xFF7F);  // the second byte lies past the end
  EXPECT_EQ(fread_word(h), 0xFFFF);
  EXPECT_EQ(fread_long(h), -1);
  EXPECT_EQ(fread_str(h), 0);
  my_fclose(h);
}

TEST(FileWords, WriteLittleEndianAndStrings) {
  Tables t;
  const uint16_t h = my_fopen(t.g.f().str("OUT.BIN"), t.g.f().str("wb"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(fwrite_word(h, 0xBEEF), 1);
  EXPECT_EQ(fwrite_long(h, -2), 1);
  EXPECT_EQ(fwrite_str(h, t.g.f().str("hi")), 1);
  EXPECT_EQ(fwrite_str(h, 0), 1);
  my_fclose(h);
  EXPECT_EQ(t.g.f().dir().read("OUT.BIN"), std::string("\xEF\xBE\xFE\xFF\xFF\xFFhi\0\0", 10));
}

TEST(AreaLists, SortedInsertKeepsEqualKeysInOrderAndAppendEndsTheList) {
  Tables t;
  const uint16_t keys[] = {5, 3, 5, 9, 1};
  uint16_t nodes[5], head = 0, head2 = 0;
  for (int i = 0; i < 5; ++i) {
    nodes[i] = t.g.f().plant(std::vector<uint8_t>(4, 0xCC));
    ds_wr16(nodes[i] + LNODE_KEY, keys[i]);
    head = sorted_insert(head, nodes[i]);
  }
  std::vector<uint16_t> order;
  for (uint16_t n = head; n != 0; n = ds_rd16(n + LNODE_NEXT)) order.push_back(n);
  EXPECT_EQ(order, (std::vector<uint16_t>{nodes[4], nodes[1], nodes[0], nodes[2], nodes[3]}));
  for (int i = 0; i < 5; ++i) head2 = sorted_insert2(head2, nodes[i]);
  order.clear();
  for (uint16_t n = head2; n != 0; n = ds_rd16(n + LNODE_NEXT)) order.push_back(n);
  EXPECT_EQ(order, (std::vector<uint16_t>{nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]}));
}

TEST(AreaLists, BitLength) {
  const std::pair<int32_t, int16_t> cases[] = {{0, 0},  {1, 0},  {-1, 0}, {-2, 0},          {2, 1},
                                               {-3, 1}, {3, 1},  {4, 2},  {INT32_MAX, 30}, {INT32_MIN, 30}};
  for (const auto& [v, n] : cases) EXPECT_EQ(bitlen_long(v), n) << v;
}

TEST(ShapeAttributes, CacheFollowsTheHeadersAndTheSetters) {
  Tables t;  // shape 0: radius 10, shift 1, class 3; shape 1: radius -7, shift 4
  EXPECT_EQ(ds_rd8(KV_ATTR_ON), 1);
  EXPECT_EQ(shape_class_cached(0), 3);
  EXPECT_EQ(shape_shift_cached(0), 1);
  EXPECT_EQ(shape_radius_cached(1), -7);
  EXPECT_EQ(shape_shift_cached(1), 4);
  EXPECT_FALSE(shape_attr_refresh());
  // A header changed behind the cache's back: the cache keeps the old value
  // until a refresh reports the change.
  shape_set_class(1, 9);
  EXPECT_EQ(shape_class_cached(1), 0);
  EXPECT_TRUE(shape_attr_refresh());
  EXPECT_EQ(shape_class_cached(1), 9);
  shape_set_class_cached(0, 6);
  shape_set_radius_cached(0, 44);
  EXPECT_EQ(shape_class(0), 6);
  EXPECT_EQ(shape_radius(0), 44);
  EXPECT_EQ(shape_class_cached(0), 6);
  EXPECT_EQ(shape_radius_cached(0), 44);
  EXPECT_FALSE(shape_attr_refresh());
  // Off: every read goes to the header.
  shape_attr_free();
  EXPECT_EQ(ds_rd32(KV_ATTR_CLASS), 0u);
  shape_set_radius(0, 12);
  EXPECT_EQ(shape_radius_cached(0), 12);
  shape_set_class_cached(1, 2);
  EXPECT_EQ(shape_class(1), 2);
}

}  // namespace

}  // namespace test_world_area_tables
