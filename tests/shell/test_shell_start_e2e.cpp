// The mission shell from its main routine on a game folder of loose files:
// the start-up loads the screen table, the five fonts, the UI parts and
// insignia, the fixed palettes and the default realism from the folder,
// then the main menu runs under scripted input. Every button reaches the
// screen it branches to (the career menu, left with Esc; the later
// screens are the rig's recording stand-ins, the sub-menu the choice dialog) and the menu comes back
// focused on it; the sub-menu's credits play the credits animation from
// its folder and restart the shell's music; Alt+Q answered N goes on; the last button leaves with code 0.
// The two flights leave for the flight program with code 3 and their
// mission kinds. The front page of the menu is the model's and the golden
// picture's. The campaign database's load and save and the preferences'
// start-up settings are recording fakes here: their own tests cover them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "dos/main_devices.h"
#include "dos/main_start.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_choose.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_pages.h"
#include "kit/kit_prog.h"
#include "kit/kit_shell.h"
#include "kit/kit_viewer.h"
#include "kit/kit_shell_start.h"
#include "kit/kit_shell_ttm.h"
#include "kit/kit_ttm.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/flymiss.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/simshell.h"

namespace test_shell_shell_start_e2e {

namespace {

using Calls = std::vector<std::string>;

// Data of the shell's image the run needs beyond the kits' plantings.
constexpr uint16_t SSE_QUIT_TEXT = 0x2071;  // the quit question
constexpr int SSE_CREDITS_FRAMES = 4;

Calls* g_sse_calls = nullptr;
void sse_record(const std::string& c) {
  if (g_sse_calls) g_sse_calls->push_back(c);
}

// The campaign database's load and save, the flight hand-off's writers and
// the preferences' start-up settings as recorders; the shell's own
// services stay real. The devices: the rig has started the graphics driver
// (the start-up's graphics start answers its adapter), and the sound
// driver and its resource file are recorded.
struct SseFakes {
  shell_services saved_services;
  main_devices saved_devs = main_devs;
  Calls calls;
  SseFakes() {
    g_sse_calls = &calls;
    saved_services = shell_services_set({});
    shell_services t = saved_services;
    t.shell_data_load = [] { sse_record("shell_data_load"); };
    t.shell_data_save = [] { sse_record("shell_data_save"); };
    t.pref_apply_all = [] { sse_record("pref_apply_all"); };
    t.script_write = [](uint16_t flag) { sse_record("script_write " + std::to_string(flag)); };
    t.sim_in_build_write = [] { sse_record("sim_in_build_write"); };
    for (auto* close : {&t.air_close, &t.ace_close, &t.station_close, &t.ord_close}) *close = [] {};
    shell_services_set(t);
    main_devs.gfx_init = [](uint8_t, uint16_t, uint16_t) {
      sse_record("gfx_init");
      return int16_t{ADAPTER_VGA};
    };
    main_devs.snd_init = [](int16_t driver, uint16_t) {
      sse_record("snd_init " + std::to_string(driver));
      return int16_t{1};
    };
    main_devs.snd_load_resource = [](uint16_t, int16_t) {
      sse_record("snd_load_resource");
      return int16_t{1};
    };
  }
  ~SseFakes() {
    shell_services_set(saved_services);
    main_devs = saved_devs;
    g_sse_calls = nullptr;
  }
  SseFakes(const SseFakes&) = delete;
  SseFakes& operator=(const SseFakes&) = delete;
};

// One start of the shell: the rig, the menu's screen, the start-up's files
// written loose from the menu's look, the credits animation and its folder.
struct ShellStart {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::ChooseKit choose{rig, menu.look};
  kit::TtmVars ttm{rig.prog(), PROG_LM};
  SseFakes fakes;
  std::vector<int> credits_frames;

  ShellStart() {
    kit::LmGame& g = rig.lm();
    kit::plant_shell_start_names(g);
    kit::write_shell_look_files(g, menu.look);
    // Screen 10's palette, the second of the two the start-up keeps.
    const kit::Bytes pal = kit::pal_file(kit::MainMenuKit::palette(), {});
    g.dir().write("PAL/P10.PAL", std::string(pal.begin(), pal.end()));
    // The flight hand-over's screen: the menu's picture again.
    g.dir().write("PAL/P37.PAL", std::string(pal.begin(), pal.end()));
    const kit::Bytes pic = kit::scr_plane_file(320, 200, kit::MainMenuKit::background(), kit::HiPlane::Vga);
    g.dir().write("SCR/P37.SCR", std::string(pic.begin(), pic.end()));
    g.dir().write("REALDEF.DAT", std::string(16, '\x01'));
    g.put(SSE_QUIT_TEXT, std::string("QUIT?", 6));
    g.put(LM_ANIM_DIR, std::string("TTM") + '\0');
    // The credits: frame k calls the shell's hook k (a probe recording k)
    // and holds for two ticks.
    kit::probes_reset();
    kit::TtmScript s;
    for (int k = 0; k < SSE_CREDITS_FRAMES; ++k) {
      s.context(1).delay(2).hook(static_cast<uint16_t>(k)).end_frame();
      kit::ShellTtm::hook(k, kit::probe_far(k));
      kit::probe_action(k, [this, k] { credits_frames.push_back(k); });
    }
    const kit::Bytes file = kit::ttm_file(s);
    g.dir().write(kit::MainMenuKit::CREDITS_FILE, std::string(file.begin(), file.end()));
    lin_wr16(MM_MEM_FIGURE, 0xFFFF);
    lin_wr16(MM_GATE, GATE_FIRST_START);
    rig.set_overrun(2000);
  }
  // Runs the shell's main routine under the samples; the exit code.
  std::optional<int> run(const std::vector<kit::ShellSample>& samples) {
    rig.script(samples);
    const auto av = rig.lm().mains().argv({});
    return kit::exit_code_of([&] { lm_main(av.first, av.second); });
  }
};

std::vector<kit::ShellSample> sse_clicks(const std::vector<int>& buttons) {
  std::vector<kit::ShellSample> out;
  for (int b : buttons)
    for (const kit::ShellSample& s : kit::MainMenuKit::click(b)) out.push_back(s);
  return out;
}

// Button 4, then option k of its choice dialog (after the sample that
// settles the dialog's keys).
std::vector<kit::ShellSample> sse_other(const kit::ChooseKit& choose, int k) {
  std::vector<kit::ShellSample> out = sse_clicks({MM_OTHER});
  out.push_back(kit::idle());
  const int m = choose.choice_width({"O97", "O98", "O99"});
  for (const kit::ShellSample& s : kit::ChooseKit::click(kit::ChooseKit::choice_row(3, m, k))) out.push_back(s);
  return out;
}

TEST(ShellStartEndToEnd, EveryButtonReachesItsScreenTheCreditsPlayAndTheLastButtonLeaves) {
  ShellStart st;
  kit::ShellRig& rig = st.rig;
  // The viewer's chooser, cancelled.
  const kit::VwhichKit vwhich{rig};
  // The career menu and the fly menu, left with Esc.
  const kit::CareerMenuKit career{rig};
  const kit::FlyMenuKit fly{rig};
  // Buttons 1-4 in turn, each click after some idle pumps (the credits
  // take their ticks); the focus is read as the next click begins, in the
  // menu again.
  std::vector<kit::ShellSample> s(30, kit::idle());  // the start-up's own pumps
  std::vector<size_t> next_click;
  for (int b : {MM_FLY, MM_CAREER, MM_VIEWER, MM_OTHER}) {
    for (const kit::ShellSample& c : b == MM_OTHER ? sse_other(st.choose, MM_SUB_CREDITS) : sse_clicks({b}))
      s.push_back(c);
    if (b == MM_CAREER)
      for (const kit::ShellSample& c : {kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()}) s.push_back(c);
    if (b == MM_FLY) {
      for (int i = 0; i < 8; ++i) s.push_back(kit::idle());
      for (const kit::ShellSample& c : {kit::key_tap(kit::SC_ESC), kit::idle()}) s.push_back(c);
    }
    if (b == MM_VIEWER)
      for (const kit::ShellSample& c : kit::VwhichKit::after_opening(kit::VwhichKit::click(kit::VwhichKit::E_CANCEL)))
        s.push_back(c);
    for (int i = 0; i < (b == MM_OTHER ? 80 : 4); ++i) s.push_back(kit::idle());
    next_click.push_back(s.size());
  }
  // Alt+Q answered N, then the last button.
  kit::ShellSample alt_q = kit::key_down(kit::SC_ALT);
  alt_q.keys.emplace_back(kit::SC_Q, true);
  for (const kit::ShellSample& k : {alt_q, kit::key_up(kit::SC_ALT), kit::key_up(kit::SC_Q), kit::idle()})
    s.push_back(k);
  const size_t answer = s.size();
  s.push_back(kit::key_tap(kit::SC_N));
  s.push_back(kit::idle());
  s.push_back(kit::idle());
  for (const kit::ShellSample& c : sse_clicks({MM_LEAVE})) s.push_back(c);

  std::vector<int16_t> focus;
  std::vector<uint8_t> front;
  size_t first_menu_pump = 0;
  int asked = -1;
  bool saw_fly_menu = false;
  rig.before_sample = [&](size_t i) {
    if (i == answer) asked = ds_rd8(LM_QUIT);
    if (ds_rd32(LM_HS_TABLE) == LM_FLY_TABLE) saw_fly_menu = true;
    if (std::find(next_click.begin(), next_click.end(), i) != next_click.end())
      focus.push_back(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)));
    if (front.empty() && ds_rd32(LM_HS_TABLE) == LM_MM_TABLE) {
      first_menu_pump = i;
      front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    }
  };
  EXPECT_EQ(st.run(s), 0);

  // The start-up's order and the shell's exit.
  const Calls& calls = st.fakes.calls;
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
            (Calls{"shell_data_load", "gfx_init", "snd_init 0", "pref_apply_all"}));
  EXPECT_EQ(calls.back(), "shell_data_save");
  // Each button reached its screen and the menu came back focused on it.
  EXPECT_TRUE(saw_fly_menu);
  EXPECT_TRUE(rig.stand_ins.empty());
  EXPECT_EQ(focus, (std::vector<int16_t>{MM_FLY, MM_CAREER, MM_VIEWER, MM_OTHER}));
  // The credits ran every frame once, then the shell's music started again;
  // the quit question was open when N came, and the menu went on to take
  // the last button's press (its sound, 24, as each button's and the viewer
  // chooser's cancel; the choice
  // dialog's option sounds it as it is pressed and held).
  EXPECT_EQ(st.credits_frames, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(rig.sounds, (Calls{"play 1002", "play 24", "play 24", "play 24", "play 24", "play 24", "play 24",
                               "play 24", "play 1002", "play 24"}));
  EXPECT_EQ(asked, 1);

  // The menu as first shown: the model's picture and the golden one (written
  // again only from a page that agrees with the model, VRNH_WRITE_GOLDEN=1).
  ASSERT_FALSE(front.empty());
  const std::string off_model = st.menu.model().diff(front);
  EXPECT_EQ(off_model, "");
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/shell/golden/main_menu.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(front);
  EXPECT_EQ(kit::golden_diff(golden, frame, "main_menu"), "");
  EXPECT_GT(first_menu_pump, 0u);
}

TEST(ShellStartEndToEnd, TheTwoFlightsLeaveForTheFlightProgramWithTheirKinds) {
  struct Case {
    int button;
    uint8_t kind;
  };
  for (const Case c : {Case{MM_OTHER, MM_KIND_TRAINING}, Case{MM_CARRIER, MM_KIND_CARRIER}}) {
    SCOPED_TRACE(c.button);
    ShellStart st;
    std::vector<kit::ShellSample> s(30, kit::idle());
    const std::vector<kit::ShellSample> clicks =
        c.button == MM_OTHER ? sse_other(st.choose, MM_SUB_TRAINING) : sse_clicks({c.button});
    s.insert(s.end(), clicks.begin(), clicks.end());
    EXPECT_EQ(st.run(s), 3);
    EXPECT_EQ(ds_rd8(LM_MISSION_HEADER), c.kind);
    EXPECT_EQ(lin_rd16(MM_GATE), GATE_FIRST_START);
    const Calls& calls = st.fakes.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sim_in_build_write"), calls.end());
    EXPECT_EQ(calls.back(), "shell_data_save");
  }
}

}  // namespace

}  // namespace test_shell_shell_start_e2e
