// The ace table on the kit's mini campaign (module 0 and module 2, module
// 1's id block a gap between them): the fields and names, the postings in
// force on a day, the posting table, the stops, the ace texts and the
// tables that the pick lists could not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/dated_list.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"

namespace test_campaign_aces {

namespace {

class LmAces : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_aces(mc);
    mc.install(g);
  }
  void write_module(int module, const std::vector<kit::AceEntry>& list) const {
    kit::write_lm_module(g.dir(), kit::LMA_ACE, kit::LMC_EXT, module, kit::ace_module_file(list));
  }
  void write_ace_file(const std::string& bytes) const {
    g.dir().write(kit::lmc_loose_path(kit::lma_ace_file_name()), bytes);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::array<std::vector<kit::AceEntry>, 9> as = kit::lma_aces();
};

constexpr int16_t M2 = kit::LMA_ID_M2;

std::string at(int line) { return kit::lm_module_text(0x4E99) + ":" + std::to_string(line); }

TEST_F(LmAces, OpenReadsTheFileAndTheTableOnce) {
  EXPECT_EQ(ace_open(), 1);
  const uint16_t h = ds_rd16(LM_ACE_HANDLE);
  EXPECT_EQ(ace_open(), 1);
  EXPECT_EQ(ds_rd16(LM_ACE_HANDLE), h);
  EXPECT_EQ(ace_count(), M2 + 15);
  EXPECT_EQ(list_count(make_far(cur_dgroup, LM_ACE_SPARE_LIST)), kit::LMA_SPARE_COUNT);
  EXPECT_EQ(list_count(make_far(cur_dgroup, LM_ACE_POSTING_TABLE)), 2);
  for (int16_t id = 0; id < ace_count(); ++id)
    EXPECT_EQ(ace_valid(id), id < 6 || id == M2 ? 1 : 0) << id;

  struct Case {
    int16_t id;
    const kit::AceEntry& a;
  };
  for (const Case& k : {Case{0, as[0][0]}, Case{2, as[0][2]}, Case{4, as[0][4]}, Case{M2, as[2][0]}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(kit::far_cstr(ace_name(k.id)), k.a.name);
    EXPECT_EQ(kit::far_cstr(ace_short_name(k.id)), k.a.short_name);
    EXPECT_EQ(ace_link(k.id), k.a.link);
    EXPECT_EQ(ace_kills(k.id), k.a.kills);
    EXPECT_EQ(ace_service(k.id), k.a.service);
    EXPECT_EQ(ace_duel_player_type(k.id), k.a.duel_type);
    EXPECT_EQ(ace_duel_date(k.id), kit::lmc_day(k.a.duel));
  }

  // Closed through the mains' entry; the next open reads everything again.
  ace_close();
  EXPECT_EQ(ds_rd8(LM_ACES_LOADED), 0);
  EXPECT_EQ(ace_open(), 1);
  EXPECT_EQ(kit::far_cstr(ace_name(M2)), "KAY LOVE");
}

// Ace 0: squadron 11 from 1 January 1942, posting-table entry 0 from
// 1 June 1942, squadron 12 from 1 January 1943. Ace 21: entry 1 from 1944.
TEST_F(LmAces, PostingsInForceGiveStatusSquadronStationAndAircraft) {
  ace_open();
  const uint16_t jan42 = kit::lmc_day({0, 1, 42}), jun42 = kit::lmc_day({5, 1, 42}), jan43 = kit::lmc_day({0, 1, 43});
  const struct {
    uint16_t day;
    int16_t status, squadron;
  } cases[] = {
      {static_cast<uint16_t>(jan42 - 1), -1, -1}, {jan42, 0, 11}, {static_cast<uint16_t>(jun42 - 1), 0, 11},
      {jun42, 1, -1}, {static_cast<uint16_t>(jan43 - 1), 1, -1}, {jan43, 0, 12}, {static_cast<uint16_t>(jan43 + 400), 0, 12},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.day);
    EXPECT_EQ(ace_status(0, k.day), k.status);
    EXPECT_EQ(ace_squadron(0, k.day), k.squadron);
  }
  EXPECT_EQ(ace_posting_station(0, jun42), 7);
  EXPECT_EQ(ace_posting_aircraft(0, jun42), 3);
  const uint16_t y44 = kit::lmc_day({1, 1, 44});
  EXPECT_EQ(ace_posting_station(M2, y44), 9);
  EXPECT_EQ(ace_posting_aircraft(M2, y44), 4);
  // Ace 5's only posting has status 2: neither a squadron nor a station.
  EXPECT_EQ(ace_status(5, kit::lmc_day({8, 1, 42})), 2);
  EXPECT_EQ(ace_squadron(5, kit::lmc_day({8, 1, 42})), -1);

  // A day with a squadron, or before any posting, names no station.
  EXPECT_EQ(kit::lm_stop_text([&] { ace_posting_station(0, jan42); }), at(239));
  EXPECT_EQ(kit::lm_stop_text([&] { ace_posting_aircraft(0, jan43); }), at(262));
  EXPECT_EQ(kit::lm_stop_text([&] { ace_posting_station(0, static_cast<uint16_t>(jan42 - 1)); }), at(239));
}

// A posting-table index beyond the table is the dated lists' own report.
TEST_F(LmAces, PostingIndexBeyondTheTableStops) {
  write_ace_file(kit::ace_file(0, {{7, 3}}));
  ace_open();
  const kit::LmStop s = kit::lm_stop([] { ace_posting_station(M2, kit::lmc_day({1, 1, 44})); });
  EXPECT_TRUE(s.asserted) << s.fatal;
  EXPECT_EQ(s.module, kit::lm_module_text(0x4E9E));
}

TEST_F(LmAces, FirstPostingDateInARangeAndNoneGivesZero) {
  ace_open();
  const uint16_t jan42 = kit::lmc_day({0, 1, 42}), jun42 = kit::lmc_day({5, 1, 42}), jan43 = kit::lmc_day({0, 1, 43});
  const struct {
    int16_t id;
    uint16_t first, last, want;
  } cases[] = {
      {0, jan42, jan43, jan42},                                         // both ends count
      {0, static_cast<uint16_t>(jan42 + 1), jun42, jun42},              // a posting at a station
      {0, static_cast<uint16_t>(jun42 + 1), jan43, jan43},
      {0, static_cast<uint16_t>(jun42 + 1), static_cast<uint16_t>(jan43 - 1), 0},  // none: the walk ends
      {5, 0, 0xFFFF, 0},                                                // status 2 only
      {4, 0, 0xFFFF, 0},                                                // no postings
  };
  for (const auto& k : cases) EXPECT_EQ(ace_first_posting_date(k.id, k.first, k.last), k.want) << k.id << " " << k.first;
}

TEST_F(LmAces, MissingRecordsStopWithTheirLines) {
  ace_open();
  const struct {
    std::function<void()> f;
    int line;
  } cases[] = {
      {[] { ace_name(6); }, 78},          {[] { ace_short_name(M2 + 1); }, 78},
      {[] { ace_link(6); }, 103},         {[] { ace_kills(7); }, 143},
      {[] { ace_service(6); }, 152},      {[] { ace_duel_date(6); }, 161},
      {[] { ace_duel_player_type(6); }, 170}, {[] { ace_first_posting_date(6, 0, 1); }, 180},
      {[] { ace_status(6, 0); }, 195},    {[] { ace_squadron(6, 0); }, 212},
      {[] { ace_posting_station(6, 0); }, 236}, {[] { ace_posting_aircraft(6, 0); }, 259},
  };
  for (const auto& k : cases) EXPECT_EQ(kit::lm_stop_text(k.f), at(k.line));
}

// Successors are counted up to the id count of the last pick list built.
TEST_F(LmAces, HasSuccessorCountsToTheLastListsIdCount) {
  ace_open();
  EXPECT_EQ(ace_has_successor(1), 0);
  acelist_build(kit::LMC_SERVICE_A, 0, 0, 0);
  EXPECT_EQ(ace_has_successor(1), 1);  // ace 2
  EXPECT_EQ(ace_has_successor(5), 1);  // ace 4
  EXPECT_EQ(ace_has_successor(3), 1);  // ace 21 of module 2
  EXPECT_EQ(ace_has_successor(0), 0);
  EXPECT_EQ(ace_has_successor(M2), 0);
}

TEST_F(LmAces, CmpKillsPutsMostKillsFirst) {
  ace_open();
  StackMark mark;
  const uint16_t a = stk_alloc(2), b = stk_alloc(2);
  const struct {
    int16_t x, y, want;
  } cases[] = {{4, 0, 1}, {0, 4, -1}, {1, 1, 0}, {M2, 0, -1}};
  for (const auto& k : cases) {
    ds_wr16(a, static_cast<uint16_t>(k.x));
    ds_wr16(b, static_cast<uint16_t>(k.y));
    EXPECT_EQ(ace_cmp_kills(a, b), k.want) << k.x << " " << k.y;
  }
}

TEST_F(LmAces, TextsGiveBiographyAndDuelText) {
  EXPECT_EQ(kit::lm_stop_text([] { acetxt_bio(0); }), at(381));
  EXPECT_EQ(kit::lm_stop_text([] { acetxt_duel_text(0); }), at(388));
  acetxt_open();
  EXPECT_EQ(kit::lm_stop_text([] { acetxt_open(); }), at(360));
  for (const auto& [id, a] : {std::pair<int16_t, kit::AceEntry>{0, as[0][0]}, {3, as[0][3]}, {M2, as[2][0]}}) {
    EXPECT_EQ(kit::far_cstr(acetxt_bio(id)), a.bio);
    EXPECT_EQ(kit::far_cstr(acetxt_duel_text(id)), a.duel_text);
  }
  EXPECT_EQ(acetxt_bio(6), 0u);
  EXPECT_EQ(acetxt_duel_text(6), 0u);
  acetxt_close();
  EXPECT_EQ(ds_rd16(LM_ACETXT_HANDLE), 0);
  for (int m : {0, 2}) kit::remove_lm_module(g.dir(), kit::LMA_ACETXT, kit::LMC_EXT, m);
  EXPECT_EQ(kit::lm_stop_text([] { acetxt_open(); }), at(370));
}

// A short name whose text block ends without its NUL gives no name rather
// than bytes past the block.
TEST_F(LmAces, UnterminatedLastTextGivesNoShortName) {
  kit::LmModuleFile f;
  f.count = 1;
  f.records = kit::ace_element_bytes(as[0][0], 0);
  f.texts = "ABLE BAKER";
  kit::write_lm_module(g.dir(), kit::LMA_ACE, kit::LMC_EXT, 0, f.bytes());
  kit::remove_lm_module(g.dir(), kit::LMA_ACE, kit::LMC_EXT, 2);
  ace_open();
  EXPECT_EQ(ace_short_name(0), 0u);
}

TEST_F(LmAces, FileAndTableFaultsStop) {
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string want;
  } cases[] = {
      {"no ace file", [&] { std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lma_ace_file_name())); },
       kit::lm_module_text(0x4E9C) + ":24"},
      {"bytes after the posting table",
       [&] { write_ace_file(kit::ace_file(kit::LMA_SPARE_COUNT, kit::lma_posting_table()) + "x"); },
       kit::lm_module_text(0x4E9C) + ":116"},
      {"no table",
       [&] {
         for (int m : {0, 2}) kit::remove_lm_module(g.dir(), kit::LMA_ACE, kit::LMC_EXT, m);
       },
       at(318)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    k.damage();
    EXPECT_EQ(kit::lm_stop_text([] { ace_open(); }), k.want);
    EXPECT_EQ(ds_rd8(LM_ACES_LOADED), 0);
    mc.install(g);
  }
}

// The pick lists count ids in a signed byte and hold 66 aces of a side
// after their fixed rows: beyond either the table is refused with its file.
TEST_F(LmAces, TablesThePickListsCannotHoldAreRefusedNamingTheFile) {
  kit::remove_lm_module(g.dir(), kit::LMA_ACE, kit::LMC_EXT, 2);
  const auto aces = [](int n, int side1_every) {
    std::vector<kit::AceEntry> v(static_cast<size_t>(n), kit::AceEntry{"A", "B", -1, 1, 3, 0, {0, 1, 42}, {}, "", ""});
    for (int i = 0; side1_every > 0 && i < n; i += side1_every) v[static_cast<size_t>(i)].service = 1;
    return v;
  };
  write_module(0, aces(66, 0));
  ace_open();
  acelist_build(3, 1, 0, 0);
  EXPECT_EQ(ds_rd16(LM_ACELIST_COUNTS + 2), 66);
  ace_close();
  write_module(0, aces(67, 0));
  std::string stop = kit::lm_stop_text([] { ace_open(); });
  EXPECT_NE(stop.find("KAP0.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("ace 66 is ace 67 of side 0 (at most 66 a side)"), std::string::npos) << stop;
  EXPECT_EQ(ds_rd8(LM_ACES_LOADED), 0);

  write_module(0, aces(127, 2));  // 64 of side 1, 63 of side 0
  ace_open();
  EXPECT_EQ(ace_count(), 127);
  acelist_build(3, 0, 1, 0);
  EXPECT_EQ(ds_rd16(LM_ACELIST_COUNTS), 4 + 63);
  ace_close();

  write_module(0, aces(128, 2));
  stop = kit::lm_stop_text([] { ace_open(); });
  EXPECT_NE(stop.find("KAP0.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("the ace table has 128 ids (at most 127)"), std::string::npos) << stop;
  // Eight aces in module 0 and eight full modules: 8 + 8 x 15 ids, refused
  // with the module of id 127.
  write_module(0, aces(8, 0));
  for (int m = 1; m <= 8; ++m) write_module(m, aces(15, 1));
  g.modules(0xFF, 8);
  stop = kit::lm_stop_text([] { ace_open(); });
  EXPECT_NE(stop.find("KAP8.KDT"), std::string::npos) << stop;
  EXPECT_NE(stop.find("the ace table has 128 ids"), std::string::npos) << stop;
}

}  // namespace

}  // namespace test_campaign_aces
