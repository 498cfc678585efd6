// Record tables: one id space over the base file and the extension
// modules, the four loader variants answering alike, the swaps of a
// one-module table, the resident texts, and the refusals of tables that do
// not fit a block and of damaged module files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"

namespace test_campaign_record_table {

namespace {

// The table "TAB.DAT" of 4-byte tagged records in the game folder.
class RecordTable : public ::testing::Test {
 protected:
  kit::LmGame g;
  uint16_t base = g.str("TAB"), ext = g.str("DAT");
  far_ptr list = make_far(cur_dgroup, g.str(std::string(DATED_LIST_BYTES, 'L')));

  void write(int module, const kit::LmModuleFile& f) { write_raw(module, f.bytes()); }
  void write_raw(int module, const std::string& bytes) { kit::write_lm_module(g.dir(), "TAB", "DAT", module, bytes); }
  // A list table's file holds elements; the tagged records serve as raw
  // 4-byte elements.
  uint16_t load(uint16_t loader, uint16_t content, uint16_t block = 0, uint16_t size = kit::LM_TAGGED_REC_BYTES) {
    return table_load(base, ext, size, block, loader, content, (content & TC_LIST) ? list : 0, 0, 0);
  }
  static uint16_t desc_byte(uint16_t h, uint16_t field) { return ds_rd8(static_cast<uint16_t>(rt_desc(h) + field)); }
};

// The rule of the id space, written out: module 0 owns 0..count[0]-1, then
// each extension module a span of the id block (or of its count when the
// block is 0); an id past the module's count is a gap (module -1 here).
struct Where {
  int module = -1, index = -1;
};
Where where(const int (&counts)[9], int block, int id) {
  if (id < 0) return {};
  if (id < counts[0]) return {0, id};
  int start = counts[0];
  for (int k = 1; k <= 8; ++k) {
    const int span = block != 0 ? block : counts[k];
    if (id < start + span) return id - start < counts[k] ? Where{k, id - start} : Where{};
    start += span;
  }
  return {};
}

TEST_F(RecordTable, EveryLoaderAnswersTheSameRecordAndTextForEveryId) {
  // Module 1 absent, modules 0, 2 and 3 present.
  const int counts[9] = {3, 0, 2, 1, 0, 0, 0, 0, 0};
  for (int m : {0, 2, 3}) write(m, kit::lm_tagged_module(m, static_cast<uint16_t>(counts[m])));
  const uint16_t loaders[] = {TL_ONE | TL_NEAR, TL_ONE | TL_FAR, TL_ALL | TL_NEAR, TL_ALL | TL_FAR};
  for (uint16_t content : {uint16_t{TC_RAW | TC_TEXTS}, uint16_t{TC_LIST | TC_TEXTS}}) {
    for (uint16_t block : {uint16_t{0}, uint16_t{15}}) {
      for (uint16_t loader : loaders) {
        SCOPED_TRACE("content " + std::to_string(content) + " block " + std::to_string(block) + " loader " +
                     std::to_string(loader));
        const uint16_t h = load(loader, content, block);
        ASSERT_EQ(h, 1);
        const int16_t total = block ? 3 + 3 * 15 : 6;  // module 3 is the last with records
        const uint16_t counts_out = g.str(std::string(18, 'c'));
        EXPECT_EQ(table_count(h, counts_out), total);
        for (int m = 0; m < 9; ++m) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(counts_out + 2 * m)), counts[m]);
        // Swaps back and forth: every id twice, in two orders.
        std::vector<int> ids;
        for (int id = -1; id < total + 3; ++id) ids.push_back(id);
        for (int id = total + 2; id >= -1; --id) ids.push_back(id);
        for (int id : ids) {
          const Where w = where(counts, block, id);
          const far_ptr r = table_rec(h, static_cast<int16_t>(id));
          if (w.module < 0) {
            EXPECT_EQ(r, 0u) << id;
            EXPECT_EQ(table_text(h, static_cast<int16_t>(id), 0), 0u) << id;
            continue;
          }
          ASSERT_NE(r, 0u) << id;
          EXPECT_EQ(static_cast<int16_t>(far_rd16(r)), kit::lm_tag(w.module, w.index)) << id;
          const uint16_t off = far_rd16(r + 2);
          EXPECT_EQ(kit::far_cstr(table_text(h, static_cast<int16_t>(id), off)), kit::lm_tag_text(w.module, w.index))
              << id;
        }
        table_free(h);
        EXPECT_EQ(ds_rd32(rt_desc(h) + RT_DATA), 0u);
        EXPECT_EQ(table_count(h), 0);
        EXPECT_EQ(table_rec(h, 0), 0u);
      }
    }
  }
}

TEST_F(RecordTable, BaseFileAloneIsModuleZero) {
  write(-1, kit::lm_tagged_module(0, 4));
  const uint16_t h = load(TL_ALL | TL_NEAR, TC_RAW | TC_TEXTS, 15);
  ASSERT_NE(h, 0);
  EXPECT_EQ(table_count(h), 4);
  EXPECT_EQ(far_rd16(table_rec(h, 3)), 3);
  EXPECT_EQ(table_rec(h, 4), 0u);
  const uint16_t sizes = g.str(std::string(36, 's'));
  const uint16_t text_bytes = static_cast<uint16_t>(kit::lm_tagged_module(0, 4).texts.size());
  EXPECT_EQ(table_tail_size(h, sizes), text_bytes);
  EXPECT_EQ(ds_rd32(sizes), text_bytes);
  EXPECT_EQ(ds_rd32(sizes + 4), 0u);
}

TEST_F(RecordTable, OneModuleTableReopensPerSwapAndSkipsEmptyModules) {
  write(0, kit::lm_tagged_module(0, 3));
  write(1, kit::lm_tagged_module(1, 0));  // present, no records
  write(2, kit::lm_tagged_module(2, 2));
  const uint16_t h = load(TL_ONE | TL_FAR, TC_RAW | TC_TEXTS, 15);
  ASSERT_NE(h, 0);
  EXPECT_EQ(far_rd16(table_rec(h, 3 + 15 + 1)), kit::lm_tag(2, 1));
  EXPECT_EQ(desc_byte(h, RT_REC_MODULE), 2);
  // Module 0's file changes on disk: the swap back reads it again.
  kit::LmModuleFile changed = kit::lm_tagged_module(5, 3);
  write(0, changed);
  EXPECT_EQ(far_rd16(table_rec(h, 1)), kit::lm_tag(5, 1));
  // Module 1 has no records: no open (its file is gone), nothing swapped.
  EXPECT_EQ(far_rd16(table_rec(h, 3 + 15)), kit::lm_tag(2, 0));
  kit::remove_lm_module(g.dir(), "TAB", "DAT", 1);
  EXPECT_EQ(kit::lm_stop_text([&] { EXPECT_EQ(table_rec(h, 3), 0u); }), "(no stop)");
  EXPECT_EQ(desc_byte(h, RT_REC_MODULE), 2);
  // table_file_data makes a module resident and gives the block.
  EXPECT_EQ(far_rd16(table_file_data(h, 0)), kit::lm_tag(5, 0));
  EXPECT_EQ(desc_byte(h, RT_REC_MODULE), 0);
  // A module file gone by the time it is needed stops with its name.
  kit::remove_lm_module(g.dir(), "TAB", "DAT", 2);
  const kit::LmStop s = kit::lm_stop([&] { table_rec(h, 3 + 15); });
  EXPECT_TRUE(s.asserted);
  EXPECT_EQ(s.module, kit::lm_module_text(0x4E84));
  EXPECT_EQ(s.line, 1071);
  EXPECT_EQ(s.note, kit::lm_module_name("TAB", "DAT", 2));
}

TEST_F(RecordTable, LargeTextsKeepModuleZeroResidentInANearTable) {
  // 3 texts of 3000h+ bytes: over 8000h in all, within 10000h.
  write(0, kit::lm_tagged_module(0, 3, 0x3000));
  write(1, kit::lm_tagged_module(1, 2));
  const struct {
    uint16_t loader;
    uint8_t resident;
  } cases[] = {{TL_ALL | TL_NEAR, 0}, {TL_ALL | TL_FAR, 255}};
  for (const auto& c : cases) {
    const uint16_t h = load(c.loader, TC_RAW | TC_TEXTS);
    ASSERT_NE(h, 0);
    EXPECT_EQ(desc_byte(h, RT_TEXT_MODULE), c.resident);
    for (int id : {1, 4, 2, 3, 0}) {
      const int m = id < 3 ? 0 : 1, i = id < 3 ? id : id - 3;
      const std::string want = kit::lm_tag_text(m, i) + std::string(m == 0 ? 0x3000 : 0, 'x');
      EXPECT_EQ(kit::far_cstr(table_text(h, static_cast<int16_t>(id), far_rd16(table_rec(h, static_cast<int16_t>(id)) + 2))),
                want)
          << id;
      if (c.resident != 255) {
        EXPECT_EQ(desc_byte(h, RT_TEXT_MODULE), m);
      }
    }
    table_free(h);
  }
}

TEST_F(RecordTable, TablesThatDoNotFitOneBlockAreNotLoaded) {
  // 3 records of 6000h bytes: 12000h, which a 16-bit product would take
  // for 2000h.
  const uint16_t big = 0x6000;
  kit::LmModuleFile f;
  f.count = 3;
  f.records = std::string(3u * big, 'r');
  write(0, f);
  const struct {
    uint16_t loader, content;
  } cases[] = {{TL_ALL | TL_NEAR, TC_RAW}, {TL_ALL | TL_FAR, TC_RAW}, {TL_ALL | TL_FAR, TC_LIST},
               {TL_ONE | TL_NEAR, TC_RAW}};
  for (const auto& c : cases) {
    EXPECT_EQ(load(c.loader, c.content, 0, big), 0) << c.loader << "/" << c.content;
    for (uint16_t h = 1; h <= 20; ++h) EXPECT_EQ(ds_rd32(rt_desc(h) + RT_DATA), 0u);
  }
  // Module 2 of a one-module table must fit too, though module 0 does.
  kit::LmModuleFile small;
  small.count = 1;
  small.records = std::string(big, 's');
  write(0, small);
  write(2, f);
  EXPECT_EQ(load(TL_ONE | TL_FAR, TC_RAW, 0, big), 0);
  kit::remove_lm_module(g.dir(), "TAB", "DAT", 2);
  EXPECT_EQ(load(TL_ONE | TL_FAR, TC_RAW, 0, big), 1);
}

TEST_F(RecordTable, DamagedModuleFilesStopNamingTheFile) {
  const struct {
    kit::LmModuleDamage damage;
    const char* what;
  } cases[] = {
      {kit::LmModuleDamage::HeadCut, "its head is cut short"},
      {kit::LmModuleDamage::TextNegative, "its text size lies beyond the file"},
      {kit::LmModuleDamage::TextBeyondFile, "its text size lies beyond the file"},
      {kit::LmModuleDamage::RecordsBeyondFile, "its records lie beyond the file"},
      {kit::LmModuleDamage::CountNegative, "its record count is negative"},
  };
  write(0, kit::lm_tagged_module(0, 2));
  for (const auto& c : cases) {
    write_raw(3, kit::lm_damaged_module(c.damage));
    EXPECT_EQ(kit::lm_stop_text([&] { load(TL_ALL | TL_FAR, TC_RAW | TC_TEXTS); }),
              "record table: the module file DAT\\TAB3.DAT is damaged: " + std::string(c.what));
  }
}

TEST_F(RecordTable, LoadRefusalsAndHandleChecks) {
  EXPECT_EQ(load(TL_ALL | TL_FAR, TC_RAW), 0);  // no file at all
  write(0, kit::lm_tagged_module(0, 2));
  for (int content : {0, 3, 7, 8})
    EXPECT_EQ(load(TL_ALL | TL_FAR, static_cast<uint16_t>(content)), 0) << content;
  // Twenty tables at once; the files of each load are closed again.
  for (uint16_t h = 1; h <= 20; ++h) ASSERT_EQ(load(TL_ONE | TL_NEAR, TC_RAW), h);
  EXPECT_EQ(load(TL_ONE | TL_NEAR, TC_RAW), 0);
  table_free(7);
  EXPECT_EQ(load(TL_ALL | TL_NEAR, TC_RAW), 7);
  // Slot 2 of the loaders fails.
  for (uint16_t h = 1; h <= 20; ++h) table_free(h);
  EXPECT_EQ(load(TL_ONE | 4, TC_RAW), 0);
  // A present module of count 0 ends a merged raw table's reads and fails it.
  write(1, kit::lm_tagged_module(1, 0));
  EXPECT_EQ(load(TL_ALL | TL_FAR, TC_RAW), 0);
  EXPECT_EQ(load(TL_ONE | TL_FAR, TC_RAW), 1);

  const struct {
    std::function<void(uint16_t)> call;
    long line;
  } checks[] = {
      {[](uint16_t h) { table_free(h); }, 938},          {[](uint16_t h) { table_count(h); }, 1001},
      {[](uint16_t h) { table_tail_size(h); }, 1034},    {[](uint16_t h) { table_rec(h, 0); }, 1282},
      {[](uint16_t h) { table_text(h, 0, 0); }, 1315},   {[](uint16_t h) { table_file_data(h, 0); }, 1338},
  };
  for (const auto& c : checks) {
    for (uint16_t h : {uint16_t{0}, uint16_t{21}}) {
      const kit::LmStop s = kit::lm_stop([&] { c.call(h); });
      EXPECT_TRUE(s.asserted);
      EXPECT_EQ(s.line, c.line) << h;
    }
  }
}

}  // namespace

}  // namespace test_campaign_record_table
