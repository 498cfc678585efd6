// The --keys list and the translation of key events while a mission is flown.
#include <gtest/gtest.h>

#include <string>

#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "enhanced/key_actions.h"
#include "kit/kit_enh.h"

namespace test_enhanced_enh_keys {

using kit::key_codes;
using kit::key_event;
using kit::key_pass;
using kit::key_swallowed;

namespace {

// Scan codes used below.
constexpr int K_UP = 0x148, K_F = 0x21, K_B = 0x30, K_BACKSPACE = 0x0E, K_G = 0x22, K_L = 0x26,
              K_Q = 0x10, K_F9 = 0x43, K_SHIFT_L = 0x2A, K_KP_ENTER = 0x11C;

uint16_t current(const char* id) { return enh_key_current(kit::key_action_index(id)); }

// ---- --keys list ----------------------------------------------------------

TEST(EnhKeysParse, AcceptedListsSetTheKeys) {
  struct Case {
    const char* list;
    uint16_t gear;
  } cases[] = {
      {"gear=0x2F", 0x2F},     {"gear=0X2f", 0x2F},      {"gear=47", 0x2F},
      {"gear=057", 0x2F},      {"gear=", 0},             {"gear=0", 0},
      {",,gear=0x2F,", 0x2F},  {"gear=1,gear=0x2F", 0x2F}, {"", 0x26},
      {",,,", 0x26},           {"gear=0x717F", 0x717F},  {"gear=0x26", 0x26},
  };
  for (const Case& c : cases) {
    kit::enh_start();
    EXPECT_TRUE(enh_keys_parse(c.list)) << c.list;
    EXPECT_EQ(current("gear"), c.gear) << c.list;
    // The defaults are in place for everything the list does not name.
    EXPECT_EQ(current("stick_forward"), 0x148) << c.list;
    EXPECT_EQ(current("wireframes"), 0x6022) << c.list;
  }
}

TEST(EnhKeysParse, BadItemsRefuseTheList) {
  const char* bad[] = {
      "gear=0x80",     "gear=0x200",  "gear=0x8000", "gear=0x10000", "Gear=0x2F",
      "gear",          "gear=0x2Fz",  "gear=0x",     "gear=08",      "gear=-1",
      "gear=+47",      "gear= 47",    "=0x2F",       "gear=1=2",     "gear=99999999999999999999",
      "gear =0x2F",
  };
  for (const char* list : bad) {
    kit::enh_start();
    EXPECT_FALSE(enh_keys_parse(list)) << list;
    EXPECT_EQ(current("gear"), 0x26) << list;
  }
}

TEST(EnhKeysParse, ItemsBeforeABadOneStayApplied) {
  kit::enh_start();
  EXPECT_FALSE(enh_keys_parse("flaps_down=0x22,Gear=1,radio=0x30"));
  EXPECT_EQ(current("flaps_down"), 0x22);
  EXPECT_EQ(current("radio"), 0x1F);
}

TEST(EnhKeysParse, LongListIsReadUpTo1023Characters) {
  // 1015 characters of good items, then an item that the cut leaves as
  // "gear=0x2", then more items, up to 1500 characters in all; a bad item
  // after the cut is never read.
  std::string list = ",,,";
  while (list.size() < 1015) list += "pause=0x19,";
  ASSERT_EQ(list.size(), 1015u);
  list += "gear=0x2F,radio=0x30,";
  while (list.size() < 1490) list += "pause=0x19,";
  list += "Bad";
  list.resize(1500, ',');
  kit::enh_start();
  EXPECT_TRUE(enh_keys_parse(list.c_str()));
  EXPECT_EQ(current("gear"), 0x02);
  EXPECT_EQ(current("radio"), 0x1F);
}

// ---- Translation ---------------------------------------------------------

TEST(EnhKeyMap, ClassicPassesEveryKey) {
  kit::enh_start(false);
  EXPECT_EQ(key_event(K_G, true, 0, 1, 1), key_pass());  // Ctrl+Alt+G
  EXPECT_EQ(key_event(K_G, false, 0, 1, 1), key_pass());
  EXPECT_EQ(enh_wire, 0);
  EXPECT_EQ(key_event(K_SHIFT_L, true), key_pass());
  EXPECT_EQ(key_event(K_F, true, 1), key_pass());
  EXPECT_EQ(key_event(K_UP, true), key_pass());
  EXPECT_EQ(key_event(K_UP, false), key_pass());
}

TEST(EnhKeyMap, FlapKeysSendTheirOwnCodesWithoutShift) {
  kit::enh_start();
  EXPECT_EQ(key_event(K_F, true), key_codes({0x56}));
  EXPECT_EQ(key_event(K_F, false), key_codes({0xD6}));
  // Left Shift held: released around the flaps-up code, then pressed again.
  EXPECT_EQ(key_event(K_F, true, 1), key_codes({0xAA, 0x55, 0x2A}));
  EXPECT_EQ(key_event(K_F, false, 1), key_codes({0xD5}));
  // Right Shift held, and both.
  EXPECT_EQ(key_event(K_F, true, 2), key_codes({0xB6, 0x55, 0x36}));
  EXPECT_EQ(key_event(K_F, false, 2), key_codes({0xD5}));
  EXPECT_EQ(key_event(K_F, true, 3), key_codes({0xAA, 0xB6, 0x55, 0x2A, 0x36}));
  EXPECT_EQ(key_event(K_F, false, 3), key_codes({0xD5}));
}

TEST(EnhKeyMap, ModifierKeysAreTrackedAndPassed) {
  kit::enh_start();
  enh_keys_held(0, 0, 0);
  uint16_t out[ENH_KEY_MAP_MAX];
  EXPECT_EQ(enh_key_map(K_SHIFT_L, 1, out), -1);
  ASSERT_EQ(enh_key_map(K_F, 1, out), 3);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[1], 0x55);
  EXPECT_EQ(out[2], 0x2A);
  EXPECT_EQ(enh_key_map(K_F, 0, out), 1);
  EXPECT_EQ(enh_key_map(K_SHIFT_L, 0, out), -1);
  ASSERT_EQ(enh_key_map(K_F, 1, out), 1);
  EXPECT_EQ(out[0], 0x56);
}

TEST(EnhKeyMap, HeldKeyKeepsThePressTranslation) {
  kit::enh_start();
  EXPECT_EQ(key_event(K_UP, true), key_codes({0x148}));
  EXPECT_EQ(key_event(K_SHIFT_L, true, 1), key_pass());
  // Repeats still send cursor Up, with the Shift the player now holds
  // released around it.
  EXPECT_EQ(key_event(K_UP, true, 1), key_codes({0xAA, 0x148, 0x2A}));
  // Right Ctrl is an E0 key: its release and press carry the E0 flag.
  EXPECT_EQ(key_event(K_UP, true, 0, 2), key_codes({0x19D, 0x148, 0x11D}));
  EXPECT_EQ(key_event(K_UP, false, 1), key_codes({0x1C8}));
  // Shift+Up is no action: passed through and remembered as such.
  EXPECT_EQ(key_event(K_UP, true, 1), key_pass());
  EXPECT_EQ(key_event(K_UP, true, 0), key_pass());
  EXPECT_EQ(key_event(K_UP, false, 0), key_pass());
}

TEST(EnhKeyMap, WantedModifiersArePressedOnlyWhenNotHeld) {
  kit::enh_start();
  EXPECT_EQ(key_event(K_B, true, 0, 1), key_codes({0x30}));  // Ctrl+B, Ctrl held
  EXPECT_EQ(key_event(K_B, false, 0, 1), key_codes({0xB0}));
  ASSERT_TRUE(enh_keys_parse("bail_out=0x57"));  // F11
  EXPECT_EQ(key_event(0x57, true), key_codes({0x1D, 0x30, 0x9D}));
  // Left Ctrl wanted, right Ctrl held: it counts as held.
  EXPECT_EQ(key_event(0x57, false, 0, 2), key_codes({0xB0}));
}

TEST(EnhKeyMap, QuitMovedToF9) {
  kit::enh_start();
  ASSERT_TRUE(enh_keys_parse("quit=0x43"));
  EXPECT_EQ(key_event(K_F9, true), key_codes({0x38, 0x10, 0xB8}));
  EXPECT_EQ(key_event(K_F9, true), key_codes({0x38, 0x10, 0xB8}));  // auto-repeat
  EXPECT_EQ(key_event(K_F9, false), key_codes({0x90}));
  // Alt+Q, the old default, no longer quits.
  EXPECT_EQ(key_event(K_Q, true, 0, 0, 1), key_swallowed());
  EXPECT_EQ(key_event(K_Q, false, 0, 0, 1), key_swallowed());
  // Q alone never was an action.
  EXPECT_EQ(key_event(K_Q, true), key_pass());
  EXPECT_EQ(key_event(K_Q, false), key_pass());
}

TEST(EnhKeyMap, SharedKeyGoesToTheFirstActionAndOldDefaultIsSwallowed) {
  kit::enh_start();
  ASSERT_TRUE(enh_keys_parse("bombs=0x30"));
  EXPECT_EQ(key_event(K_B, true), key_codes({0x30}));  // dive_brakes
  EXPECT_EQ(key_event(K_B, false), key_codes({0xB0}));
  EXPECT_EQ(key_event(K_BACKSPACE, true), key_swallowed());
  EXPECT_EQ(key_event(K_BACKSPACE, false), key_swallowed());
}

TEST(EnhKeyMap, DisabledActionCannotBeTriggered) {
  kit::enh_start();
  ASSERT_TRUE(enh_keys_parse("gear="));
  EXPECT_EQ(key_event(K_L, true), key_swallowed());
  EXPECT_EQ(key_event(K_L, false), key_swallowed());
  // An event without a scan code does not match the disabled action.
  EXPECT_EQ(key_event(0, true), key_pass());
  EXPECT_EQ(key_event(0, false), key_pass());
}

TEST(EnhKeyMap, OtherKeysAndStrayReleasesPass) {
  kit::enh_start();
  EXPECT_EQ(key_event(K_KP_ENTER, true), key_pass());
  EXPECT_EQ(key_event(K_KP_ENTER, false), key_pass());
  EXPECT_EQ(key_event(K_F, false), key_pass());  // never pressed
}

TEST(EnhKeyMap, MissionShellKeysPassAndLeaveNoEntries) {
  kit::enh_start();
  prog_test_set_current(PROG_LM);
  EXPECT_EQ(key_event(K_F, true), key_pass());
  EXPECT_EQ(key_event(K_G, true, 0, 1, 1), key_pass());
  EXPECT_EQ(enh_wire, 0);
  // The flight program starts while both keys are held: their releases pass,
  // and the next press is decided anew.
  prog_test_set_current(PROG_KV);
  EXPECT_EQ(key_event(K_F, false), key_pass());
  EXPECT_EQ(key_event(K_G, false, 0, 1, 1), key_pass());
  EXPECT_EQ(key_event(K_F, true), key_codes({0x56}));
}

TEST(EnhKeyMap, WireframesKeyCyclesTheWireMode) {
  kit::enh_start();
  const int expect[] = {1, 2, 0};
  for (int m : expect) {
    EXPECT_EQ(key_event(K_G, true, 0, 1, 1), key_swallowed());
    EXPECT_EQ(key_event(K_G, true, 0, 1, 1), key_swallowed());  // auto-repeat: no step
    EXPECT_EQ(enh_wire, m);
    EXPECT_EQ(key_event(K_G, false, 0, 1, 1), key_swallowed());
  }
  // G alone is the weapon-station key.
  EXPECT_EQ(key_event(K_G, true), key_codes({0x22}));
}

TEST(EnhKeyMap, FocusLossForgetsTranslationsAndModifiers) {
  kit::enh_start();
  EXPECT_EQ(key_event(K_UP, true), key_codes({0x148}));
  uint16_t out[ENH_KEY_MAP_MAX];
  EXPECT_EQ(enh_key_map(K_SHIFT_L, 1, out), -1);
  enh_keys_focus_lost();
  EXPECT_EQ(enh_key_map(K_UP, 0, out), -1);
  ASSERT_EQ(enh_key_map(K_F, 1, out), 1);
  EXPECT_EQ(out[0], 0x56);
}

}  // namespace

}  // namespace test_enhanced_enh_keys
