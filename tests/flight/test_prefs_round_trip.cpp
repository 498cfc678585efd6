// The realism settings and the preferences across two starts of the flight
// program. The two dialogs, driven by a scripted pointer through their own
// polls, change the realism block and the preference words; the flight
// holds what they left at the same places, and its exit writes the block
// into the preference file and the words into the control file; the next
// start loads both, and the dialogs' openings show the changed settings
// again (the realism state items and graded labels, the preference labels).
// The dialogs run in their own synthetic programs: what they change is
// carried byte for byte to the flight program's places of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/kv_main.h"
#include "flight/dialog_item.h"
#include "flight/prefs_dialog.h"
#include "flight/realism.h"
#include "flight/vcr_trace.h"
#include "gfx/pages.h"
#include "kit/kit.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_prefs.h"
#include "kit/kit_realism.h"
#include "kit/kit_seam.h"
#include "kit/kit_view_input.h"

namespace test_flight_prefs_round_trip {

namespace {

using kit::RlOpts;

constexpr RlOpts ALL_ON = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};
constexpr RlOpts WEIGHTS = {5, 5, 5, 5, 5, 5, 5, 10, 5, 5, 8, 8, 5, 5, 5, 5};
constexpr RlOpts ONES = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The preference items whose words the exit saves, and the ground's
// (which the exit leaves to the view preferences).
constexpr int16_t SAVED_SETTINGS[] = {PREFS_DEVICE1, PREFS_DEVICE2, PREFS_DEVICE3, PREFS_JOYSTICK, PREFS_MOUSE,
                                      PREFS_SOUND};

RlOpts with(RlOpts o, int i, int8_t v) {
  o[static_cast<size_t>(i)] = v;
  return o;
}

// The realism dialog in flight, every option credited but 3, the outside
// view not up: the pointer clicks the button of option 2, the flight-model
// button (option 11) and accept; Esc at poll 100 ends a run that missed.
RlOpts realism_by_pointer() {
  kit::DialogKitGame g;
  kit::SeamRecorder rec;
  kit::FakeClock clock;
  auto items = kit::realism_layout();
  items[1].callback = false;  // the caption draws a pool text this game has not loaded
  kit::plant_realism_items(items);
  kit::plant_realism({.block = ALL_ON, .credited = with(ALL_ON, 3, 0), .fixed = ONES, .locked = {},
                      .weights = WEIGHTS, .grace = 0});
  ds_wr16(kit::RL_CUR_VIEW_AT, 1);
  g.reset_page();
  kit::plant_view_input_data();
  rec.pass("kv_realism_percent");
  int polls = 0;
  rec.on("input_poll", [&] {
    kit::FakeClock::advance(100'000'000);
    kit::RawIn r;
    if (++polls == 100) r.scan = 1;
    kit::write_raw(static_cast<uint16_t>(rec.last_args().at(0)), r);
  });
  rec.on("wipe_in", [] { copy_back_to_front(); });
  kit::FakeClock::set(0);
  const std::string script =
      kit::rl_click_script({kit::rl_button_of(2), kit::RL_ITEM_CYCLE_FM, kit::RL_ITEM_ACCEPT});
  kit::setenv_for_test("VRNH_MOUSE", script.c_str());
  vcr_switches_reset();
  EXPECT_EQ(realism_dialog_in_flight(), 1);
  EXPECT_LT(polls, 40);
  vcr_switches_reset();
  return kit::rl_read(kit::RL_BLOCK_AT);
}

struct Words {
  std::vector<int16_t> at;  // SAVED_SETTINGS' words
};
Words words_now() {
  Words w;
  for (const int16_t i : SAVED_SETTINGS) w.at.push_back(kit::prefs_item_word(i, ITEM_EXTRA));
  return w;
}

// The preferences as the first start loaded them (sound off, every device
// 0): the dialog's device menus take device 1 choice 2, device 2 choice 2,
// device 3 choice 3; then the pointer clicks sound on and the done button.
Words prefs_by_pointer() {
  kit::PrefsGame g;
  g.plant_items({{PREFS_SOUND, 0}, {PREFS_DEVICE1, 0}, {PREFS_DEVICE2, 0}, {PREFS_DEVICE3, 0}});
  far_wr32(far_add(kit::prefs_item(2), ITEM_CALLBACK), codeptr_far(CB_PREFS_A));
  far_wr8(far_add(kit::prefs_item(2), ITEM_MASK), 0x74);
  prefs_init();
  std::vector<kit::PrefsStep> steps = {kit::PrefsStep::cmd(PREFS_CMD_DEVICE1), kit::PrefsStep::cmd(103),
                                       kit::PrefsStep::cmd(PREFS_CMD_DEVICE2), kit::PrefsStep::cmd(103),
                                       kit::PrefsStep::cmd(PREFS_CMD_DEVICE3), kit::PrefsStep::cmd(104)};
  steps.resize(400, kit::PrefsStep::idle());
  g.restart(steps);
  const double t0 = static_cast<double>(host_ns()) / 1e9;
  const std::string script = kit::prefs_click_script({PREFS_SOUND, 2}, t0 + 0.5);
  kit::setenv_for_test("VRNH_MOUSE", script.c_str());
  vcr_switches_reset();
  EXPECT_EQ(prefs_dialog(), 0);
  EXPECT_FALSE(g.overran());
  EXPECT_EQ(g.menus().size(), 3u);
  EXPECT_TRUE(g.boxes().empty());  // no conflict refused a choice
  vcr_switches_reset();
  return words_now();
}

// What the next start's dialogs show: the preferences' labels after
// prefs_init, and the realism dialog's opening on the block the flight
// edits (its items at their place, the block bound, the grace period on:
// no option is marked uncredited).
struct Shown {
  std::vector<int16_t> words;
  int sound_label = -1, device1_label = -1, device2_label = -1, device3_label = -1;
  RlOpts block{}, opened{};
  std::vector<int> realism_states;  // the state items of buttons 6-16
  int fm_label = -1, combat_label = -1;
};

Shown start_and_show() {
  Shown s;
  kit::SeamRecorder rec;
  prefs_init();
  s.words = words_now().at;
  s.sound_label = kit::prefs_item_word(PREFS_SOUND_LABEL, ITEM_PARAM);
  s.device1_label = kit::prefs_item_word(PREFS_DEVICE1, ITEM_PARAM);
  s.device2_label = kit::prefs_item_word(PREFS_DEVICE2, ITEM_PARAM);
  s.device3_label = kit::prefs_item_word(PREFS_DEVICE3, ITEM_PARAM);
  s.block = kit::rl_read(kit::RL_BLOCK_AT);
  kit::plant_realism_items(kit::realism_layout());
  ds_wr16(kit::RL_EDITED_AT, kit::RL_BLOCK_AT);
  ds_wr32(kit::RL_GRACE_AT, 1);
  realism_open();
  s.opened = kit::rl_read(kit::RL_OPENED_AT);
  for (int k = REALISM_ITEM_BUTTON_FIRST; k <= REALISM_ITEM_STATE_LAST; ++k)
    s.realism_states.push_back(kit::rl_item_word(k + REALISM_ITEM_STATE_STEP, ITEM_EXTRA));
  s.fm_label = static_cast<int16_t>(kit::rl_item_word(REALISM_ITEM_LABEL_FM, ITEM_PARAM));
  s.combat_label = static_cast<int16_t>(kit::rl_item_word(REALISM_ITEM_LABEL_COMBAT, ITEM_PARAM));
  return s;
}

std::string prefs_file_name() { return std::string("m") + (kit::KVK_PREFS + 1); }

TEST(PrefsRoundTrip, BothDialogsSettingsComeBackAtTheNextStart) {
  // The first start's dialogs.
  const RlOpts changed = realism_by_pointer();
  ASSERT_EQ(changed, with(with(ALL_ON, 2, 0), 11, 0));
  const Words words = prefs_by_pointer();
  // Device 1, 2, 3, joystick, mouse, sound.
  ASSERT_EQ(words.at, (std::vector<int16_t>{2, 2, 3, 0, 0, 1}));

  // The first start: the flight holds the dialogs' changes; its exit saves.
  std::optional<kit::Bytes> prefs, control;
  {
    kit::KvMainSpec setup;
    setup.during_flight = [&] {
      kit::rl_write(kit::RL_BLOCK_AT, changed);
      for (size_t k = 0; k < words.at.size(); ++k)
        far_wr16(far_add(kit::prefs_item(SAVED_SETTINGS[k]), ITEM_EXTRA), static_cast<uint16_t>(words.at[k]));
    };
    kit::KvMain k(setup);
    ASSERT_EQ(k.run().code, 2);
    prefs = k.file(prefs_file_name());
    control = k.file(kit::KVK_CONTROL);
  }
  ASSERT_TRUE(prefs.has_value());
  ASSERT_TRUE(control.has_value());
  EXPECT_EQ(*prefs, kit::Bytes(changed.begin(), changed.end()));
  ASSERT_EQ(control->size(), kit::kvk_control_defaults().size());
  // Sound, devices 1-3 in the record's option bytes 8, 10, 11, 12.
  EXPECT_EQ((*control)[8], 1);
  EXPECT_EQ((*control)[10], 2);
  EXPECT_EQ((*control)[11], 2);
  EXPECT_EQ((*control)[12], 3);

  // The next start, with both files.
  Shown second;
  {
    kit::KvMainSpec setup;
    setup.during_flight = [&] { second = start_and_show(); };
    kit::KvMain k(setup);
    k.put_file(prefs_file_name(), *prefs);
    k.put_file(kit::KVK_CONTROL, *control);
    ASSERT_EQ(k.run().code, 2);
  }
  EXPECT_EQ(second.words, words.at);
  EXPECT_EQ(second.sound_label, PREFS_SOUND_BASE + 1);
  EXPECT_EQ(second.device1_label, DEVICE1_TITLE + 1 + 2);
  EXPECT_EQ(second.device2_label, DEVICE2_TITLE + 1 + 2);
  EXPECT_EQ(second.device3_label, DEVICE3_TITLE + 1 + 3);
  EXPECT_EQ(second.block, changed);
  EXPECT_EQ(second.opened, changed);
  // Buttons 6-16 are options 0-9 and 12: only option 2's state is off.
  std::vector<int> states(REALISM_ITEM_STATE_LAST - REALISM_ITEM_BUTTON_FIRST + 1, 1);
  states[static_cast<size_t>(kit::rl_button_of(2) - REALISM_ITEM_BUTTON_FIRST)] = 0;
  EXPECT_EQ(second.realism_states, states);
  EXPECT_EQ(second.fm_label, REALISM_STR_FM + 0);
  EXPECT_EQ(second.combat_label, REALISM_STR_COMBAT + 2);
}

}  // namespace

}  // namespace test_flight_prefs_round_trip
