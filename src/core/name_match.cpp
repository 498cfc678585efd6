#include "core/name_match.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool name_match_plain(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

bool name_match_same(const std::string& a, const char* b) {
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

std::optional<std::string> name_match_find(const std::string& folder, const char* name) {
  const fs::path dir(folder);
  fs::path exact = dir / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact.string();
  std::string best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (name_match_same(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  if (!best.empty()) return (dir / best).string();
  return std::nullopt;
}
