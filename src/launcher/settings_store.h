// The settings file "settings.ini" in "Varnholt Enhanced" under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), in UTF-8. One
// store, read once at its first use; every write is flushed to the file at
// once.
#pragma once

#include <string>
#include <vector>

#include "launcher/settings_model.h"

class wxFileConfig;
class wxTopLevelWindow;

// The configuration folder + "/Varnholt Enhanced", created (with missing
// parents) when it does not exist; failures are not reported.
std::string SettingsFolder();
std::string SettingsKeyPath(const char* group, const char* key);
wxFileConfig& Settings();
// Drops the store: the next access reads the file again (a new user of the
// process, such as the next test, starts from the file).
void ForgetSettingsStore();
// The settings file's path.
const std::string& SettingsFile();
// Whether the last write could not be saved to the file: the store holds
// changes that the file lacks (until a later write saves them all). A file
// whose read failed is never written: from its read on every change is
// unsaved.
bool SettingsUnsaved();

// The stored integer (saturated to the range of int), or def when the key
// is missing or its value is not a decimal integer; the stored text, or def
// when the key is missing. A value with a byte that is not UTF-8 counts as
// missing.
int ReadInt(const char* group, const char* key, int def);
void WriteInt(const char* group, const char* key, int value);
std::string ReadString(const char* group, const char* key, const std::string& def);
void WriteString(const char* group, const char* key, const std::string& value);

// The store as a reader for the settings records.
class StoredSettings : public SettingsReader {
 public:
  int ReadInt(const char* group, const char* key, int def) const override;
  std::string ReadString(const char* group, const char* key, const std::string& def) const override;
};

// Windows/<name> = "x,y"; nothing is written while the window is minimised.
void SaveWindowPosition(const char* name, wxTopLevelWindow* window);
// Moves the window to its stored place when that lies on a display.
bool RestoreWindowPosition(const char* name, wxTopLevelWindow* window);

namespace keys {
std::vector<int> LoadKeys();
void SaveKeys(const std::vector<int>& keys);
}  // namespace keys
