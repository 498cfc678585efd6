/*
 * Records what the renderer asks of its graphics table and sets up the state it draws from. While
 * a GfxCapture lives, the table holds the rec_ functions, which copy arguments, points and driver
 * bytes into the capture and call the saved table only when pass_through is set. R3dScene starts a
 * program, installs shapes, plants an eye and a view and begins the camera's frame; place_part
 * then fills the state block for one part. Building or destroying a scene resets the graphics
 * table, so make the scene first and the capture inside its lifetime.
 */
#include "kit/kit_r3d.h"

#include <sstream>
#include <stdexcept>

#include "core/layout.h"
#include "core/prog.h"
#include "enhanced/enh_render_hooks.h"
#include "world/r3d_camera.h"
#include "world/r3d_capture.h"
#include "world/r3d_place.h"
#include "world/render_view.h"
#include "world/shape_access.h"
#include "world/shape_table.h"

namespace kit {

namespace {

// The recorders are plain functions without a context argument, so they find the live capture
// through this pointer and the functions to forward to through g_real.
GfxCapture* g_capture = nullptr;
r3d_gfx_fns g_real;

int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }

// Samples the driver bytes as the call arrives. The recorders run this before they forward, so
// nothing the real function changes can show in the record.
GfxCall with_driver(GfxKind kind, std::vector<int32_t> args) {
  GfxCall c{kind, std::move(args), {}, {}};
  c.draw_col = ds_rd8(layout_var(G_drv_draw_col));
  c.fill_col = ds_rd8(layout_var(G_drv_fill_col));
  c.fill_on = ds_rd8(layout_var(G_drv_fill_on));
  c.clip_on = ds_rd8(layout_var(G_drv_clip_on));
  return c;
}
// xs and ys are data segment offsets of word arrays, with point i at offset + 2 * i. The values
// are copied now because the arrays can be refilled for the next polygon.
void points(GfxCall& c, int n, uint16_t xs, uint16_t ys) {
  for (int i = 0; i < n; ++i) {
    c.xs.push_back(s16(ds_rd16(static_cast<uint16_t>(xs + 2 * i))));
    c.ys.push_back(s16(ds_rd16(static_cast<uint16_t>(ys + 2 * i))));
  }
}

uint16_t rec_polygon(int16_t n, uint16_t xs, uint16_t ys) {
  GfxCall c = with_driver(GfxKind::polygon, {n, xs, ys});
  // Only the number of points read is clamped; args keeps n as passed. With n = 50 the record
  // holds 50 and 40 points, with n = -1 it holds -1 and no points.
  points(c, n < 0 ? 0 : (n > 40 ? 40 : n), xs, ys);
  g_capture->record(std::move(c));
  return g_capture->pass_through ? g_real.polygon(n, xs, ys) : 0;
}
void rec_circle(int16_t r, int16_t x, int16_t y) {
  g_capture->record(with_driver(GfxKind::circle, {r, x, y}));
  if (g_capture->pass_through) g_real.circle(r, x, y);
}
void rec_sprite(uint16_t f, int16_t x, int16_t y, int16_t a, int16_t w, int16_t h, int16_t px, int16_t py) {
  g_capture->record(with_driver(GfxKind::sprite_rotated_ind, {f, x, y, a, w, h, px, py}));
  if (g_capture->pass_through) g_real.sprite_rotated_ind(f, x, y, a, w, h, px, py);
}
void rec_quad(uint16_t f, uint16_t xs, uint16_t ys) {
  GfxCall c = with_driver(GfxKind::bitmap_quad, {f, xs, ys});
  points(c, 4, xs, ys);
  g_capture->record(std::move(c));
  if (g_capture->pass_through) g_real.bitmap_quad(f, xs, ys);
}
void rec_ems(uint16_t f, int16_t x, int16_t y, int16_t a, int16_t w, int16_t h, int16_t px, int16_t py) {
  g_capture->record(with_driver(GfxKind::bmp_draw_ems_rotated, {f, x, y, a, w, h, px, py}));
  if (g_capture->pass_through) g_real.bmp_draw_ems_rotated(f, x, y, a, w, h, px, py);
}

}  // namespace

const R3dPlaces& r3d_places(int prog) { return prog == PROG_LM ? R3D_LM : R3D_KV; }

std::string describe(const GfxCall& c) {
  // Indexed by the enum's value, so the names must stay in the order of GfxKind.
  static const char* const names[] = {"polygon", "circle", "sprite_rotated_ind", "bitmap_quad", "bmp_draw_ems_rotated"};
  std::ostringstream o;
  o << names[static_cast<int>(c.kind)] << "(";
  for (size_t i = 0; i < c.args.size(); ++i) o << (i ? "," : "") << c.args[i];
  o << ")";
  if (!c.xs.empty()) {
    o << " [";
    for (size_t i = 0; i < c.xs.size(); ++i) o << (i ? " " : "") << c.xs[i] << "," << c.ys[i];
    o << "]";
  }
  o << " draw " << int{c.draw_col} << " fill " << int{c.fill_col} << " on " << int{c.fill_on} << " clip "
    << int{c.clip_on};
  return o.str();
}

GfxCapture::GfxCapture() {
  // A second capture would save the recorders themselves as g_real, and a passed-through call
  // would then recurse without end.
  if (g_capture) throw std::logic_error("GfxCapture: one at a time");
  g_capture = this;
  g_real = r3d_gfx;
  r3d_gfx = {rec_polygon, rec_circle, rec_sprite, rec_quad, rec_ems};
}

GfxCapture::~GfxCapture() {
  // The table goes back before the pointer is cleared, because a recorder dereferences g_capture
  // without a check.
  r3d_gfx_reset();
  g_capture = nullptr;
}

void GfxCapture::record(GfxCall c) { calls_.push_back(std::move(c)); }

std::vector<GfxCall> GfxCapture::polygons() const {
  std::vector<GfxCall> r;
  for (const auto& c : calls_)
    if (c.kind == GfxKind::polygon) r.push_back(c);
  return r;
}

void plant_shading(const std::function<uint8_t(int, int)>& f) {
  // The block belongs to the program that is current at the call. Each class takes 32 bytes, one
  // per level: class 2, level -3 lands at 2 * 32 + 13 = 77 bytes past the table's start, and the
  // whole table is 256 bytes.
  const uint32_t at = r3d_places(prog_current_id()).state + 0x21F8;
  for (int cls = 0; cls < 8; ++cls)
    for (int level = -16; level < 16; ++level) lin_wr8(at + 32u * cls + static_cast<uint32_t>(level + 16), f(cls, level));
}


// ---- R3dScene ------------------------------------------------------------------------

R3dScene::R3dScene(const R3dSceneSpec& setup)
    : game_(std::make_unique<ShapeGame>(ShapeGameSpec{.id = setup.id, .ems = false, .arena_bytes = 0x100})),
      places_(r3d_places(setup.id)) {
  r3d_gfx_reset();
  enh_render_hooks_reset();
  std::vector<Bytes> tables;
  tables.push_back(shape_table(setup.shapes));
  install_tables(tables);
  // The eye is an ordinary instance with shape number 0. It must be planted first, since view_new
  // takes its offset.
  eye_ = instance(0, setup.eye_pos, setup.eye_angles);
  view_ = view_new(eye_);
  if (view_ == 0) throw std::runtime_error("R3dScene: no room for the view");
  auto put = [this](uint16_t field, int16_t v) { ds_wr16(static_cast<uint16_t>(view_ + field), static_cast<uint16_t>(v)); };
  put(0, setup.zoom);
  put(10, setup.x);
  put(12, setup.y);
  put(14, setup.w);
  put(16, setup.h);
  ds_wr8(layout_var(G_drv_dac_flag), setup.dac ? 1 : 0);
  // Runs last, when the eye, the zoom and the window words are all written.
  cam_begin_frame(view_);
}

R3dScene::~R3dScene() {
  r3d_gfx_reset();
  enh_render_hooks_reset();
}

// Builds the 22 bytes little-endian: shape at 0, three 32-bit coordinates at 2, 6 and 10, three
// angles at 14, 16 and 18, state at 20. Negative coordinates go in as two's complement.
uint16_t R3dScene::instance(int16_t shape, std::array<int32_t, 3> pos, std::array<uint16_t, 3> angles, uint16_t state) {
  std::vector<uint8_t> b(22, 0);
  auto le = [&b](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  };
  le(0, static_cast<uint16_t>(shape), 2);
  for (size_t c = 0; c < 3; ++c) le(2 + 4 * c, static_cast<uint32_t>(pos[c]), 4);
  for (size_t c = 0; c < 3; ++c) le(14 + 2 * c, angles[c], 2);
  le(20, state, 2);
  return game_->flight().plant(b);
}

uint16_t R3dScene::table256(const std::function<uint8_t(int)>& f) {
  std::vector<uint8_t> t(256);
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = f(i);
  return game_->flight().plant(t);
}

far_ptr R3dScene::shape(int16_t id) const { return shape_ptr(id); }

// The offsets inside a shape are near ones in the shape's own segment, so every step reuses
// far_seg(sh). Neither lod nor k is checked against the table's counts.
far_ptr R3dScene::part(int16_t id, int lod, int k) const {
  const far_ptr sh = shape(id);
  const uint16_t lods = far_rd16(sh + SHAPE_LODS);
  const uint16_t parts = fp_rd16(far_seg(sh), static_cast<uint16_t>(lods + LOD_SIZE * lod + LOD_PARTS));
  return make_far(far_seg(sh), static_cast<uint16_t>(parts + PART_SIZE * k));
}

far_ptr R3dScene::place_part(uint16_t inst, int lod, int k, uint8_t mode, bool need_clip) {
  const uint32_t s = places_.state;
  const int16_t id = static_cast<int16_t>(ds_rd16(inst));
  const far_ptr sh = shape(id);
  lin_wr32(s + 0xA27, sh);
  const uint8_t shift = far_rd8(sh + SHAPE_SHIFT);
  lin_wr16(s + 0x9AA, shift);
  // The radius is sign-extended to 32 bits before the shift, so a large shape does not lose its
  // high bits: 20000 with shift 3 gives 160000.
  lin_wr32(s + 0xA2D, static_cast<uint32_t>(static_cast<int32_t>(s16(far_rd16(sh + SHAPE_RADIUS)))) << shift);
  lin_wr16(s + 0xA2B, ds_rd16(static_cast<uint16_t>(inst + 20)));
  obj_set_position(inst);
  obj_set_orientation();
  lin_wr8(s + 0x9B0, mode);
  lin_wr8(s + 0x9B3, need_clip ? 1 : 0);
  const far_ptr p = part(id, lod, k);
  lin_wr16(s + 0x9A2, 0);
  lin_wr16(s + 0x9A4, 0);
  lin_wr16(s + 0x9A6, far_rd16(p + PART_VERTS));
  lin_wr16(s + 0x9A8, far_rd8(p + PART_NVERTS));
  const uint16_t draws = far_rd16(p + PART_DRAWS);
  // Skips the head of the draw entry, so the caller gets the address where the polygon count
  // stands.
  return make_far(far_seg(sh), static_cast<uint16_t>(draws + DRAW_NPOLYS));
}

}  // namespace kit
