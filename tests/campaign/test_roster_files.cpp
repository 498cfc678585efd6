// The roster and the best lists in the game folder: round trips, empty and
// missing files, the checks that refuse a damaged roster before any of it
// is copied, the refused saves, writes that fail half way, and best lists
// cut to what they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/roster_files.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_sim_runtime.h"

namespace test_campaign_roster_files {

namespace {

using kit::Bytes;
using kit::LmBestMission;
using kit::LmPilot;
using kit::LmRoster;

// Data-segment offsets of the three 16-bit counts. The tests write them directly, either to plant
// a stale value before a read or to make a count disagree with the records planted beside it.
constexpr uint16_t ROSTER_COUNT_AT = 0x4A18, CAREERS_COUNT_AT = 0x4341, MISSIONS_COUNT_AT = 0x433F;
constexpr const char* ROSTER_NAME = "DAT\\ROSTER.DAT";
// The name the writer uses until the file is complete: the roster's own name with its last letter
// turned into '$'. Tests look for it after a save to show that nothing is left behind.
constexpr const char* ROSTER_TEMP = "DAT/ROSTER.DA$";

// The file names are planted in the constructor, so they are in place before any reader or writer
// runs. A new Game starts without the files of an earlier one, even while that one is still alive,
// which the missing-file half of RoundTripsAndMissingFiles relies on.
struct Game {
  kit::LmGame g;
  Game() { kit::plant_lm_data_file_names(g.dir()); }
  const kit::TempDir& dir() const { return g.dir(); }
};

std::vector<LmPilot> pilots_of(const LmRoster& r) { return r.pilots; }

// The first argument is taken by value, so the caller's bytes stay as they were.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes without their last n.
Bytes cut(Bytes b, size_t n) {
  // n must not exceed the size: the subtraction is unsigned and would wrap to a huge length.
  b.resize(b.size() - n);
  return b;
}

// Record k comes from sample k, so a list cut short can be checked by index to have kept its first
// records in order.
std::vector<Bytes> mission_records(int n) {
  std::vector<Bytes> v;
  for (int k = 0; k < n; ++k) v.push_back(kit::best_mission_bytes(kit::sample_best_mission(k)));
  return v;
}

std::vector<Bytes> career_records(int n) {
  std::vector<Bytes> v;
  for (int k = 0; k < n; ++k) v.push_back(kit::pilot_bytes(kit::sample_pilot(k)));
  return v;
}

}  // namespace

TEST(RosterRead, RoundTripWithEventLists) {
  Game g;
  // The lists hold 3, 0, 2 and 1 ids, so the event block is 6 bytes long. An empty list in the
  // middle and an id above 127 are part of the round trip.
  const LmRoster r = kit::sample_roster({{5, 7, 9}, {}, {1, 2}, {200}});
  kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, kit::roster_file(r));
  roster_read();
  EXPECT_EQ(kit::roster_in_mem(), pilots_of(r));
  EXPECT_EQ(kit::event_block_in_mem(6), r.events);

  // Saved again: the same bytes.
  kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, {});
  // The file was emptied just before, so equal bytes can only come from this save.
  roster_write();
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), kit::roster_file(r));
  EXPECT_FALSE(kit::has_file(g.dir(), ROSTER_TEMP));
}

TEST(RosterRead, MissingOrEmptyGivesNoPilots) {
  Game g;
  // Kept to show that a read that ends with no pilots leaves this byte alone.
  const uint8_t before = ds_rd8(0x47CE);
  // A nonzero count first, so that the 0 below is the read's doing and not what memory held
  // anyway.
  ds_wr16(ROSTER_COUNT_AT, 5);
  roster_read();
  EXPECT_EQ(ds_rd16(ROSTER_COUNT_AT), 0);

  // n = 0: the block-length word that follows is never read, even one
  // that would be refused.
  ds_wr16(ROSTER_COUNT_AT, 5);
  // Count 0, then a length word of FFFFh, far above the 512 that the reader accepts, then three
  // stray bytes.
  kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, {0, 0, 0xFF, 0xFF, 1, 2, 3});
  EXPECT_EQ(kit::lm_stop_text([] { roster_read(); }), "(no stop)");
  EXPECT_EQ(ds_rd16(ROSTER_COUNT_AT), 0);
  EXPECT_EQ(ds_rd8(0x47CE), before);
}

TEST(RosterRead, DamagedRosterStopsWithTheFileUntouchedAndNothingCopied) {
  // The event counts are 2, 1 and 0, so an intact file announces a block of 3 bytes. The raw files
  // below start from that and spoil one thing each.
  const LmRoster good = kit::sample_roster({{1, 2}, {3}, {}});
  const std::vector<LmPilot> two(good.pilots.begin(), good.pilots.begin() + 2);
  // A list's length is a u8: 200 counts as 200 ids, more than the block holds.
  LmRoster long_list = good;
  // The counts now sum to 2 + 200 + 0 = 202, while the block written with them still has 3 bytes.
  long_list.pilots[1].event_count = 200;
  const std::string damaged = std::string("The pilot roster ") + ROSTER_NAME + " is damaged (";
  const std::string left = "); it is left as it is";
  struct Case {
    const char* what;
    // The cuts fall on field borders. Taking 5 bytes off the two-pilot file removes the length
    // word and the 3 ids, which leaves exactly two whole pilots; taking 2 off a file with an empty
    // block removes just the length word.
    Bytes file;
    std::string stop;
  } cases[] = {
      {"no count word", {3}, damaged + "no pilot count" + left},
      {"count above 13", kit::roster_file_raw(14, good.pilots, 3, {1, 2, 3}), damaged + "pilot count 14, not 0 to 13" + left},
      {"negative count", kit::roster_file_raw(0xFFFF, good.pilots, 3, {1, 2, 3}),
       damaged + "pilot count -1, not 0 to 13" + left},
      {"fewer pilots than counted", cut(kit::roster_file_raw(3, two, 3, {1, 2, 3}), 5),
       damaged + "holds 2 of its 3 pilots" + left},
      {"no block length", cut(kit::roster_file_raw(3, good.pilots, 0, {}), 2), damaged + "no event block length" + left},
      {"event count of 200", kit::roster_file(long_list),
       damaged + "event block length 3, the pilots' event counts sum to 202" + left},
      {"block length not the counts' sum", kit::roster_file_raw(3, good.pilots, 4, {1, 2, 3, 4}),
       damaged + "event block length 4, the pilots' event counts sum to 3" + left},
      {"block above 512 bytes", kit::roster_file_raw(3, good.pilots, 513, Bytes(513, 1)), "M4DE1.C:318"},
      {"block shorter than announced", kit::roster_file_raw(3, good.pilots, 3, {1, 2}), "M4DE1.C:323"},
  };
  for (const Case& c : cases) {
    Game g;
    // The roster in memory has other pilots and ids than the files, so even a partial copy would
    // show.
    const LmRoster old = kit::sample_roster({{9}, {8, 7}});
    kit::put_roster_in_mem(old);
    kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, c.file);
    const kit::LmStop s = kit::lm_stop([] { roster_read(); });
    EXPECT_EQ(s.asserted ? s.module + ":" + std::to_string(s.line) : s.fatal, c.stop) << c.what;
    // An assertion carries the file name in its note; the fatal messages already have it in their
    // text.
    if (s.asserted) {
      EXPECT_EQ(s.note, ROSTER_NAME) << c.what;
    }
    EXPECT_EQ(kit::roster_in_mem(), old.pilots) << c.what;
    EXPECT_EQ(kit::event_block_in_mem(3), old.events) << c.what;
    EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), c.file) << c.what;
  }
}

TEST(RosterWrite, EventCountsSummingToZeroWriteALengthOfZeroAndNoBlock) {
  Game g;
  const LmRoster r = kit::sample_roster({{}, {}});
  kit::put_roster_in_mem(r);
  ds_wr8(0x47CE, 0x77);
  roster_write();
  const Bytes f = kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE);
  // The count word, two pilots of 122 bytes and the length word: 248 bytes, with nothing after
  // them.
  ASSERT_EQ(f.size(), 2u + 2 * 122 + 2);
  EXPECT_EQ(f, kit::roster_file_raw(2, r.pilots, 0, {}));

  // No pilots: the count and a zero length.
  ds_wr16(ROSTER_COUNT_AT, 0);
  roster_write();
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), (Bytes{0, 0, 0, 0}));
}

TEST(RosterWrite, ListsOffTheirPlacesAreWrittenAsTheyAre) {
  Game g;
  // What a deletion leaves: the second pilot's list is not where the first
  // one ends.
  LmRoster r = kit::sample_roster({{1, 2, 3}, {4}});
  // The first list has three ids, so offset 0 is not where it ends. The expected file is built
  // from the same changed roster, so a writer that packed the lists or corrected the offset would
  // fail here.
  r.pilots[1].event_off = 0;
  kit::put_roster_in_mem(r);
  roster_write();
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), kit::roster_file(r));
}

TEST(RosterWrite, RefusedCountsKeepTheOldFile) {
  const std::string refused = std::string("The pilot roster ") + ROSTER_NAME + " is not saved (";
  const std::string kept = "); the old file is kept";
  struct Case {
    const char* what;
    // Stored over the planted count, so -1 and 14 can be tried without planting that many pilots.
    int16_t count;
    // Both long cases exceed the limit by a single byte: 4 * 127 + 5 = 513 and 255 + 255 + 3 =
    // 513. A sum kept in 8 bits would come to 1 and pass.
    std::vector<Bytes> lists;
    std::string stop;
  } cases[] = {
      {"negative pilot count", -1, {}, refused + "pilot count -1, not 0 to 13" + kept},
      {"pilot count above 13", 14, {}, refused + "pilot count 14, not 0 to 13" + kept},
      {"lists above 512 bytes", 5, {Bytes(127, 1), Bytes(127, 2), Bytes(127, 3), Bytes(127, 4), Bytes(5, 5)},
       refused + "event lists of 513 bytes, above 512" + kept},
      // Lengths are u8: two lists of 255 ids and one of 3 are 513 bytes.
      {"long lists above 512 bytes", 3, {Bytes(255, 1), Bytes(255, 2), Bytes(3, 3)},
       refused + "event lists of 513 bytes, above 512" + kept},
  };
  for (const Case& c : cases) {
    Game g;
    const Bytes old = kit::roster_file(kit::sample_roster({{6}}));
    kit::put_file(g.dir(), kit::LMK_ROSTER_FILE, old);
    const LmRoster r = kit::sample_roster(c.lists);
    kit::put_roster_in_mem(r);
    // This has to follow the planting, which sets the count to the number of pilots planted.
    ds_wr16(ROSTER_COUNT_AT, static_cast<uint16_t>(c.count));
    EXPECT_EQ(kit::lm_stop_text([] { roster_write(); }), c.stop) << c.what;
    EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE), old) << c.what;
    EXPECT_FALSE(kit::has_file(g.dir(), ROSTER_TEMP)) << c.what;
  }
}

TEST(ShellWriters, AFailedWriteKeepsTheOldFileAndStops) {
  struct Case {
    const char* what;
    const char* file;
    void (*write)();
    // Must match what is planted in the loop, one pilot with two events, one career and two
    // missions, or the faults would not fall where they are meant to: 128, 124 and 112 bytes.
    int64_t bytes;  // the file's length
    const char* stop;
  } cases[] = {
      {"roster", kit::LMK_ROSTER_FILE, roster_write, 2 + 122 + 2 + 2,
       "The pilot roster DAT\\ROSTER.DAT could not be saved; the old file is kept"},
      {"best careers", kit::LMK_CAREERS_FILE, topace_write, 2 + 122,
       "The best-careers list DAT\\BESTC.DAT could not be saved; the old file is kept"},
      {"best missions", kit::LMK_MISSIONS_FILE, topmiss_write, 2 + 2 * 55,
       "The best-missions list DAT\\BESTM.DAT could not be saved; the old file is kept"},
  };
  for (const Case& c : cases) {
    // Short of the count word, inside the records, and the last byte; and
    // every byte written but the flush to the disk failing or the rename
    // into place refused.
    std::vector<kit::DiskFault> faults = kit::disk_faults(c.bytes);
    faults.push_back(kit::DiskFault::full_after(1));
    for (const kit::DiskFault& fault : faults) {
      const std::string budget = fault.what();
      Game g;
      // Not a valid list of any kind; it only has to come through byte for byte.
      const Bytes old = {0xAA, 0xBB, 0xCC};
      kit::put_file(g.dir(), c.file, old);
      // All three lists are planted whatever the case, so one loop body serves every writer.
      kit::put_roster_in_mem(kit::sample_roster({{1, 2}}));
      kit::put_best_careers_in_mem({kit::sample_pilot(0)});
      kit::put_best_missions_in_mem({kit::sample_best_mission(0), kit::sample_best_mission(1)});
      std::string stop;
      {
        // The fault lasts only for this block, so the checks after it run on a working disk.
        kit::DiskFaultOn on(fault);
        stop = kit::lm_stop_text(c.write);
      }
      EXPECT_EQ(stop, c.stop) << c.what << " " << budget;
      EXPECT_EQ(kit::file_bytes(g.dir(), c.file), old) << c.what << " " << budget;
      std::string temp = c.file;
      temp.back() = '$';
      EXPECT_FALSE(kit::has_file(g.dir(), temp)) << c.what << " " << budget;
    }
  }
}

TEST(ShellWriters, AFileThatDoesNotOpenStopsAtItsLine) {
  struct Case {
    const char* file;
    void (*write)();
    const char* stop;
  } cases[] = {
      {"DAT/ROSTER.DA$", roster_write, "M4DE1.C:349"},
      {"DAT/BESTC.DA$", topace_write, "M4DE1.C:453"},
      {"DAT/BESTM.DA$", topmiss_write, "M4DE1.C:479"},
  };
  for (const Case& c : cases) {
    Game g;
    // A folder where the temporary would go.
    kit::put_file(g.dir(), std::string(c.file) + "/x", {});
    // Needed for the third case: with a count of 0 topmiss_write returns without trying to open a
    // file, and there would be no stop.
    kit::put_best_missions_in_mem({kit::sample_best_mission(0)});
    EXPECT_EQ(kit::lm_stop_text(c.write), c.stop) << c.file;
  }
}

TEST(BestLists, RoundTripsAndMissingFiles) {
  Game g;
  // Samples 3, 1 and 0, so the order in the list is tested along with the records.
  const std::vector<LmPilot> careers = {kit::sample_pilot(3), kit::sample_pilot(1), kit::sample_pilot(0)};
  std::vector<LmBestMission> missions;
  for (int k = 0; k < 10; ++k) missions.push_back(kit::sample_best_mission(k));
  kit::put_best_careers_in_mem(careers);
  kit::put_best_missions_in_mem(missions);
  topace_write();
  topmiss_write();
  // Both lists are emptied between saving and reading, so what is compared afterwards came from
  // the files.
  kit::put_best_careers_in_mem({});
  kit::put_best_missions_in_mem({});
  topace_read();
  topmiss_read();
  EXPECT_EQ(kit::best_careers_in_mem(), careers);
  EXPECT_EQ(kit::best_missions_in_mem(), missions);
  Bytes want_c = kit::best_list_file(3, {});
  for (const LmPilot& p : careers) want_c = cat(want_c, kit::pilot_bytes(p));
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_CAREERS_FILE), want_c);

  // The files just saved belong to the first Game. Here the reads find none, and the stale counts
  // of 4 must drop to 0.
  Game empty;
  ds_wr16(CAREERS_COUNT_AT, 4);
  ds_wr16(MISSIONS_COUNT_AT, 4);
  topace_read();
  topmiss_read();
  EXPECT_EQ(ds_rd16(CAREERS_COUNT_AT), 0);
  EXPECT_EQ(ds_rd16(MISSIONS_COUNT_AT), 0);
}

TEST(BestLists, ReadsAreCutToTenAndToWholeRecords) {
  struct Case {
    const char* what;
    Bytes file;
    // The smallest of the count in the file, ten, and the whole records present. Five counted over
    // 3 * 55 + 30 = 195 bytes gives 3, the odd 30 bytes being dropped; FFFEh is -2 and gives 0.
    int16_t want;
  } cases[] = {
      {"twelve of twelve", kit::best_list_file(12, mission_records(12)), 10},
      {"eleven counted, ten there", kit::best_list_file(11, mission_records(10)), 10},
      {"five counted, three and a half there",
       cat(kit::best_list_file(5, mission_records(3)), Bytes(30, 0x5A)), 3},
      {"negative count", kit::best_list_file(0xFFFE, mission_records(2)), 0},
      {"no count word", {7}, 0},
  };
  for (const Case& c : cases) {
    Game g;
    // A stale 9 that no case expects, so every result has to be set by the read.
    ds_wr16(MISSIONS_COUNT_AT, 9);
    kit::put_file(g.dir(), kit::LMK_MISSIONS_FILE, c.file);
    EXPECT_EQ(kit::lm_stop_text([] { topmiss_read(); }), "(no stop)") << c.what;
    // Stops the test on a wrong count, before the loop below indexes the list by it.
    ASSERT_EQ(ds_rd16(MISSIONS_COUNT_AT), c.want) << c.what;
    const std::vector<LmBestMission> got = kit::best_missions_in_mem();
    for (int k = 0; k < c.want; ++k) EXPECT_EQ(got[static_cast<size_t>(k)], kit::sample_best_mission(k)) << c.what;
  }
  // The careers' reader is the same walk with 122-byte records.
  Game g;
  // Twelve counted, eleven whole careers there and two stray bytes behind them: ten are kept, and
  // index 9 is the last.
  kit::put_file(g.dir(), kit::LMK_CAREERS_FILE, cat(kit::best_list_file(12, career_records(11)), {1, 2}));
  topace_read();
  ASSERT_EQ(ds_rd16(CAREERS_COUNT_AT), 10);
  EXPECT_EQ(kit::best_careers_in_mem()[9], kit::sample_pilot(9));
}

TEST(BestLists, WriteCountsNegativeLargeAndZero) {
  Game g;
  // Best careers: a negative count is set to 0 and written; above ten,
  // ten are written.
  ds_wr16(CAREERS_COUNT_AT, 0xFFFF);
  topace_write();
  EXPECT_EQ(ds_rd16(CAREERS_COUNT_AT), 0);
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_CAREERS_FILE), (Bytes{0, 0}));
  std::vector<LmPilot> eleven;
  for (int k = 0; k < 11; ++k) eleven.push_back(kit::sample_pilot(k));
  kit::put_best_careers_in_mem(eleven);
  topace_write();
  Bytes want = kit::best_list_file(10, career_records(10));
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_CAREERS_FILE), want);

  // Best missions: 0 and negative counts leave the old file; above ten
  // stops at line 474.
  const Bytes old = kit::best_list_file(1, mission_records(1));
  kit::put_file(g.dir(), kit::LMK_MISSIONS_FILE, old);
  for (uint16_t n : {uint16_t{0}, uint16_t{0xFFFF}}) {
    ds_wr16(MISSIONS_COUNT_AT, n);
    topmiss_write();
    EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_MISSIONS_FILE), old) << n;
  }
  // One above the limit. The careers' writer cuts the same count to ten, while this one stops and
  // leaves the file alone.
  ds_wr16(MISSIONS_COUNT_AT, 11);
  EXPECT_EQ(kit::lm_stop_text([] { topmiss_write(); }), "M4DE1.C:474");
  EXPECT_EQ(kit::file_bytes(g.dir(), kit::LMK_MISSIONS_FILE), old);
}

}  // namespace test_campaign_roster_files
