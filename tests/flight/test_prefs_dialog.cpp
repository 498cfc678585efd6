// The preferences dialog: its start-up normalises the toggles and sets
// every label; the toggles (clicked and from the keyboard) keep value and
// label together and refuse without a joystick or a mouse; the commands of
// the dialog; the device menus with every conflict row, cancel and Esc;
// the application of the device settings.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_item.h"
#include "flight/input_devices.h"
#include "flight/prefs_dialog.h"
#include "flight/sliders.h"
#include "flight/vcr_trace.h"
#include "kit/kit.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_layout.h"
#include "kit/kit_prefs.h"
#include "kit/kit_seam.h"
#include "kit/kit_sliders.h"
#include "kit/kit_str_pool.h"
#include "kit/kit_view_input.h"

namespace test_flight_prefs_dialog {

namespace {

using kit::PrefsStep;

// Item centres for clicks: item 0 is the origin at (0, 0).
int centre_x(int i) { return kit::prefs_item_word(i, ITEM_X) + kit::prefs_item_word(i, ITEM_W) / 2; }
int centre_y(int i) { return kit::prefs_item_word(i, ITEM_Y) + kit::prefs_item_word(i, ITEM_H) / 2; }

// A click on an item of the current dialog: press, then release inside.
int16_t click(int i) {
  dlg_hit_dispatch(static_cast<int16_t>(centre_x(i)), static_cast<int16_t>(centre_y(i)), 1, 0);
  return dlg_hit_dispatch(static_cast<int16_t>(centre_x(i)), static_cast<int16_t>(centre_y(i)), 0, 0);
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { vcr_switches_reset(); }
  void TearDown() override { vcr_switches_reset(); }
  void set_joystick(bool present) { ds_wr8(layout_var(G_joy_present), present ? 1 : 0); }

  kit::PrefsGame g_;
};

TEST_F(PrefsTest, InitNormalisesTogglesAndSetsEveryLabel) {
  // Toggles: joystick 5, mouse 0, sound -1, ground 1; devices 3, 2, 1.
  g_.plant_items({{12, 5}, {14, 0}, {16, -1}, {22, 1}, {4, 3}, {6, 2}, {8, 1}});
  g_.rec().result("res_name", 0x1234);
  prefs_init();
  EXPECT_EQ(g_.rec().of("res_name"), (std::vector<std::string>{"res_name 4456 1472"}));  // 1168h, 05C0h
  EXPECT_EQ(g_.rec().of("box_load"),
            (std::vector<std::string>{"box_load " + std::to_string(make_far(0x3B74, 0x0015)) + " 4660 25"}));
  struct Want {
    int item, value, label_item, label;
  };
  const Want wants[] = {{12, 1, 13, 14}, {14, 0, 15, 11}, {16, 1, 17, 10}, {22, 1, 23, 17},
                        {4, 3, 4, 27},   {6, 2, 6, 32},   {8, 1, 8, 35}};
  for (const Want& w : wants) {
    EXPECT_EQ(kit::prefs_item_word(w.item, ITEM_EXTRA), w.value) << w.item;
    EXPECT_EQ(kit::prefs_item_word(w.label_item, ITEM_PARAM), w.label) << w.item;
    EXPECT_EQ(kit::prefs_item_byte(w.label_item, ITEM_MASK), 0x43) << w.item;
  }
  // The words the preference files save are the same places.
  EXPECT_EQ(lin_rd16(0x3B86D), 1);
  EXPECT_EQ(lin_rd16(0x3B8C5), 1);
  EXPECT_EQ(lin_rd16(0x3B7BD), 3);
}

TEST_F(PrefsTest, ClickedTogglesKeepValueAndLabelTogether) {
  struct Case {
    const char* what;
    int item, label_item, base;
    bool joystick, mouse;
    int16_t command;  // 0: nothing changes
  };
  const Case cases[] = {
      {"joystick present", 12, 13, 13, true, false, 1},  {"no joystick", 12, 13, 13, false, true, 0},
      {"mouse active", 14, 15, 11, false, true, 2},       {"no mouse", 14, 15, 11, true, false, 0},
      {"sound", 16, 17, 9, false, false, 4},              {"ground", 22, 23, 16, false, false, 17},
  };
  for (const Case& c : cases) {
    g_.plant_items({{c.item, 0}});
    prefs_init();
    set_joystick(c.joystick);
    kit::vi_set_mouse_present(c.mouse);
    ds_wr16(KV_JOY_FLIGHT, 0);
    far_wr8(far_add(kit::prefs_item(c.label_item), ITEM_MASK), 0x40);
    dlg_activate(make_far(0x3B74, 0x0015), 25);
    EXPECT_EQ(click(c.item), c.command) << c.what;
    const int v = c.command != 0 ? 1 : 0;
    EXPECT_EQ(kit::prefs_item_word(c.item, ITEM_EXTRA), v) << c.what;
    EXPECT_EQ(kit::prefs_item_word(c.label_item, ITEM_PARAM), c.base + v) << c.what;
    EXPECT_EQ(kit::prefs_item_byte(c.label_item, ITEM_MASK), c.command != 0 ? 0x43 : 0x40) << c.what;
    if (c.item == 12) {
      EXPECT_EQ(ds_rd16(KV_JOY_FLIGHT), v) << c.what;
    }
    // A second click flips back.
    if (c.command != 0) {
      EXPECT_EQ(click(c.item), c.command) << c.what;
      EXPECT_EQ(kit::prefs_item_word(c.item, ITEM_EXTRA), 0) << c.what;
      EXPECT_EQ(kit::prefs_item_word(c.label_item, ITEM_PARAM), c.base) << c.what;
    }
  }
  kit::vi_set_mouse_present(false);
}

TEST_F(PrefsTest, ButtonCallbacksReportTheirCommandsLabelsDrawOnce) {
  g_.plant_items({{4, 2}});
  g_.rec().pass("str");
  const auto set_cb = [](int i, uint32_t at, uint8_t mask, uint8_t flags) {
    far_wr32(far_add(kit::prefs_item(i), ITEM_CALLBACK), codeptr_far(at));
    far_wr8(far_add(kit::prefs_item(i), ITEM_MASK), mask);
    far_wr8(far_add(kit::prefs_item(i), ITEM_FLAGS), static_cast<uint8_t>(flags | 0x02));
  };
  const std::pair<int, uint32_t> buttons[] = {
      {2, 0x6B4D'02C2}, {3, 0x6B4D'04E2}, {5, 0x6B4D'04FB}, {7, 0x6B4D'0514}, {9, 0x6B4D'052D}};
  for (const auto& [i, at] : buttons) set_cb(i, at, 0x74, 0);
  set_cb(13, 0x6B4D'0174, 0x43, 0x80);  // a toggle's label
  set_cb(4, 0x6B4D'01E2, 0x43, 0x80);   // a device setting
  prefs_init();
  dlg_activate(make_far(0x3B74, 0x0015), 25);
  const int16_t want[] = {9, 18, 19, 20, 21};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(click(buttons[k].first), want[k]) << buttons[k].first;
  // The labels draw at the next dispatch and narrow their masks to draw.
  EXPECT_EQ(kit::prefs_item_byte(13, ITEM_MASK), 0x40);
  toggle(12, 13, 13);
  EXPECT_EQ(kit::prefs_item_byte(13, ITEM_MASK), 0x43);
  dlg_hit_dispatch(0, 0, 0, 0);
  EXPECT_EQ(kit::prefs_item_byte(13, ITEM_MASK), 0x40);
  EXPECT_EQ(kit::prefs_item_byte(4, ITEM_MASK), 0x40);
  // Their ids stay (the engine lends the text only during the call).
  EXPECT_EQ(kit::prefs_item_word(13, ITEM_PARAM), 14);
  EXPECT_EQ(kit::prefs_item_word(4, ITEM_PARAM), 26);
}

TEST_F(PrefsTest, PointerClicksThroughTheModalPollEndToEnd) {
  // Sound and ground off; the real toggles and the done button, clicked by
  // the scripted pointer through the dialog's own polls.
  g_.plant_items({{16, 0}, {22, 0}});
  far_wr32(far_add(kit::prefs_item(2), ITEM_CALLBACK), codeptr_far(0x6B4D'02C2));
  far_wr8(far_add(kit::prefs_item(2), ITEM_MASK), 0x74);
  prefs_init();
  g_.restart(std::vector<PrefsStep>(400, PrefsStep::idle()));
  const double t0 = static_cast<double>(host_ns()) / 1e9;
  std::string script;
  const int items[] = {16, 22, 2};
  for (int k = 0; k < 3; ++k)
    script += std::to_string(t0 + 0.5 + k) + ":" + std::to_string(centre_x(items[k])) + "," +
              std::to_string(centre_y(items[k])) + ",0.2;";
  kit::setenv_for_test("VRNH_MOUSE", script.c_str());
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_FALSE(g_.overran());
  EXPECT_EQ(lin_rd16(0x3B8C5), 1);  // sound, as the preference files save it
  EXPECT_EQ(lin_rd16(0x3B949), 1);  // ground
  EXPECT_EQ(kit::prefs_item_word(17, ITEM_PARAM), 10);
  EXPECT_EQ(kit::prefs_item_word(23, ITEM_PARAM), 17);
  // The ground's command applies the world detail and draws the picture.
  EXPECT_EQ(g_.rec().of("world_detail_apply").size(), 1u);
  EXPECT_EQ(g_.rec().of("sx_play"), std::vector<std::string>(3, "sx_play 15 0 0 0"));
}

TEST_F(PrefsTest, KeyboardTogglesKeepTheLabelsRight) {
  g_.plant_items({{12, 1}, {14, 0}, {16, 1}});
  prefs_init();
  set_joystick(true);
  kit::vi_set_mouse_present(true);
  ds_wr16(KV_DLG_RESULT, 0);
  toggle_joystick();
  EXPECT_EQ(ds_rd16(KV_DLG_RESULT), 1);
  toggle_mouse();
  EXPECT_EQ(ds_rd16(KV_DLG_RESULT), 2);
  EXPECT_EQ(toggle_sound(), 0);
  EXPECT_EQ(toggle_sound(), 1);
  EXPECT_EQ(toggle_sound(), 0);
  EXPECT_EQ(kit::prefs_item_word(12, ITEM_EXTRA), 0);
  EXPECT_EQ(kit::prefs_item_word(13, ITEM_PARAM), 13);
  EXPECT_EQ(kit::prefs_item_word(14, ITEM_EXTRA), 1);
  EXPECT_EQ(kit::prefs_item_word(15, ITEM_PARAM), 12);
  EXPECT_EQ(kit::prefs_item_word(17, ITEM_PARAM), 9);
  // Without the devices the keyboard changes nothing.
  set_joystick(false);
  kit::vi_set_mouse_present(false);
  ds_wr16(KV_DLG_RESULT, 0);
  toggle_joystick();
  toggle_mouse();
  EXPECT_EQ(ds_rd16(KV_DLG_RESULT), 0);
  EXPECT_EQ(kit::prefs_item_word(12, ITEM_EXTRA), 0);
  EXPECT_EQ(kit::prefs_item_word(14, ITEM_EXTRA), 1);
}

TEST_F(PrefsTest, ControlsApplyOutputs) {
  struct Case {
    int a, b, c;
    int enable0, enable1, enable2, hat, abs, mouse;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 0, 0, 0}, {3, 2, 2, 1, 1, 1, 1, 1, 0},
      {4, 0, 3, 0, 0, 0, 0, 0, 1}, {2, 3, 0, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    g_.plant_items({{4, k.a}, {6, k.b}, {8, k.c}});
    controls_apply();
    const std::string what = std::to_string(k.a) + std::to_string(k.b) + std::to_string(k.c);
    EXPECT_EQ(ds_rd16(KV_DEVICE_ENABLE), k.enable0) << what;
    EXPECT_EQ(ds_rd16(KV_DEVICE_ENABLE + 2), k.enable1) << what;
    EXPECT_EQ(ds_rd16(KV_DEVICE_ENABLE + 4), k.enable2) << what;
    EXPECT_EQ(ds_rd16(KV_HAT_VIEWS), k.hat) << what;
    EXPECT_EQ(ds_rd16(KV_ABS_THROTTLE), k.abs) << what;
    EXPECT_EQ(ds_rd16(KV_MOUSE_FLIGHT), k.mouse) << what;
  }
}

TEST_F(PrefsTest, DeviceCheckEveryConflictRow) {
  struct Case {
    int item, choice, a, b, c;
    std::vector<std::string> message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {4, 3, 0, 1, 0, {"T39", "T38", "T40"}}, {4, 3, 0, 0, 1, {"T39", "T38", "T41"}},
      {4, 3, 0, 0, 2, {"T39", "T38", "T42"}}, {4, 3, 0, 1, 2, {"T39", "T38", "T40"}},  // rows in order
      {6, 1, 3, 0, 0, {"T40", "T38", "T39"}}, {6, 1, 0, 0, 2, {"T40", "T38", "T42"}},
      {6, 2, 0, 0, 1, {"T43", "T38", "T41"}}, {8, 1, 3, 0, 0, {"T41", "T38", "T39"}},
      {8, 1, 0, 2, 0, {"T41", "T38", "T43"}}, {8, 2, 3, 0, 0, {"T42", "T38", "T39"}},
      {8, 2, 0, 1, 0, {"T42", "T38", "T40"}}, {4, 3, 0, 0, 3, {}},
      {4, 4, 0, 1, 1, {}},                    {6, 2, 3, 0, 2, {}},
      {8, 3, 3, 1, 0, {}},                    {6, 0, 3, 0, 2, {}},
  };
  for (const Case& c : cases) {
    g_.plant_items({{4, c.a}, {6, c.b}, {8, c.c}});
    g_.restart({PrefsStep::esc()});
    const std::string what = std::to_string(c.item) + "/" + std::to_string(c.choice);
    const uint16_t sp = dg_sp;
    EXPECT_EQ(device_check(static_cast<int16_t>(c.item), static_cast<int16_t>(c.choice)), c.message.empty() ? 1 : 0)
        << what;
    EXPECT_EQ(dg_sp, sp);
    EXPECT_EQ(g_.boxes(), c.message.empty() ? std::vector<std::vector<std::string>>{}
                                            : std::vector<std::vector<std::string>>{c.message})
        << what;
    if (!c.message.empty()) {
      // Over the freshly drawn picture; closed; the quit check after it.
      EXPECT_LT(g_.rec().find("vcr_refresh_screen 0"), g_.rec().find("quit_box")) << what;
      EXPECT_LT(g_.rec().find("quit_box_close"), g_.rec().find("quit_check")) << what;
    }
  }
}

TEST_F(PrefsTest, DialogCommands) {
  g_.plant_items({});
  // slider 0 answers 40 at entry and at the end; sliders 1 and 2 answer
  // 101 and 102.
  int time_scale = 40;
  g_.rec().on("slider_value", [&] {
    const int64_t i = kit::seam_last_arg(g_.rec(), "slider_value", 0);
    g_.rec().result("slider_value", i == 0 ? time_scale : 100 + i);
  });
  g_.restart({PrefsStep::cmd(5), PrefsStep::cmd(6), PrefsStep::cmd(17), PrefsStep::cmd(8), PrefsStep::cmd(33),
              PrefsStep::cmd(9)});
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_TRUE(g_.done());
  EXPECT_EQ(g_.rec().of("joy_detect").size(), 1u);
  EXPECT_EQ(g_.rec().of("time_scale_apply").size(), 1u);
  EXPECT_EQ(g_.rec().of("world_detail_apply"), (std::vector<std::string>{"world_detail_apply 101",
                                                                          "world_detail_apply 101"}));
  EXPECT_EQ(g_.rec().of("aircraft_detail_apply"), (std::vector<std::string>{"aircraft_detail_apply 102"}));
  // One picture per detail change and one at the end, then the wipe.
  EXPECT_EQ(g_.rec().of("kv_draw_frame").size(), 4u);
  const std::vector<std::string>& log = g_.rec().log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3].substr(0, 13), "kv_draw_frame");
  EXPECT_EQ(log[log.size() - 2], "wipe_in 2");
  EXPECT_EQ(log.back(), "slider_value 0");
  // Esc is done; a changed time scale answers 1.
  g_.restart({PrefsStep::cmd(5), PrefsStep::esc()});
  g_.rec().on("time_scale_apply", [&] { time_scale = 60; });
  EXPECT_EQ(prefs_dialog(), 1);
}

TEST_F(PrefsTest, DeviceMenuRefusedThenCancelledLeavesTheSetting) {
  // Third setting 2: the first setting's choice 3 is refused.
  g_.plant_items({{4, 1}, {8, 2}});
  prefs_init();
  // The dialog: command 18; the menu: choice 3 (code 104), the conflict's
  // wait ends with Esc, the menu again: cancel (100); the dialog: Esc.
  g_.restart({PrefsStep::cmd(18), PrefsStep::cmd(104), PrefsStep::esc(), PrefsStep::cmd(100), PrefsStep::esc()});
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_TRUE(g_.done());
  EXPECT_EQ(g_.menus(), (std::vector<kit::PrefsMenu>{{{"T23"}, {"T24", "T25", "T26", "T27", "T28", "T22"},
                                                      {101, 102, 103, 104, 105, 100}},
                                                     {{"T23"}, {"T24", "T25", "T26", "T27", "T28", "T22"},
                                                      {101, 102, 103, 104, 105, 100}}}));
  EXPECT_EQ(g_.boxes(), (std::vector<std::vector<std::string>>{{"T39", "T38", "T42"}}));
  EXPECT_EQ(kit::prefs_item_word(4, ITEM_EXTRA), 1);
  EXPECT_EQ(kit::prefs_item_word(4, ITEM_PARAM), 25);
  // Back in the dialog the focus is on item 3.
  EXPECT_EQ(g_.focus_at_reentry(), 3);
  // Esc in the menu cancels too.
  g_.restart({PrefsStep::cmd(19), PrefsStep::esc(), PrefsStep::esc()});
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_EQ(kit::prefs_item_word(6, ITEM_EXTRA), 0);
  EXPECT_EQ(kit::prefs_item_word(6, ITEM_PARAM), 30);
  EXPECT_EQ(g_.focus_at_reentry(), 5);
}

TEST_F(PrefsTest, DeviceMenuChoiceSetsLabelAndApplies) {
  g_.plant_items({{4, 0}, {6, 0}, {8, 0}});
  prefs_init();
  g_.restart({PrefsStep::cmd(20), PrefsStep::cmd(103), PrefsStep::esc()});
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_EQ(g_.menus().size(), 1u);
  EXPECT_EQ(g_.menus()[0].buttons, (std::vector<std::string>{"T34", "T35", "T36", "T37", "T22"}));
  EXPECT_EQ(kit::prefs_item_word(8, ITEM_EXTRA), 2);
  EXPECT_EQ(kit::prefs_item_word(8, ITEM_PARAM), 36);
  EXPECT_EQ(kit::prefs_item_byte(8, ITEM_MASK), 0x43);
  EXPECT_EQ(ds_rd16(KV_ABS_THROTTLE), 1);
  EXPECT_EQ(g_.focus_at_reentry(), 7);
  // device_select answers the choice (the second setting's 2 goes with
  // the third's 2), or -1.
  g_.restart({PrefsStep::cmd(103)});
  EXPECT_EQ(device_select(29, 3, 6), 2);
  EXPECT_TRUE(g_.done());
  g_.restart({PrefsStep::cmd(100)});
  EXPECT_EQ(device_select(29, 3, 6), -1);
  EXPECT_TRUE(g_.done());
  EXPECT_EQ(kit::prefs_item_word(6, ITEM_PARAM), 32);
}

// The label callbacks' pictures, from the drawing rules: an inset box and
// the label centred at y + 4 in the title look, the mask narrowed to draw;
// prefs_cb_b's label engraved at the item's corner.
TEST(PrefsDrawing, LabelsAndEngravedText) {
  kit::DialogKitGame g;
  const kit::ModelRect r{30, 40, 100, 20};
  const uint16_t label = g.str("ON");
  kit::KitItem it = kit::item_at(r, label);
  it.mask = 0x43;
  ds_wr8(0x0646, 205);
  ds_wr16(0x0648, 0);
  const uint16_t at = g.set_item(it);
  codeptr_call(codeptr_far(0x6B4D'0174));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(at + ITEM_MASK)), 0x40);
  kit::PixelModel m;
  kit::model_inset_box(m, r);
  m.text(g.font(1), "ON", kit::model_center_x(g.font(1), "ON", r.x, r.w), r.y + 4, 205);
  EXPECT_EQ(m.diff(g.back_page()), "");
  g.reset_page();
  g.set_item(it);
  codeptr_call(codeptr_far(0x6B4D'02D6));
  kit::PixelModel e;
  e.engrave(g.font(1), "ON", 193, 177, 192, r.x, r.y);
  EXPECT_EQ(e.diff(g.back_page()), "");
}

// The three slider items draw sliders 0, 2 and 1: a release reports that
// slider's command.
TEST(PrefsDrawing, SliderItemsAndTheirSliders) {
  kit::DialogKitGame g;
  const int16_t commands[] = {5, 6, 8};
  for (int16_t i = 0; i < 3; ++i) {
    kit::plant_slider(i, {.lo = 0, .hi = 100, .range = 96, .target = 0, .drawn = 0});
    kit::plant_slider_look(i, {.command = commands[i], .knob = 3, .knob_y = 3, .travel_x = 10, .margin = 6});
    slider_alloc(i);
  }
  const std::pair<uint32_t, int16_t> items[] = {{0x6B4D'0295, 5}, {0x6B4D'02A4, 8}, {0x6B4D'02B3, 6}};
  for (const auto& [at, want] : items) {
    kit::KitItem it;
    it.x = 40, it.y = 100, it.w = 120, it.h = 20, it.state = ITEM_S_RELEASED | ITEM_S_IN;
    g.set_item(it);
    ds_wr16(KV_DLG_PTR_X, 80);
    ds_wr16(KV_DLG_RESULT, 0);
    codeptr_call(codeptr_far(at));
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_DLG_RESULT)), want) << std::hex << at;
  }
}

}  // namespace

}  // namespace test_flight_prefs_dialog
