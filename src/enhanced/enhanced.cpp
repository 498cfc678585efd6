// The enhanced view's settings, fixed once at start-up from the command
// line, the small queries other subsystems make, the view-tag store and the
// timing report.
//
// With the view off (--classic) the set-up calls put in the values under
// which the system behaves as the DOS game did. Before the set-up the view is
// off too, so code that runs without it (the tests of other subsystems) sees
// the game's own 320x200 picture and no tag buffer.
#include "enhanced/enhanced.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/ground_dots.h"

#include <cstdio>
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
constexpr int dots_def(ground_dot_index i) { return ground_dot_options[i].def; }
int enh_dots_range = dots_def(DOTS_RANGE), enh_dots_alt = dots_def(DOTS_ALT), enh_dots_size = dots_def(DOTS_SIZE),
    enh_dots_full = dots_def(DOTS_FULL), enh_dots_near = dots_def(DOTS_NEAR),
    enh_dots_scatter = dots_def(DOTS_SCATTER), enh_dots_far = dots_def(DOTS_FAR), enh_dots_fade = dots_def(DOTS_FADE),
    enh_dots_speckle = dots_def(DOTS_SPECKLE), enh_dots_far_bright = dots_def(DOTS_FAR_BRIGHT),
    enh_dots_edge = dots_def(DOTS_EDGE), enh_dots_cover = dots_def(DOTS_COVER);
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
  enh_dots_range = ground_dot_clamp(DOTS_RANGE, range);
  enh_dots_alt = ground_dot_clamp(DOTS_ALT, alt);
  enh_dots_size = ground_dot_clamp(DOTS_SIZE, size);
  enh_dots_full = ground_dot_clamp(DOTS_FULL, full);
  enh_dots_near = ground_dot_clamp(DOTS_NEAR, near);
  enh_dots_scatter = ground_dot_clamp(DOTS_SCATTER, scatter);
  enh_dots_far = ground_dot_clamp(DOTS_FAR, far);
  enh_dots_fade = ground_dot_clamp(DOTS_FADE, fade);
  enh_dots_speckle = ground_dot_clamp(DOTS_SPECKLE, speckle);
  enh_dots_far_bright = ground_dot_clamp(DOTS_FAR_BRIGHT, far_bright);
  enh_dots_edge = ground_dot_clamp(DOTS_EDGE, edge);
  enh_dots_cover = ground_dot_clamp(DOTS_COVER, cover);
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
    g_prof_on = host_env_flag("VRNH_ENH_PROF");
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
  enh_init_dots(false, dots_def(DOTS_RANGE), dots_def(DOTS_ALT), dots_def(DOTS_SIZE), dots_def(DOTS_FULL),
                dots_def(DOTS_NEAR), dots_def(DOTS_SCATTER), dots_def(DOTS_FAR), dots_def(DOTS_FADE),
                dots_def(DOTS_SPECKLE), dots_def(DOTS_FAR_BRIGHT), dots_def(DOTS_EDGE), dots_def(DOTS_COVER));
  enh_init_planes(100, 100);
  enh_vclass = 0;
  enh_wire = 0;
  g_prof_read = g_prof_on = g_prof_has_time = false;
  g_prof_time = 0;
  prof_clear();
  enh_compose_reset();
  enh_render_reset();
  enh_keys_reset();
  enh_capture_reset();
  enh_pass_reset();
}
