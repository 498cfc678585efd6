// The clouds' cells, records and walks, and the tests and drawing built on
// the walk. Everything lives in the flight program's data segment, so that
// every caller that walks the same cells sees the same clouds.
#include "sim/clouds.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/res_name.h"
#include "gfx/pal_fx.h"
#include "sim/bxl.h"
#include "sim/fields.h"
#include "sim/game_rng.h"
#include "sim/hit_boxes.h"
#include "sim/plane_fly.h"
#include "sim/scenario_scan.h"
#include "sim/type_data.h"
#include "sim/weather.h"
#include "world/fixed_math.h"
#include "world/fx_pool.h"
#include "world/orient.h"
#include "world/r3d_place.h"
#include "world/scene_effects.h"
#include "world/vec_math.h"

using namespace fields;

namespace {


// Derives each cloud from its cell corner, then tests or draws the clouds one at a time.
// clouds_load_boxes must run before clouds_init, because the records built there copy the box-list
// pointers. A caller then starts a walk with cell_iter_begin and calls cell_iter_next until it
// returns 0. Each kind has one record that the walk moves from place to place, so a caller must
// finish with a returned record before asking for the next.
int32_t cell_size() { return rd32(KV_CLOUD_SIZE); }
int32_t cell_mask() { return rd32(KV_CLOUD_MASK); }
uint16_t cell_shift() { return ds_rd16(KV_CLOUD_SHIFT); }

// The shift is 0 in weather without clouds; the realism setting can switch clouds off on top of
// that, even while the shift is 18.
bool clouds_active() { return cell_shift() != 0 && ds_rd8(KV_REALISM_WEATHER) != 0; }

uint16_t record_of(uint16_t kind) { return u16(KV_CLOUD_RECORDS + CLOUD_REC_SIZE * (kind - 1u)); }

// The cell corner at or below v.
int32_t cell_floor(int32_t v) { return s32(static_cast<uint32_t>(v) & ~static_cast<uint32_t>(cell_mask())); }

// A new lvec on the data-segment stack: x, y, z.
uint16_t temp_lvec(int32_t x, int32_t y, int32_t z) {
  const uint16_t v = stk_alloc(LVEC_SIZE);
  wr32(at(v, LVEC_X), x);
  wr32(at(v, LVEC_Y), y);
  wr32(at(v, LVEC_Z), z);
  return v;
}

void copy_bytes(uint16_t dst, uint16_t src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) ds_wr8(at(dst, k), ds_rd8(at(src, k)));
}

// The kind table: w0 zeros, then w1 ones, w2 twos and w3 threes, from the
// weights scaled to a sum of 32. A weight below 0 gives no slots, and the
// table never runs past its 32 bytes.
void fill_kinds(uint16_t weights) {
  StackMark mark;
  // The scaling works in place, so it runs on a copy and the weights in the data segment stay as
  // they are for the next clouds_init.
  const uint16_t w = stk_alloc(2 * CLOUD_WEIGHTS);
  copy_bytes(w, weights, 2 * CLOUD_WEIGHTS);
  normalize_to_sum(w, CLOUD_WEIGHTS, CLOUD_KIND_SLOTS);
  uint16_t slot = 0;
  for (uint16_t kind = 0; kind < CLOUD_WEIGHTS; ++kind) {
    // Scaled weights 16, 8, 4, 4 fill slots 0-15 with kind 0, 16-23 with 1, 24-27 with 2 and 28-31
    // with 3. Slots left over keep the 0 that clouds_init wrote, which means no cloud.
    for (int16_t n = s16(ds_rd16(at(w, 2u * kind))); n > 0 && slot < CLOUD_KIND_SLOTS; --n, ++slot)
      ds_wr8(at(KV_CLOUD_KINDS, slot), u8(kind));
  }
}

void build_record(uint16_t kind) {
  const uint16_t r = record_of(kind);
  // The angles handed to obj_set_angles below are these zeros, so the clearing must come first.
  for (uint16_t k = 0; k < CLOUD_REC_SIZE; ++k) ds_wr8(at(r, k), 0);
  const uint16_t orient = u16(KV_CLOUD_ORIENTS + ORIENT_SIZE * (kind - 1u));
  ds_wr16(at(r, OBJ_CLASS), CLOUD_CLASS);
  ds_wr16(at(r, OBJ_SHAPE), u16(ds_rd16(KV_CLOUD_SHAPE_BASE) + kind));
  ds_wr16(at(r, OBJ_ORIENT), orient);
  ds_wr16(at(r, OBJ_HITBOX), ds_rd16(at(KV_CLOUD_BOXES, 2u * (kind - 1u))));
  obj_set_angles(orient, at(r, OBJ_ANGLES));
  obj_matrix(orient);
  obj_matrix_t(orient);
}

}  // namespace

void clouds_load_boxes() {
  for (uint8_t d = '0'; d <= '2'; ++d) {
    // Digit d names the boxes of kind d + 1, and it must be in the name before res_name is called.
    ds_wr8(KV_CLOUD_FILE_DIGIT, d);
    const far_ptr list = bxl_load(res_name(KV_CLOUD_FILE_NAME, KV_KIND_HITBOX));
    ds_wr16(at(KV_CLOUD_BOXES, 2u * (d - '0')), far_off(list));
  }
}

void clouds_init() {
  ds_wr16(KV_CLOUD_SHIFT, 0);
  for (uint16_t k = 0; k < CLOUD_KIND_SLOTS; ++k) ds_wr8(at(KV_CLOUD_KINDS, k), 0);
  const int8_t weather = s8(ds_rd8(KV_WEATHER_INDEX));
  // Weather other than 1 and 2 leaves weights at 0, which keeps the shift 0 and the kind table
  // empty.
  const uint16_t weights = weather == 1 ? KV_CLOUD_WEIGHTS_1 : weather == 2 ? KV_CLOUD_WEIGHTS_2 : 0;
  const uint16_t shift = weights != 0 ? CLOUD_SHIFT_ON : 0;
  ds_wr16(KV_CLOUD_SHIFT, shift);
  // With shift 18 the size is 262144, the mask 262143, the half 131071 and the quarter 65535; with
  // shift 0 they are 1, 0, 0 and 0.
  const int32_t size = shl32(1, shift);
  const int32_t mask = sub32(size, 1);
  wr32(KV_CLOUD_SIZE, size);
  wr32(KV_CLOUD_MASK, mask);
  wr32(KV_CLOUD_HALF, mask >> 1);
  wr32(KV_CLOUD_QUARTER, mask >> 2);
  if (weights != 0) fill_kinds(weights);
  for (uint16_t kind = 1; kind <= CLOUD_KINDS; ++kind) build_record(kind);
}

void cell_iter_begin(uint16_t first, uint16_t nx, uint16_t ny) {
  if (!clouds_active()) {
    wr32(KV_CELL_Y, 1);
    wr32(KV_CELL_LAST_Y, 0);
    return;
  }
  copy_bytes(KV_CELL_FIRST, first, LVEC_SIZE);
  const uint16_t shift = cell_shift();
  const int32_t x = rd32(at(first, LVEC_X)), y = rd32(at(first, LVEC_Y));
  wr32(KV_CELL_X, x);
  // The last corner is part of the walk, so nx = 1 visits two cells in x.
  wr32(KV_CELL_LAST_X, add32(x, shl32(nx, shift)));
  wr32(KV_CELL_Y, y);
  wr32(KV_CELL_LAST_Y, add32(y, shl32(ny, shift)));
}

uint16_t cell_iter_next() {
  for (;;) {
    if (rd32(KV_CELL_Y) > rd32(KV_CELL_LAST_Y)) return 0;
    if (rd32(KV_CELL_X) > rd32(KV_CELL_LAST_X)) {
      wr32(KV_CELL_X, rd32(at(KV_CELL_FIRST, LVEC_X)));
      wr32(KV_CELL_Y, add32(rd32(KV_CELL_Y), cell_size()));
      continue;
    }
    // The hash covers the current x and y, so it must be taken before x moves on below.
    const uint8_t h = xor_bytes(KV_CELL_X, CELL_HASH_BYTES);
    ds_wr16(KV_RAND_CURSOR, u16(h + 13u));
    const uint16_t k = lin_rd16(LIN_RAND_TABLE + 2u * ((h + 13u) & 0xFFu));
    const uint8_t kind = ds_rd8(at(KV_CLOUD_KINDS, k & (CLOUD_KIND_SLOTS - 1u)));
    const int32_t cx = rd32(KV_CELL_X);
    // x moves on before the kind is tested, so a cell without a cloud cannot hold the loop in
    // place.
    wr32(KV_CELL_X, add32(cx, cell_size()));
    if (kind == 0 || kind > CLOUD_KINDS) continue;
    const uint16_t r = record_of(kind);
    const int32_t quarter = rd32(KV_CLOUD_QUARTER), half = rd32(KV_CLOUD_HALF);
    // The half is all one bits, so the offset is 0 to 131071 and the cloud lands between 65535
    // below and 65536 above its cell's corner.
    const auto dx = s32(rand_table_pair() & static_cast<uint32_t>(half));
    wr32(at(r, OBJ_X), add32(sub32(cx, quarter), dx));
    const auto dy = s32(rand_table_pair() & static_cast<uint32_t>(half));
    wr32(at(r, OBJ_Y), add32(sub32(rd32(KV_CELL_Y), quarter), dy));
    wr32(at(r, OBJ_ALT), CLOUD_ALTITUDE);
    return r;
  }
}

uint16_t point_in_cloud(uint16_t point) {
  if (!clouds_active()) return 0;
  StackMark mark;
  const uint16_t first = temp_lvec(cell_floor(rd32(at(point, LVEC_X))), cell_floor(rd32(at(point, LVEC_Y))), 0);
  // Clouds scatter around the corners, so a point is tested against those of all four corners of
  // its cell.
  cell_iter_begin(first, 1, 1);
  for (uint16_t r = cell_iter_next(); r != 0; r = cell_iter_next()) {
    // A kind whose box file did not load has no boxes to be inside of.
    const uint16_t list = ds_rd16(at(r, OBJ_HITBOX));
    if (list != 0 && point_in_boxes(list, at(r, OBJ_POS), ds_rd16(at(r, OBJ_ORIENT)), point) != 0) return r;
  }
  return 0;
}

uint16_t cloud_blocks_segment(uint16_t a, uint16_t b) {
  StackMark mark;
  const uint16_t lo = stk_alloc(LVEC_SIZE), hi = stk_alloc(LVEC_SIZE);
  copy_bytes(lo, a, LVEC_SIZE);
  copy_bytes(hi, b, LVEC_SIZE);
  lbox_order(lo, hi);
  const int32_t mask = cell_mask();
  for (uint16_t c = LVEC_X; c <= LVEC_Y; c += 4) {
    wr32(at(lo, c), cell_floor(rd32(at(lo, c))));
    // Rounds up to a corner: 300000 + 262143 = 562143, whose floor is 524288. With a low x of
    // 10000, floored to 0, nx is 2 and three columns are walked.
    wr32(at(hi, c), cell_floor(add32(rd32(at(hi, c)), mask)));
  }
  wr32(at(lo, LVEC_Z), 0);
  wr32(at(hi, LVEC_Z), 0);
  const uint16_t shift = cell_shift();
  const uint16_t nx = u16(static_cast<uint32_t>(sar32(sub32(rd32(at(hi, LVEC_X)), rd32(at(lo, LVEC_X))), shift)));
  const uint16_t ny = u16(static_cast<uint32_t>(sar32(sub32(rd32(at(hi, LVEC_Y)), rd32(at(lo, LVEC_Y))), shift)));
  // A longer segment counts as clear, which keeps the walk within 15 x 15 cells.
  if (nx > CLOUD_SEGMENT_MAX_CELLS || ny > CLOUD_SEGMENT_MAX_CELLS) return 0;
  // Nothing above asks clouds_active; cell_iter_begin makes the walk empty when clouds are off.
  cell_iter_begin(lo, nx, ny);
  for (uint16_t r = cell_iter_next(); r != 0; r = cell_iter_next()) {
    const uint16_t list = ds_rd16(at(r, OBJ_HITBOX));
    if (list != 0 && segment_hits_boxes(a, b, ds_rd16(at(r, OBJ_ORIENT)), at(r, OBJ_POS), list) != 0)
      return CLOUD_BLOCKED;
  }
  return 0;
}

int16_t sun_in_cloud(int32_t distance) {
  if (!clouds_active()) return 0;
  // With the sun below the horizon there is no direction to look along,
  // and no glare for a cloud to hide.
  const uint16_t angles = sun_angles_if_up();
  if (angles == 0) return 0;
  StackMark mark;
  const uint16_t camera = camera_obj_ref();
  const uint16_t p = stk_alloc(LVEC_SIZE);
  lmove_dir(p, angles, distance);
  ladd(p, camera);
  return cloud_blocks_segment(camera, p) != 0 ? 1 : 0;
}

void clouds_draw(uint16_t eye) {
  StackMark mark;
  const uint16_t t = stk_alloc(FX_REC_SIZE);
  for (uint16_t k = 0; k < FX_REC_SIZE; ++k) ds_wr8(at(t, k), 0);
  ds_wr16(at(t, FX_RANGE), CLOUD_DRAW_RANGE);
  if (!clouds_active()) return;
  // The walk runs from two corners below the eye's cell corner to three above it, with the eye's
  // cell in the middle. A cloud outside it is at least 720896 units away in x or y, beyond the
  // range of 500 * 1024 = 512000.
  const int32_t back = shl32(2, cell_shift());
  const uint16_t first = temp_lvec(sub32(cell_floor(rd32(at(eye, LVEC_X))), back),
                                   sub32(cell_floor(rd32(at(eye, LVEC_Y))), back), 0);
  cell_iter_begin(first, CLOUD_DRAW_CELLS, CLOUD_DRAW_CELLS);
  for (uint16_t r = cell_iter_next(); r != 0; r = cell_iter_next()) {
    // The cloud the eye is in fades through its palette effect instead
    // while that effect is strong.
    if (ds_rd8(KV_EYE_IN_CLOUD) != 0 && rd32(at(r, OBJ_X)) == rd32(FXS_CLOUD_X) &&
        rd32(at(r, OBJ_Y)) == rd32(FXS_CLOUD_Y) && pal_fx_level(CLOUD_PALFX) > CLOUD_EYE_SKIP_LEVEL)
      continue;
    copy_bytes(t, r, CLOUD_FX_HEAD);
    fx_spawn(t);
  }
}

void clouds_nop() {}
void clouds_nop2() {}
