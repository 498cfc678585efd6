// The shell's dialogs end to end on the rig, one session of scripted
// input: the main menu's button 4 and the real choice dialog open the real
// preferences screen; clicks there switch the music off, choose flight
// mode 3 with throttle 1 and rudder 1 set, answer the two reset
// requesters and accept; the main menu is back, and the control bytes
// survive a save and a load of the control file. The same session then
// opens a text entry and a pick dialog from the kit's opener screen.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/control_file.h"
#include "kit/kit_choose.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_prefs.h"
#include "shell/mainmenu.h"
#include "shell/prefs.h"
#include "shell/screen.h"

namespace test_shell_dialogs_e2e {

namespace {

using kit::ChooseKit;
using kit::PrefsKit;
using kit::ShellRect;
using kit::ShellSample;
using Samples = std::vector<ShellSample>;

// The control record's settings, written out apart from the product's
// constants: joystick, mouse, effects, music, flight, rudder, throttle.
constexpr uint16_t SETTINGS = 0x43B6;
std::array<int, 7> settings() {
  std::array<int, 7> v{};
  for (int s = 0; s < 7; ++s) v[static_cast<size_t>(s)] = ds_rd8(static_cast<uint16_t>(SETTINGS + s));
  return v;
}
void set_settings(const std::array<int, 7>& v) {
  for (int s = 0; s < 7; ++s)
    ds_wr8(static_cast<uint16_t>(SETTINGS + s), static_cast<uint8_t>(v[static_cast<size_t>(s)]));
}

void add(Samples& to, const Samples& more) { to.insert(to.end(), more.begin(), more.end()); }
Samples idles(int n) { return Samples(static_cast<size_t>(n), kit::idle()); }

std::vector<std::string> options(int first, int n) {
  std::vector<std::string> o;
  for (int i = 0; i < n; ++i) o.push_back("O" + std::to_string(first + i));
  return o;
}

TEST(DialogsEndToEnd, MainMenuToPreferencesAndBackThenATextEntryAndAPickDialog) {
  kit::ShellRig rig;
  kit::MainMenuKit menu(rig);
  ChooseKit choose(rig, menu.look);
  PrefsKit prefs(rig);
  kit::RequesterKit req(rig, menu.look, 18);
  req.strings[17] = "%k %t %u";
  req.write_strings(rig);
  set_settings({0, 1, 1, 1, 0, 1, 1});
  rig.script({});
  screen_show(MM_SCREEN, MM_STRINGS_BYTES, 1);

  // Main menu: button 4, then option 0 of its choice dialog (three options
  // from id 97).
  Samples s = idles(1);
  add(s, kit::MainMenuKit::click(MM_OTHER));
  add(s, ChooseKit::click(ChooseKit::choice_row(3, choose.choice_width(options(97, 3)), 0)));
  // Preferences: music off; the flight device's choice dialog (five options
  // from the kit's first id), option 3.
  add(s, idles(6));
  add(s, PrefsKit::click(PrefsKit::TOGGLE + 3));
  add(s, PrefsKit::click(PrefsKit::DEVICE));
  const int flight_first = PrefsKit::FIRST_IDS[0];
  add(s, ChooseKit::click(ChooseKit::choice_row(5, choose.choice_width(options(flight_first, 5)), 3)));
  // The two reset requesters (a one-line message), then accept.
  const ShellRect ok = kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, 8).btn[0];
  for (int k = 0; k < 2; ++k) {
    add(s, idles(6));
    add(s, kit::RequesterKit::click(ok));
  }
  add(s, idles(2));
  const size_t accept_at = s.size();
  add(s, PrefsKit::click(PrefsKit::ACCEPT));
  // The main menu again: leave.
  add(s, idles(2));
  const size_t menu_again_at = s.size();
  add(s, kit::MainMenuKit::click(MM_LEAVE));

  std::vector<std::string> labels;
  int16_t screen_after = -1;
  rig.before_sample = [&](size_t i) {
    if (i == accept_at) {
      for (int e : {PrefsKit::TOGGLE_VALUE + 3, PrefsKit::DEVICE_VALUE, PrefsKit::DEVICE_VALUE + 1,
                    PrefsKit::DEVICE_VALUE + 2}) {
        const uint16_t label = far_rd16(far_add(LM_PREF_TABLE, static_cast<uint32_t>(22 * e + 14)));
        labels.push_back(kit::far_cstr(make_far(cur_dgroup, label)));
      }
    }
    if (i == menu_again_at) screen_after = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
  };
  rig.script(s);
  main_menu();
  rig.before_sample = nullptr;

  // Music off (the sound recorder saw it switched off), flight mode 3, both
  // devices back to option 0 through the mode-3 maps.
  const std::array<int, 7> want = {0, 1, 1, 0, 3, PrefsKit::RUDDER_MAP[0], PrefsKit::THROTTLE_MAP[0]};
  EXPECT_EQ(settings(), want);
  int music_off = 0;
  for (const std::string& c : rig.sounds) music_off += c == "disable -1";
  EXPECT_EQ(music_off, 1);
  EXPECT_EQ(labels, (std::vector<std::string>{"MUSIC OFF", "FLY 3", "RUD 0", "THR 0"}));
  EXPECT_EQ(screen_after, MM_SCREEN);
  EXPECT_EQ(rig.script_left(), 0u);

  // The control bytes survive the control file.
  control_save();
  set_settings({9, 9, 9, 9, 9, 9, 9});
  control_load();
  EXPECT_EQ(settings(), want);

  // The kit's opener screen: a name typed into a text entry and accepted;
  // a pick dialog of 12 rows from row 4, down twice, OK.
  choose.show_opener();
  choose.args.prompt = 0;
  choose.args.max = 15;
  choose.set_buffer("");
  Samples t = idles(1);
  add(t, ChooseKit::click(ChooseKit::opener_button(2)));
  add(t, idles(1));
  add(t, ChooseKit::type("ACE 7"));
  add(t, ChooseKit::click(choose.entry_ok(choose.prompts[0])));
  rig.script(t);
  EXPECT_EQ(choose.run_opener(), 2);
  EXPECT_EQ(choose.entry_result, std::optional<int16_t>{1});
  EXPECT_EQ(choose.buffer_text(), "ACE 7");
  choose.args.count = 12;
  choose.args.selected = 4;
  const Samples down = ChooseKit::click(ChooseKit::pick_rect(ChooseKit::PK_DOWN));
  Samples p = idles(1);
  add(p, ChooseKit::click(ChooseKit::opener_button(3)));
  add(p, down);
  add(p, down);
  add(p, ChooseKit::click(ChooseKit::pick_rect(ChooseKit::PK_OK)));
  rig.script(p);
  EXPECT_EQ(choose.run_opener(), 3);
  EXPECT_EQ(choose.accepted, std::vector<int16_t>{6});
}

}  // namespace

}  // namespace test_shell_dialogs_e2e
