// The cockpit's screen geometry: the view bottom line that keeps the
// cockpit and the 3D view above the recorder's panel, the clip rectangle
// down to it, and the 3D window of each view from the player's aircraft
// record.
#include "flight/cockpit.h"

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/frame_links.h"
#include "world/sky_draw.h"

namespace {

int16_t cpg_rdi(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void cpg_wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }

}  // namespace

namespace {
// The frame rendering reaches the window limit and the full-screen flag
// through its table.
[[maybe_unused]] const int cockpit_links_registered = [] {
  frame_shell.limit_window = limit_window;
  frame_shell.fullscreen_view = fullscreen_view;
  return 1;
}();
}  // namespace

int16_t set_panel_top(int16_t row) {
  const int16_t last = static_cast<int16_t>(drv_rdi16(DRV_SCR_H) - 1);
  cpg_wr(KV_VIEW_BOTTOM, row);
  ds_wr8(KV_FULL_SCREEN, row >= last ? 1 : 0);
  return last;
}

int16_t fullscreen_view() { return ds_rd8(KV_FULL_SCREEN); }

int16_t clip_to_view() {
  if (view_window.clip_to_view) return view_window.clip_to_view();
  if (ds_rd8(KV_FULL_SCREEN) != 0) return drv_rdi16(DRV_CLIP_Y2);
  if (drv_rd8(DRV_CLIP_ON) == 0) {
    drv_wr16(DRV_CLIP_X1, 0);
    drv_wr16(DRV_CLIP_X2, static_cast<uint16_t>(drv_rdi16(DRV_SCR_W) - 1));
    drv_wr16(DRV_CLIP_Y1, 0);
  }
  drv_wr16(DRV_CLIP_Y2, ds_rd16(KV_VIEW_BOTTOM));
  drv_wr8(DRV_CLIP_ON, 1);
  return drv_rdi16(DRV_CLIP_Y2);
}

void limit_window(uint16_t window) {
  const auto top_at = static_cast<uint16_t>(window + 12), height_at = static_cast<uint16_t>(window + 16);
  const int bottom = cpg_rdi(KV_VIEW_BOTTOM);
  const int top = cpg_rdi(top_at);
  if (top + cpg_rdi(height_at) - 1 > bottom) cpg_wr(height_at, bottom - top + 1);
}

int16_t cockpit_view_window(uint16_t rect) {
  if (view_window.cockpit_view_window) return view_window.cockpit_view_window(rect);
  cpg_wr(rect, 0);
  cpg_wr(static_cast<uint16_t>(rect + 2), 0);
  cpg_wr(static_cast<uint16_t>(rect + 4), PAGE_W);
  const int16_t v = kv_seam().view_get();
  if (v < 0 || v > 3) {
    cpg_wr(static_cast<uint16_t>(rect + 6), OUTSIDE_WINDOW_H);
    return OUTSIDE_CENTRE;
  }
  const uint16_t aircraft = plane_aircraft_rec(ds_rd16(KV_PLAYER_PLANE));
  cpg_wr(static_cast<uint16_t>(rect + 6), cpg_rdi(static_cast<uint16_t>(aircraft + AC_WINDOW_H + 2 * v)));
  return cpg_rdi(static_cast<uint16_t>(aircraft + AC_CENTRE_ROW + 2 * v));
}

void cockpit_force_rebuild() {
  cpg_wr(KV_CP_REBUILD_COUNT, 2);
  ds_wr8(KV_CP_FORCED_REBUILD, 1);
}

void cockpit_leave_stub() {}

const cockpit_calls_t cockpit_calls_default = {cockpit_load, cockpit_unload, lso_load, lso_free, cockpit_leave};
