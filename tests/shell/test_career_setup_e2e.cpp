// A career set up from scratch on the synthetic shell: a roster of 12
// pilots; the new-pilot screen under scripted input (the service in the
// chooser, set 2 in the set picker, a typed name, rank choice 1 and start
// choice 2 through the screen's plates and the choice dialog, accept), the
// campaign selection (the next campaign, choose) and the squadron card (a
// squadron chosen); the station map of the new pilot (its station on the
// map's right part); the medal ceremony of its side; then the shell's
// exit. The roster file that the exit writes,
// read apart from the shell, holds 13 pilots, the new one last with its
// squadron's schedule, aircraft and station and an empty seen-event list
// after all the others'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/calendar.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_campsel.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_texts.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_prog.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/campsel.h"
#include "shell/newpilot.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/simshell.h"
#include "shell/squadinf.h"

namespace test_shell_career_setup_e2e {

namespace {

using Samples = std::vector<kit::ShellSample>;
using K = kit::NewPilotKit;

Samples cse_cat(std::initializer_list<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

kit::ShellRect cse_entry_rect(int16_t i) {
  const far_ptr e = hs_entry(LM_NW_TABLE, i);
  const auto rd = [e](uint16_t f) { return static_cast<int16_t>(far_rd16(far_add(e, f))); };
  return {rd(HS_X), rd(HS_Y), rd(HS_W), rd(HS_H)};
}

TEST(CareerSetupEndToEnd, ANewPilotJoinsATwelvePilotRosterWithItsSquadronAndCeremony) {
  kit::ShellRig rig;
  kit::CampSelKit cs{rig};
  kit::TextBoxKit tb{rig};
  kit::ChooseKit choose{rig, cs.look};
  kit::ChooserKit chooser{rig};
  kit::NewPilotKit np{rig, cs.look};
  kit::lmsc_card(tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                 "A WORD ON THE SQUADRON");
  // Module 2 has a second campaign of service B, a year before the first:
  // shown first, the next one is the squadron card's.
  cs.mc.campaigns[2].push_back({"EARLY WAR", 9, 1u << kit::LMC_SERVICE_B, {0, 1, 43}, {5, 30, 43}, {31},
                                "INTRO EARLY", "END EARLY"});
  cs.install(true);
  ace_open();
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  ace_close();
  chooser.write_names({"SA", "SB", "SC", "SD", "SE", "SF", "SG", "SH", "SI", "SJ", "SK"}, {});
  kit::ChooserKit::service_list({kit::LMC_SERVICE_A, kit::LMC_SERVICE_B});
  std::vector<K::Date> dates;
  for (int s = 0; s < 11; ++s)
    for (int k = 0; k < 3; ++k) dates.push_back({k, 1 + s, 42});
  const kit::Bytes date_file = K::dates_file(dates);
  rig.dir().write(K::dates_path(2), std::string(date_file.begin(), date_file.end()));
  np.write_set_strings(2);
  std::vector<kit::RosterPilot> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i), 0x80}});
  const kit::LmRoster before = kit::roster_of(twelve);
  kit::put_roster(rig.dir(), before);
  rig.set_overrun(800);

  // The service (row 1: service B), set 2 (row 1), the name.
  const Samples named = cse_cat({kit::ChooserKit::after_opening(kit::ChooserKit::pick_row(1)), Samples(4, kit::idle()),
                                 kit::CampSelKit::click(kit::CampSelKit::row(1)),
                                 kit::CampSelKit::click(kit::CampSelKit::OK_BTN), Samples(8, kit::idle()),
                                 kit::ChooseKit::type("ACE"), kit::ChooseKit::click(choose.entry_ok(choose.prompts[0])),
                                 Samples(4, kit::idle())});
  // Where the plates lie once the text has been laid with these labels:
  // a first pass ended with Esc.
  rig.script(cse_cat({named, {kit::key_tap(kit::SC_ESC), kit::idle()}}));
  ASSERT_EQ(pilot_new(), 0);
  const kit::ShellRect start_plate = cse_entry_rect(NW_E_START), rank_plate = cse_entry_rect(NW_E_RANK);
  ASSERT_GT(start_plate.w, 0);
  ASSERT_GT(rank_plate.w, 0);

  // The rank plate first (the start plate before it keeps its place), rank
  // 1 of three; then start 2 of three; accept; in the selection the next
  // campaign and choose; on the card choose.
  const int rank_w = choose.choice_width({"ENS", "LTJG", "LT"});
  const int start_w = choose.choice_width({"D230", "D231", "D232"});
  rig.script(cse_cat({named, kit::ChooseKit::click(rank_plate), Samples(2, kit::idle()),
                      kit::ChooseKit::click(kit::ChooseKit::choice_row(3, rank_w, 1)), Samples(4, kit::idle()),
                      kit::ChooseKit::click(start_plate), Samples(2, kit::idle()),
                      kit::ChooseKit::click(kit::ChooseKit::choice_row(3, start_w, 2)), Samples(4, kit::idle()),
                      K::click(K::ACCEPT), Samples(4, kit::idle()), kit::CampSelKit::click(kit::CampSelKit::NEXT),
                      Samples(4, kit::idle()), kit::CampSelKit::click(kit::CampSelKit::CHOOSE), Samples(3, kit::idle()),
                      kit::lmsc_click(SI_CHOOSE)}));
  ASSERT_EQ(pilot_new(), 1);
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_NW_RANK_CHOICE)), 1);
  EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_NW_START_CHOICE)), 2);
  const kit::LmPilot chosen = kit::current_pilot();
  EXPECT_EQ(chosen.rank, 1);
  EXPECT_EQ(chosen.promotion, np.ranks[1].points);

  // The station map of the new pilot: its carrier's place at world x
  // 62172000 (on the map's right part), the airfields' at 0; opened and
  // left with Esc. (The
  // map's kit writes module 0's screen table, which it reads with the
  // latest module set to 0.)
  const auto base_at = [](int32_t x, int16_t id) {
    kit::WpFile f;
    kit::WpObject o;
    o.id = static_cast<uint16_t>(id);
    o.positions = {{0, {{x, 0, 0}}}};
    o.kinds = {{0, 3}};
    o.sides = {{0, 0}};
    o.services = {{0, kit::LMC_SERVICE_B}};
    f.objects = {o};
    f.names = {{static_cast<uint16_t>(id), "Base"}};
    return f;
  };
  const uint8_t latest = ds_rd8(LM_LATEST_MODULE);
  ds_wr8(LM_LATEST_MODULE, 0);
  kit::lmb_map(tb, {"STATION MAP", "AT ", "CARRIER", "AIRFIELD"},
               kit::map_label_file({{140, 75, 200, 90, 0, 150, 80}}, std::string("HILL") + '\0'), 100, 60,
               base_at(62172000, kit::LMS_PLACE), base_at(0, kit::LMS_PLACE));
  ds_wr8(LM_LATEST_MODULE, latest);
  rig.script(cse_cat({Samples(12, kit::idle()), {kit::key_tap(kit::SC_ESC), kit::idle()}}));
  uint8_t view = 0xFF;
  rig.before_sample = [&view](size_t i) {
    if (i == 10) view = ds_rd8(LM_BM_VIEW);
  };
  station_open();
  bigmap_show();
  station_close();
  rig.before_sample = nullptr;
  EXPECT_EQ(view, BM_VIEW_RIGHT);
  EXPECT_EQ(ds_rd16(LM_BM_LABELS), 0);

  // The medal ceremony of the pilot's side (its animations, which the
  // ceremony's own tests play, are not installed here: nothing is played).
  rig.lm().put(LM_MEDABBR_BASE, std::string("MEDAB", 6));
  rig.lm().put(LM_MEDABBR_EXT, std::string("TXT", 4));
  kit::lm_write_module(rig.dir(), "MEDAB", 0, "TXT", kit::lm_text_file({"nc", "dfc"}));
  medabbr_open();
  ds_wr16(LM_AW_MEDAL, 1);
  rig.script(Samples(40, kit::idle()));
  award_ceremony(static_cast<int8_t>(chosen.side), AW_MEDAL, make_far(cur_dgroup, rig.str("FOR VALOUR")));
  medabbr_close();
  EXPECT_EQ(ds_rd16(LM_SCR_CURRENT), AW_SCREEN);
  EXPECT_EQ(kit::far_cstr(ds_rd32(LM_AW_TEXT)), "FOR VALOUR");

  // The exit writes the roster; read apart from the shell.
  EXPECT_TRUE(kit::exit_code_of([] { shell_exit(0); }).has_value());
  const std::string bytes = rig.dir().read("DAT/ROSTER.DAT");
  std::string fault;
  const std::optional<kit::LmRoster> file = kit::read_roster_file(kit::Bytes(bytes.begin(), bytes.end()), &fault);
  ASSERT_TRUE(file.has_value()) << fault;
  EXPECT_EQ(kit::roster_fault(*file), "");
  ASSERT_EQ(file->pilots.size(), 13u);
  EXPECT_EQ(std::vector<kit::LmPilot>(file->pilots.begin(), file->pilots.begin() + 12), before.pilots);
  const kit::LmPilot& p = file->pilots[12];
  EXPECT_EQ(p.name, "ACE");
  EXPECT_EQ(p.slot, 12);
  EXPECT_EQ(p.service, kit::LMC_SERVICE_B);
  EXPECT_EQ(p.cset, 2);
  EXPECT_EQ(p.rank, 1);
  EXPECT_EQ(p.squadron, kit::LMQ_CARRIER_SQUAD);
  EXPECT_NE(p.next_day, 0);
  EXPECT_NE(p.aircraft, 0);
  EXPECT_NE(p.station, 0);
  EXPECT_EQ(p.event_off, 24);
  EXPECT_EQ(p.event_count, 0);
  EXPECT_EQ(file->events, before.events);
}

}  // namespace

}  // namespace test_shell_career_setup_e2e
