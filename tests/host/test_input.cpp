// The host's input side: platform events through the pump, key translation
// into PC scan codes, the key log, scripted keys and clicks, mouse mapping
// and the gamepad. Events are pushed as real platform events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_input.h"

namespace test_host_input {

namespace {

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t S = 1'000 * MS;

// SDL key modifier bits.
constexpr int MOD_LSHIFT = 0x0001, MOD_RCTRL = 0x0080, MOD_LALT = 0x0100, MOD_RALT = 0x0200;
// USB usage numbers.
constexpr int U_A = 4, U_B = 5, U_F = 9, U_L = 15, U_V = 25, U_J = 13, U_RETURN = 40, U_PRTSC = 70,
              U_PAUSE = 72, U_LALT = 226;

// Each test runs a headless host on a fake clock, with its own directory for the key log. Events
// are pushed, a pump delivers them, and the capture objects a test creates collect what the host
// passes on. Idle pumps sleep on the fake clock, which moves it on, so waits of seconds take no
// real time.
class HostInput : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the host is up and the directory exists when
  // its path is handed over. The resets fix the state that the log lines print: a test that turns
  // nothing on sees prog=0 and wire=0.
  HostInput() {
    host_test_set_keylog_dir(logdir.str().c_str());
    enh_reset();  // the enhanced view off, no remapping, wire mode 0
    prog_test_set_current(0);
  }
  // The body runs before the members are destroyed, so the log directory is taken back while
  // logdir still exists.
  ~HostInput() override { host_test_set_keylog_dir(nullptr); }

  // One key event through the pump.
  static void key(int usage, bool down, int mod = 0, bool repeat = false) {
    // Pushing only queues the event; the pump right after it delivers it, so the codes and the log
    // line can be checked as soon as key() returns.
    host_test_push_key(usage, down, repeat, mod);
    host_pump();
  }
  // Gives the whole file, not just the lines added since the last call, so an exact comparison
  // also shows that nothing else was logged in the test.
  std::string keylog() const { return logdir.read("keylog.txt"); }

  // Declaration order matters: the clock is in place before the host starts and outlasts it, as
  // members are destroyed in reverse.
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::TempDir logdir;
};

// ---- Key translation ------------------------------------------------------------

TEST_F(HostInput, KeysReachTheKeyboardAsSetOneMakeAndBreakCodes) {
  kit::KeyCapture keys;
  // Codes are written as hex text for kit::bytes; an empty string means that nothing may be sent.
  struct row {
    int usage;
    const char* press;
    const char* release;
  };
  // A break code is the make code plus 80h: 1E becomes 9E. For a key with an E0 prefix the prefix
  // is sent again and the second byte changes: E0 52 becomes E0 D2.
  const row rows[] = {
      {4, "1E", "9E"},       {29, "2C", "AC"},        {30, "02", "82"},        {39, "0B", "8B"},  // A Z 1 0
      {58, "3B", "BB"},      {67, "44", "C4"},        {68, "57", "D7"},        {69, "58", "D8"},  // F1 F10 F11 F12
      {40, "1C", "9C"},      {53, "29", "A9"},        {71, "46", "C6"},        {83, "45", "C5"},  // Ret ` Scroll Num
      {73, "E0 52", "E0 D2"}, {82, "E0 48", "E0 C8"}, {78, "E0 51", "E0 D1"},                    // Ins Up PgDn
      {84, "E0 35", "E0 B5"}, {85, "37", "B7"},       {88, "E0 1C", "E0 9C"},                    // KP / * Enter
      {98, "52", "D2"},      {99, "53", "D3"},        {95, "47", "C7"},                          // KP 0 . 7
      {224, "1D", "9D"},     {225, "2A", "AA"},       {226, "38", "B8"},                         // left Ctrl Shift Alt
      {228, "E0 1D", "E0 9D"}, {229, "36", "B6"},     {230, "E0 38", "E0 B8"},                   // right ones
      {227, "", ""},         {101, "", ""},           {100, "", ""},           {50, "", ""},      // GUI menu non-US
  };
  for (const row& r : rows) {
    key(r.usage, true);
    // take() also empties the capture, so the release below is compared without the bytes of the
    // press.
    EXPECT_EQ(keys.take(), kit::bytes(r.press)) << "press of usage " << r.usage;
    key(r.usage, false);
    EXPECT_EQ(keys.take(), kit::bytes(r.release)) << "release of usage " << r.usage;
  }
}

TEST_F(HostInput, KeyRepeatSendsFurtherMakeCodesWithoutBreaks) {
  kit::KeyCapture keys;
  key(U_A, true);
  key(U_A, true, 0, true);
  key(U_A, true, 0, true);
  key(U_A, false);
  EXPECT_EQ(keys.take(), kit::bytes("1E 1E 1E 9E"));
}

TEST_F(HostInput, PauseAndPrintScreenSendTheirSequencesAndAreNotLogged) {
  kit::KeyCapture keys;
  key(U_PAUSE, true);
  // Pause sends its make and break sequences together on the press, which is why the release below
  // sends nothing.
  EXPECT_EQ(keys.take(), kit::bytes("E1 1D 45 E1 9D C5"));
  key(U_PAUSE, false);
  EXPECT_EQ(keys.take(), kit::bytes(""));
  key(U_PRTSC, true);
  // Print Screen wraps its code in a left Shift with an E0 prefix: E0 2A comes before E0 37, and
  // the release undoes them in reverse order, E0 B7 and then E0 AA.
  EXPECT_EQ(keys.take(), kit::bytes("E0 2A E0 37"));
  key(U_PRTSC, false);
  EXPECT_EQ(keys.take(), kit::bytes("E0 B7 E0 AA"));
  key(U_A, true);
  // The file holds the line of the A key and nothing more, so the four events before it left no
  // trace.
  EXPECT_EQ(keylog(), "sc=4 x=01E dn sdlmod=0000 prog=0 -> -1 wire=0\n");
}

TEST_F(HostInput, AltEnterTogglesFullscreenAndIsNotPassedOn) {
  kit::KeyCapture keys;
  ASSERT_FALSE(host_test_fullscreen());
  key(U_LALT, true, MOD_LALT);
  key(U_RETURN, true, MOD_LALT);
  EXPECT_TRUE(host_test_fullscreen());
  key(U_RETURN, true, MOD_LALT, true);  // a repeat neither toggles nor passes
  EXPECT_TRUE(host_test_fullscreen());
  key(U_RETURN, false, MOD_LALT);
  key(U_LALT, false);
  // No Alt key is down by now as far as key events go; the modifier bits of the Enter event alone
  // decide, and the right Alt counts too.
  key(U_RETURN, true, MOD_RALT);
  EXPECT_FALSE(host_test_fullscreen());
  // The Alt key itself passes; no Enter make code ever does.
  EXPECT_EQ(keys.take(), kit::bytes("38 9C B8"));
}

TEST_F(HostInput, KeyLogRecordsEveryTranslatedKey) {
  kit::enh_start(true);
  kit::KeyCapture keys;
  const kit::Keep<int> wire(enh_wire, 2);
  key(U_A, true, MOD_LSHIFT);
  key(82, false);  // Up
  // In the x field an E0 prefix shows as 100h added to the code: Up is E0 48 and logs as 148,
  // while A logs as 01E. The code is that of the make even for a release, and a release without an
  // earlier press is logged as well.
  EXPECT_EQ(keylog(),
            "sc=4 x=01E dn sdlmod=0001 prog=3 -> -1 wire=2\n"
            "sc=82 x=148 up sdlmod=0000 prog=3 -> -1 wire=2\n");
}

TEST_F(HostInput, KeyLogThatCannotBeCreatedIsTriedAgainAtTheNextKey) {
  kit::KeyCapture keys;
  const std::string missing = logdir.str() + "/later";
  host_test_set_keylog_dir(missing.c_str());
  key(U_A, true);
  EXPECT_EQ(keys.take(), kit::bytes("1E"));  // the key itself is delivered
  // Writing a file below it brings the directory into being, so the next key can create its log
  // there.
  logdir.write("later/placeholder", "");
  key(U_A, false);
  // The press that could not be logged is not kept for later: the file starts with the release.
  EXPECT_EQ(logdir.read("later/keylog.txt"), "sc=4 x=01E up sdlmod=0000 prog=0 -> -1 wire=0\n");
}

TEST_F(HostInput, RemappedKeysSendTheRemappingsCodes) {
  kit::enh_start(true);
  // 20h in the high byte asks for Ctrl and 40h for Alt: 0x202F is Ctrl+V and 0x4030 is Alt+B. The
  // low byte is the scan code of the key, here 2Fh for V and 30h for B.
  ASSERT_TRUE(enh_keys_parse("gear=0x2F,stick_left=0x24,bail_out=0x202F,realism=0x4030"));
  kit::KeyCapture keys;
  // The modifier bits go with both the press and the release of the key.
  struct row {
    int usage, mod;
    const char* press;
    const char* release;
  };
  // V (2F) is now the gear key, so it sends 26, the code the L key has by default, and L itself
  // sends nothing. Shift+F sends AA to lift the left Shift, then 55, then 2A to put the Shift
  // back; its release is just D5.
  const row rows[] = {
      {U_V, 0, "26", "A6"},                  // moved action: its code
      {U_L, 0, "", ""},                      // the moved action's default key is swallowed
      {U_J, 0, "E0 4B", "E0 CB"},            // an E0 code from the remapping
      {U_F, MOD_LSHIFT, "AA 55 2A", "D5"},   // Shift+F: flaps up without Shift
      {U_V, MOD_RCTRL, "30", "B0"},          // right Ctrl counts as Ctrl
      {U_B, MOD_RALT, "13", "93"},           // right Alt counts as Alt
      {U_B, MOD_LALT, "13", "93"},
  };
  for (const row& r : rows) {
    key(r.usage, true, r.mod);
    EXPECT_EQ(keys.take(), kit::bytes(r.press)) << "press of usage " << r.usage << " mod " << r.mod;
    key(r.usage, false, r.mod);
    EXPECT_EQ(keys.take(), kit::bytes(r.release)) << "release of usage " << r.usage << " mod " << r.mod;
  }
  // The x field names the key that was pressed, not the code sent: V logs 02F although 26 went
  // out. After the arrow stands 1 for V, and 0 for L, which was swallowed; without a remapping it
  // is -1.
  EXPECT_NE(keylog().find("sc=25 x=02F dn sdlmod=0000 prog=3 -> 1 wire=0\n"), std::string::npos);
  EXPECT_NE(keylog().find("sc=15 x=026 dn sdlmod=0000 prog=3 -> 0 wire=0\n"), std::string::npos);
}

// ---- Window events ----------------------------------------------------------------

TEST_F(HostInput, QuitRequestEndsTheProcessWithStatusZero) {
  host_test_push_quit();
  // In this fixture the exit arrives as a thrown kit::Exit, so the test process lives on. Should
  // the pump return instead, FAIL() ends the test as failed.
  try {
    host_pump();
    FAIL() << "the pump returned";
  } catch (const kit::Exit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(HostInput, FocusLossCallsTheFocusLostCallback) {
  // Static, so that the handler can count without a capture; it keeps its value between runs in
  // one process, hence the reset below.
  static int calls;
  calls = 0;
  host_test_push_focus_lost();
  host_pump();  // no callback installed: nothing happens
  // Set up before the handler is installed, so the handler is removed however the test is left.
  const kit::OnLeave no_handler([] { host_set_focus_lost_handler(nullptr); });
  host_set_focus_lost_handler([] { ++calls; });
  host_test_push_focus_lost();
  host_pump();
  // One call for two losses: the one that came before the handler was installed is not delivered
  // late.
  EXPECT_EQ(calls, 1);
}

TEST_F(HostInput, ExposureAndFullscreenChangesShowAnUnchangedFrameAgain) {
  const kit::OnLeave no_rate([] { host_test_set_display_rate(nullptr); });
  host_test_set_display_rate([] { return 60; });
  // The source always reports an unchanged frame, so a showing counted after the baseline must
  // come from the exposure or the fullscreen change.
  host_set_frame_source([](uint32_t*) { return false; }, 320, 200);
  // Pumps until one more frame is composed. Nothing here advances the clock; the sleep of the idle
  // pumps does, up to 1 ms each.
  auto next_composition = [] {
    const uint64_t n = host_test_composed();
    while (host_test_composed() == n) host_pump();
  };
  // Two compositions pass before the baseline is read, so that a first showing of the new source
  // is not counted in it later.
  next_composition();
  next_composition();
  const uint64_t shown = host_test_presented();
  next_composition();
  EXPECT_EQ(host_test_presented(), shown);
  host_test_push_exposed();
  next_composition();
  EXPECT_EQ(host_test_presented(), shown + 1);
  key(U_RETURN, true, MOD_LALT);
  next_composition();
  EXPECT_EQ(host_test_presented(), shown + 2);
  // A request to show the frame again is used up by one composition: the count stays where it was.
  next_composition();
  EXPECT_EQ(host_test_presented(), shown + 2);
}

// ---- Mouse ---------------------------------------------------------------------------

TEST_F(HostInput, MouseMotionAndButtonsAreReportedInGameCoordinates) {
  kit::MouseCapture mouse;
  host_test_push_mouse_motion(160, 120);  // 4:3 presentation of 320x200: 320x240
  host_pump();
  host_pump();  // nothing changed: no second report
  host_test_push_mouse_button(1, true);
  host_pump();
  host_test_push_mouse_button(3, true);
  // The button and the motion are handled by one pump and make one report, with both changes in
  // it.
  host_test_push_mouse_motion(319, 239);
  host_pump();
  host_test_push_mouse_button(2, true);  // the middle button is ignored
  host_pump();
  host_test_push_mouse_button(1, false);
  host_pump();
  // Each report is x, y and a button mask, where the left button is 1 and the right is 2. Logical
  // y shrinks from 240 to 200 rows: 120 gives 100, and 239 gives 199. The middle button changes
  // nothing, so it makes no report.
  const std::vector<kit::MouseReport> want = {{160, 100, 0}, {160, 100, 1}, {319, 199, 3}, {319, 199, 2}};
  EXPECT_EQ(mouse.take(), want);
}

TEST_F(HostInput, MouseReadMapsLogicalPositionsIntoTheGamePicture) {
  struct row {
    int frame_w, frame_h, x0, y0, scr_w, scr_h;  // frame and screen rect
    int lx, ly;                                   // logical position
    int gx, gy;                                   // game position
  };
  // Logical height is 6/5 of the frame height, 960 for 800. For 852,480 in the wide frame, x is
  // (852 - 212) * 320 / 1280 = 160; y is 480 * 800 / 960 = 400 in the frame and 400 * 200 / 800 =
  // 100 in the game. In the left bar, 100 - 212 is negative and is clamped to 0.
  const row rows[] = {
      {320, 200, 0, 0, 320, 200, 160, 120, 160, 100},
      {320, 200, 0, 0, 320, 200, -7, 400, 0, 199},   // beyond the letterbox: clamped
      {320, 200, 0, 0, 320, 200, 319, 239, 319, 199},
      {1704, 800, 212, 0, 1280, 800, 852, 480, 160, 100},  // wide frame with side bars
      {1704, 800, 212, 0, 1280, 800, 100, 10, 0, 2},       // in a side bar
      {1704, 800, 212, 0, 1280, 800, 1703, 959, 319, 199},
  };
  for (const row& r : rows) {
    // No pixels are needed here: the frame size and the screen rectangle decide the mapping.
    host_set_frame_source(nullptr, r.frame_w, r.frame_h);
    host_set_screen_rect(r.x0, r.y0, r.scr_w, r.scr_h);
    host_test_push_mouse_motion(r.lx, r.ly);
    host_pump();
    // -1 is no game position, so an output left unwritten fails the comparison.
    int x = -1, y = -1;
    host_mouse_read(&x, &y, nullptr);
    EXPECT_EQ(x, r.gx) << "frame " << r.frame_w << " logical " << r.lx << "," << r.ly;
    EXPECT_EQ(y, r.gy) << "frame " << r.frame_w << " logical " << r.lx << "," << r.ly;
  }
}

TEST_F(HostInput, WarpThenReadGivesThePointBackEverywhere) {
  struct setup {
    int frame_w, frame_h, x0, y0, scr_w, scr_h;
  };
  const setup setups[] = {{320, 200, 0, 0, 320, 200}, {1280, 800, 0, 0, 1280, 800},
                          {1704, 800, 212, 0, 1280, 800}, {426, 200, 53, 0, 320, 200}};
  for (const setup& s : setups) {
    host_set_frame_source(nullptr, s.frame_w, s.frame_h);
    host_set_screen_rect(s.x0, s.y0, s.scr_w, s.scr_h);
    // Counted rather than checked one by one, as a setup has 320 * 200 = 64,000 points and a fault
    // in the mapping could fail thousands of them.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // Rounding down both ways would not come back: in a 320x200 frame, row 1 would go to
        // logical row 1 (from 1.2), which reads as 0 (from 0.83). There is no pump in between, so
        // the read must see the warped position at once.
        host_mouse_warp(x, y);
        int rx = -1, ry = -1;
        host_mouse_read(&rx, &ry, nullptr);
        if (rx != x || ry != y) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "frame " << s.frame_w << "x" << s.frame_h;
  }
}

// ---- Gamepad ----------------------------------------------------------------------------

TEST_F(HostInput, GamepadAxesDpadAndFaceButtons) {
  // Filled with ones so that the zeros expected without a pad have to be written by the call.
  int16_t axes[4] = {1, 1, 1, 1};
  host_joy_axes(axes);
  EXPECT_EQ(std::vector<int16_t>(axes, axes + 4), (std::vector<int16_t>{0, 0, 0, 0}));
  EXPECT_FALSE(host_joy_present());

  const int pad = host_test_attach_gamepad();
  ASSERT_GE(pad, 0);
  // The host takes up the new pad while pumping, so it is present only after this.
  host_pump();
  ASSERT_TRUE(host_joy_present());
  const int16_t set[4] = {1000, -2000, 3000, -32768};
  for (int a = 0; a < 4; ++a) host_test_gamepad_axis(pad, a, set[a]);
  host_test_gamepad_button(pad, 0, true);  // south
  host_test_gamepad_button(pad, 3, true);  // north
  host_pump();
  host_joy_axes(axes);
  EXPECT_EQ(std::vector<int16_t>(axes, axes + 4), (std::vector<int16_t>{1000, -2000, 3000, -32768}));
  // Button n sets bit n: south (0) and north (3) give 0b1001.
  EXPECT_EQ(host_joy_buttons(), 0b1001);

  host_test_gamepad_button(pad, 0, false);
  host_test_gamepad_button(pad, 3, false);
  host_test_gamepad_button(pad, 1, true);   // east
  host_test_gamepad_button(pad, 2, true);   // west
  host_test_gamepad_button(pad, 13, true);  // d-pad left
  host_test_gamepad_button(pad, 12, true);  // d-pad down
  host_pump();
  host_joy_axes(axes);
  // The d-pad replaces the first two axes with full deflection, left being -32768 and down 32767,
  // although the stick still stands at 1000, -2000. The other two axes keep their values.
  EXPECT_EQ(std::vector<int16_t>(axes, axes + 4), (std::vector<int16_t>{-32768, 32767, 3000, -32768}));
  EXPECT_EQ(host_joy_buttons(), 0b0110);
  host_test_gamepad_button(pad, 13, false);
  host_test_gamepad_button(pad, 12, false);
  host_test_gamepad_button(pad, 14, true);  // d-pad right
  host_test_gamepad_button(pad, 11, true);  // d-pad up
  host_pump();
  host_joy_axes(axes);
  EXPECT_EQ(axes[0], 32767);
  EXPECT_EQ(axes[1], -32768);

  host_test_detach_gamepad(pad);
  host_pump();
  EXPECT_FALSE(host_joy_present());
  // East and west were never released, so 0 shows that button state goes away with the pad.
  EXPECT_EQ(host_joy_buttons(), 0);
}

TEST_F(HostInput, SecondGamepadIsIgnoredAndItsRemovalKeepsTheFirst) {
  const int first = host_test_attach_gamepad();
  // Pumped before the second pad is attached, so that it is settled which one came first.
  host_pump();
  const int second = host_test_attach_gamepad();
  ASSERT_GE(second, 0);
  host_test_gamepad_button(first, 1, true);
  host_test_gamepad_button(second, 2, true);
  host_pump();
  // Had the second pad counted too, its button 2 would have made this 0b0110.
  EXPECT_EQ(host_joy_buttons(), 0b0010);
  host_test_detach_gamepad(second);
  host_pump();
  EXPECT_TRUE(host_joy_present());
  EXPECT_EQ(host_joy_buttons(), 0b0010);
}

// ---- Scripted keys --------------------------------------------------------------------------

TEST_F(HostInput, ScriptedKeyIsPressedAndReleasedWhenDue) {
  // Set after the fixture's host is up but before the first pump, which is early enough for the
  // script to be picked up.
  kit::ScopedEnv env("VRNH_KEYS", "1.5:1C");
  kit::KeyCapture keys;
  kit::pump_until(1499 * MS);
  EXPECT_EQ(keys.take(), kit::bytes(""));
  kit::pump_until(1500 * MS);
  ASSERT_EQ(keys.times().size(), 2u);
  EXPECT_GE(keys.times()[0], 1500 * MS);
  // The 2 ms of room cover the idle sleep of up to 1 ms, which lets a pump run a little after the
  // due time.
  EXPECT_LT(keys.times()[0], 1502 * MS);
  EXPECT_EQ(keys.take(), kit::bytes("1C 9C"));
  kit::pump_until(3 * S);
  EXPECT_EQ(keys.take(), kit::bytes(""));
}

TEST_F(HostInput, ScriptedPressOnlyAndReleaseOnlyItems) {
  // A trailing p sends just the presses and a trailing r just the releases. The letter holds for
  // the whole item: 2A+1Ep presses both keys and releases neither.
  kit::ScopedEnv env("VRNH_KEYS", "2:2A+1Ep,3:1Er,4:2Ar");
  kit::KeyCapture keys;
  kit::pump_until(2 * S);
  EXPECT_EQ(keys.take(), kit::bytes("2A 1E"));
  kit::pump_until(3 * S);
  EXPECT_EQ(keys.take(), kit::bytes("9E"));
  kit::pump_until(4 * S);
  EXPECT_EQ(keys.take(), kit::bytes("AA"));
}

struct ScriptCase {
  const char* script;
  const char* sent;
  // The default lies past the items at 3 s in the scripts below, so an item expected not to run
  // had its chance to.
  uint64_t until = 4 * S;  // the emulated clock pumped to
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase; failures then name the script instead of dumping bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script << " until " << c.until << " ns"; }

class ScriptedKeys : public HostInput, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedKeys, SendTheirBytes) {
  kit::ScopedEnv env("VRNH_KEYS", GetParam().script);
  kit::KeyCapture keys;
  kit::pump_until(GetParam().until);
  EXPECT_EQ(keys.take(), kit::bytes(GetParam().sent));
}

// Seconds are a decimal number: its whole part may be left out (".5" is
// half a second), and the item is due at that time, not before.
INSTANTIATE_TEST_SUITE_P(Seconds, ScriptedKeys,
                         ::testing::Values(ScriptCase{".5:1C", "", 499 * MS}, ScriptCase{".5:1C", "1C 9C", 500 * MS},
                                           ScriptCase{"0.5:1C,.75:1E", "1C 9C 1E 9E", 750 * MS}));

// Codes of 100h or more send their high byte first, for presses and releases.
INSTANTIATE_TEST_SUITE_P(HighByte, ScriptedKeys,
                         ::testing::Values(ScriptCase{"1:E04B", "E0 4B E0 CB"},
                                           ScriptCase{"1:14B", "01 4B 01 CB"},
                                           // releases in reverse order
                                           ScriptCase{"1:1D+E04B+2A", "1D E0 4B 2A AA E0 CB 9D"}));

// A malformed item ends the script after the items before it.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ScriptedKeys,
    ::testing::Values(ScriptCase{"1:1C,x:1E,3:1F", "1C 9C"}, ScriptCase{"1:1C,2:,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2:1G,3:1F", "1C 9C"}, ScriptCase{"1:1C,2:10000,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2 :1E,3:1F", "1C 9C"}, ScriptCase{"1:1C,:1E,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2:1E+,3:1F", "1C 9C"}, ScriptCase{"1:1C,-2:1E,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2:1+2+3+4+5+6+7+8+9,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2:1Ex,3:1F", "1C 9C"}, ScriptCase{"1:1C,,3:1F", "1C 9C"},
                      ScriptCase{"1:1C,2:1+2+3+4+5+6+7+8,3:1F",
                                 "1C 9C 01 02 03 04 05 06 07 08 88 87 86 85 84 83 82 81 1F 9F"}));

TEST_F(HostInput, ScriptedKeysWaitForAKeyboardCallbackAndRunOnePerPump) {
  kit::ScopedEnv env("VRNH_KEYS", "1:1C,1:1E+1F");
  // Both items are overdue by a second when the capture below installs the callback.
  kit::pump_until(2 * S);  // no keyboard callback yet: nothing is used up
  kit::KeyCapture keys;
  host_pump();
  EXPECT_EQ(keys.take(), kit::bytes("1C 9C"));
  host_pump();
  // The second item waited for a pump of its own although it was due with the first. Its keys are
  // released in reverse order.
  EXPECT_EQ(keys.take(), kit::bytes("1E 1F 9F 9E"));
}

TEST_F(HostInput, ScriptedInputIsTraced) {
  kit::ScopedEnv trace("VRNH_TRACE", "1");
  host_test_reset();  // the trace switch is read once
  kit::ScopedEnv keys_env("VRNH_KEYS", "1.5:E04B+1C");
  kit::ScopedEnv clicks_env("VRNH_CLICKS", "2.25:17:-3");
  kit::StderrCapture err;
  // Scripted keys wait for a keyboard callback, so without this capture the key would not run and
  // its line would not appear. The click is traced without a mouse capture.
  kit::KeyCapture keys;
  kit::pump_until(3 * S);
  const std::string text = err.text();
  // The line names the first code of the item, not the 1C joined to it.
  EXPECT_NE(text.find("[host] scripted key E04B at 1.50 s\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[host] scripted click 17,-3 at 2.25 s\n"), std::string::npos) << text;
}

// ---- Scripted clicks -------------------------------------------------------------------------

TEST_F(HostInput, ScriptedClickIsHeldForTwoTenthsAndTheNextWaitsForItsRelease) {
  // The first click is held from 1.0 to 1.2 s. The second, due at 1.1 s, is pressed at 1.2 s and
  // held its own two tenths from there, until 1.4 s.
  kit::ScopedEnv env("VRNH_CLICKS", "1:160:100,1.1:10:10");
  kit::MouseCapture mouse;
  kit::pump_until(1 * S);
  EXPECT_EQ(mouse.take(), (std::vector<kit::MouseReport>{{160, 100, 1}}));
  kit::pump_until(1199 * MS);  // the second item is due, the first still held
  EXPECT_EQ(mouse.take(), (std::vector<kit::MouseReport>{}));
  kit::pump_until(1200 * MS);
  const auto at_release = mouse.take();
  // Released and pressed again in one pump; the release is reported on its
  // own so that the two clicks stay two clicks.
  EXPECT_EQ(at_release, (std::vector<kit::MouseReport>{{160, 100, 0}, {10, 10, 1}}));
  for (const kit::MouseReport& r : at_release) EXPECT_LT(r.ns, 1202 * MS);
  kit::pump_until(1400 * MS);
  EXPECT_EQ(mouse.take(), (std::vector<kit::MouseReport>{{10, 10, 0}}));
}

TEST_F(HostInput, MalformedClickItemEndsTheScript) {
  // The second item has no y. It ends the script, so the well-formed item at 3 s does not run
  // either, while the first click still gets its release.
  kit::ScopedEnv env("VRNH_CLICKS", "1:5:5,2:7,3:9:9");
  kit::MouseCapture mouse;
  kit::pump_until(4 * S);
  EXPECT_EQ(mouse.take(), (std::vector<kit::MouseReport>{{5, 5, 1}, {5, 5, 0}}));
}

}  // namespace

}  // namespace test_host_input
