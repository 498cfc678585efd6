// Module file sets and the installed-module bytes: the iteration over the
// mask, the highest module cached once, and the files a set opens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"

namespace test_campaign_module_files {

namespace {

TEST(ModuleFiles, IterationWalksTheMaskAndStaysAtNine) {
  kit::LmGame g;
  g.modules(0x05, 3);
  module_iter_reset();
  EXPECT_EQ(module_iter_next(), 1);
  EXPECT_EQ(module_iter_next(), 3);
  EXPECT_EQ(module_iter_next(), 9);
  EXPECT_EQ(module_iter_next(), 9);
  g.modules(0x80, 8);
  EXPECT_EQ(module_iter_next(), 8);
  EXPECT_EQ(module_iter_next(), 9);  // position 8: nothing is left
  module_set_active(5);
  EXPECT_EQ(module_active(), 5);
  EXPECT_EQ(module_latest(), 8);
}

TEST(ModuleFiles, HighestModuleIsComputedOnce) {
  kit::LmGame g;
  const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0}, {0x01, 1}, {0x05, 3}, {0x80, 8}, {0xFF, 8}, {0x42, 7}};
  for (const auto& [mask, highest] : cases) {
    g.modules(mask, 0);
    EXPECT_EQ(module_highest(), highest) << int{mask};
    ds_wr8(LM_INSTALLED_MODULES, 0xFF);  // the cached value stays
    EXPECT_EQ(module_highest(), highest) << int{mask};
  }
}

std::vector<std::pair<uint16_t, uint16_t>> g_seen;
uint16_t record_file(uint16_t file, uint16_t module) {
  g_seen.emplace_back(file, module);
  return static_cast<uint16_t>(10 + module);
}
constexpr uint32_t TEST_FILE_CB = 0x0F000020;

TEST(ModuleFiles, SetOpensBaseAndInstalledModulesUpToTheHighest) {
  kit::LmGame g;
  // Base with the digit 0 is preferred to the base alone; module 2 is not
  // installed and stays closed though its file exists.
  kit::write_lm_module(g.dir(), "SET", "DAT", 0, "zero");
  kit::write_lm_module(g.dir(), "SET", "DAT", -1, "alone!");
  kit::write_lm_module(g.dir(), "SET", "DAT", 1, "one");
  kit::write_lm_module(g.dir(), "SET", "DAT", 2, "twotwo");
  kit::write_lm_module(g.dir(), "SET", "DAT", 3, "three33");
  g.modules(0x05, 6);
  const uint16_t set = g.str(std::string(MODULE_FILE_SET_BYTES, 'x'));
  EXPECT_EQ(open_module_files(set, g.str("SET"), g.str("DAT")), 6);
  for (int m = 0; m < RT_MODULES; ++m)
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(set + 2 * m)) != 0, m == 0 || m == 1 || m == 3) << m;
  EXPECT_EQ(files_total(set, 0), 4 + 3 + 7);

  codeptr_register(PROG_LM, TEST_FILE_CB, codeptr_thunk<record_file>);
  g_seen.clear();
  files_foreach(set, codeptr_far(TEST_FILE_CB));
  ASSERT_EQ(g_seen.size(), 9u);  // absent files included
  for (uint16_t m = 0; m < 9; ++m) {
    EXPECT_EQ(g_seen[m].second, m);
    EXPECT_EQ(g_seen[m].first, ds_rd16(static_cast<uint16_t>(set + 2 * m)));
  }
  EXPECT_EQ(files_total(set, codeptr_far(TEST_FILE_CB)), 10 + 11 + 13);
  files_close(set);

  // Without the digit-0 file the base alone is module 0.
  kit::remove_lm_module(g.dir(), "SET", "DAT", 0);
  g.modules(0, 0);
  EXPECT_EQ(open_module_files(set, g.str("SET"), g.str("DAT")), 0);
  EXPECT_EQ(files_total(set, 0), 6);
  files_close(set);
}

}  // namespace

}  // namespace test_campaign_module_files
