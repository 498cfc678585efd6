// The result block and the result file: the zeroing and the side lists of
// the mission start, the score of the end (target points, landing bonus,
// losses, the realism percent, the bounds 0 and 900), the 36-byte file as
// the shell's reader sees it, and the two reports of a file not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "flight/kv_seam.h"
#include "flight/result_record.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"

namespace test_flight_result_record {

namespace {

using kit::RsPlane;
using kit::RsShip;
using kit::SimOut;

// All of these are fixed data-segment addresses inside the range 5C8Eh to 5CC9h that results_init
// zeroes, so a test must plant its values after that call, or without making it.
constexpr uint16_t POINTS_AT = 0x5CA1, SHOT_DOWN_AT = 0x5C9E, CARRIER_LANDING_AT = 0x5C97;
constexpr uint16_t HOME_LANDING_AT = 0x5C98, PLAYER_DONE_AT = 0x5CC9, RESULTS_FINAL_AT = 0x5C8E;
// Start of the 36-byte record that results_write fills and sends to the file. Its fields are
// addressed below as SIM_OUT_AT plus an offset.
constexpr uint16_t SIM_OUT_AT = 0x5CA3;

// The player with two wingmen; mission_result answers outcome and
// fraction, the realism percent and the lost aircraft are set.
struct End {
  kit::ResultsWorld w;
  kit::SeamRecorder rec;
  uint16_t player, wing1, wing2, carrier;
  // The defaults keep the arithmetic bare: with fraction 0 and 100 percent, the score is just the
  // points plus bonuses minus losses, within its bounds.
  End(int16_t outcome = 3, int16_t fraction = 0, int16_t pct = 100) {
    player = w.plane({});
    wing1 = w.plane({});
    wing2 = w.plane({});
    carrier = w.ship(RsShip{.side = 0});
    w.player(player, w.flight({player, wing1, wing2}, 1, carrier));
    // The callback captures this, so an End has to stay where it was built. It finds the two
    // output addresses as decimal numbers in the newest log line and stores the answers there.
    rec.on("mission_result", [this, outcome, fraction] {
      // "mission_result <outcome word> <fraction word>", just logged.
      std::istringstream line(rec.log().back().substr(std::string("mission_result").size()));
      unsigned outcome_at = 0, fraction_at = 0;
      line >> outcome_at >> fraction_at;
      ds_wr16(static_cast<uint16_t>(outcome_at), static_cast<uint16_t>(outcome));
      ds_wr16(static_cast<uint16_t>(fraction_at), static_cast<uint16_t>(fraction));
    });
    rec.result("kv_realism_percent", pct);
    rec.result("aircraft_lost", 0);
    // No answer is planted for plane_is_down: the rows make a wingman count as down through the
    // bits of the plane itself.
    rec.pass("plane_is_down");
  }
  // Reads the file back rather than the memory, so a record that was filled but not written fails
  // the test.
  SimOut written() const { return kit::read_sim_out(w.file(kit::RSK_FILE)); }
};

}  // namespace

// One block of six words serves all four lists. Created as planes a, b, c, d and ships s, t, it
// ends up as a, c, s, t, d, b: side 0 fills it from the front, the others from the back.
TEST(ResultsInit, ZeroesTheBlockAndBuildsTheSideListsFromBothEnds) {
  kit::ResultsWorld w;
  const uint16_t a = w.plane({}), b = w.plane(RsPlane{.side = 1}), c = w.plane({}), d = w.plane(RsPlane{.side = 2});
  const uint16_t s = w.ship(RsShip{.side = 0}), t = w.ship(RsShip{.side = 1});
  // Non-zero junk makes the zeroing visible. It also covers the list pointers and counts at 5CCAh
  // to 5CD9h, which must be set and not merely left alone.
  for (uint16_t at = 0x5C8E; at <= 0x5CD9; ++at) ds_wr8(at, 0xA5);
  // A request for 0 bytes takes nothing and tells where the next block will start. The same
  // request after the call shows that exactly 12 bytes were used.
  const uint16_t block = arena_alloc(0);
  results_init();
  for (uint16_t at = 0x5C8E; at <= 0x5CC9; ++at) ASSERT_EQ(ds_rd8(at), 0) << std::hex << at;
  const uint16_t end = static_cast<uint16_t>(block + 2 * 6);
  // Follows the pointer word stored at ptr_at and reads as many 2-byte object addresses as the
  // count word says.
  const auto list = [](uint16_t ptr_at, uint16_t count_at) {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < ds_rd16(count_at); ++i) v.push_back(ds_rd16(static_cast<uint16_t>(ds_rd16(ptr_at) + 2 * i)));
    return v;
  };
  EXPECT_EQ(ds_rd16(0x5CD0), block);
  EXPECT_EQ(list(0x5CD0, 0x5CD8), (std::vector<uint16_t>{a, c}));
  EXPECT_EQ(ds_rd16(0x5CCE), block + 4);
  EXPECT_EQ(list(0x5CCE, 0x5CD6), (std::vector<uint16_t>{s}));
  // Any side but 0 from the back downwards: the list runs backwards.
  EXPECT_EQ(ds_rd16(0x5CCC), end - 4);
  EXPECT_EQ(list(0x5CCC, 0x5CD4), (std::vector<uint16_t>{d, b}));
  EXPECT_EQ(ds_rd16(0x5CCA), end - 6);
  EXPECT_EQ(list(0x5CCA, 0x5CD2), (std::vector<uint16_t>{t}));
  EXPECT_EQ(arena_alloc(0), end);

  // A side without ships has no list.
  kit::ResultsWorld w2;
  w2.plane({});
  w2.plane(RsPlane{.side = 1});
  // Junk in both ship pointers proves that an empty list gets a pointer of 0 instead of keeping
  // the old word.
  ds_wr16(0x5CCA, 0x1234);
  ds_wr16(0x5CCE, 0x1234);
  results_init();
  EXPECT_EQ(ds_rd16(0x5CCA), 0);
  EXPECT_EQ(ds_rd16(0x5CCE), 0);
  EXPECT_EQ(ds_rd16(0x5CD2), 0);
}

// The total is 2 T plus the points, 10 for home and 30 for a carrier landing, minus 20 for each
// loss. The percent is applied next, then the bounds 0 and 900. In the last row 32100 x 100 is far
// beyond 16 bits, so the product needs a wider type.
TEST(ResultsWrite, ScoreByPointsLandingLossesAndPercent) {
  struct Row {
    const char* what;
    int16_t fraction, pct, points;
    uint8_t shot, home, carrier, captured_bit, done;
    int down_wingmen, near_enemy_wingmen;
    int16_t partner;
    int16_t target_points, score;
  } rows[] = {
      // T = 50 x 512 / 1024 = 25; (2 T + 10) x 80 / 100 = 48.
      {"no kills, landing home", 512, 80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 25, 48},
      {"nothing at all", 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"negative total", 0, 100, -100, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"capped at 900", 1024, 100, 2000, 0, 1, 1, 0, 0, 0, 0, 0, 50, 900},
      // The cap comes after the percent: 1500 x 50 / 100, 2000 x 60 / 100.
      {"above 900 before the percent only", 0, 50, 1500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 750},
      {"above 900 after a lower percent", 0, 60, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900},
      {"captured: no landing bonus", 0, 100, 7, 0, 1, 1, 1, 0, 0, 0, 0, 0, 7},
      {"carrier landing", 0, 100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 30},
      {"carrier landing at home", 0, 100, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 40},
      {"shot down", 0, 100, 50, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30},
      {"two wingmen down, no partner", 0, 100, 100, 0, 0, 0, 0, 0, 2, 0, 0, 0, 60},
      {"a wingman near the enemy", 0, 100, 100, 0, 0, 0, 0, 0, 0, 1, 0, 0, 80},
      {"near the enemy, player done", 0, 100, 100, 0, 0, 0, 0, 1, 0, 1, 0, 0, 100},
      {"wingmen down with a partner", 0, 100, 100, 0, 0, 0, 0, 0, 2, 0, 7, 0, 100},
      {"truncated toward zero", 0, 33, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
      {"percent times a large total", 1024, 100, 32000, 0, 0, 0, 0, 0, 0, 0, 0, 50, 900},
  };
  for (const Row& r : rows) {
    // Each row gets its own world, since the loss bits and the record would otherwise carry over
    // into the next row.
    End e(3, r.fraction, r.pct);
    ds_wr16(POINTS_AT, static_cast<uint16_t>(r.points));
    ds_wr8(SHOT_DOWN_AT, r.shot);
    ds_wr8(HOME_LANDING_AT, r.home);
    ds_wr8(CARRIER_LANDING_AT, r.carrier);
    // Bit 02h of the record's fate byte means captured and cancels both landing bonuses, as the
    // row with 7 points shows.
    ds_wr8(static_cast<uint16_t>(SIM_OUT_AT + 2), r.captured_bit != 0 ? 0x02 : 0);
    ds_wr8(PLAYER_DONE_AT, r.done);
    ds_wr16(static_cast<uint16_t>(e.player + 221), static_cast<uint16_t>(r.partner));
    const uint16_t wings[] = {e.wing1, e.wing2};
    // The first wingman is marked with bit 01h and the second with 40h, so the row with two losses
    // proves that either bit alone counts as down.
    for (int i = 0; i < r.down_wingmen; ++i) e.w.or8(wings[i], 26, i == 0 ? 0x01 : 0x40);
    for (int i = 0; i < r.near_enemy_wingmen; ++i) e.w.or8(wings[i], 31, 0x01);
    results_write();
    const SimOut o = e.written();
    EXPECT_EQ(o.target_points, r.target_points) << r.what;
    EXPECT_EQ(o.score, r.score) << r.what;
  }
}

TEST(ResultsWrite, TheFileHoldsTheRecordAsItLies) {
  End e(7, 600);
  e.rec.result("aircraft_lost", 2);
  // Counters of the flight and the fate bits stay as accumulated.
  for (int f = 16; f <= 30; f += 2) ds_wr16(static_cast<uint16_t>(SIM_OUT_AT + f), static_cast<uint16_t>(f));
  ds_wr8(static_cast<uint16_t>(SIM_OUT_AT + 2), 0x15);
  ds_wr8(static_cast<uint16_t>(SIM_OUT_AT + 3), 0x77);
  // Junk in bytes 6 to 15, like the 77h in byte 3 above, must be replaced: the write supplies
  // these fields itself and doesn't rely on the zeroing at mission start.
  for (int f = 6; f <= 14; f += 2) ds_wr16(static_cast<uint16_t>(SIM_OUT_AT + f), 0x5555);
  e.w.or8(e.carrier, 27, 0x02);  // the home carrier is gone
  // Any stack the call takes for its work has to be given back, so the pointer must be the same
  // afterwards.
  const uint16_t sp = dg_sp;
  results_write();
  EXPECT_EQ(dg_sp, sp);
  // This is the byte ship_value reads as its final flag, so results_write also changes how ships
  // are valued from then on.
  EXPECT_EQ(ds_rd8(RESULTS_FINAL_AT), 1);
  const kit::Bytes file = e.w.file(kit::RSK_FILE);
  ASSERT_EQ(file.size(), 36u);
  const SimOut o = kit::read_sim_out(file);
  EXPECT_EQ(o.outcome, 7);
  EXPECT_EQ(o.fate, 0x15);
  EXPECT_EQ(o.zero3, 0);
  EXPECT_EQ(o.aircraft_lost, 2);
  EXPECT_EQ(o.unused, (std::array<int16_t, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(o.carrier_gone, 1);
  EXPECT_EQ((std::vector<int16_t>{o.own_targets, o.own_ship_hits, o.own_ships_sunk, o.own_planes, o.flt_targets,
                                  o.flt_ship_hits, o.flt_ships_sunk, o.flt_planes}),
            (std::vector<int16_t>{16, 18, 20, 22, 24, 26, 28, 30}));
  EXPECT_EQ(o.target_points, 50 * 600 / 1024);  // 29
  // Only the target points count here: 2 x 29 = 58. The two lost aircraft are recorded but take
  // nothing off the score.
  EXPECT_EQ(o.score, 29 * 2);
  // The file is the record in memory byte for byte.
  for (uint16_t i = 0; i < 36; ++i) EXPECT_EQ(file[i], ds_rd8(static_cast<uint16_t>(SIM_OUT_AT + i))) << i;
  // The routines are called in order: outcome, percent, losses.
  EXPECT_LT(e.rec.find("mission_result"), e.rec.find("kv_realism_percent"));
  EXPECT_LT(e.rec.find("kv_realism_percent"), e.rec.find("aircraft_lost"));
}

TEST(ResultsWrite, HomeCarrierFlagNeedsACarrierHome) {
  End e;
  // A place as home: the ship the base word names does not count.
  ds_wr8(static_cast<uint16_t>(ds_rd16(0x3B07) + 3), 0);
  e.w.or8(e.carrier, 27, 0x02);
  results_write();
  EXPECT_EQ(e.written().carrier_gone, 0);
  ds_wr8(static_cast<uint16_t>(ds_rd16(0x3B07) + 3), 1);
  // A plain write, not an OR, so bit 02h from the first half is cleared. The home is a carrier
  // again, and bit 01h alone must not count as gone.
  ds_wr8(static_cast<uint16_t>(e.carrier + 27), 0x01);
  results_write();
  EXPECT_EQ(e.written().carrier_gone, 0);
}

TEST(SimOutWrite, ReportsLine2012WhenTheFileDoesNotOpenAnd2016WhenTheWriteFails) {
  // Has to come first, so that the fatal reports below come back as a Stop with their console
  // text.
  kit::catch_fatal_and_exit();
  {
    End e;
    // A directory that already has the file's name makes opening it for writing fail.
    std::filesystem::create_directory(e.w.f().dir().path() / kit::RSK_FILE);
    const kit::Stop s = e.w.run([] { results_write(); });
    EXPECT_EQ(s.console, std::string(kit::RSK_MODULE_NAME) + ":2012 " + kit::RSK_FILE + "\n");
  }
  End e;
  // With room for 0 bytes the open still succeeds and the failure comes from the write, which is
  // reported under the other number and without the file name.
  kit::FailWritesAfter fail(0);
  const kit::Stop s = e.w.run([] { sim_out_write(SIM_OUT_AT); });
  EXPECT_EQ(s.console, std::string(kit::RSK_MODULE_NAME) + ":2016 " + kit::SYNTH_ASSERT_DEFAULT + "\n");
}

TEST(ResultsCleanup, LeavesEverything) {
  kit::ResultsWorld w;
  // Compares the data segment before and after, so a single changed byte would fail the test.
  const kit::DsCanary canary;
  results_cleanup();
  EXPECT_TRUE(canary.changed().empty());
}

}  // namespace test_flight_result_record
