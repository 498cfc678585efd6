// The frame's 3D view.
#include "world/render_scene.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enhanced.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/frame_links.h"
#include "world/fx_pool.h"
#include "world/horizon.h"
#include "world/render_scene_test.h"
#include "world/render_view.h"
#include "world/r3d_camera.h"
#include "world/r3d_state.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/scene_outside.h"
#include "world/set_light.h"
#include "world/shape_attr.h"
#include "world/sky_draw.h"
#include "world/vec_math.h"

namespace {

// Builds a frame in a fixed order: window and camera, then light, clipping and sky, then a depth
// list of statics, movers, ordnance and effects that scene_draw finally draws. The steps talk
// through the data segment and the renderer state block, so each relies on what earlier ones left
// there, as the sky does on the camera's eye angles. The helpers decide which moving objects enter
// the list. When enh_pass_begin answers nonzero the body runs again, and a nonzero enh_pass leaves
// out far dots and clouds.
int16_t rs_rdi(uint16_t off) { return s16(ds_rd16(off)); }
far_ptr near_far(uint16_t off) { return make_far(cur_dgroup, off); }
// Moves the offset alone and keeps the segment, so the sum wraps at 64 KB.
far_ptr rs_at(far_ptr p, uint16_t field) { return make_far(far_seg(p), u16(far_off(p) + field)); }

// Object fields the frame reads.
constexpr uint16_t OBJ_FLAGS26 = 26;
constexpr uint8_t OBJ26_OUT = 0x01;
// In add_movers kind 1 takes the ship path and kind 0 the plane path; other kinds are listed
// without a distance test.
constexpr uint16_t RS_OBJ_KIND = 24;
constexpr uint16_t OBJ_FLIGHT = 52;
constexpr uint16_t FLIGHT_FLAGS = 59;
constexpr uint8_t FLIGHT_HELD = 0x02;
// In this code the bit lets a plane bypass the range, glare and far dot tests and go straight into
// the list.
constexpr uint16_t CLASS_SKIP_ONCE = 0x0100;
constexpr uint16_t CLASS_NOT_DRAWN = 0x2000;
constexpr uint16_t ORD_OWNER = 22;
constexpr uint16_t ORD_CLASS = 24;
constexpr uint16_t ORD_CLASS_MASK = 0x000F;

// Treats the byte as a counter, so a matching +1 and -1 bring back what was there: a 1 set by the
// view mode goes to 2 and back to 1.
void force_clip_add(int d) {
  const uint32_t a = r3d_state() + R3D_FORCE_CLIP;
  lin_wr8(a, static_cast<uint8_t>(lin_rd8(a) + d));
}

// Stretches the drawing range in the enhanced pass by shrinking the distance that is tested:
// 300000 at a factor of 2 counts as 150000, so a ship there is still drawn. A factor of zero or
// less leaves the distance alone and avoids a division by zero.
uint32_t pass_dist(uint32_t d) {
  return enh_pass != 0 && enh_view_dist > 0 ? d / static_cast<uint32_t>(enh_view_dist) : d;
}

// Planes and ships of the movers list; far dots for distant planes.
void add_movers(uint16_t u, int16_t sun) {
  const uint16_t list = ds_rd16(FXS_MOVERS);
  const int16_t n = rs_rdi(FXS_MOVER_COUNT);
  const uint16_t dots = ds_rd16(FXS_FAR_DOTS);
  const int16_t dot_max = rs_rdi(FXS_PLANE_COUNT);
  int16_t dot_next = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    const uint8_t kind = ds_rd8(u16(p + RS_OBJ_KIND));
    const uint16_t flight = ds_rd16(u16(p + OBJ_FLIGHT));
    if ((ds_rd8(u16(flight + FLIGHT_FLAGS)) & FLIGHT_HELD) != 0 && kind != 1) continue;
    const uint32_t d = ldist3(u, u16(p + FX_POS));
    const uint32_t dp = pass_dist(d);
    far_ptr obj = near_far(p);
    if (kind == 1) {
      if (dp > RS_SHIP_MAX_DIST) continue;
    } else if (kind == 0 && (ds_rd16(p) & CLASS_SKIP_ONCE) == 0) {
      const int64_t r = shape_radius_cached(ds_rd16(u16(p + FX_SHAPE)));
      // Ranges grow with size: a radius of 100 becomes a dot from 12800 and vanishes from 25600.
      // The product is taken in 64 bits so that it cannot overflow.
      if (int64_t{dp} >= RS_CUT_FACTOR * r) continue;
      if (ds_rd8(RS_REALISM_GLARE) != 0 &&
          render_scene_fn.sun_glare(u16(p + FX_POS), u, d, sun, ds_rd16(FXS_PLAYER_PLANE)) != 0)
        continue;
      if (int64_t{d} >= RS_FAR_DOT_FACTOR * r && enh_pass == 0) {
        // A plane-list's worth of records: a dot past them is not drawn.
        if (dot_next >= dot_max) continue;
        // The record stands in for the plane, with its shape and position and the aircraft's dot
        // colour. The list keeps a pointer to it, so the record must stay untouched until
        // scene_draw.
        const uint16_t rec = u16(dots + FARDOT_SIZE * dot_next++);
        ds_wr16(u16(rec + FARDOT_CLASS), FARDOT_CLASS_WORD);
        ds_wr16(u16(rec + FARDOT_SHAPE), ds_rd16(u16(p + FX_SHAPE)));
        for (uint16_t k = 0; k < LVEC_SIZE; ++k) ds_wr8(u16(rec + FARDOT_POS + k), ds_rd8(u16(p + FX_POS + k)));
        ds_wr16(u16(rec + FARDOT_COLOUR), ds_rd16(u16(fr_plane_aircraft_rec(p) + RS_AIRCRAFT_DOT_COLOUR)));
        obj = near_far(rec);
      }
    }
    // Sorts by the true distance and not the shrunken one, so the range factor cannot disturb the
    // depth order.
    list_add(obj, static_cast<int32_t>(d));
  }
}

void add_ordnance(uint16_t u) {
  const uint16_t pool = ds_rd16(FXS_ORDNANCE_POOL);
  if (pool == 0) return;
  const uint16_t flak = ds_rd8(RS_FLAK_CLASS);
  const uint16_t player = ds_rd16(FXS_PLAYER_PLANE);
  for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, e)) {
    if ((far_rd16(rs_at(e, ORD_CLASS)) & ORD_CLASS_MASK) == flak) {
      // Flak bursts are handed to their own test and are not added here as ordinary ordnance.
      flak_visible_test(e, u);
      continue;
    }
    if (far_rd16(rs_at(e, ORD_OWNER)) == player) {
      // The player's own ordnance is left out in views 2 and 3; that of other owners is still
      // added.
      const int16_t v = fr_view_get();
      if (v == 2 || v == 3) continue;
    }
    scene_add_dynamic(e);
  }
}

void add_effects() {
  const uint16_t pool = ds_rd16(KV_FX_POOL);
  if (pool == 0) return;
  for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, e)) scene_add_dynamic(e);
}

}  // namespace

// The sun-glare test is called through this table so that it can be replaced; the reset function
// puts the standard one back.
render_scene_fns render_scene_fn{kv_sun_glare_583c};
void render_scene_fns_reset() { render_scene_fn = render_scene_fns{kv_sun_glare_583c}; }

int16_t render_scene_body() {
  const uint16_t v = ds_rd16(KV_SORT_VIEW);
  const uint32_t s = r3d_state();
  // 1-2: window and camera.
  fr_limit_window(v);
  const int16_t c = cockpit_view_window(u16(v + VIEW_WIN_X));
  cam_begin_frame(v);
  if (ds_rd16(RS_VIEW_MODE) != 0) {
    // Written after cam_begin_frame, so that these values and not the camera's own are what the
    // later steps find.
    lin_wr16(s + R3D_CENTRE_Y, static_cast<uint16_t>(c));
    lin_wr8(s + R3D_FORCE_CLIP, 1);
  }
  // 3-5: light, clip rectangle.
  set_light(ds_rd16(RS_LIGHT_PITCH), ds_rd16(RS_LIGHT_HEADING));
  // Read after the window calls above, so that the clip rectangle follows any change they made to
  // it.
  const int16_t x = rs_rdi(u16(v + VIEW_WIN_X)), y = rs_rdi(u16(v + VIEW_WIN_Y));
  const int16_t w = rs_rdi(u16(v + VIEW_WIN_W)), h = rs_rdi(u16(v + VIEW_WIN_H));
  ds_wr8(layout_var(G_drv_clip_on), 1);
  ds_wr16(layout_var(G_drv_clip_x1), u16(x));
  ds_wr16(layout_var(G_drv_clip_y1), u16(y));
  // The edges are inclusive: y = 20 with a height of 100 ends at 119.
  ds_wr16(layout_var(G_drv_clip_y2), u16(y + h - 1));
  ds_wr16(layout_var(G_drv_clip_x2), u16(x + w - 1));
  clip_to_view();
  // Paired with the -1 after scene_draw under the same test; a return added between them would
  // leave the count raised.
  if (fr_fullscreen_view() == 0) force_clip_add(1);
  // 6: sky.
  const far_ptr celestial = ds_rd8(RS_NO_CELESTIAL) != 0 ? 0 : codeptr_far(RS_STUB_CELESTIAL);
  enh_scene_begin();
  draw_sky(rs_rdi(RS_SKY_ARG1), rs_rdi(RS_SKY_ARG2), s16(lin_rd16(s + R3D_EYE_ANGLES)),
           s16(lin_rd16(s + R3D_EYE_ANGLES + 2)), celestial);
  // 7: the player's own plane is hidden in the view modes.
  const uint16_t player = ds_rd16(FXS_PLAYER_PLANE);
  if ((ds_rd8(u16(player + OBJ_FLAGS26)) & OBJ26_OUT) == 0) {
    const uint16_t cls = ds_rd16(player);
    // The bit is set or cleared afresh on each run, so the plane reappears once the view mode
    // returns to 0. With OBJ26_OUT set the class word is left alone.
    ds_wr16(player, ds_rd16(RS_VIEW_MODE) != 0 ? u16(cls | CLASS_NOT_DRAWN) : u16(cls & ~CLASS_NOT_DRAWN));
  }
  // 8-10: the depth list's statics.
  ds_wr32(KV_SCENE_DRAW_FN, codeptr_far(RS_STUB_DRAW_OBJECT));
  ds_wr32(KV_SCENE_AFTER_FN, codeptr_far(RS_STUB_GROUND_DOTS));
  scene_begin(v);
  // Counts down one step per run and stops at 0. The gather below gets the value after this step.
  if (ds_rd16(RS_FREEZE) != 0) ds_wr16(RS_FREEZE, u16(rs_rdi(RS_FREEZE) - 1));
  if (overcast_split() != 0) {
    ds_wr16(KV_DEPTH_COUNT, 0);
    ds_wr16(KV_SCENE_LAYERED, 0);
    ds_wr16(KV_SCENE_DISTANT, 0);
    ds_wr16(RS_GROUND_HIDDEN, 1);
  } else {
    if (ds_rd16(RS_GROUND_HIDDEN) != 0) {
      // Overcast frames emptied the depth list, so the first frame with the ground back has to
      // rebuild it before gathering.
      scene_force_rebuild();
      ds_wr16(RS_GROUND_HIDDEN, 0);
    }
    scene_gather_static(static_cast<int16_t>(ds_rd8(RS_FREEZE)));
  }
  // 11-14: the moving part.
  const uint16_t u = fr_camera_obj_ref();
  range_cull();
  if (enh_pass == 0) clouds_draw(u);
  spawn_ground_fires();
  // Worked out once and shared by the glare tests of all movers.
  const int16_t sun = sun_dir();
  add_movers(u, sun);
  add_ordnance(u);
  add_effects();
  // 15-17.
  scene_draw();
  if (fr_fullscreen_view() == 0) force_clip_add(-1);
  return enh_scene_end();
}

void render_scene() {
  render_scene_body();
  // enh_pass_end is called only when a pass was opened, so the two stay paired.
  if (enh_pass_begin() != 0) {
    render_scene_body();
    enh_pass_end();
  }
}
