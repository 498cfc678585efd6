// Numbered name lists on kit files: list 0 and the module lists placed by
// their share of the table, list 1's suffix, absent modules left 0, the
// load's assertions, a list that lacks its end entry or its last NUL
// ending at its file's end, and the table freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_start.h"
#include "shell/lm_start.h"

namespace test_shell_namelist {

namespace {

// Fixture for the list loads: the tests plant their files with write, pass the load a 16-bit
// offset of the base name, and get back the offset of a table that they read while it is still
// allocated and then hand to namelist_free.
struct ShellNameList : ::testing::Test {
  kit::ShellRig r;
  uint16_t base = 0;
  void SetUp() override {
    kit::plant_shell_start_names(r.lm());
    ds_wr16(layout_var(G_vol_active), 0);
    base = r.str("NL");
  }
  void write(const std::string& file, const kit::Bytes& b) const {
    r.dir().write("LST/" + file + ".LST", std::string(b.begin(), b.end()));
  }
  // The table's entries as texts ("" for 0).
  static std::vector<std::string> entries(uint16_t table, int total) {
    // An entry is a four-byte far pointer, hence the step of 4. A zero pointer becomes an empty
    // text, so unfilled slots can be compared in the same vector as the names.
    std::vector<std::string> out;
    for (int i = 0; i < total; ++i) {
      const far_ptr p = ds_rd32(static_cast<uint16_t>(table + 4 * i));
      out.push_back(p == 0 ? "" : kit::far_cstr(p));
    }
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(ShellNameList, MaskZeroLoadsListZeroOnly) {
  write("NL0", kit::namelist_file({"ALPHA", "BETA"}));
  write("NL1B", kit::namelist_file({"ONE"}));
  // The total of 19 is three slots for list 0 plus two for each of eight modules. NL1B exists, but
  // with mask 0 its slot 3 must stay 0.
  const uint16_t t = lm_namelist_load(base, 0, 3 + 8 * 2, 2);
  Names want(19, "");
  want[0] = "ALPHA";
  want[1] = "BETA";
  EXPECT_EQ(entries(t, 19), want);
  namelist_free(t);
}

TEST_F(ShellNameList, ModuleListsFillTheirSharesAndListOneHasItsSuffix) {
  write("NL0", kit::namelist_file({"A0", "B0", "C0"}));
  write("NL1B", kit::namelist_file({"M1"}));
  write("NL3", kit::namelist_file({"M3A", "M3B"}));
  write("NL8", kit::namelist_file({"M8"}));
  // Bit m - 1 of the mask selects module m, and its share starts at 3 + (m - 1) * 2: 0x85 has bits
  // 0, 2 and 7 set, giving slots 3, 7 and 17. Modules 1 and 8 bring one name for two slots, so
  // slots 4 and 18 stay 0.
  const uint16_t t = lm_namelist_load(base, 0x85, 3 + 8 * 2, 2);  // modules 1, 3 and 8
  Names want(19, "");
  want[0] = "A0", want[1] = "B0", want[2] = "C0";
  want[3] = "M1";
  want[3 + 2 * 2] = "M3A", want[3 + 2 * 2 + 1] = "M3B";
  want[3 + 7 * 2] = "M8";
  EXPECT_EQ(entries(t, 19), want);
  namelist_free(t);
}

TEST_F(ShellNameList, ListsWithoutTheirEndEndAtTheirFile) {
  kit::Bytes l0 = kit::namelist_file({"FIRST", "LAST"}, false);
  l0.pop_back();  // the last name without its NUL
  write("NL0", l0);
  write("NL2", kit::namelist_file({"NEXT"}, false));
  // Mask 0x02 is module 2 alone, whose single slot is 4 + 1 = 5. List 0 fills two of its four
  // slots, and 2 and 3 stay 0.
  const uint16_t t = lm_namelist_load(base, 0x02, 4 + 8 * 1, 1);
  Names want(12, "");
  want[0] = "FIRST", want[1] = "LAST", want[4 + 1] = "NEXT";
  EXPECT_EQ(entries(t, 12), want);
  namelist_free(t);
}

TEST_F(ShellNameList, BrokenListsStopWithTheirLine) {
  struct Case {
    const char* what;
    std::string base;
    uint16_t modules;
    std::vector<std::pair<std::string, kit::Bytes>> files;
    long line;
  };
  const kit::Bytes ok = kit::namelist_file({"X"});
  const Case cases[] = {
      {"base too long", "LONGBASE", 0, {{"LONGBASE0", ok}}, GLUE_LINE_LONG_NAME},
      {"list 0 missing", "NL", 0, {}, GLUE_LINE_NO_LIST},
      {"list 0 empty", "NL", 0, {{"NL0", {}}}, GLUE_LINE_NO_LIST},
      {"module list missing", "NL", 0x10, {{"NL0", ok}}, GLUE_LINE_NO_LIST},
      {"empty name", "NL", 0, {{"NL0", kit::Bytes{'A', 0, 0, '\n', 0}}}, GLUE_LINE_EMPTY_NAME},
      {"too many in list 0", "NL", 0, {{"NL0", kit::namelist_file({"A", "B", "C"})}}, GLUE_LINE_TOO_MANY},
      {"too many in a module", "NL", 1, {{"NL0", ok}, {"NL1B", kit::namelist_file({"A", "B"})}},
       GLUE_LINE_TOO_MANY},
  };
  for (const Case& c : cases) {
    // The directory is emptied so that a case sees only its own files; an NL0 left over would hide
    // a missing list.
    std::filesystem::remove_all(r.dir().path() / "LST");
    for (const auto& [name, bytes] : c.files) write(name, bytes);
    const uint16_t b = r.str(c.base);
    // Room for two names in list 0 and one per module, so three names or two respectively are one
    // too many. Mask 0x10 asks for module 5, which has no file.
    const kit::LmStop stop = kit::lm_stop([&] { lm_namelist_load(b, c.modules, 2 + 8 * 1, 1); });
    EXPECT_TRUE(stop.asserted) << c.what;
    EXPECT_EQ(stop.module, kit::lm_module_text(0x4DE2)) << c.what;
    EXPECT_EQ(stop.line, c.line) << c.what;
  }
}

TEST_F(ShellNameList, FreeGivesTheTableBack) {
  write("NL0", kit::namelist_file({"A"}));
  const uint16_t t1 = lm_namelist_load(base, 0, 9, 1);
  namelist_free(t1);
  const uint16_t t2 = lm_namelist_load(base, 0, 9, 1);
  // An equal offset shows that the first table's block was released and handed out again; a block
  // still held could not be reused.
  EXPECT_EQ(t2, t1);
  namelist_free(t2);
}

}  // namespace

}  // namespace test_shell_namelist
