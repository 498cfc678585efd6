// Fuzz target: the enhanced view's re-rendering and composition of a frame
// from an arbitrary pair of snapshots.
//
// The input: a settings byte (bit 0 scale 2, else 1; bits 1-2 aa 1-3; bit 3
// wide; bit 4 haze; bits 5-6 wire mode 0-2; bit 7 force), a byte of t
// (255: no previous snapshot), a tag pattern byte, a byte naming the band
// of 32 output rows the resolve composes, then for each of the two
// snapshots its header (clip, centre, scale, near, eye, matrix as raw
// doubles, NaN and infinities included; sky, bands, viewer flags) and its
// polygons, vertices (raw floats), objects and boxes; then palette bytes;
// then the twelve dot settings (a byte each, spread over the setting's
// range) and the snapshot's dot colour table.
//
// After render: the rectangle lies in the planes, every row's spans lie in
// it (at most 24), every primitive's vertices in the lists; the sanitizers
// watch every plane write. A frame enh_compose reports written is the same
// whatever the output held before, in the rows its resolve composed.
//
// The work per input is bounded where it grows with the frame's pixels:
// each parallel-for, the renderer's drawing bands (32 sample rows each) and
// the resolve's bands (32 output rows each), runs one band, the one the
// input's band byte names modulo the band count, not all of up to 38.
// Bands are independent (each writes only its own rows; each resolve band
// starts with an empty colour cache) and every band, the short last one
// included, can be named, so every row of every frame shape stays
// reachable; the region, spans, primitives, dots and wire lines are still
// made over the whole frame and checked whole. The outputs, the tag plane
// and the game's picture are made once per process and filled by copies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_compose.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "enhanced/ground_dots.h"
#include "enh_stubs.h"

// ---- What the renderer needs of the rest, for this target ---------------------------
int enh_scale = 1, enh_aa = 1, enh_view_dist = 3;
bool enh_wide = false, enh_haze = false;
int enh_dots_range = 12, enh_dots_alt = 8000, enh_dots_size = 100, enh_dots_full = 4096, enh_dots_near = 25,
    enh_dots_scatter = 40, enh_dots_far = 2, enh_dots_fade = 60, enh_dots_speckle = 3, enh_dots_far_bright = 60,
    enh_dots_edge = 35, enh_dots_cover = 8;
void enh_frame_size(int* width, int* height, int* side, int* width43) {
  *width = (enh_wide ? 426 : 320) * enh_scale;
  *height = 200 * enh_scale;
  *side = enh_wide ? 53 * enh_scale : 0;
  *width43 = 320 * enh_scale;
}
void host_parallel(int count, host_parallel_fn fn, void* ctx) {
  for (int i = 0; i < count; ++i) fn(i, ctx);
}

namespace {

constexpr int FZ_MAX_POLYS = 24;
constexpr int FZ_MAX_OBJECTS = 6;

double fz_double(FuzzReader& r) {
  uint64_t bits = r.dword() | uint64_t{r.dword()} << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
// Small values most of the time so that pictures appear; raw bits else.
double fz_value(FuzzReader& r, double scale) {
  const uint8_t how = r.byte();
  if (how < 200) return (static_cast<int16_t>(r.word())) * scale / 256.0;
  return fz_double(r);
}
float fz_float(FuzzReader& r) {
  const uint8_t how = r.byte();
  if (how < 220) return static_cast<float>(static_cast<int16_t>(r.word())) / 8.0f;
  const uint32_t bits = r.dword();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void fz_snapshot(FuzzReader& r, enh_snapshot& s) {
  s.ready = 1;
  s.page = 0xA000;
  s.time = r.dword();
  for (int16_t& c : s.clip) c = static_cast<int16_t>(r.word() % 700 - 200);
  s.centre_x = fz_value(r, 160);
  s.centre_y = fz_value(r, 100);
  s.scale = fz_value(r, 256);
  s.near_dist = fz_value(r, 32);
  for (double& e : s.eye) e = fz_value(r, 1000);
  const uint8_t mat = r.byte();
  for (int i = 0; i < 9; ++i) s.eye_matrix[i] = mat < 128 ? (i % 4 == 0 ? 1.0 : 0.0) : fz_value(r, 1);
  const uint8_t flags = r.byte();
  s.sky_present = flags & 1;
  s.sky_bands = (flags >> 1) & 1;
  s.viewer = (flags >> 2) & 1;
  if (s.viewer && !s.page_copy) s.page_copy = static_cast<uint8_t*>(std::calloc(ENH_PAGE_BYTES, 1));
  if (s.page_copy) std::memset(s.page_copy, r.byte(), ENH_PAGE_BYTES);
  s.dots_present = (flags >> 3) & 1;
  s.dots_position = r.byte();
  s.sky_colour = r.byte();
  s.ground_colour = r.byte();
  s.band_count = r.byte() % 16;
  s.band_step = r.byte();
  s.band_height = r.word();
  s.polys.count = s.vertices.count = s.objects.count = s.boxes.count = 0;
  const int nobj = r.byte() % (FZ_MAX_OBJECTS + 1);
  for (int i = 0; i < nobj; ++i) {
    enh_array_reserve(s.objects, 1);
    enh_object_rec& o = s.objects.data[s.objects.count++];
    o.key = r.byte() % 4;
    o.occurrence = r.byte() % 2;
    o.shadow = r.byte() & 1;
    o.tracer = r.byte() & 1;
    for (double& v : o.tracer_step) v = fz_value(r, 64);
    for (double& v : o.position) v = fz_value(r, 1000);
    const uint8_t rot = r.byte();
    for (int j = 0; j < 9; ++j) o.r[j] = rot < 128 ? (j % 4 == 0 ? 1.0 : 0.0) : fz_value(r, 1);
  }
  const int npoly = r.byte() % (FZ_MAX_POLYS + 1);
  for (int i = 0; i < npoly; ++i) {
    enh_array_reserve(s.polys, 1);
    enh_poly_rec& p = s.polys.data[s.polys.count++];
    const uint8_t n = r.byte();
    p.count = static_cast<uint16_t>(n < 240 ? n % 8 : n);  // now and then more than 64
    p.object = static_cast<int16_t>(static_cast<int8_t>(r.byte()) % 10);
    p.fill_on = r.byte() & 1;
    p.fill_col = r.byte();
    p.line_col = r.byte();
    p.first_vertex = s.vertices.count;
    enh_array_reserve(s.vertices, p.count);
    for (uint16_t v = 0; v < p.count; ++v) {
      enh_vertex& x = s.vertices.data[s.vertices.count++];
      x.x = fz_float(r);
      x.y = fz_float(r) + 256.0f;
      x.z = fz_float(r);
    }
  }
  const int nbox = r.byte() % 4;
  for (int i = 0; i < nbox; ++i) {
    enh_array_reserve(s.boxes, 1);
    enh_box_rec& b = s.boxes.data[s.boxes.count++];
    for (auto& c : b.corner)
      for (float& v : c) v = fz_float(r);
    b.object = static_cast<int16_t>(static_cast<int8_t>(r.byte()) % 10);
    b.friendly = r.byte() & 1;
  }
}

void fz_check_render() {
  const enh_render_state& R = enh_rs;
  if (R.rx0 >= R.rx1 || R.ry0 >= R.ry1) return;
  fuzz_check(R.rx0 >= 0 && R.rx1 <= R.sw && R.ry0 >= 0 && R.ry1 <= R.sh, "rectangle in the planes");
  for (int y = 0; y < 200; ++y) {
    fuzz_check(R.nruns[y] <= ENH_ROW_SPANS, "at most 24 spans");
    for (int i = 0; i < R.nruns[y]; ++i)
      fuzz_check(R.runs[y][i][0] >= R.rx0 && R.runs[y][i][0] < R.runs[y][i][1] && R.runs[y][i][1] <= R.rx1,
                 "span in the rectangle");
  }
  for (uint32_t i = 0; i < R.nprim; ++i)
    fuzz_check(R.prim[i].count >= 1 && R.prim[i].first + static_cast<uint32_t>(R.prim[i].count) <= R.nvert,
               "primitive in the lists");
  // The dots: no more than the cells within the range can give, each a
  // finite square meeting the rectangle.
  double cells = 0;
  for (int j = 0; j <= enh_dots_far; ++j) {
    const double side = 2 * (enh_dots_range + 1.0) * (1 << j) + 3;
    cells += side * side;
  }
  fuzz_check(R.ndot <= R.dot_cap && R.ndot <= cells, "dots within the cells of the range");
  for (uint32_t i = 0; i < R.ndot; ++i)
    fuzz_check(std::isfinite(R.du[i]) && std::isfinite(R.dv[i]) && R.dh[i] >= 0.5 &&
                   R.du[i] + R.dh[i] >= R.rx0 && R.du[i] - R.dh[i] <= R.rx1,
               "dot in the rectangle");
}

// Each parallel-for runs the one band the input names (its byte modulo the
// band count); the resolve's band is kept for the check of its rows.
int fz_band_byte = 0;
int fz_band_run = -1;
void fz_parallel(int count, host_parallel_fn fn, void* ctx) {
  if (count <= 0) return;
  const int band = fz_band_byte % count;
  if (fn == compose_band) fz_band_run = band;
  fn(band, ctx);
}

// Fills a frame buffer with one 32-bit pattern (4 equal bytes).
void fz_fill(std::vector<uint32_t>& v, std::size_t n, uint8_t byte) {
  if (v.size() < n) v.resize(n);
  std::memset(v.data(), byte, n * sizeof(uint32_t));
}

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  std::string body(600, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 37 + 11);
  fuzz_write_seed(dir, "plain", std::string("\x00\x80\x01\x02", 4), body);
  fuzz_write_seed(dir, "wide_haze", std::string("\x1B\x40\x02\x06", 4), body);
  fuzz_write_seed(dir, "wire", std::string("\xA3\xFF\x03\x0C", 4), body);
  // A low pass over the sea with dots at the defaults' neighbourhood: two
  // level snapshots 148 up over a sky, then a grey palette and the settings.
  std::string sea;
  auto word = [&sea](int v) {
    sea += static_cast<char>(v & 0xFF);
    sea += static_cast<char>(v >> 8 & 0xFF);
  };
  auto value = [&](int w) {
    sea += '\0';
    word(w);
  };
  for (int snap = 0; snap < 2; ++snap) {
    word(0), word(0);                                  // time
    word(200), word(519), word(200), word(399);        // clip 0..319, 0..199
    value(256), value(256), value(256), value(256);    // centre 160, 100; scale 256; near 32
    value(snap * 4), value(snap * 40), value(38);      // eye
    sea += '\0';                                      // identity matrix
    sea += '\x09';                                    // sky and dots
    sea += '\0';                                      // dots position
    sea += static_cast<char>(140), sea += static_cast<char>(50), sea += '\0', sea += '\0';
    word(0);
    sea += '\0', sea += '\0', sea += '\0';          // no objects, polygons, boxes
  }
  for (int i = 0; i < 1024; ++i) sea += static_cast<char>(i / 4);
  const char dots[12] = {40, 64, 40, 64, 40, 100, static_cast<char>(200), static_cast<char>(150), 100, static_cast<char>(150), 80, 40};
  sea.append(dots, sizeof dots);
  for (int i = 0; i < 2 * ENH_DOT_COLOURS; ++i) sea += static_cast<char>(60 + i % 8);
  fuzz_write_seed(dir, "dots_sea", std::string("\x02\x80\x01\x05", 4), sea);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool machine = [] {
    mem_init_machine();
    return true;
  }();
  (void)machine;
  if (size < 4) return 0;
  FuzzReader r{data, size};
  const uint8_t settings = r.byte();
  const uint8_t t_byte = r.byte();
  const uint8_t tag_pattern = r.byte();
  fz_band_byte = r.byte();
  enh_scale = (settings & 1) ? 2 : 1;
  enh_aa = (settings >> 1 & 3) % 3 + 1;
  enh_wide = (settings & 8) != 0;
  enh_haze = (settings & 16) != 0;
  enh_wire = (settings >> 5 & 3) % 3;
  const int force = settings >> 7;
  enh_set_parallel(fz_parallel);

  enh_capture_reset();
  enh_snapshot* prev = &enh_snaps[1];
  enh_snapshot* snap = &enh_snaps[2];
  fz_snapshot(r, *prev);
  fz_snapshot(r, *snap);
  prev->sequence = 1;
  snap->sequence = 2;
  enh_snap_counter = 2;
  // Tag (x, y) is (x (pattern | 1) / 64 + y (pattern >> 4)) mod 3: each row
  // one of three shifts of the first.
  static std::vector<uint8_t> tags(64000);
  uint8_t shifted[3][320];
  for (int x = 0; x < 320; ++x)
    for (int k = 0; k < 3; ++k) shifted[k][x] = static_cast<uint8_t>((x * (tag_pattern | 1) / 64 + k) % 3);
  for (int y = 0; y < 200; ++y) std::memcpy(&tags[static_cast<std::size_t>(y) * 320], shifted[y * (tag_pattern >> 4) % 3], 320);
  uint32_t palette[256];
  for (uint32_t& p : palette) p = r.dword() & 0xFFFFFF;
  int* const dots[DOTS_OPTION_COUNT] = {&enh_dots_range, &enh_dots_alt, &enh_dots_size, &enh_dots_full,
                                        &enh_dots_near, &enh_dots_scatter, &enh_dots_far, &enh_dots_fade,
                                        &enh_dots_speckle, &enh_dots_far_bright, &enh_dots_edge, &enh_dots_cover};
  for (int i = 0; i < DOTS_OPTION_COUNT; ++i) {
    const ground_dot_option& o = ground_dot_options[i];
    *dots[i] = o.min + r.byte() * (o.max - o.min) / 255;
  }
  for (uint8_t& c : snap->dots_colours) c = r.byte();
  for (uint8_t& c : prev->dots_colours) c = r.byte();
  // Pixel i of the game's picture is palette entry i mod 256.
  static std::vector<uint32_t> picture(64000);
  for (std::size_t i = 0; i < picture.size(); i += 256)
    std::memcpy(&picture[i], palette, std::min<std::size_t>(256, picture.size() - i) * sizeof(uint32_t));

  int w = 0, h = 0, side = 0, w43 = 0;
  enh_frame_size(&w, &h, &side, &w43);
  render(snap, t_byte == 255 ? nullptr : prev, t_byte / 254.0, w, h, side / enh_scale, tags.data());
  fz_check_render();

  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  static std::vector<uint32_t> out_a, out_b;
  fz_fill(out_a, pixels, 0x11);
  fz_fill(out_b, pixels, 0x22);
  enh_compose_reset();
  fz_band_run = -1;
  const int ra = enh_compose(picture.data(), tags.data(), palette, 0xA000, force, out_a.data());
  const int band_a = fz_band_run;
  enh_compose_reset();
  fz_band_run = -1;
  const int rb = enh_compose(picture.data(), tags.data(), palette, 0xA000, force, out_b.data());
  enh_set_parallel(nullptr);
  fuzz_check(ra == rb && band_a == fz_band_run, "the same answer twice");
  if (ra == 1) {
    fuzz_check(band_a >= 0, "a returned frame is resolved");
    const std::size_t row0 = static_cast<std::size_t>(band_a) * 32;
    const std::size_t rows = std::min<std::size_t>(32, static_cast<std::size_t>(h) - row0);
    const std::size_t at = row0 * static_cast<std::size_t>(w), n = rows * static_cast<std::size_t>(w);
    fuzz_check(std::memcmp(out_a.data() + at, out_b.data() + at, n * sizeof(uint32_t)) == 0,
               "a returned frame is fully written");
  }
  return 0;
}
