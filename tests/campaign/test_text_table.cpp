// Merged text tables from a base text file and its module files, the
// string lookups, the far read through the transfer buffer and the
// low-level registrations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/counted_stream.h"
#include "campaign/dated_list.h"
#include "campaign/shell_util.h"
#include "campaign/text_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/volume.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_texts.h"

namespace test_campaign_text_table {

namespace {

// Builds text files for a base and its numbered modules, merges them with text_load and checks the
// count and strings of the resulting table. The third argument of text_load decides the layout: a
// nonzero value reserves that many ids for each module, while 0 packs the modules one after
// another. Damaged or oversized input must stop at one shared line, so the file named in the
// stop's note tells the cases apart. The last tests cover reading into far memory in whole items
// and finding registered routines by address.
std::vector<std::string> numbered(const std::string& prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// The game is declared before the two names because their initialisers call it, and members are
// initialised in declaration order.
class TextTable : public ::testing::Test {
 protected:
  kit::LmGame g;
  uint16_t base = g.str("TXT"), ext = g.str("DAT");
  void write(int module, const std::string& bytes) { kit::lm_write_module(g.dir(), "TXT", module, "DAT", bytes); }
  std::string at(far_ptr block, int16_t i) { return kit::far_cstr(text_get(block, i)); }
};

TEST_F(TextTable, IdBlockReservesASpanPerModule) {
  // Bit 0 of the mask stands for module 1, so 0x02 installs module 2 alone. The second argument is
  // the number of modules.
  g.modules(0x02, 2);  // only module 2 installed
  write(0, kit::lm_text_file(numbered("base", 40)));
  write(2, kit::lm_text_file({"two-a", "two-b", "two-c"}));
  const far_ptr t = text_load(base, ext, 15);
  // 40 base strings plus two spans of 15 make 70. Module 1 would own 40-54, and module 2 starts at
  // 40 + 15 = 55, with its three strings at 55-57.
  ASSERT_EQ(text_count(t), 70);
  EXPECT_EQ(at(t, 0), "base0");
  EXPECT_EQ(at(t, 39), "base39");
  for (int16_t id = 40; id < 55; ++id) EXPECT_EQ(at(t, id), "base0") << id;  // unused ids: offset 0
  EXPECT_EQ(at(t, 55), "two-a");
  EXPECT_EQ(at(t, 57), "two-c");
  for (int16_t id = 58; id < 70; ++id) EXPECT_EQ(at(t, id), "base0") << id;
  text_free(t);
}

TEST_F(TextTable, WithoutIdBlockModulesFollowEachOtherAndMissingOnesAddNothing) {
  g.modules(0x07, 3);  // modules 1-3 installed, module 2's file missing
  write(-1, kit::lm_text_file({"zero"}));  // module 0 as the base name alone
  write(1, kit::lm_text_file({"one-a", "", "one-c"}));
  write(3, kit::lm_text_file({"three"}));
  write(4, kit::lm_text_file({"not installed"}));
  const far_ptr t = text_load(base, ext, 0);
  // One string from the base, three from module 1 and one from module 3 make 5. Module 2 adds no
  // gap, and module 4 is outside the mask although its file exists.
  ASSERT_EQ(text_count(t), 5);
  const char* want[] = {"zero", "one-a", "", "one-c", "three"};
  for (int16_t i = 0; i < 5; ++i) EXPECT_EQ(at(t, i), want[i]) << i;
  text_free(t);
}

TEST_F(TextTable, InstalledModuleWithoutFileKeepsItsSpan) {
  g.modules(0x03, 2);  // modules 1 and 2 installed, module 1's file missing
  write(0, kit::lm_text_file({"a", "b"}));
  write(2, kit::lm_text_file({"c"}));
  const far_ptr t = text_load(base, ext, 4);
  ASSERT_EQ(text_count(t), 2 + 2 * 4);
  // Module 1's empty span takes 2-5, so module 2 begins at 2 + 4 = 6. Ids in the empty span read
  // as string 0.
  EXPECT_EQ(at(t, 6), "c");
  EXPECT_EQ(at(t, 2), "a");
  text_free(t);
}

TEST_F(TextTable, IndexOutsideTheTableStops) {
  write(0, kit::lm_text_file({"a", "b"}));
  const far_ptr t = text_load(base, ext, 0);
  // With two strings, -1 and 2 are the nearest indices on either side of the valid range.
  for (int16_t i : {int16_t{-1}, int16_t{2}})
    EXPECT_EQ(kit::lm_stop_text([&] { text_get(t, i); }), "M4E9C.C:32") << i;
}

// Files whose contents do not fit the table they would make.
TEST(TextTableRefusal, DamagedFilesAreRefusedNamingTheFile) {
  const std::string good = kit::lm_text_file({"x", "y"});
  const struct {
    const char* what;
    int module;           // the damaged module (-1: none written for module 0)
    std::string bytes;
    uint16_t id_block;
    const char* file;
  } cases[] = {
      {"module 0 missing with an id block", -1, "", 3, "DAT\\TXT.DAT"},
      {"more strings than the id block", 2, kit::lm_text_file(numbered("s", 4)), 3, "DAT\\TXT2.DAT"},
      {"offset beyond the characters", 2, kit::lm_text_file_raw(2, {0, 9}, std::string("a\0b\0", 4)), 0,
       "DAT\\TXT2.DAT"},
      {"characters without a final NUL", 2, kit::lm_text_file_raw(1, {0}, "abc"), 0, "DAT\\TXT2.DAT"},
      {"fewer offsets than the count", 2, kit::lm_text_file_raw(5, {0}, ""), 0, "DAT\\TXT2.DAT"},
      {"strings without characters", 2, kit::lm_text_file_raw(1, {0}, ""), 0, "DAT\\TXT2.DAT"},
      {"no count word", 0, "\x01", 0, "DAT\\TXT0.DAT"},
  };
  for (const auto& c : cases) {
    // A new game for each case keeps one case's files and loaded state out of the next.
    kit::LmGame fresh;
    fresh.modules(0x02, 2);
    const uint16_t b = fresh.str("TXT"), e = fresh.str("DAT");
    if (c.module != 0) kit::lm_write_module(fresh.dir(), "TXT", 0, "DAT", good);
    if (c.module == 2) kit::lm_write_module(fresh.dir(), "TXT", 2, "DAT", c.bytes);
    if (c.module == 0) kit::lm_write_module(fresh.dir(), "TXT", 0, "DAT", c.bytes);
    // The good base file was written above for this case too, so it is removed here. Module 2
    // stays good, which leaves the missing base as the only fault. The stop then names TXT.DAT,
    // the form without a number.
    if (c.module == -1) {
      std::filesystem::remove(fresh.dir().path() / kit::lm_module_path("TXT", 0, "DAT"));
      kit::lm_write_module(fresh.dir(), "TXT", 2, "DAT", good);
    }
    const kit::LmStop s = kit::lm_stop([&] { text_load(b, e, c.id_block); });
    EXPECT_TRUE(s.asserted) << c.what;
    EXPECT_EQ(s.module, "M4E9C.C") << c.what;
    EXPECT_EQ(s.line, 32) << c.what;
    EXPECT_EQ(s.note, c.file) << c.what;
  }
}

TEST_F(TextTable, TableBeyondSixtyFourKibIsRefused) {
  // Each file fits 64 KiB by itself, but 40001 and 30001 bytes with their NULs make 70002, above
  // 65536.
  write(0, kit::lm_text_file({std::string(40000, 'a')}));
  g.modules(0x01, 1);
  write(1, kit::lm_text_file({std::string(30000, 'b')}));
  EXPECT_EQ(kit::lm_stop_text([&] { text_load(base, ext, 0); }), "M4E9C.C:32");
}

TEST_F(TextTable, FarReadGoesThroughTheBufferInWholeItems) {
  std::string bytes;
  // The cast keeps the low byte of i * 7, so neighbouring bytes differ and a misplaced piece shows
  // up.
  for (int i = 0; i < 400; ++i) bytes += static_cast<char>(i * 7);
  g.dir().write("R.BIN", bytes);
  const far_ptr dst = xfarmalloc(400);
  const struct {
    uint16_t size, n;
    // For size 3 the 400-byte file holds 133 whole items, 399 bytes, with one byte left over.
    uint16_t want;  // items delivered
  } cases[] = {
      {1, 0, 0},      // nothing asked
      {1, 300, 300},  // three buffers
      {3, 200, 133},  // the file ends inside item 134
      {129, 2, 0},    // no item fits the buffer
      {0, 5, 0},
  };
  for (const auto& c : cases) {
    // Refilling with 0xEE lets the check after the loop see a byte written past the delivered
    // items. For size 3 that is byte 399, where the file holds 0xE9, so a stray partial item would
    // be noticed.
    for (uint32_t i = 0; i < 400; ++i) lin_wr8(far_lin(dst) + i, 0xEE);
    // Opening the file anew starts each case at byte 0.
    const uint16_t h = my_fopen(g.str("R.BIN"), LM_EMD_MODE);
    ASSERT_NE(h, 0);
    EXPECT_EQ(lm_fread_far_1193(dst, c.size, c.n, h), c.want) << c.size << "x" << c.n;
    const uint32_t got = uint32_t{c.want} * c.size;
    for (uint32_t i = 0; i < got; ++i) ASSERT_EQ(lin_rd8(far_lin(dst) + i), static_cast<uint8_t>(bytes[i])) << i;
    EXPECT_EQ(lin_rd8(far_lin(dst) + got), 0xEE);
    my_fclose(h);
  }
}

TEST(LowLevelCodeptrs, TheShellsDataFindsAllFourRoutines) {
  kit::LmGame g;
  // The high word of each address is the segment and the low word the offset.
  for (uint32_t a : {FA_LIST_DATED_MARKER, FA_TEXT_READ_COUNT, FA_TEXT_MEASURE, FA_TEXT_READ_FILE})
    EXPECT_NE(codeptr_lookup_near(static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(a)), nullptr) << std::hex << a;
}

}  // namespace

}  // namespace test_campaign_text_table
