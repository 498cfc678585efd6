// The hand-off and result records read back after a flight (whole records
// or a stop, the shell's copy untouched by a short one), a result file
// written by the flight program's own writer, and file_read_n.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "campaign/handoff_files.h"
#include "core/mem.h"
#include "flight/result_record.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"

namespace test_campaign_handoff_files {

namespace {

using kit::Bytes;

// Data segment offsets where the tests expect sim_in_read to put its 13 bytes and sim_out_read its
// 36.
constexpr uint16_t SIM_IN_AT = 0x4B86, SIM_OUT_AT = 0x4227;

// A plain struct rather than a fixture, so that a loop can build a new game for each case and no
// file is left over from the case before.
struct Game {
  kit::LmGame g;
  Game() { kit::plant_lm_data_file_names(g.dir()); }
  const kit::TempDir& dir() const { return g.dir(); }
};

Bytes ds_bytes(uint16_t at, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = ds_rd8(static_cast<uint16_t>(at + i));
  return b;
}
void put_ds(uint16_t at, const Bytes& b) {
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), b[i]);
}

// n must not exceed b.size(), since the end iterator is not checked.
Bytes first(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

}  // namespace

// The destination is filled with 0xA5 before each read, so a stop that had already copied part of
// a short file would show. A longer file is no error: the reader takes 13 bytes and ignores the
// rest.
TEST(SimInRead, WholeRecordsOrAStopLikeAMissingFile) {
  const kit::LmSimIn rec = {.career_slot = 4, .launch = 1, .type = 9, .byte3 = 0x33, .header8 = 0xBEEF, .area = 2,
                            .flags = 0x81, .service = 3, .enemy = 7, .aircraft = 0x1234, .byte12 = 0x5C};
  Bytes longer = kit::sim_in_bytes(rec);
  longer.push_back(0xEE);
  const Bytes stale(13, 0xA5);
  struct Case {
    const char* what;
    bool present;
    Bytes file;
    std::string stop;
  } cases[] = {
      {"13 bytes", true, kit::sim_in_bytes(rec), "(no stop)"},
      {"14 bytes: the first 13", true, longer, "(no stop)"},
      {"missing", false, {}, "M4DE1.C:654"},
      {"empty", true, {}, "M4DE1.C:654"},
      {"one byte", true, {1}, "M4DE1.C:654"},
      {"12 bytes", true, first(kit::sim_in_bytes(rec), 12), "M4DE1.C:654"},
  };
  for (const Case& c : cases) {
    Game g;
    put_ds(SIM_IN_AT, stale);
    if (c.present) kit::put_file(g.dir(), kit::LMK_HANDOFF_FILE, c.file);
    uint16_t got = 0;
    const kit::LmStop s = kit::lm_stop([&] { got = sim_in_read(); });
    // Turning the outcome into text lets one comparison check both whether the read stopped and at
    // which module and line.
    EXPECT_EQ(s.asserted ? s.module + ":" + std::to_string(s.line) : std::string("(no stop)"), c.stop) << c.what;
    if (s.stopped()) {
      EXPECT_EQ(s.note, "HO.DAT") << c.what;
      EXPECT_EQ(ds_bytes(SIM_IN_AT, 13), stale) << c.what;
    } else {
      EXPECT_EQ(got, 13) << c.what;
      EXPECT_EQ(kit::sim_in_from(ds_bytes(SIM_IN_AT, 13)), rec) << c.what;
    }
  }
}

// The record runs from 0x40 to 0x63 and the destination is filled with 0x11, so no copied byte can
// pass for an untouched one.
TEST(SimOutRead, ThirtySixBytesOrTheStopAtLine716) {
  Bytes rec(36);
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(0x40 + i);
  struct Case {
    const char* what;
    bool present;
    Bytes file;
    bool stops;
  } cases[] = {
      {"36 bytes", true, rec, false},
      {"35 bytes", true, first(rec, 35), true},
      {"missing", false, {}, true},
  };
  for (const Case& c : cases) {
    Game g;
    put_ds(SIM_OUT_AT, Bytes(36, 0x11));
    if (c.present) kit::put_file(g.dir(), kit::LMK_RESULT_FILE, c.file);
    uint16_t got = 0;
    const kit::LmStop s = kit::lm_stop([&] { got = sim_out_read(); });
    if (c.stops) {
      EXPECT_EQ(s.module + ":" + std::to_string(s.line), "M4DE1.C:716") << c.what;
      EXPECT_EQ(ds_bytes(SIM_OUT_AT, 36), Bytes(36, 0x11)) << c.what;
    } else {
      EXPECT_FALSE(s.stopped()) << c.what;
      EXPECT_EQ(got, 36);
      EXPECT_EQ(ds_bytes(SIM_OUT_AT, 36), rec);
    }
  }
}

// The writer's world lives in an inner block and ends before the Game is built, so only the file's
// bytes pass from the writing side to the reading side.
TEST(SimOutRead, ReadsWhatTheFlightProgramsWriterWrote) {
  Bytes file;
  {
    kit::ResultsWorld w;
    kit::SeamRecorder rec;
    const uint16_t player = w.plane({});
    w.player(player, w.flight({player}));
    // The logged arguments are addresses, not values. The handler takes them from the newest log
    // line and stores the outcome and the fraction there, where results_write picks them up after
    // the call.
    rec.on("mission_result", [&rec] {
      // "mission_result <outcome word> <fraction word>": outcome 5, half the goals.
      std::istringstream line(rec.log().back().substr(std::string("mission_result").size()));
      unsigned outcome_at = 0, fraction_at = 0;
      line >> outcome_at >> fraction_at;
      ds_wr16(static_cast<uint16_t>(outcome_at), 5);
      ds_wr16(static_cast<uint16_t>(fraction_at), 512);
    });
    rec.result("kv_realism_percent", 100);
    rec.result("aircraft_lost", 3);
    rec.pass("plane_is_down");
    results_write();
    file = w.file(kit::RSK_FILE);
  }
  // A short file must end the test here, because the sim_out_read below runs outside lm_stop, with
  // nothing to catch its stop.
  ASSERT_EQ(file.size(), 36u);
  Game g;
  kit::put_file(g.dir(), kit::LMK_RESULT_FILE, file);
  EXPECT_EQ(sim_out_read(), 36);
  const kit::SimOut o = kit::read_sim_out(ds_bytes(SIM_OUT_AT, 36));
  EXPECT_EQ(o.outcome, 5);
  EXPECT_EQ(o.aircraft_lost, 3);
  // The fraction counts in 1024ths, so 512 gives 25600 / 1024 = 25 points. The product has to come
  // first: 512 / 1024 alone is 0 in integers.
  EXPECT_EQ(o.target_points, 50 * 512 / 1024);
  EXPECT_EQ(ds_bytes(SIM_OUT_AT, 36), file);
}

TEST(FileReadN, WholeItemsUpToNAndZeroForAMissingFile) {
  Game g;
  const uint16_t name = g.g.str("ITEMS.DAT");
  // The 24 bytes hold the largest request below, five items of four bytes.
  const uint16_t dst = g.g.str(std::string(24, 'x'));
  EXPECT_EQ(file_read_n(dst, 4, 5, name), 0);
  kit::put_file(g.dir(), "ITEMS.DAT", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(file_read_n(dst, 4, 5, name), 2);  // two whole items of four bytes
  // The ten-byte file holds two whole items and two spare bytes. The comparison ends after byte 8,
  // so it says nothing about where the spare bytes go.
  EXPECT_EQ(first(ds_bytes(dst, 8), 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Now the count is the limit: three items of two bytes use 6 of the file's 10 bytes. The 7 and 8
  // checked next are left from the read before, which shows that nothing was written past the
  // third item; the two reads must keep this order.
  EXPECT_EQ(file_read_n(dst, 2, 3, name), 3);
  EXPECT_EQ(ds_bytes(static_cast<uint16_t>(dst + 6), 2), (Bytes{7, 8}));
}

}  // namespace test_campaign_handoff_files
