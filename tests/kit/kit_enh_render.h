// Kit for the enhanced view's high-resolution renderer and composition: a
// builder of synthetic snapshots installed into the ring, the parallel-for
// orders the tests run bands in, and the frame comparison that saves got,
// want and a difference mask as PNGs when two frames differ.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "enhanced/enh_snapshot.h"

namespace kit {

using Vec3 = std::array<double, 3>;
using Mat9 = std::array<double, 9>;  // row-major

// Camera to world (columns right, forward, up) from a heading (degrees,
// clockwise from +y), a pitch (nose up) and a roll (right wing down).
Mat9 enh_camera_from_angles(double heading_deg, double pitch_deg, double roll_deg);

struct SnapPoly {
  std::vector<Vec3> world;  // world coordinates
  uint8_t fill_on = 1, fill_col = 40, line_col = 40;
  int16_t object = -1;
};
struct SnapObject {
  uint32_t key = 1;
  uint8_t shadow = 0, tracer = 0;
  Vec3 tracer_step{};
  Vec3 position{};
  Mat9 r{1, 0, 0, 0, 1, 0, 0, 0, 1};  // world to object
};
struct SnapBox {
  std::array<Vec3, 8> corner{};  // world offset from the eye
  int16_t object = -1;
  uint8_t friendly = 0;
};

// One synthetic snapshot. Defaults: eye (0, 0, 1000), camera level looking
// along +y, clip the whole picture, centre (160, 100), scale 256, near 32
// (scale / 8, as captured), page A000h, time 0, no sky.
class SnapBuilder {
 public:
  SnapBuilder& eye(double x, double y, double z);
  SnapBuilder& camera(double heading_deg, double pitch_deg = 0, double roll_deg = 0);
  SnapBuilder& camera_matrix(const Mat9& m);
  SnapBuilder& clip(int16_t x1, int16_t x2, int16_t y1, int16_t y2);
  SnapBuilder& centre(double cx, double cy);
  SnapBuilder& scale(double f);  // also sets near to f / 8
  SnapBuilder& near_dist(double d);
  SnapBuilder& time_ns(uint64_t t);
  SnapBuilder& page(uint16_t seg);
  SnapBuilder& sky(uint8_t sky_colour, uint8_t ground_colour, uint8_t band_count = 0, uint8_t band_step = 0,
                   uint16_t band_height = 0);
  SnapBuilder& poly(const SnapPoly& p);
  // A polygon whose vertices are given in game pixels (x, y) at depth d in
  // front of the default camera (identity matrix, eye as set): the world
  // point that projects there exactly.
  SnapBuilder& screen_poly(const std::vector<std::array<double, 2>>& xy, double depth, uint8_t fill_on,
                           uint8_t fill_col, uint8_t line_col, int16_t object = -1);
  // Objects get their occurrence from earlier records with the same key.
  SnapBuilder& object(const SnapObject& o);
  SnapBuilder& box(const SnapBox& b);
  // A viewer frame over this page copy (64000 palette indices).
  SnapBuilder& viewer(const std::vector<uint8_t>& page_copy);
  // Dots recorded at this polygon position.
  SnapBuilder& dots(uint32_t position);
  // The dot colour of each ground index 0..135 (default: index + 100).
  SnapBuilder& dot_colours(const std::vector<uint8_t>& table);

  // Installs the snapshot in the next ring slot as a main-pass capture
  // (counter + 1, ready) and returns it.
  enh_snapshot* install() const;

  const std::vector<SnapPoly>& polys() const { return polys_; }
  const Vec3& eye_pos() const { return eye_; }
  const Mat9& cam() const { return m_; }
  double scale_f() const { return f_; }
  double centre_x() const { return cx_; }
  double centre_y() const { return cy_; }
  double near_d() const { return near_; }
  const int16_t* clip_rect() const { return clip_; }
  bool has_sky() const { return sky_; }
  uint8_t sky_colour() const { return sky_col_; }
  uint8_t ground_colour() const { return ground_col_; }
  uint8_t band_count() const { return bands_; }
  uint8_t band_step() const { return band_step_; }
  uint16_t band_height() const { return band_h_; }
  const std::vector<uint8_t>* page_copy() const { return viewer_ ? &page_copy_ : nullptr; }

 private:
  Vec3 eye_{0, 0, 1000};
  Mat9 m_{1, 0, 0, 0, 1, 0, 0, 0, 1};
  int16_t clip_[4] = {0, 319, 0, 199};
  double cx_ = 160, cy_ = 100, f_ = 256, near_ = 32;
  uint64_t time_ = 0;
  uint16_t page_ = 0xA000;
  bool sky_ = false;
  uint8_t sky_col_ = 0, ground_col_ = 0, bands_ = 0, band_step_ = 0;
  uint16_t band_h_ = 0;
  bool viewer_ = false;
  std::vector<uint8_t> page_copy_;
  bool dots_ = false;
  uint32_t dots_pos_ = 0;
  std::vector<uint8_t> dot_cols_;
  std::vector<SnapPoly> polys_;
  std::vector<SnapObject> objects_;
  std::vector<SnapBox> boxes_;
};

// Runs the bands in order, or last first: parallel-for stand-ins.
void enh_parallel_serial(int count, void (*fn)(int, void*), void* ctx);
void enh_parallel_reverse(int count, void (*fn)(int, void*), void* ctx);

// Compares two frames of w x h 00RRGGBBh pixels. Equal: true. Otherwise
// writes <name>_got.png, <name>_want.png and <name>_diff.png (differing
// pixels white) into the test output folder and returns false with the
// first difference and the count in *why.
bool enh_frames_equal(const std::string& name, const uint32_t* got, const uint32_t* want, int w, int h,
                      std::string* why);

}  // namespace kit
