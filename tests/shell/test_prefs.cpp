// The preferences screen on the shell rig with the kit's screen: the value
// labels on opening (a device byte of a player's file past its options),
// the on/off toggles by click and by hot key, the device rules of flight
// mode 3 and the conflicting rudder and throttle values, the reset
// message's letters, the start-up's re-application, the ordering of a
// captured triple and the calibration driven by a virtual gamepad.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_choose.h"
#include "kit/kit_lm.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_buttons.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_shell_prefs.h"
#include "shell/alert.h"
#include "shell/dialogs.h"
#include "shell/prefs.h"
#include "shell/screen.h"

namespace test_shell_prefs {

namespace {

using kit::PrefsKit;
using kit::ShellRect;
using kit::ShellSample;
using Samples = std::vector<ShellSample>;

// The control record's settings and calibration blocks, written out apart
// from the product's constants.
constexpr uint16_t SETTINGS = 0x43B6, BLOCK_1 = 0x43BD, BLOCK_2 = 0x43C9;
constexpr uint16_t OPEN = 0x085A, RESET_DUE = 0x085B, CAL_DUE = 0x085C, COUNTS = 0x086B, FIRST_IDS = 0x0871,
                   CHOSEN = 0x0877, QUEUE = 0x0879, CONFLICT = 0x087D, LABELS = 0x085D;

uint8_t setting(int s) { return ds_rd8(static_cast<uint16_t>(SETTINGS + s)); }
void set_settings(const std::array<int, 7>& v) {
  for (int s = 0; s < 7; ++s)
    ds_wr8(static_cast<uint16_t>(SETTINGS + s), static_cast<uint8_t>(v[static_cast<size_t>(s)]));
}
int16_t s16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
std::array<int16_t, 3> triple(uint16_t at) {
  return {s16(at), s16(static_cast<uint16_t>(at + 2)), s16(static_cast<uint16_t>(at + 4))};
}
void set_triple(uint16_t at, std::array<int16_t, 3> v) {
  for (int k = 0; k < 3; ++k)
    ds_wr16(static_cast<uint16_t>(at + 2 * k), static_cast<uint16_t>(v[static_cast<size_t>(k)]));
}

// The text an entry of the preferences table shows.
std::string shown(int entry) {
  const uint16_t label = far_rd16(far_add(LM_PREF_TABLE, static_cast<uint32_t>(22 * entry + 14)));
  return label == 0 ? "" : kit::far_cstr(make_far(cur_dgroup, label));
}
std::string text_of(far_ptr p) { return p == 0 ? "(none)" : kit::far_cstr(p); }

struct Prefs : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  PrefsKit prefs{rig};

  explicit Prefs(const kit::ShellRig::Setup& setup = {}) : rig(setup) {
    rig.script({});
    screen_show(PREF_SCREEN, PREF_STRINGS_BYTES, 1);
  }
  // Runs the screen over the samples, then a click on accept; `at_accept`
  // runs as the accepting click begins (the screen still open), `each`
  // before every sample.
  void run(std::vector<ShellSample> samples, const std::function<void()>& at_accept = {},
           const std::function<void()>& each = {}) {
    samples.insert(samples.begin(), kit::idle());
    const size_t accept_at = samples.size();
    for (const ShellSample& s : PrefsKit::click(PrefsKit::ACCEPT)) samples.push_back(s);
    rig.before_sample = [accept_at, at_accept, each](size_t i) {
      if (each) each();
      if (i == accept_at && at_accept) at_accept();
    };
    rig.script(samples);
    prefs_screen();
    rig.before_sample = nullptr;
  }
  static std::vector<ShellSample> clicks(const std::vector<int>& entries) {
    std::vector<ShellSample> out;
    for (int e : entries)
      for (const ShellSample& s : PrefsKit::click(e)) out.push_back(s);
    return out;
  }
  // The labels of the value entries 7-10 and 14-16.
  static std::vector<std::string> value_labels() {
    std::vector<std::string> out;
    for (int e : {7, 8, 9, 10, 14, 15, 16}) out.push_back(shown(e));
    return out;
  }
};

TEST(PrefsModule, TheShellStartUpReachesPrefApplyAll) {
  const shell_services services = shell_services_set({});
  shell_services_set(services);
  EXPECT_EQ(services.pref_apply_all, &pref_apply_all);
}

TEST_F(Prefs, OpeningLabelsEveryValueAndAPlayersOutOfRangeDeviceShowsOption0) {
  struct Case {
    std::array<int, 7> values;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{0, 1, 1, 0, 2, 1, 3}, {"JOY OFF", "MOUSE ON", "SFX ON", "MUSIC OFF", "FLY 2", "RUD 1", "THR 3"}},
      // Flight 9, rudder 3 and throttle 200 are past their options.
      {{0, 1, 0, 1, 9, 3, 200}, {"JOY OFF", "MOUSE ON", "SFX OFF", "MUSIC ON", "FLY 0", "RUD 0", "THR 0"}},
  };
  for (const Case& c : cases) {
    set_settings(c.values);
    std::vector<std::string> seen;
    uint8_t open = 0;
    run({}, [&seen, &open] {
      seen = value_labels();
      open = ds_rd8(OPEN);
    });
    EXPECT_EQ(seen, c.want);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(ds_rd8(OPEN), 0);
    // The bytes are kept as they were.
    for (int s = 0; s < 7; ++s) EXPECT_EQ(setting(s), c.values[static_cast<size_t>(s)]) << s;
  }
}

// The screen as drawn on opening, against the model: the titled window
// with its two columns of rivets, the two group boxes with their engraved
// labels, the buttons raised and the value labels in their inset boxes.
TEST_F(Prefs, TheScreenOnOpeningIsTheModelsPicture) {
  set_settings({0, 1, 1, 0, 2, 1, 3});
  std::vector<uint8_t> front;
  run({kit::idle(), kit::idle()}, [&front] { front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); });
  std::vector<uint8_t> bg(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) bg[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, 1);
  kit::ShellModel m(bg);
  const kit::ShellLook& look = menu.look;
  const kit::FontSpec& small = look.font(0x421E);
  const kit::FontSpec& button = look.font(0x421C);
  const ShellRect w = PrefsKit::WINDOW;
  m.title_plate(look.parts, look.font(0x4220), prefs.strings[0], w);
  m.plate_bottom(w);
  m.rivets(look.parts, w.x + 4, w.y + 20, 22);
  m.rivets(look.parts, w.x + w.w - 6, w.y + 20, 22);
  for (int g = 1; g <= 2; ++g) {
    const ShellRect r = PrefsKit::entry(g);
    m.bevel_box(r);
    m.corner_rivets(look.parts, r);
    m.engrave(small, prefs.strings[static_cast<size_t>(g)], 193, 177, 192,
              kit::ShellModel::center_x(small, prefs.strings[static_cast<size_t>(g)], r.x, r.w), r.y + 4);
  }
  const std::vector<std::pair<int, std::string>> buttons = {{3, "JOYSTICK"},  {4, "MOUSE"},      {5, "SOUND"},
                                                            {6, "MUSIC"},     {11, "FLIGHT"},    {12, "RUDDER"},
                                                            {13, "THROTTLE"}, {17, "CALIBRATE"}, {18, "ACCEPT"}};
  const std::vector<std::pair<int, std::string>> values = {
      {7, "JOY OFF"}, {8, "MOUSE ON"}, {9, "SFX ON"}, {10, "MUSIC OFF"}, {14, "FLY 2"}, {15, "RUD 1"}, {16, "THR 3"}};
  for (int e = 3; e < 19; ++e) {
    const ShellRect r = PrefsKit::entry(e);
    for (const auto& [i, label] : buttons)
      if (i == e) kit::shell_button(m, r, 0, true, button, label, 5);
    for (const auto& [i, label] : values)
      if (i == e) {
        m.inset_box(r);
        m.text(small, label, kit::ShellModel::center_x(small, label, r.x, r.w), r.y + 4, 204);
      }
  }
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(m.diff(front), "");
}

TEST_F(Prefs, ClickedTogglesSwitchTheirSettingAndLabel) {
  set_settings({0, 1, 1, 1, 0, 0, 0});
  std::vector<std::string> seen;
  // Music off; sound effects off and on again.
  run(clicks({PrefsKit::TOGGLE + 3, PrefsKit::TOGGLE + 2, PrefsKit::TOGGLE + 2}), [&seen] { seen = value_labels(); });
  EXPECT_EQ(setting(3), 0);
  EXPECT_EQ(setting(2), 1);
  EXPECT_EQ(seen[3], "MUSIC OFF");
  EXPECT_EQ(seen[2], "SFX ON");
  std::vector<std::string> switched;
  for (const std::string& c : rig.sounds)
    if (c.rfind("disable", 0) == 0 || c.rfind("enable", 0) == 0) switched.push_back(c);
  EXPECT_EQ(switched, (std::vector<std::string>{"disable -1", "disable -2", "enable -2"}));
}

struct PrefsPad : Prefs {
  PrefsPad() : Prefs({.gamepad = true}) {}
};

TEST_F(PrefsPad, AltJRelabelsTheOpenScreenAndOutsideItOnlyToggles) {
  ASSERT_EQ(setting(0), 1);
  std::vector<std::string> seen;
  // The keys come once the screen's loop runs (opening the screen pumps the
  // host, and the loop starts with an empty keyboard buffer); Alt is held
  // over several frames.
  std::vector<ShellSample> keys(6, kit::idle());
  keys.push_back(kit::key_down(kit::SC_ALT));
  keys.push_back(kit::key_tap(kit::SC_J));
  for (int i = 0; i < 8; ++i) keys.push_back(kit::idle());
  keys.push_back(kit::key_up(kit::SC_ALT));
  run(keys, [&seen] { seen = value_labels(); });
  EXPECT_EQ(setting(0), 0);
  EXPECT_EQ(seen[0], "JOY OFF");
  // Closed: the toggle runs, the table is left alone.
  far_wr16(far_add(LM_PREF_TABLE, 22 * 7 + 14), 0);
  pref_toggle(0);
  EXPECT_EQ(setting(0), 1);
  EXPECT_EQ(shown(7), "");
}

// The device rules, one chosen option at a time: what is stored, queued for
// a reset and named as the conflict.
TEST_F(Prefs, DeviceChoicesFlightMode3AndTheConflictingValues) {
  struct Case {
    const char* what;
    std::array<int, 3> before;  // flight, rudder, throttle
    void (*chosen)();
    int option;
    std::array<int, 3> after;
    std::array<int, 2> queue;
    int conflict, due;
  };
  const Case cases[] = {
      // Mode 3 with throttle 1 and rudder 1: throttle first, then rudder.
      {"mode 3, both", {0, 1, 1}, pref_flight_chosen, 3, {3, 1, 1}, {6, 5}, 0, 1},
      {"mode 3, throttle 2", {0, 0, 2}, pref_flight_chosen, 3, {3, 0, 2}, {6, -1}, 0, 1},
      {"mode 3, nothing", {0, 2, 3}, pref_flight_chosen, 3, {3, 2, 3}, {-1, -1}, 0, 0},
      {"other flight", {3, 1, 2}, pref_flight_chosen, 2, {2, 1, 2}, {-1, -1}, -1, 0},
      {"rudder 1 refused", {0, 0, 2}, pref_rudder_chosen, 1, {0, 1, 2}, {5, -1}, 2, 1},
      {"rudder 1 taken", {0, 0, 1}, pref_rudder_chosen, 1, {0, 1, 1}, {-1, -1}, -1, 0},
      {"throttle 2 refused", {0, 1, 0}, pref_throttle_chosen, 2, {0, 1, 2}, {6, -1}, 1, 1},
      {"throttle 3 taken", {0, 1, 0}, pref_throttle_chosen, 3, {0, 1, 3}, {-1, -1}, -1, 0},
      // In mode 3 the options go through the maps: rudder 1 -> 2, throttle 1 -> 3.
      {"mode 3 rudder", {3, 0, 0}, pref_rudder_chosen, 1, {3, PrefsKit::RUDDER_MAP[1], 0}, {-1, -1}, -1, 0},
      {"mode 3 throttle", {3, 0, 0}, pref_throttle_chosen, 1, {3, 0, PrefsKit::THROTTLE_MAP[1]}, {-1, -1}, -1, 0},
  };
  for (const Case& c : cases) {
    set_settings({0, 1, 0, 0, c.before[0], c.before[1], c.before[2]});
    ds_wr16(QUEUE, 0xFFFF);
    ds_wr16(QUEUE + 2, 0xFFFF);
    ds_wr16(CONFLICT, 0xFFFF);
    ds_wr8(RESET_DUE, 0);
    ds_wr16(CHOSEN, static_cast<uint16_t>(c.option));
    c.chosen();
    EXPECT_EQ((std::array<int, 3>{setting(4), setting(5), setting(6)}), c.after) << c.what;
    EXPECT_EQ((std::array<int, 2>{s16(QUEUE), s16(QUEUE + 2)}), c.queue) << c.what;
    EXPECT_EQ(s16(CONFLICT), c.conflict) << c.what;
    EXPECT_EQ(ds_rd8(RESET_DUE), c.due) << c.what;
  }
  // Mode 3 offers two rudder and two throttle options of their own strings;
  // any other flight device the normal ones.
  ds_wr16(CHOSEN, 3);
  pref_flight_chosen();
  EXPECT_EQ((std::array<int16_t, 4>{s16(COUNTS + 2), s16(COUNTS + 4), s16(FIRST_IDS + 2), s16(FIRST_IDS + 4)}),
            (std::array<int16_t, 4>{2, 2, 0xA2, 0xAA}));
  EXPECT_EQ((std::array<uint16_t, 2>{ds_rd16(LABELS + 10), ds_rd16(LABELS + 12)}),
            (std::array<uint16_t, 2>{0x438A, 0x4378}));
  ds_wr16(CHOSEN, 0);
  pref_flight_chosen();
  EXPECT_EQ((std::array<int16_t, 4>{s16(COUNTS + 2), s16(COUNTS + 4), s16(FIRST_IDS + 2), s16(FIRST_IDS + 4)}),
            (std::array<int16_t, 4>{3, 4, 0x9E, 0xA5}));
  EXPECT_EQ((std::array<uint16_t, 2>{ds_rd16(LABELS + 10), ds_rd16(LABELS + 12)}),
            (std::array<uint16_t, 2>{0x438E, 0x437C}));
}

TEST_F(Prefs, TheResetMessagesLettersNameDevicesAndValues) {
  struct Case {
    int head, conflict, rudder, throttle;
    std::string t, k, u, l;
  };
  // Throttle values 1 and 2 and rudder value 1 have texts; the conflict 0
  // is flight mode 3.
  const Case cases[] = {
      {6, 0, 0, 1, "VAL 1", "THROTTLE", "NO VAL", "FLIGHT"}, {5, 0, 1, 0, "VAL 1", "RUDDER", "NO VAL", "FLIGHT"},
      {5, 2, 1, 2, "VAL 1", "RUDDER", "VAL 2", "THROTTLE"},  {6, 1, 1, 2, "VAL 2", "THROTTLE", "VAL 1", "RUDDER"},
      {6, 1, 1, 3, "(none)", "THROTTLE", "VAL 1", "RUDDER"}, {6, 1, 1, 250, "(none)", "THROTTLE", "VAL 1", "RUDDER"},
  };
  std::vector<std::vector<std::string>> got;
  run({}, [&got, &cases] {
    for (const Case& c : cases) {
      ds_wr16(QUEUE, static_cast<uint16_t>(c.head));
      ds_wr16(CONFLICT, static_cast<uint16_t>(c.conflict));
      ds_wr8(SETTINGS + 5, static_cast<uint8_t>(c.rudder));
      ds_wr8(SETTINGS + 6, static_cast<uint8_t>(c.throttle));
      got.push_back({text_of(pref_msg_subst('t')), text_of(pref_msg_subst('k')), text_of(pref_msg_subst('u')),
                     text_of(pref_msg_subst('l')), text_of(pref_msg_subst('x'))});
    }
    ds_wr16(QUEUE, 0xFFFF);
    ds_wr8(SETTINGS + 5, 0);
    ds_wr8(SETTINGS + 6, 0);
  });
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], (std::vector<std::string>{cases[i].t, cases[i].k, cases[i].u, cases[i].l, "(none)"})) << i;
}

TEST(PrefsStartUp, EachSwitchIsAppliedAsStoredAndAStickWithoutJoystickBecomesDevice0) {
  struct Case {
    bool pad;
    std::array<int, 7> before;
    std::array<int, 7> after;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {false, {0, 1, 1, 0, 1, 2, 3}, {0, 1, 1, 0, 0, 2, 3}, {"enable -2", "disable -1"}},
      {false, {1, 0, 0, 1, 2, 0, 0}, {0, 0, 0, 1, 2, 0, 0}, {"disable -2", "enable -1"}},
      {true, {1, 1, 0, 0, 1, 0, 0}, {1, 1, 0, 0, 1, 0, 0}, {"disable -2", "disable -1"}},
  };
  for (const Case& c : cases) {
    kit::ShellRig rig({.gamepad = c.pad});
    kit::MainMenuKit menu(rig);
    PrefsKit prefs(rig);
    set_settings(c.before);
    rig.sounds.clear();
    pref_apply_all();
    std::array<int, 7> after{};
    for (int s = 0; s < 7; ++s) after[static_cast<size_t>(s)] = setting(s);
    EXPECT_EQ(after, c.after) << c.pad;
    EXPECT_EQ(rig.sounds, c.sounds) << c.pad;
  }
}

TEST(PrefsCalibration, ATripleIsOrderedWithTheMeanOfTwoPointsAndTheSpan) {
  kit::ShellRig rig;
  struct Case {
    std::array<int16_t, 3> v;
    int n;
    uint8_t span;
    std::array<int16_t, 3> want;
  };
  const Case cases[] = {
      {{40, -20, 999}, 2, 0, {-20, 10, 40}},                                      // (low, mean, high)
      {{-3, 0, 7}, 2, 0, {-3, -1, 0}},                                            // the mean rounds toward zero
      {{90, 10, 50}, 3, 0, {10, 50, 90}},    {{90, 10, 50}, 3, 1, {10, 90, 80}},  // (low, high, span)
      {{100, 110, 0}, 2, 1, {100, 110, 20}},                                      // a span under 20 counts 20
      {{5, 5, 5}, 1, 0, {5, 5, 5}},
  };
  constexpr uint16_t AT = 0x43BD;
  for (const Case& c : cases) {
    set_triple(AT, c.v);
    cal_sort(AT, static_cast<int16_t>(c.n), c.span);
    EXPECT_EQ(triple(AT), c.want) << c.v[0] << " " << c.v[1] << " " << c.v[2] << " n " << c.n;
  }
}

// The gamepad's left stick is stick 1; its south and east buttons are
// joystick buttons 0 and 1. Each prompt is answered by a press and a
// release with the stick where the point is to be read.
std::vector<ShellSample> answer(int16_t x, int16_t y, int axis_x = 0, int axis_y = 1) {
  ShellSample at;
  at.pad_axes = {{axis_x, x}, {axis_y, y}};
  ShellSample down, up;
  down.pad_buttons = {{0, true}};
  up.pad_buttons = {{0, false}};
  return {at, kit::idle(), down, kit::idle(), up, kit::idle()};
}
std::vector<ShellSample> esc() {
  return {kit::key_down(kit::SC_ESC), kit::idle(), kit::key_up(kit::SC_ESC), kit::idle()};
}

std::vector<ShellSample> join(std::vector<std::vector<ShellSample>> parts) {
  std::vector<ShellSample> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Prefs, CalibrateDoesNothingWithTheJoystickOff) {
  set_settings({0, 1, 0, 0, 1, 0, 0});
  set_triple(BLOCK_1, {5, 4, 3});
  run(clicks({PrefsKit::CALIBRATE}));
  EXPECT_EQ(triple(BLOCK_1), (std::array<int16_t, 3>{5, 4, 3}));
  EXPECT_EQ(ds_rd8(CAL_DUE), 0);
}

TEST_F(PrefsPad, TheStickIsCapturedPointByPointAndSorted) {
  // Flight device 1: choice 0, three points of stick 1 into the first block,
  // the centre first, then the corners; prompt 0 once more at the end.
  set_settings({1, 1, 0, 0, 1, 0, 0});
  set_triple(BLOCK_1, {5, 4, 3});
  set_triple(BLOCK_1 + 6, {5, 4, 3});
  // The prompts' box on the front page, before and after.
  std::vector<std::vector<uint8_t>> box;
  const auto box_pixels = [&box] {
    const std::vector<uint8_t> page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    std::vector<uint8_t> b;
    for (int y = 50; y < 80; ++y)
      for (int x = 80; x < 240; ++x) b.push_back(page[static_cast<size_t>(320 * y + x)]);
    box.push_back(b);
  };
  bool first = true;
  run(join({clicks({PrefsKit::CALIBRATE}), answer(0, 0), answer(32767, -32767), answer(-32767, 32767), answer(0, 0)}),
      box_pixels, [&first, &box_pixels] {
        if (first) box_pixels();
        first = false;
      });
  ASSERT_EQ(box.size(), 2u);
  EXPECT_TRUE(box[0] == box[1]);
  // The stick's ends read -126 and 125 around the centre (the port's
  // counts 0 and 399 about 200).
  EXPECT_EQ(triple(BLOCK_1), (std::array<int16_t, 3>{-126, 0, 125}));
  EXPECT_EQ(triple(BLOCK_1 + 6), (std::array<int16_t, 3>{-126, 0, 125}));
  EXPECT_EQ(ds_rd8(CAL_DUE), 0);
}

TEST_F(PrefsPad, EscKeepsTheValuesCapturedSoFarUnsorted) {
  // After the first point Esc: prompt 0 once more, nothing sorted.
  set_settings({1, 1, 0, 0, 1, 0, 0});
  set_triple(BLOCK_1, {5, 4, 3});
  // (Prompt 0 shown once more returns at once while Esc is held.)
  run(join({clicks({PrefsKit::CALIBRATE}), answer(0, 0), esc()}));
  EXPECT_EQ(triple(BLOCK_1), (std::array<int16_t, 3>{0, 4, 3}));
  // Esc at the first prompt captures nothing.
  set_triple(BLOCK_1, {5, 4, 3});
  run(join({clicks({PrefsKit::CALIBRATE}), esc()}));
  EXPECT_EQ(triple(BLOCK_1), (std::array<int16_t, 3>{5, 4, 3}));
}

TEST_F(PrefsPad, ARawRudderCaptureTakesThePortCountsOfAxis2) {
  // Rudder device 2 alone: choice 4, two raw points of axis 2 into the
  // second block's first triple. The port counts 0..399 around 200:
  // -32767 -> 0, 16384 -> 300.
  set_settings({1, 1, 0, 0, 0, 2, 0});
  set_triple(BLOCK_2, {7, 7, 7});
  set_triple(BLOCK_2 + 6, {9, 9, 9});
  run(join({clicks({PrefsKit::CALIBRATE}), answer(-32767, 0, 2, 3), answer(16384, 0, 2, 3)}));
  EXPECT_EQ(triple(BLOCK_2), (std::array<int16_t, 3>{0, 150, 300}));
  EXPECT_EQ(triple(BLOCK_2 + 6), (std::array<int16_t, 3>{9, 9, 9}));
}

// The calibration choices of the devices, one table; two or more open the
// list (screen 61's strings pushed over the screen's, the list bound).
TEST_F(Prefs, CalibrationChoicesPerDevice) {
  struct Case {
    std::array<int, 3> devices;  // flight, rudder, throttle
    int result;
    std::vector<int> choices;
  };
  const Case cases[] = {
      {{1, 0, 0}, 1, {0}},          {{3, 0, 0}, 1, {1, 2}},    {{2, 0, 0}, 1, {3}}, {{0, 1, 0}, 1, {6}},
      {{0, 2, 0}, 1, {4}},          {{0, 0, 1}, 1, {6}},       {{0, 1, 1}, 1, {6}}, {{0, 0, 2}, 1, {5}},
      {{3, 1, 2}, 1, {1, 2, 6, 5}}, {{1, 2, 1}, 1, {0, 4, 6}}, {{0, 0, 0}, 0, {}},  {{4, 0, 3}, 0, {}},
  };
  constexpr uint16_t COUNT = 0x4472, CHOICES = 0x4473, ACCEPTED = 0x4477, REQ_PUSHED = 0x2120, LB_COUNT = 0x6071,
                     LB_HS = 0x6065;
  for (const Case& c : cases) {
    set_settings({1, 1, 0, 0, c.devices[0], c.devices[1], c.devices[2]});
    ds_wr8(ACCEPTED, 9);
    EXPECT_EQ(cal_build(), c.result);
    std::vector<int> got;
    for (int i = 0; i < ds_rd8(COUNT); ++i) got.push_back(ds_rd8(static_cast<uint16_t>(CHOICES + i)));
    EXPECT_EQ(got, c.choices) << c.devices[0] << c.devices[1] << c.devices[2];
    for (size_t i = got.size(); i < 4; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(CHOICES + i)), 0xFF);
    const bool list = c.choices.size() >= 2;
    EXPECT_EQ(ds_rd8(REQ_PUSHED), list ? 1 : 0);
    if (!list) continue;
    EXPECT_EQ(s16(LB_COUNT), static_cast<int16_t>(c.choices.size()));
    EXPECT_EQ(ds_rd32(LB_HS), far_add(LM_CAL_TABLE, 22 * 2));
    EXPECT_EQ(ds_rd8(ACCEPTED), 0);
    req_close();
  }
}

// Flight mode 3 chosen while throttle 1 and rudder 1: the screen opens in
// mode 3, its first frame shows the reset message twice, the throttle
// first, and both go to option 0 through the mode-3 maps.
struct PrefsResets : Prefs {
  kit::RequesterKit req{rig, menu.look, 18};
};

TEST_F(PrefsResets, Mode3WithThrottle1AndRudder1ResetsBothThroughTwoRequesters) {
  constexpr uint16_t REQ_PUSHED = 0x2120;
  // A one-line message; each requester is answered on its button.
  req.strings[17] = "%k %t %u";
  req.write_strings(rig);
  set_settings({0, 1, 0, 0, 3, 1, 1});
  const ShellRect ok = kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, 8).btn[0];
  // (Opening the screen and the requester take a few pumps each.)
  std::vector<ShellSample> s;
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 6; ++i) s.push_back(kit::idle());
    for (const ShellSample& e : kit::RequesterKit::click(ok)) s.push_back(e);
  }
  // What each requester explains, and the devices as it shows.
  struct Seen {
    int head, rudder, throttle;
    std::string k, t, u;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<std::string> labels;
  run(
      s, [&labels] { labels = value_labels(); },
      [&seen] {
        const int head = s16(QUEUE);
        if (ds_rd8(REQ_PUSHED) == 0 || (!seen.empty() && seen.back().head == head)) return;
        seen.push_back({head, setting(5), setting(6), text_of(pref_msg_subst('k')), text_of(pref_msg_subst('t')),
                        text_of(pref_msg_subst('u'))});
      });
  const std::vector<Seen> want = {{6, 1, 1, "THROTTLE", "VAL 1", "NO VAL"}, {5, 1, 0, "RUDDER", "VAL 1", "NO VAL"}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ((std::array<int, 3>{setting(4), setting(5), setting(6)}),
            (std::array<int, 3>{3, PrefsKit::RUDDER_MAP[0], PrefsKit::THROTTLE_MAP[0]}));
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels[4], "FLY 3");
  EXPECT_EQ(labels[5], "RUD 0");
  EXPECT_EQ(labels[6], "THR 0");
  EXPECT_EQ(ds_rd8(REQ_PUSHED), 0);
  EXPECT_EQ(ds_rd8(RESET_DUE), 0);
}

TEST_F(PrefsPad, FlightMode3ListsTwoChoicesAndTheSecondSpansTheSecondTriple) {
  // Flight mode 3: choices 1 and 2 in the list; row 1 (choice 2) is taken:
  // two points of stick 1, only the second triple sorted, with the span.
  set_settings({1, 1, 0, 0, 3, 0, 0});
  set_triple(BLOCK_1, {5, 4, 3});
  set_triple(BLOCK_1 + 6, {5, 4, 3});
  const ShellRect list = PrefsKit::cal_entry(2);
  const int row1_y = list.y + 1 + 6 + 2;
  std::vector<ShellSample> s = clicks({PrefsKit::CALIBRATE});
  for (int i = 0; i < 6; ++i) s.push_back(kit::idle());
  for (const ShellSample& e :
       std::vector<ShellSample>{kit::mouse_at(list.x + 20, row1_y), kit::idle(), kit::mouse_at(list.x + 20, row1_y, 1),
                                kit::idle(), kit::mouse_at(list.x + 20, row1_y, 0), kit::idle()})
    s.push_back(e);
  const ShellRect ok = PrefsKit::cal_entry(7);
  for (const ShellSample& e :
       std::vector<ShellSample>{kit::mouse_at(ok.x + 5, ok.y + 5), kit::idle(), kit::mouse_at(ok.x + 5, ok.y + 5, 1),
                                kit::idle(), kit::mouse_at(ok.x + 5, ok.y + 5, 0), kit::idle()})
    s.push_back(e);
  s = join({s, answer(0, 0), answer(32767, -32767), answer(0, 0)});
  run(s);
  EXPECT_EQ(triple(BLOCK_1 + 6), (std::array<int16_t, 3>{-126, 0, 126}));
  // The first triple took the x readings but is not sorted.
  EXPECT_EQ(triple(BLOCK_1), (std::array<int16_t, 3>{0, 125, 3}));
}

// A device button opens the choice dialog on its kind's options: a
// cancelled choice runs nothing; a taken one is stored through the kind's
// routine. Either way the button carries its kind again.
struct PrefsChoose : Prefs {
  kit::ChooseKit choose{rig, menu.look};
  Samples pick(int device, int n, int first, int row) const {
    std::vector<std::string> options;
    for (int i = 0; i < n; ++i) options.push_back("O" + std::to_string(first + i));
    Samples s = clicks({PrefsKit::DEVICE + device});
    for (const ShellSample& e : kit::ChooseKit::click(kit::ChooseKit::choice_row(n, choose.choice_width(options), row)))
      s.push_back(e);
    return s;
  }
};

TEST_F(PrefsChoose, ADeviceButtonChoosesAmongItsKindsOptions) {
  set_settings({0, 1, 0, 0, 0, 0, 2});
  const int first = PrefsKit::FIRST_IDS[1], n = PrefsKit::COUNTS[1];
  const far_ptr word = far_add(LM_PREF_TABLE, 22 * (PrefsKit::DEVICE + 1) + 16);
  std::vector<std::string> seen;
  // Rudder: cancelled (row n).
  run(pick(1, n, first, n), [&seen] { seen = value_labels(); });
  EXPECT_EQ(setting(5), 0);
  EXPECT_EQ(seen[5], "RUD 0");
  EXPECT_EQ(s16(CHOSEN), -1);
  EXPECT_EQ(far_rd16(word), 1);
  // Option 2.
  run(pick(1, n, first, 2), [&seen] { seen = value_labels(); });
  EXPECT_EQ(setting(5), 2);
  EXPECT_EQ(seen[5], "RUD 2");
  EXPECT_EQ(far_rd16(word), 1);
  EXPECT_EQ(s16(CHOSEN), 2);
}

// The list on its own: the chosen calibration choice + 1, 0 when
// cancelled; with one choice no list, that choice.
TEST_F(Prefs, CalChooseAnswersTheListsChoice) {
  lm_strings_load_24e3(make_name(LM_CAL_STR_BASE, -1, LM_CAL_STR_EXT));
  const ShellRect list = PrefsKit::cal_entry(2);
  const auto click = [](int x, int y) {
    return Samples{kit::mouse_at(x, y),    kit::idle(), kit::mouse_at(x, y, 1), kit::idle(),
                   kit::mouse_at(x, y, 0), kit::idle()};
  };
  const ShellRect ok = PrefsKit::cal_entry(7), cancel = PrefsKit::cal_entry(6);
  set_settings({1, 1, 0, 0, 3, 0, 0});
  const Samples settle(4, kit::idle());
  rig.script(join({settle, click(list.x + 20, list.y + 9), click(ok.x + 5, ok.y + 5)}));
  EXPECT_EQ(cal_choose(), 3);
  rig.script(join({settle, click(cancel.x + 5, cancel.y + 5)}));
  EXPECT_EQ(cal_choose(), 0);
  set_settings({1, 1, 0, 0, 0, 2, 0});
  EXPECT_EQ(cal_choose(), 5);
  strings_free();
}

}  // namespace

}  // namespace test_shell_prefs
