// The mission build's dispatcher: type 5 builds nothing, an unknown type
// stops, the generators still to come stop by name, the player takes the
// place of the mode (and of the rank in a career) in the first flight,
// and the model's waypoints are freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squads.h"
#include "campaign/ready_missions.h"
#include "campaign/squadrons.h"
#include "dos/shell_files.h"

namespace test_campaign_mission_build {

namespace {

uint16_t at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }
const uint16_t lead = mm_flight(0, 0);

class MissionBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_quick_missions(mc);
    mc.install(g);
    kit::lmqm_prepare(g);
    lm_rng_seed(1);
  }
  // A first flight of `planes` computer pilots: skills 0-3 and aces 10-13
  // by plane, in a model of the mode and type.
  static void plant(uint8_t mode, uint8_t type, int16_t planes) {
    mission_reset();
    ds_wr8(mm_header(MH_MODE), mode);
    ds_wr8(mm_header(MH_TYPE), type);
    ds_wr16(LM_FLIGHT_COUNTS, 1);
    ds_wr16(at(lead, FS_PLANES), static_cast<uint16_t>(planes));
    for (int p = 0; p < 4; ++p) {
      ds_wr8(at(lead, FS_SKILLS + p), static_cast<uint8_t>(p));
      ds_wr16(at(lead, FS_ACES + 2 * p), static_cast<uint16_t>(10 + p));
    }
  }
  static std::string crew() {
    std::string s;
    for (int p = 0; p < 4; ++p) {
      const auto ace = static_cast<int16_t>(ds_rd16(at(lead, FS_ACES + 2 * p)));
      s += ds_rd8(at(lead, FS_SKILLS + p)) == SKILL_PLAYER ? std::string("P") : std::to_string(ace - 10);
    }
    return s;
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
};

TEST_F(MissionBuild, TypeFiveBuildsAnEmptyModel) {
  mission_reset();
  ds_wr8(mm_header(MH_TYPE), MT_NONE);
  mission_build(MT_NONE, kit::LMC_SERVICE_A, MODE_QUICK);
  EXPECT_EQ(ds_rd16(mm_header(MH_WORD_8)), MH_WORD_8_VALUE);
  for (int s = 0; s < MM_SIDES; ++s) EXPECT_EQ(ds_rd16(at(LM_FLIGHT_COUNTS, 2 * s)), 0);
  EXPECT_EQ(ds_rd16(LM_SHIP_GROUP_COUNT), 0);
  EXPECT_EQ(ds_rd16(LM_PLACE_COUNT), 0);
  EXPECT_EQ(ds_rd16(LM_ACE_TAKEN), 0);  // freed again
}

TEST_F(MissionBuild, UnknownTypesStop) {
  mission_reset();
  const std::string bad = kit::lm_stop_text([] { mission_build(10, 1, 0); });
  EXPECT_NE(bad.find("mission_build: assertion at line 653"), std::string::npos) << bad;
  const std::string neg = kit::lm_stop_text([] { mission_build(-1, 1, 0); });
  EXPECT_NE(neg.find("line 653"), std::string::npos) << neg;
}

// The player's place p: 3 in a quick mission, the rank's in a career
// (ranks of the kit: 0, 1, 3), 0 in a ready-made one. A flight of p or
// fewer planes grows by one (a ready-made one of one plane does not); planes p..2 move up; a flight smaller than p
// seats the player in the plane added.
TEST_F(MissionBuild, ThePlayerTakesThePlaceOfModeAndRank) {
  const struct {
    uint8_t mode, rank;
    int16_t planes, planes_after;
    const char* crew;
  } cases[] = {
      {MODE_QUICK, 0, 3, 4, "012P"}, {MODE_QUICK, 0, 4, 4, "012P"}, {MODE_QUICK, 0, 2, 3, "01P2"},
      {MODE_CAREER, 1, 4, 4, "0P12"}, {MODE_CAREER, 0, 4, 4, "P012"}, {MODE_CAREER, 2, 1, 2, "0P12"},
      {MODE_READY, 2, 1, 1, "P012"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.rank) + "/" + std::to_string(c.planes));
    ds_wr8(LM_PILOT_RANK, c.rank);
    plant(c.mode, MT_PATROL, c.planes);
    mission_build(MT_NONE, kit::LMC_SERVICE_A, c.mode);
    EXPECT_EQ(ds_rd16(at(lead, FS_PLANES)), c.planes_after);
    EXPECT_EQ(crew(), c.crew);
    for (int p = 0; p < 4; ++p)
      if (ds_rd8(at(lead, FS_SKILLS + p)) == SKILL_PLAYER) {
        EXPECT_EQ(ds_rd16(at(lead, FS_ACES + 2 * p)), 0xFFFF);
      }
  }
}

// In an ace duel the player is plane 0 with skill 4 and nothing moves.
TEST_F(MissionBuild, AnAceDuelSeatsThePlayerInPlaneZero) {
  plant(MODE_QUICK, MT_DUEL_ACE, 1);
  mission_build(MT_NONE, 0, MODE_QUICK);
  EXPECT_EQ(ds_rd16(at(lead, FS_PLANES)), 1);
  EXPECT_EQ(ds_rd8(at(lead, FS_SKILLS)), SKILL_PLAYER);
  EXPECT_EQ(ds_rd16(at(lead, FS_ACES)), 10);
  EXPECT_EQ(ds_rd8(at(lead, FS_SKILLS + 1)), 1);
}

// Waypoints of the flights and ship groups in use are freed; slots beyond
// the counts are not touched.
TEST_F(MissionBuild, FreeingTheModelsWaypoints) {
  mission_reset();
  ds_wr16(LM_FLIGHT_COUNTS, 1);
  ds_wr16(at(LM_FLIGHT_COUNTS, 2), 2);
  ds_wr16(LM_SHIP_GROUP_COUNT, 1);
  const uint16_t used[] = {mm_flight(0, 0), mm_flight(1, 0), mm_flight(1, 1)};
  for (uint16_t f : used) {
    ds_wr16(at(f, FS_WP_PTR), xmalloc(24));
    ds_wr16(at(f, FS_WAYPOINTS), 2);
  }
  ds_wr16(at(mm_ship_group(0), SG_WP_PTR), xmalloc(12));
  ds_wr16(at(mm_ship_group(0), SG_WAYPOINTS), 1);
  ds_wr16(at(mm_flight(2, 0), FS_WP_PTR), 0x1234);  // side 2 has no flight
  ds_wr16(at(mm_ship_group(1), SG_WP_PTR), 0x5678);
  lm_mission_free_3164();
  for (uint16_t f : used) {
    EXPECT_EQ(ds_rd16(at(f, FS_WP_PTR)), 0);
    EXPECT_EQ(ds_rd16(at(f, FS_WAYPOINTS)), 0);
  }
  EXPECT_EQ(ds_rd16(at(mm_ship_group(0), SG_WP_PTR)), 0);
  EXPECT_EQ(ds_rd16(at(mm_ship_group(0), SG_WAYPOINTS)), 0);
  EXPECT_EQ(ds_rd16(at(mm_flight(2, 0), FS_WP_PTR)), 0x1234);
  EXPECT_EQ(ds_rd16(at(mm_ship_group(1), SG_WP_PTR)), 0x5678);
}

// A career's next mission: an unkeyed schedule element draws its type from
// the element's weight row (mode 1); a keyed one, or a type table entry of
// 255, copies the ready-made file the element names to SCRIPT.DAT and
// keeps its parsed model (mode 2).
TEST(CareerPickMission, GeneratedTypeOrReadyMadeCopy) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::add_squadrons(mc);
  kit::add_ready_missions(mc);
  mc.install(g);
  kit::SquadEntry s = kit::lmq_squadrons()[0][0];
  s.schedule = {{100, 1, 1, -1}, {200, 1, 1, 7}};  // row 1 picks index 2; file 1
  kit::write_lm_module(g.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 0, kit::squad_module_file({s}));
  squad_open();
  ds_wr16(LM_PILOT_SQUADRON, 0);
  ds_wr16(LM_PILOT_SCHED_KEY, 0xFFFF);
  const kit::Bytes ready = kit::file_bytes(g.dir(), kit::lmr_loose_path(1));
  const auto script = [&g] { return kit::has_file(g.dir(), kit::LMR_SCRIPT) ? kit::file_bytes(g.dir(), kit::LMR_SCRIPT) : kit::Bytes{}; };

  ds_wr16(LM_PILOT_NEXT_DAY, 150);
  mission_reset();
  EXPECT_EQ(career_pick_mission(), kit::LMQ_MISSION_TYPES[2]);
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_CAREER);
  EXPECT_TRUE(script().empty());

  struct {
    const char* what;
    uint16_t day;
    bool type_255;
  } cases[] = {{"keyed element", 250, false}, {"type table entry 255", 150, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.type_255) lin_wr8(LM_SQ_MISSION_TYPES + 2, 255);
    ds_wr16(LM_PILOT_NEXT_DAY, c.day);
    mission_reset();
    int16_t n = -1;
    ASSERT_EQ(kit::lm_stop_text([&n] { n = career_pick_mission(); }), "(no stop)");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_READY);
    EXPECT_EQ(script(), ready);
    EXPECT_EQ(ds_rd16(LM_RM_FILE_PTR), 0) << "the bytes are freed";
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_FLIGHT_COUNTS)), 3) << "the parsed model stays";
    lm_mission_free_3164();
    load_free();
    std::filesystem::remove(g.dir().path() / kit::LMR_SCRIPT);
  }
  squad_close();
}

}  // namespace

}  // namespace test_campaign_mission_build
