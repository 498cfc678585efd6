// The new-pilot screen and the award ceremony on the shell rig: the
// ceremony table from two modules' files (a later module's side replaces
// an earlier one's, a side past the table is skipped, a short tail read
// as nothing), the ceremony's title by mode and both of the medal's
// animations with the record's arguments; the plates' texts, the choices'
// effects and a new service's reset; pilot_new run through the real
// service chooser, text entry and screen loop with the campaign sets and
// the campaign selection as recording stand-ins: Esc, a refused campaign,
// an accepted pilot joining the roster, and another set's dates cleared.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_dev.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_texts.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_campsel.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_prog.h"
#include "kit/kit_textbox.h"
#include "campaign/aces.h"
#include "shell/campset.h"
#include "shell/campsel.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/newpilot.h"
#include "shell/roster.h"
#include "shell/simshell.h"

namespace test_shell_newpilot {

namespace {

using Calls = std::vector<std::string>;
using K = kit::NewPilotKit;

struct NewPilot : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::ChooserKit chooser{rig};
  kit::NewPilotKit np{rig, menu.look};
  kit::TtmVars ttm{rig.prog(), PROG_LM};

  void SetUp() override { rig.set_overrun(400); }

  // The ceremony table's bytes.
  static kit::Bytes table() {
    kit::Bytes b;
    for (uint16_t i = 0; i < AW_TABLE_BYTES; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(LM_AW_TABLE + i)));
    return b;
  }
  static K::CeremonySide side_of(uint8_t side, const std::string& tag) {
    K::CeremonySide s;
    s.side = side;
    for (int m = 0; m < 4; ++m)
      s.modes[static_cast<size_t>(m)] = {tag + std::to_string(m), {int16_t(m), int16_t(-1), int16_t(100 + m), int16_t(7)}};
    return s;
  }
  // Start dates of a set: service s, start k = {k, 1 + s, 42}.
  static kit::Bytes dates_of() {
    std::vector<K::Date> d;
    for (int s = 0; s < 11; ++s)
      for (int k = 0; k < 3; ++k) d.push_back({k, 1 + s, 42});
    return K::dates_file(d);
  }
  void write(const std::string& path, const kit::Bytes& b) const { rig.dir().write(path, std::string(b.begin(), b.end())); }
};

TEST_F(NewPilot, CeremonyFilesOfTwoModulesFillTheTableALaterModuleWins) {
  // Modules 0 and 2 installed; module 2 replaces side 1, its side-5 record
  // would land past the table and is skipped, its 30-byte tail is no
  // record. The bytes after the table, where side 5 would land, keep their
  // guard.
  ds_wr8(LM_INSTALLED_MODULES, 0x02);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  constexpr uint16_t guarded = 6 * AW_SIDE_BYTES;
  for (uint16_t i = 0; i < guarded; ++i) ds_wr8(static_cast<uint16_t>(LM_AW_TABLE + i), 0xEE);
  write(K::ceremony_path(0), K::ceremony_file({side_of(0, "A"), side_of(1, "B")}));
  kit::Bytes later = K::ceremony_file({side_of(1, "C"), side_of(5, "X")});
  later.insert(later.end(), 30, 0x01);
  write(K::ceremony_path(2), later);
  aw_load_ttms();

  kit::Bytes want = K::ceremony_file({side_of(0, "A"), side_of(1, "C")});
  want.erase(want.begin() + AW_FILE_REC_BYTES);  // the side bytes are not kept
  want.erase(want.begin());
  want.insert(want.end(), AW_SIDE_BYTES, 0xEE);  // side 2: no file has it
  EXPECT_EQ(table(), want);
  for (uint16_t i = AW_TABLE_BYTES; i < guarded; ++i) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(LM_AW_TABLE + i)), 0xEE) << i;
  // Module 0's file alone is also enough; no file leaves the table as it was.
  ds_wr8(LM_INSTALLED_MODULES, 0);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  std::filesystem::remove(rig.dir().path() / K::ceremony_path(0));
  aw_load_ttms();
  EXPECT_EQ(table(), want);
}

// The ceremony of (side 1, mode): the record's script of four frames
// played with its arguments (frames 0-1, then final frame 4 - 1), and for
// a medal the medal script (frames 10, 11) after it; the title seen while
// the first frame runs.
struct CeremonyCase {
  int8_t mode;
  std::string title;
  std::vector<int> frames;
};

TEST_F(NewPilot, TheCeremonyTitleByModeAndItsAnimations) {
  rig.lm().put(LM_MEDABBR_BASE, std::string("MEDAB", 6));
  rig.lm().put(LM_MEDABBR_EXT, std::string("TXT", 4));
  kit::lm_write_module(rig.dir(), "MEDAB", 0, "TXT", kit::lm_text_file({"nc", "dfc", "Ss"}));
  medabbr_open();
  ds_wr16(LM_AW_MEDAL, 1);
  kit::probes_reset();
  std::vector<int> frames;
  std::string title_seen;
  const auto script = [&](const std::string& path, std::initializer_list<int> hooks) {
    kit::TtmScript s;
    for (int k : hooks) {
      s.context(1).delay(1).hook(static_cast<uint16_t>(k)).end_frame();
      kit::ShellTtm::hook(k, kit::probe_far(k));
      kit::probe_action(k, [&frames, &title_seen, k] {
        frames.push_back(k);
        if (k == 0) title_seen = kit::far_cstr(make_far(cur_dgroup, far_rd16(far_add(LM_AW_HS_TABLE, HS_LABEL))));
      });
    }
    const kit::Bytes f = kit::ttm_file(s);
    rig.dir().write(path, std::string(f.begin(), f.end()));
  };
  script(K::ttm_path("AWS1"), {0, 1, 2, 3});
  script(K::MEDAL_TTM, {10, 11});
  rig.lm().put(LM_ANIM_DIR, std::string("TTM") + '\0');
  for (const CeremonyCase& c : {CeremonyCase{1, "WOUNDED", {0, 1, 3}}, CeremonyCase{2, "DFC", {0, 1, 3, 10, 11}}}) {
    SCOPED_TRACE(c.mode);
    const uint16_t rec = static_cast<uint16_t>(LM_AW_TABLE + AW_SIDE_BYTES * 1 + AW_REC_BYTES * c.mode);
    rig.lm().put(rec, std::string("AWS1\0\0\0\0\0", 9));
    for (int k = 0; k < 4; ++k) ds_wr16(static_cast<uint16_t>(rec + AW_ARGS + 2 * k), static_cast<uint16_t>(std::array<int, 4>{2, 0, 0, 4}[k]));
    frames.clear();
    title_seen.clear();
    rig.script(std::vector<kit::ShellSample>(200, kit::idle()));
    award_ceremony(1, c.mode, make_far(cur_dgroup, rig.str("WELL DONE")));
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(title_seen, c.title);
  }
  medabbr_close();
}

// ---- pilot_new ---------------------------------------------------------------------------

using Samples = std::vector<kit::ShellSample>;

Samples npt_cat(std::initializer_list<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The new pilot on the campaign selection's kit (its screen table, the mini
// campaign of modules 0 and 2 with the squadron card's squadrons) with the
// dialogs, the service chooser and the new-pilot screen on it. Service 3
// (service B of the mini campaign) has sets 0 and 2.
struct PilotNew : ::testing::Test {
  kit::ShellRig rig;
  kit::CampSelKit cs{rig};
  kit::TextBoxKit tb{rig};
  kit::ChooseKit choose{rig, cs.look};
  kit::ChooserKit chooser{rig};
  kit::NewPilotKit np{rig, cs.look};
  kit::LmRoster before;
  PilotNew() {
    kit::lmsc_card(tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                   "A WORD ON THE SQUADRON");
    cs.install(true);
    ace_open();
    ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
    ace_close();
    chooser.write_names({"SA", "SB", "SC", "SD", "SE", "SF", "SG", "SH", "SI", "SJ", "SK"}, {});
    kit::ChooserKit::service_list({kit::LMC_SERVICE_B});
    for (const int set : {0, 2}) {
      write(K::dates_path(set), NewPilot::dates_of());
      np.write_set_strings(set);
    }
    before = kit::roster_of({{"ANN", {4, 5}}, {"BOB", {6}}});
    kit::put_roster(rig.dir(), before);
    rig.set_overrun(600);
  }
  void write(const std::string& path, const kit::Bytes& b) const { rig.dir().write(path, std::string(b.begin(), b.end())); }
  // The service (row 0), set `row` of the set picker, then the name typed
  // and accepted.
  Samples named(const std::string& name, int row = 1, int service_row = 0) const {
    return npt_cat({kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(service_row)), Samples(4, kit::idle()),
                    kit::CampSelKit::click(kit::CampSelKit::row(row)), kit::CampSelKit::click(kit::CampSelKit::OK_BTN),
                    Samples(8, kit::idle()), kit::ChooseKit::type(name),
                    kit::ChooseKit::click(choose.entry_ok(choose.prompts[0])), Samples(4, kit::idle())});
  }
  // Accept, then in the campaign selection: choose, and the card's choose
  // (or the selection's cancel).
  static Samples accepted(bool chosen) {
    const kit::ShellRect cancel{kit::CampSelKit::PROMPT.x + CS_CANCEL_X, kit::CampSelKit::CANCEL_Y,
                                kit::CampSelKit::CANCEL_W, kit::CampSelKit::CANCEL_H};
    if (!chosen) return npt_cat({K::click(K::ACCEPT), Samples(4, kit::idle()), kit::CampSelKit::click(cancel)});
    return npt_cat({K::click(K::ACCEPT), Samples(4, kit::idle()), kit::CampSelKit::click(kit::CampSelKit::CHOOSE),
                    Samples(3, kit::idle()), kit::lmsc_click(SI_CHOOSE)});
  }
  uint8_t run(const Samples& s) {
    rig.script(s);
    return pilot_new();
  }
};

TEST_F(PilotNew, EscOrARefusedCampaignLeaveTheRosterAsItWas) {
  const Samples esc = {kit::key_tap(kit::SC_ESC), kit::idle()};
  EXPECT_EQ(run(npt_cat({named("ACE"), esc})), 0);
  EXPECT_EQ(kit::roster_now().pilots, before.pilots);
  EXPECT_EQ(kit::roster_now().events, before.events);
  EXPECT_EQ(ds_rd8(LM_NW_OUTCOME), NW_CANCELLED);

  // Accepted, the campaign selection cancelled: the screen comes again (no
  // name asked), then Esc.
  EXPECT_EQ(run(npt_cat({named("ACE"), accepted(false), Samples(8, kit::idle()), esc})), 0);
  EXPECT_EQ(ds_rd8(LM_NW_OUTCOME), NW_CANCELLED);
  EXPECT_EQ(kit::roster_now().pilots, before.pilots);

  // The set picker cancelled: nothing more (the new-pilot screen never shows).
  ds_wr16(LM_SCR_CURRENT, 0xFFFF);
  EXPECT_EQ(run(npt_cat({kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(0)), Samples(4, kit::idle()),
                         kit::CampSelKit::click(kit::CampSelKit::CANCEL_BTN)})),
            0);
  EXPECT_EQ(ds_rd16(LM_SCR_CURRENT), CSET_SCREEN);
  EXPECT_EQ(kit::roster_now().pilots, before.pilots);
}

TEST_F(PilotNew, AnAcceptedPilotJoinsTheRosterWithAnEmptyListAfterTheOthers) {
  EXPECT_EQ(run(npt_cat({named("ACE"), accepted(true)})), 1);
  const kit::LmRoster now = kit::roster_now();
  ASSERT_EQ(now.pilots.size(), 3u);
  EXPECT_EQ(std::vector<kit::LmPilot>(now.pilots.begin(), now.pilots.begin() + 2), before.pilots);
  const kit::LmPilot& p = now.pilots[2];
  EXPECT_EQ(p, kit::current_pilot());
  EXPECT_EQ(p.name, "ACE");
  EXPECT_EQ(p.slot, 2);
  EXPECT_EQ(p.service, kit::LMC_SERVICE_B);
  EXPECT_EQ(p.side, 0);
  EXPECT_EQ(p.cset, 2);
  EXPECT_EQ(p.rank, 0);  // service 3's first rank, with its points
  EXPECT_EQ(p.promotion, np.ranks[0].points);
  EXPECT_EQ(p.squadron, kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(p.realism, (std::array<uint8_t, 16>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(p.event_off, 3);
  EXPECT_EQ(p.event_count, 0);
}

TEST_F(PilotNew, AnotherSetsDatesAreNotLeftBehind) {
  // Set 2's dates read; then set 0's file of ten dates: what it holds, the
  // rest zero.
  const Samples esc = {kit::key_tap(kit::SC_ESC), kit::idle()};
  run(npt_cat({named("A"), esc}));
  EXPECT_NE(ds_rd8(LM_NW_DATES + 3 * 11 + 1), 0);
  const kit::Bytes all = NewPilot::dates_of();
  write(K::dates_path(0), kit::Bytes(all.begin(), all.begin() + 30));
  run(npt_cat({named("A", 0), esc}));
  for (uint16_t i = 0; i < NW_DATES_BYTES; ++i)
    ASSERT_EQ(ds_rd8(static_cast<uint16_t>(LM_NW_DATES + i)), i < 30 ? all[i] : 0) << i;
  // No file for set 0: every date is zero, and the zero date of the
  // service stops the shell in the date conversion rather than taking set
  // 2's.
  std::filesystem::remove(rig.dir().path() / K::dates_path(0));
  EXPECT_TRUE(kit::exit_code_of([&] { run(npt_cat({named("A", 0), esc})); }).has_value());
  for (uint16_t i = 0; i < NW_DATES_BYTES; ++i) ASSERT_EQ(ds_rd8(static_cast<uint16_t>(LM_NW_DATES + i)), 0) << i;
}

TEST_F(PilotNew, ANewServiceResetsTheStartAndTheRankToItsFirst) {
  // Services 1 and 3 offered; service 3 (row 1) first. A first pass ended
  // with Esc shows where the plates lie.
  kit::ChooserKit::service_list({1, kit::LMC_SERVICE_B});
  // Today's date, which the title bar of a side-1 service compares.
  rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
  const Samples esc = {kit::key_tap(kit::SC_ESC), kit::idle()};
  run(npt_cat({named("ACE", 1, 1), esc}));
  const auto rect = [](int16_t i) {
    const far_ptr e = hs_entry(LM_NW_TABLE, i);
    const auto rd = [e](uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(e, f))); };
    return kit::ShellRect{rd(HS_X), rd(HS_Y), rd(HS_W), rd(HS_H)};
  };
  const kit::ShellRect start_plate = rect(NW_E_START), service_plate = rect(NW_E_SERVICE);
  // Start 2, then the service plate: service 1 in the chooser; Esc.
  const int w = choose.choice_width({"D230", "D231", "D232"});
  run(npt_cat({named("ACE", 1, 1), kit::ChooseKit::click(start_plate), Samples(2, kit::idle()),
               kit::ChooseKit::click(kit::ChooseKit::choice_row(3, w, 2)), Samples(4, kit::idle()),
               kit::ChooseKit::click(service_plate), kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(0)),
               Samples(8, kit::idle()), esc}));
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_SERVICE), 1);
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_SIDE), 1);
  EXPECT_EQ(ds_rd8(LM_NW_START_CHOICE), 0);
  EXPECT_EQ(ds_rd8(LM_NW_RANK_CHOICE), 0);
  // Service 1's first rank (PVT, rank 4) and its points; its first start
  // date {0, 2, 42}.
  EXPECT_EQ(ds_rd8(LM_NW_FIRST_RANK), 4);
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_RANK), 4);
  EXPECT_EQ(ds_rd16(LM_PILOT + PR_PROMOTION), np.ranks[4].points);
  EXPECT_EQ(ds_rd16(LM_PILOT + PR_NEXT_DAY), kit::lmc_day({0, 2, 42}));
}

// The plates' texts and the choices' effects, called as the screen calls
// them with the set's strings, dates and ranks loaded.
struct NewPilotChoices : NewPilot {
  void SetUp() override {
    NewPilot::SetUp();
    write(K::dates_path(1), dates_of());
    np.write_set_strings(1);
    file_read_n(LM_NW_DATES, NW_DATE_BYTES, NW_DATE_COUNT, make_name(LM_NW_DATES_BASE, 1, LM_NW_DATES_EXT));
    lm_strings_load_24e3(make_name(LM_NW_SET_STRINGS_BASE, 1, LM_NW_SET_STRINGS_EXT));
    ranks_load();
    rig.lm().put(LM_PILOT + PR_NAME, std::string("ZED") + '\0');
    ds_wr8(LM_PILOT + PR_SERVICE, 3);
    ds_wr8(LM_NW_FIRST_RANK, 0);
    ds_wr8(LM_NW_START_CHOICE, 2);
    ds_wr8(LM_PILOT + PR_RANK, 1);
  }
  void TearDown() override {
    ranks_free();
    strings_free();
  }
};

TEST_F(NewPilotChoices, ThePlatesLettersAToD) {
  const far_ptr e = hs_entry(LM_NW_TABLE, NW_E_START);
  const struct {
    char letter;
    std::string text;
  } cases[] = {{'a', "D132"}, {'b', "ZED"}, {'c', "LTJG"}, {'d', "SV3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    far_wr16(far_add(e, HS_LABEL), 0x1234);
    EXPECT_EQ(nw_subst(c.letter, e), 0);
    const uint16_t label = far_rd16(far_add(e, HS_LABEL));
    EXPECT_EQ(label, c.letter == 'b' ? LM_PILOT + PR_NAME : LM_NW_LABEL_TEXT);
    EXPECT_EQ(rig.prog().str_at(label), c.text);
  }
  // Other letters: nothing, the label kept.
  EXPECT_EQ(nw_subst('e', e), 0);
  EXPECT_EQ(far_rd16(far_add(e, HS_LABEL)), LM_NW_LABEL_TEXT);
}

TEST_F(NewPilotChoices, EachChoiceByItsEntryAndANewServiceResets) {
  const auto pick = [](int16_t entry, int16_t k) {
    ds_wr16(LM_HS_INDEX, static_cast<uint16_t>(entry));
    for (const int16_t i : {int16_t{1}, int16_t{2}}) far_wr8(far_add(hs_entry(LM_NW_TABLE, i), HS_MASK), 0);
    nw_on_ok(k);
    for (const int16_t i : {int16_t{1}, int16_t{2}}) EXPECT_EQ(far_rd8(far_add(hs_entry(LM_NW_TABLE, i), HS_MASK)), 3);
  };
  // Start 1 of service 3: {1, 4, 42}, 4 February 1942 (day 34).
  pick(NW_E_START, 1);
  EXPECT_EQ(ds_rd8(LM_NW_START_CHOICE), 1);
  EXPECT_EQ(ds_rd16(LM_PILOT + PR_NEXT_DAY), 34);
  pick(NW_E_RANK, 2);
  EXPECT_EQ(ds_rd8(LM_NW_RANK_CHOICE), 2);
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_RANK), 2);
  EXPECT_EQ(ds_rd16(LM_PILOT + PR_PROMOTION), np.ranks[2].points);
  pick(NW_E_SERVICE, 1);
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_SERVICE), 1);
  EXPECT_EQ(ds_rd8(LM_PILOT + PR_SIDE), 1);
  EXPECT_EQ(ds_rd8(LM_NW_START_CHOICE), 0);
}

// A full roster opens the roster screen first (its own kit's screens and
// the requesters; the service chooser after it).
struct PilotNewFull : ::testing::Test {
  kit::ShellRig rig;
  kit::RosterScreenKit screens{rig};
  kit::RequesterKit req{rig, screens.look};
  kit::ChooserKit chooser{rig};
  kit::LmRoster before;
  PilotNewFull() {
    kit::plant_roster_module_text();
    std::vector<std::string> rq = req.strings;
    while (rq.size() < 16) rq.push_back("MSG" + std::string(1, static_cast<char>('A' + rq.size() % 26)));
    rig.dir().write("SCD/S52.SCD", kit::lm_scd_file(rq));
    chooser.write_names({"SA", "SB", "SC", "SD"}, {});
    kit::ChooserKit::service_list({3});
    std::vector<kit::RosterPilot> pilots;
    for (int i = 0; i < ROSTER_MAX; ++i) pilots.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i)}});
    before = kit::roster_of(pilots);
    for (kit::LmPilot& p : before.pilots) p.squadron = -1;
    kit::put_roster(rig.dir(), before);
    rig.set_overrun(400);
  }
  static Samples button(int entry) { return kit::RosterScreenKit::click(kit::RosterScreenKit::button(entry, false)); }
};

TEST_F(PilotNewFull, ThirteenPilotsOpenTheRosterFirstAndOnlyADeletionGoesOn) {
  // Kept 13: 0 at once, no service asked.
  rig.script(npt_cat({{kit::idle()}, button(RO_LEAVE)}));
  EXPECT_EQ(pilot_new(), 0);
  EXPECT_EQ(kit::roster_now().pilots.size(), 13u);
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_RO_CURRENT)), RO_NO_PILOT);
  EXPECT_TRUE(rig.stand_ins.empty());
  // Pilot 0 deleted: the service chooser follows (here cancelled).
  rig.script(npt_cat({{kit::idle()}, kit::RosterScreenKit::click(kit::RosterScreenKit::row(0)), button(RO_DELETE),
                      kit::RequesterKit::click(kit::RequesterKit::layout(kit::RequesterKit::Form::YesNo, 8).btn[1]),
                      kit::ChooserKit::after_opening(kit::ChooserKit::click(kit::ChooserKit::E_CANCEL))}));
  EXPECT_EQ(pilot_new(), 0);
  EXPECT_EQ(kit::roster_now().pilots.size(), 12u);
  EXPECT_EQ(ds_rd16(LM_SCR_CURRENT), kit::ChooserKit::SCREEN);
}

}  // namespace

}  // namespace test_shell_newpilot
