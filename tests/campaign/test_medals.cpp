// The medals file on the kit's mini campaign: names, service masks and
// requirements, the wound medals, and the refusal of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/medals.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_lists.h"

namespace test_campaign_medals {

namespace {

// Checks the medals reader against the kit's own list of medals, first on a whole file and then on
// broken ones. The fixture installs a mini campaign into a new game for each of its tests, so a
// file one test removes or overwrites does not reach the next. Expected values come from the same
// list that the damaged files are built from.
std::string near_cstr(uint16_t off) { return kit::far_cstr(make_far(cur_dgroup, off)); }

class LmMedals : public ::testing::Test {
 protected:
  void SetUp() override {
    // The aircraft go into the campaign before install, which is handed only the game.
    kit::add_aircraft(mc);
    mc.install(g);
    std::vector<uint8_t> bits;
    for (int s = 0; s < 8; ++s) bits.push_back(static_cast<uint8_t>(1u << s));
    kit::plant_lm_medal_service_bits(bits);
  }
  void write_medals(const std::string& bytes) const {
    g.dir().write(kit::lmc_loose_path(kit::lma_medals_name()), bytes);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const std::vector<kit::MedalEntry> ms = kit::lma_medals();
};

TEST_F(LmMedals, RecordsGiveNamesServicesAndRequirements) {
  medals_open();
  ASSERT_EQ(static_cast<int16_t>(ds_rd16(LM_MEDAL_COUNT)), static_cast<int16_t>(ms.size()));
  // Eight bytes hold the four 16-bit requirement words that medal_req writes, read back at out +
  // 0, 2, 4 and 6.
  const uint16_t out = g.str(std::string(8, 'x'));
  for (int16_t m = 0; m < static_cast<int16_t>(ms.size()); ++m) {
    const kit::MedalEntry& e = ms[static_cast<size_t>(m)];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(near_cstr(medal_name(m)), e.name);
    medal_req(m, out);
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(out + 2 * i)), e.req[i]) << i;
    // The planted service byte of service s is 1 << s.
    for (int16_t s = 0; s < 8; ++s) EXPECT_EQ(medal_for_service(m, s), (e.services >> s) & 1) << s;
  }
  medals_close();
}

TEST(LmMedalWound, MedalsZeroAndElevenAreWoundMedals) {
  for (int m : {-1, 1, 2, 10, 12, 255}) EXPECT_EQ(medal_is_wound(static_cast<int16_t>(m)), 0) << m;
  EXPECT_EQ(medal_is_wound(0), 1);
  EXPECT_EQ(medal_is_wound(11), 1);
}

TEST_F(LmMedals, MissingOrDamagedFilesStop) {
  std::filesystem::remove(g.dir().path() / kit::lmc_loose_path(kit::lma_medals_name()));
  const kit::LmStop missing = kit::lm_stop([] { medals_open(); });
  EXPECT_EQ(missing.module, kit::lm_module_text(0x4EA0));
  EXPECT_EQ(missing.line, 73);
  EXPECT_NE(missing.note.find(kit::lma_medals_name()), std::string::npos) << missing.note;

  // The cuts below rely on the list having four medals: a 2-byte count, four 11-byte records (46
  // bytes so far), a 2-byte text size, then the names. Keeping 45 bytes cuts the last record, and
  // keeping 47 leaves half the text size. The count FF 7F reads as 32767, whose records would need
  // 360437 bytes.
  const std::string whole = kit::medals_file(ms);
  std::vector<kit::MedalEntry> far_name = ms;
  const struct {
    const char* what;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"no count", std::string(1, '\x04'), "ends before its medal count"},
      {"records cut", whole.substr(0, 2 + 11 * 4 - 1), "ends inside its medals"},
      {"no text size", whole.substr(0, 2 + 11 * 4 + 1), "ends before its text size"},
      {"text cut", whole.substr(0, whole.size() - 1), "ends inside its names"},
      {"count beyond a block", std::string("\xFF\x7F"), "does not fit a block"},
  };
  // Every case opens again in the same game with no medals_close between, after the previous open
  // has stopped.
  for (const auto& c : cases) {
    write_medals(c.bytes);
    const std::string stop = kit::lm_stop_text([] { medals_open(); });
    EXPECT_NE(stop.find(kit::lma_medals_name()), std::string::npos) << c.what << ": " << stop;
    EXPECT_NE(stop.find(c.fault), std::string::npos) << c.what << ": " << stop;
  }

  // A name offset at or past the end of the text names no string.
  std::string bad = whole;
  // A record starts with its name offset, and only the low byte is replaced here, so the names
  // must total under 256 bytes for it to equal the text size.
  bad[2 + 11 * 3] = static_cast<char>(whole.size() - (2 + 11 * 4 + 2));  // medal 3's offset = the text size
  write_medals(bad);
  const std::string stop = kit::lm_stop_text([] { medals_open(); });
  EXPECT_NE(stop.find("the name of medal 3"), std::string::npos) << stop;
}

}  // namespace

}  // namespace test_campaign_medals
