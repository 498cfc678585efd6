// Screen strings: the block reused or replaced by size, the saved level for
// a screen shown on top, strings copied into the string ring, and files that
// do not fit the block their caller gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_screen_strings {

namespace {

// Checks the routines that load a screen's strings into a DOS memory block and hand them out by
// index. Each test writes string files into a game folder, loads them by name with a block size,
// then reads the current block pointer and size from the data segment to see what was kept,
// replaced or freed. Stops are caught as text and searched for the expected wording. The pointer
// and size are shared state that one load leaves for the next, so the order of calls within a test
// matters.
const std::vector<std::string> MAIN = {"FLY", "ROSTER", "", "QUIT"};
const std::vector<std::string> TOP = {"OK", "CANCEL"};

struct ScreenStrings : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so no block or size carries over from one test
  // to another.
  kit::LmGame g;
  uint16_t main_name = 0, top_name = 0;
  void SetUp() override {
    kit::plant_lm_string_modes(g);
    main_name = g.str("MAIN.SCD");
    top_name = g.str("TOP.SCD");
    g.dir().write("MAIN.SCD", kit::lm_scd_file(MAIN));
    g.dir().write("TOP.SCD", kit::lm_scd_file(TOP));
  }
  static void expect_strings(const std::vector<std::string>& want) {
    for (size_t i = 0; i < want.size(); ++i) {
      const far_ptr s = scd_string(static_cast<int16_t>(i));
      EXPECT_EQ(kit::far_cstr(s), want[i]) << i;
      // The copy lies in the string ring of the data segment.
      EXPECT_EQ(far_seg(s), cur_dgroup);
      EXPECT_GE(far_off(s), LM_STR_RING);
      // Only the start of the copy is held to the ring's range; the end bound is exclusive.
      EXPECT_LT(far_off(s), LM_STR_RING_END);
    }
  }
};

TEST_F(ScreenStrings, LoadedStringsSitAfterTheOffsetsAndAreCopiedIntoTheRing) {
  scd_load(main_name, 100);
  const far_ptr block = ds_rd32(LM_SCD_CURRENT);
  EXPECT_EQ(ds_rd16(LM_SCD_SIZE), 100);
  EXPECT_EQ(far_rd16(block), MAIN.size());
  // String 1 at block + 2 + 2n + offset: 2 + 8 + 4.
  EXPECT_EQ(kit::far_cstr(make_far(far_seg(block), static_cast<uint16_t>(far_off(block) + 14))), "ROSTER");
  expect_strings(MAIN);
}

// The size acts as a high-water mark: 100, 100 and 60 share one block and the size stays 100,
// while 200 exceeds it and brings a new block.
TEST_F(ScreenStrings, ABlockIsReusedUpToItsSizeAndReplacedBeyondIt) {
  scd_load(main_name, 100);
  const far_ptr first = ds_rd32(LM_SCD_CURRENT);
  scd_load(top_name, 100);
  scd_load(main_name, 60);
  EXPECT_EQ(ds_rd32(LM_SCD_CURRENT), first);
  EXPECT_FALSE(kit::lm_dos_block_free(first));
  EXPECT_EQ(ds_rd16(LM_SCD_SIZE), 100);
  expect_strings(MAIN);
  // A block held after the first keeps the larger one from taking its place.
  const far_ptr held = dos_alloc(16, 0, 0);
  scd_load(top_name, 200);
  EXPECT_TRUE(kit::lm_dos_block_free(first));
  EXPECT_NE(ds_rd32(LM_SCD_CURRENT), first);
  EXPECT_EQ(ds_rd16(LM_SCD_SIZE), 200);
  expect_strings(TOP);
  dos_free(held);
}

TEST_F(ScreenStrings, PushLoadNewAndPopRestoreTheFirstScreen) {
  scd_load(main_name, 80);
  const far_ptr first = ds_rd32(LM_SCD_CURRENT);
  scd_push();
  scd_load_new(top_name, 40);
  const far_ptr top = ds_rd32(LM_SCD_CURRENT);
  EXPECT_NE(top, first);
  // The second load asked for 40, yet the size word still reads 80: it goes on describing the
  // first screen's block, which the pop makes current again.
  EXPECT_EQ(ds_rd16(LM_SCD_SIZE), 80);
  expect_strings(TOP);
  scd_pop();
  EXPECT_EQ(ds_rd32(LM_SCD_CURRENT), first);
  EXPECT_TRUE(kit::lm_dos_block_free(top));
  expect_strings(MAIN);
}

TEST_F(ScreenStrings, StopsOfTheLoadsAndOfAStringOutsideTheBlock) {
  const uint16_t none = g.str("NONE.SCD");
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
    // Checked both ways: the stop text must contain "not ported" when true and must lack it when
    // false.
    bool not_ported;
  };
  // The case that needs nothing loaded comes first, ahead of any call to a load.
  const Case cases[] = {
      {"nothing loaded", [] { scd_string(0); }, "no screen strings", false},
      {"size 0", [this] { scd_load(main_name, 0); }, "scd_load: assertion at line 96 for MAIN.SCD", true},
      {"missing", [none] { scd_load(none, 50); }, "scd_load: assertion at line 115 for NONE.SCD", true},
      {"missing on top", [none] { scd_load_new(none, 50); }, "scd_load_new: assertion at line 139 for NONE.SCD",
       true},
  };
  for (const Case& c : cases) {
    const std::string s = kit::lm_stop_text(c.call);
    EXPECT_NE(s.find(c.text), std::string::npos) << c.what << ": " << s;
    EXPECT_EQ(s.find("not ported") != std::string::npos, c.not_ported) << c.what << ": " << s;
  }
  scd_load(main_name, 50);
  // MAIN has indices 0 to 3, so 4 is the first past the end and -1 lies just below the start.
  for (int16_t i : {int16_t{4}, int16_t{-1}})
    EXPECT_NE(kit::lm_stop_text([i] { scd_string(i); }).find("outside"), std::string::npos) << i;
}

TEST_F(ScreenStrings, FilesThatDoNotFitTheirBlockAreRefusedNamingTheFile) {
  const std::string whole = kit::lm_scd_file(MAIN);
  const size_t need = kit::lm_scd_block_bytes(MAIN);
  // The text takes 4 + 7 + 1 + 5 = 17 bytes with terminators. Dropping the last byte and lowering
  // the size word to 16 keeps the two in agreement, so the load gets past the length check and
  // meets the missing terminator instead.
  std::string unended = whole.substr(0, whole.size() - 1);
  unended[10] = static_cast<char>(unended[10] - 1);  // size word one less: QUIT loses its end
  struct Case {
    const char* what;
    std::string file;
    uint16_t size;
    const char* fault;
  };
  const Case cases[] = {
      {"one byte too many", whole, static_cast<uint16_t>(need - 1), "do not fit the block"},
      {"offsets too many", whole, 9, "do not fit the block"},
      {"ends in the offsets", whole.substr(0, 5), 100, "inside its offsets"},
      {"ends in the text", whole.substr(0, whole.size() - 1), 100, "inside its text"},
      {"last string without end", unended, 100, "string 3 has no end"},
  };
  for (const Case& c : cases) {
    g.dir().write("BAD.SCD", c.file);
    const uint16_t bad = g.str("BAD.SCD");
    for (bool on_top : {false, true}) {
      const std::string s = kit::lm_stop_text([&] { on_top ? scd_load_new(bad, c.size) : scd_load(bad, c.size); });
      EXPECT_NE(s.find("BAD.SCD"), std::string::npos) << c.what << ": " << s;
      EXPECT_NE(s.find(c.fault), std::string::npos) << c.what << ": " << s;
    }
    // Forget the block between cases. A remembered size of 100 would let the exact-fit load at the
    // end reuse a larger block and prove nothing about the limit.
    ds_wr16(LM_SCD_SIZE, 0);
    ds_wr32(LM_SCD_CURRENT, 0);
  }
  // Exactly the block's size fits.
  scd_load(main_name, static_cast<uint16_t>(need));
  expect_strings(MAIN);
}

}  // namespace

}  // namespace test_campaign_screen_strings
