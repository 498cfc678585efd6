#include "launcher/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include "launcher/key_table.h"

namespace {

std::string ConfigHome() {
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  return "/tmp";
}

// Kept to the end of the process; a pointer in a static stays reachable.
wxFileConfig* g_store = nullptr;

wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
std::string ToUtf8(const wxString& s) { return std::string(s.utf8_str()); }

// Writes flush at once. A folder or file that cannot be written is not
// reported: the launcher goes on with the values it holds, and the
// configuration library's own error messages are held back so that every
// write of an unwritable file does not pop up a box.
void Flush() {
  wxLogNull quiet;
  Settings().Flush();
}

}  // namespace

std::string SettingsFolder() {
  std::string folder = ConfigHome() + "/Varnholt Enhanced";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string SettingsKeyPath(const char* group, const char* key) { return std::string("/") + group + "/" + key; }

wxFileConfig& Settings() {
  if (!g_store) {
    wxLogNull quiet;
    const std::string file = SettingsFolder() + "/settings.ini";
    g_store = new wxFileConfig(wxEmptyString, wxEmptyString, FromUtf8(file), wxEmptyString,
                               wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
  }
  return *g_store;
}

void ForgetSettingsStore() {
  wxLogNull quiet;  // a store that could not be written tries once more
  delete g_store;
  g_store = nullptr;
}

int ReadInt(const char* group, const char* key, int def) {
  wxString text;
  if (!Settings().Read(FromUtf8(SettingsKeyPath(group, key)), &text)) return def;
  text.Trim(true).Trim(false);
  long long v = 0;
  if (!text.ToLongLong(&v)) return def;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void WriteInt(const char* group, const char* key, int value) {
  Settings().Write(FromUtf8(SettingsKeyPath(group, key)), static_cast<long>(value));
  Flush();
}

std::string ReadString(const char* group, const char* key, const std::string& def) {
  wxString text;
  if (!Settings().Read(FromUtf8(SettingsKeyPath(group, key)), &text)) return def;
  return ToUtf8(text);
}

void WriteString(const char* group, const char* key, const std::string& value) {
  Settings().Write(FromUtf8(SettingsKeyPath(group, key)), FromUtf8(value));
  Flush();
}

int StoredSettings::ReadInt(const char* group, const char* key, int def) const { return ::ReadInt(group, key, def); }
std::string StoredSettings::ReadString(const char* group, const char* key, const std::string& def) const {
  return ::ReadString(group, key, def);
}

void SaveWindowPosition(const char* name, wxTopLevelWindow* window) {
  if (window->IsIconized()) return;
  const wxPoint p = window->GetPosition();
  WriteString("Windows", name, FormatWindowPosition(p.x, p.y));
}

bool RestoreWindowPosition(const char* name, wxTopLevelWindow* window) {
  int x = 0, y = 0;
  if (!ParseWindowPosition(ReadString("Windows", name, ""), &x, &y)) return false;
  const wxSize size = window->GetSize();
  auto onDisplay = [](int px, int py) { return wxDisplay::GetFromPoint(wxPoint(px, py)) != wxNOT_FOUND; };
  if (!WindowPositionUsable(x, y, size.x, onDisplay)) return false;
  window->Move(x, y);
  return true;
}

namespace keys {

std::vector<int> LoadKeys() { return LoadKeys(StoredSettings()); }

void SaveKeys(const std::vector<int>& keys) {
  for (size_t i = 0; i < ActionTable.size() && i < keys.size(); ++i) WriteInt("Keys", ActionTable[i].id, keys[i]);
}

}  // namespace keys
