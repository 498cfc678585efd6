// Single missions end to end on the synthetic shell, each scripted from
// the fly menu: a squadron dogfight through the service chooser and the
// set-up (the weather, the enemy's skill, the altitude, the wingman made an
// ace through the roster dialog)
// and the briefing; a ready-made variant (kind 5) straight from the set-up;
// an ace duel through the ace screen straight from the set-up. Each flies:
// the shell ends with code 3, and the mission script (read apart from the
// shell) and the hand-off record show the choices. A set-up that is
// cancelled returns to the caller with the generated waypoints freed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/calendar.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/shell_rng.h"
#include "campaign/world_positions.h"
#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_dogace.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_flymiss2.h"
#include "kit/kit_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_prog.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/dogace.h"
#include "shell/draw.h"
#include "shell/flymiss.h"
#include "shell/flymiss2.h"
#include "shell/preflight.h"

namespace test_shell_single_missions_e2e {

namespace {

using Samples = std::vector<kit::ShellSample>;
using F = kit::FlyMenuKit;
using C = kit::ChooserKit;

uint8_t sme_hand(uint16_t field) { return ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + field)); }

size_t sme_used_blocks() {
  size_t n = 0;
  for (const kit::HeapBlock& b : kit::heap_blocks()) n += b.used ? 1 : 0;
  return n;
}

kit::ShellStep sme_option(int k) { return kit::step_click_entry(LM_CH_TABLE, CH_FIRST_ROW + k); }
kit::ShellStep sme_ok() { return kit::step_click_entry(LM_FM2_TABLE, FM2_E_OK); }
// The fly menu's opening, then a press on its button b.
std::vector<kit::ShellStep> sme_menu(int b) {
  return {kit::step_idle(8), kit::step_samples(F::click(b, false))};
}

// The shell with the fly menu, the chooser, the set-up, the briefing and
// the ace screen on a MainMenuKit's screen table.
struct SingleShell {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  // Clears the planting room up to its table: before the tables that lie
  // there.
  kit::DogAceKit dk{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::ChooserKit chooser{rig};
  kit::FlyMiss2Kit fm{rig};
  kit::FltRosterKit roster{rig, menu.look};
  kit::BriefScreenKit brief{rig};
  kit::FlyMenuKit fly{rig};
  kit::MiniCampaign mc;

  SingleShell() {
    ds_wr8(LM_TODAY + DS_DAY, 1);  // the title bars compare today's date
    // The hand-over's files: the mission script's writer and the hand-off
    // record's name.
    kit::plant_script_writer(rig.lm());
    kit::plant_lm_data_file_names(rig.dir());
    rig.set_overrun(400);
    C::service_list({static_cast<uint16_t>(kit::LMC_SERVICE_A), static_cast<uint16_t>(kit::LMC_SERVICE_B)});
    chooser.write_names({"ALPHA", "B1", "B2", "BRAVO"}, {"N0"});
  }
  std::optional<int> fly_from_menu(std::vector<kit::ShellStep> steps) {
    kit::run_steps(rig, std::move(steps));
    return kit::exit_code_of([] { flymenu_run(); });
  }
  kit::ScriptRead script() const {
    std::string why;
    const std::optional<kit::ScriptRead> s = kit::read_script(kit::file_bytes(rig.dir(), "SCRIPT.DAT"), &why);
    EXPECT_TRUE(s.has_value()) << why;
    return s.value_or(kit::ScriptRead{});
  }
};

struct SquadronWorld : ::testing::Test, SingleShell {
  SquadronWorld() {
    kit::lmdf_squadron_world(rig.lm(), mc);
    lm_rng_seed(3);
  }
  ~SquadronWorld() override {
    lm_mission_free_3164();
    wd_close();
  }
};

// The squadron dogfight (kind 1) for service A: weather 2 and two planes,
// the wingman the first ace of the player's list, through the roster
// dialog; OK, the briefing's fly. The script holds the weather and the
// two planes of the player's flight, the wingman flown by the ace; the
// hand-off record the mission type and the player's service.
TEST_F(SquadronWorld, AQuickKindThroughTheChooserTheSetUpAndTheBriefingFlies) {
  const kit::ShellRect list = kit::ChooseKit::pick_rect(kit::ChooseKit::PK_LIST);
  int16_t ace = -1;
  std::vector<kit::ShellStep> steps = sme_menu(F::button_of_kind(MT_DUEL_SQUADRON));
  for (const kit::ShellStep& s :
       std::vector<kit::ShellStep>{kit::step_samples(C::after_opening(C::pick_row(0))), kit::step_idle(8),
                                   kit::step_click_slot(FM2_SLOT_WEATHER), sme_option(2), kit::step_idle(6),
                                   kit::step_click_slot(FM2_SLOT_SKILL), sme_option(3), kit::step_idle(6),
                                   kit::step_click_slot(FM2_SLOT_ALTITUDE), sme_option(0), kit::step_idle(6),
                                   kit::step_click_slot(FM2_SLOT_PLANES), kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW),
                                   [&] {
                                     ace = static_cast<int16_t>(acelist_code(4) - FM2_CODE_ACE);
                                     Samples s = kit::ChooseKit::click({list.x, list.y + 1 + 6 * 4, list.w, 6});
                                     for (const auto& k : kit::ChooseKit::click(kit::ChooseKit::pick_rect(kit::ChooseKit::PK_OK)))
                                       s.push_back(k);
                                     return s;
                                   },
                                   kit::step_idle(4), kit::step_click_entry(LM_FLT_TABLE, FLT_SPECIAL), sme_option(1),
                                   kit::step_idle(4), kit::step_click_entry(LM_FLT_TABLE, FLT_FIRST_ROW + 1),
                                   kit::step_idle(6), sme_ok(), kit::step_idle(8),
                                   kit::step_samples(kit::BriefScreenKit::click(BR_FLY)), kit::step_idle(30)})
    steps.push_back(s);
  EXPECT_EQ(fly_from_menu(steps), 3);
  ASSERT_GE(ace, 0);
  const kit::ScriptRead s = script();
  ASSERT_GE(s.header.size(), size_t{MH_WEATHER + 1});
  EXPECT_EQ(s.header[MH_WEATHER], 2);
  EXPECT_EQ(s.header[MH_TYPE], MT_DUEL_SQUADRON);
  // The player and the ace in the player's flight: the script's aircraft
  // of the player's service, the first two of them.
  int player = 0, ace_pilots = 0;
  for (const kit::SrAircraft& a : s.aircraft) {
    if (a.service != static_cast<uint8_t>(kit::LMC_SERVICE_A)) continue;
    if (a.pilot == 44) ++player;
    if (a.pilot == 45 + ace) ++ace_pilots;
  }
  EXPECT_EQ(player, 1);
  EXPECT_EQ(ace_pilots, 1);
  // Every enemy plane flies with the chosen skill (its pilot code: service
  // x 4 + skill).
  int enemies = 0;
  for (const kit::SrAircraft& a : s.aircraft) {
    if (a.service != static_cast<uint8_t>(kit::LMC_SERVICE_B)) continue;
    ++enemies;
    EXPECT_EQ(a.pilot, 4 * kit::LMC_SERVICE_B + 3);
  }
  EXPECT_GE(enemies, 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_FM2_SLOTS + 2 * FM2_SLOT_ALTITUDE)), 0);
  // The data modules the mission needs: the header's flags, handed over.
  EXPECT_EQ(sme_hand(SIN_FLAGS), s.header[MH_MODULES]);
  EXPECT_EQ(sme_hand(SIN_TYPE), MT_DUEL_SQUADRON);
  EXPECT_EQ(sme_hand(SIN_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_A));
}

// Kind 5: the variant's ready-made file flies unchanged, straight from the
// set-up, with the variant in hand-off byte 3.
TEST_F(SquadronWorld, AReadyMadeVariantFliesStraightFromTheSetUp) {
  const kit::Bytes file = fm.write_ready(2, 0);
  std::vector<kit::ShellStep> steps = sme_menu(F::button_of_kind(MT_NONE));
  for (const kit::ShellStep& s :
       std::vector<kit::ShellStep>{kit::step_samples(C::after_opening(C::pick_row(0))), kit::step_idle(8),
                                   kit::step_click_slot(FM2_SLOT_VARIANT), sme_option(1), kit::step_idle(6), sme_ok(),
                                   kit::step_idle(30)})
    steps.push_back(s);
  EXPECT_EQ(fly_from_menu(steps), 3);
  EXPECT_EQ(kit::file_bytes(rig.dir(), "SCRIPT.DAT"), file);
  EXPECT_EQ(sme_hand(SIN_BYTE_3), 2);
  EXPECT_EQ(sme_hand(SIN_TYPE), MT_NONE);
}

// A set-up left with cancel returns to the caller; the generated mission's
// waypoints are freed and the near heap holds what it held before.
TEST_F(SquadronWorld, ACancelledSetUpReturnsWithTheMissionFreed) {
  uint16_t wp_in_setup = 0;
  std::vector<kit::ShellStep> steps = sme_menu(F::button_of_kind(MT_DUEL_SQUADRON));
  for (const kit::ShellStep& s :
       std::vector<kit::ShellStep>{kit::step_samples(C::after_opening(C::pick_row(0))), kit::step_idle(8),
                                   [&] {
                                     wp_in_setup = ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR));
                                     return Samples{};
                                   },
                                   kit::step_click_entry(LM_FM2_TABLE, FM2_E_CANCEL), kit::step_idle(2)})
    steps.push_back(s);
  const size_t used = sme_used_blocks();
  EXPECT_EQ(fly_from_menu(steps), std::nullopt);
  EXPECT_EQ(sme_used_blocks(), used);
  EXPECT_EQ(kit::heap_check(), "");
  EXPECT_NE(wp_in_setup, 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR)), 0);
  EXPECT_EQ(ds_rd8(LM_FLY_CHOICE), F::button_of_kind(MT_DUEL_SQUADRON));
}

// The duel's world: the ace duel button, service A in the chooser, the
// posted duel ace accepted on the ace screen, OK on the set-up: it flies
// straight from there with the ace in hand-off byte 3.
struct DuelWorld : ::testing::Test, SingleShell {
  DuelWorld() {
    kit::lmdf_duel_world(rig.lm(), mc);
    // The ranks the script's pilots are written with.
    kit::lm_plant_data_file(rig.lm(), LM_RANK_BASE, LM_RANK_EXT, "KRNK", kit::LMC_EXT,
                            kit::lm_rank_file({{"A", static_cast<uint8_t>(kit::LMC_SERVICE_A), 0, 0},
                                               {"ONE", 1, 0, 0},
                                               {"B", static_cast<uint8_t>(kit::LMC_SERVICE_B), 0, 0}}));
    // Service A's aces wear portrait set 7.
    dk.write_faces({{kit::LMC_SERVICE_A, 7, 0, 5}});
    dk.write_portrait(7, 6);
  }
  ~DuelWorld() override {
    lm_mission_free_3164();
    kit::lmdf_duel_close();
  }
};

TEST_F(DuelWorld, AnAceDuelThroughTheAceScreenFliesStraightFromTheSetUp) {
  int16_t row = -1;
  std::vector<kit::ShellStep> steps = sme_menu(F::BUTTON_ACE_DUEL);
  for (const kit::ShellStep& s : std::vector<kit::ShellStep>{
           kit::step_samples(C::after_opening(C::pick_row(0))), kit::step_idle(8),
           [&] {
             // The posted ace's row in the screen's list.
             for (int16_t r = 0; r < acelist_enabled_count(); ++r)
               if (acelist_id(r) == kit::LMDF_ACE_POSTED) row = r;
             return row < 0 ? Samples{} : kit::DogAceKit::click_row(row);
           },
           kit::step_samples(kit::DogAceKit::click(kit::DogAceKit::E_ACCEPT)), kit::step_idle(8), sme_ok(),
           kit::step_idle(30)})
    steps.push_back(s);
  ds_wr8(layout_var(G_sim_in) + SIN_BYTE_3, 0xEE);
  EXPECT_EQ(fly_from_menu(steps), 3);
  ASSERT_GE(row, 0);
  EXPECT_EQ(ds_rd8(LM_FLY_HANDOFF_ACE), kit::LMDF_ACE_POSTED);
  EXPECT_EQ(sme_hand(SIN_BYTE_3), kit::LMDF_ACE_POSTED);
  EXPECT_EQ(sme_hand(SIN_TYPE), MT_DUEL_ACE);
  const kit::ScriptRead s = script();
  // The enemy's plane is flown by the ace.
  int ace_pilots = 0;
  for (const kit::SrAircraft& a : s.aircraft)
    if (a.pilot == 45 + kit::LMDF_ACE_POSTED) ++ace_pilots;
  EXPECT_EQ(ace_pilots, 1);
}

}  // namespace

}  // namespace test_shell_single_missions_e2e
