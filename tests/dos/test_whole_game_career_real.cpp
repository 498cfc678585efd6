// The career round trip of the continued pilot as a leg of the whole game
// with the programs' own routines in place of the kit's stand-ins: the
// shell's start-up, graphics driver, animation player and sound on the
// release's volumes (kit_release_real.h), at both of the shell's starts.
// The route is the career leg's: the intro skipped, the main menu's career
// entry, continue, the roster's pilot, the flight deck's next mission, the
// briefing, the preflight screen and fly; the flight program's session
// stays the mains kit's, writing the flight's result. Back from the
// flight, the shell's own player plays the medal and promotion ceremonies
// and the news of module 2 from the shell's volume (the ceremony file, the
// scripts, the medal set and its size table packed there with the
// start-up's files), the medal drawn by the shell's medal hook; the next
// flight deck comes, and Alt+Q and yes end the chain. No stand-in of the
// shell's services or of the programs' devices runs; the user's files lie
// in the game folder itself, as a release with volumes keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_debrief.h"
#include "kit/kit_events.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_career.h"
#include "kit/kit_release_career_starts.h"
#include "kit/kit_release_awards.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_real.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_prefs.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "kit/kit_vga.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/brief.h"
#include "shell/careermenu.h"
#include "shell/dialogs.h"
#include "shell/events.h"
#include "shell/fltdeck.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/simshell.h"
#include "shell/textbox.h"

namespace test_dos_whole_game_career_real {

namespace {

// The shell's own routines read the preferences' table; the user's files
// lie in the game folder itself, as a release with volumes keeps them.
constexpr kit::ReleaseCareerStartSetup WCR_STARTS{true, true};

// What one run of the chain left.
struct WcrRun {
  int status = -1;
  std::string error;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  std::string waiting;             // the step still waited for
  std::vector<std::string> shown;  // the return's screens, in order
  std::vector<std::string> trail;  // pump:screen/hotspot table, as they changed
  std::string roster, careers, missions, hand, script;  // the files as the chain left them
  bool stray = false;                            // a user's file written into its kind's folder
  std::vector<std::string> fakes, device_fakes;  // the release's fakes that ran
  std::vector<std::string> packed;               // the shell's volume after the flight
  std::vector<std::string> events_played;        // the event scripts the shell's player ran
  // The medal ceremony's page once the medal shows on it, the DAC then,
  // the medal awarded; whether the promotion's script showed its page.
  std::vector<uint8_t> medal_page, medal_dac;
  int medal = -1;
  bool promoted_shown = false;
};

// The pixel of the front page at x, y.
uint8_t wcr_front_at(const std::vector<uint8_t>& page, int x, int y) { return page[static_cast<size_t>(y * 320 + x)]; }

// The centre of a ceremony script's inner rectangle shows its mark and
// its outer rectangle's corner its fill.
bool wcr_award_shown(const std::vector<uint8_t>& page, const kit::ReleaseAward& a) {
  return wcr_front_at(page, a.inner.x + a.inner.w / 2, a.inner.y + a.inner.h / 2) == a.mark &&
         wcr_front_at(page, a.outer.x, a.outer.y) == a.fill;
}

// The medal box as the shell's medal hook centres it on (106, 105).
constexpr int WCR_MEDAL_X = 106 - kit::RELEASE_MEDAL_W / 2, WCR_MEDAL_Y = 105 - kit::RELEASE_MEDAL_H / 2;

WcrRun wcr_run() {
  // The career menu and the return seed the generator from the DOS clock:
  // a fixed moment, so that runs repeat.
  const kit::FakeLocalTime wall{kit::utc_of_local({1994, 6, 1, 12, 0, 0}, 0)};
  WcrRun r;
  // The shell's own routines, taken before the release installs its fakes.
  const kit::ReleaseRealTables tables = kit::release_real_tables();
  const shell_services& real = tables.shell;
  enh_reset();  // the enhanced view at its defaults (off)
  kit::ReleaseGame* game = nullptr;
  kit::KvMainSpec flight;
  flight.during_flight = [&game] {
    kit::put_file(game->dir(), kit::LMK_RESULT_FILE, kit::result_bytes(kit::release_career_stand_in_result()));
  };
  kit::ReleaseGame g(flight);
  game = &g;
  // The shell's start-up, the programs' graphics, animation player and
  // sound for real, on the release's volumes.
  kit::ReleaseReal rr(g, tables);
  kit::ReleaseShellFiles files;
  kit::release_career_chain_begin(g);
  // Every shell service the chain reaches is the shell's own.
  shell_services t = kit::release_career_trip_services(shell_services_set({}), real);
  t.please_wait = real.please_wait;
  shell_services_set(t);

  kit::ReleaseCareerStarts starts(g, false, WCR_STARTS);
  const std::unique_ptr<kit::ReleaseCareerFirstStart>& first = starts.first;
  const std::unique_ptr<kit::ReleaseCareerReturnStart>& back = starts.back;
  starts.then = [&] {
    kit::ShellRig& rig = back ? back->rig : first->rig;
    if (back) {
      // The ceremonies' files and the news' script go into the volume.
      kit::release_awards_write(rig);
      kit::release_to_volume(g.dir(), "TTM");
    }
    files.keep(g.dir());
    kit::release_fonts_give_back();
    rr.shell_start(rig, back ? back->menu.look : first->menu.look);
    if (back) r.packed = rr.packed();
  };

  // The trip's steps; the return's screens as they come, and the
  // ceremonies' pages.
  starts.steps(g);
  kit::ReleaseCareerSeen seen;
  kit::release_career_watch(g, starts, seen, [&r](unsigned) {
    if (ds_rd16(LM_SCR_CURRENT) != kit::RELEASE_CAREER_SCREEN_CEREMONY) return;
    const std::vector<uint8_t> front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    const int k = static_cast<int8_t>(ds_rd8(LM_MEDAL));
    if (r.medal_page.empty() && k >= 0 && wcr_award_shown(front, kit::RELEASE_AWARD_MEDAL) &&
        wcr_front_at(front, WCR_MEDAL_X, WCR_MEDAL_Y) == kit::medal_pixel(k, 0, 0)) {
      r.medal_page = front;
      r.medal = k;
      for (int i = 0; i < 256; ++i)
        for (const uint8_t c : kit::dac_at(i)) r.medal_dac.push_back(c);
    }
    if (wcr_award_shown(front, kit::RELEASE_AWARD_PROMOTED)) r.promoted_shown = true;
  });

  try {
    r.status = g.run();
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.waiting = g.step_waiting();
  r.shown = seen.shown;
  r.trail = seen.trail;
  r.fakes = g.shell().calls;
  r.device_fakes = g.devices().calls;
  if (back) r.events_played = back->ev->scripts_played();
  starts.give_back();
  for (const auto& [file, to] : {std::pair{kit::RELEASE_ROSTER_FILE, &r.roster}, std::pair{kit::RELEASE_CAREERS_FILE, &r.careers},
                                 std::pair{kit::RELEASE_MISSIONS_FILE, &r.missions}, std::pair{kit::KVK_SIM_IN, &r.hand},
                                 std::pair{kit::LMR_SCRIPT, &r.script}})
    *to = g.dir().read(file);
  r.stray = std::filesystem::exists(g.dir().path() / kit::LMK_ROSTER_FILE);
  return r;
}

// The continued pilot's career round trip with the shell's own start-up,
// animation player and sound on the release's volumes: the same route
// and results as with the kits' stand-ins, and the ceremonies and the news
// played by the shell's player from the shell's volume.
TEST(WholeGameCareerReal, TheCeremoniesAndTheNewsPlayThroughTheShellsOwnPlayerFromItsVolumeAndTheNextFlightDeckComes) {
  const WcrRun r = wcr_run();
  ASSERT_EQ(r.error, "") << "waiting for " << r.waiting << " after " << r.pumps << " pumps; steps "
                         << testing::PrintToString(r.steps) << " shown " << testing::PrintToString(r.shown)
                         << " trail " << testing::PrintToString(r.trail);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.waiting, "");
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START},
                                                    {PROG_LM, 3, GATE_FIRST_START},
                                                    {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                    {PROG_LM, 0, 0}}));
  // No stand-in of the shell's services or of the programs' devices ran.
  EXPECT_EQ(r.fakes, std::vector<std::string>{});
  EXPECT_EQ(r.device_fakes, std::vector<std::string>{});
  const std::string medal = kit::sek_note(12 + kit::SEK_MEDAL_A_ONLY), promoted = kit::sek_note(32);
  EXPECT_EQ(r.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + medal, "ceremony:" + promoted,
                                               "event:NEWS:" + std::to_string(kit::RELEASE_CAREER_EVENT_ID), "deck",
                                               "main menu"}))
      << testing::PrintToString(r.trail);

  // The ceremonies' and the news' files came out of the shell's volume.
  for (const std::string f : {"AWD0.DAT", "AWMEDAL.TTM", "AWRANK.TTM", "MDL.TTM", "MDL.BMP", "MSZ.DAT", "NEWS.TTM"})
    EXPECT_NE(std::find(r.packed.begin(), r.packed.end(), f), r.packed.end()) << f;
  EXPECT_EQ(r.events_played, std::vector<std::string>{"NEWS"});
  EXPECT_TRUE(r.promoted_shown);

  // The medal ceremony's page: its script's two rectangles and, drawn by
  // the shell's medal hook from the medal set, the medal awarded.
  ASSERT_FALSE(r.medal_page.empty());
  EXPECT_EQ(r.medal, kit::SEK_MEDAL_A_ONLY);
  const kit::ReleaseAward& a = kit::RELEASE_AWARD_MEDAL;
  std::vector<uint8_t> want = kit::release_award_page(a, r.medal_page);
  for (int y = 0; y < kit::RELEASE_MEDAL_H; ++y)
    for (int x = 0; x < kit::RELEASE_MEDAL_W; ++x)
      want[static_cast<size_t>((WCR_MEDAL_Y + y) * 320 + WCR_MEDAL_X + x)] = kit::medal_pixel(r.medal, x, y);
  EXPECT_EQ(kit::page_diff(r.medal_page, want), "");
  // Reviewed by eye once (see golden/README.md); VRNH_WRITE_GOLDEN=1
  // writes it again only from a page that agrees with the rules.
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/career_medal_ceremony.png";
  const std::vector<uint32_t> frame = kit::frame_through_palette(r.medal_page, r.medal_dac);
  if (std::getenv("VRNH_WRITE_GOLDEN") && kit::page_diff(r.medal_page, want).empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "whole_game_career_medal_ceremony"), "");

  // The roster as the quit saved it into the game folder: HERO with the
  // mission, score, medal and rank, the news in his seen list.
  EXPECT_FALSE(r.stray);
  const auto saved = kit::read_roster_file(kit::Bytes(r.roster.begin(), r.roster.end()));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->pilots.size(), 2u);
  const kit::LmPilot& hero = saved->pilots[kit::RELEASE_CAREER_HERO_SLOT];
  EXPECT_EQ(hero.name, "HERO");
  EXPECT_EQ(hero.missions, 1);
  EXPECT_EQ(hero.successes, 1);
  EXPECT_GT(hero.score, 0);
  EXPECT_EQ(hero.medals[kit::SEK_MEDAL_A_ONLY], 1);
  EXPECT_EQ(hero.rank, kit::RELEASE_CAREER_RANK_A);
  EXPECT_EQ(hero.cur_day, kit::lmqm_day() + kit::FLTDECK_CAREER_PERIOD / kit::FLTDECK_CAREER_MISSIONS);
  EXPECT_EQ(std::vector<uint8_t>(saved->events.begin() + hero.event_off,
                                 saved->events.begin() + hero.event_off + hero.event_count),
            std::vector<uint8_t>{kit::RELEASE_CAREER_EVENT_ID});
  const auto best = kit::read_best_missions_file(kit::Bytes(r.missions.begin(), r.missions.end()));
  ASSERT_TRUE(best);
  ASSERT_EQ(best->size(), 1u);
  EXPECT_EQ((*best)[0].score, hero.score);

  // The whole chain again: the same pages and files after the same pumps.
  const WcrRun again = wcr_run();
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_EQ(again.shown, r.shown);
  EXPECT_EQ(again.medal_page, r.medal_page);
  EXPECT_TRUE(again.roster == r.roster && again.missions == r.missions && again.careers == r.careers);
  EXPECT_TRUE(again.hand == r.hand && again.script == r.script);
}

}  // namespace

}  // namespace test_dos_whole_game_career_real
