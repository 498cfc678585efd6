// The viewer's 3D scenes: the render view and its eye, the model in shape
// slot 0 with its shadow, and the static scene in slot 1 read from a file
// of 20-byte object records. The scene's objects are put in order once by
// the priority byte of their shapes (higher first) and, before each
// picture, the objects of priority 0 by distance from the eye, farthest
// first, so that the painter's order holds from any camera bearing.
#include "shell/threed.h"

#include "campaign/angles.h"
#include "campaign/handoff_files.h"
#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdlib.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "shell/draw.h"
#include "shell/view.h"
#include "world/r3d_camera.h"
#include "world/render_view.h"
#include "world/shadow.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/shell_3d.h"
#include "world/ts_draw.h"

namespace {

// Runs the registration during static initialisation, so that the address view3d_load_scene hands
// to rtl_qsort already has cmp_priority behind it.
[[maybe_unused]] const int view3d_codeptrs_registered = view3d_codeptrs();

uint16_t v3_at(uint16_t base, uint32_t i) { return static_cast<uint16_t>(base + i); }

// A near block of a 32-bit size: a size the 16-bit allocator cannot give
// meets its refusal, never a wrapped (too small) block.
uint16_t v3_alloc(uint32_t bytes) {
  if (bytes > 0xFFFF) assert_fail0(LM_MOD_XMEM, LINE_XMALLOC_REFUSED);
  return xmalloc(static_cast<uint16_t>(bytes));
}

// Slot words +6 and +8: a fixed apparent size of 256.
void v3_fixed_size(int16_t slot) {
  const uint16_t s = ts_slot(slot);
  ds_wr16(static_cast<uint16_t>(s + TSLOT_SCALE), 0xFFFF);
  ds_wr16(static_cast<uint16_t>(s + TSLOT_CAP), 256);
}

// (c >> 4) + (c >> 2) + (c >> 1), each an arithmetic shift of c's low
// 16 bits, the sum kept in 16 bits.
int16_t v3_distance_of(int32_t c) {
  // About 13/16 of c: 200 gives 12 + 50 + 100 = 162. The cut to 16 bits comes first, so a positive
  // c must be below 32768 to keep its sign.
  const auto c16 = static_cast<int16_t>(c);
  return static_cast<int16_t>((c16 >> 4) + (c16 >> 2) + (c16 >> 1));
}

// (model radius << zoom shift) / width; a window of width 0 gives 0.
int32_t v3_radius_over_width() {
  // The width is the current rectangle's, not the view window's. With radius 500, the shift of 7
  // set in view3d_init and width 320 the result is 500 * 128 / 320 = 200.
  const int16_t w = lm_cur_rect().w;
  if (w == 0) return 0;
  const int32_t r = shape_radius(0);
  const auto zoom = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ds_rd16(LM_V3_VIEW) + VIEW_ZOOM_SHIFT)));
  // The shift is done unsigned so that it cannot overflow a signed value, and & 31 keeps the count
  // below 32; the division is signed again.
  return static_cast<int32_t>(static_cast<uint32_t>(r) << (zoom & 31)) / w;
}

}  // namespace

int view3d_codeptrs() {
  codeptr_register(PROG_LM, FA_V3_CMP_PRIORITY, codeptr_thunk<cmp_priority>);
  return 1;
}

// Builds the instances and the view but loads no shapes. The eye must exist before view_new takes
// it, and side and aircraft must be stored before view3d_load_model and view3d_load_scene read
// them.
void view3d_init(uint8_t side, uint8_t aircraft) {
  ds_wr16(layout_var(G_shadow_lod), static_cast<uint16_t>(V3_SHADOW_LOD));
  ds_wr8(LM_V3_AIRCRAFT, aircraft);
  ds_wr8(LM_V3_SIDE, side);
  const uint16_t model = memzero(xmalloc(SINST_SIZE), SINST_SIZE);
  // The instance holds the address of the state bytes, not a copy, so the byte view3d_load_model
  // writes later reaches the model.
  ds_wr16(static_cast<uint16_t>(model + SINST_STATE), aircraft ? LM_V3_STATE_AIR : LM_V3_STATE_SHIP);
  ds_wr16(LM_V3_MODEL, model);
  const uint16_t eye = memzero(xmalloc(SINST_SIZE), SINST_SIZE);
  ds_wr16(LM_V3_EYE, eye);
  const uint16_t view = view_new(eye);
  ds_wr16(LM_V3_VIEW, view);
  ds_wr16(static_cast<uint16_t>(view + VIEW_ZOOM_SHIFT), static_cast<uint16_t>(V3_ZOOM_SHIFT));
  const uint16_t shades = xmalloc(V3_SHADE_BYTES);
  ds_wr16(static_cast<uint16_t>(view + VIEW_SHADES), shades);
  file_read_n(shades, V3_SHADE_BYTES, 1, make_name(LM_V3_SHADE_BASE, -1, LM_V3_SHADE_EXT));
}

// Frees what view3d_init allocated; the shape tables belong to view3d_unload_model and
// view3d_unload_scene. The cells keep their old addresses, so nothing may draw until view3d_init
// has run again.
void view3d_done() {
  const uint16_t view = ds_rd16(LM_V3_VIEW);
  // The shade block's address is stored only in the view, so it is read and freed before the view
  // goes.
  xfree(ds_rd16(static_cast<uint16_t>(view + VIEW_SHADES)));
  view_free(view);
  xfree(ds_rd16(LM_V3_EYE));
  xfree(ds_rd16(LM_V3_MODEL));
}

// With a model already loaded the file is not read again and only the height and slot settings are
// renewed; to change type, call view3d_unload_model first, as vw_select does. On a missing file
// the loaded flag stays 0.
int16_t view3d_load_model(int8_t type, int16_t height) {
  const bool aircraft = ds_rd8(LM_V3_AIRCRAFT) != 0;
  ds_wr16(LM_V3_HEIGHT, static_cast<uint16_t>(aircraft ? height : 0));
  if (ds_rd8(LM_V3_MODEL_LOADED) == 0) {
    // vw_model_name leaves its copy on the data-segment stack; this mark releases it when the
    // block ends.
    StackMark mark;
    const uint16_t name = make_name(vw_model_name(type), -1, LM_V3_MODEL_EXT);
    if (ts_load_table_far(0, name) == 0) return 0;
  }
  v3_fixed_size(0);
  // State byte 1 selects the last variant of the shape's slot 1: with 3 variants it becomes 2. A
  // shape with a single slot has no use for the byte.
  if (aircraft && shape_nslots(0) > 1) ds_wr8(LM_V3_STATE_AIR + 1, static_cast<uint8_t>(shape_nvariants(0, 1) - 1));
  ds_wr8(LM_V3_MODEL_LOADED, 1);
  return 1;
}

void view3d_unload_model() {
  if (ds_rd8(LM_V3_MODEL_LOADED) == 0) return;
  ts_free_table(0);
  ds_wr8(LM_V3_MODEL_LOADED, 0);
}

// Copies the current rectangle into the view; without a loaded model the view keeps its old
// window.
void view3d_set_window() {
  if (ds_rd8(LM_V3_MODEL_LOADED) == 0) return;
  const uint16_t view = ds_rd16(LM_V3_VIEW);
  const lm_rect r = lm_cur_rect();
  ds_wr16(static_cast<uint16_t>(view + VIEW_WIN_X), static_cast<uint16_t>(r.x));
  ds_wr16(static_cast<uint16_t>(view + VIEW_WIN_Y), static_cast<uint16_t>(r.y));
  ds_wr16(static_cast<uint16_t>(view + VIEW_WIN_W), static_cast<uint16_t>(r.w));
  ds_wr16(static_cast<uint16_t>(view + VIEW_WIN_H), static_cast<uint16_t>(r.h));
}

int16_t view3d_distance() { return v3_distance_of(v3_radius_over_width()); }

// Clears the cells without freeing what they held, so an earlier scene must be unloaded first.
// Kind 2 leaves after that with a count of 0, which makes view3d_draw_scene draw the model alone.
void view3d_load_scene(uint8_t kind) {
  shadow_set_colour(kind == V3_SCENE_FIELD ? V3_SHADOW_COLOUR_FIELD : V3_SHADOW_COLOUR_DECK);
  ds_wr8(LM_V3_SCENE_SIDE, ds_rd8(LM_V3_SIDE));
  ds_wr16(LM_V3_COUNT, 0);
  ds_wr16(LM_V3_INSTANCES, 0);
  ds_wr16(LM_V3_ORDER, 0);
  ds_wr32(LM_V3_DISTANCES, 0);
  ds_wr16(LM_V3_PRIORITIZED, 0);
  if (kind == V3_SCENE_NONE) return;

  uint16_t shapes = LM_V3_SHAPES_FIELD, objects = LM_V3_OBJECTS_FIELD;
  if (kind == V3_SCENE_DECK) {
    shapes = ds_rd8(LM_V3_SIDE) == 1 ? LM_V3_SHAPES_DECK1 : LM_V3_SHAPES_DECK;
    objects = LM_V3_OBJECTS_DECK;
  }
  const far_ptr table = ts_load_table_far(1, make_name(shapes, -1, LM_V3_SHAPES_EXT));
  ds_wr32(LM_V3_SCENE_TABLE, table);
  if (table == 0) assert_fail0(LM_MOD_VIEW3D, V3_LINE_NO_SHAPES);
  v3_fixed_size(1);

  const uint16_t f = my_fopen(make_name(objects, -1, LM_V3_OBJECTS_EXT), LM_V3_OBJECTS_MODE);
  if (f == 0) assert_fail0(LM_MOD_VIEW3D, V3_LINE_NO_OBJECTS);
  const int32_t length = my_filelength(f);
  // Bytes after the last whole record are ignored: a length of 50 gives 2 objects.
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) / V3R_BYTES : 0;
  // A file shorter than one record has no objects and no blocks (the
  // allocator stops on a request of 0 bytes).
  uint16_t order = 0, instances = 0;
  if (n > 0) {
    order = v3_alloc(2 * n);
    instances = v3_alloc(uint32_t{SINST_SIZE} * n);
  }
  {
    StackMark mark;
    const uint16_t rec = stk_alloc(V3R_BYTES);
    for (uint32_t i = 0; i < n; ++i) {
      // Zeroed before each read, so that a short read leaves zeros and not the fields of the
      // previous record.
      memzero(rec, V3R_BYTES);
      my_fread(rec, V3R_BYTES, 1, f);
      const uint16_t inst = memzero(v3_at(instances, SINST_SIZE * i), SINST_SIZE);
      // Shape 0 is the model's, so the file's indices start at 1 here.
      ds_wr16(static_cast<uint16_t>(inst + SINST_SHAPE), static_cast<uint16_t>(ds_rd16(rec + V3R_SHAPE) + 1));
      for (uint16_t k = 0; k < 6; k += 2)
        ds_wr16(static_cast<uint16_t>(inst + SINST_ANGLES + k), ds_rd16(static_cast<uint16_t>(rec + V3R_ANGLES + k)));
      for (uint16_t k = 0; k < 12; k += 4)
        ds_wr32(static_cast<uint16_t>(inst + SINST_POS + k), ds_rd32(static_cast<uint16_t>(rec + V3R_POS + k)));
      ds_wr16(static_cast<uint16_t>(inst + SINST_STATE), LM_V3_STATE_SCENE);
      ds_wr16(v3_at(order, 2 * i), inst);
    }
  }
  my_fclose(f);
  ds_wr16(LM_V3_COUNT, static_cast<uint16_t>(n));
  ds_wr16(LM_V3_INSTANCES, instances);
  ds_wr16(LM_V3_ORDER, order);
  if (n == 0) return;
  ds_wr32(LM_V3_DISTANCES, xfarmalloc(4 * n));

  // Sorts the 2-byte pointers, not the instances, which stay where they were allocated.
  rtl_qsort(order, static_cast<uint16_t>(n), 2, codeptr_far(FA_V3_CMP_PRIORITY));
  // Counts the objects in front of the first one with priority 0. Priorities 0, 5, 0, 9 are now 9,
  // 5, 0, 0, so lead is 2 and view3d_sort_scene leaves the first two alone.
  uint16_t lead = 0;
  while (lead < n && shape_subclass(static_cast<int16_t>(ds_rd16(ds_rd16(v3_at(order, 2u * lead))))) != 0) ++lead;
  ds_wr16(LM_V3_PRIORITIZED, lead);
}

// An empty scene has a shape table but no blocks, hence the separate tests. Clearing each cell
// makes a second call harmless.
void view3d_unload_scene() {
  const far_ptr d = ds_rd32(LM_V3_DISTANCES);
  if (d != 0) xfarfree(d);
  if (ds_rd16(LM_V3_INSTANCES) != 0) xfree(ds_rd16(LM_V3_INSTANCES));
  if (ds_rd16(LM_V3_ORDER) != 0) xfree(ds_rd16(LM_V3_ORDER));
  ds_wr32(LM_V3_DISTANCES, 0);
  ds_wr16(LM_V3_INSTANCES, 0);
  ds_wr16(LM_V3_ORDER, 0);
  ds_wr16(LM_V3_COUNT, 0);
  if (ds_rd32(LM_V3_SCENE_TABLE) != 0) ts_free_table(1);
  ds_wr32(LM_V3_SCENE_TABLE, 0);
}

// Each argument leads through the order entry to the instance, whose first word is the shape id.
// Priorities 2 for a and 5 for b give 3, which puts b first.
int16_t cmp_priority(uint16_t a, uint16_t b) {
  const auto pa = shape_subclass(static_cast<int16_t>(ds_rd16(ds_rd16(a))));
  const auto pb = shape_subclass(static_cast<int16_t>(ds_rd16(ds_rd16(b))));
  return static_cast<int16_t>(pb - pa);
}

// Must run after the eye has moved; view3d_draw_scene uses whatever order the last call left.
void view3d_sort_scene() {
  const auto n = static_cast<int16_t>(ds_rd16(LM_V3_COUNT));
  const auto first = static_cast<int16_t>(ds_rd16(LM_V3_PRIORITIZED));
  const int m = n - first;
  // Also covers the empty scene, which has no distance block.
  if (m < 2) return;
  // Distance i belongs to order entry first + i: with 10 objects and 3 prioritized, distance 0 is
  // that of entry 3.
  const uint16_t order = static_cast<uint16_t>(ds_rd16(LM_V3_ORDER) + 2 * first);
  const far_ptr dist_arr = ds_rd32(LM_V3_DISTANCES);
  const far_ptr eye = make_far(cur_dgroup, static_cast<uint16_t>(ds_rd16(LM_V3_EYE) + SINST_POS));
  auto d_at = [&](int i) { return far_add(dist_arr, static_cast<uint32_t>(4 * i)); };
  for (int i = 0; i < m; ++i) {
    const uint16_t inst = ds_rd16(v3_at(order, static_cast<uint32_t>(2 * i)));
    fp_wr32(far_seg(d_at(i)), far_off(d_at(i)), dist(eye, make_far(cur_dgroup, static_cast<uint16_t>(inst + SINST_POS))));
  }
  // Selection sort, farthest first; the first of equal distances stays first.
  for (int k = 0; k + 1 < m; ++k) {
    int best = k;
    auto best_d = static_cast<int32_t>(fp_rd32(far_seg(d_at(k)), far_off(d_at(k))));
    for (int j = k + 1; j < m; ++j) {
      const auto dj = static_cast<int32_t>(fp_rd32(far_seg(d_at(j)), far_off(d_at(j))));
      if (dj > best_d) best = j, best_d = dj;
    }
    if (best == k) continue;
    // Distance and pointer are swapped together, or later passes would compare the wrong objects.
    // Distances 10, 30, 20 become 30, 10, 20 and then 30, 20, 10.
    const uint32_t dk = fp_rd32(far_seg(d_at(k)), far_off(d_at(k)));
    fp_wr32(far_seg(d_at(k)), far_off(d_at(k)), static_cast<uint32_t>(best_d));
    fp_wr32(far_seg(d_at(best)), far_off(d_at(best)), dk);
    const uint16_t pk = v3_at(order, static_cast<uint32_t>(2 * k)), pb = v3_at(order, static_cast<uint32_t>(2 * best));
    const uint16_t t = ds_rd16(pk);
    ds_wr16(pk, ds_rd16(pb));
    ds_wr16(pb, t);
  }
}

// Draws the scene objects, then the shadow, then the model, so that each covers what came before.
// The caller must have begun the frame with cam_begin_frame.
void view3d_draw_scene() {
  StackMark mark;
  const uint16_t model = ds_rd16(LM_V3_MODEL);
  // The shadow is drawn from a copy, because it needs its own position and state while the model's
  // record is still wanted for the model.
  const uint16_t temp = stk_alloc(SINST_SIZE);
  for (uint16_t k = 0; k < SINST_SIZE; ++k) ds_wr8(static_cast<uint16_t>(temp + k), ds_rd8(static_cast<uint16_t>(model + k)));

  const uint16_t order = ds_rd16(LM_V3_ORDER);
  const auto n = static_cast<int16_t>(ds_rd16(LM_V3_COUNT));
  for (int i = 0; i < n; ++i) ts_draw(ds_rd16(v3_at(order, static_cast<uint32_t>(2 * i))));

  const bool aircraft = ds_rd8(LM_V3_AIRCRAFT) != 0;
  const uint16_t z = static_cast<uint16_t>(model + SINST_POS + 8);
  // The model's height field holds its surface's height; the model is
  // drawn DS:5294h above it and its shadow on it.
  const auto s = static_cast<int16_t>(ds_rd16(z));
  if (aircraft) {
    // shadow_pos gets the height above the surface, and the surface's height is added afterwards
    // to both. With surface 12 and height 5 the model is first at 5, then drawn at 17.
    ds_wr32(z, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ds_rd16(LM_V3_HEIGHT)))));
    ds_wr16(static_cast<uint16_t>(temp + SINST_STATE), 0);
    if (shadow_pos(static_cast<uint16_t>(model + SINST_POS), static_cast<uint16_t>(temp + SINST_POS)) != 0) {
      const uint16_t tz = static_cast<uint16_t>(temp + SINST_POS + 8);
      ds_wr32(tz, static_cast<uint32_t>(static_cast<int32_t>(ds_rd32(tz)) + s));
      ds_wr16(layout_var(G_shadow_mode), 1);
      ts_draw(temp);
      // Switched off before the model is drawn, which would otherwise be drawn in shadow mode too.
      ds_wr16(layout_var(G_shadow_mode), 0);
    }
    ds_wr32(z, static_cast<uint32_t>(static_cast<int32_t>(ds_rd32(z)) + s));
  }
  ds_wr16(static_cast<uint16_t>(model + SINST_SHAPE), 0);
  ts_draw(model);
  // The next picture reads the surface height from this field again; left at 17 in the example
  // above, the model would climb by 5 with each picture.
  if (aircraft) ds_wr32(z, static_cast<uint32_t>(static_cast<int32_t>(s)));
  ds_wr8(LM_CLIP_ON, 0);
}

// Draws the model alone, without scene or shadow, at a height of minus the viewing distance. That
// value stays in the field view3d_draw_scene takes for the surface height, so set the field again
// before drawing a scene.
void view3d_draw_model() {
  if (ds_rd8(LM_V3_MODEL_LOADED) == 0) return;
  const uint16_t model = ds_rd16(LM_V3_MODEL);
  ds_wr32(static_cast<uint16_t>(model + SINST_POS + 8), static_cast<uint32_t>(static_cast<int32_t>(-view3d_distance())));
  view3d_set_window();
  // The back page must be the write page before the frame begins, or the model would go to
  // whichever page was written last.
  ds_wr16(layout_var(G_drv_page_write), ds_rd16(layout_var(G_drv_page_back)));
  cam_begin_frame(ds_rd16(LM_V3_VIEW));
  ts_draw(model);
  ds_wr8(LM_CLIP_ON, 0);
}
