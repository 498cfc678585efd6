// The whole game on the synthetic release with the programs' own routines
// in place of the kit's fakes: the shell's screen table, fonts, UI parts,
// screen layer, preferences, plate buffer and once-only set-up read a
// volume of the game folder written by the kit's independent writer (the
// kits' plantings of what they fill are cleared first), and the main menu
// shows as the stored golden shows it; the intro's graphics driver and
// animation player play its scripts from the intro's volume (a held frame
// against the scripts' rules and a golden); the programs' sound service
// plays the shell's start-up tune on the host's chip, and the shell's own
// player plays the credits (reached by clicks) from its volume. Two runs
// give the same pages and files. A missing volume stops the start-up with
// its report, and a game folder that refuses writes stops the chain with
// the writer's report; neither touches a user file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "campaign/data_files.h"
#include "campaign/generator_tables.h"
#include "campaign/roster_files.h"
#include "campaign/shell_data.h"
#include "core/host/host_test.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/mains.h"
#include "dos/shell_files.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/plate_buf.h"
#include "kit/kit_audio.h"
#include "kit/kit_choose.h"
#include "kit/kit_enh.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_data.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_intro.h"
#include "kit/kit_release_real.h"
#include "kit/kit_release_shell.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_prefs.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/lm_start.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "startup.h"

namespace test_dos_whole_game_real {

namespace {

constexpr uint8_t WGR_ALT = 0x38, WGR_Q = 0x10, WGR_Y = 0x15;  // set-1 codes
constexpr unsigned WGR_MENU_SHOT_PUMP = 40;  // the menu is open and idle by then
// The intro's first script shows its last frame from pump 37 (its ticks
// run slower than the pumps) and holds it; the skip key comes
// WGR_INTRO_PUMPS later than in a chain whose intro is skipped at once.
constexpr unsigned WGR_INTRO_SHOT_PUMP = 40, WGR_INTRO_PUMPS = 40;

// A control record: VGA, sound driver 2, effects and music on, the mouse
// in use or not.
std::string wgr_control_file(bool mouse = false) {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_MOUSE] = mouse ? 1 : 0;
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  r[CTRL_MUSIC] = 1;
  return r;
}

void wgr_plant_intro(kit::ReleaseGame& g, bool mouse = false) {
  g.dir().write(kit::MAINS_CTRL_FILE, wgr_control_file(mouse));
  for (int i = 0; i < 5; ++i)
    g.devices().scripts[kit::intro_script_file(i, -1)] = std::vector<kit::MainsDevices::Frame>(6, {3, 1});
}

// The user's files where a release with volumes keeps them: in the game
// folder itself (the shell names them without the folder of their kind
// while volumes are open, and writes them there).
const std::vector<std::string> WGR_USER_FILES = {"ROSTER.DAT", "BESTC.DAT", "BESTM.DAT", kit::MAINS_CTRL_FILE};

// The user's files and the campaign database's data of the release: a
// roster of one pilot, a best-careers list of one, a best-missions list of
// two, the strings, generator tables and service table.
struct WgrShellData : kit::ReleaseShellData {
  WgrShellData() { user_names = {WGR_USER_FILES[0], WGR_USER_FILES[1], WGR_USER_FILES[2]}; }
};

// What the start-up left, seen from the open menu.
struct WgrStartUp {
  std::vector<int16_t> font_slots;
  uint16_t parts = 0, insignia = 0, screen_table = 0;
  far_ptr plate = 0;
};

// One chain to the main menu and out with the shell's real start-up.
struct WgrRun {
  int status = -1;
  std::string error;
  std::string console;  // what the programs printed
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::vector<uint8_t> front;
  unsigned credits_pump = 0;  // the first pump that showed the credits' page
  bool credits_now = false;
  int audio_peak = -1;  // of the host's audio at the menu (with the real sound)
  std::vector<uint8_t> intro_front, intro_dac;
  std::vector<uint32_t> intro_shown;  // the frame the host showed then  // the intro's shown page and DAC at WGR_INTRO_SHOT_PUMP
  std::string model_diff;
  WgrStartUp seen;
  std::string realism;  // the realism block the once-only set-up read
  std::vector<std::string> packed;
  std::vector<std::string> fakes_called;  // the shell's fakes that ran
  std::vector<std::string> device_fakes_called;  // the devices' fakes that ran
  std::vector<std::string> files;  // WGR_USER_FILES after the run
  bool stray = false;
  std::vector<std::string> root;  // the files of the game folder itself, sorted
};



// When the game folder refuses every write.
enum class WgrRefuse { never, from_the_start, from_the_shells_start };

struct WgrOptions {
  bool drop_volume = false;  // the shell's volume taken away before the shell runs
  bool drop_intro_volume = false;  // the intro's volume taken away before the chain runs
  WgrRefuse refuse = WgrRefuse::never;
  // The intro's graphics driver and animation player are the real ones on
  // the intro's volume; its skip key and every later key come this many
  // pumps later.
  bool real_player = false;
  unsigned later = 0;
  // The programs' own sound service too (with the real player): the sound
  // file and the intro's resource in the intro's volume, the shell's
  // resource with its start-up tune in the shell's.
  bool real_sound = false;
  // With the real player: the main menu's sub-menu plays the credits
  // animation from the shell's volume, then Alt+Q and Y quit (driven by
  // what the screens show, not by fixed pumps).
  bool credits = false;
};

// The credits animation: frame 0 fills the screen, frame 1 adds a
// rectangle, frame 2 only holds; each for WGR_CREDITS_DELAY ticks.
constexpr uint8_t WGR_CREDITS_FILL = 0x21, WGR_CREDITS_RECT = 0x35;
constexpr int WGR_CR_X = 100, WGR_CR_Y = 60, WGR_CR_W = 120, WGR_CR_H = 80;
constexpr uint16_t WGR_CREDITS_DELAY = 4;
kit::TtmScript wgr_credits_script() {
  kit::TtmScript s;
  s.delay(WGR_CREDITS_DELAY).op(0x2002, {WGR_CREDITS_FILL, WGR_CREDITS_FILL}).op(0xA104, {0, 0, 320, 200}).end_frame();
  s.delay(WGR_CREDITS_DELAY).op(0x2002, {WGR_CREDITS_RECT, WGR_CREDITS_RECT}).op(0xA104, {WGR_CR_X, WGR_CR_Y, WGR_CR_W, WGR_CR_H});
  s.end_frame();
  s.delay(WGR_CREDITS_DELAY).end_frame();
  return s;
}
std::vector<uint8_t> wgr_credits_page() {
  std::vector<uint8_t> px(320 * 200, WGR_CREDITS_FILL);
  for (int y = WGR_CR_Y; y < WGR_CR_Y + WGR_CR_H; ++y)
    for (int x = WGR_CR_X; x < WGR_CR_X + WGR_CR_W; ++x) px[static_cast<size_t>(y * 320 + x)] = WGR_CREDITS_RECT;
  return px;
}


// The folder's refusal, lifted however the run ends.
struct WgrRefusal {
  explicit WgrRefusal(bool on, const kit::TempDir& dir) {
    if (on) dos_test_refuse_writes_in(dir.str().c_str());
  }
  ~WgrRefusal() { dos_test_refuse_writes_in(nullptr); }
  WgrRefusal(const WgrRefusal&) = delete;
  WgrRefusal& operator=(const WgrRefusal&) = delete;
};

WgrRun wgr_menu_run(const WgrShellData& data, const WgrOptions& o = {}) {
  const kit::ReleaseRealTables real = kit::release_real_tables();
  enh_reset();  // the enhanced view at its defaults (off): the host shows game-size frames
  kit::ReleaseGame g;
  wgr_plant_intro(g, o.credits);  // the credits are reached by clicks
  g.key_at(4 + o.later, kit::SC_ESC, true);
  if (!o.credits)
    for (const auto& [pump, scan, down] : std::vector<std::tuple<unsigned, uint8_t, bool>>{
             {50, WGR_ALT, true}, {52, WGR_Q, true}, {54, WGR_Q, false}, {56, WGR_ALT, false}, {80, WGR_Y, true}})
      g.key_at(pump + o.later, scan, down);
  g.set_pump_limit(300 + o.later);
  kit::ReleaseReal rr(g, real, {.start_up = true, .player = o.real_player, .sound = o.real_sound});
  if (o.drop_intro_volume) std::filesystem::remove(g.dir().path() / kit::RELEASE_INTRO_VOLUME);
  data.write(g.dir());
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<kit::MainMenuKit> menu;
  std::unique_ptr<kit::PrefsKit> prefs;
  std::unique_ptr<kit::ChooseKit> choose;
  std::unique_ptr<kit::ShellTtm> anim;
  WgrRun r;
  g.on_shell_start = [&] {
    rig = std::make_unique<kit::ShellRig>(g.dir());
    menu = std::make_unique<kit::MainMenuKit>(*rig);
    prefs = std::make_unique<kit::PrefsKit>(*rig);
    data.plant(rig->lm());
    if (o.credits) {
      choose = std::make_unique<kit::ChooseKit>(*rig, menu->look);
      anim = std::make_unique<kit::ShellTtm>(*rig, menu->look);
      // The player copies what a frame drew from the page just shown to
      // the page drawn next, as the intro's does.
      kit::plant_flush_pairs({{DRV_PAGE_FRONT, DRV_PAGE_BACK}});
      const kit::Bytes credits = kit::ttm_file(wgr_credits_script());
      rig->dir().write(std::string(kit::RELEASE_VOLUME_ONLY) + "/CREDITS.TTM", std::string(credits.begin(), credits.end()));
    }
    rr.shell_start(*rig, menu->look);
    r.packed = rr.packed();
    if (o.drop_volume) std::filesystem::remove(g.dir().path() / kit::RELEASE_SHELL_VOLUME);
    if (o.refuse == WgrRefuse::from_the_shells_start) dos_test_refuse_writes_in(g.dir().str().c_str());
  };
  if (o.credits) {
    const auto menu_up = [] { return static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)) == MM_SCREEN; };
    g.step({"the sub-menu's credits", PROG_LM, menu_up, [&choose] {
              std::vector<kit::ShellSample> s(3, kit::idle());
              for (const kit::ShellSample& c : kit::MainMenuKit::click(MM_OTHER)) s.push_back(c);
              const int m = choose->choice_width({"O97", "O98", "O99"});
              for (const kit::ShellSample& c : kit::ChooseKit::click(kit::ChooseKit::choice_row(3, m, MM_SUB_CREDITS)))
                s.push_back(c);
              return s;
            }});
    g.step({"quit after the credits", PROG_LM, [&r, menu_up] { return r.credits_pump != 0 && !r.credits_now && menu_up(); },
            [] {
              constexpr uint16_t alt = WGR_ALT, q = WGR_Q;
              std::vector<kit::ShellSample> s = {kit::idle(), kit::key_down(alt), kit::key_tap(q), kit::key_up(alt)};
              for (int i = 0; i < 20; ++i) s.push_back(kit::idle());
              s.push_back(kit::key_tap(uint16_t{WGR_Y}));
              return s;
            }});
  }
  g.at_pump = [&r, &menu, &o](unsigned n) {
    if (o.credits && prog_current_id() == PROG_LM) {
      r.credits_now = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)) == wgr_credits_page();
      if (r.credits_now && r.credits_pump == 0) r.credits_pump = n;
    }
    if (o.real_player && n == WGR_INTRO_SHOT_PUMP) {
      r.intro_front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
      for (int i = 0; i < 256; ++i)
        for (const uint8_t c : kit::dac_at(i)) r.intro_dac.push_back(c);
      int w = 0, h = 0;
      r.intro_shown = kit::host_frame(&w, &h);
      if (w != 320 || h != 200) r.intro_shown.clear();
    }
    if (n != WGR_MENU_SHOT_PUMP + o.later) return;
    if (o.real_sound) {
      std::vector<uint8_t> pcm(4 * 8192);
      host_audio_render(pcm.data(), static_cast<int>(pcm.size()));
      r.audio_peak = kit::audio_peak(pcm, 0, 8192);
    }
    r.front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    r.model_diff = menu ? menu->model().diff(r.front) : "no menu kit";
    for (const uint16_t w : LM_FONT_SLOT_ORDER) r.seen.font_slots.push_back(static_cast<int16_t>(ds_rd16(w)));
    r.seen.parts = ds_rd16(LM_PARTS_SET);
    r.seen.insignia = ds_rd16(LM_INSIGNIA_SET);
    r.seen.screen_table = ds_rd16(LM_SCR_TABLE);
    r.seen.plate = ds_rd32(LM_PLATE_BUF);
    for (uint16_t i = 0; i < REALISM_BYTES; ++i)
      r.realism.push_back(static_cast<char>(ds_rd8(static_cast<uint16_t>(LM_REAL_SINGLE + i))));
  };
  {
    // The status as the game's main routine makes it: a chain that ended
    // in an error exit is a failure.
    kit::StderrCapture err;
    const WgrRefusal refusal(o.refuse == WgrRefuse::from_the_start, g.dir());
    try {
      r.status = g.run() == 0 && !error_exit_taken() ? EXIT_OK : EXIT_FATAL;
    } catch (const std::exception& e) {
      r.error = e.what();
      if (o.credits) r.error += "; waiting for " + g.step_waiting() + ", credits at pump " + std::to_string(r.credits_pump);
    }
    r.console = err.text();
    error_exit_clear();
  }
  r.steps = g.steps();
  r.fakes_called = g.shell().calls;
  r.device_fakes_called = g.devices().calls;
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  for (const std::string& f : WGR_USER_FILES) r.files.push_back(g.dir().read(f));
  // Nothing was written beside them into the folders of their kind.
  r.stray = std::filesystem::exists(g.dir().path() / kit::LMK_ROSTER_FILE);
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(g.dir().path()))
    if (e.is_regular_file()) r.root.push_back(e.path().filename().string());
  std::sort(r.root.begin(), r.root.end());
  return r;
}

TEST(WholeGameRealShell, TheShellsOwnStartUpReadsItsVolumeAndOpensTheMainMenuAsTheGoldenShowsIt) {
  const WgrShellData data;
  const WgrRun r = wgr_menu_run(data);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  EXPECT_EQ(r.pumps, 80u);
  // Every start-up file came out of the volume: nothing was left loose.
  EXPECT_GE(r.packed.size(), 12u);
  // The loaders filled what the kits' plantings were cleared from.
  ASSERT_EQ(r.seen.font_slots.size(), 5u);
  for (const int16_t s : r.seen.font_slots) EXPECT_GT(s, 0);
  EXPECT_NE(r.seen.parts, 0);
  EXPECT_NE(r.seen.insignia, 0);
  EXPECT_NE(r.seen.screen_table, 0);
  EXPECT_NE(r.seen.plate, 0u);
  EXPECT_EQ(r.realism, kit::ReleaseReal::realism());
  EXPECT_EQ(r.fakes_called, std::vector<std::string>{});
  ASSERT_FALSE(r.front.empty());
  EXPECT_EQ(r.model_diff, "");
  // The same golden as the chain with the kits' plantings.
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/main_menu.png";
  EXPECT_EQ(kit::golden_diff(golden, kit::MainMenuKit::as_frame(r.front), "whole_game_real_main_menu"), "");
  // The quit's save wrote them back as the start-up read them.
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
  EXPECT_EQ(r.files[3].size(), wgr_control_file().size());
  EXPECT_FALSE(r.stray);
}

TEST(WholeGameRealShell, TheIntrosOwnPlayerShowsItsScriptFromItsVolumeUntilTheKeyThenTheMenuOpens) {
  const WgrShellData data;
  WgrOptions o;
  o.real_player = true;
  o.later = WGR_INTRO_PUMPS;
  const WgrRun r = wgr_menu_run(data, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, EXIT_OK);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  EXPECT_EQ(r.pumps, 80u + WGR_INTRO_PUMPS);
  // The first script's frames all drawn, its last one held: the page and
  // the palette as the script's rules give them.
  ASSERT_FALSE(r.intro_front.empty());
  EXPECT_EQ(kit::page_diff(r.intro_front, kit::release_intro_page(kit::RELEASE_INTRO_FRAMES - 1)), "");
  EXPECT_EQ(r.intro_dac, kit::release_intro_palette());
  // Reviewed by eye once (see golden/README.md); VRNH_WRITE_GOLDEN=1
  // writes it again only from a page that agrees with the rules.
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/intro_frame.png";
  const std::vector<uint32_t> frame = kit::frame_through_palette(r.intro_front, kit::release_intro_palette());
  if (std::getenv("VRNH_WRITE_GOLDEN") &&
      kit::page_diff(r.intro_front, kit::release_intro_page(kit::RELEASE_INTRO_FRAMES - 1)).empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "whole_game_intro_frame"), "");
  // The card shows that page: the host's frame is the same picture.
  EXPECT_EQ(kit::frame_diff(r.intro_shown, frame), "");
  // Only the sound routines are still the kit's.
  for (const std::string& c : r.device_fakes_called)
    EXPECT_TRUE(c.rfind("snd_", 0) == 0) << c;
  // The shell then opens the menu as before.
  EXPECT_EQ(r.model_diff, "");
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
  // A second run of the whole chain: the same pages, palette, files, pumps and frames.
  const WgrRun again = wgr_menu_run(data, o);
  EXPECT_EQ(again.intro_front, r.intro_front);
  EXPECT_EQ(again.intro_dac, r.intro_dac);
  EXPECT_EQ(again.front, r.front);
  EXPECT_EQ(again.files, r.files);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
}

TEST(WholeGameRealShell, WithTheProgramsOwnSoundTheShellsStartUpTunePlaysOnTheHostsChip) {
  const WgrShellData data;
  WgrOptions o;
  o.real_player = true;
  o.real_sound = true;
  o.later = WGR_INTRO_PUMPS;
  const WgrRun r = wgr_menu_run(data, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, EXIT_OK);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  EXPECT_EQ(r.model_diff, "");
  EXPECT_GT(r.audio_peak, 0);
  EXPECT_EQ(r.device_fakes_called, std::vector<std::string>{});
  EXPECT_EQ(r.fakes_called, std::vector<std::string>{});
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/main_menu.png";
  EXPECT_EQ(kit::golden_diff(golden, kit::MainMenuKit::as_frame(r.front), "whole_game_real_sound_main_menu"), "");
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
}

TEST(WholeGameRealShell, TheShellsOwnPlayerPlaysTheCreditsFromItsVolumeAndTheMenuComesBack) {
  const WgrShellData data;
  WgrOptions o;
  o.real_player = o.real_sound = o.credits = true;
  o.later = WGR_INTRO_PUMPS;
  const WgrRun r = wgr_menu_run(data, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, EXIT_OK);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  // The credits' page (the fill and the rectangle) was shown, and the
  // menu came back after it: the quit's step ran only then.
  EXPECT_GT(r.credits_pump, 0u);
  EXPECT_FALSE(r.credits_now);
  EXPECT_EQ(r.device_fakes_called, std::vector<std::string>{});
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
}

TEST(WholeGameRealShell, AMissingVolumeStopsTheShellsStartUpWithItsReportAndNoUserFileIsTouched) {
  const WgrShellData data;
  WgrOptions o;
  o.drop_volume = true;
  const WgrRun r = wgr_menu_run(data, o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, EXIT_FATAL);
  // The intro ran; the shell's start-up found no screen table (the first
  // of its files it reads) and left through its assertion report.
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  const std::string report = "@" + kit::lm_module_text(far_seg(LM_MOD_SCREEN)) + "|" +
                             std::to_string(SCR_LINE_NO_TABLE) + "|-";
  EXPECT_NE(r.console.find(report), std::string::npos) << r.console;
  EXPECT_TRUE(r.front.empty());  // no menu: it stopped before pump 40
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
  EXPECT_EQ(r.files[3], wgr_control_file());

  // Without the intro's volume its sound file is missing: the intro's
  // start-up prints its sound failure and leaves with exit code 0, which
  // ends the chain before the shell (the intro does not save the control
  // record on that path).
  WgrOptions intro;
  intro.real_player = intro.real_sound = true;
  intro.drop_intro_volume = true;
  const WgrRun i = wgr_menu_run(data, intro);
  ASSERT_EQ(i.error, "");
  EXPECT_EQ(i.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 0, GATE_FIRST_START}}));
  EXPECT_NE(i.console.find("no snd"), std::string::npos) << i.console;
  EXPECT_EQ(std::vector<std::string>(i.files.begin(), i.files.begin() + 3), data.user_files());
  EXPECT_EQ(i.files[3], wgr_control_file());
}

TEST(WholeGameRealShell, AnUnwritableGameFolderStopsTheChainWithTheWritersReportAndKeepsEveryUserFile) {
  const WgrShellData data;
  // Unwritable from the start: the intro's save of the control record
  // cannot open it and stops the game (its module name is unknown here).
  {
    WgrOptions o;
    o.refuse = WgrRefuse::from_the_start;
    const WgrRun r = wgr_menu_run(data, o);
    EXPECT_EQ(r.error, "control_save: assertion at line " + std::to_string(INTRO_CTRL_SAVE_LINE) + " for " +
                           kit::MAINS_CTRL_FILE + " (the module name is not ported)");
    EXPECT_EQ(r.steps, std::vector<kit::ReleaseStep>{});
    EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
    EXPECT_EQ(r.files[3], wgr_control_file());
  }
  // Unwritable once the shell runs: the menu opens and Alt+Q and Y quit,
  // but the quit's save cannot open the roster's temporary and leaves
  // through its assertion report; the roster is not cut.
  {
    WgrOptions o;
    o.refuse = WgrRefuse::from_the_shells_start;
    const WgrRun r = wgr_menu_run(data, o);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, EXIT_FATAL);
    EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
    EXPECT_FALSE(r.front.empty());
    const std::string report = "@" + kit::lm_module_text(far_seg(LM_MOD_DATAFILE)) + "|" +
                               std::to_string(ROSTER_LINE_OPEN) + "|" + WGR_USER_FILES[0];
    EXPECT_NE(r.console.find(report), std::string::npos) << r.console;
    EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), data.user_files());
    EXPECT_EQ(r.files[3], wgr_control_file());
    // No temporary of the safe write was left behind.
    for (const std::string& f : r.root) EXPECT_EQ(f.find_first_of("$#"), std::string::npos) << f;
  }
}

}  // namespace

}  // namespace test_dos_whole_game_real
