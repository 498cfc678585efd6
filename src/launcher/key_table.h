// The launcher's view of the game's key actions: labels and groups over the
// shared key-action table, key names, the keys the game keeps for itself,
// the load rule of stored keys, the --keys text, moving a key between
// actions, and the scan code of a pressed key. No toolkit code.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "enhanced/key_actions.h"

class SettingsReader;

namespace keys {

inline constexpr int kActionCount = KEY_ACTION_COUNT;

struct ActionRow {
  const char* id;  // from the shared key-action table
  const char* label;
  int defaultKey;  // from the shared key-action table
  int group;       // index into GroupNames
};
// Row i is action i everywhere: buttons, stored lists, --keys order.
extern const std::array<ActionRow, kActionCount> ActionTable;
extern const char* const GroupNames[3];

struct FixedKey {
  const char* key;
  const char* job;
};
inline constexpr int kFixedKeyCount = 7;
extern const FixedKey FixedKeys[kFixedKeyCount];

// Name of the key in bits 0-6 and the E0 bit, or null when it has none.
const char* BaseKeyName(int code);
// "Ctrl+Alt+Shift+W"; "(none)" when the base has no name.
std::string KeyText(int code);
// Empty when the game lets the code be bound, else why not.
std::string ReservedKeyMessage(int code);
// Index of the action with exactly this id, or -1.
int FindAction(const std::string& id);

std::vector<int> DefaultKeys();
// A stored value as it is loaded: 0 stays (no key); a value with bits
// outside the key-code bits, without a key name or reserved by the game
// becomes the default key.
int StoredKey(int value, int defaultKey);
// The Keys group, one entry per action id; missing entries are defaults.
std::vector<int> LoadKeys(const SettingsReader& in);
// The value of --keys: "id=0xHEX" for every entry that differs from its
// default, in table order, comma-separated; empty when none differs.
std::string KeysArgument(const std::vector<int>& keys);

// Gives action index the key newKey in the edited list. Every other action
// that has newKey (newKey not 0) is asked about in table order through
// askMove(other): yes clears that action's key, no stops without storing
// newKey. Returns whether newKey was stored.
bool ApplyKeyChange(std::vector<int>& pending, int index, int newKey, const std::function<bool(int other)>& askMove);

// The set-1 scan code, plus 100h for E0 keys, of the physical key that the
// X server (or a Wayland compositor) reports with this key code (the Linux
// input code + 8); 0 for keys without one.
int ScanCodeFromRawKey(unsigned rawKeyCode);

}  // namespace keys
