// Text-list sets: the base file and module variants in one far block with
// an index of far string pointers, the module suffix, and the return of
// both blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/res_set.h"
#include "kit/kit_heap.h"
#include "kit/kit_types.h"

namespace test_dos_res_set {

namespace {

std::string far_text(far_ptr p) {
  std::string s;
  for (uint32_t l = far_lin(p); lin_rd8(l) != 0; ++l) s += static_cast<char>(lin_rd8(l));
  return s;
}

struct ResSet : ::testing::Test {
  kit::TypesGame g;
  uint16_t name = g.f().str("SET");
  // n = 20, c = 2: the base file owns entries 0-3, variant k + 1 entries
  // 4 + 2k and 5 + 2k.
  uint16_t load(uint8_t mask) { return res_load_set(name, mask, 20, 2); }
  std::string entry(uint16_t index, uint16_t i) {
    const far_ptr p = ds_rd32(static_cast<uint16_t>(index + 4 * i));
    return p == 0 ? "(none)" : far_text(p);
  }
  size_t used_blocks() {
    size_t n = 0;
    for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
    return n;
  }
};

TEST_F(ResSet, BaseAndSelectedVariantsInOneBlock) {
  g.write("SET0.TXT", kit::text_list({"zero", "one"}));
  g.write("SET1.TXT", kit::text_list({"v1a", "v1b"}));
  g.write("SET3.TXT", kit::text_list({"v3a"}));
  g.write("SET8.TXT", kit::text_list({"v8a", "v8b"}));
  const uint16_t index = load(0x85);  // variants 1, 3 and 8
  EXPECT_EQ(entry(index, 0), "zero");
  EXPECT_EQ(entry(index, 1), "one");
  EXPECT_EQ(entry(index, 2), "(none)");
  EXPECT_EQ(entry(index, 4), "v1a");
  EXPECT_EQ(entry(index, 5), "v1b");
  EXPECT_EQ(entry(index, 6), "(none)");
  EXPECT_EQ(entry(index, 8), "v3a");
  EXPECT_EQ(entry(index, 18), "v8a");
  EXPECT_EQ(entry(index, 19), "v8b");
  // Entry 0 is the block's start; the files follow one another.
  const far_ptr base = ds_rd32(index);
  EXPECT_EQ(far_off(base), 0);
  EXPECT_EQ(far_lin(ds_rd32(static_cast<uint16_t>(index + 16))), far_lin(base) + 10);
  res_free(index);
}

TEST_F(ResSet, AnInstalledModulesVariantCarriesTheSuffix) {
  g.write("SET0.TXT", kit::text_list({"base"}));
  g.write("SET2.TXT", kit::text_list({"plain"}));
  g.write("SET2M.TXT", kit::text_list({"module"}));
  ds_wr8(KV_MODULES_MASK, 0x02);  // add-on module 2 installed
  uint16_t index = load(0x02);
  EXPECT_EQ(entry(index, 6), "module");
  res_free(index);
  // Not selected: not read, whatever is installed.
  index = load(0x00);
  EXPECT_EQ(entry(index, 6), "(none)");
  res_free(index);
  ds_wr8(KV_MODULES_MASK, 0);
  index = load(0x02);
  EXPECT_EQ(entry(index, 6), "plain");
  res_free(index);
}

TEST_F(ResSet, MissingFilesLeaveTheirEntriesZeroAndEveryBlockReturns) {
  const size_t blocks = used_blocks();
  const uint32_t dos_free = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  // No base file, one selected variant: only its slot is indexed.
  g.write("SET4.TXT", kit::text_list({"four"}));
  uint16_t index = load(0x08);
  EXPECT_EQ(entry(index, 0), "(none)");
  EXPECT_EQ(entry(index, 10), "four");
  res_free(index);
  EXPECT_EQ(used_blocks(), blocks);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_free);
  // Nothing at all: an index of zeros.
  g.remove("SET4.TXT");
  index = load(0xFF);
  for (uint16_t i = 0; i < 20; ++i) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(index + 4 * i)), 0u) << i;
  res_free(index);
  EXPECT_EQ(used_blocks(), blocks);
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), dos_free);
}

// Each file indexes only its own slot: strings past it are dropped rather
// than written over the next file's entries; a string without its end
// inside the file is not indexed.
TEST_F(ResSet, WalksStayInsideTheirFileAndTheirSlot) {
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("s" + std::to_string(i));
  g.write("SET0.TXT", kit::text_list(many));
  g.write("SET1.TXT", std::string("ok\0cut", 6));
  g.write("SET2.TXT", kit::text_list({"a", "b", "c"}));
  uint16_t index = load(0x03);
  EXPECT_EQ(entry(index, 3), "s3");
  EXPECT_EQ(entry(index, 4), "ok");
  EXPECT_EQ(entry(index, 5), "(none)");
  EXPECT_EQ(entry(index, 6), "a");
  EXPECT_EQ(entry(index, 7), "b");
  for (uint16_t i = 8; i < 20; ++i) EXPECT_EQ(entry(index, i), "(none)") << i;
  res_free(index);
  // Variant 1 absent: the base's spill does not reach its slot either.
  index = load(0x00);
  EXPECT_EQ(entry(index, 4), "(none)");
  res_free(index);
}

TEST_F(ResSet, ResChainCountsAndStores) {
  const std::string list = kit::text_list({"a", "", "ccc"});
  const uint16_t at = g.f().plant(std::vector<uint8_t>(list.begin(), list.end()));
  const far_ptr p = make_far(cur_dgroup, at);
  EXPECT_EQ(res_chain(p, 0), 3);
  const uint16_t table = g.f().plant(std::vector<uint8_t>(12, 0));
  EXPECT_EQ(res_chain(p, table), 3);
  EXPECT_EQ(ds_rd32(table), p);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(table + 4)), make_far(cur_dgroup, static_cast<uint16_t>(at + 2)));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(table + 8)), make_far(cur_dgroup, static_cast<uint16_t>(at + 3)));
  EXPECT_EQ(res_chain(make_far(cur_dgroup, g.f().str("\n")), 0), 0);
}

}  // namespace

}  // namespace test_dos_res_set
