// The recorder's trace and scripted pointer.
#include "flight/vcr_trace.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/host/host.h"
#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/vcr_pace.h"
#include "flight/time_base.h"  // KV_MISSION_CLOCK
#include "flight/vcr_play.h"
#include "sim/game_rng.h"
#include "sim/object_rec.h"

namespace {

constexpr uint16_t VT_KV_END_STATE_BYTE = 0x4E74;  // u8: why the flight ends
constexpr uint32_t FNV_BASIS = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;

// Set before the open is tried, so a trace file that fails to open is reported once and not tried
// again until vcr_switches_reset.
bool g_log_read = false;
FILE* g_log = nullptr;

bool g_mouse_read = false;
std::array<VcrMouseEntry, VCR_MOUSE_MAX> g_mouse{};
int g_mouse_n = 0;

uint32_t state_hash(uint16_t state) {
  std::array<uint8_t, RNG_TRACED_BYTES> b{};
  for (uint16_t i = 0; i < RNG_TRACED_BYTES; ++i) b[i] = ds_rd8(static_cast<uint16_t>(state + i));
  return vcr_fnv1a(b.data(), b.size());
}

// Reads an unsigned decimal fraction; false when no digit starts it.
bool read_seconds(const char*& p, double& out) {
  if (*p < '0' || *p > '9') return false;
  double v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      v += (*p++ - '0') * scale;
      scale /= 10;
    }
  }
  out = v;
  return true;
}

// A decimal integer in the 16-bit range, with an optional sign.
bool read_int(const char*& p, int16_t& out) {
  const bool neg = *p == '-';
  if (neg) ++p;
  if (*p < '0' || *p > '9') return false;
  long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // 32768 passes here so that "-32768" can be read; line by line the check also keeps v from
    // overflowing on long digit strings. The positive 32768 is refused after the sign is applied.
    if (v > 32768) return false;
  }
  if (neg) v = -v;
  if (v > 32767) return false;
  out = static_cast<int16_t>(v);
  return true;
}

}  // namespace

uint32_t vcr_fnv1a(const uint8_t* bytes, size_t n) {
  uint32_t h = FNV_BASIS;
  // The xor comes before the multiply, as FNV-1a requires, and the product wraps at 32 bits. Zero
  // bytes give the basis itself.
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
  return h;
}

bool vcr_log_enabled() {
  const char* v = std::getenv("VRNH_VCR_LOG");
  return v != nullptr && *v != 0;
}

void vcr_debug_log(const char* text, uint32_t number) {
  if (!g_log_read) {
    g_log_read = true;
    if (vcr_log_enabled()) {
      g_log = std::fopen(std::getenv("VRNH_VCR_LOG"), "a");
      if (g_log == nullptr) host_tracef("[vcr] trace file %s does not open\n", std::getenv("VRNH_VCR_LOG"));
    }
  }
  if (g_log == nullptr) return;
  const uint16_t player = ds_rd16(KV_PLAYER_PLANE);
  if (player == 0) {
    std::fprintf(g_log, "%s %lu (no player)\n", text, static_cast<unsigned long>(number));
  } else {
    auto i32 = [player](uint16_t f) { return static_cast<long>(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(player + f)))); };
    auto u16 = [player](uint16_t f) { return unsigned{ds_rd16(static_cast<uint16_t>(player + f))}; };
    std::fprintf(g_log, "%s %lu clk=%ld pos=%ld,%ld,%ld att=%u,%u,%u rng=%08lx,%08lx end=%u\n", text,
                 static_cast<unsigned long>(number), static_cast<long>(static_cast<int32_t>(ds_rd32(KV_MISSION_CLOCK))),
                 i32(OBJ_X), i32(OBJ_Y), i32(OBJ_ALT), u16(OBJ_PITCH), u16(OBJ_ROLL), u16(OBJ_HEADING),
                 static_cast<unsigned long>(state_hash(KV_RNG_SIM)),
                 static_cast<unsigned long>(state_hash(KV_RNG_GENERAL)), unsigned{ds_rd8(VT_KV_END_STATE_BYTE)});
  }
  // Flushed after each line, so the trace up to a sudden stop of the program is in the file.
  std::fflush(g_log);
}

// Entries have the form time:x,y with an optional ,hold, separated by semicolons.
// "1.5:100,50;3:10,20,0.5" gives two, the first with the default hold. The first malformed entry
// ends the parse, and those before it are kept.
int vcr_mouse_parse(const char* text, VcrMouseEntry* out, int max) {
  int n = 0;
  const char* p = text;
  while (p != nullptr && *p != 0 && n < max) {
    VcrMouseEntry e{0, 0, 0, VCR_MOUSE_HOLD_S};
    if (!read_seconds(p, e.time_s) || *p++ != ':' || !read_int(p, e.x) || *p++ != ',' || !read_int(p, e.y)) break;
    if (*p == ',' && !read_seconds(++p, e.hold_s)) break;
    if (*p != ';' && *p != 0) break;
    out[n++] = e;
    if (*p == ';') ++p;
  }
  return n;
}

void vcr_debug_mouse(uint16_t rec) {
  if (!g_mouse_read) {
    g_mouse_read = true;
    const char* v = std::getenv("VRNH_MOUSE");
    g_mouse_n = v != nullptr ? vcr_mouse_parse(v, g_mouse.data(), VCR_MOUSE_MAX) : 0;
  }
  if (g_mouse_n == 0) return;
  const double t = static_cast<double>(host_ns()) / 1e9;
  const VcrMouseEntry* hit = nullptr;
  // The last entry in list order whose time has come wins, not the one with the greatest time, so
  // a script must list its times in ascending order.
  for (int i = 0; i < g_mouse_n; ++i)
    if (g_mouse[static_cast<size_t>(i)].time_s <= t) hit = &g_mouse[static_cast<size_t>(i)];
  if (hit == nullptr) return;
  ds_wr16(static_cast<uint16_t>(rec + PTR_X), static_cast<uint16_t>(hit->x));
  ds_wr16(static_cast<uint16_t>(rec + PTR_Y), static_cast<uint16_t>(hit->y));
  // An entry at 2 s with a hold of 0.5 presses the button from 2 s up to, but not including, 2.5
  // s. The position stays in force until a later entry takes over.
  ds_wr16(static_cast<uint16_t>(rec + PTR_BUTTON), t < hit->time_s + hit->hold_s ? 1 : 0);
}

// Makes the next log or mouse call read its environment variable again. The old mouse entries may
// stay in the array because the zero count hides them.
void vcr_switches_reset() {
  if (g_log != nullptr) std::fclose(g_log);
  g_log = nullptr;
  g_log_read = false;
  g_mouse_read = false;
  g_mouse_n = 0;
  vcr_snap_reset();
  vcr_pace_reset();
}
