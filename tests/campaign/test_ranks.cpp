// The rank file: records and names in near blocks, the accessors by signed
// rank number, the first and last rank of a service, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/ranks.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_ranks {

namespace {

// Checks the rank loader and its accessors on rank files built from rows like these. Each test
// plants a file, calls ranks_load, then reads the result back through the shared count, record and
// text words or the accessors by rank number. Row order matters: service 0 fills ranks 0 to 2 and
// service 1 ranks 3 and 4, which the expected numbers below count on.
const std::vector<kit::LmRankRow> FIVE = {
    {"ENSIGN", 0, 0, 3}, {"LIEUTENANT", 0, 150, 2}, {"COMMANDER", 0, 900, 0},
    {"SERGEANT", 1, 40, 3}, {"CAPTAIN", 1, 1200, 1},
};

struct Ranks : ::testing::Test {
  kit::LmGame g;
  void SetUp() override { kit::plant_lm_string_modes(g); }
  void plant(const std::string& bytes) const {
    kit::lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT", bytes);
  }
};

TEST_F(Ranks, FieldsAndNamesOfEveryRank) {
  plant(kit::lm_rank_file(FIVE));
  ranks_load();
  ASSERT_EQ(ds_rd16(LM_RANK_COUNT), 5);
  for (int8_t r = 0; r < 5; ++r) {
    const kit::LmRankRow& w = FIVE[static_cast<size_t>(r)];
    // rank_name gives a near offset, so it is paired with the data segment before the string can
    // be read.
    EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, rank_name(r))), w.name);
    EXPECT_EQ(rank_service(r), w.service);
    EXPECT_EQ(rank_points(r), w.points);
    EXPECT_EQ(rank_extra(r), w.extra);
  }
  ranks_free();
}

TEST_F(Ranks, FirstAndLastRankOfAService) {
  plant(kit::lm_rank_file(FIVE));
  ranks_load();
  struct Case {
    int16_t service, first, last;
  };
  // Service 2 has no rank here: first is the count, 5, and last is 4, so a loop from first to last
  // runs zero times.
  for (const Case c : {Case{0, 0, 2}, Case{1, 3, 4}, Case{2, 5, 4}}) {
    EXPECT_EQ(rank_first(c.service), c.first) << c.service;
    EXPECT_EQ(rank_last(c.service), c.last) << c.service;
  }
  // Only the first run of a service counts.
  std::vector<kit::LmRankRow> split = FIVE;
  // This lands at rank 5, behind service 1's run, so a search that took the last match in the
  // whole table would answer 5 instead of 2.
  split.push_back({"ADMIRAL", 0, 5000, 0});
  plant(kit::lm_rank_file(split));
  ranks_load();
  EXPECT_EQ(rank_last(0), 2);
  // No ranks: first 0, last -1.
  ds_wr16(LM_RANK_COUNT, 0);
  EXPECT_EQ(rank_first(0), 0);
  EXPECT_EQ(rank_last(0), -1);
  // As a signed word this is -1, and it must give the same empty answer as a count of 0.
  ds_wr16(LM_RANK_COUNT, 0xFFFF);
  EXPECT_EQ(rank_first(1), 0);
  EXPECT_EQ(rank_last(1), -1);
}

TEST_F(Ranks, LoadingTwiceTakesNewBlocksAndKeepsTheFirst) {
  plant(kit::lm_rank_file(FIVE));
  ranks_load();
  // Saved now because the second load overwrites both words.
  const uint16_t records = ds_rd16(LM_RANK_RECORDS), text = ds_rd16(LM_RANK_TEXT);
  const uint16_t first_name = rank_name(4);
  plant(kit::lm_rank_file({{"PRIVATE", 2, 1, 1}}));
  ranks_load();
  EXPECT_NE(ds_rd16(LM_RANK_RECORDS), records);
  EXPECT_NE(ds_rd16(LM_RANK_TEXT), text);
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, rank_name(0))), "PRIVATE");
  // The first load's blocks were not freed: its names are still there.
  EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, first_name)), "CAPTAIN");
}

TEST_F(Ranks, AMissingFileStopsAtLine47) {
  // The length of 6 takes in the closing NUL. The name parts are put in memory by hand, without
  // plant, so that no file goes with them.
  g.put(LM_RANK_BASE, std::string("RANKS", 6));
  g.put(LM_RANK_EXT, std::string("DAT", 4));
  const kit::LmStop s = kit::lm_stop([] { ranks_load(); });
  EXPECT_EQ(s.module, kit::lm_module_text(0x4E8A));
  EXPECT_EQ(s.line, 47);
}

TEST_F(Ranks, DamagedFilesAreRefusedNamingTheFile) {
  const std::string whole = kit::lm_rank_file(FIVE);
  std::string bad_name = whole;
  bad_name[2] = 100;  // rank 0's name past the names
  // Cutting the last byte alone would be caught as a file ending inside its names. Lowering the
  // size word to match lets the load get as far as the check for a name's end.
  std::string unended = whole.substr(0, whole.size() - 1);
  unended[2 + 30] = static_cast<char>(unended[2 + 30] - 1);  // size word one less: the last name loses its end
  std::string huge = whole;
  huge[0] = '\x00';
  huge[1] = '\x80';  // count -32768
  struct Case {
    const char* what;
    std::string file;
    const char* fault;
  };
  // The cuts follow the layout: a 2-byte count, five 6-byte records, a 2-byte text size, then the
  // names. So 2 + 6 * 4 + 3 stops halfway through the fifth record.
  const Case cases[] = {
      {"ends in the records", whole.substr(0, 2 + 6 * 4 + 3), "inside its ranks"},
      {"ends before the text size", whole.substr(0, 2 + 30 + 1), "text size"},
      {"ends in the names", whole.substr(0, whole.size() - 2), "inside its names"},
      {"name past the names", bad_name, "rank 0"},
      {"last name without end", unended, "no end"},
      {"negative count", huge, "-32768"},
  };
  for (const Case& c : cases) {
    plant(c.file);
    const std::string s = kit::lm_stop_text([] { ranks_load(); });
    EXPECT_NE(s.find("RANKS.DAT"), std::string::npos) << c.what << ": " << s;
    EXPECT_NE(s.find(c.fault), std::string::npos) << c.what << ": " << s;
  }
}

}  // namespace

}  // namespace test_campaign_ranks
