// The intro's main routine and its animation flow: the install folder, the
// add-on modules and their request file, the memory check, the options, the
// five scripts with their skip, and a run through the program runner.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/ems.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/intro_main.h"
#include "dos/kbd.h"
#include "dos/main_start.h"
#include "dos/main_devices.h"
#include "dos/mains.h"
#include "dos/platform.h"
#include "kit/kit_dev.h"
#include "kit/kit_ems.h"
#include "kit/kit_enh.h"
#include "kit/kit_mains.h"
#include "kit/kit_prog.h"

namespace test_dos_intro_main {

namespace {

using kit::MainsDevices;
using kit::MainsGame;
using Strings = std::vector<std::string>;

// These tests drive the intro's start-up routines against a synthetic program. State is planted in
// its data segment, its control record, linear memory or its game folder, one routine is called,
// and the memory, files, printed text, exit code or recorded device calls are compared. The base
// fixture gives each test its own game, and a derived one for the whole animation sequence adds
// recording devices, the keyboard and a set of short scripts. Tests that walk through several
// start-ups build a new game in each round, and the last test leaves the fixtures aside to run the
// whole program from its command line.
struct Intro : ::testing::Test {
  MainsGame g{PROG_INTRO};
  std::string text(uint16_t off) { return g.prog().str_at(off); }
};

TEST_F(Intro, MainWorkDirTakesTheLastDashNAndEndsWithOneBackslash) {
  // The rows fix the rules: the last -n wins, any run of closing backslashes becomes one, and with
  // no folder given, also for a bare "-n", the result is "\". The option letter is case-sensitive,
  // so "-N:\X" counts as no folder at all.
  const struct {
    Strings args;
    const char* want;
  } cases[] = {
      {{}, "\\"},
      {{"-pi"}, "\\"},
      {{"-nC:\\GAME"}, "C:\\GAME\\"},
      {{"-nC:\\GAME\\"}, "C:\\GAME\\"},
      {{"-nC:\\GAME\\\\"}, "C:\\GAME\\"},
      {{"-nC:\\ONE", "-s2", "-nD:\\TWO"}, "D:\\TWO\\"},
      {{"-n"}, "\\"},
      {{"-N:\\X"}, "\\"},
  };
  const uint16_t buf = g.prog().var(G_data_prefix);
  for (const auto& c : cases) {
    // The old text shows that the buffer is rewritten even when no -n option is there.
    g.prog().put_str(buf, "old");
    const auto av = g.argv(c.args);
    const int argc = av.first;
    const uint16_t argv = av.second;
    main_work_dir(argc, argv, buf);
    EXPECT_EQ(text(buf), c.want);
  }
  // The program's own name is never taken.
  const auto av = g.argv({});
  const int argc = av.first;
  const uint16_t argv = av.second;
  // The first word of argv points to the program's name. With a valid -n option planted there the
  // result is still "\", so the scan must begin at the second entry.
  ds_wr16(argv, g.str("-nC:\\SELF"));
  main_work_dir(argc, argv, buf);
  EXPECT_EQ(text(buf), "\\");
}

// With no volume active the extension doubles as the folder, giving "DAT\MOD3.DAT"; with a volume
// active the bare name is used. A number of -1 adds no digit. The name is built in the fixed
// buffer INTRO_NAME_BUF, so a caller has to use or copy it before the next call.
TEST_F(Intro, MakeNameNBuildsTheVolumeOrTheKindFolderForm) {
  const uint16_t base = g.str("MOD"), ext = g.str("DAT");
  ds_wr16(g.prog().var(G_vol_active), 0);
  EXPECT_EQ(make_name_n(base, 3, ext), INTRO_NAME_BUF);
  EXPECT_EQ(text(INTRO_NAME_BUF), "DAT\\MOD3.DAT");
  EXPECT_EQ(text(make_name_n(base, -1, ext)), "DAT\\MOD.DAT");
  ds_wr16(g.prog().var(G_vol_active), 1);
  EXPECT_EQ(text(make_name_n(base, 7, ext)), "MOD7.DAT");
}

TEST_F(Intro, ModulesAreDetectedAndTheAddOnRequestIsServedOnce) {
  g.prog().put_str(g.prog().var(G_data_prefix), "C:\\KESTROM\\VRNH\\");
  g.dir().write("DAT/MOD1.DAT", "m");
  g.dir().write("DAT/MOD3.DAT", "m");
  g.dir().write("DAT/MOD6.DAT", "m");
  // The one byte of a request file is its state: 0 asks for nothing, 1 asks for that module.
  // Module 1 therefore has a file but no request.
  g.dir().write("DAT/REQ1.DAT", std::string(1, '\0'));
  g.dir().write("DAT/REQ3.DAT", "\x01");
  const uint16_t rec = g.ctrl();
  // Starting from all bits set shows that the mask is built anew and not merged with the old one.
  ds_wr8(static_cast<uint16_t>(rec + CTRL_MODULES), 0xFF);
  intro_modules_detect();
  // Module n owns bit n-1, so modules 1, 3 and 6 give 01h + 04h + 20h = 25h.
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec + CTRL_MODULES)), 0x25);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rec + CTRL_LAST_MODULE)), 6);
  EXPECT_EQ(ds_rd16(INTRO_FORCED), 3);
  // Serving the request writes 0 back into its file, which is what keeps it from being served
  // again.
  EXPECT_EQ(g.dir().read("DAT/REQ3.DAT"), std::string(1, '\0'));
  // The next start finds no request.
  ds_wr16(INTRO_FORCED, 0);
  intro_modules_detect();
  EXPECT_EQ(ds_rd16(INTRO_FORCED), 0);
}

TEST_F(Intro, ModulePickChoosesAmongTheCandidatesOfTheMask) {
  EXPECT_EQ(module_pick(0), 0);
  EXPECT_EQ(module_pick(0x08), 4);  // bit 3 alone: module 4
  std::vector<int> seen(8, 0);
  for (int k = 0; k < 200; ++k) {
    // 41h has bits 0 and 6 set, which are modules 1 and 7, and here 0 (no module) may be drawn as
    // well. For 06h below, 0 is not among the allowed results.
    const int16_t m = module_pick(0x41);  // candidates 0, 1 and 7
    ASSERT_TRUE(m == 0 || m == 1 || m == 7) << m;
    ++seen[static_cast<size_t>(m)];
    const int16_t n = module_pick(0x06);  // candidates 2 and 3
    ASSERT_TRUE(n == 2 || n == 3) << n;
  }
}

TEST_F(Intro, MemCheckNeedsMemoryAndMoreThanTwentyFreeEmsPages) {
  kit::ems_install();
  lin_wr16(MM_MEM_FIGURE, 0x9C00);
  EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), std::nullopt);
  // 94BBh is the lowest figure that passes; one less, 94BAh, prints the two lines and ends with
  // exit code 0. An empty exit code means that the check returned.
  lin_wr16(MM_MEM_FIGURE, 0x94BB);
  EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), std::nullopt);
  {
    kit::StderrCapture out;
    lin_wr16(MM_MEM_FIGURE, 0x94BA);
    EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), 0);
    EXPECT_EQ(out.text(), std::string(kit::MAINS_MEM_LINE1) + "\n" + kit::MAINS_MEM_LINE2 + "\n");
  }
  // The memory figure is still the failing 94BAh here, so only the override lets the check return.
  ds_wr8(g.prog().var(G_mem_override), 1);
  EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), std::nullopt);
  ds_wr8(g.prog().var(G_mem_override), 0);
  lin_wr16(MM_MEM_FIGURE, 0x9C00);
  // This leaves exactly 21 pages free, the fewest that pass. Taking one more leaves 20, and the
  // check ends the program.
  kit::ems_alloc_pages(static_cast<uint16_t>(kit::ems_free_pages() - 21));
  EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), std::nullopt);
  kit::ems_alloc_pages(1);
  EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), 0);
}

TEST(IntroHelp, HelpPrintsTheTenLinesAndEnds) {
  for (const char* opt : {"-?", "-h", "-H"}) {
    MainsGame g{PROG_INTRO};
    MainsDevices devs;
    kit::StderrCapture out;
    // The help option comes second on purpose: it must still be found after -pi, and the program
    // ends with 0 after the help lines.
    const auto av = g.argv({"-pi", opt});
    const int argc = av.first;
    const uint16_t argv = av.second;
    EXPECT_EQ(kit::exit_code_of([&] { intro_main(argc, argv); }), 0);
    std::string want;
    for (int i = 0; i < 10; ++i) want += kit::mains_help_line(PROG_INTRO, i);
    EXPECT_EQ(out.text(), want);
  }
}

TEST(IntroSysInit, SysInitStartsGraphicsSoundAndInput) {
  // Drivers 7 and 4 are changed to 2 in the control record, while 3 stays. Effects switched off
  // give snd_disable -2, music switched off gives -1. When graphics fail, adapter 0 is set up and
  // stored before the message, and sound is never started; when sound fails, no resource is
  // loaded.
  const struct {
    uint16_t adapter, driver;
    uint8_t sfx, music;
    int16_t gfx_result, snd_result;
    Strings calls;
    std::optional<int> exit;
    const char* printed;
    uint16_t adapter_after, driver_after;
  } cases[] = {
      {8, 7, 1, 1, -1, 1, {"gfx_init 8 255", "snd_init 2 181", "snd_load_resource KIT.SND 0"}, std::nullopt, "", 8, 2},
      {8, 4, 0, 0, -1, 1,
       {"gfx_init 8 255", "snd_init 2 181", "snd_load_resource KIT.SND 0", "snd_disable -2", "snd_disable -1"},
       std::nullopt, "", 8, 2},
      {8, 3, 1, 0, -1, 1, {"gfx_init 8 255", "snd_init 3 181", "snd_load_resource KIT.SND 0", "snd_disable -1"},
       std::nullopt, "", 8, 3},
      {8, 2, 1, 1, 0, 1, {"gfx_init 8 255", "gfx_init 0 255"}, 0, "no gfx\n", 0, 2},
      {5, 2, 1, 1, -1, 0, {"gfx_init 5 255", "snd_init 2 181"}, 0, "no snd\n", 5, 2},
  };
  for (const auto& c : cases) {
    // sys_init writes the adapter and driver back into the control record, so each row needs a new
    // game.
    MainsGame g{PROG_INTRO};
    const uint16_t rec = g.ctrl();
    MainsDevices devs;
    devs.gfx_result = c.gfx_result;
    devs.snd_result = c.snd_result;
    ds_wr16(rec, c.adapter);
    ds_wr16(static_cast<uint16_t>(rec + CTRL_SOUND_DRV), c.driver);
    ds_wr8(static_cast<uint16_t>(rec + CTRL_SFX), c.sfx);
    ds_wr8(static_cast<uint16_t>(rec + CTRL_MUSIC), c.music);
    ds_wr16(g.prog().var(G_vol_active), 1);  // no folder changes
    kit::StderrCapture out;
    EXPECT_EQ(kit::exit_code_of([] { sys_init(); }), c.exit);
    EXPECT_EQ(devs.calls, c.calls);
    EXPECT_EQ(out.text(), c.printed);
    EXPECT_EQ(ds_rd16(rec), c.adapter_after);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + CTRL_SOUND_DRV)), c.driver_after);
  }
}

// ---- The skip callback ---------------------------------------------------------

TEST_F(Intro, SkipCheckFollowsTheKeysAndTheControlSwitches) {
  using namespace kit::scan;
  kit::plant_key_tables();
  ASSERT_EQ(kbd_install(0), 1);
  const uint16_t rec = g.ctrl();
  // A result of 0 means skip, 1 means go on. Enter, Esc and scan code 39h skip under the switches
  // tried here, and A does not. Result and flag are separate: without a key, a flag already at 1
  // stays 1 when only the joystick is on, yet the result is 1; with the mouse on the flag is
  // cleared.
  const struct {
    uint8_t key;  // 0: none
    uint8_t joystick, mouse;
    uint8_t flag_before;
    int16_t result;
    uint8_t flag_after;
  } cases[] = {
      {SC_ENTER, 0, 0, 0, 0, 1}, {SC_ESC, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 1, 0},  {0x39, 0, 0, 0, 0, 1},
      {0x39, 1, 0, 0, 0, 1},     {0, 1, 0, 1, 1, 1},      {0, 0, 1, 1, 1, 0},  {0x39, 0, 1, 0, 0, 1},
      {0, 1, 1, 1, 1, 0},        {SC_A, 0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.key} << " " << int{c.joystick} << int{c.mouse});
    ds_wr8(static_cast<uint16_t>(rec + CTRL_JOYSTICK), c.joystick);
    ds_wr8(static_cast<uint16_t>(rec + CTRL_MOUSE), c.mouse);
    ds_wr8(INTRO_SKIP, c.flag_before);
    if (c.key) kit::key_down(c.key);
    EXPECT_EQ(intro_skip_check(), c.result);
    EXPECT_EQ(ds_rd8(INTRO_SKIP), c.flag_after);
    // The key is released and the waiting BIOS keys are read out, so that the next row does not
    // see this one.
    if (c.key) kit::key_up(c.key);
    kit::bios_read_all();
  }
}

TEST_F(Intro, TheSkipCallbackIsRegisteredForTheIntro) {
  ds_wr8(static_cast<uint16_t>(g.ctrl() + CTRL_JOYSTICK), 0);
  ds_wr8(static_cast<uint16_t>(g.ctrl() + CTRL_MOUSE), 0);
  // The call goes by the code address and not by the C++ name, so it works only if the callback is
  // registered there. With no key down and both switches off the answer is to go on.
  EXPECT_EQ(codeptr_call(codeptr_far(INTRO_SKIP_FN)), 1u);
}

// ---- Playing frames ------------------------------------------------------------

// A skip callback of the test: raises the intro's tick counter by one and
// goes on while calls are left.
int g_calls_left = 0;
int g_calls = 0;
int16_t tick_and_go_on() {
  ++g_calls;
  // The frame delays are counted in these ticks, so the wait ends only because each call moves the
  // counter on.
  ds_wr32(INTRO_TICKS, ds_rd32(INTRO_TICKS) + 1);
  // The count drops before the test: with 4 calls left, calls one to four return 1 and the fifth
  // returns 0.
  return --g_calls_left >= 0 ? 1 : 0;
}
constexpr uint32_t TEST_CALLBACK = 0x0F000010;

TEST_F(Intro, TtmPlayWaitsEachFramesDelayThroughTheCallback) {
  MainsDevices devs;
  devs.scripts["S"] = {{3, 1}, {-1, 1}, {0, 1}};
  codeptr_register(PROG_INTRO, TEST_CALLBACK, codeptr_thunk<tick_and_go_on>);
  const far_ptr cb = codeptr_far(TEST_CALLBACK);
  devs.calls.clear();
  ds_wr16(g.prog().var(G_ttm_delay), 0);
  ASSERT_EQ(main_devs.ttm_load(g.str("S")), 1);

  // Frame 0 waits 3 ticks, frame 1 keeps that delay (-1), frame 2 calls
  // once (0), frame 3 ends the script after one more call.
  const struct {
    // A last frame of -1 plays to the end of the script; otherwise the result is the number of the
    // next frame, so 0 to 1 gives 2. In the skipped row frame 0 uses three calls, and the second
    // call of frame 1, the fifth in all, stops it.
    int16_t first, last;
    int calls_left;
    int16_t result;
    int calls;
  } cases[] = {
      {0, -1, 100, TTM_PLAY_ENDED, 3 + 3 + 1 + 1},
      {0, 1, 100, 2, 3 + 3},
      {2, 2, 100, 3, 1},
      {0, -1, 4, TTM_PLAY_SKIPPED, 5},
  };
  for (const auto& c : cases) {
    g_calls = 0;
    g_calls_left = c.calls_left;
    // The delay is kept in the program's data and a frame may inherit it, so each row starts from
    // 0 and not from what the row before left.
    ds_wr16(g.prog().var(G_ttm_delay), 0);
    EXPECT_EQ(intro_ttm_play(c.first, c.last, cb), c.result);
    EXPECT_EQ(g_calls, c.calls);
  }
  // Each frame that goes on is shown and flushed.
  devs.calls.clear();
  g_calls_left = 100;
  intro_ttm_play(2, 3, cb);
  // Frame 3 ends the script, so it is run but neither shown nor flushed.
  EXPECT_EQ(devs.calls, (Strings{"ttm_run 2", "gfx_flip 1", "upd_flush 0", "ttm_run 3"}));
}

// ---- The sequence --------------------------------------------------------------

struct IntroSequence : Intro {
  MainsDevices devs;
  // The set holds the later scripts both with module number 3 (S23, S33, S43) and without a number
  // (S2, S3, S4), so either choice finds its files. Each has two frames without delay, which makes
  // three ttm_run calls: two frames and the one that meets the end.
  void SetUp() override {
    kit::plant_key_tables();
    ASSERT_EQ(kbd_install(0), 1);
    for (const std::string n : {"TTM\\S0.TTM", "TTM\\S1.TTM", "TTM\\S23.TTM", "TTM\\S33.TTM", "TTM\\S43.TTM",
                                "TTM\\S2.TTM", "TTM\\S3.TTM", "TTM\\S4.TTM"})
      devs.scripts[n] = {{0, 1}, {0, 1}};
  }
};

TEST_F(IntroSequence, AllFiveScriptsPlayWithTheForcedModuleFromTheThird) {
  ds_wr16(INTRO_FORCED, 3);
  intro_sequence();
  EXPECT_EQ(devs.calls_of("ttm_load"), (Strings{"ttm_load TTM\\S0.TTM", "ttm_load TTM\\S1.TTM", "ttm_load TTM\\S23.TTM",
                                                 "ttm_load TTM\\S33.TTM", "ttm_load TTM\\S43.TTM"}));
  // Each script plays to its end; frame 460 is never reached.
  EXPECT_EQ(devs.calls_of("ttm_run").size(), 5u * 3u);
  EXPECT_EQ(devs.calls_of("ttm_free").size(), 5u);
  EXPECT_EQ(devs.calls_of("ttm_shutdown").size(), 5u);
  // The sequence must leave filling on and the clip at the full 320 by 200 screen, whose last
  // column and row are 319 and 199.
  EXPECT_EQ(ds_rd8(g.prog().var(G_drv_fill_on)), 1);
  EXPECT_EQ(ds_rd16(g.prog().var(G_drv_clip_x2)), 319);
  EXPECT_EQ(ds_rd16(g.prog().var(G_drv_clip_y2)), 199);
}

TEST_F(IntroSequence, WithoutModulesTheLaterScriptsHaveNoNumber) {
  ds_wr16(INTRO_FORCED, 0);
  ds_wr8(static_cast<uint16_t>(g.ctrl() + CTRL_MODULES), 0);
  intro_sequence();
  EXPECT_EQ(devs.calls_of("ttm_load"), (Strings{"ttm_load TTM\\S0.TTM", "ttm_load TTM\\S1.TTM", "ttm_load TTM\\S2.TTM",
                                                 "ttm_load TTM\\S3.TTM", "ttm_load TTM\\S4.TTM"}));
}

TEST_F(IntroSequence, ASkipKeyInTheFirstScriptEndsAllFive) {
  ds_wr16(INTRO_FORCED, 3);
  // Esc goes down while frame 1 runs and is not released. That frame is the last one run, and the
  // skip also keeps the other four scripts from being loaded.
  devs.on_frame = [](int16_t a) {
    if (a == 1) kit::key_down(kit::SC_ESC);
  };
  intro_sequence();
  EXPECT_EQ(devs.calls_of("ttm_load"), (Strings{"ttm_load TTM\\S0.TTM"}));
  EXPECT_EQ(devs.calls_of("ttm_run"), (Strings{"ttm_run 0", "ttm_run 1"}));
  EXPECT_EQ(ds_rd8(INTRO_SKIP), 1);
}

TEST_F(IntroSequence, AMissingOrEmptyScriptIsPassedOver) {
  ds_wr16(INTRO_FORCED, 3);
  devs.scripts.erase("TTM\\S1.TTM");
  devs.scripts["TTM\\S23.TTM"] = {};
  intro_sequence();
  EXPECT_EQ(devs.calls_of("ttm_load").size(), 5u);
  // The missing script and the empty one are not freed, so 5 - 2 = 3, whereas the shutdown runs
  // for all five.
  EXPECT_EQ(devs.calls_of("ttm_free").size(), 3u);
  EXPECT_EQ(devs.calls_of("ttm_shutdown").size(), 5u);
}

// ---- Through the program runner ---------------------------------------------------

TEST(IntroRun, DashPiSavesTheControlFileAndGoesOnToTheShell) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  ems_init();  // the board, as the start-up installs it
  // The shift binds tighter than the OR: the low word holds the first-start mark and the high word
  // the memory figure.
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);
  platform_init();
  MainsDevices devs;
  // A control file of 10 bytes: its bytes stay, the rest is completed.
  host.game_dir().write(kit::MAINS_CTRL_FILE, std::string("\x08\x00\x02\x00\x00\x00\x00\x00\x01\x00", 10));
  auto file = kit::mains_program(host.game_dir(), PROG_INTRO);
  EXPECT_EQ(file->run("-nC:\\KESTROM\\VRNH -pi -s5"), 2);
  // Only the third byte of the ten differs from the file, 5 in place of 2, which comes from -s5.
  // The three bytes after them are filled in as 1. The length is given because the text holds zero
  // bytes.
  std::string want("\x08\x00\x05\x00\x00\x00\x00\x00\x01\x00\x01\x01\x01", 13);
  for (int16_t w : CTRL_CAL_DEFAULT) {
    // Each calibration word is stored low byte first; the cast to unsigned keeps a negative word's
    // bits as they are for the shift.
    want += static_cast<char>(static_cast<uint16_t>(w) & 0xFF);
    want += static_cast<char>(static_cast<uint16_t>(w) >> 8);
  }
  want += std::string(12, '\0');
  EXPECT_EQ(host.game_dir().read(kit::MAINS_CTRL_FILE), want);
  // With -pi neither graphics nor scripts are started, but sound is still shut down once on the
  // way out.
  EXPECT_TRUE(devs.calls_of("gfx_init").empty());
  EXPECT_TRUE(devs.calls_of("ttm_load").empty());
  EXPECT_EQ(devs.calls_of("snd_shutdown").size(), 1u);
}

}  // namespace

}  // namespace test_dos_intro_main
