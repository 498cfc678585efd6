// The flight deck: its table (rows placed by the pilot's service, at most
// eleven read, the stops of a missing table and of a service without a
// row), the backup into a roster with room or through the roster manager
// when it is full, and the hub on the shell rig (the button group moved to
// the service's row, Esc leaving as the leave button does, a ready-made
// or generated next mission briefed and picked again until flown).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "campaign/record_table.h"
#include "campaign/mission_model.h"
#include "campaign/flight_plans.h"
#include "campaign/script_writer.h"
#include "campaign/string_tables.h"
#include "campaign/world_positions.h"
#include "campaign/squadrons.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_historic.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_main_menu.h"
#include "shell/brief.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "shell/alert.h"
#include "shell/fltdeck.h"
#include "shell/roster.h"

namespace test_shell_fltdeck {

namespace {

std::string stop_at(int line) {
  return "flight_deck: assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

std::vector<kit::FdRow> rows_of(int n) {
  std::vector<kit::FdRow> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({static_cast<uint16_t>(10 + i), static_cast<uint16_t>(100 + i), static_cast<uint16_t>(40 + i)});
  return rows;
}

TEST(FlightDeckTable, RowsAreReadUpToElevenAndAServiceWithoutARowStops) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no table file
    uint8_t service;
    std::string stop;  // empty: read
  };
  const Case cases[] = {
      {"three rows, service 2", kit::fltdeck_table_file(rows_of(3)), 2, ""},
      {"no file", std::nullopt, 0, stop_at(84)},
      {"service equal to the count", kit::fltdeck_table_file(rows_of(3)), 3, stop_at(86)},
      {"service FFh is not below the count", kit::fltdeck_table_file(rows_of(3)), 0xFF, stop_at(86)},
      {"twenty rows claimed: only eleven fit", kit::fltdeck_table_file(rows_of(20)), 11, stop_at(86)},
      {"twenty rows claimed, service 10", kit::fltdeck_table_file(rows_of(20)), 10, ""},
      {"five rows claimed, two held", kit::fltdeck_table_file(5, rows_of(2)), 2, stop_at(86)},
      {"no rows", kit::fltdeck_table_file(rows_of(0)), 0, stop_at(86)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::LmGame g;
    kit::plant_fltdeck_names(g);
    module_set_active(0);
    if (c.file) g.dir().write(kit::fltdeck_path(0), *c.file);
    ds_wr8(LM_FD_SERVICE, c.service);
    ds_wr8(LM_FD_CHOICE, 0xA5);  // the choice and the seed follow the rows
    ds_wr16(LM_FD_SEED, 0x5A5A);
    if (!c.stop.empty()) {
      EXPECT_EQ(kit::lm_stop_text([] { fd_read_table(); }), c.stop);
    } else {
      fd_read_table();
      const auto row = static_cast<uint16_t>(LM_FD_ROWS + FD_ROW_BYTES * c.service);
      EXPECT_EQ(ds_rd16(row + FDR_X), 10u + c.service);
      EXPECT_EQ(ds_rd16(row + FDR_Y), 100u + c.service);
      EXPECT_EQ(ds_rd16(row + FDR_SCREEN), 40u + c.service);
    }
    EXPECT_EQ(ds_rd8(LM_FD_CHOICE), 0xA5);
    EXPECT_EQ(ds_rd16(LM_FD_SEED), 0x5A5A);
  }
}

// With room in the roster (12 pilots) the copy is stored at once and the
// hub keeps its background.
TEST(FlightDeckBackup, TwelvePilotsTakeTheCopyStraightAway) {
  kit::LmGame g;
  kit::plant_lm_data_file_names(g.dir());
  kit::plant_roster_module_text();
  std::vector<kit::RosterPilot> pilots;
  for (int i = 0; i < 12; ++i) pilots.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i)}});
  const kit::LmRoster r = kit::roster_of(pilots);
  kit::put_roster(g.dir(), r);
  kit::put_current_pilot(r.pilots[4]);
  EXPECT_TRUE(fd_backup_store(g.str("COPY")));
  const auto saved = kit::read_roster_file(kit::file_bytes(g.dir(), kit::LMK_ROSTER_FILE));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->pilots.size(), 13u);
  EXPECT_EQ(saved->pilots[12].label, "COPY");
}

// With 13 pilots the roster manager comes first: left as it is, no copy;
// after a deletion there, the copy. Either way the hub draws its
// background anew.
TEST(FlightDeckBackup, ThirteenPilotsMeetTheRosterManagerFirst) {
  using Samples = std::vector<kit::ShellSample>;
  const auto add = [](Samples& s, const Samples& more) { s.insert(s.end(), more.begin(), more.end()); };
  for (const bool remove_one : {false, true}) {
    SCOPED_TRACE(remove_one ? "a pilot deleted" : "left as it is");
    kit::ShellRig rig;
    kit::RosterScreenKit screens{rig};
    kit::RequesterKit req{rig, screens.look, 16};
    kit::plant_roster_module_text();
    std::vector<kit::RosterPilot> pilots;
    for (int i = 0; i < 13; ++i) pilots.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i + 1)}});
    kit::LmRoster r = kit::roster_of(pilots);
    for (kit::LmPilot& p : r.pilots) p.squadron = -1;
    kit::put_roster(rig.dir(), r);
    kit::put_current_pilot(r.pilots[4]);
    Samples s = {kit::idle()};
    if (remove_one) {
      add(s, kit::RosterScreenKit::click(kit::RosterScreenKit::row(0)));
      add(s, kit::RosterScreenKit::click(kit::RosterScreenKit::button(RO_DELETE, false)));
      add(s, kit::RequesterKit::click(kit::RequesterKit::layout(kit::RequesterKit::Form::YesNo, 8).btn[1]));
    }
    add(s, kit::RosterScreenKit::click(kit::RosterScreenKit::button(RO_LEAVE, false)));
    rig.script(s);
    EXPECT_FALSE(fd_backup_store(rig.lm().str("COPY")));
    const kit::LmRoster now = kit::roster_now();
    EXPECT_EQ(kit::roster_fault(now), "");
    ASSERT_EQ(now.pilots.size(), 13u);
    EXPECT_EQ(now.pilots[0].name, remove_one ? "P1" : "P0");
    EXPECT_EQ(now.pilots[12].label, remove_one ? "COPY" : "");
  }
}

// The hub on the rig: row 1 puts the group at (30, 20) on screen 56; the
// buttons lie in a column inside the window.
struct FlightDeck : ::testing::Test {
  kit::ShellRig rig;
  kit::TextBoxKit tb{rig};
  static constexpr int X = kit::FltDeckKit::X, Y = kit::FltDeckKit::Y;

  void SetUp() override {
    tb.screen56({"DECK"});
    kit::FltDeckKit deck{rig, 56};
  }
  static std::vector<kit::ShellSample> click(int b) { return kit::FltDeckKit::click(b); }
};

TEST_F(FlightDeck, TheGroupMovesToTheRowAndEscLeavesLikeTheLeaveButton) {
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "leave button");
    rig.sounds.clear();
    rig.stand_ins.clear();
    ds_wr8(LM_FD_FLY_FLAG, 0);
    std::vector<kit::ShellSample> s = {kit::idle(), kit::idle(), kit::idle()};
    if (esc) {
      s.push_back(kit::key_tap(kit::SC_ESC));
    } else {
      for (const kit::ShellSample& k : click(FD_LEAVE)) s.push_back(k);
    }
    rig.script(s);
    flight_deck();
    EXPECT_EQ(far_rd16(far_add(LM_FD_TABLE, HS_X)), X);
    EXPECT_EQ(far_rd16(far_add(LM_FD_TABLE, HS_Y)), Y);
    EXPECT_TRUE(rig.stand_ins.empty());
    ASSERT_FALSE(rig.sounds.empty());
    EXPECT_EQ(rig.sounds.back(), "play 1002");
    EXPECT_EQ(ds_rd8(LM_FD_IN_CAREER), 0);
    EXPECT_EQ(ds_rd8(LM_FD_PF_FRESH), 1);
    EXPECT_EQ(ds_rd8(LM_FD_FLY_FLAG), 0);
  }
}

}  // namespace

}  // namespace test_shell_fltdeck

namespace test_shell_fltdeck {

namespace {

// The next mission of a career whose schedule names ready-made mission 1:
// the briefing opens on mission 1 as a ready-made one, Esc there brings
// the hub back with nothing to fly, and the next press picks mission 1
// again. The row's background is the briefing's screen (any screen of the
// table serves).
struct FlightDeckNext : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::BriefScreenKit brief{rig};
  kit::MiniCampaign mc;
  std::vector<int16_t> selectors;  // the briefing's selector while it is up
  std::vector<kit::Bytes> scripts;  // the mission script as each briefing opens

  FlightDeckNext() {
    kit::add_squadrons(mc);
    kit::add_ready_missions(mc);
    mc.install(rig.lm());
    kit::SquadEntry s = kit::lmq_squadrons()[0][0];
    s.schedule = {{100, 1, 1, -1}, {200, 1, 1, 7}};
    kit::write_lm_module(rig.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 0, kit::squad_module_file({s}));
    squad_open();
    ds_wr16(LM_PILOT_SQUADRON, 0);
    ds_wr16(LM_PILOT_SCHED_KEY, 0xFFFF);
    ds_wr16(LM_PILOT_NEXT_DAY, 250);
    kit::plant_lm_historic_file_names();
    for (const auto& [base, kind] : {std::pair{kit::LMH_NAMES, "name"}, std::pair{kit::LMH_BRIEFINGS, "brief"},
                                     std::pair{kit::LMH_OVERVIEWS, "over"}}) {
      std::vector<std::string> texts;
      for (int i = 0; i < 3; ++i) texts.push_back(std::string(kind) + " " + std::to_string(i));
      rig.dir().write(kit::lmc_loose_path(kit::lmc_file_name(base, 0)), kit::histtxt_module_file(texts));
    }
    kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN};
    ds_wr16(LM_BR_SELECTOR, 0xFFFF);
    rig.before_sample = [this](size_t) {
      const auto sel = static_cast<int16_t>(ds_rd16(LM_BR_SELECTOR));
      if (sel != -1 && (selectors.empty() || selectors.back() != sel)) {
        selectors.push_back(sel);
        scripts.push_back(kit::has_file(rig.dir(), kit::LMR_SCRIPT) ? kit::file_bytes(rig.dir(), kit::LMR_SCRIPT)
                                                                     : kit::Bytes{});
      }
      if (sel == -1 && !selectors.empty() && selectors.back() != -1) selectors.push_back(-1);
    };
  }
  static std::vector<kit::ShellSample> click(int b) { return kit::FltDeckKit::click(b); }
  ~FlightDeckNext() override { squad_close(); }
};

TEST_F(FlightDeckNext, AReadyMadeMissionIsBriefedAndPickedAgainUntilFlown) {
  std::vector<kit::ShellSample> s(3, kit::idle());
  for (int round = 0; round < 2; ++round) {
    for (const kit::ShellSample& k : click(FD_NEXT)) s.push_back(k);
    for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
    s.push_back(kit::key_tap(kit::SC_ESC));  // leaves the briefing
    for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  }
  for (const kit::ShellSample& k : click(FD_LEAVE)) s.push_back(k);
  rig.script(s);
  flight_deck();
  EXPECT_EQ(selectors, (std::vector<int16_t>{1, -1, 1, -1}));
  // The script written for the mission: the ready-made file, both times.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], kit::file_bytes(rig.dir(), kit::lmr_loose_path(1)));
  EXPECT_EQ(scripts[1], scripts[0]);
  EXPECT_EQ(ds_rd8(LM_FD_FLY_FLAG), 0);
  EXPECT_EQ(ds_rd8(LM_FD_IN_CAREER), 0);
  EXPECT_TRUE(rig.stand_ins.empty());
}

}  // namespace

}  // namespace test_shell_fltdeck

namespace test_shell_fltdeck {

namespace {

// A generated next mission (a patrol from the pilot's schedule), asked for
// twice without flying: the briefing opens on the same mission both times
// (the script written from each is the same, byte for byte), and the
// mission is freed in between.
// The script the briefed mission would be flown with. The briefing holds
// its string table meanwhile: it is set aside for the writer's own and put
// back.
kit::Bytes fdg_script_now(const kit::ShellRig& rig) {
  const uint8_t loaded = ds_rd8(LM_STRINGS_LOADED);
  const uint16_t groups = ds_rd16(LM_STRINGS_GROUPS), index = ds_rd16(LM_STRINGS_INDEX);
  const uint32_t text = ds_rd32(LM_STRINGS_TEXT);
  ds_wr8(LM_STRINGS_LOADED, 0);
  lm_script_write(1);
  fltplan_sim_off();
  ds_wr8(LM_STRINGS_LOADED, loaded);
  ds_wr16(LM_STRINGS_GROUPS, groups);
  ds_wr16(LM_STRINGS_INDEX, index);
  ds_wr32(LM_STRINGS_TEXT, text);
  kit::Bytes b = kit::file_bytes(rig.dir(), kit::LMR_SCRIPT);
  std::filesystem::remove(rig.dir().path() / kit::LMR_SCRIPT);
  return b;
}

TEST(FlightDeckGenerated, TheSameMissionUntilFlown) {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::BriefScreenKit brief{rig};
  kit::MiniCampaign mc;
  kit::fltdeck_patrol_pilot(rig.lm(), mc, 0x1357);
  kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN, static_cast<uint8_t>(kit::LMC_SERVICE_A)};
  std::vector<kit::Bytes> scripts;
  std::vector<uint16_t> waypoints_on_deck;
  bool on_deck = false;
  rig.before_sample = [&](size_t) {
    const far_ptr table = ds_rd32(LM_HS_TABLE);
    if (table == LM_BR_TABLE && on_deck) scripts.push_back(fdg_script_now(rig));
    if (table == LM_FD_TABLE && !on_deck && !scripts.empty())
      waypoints_on_deck.push_back(ds_rd16(static_cast<uint16_t>(mm_flight(0, 0) + FS_WP_PTR)));
    on_deck = table == LM_FD_TABLE;
  };
  std::vector<kit::ShellSample> s(3, kit::idle());
  for (int round = 0; round < 2; ++round) {
    for (const kit::ShellSample& k : kit::FltDeckKit::click(FD_NEXT)) s.push_back(k);
    for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
    s.push_back(kit::key_tap(kit::SC_ESC));
    for (int i = 0; i < 4; ++i) s.push_back(kit::idle());
  }
  for (const kit::ShellSample& k : kit::FltDeckKit::click(FD_LEAVE)) s.push_back(k);
  rig.script(s);
  const kit::LmStop stop = kit::lm_stop([] { flight_deck(); });
  wd_close();
  ASSERT_FALSE(stop.stopped()) << stop.module << ":" << stop.line << " " << stop.fatal;
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_CAREER);
  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_PATROL);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_FALSE(scripts[0].empty());
  EXPECT_EQ(scripts[1], scripts[0]);
  EXPECT_EQ(waypoints_on_deck, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(ds_rd8(LM_FD_FLY_FLAG), 0);
  EXPECT_TRUE(rig.stand_ins.empty());
}

}  // namespace

}  // namespace test_shell_fltdeck
