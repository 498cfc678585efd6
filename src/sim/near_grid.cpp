// The near lists and the plane grid: which ground objects stand near some
// plane, rebuilt every step; and the world bounds.
#include "sim/near_grid.h"

#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "sim/fields.h"
#include "sim/hit_detect.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/ordnance.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/macros.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"

using namespace fields;

namespace {

constexpr uint16_t GROUP_CLASS_MACRO = 0x1000;  // world object class word: a macro group
constexpr uint16_t GROUP_STATE_BYTES = 18;      // the group's state byte of item i at +18 + i
constexpr uint8_t PART_GONE = 255;
constexpr uint16_t CLASS_KIND_MASK = 0x1F;
constexpr uint16_t CLASS_KIND_AA_NONE = 0x11;   // groups of this kind list no AA sites
constexpr uint16_t CLASS_KIND_AA_FLAG = 0x10;
constexpr int16_t AA_SITE_KIND = 3;

far_ptr ng_ds_far(uint16_t off) { return ds_rd32(off); }

void clamp_coord(uint16_t at) {
  const auto v = static_cast<int32_t>(ds_rd32(at));
  if (v < -WORLD_EDGE) ds_wr32(at, static_cast<uint32_t>(-WORLD_EDGE));
  else if (v > WORLD_EDGE) ds_wr32(at, static_cast<uint32_t>(WORLD_EDGE));
}

uint16_t ng_player() { return ds_rd16(KV_PLAYER_PLANE); }

// Planes held at their base until launched.
bool ng_held(uint16_t p) {
  // A plane whose flight pointer is 0 counts as not held.
  const uint16_t f = ds_rd16(u16(p + OBJ_FLIGHT));
  return f != 0 && (ds_rd8(u16(f + FLT_FLAGS59)) & FLT59_HELD) != 0;
}

// Cell index of a coordinate: (v - origin - half) >> k, arithmetic.
int32_t cell(int32_t v, int32_t origin, int32_t half) {
  // The arithmetic shift rounds down, so a coordinate just below the limit gives -1, which
  // mark_cells rejects; a division would round it to 0 and mark the edge cell.
  return sar32(sub32(sub32(v, origin), half), ds_rd8(KV_GRID_SHIFT));
}

// Marks a plane in rows t and t + 1. Both indices end at 62, which leaves room for the following
// row. For t = 2, m = 13 the bytes are 2 * 8 + 1 = 17 and 25 of the grid, with the mask of index
// 5.
void mark_cells(int32_t t, int32_t m) {
  if (t < 0 || t > GRID_ROWS - 2 || m < 0 || m > GRID_ROWS - 2) return;
  const uint16_t row = u16(KV_PLANE_GRID + t * GRID_ROW_BYTES + (m >> 3));
  const uint16_t next = u16(row + GRID_ROW_BYTES);
  const uint8_t v = ds_rd8(u16(KV_GRID_MARK_MASKS + (m & 7)));
  if (v == 0) {
    // A mask of 0 stands for a mark that crosses a byte boundary: 0180h written as a word sets bit
    // 7 of this byte and bit 0 of the next.
    ds_wr16(row, u16(ds_rd16(row) | GRID_EMPTY_MARK));
    ds_wr16(next, u16(ds_rd16(next) | GRID_EMPTY_MARK));
  } else {
    ds_wr8(row, u8(ds_rd8(row) | v));
    ds_wr8(next, u8(ds_rd8(next) | v));
  }
}

// Positions outside the 64 by 64 cells read as unmarked, so ground objects there are never listed.
bool grid_bit(int32_t t, int32_t m) {
  if (t < 0 || t >= GRID_ROWS || m < 0 || m >= GRID_ROWS) return false;
  return (ds_rd8(u16(KV_PLANE_GRID + t * GRID_ROW_BYTES + (m >> 3))) & ds_rd8(u16(KV_GRID_TEST_MASKS + (m & 7)))) != 0;
}

// A near copy of a far lvec (the caller's stack block).
void ng_copy_lvec(uint16_t dst, uint32_t src_lin) {
  // ldist2 takes near offsets, so a position in far memory has to be copied here before it can be
  // measured.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(u16(dst + i), lin_rd8(src_lin + i));
}

// Does not check for room; callers must test lists_full first.
void near_append(far_ptr p) {
  const int16_t n = rd(KV_NEAR_COUNT);
  ds_wr32(u16(ds_rd16(KV_NEAR_LIST) + 4 * n), p);
  ds_wr16(KV_NEAR_COUNT, u16(n + 1));
}

// Parts take a slot in both the part table and the near list, plain objects only in the near list,
// so both counts are held to 200.
bool lists_full() { return rd(KV_PART_COUNT) > NEAR_MAX - 1 || rd(KV_NEAR_COUNT) > NEAR_MAX - 1; }

// The working values for one ground object. near_objects_build sets planes, me and at once, and
// renews n, d and r for each object it examines.
struct Reach {
  uint16_t planes;   // Q: near pointers of the planes collected
  int16_t n;         // how many
  uint32_t d;        // ldist2 of the player from the group
  uint32_t r;        // the group's reach
  uint16_t me;       // the player's position
  uint16_t at;       // scratch lvec
};

// A part is wanted when a collected plane is within 10499 of it, or when the player is inside the
// group's reach and also within 31500 of the part itself.
bool part_wanted(const Reach& q, uint32_t item_lin) {
  ng_copy_lvec(q.at, item_lin + XPART_POS);
  for (int16_t k = 0; k < q.n; ++k)
    if (ldist2(u16(ds_rd16(u16(q.planes + 2 * k)) + OBJ_POS), q.at) <= XPART_PLANE_REACH) return true;
  return q.d < q.r && ldist2(q.me, q.at) <= XPART_PLAYER_REACH;
}

// Fills the next AA slot, site 4 being at 4 * 38 = 152. The caller makes sure the count is below
// AA_MAX. The gun state starts from zero, so each rebuild of the lists resets it.
void aa_site(far_ptr part, uint16_t group_class, int16_t a) {
  const int16_t n = rd(KV_AA_COUNT);
  const far_ptr site = far_add(ng_ds_far(KV_AA_TABLE), uint32_t{AA_SIZE} * static_cast<uint16_t>(n));
  far_wr32(site, part);
  far_wr16(far_add(site, AA_KIND3), static_cast<uint16_t>(AA_SITE_KIND));
  for (uint16_t i = AA_GUN_STATE; i < AA_CLASS10; ++i) far_wr8(far_add(site, i), 0);
  far_wr8(far_add(site, AA_CLASS10), (group_class & CLASS_KIND_MASK) == CLASS_KIND_AA_FLAG ? 1 : 0);
  far_wr8(far_add(site, AA_SHAPE_KIND), u8(a));
  ds_wr16(KV_AA_COUNT, u16(n + 1));
}

// The kept items of a macro group; false when the lists are full.
bool expand_group(far_ptr o, const Reach& q) {
  // The expanded items are read back from the buffer at MACRO_EXPAND_LIN; those to be kept are
  // copied into the part table.
  const int16_t c = macro_expand(o);
  const uint16_t group_class = far_rd16(o);
  for (int16_t i = 0; i < c; ++i) {
    // False also ends the object loop in near_objects_build, since no later object could be added
    // either.
    if (lists_full()) return false;
    if (far_rd8(far_add(o, GROUP_STATE_BYTES + static_cast<uint16_t>(i))) == PART_GONE) continue;
    const uint32_t item = MACRO_EXPAND_LIN + uint32_t{MACRO_ITEM_SIZE} * static_cast<uint16_t>(i);
    const auto shape = static_cast<int16_t>(lin_rd16(item + XPART_SHAPE));
    // A shape with a nonzero layer, or with class 0 below, ends this group's expansion: its
    // remaining items are skipped, but true lets the build go on to the next object.
    if (shape_layer_cached(static_cast<uint16_t>(shape)) != 0) return true;
    if (shape_class_cached(static_cast<uint16_t>(shape)) == 0) return true;
    const int16_t a = objtype_aa(shape);
    if (a == 0 && !part_wanted(q, item)) continue;
    const int16_t np = rd(KV_PART_COUNT);
    const far_ptr part = far_add(ng_ds_far(KV_PART_TABLE), uint32_t{XPART_SIZE} * static_cast<uint16_t>(np));
    for (uint16_t b = 0; b < MACRO_ITEM_SIZE; ++b) far_wr8(far_add(part, b), lin_rd8(item + b));
    // Must come after the copy, which writes the shape word without the damageable bit.
    far_wr16(far_add(part, XPART_SHAPE), u16(static_cast<uint16_t>(shape) | XPART_DAMAGEABLE));
    far_wr32(far_add(part, XPART_GROUP), o);
    far_wr16(far_add(part, XPART_INDEX), static_cast<uint16_t>(i));
    near_append(part);
    ds_wr16(KV_PART_COUNT, u16(np + 1));
    // With 30 sites already listed the part still stays in the near list; it just gets no site.
    if (rd(KV_AA_COUNT) < static_cast<int16_t>(AA_MAX) && a != 0 &&
        (group_class & CLASS_KIND_MASK) != CLASS_KIND_AA_NONE)
      aa_site(part, group_class, a);
  }
  return true;
}

}  // namespace

void near_lists_alloc() {
  const far_ptr aa = mem_far_new(AA_TABLE_BYTES, 0);
  ds_wr32(KV_AA_TABLE, aa);
  ds_wr16(KV_NEAR_LIST, arena_alloc(NEAR_LIST_BYTES));
  const far_ptr parts = mem_far_new(XPART_TABLE_BYTES, 0);
  ds_wr32(KV_PART_TABLE, parts);
  // The tables are written through these pointers every step: without DOS
  // memory for them the mission cannot go on.
  if (aa == 0 || parts == 0) host_fatal("near_lists_alloc: no DOS memory for the near lists");
  // Clears the counts and the rebuild word but stops before the mark masks, which are image data
  // and must survive.
  for (uint16_t a = KV_NEAR_COUNT; a < KV_GRID_MARK_MASKS; ++a) ds_wr8(a, 0);
  // A due time of 0 makes the first near_grid_update rebuild at once, whatever the player's
  // position.
  for (uint16_t a = KV_GRID_DUE; a < KV_PLANE_GRID; ++a) ds_wr8(a, 0);
}

void near_lists_free() {
  mem_far_delete(ng_ds_far(KV_PART_TABLE));
  mem_far_delete(ng_ds_far(KV_AA_TABLE));
}

// Returns 0 only while the time is before the due time and the player is within 2999 of the last
// centre. A rebuild at time 1000 sets the next due time to 7400.
int16_t near_grid_update() {
  const uint16_t me = u16(ng_player() + OBJ_POS);
  if (ds_rd32(KV_SIM_TIME) < ds_rd32(KV_GRID_DUE) && ldist2(me, KV_GRID_CENTRE) <= GRID_MOVE) return 0;
  ds_wr32(KV_GRID_DUE, ds_rd32(KV_SIM_TIME) + GRID_PERIOD);
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(u16(KV_GRID_CENTRE + i), ds_rd8(u16(me + i)));
  ds_wr16(KV_GRID_REBUILT, 0);
  for (uint16_t i = 0; i < GRID_BYTES; ++i) ds_wr8(u16(KV_PLANE_GRID + i), 0);
  const int32_t half = rd32(KV_GRID_HALF);
  const int32_t ox = rd32(KV_GRID_ORIGIN), oy = rd32(KV_GRID_ORIGIN + 4);
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT); ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    // The player's plane is not left out here, so it marks cells like the others.
    if (rd32(u16(p + OBJ_ALT)) > GRID_PLANE_CEILING || obj_alive(p) == 0 || ng_held(p)) continue;
    const int32_t t = cell(rd32(u16(p + OBJ_X)), ox, half), m = cell(rd32(u16(p + OBJ_Y)), oy, half);
    mark_cells(t, m);
  }
  return 1;
}

// Run with each rebuild of the grid, not every step: the simulation step
// calls it only when near_grid_update reports a rebuild, and the list
// serves the hit, height and flak tests until the next one.
void near_objects_build() {
  // An allocation of 0 bytes yields the arena's present position, to which arena_release returns
  // at the end, dropping both plane arrays.
  const uint16_t mark = arena_alloc(0);
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  const uint16_t me_obj = ng_player();
  int16_t j = 0;
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT); ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    if (p != me_obj && obj_alive(p) != 0 && !ng_held(p)) ++j;
  }
  const uint16_t planes = arena_alloc(u16(2 * j));
  for (int16_t i = 0, k = 0; i < rd(KV_PLANE_COUNT); ++i) {
    const uint16_t p = ds_rd16(u16(list + 2 * i));
    // The test must stay the same as in the counting loop above, or the array sized for j pointers
    // would not fit.
    if (p != me_obj && obj_alive(p) != 0 && !ng_held(p)) ds_wr16(u16(planes + 2 * k++), p);
  }
  const uint16_t collected = arena_alloc(u16(2 * j));
  // The tables are refilled from their start, so pointers to parts or sites from the previous
  // build must not be kept across this call.
  ds_wr16(KV_NEAR_PLAIN, 0);
  ds_wr16(KV_PART_COUNT, 0);
  ds_wr16(KV_NEAR_COUNT, 0);
  ds_wr16(KV_AA_COUNT, 0);
  const uint16_t saved = dg_sp;
  Reach q{collected, 0, 0, 0, u16(me_obj + OBJ_POS), u16(stk_alloc(12))};
  const uint16_t pos = u16(stk_alloc(12));
  const int32_t ox = rd32(KV_GRID_ORIGIN), oy = rd32(KV_GRID_ORIGIN + 4);
  const uint8_t k = ds_rd8(KV_GRID_SHIFT);
  const far_ptr objects = ng_ds_far(KV_OBJ_LIST);
  for (int16_t i = rd(KV_FIRST_LAYER0); i < rd(KV_GROUPS_END); ++i) {
    const far_ptr o = far_rd32(far_add(objects, 4u * static_cast<uint16_t>(i)));
    // No half is subtracted here, unlike in cell: the object is tested in its own cell, while a
    // plane marks two neighbours each way. With shift 4 and half 8, a plane at offset 20 marks
    // cells 0 and 1, and an object at 20 looks in cell 1.
    const int32_t t = sar32(sub32(static_cast<int32_t>(far_rd32(far_add(o, OBJ_X))), ox), k);
    const int32_t m = sar32(sub32(static_cast<int32_t>(far_rd32(far_add(o, OBJ_Y))), oy), k);
    if (!grid_bit(t, m)) continue;
    const bool group = (far_rd16(o) & GROUP_CLASS_MACRO) != 0;
    q.r = group ? macro_distance(o) + NEAR_GROUP_REACH
                : static_cast<uint32_t>(shape_radius_world(static_cast<int16_t>(far_rd16(far_add(o, OBJ_SHAPE))))) +
                      NEAR_OBJECT_REACH;
    ng_copy_lvec(pos, far_lin(far_add(o, OBJ_POS)));
    q.d = ldist2(q.me, pos);
    // With no other plane in play only the player's distance counts. Otherwise the planes near the
    // object are collected for part_wanted, and a plain object is listed on its grid bit alone.
    if (j == 0) {
      if (q.d >= q.r) continue;
      q.n = 0;
    } else {
      q.n = collect_planes_near(planes, j, pos, collected, j, static_cast<int32_t>(q.r));
    }
    if (!group) {
      // Leaves by break, not return, so that the stack pointer and the arena are still restored
      // below.
      if (lists_full()) break;
      near_append(o);
      ds_wr16(KV_NEAR_PLAIN, u16(ds_rd16(KV_NEAR_PLAIN) + 1));
    } else if (!expand_group(o, q)) {
      break;
    }
  }
  dg_sp = saved;
  arena_release(mark);
}

void clamp_world(uint16_t obj) {
  if (static_cast<int32_t>(ds_rd32(u16(obj + OBJ_ALT))) > WORLD_CLAMP_ALT) return;
  clamp_coord(u16(obj + OBJ_X));
  clamp_coord(u16(obj + OBJ_Y));
}
