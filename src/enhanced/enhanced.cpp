// The enhanced view's settings, fixed once at start-up from the command
// line, the small queries other subsystems make, the view-tag store and the
// timing report.
//
// With the view off (--classic) the set-up calls put in the values under
// which the system behaves as the DOS game did. Before the set-up the view is
// off too, so code that runs without it (the tests of other subsystems) sees
// the game's own 320x200 picture and no tag buffer.
#include "enhanced/enhanced.h"

#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include "core/host/host.h"

namespace {

bool g_enabled = false;
bool g_lod_on = false;
bool g_pass_on = false;
bool g_dots_on = false;
double g_plane_scale = 1.0;

// One tag byte per byte of the emulated VGA memory, for the whole run.
uint8_t g_tag_store[ENH_VTAG_BYTES];

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- Timing report ----
constexpr const char* PROF_NAMES[ENH_PROF_SLOTS] = {"scene",  "pass",    "copy",
                                                     "render", "resolve", "compose"};
constexpr uint64_t PROF_PERIOD_NS = 1'999'999'999;

bool g_prof_read = false;
bool g_prof_on = false;
bool g_prof_has_time = false;
uint64_t g_prof_time = 0;
uint64_t g_prof_sum[ENH_PROF_SLOTS];
uint64_t g_prof_count[ENH_PROF_SLOTS];

void prof_clear() {
  for (int i = 0; i < ENH_PROF_SLOTS; ++i) g_prof_sum[i] = g_prof_count[i] = 0;
}

void prof_report() {
  char line[512];
  int n = std::snprintf(line, sizeof line, "[enh prof]");
  for (int i = 0; i < ENH_PROF_SLOTS; ++i) {
    const double mean = g_prof_count[i] ? static_cast<double>(g_prof_sum[i]) / 1e6 /
                                              static_cast<double>(g_prof_count[i])
                                        : 0.0;
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %s %.2fms x%llu",
                       PROF_NAMES[i], mean, static_cast<unsigned long long>(g_prof_count[i]));
  }
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace

int enh_scale = 1;
int enh_aa = 1;
bool enh_wide = false;
int enh_view_dist = 1;
bool enh_haze = false;
int enh_dots_range = 12, enh_dots_alt = 8000, enh_dots_size = 100, enh_dots_full = 4096,
    enh_dots_near = 25, enh_dots_scatter = 40, enh_dots_far = 2, enh_dots_fade = 60,
    enh_dots_speckle = 3, enh_dots_far_bright = 60, enh_dots_edge = 35, enh_dots_cover = 8;
int enh_hitbox_size = 100;
uint8_t* enh_vtag = nullptr;
uint8_t enh_vclass = 0;
int enh_wire = 0;

void enh_init(bool on, int res_scale, int aa, bool wide) {
  g_enabled = on;
  if (on) {
    enh_scale = clamp(res_scale, 1, 8);
    enh_aa = clamp(aa, 1, 4);
    enh_wide = wide;
    enh_vtag = g_tag_store;
  } else {
    enh_scale = 1;
    enh_aa = 1;
    enh_wide = false;
    enh_vtag = nullptr;
  }
  std::memset(g_tag_store, 0, sizeof g_tag_store);
}

void enh_init_stage2(int view_dist, bool lod, bool haze) {
  if (g_enabled) {
    enh_view_dist = clamp(view_dist, 1, 8);
    g_lod_on = lod;
    enh_haze = haze;
    g_pass_on = lod || view_dist > 1;
  } else {
    enh_view_dist = 1;
    g_lod_on = false;
    enh_haze = false;
    g_pass_on = false;
  }
}

void enh_init_dots(bool on, int range, int alt, int size, int full, int near, int scatter,
                   int far, int fade, int speckle, int far_bright, int edge, int cover) {
  // The values are kept even with the view off; only the switch follows it.
  g_dots_on = on && g_enabled;
  enh_dots_range = clamp(range, 1, 64);
  enh_dots_alt = clamp(alt, 0, 30000);
  enh_dots_size = clamp(size, 10, 400);
  enh_dots_full = clamp(full, 0, 16384);
  enh_dots_near = clamp(near, 5, 100);
  enh_dots_scatter = clamp(scatter, 0, 100);
  enh_dots_far = clamp(far, 0, 3);
  enh_dots_fade = clamp(fade, 0, 100);
  enh_dots_speckle = clamp(speckle, 0, 40);
  enh_dots_far_bright = clamp(far_bright, 0, 100);
  enh_dots_edge = clamp(edge, 5, 100);
  enh_dots_cover = clamp(cover, 1, 50);
}

void enh_init_planes(int plane_size, int hitbox_size) {
  if (g_enabled) {
    g_plane_scale = clamp(plane_size, 10, 100) / 100.0;
    enh_hitbox_size = clamp(hitbox_size, 10, 400);
  } else {
    g_plane_scale = 1.0;
    enh_hitbox_size = 100;
  }
}

bool enh_enabled() { return g_enabled; }
bool enh_lod_on() { return g_lod_on; }
bool enh_pass_on() { return g_pass_on; }
bool enh_dots_on() { return g_dots_on; }
double enh_plane_scale() { return g_plane_scale; }

void enh_frame_size(int* width, int* height, int* side, int* width43) {
  *width = (enh_wide ? 426 : 320) * enh_scale;
  *height = 200 * enh_scale;
  *side = enh_wide ? 53 * enh_scale : 0;
  *width43 = 320 * enh_scale;
}

void enh_vram_cleared() {
  if (enh_vtag) std::memset(enh_vtag, 0, ENH_VTAG_BYTES);
}

void enh_prof(int slot, uint64_t ns) {
  if (!g_prof_read) {
    g_prof_read = true;
    const char* v = std::getenv("VRNH_ENH_PROF");
    g_prof_on = v && v[0] && v[0] != '0';
  }
  if (!g_prof_on || slot < 0 || slot >= ENH_PROF_SLOTS) return;
  g_prof_sum[slot] += ns;
  ++g_prof_count[slot];

  const uint64_t now = host_ns();
  // The emulated clock steps back when it is re-based: start a new period
  // then rather than reading the step as a very long one.
  if (!g_prof_has_time || now < g_prof_time) {
    g_prof_has_time = true;
    g_prof_time = now;
    return;
  }
  if (now - g_prof_time > PROF_PERIOD_NS) {
    prof_report();
    prof_clear();
    g_prof_time = now;
  }
}

void enh_reset() {
  enh_init(false, 1, 1, false);
  enh_init_stage2(1, false, false);
  enh_init_dots(false, 12, 8000, 100, 4096, 25, 40, 2, 60, 3, 60, 35, 8);
  enh_init_planes(100, 100);
  enh_vclass = 0;
  enh_wire = 0;
  g_prof_read = g_prof_on = g_prof_has_time = false;
  g_prof_time = 0;
  prof_clear();
  enh_compose_reset();
  enh_keys_reset();
}
