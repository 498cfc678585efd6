// The DOS path mapping into the game folder.
#include "dos/dos_path.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/host/host.h"
#include "core/mem.h"
#include "core/name_match.h"

namespace fs = std::filesystem;

namespace {

char dp_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_ignoring_case(const std::string& a, const char* b) { return name_match_same(a, b); }

bool is_control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Characters that no host folder entry of a DOS name may hold: separators,
// the drive and stream mark, wildcards and the shell's quoting characters.
bool is_forbidden(char c) { return c != 0 && std::strchr("\\/:*?\"<>|", c) != nullptr; }

bool has_bad_char(const std::string& name) {
  for (char c : name)
    if (is_control(c) || is_forbidden(c)) return true;
  return false;
}

bool trailing_dot_or_blank(const std::string& name) {
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

// Names the host would open as a device whatever folder they are in. The
// four DOS devices (CON, AUX, NUL, PRN) are modelled by the file services
// themselves. Bytes B9h, B2h, B3h: the superscript digits one, two, three.
bool host_device_name(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = dp_upper(c);
  if (base == "CLOCK$" || base == "CONIN$" || base == "CONOUT$") return true;
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const auto d = static_cast<unsigned char>(base[3]);
  return (d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
}

}  // namespace

std::string dos_path_copy(uint16_t near_path) {
  std::string s;
  for (size_t i = 0; i < DOS_PATH_COPY_MAX; ++i) {
    const uint8_t c = ds_rd8(static_cast<uint16_t>(near_path + i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

int dos_components(const char* path, std::string comps[DOS_MAX_COMPONENTS]) {
  std::string p;
  for (size_t i = 0; i < DOS_PATH_MAX && path[i] != 0; ++i) p += path[i];
  for (char& c : p)
    if (c == '/') c = '\\';
  size_t at = 0;
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) at = 2;
  const size_t inst = sizeof DOS_INSTALL_DIR - 1;
  if (p.size() - at >= inst && same_ignoring_case(p.substr(at, inst), DOS_INSTALL_DIR) &&
      (p.size() - at == inst || p[at + inst] == '\\'))
    at += inst;

  int n = 0;
  while (at < p.size()) {
    if (p[at] == '\\') {
      ++at;
      continue;
    }
    size_t end = p.find('\\', at);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(at, std::min(end - at, DOS_COMPONENT_MAX));
    at = end;
    if (comp == ".") continue;
    if (comp == "..") {
      if (n > 0) --n;
      continue;
    }
    if (n == DOS_MAX_COMPONENTS) return -1;
    comps[n++] = std::move(comp);
  }
  return n;
}

std::optional<std::string> find_in_dir(const std::string& dir, const std::string& name) {
  if (!name_match_plain(name.c_str()) || has_bad_char(name) || trailing_dot_or_blank(name)) return std::nullopt;
  return name_match_find(dir, name.c_str());
}

uint16_t dos_create_refusal(const std::string& name) {
  if (has_bad_char(name) || trailing_dot_or_blank(name)) return DOSERR_PATH_NOT_FOUND;
  if (host_device_name(name)) return DOSERR_ACCESS_DENIED;
  return 0;
}

std::optional<std::string> dos_host_path(const char* path, bool create, uint16_t* refusal) {
  std::string comps[DOS_MAX_COMPONENTS];
  const int n = dos_components(path, comps);
  if (n <= 0) return std::nullopt;
  if (create) {
    if (const uint16_t why = dos_create_refusal(comps[n - 1])) {
      if (refusal) *refusal = why;
      return std::nullopt;
    }
  }
  std::string at = host_game_dir();
  std::error_code ec;
  for (int i = 0; i < n; ++i) {
    if (auto found = find_in_dir(at, comps[i])) {
      at = std::move(*found);
      continue;
    }
    if (!create || i != n - 1 || !fs::is_directory(at, ec)) return std::nullopt;
    // A new entry about to be made: no kept folder listing may miss it.
    name_match_forget();
    std::string name = comps[i];
    for (char& c : name) c = dp_upper(c);
    return (fs::path(at) / name).string();
  }
  // An existing last entry that is a link to nothing: creating through it
  // would make a file wherever the link points.
  if (create && fs::is_symlink(fs::symlink_status(at, ec)) && !fs::exists(at, ec)) {
    if (refusal) *refusal = DOSERR_ACCESS_DENIED;
    return std::nullopt;
  }
  return at;
}
