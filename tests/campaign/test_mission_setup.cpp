// Mission set-up: clearing the model, the quick mission's scenario from the
// data modules' quick-mission files (module choice, record position, seed,
// time of day), the career's, the reseed, weather and area, and the
// reports of damaged quick-mission files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"

namespace test_campaign_mission_setup {

namespace {

using kit::lmp::draws;
using kit::lmp::record_draw;

// The result of the first draw below `bound`, -1 when there was none.
int32_t first_draw(int32_t bound) {
  for (const auto& [b, r] : draws)
    if (b == bound) return r;
  return -1;
}

std::string model_bytes() {
  std::string s;
  for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(LM_GEN_STATE + i)));
  return s;
}

int16_t squadron_of(int side) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(mm_flight(side, 0) + FS_SQUADRON))); }

class MissionSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_quick_missions(mc);
    mc.install(g);
    kit::lmqm_prepare(g);
    ds_wr16(LM_SEED_WORD, 0);
    lm_rng_seed(1);
    draws.clear();
    sd_rng_trace = record_draw;
  }
  void TearDown() override { sd_rng_trace = nullptr; }

  static void begin(uint8_t mode, uint8_t type) {
    mission_reset();
    ds_wr8(mm_header(MH_MODE), mode);
    ds_wr8(mm_header(MH_TYPE), type);
  }
  static void time_row(uint8_t type, int pick) {
    for (int i = 0; i < 9; ++i)
      ds_wr16(static_cast<uint16_t>(LM_TIME_WEIGHTS + 18 * type + 2 * i), i == pick ? 99 : 0);
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
};

TEST_F(MissionSetup, ResetClearsTheModelAndCopiesElevenQuotaRows) {
  for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_GEN_STATE + i), 0xAA);
  ds_wr8(LM_USED_TYPE_COUNT, 3);
  // Row 10 of the quotas is read from past the ten default rows: the skill
  // weights' first six words.
  for (int i = 0; i < 6; ++i) ds_wr16(static_cast<uint16_t>(LM_SKILL_WEIGHTS + 2 * i), static_cast<uint16_t>(70 + i));
  mission_reset();
  std::string want(LM_GEN_STATE_BYTES, '\0');
  want[LM_MISSION_HEADER + MH_AREA - LM_GEN_STATE] = '\xFF';
  EXPECT_EQ(model_bytes(), want);
  EXPECT_EQ(ds_rd8(LM_USED_TYPE_COUNT), 0);
  EXPECT_EQ(ds_rd16(LM_TYPE_QUOTA + 2 * (2 * 6 + 1)), 5);  // the kit's defaults
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_TYPE_QUOTA + 2 * (10 * 6 + i))), 70 + i);
}

// Seed word 0: the seed is the draw counter; the one module with records
// for service A is taken without a draw; the record is the (m+1)-th of
// the type, m drawn below 4; the rest follows from the records and tables.
TEST_F(MissionSetup, QuickMissionTakesTheCounterAndTheDrawnRecord) {
  for (int i = 0; i < 5; ++i) lm_rng_next();
  const uint16_t counter = rng_count();
  begin(MODE_QUICK, MT_PATROL);
  EXPECT_EQ(mission_setup(a), kit::LMC_AREA);
  EXPECT_EQ(ds_rd16(mm_header(MH_SEED)), counter);
  EXPECT_EQ(first_draw(2), -1);  // one candidate module: no draw
  const int32_t m = first_draw(4);
  ASSERT_GE(m, 0);
  EXPECT_EQ(ds_rd16(mm_header(MH_DAY)), kit::lmqm_day() + m);
  EXPECT_EQ(squadron_of(0), kit::LMQM_SQ_A_FIGHTERS);
  EXPECT_EQ(squadron_of(1), -1);
  EXPECT_EQ(squadron_of(2), -1);
  EXPECT_EQ(module_active(), 0);
  EXPECT_EQ(ds_rd8(mm_header(MH_TIME)), 2);  // the kit's time row
  EXPECT_EQ(ds_rd8(mm_header(MH_AREA)), kit::LMC_AREA);
  EXPECT_LT(ds_rd8(mm_header(MH_WEATHER)), 4);

  // Service B has records in module 2 only.
  begin(MODE_QUICK, MT_PATROL);
  EXPECT_EQ(mission_setup(b), kit::LMC_AREA);
  EXPECT_EQ(module_active(), 2);
  EXPECT_EQ(ds_rd16(mm_header(MH_DAY)), kit::lmqm_day() + 10);
  EXPECT_EQ(squadron_of(0), kit::LMQM_SQ_B_FIGHTERS);
}

// Two modules with records: k drawn below 2 takes the (k+1)-th in module
// order.
TEST_F(MissionSetup, QuickMissionDrawsAmongTheModulesWithRecords) {
  auto blocks = kit::lmqm_quick_blocks(0);
  const uint16_t d = kit::lmqm_day();
  for (int i = 0; i < 4; ++i) blocks[static_cast<size_t>(b)].push_back({2, kit::LMQM_SQ_B_FIGHTERS, static_cast<uint16_t>(d + 20)});
  kit::lmqm_write_quick_file(g, 0, kit::quick_mission_file(blocks));
  bool seen[2] = {false, false};
  for (uint16_t seed = 1; seed < 40; ++seed) {
    lm_rng_seed(seed);
    draws.clear();
    begin(MODE_QUICK, MT_PATROL);
    mission_setup(b);
    const int32_t k = first_draw(2);
    ASSERT_TRUE(k == 0 || k == 1);
    seen[k] = true;
    EXPECT_EQ(module_active(), k == 0 ? 0 : 2);
    EXPECT_EQ(ds_rd16(mm_header(MH_DAY)), k == 0 ? d + 20 : d + 10);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

// With a seed word every draw from the reseed on follows from it: two
// generations after different earlier draws give the same model (the
// records of the type alike, so the record position drawn before does not
// show).
TEST_F(MissionSetup, ASeedWordGivesIdenticalModels) {
  auto blocks = kit::lmqm_quick_blocks(0);
  for (auto& r : blocks[static_cast<size_t>(a)]) r.day = kit::lmqm_day();
  kit::lmqm_write_quick_file(g, 0, kit::quick_mission_file(blocks));
  const uint16_t taken = g.str(std::string(8, 'x'));
  auto generate = [&](uint16_t seed_word, int earlier_draws) {
    for (int i = 0; i < earlier_draws; ++i) lm_rng_next();
    ds_wr16(LM_SEED_WORD, seed_word);
    memzero(taken, 8);
    ds_wr16(LM_ACE_TAKEN, taken);
    begin(MODE_QUICK, MT_PATROL);
    mission_setup(a);
    add_flight(a, 0, 0);
    add_flight(a, 2, 2);
    add_flight(b, 1, 0);
    return model_bytes();
  };
  const std::string first = generate(77, 3);
  EXPECT_EQ(ds_rd16(mm_header(MH_SEED)), 77);
  EXPECT_EQ(generate(77, 11), first);
  EXPECT_NE(generate(78, 0), first);
}

// A quick mission flies times 5-7 as 1; a career mission keeps them.
TEST_F(MissionSetup, QuickTimeOfDayIsNeverFiveToSeven) {
  ds_wr16(LM_PILOT_CUR_DAY, kit::lmqm_day());
  ds_wr16(LM_PILOT_SQUADRON, static_cast<uint16_t>(kit::LMQM_SQ_A_FIGHTERS));
  for (int t = 0; t < 9; ++t) {
    time_row(MT_SWEEP, t);
    begin(MODE_QUICK, MT_SWEEP);
    auto blocks = kit::lmqm_quick_blocks(0);
    blocks[static_cast<size_t>(a)].assign(4, {MT_SWEEP, kit::LMQM_SQ_A_FIGHTERS, kit::lmqm_day()});
    kit::lmqm_write_quick_file(g, 0, kit::quick_mission_file(blocks));
    mission_setup(a);
    EXPECT_EQ(ds_rd8(mm_header(MH_TIME)), t >= 5 && t <= 7 ? 1 : t) << t;
    begin(MODE_CAREER, MT_SWEEP);
    mission_setup(a);
    EXPECT_EQ(ds_rd8(mm_header(MH_TIME)), t) << t;
  }
}

TEST_F(MissionSetup, CareerMissionTakesThePilotsDayAndSquadron) {
  ds_wr16(LM_PILOT_CUR_DAY, static_cast<uint16_t>(kit::lmqm_day() + 3));
  ds_wr16(LM_PILOT_SQUADRON, static_cast<uint16_t>(kit::LMQM_SQ_B_FIGHTERS));
  for (int i = 0; i < 7; ++i) lm_rng_next();
  const uint16_t counter = rng_count();
  begin(MODE_CAREER, MT_PATROL);
  EXPECT_EQ(mission_setup(b), kit::LMC_AREA);
  EXPECT_EQ(ds_rd16(mm_header(MH_SEED)), counter);
  EXPECT_EQ(ds_rd16(mm_header(MH_DAY)), kit::lmqm_day() + 3);
  EXPECT_EQ(squadron_of(0), kit::LMQM_SQ_B_FIGHTERS);
  EXPECT_EQ(squadron_of(1), -1);
  EXPECT_EQ(squadron_of(2), -1);
  EXPECT_EQ(first_draw(4), -1);  // no quick-mission file is read
}

TEST_F(MissionSetup, EnemyServiceIsDrawnFromTheAreasMissionInformation) {
  begin(MODE_CAREER, MT_PATROL);
  ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
  ds_wr16(mm_header(MH_DAY), kit::lmqm_day());
  // Keyed by the side of service A (side 1, the key of A's element in the
  // mini campaign), whose weights all go to service B.
  EXPECT_EQ(enemy_service(a), b);
}

// Damaged quick-mission files of module 0 (module 2 has no block for
// service A) stop with the set-up's report lines.
TEST_F(MissionSetup, DamagedQuickMissionFilesStop) {
  const uint16_t d = kit::lmqm_day();
  std::vector<std::vector<kit::QuickRec>> many(4), none(4), other(4);
  many[static_cast<size_t>(a)].assign(37, {MT_PATROL, 0, d});
  other[static_cast<size_t>(a)].assign(3, {MT_SWEEP, 0, d});
  const std::string cut = kit::quick_mission_file(none).substr(0, 2 * static_cast<size_t>(a) + 1);  // service A's count cut short
  const struct {
    std::string file;
    int line;
    int8_t service;
  } cases[] = {
      {cut, 400, a},
      // A count of -1 before service B's block seeks back past the start.
      {kit::quick_mission_file(none, {-1, -1, -1, -1}).replace(0, 2, "\xFF\xFF"), 403, b},
      {kit::quick_mission_file(none), 415, a},
      {kit::quick_mission_file(many), 451, a},
      {kit::quick_mission_file(other), 459, a},
  };
  for (const auto& c : cases) {
    kit::lmqm_write_quick_file(g, 0, c.file);
    begin(MODE_QUICK, MT_PATROL);
    const std::string s = kit::lm_stop_text([&] { mission_setup(c.service); });
    EXPECT_NE(s.find("mission_setup: assertion at line " + std::to_string(c.line)), std::string::npos) << s;
    EXPECT_NE(s.find("not ported"), std::string::npos) << s;
  }
}

}  // namespace

}  // namespace test_campaign_mission_setup
