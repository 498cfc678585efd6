// part_draw16, part_draw16s, part_draw_shadow and part_draw32: the polygon
// loop shared by the four drawers, each with its own vertex transform.
#include "world/part_draw.h"

#include "core/layout.h"
#include "enhanced/enh_render_hooks.h"
#include "world/matrix.h"
#include "world/r3d_camera.h"
#include "world/r3d_clip.h"
#include "world/r3d_internal.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

using namespace r3d;

namespace {

// The value is passed through transform, behind and project, so one loop serves all four drawers.
// d16s shares the d16 transform but adds a size shift and skips the near test; shadow has its own
// transform and then follows the 16-bit path; d32 keeps each coordinate split into low and high
// word arrays.
enum class Drawer { d16, d16s, shadow, d32 };

// Scratch on the data-segment stack: a transposed object matrix for the
// shadow, two lvecs for the 32-bit transform and projection.
struct Scratch {
  // Member initialisers run before the constructor body, so this holds the stack pointer from
  // before the four allocations, and the destructor frees them together by restoring it. Copying
  // is deleted because a second destructor would move dg_sp again.
  uint16_t saved = dg_sp;
  uint32_t obj_world = 0, v32 = 0, p32 = 0, flat = 0;
  Scratch() {
    obj_world = near_lin(stk_alloc(MAT3_SIZE + 1));
    v32 = near_lin(stk_alloc(LVEC_SIZE));
    p32 = near_lin(stk_alloc(8));
    flat = near_lin(stk_alloc(SVEC_SIZE));
  }
  ~Scratch() { dg_sp = saved; }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// Eye-axis coordinates of vertex e of the table at seg:verts.
void transform(Drawer d, uint32_t s, const Scratch& t, uint16_t seg, uint16_t verts, int e) {
  const uint32_t v = seg_lin(seg, static_cast<uint16_t>(verts + SVEC_SIZE * e));
  const uint32_t tmp = s + R3D_SCRATCH_VEC;
  // The 16-bit drawers use only the low words of the object's eye position; the d32 case reads the
  // full values again.
  const int16_t px = s16(lin_rd32(s + R3D_OBJ_EYE)), py = s16(lin_rd32(s + R3D_OBJ_EYE + 4)),
                pz = s16(lin_rd32(s + R3D_OBJ_EYE + 8));
  switch (d) {
    case Drawer::d16:
    case Drawer::d16s: {
      vec_rotate_n(v, s + R3D_OBJ_EYE_MAT, tmp);
      // d16 passes a shift of 0. With a shift of 2, a rotated 100 and px of 50 give 400 + 50 =
      // 450.
      const int shift = d == Drawer::d16s ? rd16(s, R3D_SIZE_SHIFT) : 0;
      // 16-bit sums: only the low words are kept.
      auto sum = [](int32_t a, int16_t b) { return s32(static_cast<uint32_t>(a) + static_cast<uint32_t>(int32_t{b})); };
      put16(s, R3D_VX, e, sum(shift32(rd16(s, R3D_SCRATCH_VEC), shift), px));
      put16(s, R3D_VY, e, sum(shift32(rd16(s, R3D_SCRATCH_VEC + 2), shift), py));
      put16(s, R3D_VZ, e, sum(shift32(rd16(s, R3D_SCRATCH_VEC + 4), shift), pz));
      return;
    }
    case Drawer::shadow: {
      vec_rotate_n(v, t.obj_world, t.flat);
      // The flattening must come between the two rotations: z is cleared in the axes reached
      // through obj_world, and the eye matrix then turns the flat point. The combined
      // object-to-eye matrix would leave no step at which to do this.
      lin_wr16(t.flat + SVEC_Z, 0);
      vec_rotate_n(t.flat, s + R3D_EYE_MAT, tmp);
      put16(s, R3D_VX, e, rd16(s, R3D_SCRATCH_VEC) + px);
      put16(s, R3D_VY, e, rd16(s, R3D_SCRATCH_VEC + 2) + py);
      put16(s, R3D_VZ, e, rd16(s, R3D_SCRATCH_VEC + 4) + pz);
      return;
    }
    case Drawer::d32: {
      const uint16_t carry = vtx_rotate_shift(v, s + R3D_OBJ_EYE_MAT, t.v32, static_cast<uint16_t>(rd16(s, R3D_SIZE_SHIFT)));
      // The carry of the rotation's last shift step goes into the sum that
      // follows it, the x component's, as the DOS program's add-with-carry does.
      put32(s, R3D_VX, R3D_VX_HI, e, int64_t{lin_rd32(t.v32)} + lin_rd32(s + R3D_OBJ_EYE) + carry);
      put32(s, R3D_VY, R3D_VY_HI, e, int64_t{lin_rd32(t.v32 + 4)} + lin_rd32(s + R3D_OBJ_EYE + 4));
      put32(s, R3D_VZ, R3D_VZ_HI, e, int64_t{lin_rd32(t.v32 + 8)} + lin_rd32(s + R3D_OBJ_EYE + 8));
      return;
    }
  }
}

// A depth equal to the near distance counts as in front: with near 8, depth 7 is behind and 8 is
// not. For d32 a negative depth is behind, and a nonzero high word means in front whatever the
// near distance. Only with a zero high word are the low words compared, unsigned, so depths from
// 32768 to 65535 are not taken as negative.
bool behind(Drawer d, uint32_t s, int e) {
  const int16_t near = near_dist();
  if (d == Drawer::d16s) return false;
  if (d != Drawer::d32) return at16(s, R3D_VY, e) < near;
  const int32_t depth = at32(s, R3D_VY, R3D_VY_HI, e);
  return depth < 0 || ((static_cast<uint32_t>(depth) >> 16) == 0 && static_cast<uint16_t>(depth) < static_cast<uint16_t>(near));
}

void project(Drawer d, uint32_t s, const Scratch& t, int e) {
  if (d != Drawer::d32) {
    // project16 takes a byte offset into the 16-bit arrays and halves it, hence 2 * e.
    project16(s, static_cast<uint16_t>(2 * e));
    return;
  }
  // x and z go into neighbouring scratch cells, which r3d_proj32 overwrites with the screen
  // coordinates read back below. The depth and the scale, 1 shifted by the zoom, are passed by
  // value.
  lin_wr32(t.p32, static_cast<uint32_t>(at32(s, R3D_VX, R3D_VX_HI, e)));
  lin_wr32(t.p32 + 4, static_cast<uint32_t>(at32(s, R3D_VZ, R3D_VZ_HI, e)));
  const int zoom = rd16(s, R3D_ZOOM) & 31;
  r3d_proj32(t.p32, t.p32 + 4, at32(s, R3D_VY, R3D_VY_HI, e), shift32(1, zoom));
  put32(s, R3D_PX, R3D_PX_HI, e, s32(lin_rd32(t.p32)));
  put32(s, R3D_PY, R3D_PY_HI, e, s32(lin_rd32(t.p32 + 4)));
}

// The caller must have set R3D_PART_VERTS and R3D_PART_NVERTS for this part, as draw_part does;
// the payload supplies only the polygons. Polygon, list and vertex offsets all lie in the
// payload's segment.
void draw_polys(Drawer d, far_ptr payload) {
  const uint32_t s = r3d_state();
  const Scratch t;
  const uint16_t seg = far_seg(payload);
  const uint16_t npolys = far_rd16(payload + PDRAW_NPOLYS);
  const uint16_t first = far_rd16(payload + PDRAW_POLYS);
  const uint16_t verts = lin_rd16(s + R3D_PART_VERTS);
  // The vertex cache: a new table clears the states of its entries.
  if (lin_rd16(s + R3D_VCACHE_OFF) != verts || lin_rd16(s + R3D_VCACHE_SEG) != seg) {
    // The key is only the table's offset and segment. A later call with the same table reuses the
    // stored coordinates, even though this test does not look at the object's pose, the eye or the
    // drawer.
    lin_wr16(s + R3D_VCACHE_OFF, verts);
    lin_wr16(s + R3D_VCACHE_SEG, seg);
    const int n = lin_rd16(s + R3D_PART_NVERTS);
    for (int e = 0; e < n && e < R3D_MAX_VERTS; ++e) set_vstate(s, e, R3D_V_NEW);
  }
  const uint8_t mode = lin_rd8(s + R3D_DRAW_MODE);
  if (d == Drawer::shadow) {
    // The object matrix is transposed in a scratch copy, so R3D_OBJ_MAT keeps its value for other
    // users.
    for (uint32_t k = 0; k < MAT3_SIZE; ++k) lin_wr8(t.obj_world + k, lin_rd8(s + R3D_OBJ_MAT + k));
    r3d_mat_transpose(t.obj_world);
  }
  for (uint16_t i = 0; i < npolys; ++i) {
    const auto p = static_cast<uint16_t>(first + POLY_SIZE * i);
    const uint8_t flags = fp_rd8(seg, static_cast<uint16_t>(p + POLY_FLAGS));
    const uint8_t kind = flags & POLY_KIND_MASK;
    if (kind == 2) continue;
    // Cleared for each polygon because poly_colours reads it; a value left by the previous polygon
    // would flip the wrong normal.
    lin_wr8(s + R3D_BACKFACE, 0);
    const uint16_t list = fp_rd16(seg, static_cast<uint16_t>(p + POLY_VERTS));
    if (d != Drawer::shadow) {
      const uint8_t normal = fp_rd8(seg, static_cast<uint16_t>(p + POLY_NORMAL));
      const uint8_t v0 = fp_rd8(seg, list);
      // Kinds 1 and 3 are one-sided: a facing result of zero or more, edge-on included, drops
      // them. Other kinds are drawn from both sides, and a shaded one seen from behind is marked
      // so that poly_colours negates its normal.
      if (kind == 1 || kind == 3) {
        if (poly_facing(normal, v0, seg, verts) >= 0) continue;
      } else if (flags & POLY_F_SHADED) {
        if (poly_facing(normal, v0, seg, verts) >= 0) lin_wr8(s + R3D_BACKFACE, 1);
      }
      poly_colours(seg, p, verts);
    } else {
      // Shadows skip culling and poly_colours. Line and fill get the same colour and filling is
      // forced on, whatever the polygon's own flags say.
      const uint8_t c = ds_rd8(layout_var(G_shadow_colour));
      ds_wr8(layout_var(G_drv_draw_col), c);
      ds_wr8(layout_var(G_drv_fill_col), c);
      ds_wr8(layout_var(G_drv_fill_on), 1);
    }
    // The vertex list: each vertex transformed once per table and
    // projected unless it lies behind the near plane.
    int n = 0;
    bool near_clip = false, too_long = false;
    for (uint16_t k = 0;; ++k) {
      const uint8_t o = fp_rd8(seg, static_cast<uint16_t>(list + k));
      if (o == POLY_LIST_END) break;
      // The end marker is tested first, so a list of exactly R3D_MAX_POLY vertices is still
      // accepted.
      if (n == R3D_MAX_POLY) {
        too_long = true;
        break;
      }
      // A projected vertex is reused as it is. One already marked behind is not transformed again
      // but is tested again, because near_clip belongs to this polygon and must be raised for each
      // polygon that uses the vertex.
      const uint8_t st = vstate(s, o);
      if (st != R3D_V_PROJECTED) {
        if (st == R3D_V_NEW) transform(d, s, t, seg, verts, o);
        if (behind(d, s, o)) {
          set_vstate(s, o, R3D_V_BEHIND);
          near_clip = true;
        } else {
          set_vstate(s, o, R3D_V_PROJECTED);
          project(d, s, t, o);
        }
      }
      lin_wr16(s + R3D_POLY_REFS + 2u * n, static_cast<uint16_t>(2 * o));
      ++n;
    }
    // A list longer than the polygon arrays draws nothing.
    wr16(s, R3D_POLY_N, too_long ? 0 : n);
    enh_poly(d == Drawer::d32 ? 1 : 0);
    // The count has already been stored and enh_poly called by now, so skipped polygons reach that
    // hook too.
    if (too_long || n == 0) continue;
    if (near_clip) {
      if (d != Drawer::d32) near_clip16();
      else if (mode == R3D_MODE_32B) near_clip32b();
      else near_clip32a();
    } else {
      // With no vertex behind the near plane, the cached screen coordinates are copied in list
      // order. Later steps then work on the polygon's own arrays, and the vertex entries stay
      // usable for neighbouring polygons.
      for (int k = 0; k < n; ++k) {
        const int e = lin_rd16(s + R3D_POLY_REFS + 2u * k) / 2;
        put16(s, R3D_POLY_X, k, at16(s, R3D_PX, e));
        put16(s, R3D_POLY_Y, k, at16(s, R3D_PY, e));
        if (d == Drawer::d32) {
          put16(s, R3D_POLY_X_HI, k, at16(s, R3D_PX_HI, e));
          put16(s, R3D_POLY_Y_HI, k, at16(s, R3D_PY_HI, e));
        }
      }
    }
    if (d == Drawer::d32) {
      poly_add_centre32();
    } else {
      poly_add_centre16();
      // Only the 16-bit drawers honour the bitmap flag. Such a polygon bypasses the 2D clip, the
      // normal fill and the two fill hooks; d32 fills it like any other.
      if (flags & POLY_F_BITMAP) {
        poly_fill_bitmap4(seg, p);
        continue;
      }
    }
    if (lin_rd8(s + R3D_NEED_CLIP)) {
      if (d == Drawer::d32) clip2d32(mode == R3D_MODE_32B ? 1 : 0);
      else clip2d16();
    }
    enh_poly_fill();
    poly_fill();
    enh_poly_done();
  }
}

}  // namespace

void part_draw16(far_ptr payload) { draw_polys(Drawer::d16, payload); }
void part_draw16s(far_ptr payload) { draw_polys(Drawer::d16s, payload); }
void part_draw_shadow(far_ptr payload) { draw_polys(Drawer::shadow, payload); }
void part_draw32(far_ptr payload) { draw_polys(Drawer::d32, payload); }
