// Kit for the enhanced view's scene capture, hit boxes and second pass: a
// machine with the flight program (or the mission shell) entered and the
// view started, a writer of the renderer's state block with its own field
// offsets, the shared drawing variables, a scene driver that calls the
// hooks in the renderer's order, a scribbling scene, and a hit-box world.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mem.h"

namespace kit {

// A fresh machine (memory, EMS board, VGA card) with the program entered
// (PROG_KV or PROG_LM, on its real layout table), the enhanced view started
// as kit::enh_start(on) does, the program's cosine table planted, the
// data-segment stack at FFF0h, the
// snapshot ring empty and the drawing variables of enh_drawing() set.
void enh_capture_machine(int prog, bool view_on = true);

// The shared drawing variables: page, clip rectangle (x1, x2, y1, y2),
// fill switch, fill colour and line colour.
struct EnhDrawing {
  uint16_t page = 0xA000;
  int16_t clip[4] = {0, 319, 0, 199};
  uint8_t fill_on = 1, fill_col = 40, line_col = 41;
};
void enh_drawing(const EnhDrawing& d);

using Mat16 = std::array<int16_t, 9>;
inline constexpr Mat16 MAT16_IDENTITY = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};

// The renderer's state block of the running program (3F50:3DF6 in the
// mission shell, 297A:09B0 in the flight program), each field at its
// documented distance from the block's start, offsets wrapping at 16 bits.
class EnhStateBlock {
 public:
  EnhStateBlock();
  void eye(int32_t x, int32_t y, int32_t z) const;
  void eye_matrix(const Mat16& m, int8_t valid) const;
  void object_view(const Mat16& m, int8_t valid) const;
  void object_matrix(const Mat16& m, int8_t kind) const;
  void object_rel(int32_t x, int32_t y, int32_t z) const;
  void projection(uint16_t scale, int16_t centre_x, int16_t centre_y) const;
  // The polygon's vertex count and references (byte offsets, 2 x entry).
  void polygon(const std::vector<uint16_t>& refs) const;
  void poly_count(uint16_t n) const;
  // Camera-space vertex at a reference, 16-bit or 32-bit.
  void vertex16(uint16_t ref, int16_t x, int16_t y, int16_t z) const;
  void vertex32(uint16_t ref, int32_t x, int32_t y, int32_t z) const;
  // The shape's model vertex list and its two scale exponents.
  void model(uint16_t seg, uint16_t off, int16_t exp_a, int16_t exp_b) const;
  // Model vertex at a reference (offset + 3 x reference).
  void model_vertex(uint16_t ref, int16_t x, int16_t y, int16_t z) const;
  uint16_t seg() const { return seg_; }
  uint16_t off() const { return off_; }

 private:
  uint16_t seg_, off_;
  uint16_t at(int field) const { return static_cast<uint16_t>(off_ + field); }
  mutable uint16_t model_seg_ = 0, model_off_ = 0;
};

// One polygon through the hooks as the part drawing calls them: enh_poly,
// then (unless bitmap) enh_poly_fill and enh_poly_done around the fill.
void enh_draw_poly(const EnhStateBlock& b, const std::vector<uint16_t>& refs, bool wide = false);

// The renderer's order: body (the scene between enh_scene_begin and
// enh_scene_end), enh_pass_begin, when true the body again and
// enh_pass_end. Returns whether the second pass ran.
bool enh_drive_scene(const std::function<void()>& body);

// A scene body that scribbles over all of mem (but the page frame's
// windows), video memory and tags, moves dg_sp, maps every page of the
// given EMS handle into the windows and writes them, before closing the
// scene; it opens the scene and draws one polygon first.
void enh_scribbling_body(const EnhStateBlock& b, uint16_t ems_handle, uint8_t seed);

// ---- Hit-box world (flight program) --------------------------------------------
struct EnhBox {
  int16_t min[3], max[3];
};
struct EnhWorldObject {
  uint8_t kind = 0;  // 0 aircraft, 1 ship
  uint8_t flags25 = 1, flags26 = 0, flags27 = 0;
  uint8_t side = 0;
  int32_t pos[3] = {0, 0, 0};
  int8_t box_shift = 0;
  std::vector<EnhBox> boxes;
  bool no_hitbox = false;
  Mat16 matrix = MAT16_IDENTITY;
  int8_t matrix_valid = 3;
  bool matrix_flag = true;          // orient +38 bit 0: the matrix holds
  std::array<int16_t, 3> angles{};  // used when the flag is clear
};
struct EnhGroundTarget {
  uint16_t cls = 0;       // word +0
  uint16_t type_word = 0; // word +2
  int32_t pos[3] = {0, 0, 0};
  int16_t heading = 0;
  uint16_t owner_class = 0;  // class of the object at +22 (bit 15 of the type word)
};
struct EnhTargetType {
  uint8_t flags = 0;  // 20h: cube of the radius
  uint8_t shift = 0;
  int16_t radius = 0;
  int16_t min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
  int ems = 0;  // 0 in DOS memory; 1 in an EMS pool entry; 2 in a pool the board cannot read
};
struct EnhHitWorld {
  std::vector<EnhWorldObject> objects;  // aircraft first
  int aircraft = 0;
  int player = -1;  // index of the player's aircraft, -1 none
  uint8_t player_side = 0;
  uint8_t realism = 0;
  std::vector<EnhTargetType> types;
  int16_t type_count = -1;  // -1: types.size()
  std::vector<EnhGroundTarget> targets;
};
// Plants the world in the flight program's data; returns the near offsets
// of the objects.
std::vector<uint16_t> enh_plant_hit_world(const EnhHitWorld& w);

}  // namespace kit
