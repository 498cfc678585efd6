#include "core/name_match.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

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

namespace {

// A folder's entries as read at one time, with the folder's modification
// time then. The game opens the same absent files again and again (the
// data modules a table probes, nine at every open); a listing kept saves
// reading the whole folder each time.
struct Listing {
  fs::file_time_type mtime;
  std::vector<std::string> names;
};
std::mutex listings_mutex;
std::unordered_map<std::string, Listing> listings;

// A listing is kept only when the folder's time lies well before the read:
// a change made within the same tick of the file system's clock would not
// move the time, and the kept listing would miss the new entry. A time in
// whole seconds comes from a coarse file system (two-second steps, say); a
// finer one ticks in milliseconds at most.
constexpr auto SETTLED_COARSE = std::chrono::seconds(3);
constexpr auto SETTLED_FINE = std::chrono::milliseconds(100);

bool settled(fs::file_time_type mtime) {
  const auto since_epoch = mtime.time_since_epoch();
  const bool whole_second = since_epoch % std::chrono::seconds(1) == fs::file_time_type::duration::zero();
  return fs::file_time_type::clock::now() - mtime > (whole_second ? SETTLED_COARSE : SETTLED_FINE);
}

std::vector<std::string> read_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// The folder's entries: the kept listing while the folder's time is
// unchanged, else a fresh read (kept when the time has settled).
std::vector<std::string> folder_names(const std::string& folder, const fs::path& dir) {
  std::error_code ec;
  const fs::file_time_type mtime = fs::last_write_time(dir, ec);
  if (ec) return read_names(dir);
  {
    const std::lock_guard<std::mutex> lock(listings_mutex);
    const auto it = listings.find(folder);
    if (it != listings.end() && it->second.mtime == mtime) return it->second.names;
  }
  std::vector<std::string> names = read_names(dir);
  if (settled(mtime)) {
    const std::lock_guard<std::mutex> lock(listings_mutex);
    listings[folder] = Listing{mtime, names};
  }
  return names;
}

}  // namespace

void name_match_forget() {
  const std::lock_guard<std::mutex> lock(listings_mutex);
  listings.clear();
}

std::optional<std::string> name_match_find(const std::string& folder, const char* name) {
  const fs::path dir(folder);
  fs::path exact = dir / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact.string();
  std::string best;
  for (const std::string& entry : folder_names(folder, dir))
    if (name_match_same(entry, name) && (best.empty() || entry < best)) best = entry;
  if (!best.empty()) return (dir / best).string();
  return std::nullopt;
}
