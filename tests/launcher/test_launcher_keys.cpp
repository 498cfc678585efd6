// Key names, the keys the game keeps, stored bindings, the --keys text,
// moving a key between actions, and what a key press in the capture
// dialog becomes.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "kit/kit_launcher.h"
#include "launcher/key_dialog.h"
#include "launcher/key_table.h"

namespace {

// ReservedKeyMessage returns these texts bare; the capture dialog puts the key's name and a colon
// in front, as in "F1: " plus the text. Both tests share them, so a change of wording is made once
// here.
const std::string kEscMsg = "Esc keeps its job in the game (end the mission, cancel).";
const std::string kEnterMsg = "Enter keeps its job in the game (look around, OK).";
const std::string kModMsg = "Shift, Ctrl and Alt can only be held with another key.";
const std::string kLockMsg = "The lock keys can't be used.";
const std::string kF1Msg = "F1 - F6 keep their job: cockpit and outside views.";
const std::string kSavedMsg = "Ctrl and Alt with F1 - F10 keep their job: saved views.";
const std::string kNumberMsg = "The number keys keep their job: throttle settings.";

// Starts from the default keys and replaces those named. Each id must be in the action table:
// FindAction answers -1 for an unknown one, which as a size_t lies far outside the vector.
std::vector<int> KeysWith(std::initializer_list<std::pair<const char*, int>> changes) {
  std::vector<int> k = keys::DefaultKeys();
  for (auto [id, code] : changes) k[static_cast<size_t>(keys::FindAction(id))] = code;
  return k;
}

}  // namespace

TEST(LauncherKeys, ActionTableShowsTheGamesDefaults) {
  struct Row {
    const char* id;
    const char* shown;
    int group;
  };
  // A row's position is the action's index, which other tests use as plain numbers: gear is 11,
  // dive_brakes 12, map 27 and wireframes 35. Inserting an action before these shifts them, so
  // those numbers must move too.
  const Row rows[keys::kActionCount] = {
      {"stick_forward", "Up", 0},     {"stick_back", "Down", 0},         {"stick_left", "Left", 0},
      {"stick_right", "Right", 0},    {"rudder_left", ",", 0},            {"rudder_right", ".", 0},
      {"throttle_down", "-", 0},      {"throttle_up", "=", 0},            {"throttle_full", "Keypad *", 0},
      {"flaps_down", "F", 0},         {"flaps_up", "Shift+F", 0},         {"gear", "L", 0},
      {"dive_brakes", "B", 0},        {"wheel_brakes", "W", 0},           {"autopilot", "A", 0},
      {"guns", "Space", 1},           {"bombs", "Backspace", 1},          {"rockets", "R", 1},
      {"weapon_station", "G", 1},     {"drop_tanks", "D", 1},             {"unjam", "U", 1},
      {"bail_out", "Ctrl+B", 1},      {"radio", "S", 2},                  {"chase_view", "F7", 2},
      {"weapon_camera", "F8", 2},     {"zoom_out", "[", 2},               {"zoom_in", "]", 2},
      {"map", "M", 2},                {"pause", "P", 2},                  {"preferences", "F10", 2},
      {"realism", "Alt+R", 2},        {"sound", "Alt+S", 2},              {"joystick", "Alt+J", 2},
      {"mouse", "Alt+D", 2},          {"quit", "Alt+Q", 2},               {"wireframes", "Ctrl+Alt+G", 2},
  };
  for (int i = 0; i < keys::kActionCount; ++i) {
    const keys::ActionRow& a = keys::ActionTable[static_cast<size_t>(i)];
    EXPECT_STREQ(a.id, rows[i].id) << i;
    EXPECT_EQ(keys::KeyText(a.defaultKey), rows[i].shown) << a.id;
    EXPECT_EQ(a.group, rows[i].group) << a.id;
    // A default must pass the rules for chosen keys as well. The fallback of -1 is no key code, so
    // a default that StoredKey refused would show up here instead of being hidden by an equal
    // fallback.
    EXPECT_EQ(keys::ReservedKeyMessage(a.defaultKey), "") << a.id;
    EXPECT_EQ(keys::StoredKey(a.defaultKey, -1), a.defaultKey) << a.id;
  }
  EXPECT_STREQ(keys::ActionTable[11].label, "Landing gear");
  EXPECT_STREQ(keys::ActionTable[35].label, "Wireframes: hit boxes / terrain / off");
}

TEST(LauncherKeys, KeyTextAndNames) {
  // A code is a scan code plus flags: 100h for the extended keys, 1000h Shift, 2000h Ctrl, 4000h
  // Alt. So 6022h is 4000h + 2000h + 22h, Ctrl+Alt+G, and 148h is Up where 48h is Keypad 8. If the
  // base has no name, the modifiers aren't shown either: 5154h reads "(none)".
  const std::pair<int, const char*> cases[] = {
      {0, "(none)"},          {0x54, "(none)"},      {0x154, "(none)"},     {0x5154, "(none)"},
      {0x7F, "(none)"},       {0x6022, "Ctrl+Alt+G"}, {0x148, "Up"},         {0x48, "Keypad 8"},
      {0x7011, "Ctrl+Alt+Shift+W"}, {0x29, "`"},     {0x2B, "\\"},          {0x11C, "Keypad Enter"},
      {0x153, "Delete"},      {0x57, "F11"},         {0x58, "F12"},         {0x45, "Num Lock"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(keys::KeyText(code), text) << std::hex << code;
  EXPECT_STREQ(keys::BaseKeyName(0x91), "W");  // bit 7 is not part of the base
  EXPECT_EQ(keys::BaseKeyName(0x59), nullptr);
  // The extended flag is part of the base: 01h is Esc, but 101h names no key.
  EXPECT_EQ(keys::BaseKeyName(0x101), nullptr);
}

TEST(LauncherKeys, ReservedKeys) {
  // Modifiers count for some keys and not for others. F9 (43h) is free alone, and so is Shift+F7
  // (1041h), but Ctrl+F7 (2041h) is reserved. F1 to F6 are reserved with any of the modifiers
  // tried here and keep their own message: 7040h, F6 with all three, gives the cockpit text and
  // not the saved-view one. The extended flag can free a code, as 103h is not the number key 03h.
  const std::pair<int, std::string> cases[] = {
      {0, ""},           {0x4001, kEscMsg},  {0x11C, kEnterMsg},  {0x1C, kEnterMsg},   {0x1041, ""},
      {0x2041, kSavedMsg}, {0x4044, kSavedMsg}, {0x43, ""},       {0x1003, kNumberMsg}, {0x103, ""},
      {0x0F, "Tab keeps its job in the game."}, {0x1D, kModMsg},  {0x11D, kModMsg},     {0x138, kModMsg},
      {0x3A, kLockMsg},  {0x145, kLockMsg},  {0x46, kLockMsg},    {0x3B, kF1Msg},       {0x7040, kF1Msg},
      {0x57, ""},        {0x4057, ""},       {0x147, ""},         {0x48, ""},           {0x39, ""},
      // Both ends of each reserved range and list, each of its entries, and
      // the codes just outside.
      {0x02, kNumberMsg}, {0x0B, kNumberMsg}, {0x0C, ""},          {0x10B, ""},          // number keys
      {0x0E, ""},        {0x10, ""},                                                      // Tab
      {0x2A, kModMsg},   {0x36, kModMsg},    {0x38, kModMsg},                             // modifiers
      {0x44, ""},                                                                         // lock keys
      {0x40, kF1Msg},    {0x41, ""},         {0x13B, ""},                                 // F1 - F6
  };
  for (const auto& [code, msg] : cases) EXPECT_EQ(keys::ReservedKeyMessage(code), msg) << std::hex << code;
}

TEST(LauncherKeys, FindAction) {
  EXPECT_EQ(keys::FindAction("gear"), 11);
  // Ids are compared with their letter case, and an unknown or empty one gives -1.
  EXPECT_EQ(keys::FindAction("Gear"), -1);
  EXPECT_EQ(keys::FindAction(""), -1);
  EXPECT_EQ(keys::FindAction("wireframes"), 35);
}

TEST(LauncherKeys, StoredKeysLoadByTheRules) {
  // With nothing stored, the defaults load and the argument text is empty, as it lists changes
  // alone.
  EXPECT_EQ(keys::LoadKeys(kit::TableSettings()), keys::DefaultKeys());
  EXPECT_EQ(keys::KeysArgument(keys::LoadKeys(kit::TableSettings())), "");

  const int gear = 0x26;
  // Keys are stored as decimal text: "8241" is 2031h, Ctrl+N. A value that can't be used falls
  // back to the action's default, here 26h, while "0" is a valid choice that leaves the action
  // without a key.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},           // no key
      {"29", gear},       // Ctrl alone
      {"1", gear},        // Esc
      {"59", gear},       // F1
      {"84", gear},       // no name
      {"32785", gear},    // 8011h: a bit the game does not take
      {"65553", gear},    // 10011h: beyond 16 bits
      {"-5", gear},       {"banana", gear},
      {"8241", 0x2031},   // Ctrl+N
      {"4161", 0x1041},   // Shift+F7
  };
  for (auto [stored, want] : cases) {
    const std::vector<int> k = keys::LoadKeys(kit::TableSettings({{"Keys/gear", stored}}));
    EXPECT_EQ(k[11], want) << stored;
  }
  // Two actions stored with one key both keep it.
  const std::vector<int> both = keys::LoadKeys(kit::TableSettings({{"Keys/gear", "48"}, {"Keys/map", "48"}}));
  EXPECT_EQ(both[11], 0x30);
  EXPECT_EQ(both[27], 0x30);
}

TEST(LauncherKeys, KeysArgumentInTableOrder) {
  // Changed in the other order: still listed in table order.
  EXPECT_EQ(keys::KeysArgument(KeysWith({{"bail_out", 0x2031}, {"flaps_up", 0}})), "flaps_up=0x0,bail_out=0x2031");
  EXPECT_EQ(keys::KeysArgument(KeysWith({{"wireframes", 0x4057}, {"stick_forward", 0x48}})),
            "stick_forward=0x48,wireframes=0x4057");
  // Changed and changed back: not listed.
  EXPECT_EQ(keys::KeysArgument(KeysWith({{"gear", 0x26}})), "");
}

TEST(LauncherKeys, MovingAKeyAsksAboutEachHolder) {
  const int space = 0x39, guns = keys::FindAction("guns"), up = keys::FindAction("throttle_up");
  for (bool yes : {true, false}) {
    std::vector<int> k = keys::DefaultKeys();
    std::vector<int> asked;
    // The callback gets the index of another action that holds the key. On yes that action loses
    // the key and the new one gets it; on no both keep what they had, here 0Dh for throttle_up and
    // Space for guns.
    const bool stored = keys::ApplyKeyChange(k, up, space, [&](int other) {
      asked.push_back(other);
      return yes;
    });
    EXPECT_EQ(asked, std::vector<int>{guns});
    EXPECT_EQ(stored, yes);
    EXPECT_EQ(k[static_cast<size_t>(up)], yes ? space : 0x0D);
    EXPECT_EQ(k[static_cast<size_t>(guns)], yes ? 0 : space);
  }
  // No key is never a conflict.
  std::vector<int> k = KeysWith({{"gear", 0}});
  // Gear has no key either, so a plain search for equal codes would find it as a holder of 0. The
  // throwing callback makes the test fail if it is asked at all.
  EXPECT_TRUE(keys::ApplyKeyChange(k, 0, 0, [](int) -> bool { throw std::logic_error("asked"); }));
  EXPECT_EQ(k[0], 0);
  // Two holders: yes for the first, no for the second; the first stays cleared.
  k = KeysWith({{"map", 0x30}});  // map takes dive brakes' B
  // Action 0 asks for B, held by 12 and 27. The callback agrees for 12, which is cleared, then
  // declines for 27, so the call returns false and action 0 keeps 148h (Up). A false result
  // therefore doesn't mean that the key list is unchanged.
  EXPECT_FALSE(keys::ApplyKeyChange(k, 0, 0x30, [](int other) { return other == 12; }));
  EXPECT_EQ(k[12], 0);
  EXPECT_EQ(k[27], 0x30);
  EXPECT_EQ(k[0], 0x148);
}

TEST(LauncherKeys, PhysicalKeysToScanCodes) {
  // X key codes are the Linux input codes + 8.
  const std::pair<unsigned, int> cases[] = {
      {9, 0x01},    {41, 0x21},   {50, 0x2A},  {65, 0x39},  {67, 0x3B},  {76, 0x44},   {80, 0x48},
      {91, 0x53},   {94, 0x56},   {95, 0x57},  {96, 0x58},  {104, 0x11C}, {105, 0x11D}, {106, 0x135},
      {108, 0x138}, {110, 0x147}, {111, 0x148}, {113, 0x14B}, {114, 0x14D}, {116, 0x150}, {119, 0x153},
      {191, 0x64},  {0, 0},       {8, 0},      {92, 0},     {93, 0},      {97, 0},      {255, 0},
  };
  for (auto [raw, code] : cases) EXPECT_EQ(keys::ScanCodeFromRawKey(raw), code) << raw;
}

TEST(LauncherKeys, KeyPressesInTheCaptureDialog) {
  using keys::Capture;
  // The raw code decides which key is meant: WXK_NUMPAD_DECIMAL and WXK_NUMPAD_DELETE both come
  // with raw 91 and both give 53h, to which the held modifiers are added, so Ctrl makes 2053h.
  struct Case {
    int key;
    unsigned raw;
    int mods;
    Capture::Kind kind;
    int code;
    std::string message;
  };
  const std::string unusable = "The game can't use that key.";
  // A modifier pressed alone is ignored without a message, since the key it is held with may still
  // follow. Plain Esc cancels the dialog, but Ctrl+Esc is taken as an attempt to choose a key and
  // refused. F13 is refused although its raw code 191 has a scan code, 64h.
  const Case cases[] = {
      {WXK_SHIFT, 50, wxMOD_SHIFT, Capture::Ignore, 0, ""},
      {WXK_CONTROL, 105, wxMOD_CONTROL, Capture::Ignore, 0, ""},  // right Ctrl
      {WXK_ALT, 108, wxMOD_ALT, Capture::Ignore, 0, ""},          // right Alt
      {0, 108, 0, Capture::Ignore, 0, ""},                        // AltGr as a level shift
      {WXK_WINDOWS_LEFT, 133, 0, Capture::Ignore, 0, ""},
      {'F', 41, wxMOD_SHIFT, Capture::Accept, 0x1021, ""},
      {'G', 42, wxMOD_CONTROL | wxMOD_ALT, Capture::Accept, 0x6022, ""},
      {WXK_F9, 75, 0, Capture::Accept, 0x43, ""},
      {WXK_NUMPAD8, 80, 0, Capture::Accept, 0x48, ""},
      {WXK_NUMPAD_DECIMAL, 91, 0, Capture::Accept, 0x53, ""},  // Keypad ".", the last of input 1-83
      {WXK_NUMPAD_DELETE, 91, wxMOD_CONTROL, Capture::Accept, 0x2053, ""},
      {WXK_UP, 111, 0, Capture::Accept, 0x148, ""},
      {WXK_ESCAPE, 9, 0, Capture::Cancel, 0, ""},
      {WXK_ESCAPE, 9, wxMOD_CONTROL, Capture::Refuse, 0, "Ctrl+Esc: " + kEscMsg},
      {WXK_RETURN, 36, 0, Capture::Refuse, 0, "Enter: " + kEnterMsg},
      {WXK_NUMPAD_ENTER, 104, 0, Capture::Refuse, 0, "Keypad Enter: " + kEnterMsg},
      {WXK_NUMLOCK, 77, wxMOD_SHIFT, Capture::Refuse, 0, "Num Lock: " + kLockMsg},
      {WXK_CAPITAL, 66, 0, Capture::Refuse, 0, "Caps Lock: " + kLockMsg},
      {WXK_SCROLL, 78, 0, Capture::Refuse, 0, "Scroll Lock: " + kLockMsg},
      {WXK_F1, 67, 0, Capture::Refuse, 0, "F1: " + kF1Msg},
      {WXK_F9, 75, wxMOD_ALT, Capture::Refuse, 0, "Alt+F9: " + kSavedMsg},
      {WXK_PRINT, 107, 0, Capture::Refuse, 0, unusable},
      {WXK_SNAPSHOT, 107, 0, Capture::Refuse, 0, unusable},
      {WXK_PAUSE, 127, 0, Capture::Refuse, 0, unusable},
      {WXK_F13, 191, 0, Capture::Refuse, 0, unusable},
      {'2', 11, wxMOD_SHIFT, Capture::Refuse, 0, "Shift+2: " + kNumberMsg},
  };
  for (const Case& c : cases) {
    // CaptureKey takes the modifiers before the raw code, the reverse of the order in Case. Both
    // are integers, so a swap would compile unnoticed.
    const Capture got = keys::CaptureKey(c.key, c.mods, c.raw);
    EXPECT_EQ(got.kind, c.kind) << c.key << "/" << c.raw;
    EXPECT_EQ(got.code, c.code) << c.key << "/" << c.raw;
    EXPECT_EQ(got.message, c.message) << c.key << "/" << c.raw;
  }
}
