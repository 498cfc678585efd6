// The historic table and its text tables on the kit's mini campaign
// (module 0 and module 2, module 1's id block a gap between them): the
// records and entries, the side queries, the stops and the four text
// tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/historic.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_historic.h"

namespace test_campaign_historic {

namespace {

class LmHistoric : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_historic(mc);
    mc.install(g);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

constexpr int16_t M2 = kit::LMH_ID_M2;

void remove_module(const kit::LmGame& g, const char* base, int module) {
  std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lmc_file_name(base, module)));
}

std::string at(int line) { return kit::lm_module_text(0x4E83) + ":" + std::to_string(line); }

TEST_F(LmHistoric, OpenReadsTheRecordsAndTheirEntriesOnce) {
  hist_open();
  const uint16_t h = ds_rd16(LM_HIST_HANDLE);
  hist_open();
  EXPECT_EQ(ds_rd16(LM_HIST_HANDLE), h);
  // Module 2's span ends at 2 + 20 + 20.
  EXPECT_EQ(hist_count(), 42);
  for (int16_t id = 0; id < 42; ++id) EXPECT_EQ(hist_exists(id), id < 2 || id == M2 ? 1 : 0) << id;

  const auto rs = kit::lmh_records();
  const std::vector<std::pair<int16_t, kit::HistRecord>> recs = {{0, rs[0][0]}, {1, rs[0][1]}, {M2, rs[2][0]}};
  for (const auto& [id, r] : recs) {
    EXPECT_EQ(hist_key(id), r.key) << id;
    ASSERT_EQ(hist_n(id), static_cast<int16_t>(r.entries.size())) << id;
    for (int16_t k = 0; k < hist_n(id); ++k) {
      const kit::HistEntry& e = r.entries[static_cast<size_t>(k)];
      EXPECT_EQ(hist_e0(id, k), e.text_id) << id << " " << k;
      EXPECT_EQ(hist_e2(id, k), e.file) << id << " " << k;
      EXPECT_EQ(hist_e4(id, k), e.picture) << id << " " << k;
      EXPECT_EQ(hist_e6(id, k), e.side) << id << " " << k;
    }
  }

  hist_close();
  EXPECT_EQ(ds_rd8(LM_HIST_LOADED), 0);
  hist_close();  // a closed table stays closed
  hist_open();
  EXPECT_EQ(hist_key(M2), 2);
}

TEST_F(LmHistoric, SideQueries) {
  hist_open();
  struct Case {
    int16_t id;
    uint16_t side;
    int16_t k, nth;
  };
  // Record 0 has sides {0, 1, 0}: the k-th entry of a side, n when none.
  const Case nth[] = {{0, 0, 0, 0}, {0, 0, 1, 2}, {0, 0, 2, 3}, {0, 1, 0, 1}, {0, 1, 1, 3},
                      {0, 2, 0, 3}, {1, 0, 0, 1}, {M2, 0, 0, 0}};
  for (const Case& c : nth) EXPECT_EQ(hist_nth_side(c.id, c.side, c.k), c.nth) << c.id << " " << c.side << " " << c.k;

  EXPECT_EQ(hist_count_side(0, 0), 2);
  EXPECT_EQ(hist_count_side(0, 1), 1);
  EXPECT_EQ(hist_count_side(1, 0), 0);
  EXPECT_EQ(hist_has_side(0, 1), 1);
  EXPECT_EQ(hist_has_side(1, 0), 0);
  EXPECT_EQ(hist_has_side(M2, 0), 1);
  // An id without a record: counts 0, has no side.
  for (const int16_t id : {int16_t{2}, int16_t{21}, int16_t{-1}}) {
    EXPECT_EQ(hist_count_side(id, 0), 0) << id;
    EXPECT_EQ(hist_has_side(id, 0), 0) << id;
  }
}

// The accessors of a missing record stop with their lines, and so does an
// entry index outside the record (read past the block by the DOS routines).
TEST_F(LmHistoric, StopsWithTheAccessorsLines) {
  hist_open();
  struct Case {
    std::function<void()> f;
    int line;
  };
  const Case cases[] = {
      {[] { hist_key(2); }, 143},     {[] { hist_n(21); }, 158},      {[] { hist_e0(5, 0); }, 173},
      {[] { hist_e0(0, 3); }, 173},   {[] { hist_e2(0, -1); }, 188},  {[] { hist_e4(1, 1); }, 203},
      {[] { hist_e6(M2, 1); }, 218},  {[] { hist_e6(M2, -32768); }, 218},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::lm_stop_text(c.f), at(c.line));
  EXPECT_EQ(hist_e6(0, 2), 0);  // the last entry of record 0 is in reach
}

TEST_F(LmHistoric, OpenWithoutTheTableStops) {
  remove_module(g, kit::LMH_HIST, 0);
  remove_module(g, kit::LMH_HIST, 2);
  EXPECT_EQ(kit::lm_stop_text([] { hist_open(); }), at(88));
  EXPECT_EQ(ds_rd8(LM_HIST_LOADED), 0);
}

struct TextTable {
  const char* base;
  const char* kind;
  void (*open)();
  void (*close)();
  far_ptr (*text)(int16_t);
  int twice, fails, closed, text_closed;
};
const TextTable TEXT_TABLES[] = {
    {kit::LMH_NAMES, "name", histnm_open, histnm_close, histnm_text, 311, 323, 329, 432},
    {kit::LMH_BRIEFINGS, "brief", histbf_open, histbf_close, histbf_text, 342, 354, 360, 446},
    {kit::LMH_OVERVIEWS, "over", histov_open, histov_close, histov_text, 373, 385, 392, 459},
    {kit::LMH_SYNOPSES, "syn", histsn_open, histsn_close, histsn_text, 405, 417, 423, 473},
};

// Texts of both modules, in both orders, so that the one-module tables
// (briefings, overviews) swap their resident module both ways.
TEST_F(LmHistoric, TextTablesGiveEachIdsText) {
  for (const TextTable& t : TEXT_TABLES) {
    t.open();
    for (const int id : {1, int{kit::LMH_TEXT_M2}, 0, 3})
      EXPECT_EQ(kit::far_cstr(t.text(static_cast<int16_t>(id))), kit::lmh_text(t.kind, id)) << t.kind << " " << id;
    EXPECT_EQ(t.text(4), 0u) << t.kind;  // a gap names no text
    t.close();
  }
}

TEST_F(LmHistoric, TextTableStops) {
  for (const TextTable& t : TEXT_TABLES) {
    EXPECT_EQ(kit::lm_stop_text([&] { t.text(0); }), at(t.text_closed)) << t.kind;
    EXPECT_EQ(kit::lm_stop_text([&] { t.close(); }), at(t.closed)) << t.kind;
    t.open();
    EXPECT_EQ(kit::lm_stop_text([&] { t.open(); }), at(t.twice)) << t.kind;
    t.close();
    remove_module(g, t.base, 0);
    remove_module(g, t.base, 2);
    EXPECT_EQ(kit::lm_stop_text([&] { t.open(); }), at(t.fails)) << t.kind;
  }
}

}  // namespace

}  // namespace test_campaign_historic
