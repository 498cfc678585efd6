// Synthetic snapshots for the renderer and the composition, the band orders
// of the parallel-for stand-ins and the frame comparison with PNG output.
#include "kit/kit_enh_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/png_write.h"

namespace kit {

// All angles zero give the identity matrix, the builder's default. A heading of 90 turns forward
// to +x and right to -y.
Mat9 enh_camera_from_angles(double heading_deg, double pitch_deg, double roll_deg) {
  const double d2r = 3.14159265358979323846 / 180.0;
  const double h = heading_deg * d2r, p = pitch_deg * d2r, r = roll_deg * d2r;
  const Vec3 fwd{std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)};
  const Vec3 right0{std::cos(h), -std::sin(h), 0};
  // up0 = right0 x fwd
  const Vec3 up0{right0[1] * fwd[2] - right0[2] * fwd[1], right0[2] * fwd[0] - right0[0] * fwd[2],
                 right0[0] * fwd[1] - right0[1] * fwd[0]};
  Vec3 right{}, up{};
  for (int i = 0; i < 3; ++i) {
    // Both rolled axes are computed from the unrolled pair; overwriting right0 first would spoil
    // up. A roll of 90 makes right equal to -up0, which puts the right wing straight down.
    right[i] = right0[i] * std::cos(r) - up0[i] * std::sin(r);
    up[i] = up0[i] * std::cos(r) + right0[i] * std::sin(r);
  }
  // Row i holds the world component i of right, forward and up, the layout that screen_poly and
  // enh_model_render index.
  return Mat9{right[0], fwd[0], up[0], right[1], fwd[1], up[1], right[2], fwd[2], up[2]};
}

SnapBuilder& SnapBuilder::eye(double x, double y, double z) {
  eye_ = {x, y, z};
  return *this;
}
SnapBuilder& SnapBuilder::camera(double heading_deg, double pitch_deg, double roll_deg) {
  m_ = enh_camera_from_angles(heading_deg, pitch_deg, roll_deg);
  return *this;
}
SnapBuilder& SnapBuilder::camera_matrix(const Mat9& m) {
  m_ = m;
  return *this;
}
SnapBuilder& SnapBuilder::clip(int16_t x1, int16_t x2, int16_t y1, int16_t y2) {
  clip_[0] = x1;
  clip_[1] = x2;
  clip_[2] = y1;
  clip_[3] = y2;
  return *this;
}
SnapBuilder& SnapBuilder::centre(double cx, double cy) {
  cx_ = cx;
  cy_ = cy;
  return *this;
}
SnapBuilder& SnapBuilder::scale(double f) {
  f_ = f;
  // This replaces an earlier near_dist, so a test that wants its own near distance must set it
  // after the scale. A scale of 512 gives near 64.
  near_ = f / 8;
  return *this;
}
SnapBuilder& SnapBuilder::near_dist(double d) {
  near_ = d;
  return *this;
}
SnapBuilder& SnapBuilder::time_ns(uint64_t t) {
  time_ = t;
  return *this;
}
SnapBuilder& SnapBuilder::page(uint16_t seg) {
  page_ = seg;
  return *this;
}
SnapBuilder& SnapBuilder::sky(uint8_t sky_colour, uint8_t ground_colour, uint8_t band_count, uint8_t band_step,
                              uint16_t band_height) {
  // A band count of 0 still marks the sky as present, but install then clears sky_bands.
  sky_ = true;
  sky_col_ = sky_colour;
  ground_col_ = ground_colour;
  bands_ = band_count;
  band_step_ = band_step;
  band_h_ = band_height;
  return *this;
}
SnapBuilder& SnapBuilder::poly(const SnapPoly& p) {
  // The order of the calls is the painting order of the model, and install keeps it in the
  // records.
  polys_.push_back(p);
  return *this;
}
SnapBuilder& SnapBuilder::screen_poly(const std::vector<std::array<double, 2>>& xy, double depth, uint8_t fill_on,
                                      uint8_t fill_col, uint8_t line_col, int16_t object) {
  SnapPoly p;
  p.fill_on = fill_on;
  p.fill_col = fill_col;
  p.line_col = line_col;
  p.object = object;
  for (const auto& v : xy) {
    // Camera space (right, forward, up) of the point, then world through m_.
    const Vec3 c{(v[0] - cx_) * depth / f_, depth, (cy_ - v[1]) * depth / f_};
    Vec3 w{};
    for (int i = 0; i < 3; ++i) w[i] = eye_[i] + m_[3 * i] * c[0] + m_[3 * i + 1] * c[1] + m_[3 * i + 2] * c[2];
    p.world.push_back(w);
  }
  polys_.push_back(p);
  return *this;
}
SnapBuilder& SnapBuilder::object(const SnapObject& o) {
  objects_.push_back(o);
  return *this;
}
SnapBuilder& SnapBuilder::box(const SnapBox& b) {
  boxes_.push_back(b);
  return *this;
}
SnapBuilder& SnapBuilder::viewer(const std::vector<uint8_t>& page_copy) {
  viewer_ = true;
  page_copy_ = page_copy;
  // Pads a short copy with zeros or cuts a long one, so that install can copy a full page from it.
  page_copy_.resize(ENH_PAGE_BYTES);
  return *this;
}
SnapBuilder& SnapBuilder::dots(uint32_t position) {
  dots_ = true;
  dots_pos_ = position;
  return *this;
}

SnapBuilder& SnapBuilder::dot_colours(const std::vector<uint8_t>& table) {
  dot_cols_ = table;
  return *this;
}

// Changes no builder state, so one builder can be installed repeatedly. The returned slot belongs
// to the ring and is overwritten once the counter comes round to it again.
enh_snapshot* SnapBuilder::install() const {
  ++enh_snap_counter;
  // The mask wraps the counter into the ring, which needs ENH_SNAPS to be a power of two.
  enh_snapshot* s = &enh_snaps[enh_snap_counter & (ENH_SNAPS - 1)];
  s->sequence = enh_snap_counter;
  s->ready = 1;
  s->page = page_;
  s->time = time_;
  for (int i = 0; i < 3; ++i) s->eye[i] = eye_[i];
  for (int i = 0; i < 9; ++i) s->eye_matrix[i] = m_[i];
  for (int i = 0; i < 4; ++i) s->clip[i] = clip_[i];
  s->centre_x = cx_;
  s->centre_y = cy_;
  s->scale = f_;
  s->near_dist = near_;
  s->sky_present = sky_ ? 1 : 0;
  s->sky_bands = bands_ > 0 ? 1 : 0;
  s->sky_colour = sky_col_;
  s->ground_colour = ground_col_;
  s->band_count = bands_;
  s->band_step = band_step_;
  s->band_height = band_h_;
  s->viewer = viewer_ ? 1 : 0;
  if (viewer_) {
    // The page buffer is allocated once per slot and used again by later viewer frames; a frame
    // without a viewer leaves it in place.
    if (!s->page_copy) s->page_copy = static_cast<uint8_t*>(std::malloc(ENH_PAGE_BYTES));
    std::memcpy(s->page_copy, page_copy_.data(), ENH_PAGE_BYTES);
  }
  s->dots_present = dots_ ? 1 : 0;
  s->dots_position = dots_pos_;
  // A short table is allowed: the entries past its end fall back to index + 100.
  for (int i = 0; i < ENH_DOT_COLOURS; ++i)
    s->dots_colours[i] = i < static_cast<int>(dot_cols_.size()) ? dot_cols_[static_cast<std::size_t>(i)]
                                                                 : static_cast<uint8_t>(i + 100);
  // The slot may hold records from an earlier round of the ring. Resetting the counts discards
  // them while the arrays keep their storage.
  s->polys.count = s->vertices.count = s->objects.count = s->boxes.count = 0;
  for (const SnapPoly& p : polys_) {
    // Room is reserved before the references below are taken, so none of them is held across a
    // reserve.
    enh_array_reserve(s->polys, 1);
    enh_array_reserve(s->vertices, static_cast<uint32_t>(p.world.size()));
    enh_poly_rec& r = s->polys.data[s->polys.count++];
    // Taken before the vertices are appended, so first_vertex and count mark this polygon's run. A
    // triangle followed by a quad gives 0, 3 and then 3, 4.
    r.first_vertex = s->vertices.count;
    r.count = static_cast<uint16_t>(p.world.size());
    r.object = p.object;
    r.fill_on = p.fill_on;
    r.fill_col = p.fill_col;
    r.line_col = p.line_col;
    for (const Vec3& w : p.world) {
      enh_vertex& v = s->vertices.data[s->vertices.count++];
      // The eye is subtracted in double and the result narrowed afterwards. Near 1,000,000 a float
      // moves in steps of 1/16, so narrowing the world coordinate first would lose the fraction.
      v.x = static_cast<float>(w[0] - eye_[0]);
      v.y = static_cast<float>(w[1] - eye_[1]);
      v.z = static_cast<float>(w[2] - eye_[2]);
    }
  }
  for (const SnapObject& o : objects_) {
    enh_array_reserve(s->objects, 1);
    enh_object_rec& r = s->objects.data[s->objects.count];
    uint16_t occ = 0;
    // The new record is not counted yet, so the loop sees earlier objects alone. Keys 7, 3, 7 get
    // occurrences 0, 0, 1.
    for (uint32_t i = 0; i < s->objects.count; ++i)
      if (s->objects.data[i].key == o.key) ++occ;
    ++s->objects.count;
    r.key = o.key;
    r.occurrence = occ;
    r.shadow = o.shadow;
    r.tracer = o.tracer;
    for (int i = 0; i < 3; ++i) {
      r.tracer_step[i] = o.tracer_step[i];
      r.position[i] = o.position[i];
    }
    for (int i = 0; i < 9; ++i) r.r[i] = o.r[i];
  }
  for (const SnapBox& b : boxes_) {
    enh_array_reserve(s->boxes, 1);
    enh_box_rec& r = s->boxes.data[s->boxes.count++];
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 3; ++j) r.corner[i][j] = static_cast<float>(b.corner[i][j]);
    r.object = b.object;
    r.friendly = b.friendly;
  }
  return s;
}

void enh_parallel_serial(int count, void (*fn)(int, void*), void* ctx) {
  for (int i = 0; i < count; ++i) fn(i, ctx);
}
// Together with the serial order this shows up a band whose result depends on another having run
// before it.
void enh_parallel_reverse(int count, void (*fn)(int, void*), void* ctx) {
  for (int i = count - 1; i >= 0; --i) fn(i, ctx);
}

namespace {
void enh_render_kit_save_png(const std::string& path, const uint32_t* px, int w, int h) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++i) {
    // The casts keep the low byte of each shift, so 0x102030 is written as 10, 20, 30 and the top
    // byte is left out.
    rgb[3 * i] = static_cast<uint8_t>(px[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(px[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(px[i]);
  }
  png_write_rgb(path.c_str(), w, h, rgb.data());
}
}  // namespace

bool enh_frames_equal(const std::string& name, const uint32_t* got, const uint32_t* want, int w, int h,
                      std::string* why) {
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // first starts at n, which no pixel index can reach, as the mark for no difference found yet.
  std::size_t diffs = 0, first = n;
  std::vector<uint32_t> mask(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (got[i] != want[i]) {
      if (first == n) first = i;
      ++diffs;
      mask[i] = 0xFFFFFF;
    }
  // Equal frames write no files and leave *why as it was.
  if (diffs == 0) return true;
  const std::string base = ::testing::TempDir() + name;
  enh_render_kit_save_png(base + "_got.png", got, w, h);
  enh_render_kit_save_png(base + "_want.png", want, w, h);
  enh_render_kit_save_png(base + "_diff.png", mask.data(), w, h);
  if (why) {
    char buf[200];
    // The index is split back into a position: with w = 320, first = 645 reads as (5, 2). snprintf
    // cuts the message to the buffer when the path is long.
    std::snprintf(buf, sizeof buf, "%zu pixels differ; first at (%zu, %zu): got %06X want %06X; PNGs at %s_*.png",
                  diffs, first % static_cast<std::size_t>(w), first / static_cast<std::size_t>(w), got[first],
                  want[first], base.c_str());
    *why = buf;
  }
  return false;
}

}  // namespace kit
