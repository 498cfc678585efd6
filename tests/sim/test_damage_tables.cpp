// The ground-object damage and sinking tables read at program start, the
// damage states they register and the bitmap size cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_tables.h"
#include "kit/kit_types.h"
#include "sim/damage_load.h"

namespace test_sim_damage_tables {

namespace {

// Checks that damage_tables_load reads 19 ground rows and 3 sinking rows of 8 bytes into fixed
// tables, registers three damage states and sets the bitmap size cap. The fixture plants the file
// base names and the state records first, because the loader works from both. Each test then
// writes the two files, runs the load and compares the data segment, including words that must
// stay untouched.
constexpr uint16_t GROUND = 0x5A82, SINK = 0x5178, GROUND_NAME = 0x101D, SINK_NAME = 0x1025;
constexpr uint16_t GOING_DOWN = 0x0FF5, SINKING = 0x1009, WRECK = 0x1384;
constexpr uint16_t COUNT = 0x47F2, LARGEST = 0x47F4, LIST = 0x47F6, SIZE_CAP = 0x23BC;

struct DamageTables : ::testing::Test {
  kit::TypesGame g{{.scratch_bytes = 0}};
  DamageTables() {
    g.f().prog().put_str(GROUND_NAME, "GDMG");
    g.f().prog().put_str(SINK_NAME, "SDMG");
    // The scratch sizes 10, 4 and 8 differ so that the largest one, 10, can be told apart after
    // registration.
    kit::plant_state(GOING_DOWN, {.period = 1, .scratch = 10, .flags = 0x0001});
    kit::plant_state(SINKING, {.period = 1, .scratch = 4});
    kit::plant_state(WRECK, {.period = 1, .scratch = 8, .flags = 0x0040});
  }
  std::vector<uint16_t> words(uint16_t at, int n) {
    std::vector<uint16_t> w;
    for (int i = 0; i < n; ++i) w.push_back(ds_rd16(static_cast<uint16_t>(at + 2 * i)));
    return w;
  }
  // Joins the rows into one run of words to compare with words(): 19 rows of 4 words give the 76
  // read from the ground table.
  static std::vector<uint16_t> flat(const std::vector<kit::DamageRow>& rows) {
    std::vector<uint16_t> w;
    for (const auto& r : rows) w.insert(w.end(), r.begin(), r.end());
    return w;
  }
};

TEST_F(DamageTables, RowsRegistrationsAndCap) {
  const auto ground = kit::damage_rows(19, 0x1000), sink = kit::damage_rows(3, 0x2000);
  g.write("GDMG.DAT", kit::damage_rows_file(ground) + "extra bytes are not read");
  g.write("SDMG.DAT", kit::damage_rows_file(sink));
  // Marks the word just past each table (19 x 8 = 152 and 3 x 8 = 24), so that reading a row too
  // many would show.
  ds_wr16(static_cast<uint16_t>(GROUND + 152), 0xBEEF);
  ds_wr16(static_cast<uint16_t>(SINK + 24), 0xBEEF);
  ds_wr16(SIZE_CAP, 0x1234);
  damage_tables_load();
  EXPECT_EQ(words(GROUND, 76), flat(ground));
  EXPECT_EQ(words(SINK, 12), flat(sink));
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(GROUND + 152)), 0xBEEF);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(SINK + 24)), 0xBEEF);
  EXPECT_EQ(ds_rd16(COUNT), 3);
  EXPECT_EQ(words(LIST, 3), (std::vector<uint16_t>{GOING_DOWN, SINKING, WRECK}));
  // Registration sets bit 0x8000 in the flags at +6 and keeps the planted bits: 0x0001 becomes
  // 0x8001.
  EXPECT_EQ(ds_rd16(GOING_DOWN + 6), 0x8001);
  EXPECT_EQ(ds_rd16(WRECK + 6), 0x8040);
  EXPECT_EQ(ds_rd16(LARGEST), 10);
  EXPECT_EQ(ds_rd16(SIZE_CAP), 512);
}

// Both files are checked for whole rows before either table is written.
TEST_F(DamageTables, ShortOrMissingFilesAreRefused) {
  // 151 bytes hold 18 whole rows, since 151 / 8 drops the remainder. An empty string writes an
  // empty file, while "-" removes the file.
  struct Case {
    std::string ground, sink, fatal;
  } cases[] = {
      {kit::damage_rows_file(kit::damage_rows(19, 1)).substr(0, 151), kit::damage_rows_file(kit::damage_rows(3, 1)),
       "damage_tables_load: GDMG.DAT holds 18 whole rows of 8 bytes, 19 needed"},
      {kit::damage_rows_file(kit::damage_rows(19, 1)), kit::damage_rows_file(kit::damage_rows(2, 1)),
       "damage_tables_load: SDMG.DAT holds 2 whole rows of 8 bytes, 3 needed"},
      {"", kit::damage_rows_file(kit::damage_rows(3, 1)), "damage_tables_load: GDMG.DAT holds 0 whole rows of 8 bytes, 19 needed"},
      {kit::damage_rows_file(kit::damage_rows(19, 1)), "-", "damage_tables_load: SDMG.DAT is missing (the module name and line are not ported)"},
  };
  for (const Case& c : cases) {
    g.write("GDMG.DAT", c.ground);
    if (c.sink == "-")
      g.remove("SDMG.DAT");
    else
      g.write("SDMG.DAT", c.sink);
    ds_wr16(GROUND, 0xBEEF);
    ds_wr16(SINK, 0xBEEF);
    const kit::Stop s = g.f().run([] { damage_tables_load(); });
    EXPECT_EQ(s.fatal, c.fatal);
    EXPECT_EQ(ds_rd16(GROUND), 0xBEEF) << c.fatal;
    EXPECT_EQ(ds_rd16(SINK), 0xBEEF) << c.fatal;
    // A refused load must not register any state either.
    EXPECT_EQ(ds_rd16(COUNT), 0) << c.fatal;
  }
}

}  // namespace

}  // namespace test_sim_damage_tables
