// Scene effects: the overcast split, the range cull, ground fires,
// shadows, effect drawing and far dots. The ground-speed dots and the gun
// flashes have files of their own.
#include "world/scene_effects.h"

#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "enhanced/enhanced.h"
#include "enhanced/enh_render_hooks.h"
#include "gfx/gfx_prim.h"
#include "world/area_file.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/frame_links.h"
#include "world/fx_pool.h"
#include "world/matrix.h"
#include "world/palfx.h"
#include "world/r3d_place.h"
#include "world/r3d_state.h"
#include "world/scene.h"
#include "world/misc_type_services.h"
#include "world/scene_outside.h"
#include "world/shadow.h"
#include "world/shape_access.h"
#include "world/sky_draw.h"
#include "world/ts_draw.h"
#include "world/vec_math.h"

namespace {

// Prepares what a frame shows beyond the static scene, and draws effects and far dots. The culls
// do not remove objects: they set a one-time skip bit that scene_add_dynamic and list_add consume,
// so they have to run before moving objects are added. spawn_ground_fires walks the static part of
// the depth list and so needs the gather first. Fires and shadows are built in a template on the
// data-segment stack and handed to fx_spawn; the functions that use that stack save dg_sp on entry
// and put it back at the end.
far_ptr se_at(far_ptr p, uint16_t field) { return make_far(far_seg(p), u16(far_off(p) + field)); }

constexpr uint16_t SE_CLASS_SKIP_ONCE = 0x0100;
constexpr uint16_t CLASS_HIDDEN = 0x2000;    // bit 13
constexpr uint16_t CLASS_EXPANDED = 0x1000;  // bit 12: an expanded group item
constexpr uint16_t CLASS_BURNT = 0x0040;     // bit 6: its fire has burnt down
constexpr uint16_t CLASS_BURNING = 0x0080;   // bit 7
// The 30-byte expanded-item record's own fields.
constexpr uint16_t ITEM_GROUP = 22;      // far
constexpr uint16_t ITEM_INDEX = 26;      // i16
constexpr uint16_t ITEM_FRAME = 28;      // u8
constexpr uint16_t ITEM_MISC_CLASS = 29; // u8
constexpr uint16_t GROUP_STATES = 18;    // state bytes of the group's items
constexpr uint8_t ITEM_DESTROYED = 0xFF;
constexpr uint16_t FIRE_SELECT = 4;      // u8 of a fire-table row

// Reads KV_VIEW, not the KV_SCENE_VIEW that scene_begin stores, so these helpers do not depend on
// scene_begin.
uint16_t se_view() { return ds_rd16(KV_VIEW); }
uint16_t eye() { return ds_rd16(u16(se_view() + VIEW_EYE)); }
// The eye instance's lvec and its altitude.
uint16_t se_eye_pos() { return u16(eye() + 2); }
int32_t eye_alt() { return static_cast<int32_t>(ds_rd32(u16(eye() + EYE_ALTITUDE))); }

// The deck height itself is a third side: an eye exactly on it differs from everything above and
// below.
int side(int32_t z) { return z < OVERCAST_DECK ? -1 : z > OVERCAST_DECK ? 1 : 0; }

void mark_near(uint16_t obj) { ds_wr16(obj, ds_rd16(obj) | SE_CLASS_SKIP_ONCE); }
void mark_far(far_ptr obj) { far_wr16(obj, far_rd16(obj) | SE_CLASS_SKIP_ONCE); }

// Every item of a far pool on another side of the deck than s.
void split_pool(uint16_t pool, int s) {
  if (pool == 0) return;
  for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, e))
    if (side(static_cast<int32_t>(far_rd32(se_at(e, FX_POS_Z)))) != s) mark_far(e);
}

uint32_t se_pass_dist(uint32_t d) {
  // Shortening the distance widens the cull range: with a factor of 3, 90000 counts as 30000.
  return enh_pass != 0 && enh_view_dist > 0 ? d / static_cast<uint32_t>(enh_view_dist) : d;
}

// A zeroed effect template on the data-segment stack.
uint16_t new_template(uint16_t cls, uint16_t range, uint8_t param) {
  // The caller must have saved dg_sp, since the template is released only by restoring it.
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(u16(t + i), 0);
  ds_wr16(u16(t + FX_CLASS), cls);
  ds_wr16(u16(t + FX_RANGE), range);
  ds_wr8(u16(t + FX_PARAM), param);
  return t;
}

}  // namespace

int16_t overcast_split() {
  if (overcast() == 0) return 0;
  const int32_t z = eye_alt();
  const int s = side(z);
  const uint16_t target = fr_view_outside_target();
  const uint16_t list = ds_rd16(FXS_OBJECT_LIST);
  const auto n = static_cast<int16_t>(ds_rd16(FXS_OBJECT_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t obj = ds_rd16(u16(list + 2 * i));
    // The target of the outside view is left unmarked even across the deck.
    if (obj == target) continue;
    if (side(static_cast<int32_t>(ds_rd32(u16(obj + FX_POS_Z)))) != s) mark_near(obj);
  }
  split_pool(ds_rd16(FXS_ORDNANCE_POOL), s);
  split_pool(ds_rd16(KV_FX_POOL), s);
  // A result of 0 covers three cases: no overcast, an eye below the deck and one exactly on it.
  return z > OVERCAST_DECK ? 1 : 0;
}

void range_cull() {
  // Under overcast, overcast_split decides what is hidden, and the in-cloud flag keeps its value.
  if (overcast() != 0) return;
  const uint16_t p = se_eye_pos();
  const uint16_t cloud = point_in_cloud(p);
  if (cloud != 0) {
    ds_wr8(KV_IN_CLOUD, 1);
    ds_wr32(FXS_CLOUD_X, ds_rd32(u16(cloud + FX_POS)));
    ds_wr32(FXS_CLOUD_Y, ds_rd32(u16(cloud + FX_POS + 4)));
    const uint16_t list = ds_rd16(FXS_OBJECT_LIST);
    const auto n = static_cast<int16_t>(ds_rd16(FXS_OBJECT_COUNT));
    for (int16_t i = 0; i < n; ++i) {
      const uint16_t obj = ds_rd16(u16(list + 2 * i));
      if ((ds_rd16(obj) & SE_CLASS_SKIP_ONCE) != 0) continue;
      if (ldist3(p, u16(obj + FX_POS)) > CLOUD_CULL_DIST) mark_near(obj);
    }
    return;
  }
  ds_wr8(KV_IN_CLOUD, 0);
  const uint16_t list = ds_rd16(FXS_PLANE_LIST);
  const auto n = static_cast<int16_t>(ds_rd16(FXS_PLANE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t obj = ds_rd16(u16(list + 2 * i));
    if ((ds_rd16(obj) & SE_CLASS_SKIP_ONCE) != 0) continue;
    // The cloud test comes last, so it runs only for planes within range.
    if (se_pass_dist(ldist3(p, u16(obj + FX_POS))) > PLANE_CULL_DIST || cloud_blocks_segment(p, u16(obj + FX_POS)) != 0)
      mark_near(obj);
  }
}

void spawn_ground_fires() {
  const uint16_t saved = dg_sp;
  const uint16_t t = new_template(FIRE_CLASS, FX_RANGE_NEAR, 0);
  const far_ptr block = ds_rd32(KV_DEPTH_BLOCK);
  // Starts behind the layered statics, because the group, index and frame fields read below exist
  // only in the records of unlayered items.
  const auto first = static_cast<int16_t>(ds_rd16(KV_SCENE_LAYERED));
  const auto end = static_cast<int16_t>(ds_rd16(KV_DEPTH_COUNT));
  for (int16_t i = first; i < end; ++i) {
    const far_ptr item = far_rd32(se_at(block, u16(8 * i)));
    uint16_t cls = far_rd16(item);
    if ((cls & CLASS_EXPANDED) == 0) continue;
    const far_ptr group = far_rd32(se_at(item, ITEM_GROUP));
    const uint16_t index = far_rd16(se_at(item, ITEM_INDEX));
    // The group's state byte is read anew here, so an item destroyed after the gather can catch
    // fire without a rebuild.
    if (far_rd8(se_at(group, u16(GROUP_STATES + index))) != ITEM_DESTROYED) continue;
    const uint8_t misc = far_rd8(se_at(item, ITEM_MISC_CLASS));
    if (misc >= FIRE_CLASSES) continue;
    // Neither bit set means the item was intact when gathered: it now takes its destroyed shape
    // and starts burning, or is hidden when the type has no such shape.
    if ((cls & (CLASS_BURNT | CLASS_BURNING)) == 0) {
      const uint16_t shape = objtype_shape(s16(far_rd16(se_at(item, FX_SHAPE))));
      if (shape == 0xFFFF) {
        far_wr16(item, cls | CLASS_HIDDEN);
        continue;
      }
      cls |= CLASS_BURNING;
      far_wr16(item, cls);
      far_wr16(se_at(item, FX_SHAPE), shape);
    }
    const uint16_t row = u16(FXS_FIRE_TABLE + FIRE_ROW_BYTES * misc);
    const int16_t radius = s16(ds_rd16(row));
    if (radius == 0) continue;
    const int16_t base = s16(ds_rd16(FXS_EFFECT_BASE));
    // The burning variant is the shape right after the plain one, which the - 1 below relies on.
    const int16_t shape = s16(static_cast<uint32_t>(base + (ds_rd8(u16(row + FIRE_SELECT)) != 0 ? FIRE_SHAPE_LARGE : FIRE_SHAPE_SMALL) +
                                                    ((cls & CLASS_BURNING) != 0 ? 1 : 0)));
    ds_wr16(u16(t + FX_SHAPE), static_cast<uint16_t>(shape));
    for (uint16_t k = 0; k < 12; ++k) ds_wr8(u16(t + FX_POS + k), far_rd8(se_at(item, u16(FX_POS + k))));
    const far_ptr e = fx_spawn(t);
    if (e == 0) continue;
    far_wr16(se_at(e, FX_RADIUS), static_cast<uint16_t>(radius));
    // A new record holds FFh here, which wraps to frame 0.
    auto frame = static_cast<uint8_t>(far_rd8(se_at(item, ITEM_FRAME)) + 1);
    // With 4 variants the frames run 0 to 3; the step to 4 restarts at 0, and for a burning item
    // it also ends that stage, so this frame's effect is switched to the plain shape too.
    if (frame > shape_nvariants(shape, 0) - 1) {
      frame = 0;
      if ((cls & CLASS_BURNING) != 0) {
        far_wr16(item, u16((cls | CLASS_BURNT) & ~CLASS_BURNING));
        far_wr16(se_at(e, FX_SHAPE), u16(shape - 1));
      }
    }
    far_wr8(se_at(item, ITEM_FRAME), frame);
    far_wr8(se_at(e, FX_STATE), frame);
    far_wr8(se_at(e, u16(FX_STATE + 1)), 0);
  }
  dg_sp = saved;
}

void shadows_default() {
  ds_wr32(FXS_SHADOW_ALT, static_cast<uint32_t>(SHADOW_DEFAULT_ALT));
  ds_wr16(FXS_SHADOW_DETAIL, SHADOW_DEFAULT_DETAIL);
  ds_wr16(FXS_SHADOW_MODE, 2);
}

void shadows_set_detail(int16_t d) {
  ds_wr16(FXS_SHADOW_DETAIL, static_cast<uint16_t>(d));
  ds_wr32(FXS_SHADOW_ALT, static_cast<uint32_t>(int32_t{SHADOW_ALT_PER_DETAIL} * d));
  // Below the fine level shadows are off, as shadows_spawn returns at once in mode 0; the altitude
  // limit still follows the detail.
  ds_wr16(FXS_SHADOW_MODE, d < SHADOW_FINE_DETAIL ? 0 : 3);
}

void shadows_spawn() {
  if (ds_rd16(FXS_SHADOW_MODE) == 0) return;
  const uint16_t saved = dg_sp;
  const uint16_t t = new_template(SHADOW_CLASS, ds_rd16(FXS_SHADOW_DETAIL), SHADOW_PARAM);
  const int32_t limit = static_cast<int32_t>(ds_rd32(FXS_SHADOW_ALT));
  const uint16_t list = ds_rd16(FXS_PLANE_LIST);
  const auto n = static_cast<int16_t>(ds_rd16(FXS_PLANE_COUNT));
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    if (fr_obj_alive(p) == 0) continue;
    if (static_cast<int32_t>(ds_rd32(u16(p + FX_POS_Z))) >= limit) continue;
    // shadow_pos writes the shadow's position straight into the template; 0 means the plane gets
    // none.
    if (shadow_pos(u16(p + FX_POS), u16(t + FX_POS)) == 0) continue;
    ds_wr16(u16(t + FX_SHAPE), ds_rd16(u16(p + FX_SHAPE)));
    for (uint16_t k = 16; k < 24; ++k) ds_wr8(u16(t + k), ds_rd8(u16(p + k)));
    fx_spawn(t);
  }
  dg_sp = saved;
}

void effect_draw(far_ptr effect) {
  const uint16_t saved = dg_sp;
  const uint16_t inst = stk_alloc(22);
  const uint16_t state = stk_alloc(2);
  for (uint16_t k = 0; k < 20; ++k) ds_wr8(u16(inst + k), far_rd8(se_at(effect, u16(FX_SHAPE + k))));
  // The instance holds a near pointer to its state, so the far effect's state byte is copied to
  // the stack, where it must last until ts_draw returns.
  ds_wr8(state, far_rd8(se_at(effect, FX_STATE)));
  ds_wr16(u16(inst + 20), state);
  const auto shape = s16(far_rd16(se_at(effect, FX_SHAPE)));
  const int16_t kept = shape_radius(shape);
  // The radius belongs to the shape, not to the instance, so it is swapped for this draw and
  // restored; otherwise later users of the shape would get the effect's size.
  shape_set_radius(shape, s16(far_rd16(se_at(effect, FX_RADIUS))));
  scene_draw_fn.ts_draw(inst);
  shape_set_radius(shape, kept);
  dg_sp = saved;
}

void far_dot_alloc() {
  ds_wr16(FXS_FAR_DOTS, arena_alloc(u16(ds_rd16(FXS_PLANE_COUNT) * FARDOT_SIZE)));
}

void far_dot_draw(far_ptr record) {
  const uint32_t s = r3d_state();
  const uint16_t saved = dg_sp;
  const uint16_t v = stk_alloc(LVEC_SIZE);
  const uint16_t r = stk_alloc(LVEC_SIZE);
  const uint16_t scr = stk_alloc(8);
  const uint16_t win = stk_alloc(8);
  // Takes the eye position off first, so the rotation below turns the point around the eye.
  for (uint16_t k = 0; k < 3; ++k)
    ds_wr32(u16(v + 4 * k), far_rd32(se_at(record, u16(FARDOT_POS + 4 * k))) - lin_rd32(s + R3D_EYE_POS + 4u * k));
  lvec_rotate_n(near_lin(v), s + R3D_EYE_MAT, near_lin(r));
  const auto near = s16(lin_rd16(s + R3D_DEFAULT_NEAR));
  // Depth is tested before projection, so points closer than the near limit do not reach
  // pt_project.
  if (static_cast<int32_t>(ds_rd32(u16(r + LVEC_Y))) >= near) {
    pt_project(r, scr);
    pt_add_centre(scr);
    cockpit_view_window(win);
    const auto x = static_cast<int32_t>(ds_rd32(scr)), y = static_cast<int32_t>(ds_rd32(u16(scr + 4)));
    const int16_t x0 = s16(ds_rd16(win)), y0 = s16(ds_rd16(u16(win + 2)));
    const int16_t w = s16(ds_rd16(u16(win + 4))), h = s16(ds_rd16(u16(win + 6)));
    // The left and top edges are excluded as well: a window from 0 with width 320 accepts x from 1
    // to 319.
    if (x0 < x && x < x0 + w && y0 < y && y < y0 + h) {
      ds_wr8(layout_var(G_drv_clip_on), 1);
      gfx_put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), far_rd8(se_at(record, FARDOT_COLOUR)));
    }
  }
  dg_sp = saved;
}
