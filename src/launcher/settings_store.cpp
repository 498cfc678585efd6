#include "launcher/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/toplevel.h>

#include "launcher/key_table.h"
#include "launcher/utf8_text.h"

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

// The settings file is UTF-8, read line by line as such: a byte that is no
// part of a valid UTF-8 sequence is read as a private-use character
// (U+100000 + the byte), which spoils the value it is in (read as missing),
// and is written back as that byte, so the lines the launcher does not
// change keep their bytes. A leading byte-order mark is skipped.
class SettingsFileConv : public wxMBConvUTF8 {
 public:
  SettingsFileConv() : wxMBConvUTF8(MAP_INVALID_UTF8_TO_PUA) {}
  size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const override {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (srcLen == wxNO_LEN ? std::strncmp(src, kBom, 3) == 0 : srcLen >= 3 && std::memcmp(src, kBom, 3) == 0) {
      src += 3;
      if (srcLen != wxNO_LEN) srcLen -= 3;
    }
    return wxMBConvUTF8::ToWChar(dst, dstLen, src, srcLen);
  }
  wxMBConv* Clone() const override { return new SettingsFileConv; }
};

// Where the toolkit's UTF-8 reader puts the bytes it can't read.
constexpr wxUint32 kBadBytesFirst = 0x100000, kBadBytesEnd = kBadBytesFirst + 256;

// A value holding a byte that was not UTF-8 is spoiled: it reads as
// missing. So is one holding what the toolkit's reader lets through but no
// Unicode character is: an encoded surrogate, a number past U+10FFFF.
bool Spoiled(const wxString& text) {
  for (wxUniChar c : text) {
    const wxUint32 u = c.GetValue();
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF || (u >= kBadBytesFirst && u < kBadBytesEnd)) return true;
  }
  return false;
}

// Kept to the end of the process; a pointer in a static stays reachable.
wxFileConfig* g_store = nullptr;
std::string g_file;     // the store's file
bool g_unsaved = false;  // the last flush failed: the file lacks changes
bool g_unread = false;   // the file is there but its read failed: never saved over

// Whether the file is there (or something in its place) but cannot be read
// whole. The configuration library takes such a file for an empty one, and
// its next save would put the launcher's few new values over all of the
// player's settings.
bool ReadFails(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[4096];
  ssize_t n = 0;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n > 0 || (n < 0 && errno == EINTR));
  ::close(fd);
  return n < 0;
}

// Writes flush at once. A folder or file that cannot be written is only
// noted (SettingsUnsaved): the launcher goes on with the values it holds,
// and the configuration library's own error messages are held back so that
// every write of an unwritable file does not pop up a box.
void Flush() {
  wxLogNull quiet;
  Settings();
  g_unsaved = g_unread || !Settings().Flush();
}

// The stored text; false when the key is missing or its value spoiled.
bool ReadValue(const char* group, const char* key, wxString* text) {
  return Settings().Read(FromUtf8(SettingsKeyPath(group, key)), text) && !Spoiled(*text);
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
    g_file = SettingsFolder() + "/settings.ini";
    // A file that cannot be read is kept as it is: the launcher goes on
    // with the defaults, its changes unsaved and told as such.
    g_unread = ReadFails(g_file);
    g_unsaved = g_unread;
    g_store = new wxFileConfig(wxEmptyString, wxEmptyString, FromUtf8(g_file), wxEmptyString,
                               wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS, SettingsFileConv());
  }
  return *g_store;
}

void ForgetSettingsStore() {
  wxLogNull quiet;  // a store that could not be written tries once more
  delete g_store;
  g_store = nullptr;
  g_unsaved = false;
}

const std::string& SettingsFile() {
  Settings();
  return g_file;
}

bool SettingsUnsaved() { return g_unsaved; }

int ReadInt(const char* group, const char* key, int def) {
  wxString text;
  if (!ReadValue(group, key, &text)) return def;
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
  if (!ReadValue(group, key, &text)) return def;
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
