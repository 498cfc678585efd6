// Snapshots of the host frame into the folder VRNH_SNAPSHOT_DIR: periodic
// ones while the picture changes (with an optional faster interval inside a
// window of the emulated clock), slower ones while it stands still, and
// tagged ones on request.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_internal.h"

namespace {

constexpr uint64_t NS_PER_MS = 1'000'000;
constexpr double DEFAULT_INTERVAL_MS = 1000;
constexpr double MAX_INTERVAL_MS = 1e12;  // keeps the interval in nanoseconds within 64 bits
constexpr size_t MAX_TAG = 64;            // keeps the file name within every platform's limit

// Settings read at the first changed frame.
struct snap_settings {
  bool read = false;
  std::string dir;  // empty: no periodic snapshots
  uint64_t interval_ns = 0;
  bool fast = false;
  double fast_from_s = 0, fast_to_s = 0;
  uint64_t fast_interval_ns = 0;
};
snap_settings g_settings;

int g_snap_n = 0;             // snapshots written
uint64_t g_snap_last_ns = 0;  // platform time of the last attempt
bool g_snap_any = false;      // a snapshot was attempted: the interval applies from then on
host_png_write_fn g_png_writer = nullptr;

const char* env_dir() {
  const char* v = std::getenv("VRNH_SNAPSHOT_DIR");
  return v && *v ? v : nullptr;
}

// A whole decimal number; false when there is none or anything follows it.
bool parse_number(const char* s, const char** end, double* out) {
  char* e = nullptr;
  double v = std::strtod(s, &e);
  if (e == s || !std::isfinite(v)) return false;
  *end = e;
  *out = v;
  return true;
}

uint64_t ms_to_ns(double ms) { return static_cast<uint64_t>(std::fmin(ms, MAX_INTERVAL_MS) * NS_PER_MS); }

// VRNH_SNAPSHOT_MS: a number of milliseconds above 0, else 1000.
uint64_t env_interval_ns() {
  const char* v = std::getenv("VRNH_SNAPSHOT_MS");
  const char* end = nullptr;
  double ms = 0;
  if (!v || !parse_number(v, &end, &ms) || *end != '\0' || !(ms > 0)) ms = DEFAULT_INTERVAL_MS;
  return ms_to_ns(ms);
}

// VRNH_SNAPSHOT_FAST: "a-b:ms" or "a-b" (ms 0), seconds of the emulated clock.
void read_fast(snap_settings& s) {
  s.fast = false;
  const char* v = std::getenv("VRNH_SNAPSHOT_FAST");
  if (!v) return;
  const char* p = nullptr;
  double a = 0, b = 0, ms = 0;
  if (!parse_number(v, &p, &a) || *p != '-') return;
  if (!parse_number(p + 1, &p, &b)) return;
  if (*p == ':') {
    if (!parse_number(p + 1, &p, &ms) || ms < 0) return;
  }
  if (*p != '\0') return;
  s.fast = true;
  s.fast_from_s = a;
  s.fast_to_s = b;
  s.fast_interval_ns = ms_to_ns(ms);
}

void read_settings() {
  g_settings.read = true;
  const char* dir = env_dir();
  g_settings.dir = dir ? dir : "";
  g_settings.interval_ns = env_interval_ns();
  read_fast(g_settings);
}

bool interval_passed(uint64_t now, uint64_t interval) {
  return now >= g_snap_last_ns && now - g_snap_last_ns >= interval;
}

// Only letters, digits, '_' and '-' of a tag reach the file name.
std::string safe_tag(const char* tag) {
  std::string out;
  for (const char* p = tag; p && *p && out.size() < MAX_TAG; ++p) {
    char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      out += c;
  }
  return out;
}

// Writes the host frame as "<dir>/snapNNNN[_tag].png", or as the same name
// ending in ".bmp" when the PNG cannot be written. True when a file was
// written.
bool save(const char* dir, const char* tag, uint64_t now) {
  const int w = g_host.frame_w, h = g_host.frame_h;
  if (!g_host.frame || w <= 0 || h <= 0) return false;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(g_host.frame, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;  // skipped, not counted

  char number[32];
  std::snprintf(number, sizeof number, "snap%04d", g_snap_n);
  std::string base = std::string(dir) + "/" + number;
  std::string t = safe_tag(tag);
  if (!t.empty()) base += "_" + t;

  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t px = g_host.frame[i];
    rgb[i * 3] = static_cast<uint8_t>(px >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(px >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(px);
  }
  std::string name = base + ".png";
  bool written = g_png_writer && g_png_writer(name.c_str(), w, h, rgb.data());
  if (!written) {
    name = base + ".bmp";
    written = SDL_SaveBMP(surface, name.c_str()) == 0;
  }
  SDL_FreeSurface(surface);

  // A failed attempt still starts the interval, so that an unwritable
  // folder is not retried at every frame; it is neither counted nor traced.
  g_snap_any = true;
  g_snap_last_ns = now;
  if (!written) return false;
  ++g_snap_n;
  host_tracef("[host] snapshot %s\n", name.c_str());
  return true;
}

}  // namespace

void host_snapshot_after_compose(bool changed, uint64_t now_ns) {
  if (changed) {
    if (!g_settings.read) read_settings();
    if (g_settings.dir.empty()) return;
    uint64_t interval = g_settings.interval_ns;
    if (g_settings.fast) {
      const double t = static_cast<double>(host_ns()) / 1e9;
      if (t >= g_settings.fast_from_s && t <= g_settings.fast_to_s) interval = g_settings.fast_interval_ns;
    }
    if (!g_snap_any || interval_passed(now_ns, interval)) save(g_settings.dir.c_str(), nullptr, now_ns);
    return;
  }
  // An unchanged picture: the plain interval, its settings read afresh.
  if (!g_snap_any) return;
  const char* dir = env_dir();
  if (dir && interval_passed(now_ns, env_interval_ns())) save(dir, nullptr, now_ns);
}

void host_set_png_writer(host_png_write_fn fn) { g_png_writer = fn; }

int host_snapshot_now(const char* tag) {
  const char* dir = env_dir();
  if (!dir) return 0;
  // A change composed here would otherwise never reach the window: the
  // pump's next composition would report no change.
  if (g_host.frame_source && g_host.frame && g_host.frame_source(g_host.frame)) g_host.repaint = true;
  return save(dir, tag, host_now_ns()) ? 1 : 0;
}

void host_snapshot_reset() {
  g_settings = snap_settings{};
  g_snap_n = 0;
  g_snap_last_ns = 0;
  g_snap_any = false;
}
