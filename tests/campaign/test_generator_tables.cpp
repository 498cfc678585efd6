// The generator's seven tables read from one file into their places, and the
// refusal of a missing or short file.
#include <gtest/gtest.h>

#include <string>

#include "campaign/generator_tables.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_generator_tables {

namespace {

// Each test starts with a fresh game. A test calls plant before tables_load, because the loader
// stops when GENTAB.DAT is absent.
struct GeneratorTables : ::testing::Test {
  kit::LmGame g;
  void SetUp() override { kit::plant_lm_string_modes(g); }
  std::string plant(const std::string& bytes) const {
    return kit::lm_plant_data_file(g, LM_GT_BASE, LM_GT_EXT, "GENTAB", "DAT", bytes);
  }
};

// The element size sets both the stride and the width of the read: two-byte elements are read as
// words, others as double words, so element 3 of a two-byte table is looked for at at + 6.
template <class A>
void expect_words(uint16_t at, const A& want, const char* what) {
  for (size_t i = 0; i < want.size(); ++i) {
    const uint16_t a = static_cast<uint16_t>(at + i * sizeof(want[0]));
    const uint32_t got = sizeof(want[0]) == 2 ? ds_rd16(a) : ds_rd32(a);
    EXPECT_EQ(got, static_cast<uint32_t>(want[i])) << what << " " << i;
  }
}

TEST_F(GeneratorTables, SevenTablesGoToTheirPlacesInFileOrder) {
  const kit::LmGenTables t = kit::lm_gen_tables_pattern();
  plant(kit::lm_gen_tables_file(t));
  // Guards around the first and last table stay untouched.
  ds_wr16(LM_TIME_WEIGHTS + 180, 0xBEEF);
  // Both guards must be written before the load. The first table takes 180 bytes, so its guard is
  // the word right after it; this one is the word right before the class table.
  ds_wr16(LM_CLASS_ALTITUDES - 2, 0xBEEF);
  tables_load();
  expect_words(LM_TIME_WEIGHTS, t.time, "time");
  expect_words(LM_WEATHER_WEIGHTS, t.weather, "weather");
  expect_words(LM_SKILL_WEIGHTS, t.skill, "skill");
  expect_words(LM_QUOTA_DEFAULTS, t.quota, "quota");
  expect_words(LM_GEN_ROWS, t.rows, "rows");
  expect_words(LM_BAND_ALTITUDES, t.band, "band");
  expect_words(LM_CLASS_ALTITUDES, t.cls, "class");
  EXPECT_EQ(ds_rd16(LM_TIME_WEIGHTS + 180), 0xBEEF);
  EXPECT_EQ(ds_rd16(LM_CLASS_ALTITUDES - 2), 0xBEEF);
}

TEST_F(GeneratorTables, AMissingOrShortFileStopsNamingIt) {
  // Only the name is set here, with no file behind it. The lengths 7 and 4 count the closing NUL,
  // which a plain std::string of the literal would drop.
  g.put(LM_GT_BASE, std::string("GENTAB", 7));
  g.put(LM_GT_EXT, std::string("DAT", 4));
  const std::string missing = kit::lm_stop_text([] { tables_load(); });
  EXPECT_NE(missing.find("GENTAB.DAT is missing"), std::string::npos) << missing;
  EXPECT_NE(missing.find("not ported"), std::string::npos) << missing;
  const std::string whole = kit::lm_gen_tables_file(kit::lm_gen_tables_pattern());
  // Cut inside the first, the fourth and the last table.
  for (auto [cut, part] : {std::pair{size_t{1}, 1}, {180 + 96 + 40 + 7, 4}, {whole.size() - 1, 7}}) {
    // The first three tables fill 180 + 96 + 40 = 316 bytes, so a cut at 323 leaves 7 bytes of the
    // fourth; one byte off the end shortens only the seventh.
    plant(whole.substr(0, cut));
    const std::string s = kit::lm_stop_text([] { tables_load(); });
    EXPECT_NE(s.find("ends inside its table " + std::to_string(part)), std::string::npos) << s;
    EXPECT_NE(s.find("GENTAB.DAT"), std::string::npos) << s;
  }
}

}  // namespace

}  // namespace test_campaign_generator_tables
