// Files of the game folder, found by their plain names.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/host/host.h"
#include "core/host/host_internal.h"
#include "core/name_match.h"

namespace fs = std::filesystem;

// Turns plain names into paths under g_host.game_dir; names failing the plain check give nothing,
// even with keep_missing, which only covers files not found.
std::optional<std::string> host_game_path(const char* name, bool keep_missing) {
  if (!name_match_plain(name)) return std::nullopt;
  if (auto found = name_match_find(g_host.game_dir, name)) return found;
  if (keep_missing) return (fs::path(g_host.game_dir) / name).string();
  return std::nullopt;
}

// Every failure gives -1, so 0 means an empty file.
long long host_game_file_size(const char* name) {
  auto path = host_game_path(name, false);
  if (!path) return -1;
  std::error_code ec;
  auto size = fs::file_size(*path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// Points into g_host.game_dir, so changing that string can invalidate it.
const char* host_game_dir() { return g_host.game_dir.c_str(); }
