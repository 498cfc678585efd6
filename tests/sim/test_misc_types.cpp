// The area's misc object types: the chunk's class and shape words, the
// data file's records with the kept (bytes + 1) / 26 count, the lookups.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/far_heap.h"
#include "kit/kit_chunk.h"
#include "kit/kit_mission_files.h"
#include "sim/misc_types.h"

namespace test_sim_misc_types {

namespace {

using kit::MiscRec;

// The area name AR7 is the stem of both files: misctbl_load finds AR7.SHP and AR7.DAT from it.
struct MiscTypes : ::testing::Test {
  kit::MissionGame g;
  uint16_t area = g.f().str("AR7");

  // Each pair is a type's class and shape, and a type is known by its place in the list. The extra
  // argument adds stray bytes behind the records of the data file.
  void files(const std::vector<MiscRec>& recs, size_t extra) {
    const std::vector<std::pair<uint16_t, uint16_t>> types = {{1, 40}, {2, 41}, {0, 42}, {5, 43}};
    g.write("AR7.SHP", kit::chunk_file({kit::chunk_leaf(kit::MISC_TAG, kit::misc_type_chunk(types))}));
    g.write("AR7.DAT", kit::misc_data_file("Isle", recs, extra));
  }
  // Takes an address in the data segment, unlike the far reads used for the records.
  int16_t words(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
};

TEST_F(MiscTypes, LoadCountsRecordsAndEndsThem) {
  // A record takes 26 bytes: a 2-byte id and two points of three 32-bit coordinates.
  const MiscRec a{.id = 7, .p1 = {1, 2, 3}, .p2 = {4, 5, 6}};
  const MiscRec b{.id = 9, .p1 = {-1, -2, -3}, .p2 = {70000, 0, 0}};
  // (bytes + 1) / 26: 24 stray bytes add no record, 25 add one.
  for (const auto& [extra, count] : {std::pair<size_t, int16_t>{0, 2}, {24, 2}, {25, 3}}) {
    // The two records make 52 bytes. With 24 stray bytes, 77 / 26 is 2; with 25, 78 / 26 is 3,
    // although the third record is one byte short.
    files({a, b}, extra);
    misctbl_load(area);
    EXPECT_EQ(words(KV_MISC_COUNT), count) << extra;
    EXPECT_EQ(ds_rd8(KV_AREA_DATA_NAME), 'I');
    // The name ends with a zero after its four letters, and the records start behind it in the
    // file.
    EXPECT_EQ(ds_rd8(KV_AREA_DATA_NAME + 4), 0);
    const far_ptr recs = ds_rd32(KV_MISC_RECS);
    EXPECT_EQ(far_rd16(recs), 7);
    // The 0xFFFF end mark sits behind the counted records, so with a count of 3 it lies at byte
    // 78, beyond the 77 bytes read.
    EXPECT_EQ(far_rd16(recs + 26u * static_cast<uint16_t>(count)), 0xFFFF) << extra;
    misctbl_free();
    // Both pointers must be zero again before the next round loads the table anew.
    EXPECT_EQ(ds_rd32(KV_MISC_RECS), 0u);
    EXPECT_EQ(ds_rd32(KV_MISC_CHUNK), 0u);
  }
}

TEST_F(MiscTypes, QueriesAndNames) {
  files({{.id = 7, .p1 = {1, 2, 3}, .p2 = {4, 5, 6}}, {.id = 9, .p1 = {-1, -2, -3}, .p2 = {70000, 8, 9}}}, 0);
  misctbl_load(area);
  const int16_t classes[] = {1, 2, 0, 5}, aa[] = {3, 8, 0, 0};
  for (int16_t t = 0; t < 4; ++t) {
    EXPECT_EQ(objtype_class(t), classes[t]);
    EXPECT_EQ(objtype_shape(t), 40 + t);
    EXPECT_EQ(objtype_aa(t), aa[t]);
  }
  // The 0xAB fill makes an untouched output visible.
  const uint16_t out1 = g.f().plant(std::vector<uint8_t>(12, 0xAB)), out2 = g.f().plant(std::vector<uint8_t>(12, 0xAB));
  // The search goes by record id, not by type number: id 9 is the second record, whose points p1
  // and p2 go to out1 and out2.
  objtype_names(9, out1, out2);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out1 + 4)), -2);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out2)), 70000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(out2 + 8)), 9);
  // Kept: the search does not stop at a -1 end: with record 0 made the
  // end, record 1 is found behind it.
  far_wr16(ds_rd32(KV_MISC_RECS), 0xFFFF);
  // 26 skips record 0 and 2 skips the id, which lands on the first coordinate of p1.
  far_wr32(ds_rd32(KV_MISC_RECS) + 26 + 2, 0x01020304);
  objtype_names(9, out1, out2);
  EXPECT_EQ(ds_rd32(out1), 0x01020304u);
  const uint16_t o3 = g.f().plant(std::vector<uint8_t>(12, 0xAB)), o4 = g.f().plant(std::vector<uint8_t>(12, 0xAB));
  // No record has this id, so both outputs must keep their fill.
  objtype_names(0x2468, o3, o4);
  EXPECT_EQ(ds_rd32(o3), 0xABABABABu);
  EXPECT_EQ(ds_rd32(o4 + 8), 0xABABABABu);
  misctbl_free();
}

TEST_F(MiscTypes, FreeReturnsTheDosMemory) {
  // Taken before the load as the figure to return to; the load has to lower it, or the final
  // comparison would prove nothing.
  const uint32_t before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  files({{.id = 1}}, 0);
  misctbl_load(area);
  EXPECT_LT(dos_alloc(DOS_ALLOC_QUERY, 0, 0), before);
  misctbl_free();
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), before);
}

TEST_F(MiscTypes, RefusedFiles) {
  // Writes a valid AR7.SHP, so that only the data file can be the reason for the stop.
  files({}, 0);
  g.write("AR7.DAT", std::string("NoEnd"));
  kit::Stop s = g.run([&] { misctbl_load(area); });
  EXPECT_NE(s.fatal.find("AR7.DAT: the name at its head has no end"), std::string::npos) << s.fatal;
  // The stopped load never reached its end, so what it had taken is released here before the next
  // attempt.
  misctbl_free();
  // Now the data file is gone altogether, and the stop must come from the missing file instead of
  // its contents.
  std::filesystem::remove(g.f().dir().path() / "AR7.DAT");
  s = g.run([&] { misctbl_load(area); });
  EXPECT_NE(s.fatal.find("line 64 for AR7.DAT (the module name is not ported)"), std::string::npos) << s.fatal;
  misctbl_free();
}

}  // namespace

}  // namespace test_sim_misc_types
