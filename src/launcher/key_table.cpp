/*
 * Holds the launcher's table of key actions and the rules for which keys may be assigned to them.
 * A key code is a scan code in the low 7 bits plus bits for the E0 prefix, Shift, Ctrl and Alt; 0
 * means no key. Stored settings pass through StoredKey, which applies the same name and
 * reserved-key tests as the key dialog. Key lists are vectors in the order of ActionTable, and
 * KeysArgument turns such a list into the text for the game's --keys option.
 */
#include "launcher/key_table.h"

#include <cstdio>

#include "launcher/settings_model.h"

namespace keys {

namespace {

// One action's text and the index of its heading in GroupNames.
struct LabelRow {
  const char* label;
  int group;
};
// Labels and groups in the order of the shared key-action table.
constexpr LabelRow kLabels[] = {
    {"Stick forward (nose down)", 0},
    {"Stick back (nose up)", 0},
    {"Stick left", 0},
    {"Stick right", 0},
    {"Rudder left", 0},
    {"Rudder right", 0},
    {"Throttle down", 0},
    {"Throttle up", 0},
    {"Full throttle", 0},
    {"Flaps down", 0},
    {"Flaps up", 0},
    {"Landing gear", 0},
    {"Dive brakes", 0},
    {"Wheel brakes", 0},
    {"Autopilot / skip ahead", 0},
    {"Guns", 1},
    {"Bombs / torpedo", 1},
    {"Rockets", 1},
    {"Select weapon station", 1},
    {"Drop tanks", 1},
    {"Unjam guns", 1},
    {"Bail out", 1},
    {"Radio (then F1 - F7)", 2},
    {"Chase view", 2},
    {"Weapon camera", 2},
    {"Zoom out (outside views)", 2},
    {"Zoom in (outside views)", 2},
    {"Map", 2},
    {"Pause", 2},
    {"Preferences", 2},
    {"Realism", 2},
    {"Sound on / off", 2},
    {"Joystick on / off", 2},
    {"Mouse on / off", 2},
    {"Quit the game", 2},
    {"Wireframes: hit boxes / terrain / off", 2},
};
// This catches a missing or extra label but not a wrong order: labels are joined to key_actions by
// index alone, so a row moved in one table must move in the other.
static_assert(sizeof kLabels / sizeof kLabels[0] == kActionCount, "one label per key action");

// Names by scan code, without the E0 prefix; null = no name.
constexpr const char* kPlainNames[0x59] = {
    nullptr, "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",  // 00-0F
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "Ctrl", "A", "S",          // 10-1F
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "Shift", "\\", "Z", "X", "C", "V",            // 20-2F
    "B", "N", "M", ",", ".", "/", "Right Shift", "Keypad *", "Alt", "Space", "Caps Lock", "F1", "F2", "F3",
    "F4", "F5",                                                                                      // 30-3F
    "F6", "F7", "F8", "F9", "F10", "Num Lock", "Scroll Lock", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad -",
    "Keypad 4", "Keypad 5", "Keypad 6", "Keypad +", "Keypad 1",                                      // 40-4F
    "Keypad 2", "Keypad 3", "Keypad 0", "Keypad .", nullptr, nullptr, nullptr, "F11", "F12",         // 50-58
};

struct E0Name {
  int scan;
  const char* name;
};
// With the E0 prefix the same scan code is another key: 0x48 is "Keypad 8", but 0x148 is "Up".
// Keys absent here have no name and so can't be assigned.
constexpr E0Name kE0Names[] = {
    {0x1C, "Keypad Enter"}, {0x1D, "Right Ctrl"}, {0x35, "Keypad /"}, {0x38, "Right Alt"}, {0x47, "Home"},
    {0x48, "Up"},           {0x49, "Page Up"},    {0x4B, "Left"},     {0x4D, "Right"},     {0x4F, "End"},
    {0x50, "Down"},         {0x51, "Page Down"},  {0x52, "Insert"},   {0x53, "Delete"},
};

}  // namespace

// Joins the ids and default keys of key_actions with the labels above, row by row, once at
// start-up.
const std::array<ActionRow, kActionCount> ActionTable = [] {
  std::array<ActionRow, kActionCount> rows{};
  for (int i = 0; i < kActionCount; ++i)
    rows[static_cast<size_t>(i)] = {key_actions[i].id, kLabels[i].label, key_actions[i].default_key,
                                    kLabels[i].group};
  return rows;
}();

const char* const GroupNames[3] = {"Flying", "Weapons", "Views and game"};

const FixedKey FixedKeys[kFixedKeyCount] = {
    {"1 - 9", "throttle settings"},
    {"Keypad", "stick, diagonals too"},
    {"F1 - F6", "cockpit views; outside views after Enter"},
    {"Enter + stick keys", "look around"},
    {"Ctrl / Alt+F1 - F10", "save / recall a view"},
    {"Esc", "end the mission"},
    {"Alt+Enter", "full screen"},
};

// Looks at the scan code and the E0 bit only, so a key with Shift, Ctrl or Alt bits gives the same
// name as the bare key. Null marks a key that can't be used.
const char* BaseKeyName(int code) {
  const int scan = code & 0x7F;
  if (code & KEY_E0) {
    for (const E0Name& e : kE0Names)
      if (e.scan == scan) return e.name;
    return nullptr;
  }
  // The bound is the size of kPlainNames; codes from 0x59 up have no entry there.
  return scan < 0x59 ? kPlainNames[scan] : nullptr;
}

// Modifiers come out in a fixed order, whatever order they were pressed in: Ctrl, Alt, Shift. Code
// 0 has no name and gives "(none)".
std::string KeyText(int code) {
  const char* name = BaseKeyName(code);
  if (!name) return "(none)";
  std::string t;
  if (code & KEY_CTRL) t += "Ctrl+";
  if (code & KEY_ALT) t += "Alt+";
  if (code & KEY_SHIFT) t += "Shift+";
  return t + name;
}

// Returns the reason why a key can't be assigned, or "" when it is free. The tests run in an order
// that matters, since the early returns let whole ranges through before narrower tests. It doesn't
// check that the key has a name; callers do that with BaseKeyName.
std::string ReservedKeyMessage(int code) {
  const int s = code & 0x7F;
  const bool e0 = (code & KEY_E0) != 0;
  // Everything above Scroll Lock is free: the keypad digits, the arrow block and F11 and F12.
  if (s > 0x46) return "";
  if (s == 0x01) return "Esc keeps its job in the game (end the mission, cancel).";
  if (s == 0x0F) return "Tab keeps its job in the game.";
  if (s >= 0x02 && s <= 0x0B && !e0) return "The number keys keep their job: throttle settings.";
  // What is left up to 0x1B is free, such as "-", Backspace and the letters Q to P.
  if (s <= 0x1B) return "";
  // This test and the one for Enter come before the E0 return below, so right Ctrl, right Alt and
  // keypad Enter are refused too.
  if (s == 0x1D || s == 0x2A || s == 0x36 || s == 0x38) return "Shift, Ctrl and Alt can only be held with another key.";
  if (s == 0x3A || s == 0x45 || s == 0x46) return "The lock keys can't be used.";
  if (s == 0x1C) return "Enter keeps its job in the game (look around, OK).";
  // Past this point only plain keys remain. Keypad / (0x135) leaves here as free.
  if (e0) return "";
  if (s <= 0x3A) return "";
  if (s >= 0x3B && s <= 0x40) return "F1 - F6 keep their job: cockpit and outside views.";
  // F7 to F10 are free alone or with Shift: F7 (0x41) passes, while Ctrl+F7 is refused.
  if (s >= 0x41 && s <= 0x44 && (code & (KEY_CTRL | KEY_ALT)))
    return "Ctrl and Alt with F1 - F10 keep their job: saved views.";
  return "";
}

// Gives the index that ActionTable and the key lists share, or -1 for an unknown id.
int FindAction(const std::string& id) {
  for (int i = 0; i < kActionCount; ++i)
    if (id == ActionTable[static_cast<size_t>(i)].id) return i;
  return -1;
}

std::vector<int> DefaultKeys() {
  std::vector<int> k;
  for (const ActionRow& row : ActionTable) k.push_back(row.defaultKey);
  return k;
}

int StoredKey(int value, int defaultKey) {
  // 0 has to be let through first: it has no name, so the tests below would give an action that
  // was left without a key its default again.
  if (value == 0) return 0;
  // Bits the game does not take would make it refuse the whole --keys list.
  if (value < 0 || (value & ~static_cast<int>(KEY_VALID_BITS)) != 0) return defaultKey;
  if (!BaseKeyName(value)) return defaultKey;
  // For example, a stored 0x0F (Tab) is a valid code with a name but reserved, so the action gets
  // its default.
  if (!ReservedKeyMessage(value).empty()) return defaultKey;
  return value;
}

std::vector<int> LoadKeys(const SettingsReader& in) {
  std::vector<int> k;
  for (const ActionRow& row : ActionTable)
    k.push_back(StoredKey(in.ReadInt("Keys", row.id, row.defaultKey), row.defaultKey));
  return k;
}

std::string KeysArgument(const std::vector<int>& keys) {
  std::string text;
  // The second bound lets a list shorter than the table through; actions beyond its end are left
  // out of the text.
  for (int i = 0; i < kActionCount && static_cast<size_t>(i) < keys.size(); ++i) {
    const ActionRow& row = ActionTable[static_cast<size_t>(i)];
    const int key = keys[static_cast<size_t>(i)];
    // Only differences from the defaults are written, so an unchanged list gives "". An action
    // whose key was taken away appears as "=0x0" after its id, since leaving it out would mean the
    // default.
    if (key == row.defaultKey) continue;
    char item[80];
    std::snprintf(item, sizeof item, "%s=0x%X", row.id, static_cast<unsigned>(key));
    if (!text.empty()) text += ",";
    text += item;
  }
  return text;
}

// Gives newKey to the action at index and takes it from any other action that holds it, asking
// askMove for each one. A false answer returns at once, before the entry at index is written.
// pending must have an entry for every action, and index must be within it.
bool ApplyKeyChange(std::vector<int>& pending, int index, int newKey, const std::function<bool(int other)>& askMove) {
  // Any number of actions may be without a key, so 0 is not looked up as a duplicate.
  if (newKey != 0) {
    for (int i = 0; i < kActionCount; ++i) {
      if (i == index || pending[static_cast<size_t>(i)] != newKey) continue;
      if (!askMove(i)) return false;
      pending[static_cast<size_t>(i)] = 0;
    }
  }
  pending[static_cast<size_t>(index)] = newKey;
  return true;
}

// Under Linux the raw key code is the kernel's input code plus 8. Raw 38 is input 30, which is
// scan code 0x1E, the key "A"; raw 111 is input 103, which the table turns into 0x148, "Up".
int ScanCodeFromRawKey(unsigned rawKeyCode) {
  // Smaller values would wrap round in the unsigned subtraction.
  if (rawKeyCode < 8) return 0;
  const unsigned input = rawKeyCode - 8;  // the Linux input code
  // Input codes 1-83 and 86-88 are the set-1 scan codes of the same keys.
  if ((input >= 1 && input <= 83) || (input >= 86 && input <= 88)) return static_cast<int>(input);
  struct Extended {
    unsigned input;
    int code;
  };
  // Some of these codes have no name in the tables above, such as 0x137 and 0x64, so BaseKeyName
  // rejects them. The Windows and menu keys are listed so that the dialog can recognise and ignore
  // them.
  static constexpr Extended kExtended[] = {
      {96, 0x11C},   // keypad Enter
      {97, 0x11D},   // right Ctrl
      {98, 0x135},   // keypad /
      {99, 0x137},   // Print Screen (SysRq)
      {100, 0x138},  // right Alt
      {102, 0x147},  // Home
      {103, 0x148},  // Up
      {104, 0x149},  // Page Up
      {105, 0x14B},  // Left
      {106, 0x14D},  // Right
      {107, 0x14F},  // End
      {108, 0x150},  // Down
      {109, 0x151},  // Page Down
      {110, 0x152},  // Insert
      {111, 0x153},  // Delete
      {117, 0x59},   // keypad =
      {125, 0x15B},  // left Windows key
      {126, 0x15C},  // right Windows key
      {127, 0x15D},  // menu key
      {183, 0x64},   // F13
      {184, 0x65},   // F14
      {185, 0x66},   // F15
      {186, 0x67},   // F16
      {187, 0x68},   // F17
      {188, 0x69},   // F18
      {189, 0x6A},   // F19
      {190, 0x6B},   // F20
      {191, 0x6C},   // F21
      {192, 0x6D},   // F22
      {193, 0x6E},   // F23
      {194, 0x76},   // F24
  };
  for (const Extended& e : kExtended)
    if (e.input == input) return e.code;
  // 0 has no key name, so callers treat an unknown key as unusable.
  return 0;
}

}  // namespace keys
