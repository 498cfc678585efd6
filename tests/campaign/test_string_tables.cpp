// The grouped string table: loading, reading by group and index, the near
// and far copies that outlive it, and the refusal of files that do not fit
// their blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/string_tables.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_string_tables {

namespace {

// Loads small string tables built by the kit and checks what the group and index lookups return,
// what happens to copies, and where wrong use stops. Most tests write bytes under one shared file
// name, load them into global table state, read or copy strings, then free the table before the
// next load. Copies are freed separately from the table, since they live in blocks of their own.
// Stops are caught by the kit and compared by line number or message text, so a refused call does
// not end the test.
constexpr char FILE_NAME[] = "STRINGS.DAT";

// The name is planted once in SetUp, so a test can rewrite the file and load it again through the
// same 16-bit address. The load helper needs an unloaded table, because a second load without a
// free in between stops.
struct StringTables : ::testing::Test {
  kit::LmGame g;
  uint16_t name = 0;
  void SetUp() override {
    kit::plant_lm_string_modes(g);
    name = g.str(FILE_NAME);
  }
  void write(const std::string& bytes) const { g.dir().write(FILE_NAME, bytes); }
  void load(const std::vector<std::vector<std::string>>& groups) const {
    write(kit::lm_string_table(groups));
    lm_strings_load_24e3(name);
  }
};

// Numbers count from 0, so numbered("RANK ", 42) gives "RANK 0" to "RANK 41".
std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

TEST_F(StringTables, TwoGroupsOfThreeAndOneStringAreReadByGroupAndIndex) {
  load({{"ALPHA", "", "GAMMA"}, {"DELTA"}});
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 1);
  EXPECT_EQ(ds_rd16(LM_STRINGS_GROUPS), 2);
  EXPECT_EQ(kit::far_cstr(strings_get(0, 0)), "ALPHA");
  EXPECT_EQ(kit::far_cstr(strings_get(0, 1)), "");
  EXPECT_EQ(kit::far_cstr(strings_get(0, 2)), "GAMMA");
  EXPECT_EQ(kit::far_cstr(strings_get(1, 0)), "DELTA");
  // Group 1's first offset counts from the text block's start: 6 + 1 + 6.
  const far_ptr text = ds_rd32(LM_STRINGS_TEXT);
  EXPECT_EQ(strings_get(1, 0), make_far(far_seg(text), static_cast<uint16_t>(far_off(text) + 13)));
  // The text's s bytes and the end-of-file value after them.
  EXPECT_EQ(far_rd8(make_far(far_seg(text), static_cast<uint16_t>(far_off(text) + 19))), 0xFF);
}

TEST_F(StringTables, CopiesOutliveTheTableAndTheKeptCopiesLandInTheirSlots) {
  // The groups differ in size so that copying from the wrong one shows: group 2 feeds the
  // three-slot copies and group 3 the rank names.
  std::vector<std::vector<std::string>> groups = {{"A"}, {"B"}, {"LEFT", "CENTRE", "RIGHT"}, numbered("RANK ", 42)};
  load(groups);
  // The arguments are the slot array, the number of strings, then the group.
  strings_dup_far(LM_KEPT_GROUP2, 3, 2);
  strings_dup_ranks();
  // Six bytes make room for three near pointers of two bytes each.
  const uint16_t near_array = g.str(std::string(6, 'x'));
  strings_dup_near(near_array, 3, 2);
  strings_free();
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
  // Another table over the freed blocks leaves the copies as they were.
  load({{"OTHER", "WORDS", "HERE"}, {"XXXXXXXXXXXXXXXXXXXXXXXX"}});
  // Far slots hold 4-byte pointers and near slots 2-byte offsets into the data segment, hence the
  // two strides.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(kit::far_cstr(ds_rd32(static_cast<uint16_t>(LM_KEPT_GROUP2 + 4 * k))), groups[2][k]);
    EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, ds_rd16(static_cast<uint16_t>(near_array + 2 * k)))), groups[2][k]);
  }
  for (int k = 0; k < RANK_NAME_COUNT; ++k)
    EXPECT_EQ(kit::far_cstr(ds_rd32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * k))), groups[3][k]);
  strings_free_far(LM_KEPT_GROUP2, 3);
  strings_free_near(near_array, 3);
  strings_free();
}

TEST_F(StringTables, FreedBlocksAreTakenAgainByTheNextCopies) {
  load({{"ONE", "TWO", "THREE"}});
  strings_dup_far(LM_KEPT_GROUP2, 3, 0);
  // The addresses are compared as a set, since the order in which freed blocks are handed out
  // again does not matter.
  std::vector<far_ptr> first;
  for (int k = 0; k < 3; ++k) first.push_back(ds_rd32(static_cast<uint16_t>(LM_KEPT_GROUP2 + 4 * k)));
  strings_free_far(LM_KEPT_GROUP2, 3);
  strings_dup_far(LM_KEPT_GROUP2, 3, 0);
  for (int k = 0; k < 3; ++k) {
    const far_ptr p = ds_rd32(static_cast<uint16_t>(LM_KEPT_GROUP2 + 4 * k));
    EXPECT_NE(std::find(first.begin(), first.end(), p), first.end()) << k;
  }
}

// Each case names the source line of the expected stop. Copying the ranks without a table stops at
// 255, the same line as a plain get, while the near and far copies have lines of their own.
TEST_F(StringTables, UseOutsideTheLoadedStateStopsAtItsLine) {
  struct Case {
    const char* what;
    bool loaded;
    std::function<void()> call;
    long line;
  };
  const Case cases[] = {
      {"free", false, [] { strings_free(); }, 232},
      {"get", false, [] { strings_get(0, 0); }, 255},
      {"dup near", false, [] { strings_dup_near(0x6000, 1, 0); }, 276},
      {"dup far", false, [] { strings_dup_far(LM_KEPT_GROUP2, 1, 0); }, 316},
      {"dup ranks", false, [] { strings_dup_ranks(); }, 255},
      {"load twice", true, [this] { lm_strings_load_24e3(name); }, 186},
  };
  write(kit::lm_string_table({{"A"}}));
  for (const Case& c : cases) {
    if (c.loaded) lm_strings_load_24e3(name);
    const kit::LmStop s = kit::lm_stop(c.call);
    EXPECT_TRUE(s.asserted) << c.what;
    EXPECT_EQ(s.module, kit::lm_module_text(0x4E98)) << c.what;
    EXPECT_EQ(s.line, c.line) << c.what;
    if (c.loaded) strings_free();
  }
  const kit::LmStop missing = kit::lm_stop([this] { lm_strings_load_24e3(g.str("NONE.DAT")); });
  EXPECT_EQ(missing.line, 190);
  EXPECT_EQ(missing.note, "NONE.DAT");
}

TEST_F(StringTables, IndicesOutsideTheTableStopInsteadOfReadingPastABlock) {
  load({{"A", "B", "C"}, {"D"}});
  // The pairs cover one past the last group, a negative group, one past the end of each group, and
  // a negative index. The first pair spells out its type so that the others can be bare braces.
  for (const auto& [group, i] : {std::pair{2, 0}, {-1, 0}, {1, 1}, {0, 3}, {0, -1}}) {
    const auto g16 = static_cast<int16_t>(group), i16 = static_cast<int16_t>(i);
    const kit::LmStop s = kit::lm_stop([g16, i16] { strings_get(g16, i16); });
    EXPECT_NE(s.fatal.find("outside"), std::string::npos) << group << "," << i << ": " << s.fatal;
  }
  // Copying more strings than the group holds stops the same way.
  EXPECT_NE(kit::lm_stop([] { strings_dup_far(LM_KEPT_GROUP2, 3, 1); }).fatal.find("outside"), std::string::npos);
}

TEST_F(StringTables, FilesThatDoNotFitTheirBlocksAreRefusedNamingTheFile) {
  const std::string whole = kit::lm_string_table({{"AB", "CD"}});
  struct Case {
    const char* what;
    std::string file;
    const char* fault;
  };
  // The raw tables hold "AB" at 0 and "CD" at 3, six bytes with both NULs. Declaring 5 leaves one
  // byte too many, offset 7 lies beyond the 6, and dropping the last NUL leaves "CD" open. The
  // string lengths are given explicitly because the text contains NULs. The cuts at 5 and 8 bytes
  // end inside the offsets and before the text size.
  const Case cases[] = {
      {"text past the declared size", kit::lm_string_table_raw({{0, 3}}, 5, std::string("AB\0CD\0", 6)), "past its"},
      {"offset past the text", kit::lm_string_table_raw({{0, 7}}, 6, std::string("AB\0CD\0", 6)), "starts at 7"},
      {"last string without end", kit::lm_string_table_raw({{0, 3}}, 5, std::string("AB\0CD", 5)), "no end"},
      {"ends in the offsets", whole.substr(0, 5), "offsets of group 0"},
      {"ends before the size", whole.substr(0, 8), "text size"},
      {"empty", "", "group count"},
  };
  for (const Case& c : cases) {
    write(c.file);
    const kit::LmStop s = kit::lm_stop([this] { lm_strings_load_24e3(name); });
    EXPECT_NE(s.fatal.find(FILE_NAME), std::string::npos) << c.what << ": " << s.fatal;
    EXPECT_NE(s.fatal.find(c.fault), std::string::npos) << c.what << ": " << s.fatal;
    // The flag must stay 0 after a refusal, or the next case would stop as a second load instead
    // of reaching its own fault.
    EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0) << c.what;
  }
  // A text shorter than declared still loads: the strings end inside it.
  write(kit::lm_string_table_raw({{0, 3}}, 40, std::string("AB\0CD\0", 6)));
  lm_strings_load_24e3(name);
  EXPECT_EQ(kit::far_cstr(strings_get(0, 1)), "CD");
}

}  // namespace

}  // namespace test_campaign_string_tables
