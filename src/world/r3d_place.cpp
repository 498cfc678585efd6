// obj_set_position, obj_set_orientation, obj_near_depth, apparent_size,
// pt_project, pt_add_centre and the lvec box operations.
#include "world/r3d_place.h"

#include "core/prog.h"
#include "world/matrix.h"
#include "world/r3d_internal.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

using namespace r3d;

namespace {

// Expresses an object relative to the eye and picks the scale for its 16-bit vertex work.
// obj_set_position has to run first: it leaves the angles in R3D_SCRATCH_ANG and the eye-axis
// position, which obj_set_orientation reads before it reuses the scratch. obj_near_depth takes the
// depth from the first and, for a box, the matrix from the second. The other functions project
// single points and order or compare boxes at near offsets.
uint32_t mag(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

bool rp_shell() { return prog_current_id() == PROG_LM; }

// v x 2^zoom / d: the flight program divides, with 0 for a zero divisor or
// a quotient beyond 32 bits; the mission shell scales through r3d_proj32.
int32_t project_one(int32_t v, int32_t d) {
  const int zoom = rd16(r3d_state(), R3D_ZOOM) & 31;
  if (d == 0) return 0;
  if (rp_shell()) return proj32_one(v, d, shift32(1, zoom));
  return div32_or0(static_cast<int64_t>(v) * (int64_t{1} << zoom), d);
}

}  // namespace

int16_t obj_set_position(uint16_t inst) {
  const uint32_t s = r3d_state();
  for (uint32_t k = 0; k < ANGLES3_SIZE; ++k) lin_wr8(s + R3D_SCRATCH_ANG + k, ds_rd8(static_cast<uint16_t>(inst + SINST_ANGLES + k)));
  for (uint32_t c = 0; c < 3; ++c)
    lin_wr32(s + R3D_OBJ_REL + 4 * c, ds_rd32(static_cast<uint16_t>(inst + SINST_POS + 4 * c)) - lin_rd32(s + R3D_EYE_POS + 4 * c));
  lvec_rotate_n(s + R3D_OBJ_REL, s + R3D_EYE_MAT, s + R3D_OBJ_EYE);
  const int32_t depth = rd32(s, R3D_OBJ_DEPTH_L);
  const int32_t near = near_dist();
  // Only R3D_DEPTH is clamped. The return value comes from the unclamped depth, so an object just
  // behind the eye, at -5, returns -1.
  wr32(s, R3D_DEPTH, depth < near ? near : depth);
  return s16(static_cast<uint32_t>(depth) >> 16);
}

void obj_set_orientation() {
  const uint32_t s = r3d_state();
  r3d_mat_from_angles(s + R3D_SCRATCH_ANG, s + R3D_OBJ_MAT);
  r3d_mat_mul(s + R3D_OBJ_MAT, s + R3D_EYE_MAT, s + R3D_OBJ_EYE_MAT);
  // The product above needs the matrix as built from the angles; transposing it afterwards gives
  // the inverse rotation, from world to object axes.
  r3d_mat_transpose(s + R3D_OBJ_MAT);
  // The 16-bit frame: the object's extent shifted until it fits.
  uint32_t largest = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t m = mag(rd32(s, R3D_OBJ_EYE + 4 * c));
    if (m > largest) largest = m;
  }
  wr32(s, R3D_MAX_COORD, largest);
  const int size_shift = rd16(s, R3D_SIZE_SHIFT);
  const int32_t f = shift32(s32(largest + static_cast<uint32_t>(rd32(s, R3D_RADIUS))), -(size_shift < 0 ? 0 : (size_shift > 31 ? 31 : size_shift)));
  int k = 0;
  if (f > R3D_FRAME16_MAX)
    while ((f >> k) > R3D_FRAME16_MAX) ++k;
  const int g = size_shift + k;
  wr16(s, R3D_FRAME_SHIFT, g);
  wr16(s, R3D_VTX_SHIFT, -k);
  const int gs = g < 0 ? 0 : (g > 31 ? 31 : g);
  wr16(s, R3D_DEPTH16, rd32(s, R3D_DEPTH) >> gs);
  for (uint32_t c = 0; c < 3; ++c) {
    wr16(s, R3D_OBJ_EYE16 + 2 * c, rd32(s, R3D_OBJ_EYE + 4 * c) >> gs);
    // The angles are used up by now, so their scratch space can hold the shifted position.
    wr16(s, R3D_SCRATCH_ANG + 2 * c, rd32(s, R3D_OBJ_REL + 4 * c) >> gs);
  }
  vec_rotate_n(s + R3D_SCRATCH_ANG, s + R3D_OBJ_MAT, s + R3D_OBJ_REL16);
  vec_rotate_n(r3d_near_light() + R3D_LIGHT_VEC, s + R3D_OBJ_MAT, s + R3D_OBJ_LIGHT);
}

int32_t obj_near_depth() {
  const uint32_t s = r3d_state();
  const far_ptr shape = lin_rd32(s + R3D_SHAPE);
  const int32_t depth = rd32(s, R3D_OBJ_DEPTH_L);
  int32_t nearest;
  if (far_rd8(shape) & SHAPE_F_DEPTH_RADIUS) {
    nearest = s32(static_cast<uint32_t>(depth) - static_cast<uint32_t>(rd32(s, R3D_RADIUS)));
  } else {
    int32_t sum = 0;
    for (uint32_t c = 0; c < 3; ++c) {
      // Matrix entries are in units of 1/16384. Taking the smaller product per axis finds the
      // nearest corner without trying all eight: m = 8192 with a box from -100 to 100 adds -50. If
      // that is the whole sum, a size shift of 2 and a depth of 1000 give -200 + 1000 = 800.
      const int16_t m = rd16(s, R3D_OBJ_EYE_MAT + 2 * (3 * c + 1));
      if (m == 0) continue;
      const int16_t lo = s16(far_rd16(shape + SHAPE_BOX_MIN + 2 * c)), hi = s16(far_rd16(shape + SHAPE_BOX_MAX + 2 * c));
      const int16_t a = s16(static_cast<uint32_t>((int32_t{m} * lo) >> 14));
      const int16_t b = s16(static_cast<uint32_t>((int32_t{m} * hi) >> 14));
      sum += a < b ? a : b;
    }
    nearest = s32(static_cast<uint32_t>(shift32(sum, rd16(s, R3D_SIZE_SHIFT) & 31)) + static_cast<uint32_t>(depth));
  }
  wr32(s, R3D_NEAR_DEPTH, nearest);
  return nearest;
}

int32_t apparent_size(uint16_t pt) {
  return project_one(s32(ds_rd32(static_cast<uint16_t>(pt + LVEC_X))), s32(ds_rd32(static_cast<uint16_t>(pt + LVEC_Y))));
}

void pt_project(uint16_t pt, uint16_t out) {
  const int32_t y = s32(ds_rd32(static_cast<uint16_t>(pt + LVEC_Y)));
  // Both results are worked out before the first write, so out may overlap pt.
  const int32_t px = project_one(s32(ds_rd32(static_cast<uint16_t>(pt + LVEC_X))), y);
  const int32_t pz = project_one(s32(ds_rd32(static_cast<uint16_t>(pt + LVEC_Z))), y);
  ds_wr32(out, static_cast<uint32_t>(px));
  ds_wr32(static_cast<uint16_t>(out + 4), static_cast<uint32_t>(pz));
}

void pt_add_centre(uint16_t out) {
  const uint32_t s = r3d_state();
  ds_wr32(out, ds_rd32(out) + static_cast<uint32_t>(int32_t{rd16(s, R3D_CENTRE_X)}));
  ds_wr32(static_cast<uint16_t>(out + 4),
          static_cast<uint32_t>(int32_t{rd16(s, R3D_CENTRE_Y)}) - ds_rd32(static_cast<uint16_t>(out + 4)));
}

void lswap_order(uint16_t a, uint16_t b) {
  const uint32_t va = ds_rd32(a), vb = ds_rd32(b);
  if (s32(vb) < s32(va)) {
    ds_wr32(a, vb);
    ds_wr32(b, va);
  }
}

void lbox_order(uint16_t min, uint16_t max) {
  for (uint16_t c = 0; c < 3; ++c) lswap_order(static_cast<uint16_t>(min + 4 * c), static_cast<uint16_t>(max + 4 * c));
}

int16_t lbox_overlap(uint16_t amin, uint16_t amax, uint16_t bmin, uint16_t bmax) {
  for (uint16_t c = 0; c < 3; ++c) {
    auto v = [c](uint16_t p) { return s32(ds_rd32(static_cast<uint16_t>(p + 4 * c))); };
    // Each box must have min <= max, as lbox_order leaves it. One separated axis is enough to
    // decide, and boxes that merely touch still overlap.
    if (v(bmax) < v(amin) || v(amax) < v(bmin)) return 0;
  }
  return 1;
}
