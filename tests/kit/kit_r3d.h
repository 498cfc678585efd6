// Kit for the renderer's pipeline: a capture of every graphics call the
// renderer makes (arguments, vertex lists and the driver colours at the
// call), the image tables of the state block planted (shading table) and
// the view's tables (shade classes, colour translation), and a scene: a
// running program with shape tables installed, an eye, a view and its
// camera set up, and a placed object whose parts the drawers can draw.
// Offsets of the state blocks are written out here, not taken from the
// product's headers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_r3d_shapes.h"
#include "kit/kit_shape_table_file.h"

namespace kit {

// ---- The state blocks, written out -----------------------------------------------
struct R3dPlaces {
  uint32_t state, near_light;
  uint16_t light_copy;
};
inline constexpr R3dPlaces R3D_KV = {0x297A0, 0x297A0, 0x6492};
inline constexpr R3dPlaces R3D_LM = {0x42946, 0x41830, 0x76E8};
const R3dPlaces& r3d_places(int prog);

// ---- Capture ------------------------------------------------------------------------
enum class GfxKind { polygon, circle, sprite_rotated_ind, bitmap_quad, bmp_draw_ems_rotated };
struct GfxCall {
  GfxKind kind;
  std::vector<int32_t> args;    // the scalar arguments in order (n first for a polygon)
  std::vector<int16_t> xs, ys;  // the points of a polygon or a quadrilateral
  uint8_t draw_col = 0, fill_col = 0, fill_on = 0, clip_on = 0;
};
std::string describe(const GfxCall& c);

// While alive, every call of the renderer's graphics table is recorded
// (and not drawn unless pass_through is set); the table is put back after.
class GfxCapture {
 public:
  GfxCapture();
  ~GfxCapture();
  const std::vector<GfxCall>& calls() const { return calls_; }
  std::vector<GfxCall> polygons() const;
  void clear() { calls_.clear(); }
  bool pass_through = false;

  GfxCapture(const GfxCapture&) = delete;
  GfxCapture& operator=(const GfxCapture&) = delete;

  void record(GfxCall c);

 private:
  std::vector<GfxCall> calls_;
};

// ---- Image tables -------------------------------------------------------------------
// The shading table of the running program's state block: entry (class,
// level + 16) for levels -16..15.
void plant_shading(const std::function<uint8_t(int cls, int level)>& f);

// ---- A scene ------------------------------------------------------------------------
struct R3dSceneSpec {
  int id = PROG_KV;
  std::vector<ShapeDef> shapes = {simple_shape()};
  int16_t zoom = 7;
  int16_t x = 0, y = 0, w = 320, h = 200;
  std::array<uint16_t, 3> eye_angles = {0, 0, 0};
  std::array<int32_t, 3> eye_pos = {0, 0, 0};
  bool dac = true;
};

// A running program (ShapeGame) with the shape tables installed, an eye
// instance and a view on it, the driver's poly arrays in place and
// cam_begin_frame run. Resets the enhanced-view hooks and the renderer's
// graphics table.
class R3dScene {
 public:
  explicit R3dScene(const R3dSceneSpec& setup = {});
  ~R3dScene();
  ShapeGame& game() { return *game_; }
  uint16_t view() const { return view_; }
  uint16_t eye() const { return eye_; }
  uint32_t st() const { return places_.state; }
  uint32_t nl() const { return places_.near_light; }
  // A shape_instance in the data segment.
  uint16_t instance(int16_t shape, std::array<int32_t, 3> pos, std::array<uint16_t, 3> angles = {0, 0, 0},
                    uint16_t state = 0);
  // A 256-byte table (shade classes, colour translation) in the data
  // segment; returns its near offset.
  uint16_t table256(const std::function<uint8_t(int colour)>& f);
  // What the shape drawer sets before a part's polygons: the current shape,
  // its size shift and radius, the placement (obj_set_position and
  // obj_set_orientation), the draw mode, the clip need, the part's vertex
  // table and count, and the cleared vertex cache. Returns the far address
  // of the payload of the part's first draw entry.
  far_ptr place_part(uint16_t inst, int lod, int part, uint8_t mode, bool need_clip = false);
  // Far pointer of shape id's record and of a part record (writing order).
  far_ptr shape(int16_t id) const;
  far_ptr part(int16_t id, int lod, int k) const;

  R3dScene(const R3dScene&) = delete;
  R3dScene& operator=(const R3dScene&) = delete;

 private:
  std::unique_ptr<ShapeGame> game_;
  R3dPlaces places_;
  uint16_t eye_ = 0, view_ = 0;
};

}  // namespace kit
