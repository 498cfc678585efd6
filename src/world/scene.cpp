// Scene assembly: the frame's class limits, visibility by class, the static
// gather (rebuilt after the eye moves far enough, else refreshed), the
// moving objects appended each frame, and the drawing of the depth list.
#include "world/scene.h"

#include <cstring>
#include <utility>

#include "core/codeptr.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enhanced.h"
#include "world/area_file.h"
#include "world/draw_object.h"
#include "world/fixed_math.h"
#include "world/flt_classes.h"
#include "world/macros.h"
#include "world/misc_type_services.h"
#include "world/render_view.h"
#include "world/scene_internal.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"
#include "world/sort_tree.h"

using namespace scene_detail;

namespace {

// The two trees: the static gather's (layered statics) and the frame's.
sort_tree g_static_tree;
sort_tree g_draw_tree;

inline constexpr uint16_t EYE_Z = SINST_POS + 8;
inline constexpr uint16_t OBJ_POS = 4;
// Caps the eye's quartered altitude in scene_begin, so the >> 15 there scales by a fraction just
// under 1: a class range of 100 adds at most 99.
inline constexpr int32_t ALT_CAP = 0x7FFF;
inline constexpr int32_t LIMIT_UNIT = 1000;
inline constexpr uint16_t DENSITY_INDEX_ADD = 13;
inline constexpr uint16_t DENSITY_MASK = 0x3FF;
inline constexpr uint8_t STATE_DESTROYED = 0xFF;
inline constexpr uint16_t NO_SHAPE = 0xFFFF;

uint16_t view() { return ds_rd16(KV_SCENE_VIEW); }
uint16_t eye_pos() { return u16(view_eye(view()) + SINST_POS); }
int16_t zoom() { return static_cast<int16_t>(ds_rd16(u16(view() + VIEW_ZOOM_SHIFT))); }
far_ptr scene_block() { return ds_rd32(KV_DEPTH_BLOCK); }
int16_t rd16s(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void inc16(uint16_t off) { ds_wr16(off, u16(ds_rd16(off) + 1)); }

// The enhanced pass's view-distance factor (1 outside the pass).
uint32_t pass_factor() { return enh_pass && enh_view_dist > 1 ? static_cast<uint32_t>(enh_view_dist) : 1; }

// ldist3 from the near lvec e to the far lvec p.
uint32_t dist_to(uint16_t e, far_ptr p) {
  auto axis = [&](uint16_t o) { return lmag_diff(s32(ds_rd32(u16(e + o))), s32(far_rd32(far_add(p, o)))); };
  return ldist3v(axis(0), axis(4), axis(8));
}
// lnear from the near lvec e to the far lvec p: x and y rejected first.
bool near_to(uint16_t e, far_ptr p, uint32_t r) {
  for (uint32_t o = 0; o < 8; o += 4)
    if (lmag_diff(s32(ds_rd32(u16(e + o))), s32(far_rd32(far_add(p, o)))) > r) return false;
  return dist_to(e, p) <= r;
}

// The larger magnitude plus a quarter and an eighth of the smaller.
uint32_t combine(uint32_t a, uint32_t b) {
  // With a = 100 and b = 40 the result is 100 + 10 + 5 = 115, near the true length of 107.7
  // without a square root. The swap makes the order of the arguments irrelevant.
  if (a < b) std::swap(a, b);
  return a + b / 4 + b / 8;
}

uint16_t class_entry(uint8_t c) { return u16(ds_rd16(KV_CLASS_TABLE) + uint32_t{c} * VIS_SIZE); }
uint16_t class_dist(uint8_t c) { return u16(ds_rd16(KV_CLASS_DIST) + uint32_t{c} * VIS_DIST_BYTES); }

// The size test of groups: the macro's extent against the distance.
bool big_enough(far_ptr group, uint32_t d) {
  return static_cast<int16_t>(log_key(macro_distance(group)) + 256 * zoom()) > static_cast<int16_t>(log_key(d));
}

// ---- The static gather -------------------------------------------------------

enum class added { no, yes, full };

// The candidate test: visible candidates go to the front (layered) or the
// back (by distance) of the depth-list block.
added candidate_test(far_ptr cand) {
  ds_wr32(KV_SCENE_CANDIDATE, cand);
  const far_ptr pos = far_add(cand, OBJ_POS);
  const uint32_t d = dist_to(eye_pos(), pos);
  // Only the visibility test sees the distance shortened by the pass factor; the sort key stored
  // below keeps the full distance. Passing 1 marks the object as static, which lets the distance
  // floor apply.
  if (!class_visible(cand, d / pass_factor(), pos, 1)) return added::no;
  const uint8_t layer = shape_layer_cached(shape_of(cand));
  if (layer != 0) {
    const far_ptr front = ds_rd32(KV_SCENE_FRONT);
    far_wr32(front, cand);
    far_wr32(far_add(front, SENTRY_KEY), layer);
    ds_wr32(KV_SCENE_FRONT, far_add(front, SCENE_ENTRY_SIZE));
    inc16(KV_SCENE_LAYERED);
  } else {
    // 0x10000 - 8 is -8 in 16-bit offset arithmetic. The cursor steps down before the write,
    // because it names the lowest entry in use.
    const far_ptr back = far_add(ds_rd32(KV_SCENE_BACK), 0x10000u - SCENE_ENTRY_SIZE);
    ds_wr32(KV_SCENE_BACK, back);
    far_wr32(back, cand);
    far_wr32(far_add(back, SENTRY_KEY), d);
    inc16(KV_SCENE_DISTANT);
  }
  inc16(KV_DEPTH_COUNT);
  // The reserve keeps slots for the moving objects that scene_add_dynamic appends later. With
  // capacity 500 and reserve 100, the 400th accepted candidate reports full. That candidate is
  // already in the list, so its record must not be freed.
  const int16_t limit = static_cast<int16_t>(rd16s(KV_DEPTH_CAPACITY) - rd16s(KV_DEPTH_RESERVE));
  return rd16s(KV_DEPTH_COUNT) >= limit ? added::full : added::yes;
}

added range_and_candidate(far_ptr obj, uint32_t range) {
  if (!near_to(eye_pos(), far_add(obj, OBJ_POS), range * pass_factor())) return added::no;
  return candidate_test(obj);
}

// Stop codes of the gather's walk.
enum class walk { go_on, stop };

// Turns each item of the group's macro into an arena record that can stand in the depth list like
// an ordinary object. Records of rejected items go back; a full list or an exhausted arena ends
// the whole gather.
walk group_items(far_ptr group) {
  const int16_t n = macro_expand(group);
  const uint8_t kind = far_rd8(group);
  for (int16_t k = 0; k < n; ++k) {
    const uint32_t item = MACRO_EXPAND_LIN + uint32_t(uint16_t(k)) * MACRO_ITEM_SIZE;
    const uint16_t type = lin_rd16(item + MITEM_SHAPE) & 0x1FFF;
    const bool small = shape_layer_cached(type) == 0;
    // Items without a layer get the 30-byte record, whose tail holds the group link and fire data
    // that spawn_ground_fires reads; layered items get none of those fields.
    const far_ptr rec = small ? arena_alloc30() : arena_alloc40();
    if (rec == 0) return walk::stop;
    for (uint16_t b = 1; b < MACRO_ITEM_SIZE; ++b) far_wr8(far_add(rec, b), lin_rd8(item + b));
    // A kind of 05h gives 1805h. Bit 12 marks the record as expanded, which makes
    // scene_add_dynamic refuse it and spawn_ground_fires consider it.
    far_wr16(rec, u16(kind | XREC_HI_CLASS << 8));
    auto give_back = [&] { small ? arena_free30() : arena_free40(); };
    if (small) {
      far_wr32(far_add(rec, XREC_GROUP), group);
      far_wr16(far_add(rec, XREC_ITEM), u16(k));
      // spawn_ground_fires uses this byte as the fire's frame and adds 1 before use, so FFh wraps
      // to frame 0.
      far_wr8(far_add(rec, XREC_MARK), 0xFF);
      far_wr8(far_add(rec, XREC_MISC_CLASS), static_cast<uint8_t>(objtype_class(static_cast<int16_t>(type))));
      // A destroyed item is shown with the shape objtype_shape gives for its type, or dropped when
      // there is none. Its bit 6 is the one spawn_ground_fires reads as burnt down, so an item
      // already destroyed at gather time skips the burning stage.
      if (far_rd8(far_add(group, GE_STATE + uint32_t(uint16_t(k)))) == STATE_DESTROYED) {
        const uint16_t shape = objtype_shape(static_cast<int16_t>(type));
        if (shape == NO_SHAPE) {
          give_back();
          continue;
        }
        far_wr16(rec, u16(far_rd16(rec) | OBJ_DESTROYED));
        far_wr16(far_add(rec, 2), shape);
      }
    }
    const added a = range_and_candidate(rec, SCENE_GROUP_RANGE);
    if (a == added::no) give_back();
    if (a == added::full) return walk::stop;
  }
  return walk::go_on;
}

// Repeats the macro as tiles across the field group's rectangle and adds the items that fall
// inside it. The macro's origin fields serve as the tile step in x and y.
walk field_tiles(far_ptr group) {
  const uint16_t index = far_rd16(far_add(group, GE_ID)) & GROUP_MACRO_MASK;
  if (index >= ds_rd16(KV_MACRO_COUNT)) return walk::go_on;
  const far_ptr m = macro_entry(index);
  const int32_t sx = s32(far_rd32(far_add(m, MACRO_ORIGIN))), sy = s32(far_rd32(far_add(m, MACRO_ORIGIN + 4)));
  // A tiling that never advances would not end: no tiles (the DOS loop
  // would hang).
  if (sx <= 0 || sy <= 0) return walk::go_on;
  const int64_t x0 = s32(far_rd32(far_add(group, GE_POS))), y0 = s32(far_rd32(far_add(group, GE_POS + 4)));
  const int64_t lx = s32(far_rd32(far_add(group, GE_LEAD_IN))), ly = s32(far_rd32(far_add(group, GE_LEAD_IN + 4)));
  const int64_t w = s32(far_rd32(far_add(group, GE_EXTENT))), h = s32(far_rd32(far_add(group, GE_EXTENT + 4)));
  const uint16_t step_key = log_key(combine(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy)));
  const uint16_t e = eye_pos();
  const int32_t ex = s32(ds_rd32(e)), ey = s32(ds_rd32(u16(e + 4))), ez = s32(ds_rd32(u16(e + 8)));
  const int16_t count = static_cast<int16_t>(far_rd16(far_add(m, MACRO_COUNT)));
  const far_ptr items = far_rd32(far_add(m, MACRO_MEMBERS));
  // Tiling starts one lead-in before the rectangle so that tiles crossing its edge contribute
  // their items. With x0 = 1000, lead-in 200, width 1000 and step 500, tiles start at 800, 1300
  // and 1800.
  for (int64_t y = y0 - ly; y < y0 + h; y += sy) {
    for (int64_t x = x0 - lx; x < x0 + w; x += sx) {
      const uint32_t hd = combine(lmag_diff(static_cast<int32_t>(x), ex), lmag_diff(static_cast<int32_t>(y), ey));
      const uint32_t d = combine(hd, lmag_diff(ez, 0)) / pass_factor();
      if (zoom() < static_cast<int16_t>(log_key(d) - 2 * step_key)) continue;
      for (int16_t k = 0; k < count; ++k) {
        const far_ptr item = far_add(items, uint32_t(uint16_t(k)) * MACRO_ITEM_SIZE);
        const int64_t ix = x + s32(far_rd32(far_add(item, MITEM_X)));
        const int64_t iy = y + s32(far_rd32(far_add(item, MITEM_Y)));
        if (ix < x0 || ix > x0 + w || iy < y0 || iy > y0 + h) continue;
        const far_ptr rec = arena_alloc40();
        if (rec == 0) return walk::stop;
        far_wr16(rec, XREC_FIELD_CLASS);
        far_wr16(far_add(rec, 2), far_rd16(far_add(item, MITEM_SHAPE)));
        far_wr32(far_add(rec, 4), static_cast<uint32_t>(ix));
        far_wr32(far_add(rec, 8), static_cast<uint32_t>(iy));
        far_wr32(far_add(rec, 12), far_rd32(far_add(item, MITEM_Z)));
        for (uint16_t b = 0; b < 6; ++b) far_wr8(far_add(rec, 16 + b), far_rd8(far_add(item, 16 + b)));
        const added a = range_and_candidate(rec, SCENE_NEAR_RANGE);
        if (a == added::no) arena_free40();
        if (a == added::full) return walk::stop;
      }
    }
  }
  return walk::go_on;
}

// The object list is partitioned by index, and range names the part obj came from: 1 widens the
// reach by the object's own radius, 3 expands groups and 4 tiles field groups.
walk gather_one(int range, far_ptr obj) {
  switch (range) {
    case 0:
    case 2:
      return range_and_candidate(obj, SCENE_NEAR_RANGE) == added::full ? walk::stop : walk::go_on;
    case 1: {
      const uint32_t r = static_cast<uint32_t>(shape_radius_world(static_cast<int16_t>(shape_of(obj)))) + SCENE_BIG_RANGE;
      return range_and_candidate(obj, r) == added::full ? walk::stop : walk::go_on;
    }
    default: {
      const uint32_t d = dist_to(eye_pos(), far_add(obj, GE_POS)) / pass_factor();
      const uint32_t limit = range == 3 ? SCENE_GROUP_RANGE : SCENE_NEAR_RANGE;
      if (d > limit || !big_enough(obj, d)) return walk::go_on;
      return range == 3 ? group_items(obj) : field_tiles(obj);
    }
  }
}

void rebuild() {
  ds_wr16(KV_SCENE_REBUILD, 0);
  ds_wr32(KV_SCENE_FRONT, scene_block());
  // One entry past the end, because candidate_test steps back before it writes.
  ds_wr32(KV_SCENE_BACK, far_add(scene_block(), uint32_t(ds_rd16(KV_DEPTH_CAPACITY)) * SCENE_ENTRY_SIZE));
  ds_wr16(KV_DEPTH_COUNT, 0);
  ds_wr16(KV_SCENE_LAYERED, 0);
  ds_wr16(KV_SCENE_DISTANT, 0);

  // These must ascend: i runs on across the ranges, so with bounds 10, 10 and 50 range 1 is empty
  // and object 10 falls in range 2.
  const int16_t bounds[5] = {rd16s(KV_FIRST_CLASS1), rd16s(KV_FIRST_LAYER0), rd16s(KV_FIRST_GROUP),
                             rd16s(KV_GROUPS_END), rd16s(KV_OBJ_COUNT)};
  const far_ptr list = ds_rd32(KV_OBJ_LIST);
  int16_t i = 0;
  bool stopped = false;
  for (int range = 0; range < 5 && !stopped; ++range) {
    for (; i < bounds[range]; ++i) {
      const far_ptr obj = far_rd32(far_add(list, uint32_t(uint16_t(i)) * 4));
      if (gather_one(range, obj) == walk::stop) {
        stopped = true;
        break;
      }
    }
  }

  const int16_t layered = rd16s(KV_SCENE_LAYERED), distant = rd16s(KV_SCENE_DISTANT);
  if (layered > 0) {
    std::memset(g_static_tree, 0, sizeof g_static_tree);
    tree_build(layered, scene_block(), g_static_tree);
    tree_entries_to_objects(g_static_tree, layered);
    // The flattened order is written over the entries the tree was built from, which is why
    // tree_entries_to_objects runs first.
    ds_wr32(KV_SCENE_FLAT_CURSOR, scene_block());
    tree_flatten(g_static_tree);
  }
  if (distant > 0) {
    const uint32_t n = uint32_t(uint16_t(distant)) * SCENE_ENTRY_SIZE;
    // Source and target may overlap: with capacity 500, 20 layered and 300 distant entries,
    // entries 200 to 499 move to 20 to 319.
    std::memmove(mem_range(far_lin(far_add(scene_block(), uint32_t(uint16_t(layered)) * SCENE_ENTRY_SIZE)), n),
                 mem_range(far_lin(ds_rd32(KV_SCENE_BACK)), n), n);
  }
}

// Keeps the gathered set and recomputes only the distance keys, since layer keys do not depend on
// the eye. Resetting the count to the static part drops the moving objects appended in the
// previous frame.
void refresh() {
  const int16_t layered = rd16s(KV_SCENE_LAYERED), distant = rd16s(KV_SCENE_DISTANT);
  far_ptr e = far_add(scene_block(), uint32_t(uint16_t(layered)) * SCENE_ENTRY_SIZE);
  ds_wr32(KV_SCENE_BACK, e);
  for (int16_t k = 0; k < distant; ++k, e = far_add(e, SCENE_ENTRY_SIZE))
    far_wr32(far_add(e, SENTRY_KEY), dist_to(eye_pos(), far_add(far_rd32(e), OBJ_POS)));
  ds_wr16(KV_DEPTH_COUNT, u16(layered + distant));
}

}  // namespace

void scene_begin(uint16_t v) {
  ds_wr16(KV_SCENE_VIEW, v);
  int32_t a = s32(ds_rd32(u16(view_eye(v) + EYE_Z))) >> 2;
  if (a > ALT_CAP) a = ALT_CAP;
  const int16_t classes = rd16s(KV_VIS_CLASS_COUNT);
  for (int16_t c = 0; c < classes; ++c) {
    const auto cls = static_cast<uint8_t>(c);
    if (!flt_valid(c) || ds_rd8(u16(class_entry(cls) + VIS_MODE)) != 0) continue;
    const int32_t near_d = rd16s(u16(class_entry(cls) + VIS_DIST));
    const int32_t far_d = rd16s(u16(class_entry(cls) + VIS_HIGH));
    // Interpolates between the two class distances by altitude: with 20 and 60 and an altitude of
    // 65536, a is 16384, the sum is 20 + 20 = 40 and the limit 40000.
    const auto sum = static_cast<int16_t>(near_d + (static_cast<int32_t>((far_d - near_d) * a) >> 15));
    ds_wr32(class_dist(cls), static_cast<uint32_t>(int32_t{sum} * LIMIT_UNIT));
  }
  kv_arena_reset_34f1();
}

bool class_visible(far_ptr obj, uint32_t distance, far_ptr pos, int16_t is_static) {
  const uint8_t c = shape_class_cached(shape_of(obj));
  if (!flt_valid(c)) return true;
  const uint16_t e = class_entry(c);
  if (ds_rd8(u16(e + VIS_HIDDEN)) != 0) return false;
  const int16_t density = rd16s(u16(e + VIS_DENSITY));
  if (density < DENSITY_FULL) {
    // The position bytes are folded into one table index, so an object that stays put draws the
    // same table entry in every frame instead of flickering. A density of 512 drops objects whose
    // masked table value is above 512.
    uint8_t x = 0;
    for (uint16_t b = 0; b < 12; ++b) x = static_cast<uint8_t>(x ^ far_rd8(far_add(pos, b)));
    const uint16_t index = u16(x + DENSITY_INDEX_ADD);
    ds_wr16(KV_RNG_INDEX, index);
    if (density < (lin_rd16(KV_RNG_TABLE_LIN + 2u * (index & 0xFF)) & DENSITY_MASK)) return false;
  }
  const int32_t radius = shape_radius_world(static_cast<int16_t>(shape_of(obj)));
  if (ds_rd8(u16(e + VIS_MODE)) != 0) {
    const auto size = static_cast<int16_t>(log_key(static_cast<uint32_t>(radius)) + 256 * zoom() - log_key(distance));
    return size > rd16s(u16(e + VIS_KEY));
  }
  int32_t limit = s32(ds_rd32(class_dist(c)));
  if (is_static && radius > SCENE_BIG_RADIUS) {
    const int32_t floor = s32(ds_rd32(KV_SCENE_FLOOR));
    if (limit < floor) limit = floor;
  }
  // Measures to the object's edge. The signed result lets an eye inside the radius pass: 3000 -
  // 5000 = -2000 is below a positive limit.
  return s32(distance - static_cast<uint32_t>(radius)) < limit;
}

void scene_gather_static(int16_t freeze) {
  // An enhanced pass rebuilds each time, whatever the eye did. The last eye position is updated
  // only on the movement path, so a forced rebuild leaves the reference point where it was.
  bool again = ds_rd16(KV_SCENE_REBUILD) != 0 || enh_pass != 0;
  if (!again && freeze == 0 && dist_to(eye_pos(), ds_far(KV_SCENE_LAST_EYE)) > uint32_t(ds_rd16(KV_REBUILD_DIST))) {
    for (uint16_t b = 0; b < 12; ++b) ds_wr8(u16(KV_SCENE_LAST_EYE + b), ds_rd8(u16(eye_pos() + b)));
    again = true;
  }
  if (again)
    rebuild();
  else
    refresh();
}

void scene_force_rebuild() { ds_wr16(KV_SCENE_REBUILD, 1); }

// Updates the same reference point as scene_gather_static. A caller that gets 1 has used up the
// movement, and the next gather will not rebuild for it unless scene_force_rebuild is called.
int16_t scene_eye_moved(uint16_t v) {
  const uint16_t e = u16(view_eye(v) + SINST_POS);
  if (ldist3(e, KV_SCENE_LAST_EYE) <= uint32_t(ds_rd16(KV_REBUILD_DIST))) return 0;
  for (uint16_t b = 0; b < 12; ++b) ds_wr8(u16(KV_SCENE_LAST_EYE + b), ds_rd8(u16(e + b)));
  return 1;
}

int16_t scene_add_dynamic(far_ptr obj) {
  const uint16_t cw = class_word(obj);
  // Clearing the bit here hides the object for one frame; overcast_split and range_cull set it
  // again when needed.
  if (cw & OBJ_SKIP_ONCE) {
    far_wr16(obj, u16(cw & ~OBJ_SKIP_ONCE));
    return 0;
  }
  // Expanded records enter the list through the static gather, so adding them here would draw them
  // twice.
  if (cw & OBJ_EXPANDED) return 0;
  const far_ptr pos = far_add(obj, OBJ_POS);
  const uint32_t d = dist_to(eye_pos(), pos);
  if (!class_visible(obj, d / pass_factor(), pos, 0)) return 0;
  const uint8_t layer = shape_layer_cached(shape_of(obj));
  return list_add(obj, layer != 0 ? int32_t{layer} : s32(d));
}

// Appends behind the static part, so the gather must have set the count first. A full list returns
// 0 before the skip bit is looked at, leaving the bit set.
int16_t list_add(far_ptr obj, int32_t key) {
  const int16_t n = rd16s(KV_DEPTH_COUNT);
  if (n >= rd16s(KV_DEPTH_CAPACITY)) return 0;
  const uint16_t cw = class_word(obj);
  if (cw & OBJ_SKIP_ONCE) {
    far_wr16(obj, u16(cw & ~OBJ_SKIP_ONCE));
    return 0;
  }
  const far_ptr e = far_add(scene_block(), uint32_t(uint16_t(n)) * SCENE_ENTRY_SIZE);
  far_wr32(e, obj);
  far_wr32(far_add(e, SENTRY_KEY), static_cast<uint32_t>(key));
  ds_wr16(KV_DEPTH_COUNT, u16(n + 1));
  return 1;
}

void scene_draw() {
  const int16_t layered = rd16s(KV_SCENE_LAYERED), n = rd16s(KV_DEPTH_COUNT);
  for (int16_t i = 0; i < layered; ++i) draw_entry(far_rd32(far_add(scene_block(), uint32_t(uint16_t(i)) * SCENE_ENTRY_SIZE)));
  const far_ptr after = ds_rd32(KV_SCENE_AFTER_FN);
  if (after != 0) codeptr_call(after);
  // The tree orders the distant statics together with this frame's moving objects, which were
  // appended unsorted. An empty remainder skips it.
  if (n > layered) {
    std::memset(g_draw_tree, 0, sizeof g_draw_tree);
    tree_build(static_cast<int16_t>(n - layered), far_add(scene_block(), uint32_t(uint16_t(layered)) * SCENE_ENTRY_SIZE),
               g_draw_tree);
    tree_draw(g_draw_tree);
  }
}
