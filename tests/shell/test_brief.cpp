// The briefing: the text variant (anti-shipping and ground attack from
// their ship group or place, otherwise one draw kept while set), the
// enemy's side (target's service, else side 1's first flight, else side
// 2's), the text substitution's two names and the screen's Esc.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "campaign/mission_model.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_pages.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_flight_plans.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_realism_screen.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "kit/kit_lm_strings.h"
#include "shell/brief.h"
#include "shell/fltmap.h"
#include "shell/menu.h"
#include "shell/realism.h"

namespace test_shell_brief {

namespace {

int16_t selector() { return static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR)); }

TEST(BriefVariant, ShipGroupOrPlaceElseOneDrawKept) {
  kit::LmGame g;
  // Anti-shipping: byte 2 of the first ship group, whatever was chosen.
  ds_wr8(mm_header(MH_TYPE), MT_ANTI_SHIP);
  ds_wr8(mm_ship_group(0) + SG_CONVOY_B1, 2);
  ds_wr16(LM_BR_SELECTOR, 1);
  brief_pick_variant();
  EXPECT_EQ(selector(), 2);
  // Ground attack: the kind of the target place (the index's low byte).
  ds_wr8(mm_header(MH_TYPE), MT_GROUND);
  ds_wr16(mm_flight(0, 0) + FS_TARGET, 0x0104);
  ds_wr8(mm_place(4) + PL_KIND, 7);
  brief_pick_variant();
  EXPECT_EQ(selector(), 7);
  // Otherwise a draw of 0-2 while none is chosen, kept afterwards (the
  // round trip through the preflight screen shows the same text).
  ds_wr8(mm_header(MH_TYPE), MT_PATROL);
  for (int i = 0; i < 20; ++i) {
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
    brief_pick_variant();
    EXPECT_GE(selector(), 0);
    EXPECT_LE(selector(), 2);
    const int16_t drawn = selector();
    brief_pick_variant();
    EXPECT_EQ(selector(), drawn);
  }
}

TEST(BriefEnemy, TargetsServiceElseSide1ElseSide2) {
  kit::LmGame g;
  // Services 3 and 4 are side 0, up to 2 side 1, 5 to 7 side 2.
  const struct {
    const char* what;
    uint8_t type;
    int16_t side1_flights;
    uint8_t want;
  } cases[] = {{"anti-shipping: group 1's service 6", MT_ANTI_SHIP, 1, 2},
               {"ground attack: place 1's service 3", MT_GROUND, 1, 0},
               {"side 1 has flights: its first, service 1", MT_PATROL, 1, 1},
               {"side 1 has none: side 2's first, service 5", MT_SWEEP, 0, 2}};
  ds_wr16(mm_flight(0, 0) + FS_TARGET, 1);
  ds_wr8(mm_ship_group(1) + SG_SERVICE, 6);
  ds_wr8(mm_place(1) + PL_SERVICE, 3);
  ds_wr8(mm_flight(1, 0) + FS_SERVICE, 1);
  ds_wr8(mm_flight(2, 0) + FS_SERVICE, 5);
  for (const auto& c : cases) {
    ds_wr8(mm_header(MH_TYPE), c.type);
    ds_wr16(LM_FLIGHT_COUNTS + 2, static_cast<uint16_t>(c.side1_flights));
    ds_wr8(LM_BR_ENEMY_SIDE, 0xEE);
    brief_pick_enemy();
    EXPECT_EQ(ds_rd8(LM_BR_ENEMY_SIDE), c.want) << c.what;
  }
}

TEST(BriefSubst, TheEnemysTwoNamesAndNothingElse) {
  kit::LmGame g;
  kit::plant_lm_string_modes(g);
  std::vector<std::vector<std::string>> groups(12);
  groups[11] = {"side0", "side1", "side0s", "side1s"};
  g.dir().write("BR.DAT", kit::lm_string_table(groups));
  lm_strings_load_24e3(g.str("BR.DAT"));
  ds_wr8(LM_BR_ENEMY_SIDE, 1);
  EXPECT_EQ(kit::far_cstr(brief_subst('e')), "side1");
  EXPECT_EQ(kit::far_cstr(brief_subst('a')), "side1s");
  EXPECT_EQ(brief_subst('x'), 0u);
  EXPECT_EQ(brief_subst('E'), 0u);
  strings_free();
}

}  // namespace

}  // namespace test_shell_brief

namespace test_shell_brief {

namespace {

// A generated patrol of a career: side 1 has a flight of service 1.
struct BriefScreen : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::BriefScreenKit kit{rig};
  std::vector<std::string> weather_seen;
  std::vector<uint8_t> masks_seen;
  std::vector<uint8_t> front;

  BriefScreen() {
    ds_wr8(mm_header(MH_MODE), MODE_CAREER);
    ds_wr8(mm_header(MH_TYPE), MT_PATROL);
    ds_wr16(LM_FLIGHT_COUNTS + 2, 1);
    ds_wr8(mm_flight(1, 0) + FS_SERVICE, 1);
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
    ds_wr8(LM_FLY_FLAG, 0x55);
    // Seen once the screen is up.
    rig.before_sample = [this](size_t i) {
      if (i != 8) return;
      for (int k = 0; k < BR_WEATHERS; ++k)
        weather_seen.push_back(kit::far_cstr(ds_rd32(static_cast<uint16_t>(LM_BR_WEATHER + 4 * k))));
      for (int e : {3, 9, 10}) masks_seen.push_back(far_rd8(far_add(hs_entry(LM_BR_TABLE, static_cast<int16_t>(e)), HS_MASK)));
      front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    };
  }
  void run(const std::vector<kit::ShellSample>& samples) {
    std::vector<kit::ShellSample> s(8, kit::idle());
    s.insert(s.end(), samples.begin(), samples.end());
    rig.script(s);
    briefing(-1);
  }
};

TEST_F(BriefScreen, EscGoesBackAndForgetsTheVariant) {
  run({kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(selector(), -1);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 0);
  EXPECT_TRUE(rig.stand_ins.empty());
  // A generated mission shows the officer and hides the overview.
  EXPECT_EQ(masks_seen, (std::vector<uint8_t>{BR_MASK_SHOWN, BR_MASK_HIDDEN, BR_MASK_HIDDEN}));
  // Weather names longer than their 15 bytes keep their end inside them.
  EXPECT_EQ(weather_seen, (std::vector<std::string>{"WEATHER0-IS-LO", "WEATHER1-IS-LO", "WEATHER2-IS-LO",
                                                    "WEATHER3-IS-LO"}));
  for (int i = 0; i < BR_WEATHERS; ++i) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(LM_BR_WEATHER + 4 * i)), 0u) << i;
  // The officer's picture: the frame of the player's service (6), inset
  // by 2.
  const kit::ShellRect officer = kit::BriefScreenKit::rect(BR_E_OFFICER);
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(front[static_cast<size_t>((officer.y + 2) * 320 + officer.x + 2)], 0x46);
}

TEST_F(BriefScreen, TheVariantIsDrawnOnceAndKeptWhenTheBriefingOpensAgain) {
  // (The round trip through the preflight screen keeps it the same way:
  // the preflight screen returns to the briefing with its selector.)
  run(kit::BriefScreenKit::click(BR_FLY));
  const int16_t variant = selector();
  EXPECT_GE(variant, 0);
  EXPECT_LE(variant, 2);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 1);
  ds_wr8(LM_FLY_FLAG, 0x55);
  run(kit::BriefScreenKit::click(BR_FLY));
  EXPECT_EQ(selector(), variant);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 1);
  EXPECT_EQ(ds_rd8(LM_BR_ENEMY_SIDE), 1);
}

}  // namespace

}  // namespace test_shell_brief

namespace test_shell_brief {

namespace {

// A ready-made mission (number 1) with the historical text tables of
// module 0 and the realism screen: the realism screen sees mode 0, the
// mission is mode 2 again afterwards; the overview is shown, the officer
// hidden.
struct BriefReadyMade : BriefScreen {
  kit::RealismScreenKit real{rig, std::vector<int8_t>(16, 5), {kit::RealBlock{}}};
  std::vector<uint8_t> modes;
  BriefReadyMade() {
    kit::plant_lm_historic_file_names();
    for (const auto& [base, kind] : {std::pair{kit::LMH_NAMES, "name"}, std::pair{kit::LMH_BRIEFINGS, "brief"},
                                     std::pair{kit::LMH_OVERVIEWS, "over"}}) {
      std::vector<std::string> texts;
      for (int i = 0; i < 3; ++i) texts.push_back(std::string(kind) + " " + std::to_string(i));
      rig.dir().write(kit::lmc_loose_path(kit::lmc_file_name(base, 0)), kit::histtxt_module_file(texts));
    }
    ds_wr8(mm_header(MH_MODE), MODE_READY);
    ds_wr8(LM_REAL_IN_CAREER, 0);
    rig.on_call = [this](int n, const kit::HsCall&) {
      if (n == 9 && masks_seen.empty())
        for (int e : {3, 9, 10}) masks_seen.push_back(far_rd8(far_add(hs_entry(LM_BR_TABLE, static_cast<int16_t>(e)), HS_MASK)));
    };
  }
};

TEST_F(BriefReadyMade, RealismSeesMode0ThenTheMissionIsReadyMadeAgain) {
  rig.before_sample = [this](size_t) {
    const uint8_t m = ds_rd8(mm_header(MH_MODE));
    if (modes.empty() || modes.back() != m) modes.push_back(m);
  };
  std::vector<kit::ShellSample> s = kit::BriefScreenKit::click(BR_REALISM);
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));  // leaves the realism screen
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));  // and the briefing
  rig.script(std::vector<kit::ShellSample>(8, kit::idle()));
  for (const kit::ShellSample& k : s) rig.script_add(k);
  briefing(1);
  EXPECT_EQ(modes, (std::vector<uint8_t>{MODE_READY, MODE_QUICK, MODE_READY}));
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_READY);
  EXPECT_EQ(masks_seen, (std::vector<uint8_t>{BR_MASK_HIDDEN, BR_MASK_SHOWN, BR_MASK_SHOWN}));
  EXPECT_EQ(selector(), -1);
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 0);
}

}  // namespace

}  // namespace test_shell_brief

namespace test_shell_brief {

namespace {

TEST_F(BriefReadyMade, TheFlightMapOpensOnTheMissionsAreaAndItsListsAreFreed) {
  kit::FltMapScreenKit map(rig, 6);
  ds_wr8(mm_header(MH_AREA), kit::FltMapScreenKit::AREA);
  ds_wr16(LM_FLIGHT_COUNTS, 1);
  kit::plant_lmfp_flight(rig.lm(), 0, 0, 11, {{0, 0, 0}, {1000, 1000, 400}});
  kit::plant_ready_messages({"x|Climb|"}, {-1, 0});
  std::vector<uint16_t> seen;
  rig.on_call = [&](int n, const kit::HsCall&) {
    if (n == 0 && seen.empty()) {
      seen.push_back(ds_rd16(LM_BR_MAP_BLOCK));
      seen.push_back(ds_rd16(LM_FM_BLOCK + FMB_SYMBOL_N));
      seen.push_back(ds_rd16(LM_FM_BLOCK + FMB_WAYPOINT_N));
      seen.push_back(ds_rd8(LM_FM_AREA));
    }
  };
  std::vector<kit::ShellSample> s(8, kit::idle());
  for (const kit::ShellSample& k : kit::BriefScreenKit::click(BR_MAP)) s.push_back(k);
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  for (const kit::ShellSample& k : kit::FltMapScreenKit::click(4)) s.push_back(k);
  for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_ESC));
  rig.script(s);
  briefing(1);
  EXPECT_EQ(seen, (std::vector<uint16_t>{LM_FM_BLOCK, 1, 2, kit::FltMapScreenKit::AREA}));
  for (uint16_t w = 0; w < 4; ++w) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_FM_BLOCK + 2 * w)), 0) << w;
  EXPECT_EQ(ds_rd8(LM_FLY_FLAG), 0);
}

}  // namespace

}  // namespace test_shell_brief
