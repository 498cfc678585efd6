// Files of the game folder, found by their plain names.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/host/host.h"
#include "core/host/host_internal.h"

namespace fs = std::filesystem;

namespace {

// A single plain file name: no separator, no drive, not "." or "..".
bool plain_name(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

bool same_ignoring_case(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> host_game_path(const char* name, bool keep_missing) {
  if (!plain_name(name)) return std::nullopt;
  const fs::path dir(g_host.game_dir);
  fs::path exact = dir / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact.string();
  // The byte-wise smallest spelling that matches ignoring case, so that the
  // choice does not depend on the order of the folder's listing.
  std::string best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (same_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  if (!best.empty()) return (dir / best).string();
  if (keep_missing) return exact.string();
  return std::nullopt;
}

long long host_game_file_size(const char* name) {
  auto path = host_game_path(name, false);
  if (!path) return -1;
  std::error_code ec;
  auto size = fs::file_size(*path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

const char* host_game_dir() { return g_host.game_dir.c_str(); }
